/*
 * Makes room in the purchase VAT numbering in two passes: the first walks the archive and collects
 * the rows to move, the second rewrites them with protocol and date key worked out anew. The
 * counter lock, the archive, the interruption marker and the group are taken in that order. Each
 * early return gives back what has been taken so far, and once the group is open finish does this
 * for the remaining exits.
 */
#include "entries/PurchaseRenumbering.h"

#include "archive/Archives.h"
#include "archive/Counters.h"
#include "archive/ErrorReport.h"
#include "archive/InterruptedWork.h"
#include "common/Dates.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"

#include <vector>

namespace {

// The primary key found on the walk goes with its row, because the second pass replaces the record
// by that key.
struct ProtocolShift {
    std::string key;
    PurchaseVatRecord row;
};

}  // namespace

PurchaseRenumberOutcome RenumberPurchaseProtocols(long long number)
{
    PurchaseRenumberOutcome out;
    // Refused before any lock is taken, so there is nothing to undo.
    if (number <= 0 || number > 99999) {
        out.beepOnly = true;
        return out;
    }
    LockSet locks;
    if (LockCounter(locks, QStringLiteral("prot1"), 9268) != VmxStat::Ok) {
        out.archiveFailure = true;
        return out;
    }
    OpenIa();
    if (ArchiveStatus != VmxStat::Ok) {
        locks.release();
        out.archiveFailure = true;
        return out;
    }
    // A kill from here on leaves the marker: the next entry into the year
    // tells what became of the renumbering (archive/InterruptedWork.h).
    if (const QString refused = MarkRenumberingStarted(); !refused.isEmpty()) {
        CloseIa();
        locks.release();
        out.message = refused;
        return out;
    }
    ArchiveStatus = VmxBeginGroup({HandleIa});
    if (ArchiveStatus != VmxStat::Ok) {
        // finish does not exist yet, so the marker, the archive and the lock are given back by
        // hand here.
        MarkRenumberingEnded();
        ReportArchiveError(ArchiveOp::Write, PurchaseVatRecord::kArchiveNumber, 9268);
        CloseIa();
        locks.release();
        out.archiveFailure = true;
        return out;
    }
    // The lock goes last, after the group is settled and the marker removed. A failed commit turns
    // done back to false, so done has to be set before finish(true).
    auto finish = [&](bool commit) {
        if (commit) {
            ArchiveStatus = VmxCommitGroup();
            if (ArchiveStatus != VmxStat::Ok) {
                ReportArchiveError(ArchiveOp::Write, PurchaseVatRecord::kArchiveNumber, 9268);
                out.archiveFailure = true;
                out.done = false;
            }
        } else if (VmxInGroup()) {
            VmxRollbackGroup();
        }
        MarkRenumberingEnded();
        CloseIa();
        locks.release();
    };

    const std::string wanted = FiveDigitKey(number).toStdString();
    std::vector<ProtocolShift> shifts;
    bool found = false, top = false;
    {
        VmxBOF(HandleIa, 2);
        std::string key, key2, primary;
        PurchaseVatRecord row;
        while (VmxGet(HandleIa, 2, VmxOp::Next, key, key2, primary, row) == VmxStat::Ok) {
            if (row.Protocol.empty()) continue;
            const long long p = static_cast<long long>(Val(QString::fromStdString(row.Protocol)));
            if (p < number) continue;
            // The range test above compares numbers, this one compares text with the five-digit
            // key.
            if (row.Protocol == wanted) found = true;
            // One more than 99999 would need a sixth digit.
            if (p >= 99999) top = true;
            shifts.push_back({primary, row});
        }
    }
    if (!found) {
        out.message = QStringLiteral("Protocollo non registrato");
        finish(false);
        return out;
    }
    if (top) {
        out.message = QStringLiteral("Il protocollo 99999 è già registrato: non si può liberare un numero");
        finish(false);
        return out;
    }
    // With 120 given, rows 120, 120 and 121 become 121, 121 and 122: rows sharing a protocol stay
    // together.
    for (ProtocolShift& s : shifts) {
        const long long p = static_cast<long long>(Val(QString::fromStdString(s.row.Protocol)));
        s.row.Protocol = FiveDigitKey(p + 1).toStdString();
        // This key contains the protocol, so it would go stale if only Protocol were changed.
        s.row.DateProtocolKey =
            (ConvertDateToKey(QString::fromStdString(s.row.RegistrationDate)) + QString::fromStdString(s.row.Protocol))
                .toStdString();
        WriteBufferIa = s.row;
        ArchiveStatus = VmxPut(HandleIa, s.key, WriteBufferIa, VmxMode::Replace);
        ReportArchiveError(ArchiveOp::Write, PurchaseVatRecord::kArchiveNumber, 9268);
        if (ArchiveStatus != VmxStat::Ok) {
            out.archiveFailure = true;
            finish(false);
            return out;
        }
    }
    out.done = true;
    out.rowsShifted = static_cast<int>(shifts.size());
    finish(true);
    return out;
}
