/*
 * These functions work out cursor moves, field values, line resets and print data for document
 * entry, all from their arguments, without touching a widget or an archive. The cursor functions
 * turn a row and a first line into an absolute line, pick the target, then convert back to a row
 * under a possibly scrolled first line. The line functions change the DocumentLine they are given
 * in place. TransportPrintValues and PreviewDocument build new values from the fields and the
 * draft, and the preview copies the draft's totals as they stand, so these must be computed
 * beforehand.
 */
#include "documents/DocumentEntryRules.h"

#include "common/Dates.h"
#include "common/VbFunctions.h"
#include "documents/DocumentKinds.h"

#include <algorithm>
#include <cmath>

CursorMove MoveAfterFilledRow(int row, int added, int firstLine)
{
    CursorMove move;
    move.firstLine = firstLine;
    const int target = row + added;
    // The target row is still on screen, so nothing scrolls: row 4 with 2 added lines goes to row
    // 6.
    if (target <= kDraftRowCount) {
        move.moved = true;
        move.row = target;
        return move;
    }
    if (firstLine >= kDraftMaxFirstRow)
        return move;
    // The line after the new ones, shown after a scroll that never passes
    // the last first line.
    const int line = std::min(LineOfRow(firstLine, row) + added, kDraftLineCount);
    move.firstLine = ClampFirstRow(firstLine + added);
    move.row = std::min(line - move.firstLine + 1, kDraftRowCount);
    move.moved = true;
    move.scrolled = true;
    return move;
}

CursorMove ContinueDescription(int row, int firstLine)
{
    CursorMove move;
    move.firstLine = firstLine;
    if (row < kDraftRowCount) {
        move.moved = true;
        move.row = row + 1;
        return move;
    }
    if (LineOfRow(firstLine, row) < kDraftMaxFirstRow) {
        move.moved = true;
        move.scrolled = true;
        move.firstLine = ClampFirstRow(firstLine + 1);
        move.row = kDraftRowCount;
    }
    return move;
}

CursorMove AfterTextLineDescription(int row, int firstLine)
{
    CursorMove move;
    move.firstLine = firstLine;
    if (row < kDraftRowCount) {
        move.moved = true;
        move.row = row + 1;
    } else if (firstLine < kDraftMaxFirstRow) {
        move.moved = true;
        move.scrolled = true;
        move.firstLine = firstLine + 1;
        move.row = kDraftRowCount;
    }
    return move;
}

LineKeyMove MoveByLineKey(LineKey key, int row, int firstLine)
{
    firstLine = ClampFirstRow(firstLine);
    LineKeyMove answer;
    answer.move.firstLine = firstLine;
    if (row < 1 || row > kDraftRowCount)
        return answer;
    const int line = LineOfRow(firstLine, row);
    int target = line;
    switch (key) {
    case LineKey::Tab:
        // Inside the rows the target stays equal to the line, which ends below as "not moved" and
        // leaves the step to the normal tab order.
        if (row == kDraftRowCount) target = line + 1;
        break;
    case LineKey::BackTab:
        if (row == 1) target = line - 1;
        // Set even when no line change follows, so callers must look at `move.moved` before using
        // it.
        answer.toAmount = true;
        break;
    case LineKey::Down: target = line + 1; break;
    case LineKey::Up: target = line - 1; break;
    case LineKey::PageDown: target = std::min(line + kDraftRowCount, kDraftLineCount); break;
    case LineKey::PageUp: target = std::max(line - kDraftRowCount, 1); break;
    }
    if (target == line || target < 1 || target > kDraftLineCount)
        return answer;
    // The least scroll that shows the line reached; PageDown and PageUp
    // scroll the rows by the page, where there is room for it.
    int first = firstLine;
    if (key == LineKey::PageDown || key == LineKey::PageUp)
        first = ClampFirstRow(firstLine + (target - line));
    if (target < first)
        first = target;
    else if (target > first + kDraftRowCount - 1)
        first = target - kDraftRowCount + 1;
    first = ClampFirstRow(first);
    answer.move.moved = true;
    answer.move.scrolled = first != firstLine;
    answer.move.firstLine = first;
    answer.move.row = target - first + 1;
    return answer;
}

std::int16_t DiscountFieldValue(const QString& text)
{
    QString t = text.trimmed();
    // Underscores and inner blanks go before the number is read, so "- 5" and "-5_" both give -5.
    t.remove(QLatin1Char('_'));
    t.remove(QLatin1Char(' '));
    const double v = Val(t);
    // Decimals are cut towards zero, and the clamp comes before the narrowing so the value fits
    // the 16-bit type.
    return static_cast<std::int16_t>(std::clamp(std::trunc(v), -99.0, 99.0));
}

QString AmountEntryWarning(const QString& code, double quantity, double price, std::int16_t discount1,
                           std::int16_t discount2, std::int16_t discount3)
{
    if (code.isEmpty())
        return QString::fromUtf8(kNoCodeMessage);
    if (code == QLatin1String("*") || code == QLatin1String("**"))
        return QString::fromUtf8(kNoAmountOnTextLineMessage);
    // A typed amount is accepted just for an article line whose quantity, price and discounts are
    // all 0. The two tests above come first, so a line without code gets the code message whatever
    // its figures.
    if (quantity != 0 || price != 0 || discount1 != 0 || discount2 != 0 || discount3 != 0)
        return QString::fromUtf8(kAmountNotAllowedMessage);
    return QString();
}

void EmptyDocumentLine(DocumentLine& line)
{
    // The movement key is dropped too, unlike in MakeTextLine.
    line = DocumentLine{};
}

