/*
 * Checks, registers, revises, reloads and deletes purchase invoices and credit notes, with their
 * VAT register rows, the rows as typed and the supplier's due dates. PurchaseVariantOf turns each
 * window into a set of switches, so all windows run through the same functions. RegisterPurchase
 * looks up names and codes, makes a preview plan to learn which locks and archives it needs, then
 * plans again under the locks with the real registration id and writes that plan. The registration
 * id ties register rows and typed rows together, while due dates are found by supplier, document
 * number and document date.
 */
#include "entries/PurchaseRegistration.h"

#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "archive/Counters.h"
#include "archive/DueDates.h"
#include "archive/ErrorReport.h"
#include "archive/VatRegisterPosting.h"
#include "archive/VatRegisters.h"
#include "common/Dates.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"
#include "entries/EntryWrite.h"
#include "platform/PlainFiles.h"
#include "platform/WholeFile.h"

#include <QFile>
#include <set>

// Only what differs is set; the other switches keep their defaults. The revisions leave
// raisesProtocol alone, so they don't move the protocol counter. Where protocolCheckedFirst isn't
// set, a protocol already in use is found only under the locks of RegisterPurchase.
PurchaseVariant PurchaseVariantOf(PurchaseWindow window)
{
    PurchaseVariant v;
    switch (window) {
    case PurchaseWindow::Invoice:
        v.rows = 14;
        v.raisesProtocol = true;
        v.refusesNoTaxable = true;
        v.integerDigits = 7;
        break;
    case PurchaseWindow::CreditNote:
        v.rows = 9;
        v.creditNote = true;
        v.raisesProtocol = true;
        v.protocolCheckedFirst = true;
        v.refusesEmptyTotal = true;
        v.earlierYearBox = true;
        break;
    case PurchaseWindow::InvoiceRevision:
        v.rows = 14;
        v.revision = true;
        v.protocolCheckedFirst = true;
        v.refusesNoTaxable = true;
        break;
    case PurchaseWindow::CreditNoteRevision:
        v.rows = 9;
        v.creditNote = true;
        v.revision = true;
        v.protocolCheckedFirst = true;
        v.earlierYearBox = true;
        break;
    case PurchaseWindow::InvoiceWithoutAccounts:
        v.rows = 9;
        v.accounts = false;
        v.raisesProtocol = true;
        v.refusesEmptyTotal = true;
        break;
    case PurchaseWindow::InvoiceWithoutAccountsRevision:
        v.rows = 9;
        v.accounts = false;
        v.revision = true;
        v.protocolCheckedFirst = true;
        v.refusesEmptyTotal = true;
        break;
    }
    return v;
}

void DefaultPurchaseDocumentDate(PurchaseInput& input, const QString& dateMask)
{
    // `d` refers to the very field that is replaced, so it must not be read after the assignment.
    // With a registration date of "05/03/2024" and a document date left as the mask, the document
    // date becomes "05/03/2024".
    const QString& d = input.documentDate;
    if (d.isEmpty() || d == dateMask || d == QLatin1String("__/__/____")) input.documentDate = input.registrationDate;
}

QString PurchaseProtocolKey(const QString& protocolText)
{
    // Val drops leading zeros, so "12" and "0012" give the same key. The checks and the stored
    // rows all use this function; a key built in another way would not match them.
    return FiveDigitKey(static_cast<std::int64_t>(Val(protocolText)));
}

namespace {

const QString kPurchaseErrorTitle = QStringLiteral("Errore");

// `row` counts from 0; -1 means that the refusal concerns no single row.
PurchaseRefusal PurchaseRefuse(const char* text, const QString& title, EntryFocus focus = EntryFocus::Unchanged,
                               int row = -1)
{
    PurchaseRefusal r;
    r.text = QString::fromUtf8(text);
    r.title = title;
    r.focus = focus;
    r.row = row;
    return r;
}

// A wholly empty row passes. Amounts are only tested for being zero, so negative ones count as
// entered. The first failing test decides the message and the field to focus: an account with VAT
// but no taxable amount is refused for the taxable amount.
std::optional<PurchaseRefusal> PurchaseRowCheck(const PurchaseVariant& v, const PurchaseRowInput& r, int i)
{
    const bool taxable = !r.taxable.IsZero();
    const bool vat = !r.vat.IsZero();
    if (v.accounts) {
        const bool account = !r.account.isEmpty();
        if (account && !taxable)
            return PurchaseRefuse("E' STATO INSERITO IL CONTO MA NON L'IMPONIBILE", kPurchaseErrorTitle, EntryFocus::RowTaxable, i);
        if (!account && taxable)
            return PurchaseRefuse("E' STATO INSERITO L'IMPONIBILE MA NON IL CONTO ", kPurchaseErrorTitle, EntryFocus::RowAccount, i);
        if (taxable && r.vatCode.isEmpty())
            return PurchaseRefuse("E' STATO INSERITO L'IMPONIBILE MA NON IL CODICE IVA", kPurchaseErrorTitle, EntryFocus::RowVatCode, i);
        // Since the two tests above pair account and taxable amount, this one catches a row that
        // has VAT and neither of them.
        if (vat && !account)
            return PurchaseRefuse("E' STATO INSERITO UN IMPORTO IVA MA NON IL CONTO", kPurchaseErrorTitle, EntryFocus::RowAccount, i);
    } else {
        if (!r.vatCode.isEmpty() && !taxable) return PurchaseRefuse("NON E' STATO INSERITO L'IMPONIBILE", kPurchaseErrorTitle);
        if (taxable && r.vatCode.isEmpty())
            return PurchaseRefuse("E' STATO INSERITO L'IMPONIBILE MA NON IL CODICE IVA", kPurchaseErrorTitle, EntryFocus::RowVatCode, i);
        if (vat && r.vatCode.isEmpty())
            return PurchaseRefuse("E' STATO INSERITO UN IMPORTO IVA MA NON IL CODICE IVA", kPurchaseErrorTitle, EntryFocus::RowVatCode, i);
    }
    return std::nullopt;
}

}  // namespace

