/*
 * Reads, numbers, writes and deletes fixed-asset records through the Vmx engine, where key 0 is
 * the five-digit number and key 1 the description. Inserts and rewrites first pass the record
 * through AssetRecordRefusal, so a refused value reaches neither the counter nor the archive. A
 * registration runs in a fixed order: value checks, counter lock, group, description check,
 * numbering, insert, commit, release. Reads hand the engine's status back silently, while failed
 * writes go through Report, which also leaves the status in ArchiveStatus.
 */
#include "assets/FixedAssetArchive.h"

#include "archive/Archives.h"
#include "archive/CounterRecord.h"
#include "archive/Counters.h"
#include "archive/ErrorReport.h"
#include "common/RunState.h"
#include "common/ValueLimits.h"
#include "isam/vmx_record.h"

#include <cmath>
#include <limits>

namespace fixed_asset_archive {
namespace {

constexpr int kBa = FixedAssetRecord::kArchiveNumber;
constexpr int kPr = CounterRecord::kArchiveNumber;
constexpr const char* kCounter = "ba";
// The largest percentage a plan or a rate may hold.
constexpr double kPercentLimit = 999.99;

// Shared by the lookups on both keys. Empty text returns the untouched default answer without
// calling the engine.
ArchiveRead<FixedAssetRecord> ReadAsset(VmxHandle ba, int keyNumber, const QString& text)
{
    ArchiveRead<FixedAssetRecord> read;
    if (text.isEmpty()) return read;
    std::string key = text.toStdString(), key2, primary;
    FixedAssetRecord record;
    read.status = VmxGet(ba, keyNumber, VmxOp::Find, key, key2, primary, record);
    if (read.status == VmxStat::Ok) {
        // Record and primary key are filled in only on Ok, so after a miss the caller gets the
        // status with an empty record.
        read.record = std::move(record);
        read.key = primary;
    }
    return read;
}

// Reports `status` as the original reporter does, leaving ArchiveStatus with it.
void Report(VmxStatus status, int operation, int archive, int position)
{
    ArchiveStatus = status;
    ReportArchiveError(operation, archive, position);
}

// Counter "ba" raised by `step` and written back (inside the caller's group):
// the new value, or nothing after a reported failure (status in `status`).
std::optional<std::int32_t> RaiseCounter(std::int32_t step, const AssetNumberingPositions& at, VmxStatus& status)
{
    // The engine takes the key by reference, so it needs a modifiable string rather than the
    // constant itself.
    std::string key = kCounter, key2, primary;
    CounterRecord counter;
    status = VmxGet(HandlePr, 0, VmxOp::Find, key, key2, primary, counter);
    if (status != VmxStat::Ok) {
        Report(status, ArchiveOp::Read, kPr, at.counterRead);
        return std::nullopt;
    }
    // Compares against the limit minus the step, so the sum is never formed when it would not fit.
    // With step 200 a counter at 99799 may still go to 99999, while 99800 is refused; with step 1
    // the last accepted value is 99998.
    if (counter.Value < 0 || counter.Value > kLastAssetNumber - step) {
        // No five-digit number is left for a new asset.
        status = VmxStat::BadArgument;
        // The counter on disk is still unchanged here; the exhausted range is reported at the
        // write position because the read itself succeeded.
        Report(status, ArchiveOp::Write, kPr, at.counterWrite);
        return std::nullopt;
    }
    counter.Value += step;
    // The raised value is written before the asset is inserted, so it is the caller's group that
    // ties the two together: rolling back undoes both.
    status = VmxPut(HandlePr, std::string(kCounter), counter, VmxMode::Store);
    if (status != VmxStat::Ok) {
        Report(status, ArchiveOp::Write, kPr, at.counterWrite);
        return std::nullopt;
    }
    return counter.Value;
}

}  // namespace
}  // namespace fixed_asset_archive

using namespace fixed_asset_archive;

QString AssetNumberKey(std::int32_t number) { return FiveDigitKey(number); }

ArchiveRead<FixedAssetRecord> AssetByDescription(VmxHandle ba, const QString& description)
{
    return ReadAsset(ba, 1, description);
}

ArchiveRead<FixedAssetRecord> AssetByNumber(VmxHandle ba, const QString& assetNumber)
{
    return ReadAsset(ba, 0, assetNumber);
}

