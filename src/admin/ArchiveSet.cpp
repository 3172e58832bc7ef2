/*
 * Creates the archive files of a company and year, then fills the five that start with records.
 * CreateArchiveSet opens those five on handles of its own, has WriteInitialRecords write them as
 * one group, and closes them. Engine results pass through the shared ArchiveStatus, which is set
 * before each report and tested after it.
 */
#include "admin/ArchiveSet.h"

#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "common/RunState.h"

#include <vector>

namespace {

// Call-site positions of the reports.
constexpr int kSetCreatePosition = 658;
constexpr int kSetOpenPosition = 659;
constexpr int kSetWritePosition = 660;
constexpr int kSetClosePosition = 661;

struct OpenedArchive {
    const ArchiveSpec* spec = nullptr;
    VmxHandle handle = 0;
    bool open = false;
};

// Writes the initial records of the archives that have some; `archives`
// holds them opened, in the order ct, si, fx, cc, pr.
bool WriteInitialRecords(std::vector<OpenedArchive>& archives)
{
    // The group spans all five handles, so a failure in `pr`, the last one written, also undoes
    // the records already put in `ct`.
    std::vector<VmxHandle> handles;
    for (const OpenedArchive& a : archives) handles.push_back(a.handle);

    VmxGroup group(handles);
    ArchiveStatus = group.Status();
    ReportArchiveError(ArchiveOp::Write, CounterRecord::kArchiveNumber, kSetWritePosition);
    if (ArchiveStatus != VmxStat::Ok) return false;

    for (const OpenedArchive& a : archives) {
        const QLatin1String suffix(a.spec->suffix);
        if (suffix == QLatin1String("ct")) {
            ArchiveStatus = VmxPut(a.handle, "1", YearStatusRecord{}, VmxMode::Store);
        } else if (suffix == QLatin1String("si")) {
            ArchiveStatus = VmxPut(a.handle, "1", VatBalanceRecord{}, VmxMode::Store);
        } else if (suffix == QLatin1String("fx")) {
            ArchiveStatus = VmxPut(a.handle, "1", SalesOfferRecord{}, VmxMode::Insert);
        } else if (suffix == QLatin1String("cc")) {
            ArchiveStatus = VmxPut(a.handle, CashAccountKey, CashAccountRecord(), VmxMode::Insert);
        } else if (suffix == QLatin1String("pr")) {
            for (const auto& [name, value] : NewArchiveSetCounters()) {
                CounterRecord counter;
                counter.Value = value;
                ArchiveStatus = VmxPut(a.handle, name, counter, VmxMode::Store);
                // Leaves the loop with the failed status still in ArchiveStatus; a further put
                // that succeeded would hide it from the test below.
                if (ArchiveStatus != VmxStat::Ok) break;
            }
        }
        ReportArchiveError(ArchiveOp::Write, a.spec->number, kSetWritePosition);
        if (ArchiveStatus != VmxStat::Ok) return false;  // the group rolls back
    }
    ArchiveStatus = group.Commit();
    ReportArchiveError(ArchiveOp::Write, CounterRecord::kArchiveNumber, kSetWritePosition);
    return ArchiveStatus == VmxStat::Ok;
}

}  // namespace

bool CreateArchiveSet(const QString& year, const QString& code)
{
    bool complete = true;

    // Every archive of the set, in the catalogue's order.
    for (const ArchiveSpec* spec : CompanyArchiveSet()) {
        ArchiveStatus = CreateArchiveFile(*spec, ArchiveFileNameFor(QLatin1String(spec->suffix), year, code));
        ReportArchiveError(ArchiveOp::Create, spec->number, kSetCreatePosition);
        // Only the flag is cleared: the remaining archives are still created and the filling is
        // still tried, but the result will be false.
        if (ArchiveStatus != VmxStat::Ok) complete = false;
    }

    // The archives that start with records, opened on handles of their own.
    std::vector<OpenedArchive> filled;
    bool opened = true;
    for (const char* suffix : {"ct", "si", "fx", "cc", "pr"}) {
        OpenedArchive a;
        a.spec = FindArchiveSpec(QLatin1String(suffix));
        ArchiveStatus = VmxOpen(EngineName(ArchiveFileNameFor(QLatin1String(suffix), year, code)), 0, 3,
                                a.handle, ArchivePassword);
        ReportArchiveError(ArchiveOp::Open, a.spec->number, kSetOpenPosition);
        a.open = ArchiveStatus == VmxStat::Ok;
        if (!a.open) opened = false;
        filled.push_back(a);
    }

    bool written = false;
    // Records are written only when all five archives opened. Otherwise `written` stays false, and
    // the files already created remain on the disk.
    if (opened) written = WriteInitialRecords(filled);

    // Covers the case where no archive opened and the loop closes nothing; otherwise each close
    // replaces it. After a failed write and good closes ArchiveStatus ends as Ok, so success must
    // be read from the return value.
    VmxStatus lastStatus = ArchiveStatus;
    for (const OpenedArchive& a : filled) {
        if (!a.open) continue;
        ArchiveStatus = VmxClose(a.handle);
        ReportArchiveError(ArchiveOp::Close, a.spec->number, kSetClosePosition);
        lastStatus = ArchiveStatus;
        if (ArchiveStatus != VmxStat::Ok) complete = false;
    }
    ArchiveStatus = lastStatus;
    return complete && opened && written;
}

bool YearArchivesExist(const QString& year, const QString& code)
{
    VmxHandle h = 0;
    // The status stays local, so ArchiveStatus is not assigned here. Any failure to open, not just
    // an absent file, counts as no year.
    const VmxStatus s =
        VmxOpen(EngineName(ArchiveFileNameFor(QStringLiteral("ct"), year, code)), 0, 3, h, ArchivePassword);
    if (s == VmxStat::Ok) VmxClose(h);
    return s == VmxStat::Ok;
}

bool IsArchiveOpen(VmxHandle handle)
{
    return VmxLayoutOf(handle) != nullptr;
}
