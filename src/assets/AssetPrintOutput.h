#pragma once
// The fixed-asset reports on the print window: the cards, the list and the
// summary read from `ba` and sent, line by line, to the print window's
// surface, printed at once or previewed there.
#include "assets/AssetPrints.h"

#include <QString>
#include <QStringList>
#include <vector>

// Starts a document with the run's print settings (the preview switch as
// given), writes the steps, ends it and, with the preview, shows the print
// window modally.
void PrintAssetSteps(const std::vector<AssetPrintStep>& steps, bool preview);

// The company of the card heading: the current company's record.
AssetCardCompany CurrentCardCompany();

// The cards as `run` asks; Single prints the asset of `description` and
// answers false (printing nothing) when no asset has it.
bool PrintAssetCards(const AssetCardRun& run, const QString& description, bool preview);

// The asset list of the company.
void PrintAssetList(const AssetListOptions& options, bool preview);

// The summary of `year` built from `ba` (opened and closed here).
QStringList BuildDepreciationSummary(int year, SummaryGrouping grouping, bool onlyRegistered);

// Prints the summary lines under the year as typed, straight to the printer.
void PrintDepreciationSummary(const QString& yearText, const QStringList& lines);
