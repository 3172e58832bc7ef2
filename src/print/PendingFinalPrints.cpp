#include "print/PendingFinalPrints.h"

#include "print/PrintJobJudge.h"
#include "print/PrintJobWatch.h"

#include "common/Messages.h"
#include "common/RunState.h"
#include "common/StayAlive.h"
#include "platform/PrintSystem.h"
#include "platform/WholeFile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

std::vector<PendingFinalPrint> ReadAll()
{
    std::vector<PendingFinalPrint> out;
    QFile file(PendingFinalPrintsPath());
    if (!file.open(QIODevice::ReadOnly))
        return out;
    const QJsonArray entries = QJsonDocument::fromJson(file.readAll()).array();
    for (const QJsonValue& value : entries) {
        const QJsonObject o = value.toObject();
        PendingFinalPrint p;
        p.kind = o.value(QStringLiteral("kind")).toString();
        p.job.queue = o.value(QStringLiteral("queue")).toString();
        p.job.id = o.value(QStringLiteral("job")).toInt();
        p.job.title = o.value(QStringLiteral("title")).toString();
        p.what = o.value(QStringLiteral("what")).toString();
        p.data = o.value(QStringLiteral("data")).toString();
        if (!p.kind.isEmpty() && p.job.id > 0)
            out.push_back(p);
    }
    return out;
}

QString WriteAll(const std::vector<PendingFinalPrint>& all)
{
    if (all.empty()) {
        QFile::remove(PendingFinalPrintsPath());
        return QString();
    }
    QJsonArray entries;
    for (const PendingFinalPrint& p : all)
        entries.append(QJsonObject{{QStringLiteral("kind"), p.kind},   {QStringLiteral("queue"), p.job.queue},
                                   {QStringLiteral("job"), p.job.id},   {QStringLiteral("title"), p.job.title},
                                   {QStringLiteral("what"), p.what},    {QStringLiteral("data"), p.data}});
    return SaveWholeFile(PendingFinalPrintsPath(), QJsonDocument(entries).toJson());
}

bool SameJob(const HandedJob& a, const HandedJob& b)
{
    return a.id == b.id && a.queue == b.queue;
}

}  // namespace

QString PendingFinalPrintsPath()
{
    return DataFolder + WorkingYear + CompanyCode + QStringLiteral("SD.DAT");
}

QString KeepPendingFinalPrint(const PendingFinalPrint& print)
{
    std::vector<PendingFinalPrint> all = ReadAll();
    std::erase_if(all, [&](const PendingFinalPrint& p) { return SameJob(p.job, print.job); });
    all.push_back(print);
    return WriteAll(all);
}

QString DropPendingFinalPrint(const HandedJob& job)
{
    std::vector<PendingFinalPrint> all = ReadAll();
    const size_t before = all.size();
    std::erase_if(all, [&](const PendingFinalPrint& p) { return SameJob(p.job, job); });
    return all.size() == before ? QString() : WriteAll(all);
}

std::vector<PendingFinalPrint> PendingFinalPrints(const QString& kind)
{
    std::vector<PendingFinalPrint> out;
    for (const PendingFinalPrint& p : ReadAll())
        if (p.kind == kind)
            out.push_back(p);
    return out;
}

void SettlePendingFinalPrints(const QString& kind, const std::function<bool(const PendingFinalPrint&)>& record)
{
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