// The first refusal found is returned, so the order below is the order in which the operator meets
// the messages. `protocolTaken` may be empty; the protocol is then left to the check in
// RegisterPurchase.
std::optional<PurchaseRefusal> CheckPurchaseEntry(const PurchaseInput& input,
                                                  const std::function<bool(const QString&)>& protocolTaken)
{
    const PurchaseVariant v = PurchaseVariantOf(input.window);
    if (auto r = CheckEntryDates(input)) return r;
    // Compared as keys because the typed form doesn't sort by time: as text "02/01/2025" comes
    // before "31/12/2024". Equal dates pass.
    if (ConvertDateToKey(input.registrationDate) < ConvertDateToKey(input.documentDate))
        return PurchaseRefuse("La data di registrazione è precedente alla data del documento", QString());
    if (input.party.isEmpty())
        return PurchaseRefuse("NON E' STATO INSERITO IL FORNITORE", kPurchaseErrorTitle, EntryFocus::Party);
    // Val gives 0 for empty text and for text that starts with no number, so both are refused
    // together with a typed 0.
    if (Val(input.protocolText) == 0)
        return PurchaseRefuse("NON E' STATO INSERITO IL NUMERO DI PROTOCOLLO", kPurchaseErrorTitle, EntryFocus::Protocol);
    if (v.protocolCheckedFirst && protocolTaken && protocolTaken(PurchaseProtocolKey(input.protocolText)))
        return PurchaseRefuse("Protocollo già registrato", kPurchaseErrorTitle, EntryFocus::Protocol);
    // Rows beyond the window's own count are ignored, and a shorter list is not read past its end.
    const int rows = std::min<int>(v.rows, static_cast<int>(input.rows.size()));
    if (v.refusesNoTaxable) {
        bool any = false;
        for (int i = 0; i < rows; ++i) any = any || !input.rows[i].taxable.IsZero();
        if (!any) {
            PurchaseRefusal r = PurchaseRefuse("Non è stato inserito nessun imponibile", kPurchaseErrorTitle);
            r.beep = false;
            return r;
        }
    }
    if (v.refusesEmptyTotal && (input.totalText.trimmed().isEmpty() || input.total.IsZero()))
        return PurchaseRefuse("NON E' STATO INSERITO L'IMPORTO DELLA FATTURA", kPurchaseErrorTitle, EntryFocus::Total);
    // The document must balance: total against taxable amounts plus VAT. The difference is made
    // positive before rounding, so both directions round alike; 0.004 becomes zero and passes,
    // 0.005 becomes 0.01 and is refused. A total of 122.00 against a row of 100.00 + 21.00 is
    // refused with the bare difference, 1.00, as its text.
    Currency sum;
    for (int i = 0; i < rows; ++i) sum += input.rows[i].taxable + input.rows[i].vat;
    Currency diff = input.total - sum;
    if (diff < Currency()) diff = -diff;
    diff = RoundHalfUpCents(diff);
    if (!diff.IsZero()) {
        PurchaseRefusal r;
        r.text = Format(diff, QStringLiteral("#0.00"));
        r.title = QStringLiteral("SBILANCIO");
        return r;
    }
    // The rows come after the balance, so an unbalanced document reports its difference before any
    // incomplete row.
    for (int i = 0; i < rows; ++i)
        if (auto refusal = PurchaseRowCheck(v, input.rows[i], i)) return refusal;
    return std::nullopt;
}

namespace {

// The code a row stores: as the VAT table spells it, when it was looked up.
std::string PurchaseTableCode(const PurchaseLookups& lookups, const QString& typed)
{
    // The typed text stays when the code was not looked up, which RegisterPurchase allows for a
    // row without taxable amount.
    const auto code = lookups.vatCodes.find(typed);
    return (code == lookups.vatCodes.end() ? typed : code->second).toStdString();
}

// The rate and deduction of a row's code: those the window worked the
// row's VAT out with, when it carries them for the code looked up, else as
// looked up.
std::pair<double, bool> PurchaseRowRate(const PurchaseLookups& lookups, const PurchaseRowInput& r)
{
    const QString code = QString::fromStdString(PurchaseTableCode(lookups, r.vatCode));
    // The carried rate counts only while it belongs to the row's present code: worked out with
    // "22" but now holding "10", the row takes the rate looked up for "10". Case and surrounding
    // blanks don't matter.
    if (r.computedWith && r.computedWith->code.trimmed().compare(code.trimmed(), Qt::CaseInsensitive) == 0)
        return {r.computedWith->rate, r.computedWith->nonDeductible};
    const auto rate = lookups.vatRates.find(r.vatCode);
    const auto nd = lookups.vatNonDeductible.find(r.vatCode);
    return {rate == lookups.vatRates.end() ? 0.0 : rate->second,
            nd != lookups.vatNonDeductible.end() && nd->second > 0};
}

}  // namespace

