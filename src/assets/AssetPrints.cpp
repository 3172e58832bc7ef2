/*
 * Composes the fixed-asset reports as plain text, from records handed in by the caller and with
 * nothing kept between calls. For the cards, AssetCardSteps picks the assets, gets the company
 * line from CardCompanyLine and the body from AssetCardLines, which in turn takes its closing
 * figures from CardTotals. The list and the summary walk the plan rows themselves, bounded by the
 * same LastRow. Quotas are stored as doubles and turned into Currency before they are added, so
 * sums are exact to the ten-thousandth. Columns are made of blanks and fixed widths, so the output
 * relies on a fixed-pitch font.
 */
#include "assets/AssetPrints.h"

#include "assets/YearlyDepreciation.h"

#include "common/VbFunctions.h"

#include <algorithm>

namespace asset_prints {
namespace {

const QString kMoneyMask = QStringLiteral("###,###,##0.00");
const QString kRateMask = QStringLiteral("#0.00");

QString Money(double v) { return Format(v, kMoneyMask); }
QString Money(const Currency& v) { return Format(v, kMoneyMask); }
QString Rate(double v) { return Format(v, kRateMask); }

// `text` at the start of a field of `width` blanks; cut to its leftmost
// `width` characters when longer.
QString InLeft(const QString& text, int width)
{
    // The cut has to come first: leftJustified pads a short text but by default leaves a longer
    // one at its full length, which would push the next columns right.
    return text.left(width).leftJustified(width, QLatin1Char(' '));
}

// `text` at the end of a field of `width` blanks; cut to its leftmost
// `width` characters when longer.
QString InRight(const QString& text, int width)
{
    return text.left(width).rightJustified(width, QLatin1Char(' '));
}

// A negative count gives no blanks, so a text longer than its column moves what follows to the
// right: a 95-character company name asks for 92 - 95 = -3.
QString Blanks(int n) { return QString(std::max(0, n), QLatin1Char(' ')); }

QString Q(const std::string& s) { return QString::fromStdString(s); }

int LastRow(const FixedAssetRecord& asset)
{
    // A stored last row outside the plan arrays is pulled back into them, so the loops running to
    // `i <= LastRow(asset)` stay in bounds. A negative value becomes 0, which means that row 0 is
    // still visited.
    return std::clamp<int>(asset.LastPlanRow, 0, FixedAssetRecord::kPlanRows - 1);
}

const QString kCardRule(96, QChar(0x00AF));
const QString kListRule(88, QChar(0x00AF));

// n / 2 rounded to the nearest whole number, a half to the even one.
int HalfToEven(int n)
{
    // A title longer than the 96 columns of the card gives a negative difference and starts at the
    // left margin.
    if (n <= 0) return 0;
    int q = n / 2;
    // Worked values: 7 halves to 3 with a remainder, and 3 is odd, so the result is 4; 5 halves to
    // 2, which is even and stays 2.
    if (n % 2 != 0 && q % 2 != 0) ++q;
    return q;
}

}  // namespace
}  // namespace asset_prints

AssetCardTotals CardTotals(const FixedAssetRecord& asset)
{
    using namespace asset_prints;
    AssetCardTotals t;
    for (int i = 0; i <= LastRow(asset); ++i) {
        // Converted row by row, before adding: summing the doubles first could carry a binary
        // error into the comparison with the cent below.
        const Currency quota = Currency::FromDouble(asset.PlanTotalQuota[i]);
        t.planned += quota;
        if (asset.PlanRegistered[i] == 1) t.depreciated += quota;
    }
    t.residual = t.planned - t.depreciated;
    // The part below the cent, in ten-thousandths (0..99, also for a
    // negative residual), is dropped when it is under 0.006.
    const std::int64_t raw = t.residual.raw();
    std::int64_t part = raw % 100;
    // The remainder takes the sign of the dividend in C++, so a raw value of -12345 gives -45,
    // made 55 here.
    if (part < 0) part += 100;
    // A residual of 1.2345 has part 45 and becomes 1.23, while 1.2365 has part 65 and is left
    // whole for the money mask to round. Subtracting the part lowers a negative value too: -1.2345
    // has part 55 and becomes -1.24.
    if (part < 60) t.residual = Currency::FromRaw(raw - part);
    return t;
}

