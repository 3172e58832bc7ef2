/*
 * Builds the lines of a counter sale, totals them with VAT included, and registers the document
 * with its stock movements, either as a new one or in place of a stored one. Lines are made by
 * MakeCounterLine, summed through calcola3 and copied into a DocumentRecord, from which
 * CounterLinesOfRecord reads them back. Register does its checks first with nothing locked, then
 * locks articles and VAT codes, checks again what may have changed, and writes everything in one
 * group. A failed or refused registration leaves the archives as they were. Line positions are
 * carried along through three numberings: the line as given, the line kept, and the element of the
 * record, which starts at 1.
 */
#include "documents/CounterDocument.h"

#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "archive/Counters.h"
#include "archive/DeletedMeanwhile.h"
#include "archive/ErrorReport.h"
#include "common/Dates.h"
#include "common/RunState.h"
#include "common/ValueLimits.h"
#include "common/VbFunctions.h"
#include "documents/DocumentComputations.h"
#include "documents/DocumentKinds.h"
#include "documents/DocumentLineTools.h"
#include "documents/DocumentPosting.h"
#include "documents/DocumentPricing.h"
#include "documents/DocumentRegistration.h"
#include "entries/EntryWrite.h"
#include "warehouse/StockMovementWrite.h"
#include "warehouse/StockTotals.h"

#include <algorithm>
#include <cmath>
#include <limits>

const char* const kCounterDocumentGone = "Il documento da revisionare non risulta più registrato";

namespace counter_document {
namespace {

// Report positions of the counter registration.
constexpr int kLineArticleReadAt = 1215;
// The two pairs of article positions let an error report tell whether an article failed while new
// movements were added or while old ones were taken off.
constexpr int kArticleReadAt = 1216;
constexpr int kArticleWriteAt = 1217;
constexpr int kReverseArticleReadAt = 2600;
constexpr int kReverseArticleWriteAt = 2601;
constexpr int kIdReadAt = 1210;
constexpr int kCounterReadAt = 1261;
constexpr int kCounterWriteAt = 1262;
constexpr int kGroupAt = 1263;
// Passed to NumberAsked when it looks for a free number; the record keeps the number in
// NumberSlot12.
constexpr int kCounterSlot = 12;

// The number a text with the Italian comma holds ("1.234,50" is 1234.5).
double ItalianNumber(const QString& text)
{
    QString t = text.trimmed();
    // The points go first: \"1.234,50\" becomes \"1234,50\" and then \"1234.50\". In the other
    // order the new decimal point would be removed as well. Text that is no number gives 0.
    t.remove(QLatin1Char('.'));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return t.toDouble();
}

// A value to the cent as its "0.00" text shows it (half away from zero).
double ToShownCents(double value)
{
    // Infinity and NaN go back as they came, since their text could not be read back as a number.
    if (!std::isfinite(value)) return value;
    return ItalianNumber(Format(value, QStringLiteral("0.00")));
}

// PadRight cuts what is too long, so a description of 35 characters loses its last 5 in a column
// of 30. PadLeft does not cut: a figure too wide pushes the rest of the row to the right rather
// than losing digits.
QString PadRight(const QString& text, int width) { return text.leftJustified(width, QLatin1Char(' '), true); }
QString PadLeft(const QString& text, int width) { return text.rightJustified(width, QLatin1Char(' '), false); }

// The rate `table` gives `code` (0 for a code it does not hold).
double RateOfCode(const DocumentVatTable& table, const std::string& code)
{
    // An empty code is given rate 0 even when a slot of the table has an empty code too.
    for (int k = 0; k < kVatSlots; ++k)
        if (!code.empty() && table.CodeOfSlot[k] == code) return table.RateOfSlot[k].ToDouble();
    return 0;
}

bool SameDocument(const DocumentRecord& record, int number)
{
    // Finding a record under the remembered key is not enough: it must still carry the number that
    // was loaded, or the revision would replace another document.
    return record.NumberSlot12 == FiveDigitKey(number).toStdString();
}

}  // namespace
}  // namespace counter_document

// This decides more than stock: lines that answer false get no VAT code from an article, lock no
// article and write no movement.
bool CounterLineMovesGoods(const CounterLine& line) { return IsArticleLine(line.code); }

