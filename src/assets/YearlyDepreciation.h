#pragma once
// The registration of a year's depreciation and its cancellation: in every
// asset that is not disposed of and passes the category and class filters,
// the plan rows of the year get their registered flag set (or cleared).
// Nothing else of the record changes. The whole run is one atomic group of
// the engine: after a failure, or a crash, the year is registered in every
// selected asset or in none.
#include "archive/FixedAssetRecord.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

enum class DepreciationDirection { Register, Cancel };

struct DepreciationSelection {
    int year = 0;
    QString category;    // empty: every category; otherwise the whole text, letter case aside
    QString assetClass;  // likewise
};

// The year typed in a year field: empty, outside 1940..2100, or a year.
enum class AssetYearCheck { Empty, OutOfRange, Valid };
AssetYearCheck CheckAssetYear(const QString& text, int* year = nullptr);

// Whether the asset is disposed of: the yearly depreciation and its
// cancellation leave it alone, whatever the year.
bool AssetDisposedOf(const FixedAssetRecord& asset);
// Whether the asset was disposed of before `year` (a disposal whose date
// cannot be read counts as before every year): no yearly depreciation will
// register its rows of that year, and the summary of that year leaves out
// those not registered before the disposal.
bool AssetDisposedOfBefore(const FixedAssetRecord& asset, int year);

// Whether the asset takes part: not disposed of, and both filters pass.
bool AssetTakesPartInDepreciation(const FixedAssetRecord& asset, const DepreciationSelection& selection);

// The plan rows (0..LastPlanRow, ascending) of the selected year whose flag
// the operation changes: not yet registered (Register) or registered
// (Cancel). Empty when the asset does not take part.
std::vector<int> DepreciationRows(const FixedAssetRecord& asset, const DepreciationSelection& selection,
                                  DepreciationDirection direction);

// The asset with the flags of those rows changed; `changed` tells how many.
FixedAssetRecord ApplyDepreciation(const FixedAssetRecord& asset, const DepreciationSelection& selection,
                                   DepreciationDirection direction, int* changed = nullptr);

// One line of the preview: the description padded to 31 characters, the
// row's total quota right-aligned in 14 (the description as stored, "&"
// included, as the search list shows it).
QString DepreciationPreviewLine(const FixedAssetRecord& asset, int row);

// The preview of the assets given (in description order): one line per row
// the operation would change.
QStringList DepreciationPreviewLines(const std::vector<FixedAssetRecord>& assets,
                                     const DepreciationSelection& selection, DepreciationDirection direction);

// ---------------------------------------------------------------- on the archive

struct DepreciationRunResult {
    bool written = false;    // the group was committed (also with nothing to change)
    int assetsChanged = 0;
    int rowsChanged = 0;
    QString refusal;         // a value no record may hold: nothing was written
};

// The preview on the archive (`ba` opened and closed here).
QStringList DepreciationPreview(const DepreciationSelection& selection, DepreciationDirection direction);

// Runs the operation on `ba` (opened and closed here) in one group: reads
// the assets inside the group, checks every record to be written, rewrites
// them and commits. A failed rewrite is reported ("registrazione dati",
// archive 34, position 1155) and the group rolled back. `afterRewrite`, when
// given, is called after each rewrite with the count so far.
DepreciationRunResult RunYearlyDepreciation(const DepreciationSelection& selection, DepreciationDirection direction,
                                            const std::function<void(int)>& afterRewrite = {});