QString CardCompanyLine(const QString& companyName, bool sheetNumbers, bool withYear, const QString& workingYear,
                        int sheet)
{
    using namespace asset_prints;
    if (!sheetNumbers) return companyName;
    // Str puts a blank before a number that is not negative, so padding to 92 characters brings
    // the first digit to column 94.
    if (!withYear) return companyName + Blanks(92 - int(companyName.size())) + Str(sheet);
    // With a four-digit year, the year and slash fill columns 89 to 93, and the sheet number
    // starts in column 94 as in the layout without the year.
    return companyName + Blanks(88 - int(companyName.size())) + workingYear + QLatin1Char('/') +
           Format(static_cast<long long>(sheet), QStringLiteral("###"));
}

QStringList AssetCardLines(const FixedAssetRecord& asset, const AssetCardCompany& company,
                           const QString& companyLine, const AssetCardOptions& options)
{
    using namespace asset_prints;
    QStringList out;
    const QString title = QStringLiteral("SCHEDA BENE AMMORTIZZABILE: ") + Q(asset.Description);
    out << kCardRule;
    out << Blanks(HalfToEven(96 - int(title.size()))) + title;
    // The name comes from `companyLine`, not from `company.name`, because the caller may have
    // added a sheet number to it; `company` supplies just the address lines below.
    out << companyLine;
    if (options.fullCompanyHeading)
        out << company.address << company.city << QStringLiteral("P.IVA ") + company.vatNumber;
    out << kCardRule;
    out << QStringLiteral("Categoria: ") + InLeft(Q(asset.Category), 30) + QStringLiteral("  Classe: ") +
               Q(asset.AssetClass);
    out << QStringLiteral("Data: ") + Q(asset.PurchaseDate) + QStringLiteral("  Rif. doc.: ") + Q(asset.DocumentRef);
    out << QStringLiteral("Importo: ") + InLeft(Money(asset.Amount), 14) + QStringLiteral("Importo già amm.: ") +
               InLeft(Money(asset.AlreadyDepreciated), 14) + QStringLiteral("Importo da amm.: ") +
               InLeft(Money(asset.AmountToDepreciate), 14);
    // Printed even when empty, so a card without notes has its plan table at the same height as
    // one with them.
    out << Q(asset.Notes);
    out << QString();
    out << QStringLiteral(
        "anno          costo  %ord. -ri+an  %tot.   quota ordin. %ant.   quota antic.   quota totale");
    for (int i = 0; i <= LastRow(asset); ++i) {
        QString row = Str(asset.PlanYear[i]);
        // From the ordinary rate on, the widths 7, 7, 7, 15, 6, 15 and 15 equal those of the
        // captions in the heading above, leading blanks included. Change a width and its caption
        // together.
        row += InRight(Money(asset.PlanCost[i]), 15);
        row += InRight(Rate(asset.PlanOrdinaryRate[i]), 7);
        row += InRight(Rate(asset.PlanRateAdjustment[i]), 7);
        row += InRight(Rate(asset.PlanTotalRate[i]), 7);
        row += InRight(Money(asset.PlanOrdinaryQuota[i]), 15);
        row += InRight(Rate(asset.PlanAcceleratedRate[i]), 6);
        row += InRight(Money(asset.PlanAcceleratedQuota[i]), 15);
        row += InRight(Money(asset.PlanTotalQuota[i]), 15);
        if (asset.PlanRegistered[i] == 1) row += QStringLiteral(" ammort.");
        out << row;
        // The trimmed copy serves to skip a note made of blanks; what is printed is the note as
        // stored, indented by five.
        const QString note = Q(asset.PlanNote[i]);
        if (options.rowNotes && !note.trimmed().isEmpty()) out << Blanks(5) + note;
    }
    const AssetCardTotals totals = CardTotals(asset);
    out << QString();
    // The three labels are 24 characters long, the second by trailing blanks, so the amounts end
    // in the same column.
    out << QStringLiteral("Importo da ammortizzare:") + InRight(Money(totals.planned), 14);
    out << QStringLiteral("Importo ammortizzato:   ") + InRight(Money(totals.depreciated), 14);
    out << QStringLiteral("Residuo da ammortizzare:") + InRight(Money(totals.residual), 14);
    out << QString();
    if (asset.Disposed == 1)
        out << QStringLiteral("Bene dismesso: ") + Q(asset.DisposalDate) + QLatin1Char(' ') + Q(asset.DisposalNotes);
    return out;
}

