#include "documents/SummaryInvoice.h"

#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "archive/Counters.h"
#include "archive/DueDates.h"
#include "archive/ErrorReport.h"
#include "common/Dates.h"
#include "common/RunState.h"
#include "common/ValueLimits.h"
#include "common/VbFunctions.h"
#include "documents/DocumentComputations.h"
#include "documents/DocumentKinds.h"
#include "documents/DocumentLineTools.h"
#include "documents/DocumentNumbering.h"
#include "documents/DocumentPosting.h"
#include "documents/DocumentWalk.h"
#include "entries/EntryWrite.h"

#include <algorithm>
#include <set>

const char* const kSummaryInvoiceTooManyLines =
    "La fattura riepilogativa supera il  numero massimo di righe consentito";
const char* const kSummaryInvoiceZeroTotal = "Il totale fattura è uguale a zero";
const char* const kSummaryInvoiceNotesTaken =
    "I documenti di trasporto del cliente sono stati nel frattempo fatturati con un'altra registrazione";

namespace summary_invoice {
namespace {

// Report positions of the summary invoice.
constexpr int kListAccountReadAt = 1667;
constexpr int kAccountReadAt = 1250;
constexpr int kIdReadAt = 1610;
constexpr int kIdWriteAt = 1611;
constexpr int kInvoiceInsertAt = 84;
constexpr int kCounterReadAt = 1661;
constexpr int kCounterWriteAt = 1662;
constexpr int kNoteReadAt = 1690;
constexpr int kNoteWriteAt = 1691;
constexpr int kGroupAt = 1692;

// The number of a slot as the header line writes it: "00012" gives "12".
QString HeaderNumber(const std::string& slot)
{
    bool ok = false;
    const long long n = QString::fromStdString(slot).trimmed().toLongLong(&ok);
    return ok ? QString::number(n) : QString::fromStdString(slot).trimmed();
}

DocumentRefusal Refusal(const QString& text, const QString& title = QString())
{
    DocumentRefusal r;
    r.text = text;
    r.title = title;
    return r;
}

// The note `id` read again on the open `xx`, when it is still one to invoice
// for `accountCode` up to `dateKey`.
std::optional<DocumentRecord> NoteStillOpen(VmxHandle xx, const QString& id, const std::string& accountCode,
                                            const std::string& dateKey)
{
    std::string key = id.toStdString(), key2, pk;
    DocumentRecord note;
    ArchiveStatus = VmxGet(xx, 0, VmxOp::Find, key, key2, pk, note);
    if (ArchiveStatus == VmxStat::NotFound) {
        ArchiveStatus = VmxStat::Ok;
        return std::nullopt;
    }
    ReportArchiveError(ArchiveOp::Read, DocumentRecord::kArchiveNumber, kNoteReadAt);
    if (ArchiveStatus != VmxStat::Ok) return std::nullopt;
    if (!IsUninvoicedDeliveryNote(note) || note.AccountCode != accountCode || note.DateSlot4 > dateKey)
        return std::nullopt;
    return note;
}

}  // namespace
}  // namespace summary_invoice

bool IsUninvoicedDeliveryNote(const DocumentRecord& record)
{
    return !record.NumberSlot4.empty() && record.NumberSlot6.empty();
}

QStringList UninvoicedCustomerNames()
{
    QStringList names;
    SharedHandleScope xx(HandleXx, &OpenXx, &CloseXx);
    if (!xx.ok()) return names;
    // The delivery notes through the key of their number (the documents of
    // other kinds are never read), decoded only in their numbers and
    // account, then taken in the order of the account key. One account's
    // notes come together and its record is read once for all of them; a
    // read that failed is reported again for each note, as it was met.
    struct Note {
        std::string order;  // of the account, then the id
        std::string id;
        std::string code;
    };
    std::vector<Note> notes;
    {
        static const DocumentFieldSet kNoteFields{&DocumentRecord::NumberSlot4, &DocumentRecord::NumberSlot6, &DocumentRecord::AccountCode};
        DocumentScan scan(xx.handle(), 4, FirstNonEmptyKey());
        while (scan.Next(kListRun, kNoteFields, [&](const std::string& id, const DocumentRecord& d, VmxRecordBytes&) {
            if (IsUninvoicedDeliveryNote(d)) notes.push_back({VmxSortKey(d.AccountCode), id, d.AccountCode});
            return true;
        })) {
        }
    }
    std::sort(notes.begin(), notes.end(),
              [](const Note& a, const Note& b) { return a.order != b.order ? a.order < b.order : a.id < b.id; });
    std::optional<std::string> lastCode;
    ArchiveRead<AccountRecord> account;
    std::set<QString> seen;
    for (const Note& note : notes) {
        if (lastCode != note.code) {
            account = AccountByCode(HandlePc, QString::fromStdString(note.code));
            lastCode = note.code;
        }
        ArchiveStatus = account.status;
        ReportArchiveError(ArchiveOp::Read, AccountRecord::kArchiveNumber, summary_invoice::kListAccountReadAt);
        if (!account.found()) continue;
        const QString name = QString::fromStdString(account.record->AccountName);
        if (seen.insert(name).second) names << name;
    }
    return names;
}

