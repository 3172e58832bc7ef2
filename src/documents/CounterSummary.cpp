/*
 * Computes two reports over the stored counter documents of a period: takings split by VAT rate,
 * and a document list with sales per article. Both go through ForEachCounterDocument, which walks
 * the archive and hands over one partly filled record at a time, while a callback adds its amounts
 * to a summary. Only when the walk has ended are the sums finished, by SplitTakings and
 * FillTakingsRows for the takings and by SumCounterArticles for the articles. An overflow watch is
 * alive from before the first conversion until the last sum, so one flag covers the whole run. The
 * remaining functions turn the finished figures into fixed-width text.
 */
#include "documents/CounterSummary.h"

#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "common/Dates.h"
#include "common/RunState.h"
#include "common/StayAlive.h"
#include "common/VbFunctions.h"
#include "documents/DocumentComputations.h"
#include "documents/DocumentPosting.h"
#include "documents/DocumentWalk.h"

#include <algorithm>

namespace counter_summary {
namespace {

// A stored double in fixed point; a value that is not a number, or one past
// the type, is counted by the overflow watch of the caller.
Currency CsFixed(double value) { return Currency::FromDouble(value); }

// The code as the article table matches it: trimmed and in capitals by
// QString's rules, as UTF-8. A code of plain ASCII (nearly all) is done
// byte by byte with the same result: QString trims 9..13 and blanks there
// and upper-cases only a..z.
std::string CsMatchKey(const std::string& code)
{
    // One byte of 0x80 or more sends the whole code through QString, because a UTF-8 letter such
    // as "è" spans two bytes and cannot be capitalised byte by byte.
    const bool ascii = std::all_of(code.begin(), code.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii) return QString::fromStdString(code).trimmed().toUpper().toStdString();
    auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    // For " ab1 " first stops at 1 and last at 4, so the key is "AB1". A code of blanks only gives
    // an empty key, since the second loop also stops at first.
    std::size_t first = 0, last = code.size();
    while (first < last && blank(code[first])) ++first;
    while (last > first && blank(code[last - 1])) --last;
    std::string key = code.substr(first, last - first);
    for (char& c : key)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return key;
}

// The fields of a counter document that the summaries read: numbers and
// dates, the lines' codes, descriptions, quantities and amounts, the VAT
// summary, the payment kind and the total.
const DocumentFieldSet& CsSummaryFields()
{
    // Built on the first call and shared by later ones, so the walk does not assemble the set
    // again for each document.
    static const DocumentFieldSet fields =
        DocumentFieldSet{&DocumentRecord::LineCodes, &DocumentRecord::LineDescriptions, &DocumentRecord::LineQuantities, &DocumentRecord::LineAmounts, &DocumentRecord::VatSummaryCodes, &DocumentRecord::VatSummaryRates, &DocumentRecord::VatSummaryTaxable, &DocumentRecord::VatSummaryVat, &DocumentRecord::PaymentMethodText, &DocumentRecord::CounterDocumentTotal}
            .AddRange(&DocumentRecord::NumberSlot1, &DocumentRecord::DateSlot12);
    return fields;
}

// Right-aligned in `width`, never cut.
QString CsRight(const QString& text, int width) { return text.rightJustified(width, QLatin1Char(' ')); }

// Left-aligned in `width`, cut to it.
QString CsLeft(const QString& text, int width) { return text.leftJustified(width, QLatin1Char(' '), true); }

const QString kCsAmountMask = QStringLiteral("###,##0.00");

}  // namespace
}  // namespace counter_summary


bool IsCounterDocumentIn(const DocumentRecord& document, const CounterPeriod& period)
{
    // Must come before the date test: a document without a number in slot 12 is no counter
    // document, whatever its date.
    if (document.NumberSlot12.empty()) return false;
    // Text order equals date order only because the keys are yyyymmdd of equal length: "20240131"
    // sorts before "20240201". An empty date sorts before any filled firstKey and so falls
    // outside.
    return document.DateSlot12 >= period.firstKey && document.DateSlot12 <= period.lastKey;
}