// Works only on its arguments and touches no archive, so RegisterPurchase can call it twice and
// get plans that differ in nothing but the registration id. `lookups` must already hold the
// accounts and codes of the rows: an account missing there leaves the counter-account unset, a
// rate missing there counts as 0.
PurchasePlan PlanPurchase(const PurchaseInput& input, const PurchaseLookups& lookups, const QString& registrationId,
                          bool creditNoteDueDates, bool nonDeductibleCost)
{
    const PurchaseVariant v = PurchaseVariantOf(input.window);
    PurchasePlan plan;
    const QString p5 = PurchaseProtocolKey(input.protocolText);
    // Characters 3 and 4 of "dd/mm/yyyy": "05/03/2024" gives "03". The month comes from the
    // registration date, not from the document's.
    const QString month = input.registrationDate.mid(3, 2);
    const QString dateProtocolKey = ConvertDateToKey(input.registrationDate) + p5;
    const int rows = std::min<int>(v.rows, static_cast<int>(input.rows.size()));
    // Credit notes go into the register negative: 100.00 and 22.00 typed become -100.00 and
    // -22.00. The typed rows further down keep the sign as entered, which is what a revision shows
    // again.
    const int sign = v.creditNote ? -1 : 1;
    for (int i = 0; i < rows; ++i) {
        const PurchaseRowInput& r = input.rows[i];
        // No VAT is lost by skipping the row, because CheckPurchaseEntry refuses VAT without a
        // taxable amount in every window.
        if (r.taxable.IsZero()) continue;
        PurchaseVatRecord row;
        row.Month = month.toStdString();
        row.Protocol = p5.toStdString();
        row.InvoiceNumber = input.number.toStdString();
        row.InvoiceDate = input.documentDate.toStdString();
        row.SupplierCode = lookups.supplierCode.toStdString();
        row.Taxable = (r.taxable * sign).ToDouble();
        row.VatCode = PurchaseTableCode(lookups, r.vatCode);
        row.VatRate = Str(PurchaseRowRate(lookups, r).first).toStdString();
        row.VatAmount = (r.vat * sign).ToDouble();
        row.RegistrationDate = input.registrationDate.toStdString();
        row.NonVatAmount = 0;
        if (v.accounts) {
            const auto code = lookups.accountCodes.find(r.account);
            if (code != lookups.accountCodes.end()) row.CounterAccount = code->second.toStdString();
        }
        row.DateProtocolKey = dateProtocolKey.toStdString();
        row.RegistrationId = registrationId.toStdString();
        row.WithoutAccountFlag = v.accounts ? 0 : 1;
        row.EarlierYearFlag = (v.earlierYearBox && input.earlierYear) ? 1 : 0;
        plan.vatRows.push_back(row);
    }
    for (int i = 0; i < rows; ++i) {
        const PurchaseRowInput& r = input.rows[i];
        // These rows are what LoadPurchaseRegistration gives back to a revision. With accounts a
        // row counts by its account, without them by its taxable amount; blank rows between others
        // are dropped, so a gap does not come back.
        if (v.accounts ? r.account.isEmpty() : r.taxable.IsZero()) continue;
        EntryRowRecord t;
        t.RegistrationId = registrationId.toStdString();
        t.AccountName = v.accounts ? r.account.toStdString() : std::string();
        t.TaxableText = r.taxableText.toStdString();
        t.VatCodeText = PurchaseTableCode(lookups, r.vatCode);
        t.VatAmountText = r.vatText.toStdString();
        plan.typedRows.push_back(t);
    }
    // Without a payment condition on the supplier no due dates are planned, whatever the total.
    const bool condition = !lookups.paymentCondition.isEmpty();
    if (v.creditNote) {
        // Credit notes enter the due dates only when the parameters ask for
        // it, negative; an emptied note gives none.
        plan.dueDates = creditNoteDueDates && condition && !input.total.IsZero();
        // A note of 122.00 gives -122.00. The amount is filled in even when dueDates is false, so
        // dueDates has to be tested first.
        plan.dueDateAmount = (-input.total).ToDouble();
    } else {
        plan.dueDates = condition && !input.total.IsZero();
        plan.dueDateAmount = input.total.ToDouble();
    }
    plan.protocol = static_cast<std::int32_t>(Val(input.protocolText));
    plan.raiseProtocol = v.raisesProtocol;
    if (input.window == PurchaseWindow::Invoice) {
        if (nonDeductibleCost) {
            for (int i = 0; i < rows; ++i) {
                const PurchaseRowInput& r = input.rows[i];
                // Only VAT under non-deductible codes is added up, and the first account met among
                // those rows is kept. With VAT of 22.00 deductible, then 11.00 and 5.00
                // non-deductible, the sum is 16.00 under the account of the 11.00 row.
                if (r.vatCode.isEmpty() || !PurchaseRowRate(lookups, r).second) continue;
                plan.nonDeductibleVat += r.vat;
                if (plan.nonDeductibleAccount.isEmpty()) plan.nonDeductibleAccount = r.account;
            }
        }
        // The supplier's first row is remembered unless the window goes on to
        // the amount outside VAT; a first row without an account leaves the
        // last one in place.
        if (plan.nonDeductibleVat.IsZero() && !input.rows.empty()) {
            const auto code = lookups.accountCodes.find(input.rows[0].account);
            if (code != lookups.accountCodes.end()) {
                plan.rememberLastUsed = true;
                plan.lastUsedKey = QStringLiteral("FA") + lookups.supplierCode;
                plan.lastUsed.CounterAccount = code->second.toStdString();
                plan.lastUsed.VatCode = PurchaseTableCode(lookups, input.rows[0].vatCode);
            }
        }
    }
    return plan;
}

