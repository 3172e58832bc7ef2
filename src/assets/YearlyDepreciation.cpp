/*
 * Picks out the plan rows of one year whose flag has to change, and either lists them or rewrites
 * their assets in one group. DepreciationRows is the one selection behind both paths:
 * ApplyDepreciation flips the rows it returns on a copy, and DepreciationPreviewLines prints them,
 * so preview and run agree on the same archive content. These functions work on records in memory;
 * DepreciationPreview and RunYearlyDepreciation add the archive. Those two share HandleBa and
 * ArchiveStatus, work between OpenBa and CloseBa, and test the status before reading.
 */
#include "assets/YearlyDepreciation.h"

#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "assets/AssetPrints.h"
#include "assets/FixedAssetArchive.h"
#include "common/Dates.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"
#include "isam/vmx.h"

#include <algorithm>

namespace yearly_depreciation {
namespace {

// Brings the stored last row into 0..kPlanRows - 1, so that a damaged number cannot lead outside
// the plan. A negative number would give 0, so row 0 is still looked at and its year and flag
// decide.
int LastPlanRowOf(const FixedAssetRecord& asset)
{
    return std::clamp<int>(asset.LastPlanRow, 0, FixedAssetRecord::kPlanRows - 1);
}

}  // namespace
}  // namespace yearly_depreciation

AssetYearCheck CheckAssetYear(const QString& text, int* year)
{
    if (text.isEmpty()) return AssetYearCheck::Empty;
    const double value = Val(text);
    if (value < 1940 || value > 2100) return AssetYearCheck::OutOfRange;
    if (year) *year = static_cast<int>(value);
    return AssetYearCheck::Valid;
}

bool AssetDisposedOf(const FixedAssetRecord& asset)
{
    return asset.Disposed != 0;
}

// Compares years alone, and strictly: an asset disposed of in 2020 counts as before 2021 but not
// as before 2020. The year is the first four characters of the date key.
bool AssetDisposedOfBefore(const FixedAssetRecord& asset, int year)
{
    if (!AssetDisposedOf(asset)) return false;
    const QString date = QString::fromStdString(asset.DisposalDate);
    if (!IsStorableDate(date)) return true;
    return ConvertDateToKey(date).left(4).toInt() < year;
}

bool AssetTakesPartInDepreciation(const FixedAssetRecord& asset, const DepreciationSelection& selection)
{
    return !AssetDisposedOf(asset) && AssetPassesFilters(asset, selection.category, selection.assetClass);
}

std::vector<int> DepreciationRows(const FixedAssetRecord& asset, const DepreciationSelection& selection,
                                  DepreciationDirection direction)
{
    std::vector<int> rows;
    if (!AssetTakesPartInDepreciation(asset, selection)) return rows;
    // The flag a row must hold now for the operation to change it. Repeating a committed run with
    // the same selection therefore finds no rows.
    const std::int16_t wanted = direction == DepreciationDirection::Register ? 0 : 1;
    // Plan years are not taken to be unique or sorted: every match up to the last row counts. With
    // years 2022, 2023, 2023 and flags 1, 0, 0, registering 2023 gives rows 1 and 2.
    for (int i = 0; i <= yearly_depreciation::LastPlanRowOf(asset); ++i)
        if (asset.PlanYear[i] == selection.year && asset.PlanRegistered[i] == wanted) rows.push_back(i);
    return rows;
}

// The rows are chosen from the untouched input and the flags set in a copy. With no rows the copy
// equals the input and `changed` is 0, which RunYearlyDepreciation uses to leave the asset out of
// the rewrite.
FixedAssetRecord ApplyDepreciation(const FixedAssetRecord& asset, const DepreciationSelection& selection,
                                   DepreciationDirection direction, int* changed)
{
    FixedAssetRecord out = asset;
    const std::vector<int> rows = DepreciationRows(asset, selection, direction);
    for (int row : rows) out.PlanRegistered[row] = direction == DepreciationDirection::Register ? 1 : 0;
    if (changed) *changed = int(rows.size());
    return out;
}

// `row` must be a valid plan row, as those from DepreciationRows are. A description of 12
// characters gets 19 blanks after it and an amount of 8 gets 6 before it, 45 characters in all. A
// description over 31 characters is not cut and moves the amount to the right.
QString DepreciationPreviewLine(const FixedAssetRecord& asset, int row)
{
    const QString description = QString::fromStdString(asset.Description);
    QString line = description + QString(std::max(0, 31 - int(description.size())), QLatin1Char(' '));
    line += FormatAmount(asset.PlanTotalQuota[row]).left(14).rightJustified(14, QLatin1Char(' '));
    return line;
}