std::vector<AssetPrintStep> AssetCardSteps(const std::vector<FixedAssetRecord>& assets,
                                           const AssetCardCompany& company, const AssetCardRun& run)
{
    std::vector<AssetPrintStep> steps;
    // Starts one below the first sheet because the number is raised before each card: firstSheet 5
    // with three assets prints 5, 6 and 7.
    int sheet = run.firstSheet - 1;
    for (const FixedAssetRecord& asset : assets) {
        QString companyLine = company.name;
        // Skipped before anything is added, so a filtered asset leaves no blank page. The filters
        // are ignored for the other two scopes.
        if (run.scope == AssetCardScope::Group && !AssetPassesFilters(asset, run.category, run.assetClass)) continue;
        if (run.scope == AssetCardScope::All) {
            ++sheet;
            companyLine = CardCompanyLine(company.name, run.sheetNumbers, run.sheetWithYear, run.workingYear, sheet);
        }
        for (const QString& line : AssetCardLines(asset, company, companyLine, run.options))
            steps.push_back({false, line});
        // Leaves after the first asset, whatever else the vector holds, and before the page break
        // is added.
        if (run.scope == AssetCardScope::Single) break;
        steps.push_back({true, {}});
    }
    return steps;
}

bool AssetPassesFilters(const FixedAssetRecord& asset, const QString& category, const QString& assetClass)
{
    using namespace asset_prints;
    // The whole text must match apart from case: "mobili" lets "MOBILI" through but not "MOBILI
    // UFFICIO".
    if (!category.isEmpty() && category.toUpper() != Q(asset.Category).toUpper()) return false;
    if (!assetClass.isEmpty() && assetClass.toUpper() != Q(asset.AssetClass).toUpper()) return false;
    return true;
}

std::vector<AssetPrintStep> AssetListSteps(const std::vector<FixedAssetRecord>& assets, const QString& companyName,
                                           const AssetListOptions& options)
{
    using namespace asset_prints;
    std::vector<AssetPrintStep> steps;
    auto line = [&steps](const QString& text) { steps.push_back({false, text}); };
    const QStringList heading = {
        kListRule, Blanks(33) + QStringLiteral("ELENCO BENI AMMORTIZZABILI "), companyName, kListRule,
        QStringLiteral("Descrizione                    Da ammortizz.  Già ammortizz. Residuo da amm.")};
    for (const QString& h : heading) line(h);
    // Counts the lines on the page, starting from the five heading lines.
    int count = 5;
    Currency totalPlanned, totalDepreciated, totalResidual;
    for (const FixedAssetRecord& asset : assets) {
        // Any flag other than 0 leaves the asset out here, whereas the "dismesso" mark below needs
        // exactly 1.
        if (!options.withDisposed && asset.Disposed != 0) continue;
        if (!AssetPassesFilters(asset, options.category, options.assetClass)) continue;
        Currency planned, depreciated;
        for (int i = 0; i <= LastRow(asset); ++i) {
            const Currency quota = Currency::FromDouble(asset.PlanTotalQuota[i]);
            planned += quota;
            if (asset.PlanRegistered[i] == 1) depreciated += quota;
        }
        // Kept to the ten-thousandth, without the cut CardTotals makes, so the residuals add up
        // exactly to total planned less total depreciated.
        const Currency residual = planned - depreciated;
        totalPlanned += planned;
        totalDepreciated += depreciated;
        totalResidual += residual;
        QString text = InLeft(Q(asset.Description), 30) + InRight(Money(planned), 14) +
                       InRight(Money(depreciated), 16) + InRight(Money(residual), 16);
        if (asset.Disposed == 1) text += QStringLiteral(" dismesso");
        line(text);
        ++count;
        if (options.withNotes && !Q(asset.Notes).trimmed().isEmpty()) {
            line(QStringLiteral("  ") + Q(asset.Notes));
            ++count;
        }
        // Tested after the asset's note, so the two stay on one page. With 60 rows and no notes
        // the break comes at 61, that is after 56 assets; a note can take the count to 62. When
        // the last asset fills a page, the totals go under a new heading.
        if (count > options.rowsPerPage) {
            line(kListRule);
            steps.push_back({true, {}});
            for (const QString& h : heading) line(h);
            count = 5;
        }
    }
    // 46 hyphens span the three amount columns, 14 + 16 + 16, after the 30 of the description.
    line(Blanks(30) + QString(46, QLatin1Char('-')));
    line(Blanks(30) + InRight(Money(totalPlanned), 14) + InRight(Money(totalDepreciated), 16) +
         InRight(Money(totalResidual), 16));
    return steps;
}