// Builds a register row with only the amount outside VAT; taxable amount, VAT and protocol fields
// are left unset. It has a registration id of its own and shares only DateProtocolKey with the
// invoice, so that key must be put together exactly as in PlanPurchase.
PurchaseVatRecord PlanPurchaseNonVatAmount(const QString& registrationDate, const QString& protocolText,
                                           Currency amount, const QString& accountCode,
                                           const QString& description, const QString& registrationId)
{
    PurchaseVatRecord row;
    row.Month = registrationDate.mid(3, 2).toStdString();
    row.RegistrationDate = registrationDate.toStdString();
    row.NonVatAmount = amount.ToDouble();
    row.CounterAccount = accountCode.toStdString();
    row.Description = description.toStdString();
    row.DateProtocolKey = (ConvertDateToKey(registrationDate) + PurchaseProtocolKey(protocolText)).toStdString();
    row.RegistrationId = registrationId.toStdString();
    return row;
}

QString PaidDueDateMessage()
{
    return PaidDueDateRefusal().text;
}

// --- reading ----------------------------------------------------------------

namespace {

// The first row stands for the whole document, as PlanPurchase writes the same date, number,
// supplier and protocol on each row of a registration. When `keys` is empty, `first` holds nothing
// read.
struct PurchaseStoredRows {
    std::vector<std::string> keys;
    PurchaseVatRecord first;
};

// The rows of one registration on the open `ia`, in index order.
PurchaseStoredRows ReadPurchaseRows(VmxHandle ia, const QString& registrationId)
{
    PurchaseStoredRows out;
    for (const auto& row : VatRowsOfRegistration<PurchaseVatRecord>(ia, registrationId.toStdString()).rows) {
        if (out.keys.empty()) out.first = row.record;
        out.keys.push_back(row.key);
    }
    return out;
}

struct PurchaseDocumentDueDates {
    std::vector<std::string> keys;
    bool paid = false;
};

// The supplier's due dates of one document (number and date) on the open `sf`.
PurchaseDocumentDueDates ReadPurchaseDocumentDueDates(VmxHandle sf, const std::string& supplierCode,
                                              const std::string& documentNumber, const std::string& documentDateKey)
{
    // Walks the index from the supplier's first due date until the supplier changes, keeping those
    // of the document asked for. One due date with a payment date is enough to mark the whole
    // document as paid.
    PurchaseDocumentDueDates out;
    if (supplierCode.empty()) return out;
    std::string key = supplierCode, key2, primary;
    SupplierDueDateRecord due;
    VmxStatus s = VmxGet(sf, 3, VmxOp::Find, key, key2, primary, due);
    while (s == VmxStat::Ok && due.AccountCode == supplierCode) {
        if (due.DocumentNumber == documentNumber && due.DocumentDate == documentDateKey) {
            out.keys.push_back(primary);
            if (!due.PaymentDate.empty()) out.paid = true;
        }
        // `key` is passed by reference, so it is set back to the supplier before each step.
        key = supplierCode;
        s = VmxGet(sf, 3, VmxOp::Next, key, key2, primary, due);
    }
    return out;
}

}  // namespace

// Puts a registration together again from three places: the document's data from its first
// register row, the rows from the typed ones, and the paid mark from the supplier's due dates.
// `rows` limits how many typed rows are taken.
LoadedPurchase LoadPurchaseRegistration(const QString& registrationId, int rows)
{
    LoadedPurchase out;
    OpenIa();
    const PurchaseStoredRows stored = ReadPurchaseRows(HandleIa, registrationId);
    CloseIa();
    // Nothing more is read for an unknown id, and `found` stays false.
    if (stored.keys.empty()) return out;
    const PurchaseVatRecord& first = stored.first;
    out.found = true;
    out.registrationDate = QString::fromStdString(first.RegistrationDate);
    // Passing through a number strips the zeros of the stored key: "00012" shows as "12".
    out.protocolText = QString::number(static_cast<long long>(Val(QString::fromStdString(first.Protocol))));
    out.number = QString::fromStdString(first.InvoiceNumber);
    out.documentDate = QString::fromStdString(first.InvoiceDate);
    out.supplierCode = QString::fromStdString(first.SupplierCode);
    out.earlierYear = first.EarlierYearFlag == 1;
    {
        // The register stores the supplier's code while the window works with the name; if the
        // account isn't found, the name stays empty.
        const ArchiveRead<AccountRecord> supplier = AccountByCode(HandlePc, QString::fromStdString(first.SupplierCode));
        if (supplier.found()) out.party = QString::fromStdString(supplier.record->AccountName);
    }
    OpenTt();
    {
        const std::string id = registrationId.toStdString();
        std::string key = id, key2, primary;
        EntryRowRecord t;
        VmxStatus s = VmxGet(HandleTt, 1, VmxOp::Find, key, key2, primary, t);
        while (s == VmxStat::Ok && t.RegistrationId == id && static_cast<int>(out.rows.size()) < rows) {
            PurchaseRowInput r;
            r.account = QString::fromStdString(t.AccountName);
            r.taxableText = QString::fromStdString(t.TaxableText);
            r.vatCode = QString::fromStdString(t.VatCodeText);
            r.vatText = QString::fromStdString(t.VatAmountText);
            // Text that can't be read as an amount counts as zero in the total, but is itself kept
            // for display.
            if (!ParseItalianAmount(r.taxableText, r.taxable)) r.taxable = Currency();
            if (!ParseItalianAmount(r.vatText, r.vat)) r.vat = Currency();
            // The total isn't stored with the rows but summed here from those loaded, so a credit
            // note typed as 100.00 + 22.00 shows 122.00, positive.
            out.total += r.taxable + r.vat;
            out.rows.push_back(r);
            key = id;
            s = VmxGet(HandleTt, 1, VmxOp::Next, key, key2, primary, t);
        }
    }
    CloseTt();
    OpenSf();
    // Due dates hold the document date as a key, so the typed form is converted first; unconverted
    // it would match none of them.
    out.paidDueDate = ReadPurchaseDocumentDueDates(HandleSf, first.SupplierCode, first.InvoiceNumber,
                                           ConvertDateToKey(out.documentDate).toStdString())
                          .paid;
    CloseSf();
    return out;
}