double CounterOfferDiscount(double typed, int rule, double offer)
{
    // With 5 typed and an offer of 10, rule 1 keeps 5, rule 2 takes the larger, 10, and rule 3
    // adds them to 15. With nothing typed, rules 1 and 2 give 10 but rule 3 stays at 0. Rule 3
    // stops at 99, so 95 and 10 give 99. Any other rule leaves the typed discount alone.
    switch (rule) {
    case 1:
        return typed == 0 ? offer : typed;
    case 2:
        return typed < offer ? offer : typed;
    case 3:
        return typed == 0 ? typed : std::min(typed + offer, 99.0);
    default:
        return typed;
    }
}

double CounterLineDiscount(double typed, const SalesOfferRecord& offer, const QString& dateText,
                           const ArticleRecord& article)
{
    // The offer counts only when the article has a discount for it and the offer runs on the
    // document's date; otherwise the typed discount stands.
    if (article.OfferDiscount == 0 || !OfferRunsOn(offer, Std(dateText))) return typed;
    return CounterOfferDiscount(typed, offer.OfferRule, article.OfferDiscount);
}

CounterLineResult MakeCounterLine(const ArticleRecord& article, double quantity, double price, double discount)
{
    CounterLineResult result;
    // Refused before the line is created: the caller gets either a refusal or a line, not both.
    if (auto refused = AmountRefusal(discount, {QStringLiteral("lo sconto della riga"), ValueSign::NotNegative, 99})) {
        result.refusal = *refused;
        return result;
    }
    CounterLine& line = result.line.emplace();
    line.code = article.Code;
    line.description = article.Description;
    line.quantity = quantity;
    // The price is rounded before it is multiplied, so the amount agrees with the price the list
    // shows.
    line.price = counter_document::ToShownCents(price);
    const double gross = line.price * quantity;
    // A price of 10.00 for 3 pieces at 10% gives a gross of 30, less 3, so 27.00.
    line.amount = counter_document::ToShownCents(gross - gross * discount / 100);
    const double whole = std::floor(std::fabs(discount) + 0.5);
    const double limit = std::numeric_limits<std::int16_t>::max();
    // The record keeps a whole number, negative for a discount: 12.5% is stored as -13, while the
    // amount above was worked out with the exact 12.5. The amount therefore cannot be computed
    // again from discount1.
    line.discount1 = static_cast<std::int16_t>(-std::copysign(std::min(whole, limit), discount));
    line.vatCode = article.VatCode;
    return result;
}

QString CounterQuantityText(double quantity)
{
    QString text = Format(quantity, QStringLiteral("0.#####"));
    // The format leaves its decimal comma behind on whole numbers: 3 comes out as \"3,\" and is
    // shown as \"3\", while 12.5 stays \"12,5\".
    if (text.endsWith(QLatin1Char(','))) text.chop(1);
    return text;
}

QString CounterListText(const CounterLine& line, CounterListLayout layout)
{
    QString discount;
    // A stored negative value is a discount and is shown without its sign; a positive one is shown
    // with a plus.
    if (line.discount1 < 0) discount = QString::number(-line.discount1);
    else if (line.discount1 > 0) discount = QStringLiteral("+") + QString::number(line.discount1);
    // The widths have to match those in CounterListCaptions: 14 + 30 + 9 + 9 + 2 + 2 + 10 make 76
    // characters in the Counter layout, 75 in the other. The columns line up only in a fixed-pitch
    // font.
    const QString text = counter_document::PadRight(QString::fromStdString(line.code), 14) +
                   counter_document::PadRight(QString::fromStdString(line.description), 30) +
                   counter_document::PadLeft(CounterQuantityText(line.quantity), 9) +
                   counter_document::PadLeft(Format(line.price, QStringLiteral("#####0.00")), 9) +
                   QStringLiteral("  ") + counter_document::PadRight(discount, 2) +
                   counter_document::PadLeft(Format(line.amount, QStringLiteral("#####0.00")),
                           layout == CounterListLayout::Counter ? 10 : 9);
    return text;
}

