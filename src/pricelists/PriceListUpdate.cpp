#include "pricelists/PriceListUpdate.h"

#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "common/Currency.h"
#include "common/RunState.h"
#include "common/ValueLimits.h"
#include "common/VbFunctions.h"
#include "isam/vmx_record.h"
#include "pricelists/ArticleWalk.h"
#include "warehouse/Articles.h"
#include "warehouse/StockMovementWrite.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string_view>
#include <vector>

namespace price_list_update {
namespace {

constexpr int kChangeRewriteAt = 1822;
constexpr int kRecalculationAt = 1823;
constexpr int kMa = ArticleRecord::kArchiveNumber;
// The articles read again at once inside the recalculation's group.
constexpr int kRewriteRun = 512;

bool SameWholeText(const QString& filter, std::string_view field)
{
    return filter.isEmpty() ||
           filter.toUpper() == QString::fromUtf8(field.data(), qsizetype(field.size())).toUpper();
}

bool MatchesFilters(const PriceListFilters& f, std::string_view category, std::string_view freeField1,
                    std::string_view freeField2)
{
    return SameWholeText(f.category, category) && SameWholeText(f.freeField1, freeField1) &&
           SameWholeText(f.freeField2, freeField2);
}

// The fields of an article the recalculation reads, where they lie in its
// stored bytes: the recalculation reads and rewrites one price of a record
// of some seventy fields, and decodes none of the others. The fields are
// named by the record's members, their numbers found once.
class ListFields {
public:
    explicit ListFields(const std::vector<VmxField>& layout)
        : m_fields(layout),
          m_holds(VmxLayoutHolds<ArticleRecord>(layout)),
          m_code(VmxFieldNumber(&ArticleRecord::Code)),
          m_category(VmxFieldNumber(&ArticleRecord::Category)),
          m_freeField1(VmxFieldNumber(&ArticleRecord::FreeField1)),
          m_freeField2(VmxFieldNumber(&ArticleRecord::FreeField2)),
          m_listPrices(VmxFieldNumber(&ArticleRecord::ListPrices))
    {
    }

    // The bytes of one article; false when they do not follow the layout,
    // or the layout is not the article's.
    bool Locate(std::string_view bytes)
    {
        m_bytes = bytes;
        return m_holds && m_fields.LocateWhole(bytes);
    }
    bool Matches(const PriceListFilters& f) const
    {
        return MatchesFilters(f, m_fields.Text(m_category), m_fields.Text(m_freeField1), m_fields.Text(m_freeField2));
    }
    std::string_view Code() const { return m_fields.Text(m_code); }
    // Where the price of list n lies in the bytes.
    std::size_t PriceOffset(std::size_t n) const { return m_fields.NumberElementOffset(m_listPrices, int(n)); }
    double Price(std::size_t n) const
    {
        double price = 0;
        std::memcpy(&price, m_bytes.data() + PriceOffset(n), sizeof price);
        return price;
    }

private:
    VmxStoredFields m_fields;
    bool m_holds;
    int m_code;
    int m_category;
    int m_freeField1;
    int m_freeField2;
    int m_listPrices;
    std::string_view m_bytes;
};

// The articles read at once by a walk, each walk one moment of the archive.
constexpr int kWalkRun = 2048;

// The last digit of a whole number written without its sign.
int LastDigit(int64_t whole)
{
    return int(whole < 0 ? -(whole % 10) : whole % 10);
}

// The largest whole number not above a / b (b positive).
int64_t FloorDiv(int64_t a, int64_t b)
{
    const int64_t q = a / b;
    return a % b != 0 && a < 0 ? q - 1 : q;
}

// Int(v / step + 0,5) × step on ten-thousandths: to the nearest multiple of
// `step`, an exact half going up.
int64_t HalfUpTo(int64_t raw, int64_t step)
{
    return FloorDiv(raw + step / 2, step) * step;
}

// `raw` in whole `step`s, its last digit to 0 or 5: 0 to 2 down to 0, 3 to 7
// to 5, 8 and 9 up to the next ten.
int64_t ToFive(int64_t raw, int64_t step)
{
    const int64_t steps = FloorDiv(raw, step);
    const int64_t tens = FloorDiv(steps, 10);
    const int digit = LastDigit(steps);
    if (digit <= 2) return tens * 10 * step;
    if (digit <= 7) return (tens * 10 + 5) * step;
    return (tens + 1) * 10 * step;
}

// The new price of a list from a stored one: the percentages' factors are
// found once for the whole list.
class ListPriceFormula {
public:
    ListPriceFormula(const std::array<double, 3>& percents, ListRounding rounding)
        : m_percents(percents), m_rounding(rounding)
    {
        for (std::size_t i = 0; i < percents.size(); ++i) m_factors[i] = Currency::CheckedFromDouble(1 + percents[i] / 100);
    }