// Answers true whenever there is doubt: an archive that can't be opened or a failed read counts as
// stored. Only a complete read without rows says that the registration is gone.
bool PurchaseRegistrationStored(const QString& registrationId)
{
    EntryArchive ia("ia", PurchaseVatRecord::kArchiveNumber, 23);
    if (!ia.ok()) return true;
    const auto read = VatRowsOfRegistration<PurchaseVatRecord>(ia.handle, registrationId.toStdString());
    return read.status != VmxStat::Ok || !read.rows.empty();
}

// --- writing ----------------------------------------------------------------

namespace {

PurchaseRefusal PurchaseMessage(const QString& text, EntryFocus focus = EntryFocus::Unchanged, int row = -1)
{
    PurchaseRefusal r;
    r.text = text;
    r.title = QStringLiteral("Errore");
    r.focus = focus;
    r.row = row;
    return r;
}

// Inside the group: deletes the register rows of `registrationId` on `ia`
// and the supplier's due dates of its document on `sf`. A paid due date
// refuses; `found` tells whether the registration was still there.
bool RemovePurchaseRegistration(VmxHandle ia, VmxHandle sf, const QString& registrationId, bool& found,
                                EntryWriteResult& out)
{
    // A registration no longer there is not a failure here: the function returns true with `found`
    // false, and both callers turn that into their own refusal.
    const PurchaseStoredRows stored = ReadPurchaseRows(ia, registrationId);
    found = !stored.keys.empty();
    if (!found) return true;
    bool paid = false;
    // Due dates go first, so that a paid one stops the removal before any register row is touched.
    // Other failures return without a refusal, which PurchaseOutcomeOf reports as an archive
    // failure.
    if (!RemoveDocumentDueDates(sf, false, QString::fromStdString(stored.first.SupplierCode),
                                QString::fromStdString(stored.first.InvoiceNumber),
                                ConvertDateToKey(QString::fromStdString(stored.first.InvoiceDate)), paid)) {
        if (paid) out.refusal = PurchaseMessage(PaidDueDateMessage());
        return false;
    }
    // Recorded so that the notice about settled months, made after the deletion, can still name a
    // month whose rows are gone.
    NotePostedVatMonth(stored.first.Month);
    // The keys were all collected beforehand, so deleting does not disturb a walk along the index.
    for (const std::string& key : stored.keys) {
        ArchiveStatus = VmxDelete(ia, key);
        if (ArchiveStatus != VmxStat::Ok) {
            ReportArchiveError(ArchiveOp::Delete, PurchaseVatRecord::kArchiveNumber, 601);
            return false;
        }
    }
    return true;
}

// Whatever was neither written nor refused counts as an archive failure, including a wait that the
// operator gave up.
PurchaseOutcome PurchaseOutcomeOf(const EntryWriteResult& r)
{
    PurchaseOutcome out;
    out.registered = r.written;
    out.refusal = r.refusal;
    out.archiveFailure = !r.written && !r.refusal;
    out.registrationId = r.registrationId;
    out.settledNotice = r.settledNotice;
    return out;
}

}  // namespace

