/*
 * Decides whether a typed draft may be stored and, for a new document, turns it into the archive
 * record and passes it on to registration. The checks are small functions that return a refusal or
 * nullopt, and the two public checks chain them, so the first refusal found is the one the
 * operator gets. RegisterDocument runs the check, then builds the record, then calls
 * RegisterPreparedDocument; BuildDocumentRecord itself checks nothing and relies on that order.
 * Draft lines and record lines both count from 1, while the VAT summary slots count from 0.
 */
#include "documents/DocumentDraft.h"
#include "archive/ArchiveReads.h"
#include "documents/DocumentRegistration.h"

#include "archive/Archives.h"
#include "archive/Counters.h"
#include "common/Dates.h"
#include "common/RunState.h"

#include <algorithm>
#include <cmath>

namespace {

// Shared by the line, number and content checks. The focus keeps its default, so a caller that
// wants the cursor in a certain field sets it afterwards, as CheckDocumentDraft does for the
// number.
DocumentRefusal LineRefusal(const QString& text)
{
    DocumentRefusal r;
    r.text = text;
    r.title = QStringLiteral("Errore");
    return r;
}

// Looks the name up in the archive at the moment of the check rather than relying on what the
// window accepted earlier. An internal unload needs no account and passes before the read. The
// title is used only for the message about a missing account.
std::optional<DocumentRefusal> AccountRefusal(const DocumentDraft& draft, const QString& title)
{
    if (draft.Kind == DocumentKind::InternalUnload) return std::nullopt;
    const QString name = QString::fromStdString(draft.AccountName);
    const ArchiveRead<AccountRecord> read = AccountByName(HandlePc, name);
    if (read.found()) return std::nullopt;
    // A name the account field took (its check holds a name the chart lacks)
    // that is gone now: deleted on another workstation since it was typed.
    if (!name.trimmed().isEmpty() && read.status == VmxStat::NotFound)
        return DocumentAccountDeleted(name, KindInfo(draft.Kind).Party == DocumentParty::Supplier ? "f" : "c");
    // Reached by a blank name, and by a read that failed with a status other than NotFound: only
    // NotFound shows that the account is gone.
    DocumentRefusal r;
    r.text = QStringLiteral("Non è stato inserito il cliente/fornitore");
    r.title = title;
    r.focus = DocumentRefusal::Focus::Account;
    return r;
}

// The window's check of the date (its message shown), then the rule of a
// date that may be stored, for the date and the transport start date.
std::optional<DocumentRefusal> DateRefusal(const DocumentDraft& draft)
{
    const QString date = QString::fromStdString(draft.Date);
    // The check has already shown its own message, so shown tells the caller that only the focus
    // is left to handle.
    if (!CheckDateInYear(date)) {
        DocumentRefusal r;
        r.shown = true;
        r.focus = DocumentRefusal::Focus::Date;
        return r;
    }
    if (auto r = DocumentDateRefusal(date)) return r;
    // The document date is checked as typed, but this rule takes the key form, hence the
    // conversion first.
    return TransportDateRefusal(ConvertDateToKey(QString::fromStdString(draft.TransportStartDate)));
}

// Stops at the first line that breaks a rule, and tests the rules in a fixed order within the
// line. A coded line with price 10 and quantity 0 is refused for its quantity; one with quantity
// 2, price 0 and a discount of 5 is refused for its price. Quantity 2 with price 0 and no discount
// passes, so goods can be listed without a price.
std::optional<DocumentRefusal> LinesRefusal(const DocumentDraft& draft)
{
    for (int i = 1; i <= kDraftLineCount; ++i) {
        const DocumentLine& l = draft.Lines[i];
        const bool discounts = l.Discount1 != 0 || l.Discount2 != 0 || l.Discount3 != 0;
        const bool figures = l.Quantity != 0 || l.Price != 0 || discounts || l.Amount != 0;
        const QString n = QString::number(i);
        if (l.Code.empty() && (!l.Description.empty() || figures))
            return LineRefusal(QStringLiteral("Non è stato inserito il codice nella riga ") + n);
        // Comes before the quantity and price rules, so a text line carrying figures gets the
        // message about its code and not one asking for more figures.
        if (l.IsTextLine() && figures)
            return LineRefusal(
                QStringLiteral("Non è possibile inserire quantità, prezzo,sconti con il codice * o ** (riga ") + n +
                QStringLiteral(")"));
        if (l.Price != 0 && l.Quantity == 0)
            return LineRefusal(QStringLiteral("Non è stato inserita la quantità nella riga ") + n);
        if (l.Price == 0 && discounts)
            return LineRefusal(QStringLiteral("Non è stato inserito il prezzo nella riga ") + n);
    }
    return std::nullopt;
}

// At least one code, and an invoice or credit note of a total above zero.
std::optional<DocumentRefusal> ContentRefusal(const DocumentDraft& draft)
{
    bool anyCode = false;
    for (int i = 1; i <= kDraftLineCount; ++i) anyCode = anyCode || draft.Lines[i].InUse();
    if (!anyCode) return LineRefusal(QStringLiteral("Non è stato inserito nessun codice"));
    // A line whose VAT code the window's table does not know has no rate:
    // the totals cannot be computed, and the operator is told which.
    for (int i = 1; i <= kDraftLineCount; ++i) {
        const DocumentLine& l = draft.Lines[i];
        if (!l.InUse() || l.IsTextLine() || l.VatCode.empty()) continue;
        // The comparison uses the exact spelling, spaces included; the trim below serves only the
        // message.
        if (std::find(draft.VatTable.CodeOfSlot.begin(), draft.VatTable.CodeOfSlot.end(), l.VatCode) ==
            draft.VatTable.CodeOfSlot.end())
            return LineRefusal(QStringLiteral("Il codice IVA «%1» della riga %2 non è nella tabella dei codici IVA: il "
                                              "totale del documento non può essere calcolato")
                                   .arg(QString::fromStdString(l.VatCode).trimmed())
                                   .arg(i));
    }
    // SalesVat is set for the accompanying invoice, the deferred invoice and the credit note, so a
    // zero total stays acceptable on the other kinds.
    if (KindInfo(draft.Kind).SalesVat && draft.Totals.DocumentTotal == 0) return DocumentRefusal{};  // a beep alone
    return std::nullopt;
}

}  // namespace