    double operator()(double stored) const;

private:
    std::array<double, 3> m_percents;
    std::array<std::optional<Currency>, 3> m_factors;
    ListRounding m_rounding;
};

double ListPriceFormula::operator()(double stored) const
{
    // On exact decimals: a price of the list lives in ten-thousandths (the
    // currency type), each percentage is a factor of four decimals, and every
    // rounding below works on whole ten-thousandths, so that an exact half
    // (29,25 + 10 % = 32,175) goes up as it reads, never down through a
    // binary double just under it.
    std::optional<Currency> p = Currency::CheckedFromDouble(stored);
    for (const std::optional<Currency>& factor : m_factors) {
        if (!p) break;
        p = factor ? Currency::CheckedMultiply(*p, *factor) : std::nullopt;
    }
    if (!p) {
        // Beyond what any price may hold: the caller's limit refuses it.
        double beyond = stored;
        for (const double s : m_percents) beyond = beyond + s * beyond / 100;
        return beyond;
    }
    const int64_t r = p->raw();
    // Far beyond any price: left as it is, for the caller's limit to refuse.
    if (r > std::numeric_limits<int64_t>::max() / 2 || r < std::numeric_limits<int64_t>::min() / 2)
        return p->ToDouble();
    constexpr int64_t cent = Currency::Scale / 100;
    constexpr int64_t unit = Currency::Scale;
    int64_t rounded = r;
    switch (m_rounding) {
    case ListRounding::None:
        break;
    case ListRounding::Cents:
        rounded = RoundHalfUpCents(*p).raw();
        break;
    case ListRounding::FiveCents:
        rounded = ToFive(r, cent);
        break;
    case ListRounding::TenCents:
        rounded = HalfUpTo(r, 10 * cent);
        break;
    case ListRounding::HalfUnit: {
        const int64_t w = FloorDiv(r, unit);
        const int64_t f = r - w * unit;
        if (f <= unit / 4)
            rounded = w * unit;
        else if (f <= unit * 3 / 4)
            rounded = w * unit + unit / 2;
        else
            rounded = (w + 1) * unit;
        break;
    }
    case ListRounding::Unit:
        rounded = HalfUpTo(r, unit);
        break;
    case ListRounding::FiveUnits:
        rounded = ToFive(r, unit);
        break;
    case ListRounding::TenUnits:
        rounded = HalfUpTo(r, 10 * unit);
        break;
    }
    return Currency::FromRaw(rounded).ToDouble();
}


// `ma` open on the shared handle while the object lives.
class OpenArticles {
public:
    OpenArticles()
    {
        OpenMa();
        m_open = ArchiveStatus == VmxStat::Ok;
    }
    ~OpenArticles()
    {
        if (!m_open) return;
        const int status = ArchiveStatus;
        CloseMa();
        ArchiveStatus = status;
    }
    OpenArticles(const OpenArticles&) = delete;
    OpenArticles& operator=(const OpenArticles&) = delete;
    bool open() const { return m_open; }

private:
    bool m_open = false;
};

std::optional<QString> RecalculatedPriceRefusal(double price, std::string_view code)
{
    // A stored negative price stays negative: only the number and its size
    // are checked here. The article is named only in a refusal.
    if (!AmountRefusal(price, {QString(), ValueSign::Any})) return std::nullopt;
    return AmountRefusal(price, {QStringLiteral("il nuovo prezzo dell'articolo %1")
                                     .arg(QString::fromUtf8(code.data(), qsizetype(code.size()))),
                                 ValueSign::Any});
}

// An article the recalculation takes: its primary key, the price it held
// when the list was computed and its new price.
struct Taken {
    std::string key;
    double held = 0;
    double price = 0;
};

// The new price of list n of an article whose bytes `fields` located: the
// one computed before when the article still holds the price it had then.
double NewPrice(const ListFields& fields, std::size_t n, const Taken& taken, const ListPriceFormula& formula)
{
    const double held = fields.Price(n);
    if (std::memcmp(&held, &taken.held, sizeof held) == 0) return taken.price;
    return formula(held);
}

// The articles the recalculation takes, in code order, each new price
// checked on the way: a refused one ends the walk with `refusal`.
// Answers NotFound at the end of the archive, as the walks of the articles
// do, or the status of the read that failed (LayoutMismatch for an article
// that does not follow its layout).
int ListCodes(const PriceListRecalculation& r, std::vector<Taken>& codes, QString& refusal)
{
    const std::size_t n = std::size_t(r.list);
    const ListPriceFormula formula(r.percents, r.rounding);
    const std::vector<VmxField>* layout = VmxLayoutOf(HandleMa);
    if (!layout) return VmxStat::BadHandle;
    ListFields fields(*layout);
    std::string read;
    VmxWalkFrom at;
    for (bool more = true; more;) {
        int left = kWalkRun;
        bool whole = true;
        const VmxStatus walked = VmxWalkRecords(HandleMa, kArticleCodeOrder, at, [&](const std::string& key, VmxRecordBytes& bytes) {
            read.resize(bytes.Size());
            whole = bytes.Read(0, read.size(), read.data()) && fields.Locate(read);
            if (!whole) return false;
            if (fields.Matches(r.filters)) {
                const double held = fields.Price(n);
                const double price = formula(held);
                if (auto refused = RecalculatedPriceRefusal(price, fields.Code())) {
                    refusal = *refused;
                    return false;
                }
                codes.push_back({key, held, price});
            }
            return --left > 0;
        }, VmxWalkRead::Whole);
        if (walked != VmxStat::Ok) return walked;
        if (!whole) return VmxStat::LayoutMismatch;
        if (!refusal.isEmpty()) return VmxStat::NotFound;
        more = left == 0;
    }
    return VmxStat::NotFound;
}

// Inside the group: the articles walked again in the order of their code,
// each of `codes` as it stands now, its new price computed from the price it
// holds (the one computed before while it holds the same) and written where
// the walk found it; the records are read once, a run at a time, and written
// after their run. An article the filters no longer take, or deleted
// meanwhile, is left alone; a price refused now stops the writing (the
// caller rolls back). Answers 0 or the failed status.
int RewriteListInGroup(std::vector<Taken>& codes, const PriceListRecalculation& r, int& rewritten,
                       QString& refusal)
{
    const std::size_t n = std::size_t(r.list);
    const ListPriceFormula formula(r.percents, r.rounding);
    const std::vector<VmxField>* layout = VmxLayoutOf(HandleMa);
    if (!layout) return VmxStat::BadHandle;
    const auto byKey = [](const Taken& a, const Taken& b) { return a.key < b.key; };
    std::sort(codes.begin(), codes.end(), byKey);
    struct Read {
        const Taken* taken = nullptr;
        VmxRow row = 0;
        std::string bytes;
    };
    std::vector<Read> run;
    std::size_t used = 0;
    ListFields fields(*layout);
    VmxWalkFrom at;
    for (bool more = true; more;) {
        used = 0;
        int left = kRewriteRun;
        const VmxStatus walked = VmxWalkRecords(HandleMa, kArticleCodeOrder, at, [&](const std::string& key, VmxRecordBytes& bytes) {
            const auto found = std::lower_bound(codes.begin(), codes.end(), key,
                                                [](const Taken& a, const std::string& k) { return a.key < k; });
            if (found != codes.end() && found->key == key) {
                if (used == run.size()) run.emplace_back();
                Read& read = run[used++];
                read.taken = &*found;
                read.row = at.row;
                read.bytes.resize(bytes.Size());
                if (!bytes.Read(0, bytes.Size(), read.bytes.data())) return false;
            }
            return --left > 0;
        }, VmxWalkRead::Whole);
        if (walked != VmxStat::Ok) return walked;
        more = left == 0;
        for (std::size_t i = 0; i < used; ++i) {
            // The stored bytes with the one price changed in place: every
            // other field goes back as it was read.
            std::string& bytes = run[i].bytes;
            if (!fields.Locate(bytes)) return VmxStat::LayoutMismatch;
            if (!fields.Matches(r.filters)) continue;
            const double price = NewPrice(fields, n, *run[i].taken, formula);
            if (auto refused = RecalculatedPriceRefusal(price, fields.Code())) {
                refusal = *refused;
                return VmxStat::Ok;
            }
            std::memcpy(bytes.data() + fields.PriceOffset(n), &price, sizeof price);
            const int status = VmxReplaceAt(HandleMa, run[i].row, run[i].taken->key, bytes);
            if (status != VmxStat::Ok) return status;
            ++rewritten;
        }
    }
    return VmxStat::Ok;
}

}  // namespace
}  // namespace price_list_update

