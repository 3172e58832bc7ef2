#include "admin/Compaction.h"

#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"

namespace {

const QString kFailureTitle = QStringLiteral("Errore (ric. indici)");

// Report positions of one archive's steps.
struct Positions {
    int create;
    int openTemp;
    int openArchive;  // 0: opened by its own open routine
    int insert;
    int closeTemp;    // 0: not reported
    int closeArchive; // 0: closed by its own close routine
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
    default: return QStringLiteral("Errore") + Str(status);
    }
}

namespace {

template <class R>
bool CompactOne(const char* suffix, VmxHandle& handle, R& readBuffer, R& writeBuffer, const Positions& pos)
{
    const ArchiveSpec& spec = *FindArchiveSpec(QLatin1String(suffix));
    const QString archiveFile = ArchiveFileName(QLatin1String(suffix));
    const QString tempFile = CompactionTempName(QLatin1String(suffix));
    const std::string tempName = EngineName(tempFile);
    bool complete = true;

    // 1-3: a fresh temporary archive with the archive's own parameters.
    VmxKill(tempName);
    ArchiveStatus = CreateArchiveFile(spec, tempFile);
    ReportArchiveError(ArchiveOp::Create, spec.number, pos.create);
    complete = complete && ArchiveStatus == 0;
    VmxHandle temp = 0;
    ArchiveStatus = VmxOpen(tempName, 0, 3, temp, ArchivePassword);
    ReportArchiveError(ArchiveOp::Open, spec.number, pos.openTemp);
    const bool tempOpen = ArchiveStatus == 0;

    // 4: the archive.
    if (pos.openArchive) {
        ArchiveStatus = VmxOpen(EngineName(archiveFile), 0, 3, handle, ArchivePassword);
        ReportArchiveError(ArchiveOp::Open, spec.number, pos.openArchive);
    } else {
        OpenXx();
    }
    const bool archiveOpen = ArchiveStatus == 0;
    complete = complete && tempOpen && archiveOpen;

    // 5-6: the walk in primary-key order, each record inserted whole.
    if (tempOpen && archiveOpen) {
        VmxArchiveInfo info;
        long long expected = -1;
        if (VmxInfo(handle, info) == VmxStat::Ok) expected = info.recordCount;
        if (pos.openArchive) VmxBOF(handle, 0);
        long long copied = 0;
        for (;;) {
            std::string key, key2, primaryKey;
            const VmxStatus s = VmxGet(handle, 0, VmxOp::Next, key, key2, primaryKey, readBuffer);
            if (s == VmxStat::NotFound) break;
            if (s != VmxStat::Ok) {
                // A record that cannot be read: the copy can no longer be
                // complete, so it will not replace the archive.
                complete = false;
                break;
            }
            // The whole record, so that nothing a copy routine leaves out is
            // lost.
            writeBuffer = readBuffer;
            ArchiveStatus = VmxPut(temp, primaryKey, writeBuffer, VmxMode::Insert);
            ReportArchiveError(ArchiveOp::Write, spec.number, pos.insert);
            if (ArchiveStatus == 0) ++copied;
            else complete = false;
        }
        if (copied != expected) complete = false;
    }

    // 7: close both (what did not open is not closed).
    if (tempOpen) {
        ArchiveStatus = VmxClose(temp);
        if (pos.closeTemp) ReportArchiveError(ArchiveOp::Close, spec.number, pos.closeTemp);
        if (ArchiveStatus != 0) complete = false;
    }
    if (archiveOpen) {
        if (pos.closeArchive) {
            ArchiveStatus = VmxClose(handle);
            ReportArchiveError(ArchiveOp::Close, spec.number, pos.closeArchive);
        } else {
            CloseXx();
        }
        if (ArchiveStatus != 0) complete = false;
    }

    // 8: the complete copy replaces the archive; anything less leaves it.
    if (!complete) {
        ShowMessage(QStringLiteral("L'archivio ") + archiveFile +
                        QStringLiteral(" non è stato compattato: l'archivio originale non è stato modificato"),
                    MsgWarning, kFailureTitle);
        return false;
    }
    const VmxStatus replaced = VmxCompactCopy(tempName, EngineName(archiveFile));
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
    return DataFolder + WorkingYear + CompanyCode + QStringLiteral("temp") + suffix;
}

bool CompactArchive(const QString& suffix)
{
    if (suffix == QLatin1String("pc"))
        return CompactOne("pc", HandlePc, ReadBufferPc, WriteBufferPc, Positions{867, 951, 3710, 952, 954, 955});
    if (suffix == QLatin1String("xx"))
        return CompactOne("xx", HandleXx, ReadBufferXx, WriteBufferXx, Positions{674, 2310, 0, 84, 0, 0});
    if (suffix == QLatin1String("ma"))
        return CompactOne("ma", HandleMa, ReadBufferMa, WriteBufferMa, Positions{867, 951, 3710, 952, 954, 955});
    return false;
}

void CompactArchives()
{
    CompactArchive(QStringLiteral("pc"));
    CompactArchive(QStringLiteral("xx"));
    CompactArchive(QStringLiteral("ma"));
}