QStringList DepreciationPreviewLines(const std::vector<FixedAssetRecord>& assets,
                                     const DepreciationSelection& selection, DepreciationDirection direction)
{
    QStringList lines;
    for (const FixedAssetRecord& asset : assets)
        for (int row : DepreciationRows(asset, selection, direction)) lines << DepreciationPreviewLine(asset, row);
    return lines;
}

// ---------------------------------------------------------------- on the archive

namespace yearly_depreciation {
namespace {

// Given with a failed start of the group, with each rewrite and with a failed commit alike, so the
// position does not tell these apart.
constexpr int kRewritePosition = 1155;

std::vector<FixedAssetRecord> RecordsOf(const std::vector<AssetEntry>& entries)
{
    std::vector<FixedAssetRecord> records;
    records.reserve(entries.size());
    for (const AssetEntry& e : entries) records.push_back(e.record);
    return records;
}

}  // namespace
}  // namespace yearly_depreciation

// When the file cannot be opened the result is an empty list, the same as when no row would
// change. CloseBa follows a failed open too.
QStringList DepreciationPreview(const DepreciationSelection& selection, DepreciationDirection direction)
{
    OpenBa();
    QStringList lines;
    if (ArchiveStatus == 0)
        lines = DepreciationPreviewLines(yearly_depreciation::RecordsOf(AssetsInDescriptionOrder(HandleBa)), selection,
                                         direction);
    CloseBa();
    return lines;
}

DepreciationRunResult RunYearlyDepreciation(const DepreciationSelection& selection, DepreciationDirection direction,
                                            const std::function<void(int)>& afterRewrite)
{
    DepreciationRunResult result;
    OpenBa();
    if (ArchiveStatus != 0) {
        CloseBa();
        return result;
    }
    {
        // Started before the first read and ended by the inner block, so the group is over before
        // CloseBa closes the file it covers.
        VmxGroup group({HandleBa});
        if (group.Status() != VmxStat::Ok) {
            ArchiveStatus = group.Status();
            ReportArchiveError(ArchiveOp::Write, FixedAssetRecord::kArchiveNumber,
                               yearly_depreciation::kRewritePosition);
        } else {
            // Read inside the group, so that what is rewritten is what is stored.
            struct Change {
                std::string number;
                FixedAssetRecord record;
                int rows;
            };
            std::vector<Change> changes;
            for (const AssetEntry& entry : AssetsInDescriptionOrder(HandleBa)) {
                int rows = 0;
                FixedAssetRecord changed = ApplyDepreciation(entry.record, selection, direction, &rows);
                // Assets without a row to change are left out here and are not rewritten at all.
                if (rows > 0) changes.push_back({entry.number, std::move(changed), rows});
            }
            // Every record is checked before the first write.
            for (const Change& c : changes) {
                if (std::optional<QString> refusal = AssetRecordRefusal(c.record)) {
                    // Holds at least ": ", so it is not empty even for an asset without
                    // description, and the isEmpty test below can serve as the failure flag.
                    result.refusal = QString::fromStdString(c.record.Description) + QStringLiteral(": ") + *refusal;
                    break;
                }
            }
            bool failed = !result.refusal.isEmpty();
            int done = 0;
            for (const Change& c : changes) {
                if (failed) break;
                const AssetWrite write = RewriteAsset(HandleBa, QString::fromStdString(c.number), c.record,
                                                      yearly_depreciation::kRewritePosition);
                if (!write.ok()) {
                    if (write.refusal) result.refusal = *write.refusal;
                    failed = true;
                    break;
                }
                ++done;
                result.assetsChanged += 1;
                result.rowsChanged += c.rows;
                // The records counted here are rewritten but not yet committed.
                if (afterRewrite) afterRewrite(done);
            }
            // With no changes both loops pass over and an empty group is committed: `written`
            // becomes true with counts of 0.
            if (!failed) {
                const VmxStatus committed = group.Commit();
                if (committed == VmxStat::Ok) {
                    result.written = true;
                } else {
                    ArchiveStatus = committed;
                    ReportArchiveError(ArchiveOp::Write, FixedAssetRecord::kArchiveNumber,
                                       yearly_depreciation::kRewritePosition);
                }
            }
            if (!result.written) {
                // The counts were raised during the rewrites, ahead of the commit, so they must go
                // back to 0 when the group was not committed.
                result.assetsChanged = 0;
                result.rowsChanged = 0;
            }
        }
    }
    CloseBa();
    return result;
}
