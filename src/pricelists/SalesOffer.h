#pragma once
// The company's sales offer: the articles listed for it, the discount texts
// of its grid, and its registration.
//
// Registering clears the offer discount of every article, gives the listed
// articles theirs and rewrites the single offer record "1" of `fx`, all in
// one group of the engine: a failure (or a crash) leaves the old offer whole.
// The articles are locked, in code order, before the group begins, and each
// is read again inside it, so that stock totals written meanwhile by another
// workstation are kept.
#include "archive/LoadedRecordRewrite.h"
#include "warehouse/BelowMinimumStock.h"

#include <QString>
#include <cstdint>
#include <map>
#include <string>
#include <optional>
#include <vector>

// One row of the offer grid.
struct OfferArticleRow {
    QString discount;     // column "Sconto": whole percent, "" for none
    QString code;         // column "Codice"
    QString description;  // column "Descrizione"
    bool operator==(const OfferArticleRow&) const = default;
};

enum class OfferArticleOrder { ByCode, ByDescription };

// The articles that pass `filters` (category, free field 1, free field 2:
// each, when not empty, equal to the article's value as a whole, capitals
// and small letters alike), in code or description order. With
// `storedDiscounts` the discount column holds each article's stored offer
// discount (OfferDiscountText), otherwise it is empty. Opens and closes
// `ma` (a failed open is reported and lists nothing).
// `discountsRead`, when given, receives the offer discount of every article
// of the archive as read now (code to discount), listed or not: the offer as
// the window loaded it, which its registration goes over.
std::vector<OfferArticleRow> LoadOfferArticles(const BelowMinimumFilters& filters, OfferArticleOrder order,
                                               bool storedDiscounts,
                                               std::map<std::string, double>* discountsRead = nullptr);

// A stored discount as the grid shows it: "" for 0, otherwise the number
// without blanks, a point before any decimals ("15", "12.5").
QString OfferDiscountText(double discount);
// The discount a grid cell holds: its leading digits, a point as the only
// decimal separator; "" gives 0.
double OfferDiscountValue(const QString& cell);

// The largest offer discount, in percent (the cell editor takes two digits).
inline constexpr double kOfferDiscountLimit = 99;

// What the window registers.
struct SalesOfferInput {
    QString startDate;        // "dd/mm/yyyy"
    QString endDate;          // "dd/mm/yyyy"
    std::int16_t rule = 1;    // 1, 2 or 3 (SalesOfferRecord::OfferRule)
    QString defaultDiscount;  // the "Sconto:" field: a whole number, "" for 0
    std::vector<OfferArticleRow> rows;
    // Every article's discount as the window loaded its grid
    // (LoadOfferArticles): an article's discount the window leaves as it
    // read it keeps what is stored now, one another workstation changed
    // since to another value than this window's is asked about. Without it
    // every discount is written from the window.
    std::optional<std::map<std::string, double>> discountsRead;
};

struct SalesOfferResult {
    bool written = false;
    int status = 0;   // the failed status (already reported) when not written
    QString refusal;  // a refused date or discount, not yet shown (nothing written)
    enum class RefusedDate { None, Start, End };
    RefusedDate refusedDate = RefusedDate::None;  // the date `refusal` is about
    // Discounts changed meanwhile on another workstation and kept by the
    // operator: nothing written; every article's discount as stored now.
    std::optional<std::map<std::string, double>> kept;
};

// The refusal of a discount that is not a number from 0 to 99, or nothing.
std::optional<QString> SalesOfferRefusal(const SalesOfferInput& input);

// The registration (see above). A start or end date IsStorableDate refuses
// (the dates of the offer may be of any year) is refused first, with
// InvalidDateMessage() and the date named in `refusedDate`, then a discount
// SalesOfferRefusal refuses: nothing is locked or written. The offer record keeps its spare members;
// codes no longer in the archive are passed over; when a code is listed
// twice the later row counts. After the registration ReadOffer() refreshes
// the shared offer buffer for the document windows.
// Each article's discount is a field of its own: one the window changed
// since its load that another workstation changed too (to another value)
// is asked about through `ask` before anything is written, naming the
// article and the other's discount, with no lock or group held; "NO" writes
// nothing (`kept`), "SI" writes the window's offer.
SalesOfferResult RegisterSalesOffer(const SalesOfferInput& input,
                                    const ChangedElsewhereQuestion& ask = AskOverwriteChangedElsewhere);
