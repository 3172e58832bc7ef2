#include "archive/InterruptedWork.h"

#include "archive/Archives.h"
#include "archive/CompanyUse.h"
#include "archive/ErrorReport.h"
#include "archive/PurchaseVatRecord.h"
#include "common/DataFolderDoor.h"
#include "common/RunState.h"
#include "platform/PlainFiles.h"
#include "platform/WholeFile.h"

#include "isam/vmx.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace {

bool AnyExists(const QString& base, std::initializer_list<const char*> extensions)
{
    for (const char* ext : extensions)
        if (QFileInfo::exists(base + QLatin1String(ext))) return true;
    return false;
}

// The name of archive `suffix` as the operator reads it.
QString ArchiveTitle(const QString& suffix)
{
    const ArchiveSpec* spec = FindArchiveSpec(suffix);
    const QString name = spec ? ArchiveNameOf(spec->number) : QString();
    return name.isEmpty() ? suffix : name;
}

// The text of the renumbering marker: the write count of `ia` before the
// renumbering, digits only. -1 when the marker does not hold one.
long long MarkerCount(const QString& path)
{
    const std::optional<QByteArray> bytes = ReadSmallPlainFile(path, 32);
    if (!bytes) return -1;
    const QByteArray text = bytes->trimmed();
    if (text.isEmpty() || text.size() > 12) return -1;
    for (char c : text)
        if (c < '0' || c > '9') return -1;
    return text.toLongLong();
}

// What an interrupted compaction of one archive left, settled.
enum class CompactionFound { Nothing, Removed, Kept };

CompactionFound SettleCompaction(const QString& suffix, const QString& year, const QString& code)
{
    // The archive itself is whole whatever the moment of the kill: the copy
    // takes its place by one rename. What is left is the copy, or what is
    // left of it once its data file is in place.
    const QString temp = CompactionTempNameFor(suffix, year, code);
    if (!AnyExists(temp, {".ISD", ".ISD-journal", ".ISM", ".ISF", ".ISD.new", ".ISD.new-journal"}))
        return CompactionFound::Nothing;
    // Through the engine, which removes nothing another process has open.
    const VmxStatus s = VmxKill(EngineName(temp));
    if (s != VmxStat::Ok && s != VmxStat::FileMissing) return CompactionFound::Kept;
    QFile::remove(temp + QStringLiteral(".ISD.new"));
    QFile::remove(temp + QStringLiteral(".ISD.new-journal"));
    return CompactionFound::Removed;
}

QString JoinNames(const QStringList& names)
{
    if (names.size() <= 1) return names.join(QString());
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" e ") + names.last();
}

}  // namespace

QString CompactionTempNameFor(const QString& suffix, const QString& year, const QString& code)
{
    return DataFolder + year + code + QStringLiteral("temp") + suffix;
}

const char* const* CompactedSuffixes()
{
    static const char* const suffixes[] = {"pc", "xx", "ma", nullptr};
    return suffixes;
}

QString RenumberingMarkerPath(const QString& year, const QString& code)
{
    return DataFolder + year + code + QStringLiteral("rinumerazione.jnl");
}

QString MarkRenumberingStarted()
{
    long long count = -1;
    const VmxStatus s = VmxCommittedWrites(EngineName(ArchiveFileName(QStringLiteral("ia"))), count);
    if (s != VmxStat::Ok)
        return QStringLiteral("L'archivio ") + ArchiveNameOf(PurchaseVatRecord::kArchiveNumber) +
               QStringLiteral(" non si legge: la rinumerazione non è stata eseguita");
    return SaveWholeFile(RenumberingMarkerPath(WorkingYear, CompanyCode), QByteArray::number(count) + '\n');
}

void MarkRenumberingEnded()
{
    QFile::remove(RenumberingMarkerPath(WorkingYear, CompanyCode));
}

QString SettleInterruptedWork(const QString& code, const QString& year)
{
    // A move of the door killed half way on a share without renameat2's
    // flags (a compaction's, a duplicate's, a save's): finished or undone,
    // each file then under one name.
    if (const DoorFolder data = OpenDoorFolder(DataFolder, nullptr); data.valid()) DoorSettleFolder(data);
    QStringList told;
    const QString company = CompanyNameWithCode(code) + QStringLiteral(", anno ") + year;

    QStringList removed, kept;
    for (const char* const* s = CompactedSuffixes(); *s; ++s) {
        const QString suffix = QLatin1String(*s);
        switch (SettleCompaction(suffix, year, code)) {
        case CompactionFound::Nothing: break;
        case CompactionFound::Removed: removed << ArchiveTitle(suffix); break;
        case CompactionFound::Kept: kept << ArchiveTitle(suffix); break;
        }
    }
    const qsizetype found = removed.size() + kept.size();
    if (found > 0) {
        const bool one = found == 1;
        QString line = (one ? QStringLiteral("Trovata una compattazione interrotta dell'archivio ")
                            : QStringLiteral("Trovata una compattazione interrotta degli archivi ")) +
                       JoinNames(removed + kept) + QStringLiteral(" dell'azienda ") + company + QStringLiteral(": ") +
                       (one ? QStringLiteral("l'archivio è integro") : QStringLiteral("gli archivi sono integri"));
        if (!removed.isEmpty())
            line += removed.size() == 1 ? QStringLiteral(", la copia temporanea è stata rimossa")
                                        : QStringLiteral(", le copie temporanee sono state rimosse");
        if (!kept.isEmpty())
            line += (one ? QStringLiteral(", la copia temporanea") : QStringLiteral(", la copia temporanea di ") + JoinNames(kept)) +
                    QStringLiteral(" è in uso su un'altra postazione e non è stata rimossa");
        told << line + QLatin1Char('.');
    }

    const QString marker = RenumberingMarkerPath(year, code);
    if (QFileInfo::exists(marker)) {
        const long long before = MarkerCount(marker);
        // Opening and reading `ia` rolls back the group a kill cut short.
        const std::string ia = EngineName(ArchiveFileNameFor(QStringLiteral("ia"), year, code));
        VmxHandle h = 0;
        VmxStatus s = VmxOpen(ia, 0, 3, h, ArchivePassword);
        if (s == VmxStat::Ok) {
            VmxArchiveInfo info;
            s = VmxInfo(h, info);
            VmxClose(h);
        }
        long long now = -1;
        if (s == VmxStat::Ok) s = VmxCommittedWrites(ia, now);
        QString line = QStringLiteral("Trovata una rinumerazione dei protocolli acquisti interrotta dell'azienda ") +
                       company + QStringLiteral(": ");
        if (s != VmxStat::Ok) {
            // Said again at the next entry, until the archive opens.
            told << line + QStringLiteral("l'archivio ") + ArchiveNameOf(PurchaseVatRecord::kArchiveNumber) +
                        QStringLiteral(" non si apre; rilanciare la ricostruzione indici.");
            return told.join(QLatin1Char(' '));
        }
        if (before >= 0 && now == before) {
            line += QStringLiteral("non era stato cambiato nessun protocollo e i protocolli sono come prima; "
                                   "la rinumerazione va ripetuta.");
        } else if (before >= 0) {
            line += QStringLiteral("la rinumerazione era già stata completata.");
        } else {
            line += QStringLiteral("la rinumerazione è stata eseguita per intero o per niente; "
                                   "controllare i protocolli.");
        }
        QFile::remove(marker);
        told << line;
    }
    return told.join(QLatin1Char(' '));
}
