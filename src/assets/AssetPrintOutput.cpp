/*
 * Reads fixed assets from ba, has them turned into print steps or summary lines, and plays the
 * steps on the print window's surface. The archive is closed before printing starts, so a preview
 * left open does not hold it. Cards, list and printed summary all end in PrintAssetSteps.
 */
#include "assets/AssetPrintOutput.h"

#include "archive/Archives.h"
#include "assets/FixedAssetArchive.h"
#include "common/RunState.h"
#include "print/ANTEP.h"
#include "print/PrintSettings.h"
#include "print/PrintSurface.h"

#include <QApplication>

namespace asset_print_output {
namespace {

// A failed open gives an empty vector, which callers cannot tell from an archive without assets.
std::vector<FixedAssetRecord> AllAssets()
{
    std::vector<FixedAssetRecord> records;
    OpenBa();
    if (ArchiveStatus == 0)
        for (AssetEntry& e : AssetsInDescriptionOrder(HandleBa)) records.push_back(std::move(e.record));
    CloseBa();
    return records;
}

}  // namespace
}  // namespace asset_print_output

void PrintAssetSteps(const std::vector<AssetPrintStep>& steps, bool preview)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    PrintSurface& surface = ANTEP::Surface();
    StartRunDocument(surface, true, preview);
    for (const AssetPrintStep& s : steps) {
        // A step is either a page break or a line: with newPage set, its text is not printed.
        if (s.newPage)
            surface.DocumentAction(PrintSurface::NewPageAction);
        else
            surface.AppendLine(s.text);
    }
    surface.DocumentAction(PrintSurface::EndDocument);
    // Restored before the modal preview, which would otherwise run under the wait cursor.
    QApplication::restoreOverrideCursor();
    if (preview) ANTEP::Instance()->ShowModal();
}

AssetCardCompany CurrentCardCompany()
{
    // The values go in by position, and all four are QString, so a swapped pair would still
    // compile.
    return {QString::fromStdString(ReadBufferDataz.Name), QString::fromStdString(ReadBufferDataz.Address),
            QString::fromStdString(ReadBufferDataz.City), QString::fromStdString(ReadBufferDataz.VatNumber)};
}

bool PrintAssetCards(const AssetCardRun& run, const QString& description, bool preview)
{
    std::vector<FixedAssetRecord> assets;
    if (run.scope == AssetCardScope::Single) {
        if (description.isEmpty()) return false;
        OpenBa();
        ArchiveRead<FixedAssetRecord> found = AssetByDescription(HandleBa, description);
        CloseBa();
        if (!found.found()) return false;
        assets.push_back(std::move(*found.record));
    } else {
        // Group and All both read every asset; the category and class travel in run to
        // AssetCardSteps. The answer is true even when there are no assets.
        assets = asset_print_output::AllAssets();
    }
    PrintAssetSteps(AssetCardSteps(assets, CurrentCardCompany(), run), preview);
    return true;
}

void PrintAssetList(const AssetListOptions& options, bool preview)
{
    PrintAssetSteps(AssetListSteps(asset_print_output::AllAssets(), QString::fromStdString(ReadBufferDataz.Name),
                                   options),
                    preview);
}

QStringList BuildDepreciationSummary(int year, SummaryGrouping grouping, bool onlyRegistered)
{
    return DepreciationSummaryLines(asset_print_output::AllAssets(), year, grouping, onlyRegistered);
}

void PrintDepreciationSummary(const QString& yearText, const QStringList& lines)
{
    std::vector<AssetPrintStep> steps;
    for (const QString& line : DepreciationSummaryPrintLines(yearText, lines)) steps.push_back({false, line});
    PrintAssetSteps(steps, false);
}
