#include "archive/RestoreJournal.h"

#include "archive/FileSteps.h"
#include "common/RunState.h"
#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QLatin1String kHeader("ZUNDO RIPRISTINO 1");
const QLatin1String kMoveAside("sposta");
const QLatin1String kMoveIn("inserisci");
const QLatin1String kUndo("annulla");

QString AsideFolder()
{
    return RestoreWorkFolder() + QStringLiteral("vecchi/");
}

struct Journal {
    QString phase;
    QStringList names;    // new files
    QStringList removed;  // files that only go away

    QStringList Everything() const { return names + removed; }
};

bool WriteJournal(const Journal& j)
{
    QByteArray text = QByteArray(kHeader.data()) + "\nfase=" + j.phase.toUtf8() + "\n";
    for (const QString& n : j.names) text += "nuovo=" + n.toUtf8() + "\n";
    for (const QString& n : j.removed) text += "via=" + n.toUtf8() + "\n";
    return StepWriteFile(RestoreJournalPath(), text);
}

bool ReadJournal(Journal& j)
{
    QFile file(RestoreJournalPath());
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QList<QByteArray> lines = file.readAll().split('\n');
    if (lines.isEmpty() || lines.first() != QByteArray(kHeader.data())) return false;
    for (const QByteArray& line : lines.mid(1)) {
        const QString text = QString::fromUtf8(line);
        if (text.startsWith(QLatin1String("fase="))) j.phase = text.mid(5);
        else if (text.startsWith(QLatin1String("nuovo="))) j.names << text.mid(6);
        else if (text.startsWith(QLatin1String("via="))) j.removed << text.mid(4);
    }
    return j.phase == kMoveAside || j.phase == kMoveIn || j.phase == kUndo;
}

bool Exists(const QString& path)
{
    return QFileInfo(path).isFile();
}

// The old files go aside (each step may be repeated).
bool MoveAside(const Journal& j)
{
    for (const QString& n : j.Everything())
        if (Exists(DataFolder + n) && !StepRename(DataFolder + n, AsideFolder() + n)) return false;
    return true;
}

// The new files come in (each step may be repeated).
bool MoveIn(const Journal& j)
{
    for (const QString& n : j.names)
        if (Exists(RestoreStagingFolder() + n) && !StepRename(RestoreStagingFolder() + n, DataFolder + n))
            return false;
    return true;
}

// The new files go back to the staging folder and the old ones come back.
bool PutBack(const Journal& j)
{
    bool ok = true;
    for (const QString& n : j.names)
        if (!Exists(RestoreStagingFolder() + n) && Exists(DataFolder + n) &&
            !StepRename(DataFolder + n, RestoreStagingFolder() + n))
            ok = false;
    for (const QString& n : j.Everything())
        if (Exists(AsideFolder() + n) && !StepRename(AsideFolder() + n, DataFolder + n)) ok = false;
    return ok;
}

bool Close()
{
    if (!StepRemove(RestoreJournalPath())) return false;
    SyncPath(DataFolder);
    StepRemoveFolder(RestoreWorkFolder());
    return true;
}

// Carries the journal on from its phase; false when it had to be undone.
bool Carry(Journal j)
{
    if (j.phase == kMoveAside) {
        if (!MoveAside(j)) {
            j.phase = kUndo;
            if (WriteJournal(j) && PutBack(j)) Close();
            return false;
        }
        j.phase = kMoveIn;
        if (!WriteJournal(j)) return false;
    }
    if (j.phase == kMoveIn) {
        if (!MoveIn(j)) {
            j.phase = kUndo;
            if (WriteJournal(j) && PutBack(j)) Close();
            return false;
        }
        return Close();
    }
    if (PutBack(j)) Close();
    return false;
}

}  // namespace

QString RestoreWorkFolder()
{
    return DataFolder + QStringLiteral("ripristino-in-corso/");
}

QString RestoreStagingFolder()
{
    return RestoreWorkFolder() + QStringLiteral("nuovi/");
}

QString RestoreJournalPath()
{
    return DataFolder + QStringLiteral("ripristino-in-corso.jnl");
}

bool InstallRestoredFiles(const QStringList& names, const QStringList& removed)
{
    if (!QDir().mkpath(AsideFolder())) return false;
    for (const QString& n : names) SyncPath(RestoreStagingFolder() + n);
    SyncPath(RestoreStagingFolder());
    Journal j{QString(kMoveAside), names, removed};
    if (!WriteJournal(j)) {
        QFile::remove(RestoreJournalPath());
        return false;
    }
    return Carry(j);
}

bool FinishInterruptedRestore()
{
    if (DataFolder.isEmpty()) return true;
    RemoveWholeFileLeftovers(RestoreJournalPath());
    if (QFileInfo::exists(RestoreJournalPath())) {
        Journal j;
        if (!ReadJournal(j)) return false;
        if (j.phase == kUndo) {
            if (!PutBack(j)) return false;
            return Close();
        }
        Carry(j);
        return !QFileInfo::exists(RestoreJournalPath());
    }
    // Without a journal nothing of the work folder is in use.
    return StepRemoveFolder(RestoreWorkFolder());
}