// The check for a new document. The order fixes which message appears when several things are
// wrong: account, date, lines, number, then content.
std::optional<DocumentRefusal> CheckDocumentDraft(const DocumentDraft& draft)
{
    if (auto r = AccountRefusal(draft, QString())) return r;
    if (auto r = DateRefusal(draft)) return r;
    if (auto r = LinesRefusal(draft)) return r;
    if (draft.Number == 0) {
        DocumentRefusal r = LineRefusal(QStringLiteral("Non è stato inserito il numero del documento"));
        r.focus = DocumentRefusal::Focus::Number;
        return r;
    }
    return ContentRefusal(draft);
}

// The check for a revised document. It differs from the one for a new document in three ways: date
// and lines are tested before the account, the account message carries a title, and the number is
// not tested.
std::optional<DocumentRefusal> CheckRevisedDocumentDraft(const DocumentDraft& draft)
{
    if (auto r = DateRefusal(draft)) return r;
    if (auto r = LinesRefusal(draft)) return r;
    if (auto r = AccountRefusal(draft, QStringLiteral("Errore"))) return r;
    return ContentRefusal(draft);
}

DocumentRecord BuildDocumentRecord(const DocumentDraft& draft, const QString& accountCode, double withholdingRate)
{
    const DocumentKindInfo& info = KindInfo(draft.Kind);
    DocumentRecord r;
    // Only the slot pair of the draft's own kind is filled. A delivery note, for instance, writes
    // NumberSlot4 and DateSlot4 and leaves the other slots as the new record has them.
    NumberSlot(r, info.Slot) = FiveDigitKey(draft.Number).toStdString();
    DateSlot(r, info.Slot) = ConvertDateToKey(QString::fromStdString(draft.Date)).toStdString();
    // Accompanying and deferred invoices share slot 6, so this mark is what tells them apart in
    // the record.
    r.InvoiceKind = draft.Kind == DocumentKind::AccompanyingInvoice ? 1 : 0;
    r.AccountCode = accountCode.toStdString();
    r.SpareMark = "      ";
    r.CashDiscountPercent = draft.CashDiscountPercent;
    int n = 0;
    for (int i = 1; i <= kDraftLineCount; ++i) {
        const DocumentLine& l = draft.Lines[i];
        if (!l.InUse()) continue;
        ++n;
        r.LineCodes[n] = l.Code;
        r.LineDescriptions[n] = l.Description;
        r.LineQuantities[n] = l.Quantity;
        r.LinePrices[n] = l.Price;
        r.LineDiscounts1[n] = l.Discount1;
        r.LineDiscounts2[n] = l.Discount2;
        r.LineDiscounts3[n] = l.Discount3;
        r.LineAmounts[n] = l.Amount;
        r.LineVatCodes[n] = l.VatCode;
        // Only the movement the registration writes for the line goes here:
        // a key left over in the window would point at another document's.
        r.LineMovementKeys[n].clear();
    }
    r.GoodsAmountTotal = draft.Totals.GoodsTotal;
    r.DestinationNumber = draft.DestinationNumber;
    // Empty slots are copied too, which keeps code, rate, taxable amount and VAT of one code at
    // the same index.
    for (int s = 0; s < kVatSlots; ++s) {
        r.VatSummaryCodes[s] = draft.VatTable.CodeOfSlot[s];
        r.VatSummaryRates[s] = draft.VatTable.RateOfSlot[s].ToDouble();
        r.VatSummaryTaxable[s] = draft.Totals.SlotTaxable[s].ToDouble();
        r.VatSummaryVat[s] = draft.Totals.SlotVat[s].ToDouble();
    }
    r.NoteLine = draft.NoteLine;
    r.ShipCarriageTerms = draft.CarriageTerms;
    r.ShipTransportBy = draft.TransportBy;
    // Carrier details typed before the operator chose another means of transport stay out of the
    // record.
    if (draft.TransportBy == 2) {
        r.ShipCarrierName = draft.CarrierName;
        r.ShipCarrierAddress = draft.CarrierAddress;
    }
    r.ShipGoodsAppearance = draft.GoodsAppearance;
    // Halves round away from zero, so 2.5 becomes 3. The field has 16 bits, so the count must not
    // exceed 32767.
    r.ShipPackageCount = static_cast<std::int16_t>(std::lround(draft.PackageCount));
    r.ShipNetWeight = draft.NetWeight;
    r.ShipGrossWeight = draft.GrossWeight;
    r.ShipReason = draft.TransportReason;
    r.ShipStartDate = ConvertDateToKey(QString::fromStdString(draft.TransportStartDate)).toStdString();
    r.ShipStartTime = draft.TransportStartTime;
    r.CounterDocumentTotal = draft.Kind == DocumentKind::InternalUnload ? draft.Totals.DocumentTotal : 0.0;
    if (draft.Withholding) {
        // HasWithholding compares with exactly 1, so no other non-zero value would do here.
        r.WithholdingFlag = 1.0;
        r.WithholdingTaxRate = withholdingRate;
        r.WithholdingTaxAmount = draft.Totals.WithholdingAmount.ToDouble();
    }
    return r;
}

