#pragma once
// The price lists of the articles: which articles a list operation takes
// (MatchesPriceListFilters), the new price of a list computed from the
// stored one by three percentages and a rounding rule (ComputeListPrice),
// the recalculation of one list of the selected articles and the change of
// one price of one article.
//
// Both writers change one element of the price array and nothing else: the
// articles are locked by their codes, read again under the locks and
// rewritten with only that price changed, so totals or prices that another
// workstation wrote meanwhile are kept.
#include "archive/ArticleRecord.h"
#include "archive/LoadedRecordRewrite.h"

#include <QString>
#include <array>
#include <optional>

// The lists are numbered 1 to 50 (element n of ArticleRecord::ListPrices).
inline constexpr int kFirstPriceList = 1;
inline constexpr int kLastPriceList = 50;
bool IsPriceListNumber(int list);

// The three filters: each, when not empty, must equal the article's field
// as a whole after both are put in capitals (no prefix match, blanks count).
struct PriceListFilters {
    QString category, freeField1, freeField2;
};
bool MatchesPriceListFilters(const ArticleRecord& article, const PriceListFilters& filters);

// The category that keeps an article out of every listing.
bool IsHiddenCategory(const std::string& category);

// The rounding rules, in the order of their options: "Nessuno",
// "nnnnn,nn", "nnnnn,n5", "nnnnn,10", "nnnnn,50", "nnnnn,00", "nnnn5,00",
// "nnn10,00".
enum class ListRounding { None, Cents, FiveCents, TenCents, HalfUnit, Unit, FiveUnits, TenUnits };
inline constexpr int kListRoundingCount = 8;

// The value of a percentage field: the number at the start of its text (an
// optional sign and digits; "+10" is 10, "-5_" is -5, "" or "___" is 0).
double PercentFieldValue(const QString& text);

// The price `stored` changed by the three percentages one after the other
// (p = p + s * p / 100, so +10 then -10 turns 100 into 99) and rounded by
// `rounding`, on the currency type's exact ten-thousandths: each step's
// product is kept to four decimals and an exact half of a rounding goes up
// (29,25 + 10 % = 32,175 gives 32,18 to the cent).
double ComputeListPrice(double stored, const std::array<double, 3>& percents, ListRounding rounding);

// --- recalculation of one list -------------------------------------------

struct PriceListRecalculation {
    int list = 1;
    PriceListFilters filters;
    std::array<double, 3> percents{};
    ListRounding rounding = ListRounding::Cents;
};

struct PriceListRecalculationResult {
    int rewritten = 0;  // articles written with their new price
    int failed = 0;     // articles left unwritten by a failure (reported) or a refused price
    QString refusal;    // a refused new price, not yet shown; empty when none
};

// Recomputes list `list` of every article that passes the filters (whatever
// its category), in code order. The new prices are checked first over the
// whole archive: a price that is not a number or lies beyond
// 999.999.999,99 refuses the recalculation before anything is written
// (`refusal` names the article). Then the articles are locked, and each is
// read again, recomputed from the price it holds now and rewritten, all in
// one group: a failed lock (reported by the locks), read or rewrite
// (reported at position 1823) leaves every article as it was (`failed`
// counts the articles not written), and so does a crash. A list number outside 1..50, or an archive
// that cannot be opened or read to its end, writes nothing (a failed walk
// is reported).
PriceListRecalculationResult RecalculatePriceList(const PriceListRecalculation& recalculation);

// --- change of one price ---------------------------------------------------

enum class ListPriceChangeOutcome { Written, NotFound, Failed, Refused, Kept };
struct ListPriceChangeResult {
    ListPriceChangeOutcome outcome = ListPriceChangeOutcome::Failed;
    int status = 0;   // the engine's status of a failed step (reported)
    QString refusal;  // with Refused: the message, not yet shown
    std::optional<ArticleRecord> kept;  // with Kept: the article as stored, its price the other's
};

// The refusal of a list price typed or computed: not a number, below 0 or
// beyond 999.999.999,99. `what` names it in the message.
std::optional<QString> ListPriceRefusal(double price, const QString& what);

// Sets the price of list `list` of the article `code` to `price`, under the
// article's lock (waited for while another workstation holds it), on the
// article read again inside the lock. The price is stored as given. With
// `shown` (the article as the window read it, its price of the list shown)
// the price goes over the shown one through the shared save: a price of the
// list changed meanwhile on another workstation is asked about through
// `ask`, naming the other's price; "NO" writes nothing (Kept, `kept` the
// stored article). A price refused by ListPriceRefusal, or a list outside
// 1..50, writes nothing and opens nothing; an article that is not there is
// NotFound (not reported; told when the window had shown it); a failed
// rewrite is reported (position 1822).
ListPriceChangeResult ChangeListPrice(const QString& code, int list, double price,
                                      const ArticleRecord* shown = nullptr,
                                      const ChangedElsewhereQuestion& ask = AskOverwriteChangedElsewhere);
