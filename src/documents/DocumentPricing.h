#pragma once
// An article taken into a document line: the lookup in the warehouse by
// code, barcode or supplier code, and the filling of the line with the
// article's code, description and VAT code, its second description line, its
// list price, the account's discounts and the running sales offer.
//
// Prices and discounts come from the draft's own copy of the document's
// account, never from the shared read buffer of `pc`, which every other
// window overwrites.

#include "archive/ArticleRecord.h"
#include "archive/SalesOfferRecord.h"
#include "documents/DocumentDraft.h"

#include <optional>
#include <string>

// The switches of the management parameters the article path reads.
struct ArticlePathSettings {
    bool automaticQuantity = false;   // put quantity 1 on a new line
    bool stockWarning = false;        // warn when the stock is not above 0
    bool availabilityWarning = false; // warn when the availability is not above 0
    int priceDecimals = 2;            // decimals of the unit price fields
};

// What filling a line from an article did, for the window to show.
struct ArticleLineResult {
    bool secondLineWanted = false;    // the article asks for a second line
    bool secondLineAdded = false;     // line n + 1 became its "**" line
    bool secondLineRefused = false;   // wanted, but the document is full up to line 100
    bool warnStock = false;           // "Articolo non esistente in magazzino"
    bool warnAvailability = false;    // "Articolo non disponibile in magazzino"
    bool priced = false;              // the discounts, offer, quantity and amount steps ran
};

inline constexpr const char* kArticleNotInStock = "Articolo non esistente in magazzino";
inline constexpr const char* kArticleNotAvailable = "Articolo non disponibile in magazzino";

// nearest(x): the whole number nearest to x, a half going to the even one.
std::int16_t NearestPercent(double x);

// The first discount of a line after the offer `rule` (1, 2 or 3) with the
// article's offer discount `offerPercent` (not 0).
std::int16_t OfferFirstDiscount(std::int16_t firstDiscount, int rule, double offerPercent);

// True when the offer runs on the document date ("dd/mm/yyyy"): start date <=
// date <= end date, as eight-digit texts. An offer never registered (no
// dates) runs on no date.
bool OfferRunsOn(const SalesOfferRecord& offer, const std::string& documentDate);

// The sales offer ("Offerta di vendita", `fx`) as it stands now into
// ReadBufferFx, for a line about to take an article: another workstation
// may have registered a new offer since the window opened. Read silently;
// a failed read leaves the buffer as it was, an offer no longer stored
// empties it. ArchiveStatus and HandleFx are left as they were.
void RefreshSalesOffer();

// Fills line `n` (1..100) of the draft from `article`.
// `lastLookedUpCode` is the text the code field held when it got the focus:
// the discounts, the offer, the recomputation and the automatic quantity
// apply only when it is empty or equals the article's code (a new or
// re-confirmed code); a line whose code was changed to another article gets
// only its code, description, VAT code and list price.
ArticleLineResult FillLineFromArticle(DocumentDraft& draft, int n, const ArticleRecord& article,
                                      const SalesOfferRecord& offer, const std::string& lastLookedUpCode,
                                      const ArticlePathSettings& settings);

// Where the cursor goes after a new article with the automatic quantity.
struct RowMove {
    enum class Field { Code, DescriptionOrQuantity };
    int firstLine = 1;   // first visible line afterwards (1..86)
    int row = 1;         // row of the cursor (1..15)
    Field field = Field::Code;
};
// `row` is the row of the article, `firstLine` the first visible line,
// `secondLineWanted` whether the article asked for a second line (added or
// not). The cursor goes to the code field of the row that shows the line
// after the new ones, scrolling by one or two lines when that row is below
// the last; the scroll never passes line 86, and when no line follows the
// new ones the cursor stays on the article's row (description when empty,
// else quantity).
RowMove CursorAfterArticle(int row, int firstLine, bool secondLineWanted);