std::vector<SummaryInvoiceNote> CollectCustomerNotes(const QString& accountCode, const QString& dateKey)
{
    std::vector<SummaryInvoiceNote> notes;
    if (accountCode.isEmpty()) return notes;
    SharedHandleScope xx(HandleXx, &OpenXx, &CloseXx);
    if (!xx.ok()) return notes;
    const std::string code = accountCode.toStdString();
    const std::string last = dateKey.toStdString();
    // The customer's documents through key 26 from its code, in id order
    // (the order of the records of one key value); a note's bytes are taken
    // whole only once its numbers and date say it is one to gather, and
    // decoded after the walk straight into its place in the list (a record
    // moved as the list grows costs as much as its decoding).
    static const DocumentFieldSet kNoteFields = DocumentFieldSet{&DocumentRecord::AccountCode}.AddRange(&DocumentRecord::NumberSlot1, &DocumentRecord::DateSlot12);
    static const DocumentFieldSet kWhole = DocumentFieldSet::Whole();
    std::vector<std::pair<std::string, std::string>> found;  // id, encoded record
    DocumentScan scan(xx.handle(), 26, code);
    while (scan.Next(kListRun, kNoteFields, [&](const std::string& id, const DocumentRecord& d, VmxRecordBytes& bytes) {
        if (d.AccountCode != code) return false;
        if (!IsUninvoicedDeliveryNote(d) || d.DateSlot4 > last) return true;
        std::string whole(bytes.Size(), '\0');
        if (!whole.empty() && !bytes.Read(0, whole.size(), whole.data())) return false;
        found.emplace_back(id, std::move(whole));
        return true;
    })) {
    }
    // A record that does not follow the layout ends the list there, as the
    // walk would have ended at it.
    notes.resize(found.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        notes[i].id = QString::fromStdString(found[i].first);
        if (!DecodeDocumentFields(std::string_view(found[i].second), kWhole, notes[i].record)) {
            notes.resize(i);
            break;
        }
    }
    return notes;
}

SummaryInvoiceLines SummaryInvoiceLinesOf(const std::vector<SummaryInvoiceNote>& notes)
{
    SummaryInvoiceLines out;
    for (const SummaryInvoiceNote& note : notes) {
        if (int(out.lines.size()) + 1 > kSummaryInvoiceLineCount) {
            out.tooManyLines = true;
            return out;
        }
        DocumentLine header;
        header.Code = "**";
        header.Description = (QStringLiteral("Documento ") + summary_invoice::HeaderNumber(note.record.NumberSlot4) +
                              QStringLiteral(" del ") + ConvertKeyToDate(QString::fromStdString(note.record.DateSlot4)))
                                 .toStdString();
        out.lines.push_back(header);
        const DocumentRecord& r = note.record;
        for (int e = 1; e < DocumentRecord::kLineCount; ++e) {
            if (r.LineCodes[e].empty() || r.LineCodes[e] == "*") continue;
            DocumentLine l;
            l.Code = r.LineCodes[e];
            l.Description = r.LineDescriptions[e];
            l.Quantity = r.LineQuantities[e];
            l.Price = r.LinePrices[e];
            l.Discount1 = r.LineDiscounts1[e];
            l.Discount2 = r.LineDiscounts2[e];
            l.Discount3 = r.LineDiscounts3[e];
            l.Amount = r.LineAmounts[e];
            l.VatCode = r.LineVatCodes[e];
            out.lines.push_back(l);
            if (int(out.lines.size()) >= kSummaryInvoiceLineCount - 1) {
                out.tooManyLines = true;
                return out;
            }
        }
    }
    return out;
}