void MakeTextLine(DocumentLine& line, const std::string& code)
{
    // Both values are copied out before the reset wipes them; the movement key survives along with
    // the description. `code` must not refer to this line's own Code, which the reset empties
    // before it is read.
    const std::string description = line.Description;
    const std::string movement = line.MovementKey;
    line = DocumentLine{};
    line.Code = code;
    line.Description = description;
    line.MovementKey = movement;
}

TransportValues TransportPrintValues(const TransportFields& f, bool transportPage,
                                         const TransportValues& previous)
{
    // Starting from the earlier values is what lets an unselected group keep its text, since the
    // switches below have no default assignment.
    TransportValues t = previous;
    if (!transportPage)
        return TransportValues{};
    switch (f.transportBy) {
    case 1: t.TransportBy = QStringLiteral("Mittente"); break;
    case 2: t.TransportBy = QStringLiteral("Vettore"); break;
    case 3: t.TransportBy = QStringLiteral("Destinatario"); break;
    default: break;
    }
    switch (f.carriage) {
    case 1: t.CarriageTerms = QStringLiteral("Porto franco"); break;
    case 2: t.CarriageTerms = QStringLiteral("Porto assegnato"); break;
    default: break;
    }
    auto noLeadingBlanks = [](const QString& s) {
        int i = 0;
        while (i < s.size() && s[i] == QLatin1Char(' ')) ++i;
        return s.mid(i);
    };
    t.TransportReason = f.reason;
    t.CarrierName = f.carrierName;
    t.CarrierAddress = f.carrierAddress;
    t.GoodsAppearance = f.appearance;
    t.PackageCount = noLeadingBlanks(f.packages);
    t.NetWeight = noLeadingBlanks(f.netWeight);
    t.GrossWeight = noLeadingBlanks(f.grossWeight);
    t.TransportStartDate = f.startDate;
    t.TransportStartTime = f.startTime;
    // The carrier was copied above and is removed again for every choice but 2, including when no
    // option is selected.
    if (f.transportBy != 2) {
        t.CarrierName.clear();
        t.CarrierAddress.clear();
    }
    return t;
}

DocumentRecord PreviewDocument(const DocumentDraft& draft, const std::string& accountCode,
                               const TransportFields& f, double withholdingRate)
{
    DocumentRecord r;
    const DocumentKindInfo& kind = KindInfo(draft.Kind);
    const QString date = QString::fromStdString(draft.Date);
    DateSlot(r, kind.Slot) = Std(ConvertDateToKey(date));
    // Five digits with leading zeros: 42 becomes "00042", and a number not yet typed becomes
    // "00000".
    NumberSlot(r, kind.Slot) = Std(Format(static_cast<long long>(draft.Number), QStringLiteral("00000")));
    r.InvoiceKind = draft.Kind == DocumentKind::AccompanyingInvoice ? 1 : 0;
    r.AccountCode = accountCode;
    r.CashDiscountPercent = draft.CashDiscountPercent;
    r.NoteLine = draft.NoteLine;
    r.GoodsAmountTotal = draft.Totals.GoodsTotal;
    r.DestinationNumber = draft.DestinationNumber;
    r.WithholdingTaxAmount = draft.Totals.WithholdingAmount.ToDouble();
    r.WithholdingTaxRate = withholdingRate;

    if (f.transportBy >= 1 && f.transportBy <= 3)
        r.ShipTransportBy = static_cast<std::int16_t>(f.transportBy);
    if (f.carriage >= 1 && f.carriage <= 2)
        r.ShipCarriageTerms = static_cast<std::int16_t>(f.carriage);
    if (f.transportBy == 2) {
        r.ShipCarrierName = Std(f.carrierName);
        r.ShipCarrierAddress = Std(f.carrierAddress);
    }
    r.ShipGoodsAppearance = Std(f.appearance);
    // The count comes from the draft's number, not from the field text, and is held to the 16-bit
    // range before the cast.
    r.ShipPackageCount = static_cast<std::int16_t>(std::clamp(std::nearbyint(draft.PackageCount), -32768.0, 32767.0));
    r.ShipNetWeight = draft.NetWeight;
    r.ShipGrossWeight = draft.GrossWeight;
    r.ShipReason = Std(f.reason);
    const QString start = f.startDate.isEmpty() ? QStringLiteral("__/__/____") : f.startDate;
    r.ShipStartDate = Std(ConvertDateToKey(start));
    r.ShipStartTime = Std(f.startTime);

    int k = 0;
    for (int i = 1; i <= kDraftLineCount; ++i) {
        const DocumentLine& line = draft.Lines[size_t(i)];
        if (!line.InUse())
            continue;
        ++k;
        r.LineCodes[size_t(k)] = line.Code;
        r.LineDescriptions[size_t(k)] = line.Description;
        r.LineQuantities[size_t(k)] = line.Quantity;
        r.LinePrices[size_t(k)] = line.Price;
        r.LineDiscounts1[size_t(k)] = line.Discount1;
        r.LineDiscounts2[size_t(k)] = line.Discount2;
        r.LineDiscounts3[size_t(k)] = line.Discount3;
        r.LineAmounts[size_t(k)] = line.Amount;
        r.LineVatCodes[size_t(k)] = line.VatCode;
        r.LineMovementKeys[size_t(k)] = line.MovementKey;
    }
    for (int n = 0; n < kVatSlots; ++n) {
        r.VatSummaryCodes[size_t(n)] = draft.VatTable.CodeOfSlot[size_t(n)];
        r.VatSummaryRates[size_t(n)] = draft.VatTable.RateOfSlot[size_t(n)].ToDouble();
        r.VatSummaryTaxable[size_t(n)] = draft.Totals.SlotTaxable[size_t(n)].ToDouble();
        r.VatSummaryVat[size_t(n)] = draft.Totals.SlotVat[size_t(n)].ToDouble();
    }
    return r;
}