namespace asset_prints {
namespace {

QString SummaryLine(const QString& label, const Currency& amount)
{
    return InLeft(label, 31) + InRight(Money(amount), 14);
}

}  // namespace
}  // namespace asset_prints

QStringList DepreciationSummaryLines(const std::vector<FixedAssetRecord>& assets, int year,
                                     SummaryGrouping grouping, bool onlyRegistered)
{
    using namespace asset_prints;
    struct Group {
        QString name;
        Currency total;
    };
    // A vector searched in order, not a map, because the groups are printed in the order they are
    // first met.
    std::vector<Group> groups;
    Currency grand;
    for (const FixedAssetRecord& asset : assets) {
        // A row of a year after the asset's disposal, which no yearly
        // depreciation will register, counts only if it was registered before.
        const bool disposedBefore = AssetDisposedOfBefore(asset, year);
        for (int i = 0; i <= LastRow(asset); ++i) {
            if (asset.PlanYear[i] != year) continue;
            // A registered row passes in any case; an unregistered one needs both `onlyRegistered`
            // and `disposedBefore` to be false.
            if (asset.PlanRegistered[i] != 1 && (onlyRegistered || disposedBefore)) continue;
            const Currency quota = Currency::FromDouble(asset.PlanTotalQuota[i]);
            if (grouping == SummaryGrouping::General) {
                grand += quota;
                continue;
            }
            const QString name = Q(grouping == SummaryGrouping::ByCategory ? asset.Category : asset.AssetClass);
            const QString upper = name.toUpper();
            // Names differing in case share one group, shown with the spelling met first. Assets
            // with an empty name form a group of their own.
            auto it = std::find_if(groups.begin(), groups.end(),
                                   [&upper](const Group& g) { return g.name.toUpper() == upper; });
            if (it == groups.end())
                groups.push_back({name, quota});
            else
                it->total += quota;
        }
    }
    QStringList lines;
    if (grouping == SummaryGrouping::General) {
        lines << SummaryLine(QStringLiteral("Totale:"), grand);
        return lines;
    }
    for (const Group& g : groups) {
        lines << SummaryLine(g.name, g.total);
        // With grouping, `grand` is still zero up to this loop, since the rows went to their
        // groups; it is the sum of the lines shown.
        grand += g.total;
    }
    lines << Blanks(31) + QString(14, QLatin1Char('-'));
    lines << SummaryLine(QStringLiteral("Totale"), grand);
    return lines;
}

QStringList DepreciationSummaryPrintLines(const QString& yearText, const QStringList& lines)
{
    using namespace asset_prints;
    QStringList out;
    out << QStringLiteral("Ammortamento anno: ") + yearText << QString();
    // The lines are copied as given, with nothing recomputed from the archive.
    out << lines;
    return out;
}