DocumentTotals ComputeSummaryTotals(const std::vector<DocumentLine>& lines, const DocumentVatTable& vat,
                                    int cashDiscountPercent)
{
    DocumentTotals totals;
    double goods = 0;
    for (const DocumentLine& l : lines) goods = goods + l.Amount;
    ComputeTotalsOfLines(lines, vat, cashDiscountPercent, false, 0, totals);
    totals.GoodsTotal = goods;
    return totals;
}

DocumentRecord BuildSummaryInvoiceRecord(const std::vector<DocumentLine>& lines, const DocumentVatTable& vat,
                                         const DocumentTotals& totals, int cashDiscountPercent)
{
    DocumentRecord r;
    r.InvoiceKind = 2;
    r.CashDiscountPercent = static_cast<std::int16_t>(cashDiscountPercent);
    int e = 0;
    for (const DocumentLine& l : lines) {
        if (l.Code.empty() || ++e >= DocumentRecord::kLineCount) continue;
        r.LineCodes[e] = l.Code;
        r.LineDescriptions[e] = l.Description;
        r.LineQuantities[e] = l.Quantity;
        r.LinePrices[e] = l.Price;
        r.LineDiscounts1[e] = l.Discount1;
        r.LineDiscounts2[e] = l.Discount2;
        r.LineDiscounts3[e] = l.Discount3;
        r.LineAmounts[e] = l.Amount;
        r.LineVatCodes[e] = l.VatCode;
    }
    r.GoodsAmountTotal = totals.GoodsTotal;
    for (int s = 0; s < kVatSlots; ++s) {
        r.VatSummaryCodes[s] = vat.CodeOfSlot[s];
        r.VatSummaryRates[s] = vat.RateOfSlot[s].ToDouble();
        r.VatSummaryTaxable[s] = totals.SlotTaxable[s].ToDouble();
        r.VatSummaryVat[s] = totals.SlotVat[s].ToDouble();
    }
    return r;
}