// Expects CheckPurchaseEntry to have passed: only amounts, dates and protocol are checked again
// here, not the balance or the completeness of rows. A non-empty `replacedId` has an effect only
// in the revision windows, where that registration is removed in the same group that writes the
// new one.
PurchaseOutcome RegisterPurchase(const PurchaseInput& input, const QString& replacedId)
{
    PurchaseOutcome out;
    if (auto r = CheckEntryAmounts(input)) {
        out.refusal = r;
        return out;
    }
    if (auto r = CheckEntryDates(input)) {
        out.refusal = r;
        return out;
    }
    const PurchaseVariant v = PurchaseVariantOf(input.window);
    const int rows = std::min<int>(v.rows, static_cast<int>(input.rows.size()));

    // Everything the rows need is looked up before anything is locked or
    // written: a name or code that no longer exists stops the registration.
    PurchaseLookups lookups;
    std::vector<EntryNamedAccount> named;  // checked again under the lock
    const auto supplier = ReadEntryAccountByName(input.party);
    // The supplier field's check: a name not found (deleted meanwhile on
    // another workstation) or of another kind (a customer's) is refused,
    // whatever started the registration.
    if (!EntryAccountOfKind(supplier, QStringLiteral("f"))) {
        out.refusal =
            PurchaseMessage(EntryAccountLookupText(supplier, input.party, QStringLiteral("f")), EntryFocus::Party);
        return out;
    }
    lookups.supplierCode = supplier->code;
    lookups.paymentCondition = supplier->paymentCondition;
    named.push_back({supplier->code, supplier->name, supplier->kind, EntryFocus::Party, -1});
    for (int i = 0; i < rows; ++i) {
        const PurchaseRowInput& r = input.rows[i];
        // Each account name is read once. Two rows with the same account share the lookup, and a
        // later refusal under the lock points at the first of them.
        if (v.accounts && !r.account.isEmpty() && !lookups.accountCodes.count(r.account)) {
            const auto account = ReadEntryAccountByName(r.account);
            // Not found (deleted meanwhile on another workstation) or of
            // another kind.
            if (!EntryAccountOfKind(account, QStringLiteral("cc"))) {
                out.refusal = PurchaseMessage(EntryAccountLookupText(account, r.account, QStringLiteral("cc"), i),
                                              EntryFocus::RowAccount, i);
                return out;
            }
            lookups.accountCodes[r.account] = account->code;
            named.push_back({account->code, account->name, account->kind, EntryFocus::RowAccount, i});
        }
        if (!r.vatCode.isEmpty() && !lookups.vatRates.count(r.vatCode)) {
            const auto vat = ReadEntryVatCode(r.vatCode);
            if (!vat) {
                // An unknown code matters only with a taxable amount, since without one no
                // register row is written. The code then stays out of the lookups and isn't
                // checked again under the locks.
                if (r.taxable.IsZero()) continue;
                out.refusal = PurchaseMessage(EntryVatCodeLookupText(vat, r.vatCode, i), EntryFocus::RowVatCode, i);
                return out;
            }
            lookups.vatRates[r.vatCode] = vat->Rate;
            lookups.vatNonDeductible[r.vatCode] = vat->NonDeductible;
            lookups.vatCodes[r.vatCode] = QString::fromStdString(vat->Code);
        }
    }
    // Both parameters are read once and given to both plans, so a change in between can't make the
    // preview and the written plan disagree.
    const bool creditNoteDueDates = ReadBufferParam.CreditNoteDueDates == 1;
    const bool nonDeductibleCost = ReadBufferParam.AutoNonDeductibleVatCost == 1;
    // The id is still empty because only two answers are wanted here: whether due dates and the
    // last-used record will be written. They decide which counters and archives are needed, which
    // must be known before locking.
    const PurchasePlan preview = PlanPurchase(input, lookups, QString(), creditNoteDueDates, nonDeductibleCost);
    // The rows' VAT codes and the condition of the due dates, looked up
    // again under the locks.
    EntryNamed namedCodes;
    for (int i = 0; i < rows; ++i) {
        const auto found = lookups.vatCodes.find(input.rows[i].vatCode);
        if (input.rows[i].vatCode.isEmpty() || found == lookups.vatCodes.end()) continue;
        // The rate the row's VAT was worked out with, compared with the
        // table under the locks.
        const auto [rate, nonDeductible] = PurchaseRowRate(lookups, input.rows[i]);
        namedCodes.vatCodes.push_back({found->second, i, rate, nonDeductible});
    }
    // The payment condition matters only to the due dates, so without them a change made to it
    // meanwhile doesn't stop the registration.
    if (preview.dueDates) {
        namedCodes.paymentCondition = supplier->paymentCondition;
        namedCodes.conditionAccount = supplier->name;
        namedCodes.conditionAccountKind = supplier->kind;
    }

    // The locks, always in this order: "iv" (registration ids and row
    // numbers), "prot1" (the protocols), the supplier due dates' counter.
    QStringList counters{QStringLiteral("iv"), QStringLiteral("prot1")};
    // Added last to keep the fixed order: two workstations taking the same counters in different
    // orders could each wait for the other. Without due dates this counter is left free.
    if (preview.dueDates) counters << QStringLiteral("scafornrd");
    EntryArchive ia("ia", PurchaseVatRecord::kArchiveNumber, 23);
    EntryArchive tt("tt", EntryRowRecord::kArchiveNumber, 36);
    EntryArchive sf("sf", SupplierDueDateRecord::kArchiveNumber, 33);
    std::vector<VmxHandle> handles{HandlePr, ia.handle, tt.handle, sf.handle};
    std::optional<EntryArchive> nx;
    // Opened only when needed. The write inside the group dereferences `nx` under the same
    // condition, which holds because both plans come from the same input and lookups.
    if (preview.rememberLastUsed) {
        nx.emplace("nx", LastUsedRecord::kArchiveNumber, 9721);
        // A wait given up ends here, before any counter is locked; the caller sees an archive
        // failure without a refusal.
        if (nx->status == VmxStat::WaitCancelled) {
            EntryWriteResult givenUp;
            givenUp.status = nx->status;
            return PurchaseOutcomeOf(givenUp);
        }
        handles.push_back(nx->handle);
    }
    // Each step that fails returns false at once, so none of the later writes is attempted. A step
    // that sets a refusal gives the operator a reason; one that doesn't ends up as an archive
    // failure.
    const EntryWriteResult written = RunEntryRegistration(counters, handles, [&](EntryWriteResult& result) {
        if (!EntryAccountsStillThere(named, result)) return false;
        // A revision removes the registration it replaces in the same group.
        if (v.revision && !replacedId.isEmpty()) {
            bool found = false;
            // This must come before the protocol check: a revision that keeps its protocol would
            // otherwise find its own old rows and be refused.
            if (!RemovePurchaseRegistration(ia.handle, sf.handle, replacedId, found, result)) return false;
            if (!found) {
                result.refusal = RevisedElsewhereRefusal(QString());
                return false;
            }
        }
        // The protocol, again under the locks.
        {
            if (PurchaseVatProtocolTaken(ia.handle, PurchaseProtocolKey(input.protocolText).toStdString()).taken) {
                PurchaseRefusal r = PurchaseMessage(QStringLiteral("Protocollo già registrato"));
                // Windows that check the protocol beforehand send the operator back to that field;
                // the others get the same text without title or change of focus.
                if (v.protocolCheckedFirst) {
                    r.focus = EntryFocus::Protocol;
                } else {
                    r.title.clear();
                }
                result.refusal = r;
                return false;
            }
        }
        const std::optional<QString> id = TakeVatRegistrationId({244, 245, 0});
        if (!id) return false;
        result.registrationId = *id;
        // The plan that is really written; the rows of the preview carried an empty id and could
        // not be found again.
        out.plan = PlanPurchase(input, lookups, result.registrationId, creditNoteDueDates, nonDeductibleCost);
        const PurchasePlan& plan = out.plan;
        for (const PurchaseVatRecord& row : plan.vatRows)
            if (!PostVatRow(ia.handle, row, {267, 268, 268})) return false;
        for (const EntryRowRecord& row : plan.typedRows)
            if (!InsertUnderCounter(tt.handle, row, QStringLiteral("dati"), 269, 270, EntryRowRecord::kArchiveNumber, 271))
                return false;
        if (plan.raiseProtocol) {
            // The counter is compared under its lock and never goes backwards.
            const ArchiveRead<CounterRecord> read = CounterByName(HandlePr, QStringLiteral("prot1"));
            // ReportArchiveError gets no status as an argument, so ArchiveStatus is set just
            // before the call.
            ArchiveStatus = read.status;
            ReportArchiveError(ArchiveOp::Read, CounterRecord::kArchiveNumber, 274);
            if (!read.found()) return false;
            const CounterRecord& counter = *read.record;
            // With the counter at 41, protocol 45 raises it to 45, while protocol 40 leaves it at
            // 41.
            if (counter.Value < plan.protocol) {
                // The whole record is copied first, so storing it changes the value and keeps its
                // other fields.
                WriteBufferPr = counter;
                WriteBufferPr.Value = plan.protocol;
                ArchiveStatus = VmxPut(HandlePr, "prot1", WriteBufferPr, VmxMode::Store);
                ReportArchiveError(ArchiveOp::Write, CounterRecord::kArchiveNumber, 273);
                if (ArchiveStatus != VmxStat::Ok) return false;
            }
        }
        if (plan.rememberLastUsed && !WriteLastUsed(nx->handle, plan.lastUsedKey, plan.lastUsed)) return false;
        if (plan.dueDates) {
            QString name = input.party;
            // Number and date key are passed in the form by which the due dates are looked up
            // again when the document is loaded or removed.
            if (GenerateDueDates(name, plan.dueDateAmount, input.number, ConvertDateToKey(input.documentDate)) !=
                VmxStat::Ok)
                return false;
        }
        return true;
    }, namedCodes, PurchaseVatRecord::kArchiveNumber);
    // The plan is set aside because the next line overwrites `out`. It goes back to the caller
    // only after a success, so a plan from a failed group can't pass for something written.
    PurchasePlan plan = std::move(out.plan);
    out = PurchaseOutcomeOf(written);
    if (out.registered) out.plan = std::move(plan);
    return out;
}

