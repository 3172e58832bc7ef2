#include "print/PendingFinalPrints.h"

#include "print/PrintJobJudge.h"
#include "print/PrintJobWatch.h"

#include "common/DataFolderDoor.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/StayAlive.h"
#include "platform/PrintSystem.h"
#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QJsonDocument>
#include <QJsonObject>

#include <map>
#include <optional>

namespace {

// The files of the company and year in use.
QStringList PendingPrintFiles()
{
    const QString prefix = WorkingYear + CompanyCode + QStringLiteral("SD-");
    QStringList out;
    for (const QString& name : QDir(DataFolder).entryList({prefix + QStringLiteral("*.DAT")}, QDir::Files, QDir::Name))
        out.append(DataFolder + name);
    return out;
}

std::optional<PendingFinalPrint> ReadPendingPrintFile(const QString& path)
{
    // Read through the door: a link or a FIFO under the name is no pending
    // print, and the file is a few hundred bytes.
    QByteArray bytes;
    DoorRefusal why;
    if (!DoorReadFile(path, &bytes, 64 * 1024, &why))
        return std::nullopt;
    const QJsonObject o = QJsonDocument::fromJson(bytes).object();
    PendingFinalPrint p;
    p.kind = o.value(QStringLiteral("kind")).toString();
    p.job.queue = o.value(QStringLiteral("queue")).toString();
    p.job.id = o.value(QStringLiteral("job")).toInt();
    p.job.title = o.value(QStringLiteral("title")).toString();
    p.what = o.value(QStringLiteral("what")).toString();
    p.data = o.value(QStringLiteral("data")).toString();
    // Only a file that is what its name says counts.
    if (p.kind.isEmpty() || p.job.id <= 0 || PendingFinalPrintPath(p.job) != path)
        return std::nullopt;
    return p;
}

std::map<QString, std::function<void()>>& PendingPrintSettlers()
{
    static std::map<QString, std::function<void()>> settlers;
    return settlers;
}

bool settlingPendingPrints = false;

}  // namespace

QString PendingFinalPrintPath(const HandedJob& job)
{
    QString printer = job.queue;
    for (QChar& c : printer)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('-') && c != QLatin1Char('_'))
            c = QLatin1Char('_');
    return DataFolder + WorkingYear + CompanyCode + QStringLiteral("SD-") + printer + QLatin1Char('-') +
           QString::number(job.id) + QStringLiteral(".DAT");
}

QString KeepPendingFinalPrint(const PendingFinalPrint& print)
{
    const QJsonObject o{{QStringLiteral("kind"), print.kind},   {QStringLiteral("queue"), print.job.queue},
                        {QStringLiteral("job"), print.job.id},   {QStringLiteral("title"), print.job.title},
                        {QStringLiteral("what"), print.what},    {QStringLiteral("data"), print.data}};
    return SaveWholeFile(PendingFinalPrintPath(print.job), QJsonDocument(o).toJson());
}

QString DropPendingFinalPrint(const HandedJob& job)
{
    const QString path = PendingFinalPrintPath(job);
    QString name;
    DoorRefusal why;
    const DoorFolder folder = OpenDoorParent(path, &name, &why);
    if (folder.valid() && DoorRemove(folder, QFile::encodeName(name).toStdString(), &why)) return QString();
    if (why.fault == DoorFault::Missing) return QString();
    return QStringLiteral("Impossibile eliminare il file ") + path;
}

std::vector<PendingFinalPrint> PendingFinalPrints(const QString& kind)
{
    std::vector<PendingFinalPrint> out;
    for (const QString& path : PendingPrintFiles())
        if (const std::optional<PendingFinalPrint> p = ReadPendingPrintFile(path); p && p->kind == kind)
            out.push_back(*p);
    return out;
}

void SetPendingFinalPrintSettler(const QString& kind, std::function<void()> settle)
{
    PendingPrintSettlers()[kind] = std::move(settle);
}

void SettleCompanyPendingFinalPrints()
{
    for (const auto& [kind, settle] : PendingPrintSettlers())
        if (settle && !PendingFinalPrints(kind).empty())
            settle();
}

void SettlePendingFinalPrints(const QString& kind, const std::function<bool(const PendingFinalPrint&)>& record)
{
    if (settlingPendingPrints)
        return;
    settlingPendingPrints = true;
    const auto done = qScopeGuard([] { settlingPendingPrints = false; });
    for (const PendingFinalPrint& p : PendingFinalPrints(kind)) {
        PrintJobState now;
        {
            const AliveWhileWorking alive;
            RunBeside([&] { now = ReadPrintJob(p.job.queue, p.job.id); });
        }
        if (now.reach != PrintSystemReach::Answered)
            continue;  // asked again next time
        PrintJobJudge judge;
        const JobJudgement j = judge.judge(now);
        bool settled = true;
        switch (now.known ? j.verdict : JobVerdict::Gone) {
        case JobVerdict::Printed:
            settled = record(p);
            break;
        case JobVerdict::Failed:
            if (j.cancel) {
                const AliveWhileWorking alive;
                RunBeside([&] { CancelPrintJob(p.job.queue, p.job.id); });
            }
            ShowMessage(QStringLiteral("Il lavoro «%1» inviato alla stampante «%2» non è stato stampato (%3): %4 non "
                                       "è stata registrata.")
                            .arg(p.job.title, p.job.queue, j.words, p.what),
                        MsgWarning, QStringLiteral("Stampa"));
            break;
        case JobVerdict::Waiting:
            if (AskToRecordQueuedJob(p.job, p.what))
                settled = record(p);
            break;
        case JobVerdict::Gone:
            if (ShowMessage(QStringLiteral("Il lavoro «%1» inviato alla stampante «%2» non è stato registrato e il "
                                           "sistema di stampa non ne ha più notizia: potrebbe essere stato "
                                           "stampato.\nRegistrare %3?")
                                .arg(p.job.title, p.job.queue, p.what),
                            MsgConfirmDefaultNo, QString()) == MsgYes)
                settled = record(p);
            break;
        }
        if (settled)
            DropPendingFinalPrint(p.job);
    }
}