bool ForEachCounterDocument(const CounterPeriod& period,
                            const std::function<void(const std::string& id, const DocumentRecord&)>& visit)
{
    DocumentsOwnHandle xx;
    if (!xx.ok()) return false;
    // Through key 12 from its first number: the documents of other kinds
    // (no number in slot 12) are never read. The date is looked at first;
    // the rest of the fields only for a document of the period.
    static const DocumentFieldSet kNumbersAndDates = DocumentFieldSet{}.AddRange(&DocumentRecord::NumberSlot1, &DocumentRecord::DateSlot12);
    DocumentWalk walk(xx.handle(), 12, FirstNonEmptyKey());
    DocumentRecord document;
    // The same record object is filled again at each step, so a visitor that needs data later must
    // copy it.
    while (walk.Next(kNumbersAndDates, document)) {
        StayAlive();  // a window kept alive repaints between the records
        // The walk follows the document number, not the date, so a document outside the period is
        // skipped and does not end the loop; later numbers may still lie inside.
        if (!IsCounterDocumentIn(document, period)) continue;
        // Completes the current record with the remaining fields. If that read fails the walk ends
        // without visiting the half-filled record.
        if (!walk.More(counter_summary::CsSummaryFields(), document)) break;
        visit(walk.primaryKey(), document);
    }
    // True tells only that the archive was opened; a walk cut short by a failed read also ends
    // here.
    return true;
}

// ---------------------------------------------------------------- takings by VAT rate

TakingsRateTable TakingsRates(const std::array<std::optional<double>, DocumentRecord::kVatSlotCount>& codeRates)
{
    TakingsRateTable table{};
    // A slot without a code takes rate 0 and then competes with real zero-rate codes for the one
    // summed position of that rate.
    for (std::size_t p = 0; p < table.size(); ++p) table[p].rate = codeRates[p].value_or(0);
    // With rates 22, 4, 22, none, none, position 2 is switched off by position 0, position 3 stays
    // on as the first with rate 0, and position 4 is switched off by it.
    for (std::size_t p = 0; p < table.size(); ++p) {
        // The first holder of a rate has already marked all its repeats, so a marked position has
        // nothing more to mark.
        if (!table[p].summed) continue;
        for (std::size_t later = p + 1; later < table.size(); ++later)
            if (table[later].rate == table[p].rate) table[later].summed = false;
    }
    return table;
}

TakingsRateTable TakingsRatesFromVatTable()
{
    std::array<std::optional<double>, DocumentRecord::kVatSlotCount> rates;
    for (int slot = 0; slot < DocumentRecord::kVatSlotCount; ++slot) {
        const ArchiveRead<VatCodeRecord> read = VatCodeBySlot(HandleCiva, slot);
        if (!read.found()) {
            // ReportArchiveError is given no status as an argument, so the status of this read is
            // put in the shared ArchiveStatus first.
            ArchiveStatus = read.status;
            ReportArchiveError(ArchiveOp::Read, VatCodeRecord::kArchiveNumber, slot == 0 ? 807 : 808);
            continue;
        }
        // A record with an empty code leaves its entry without a value, the same as a slot that
        // was not read.
        if (!read.record->Code.empty()) rates[std::size_t(slot)] = read.record->Rate;
    }
    return TakingsRates(rates);
}

void AddTakings(TakingsRateTable& table, const DocumentRecord& document)
{
    for (TakingsRatePosition& position : table) {
        // With one summed position per rate, a VAT slot is added at most once. Without this test a
        // rate held by two codes would be counted twice.
        if (!position.summed) continue;
        for (int s = 0; s < DocumentRecord::kVatSlotCount; ++s) {
            // Both rates are stored doubles compared exactly, with no tolerance. Two slots of the
            // document with the same rate both go to the same position.
            if (document.VatSummaryRates[std::size_t(s)] != position.rate) continue;
            position.gross += counter_summary::CsFixed(document.VatSummaryTaxable[std::size_t(s)]);
            position.gross += counter_summary::CsFixed(document.VatSummaryVat[std::size_t(s)]);
        }
    }
}