QString CounterListCaptions(CounterListLayout layout)
{
    // Code, description and quantity, then the figures right-aligned.
    return QString(QLatin1Char(' ')).repeated(14 + 30 + 9) + counter_document::PadLeft(QStringLiteral("Prezzo"), 9) +
           counter_document::PadLeft(QStringLiteral("Sc."), 4) +
           counter_document::PadLeft(QStringLiteral("Importo"), layout == CounterListLayout::Counter ? 10 : 9);
}

double CounterLinesTotal(const std::vector<CounterLine>& lines)
{
    Currency total;
    // The amounts are added as Currency, and only the finished sum goes back to double.
    for (const CounterLine& line : lines) total += Currency::FromDouble(line.amount);
    return total.ToDouble();
}

DocumentTotals calcola3(const std::vector<CounterLine>& lines, const DocumentVatTable& vat)
{
    DocumentLines draftLines{};
    // The draft has room for kDraftLineCount lines; lines beyond that do not enter the totals.
    const std::size_t n = std::min<std::size_t>(lines.size(), kDraftLineCount);
    for (std::size_t i = 0; i < n; ++i) {
        // Draft lines are numbered from 1, so the first counter line goes to element 1 and element
        // 0 stays empty.
        DocumentLine& d = draftLines[i + 1];
        d.Code = lines[i].code;
        d.Amount = lines[i].amount;
        d.VatCode = lines[i].vatCode;
    }
    DocumentTotals totals;
    ComputeTotalsVatIncluded(draftLines, vat, 0, totals);
    totals.GoodsTotal = GoodsTotalOf(draftLines);
    return totals;
}

void FillCounterVatCodes(std::vector<CounterLine>& lines, bool missingReported)
{
    SharedHandleScope ma(HandleMa, &OpenMa, &CloseMa);
    for (CounterLine& line : lines) {
        // Text lines are skipped and keep the VAT code they came with; so does a line whose
        // article cannot be read.
        if (!CounterLineMovesGoods(line)) continue;
        const ArchiveRead<ArticleRecord> read = ArticleByKey(
            ma.ok() ? ma.handle() : 0, ArticleKey::Code, QString::fromStdString(TrimmedArticleCode(line.code)));
        if (read.found()) {
            // An article that is simply absent is reported only when the caller asks for it.
            // Register does not, because it refuses such an article by name later; any other read
            // failure is reported in both cases.
            line.vatCode = read.record->VatCode;
        } else if (missingReported || (read.status != VmxStat::Ok && read.status != VmxStat::NotFound)) {
            // A read without a record may still carry status Ok, which would report nothing
            // useful, so it is turned into NotFound.
            ArchiveStatus = read.status ? read.status : VmxStat::NotFound;
            ReportArchiveError(ArchiveOp::Read, ArticleRecord::kArchiveNumber, counter_document::kLineArticleReadAt);
        }
    }
}

void PutCounterVatSummary(DocumentRecord& r, const DocumentVatTable& vat, const DocumentTotals& totals)
{
    r.GoodsAmountTotal = totals.GoodsTotal;
    // Each slot is overwritten, used or not, so the summary can be put into the same record again
    // after a rate has changed.
    for (int k = 0; k < DocumentRecord::kVatSlotCount; ++k) {
        r.VatSummaryCodes[k] = vat.CodeOfSlot[k];
        r.VatSummaryRates[k] = vat.RateOfSlot[k].ToDouble();
        r.VatSummaryTaxable[k] = totals.SlotTaxable[k].ToDouble();
        r.VatSummaryVat[k] = totals.SlotVat[k].ToDouble();
    }
}

