/*
 * Marks one asset as disposed of for good, checking it twice: once before the operator is asked
 * and once on a fresh read inside a write group. DisposeOfAsset drives this, with CheckDisposal
 * deciding and DisposedAsset building the record to store. Each return after OpenBa goes through
 * CloseBa, and a new early exit must do the same.
 */
#include "assets/AssetDisposal.h"

#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "assets/FixedAssetArchive.h"
#include "common/Dates.h"
#include "common/RunState.h"
#include "isam/vmx.h"

namespace asset_disposal {
namespace {

constexpr int kRewritePosition = 1154;

}  // namespace
}  // namespace asset_disposal

// An asset already disposed of is reported as such whatever the date. The date test is strict, so
// a disposal on the very day of purchase is allowed.
DisposalCheck CheckDisposal(const FixedAssetRecord& asset, const QString& disposalDate)
{
    if (asset.Disposed == 1) return DisposalCheck::AlreadyDisposed;
    if (ConvertDateToKey(disposalDate) < ConvertDateToKey(QString::fromStdString(asset.PurchaseDate)))
        return DisposalCheck::BeforePurchase;
    return DisposalCheck::Allowed;
}

// Serves both the trial before the question and the final write, so what is tested is built the
// same way as what is stored.
FixedAssetRecord DisposedAsset(const FixedAssetRecord& asset, const QString& disposalDate, const QString& notes)
{
    FixedAssetRecord out = asset;
    out.Disposed = 1;
    out.DisposalDate = disposalDate.toStdString();
    out.DisposalNotes = notes.toStdString();
    return out;
}

DisposalOutcome DisposeOfAsset(const QString& description, const QString& disposalDate, const QString& notes,
                               const std::function<bool()>& confirm)
{
    DisposalOutcome outcome;
    if (!IsStorableDate(disposalDate)) {
        outcome.result = DisposalResult::DateRefused;
        outcome.refusal = InvalidDateMessage();
        return outcome;
    }
    // Sets a result only when it refuses; on true the caller goes on and must set the result
    // itself.
    auto checked = [&outcome, &disposalDate](const FixedAssetRecord& asset) {
        switch (CheckDisposal(asset, disposalDate)) {
        case DisposalCheck::AlreadyDisposed: outcome.result = DisposalResult::AlreadyDisposed; return false;
        case DisposalCheck::BeforePurchase: outcome.result = DisposalResult::BeforePurchase; return false;
        case DisposalCheck::Allowed: return true;
        }
        return false;
    };

    OpenBa();
    const ArchiveRead<FixedAssetRecord> found = AssetByDescription(HandleBa, description);
    if (!found.found()) {
        outcome.result = DisposalResult::NotFound;
        CloseBa();
        return outcome;
    }
    if (!checked(*found.record)) {
        CloseBa();
        return outcome;
    }
    if (std::optional<QString> refusal = AssetRecordRefusal(DisposedAsset(*found.record, disposalDate, notes))) {
        outcome.result = DisposalResult::Refused;
        outcome.refusal = *refusal;
        CloseBa();
        return outcome;
    }
    // An empty `confirm` counts as a no, since calling it would throw. The question comes before
    // the group is opened, so no group stands open while the operator thinks.
    if (!confirm || !confirm()) {
        outcome.result = DisposalResult::Declined;
        CloseBa();
        return outcome;
    }
    {
        // The inner block ends the group's life before CloseBa runs.
        VmxGroup group({HandleBa});
        if (group.Status() != VmxStat::Ok) {
            ArchiveStatus = group.Status();
            ReportArchiveError(ArchiveOp::Write, FixedAssetRecord::kArchiveNumber, asset_disposal::kRewritePosition);
            outcome.result = DisposalResult::WriteFailed;
        } else {
            const QString number = QString::fromStdString(found.key);
            // Read by the key found earlier, not by the description, which may have been changed
            // meanwhile. The new record is built on this read, so other fields changed since the
            // first one are kept.
            const ArchiveRead<FixedAssetRecord> again = AssetByNumber(HandleBa, number);
            if (!again.found()) {
                outcome.result = DisposalResult::NotFound;
            } else if (checked(*again.record)) {
                const AssetWrite write = RewriteAsset(HandleBa, number, DisposedAsset(*again.record, disposalDate, notes),
                                                      asset_disposal::kRewritePosition);
                if (write.refusal) {
                    outcome.result = DisposalResult::Refused;
                    outcome.refusal = *write.refusal;
                } else if (write.status != VmxStat::Ok) {
                    outcome.result = DisposalResult::WriteFailed;
                } else {
                    const VmxStatus committed = group.Commit();
                    if (committed == VmxStat::Ok) {
                        outcome.result = DisposalResult::Done;
                    } else {
                        ArchiveStatus = committed;
                        ReportArchiveError(ArchiveOp::Write, FixedAssetRecord::kArchiveNumber,
                                           asset_disposal::kRewritePosition);
                        outcome.result = DisposalResult::WriteFailed;
                    }
                }
            }
        }
    }
    CloseBa();
    return outcome;
}