void SplitTakings(TakingsRateTable& table)
{
    // Works from gross alone and resets the two parts first, so a second call gives the same
    // result. It belongs after the last AddTakings, because later additions to gross would not
    // reach taxable and vat.
    for (TakingsRatePosition& position : table) {
        position.taxable = Currency();
        position.vat = Currency();
        if (position.gross.IsZero()) continue;
        const VatIncludedSplit split = SplitVatIncluded(position.gross, counter_summary::CsFixed(position.rate));
        position.taxable = split.taxable;
        position.vat = split.vat;
    }
}

// Str puts a blank before a number that is not negative, which the trimming removes.
QString TakingsRateText(double rate) { return Str(rate).trimmed(); }

void FillTakingsRows(TakingsSummary& summary)
{
    summary.rows.clear();
    summary.grandTotal = Currency();
    for (const TakingsRatePosition& position : summary.table) {
        // Leaves out rates without takings and also the repeated rates, whose gross stays zero
        // because AddTakings passes over them.
        if (position.gross.IsZero()) continue;
        summary.rows.push_back({TakingsRateText(position.rate), FormatAmount(position.taxable),
                                FormatAmount(position.vat), FormatAmount(position.gross)});
        // Adds gross only; taxable and VAT are already inside it.
        summary.grandTotal += position.gross;
    }
    summary.grandTotalText = FormatAmount(summary.grandTotal);
}

TakingsSummary ComputeTakingsSummary(const TakingsRateTable& rates, const CounterPeriod& period)
{
    // Must exist before the first conversion to Currency, because overflows are noted while the
    // sums run and are only asked for at the end.
    CurrencyOverflowWatch watch;
    TakingsSummary summary;
    summary.table = rates;
    // Keeps the rates and the summed marks but starts the amounts from zero, so amounts left in
    // the caller's table do not enter the new totals.
    for (TakingsRatePosition& position : summary.table) position.taxable = position.vat = position.gross = Currency();
    summary.opened = ForEachCounterDocument(period, [&](const std::string&, const DocumentRecord& document) {
        AddTakings(summary.table, document);
    });
    SplitTakings(summary.table);
    FillTakingsRows(summary);
    summary.overflowed = watch.Overflowed();
    return summary;
}

// ---------------------------------------------------------------- counter document summary

bool CounterDocumentMatches(const DocumentRecord& document, const CounterSummaryFilter& filter)
{
    // Repeats the period test already made by the walk, so the function also holds for a document
    // obtained in another way.
    if (!IsCounterDocumentIn(document, filter.period)) return false;
    if (!filter.onlyPayment) return true;
    return QString::fromStdString(document.PaymentMethodText).compare(filter.payment, Qt::CaseInsensitive) == 0;
}

QString CounterAmountText(const Currency& value) { return Format(value, counter_summary::kCsAmountMask); }

QString CounterCountText(int count) { return Str(count); }

QString CounterAverageText(const CounterSummary& s)
{
    // Keeps the division below away from a count of zero.
    if (s.count() <= 0) return QString();
    return Format(s.total.ToDouble() / s.count(), counter_summary::kCsAmountMask);
}

QString CounterDocumentLine(const std::string& id, const DocumentRecord& document)
{
    // Going through a number drops leading zeros: "00042" becomes 42.
    const QString number = Format(Val(QString::fromStdString(document.NumberSlot12)), QStringLiteral("######"));
    const QString date = ConvertKeyToDate(QString::fromStdString(document.DateSlot12));
    const QString amount = counter_summary::CsRight(Format(counter_summary::CsFixed(document.CounterDocumentTotal), counter_summary::kCsAmountMask), 12);
    // An amount of 12 characters is followed by 7 blanks, one of 14 by 5, and one of 18 or more by
    // a single blank. The id therefore keeps its column until the amount passes 18 characters.
    const int blanks = std::max(1, 7 - int(amount.size() - 12));
    return counter_summary::CsLeft(number, 6) + counter_summary::CsLeft(date, 10) + QString(4, QLatin1Char(' ')) + amount +
           QString(blanks, QLatin1Char(' ')) + QString::fromStdString(id);
}