SummaryInvoiceResult RegisterSummaryInvoice(const SummaryInvoiceRequest& request,
                                            const NextFreeNumberQuestion& askNextFree)
{
    SummaryInvoiceResult result;
    result.vat = request.vat;
    if (auto refused = DocumentDateRefusal(request.dateText)) {
        result.refusal = refused;
        return result;
    }
    if (auto refused = AmountRefusal(double(request.cashDiscountPercent),
                                     {QStringLiteral("lo sconto cassa"), ValueSign::NotNegative, 20})) {
        result.refusal = summary_invoice::Refusal(*refused, ValueRefusalTitle());
        return result;
    }
    if (request.number < 1 || request.number > kMaxDocumentNumber) {
        result.refusal = summary_invoice::Refusal(QString());  // a beep alone, as the window's own checks
        return result;
    }
    const QString dateKey = ConvertDateToKey(request.dateText);

    // The customer, read into a record of our own.
    const ArchiveRead<AccountRecord> account = AccountByName(HandlePc, request.customerName);
    if (account.status == VmxStat::NotFound) {
        // Deleted on another workstation since it was chosen.
        result.refusal = DocumentAccountDeleted(request.customerName, "c");
        return result;
    }
    ArchiveStatus = account.status;
    ReportArchiveError(ArchiveOp::Read, AccountRecord::kArchiveNumber, summary_invoice::kAccountReadAt);
    if (!account.found()) {
        result.status = ArchiveStatus;
        return result;
    }
    const std::string accountCode = account.key;
    const bool dueDates = !account.record->PaymentCondition.empty();

    SharedHandleScope xx(HandleXx, &OpenXx, &CloseXx);
    SharedHandleScope iv(HandleIv, &OpenIv, &CloseIv);
    EntryArchive sd("sd", CustomerDueDateRecord::kArchiveNumber, 32);
    if (!xx.ok() || !iv.ok() || !sd.ok()) {
        result.status = ArchiveStatus ? ArchiveStatus : VmxStat::BadHandle;
        return result;
    }

    // The number's question is asked with no lock held; under the locks the
    // number chosen is looked at again.
    const auto asked = NumberAsked(xx.handle(), iv.handle(), 6, request.number, askNextFree);
    if (!asked) {
        result.declined = true;
        return result;
    }
    DocumentLocks locks;
    if (!locks.LockRegistration(summary_invoice::kIdReadAt, {false, true, dueDates, false, false}, {})) {
        result.status = ArchiveStatus ? ArchiveStatus : VmxStat::RecordLocked;
        return result;
    }

    // Under the lock: the notes as they are now. A note invoiced meanwhile,
    // here or on another workstation, stays out of this invoice.
    std::vector<SummaryInvoiceNote> notes;
    {
        std::set<QString> seen;
        std::vector<QString> ids = request.noteIds;
        std::sort(ids.begin(), ids.end());
        for (const QString& id : ids) {
            if (!seen.insert(id).second) continue;
            if (auto note = summary_invoice::NoteStillOpen(xx.handle(), id, accountCode, dateKey.toStdString()))
                notes.push_back({id, std::move(*note)});
            else if (ArchiveStatus != VmxStat::Ok) {
                result.status = ArchiveStatus;
                return result;
            }
        }
    }
    if (notes.empty()) {
        result.refusal = summary_invoice::Refusal(QString::fromUtf8(kSummaryInvoiceNotesTaken), QStringLiteral("Attenzione"));
        return result;
    }
    const SummaryInvoiceLines lines = SummaryInvoiceLinesOf(notes);
    if (lines.tooManyLines) {
        result.refusal = summary_invoice::Refusal(QString::fromUtf8(kSummaryInvoiceTooManyLines), QStringLiteral("Errore"));
        return result;
    }
    // The codes of the notes' lines, each looked up in the VAT table as it
    // stands now (the window's copy is as old as the window): a code added,
    // moved or re-rated on another workstation is computed at its rate now;
    // one the table does not hold refuses the invoice, naming it.
    std::vector<std::string> lineVatCodes;
    for (const DocumentLine& l : lines.lines)
        lineVatCodes.push_back(IsArticleLine(l.Code) ? l.VatCode : std::string());
    DocumentVatTable table = request.vat;
    TakeVatCodesFromTable(table, lineVatCodes);
    result.vat = table;
    if (const int outside = FirstVatCodeOutsideTable(table, lineVatCodes)) {
        result.refusal = summary_invoice::Refusal(
            QStringLiteral("Il codice IVA «%1» della riga %2 non è nella tabella dei codici IVA")
                .arg(QString::fromStdString(lineVatCodes[std::size_t(outside - 1)]).trimmed())
                .arg(outside),
            QStringLiteral("Errore"));
        return result;
    }
    double invoiceTotal = 0;  // taxable + VAT
    DocumentRecord rec;
    // Totals and record at the rates of `table`, checked; false with the
    // refusal set.
    auto compute = [&]() -> bool {
        result.totals = ComputeSummaryTotals(lines.lines, table, request.cashDiscountPercent);
        invoiceTotal = result.totals.DocumentTotal;
        rec = BuildSummaryInvoiceRecord(lines.lines, table, result.totals, request.cashDiscountPercent);
        if (auto refused = DocumentFiguresRefusal(rec, {}, invoiceTotal)) {
            result.refusal = refused;
            return false;
        }
        if (invoiceTotal == 0) {
            result.refusal = summary_invoice::Refusal(QString::fromUtf8(kSummaryInvoiceZeroTotal));
            return false;
        }
        return true;
    };
    if (!compute()) return result;
    // The VAT codes of the notes' lines and the customer's payment
    // condition, locked against their deletion and looked up in the group.
    std::vector<NamedVatCode> vatCodes = DocumentVatCodes(rec, {});
    if (!locks.LockNamed(VatCodeTexts(vatCodes),
                         dueDates ? QString::fromStdString(account.record->PaymentCondition) : QString(),
                         summary_invoice::kGroupAt)) {
        result.status = ArchiveStatus ? ArchiveStatus : VmxStat::RecordLocked;
        return result;
    }
    // Under the codes' locks the table's save cannot change them: read
    // again, a rate changed since is the rate the invoice is computed at (no
    // operator has seen its totals). A code removed meanwhile is refused
    // in the group below.
    if (TakeVatCodesFromTable(table, lineVatCodes)) {
        result.vat = table;
        if (!compute()) return result;
        vatCodes = DocumentVatCodes(rec, {});
    }

    // The number, under the lock: free among invoices and credit notes and
    // in the sales VAT register. Taken on another workstation since the
    // question: every lock let go, the registration begins again and asks
    // with none held.
    // The same when the codes' wait let go of the locks the notes were read
    // under.
    if (locks.LetGoMeanwhile() || DocumentNumberTakenOn(xx.handle(), iv.handle(), 6, *asked)) {
        locks.ReleaseAll();
        SummaryInvoiceRequest again = request;
        again.number = *asked;
        again.vat = table;
        return RegisterSummaryInvoice(again, askNextFree);
    }
    result.number = *asked;
    const QString numberKey = FiveDigitKey(result.number);

    bool written = false;
    {
        ForgetPostedVatMonths();
        VmxGroup group({xx.handle(), iv.handle(), sd.handle, HandlePr});
        if (group.Status() != VmxStat::Ok) {
            ArchiveStatus = result.status = group.Status();
            ReportArchiveError(ArchiveOp::Write, DocumentRecord::kArchiveNumber, summary_invoice::kGroupAt);
            return result;
        }
        // The customer looked up again before the first write: one deleted
        // on another workstation meanwhile refuses the invoice.
        if (auto refused = MasterDataDeletedRefusal(0, {}, {}, {}, accountCode, request.customerName,
                                                    *account.record, result.status)) {
            result.refusal = refused;
            return result;
        }
        if (result.status != 0) return result;
        // The window shows no figures of the invoice: it computes it again,
        // with the table the registration found, at its next "OK".
        if (auto named = locks.NamedDeleted(vatCodes, request.customerName, account.record->AccountKind,
                                            summary_invoice::kGroupAt, result.status, VatChangeAdvice::PressOkAgain)) {
            result.refusal = DocumentNamedDeleted(*named);
            result.refusal->focus = DocumentRefusal::Focus::None;
            return result;
        }
        if (result.status != 0) return result;
        auto body = [&]() -> bool {
            if (dueDates) {
                QString name = request.customerName;
                const int status = GenerateDueDates(name, invoiceTotal, numberKey, dateKey);
                if (status != 0) {
                    result.status = status;
                    return false;
                }
            }
            QString registrationId;
            if (!PostSalesVatRows(iv.handle(), rec, numberKey, request.dateText, QString::fromStdString(accountCode),
                                  false, QString(), {1251, 1252, 1253}, registrationId))
                return false;
            result.VatRegistrationId = registrationId;

            rec.NumberSlot6 = numberKey.toStdString();
            rec.DateSlot6 = dateKey.toStdString();
            rec.AccountCode = accountCode;
            rec.SalesRegistrationId = registrationId.toStdString();
            QString id;
            if (!TakeDocumentId(xx.handle(), id, summary_invoice::kIdReadAt, summary_invoice::kIdWriteAt)) return false;
            ArchiveStatus = VmxPut(xx.handle(), id.toStdString(), rec, VmxMode::Insert);
            ReportArchiveError(ArchiveOp::Write, DocumentRecord::kArchiveNumber, summary_invoice::kInvoiceInsertAt);
            if (ArchiveStatus != VmxStat::Ok) return false;
            result.documentKey = id;

            if (!RaiseNumberingCounter(QStringLiteral("fv1"), result.number, dateKey, summary_invoice::kCounterReadAt,
                                       summary_invoice::kCounterWriteAt))
                return false;

            // The notes taken up, each with the mark and the invoice's number.
            for (SummaryInvoiceNote& note : notes) {
                note.record.NumberSlot6 = kSummaryInvoiceMark;
                note.record.DateSlot6 = dateKey.toStdString();
                note.record.SummaryInvoiceNumber = numberKey.toStdString();
                ArchiveStatus = VmxPut(xx.handle(), note.id.toStdString(), note.record, VmxMode::Replace);
                ReportArchiveError(ArchiveOp::Write, DocumentRecord::kArchiveNumber, summary_invoice::kNoteWriteAt);
                if (ArchiveStatus != VmxStat::Ok) return false;
                result.invoicedNotes.push_back(note.id);
            }
            return true;
        };
        if (body()) {
            ArchiveStatus = group.Commit();
            ReportArchiveError(ArchiveOp::Write, DocumentRecord::kArchiveNumber, summary_invoice::kGroupAt);
            written = ArchiveStatus == VmxStat::Ok;
        }
        if (!written) {
            if (result.status == 0) result.status = ArchiveStatus ? ArchiveStatus : VmxStat::BadArgument;
            group.Rollback();
        }
    }
    result.written = written;
    if (written) result.settledNotice = SettledMonthNotice(PostedVatMonths());
    if (!written) {
        result.documentKey.clear();
        result.VatRegistrationId.clear();
        result.invoicedNotes.clear();
    }
    return result;
}