namespace plu = price_list_update;

bool IsPriceListNumber(int list)
{
    return list >= kFirstPriceList && list <= kLastPriceList;
}

bool MatchesPriceListFilters(const ArticleRecord& a, const PriceListFilters& f)
{
    return plu::MatchesFilters(f, a.Category, a.FreeField1, a.FreeField2);
}

bool IsHiddenCategory(const std::string& category)
{
    return category == "**********";
}

double PercentFieldValue(const QString& text)
{
    // Only a sign and digits: Val would also read a decimal point.
    QString number;
    for (const QChar c : text.trimmed()) {
        if (number.isEmpty() && (c == QLatin1Char('+') || c == QLatin1Char('-'))) {
            number += c;
            continue;
        }
        if (!c.isDigit()) break;
        number += c;
    }
    return Val(number);
}

double ComputeListPrice(double stored, const std::array<double, 3>& percents, ListRounding rounding)
{
    return plu::ListPriceFormula(percents, rounding)(stored);
}

std::optional<QString> ListPriceRefusal(double price, const QString& what)
{
    return AmountRefusal(price, {what, ValueSign::NotNegative});
}


PriceListRecalculationResult RecalculatePriceList(const PriceListRecalculation& r)
{
    PriceListRecalculationResult result;
    if (!IsPriceListNumber(r.list)) return result;
    const std::size_t n = std::size_t(r.list);
    plu::OpenArticles archive;
    if (!archive.open()) return result;

    // First the whole list is computed, so that a price the field cannot
    // hold refuses the recalculation before anything is written.
    std::vector<plu::Taken> codes;
    const VmxStatus walked = plu::ListCodes(r, codes, result.refusal);
    if (walked != VmxStat::NotFound) {
        ArchiveStatus = walked;
        ReportArchiveError(ArchiveOp::Read, plu::kMa, plu::kRecalculationAt);
        return result;
    }
    if (!result.refusal.isEmpty()) return result;

    // Then the whole list is written under the locks of its articles in one
    // group: after a failure or a crash every article has its old price or
    // every one its new price, so a repeat never applies the percentages
    // twice to part of the list.
    result.failed = int(codes.size());
    if (codes.empty()) return result;
    std::vector<std::string> keys;
    keys.reserve(codes.size());
    for (const plu::Taken& taken : codes) keys.push_back(taken.key);
    ArticleLocks locks(std::move(keys));
    if (locks.status() != VmxStat::Ok) return result;  // reported by the locks
    VmxGroup group({HandleMa});
    ArchiveStatus = group.Status();
    // Each article is read and rewritten once: the group's cache passes
    // them on rather than holding the whole archive.
    if (ArchiveStatus == VmxStat::Ok) ArchiveStatus = VmxGroupRewritesInPassing(HandleMa);
    if (ArchiveStatus == VmxStat::Ok)
        ArchiveStatus = plu::RewriteListInGroup(codes, r, result.rewritten, result.refusal);
    if (ArchiveStatus == VmxStat::Ok && result.refusal.isEmpty()) ArchiveStatus = group.Commit();
    if (ArchiveStatus != VmxStat::Ok) ReportArchiveError(ArchiveOp::Write, plu::kMa, plu::kRecalculationAt);
    if (ArchiveStatus != VmxStat::Ok || !result.refusal.isEmpty()) {
        group.Rollback();
        result.rewritten = 0;
        return result;
    }
    result.failed = 0;
    ArchiveStatus = VmxStat::Ok;
    return result;
}