// Removes the register rows and the due dates in one group, under the same refusal for a paid due
// date as a revision. The id asked for is returned whatever the result.
PurchaseOutcome DeletePurchaseRegistration(const QString& registrationId)
{
    EntryArchive ia("ia", PurchaseVatRecord::kArchiveNumber, 23);
    EntryArchive sf("sf", SupplierDueDateRecord::kArchiveNumber, 33);
    bool found = false;
    // The same lock as the registrations, so that none of them reads the
    // register half-way through.
    const EntryWriteResult written =
        RunEntryRegistration({QStringLiteral("iv")}, {ia.handle, sf.handle}, [&](EntryWriteResult& result) {
            if (!RemovePurchaseRegistration(ia.handle, sf.handle, registrationId, found, result)) return false;
            // Revised or deleted on another workstation meanwhile: nothing
            // of it is left to delete, and saying so is the answer.
            if (!found) result.refusal = RevisedElsewhereRefusal(QString());
            // Returning false when nothing was found ends the group without writing, and the
            // refusal just set tells the operator why.
            return found;
        }, {}, PurchaseVatRecord::kArchiveNumber);
    PurchaseOutcome out = PurchaseOutcomeOf(written);
    out.registered = written.written && found;
    out.registrationId = registrationId;
    // The notice is made here because it has to speak of a deletion; it rests on the month
    // recorded while the rows were removed.
    if (out.registered) out.settledNotice = SettledMonthNotice(PostedVatMonths(), SettledMonthChange::Deletion);
    return out;
}

