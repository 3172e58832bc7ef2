/*
 * Reads one stored document and turns it into the strings the read-only windows put on screen.
 * FindStoredDocument copies the record out of `xx` and closes its handle before it returns, so the
 * formatting functions work from that copy alone. Line texts are built from fixed-width columns,
 * where a zero value becomes blanks so that the columns after it stay in place. Totals are added
 * up as Currency before they are formatted.
 */
#include "documents/DocumentViewText.h"

#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "common/Currency.h"
#include "common/Dates.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"

#include <string>

namespace {

// Position of the read-only document windows' open of `xx`.
constexpr int kViewOpenPosition = 37;

// `text` in a column of `width`: cut to its leftmost characters, then padded
// with blanks on the right (left-aligned) or on the left (right-aligned).
QString ViewColumn(const QString& text, int width, bool right)
{
    const QString cut = text.left(width);
    return right ? cut.rightJustified(width, QLatin1Char(' ')) : cut.leftJustified(width, QLatin1Char(' '));
}

// Positive values get an explicit plus: 5 gives "+5", -5 gives "-5", and 0 leaves the column
// blank.
QString ViewDiscount(std::int16_t value)
{
    if (value == 0) return QString();
    const QString digits = QString::number(value);  // "-5" keeps its own sign
    return value > 0 ? QLatin1Char('+') + digits : digits;
}

// Each decimal beyond two takes one place from the integer part, so the masks all have 12
// characters, the width of the price column. Zero to two decimals share one mask; above five there
// is none, and DocumentLineText leaves the price blank.
QString ViewPriceMask(int decimals)
{
    switch (decimals) {
    case 3: return QStringLiteral("#######0.000");
    case 4: return QStringLiteral("######0.0000");
    case 5: return QStringLiteral("#####0.00000");
    default: return decimals <= 2 ? QStringLiteral("########0.00") : QString();
    }
}

QString ViewTotalText(Currency value)
{
    return Format(value, QStringLiteral("##,###,###,##0.00"));
}

// Handed out by reference for a slot outside 1..12, so it must outlive the call that returns it.
const std::string kViewNoSlot;

}  // namespace

std::optional<StoredDocument> FindStoredDocument(int keyField, const QString& key, int* status)
{
    VmxHandle handle = 0;
    OpenArchive(handle, DocumentRecord::kSuffix, kViewOpenPosition);
    // An open that leaves no handle and no status is told as 13, so the caller does not get status
    // 0 with an empty result.
    if (ArchiveStatus != 0 || handle == 0) {
        if (status) *status = ArchiveStatus ? ArchiveStatus : 13;
        return std::nullopt;
    }
    std::string k = key.toStdString(), k2, primaryKey;
    StoredDocument found;
    const int read = VmxGet(handle, keyField, VmxOp::Find, k, k2, primaryKey, found.record);
    VmxClose(handle);
    ArchiveStatus = read;
    if (status) *status = read;
    if (read != 0) return std::nullopt;
    // The search may have gone by a number slot, so the id comes from the primary key of the read,
    // not from `key`.
    found.id = QString::fromStdString(primaryKey);
    return found;
}

QString TypedNumberKey(const QString& typed)
{
    return Format(static_cast<long long>(Val(typed)), QStringLiteral("00000"));
}

QString DocumentLineHeader()
{
    return QStringLiteral("Codice         Descrizione                    Quantità      Prezzo    -/+          Importo");
}

QString DocumentLineText(const DocumentRecord& doc, int index, int unitPriceDecimals)
{
    if (index < 1 || index >= DocumentRecord::kLineCount) return QString();
    const auto i = size_t(index);
    const double quantity = doc.LineQuantities[i];
    const double price = doc.LinePrices[i];
    const double amount = doc.LineAmounts[i];
    const QString priceMask = ViewPriceMask(unitPriceDecimals);
    // The columns add up to 14 + 31 + 9 + 12 + 1 + 3 x 3 + 14 = 90 characters; changing a width
    // means changing DocumentLineHeader too.
    QString line;
    line += ViewColumn(QString::fromStdString(doc.LineCodes[i]), 14, false);
    line += ViewColumn(QString::fromStdString(doc.LineDescriptions[i]), 31, false);
    line += ViewColumn(quantity == 0 ? QString() : Format(quantity, QStringLiteral("#####0.00")), 9, true);
    line += ViewColumn(price == 0 || priceMask.isEmpty() ? QString() : Format(price, priceMask), 12, true);
    line += QLatin1Char(' ');
    line += ViewColumn(ViewDiscount(doc.LineDiscounts1[i]), 3, true);
    line += ViewColumn(ViewDiscount(doc.LineDiscounts2[i]), 3, true);
    line += ViewColumn(ViewDiscount(doc.LineDiscounts3[i]), 3, true);
    line += ViewColumn(amount == 0 ? QString() : Format(amount, QStringLiteral("##########0.00")), 14, true);
    return line;
}

QStringList DocumentListLines(const DocumentRecord& doc, int unitPriceDecimals)
{
    QStringList lines;
    for (int index = 1; index < DocumentRecord::kLineCount; ++index)
        if (!doc.LineCodes[size_t(index)].empty()) lines << DocumentLineText(doc, index, unitPriceDecimals);
    return lines;
}

