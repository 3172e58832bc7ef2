#include "admin/Compaction.h"

#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "archive/InterruptedWork.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/StayAlive.h"
#include "common/VbFunctions.h"

#include <QElapsedTimer>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

const QString kFailureTitle = QStringLiteral("Errore (ric. indici)");

// Report positions of one archive's steps.
struct Positions {
    int create;
    int openTemp;
    int openArchive;
    int insert;
    int closeTemp;    // 0: not reported
    int closeArchive; // 0: not reported
};

}  // namespace

QString EngineFailureDescription(int status)
{
    switch (status) {
    case VmxStat::DiskFull: return QStringLiteral("Disco pieno");
    case VmxStat::OutOfMemory: return QStringLiteral("Memoria insufficiente");
    case VmxStat::FileMissing: return QStringLiteral("File non trovato");
    case VmxStat::DiskError: return QStringLiteral("Errore di lettura o scrittura su disco");
    case VmxStat::TooManyFiles: return QStringLiteral("Troppi file aperti");
    case VmxStat::FileBusy:
    case VmxStat::RecordLocked: return QStringLiteral("File in uso");
    case VmxStat::NotAnArchive: return NotAnArchiveText();
    default: return QStringLiteral("Errore") + Str(status);
    }
}

namespace {

// Records inserted into the temporary archive in one group: the window is
// kept alive between two groups. A group also ends once it has taken a
// quarter of a second (large records, a loaded machine), so that the window
// never waits a second for the next turn of its event loop.
constexpr long long kCopyBatchRecords = 1000;
constexpr qint64 kCopyBatchMs = 250;

bool CompactOne(const char* suffix, const Positions& pos, const CompactionProgress& progress)
{
    const QString archiveSuffix = QLatin1String(suffix);
    auto tell = [&](int phase, long long done, long long total) {
        if (progress) progress(CompactionStep{archiveSuffix, phase, done, total});
    };
    const ArchiveSpec& spec = *FindArchiveSpec(QLatin1String(suffix));
    const QString archiveFile = ArchiveFileName(QLatin1String(suffix));
    const QString tempFile = CompactionTempName(QLatin1String(suffix));
    const std::string tempName = EngineName(tempFile);
    bool complete = true;

    // 1-3: a fresh temporary archive with the archive's own parameters,
    // made without forcing it to the disk: the whole copy is forced once,
    // before it takes the archive's place.
    VmxKill(tempName);
    ArchiveStatus = CreateArchiveFile(spec, tempFile, true);
    ReportArchiveError(ArchiveOp::Create, spec.number, pos.create);
    complete = complete && ArchiveStatus == 0;
    VmxHandle temp = 0;
    ArchiveStatus = VmxOpen(tempName, 0, 3, temp, ArchivePassword);
    ReportArchiveError(ArchiveOp::Open, spec.number, pos.openTemp);
    const bool tempOpen = ArchiveStatus == 0;
    // No one else uses it: its groups are not forced to the disk one by one,
    // the whole copy is, once, before it takes the archive's place.
    if (tempOpen) VmxDeferSync(temp);

    // 4: the archive, on a handle of the compaction's own: the shared
    // handles stay as the caller left them (closed), whatever runs while the
    // window is kept alive.
    VmxHandle source = 0;
    ArchiveStatus = VmxOpen(EngineName(archiveFile), 0, 3, source, ArchivePassword);
    ReportArchiveError(ArchiveOp::Open, spec.number, pos.openArchive);
    const bool archiveOpen = ArchiveStatus == 0;
    complete = complete && tempOpen && archiveOpen;
    // The writes committed to the archive so far (its open rolled back any
    // a kill cut short): a write made meanwhile, between the groups, by
    // what runs while the window is kept alive, and the copy no longer is
    // the archive.
    long long writesBefore = -1;
    if (archiveOpen && VmxCommittedWrites(EngineName(archiveFile), writesBefore) != VmxStat::Ok) complete = false;

    // 5-6: the walk in primary-key order, each record inserted whole.
    long long records = 0;
    if (tempOpen && archiveOpen) {
        VmxArchiveInfo info;
        long long expected = -1;
        if (VmxInfo(source, info) == VmxStat::Ok) expected = info.recordCount;
        VmxBOF(source, 0);
        long long copied = 0;
        tell(0, 0, expected);
        // Each record is read as stored and checked against the layout of
        // the archive's records (that of the temporary archive), as a read
        // into the archive's record would check it.
        const std::vector<VmxField>* layout = VmxLayoutOf(temp);
        std::optional<VmxStoredFields> fields;
        if (layout) fields.emplace(*layout);
        std::string key, key2, primaryKey, record;
        bool walked = false;
        bool unreadable = false;
        while (!walked && !unreadable) {
            // The inserts of a batch are one group of the temporary archive
            // (a group that does not begin leaves them atomic one by one);
            // `progress` is told after each record and must not turn the
            // event loop: the window is kept alive between the groups, with
            // no group open.
            const bool inGroup = VmxBeginGroup({temp}) == VmxStat::Ok;
            QElapsedTimer batchTime;
            batchTime.start();
            for (long long inBatch = 0; inBatch < kCopyBatchRecords && !batchTime.hasExpired(kCopyBatchMs);) {
                key.clear();
                key2.clear();
                VmxStatus s = VmxGetEncoded(source, 0, VmxOp::Next, key, key2, primaryKey, record);
                if (s == VmxStat::Ok && !(fields && fields->LocateWhole(record))) s = VmxStat::LayoutMismatch;
                if (s == VmxStat::NotFound) {
                    walked = true;
                    break;
                }
                if (s != VmxStat::Ok) {
                    // A record that cannot be read: the copy can no longer be
                    // complete, so it will not replace the archive.
                    complete = false;
                    unreadable = true;
                    break;
                }
                // The whole record as stored, so that nothing a copy routine
                // leaves out is lost (a record of another layout is refused
                // by the insert, and the copy is then not complete).
                ArchiveStatus = VmxPutEncoded(temp, primaryKey, record, VmxMode::Insert);
                ReportArchiveError(ArchiveOp::Write, spec.number, pos.insert);
                if (ArchiveStatus == 0) ++copied;
                else complete = false;
                ++inBatch;
                tell(0, copied, expected);
            }
            if (inGroup) {
                ArchiveStatus = VmxCommitGroup();
                ReportArchiveError(ArchiveOp::Write, spec.number, pos.insert);
                if (ArchiveStatus != 0) complete = false;
            }
            StayAlive();
        }
        records = copied;
        if (copied != expected) complete = false;
    }

    // 7: close both (what did not open is not closed).
    if (tempOpen) {
        ArchiveStatus = VmxClose(temp);
        if (pos.closeTemp) ReportArchiveError(ArchiveOp::Close, spec.number, pos.closeTemp);
        if (ArchiveStatus != 0) complete = false;
    }
    if (archiveOpen) {
        ArchiveStatus = VmxClose(source);
        if (pos.closeArchive) ReportArchiveError(ArchiveOp::Close, spec.number, pos.closeArchive);
        if (ArchiveStatus != 0) complete = false;
    }

    long long writesAfter = -2;
    if (complete && (VmxCommittedWrites(EngineName(archiveFile), writesAfter) != VmxStat::Ok || writesAfter != writesBefore))
        complete = false;

    // 8: the complete copy, checked whole, takes the archive's place; an
    // incomplete one is removed and the archive left as it is.
    if (!complete) {
        VmxKill(tempName);
        ShowMessage(QStringLiteral("L'archivio ") + archiveFile +
                        QStringLiteral(" non è stato compattato: l'archivio originale non è stato modificato"),
                    MsgWarning, kFailureTitle);
        return false;
    }
    // The check of the copy and its renaming are one long call: it runs
    // beside the window, which stays alive and shows its records.
    VmxStatus replaced = VmxStat::Ok;
    const std::string target = EngineName(archiveFile);
    tell(1, 0, records);
    RunBeside([&] { replaced = VmxPutArchiveInPlace(tempName, target, records); },
              [&] {
                  // Not yet counted by this call: nothing shown of it yet.
                  if (VmxWorkTotal() > 0) tell(1, std::min(VmxWorkDone(), records), records);
              });
    // What is left of the temporary archive goes: the copy itself when it
    // was not put in place.
    VmxKill(tempName);
    tell(1, records, records);
    if (replaced != VmxStat::Ok) {
        ShowMessage(EngineFailureDescription(replaced) + QStringLiteral(": l'archivio ") + archiveFile +
                        QStringLiteral(" non è stato sostituito dalla copia compattata e non è stato modificato"),
                    MsgWarning, kFailureTitle);
        return false;
    }
    return true;
}

}  // namespace

QString CompactionTempName(const QString& suffix)
{
    return CompactionTempNameFor(suffix, WorkingYear, CompanyCode);
}

bool CompactArchive(const QString& suffix, const CompactionProgress& progress)
{
    if (suffix == QLatin1String("pc"))
        return CompactOne("pc", Positions{867, 951, 3710, 952, 954, 955}, progress);
    if (suffix == QLatin1String("xx"))
        return CompactOne("xx", Positions{674, 2310, 37, 84, 0, 55}, progress);
    if (suffix == QLatin1String("ma"))
        return CompactOne("ma", Positions{867, 951, 3710, 952, 954, 955}, progress);
    return false;
}

const QStringList& CompactedArchives()
{
    static const QStringList suffixes = {QStringLiteral("pc"), QStringLiteral("xx"), QStringLiteral("ma")};
    return suffixes;
}

int CompactArchives(const CompactionProgress& progress)
{
    int failed = 0;
    for (const QString& suffix : CompactedArchives())
        if (!CompactArchive(suffix, progress)) ++failed;
    return failed;
}