// Takes the steps of RegisterPurchase for a single row: amount, date and account are checked
// first, then the row is written under the "iv" counter. No protocol check is made, as the row is
// meant to share the key of its invoice.
PurchaseOutcome RegisterPurchaseNonVatAmount(const QString& registrationDate, const QString& protocolText,
                                             Currency amount, const QString& accountName,
                                             const QString& description)
{
    PurchaseOutcome out;
    if (auto r = EntryWrittenAmountRefusal(amount.ToDouble(), QStringLiteral("l'importo fuori campo IVA"))) {
        out.refusal = r;
        return out;
    }
    if (!IsStorableDate(registrationDate, true)) {
        out.refusal = InvalidEntryDateRefusal(EntryFocus::RegistrationDate);
        return out;
    }
    const auto account = ReadEntryAccountByName(accountName);
    // Not found (deleted meanwhile on another workstation) or of another
    // kind.
    if (!EntryAccountOfKind(account, QStringLiteral("cc"))) {
        out.refusal = PurchaseMessage(EntryAccountLookupText(account, accountName, QStringLiteral("cc")));
        return out;
    }
    EntryArchive ia("ia", PurchaseVatRecord::kArchiveNumber, 23);
    const EntryWriteResult written =
        RunEntryRegistration({QStringLiteral("iv")}, {HandlePr, ia.handle}, [&](EntryWriteResult& result) {
            // The account was read before the lock was held, so it is compared again in case it
            // was changed or deleted meanwhile.
            if (!EntryAccountsStillThere({{account->code, account->name, account->kind, EntryFocus::Unchanged, -1}},
                                         result))
                return false;
            // The row goes under the number of its registration id, or the
            // next free one when that key is taken.
            std::int32_t n = 0;
            if (!AdvanceCounter(QStringLiteral("iv"), 244, 245, false, n)) return false;
            // The id comes from the number just taken, and the same number is handed to PostVatRow
            // for the row's key.
            result.registrationId = EightDigitKey(n);
            const PurchaseVatRecord row = PlanPurchaseNonVatAmount(registrationDate, protocolText, amount,
                                                                   account->code, description, result.registrationId);
            return PostVatRow(ia.handle, row, {244, 245, 268}, n);
        }, {}, PurchaseVatRecord::kArchiveNumber);
    return PurchaseOutcomeOf(written);
}

// --- what the windows read ----------------------------------------------

bool PurchaseProtocolTaken(const QString& protocolKey, const QString& exceptId)
{
    OpenIa();
    // An archive that can't be opened answers "not taken". That decides nothing by itself, because
    // RegisterPurchase repeats the check under the locks. `exceptId` lets a revision pass over its
    // own rows.
    if (ArchiveStatus != VmxStat::Ok) return false;
    const bool taken = PurchaseVatProtocolTaken(HandleIa, protocolKey.toStdString(), exceptId.toStdString()).taken;
    CloseIa();
    return taken;
}

std::int32_t ProposePurchaseProtocol(std::int32_t& counter)
{
    const ArchiveRead<CounterRecord> read = CounterByName(HandlePr, QStringLiteral("prot1"));
    ArchiveStatus = read.status;
    ReportArchiveError(ArchiveOp::Read, CounterRecord::kArchiveNumber, 274);
    // Only a proposal: the counter is neither locked nor raised, so two workstations may be
    // offered the same number, and the later one is refused on registering. A counter at 41
    // proposes 42; one that can't be read counts as 0 and proposes 1.
    counter = read.found() ? read.record->Value : 0;
    return counter + 1;
}

QString FirstFieldOfLine(const QString& line)
{
    QString text = line;
    int start = 0;
    while (start < text.size() && text.at(start) == QLatin1Char(' ')) ++start;
    // Leading blanks go first, so that a quote after them is still recognised. Within quotes a
    // comma belongs to the field: "Bolli, spese",1 gives Bolli, spese while an unquoted Bolli,1
    // gives Bolli. Quoted text keeps its inner blanks, and a missing closing quote takes the rest
    // of the line.
    text = text.mid(start);
    if (text.startsWith(QLatin1Char('"'))) {
        const int close = text.indexOf(QLatin1Char('"'), 1);
        return close < 0 ? text.mid(1) : text.mid(1, close - 1);
    }
    const int comma = text.indexOf(QLatin1Char(','));
    return (comma < 0 ? text : text.left(comma)).trimmed();
}

QString ReadLastNonVatDescription()
{
    const std::optional<QByteArray> bytes = ReadSmallPlainFile(DataFolder + QStringLiteral("des.dat"));
    // A file that is missing or can't be read gives an empty description, not an error.
    if (!bytes) return {};
    const qsizetype lineEnd = bytes->indexOf('\n');
    QString text = QString::fromLatin1(lineEnd < 0 ? *bytes : bytes->left(lineEnd + 1));
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r'))) text.chop(1);
    return FirstFieldOfLine(text);
}

QString WriteLastNonVatDescription(const QString& description)
{
    // Replaces the whole file with one line, in the same Latin-1 encoding and at the same path
    // that ReadLastNonVatDescription() uses; the two must change together. The caller gets back
    // what SaveWholeFile returns.
    return SaveWholeFile(DataFolder + QStringLiteral("des.dat"), description.toLatin1() + "\r\n");
}