DocumentRecord BuildCounterDocumentRecord(const CounterDocument& doc, const DocumentVatTable& vat,
                                          const DocumentTotals& totals)
{
    DocumentRecord r;
    r.NumberSlot12 = FiveDigitKey(doc.number).toStdString();
    r.DateSlot12 = ConvertDateToKey(doc.dateText).toStdString();
    r.SpareMark = "      ";
    r.SalesRegistrationId = "0";
    int e = 0;
    for (const CounterLine& line : doc.lines) {
        // Elements are filled from 1 without gaps. When the lines without a code have been dropped
        // beforehand, as Register does, line i of the vector lands in element i + 1, which
        // Register relies on for its movements.
        if (line.code.empty() || e + 1 >= DocumentRecord::kLineCount) continue;
        ++e;
        r.LineCodes[e] = line.code;
        r.LineDescriptions[e] = line.description;
        r.LineQuantities[e] = line.quantity;
        r.LinePrices[e] = line.price;
        r.LineDiscounts1[e] = line.discount1;
        r.LineDiscounts2[e] = line.discount2;
        r.LineDiscounts3[e] = line.discount3;
        r.LineAmounts[e] = line.amount;
        r.LineVatCodes[e] = line.vatCode;
    }
    PutCounterVatSummary(r, vat, totals);
    r.NoteLine = Std(doc.note);
    // These transport values are those of a new document; for a revision KeepStoredHeader replaces
    // them with the stored ones.
    r.ShipCarriageTerms = 1;
    r.ShipTransportBy = 3;
    r.ShipReason = "Vendita";
    r.PaymentMethodText = Std(doc.payment);
    r.CounterDocumentTotal = doc.total;
    return r;
}

std::vector<CounterLine> CounterLinesOfRecord(const DocumentRecord& r)
{
    std::vector<CounterLine> lines;
    for (int e = 1; e <= kCounterMaxLines; ++e) {
        // Empty elements are passed over, so after a gap a line's place in the result is lower
        // than its element number in the record.
        if (r.LineCodes[e].empty()) continue;
        CounterLine line;
        line.code = r.LineCodes[e];
        line.description = r.LineDescriptions[e];
        line.quantity = r.LineQuantities[e];
        line.price = r.LinePrices[e];
        line.discount1 = r.LineDiscounts1[e];
        line.discount2 = r.LineDiscounts2[e];
        line.discount3 = r.LineDiscounts3[e];
        line.amount = r.LineAmounts[e];
        line.vatCode = r.LineVatCodes[e];
        lines.push_back(line);
    }
    return lines;
}