ListPriceChangeResult ChangeListPrice(const QString& code, int list, double price, const ArticleRecord* shown,
                                      const ChangedElsewhereQuestion& ask)
{
    ListPriceChangeResult result;
    if (!IsPriceListNumber(list)) return result;
    if (auto refused = ListPriceRefusal(price, QStringLiteral("il nuovo prezzo"))) {
        result.outcome = ListPriceChangeOutcome::Refused;
        result.refusal = *refused;
        return result;
    }
    const std::size_t n = std::size_t(list);
    const auto change = [&](ArticleRecord& r) { r.ListPrices[n] = price; };
    const ArticleWrite written =
        shown ? ChangeShownArticle(
                    code, *shown, change,
                    [&](const ArticleRecord& stored) {
                        return QStringLiteral("Prezzo del listino %1: ").arg(list) +
                               UnitPriceText(stored.ListPrices[n], UnitPriceDecimals()).trimmed();
                    },
                    ask)
              : ChangeStoredArticle(code, change);
    result.status = written.status;
    if (written.written)
        result.outcome = ListPriceChangeOutcome::Written;
    else if (written.kept)
        result.outcome = ListPriceChangeOutcome::Kept;
    else if (written.status == VmxStat::NotFound)
        result.outcome = ListPriceChangeOutcome::NotFound;
    result.kept = written.kept;
    return result;
}
