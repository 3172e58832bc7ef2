/*
 * Fills a document line from an article and works out where the cursor goes next.
 * FillLineFromArticle copies the article's texts into the draft, adds its "**" line and sets the
 * list price; for a new or confirmed code it then applies the account's discounts, lets
 * OfferRunsOn and OfferFirstDiscount adjust the first one, and recomputes the line. It changes
 * nothing but the draft and returns warnings as flags. RefreshSalesOffer renews the shared offer
 * buffer from the archive, while CursorAfterArticle is plain arithmetic on rows and lines.
 */
#include "documents/DocumentPricing.h"

#include "archive/Archives.h"
#include "common/Dates.h"
#include "common/RunState.h"
#include "documents/DocumentComputations.h"
#include "documents/DocumentLineTools.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <limits>

std::int16_t NearestPercent(double x)
{
    // So 2.5 gives 2 and 3.5 gives 4; the clamp below keeps the cast in range, 40000 becoming
    // 32767.
    const double n = std::nearbyint(x);  // the default rounding mode takes halves to even
    const double limit = std::numeric_limits<std::int16_t>::max();
    return static_cast<std::int16_t>(std::clamp(n, -limit, limit));
}

std::int16_t OfferFirstDiscount(std::int16_t d1, int rule, double o)
{
    // Discounts are negative percentages here, the offer a positive one. With an offer of 10, rule
    // 1 gives -10 only to a line without a discount; rule 2 keeps the lower figure, so -5 becomes
    // -10 but -15 stays.
    switch (rule) {
    case 1:
        return d1 == 0 ? NearestPercent(-o) : d1;
    case 2:
        if (-o < d1)
            return NearestPercent(-o);
        return d1;
    case 3:
        // Rule 3 adds to a discount already there and leaves 0 alone: -5 with an offer of 10 gives
        // -15, and the sum stops at -99.
        if (d1 == 0)
            return d1;
        return std::max<std::int16_t>(NearestPercent(d1 - o), -99);
    default:
        return d1;
    }
}

bool OfferRunsOn(const SalesOfferRecord& offer, const std::string& documentDate)
{
    // Without this test an empty start date would sort before every date and pass the comparison
    // below.
    if (offer.OfferStartDate.empty() || offer.OfferEndDate.empty())
        return false;
    const std::string d = ConvertDateToKey(QString::fromStdString(documentDate)).toStdString();
    return offer.OfferStartDate <= d && d <= offer.OfferEndDate;
}

ArticleLineResult FillLineFromArticle(DocumentDraft& draft, int n, const ArticleRecord& article,
                                      const SalesOfferRecord& offer, const std::string& lastLookedUpCode,
                                      const ArticlePathSettings& settings)
{
    ArticleLineResult result;
    if (n < 1 || n > kDraftLineCount)
        return result;
    DocumentLine& line = draft.Lines[n];
    line.Code = article.Code;
    line.Description = article.Description;
    line.VatCode = article.VatCode;

    result.secondLineWanted = NearestPercent(article.SecondLineFlag) == 1 && !article.AlternativeDescription.empty();

    if (article.SecondLineFlag == 1 && !article.AlternativeDescription.empty() && n < 98) {
        const int m = n + 1;
        // A line is inserted only when the next one is in use; if that fails, nothing moves and
        // the refusal is flagged.
        if (!draft.Lines[m].InUse() || InsertEmptyLine(draft.Lines, m)) {
            DocumentLine& second = draft.Lines[m];
            // The reset below would wipe the slot's movement key, so it is carried over.
            const std::string key = second.MovementKey;
            second = DocumentLine{};
            second.Code = "**";
            second.Description = article.AlternativeDescription;
            second.MovementKey = key;
            result.secondLineAdded = true;
        } else {
            result.secondLineRefused = true;
        }
    }

    if (KindInfo(draft.Kind).StockWarnings) {
        result.warnStock = settings.stockWarning && article.StockQuantity <= 0;
        result.warnAvailability = settings.availabilityWarning && article.AvailableQuantity <= 0;
    }

    const int list = draft.Account.PriceList;
    const double listPrice = list >= 0 && list <= 50 ? article.ListPrices[list] : 0.0;
    if (listPrice != 0) {
        // The price field holds the price to its decimals.
        const int decimals = std::clamp(settings.priceDecimals, 0, 8);
        // Rounded by way of text: 1.23456 with 2 decimals becomes 1.23. A list price of 0 never
        // gets here and leaves the line's price as it was.
        line.Price = QString::number(listPrice, 'f', decimals).toDouble();
    }

    if (!(lastLookedUpCode.empty() || lastLookedUpCode == article.Code))
        return result;
    result.priced = true;

    if (draft.Account.AutoDiscount == 1) {
        line.Discount1 = draft.Account.Discount1;
        line.Discount2 = draft.Account.Discount2;
        line.Discount3 = draft.Account.Discount3;
    }
    // Comes after the account's discounts, because the rules start from the first discount those
    // have set.
    if (article.OfferDiscount != 0 && OfferRunsOn(offer, draft.Date))
        line.Discount1 = OfferFirstDiscount(line.Discount1, offer.OfferRule, article.OfferDiscount);

    RecomputeLine(draft, n);
    if (settings.automaticQuantity) {
        line.Quantity = 1;
        RecomputeLine(draft, n);
    }
    return result;
}

RowMove CursorAfterArticle(int row, int firstLine, bool secondLineWanted)
{
    RowMove move;
    firstLine = ClampFirstRow(firstLine);
    const int step = secondLineWanted ? 2 : 1;
    const int articleLine = firstLine + row - 1;
    const int target = articleLine + step;
    move.firstLine = firstLine;
    if (row + step <= kDraftRowCount) {
        move.row = row + step;
        return move;
    }
    move.firstLine = ClampFirstRow(firstLine + step);
    if (target <= kDraftLineCount) {
        move.row = target - move.firstLine + 1;
        return move;
    }
    move.row = articleLine - move.firstLine + 1;
    move.field = RowMove::Field::DescriptionOrQuantity;
    return move;
}

void RefreshSalesOffer()
{
    const int status = ArchiveStatus;
    VmxHandle fx = 0;
    // A company without an offer has no `fx` yet: the buffer stays empty.
    if (VmxOpen(EngineName(ArchiveFileName(QStringLiteral("fx"))), 0, 3, fx, ArchivePassword) == VmxStat::Ok) {
        // Read into a local record, so that a failed read cannot leave the shared buffer half
        // filled.
        SalesOfferRecord offer;
        std::string key = "1", key2, primaryKey;
        const VmxStatus read = VmxGet(fx, 0, VmxOp::Find, key, key2, primaryKey, offer);
        if (read == VmxStat::Ok) ReadBufferFx = offer;
        else if (read == VmxStat::NotFound) ReadBufferFx = SalesOfferRecord{};
        VmxClose(fx);
    }
    ArchiveStatus = status;
}