namespace counter_document {
namespace {

// What the registration needs of each goods line, read before the locks.
struct PlannedLine {
    // Leads both to the quantity in the record and to the place where the key of the new movement
    // is stored.
    int element = 0;        // element of the record
    std::string code;       // trimmed article code
    double value = 0;       // movement value
};

// The old document's stock movements taken off their articles' totals and
// deleted, and its record deleted, inside the group. False on a failure
// (reported); a refusal when the record is no longer the one loaded.
bool ReverseLoadedDocument(VmxHandle xx, VmxHandle mm, const CounterRevision& revision,
                           CounterRegistrationResult& result)
{
    DocumentRecord old;
    {
        // The record is read again here although Register has read it before, because that first
        // read was made before the locks were taken.
        std::string key = revision.documentKey.toStdString(), key2, pk;
        if (VmxGet(xx, 0, VmxOp::Find, key, key2, pk, old) != VmxStat::Ok || !SameDocument(old, revision.number)) {
            result.refusal = QString::fromUtf8(kCounterDocumentGone);
            result.refusalTitle = QStringLiteral("Errore");
            return false;
        }
    }
    StockWritePositions at;
    at.articleRead = kReverseArticleReadAt;
    at.articleWrite = kReverseArticleWriteAt;
    // A number in slot 2 or 3 means that the old document also has a part in the articles'
    // committed quantities, which is given back line by line below.
    const bool committed = !old.NumberSlot2.empty() || !old.NumberSlot3.empty();
    for (int e = 1; e <= kCounterMaxLines; ++e) {
        if (!IsArticleLine(old.LineCodes[e])) continue;
        const std::string code = TrimmedArticleCode(old.LineCodes[e]);
        StockMovementRecord mv;
        std::string key = old.LineMovementKeys[e], key2, pk;
        // A line without a movement, or whose movement is gone, does not stop the reversal: its
        // code is listed in missingMovements for the caller, and its article's totals are left
        // alone.
        if (key.empty() || VmxGet(mm, 0, VmxOp::Find, key, key2, pk, mv) != VmxStat::Ok) {
            result.missingMovements << QString::fromStdString(old.LineCodes[e]);
            continue;
        }
        // The line's trimmed code replaces the movement's own, so the totals change on the article
        // that Register locked for this line.
        mv.ArticleCode = code;
        const int applied = ApplyStockMovementInGroup(mv, -1, false, at);
        // An article deleted since has no totals left to correct, and its movement is still
        // deleted below. Any other failure gives up the whole group.
        if (applied != VmxStat::Ok && applied != VmxStat::NotFound) return false;
        if (committed) {
            const double q = old.LineQuantities[e];
            if (!ChangeArticleTotals(code, [&](ArticleRecord& a) { a.CommittedQuantity = AddToTotal(a.CommittedQuantity, q); },
                                     at.articleRead, at.articleWrite))
                return false;
        }
        ArchiveStatus = VmxDelete(mm, pk);
        if (ArchiveStatus != VmxStat::Ok) {
            ReportArchiveError(ArchiveOp::Delete, StockMovementRecord::kArchiveNumber, kReverseArticleWriteAt);
            return false;
        }
    }
    // Deleted only after its lines are reversed, since `old` supplied the movement keys, and
    // before Register looks for a number, so that the revised document can have its own number
    // again.
    ArchiveStatus = VmxDelete(xx, revision.documentKey.toStdString());
    if (ArchiveStatus != VmxStat::Ok) {
        ReportArchiveError(ArchiveOp::Delete, DocumentRecord::kArchiveNumber, kGroupAt);
        return false;
    }
    return true;
}

// What a revision keeps of the stored document that the counter windows do
// not show: the account of a document issued by the document window, its
// destination and transport data.
void KeepStoredHeader(const DocumentRecord& old, DocumentRecord& record)
{
    record.AccountCode = old.AccountCode;
    record.DestinationNumber = old.DestinationNumber;
    record.ShipCarriageTerms = old.ShipCarriageTerms;
    record.ShipTransportBy = old.ShipTransportBy;
    record.ShipCarrierName = old.ShipCarrierName;
    record.ShipCarrierAddress = old.ShipCarrierAddress;
    record.ShipGoodsAppearance = old.ShipGoodsAppearance;
    record.ShipPackageCount = old.ShipPackageCount;
    record.ShipNetWeight = old.ShipNetWeight;
    record.ShipGrossWeight = old.ShipGrossWeight;
    record.ShipReason = old.ShipReason;
    record.ShipStartDate = old.ShipStartDate;
    record.ShipStartTime = old.ShipStartTime;
}


}  // namespace

// Goes from checks without locks, to locks, to one group of writes. Each refusal up to the group
// leaves nothing to undo. The document comes by value because the lines are filtered and given
// their VAT codes here.
CounterRegistrationResult Register(CounterDocument doc, const DocumentVatTable& vat,
                                   const std::optional<CounterRevision>& revision)
{
    CounterRegistrationResult result;
    // An early refusal gives the caller its own table back; later the refreshed one takes its
    // place, even when the registration is then refused.
    result.vat = vat;
    if (auto refused = DocumentDateRefusal(doc.dateText)) {
        result.refusal = refused->text;
        result.refusalTitle = refused->title;
        result.dateRefused = true;
        return result;
    }
    // The lines without a code are dropped; each line kept remembers its
    // place among the lines given, which a refusal names.
    std::vector<int> givenLineOf;
    {
        std::vector<CounterLine> kept;
        for (std::size_t i = 0; i < doc.lines.size(); ++i) {
            if (doc.lines[i].code.empty()) continue;
            kept.push_back(doc.lines[i]);
            givenLineOf.push_back(static_cast<int>(i) + 1);
        }
        doc.lines = std::move(kept);
    }
    // Numbers go into five-digit keys, hence the limit of 99999. These cases set a status and no
    // message.
    if (doc.number < 1 || doc.number > 99999 || doc.lines.empty() ||
        doc.lines.size() > static_cast<std::size_t>(kCounterMaxLines) || (revision && revision->documentKey.isEmpty())) {
        result.status = VmxStat::BadArgument;
        return result;
    }

    // VAT codes from the articles, each looked up in the VAT table as it
    // stands now (the window's copy may be hours old: another workstation
    // may have added, moved or re-rated a code since), totals, the record
    // and the movement values: all known, and checked, before anything is
    // locked. An article gone meanwhile is refused by name in the group
    // below; a code the table does not hold is refused here, naming its
    // line, never left out of the VAT summary.
    FillCounterVatCodes(doc.lines, false);
    // Lines that move no goods get an empty code instead of being left out, so the positions here
    // stay those of doc.lines.
    std::vector<std::string> lineVatCodes;
    for (const CounterLine& line : doc.lines)
        lineVatCodes.push_back(CounterLineMovesGoods(line) ? line.vatCode : std::string());
    DocumentVatTable table = vat;
    TakeVatCodesFromTable(table, lineVatCodes);
    result.vat = table;
    // The answer counts from 1, and 0 means that all codes were found.
    if (const int outside = FirstVatCodeOutsideTable(table, lineVatCodes)) {
        result.refusedLine = givenLineOf[static_cast<std::size_t>(outside - 1)];
        result.refusal = QStringLiteral("Il codice IVA «%1» della riga %2 non è nella tabella dei codici IVA")
                             .arg(QString::fromStdString(lineVatCodes[std::size_t(outside - 1)]).trimmed())
                             .arg(result.refusedLine);
        result.refusalTitle = QStringLiteral("Errore");
        return result;
    }
    DocumentRecord record = BuildCounterDocumentRecord(doc, table, calcola3(doc.lines, table));
    std::vector<int> lineOfElement;
    for (std::size_t i = 0; i < doc.lines.size(); ++i) lineOfElement.push_back(static_cast<int>(i) + 1);
    std::vector<PlannedLine> planned;
    // The VAT summary and the movement values at the rates of `table`,
    // checked; false with the refusal set.
    auto plan = [&]() -> bool {
        // May run a second time once the locks are held, so it rebuilds the summary and the
        // planned lines from nothing rather than adding to them.
        PutCounterVatSummary(record, table, calcola3(doc.lines, table));
        planned.clear();
        for (std::size_t i = 0; i < doc.lines.size(); ++i) {
            const CounterLine& line = doc.lines[i];
            if (!CounterLineMovesGoods(line)) continue;
            PlannedLine p;
            p.element = static_cast<int>(i) + 1;
            p.code = TrimmedArticleCode(line.code);
            // The line's amount includes VAT, but the movement is valued without it. A changed
            // rate therefore changes the stock value while the amount on the document stays the
            // same.
            p.value = NetOfVatMovementValue(line.amount, RateOfCode(table, line.vatCode));
            planned.push_back(p);
        }
        if (auto refused = DocumentFiguresRefusal(record, lineOfElement, doc.total)) {
            result.refusal = refused->text;
            result.refusalTitle = refused->title;
            return false;
        }
        // Movements are tested with the same quantity and value they will be written with, so a
        // figure that would be refused is found before any lock or write.
        for (const PlannedLine& p : planned) {
            StockMovementRecord mv;
            mv.Quantity = record.LineQuantities[p.element];
            mv.Value = p.value;
            if (auto refused = StockMovementRefusal(mv)) {
                result.refusal = *refused;
                result.refusalTitle = ValueRefusalTitle();
                return false;
            }
        }
        return true;
    };
    if (!plan()) return result;

    SharedHandleScope xx(HandleXx, &OpenXx, &CloseXx);
    SharedHandleScope ma(HandleMa, &OpenMa, &CloseMa);
    SharedHandleScope mm(HandleMm, &OpenMm, &CloseMm);
    if (!xx.ok() || !ma.ok() || !mm.ok()) {
        result.status = ArchiveStatus ? ArchiveStatus : VmxStat::BadHandle;
        return result;
    }
    // The calls that insert and apply movements take no handle as argument; the shared handles are
    // set to the ones opened here, which are also those joined in the group.
    HandleMa = ma.handle();
    HandleMm = mm.handle();

    // The articles to lock: the new lines' and, for a revision, the old
    // document's (read here for its codes; read again inside the group).
    std::vector<std::string> codes;
    // All article codes are collected first and locked in a single call, the new lines' together
    // with the old document's.
    for (const PlannedLine& p : planned) codes.push_back(p.code);
    std::string movementAccount, movementProvince;
    if (revision) {
        DocumentRecord old;
        std::string key = revision->documentKey.toStdString(), key2, pk;
        if (VmxGet(xx.handle(), 0, VmxOp::Find, key, key2, pk, old) != VmxStat::Ok ||
            !SameDocument(old, revision->number)) {
            result.refusal = QString::fromUtf8(kCounterDocumentGone);
            result.refusalTitle = QStringLiteral("Errore");
            return result;
        }
        for (int e = 1; e <= kCounterMaxLines; ++e)
            if (IsArticleLine(old.LineCodes[e])) codes.push_back(TrimmedArticleCode(old.LineCodes[e]));
        // Has to follow BuildCounterDocumentRecord, whose fixed transport values it overwrites,
        // and come before the record is written.
        KeepStoredHeader(old, record);
        movementAccount = old.AccountCode;
        if (!movementAccount.empty()) {
            // The new movements carry the stored document's account and its province. When the
            // account cannot be read the province stays empty, and the revision goes on.
            const ArchiveRead<AccountRecord> account = AccountByCode(HandlePc, QString::fromStdString(movementAccount));
            if (account.found()) movementProvince = account.record->Province;
        }
    }
    // Declared outside the group's block, so the locks object is still there when the group is
    // committed or rolled back.
    DocumentLocks locks;
    DocumentLocks::Needs needs;
    needs.movements = true;
    // A document made of text lines alone names no article and asks for no article locks.
    needs.articles = !codes.empty();
    if (!locks.LockRegistration(kIdReadAt, needs, codes)) {
        result.status = ArchiveStatus ? ArchiveStatus : VmxStat::RecordLocked;
        return result;
    }
    // The VAT codes of its lines, as of every registration naming them.
    std::vector<NamedVatCode> vatCodes = DocumentVatCodes(record, givenLineOf);
    if (!locks.LockNamed(VatCodeTexts(vatCodes), QString(), kGroupAt)) {
        result.status = ArchiveStatus ? ArchiveStatus : VmxStat::RecordLocked;
        return result;
    }
    // Under the codes' locks the table's save cannot change them: each is
    // read again, and a rate changed since the look-up above is the rate
    // the receipt is split at (its prices include VAT: the total the
    // operator saw stays). A code removed meanwhile is refused below.
    if (TakeVatCodesFromTable(table, lineVatCodes)) {
        result.vat = table;
        if (!plan()) return result;
        // The list was taken from the record as it stood before the new rates were put in, so it
        // is taken again.
        vatCodes = DocumentVatCodes(record, givenLineOf);
    }

    const QString dateKey = ConvertDateToKey(doc.dateText);
    bool written = false;
    {
        // The writes through these handles stand or fall together: until Commit succeeds, Rollback
        // takes all of them back.
        VmxGroup group({xx.handle(), ma.handle(), mm.handle(), HandlePr});
        if (group.Status() != VmxStat::Ok) {
            ArchiveStatus = result.status = group.Status();
            ReportArchiveError(ArchiveOp::Write, DocumentRecord::kArchiveNumber, kGroupAt);
            return result;
        }
        // Under the articles' locks, before the first write: an article of
        // the new lines deleted on another workstation since it was typed
        // refuses the document, nothing written.
        std::vector<std::string> newCodes;
        for (const PlannedLine& p : planned) newCodes.push_back(p.code);
        const MasterDataCheck deleted = FirstArticleDeleted(ma.handle(), newCodes);
        if (deleted.missing) {
            result.refusal = deleted.missing->message;
            result.refusalTitle = QStringLiteral("Errore");
            // newCodes follows the order of `planned`, so the index found leads to the planned
            // line, its element, and from there to the line as given. Text lines in between are
            // thus counted correctly.
            const int element = planned[deleted.missing->index].element;
            result.refusedLine = givenLineOf[static_cast<std::size_t>(element - 1)];
            return result;
        }
        if (deleted.status != VmxStat::Ok) {
            ArchiveStatus = result.status = deleted.status;
            ReportArchiveError(ArchiveOp::Read, ArticleRecord::kArchiveNumber, kArticleReadAt);
            return result;
        }
        // Tells a code that was removed, which comes back as a message, from a read that failed,
        // which leaves its status here.
        int failed = 0;
        // The rates were taken again above under the codes' locks, and the
        // window keeps the table the registration found (result.vat): the
        // next "Registra" splits the receipt at it.
        if (auto named =
                locks.NamedDeleted(vatCodes, QString(), std::string(), kGroupAt, failed, VatChangeAdvice::Recomputed)) {
            result.refusal = named->text;
            result.refusalTitle = QStringLiteral("Errore");
            result.refusedLine = named->line;
            return result;
        }
        if (failed != 0) {
            result.status = failed;
            return result;
        }
        // The order matters: the old document is undone first, which frees its number and corrects
        // the totals; then come the number, the movements that carry it, the record that holds the
        // movements' keys, and last the counter. Returning false at any step leads to the rollback
        // below.
        auto body = [&]() -> bool {
            if (revision && !ReverseLoadedDocument(xx.handle(), mm.handle(), *revision, result)) return false;

            // The number, free among the counter documents (the revised
            // document's own record is gone by now).
            const auto number = NumberAsked(xx.handle(), 0, kCounterSlot, doc.number, [](int, int) { return true; });
            if (!number) {
                result.refusal = QStringLiteral("Non ci sono numeri liberi per il documento");
                result.refusalTitle = QStringLiteral("Errore");
                return false;
            }
            result.number = *number;
            // The record was built with the number asked for; the number granted takes its place
            // here and in the movements.
            record.NumberSlot12 = FiveDigitKey(*number).toStdString();

            StockWritePositions at;
            at.articleRead = kArticleReadAt;
            at.articleWrite = kArticleWriteAt;
            for (const PlannedLine& p : planned) {
                StockMovementRecord mv;
                mv.MovementType = "sc";
                mv.MovementDate = dateKey.toStdString();
                mv.DocumentNumber = QString::number(*number).toStdString();
                mv.ArticleCode = p.code;
                // The quantity comes from the record and the value from the plan, both at the same
                // element, so the movement matches the line that is stored.
                mv.Quantity = record.LineQuantities[p.element];
                mv.Value = p.value;
                mv.ArticleCategory = ArticleCategory(p.code);
                mv.AccountCode = movementAccount;
                mv.Province = movementProvince;
                QString key;
                if (InsertStockMovementInGroup(mv, key, at) != VmxStat::Ok) return false;
                // Kept in the record before it is written: a later revision finds the movements to
                // reverse through these keys alone.
                record.LineMovementKeys[p.element] = key.toStdString();
                const int applied = ApplyStockMovementInGroup(mv, 1, true, at);
                // A code that is no article keeps its movement (reported).
                if (applied != VmxStat::Ok && applied != VmxStat::NotFound) return false;
            }

            QString id;
            // Writes the record after all movements are in, when its keys are complete; the id
            // given back becomes the key a later revision needs.
            if (!registradocumentoxx(xx.handle(), record, id)) return false;
            result.documentKey = id;
            // A revision does not raise the numbering counter; only a new document does.
            if (revision) return true;
            return RaiseNumberingCounter(QStringLiteral("co1"), *number, dateKey, kCounterReadAt, kCounterWriteAt);
        };
        if (body()) {
            ArchiveStatus = group.Commit();
            ReportArchiveError(ArchiveOp::Write, DocumentRecord::kArchiveNumber, kGroupAt);
            // Only a successful commit counts as written, whatever the steps before it returned.
            written = ArchiveStatus == VmxStat::Ok;
        }
        if (!written) {
            // A refusal already explains itself and gets no status. Otherwise a status other than
            // 0 is made sure of, so a failure is not mistaken for success.
            if (result.status == 0 && result.refusal.isEmpty())
                result.status = ArchiveStatus ? ArchiveStatus : VmxStat::BadArgument;
            group.Rollback();
        }
    }
    result.written = written;
    if (!written) {
        // These were filled in while the group was open and describe changes now undone, so the
        // caller must not see them. The refusal, the status and the VAT table stay.
        result.documentKey.clear();
        result.missingMovements.clear();
        result.number = 0;
        return result;
    }
    // The record goes back as it was stored, with the number granted and the movement keys.
    result.record = record;
    return result;
}

}  // namespace counter_document

CounterRegistrationResult RegisterCounterDocument(CounterDocument document, const DocumentVatTable& vat,
                                                  const std::optional<CounterRevision>& revision)
{
    return counter_document::Register(std::move(document), vat, revision);
}
