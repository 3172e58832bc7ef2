#pragma once
// The fixed-asset reports as lines: the asset card, the asset list and the
// yearly depreciation summary. Each is composed from records and plain
// values, without the archive and without a window; AssetPrintOutput.h
// sends the lines to the print window.
#include "archive/FixedAssetRecord.h"
#include "common/Currency.h"

#include <QString>
#include <QStringList>
#include <vector>

// One step of a printed report: a line, or the end of a page.
struct AssetPrintStep {
    bool newPage = false;
    QString text;
};

// ---------------------------------------------------------------- card

// The company as the card heading shows it.
struct AssetCardCompany {
    QString name;
    QString address;
    QString city;
    QString vatNumber;
};

// The totals of one card, in ten-thousandths: the planned total (every plan
// row), the depreciated total (the registered rows, whatever their year) and
// the residual between them, cut to the cent unless its part below the
// cent reaches six ten-thousandths.
struct AssetCardTotals {
    Currency planned;
    Currency depreciated;
    Currency residual;
};
AssetCardTotals CardTotals(const FixedAssetRecord& asset);

// What shapes a card besides its record.
struct AssetCardOptions {
    bool fullCompanyHeading = true;  // address, city and VAT number under the name
    bool rowNotes = false;           // each plan row's note under the row
};

// The company line of a card of the all-assets print: the name alone
// without sheet numbers; with them the name, blanks and the sheet number
// starting in column 94, or (withYear) the working year, a slash and the
// number in columns 89 on.
QString CardCompanyLine(const QString& companyName, bool sheetNumbers, bool withYear, const QString& workingYear,
                        int sheet);

// The lines of one card, `companyLine` being its company line.
QStringList AssetCardLines(const FixedAssetRecord& asset, const AssetCardCompany& company,
                           const QString& companyLine, const AssetCardOptions& options);

// Which cards are printed: the asset given (no page break after it), the
// assets passing the category and class filters, or every asset, each card
// followed by a page break.
enum class AssetCardScope { Single, Group, All };

struct AssetCardRun {
    AssetCardScope scope = AssetCardScope::Single;
    QString category;          // Group: empty = every category
    QString assetClass;        // Group: empty = every class
    bool sheetNumbers = false; // All: the sheet number on the company line
    bool sheetWithYear = false;
    int firstSheet = 1;
    QString workingYear;
    AssetCardOptions options;
};

// The cards of `assets` (in description order) as `run` asks.
std::vector<AssetPrintStep> AssetCardSteps(const std::vector<FixedAssetRecord>& assets,
                                           const AssetCardCompany& company, const AssetCardRun& run);

// The upper-case whole-text filters of the card print and the list: an
// empty filter lets everything through.
bool AssetPassesFilters(const FixedAssetRecord& asset, const QString& category, const QString& assetClass);

// ---------------------------------------------------------------- list

struct AssetListOptions {
    QString category;        // empty: every category
    QString assetClass;      // empty: every class
    bool withDisposed = false;
    bool withNotes = false;
    int rowsPerPage = 60;
};

// The whole list, assets in the order given (the archive's description
// order): page headings, asset lines, note lines, page breaks, the
// separator and the totals.
std::vector<AssetPrintStep> AssetListSteps(const std::vector<FixedAssetRecord>& assets, const QString& companyName,
                                           const AssetListOptions& options);

// ---------------------------------------------------------------- summary

enum class SummaryGrouping { General, ByCategory, ByClass };

// The summary of `year`: "Totale:" alone, or one line per group (in the
// order the groups are first met), the hyphen line and "Totale". The total
// quotas of the plan rows of that year count: the registered ones and,
// unless `onlyRegistered`, the others but those of an asset disposed of
// before that year.
QStringList DepreciationSummaryLines(const std::vector<FixedAssetRecord>& assets, int year,
                                     SummaryGrouping grouping, bool onlyRegistered);

// The printed summary: its heading line ("Ammortamento anno: " and the year
// as typed), an empty line and the lines of the list.
QStringList DepreciationSummaryPrintLines(const QString& yearText, const QStringList& lines);