// Positions on key 1, then reads forward with Next until the end, a failure or a false from
// `visit`. One AssetEntry is reused for the whole walk, so a visitor that wants to keep an entry
// must copy it.
VmxStatus WalkAssetsByDescription(VmxHandle ba, const std::function<bool(const AssetEntry&)>& visit,
                                  const QString& from)
{
    std::string key, key2, primary;
    AssetEntry entry;
    VmxStatus s = VmxStat::Ok;
    // Without a starting text the walk begins before the first description, so the first Next
    // delivers it.
    if (from.isEmpty()) {
        s = VmxBOF(ba, 1);
        if (s != VmxStat::Ok) return s;
    } else {
        key = from.toStdString();
        // Next delivers what follows the key, so an asset whose description equals `from` has to
        // be found and visited here or it would be skipped. A miss is no error: the walk goes on
        // with the first description after `from`.
        s = VmxGet(ba, 1, VmxOp::Find, key, key2, primary, entry.record);
        if (s == VmxStat::Ok) {
            entry.number = primary;
            if (!visit(entry)) return VmxStat::Ok;
        } else if (s != VmxStat::NotFound) {
            return s;
        }
        // The key is set back to the starting text, whatever the find left in it, before the Next
        // reads begin.
        key = from.toStdString();
    }
    for (;;) {
        s = VmxGet(ba, 1, VmxOp::Next, key, key2, primary, entry.record);
        // NotFound from Next marks the end of the archive and becomes Ok, so callers can tell a
        // finished walk from a failed read.
        if (s == VmxStat::NotFound) return VmxStat::Ok;
        if (s != VmxStat::Ok) return s;
        entry.number = primary;
        if (!visit(entry)) return VmxStat::Ok;
    }
}

std::vector<AssetEntry> AssetsInDescriptionOrder(VmxHandle ba)
{
    std::vector<AssetEntry> entries;
    WalkAssetsByDescription(ba, [&](const AssetEntry& e) {
        entries.push_back(e);
        return true;
    });
    return entries;
}

std::optional<QString> AssetRecordRefusal(const FixedAssetRecord& r)
{
    // The rule's name is left empty here because checkAmount fills it in for each value; sign and
    // limit are common to the amounts.
    const ValueRule amount{QString(), ValueSign::Any, kAmountLimit};
    auto checkAmount = [&](double value, const QString& what) -> std::optional<QString> {
        ValueRule rule = amount;
        rule.what = what;
        return AmountRefusal(value, rule);
    };
    auto checkPercent = [&](double value, const QString& what) -> std::optional<QString> {
        return AmountRefusal(value, ValueRule{what, ValueSign::Any, kPercentLimit});
    };
    if (auto m = checkAmount(r.Amount, QStringLiteral("l'importo"))) return m;
    if (auto m = checkAmount(r.AlreadyDepreciated, QStringLiteral("l'importo già ammortizzato"))) return m;
    if (auto m = checkAmount(r.AmountToDepreciate, QStringLiteral("l'importo da ammortizzare"))) return m;
    if (auto m = checkPercent(r.RatePercent, QStringLiteral("la percentuale"))) return m;
    // Must come before the loop below, which uses LastPlanRow to index the plan arrays. It is the
    // index of the last row, not a count: 0 means one row, and kPlanRows - 1 is the highest
    // accepted.
    if (r.LastPlanRow < 0 || r.LastPlanRow >= FixedAssetRecord::kPlanRows)
        return QStringLiteral("Il piano di ammortamento non può avere più di %1 righe.").arg(FixedAssetRecord::kPlanRows);
    for (int i = 0; i <= r.LastPlanRow; ++i) {
        // Messages count rows from 1, so array index 4 is named as row 5.
        const QString row = QStringLiteral(" della riga %1 del piano").arg(i + 1);
        if (auto m = checkAmount(r.PlanCost[i], QStringLiteral("il costo") + row)) return m;
        if (auto m = checkPercent(r.PlanOrdinaryRate[i], QStringLiteral("la % ordinaria") + row)) return m;
        if (auto m = checkPercent(r.PlanRateAdjustment[i], QStringLiteral("la riduzione o l'aumento") + row)) return m;
        if (auto m = checkPercent(r.PlanTotalRate[i], QStringLiteral("la % totale") + row)) return m;
        if (auto m = checkAmount(r.PlanOrdinaryQuota[i], QStringLiteral("la quota ordinaria") + row)) return m;
        if (auto m = checkPercent(r.PlanAcceleratedRate[i], QStringLiteral("la % anticipata") + row)) return m;
        if (auto m = checkAmount(r.PlanAcceleratedQuota[i], QStringLiteral("la quota anticipata") + row)) return m;
        if (auto m = checkAmount(r.PlanTotalQuota[i], QStringLiteral("il totale") + row)) return m;
    }
    return std::nullopt;
}

// Alternates RaiseCounter and an Insert that refuses to overwrite, until a number is free. With
// the counter at 41 and 42 taken, the next tries are 242, 243, 244 and so on. The loop ends at the
// latest when RaiseCounter finds no five-digit number left.
AssetWrite InsertAssetUnderCounter(VmxHandle ba, const FixedAssetRecord& record, const AssetNumberingPositions& at)
{
    AssetWrite w;
    w.refusal = AssetRecordRefusal(record);
    if (w.refusal) return w;
    std::int32_t step = 1;
    bool leapt = false;
    for (;;) {
        // Each try raises the counter from the value the previous one wrote, so the counter ends
        // on the number actually used. On failure the status is already in `w` and already
        // reported.
        const std::optional<std::int32_t> number = RaiseCounter(step, at, w.status);
        if (!number) return w;
        const QString key = AssetNumberKey(*number);
        w.status = VmxPut(ba, key.toStdString(), record, VmxMode::Insert);
        // A duplicate is an expected outcome here and is not reported; only the other failures
        // are.
        if (w.status == VmxStat::DuplicateKey) {
            // Taken, by a number another year's counter gave out: leap once
            // past that year's numbers, then go on one by one.
            step = leapt ? 1 : 200;
            leapt = true;
            continue;
        }
        if (w.status != VmxStat::Ok) {
            Report(w.status, ArchiveOp::Write, kBa, at.insert);
            return w;
        }
        w.assetNumber = key;
        return w;
    }
}