QString CounterDocumentIdOfLine(const QString& line)
{
    // Relies on CounterDocumentLine ending with the eight-digit id; a change to the end of that
    // line must be made here too.
    const QString id = line.right(8);
    return Val(id) == 0 ? QString() : id;
}

QString CounterArticleLine(const CounterArticleTotal& article)
{
    return counter_summary::CsLeft(QString::fromStdString(article.code), 14) + counter_summary::CsLeft(QString::fromStdString(article.description), 30) +
           counter_summary::CsRight(Format(article.quantity, counter_summary::kCsAmountMask), 11) + counter_summary::CsRight(Format(article.value, counter_summary::kCsAmountMask), 11);
}

QString CounterArticleCaption()
{
    // The blanks place the headings over the columns of CounterArticleLine, so a width changed
    // there needs a change here.
    return QStringLiteral("Codice        Descrizione                      Quantità     Valore");
}

void AddCounterDocument(CounterSummary& summary, const std::string& id, const DocumentRecord& document)
{
    summary.documentLines << CounterDocumentLine(id, document);
    summary.total += counter_summary::CsFixed(document.CounterDocumentTotal);
    // Lines are numbered from 1, so element 0 of the arrays is not read.
    for (int i = 1; i <= 100; ++i) {
        const std::string& code = document.LineCodes[std::size_t(i)];
        if (!IsArticleLine(code)) continue;
        // The value offered is the position a new article would take. If the key exists nothing is
        // inserted and the stored position comes back, so " ab1" and "AB1" share one entry.
        const auto [at, added] = summary.articleIndex.try_emplace(counter_summary::CsMatchKey(code), summary.articles.size());
        if (added) summary.articles.push_back({code, document.LineDescriptions[std::size_t(i)], Currency(), Currency()});
        // Taken only after push_back, which may move the vector's elements and leave an earlier
        // pointer dangling. The index holds positions instead of pointers for the same reason.
        CounterArticleTotal* entry = &summary.articles[at->second];
        entry->quantity += counter_summary::CsFixed(document.LineQuantities[std::size_t(i)]);
        entry->value += counter_summary::CsFixed(document.LineAmounts[std::size_t(i)]);
    }
}

void SumCounterArticles(CounterSummary& summary)
{
    // Starting from zero lets the function run again after more documents without counting the
    // earlier ones twice.
    summary.totalQuantity = Currency();
    summary.totalValue = Currency();
    for (const CounterArticleTotal& a : summary.articles) {
        summary.totalQuantity += a.quantity;
        summary.totalValue += a.value;
    }
}

CounterSummary ComputeCounterSummary(const CounterSummaryFilter& filter)
{
    CurrencyOverflowWatch watch;
    CounterSummary summary;
    summary.opened = ForEachCounterDocument(filter.period, [&](const std::string& id, const DocumentRecord& document) {
        if (CounterDocumentMatches(document, filter)) AddCounterDocument(summary, id, document);
    });
    SumCounterArticles(summary);
    // Read after SumCounterArticles, since the article totals can overflow even when each entry
    // fits.
    summary.overflowed = watch.Overflowed();
    return summary;
}

QStringList CounterArticlePrintLines(const CounterSummary& summary, const QString& printDate,
                                     const QString& companyName, const QString& firstDate, const QString& lastDate)
{
    const QString rule(82, QChar(0x00AF));
    const QString twenty(20, QLatin1Char(' '));
    QStringList lines;
    // The company name is padded to 40 characters but not cut, so a longer one pushes the end date
    // to the right.
    lines << rule
          << QStringLiteral("Data: ") + printDate + QStringLiteral("   RIEPILOGO DOCUMENTI ") + twenty +
                 QStringLiteral("  Dalla data: ") + firstDate
          << companyName.leftJustified(40, QLatin1Char(' ')) + twenty + QStringLiteral(" Alla data:  ") + lastDate
          << rule << CounterArticleCaption();
    for (const CounterArticleTotal& a : summary.articles) lines << CounterArticleLine(a);
    lines << rule << QStringLiteral("Totale quantità: ") + CounterAmountText(summary.totalQuantity)
          << QStringLiteral("Totale valore:   ") + CounterAmountText(summary.totalValue) << rule;
    return lines;
}