// A refused draft returns before anything is prepared, with only the refusal set in the result.
DocumentRegistrationResult RegisterDocument(const DocumentDraft& draft, const NextFreeNumberQuestion& askNextFree)
{
    if (auto refusal = CheckDocumentDraft(draft)) {
        DocumentRegistrationResult result;
        result.refusal = refusal;
        return result;
    }
    const DocumentKindInfo& info = KindInfo(draft.Kind);
    PreparedDocument doc;
    doc.kind = QString::fromLatin1(info.Code);
    doc.number = draft.Number;
    doc.dateText = QString::fromStdString(draft.Date);
    doc.accountName = QString::fromStdString(draft.AccountName);
    doc.documentTotal = draft.Totals.DocumentTotal;
    // The previous-year box counts for a credit note alone; a mark left set on another kind is
    // ignored.
    doc.earlierYear = draft.Kind == DocumentKind::CreditNote && draft.CreditNotePreviousYear;
    // The account code is passed empty; the account travels as the name set above.
    doc.record = BuildDocumentRecord(draft, QString(), draft.WithholdingRate);
    for (int i = 1; i <= kDraftLineCount; ++i)
        if (draft.Lines[i].InUse()) doc.lineOfElement.push_back(i);
    return RegisterPreparedDocument(std::move(doc), askNextFree);
}