AssetWrite RegisterNewAsset(VmxHandle ba, const FixedAssetRecord& record, const AssetNumberingPositions& at)
{
    AssetWrite w;
    // Checked before the lock is taken, so a refused record holds up no other workstation.
    // InsertAssetUnderCounter checks again because it can also be called on its own.
    w.refusal = AssetRecordRefusal(record);
    if (w.refusal) return w;
    // The counter's lock is taken before the group (a lock waited for inside
    // a group would hold up the other workstations' counters).
    LockSet locks;
    w.status = LockCounter(locks, QString::fromLatin1(kCounter), at.counterRead);
    if (w.status != VmxStat::Ok) return w;
    {
        // The group lives in this inner block so that it ends before the counter's lock is
        // released below. Leaving the block without a commit stores nothing.
        VmxGroup group({HandlePr, ba});
        w.status = group.Status();
        if (w.status != VmxStat::Ok) {
            Report(w.status, ArchiveOp::Write, kBa, at.insert);
        } else if (AssetByDescription(ba, QString::fromStdString(record.Description)).found()) {
            // Checked inside the group, as the change of an asset checks it:
            // an asset registered or renamed meanwhile on another workstation
            // with this description is seen, and none lands before the insert.
            w.descriptionTaken = true;
        } else {
            w = InsertAssetUnderCounter(ba, record, at);
            if (w.ok()) {
                // The insert alone is not final: a failed commit replaces the Ok status, which
                // makes the whole registration count as failed.
                w.status = group.Commit();
                if (w.status != VmxStat::Ok) Report(w.status, ArchiveOp::Write, kBa, at.insert);
            }
            // The insert had already filled in a number; after a failed commit no record is stored
            // under it, so the caller must not see it.
            if (!w.ok()) w.assetNumber.clear();
        }
    }
    const VmxStatus status = w.status;
    locks.release();
    // Set after the release, so that ArchiveStatus ends with the outcome of the registration.
    ArchiveStatus = status;
    return w;
}

AssetWrite RewriteAsset(VmxHandle ba, const QString& assetNumber, const FixedAssetRecord& record, int position)
{
    AssetWrite w;
    w.refusal = AssetRecordRefusal(record);
    if (w.refusal) return w;
    // An empty number is answered as a missing key without calling the engine, and is reported
    // like any other failure. Replace is used rather than Insert because the asset must already
    // exist.
    w.status = assetNumber.isEmpty() ? VmxStat::KeyMissing
                                     : VmxPut(ba, assetNumber.toStdString(), record, VmxMode::Replace);
    if (w.status != VmxStat::Ok) Report(w.status, ArchiveOp::Write, kBa, position);
    else w.assetNumber = assetNumber;
    return w;
}

VmxStatus DeleteAsset(VmxHandle ba, const QString& assetNumber, int position)
{
    // An empty number counts as not found. Not found is itself a failure here, so deleting an
    // absent asset is reported.
    const VmxStatus s = assetNumber.isEmpty() ? VmxStat::NotFound : VmxDelete(ba, assetNumber.toStdString());
    if (s != VmxStat::Ok) Report(s, ArchiveOp::Delete, kBa, position);
    return s;
}

QStringList ReadAssetSearchList(VmxHandle ba, const QString& typed, int following)
{
    QStringList descriptions;
    std::string key = typed.toStdString(), key2, primary;
    FixedAssetRecord record;
    // An exact match goes first in the list and is not counted in `following`, so the default of
    // 101 can give 102 descriptions. For empty text the position is set before the first
    // description instead.
    if (!typed.isEmpty() && VmxGet(ba, 1, VmxOp::Find, key, key2, primary, record) == VmxStat::Ok)
        descriptions << QString::fromStdString(record.Description);
    else if (typed.isEmpty())
        VmxBOF(ba, 1);
    // After the find, hit or miss, the next read gives the first description
    // that follows the typed text.
    key = typed.toStdString();
    // Ends early at the end of the archive or at a failed read, keeping the descriptions gathered
    // so far.
    for (int i = 0; i < following; ++i) {
        if (VmxGet(ba, 1, VmxOp::Next, key, key2, primary, record) != VmxStat::Ok) break;
        descriptions << QString::fromStdString(record.Description);
    }
    return descriptions;
}