DocumentViewTotals ViewTotalsOf(const DocumentRecord& doc)
{
    Currency taxable, vat, exempt;
    for (int slot = 0; slot < DocumentRecord::kVatSlotCount; ++slot) {
        const Currency t = Currency::FromDouble(doc.VatSummaryTaxable[size_t(slot)]);
        const Currency v = Currency::FromDouble(doc.VatSummaryVat[size_t(slot)]);
        // A slot without VAT counts as exempt: it stays out of the taxable figure but enters the
        // total. Slots of 100 + 22 and 50 + 0 show taxable 100, VAT 22 and, before withholding,
        // total 172.
        vat += v;
        if (v.IsZero())
            exempt += t;
        else
            taxable += t;
    }
    const Currency withholding = Currency::FromDouble(doc.WithholdingTaxAmount);
    DocumentViewTotals totals;
    totals.goods = Format(doc.GoodsAmountTotal, QStringLiteral("##,###,###,###0.00"));
    // Percent x goods / 100 with all its decimals, rounded once to the cent
    // (half away from zero, as the format rounds): the goods total has four
    // decimals at most, so goods x percent in ten-thousandths is exact.
    const long long millionths = Currency::FromDouble(doc.GoodsAmountTotal).raw() * doc.CashDiscountPercent;
    // One cent is 10000 of these units. For 1234.50 at 3%, 12345000 x 3 = 37035000 gives 3703
    // cents and a rest of 5000, so 37.04. Division truncates toward zero, so a negative total
    // leaves a negative rest and needs the second branch.
    long long cents = millionths / 10000;
    const long long rest = millionths % 10000;
    if (rest >= 5000) ++cents;
    else if (rest <= -5000) --cents;
    const Currency cash = Currency::FromCents(cents);
    totals.cashDiscount = ViewTotalText(cash);
    totals.taxable = ViewTotalText(taxable);
    totals.vat = ViewTotalText(vat);
    // The cash discount is not subtracted here. The withholding is, whatever the flag says: the
    // flag only decides whether the amount is shown.
    totals.total = ViewTotalText(vat + taxable + exempt - withholding);
    totals.withholding = ViewTotalText(withholding);
    totals.withholdingShown = doc.WithholdingFlag == 1;
    return totals;
}

DocumentTransportTexts TransportTextsOf(const DocumentRecord& doc)
{
    DocumentTransportTexts t;
    if (doc.ShipCarriageTerms == 1) t.carriage = QStringLiteral("Franco");
    else if (doc.ShipCarriageTerms == 2) t.carriage = QStringLiteral("Assegnato");
    if (doc.ShipTransportBy == 1) t.transportBy = QStringLiteral("Mittente");
    else if (doc.ShipTransportBy == 2) t.transportBy = QStringLiteral("Vettore");
    else if (doc.ShipTransportBy == 3) t.transportBy = QStringLiteral("Destinatario");
    if (doc.ShipTransportBy == 2) t.carrier = QString::fromStdString(doc.ShipCarrierName);
    t.packages = Format(doc.ShipPackageCount, QStringLiteral("####"));
    // The weight is judged after formatting, so one that rounds to zero, such as 0.04, is left
    // blank as well.
    const auto weight = [](double w) {
        const QString text = Format(w, QStringLiteral("#,##0.0"));
        return text == QLatin1String("0,0") ? QString() : text;
    };
    t.netWeight = weight(doc.ShipNetWeight);
    t.grossWeight = weight(doc.ShipGrossWeight);
    const QString date = ConvertDigitsToDate(ConvertKeyToDigits(QString::fromStdString(doc.ShipStartDate)));
    if (date != QLatin1String("//") && date != QLatin1String("__/__/____") && date != QLatin1String("__/__/__"))
        t.date = date;
    const QString time = QString::fromStdString(doc.ShipStartTime);
    if (time != QLatin1String("__.__")) t.time = time;
    return t;
}

const std::string& NumberSlotOf(const DocumentRecord& doc, int slot)
{
    return slot >= 1 && slot <= 12 ? NumberSlotRef(const_cast<DocumentRecord&>(doc), slot) : kViewNoSlot;
}

const std::string& DateSlotOf(const DocumentRecord& doc, int slot)
{
    return slot >= 1 && slot <= 12 ? DateSlotRef(const_cast<DocumentRecord&>(doc), slot) : kViewNoSlot;
}

std::string& NumberSlotRef(DocumentRecord& doc, int slot)
{
    std::string* const fields[12] = {&doc.NumberSlot1, &doc.NumberSlot2, &doc.NumberSlot3, &doc.NumberSlot4,
                            &doc.NumberSlot5, &doc.NumberSlot6, &doc.NumberSlot7, &doc.NumberSlot8,
                            &doc.NumberSlot9, &doc.NumberSlot10, &doc.NumberSlot11, &doc.NumberSlot12};
    // A slot outside 1..12 lands on slot 1 instead of past the table, so a caller that writes
    // through the reference must check the slot first, as NumberSlotOf does before reading.
    return *fields[slot >= 1 && slot <= 12 ? slot - 1 : 0];
}

std::string& DateSlotRef(DocumentRecord& doc, int slot)
{
    std::string* const fields[12] = {&doc.DateSlot1, &doc.DateSlot2, &doc.DateSlot3, &doc.DateSlot4,
                            &doc.DateSlot5, &doc.DateSlot6, &doc.DateSlot7, &doc.DateSlot8,
                            &doc.DateSlot9, &doc.DateSlot10, &doc.DateSlot11, &doc.DateSlot12};
    return *fields[slot >= 1 && slot <= 12 ? slot - 1 : 0];
}

QString SlotDateText(const DocumentRecord& doc, int slot)
{
    return ConvertDigitsToDate(ConvertKeyToDigits(QString::fromStdString(DateSlotOf(doc, slot))));
}

QString AccountCaptionOfKind(const QString& kind)
{
    if (kind == QLatin1String("f")) return QStringLiteral("Fornitore:");
    if (kind == QLatin1String("ag")) return QStringLiteral("Agente:");
    return QStringLiteral("Cliente:");
}
