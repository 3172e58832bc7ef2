/*
 * Registers an intra-EU purchase invoice together with the sales invoice that integrates it, as
 * one all-or-nothing write. RegisterIntraEu drives the rest: amounts, dates and completeness are
 * checked first, then accounts and VAT codes are looked up, and only then are counters locked and
 * rows posted through RunEntryRegistration. The order matters, since later steps lean on what
 * earlier ones established, such as amounts that add up without overflow and lines whose account
 * and taxable amount come together. What was looked up before the locks is compared again under
 * them, and refusals found there are translated back to fields of the window.
 */
#include "entries/IntraEuRegistration.h"

#include "archive/ArchiveReads.h"
#include "archive/VatRegisters.h"
#include "archive/Archives.h"
#include "archive/Counters.h"
#include "archive/DueDates.h"
#include "archive/ErrorReport.h"
#include "archive/VatRegisterPosting.h"
#include "common/Dates.h"
#include "common/ValueLimits.h"
#include "common/VbFunctions.h"
#include "entries/EntryWrite.h"

#include <vector>

namespace {

namespace intraat {
// Positions handed to the archive calls and error reports, telling where a failure happened.
// LineWrite and PurchaseInsert share 268, so that number by itself does not tell the two steps
// apart.
constexpr int IdRead = 244;
constexpr int IdWrite = 245;
constexpr int LineRead = 267;
constexpr int LineWrite = 268;
constexpr int PurchaseInsert = 268;
constexpr int TypedRead = 269;
constexpr int TypedWrite = 270;
constexpr int TypedInsert = 271;
constexpr int ProtocolWrite = 273;
constexpr int SalesInsert = 246;
constexpr int SalesTypedRead = 247;
constexpr int SalesTypedWrite = 248;
constexpr int SalesTypedInsert = 250;
}  // namespace intraat

// Fills in what the plain refusals have in common: the title "Errore" and, unless a line is given,
// -1 for a field outside the purchase lines.
IntraEuRefusal IntraEuError(const char* message, IntraEuField field, int line = -1)
{
    return IntraEuRefusal{QString::fromUtf8(message), QStringLiteral("Errore"), true, field, line};
}

// Raises the protocol counter to `typed` when that is higher than its stored
// value; the counter never goes back. Inside the registration's group.
bool RaiseIntraEuProtocolCounter(std::int32_t typed)
{
    // Read again inside the group, with "prot1" already locked by RunEntryRegistration, so no
    // other registration taking that lock can move the value between this read and the store
    // below. A missing record counts as a failure too: it is reported and not created.
    const ArchiveRead<CounterRecord> read = CounterByName(HandlePr, QStringLiteral("prot1"));
    ArchiveStatus = read.status;
    if (!read.found()) {
        ReportArchiveError(ArchiveOp::Read, CounterRecord::kArchiveNumber, intraat::ProtocolWrite);
        return false;
    }
    CounterRecord counter = *read.record;
    // A protocol typed out of sequence leaves the counter alone: with 12 stored, typing 9 succeeds
    // without a write, while typing 15 stores 15.
    if (typed <= counter.Value) return true;
    counter.Value = typed;
    ArchiveStatus = VmxPut(HandlePr, "prot1", counter, VmxMode::Store);
    if (ArchiveStatus != VmxStat::Ok) {
        ReportArchiveError(ArchiveOp::Write, CounterRecord::kArchiveNumber, intraat::ProtocolWrite);
        return false;
    }
    return true;
}

}  // namespace

// Pads with zeros on the left so that numbers compare and sort as text: "12" becomes "00012". Text
// longer than five characters is kept whole, not cut.
QString IntraEuNumberKey(const QString& text) { return text.rightJustified(5, QLatin1Char('0')); }

// An untouched date field can arrive as the caller's mask, as nothing or as the literal blank
// mask; all three take the registration date. It has to run before the date checks, which then see
// the date the records will store.
void DefaultIntraEuDocumentDate(IntraEuEntry& entry, const QString& dateMask)
{
    if (entry.documentDate == dateMask || entry.documentDate.isEmpty() ||
        entry.documentDate == QLatin1String("__/__/____"))
        entry.documentDate = entry.registrationDate;
}

// The sales sums come from the purchase lines, not from the typed sales line. Lines of 100 + 22
// and 50 + 11 give a taxable sum of 150, VAT of 33 and a total of 183. Nothing here notices an
// overflow; CheckIntraEuAmounts sets a watch around its call.
IntraEuSums SumIntraEuLines(const IntraEuEntry& entry)
{
    IntraEuSums sums;
    for (const IntraEuLine& l : entry.lines) {
        sums.total += l.taxable + l.vat;
        sums.salesTaxable += l.taxable;
        sums.salesVat += l.vat;
    }
    return sums;
}

// Answers with the first rule broken, so the order of the tests decides which message and field
// the operator gets; nullopt means the entry is complete and balanced. It adds amounts without an
// overflow watch, which is why RegisterIntraEu runs CheckIntraEuAmounts before it.
std::optional<IntraEuRefusal> CheckIntraEu(const IntraEuEntry& entry)
{
    // Compared as keys with the year first, since dd/mm/yyyy text would not sort by date. Equal
    // dates pass.
    if (ConvertDateToKey(entry.registrationDate) < ConvertDateToKey(entry.documentDate))
        return IntraEuRefusal{QStringLiteral("La data di registrazione è precedente alla data del documento"),
                              QString(), true, IntraEuField::None, -1};
    if (entry.supplier.isEmpty()) return IntraEuError("NON E' STATO INSERITO IL FORNITORE", IntraEuField::Supplier);
    // Val reads the leading number, so an empty field, "0" and "000" all count as no protocol.
    if (Val(entry.protocol) == 0)
        return IntraEuError("NON E' STATO INSERITO IL NUMERO DI PROTOCOLLO", IntraEuField::Protocol);
    if (entry.customer.isEmpty()) return IntraEuError("NON E' STATO INSERITO IL CLIENTE", IntraEuField::Customer);
    if (Val(entry.salesNumber) == 0)
        return IntraEuError("NON E' STATO INSERITO IL NUMERO DELLA FATTURA", IntraEuField::SalesNumber);

    // One taxable amount other than zero is enough, and a negative one counts. A line with VAT
    // alone does not.
    bool anyTaxable = false;
    for (const IntraEuLine& l : entry.lines) anyTaxable = anyTaxable || !l.taxable.IsZero();
    if (!anyTaxable)
        return IntraEuRefusal{QStringLiteral("Non è stato inserito nessun imponibile"), QStringLiteral("Errore"),
                              false, IntraEuField::None, -1};

    // The invoice total must equal the taxable amounts plus VAT of the lines. The sign is dropped
    // before rounding so that a shortage and an excess are rounded alike. A difference of 0.004
    // rounds to nothing and passes; a total of 122.00 against lines of 121.50 is refused, with the
    // difference of 0.50 as the message.
    Currency sum;
    for (const IntraEuLine& l : entry.lines) sum = sum + l.taxable + l.vat;
    Currency d = entry.total - sum;
    if (d < Currency()) d = -d;
    d = RoundHalfUpCents(d);
    if (!d.IsZero())
        return IntraEuRefusal{Format(d, QStringLiteral("#0.00")), QStringLiteral("SBILANCIO"), true,
                              IntraEuField::None, -1};

    // Blank lines pass, even between filled ones. After this loop a line has an account exactly
    // when it has a taxable amount, and any line with an amount has a VAT code too.
    // RegisterIntraEu relies on that: it picks the lines for the register by taxable amount and
    // those for the typed rows by account, and the two must be the same lines.
    for (int i = 0; i < kIntraEuPurchaseLines; ++i) {
        const IntraEuLine& l = entry.lines[i];
        const bool taxable = !l.taxable.IsZero();
        const bool vat = !l.vat.IsZero();
        if (!l.account.isEmpty() && !taxable)
            return IntraEuError("E' STATO INSERITO IL CONTO MA NON L'IMPONIBILE", IntraEuField::LineTaxable, i);
        if (l.account.isEmpty() && taxable)
            return IntraEuError("E' STATO INSERITO L'IMPONIBILE MA NON IL CONTO ", IntraEuField::LineAccount, i);
        if (taxable && l.vatCode.isEmpty())
            return IntraEuError("E' STATO INSERITO L'IMPONIBILE MA NON IL CODICE IVA", IntraEuField::LineVatCode, i);
        if (vat && l.account.isEmpty())
            return IntraEuError("E' STATO INSERITO UN IMPORTO IVA MA NON IL CONTO", IntraEuField::LineAccount, i);
        if (vat && l.vatCode.isEmpty())
            return IntraEuError("E' STATO INSERITO UN IMPORTO IVA MA NON IL CODICE IVA", IntraEuField::LineVatCode, i);
    }
    // Asked for even when the sales amount is zero and no sales row will be posted. A code of
    // blanks counts as none.
    if (entry.sales.vatCode.trimmed().isEmpty())
        return IntraEuError("NON E' STATO INSERITO IL CODICE IVA", IntraEuField::SalesVatCode);
    return std::nullopt;
}

// Tests each single amount first and the sums afterwards, so a refusal can name the line at fault,
// counted from 1 in the text and from 0 in the result.
std::optional<IntraEuRefusal> CheckIntraEuAmounts(const IntraEuEntry& entry)
{
    auto refusal = [](const QString& text, IntraEuField field, int line) {
        return std::optional<IntraEuRefusal>(IntraEuRefusal{text, ValueRefusalTitle(), true, field, line});
    };
    if (auto r = AmountRefusal(entry.total, {QStringLiteral("l'importo della fattura")}))
        return refusal(*r, IntraEuField::None, -1);
    for (int i = 0; i < kIntraEuPurchaseLines; ++i) {
        const IntraEuLine& line = entry.lines[i];
        if (auto r = AmountRefusal(line.taxable, {QStringLiteral("l'imponibile della riga %1").arg(i + 1)}))
            return refusal(*r, IntraEuField::LineTaxable, i);
        if (auto r = AmountRefusal(line.vat, {QStringLiteral("l'IVA della riga %1").arg(i + 1)}))
            return refusal(*r, IntraEuField::LineTaxable, i);
    }
    if (auto r = AmountRefusal(entry.sales.taxable, {QStringLiteral("l'imponibile della fattura integrativa")}))
        return refusal(*r, IntraEuField::None, -1);
    if (auto r = AmountRefusal(entry.sales.vat, {QStringLiteral("l'IVA della fattura integrativa")}))
        return refusal(*r, IntraEuField::None, -1);
    // The watch must exist before the lines are added, or an overflow during the additions would
    // go unnoticed. It is asked before the sums are tested, because an overflowed sum could look
    // like an acceptable amount.
    CurrencyOverflowWatch watch;
    const IntraEuSums sums = SumIntraEuLines(entry);
    if (watch.Overflowed()) return refusal(OverflowRefusal(QStringLiteral("la somma delle righe")), IntraEuField::None, -1);
    // Amounts that each pass can still add up to one that does not, so the three sums are tested
    // as well.
    if (auto r = AmountRefusal(sums.total, {QStringLiteral("la somma delle righe")}))
        return refusal(*r, IntraEuField::None, -1);
    if (auto r = AmountRefusal(sums.salesTaxable, {QStringLiteral("l'imponibile della fattura integrativa")}))
        return refusal(*r, IntraEuField::None, -1);
    if (auto r = AmountRefusal(sums.salesVat, {QStringLiteral("l'IVA della fattura integrativa")}))
        return refusal(*r, IntraEuField::None, -1);
    return std::nullopt;
}

// Takes the entry by value because the document date may be filled in. The outcome is either
// written, with both ids, or carries a refusal; when it has neither, an archive step failed and
// the registration was not written.
IntraEuOutcome RegisterIntraEu(IntraEuEntry entry, const QString& dateMask)
{
    IntraEuOutcome out;
    if (auto r = CheckIntraEuAmounts(entry)) {
        out.refusal = r;
        return out;
    }
    DefaultIntraEuDocumentDate(entry, dateMask);
    // The dates as the window's fields check them: the registration date a
    // date of the working year, the document date any date that exists.
    const bool registrationDate = IsStorableDate(entry.registrationDate, true);
    // The registration date is tested first, so when both dates are bad the focus goes to that
    // one.
    if (!registrationDate || !IsStorableDate(entry.documentDate)) {
        out.refusal = IntraEuRefusal{InvalidDateMessage(), QStringLiteral("Errore"), true,
                                     registrationDate ? IntraEuField::DocumentDate : IntraEuField::RegistrationDate,
                                     -1};
        return out;
    }
    if (auto r = CheckIntraEu(entry)) {
        out.refusal = r;
        return out;
    }

    // Every lookup before anything is locked or written: a name or code not
    // found refuses the registration.
    // A code or name the window had taken and the table or the chart lacks
    // now was removed on another workstation: told naming its row (the
    // sales line is the window's sixth).
    auto missingCode = [&](const QString& code, IntraEuField field, int line) {
        // The text needs a row number even for the sales line, so it gets the index after the last
        // purchase line; the refusal itself keeps the line it was given, -1 for the sales code.
        const int row = field == IntraEuField::SalesVatCode ? kIntraEuPurchaseLines : line;
        out.refusal = IntraEuRefusal{EntryVatCodeLookupText(std::nullopt, code, row), QStringLiteral("Errore"), true,
                                     field, line};
        return out;
    };
    auto removed = [&](const QString& name, const QString& kind, IntraEuField field, int line) {
        out.refusal = IntraEuRefusal{EntryAccountLookupText(std::nullopt, name, kind, line), QStringLiteral("Errore"),
                                     true, field, line};
        return out;
    };
    // The account fields' check, made again: a name of another kind.
    auto otherKind = [&](const QString& name, const QString& kind, IntraEuField field, int line) {
        out.refusal = IntraEuRefusal{EntryAccountRefusalText(name, kind), QStringLiteral("Errore"), true, field, line};
        return out;
    };
    // The accounts, checked again under the lock, and the field of each.
    std::vector<EntryNamedAccount> named;
    // Runs parallel to `named`: entry n here is the field and line of account n there. Add to both
    // together, through the lambda below.
    std::vector<std::pair<IntraEuField, int>> namedField;
    auto name = [&](const EntryAccount& a, IntraEuField field, int line) {
        named.push_back({a.code, a.name, a.kind, EntryFocus::Unchanged, int(named.size())});
        namedField.emplace_back(field, line);
    };
    const std::optional<EntryAccount> supplier = ReadEntryAccountByName(entry.supplier);
    // A name not found was deleted meanwhile on another workstation.
    if (!supplier) return removed(entry.supplier, QStringLiteral("f"), IntraEuField::Supplier, -1);
    if (!EntryAccountOfKind(supplier, QStringLiteral("f")))
        return otherKind(entry.supplier, QStringLiteral("f"), IntraEuField::Supplier, -1);
    name(*supplier, IntraEuField::Supplier, -1);
    // The VAT codes of the lines and of the sales line, with the rates their
    // VAT was worked out with, looked up again under the locks.
    EntryNamed namedCodes;
    // Indexed by window line like entry.lines, so lines skipped in the lookup below keep their
    // empty slot.
    std::array<QString, kIntraEuPurchaseLines> accountCodes;
    std::array<double, kIntraEuPurchaseLines> rates{};
    // The VAT codes as the table spells them, which the rows store.
    std::array<QString, kIntraEuPurchaseLines> codes;
    // Starts from the codes as typed; the lookup below replaces those of lines with a taxable
    // amount.
    for (int i = 0; i < kIntraEuPurchaseLines; ++i) codes[i] = entry.lines[i].vatCode;
    QString salesCode = entry.sales.vatCode;
    for (int i = 0; i < kIntraEuPurchaseLines; ++i) {
        const IntraEuLine& l = entry.lines[i];
        // CheckIntraEu has already made sure that a line without a taxable amount carries no
        // account and no VAT, so nothing on it needs a lookup.
        if (l.taxable.IsZero()) continue;
        const std::optional<EntryAccount> account = ReadEntryAccountByName(l.account);
        if (!account) return removed(l.account, QStringLiteral("cc"), IntraEuField::LineAccount, i);
        if (!EntryAccountOfKind(account, QStringLiteral("cc")))
            return otherKind(l.account, QStringLiteral("cc"), IntraEuField::LineAccount, i);
        accountCodes[i] = account->code;
        name(*account, IntraEuField::LineAccount, i);
        const std::optional<VatCodeRecord> vat = ReadEntryVatCode(l.vatCode);
        if (!vat) return missingCode(l.vatCode, IntraEuField::LineVatCode, i);
        // The rate the line's VAT was worked out with, compared with the
        // table under the locks.
        namedCodes.vatCodes.push_back(EntryNamedVatCodeOf(*vat, i, l.computedWith));
        // An unset deduction is not compared under the locks, so here a changed rate refuses the
        // registration but a changed deduction does not.
        namedCodes.vatCodes.back().nonDeductible.reset();
        // The rate stored in the register is the one the comparison under the locks uses, so a row
        // cannot be written with a rate the table no longer holds.
        rates[i] = *namedCodes.vatCodes.back().rate;
        codes[i] = QString::fromStdString(vat->Code);
    }
    const std::optional<EntryAccount> customer = ReadEntryAccountByName(entry.customer);
    if (!customer) return removed(entry.customer, QStringLiteral("c"), IntraEuField::Customer, -1);
    if (!EntryAccountOfKind(customer, QStringLiteral("c")))
        return otherKind(entry.customer, QStringLiteral("c"), IntraEuField::Customer, -1);
    name(*customer, IntraEuField::Customer, -1);
    double salesRate = 0;
    // Decided by the taxable amount alone. When false, the sales code is neither looked up nor
    // locked, and the body ends before posting a sales row.
    const bool salesLine = !entry.sales.taxable.IsZero();
    if (salesLine) {
        const std::optional<VatCodeRecord> vat = ReadEntryVatCode(entry.sales.vatCode);
        if (!vat) return missingCode(entry.sales.vatCode, IntraEuField::SalesVatCode, -1);
        // The sales line is the window's sixth.
        namedCodes.vatCodes.push_back(EntryNamedVatCodeOf(*vat, kIntraEuPurchaseLines, entry.sales.computedWith));
        namedCodes.vatCodes.back().nonDeductible.reset();
        salesRate = *namedCodes.vatCodes.back().rate;
        salesCode = QString::fromStdString(vat->Code);
    }

    // The supplier's condition, looked up again under the locks with the
    // VAT codes named above.
    if (!supplier->paymentCondition.isEmpty() && !entry.total.IsZero()) {
        namedCodes.paymentCondition = supplier->paymentCondition;
        namedCodes.conditionAccount = supplier->name;
        namedCodes.conditionAccountKind = supplier->kind;
    }
    const QString protocolKey = IntraEuNumberKey(entry.protocol);
    const QString invoiceKey = IntraEuNumberKey(entry.salesNumber);
    const QString dateKey = ConvertDateToKey(entry.registrationDate);
    // Characters 3 and 4 of dd/mm/yyyy: "12/03/2024" gives "03".
    const std::string month = entry.registrationDate.mid(3, 2).toStdString();

    // Opened before the counters are locked and closed when this function returns, after the group
    // has ended and the locks are released.
    EntryArchive ia("ia", PurchaseVatRecord::kArchiveNumber, 23);
    EntryArchive iv("iv", SalesVatRecord::kArchiveNumber, 25);
    EntryArchive tt("tt", EntryRowRecord::kArchiveNumber, 36);
    EntryArchive sf("sf", SupplierDueDateRecord::kArchiveNumber, 33);
    // Declared outside the body so that the ids outlive it; they reach the outcome only after a
    // commit.
    std::string purchaseId, salesId;
    // The body refers to the locals above and refuses by setting `out.refusal` itself. Each
    // `return false` in it rolls back everything written so far, the protocol counter included.
    const EntryWriteResult written = RunEntryRegistration(
        {QStringLiteral("iv"), QStringLiteral("prot1"), QStringLiteral("scafornrd")},
        {ia.handle, iv.handle, tt.handle, HandlePr, sf.handle}, [&](EntryWriteResult& result) {
            if (!EntryAccountsStillThere(named, result)) {
                // False without a refusal means a read failed, which has been reported already;
                // there is then no field to point at.
                if (result.refusal) {
                    const auto& [field, line] = namedField[std::size_t(result.refusal->row)];
                    out.refusal = IntraEuRefusal{result.refusal->text, result.refusal->title, true, field, line};
                    // Cleared because the row here is an index into `named`. Left in place, it
                    // would reach the translation after the group, which reads rows as VAT code
                    // lines and would overwrite the field just set.
                    result.refusal.reset();
                }
                return false;
            }
            // Both numbers are checked under the lock before anything is
            // written.
            if (PurchaseVatProtocolTaken(ia.handle, protocolKey.toStdString()).taken) {
                out.refusal = IntraEuRefusal{QStringLiteral("Protocollo già registrato"), QString(), true,
                                             IntraEuField::Protocol, -1};
                return false;
            }
            if (SalesVatNumberTaken(iv.handle, invoiceKey.toStdString()).taken) {
                out.refusal = IntraEuRefusal{QStringLiteral("Fattura già registrata"), QString(), true,
                                             IntraEuField::SalesNumber, -1};
                return false;
            }

            // The purchase side.
            const std::optional<QString> id = TakeVatRegistrationId({intraat::IdRead, intraat::IdWrite, 0});
            if (!id) return false;
            purchaseId = id->toStdString();
            Currency taxableTotal;
            for (int i = 0; i < kIntraEuPurchaseLines; ++i) {
                const IntraEuLine& l = entry.lines[i];
                if (l.taxable.IsZero()) continue;
                // Added up as Currency and turned into a double only for the due dates, so the
                // additions bring in no binary rounding.
                taxableTotal += l.taxable;
                PurchaseVatRecord r;
                r.Month = month;
                r.Protocol = protocolKey.toStdString();
                r.InvoiceNumber = entry.supplierInvoice.toStdString();
                r.InvoiceDate = entry.documentDate.toStdString();
                r.SupplierCode = supplier->code.toStdString();
                r.Taxable = l.taxable.ToDouble();
                r.VatCode = codes[i].toStdString();
                r.VatRate = EntryRateText(rates[i]).toStdString();
                r.VatAmount = l.vat.ToDouble();
                r.RegistrationDate = entry.registrationDate.toStdString();
                r.NonVatAmount = 0;
                r.CounterAccount = accountCodes[i].toStdString();
                // Date key followed by padded number, so rows sort by date and then by protocol:
                // protocol 5 of 12/03/2024 gives "2024031200005".
                r.DateProtocolKey = (dateKey + protocolKey).toStdString();
                r.RegistrationId = purchaseId;
                r.WithoutAccountFlag = 0;
                r.EarlierYearFlag = 0;
                if (!PostVatRow(ia.handle, r, {intraat::LineRead, intraat::LineWrite, intraat::PurchaseInsert}))
                    return false;
            }
            // Keeps the line as the operator typed it, with the account's name and the amounts as
            // text, where the register row holds the account code and numbers. The VAT code is the
            // exception: it is spelled as in the table.
            for (int i = 0; i < kIntraEuPurchaseLines; ++i) {
                const IntraEuLine& l = entry.lines[i];
                if (l.account.isEmpty()) continue;
                const EntryRowRecord t{purchaseId, l.account.toStdString(), l.taxableText.toStdString(),
                                       codes[i].toStdString(), l.vatText.toStdString()};
                if (!InsertUnderCounter(tt.handle, t, QStringLiteral("dati"), intraat::TypedRead,
                                        intraat::TypedWrite, EntryRowRecord::kArchiveNumber, intraat::TypedInsert))
                    return false;
            }
            if (!RaiseIntraEuProtocolCounter(static_cast<std::int32_t>(Val(entry.protocol)))) return false;
            // Due dates on the taxable total of the purchase lines; a total of
            // nothing gives none.
            if (!supplier->paymentCondition.isEmpty() && !entry.total.IsZero() && !taxableTotal.IsZero()) {
                QString supplierName = entry.supplier;
                if (GenerateDueDates(supplierName, taxableTotal.ToDouble(), entry.supplierInvoice,
                                     ConvertDateToKey(entry.documentDate)) != VmxStat::Ok)
                    return false;
            }

            // The integrated invoice.
            const std::optional<QString> salesNumber = TakeVatRegistrationId({intraat::IdRead, intraat::IdWrite, 0});
            if (!salesNumber) return false;
            salesId = salesNumber->toStdString();
            if (!salesLine) return true;
            SalesVatRecord r;
            r.Month = month;
            r.InvoiceNumber = invoiceKey.toStdString();
            // The sales invoice is dated with the registration date; the supplier's document date
            // goes to the purchase rows and the due dates.
            r.InvoiceDate = entry.registrationDate.toStdString();
            r.CustomerCode = customer->code.toStdString();
            r.Taxable = entry.sales.taxable.ToDouble();
            r.VatCode = salesCode.toStdString();
            r.VatRate = EntryRateText(salesRate).toStdString();
            r.VatAmount = entry.sales.vat.ToDouble();
            r.RegistrationDate = entry.registrationDate.toStdString();
            r.NonVatAmount = 0;
            r.DateNumberKey = (dateKey + invoiceKey).toStdString();
            r.RegistrationId = salesId;
            r.OriginMark = 0;
            // Set to 1 here and 0 on the purchase rows: this row gets no counter account, and its
            // typed row below leaves the account empty.
            r.WithoutAccountFlag = 1;
            r.EarlierYearFlag = "0";
            if (!PostVatRow(iv.handle, r, {intraat::IdRead, intraat::IdWrite, intraat::SalesInsert})) return false;
            const EntryRowRecord t{salesId, std::string(), entry.sales.taxableText.toStdString(),
                                   salesCode.toStdString(), entry.sales.vatText.toStdString()};
            return InsertUnderCounter(tt.handle, t, QStringLiteral("dati"), intraat::SalesTypedRead,
                                      intraat::SalesTypedWrite, EntryRowRecord::kArchiveNumber,
                                      intraat::SalesTypedInsert);
        }, namedCodes);
    if (written.refusal) {  // a VAT code or the condition deleted on another workstation meanwhile
        const EntryRefusal& r = *written.refusal;
        IntraEuField field = IntraEuField::Supplier;
        int line = -1;
        // The sales code was named with the index after the last purchase line, which is not a
        // valid line, so it is told apart here and keeps line -1. Any other VAT code row is a
        // purchase line and passes through unchanged. What remains is the payment condition, which
        // belongs to the supplier and so points at that field.
        if (r.focus == EntryFocus::Unchanged ||
            (r.focus == EntryFocus::RowVatCode && r.row == kIntraEuPurchaseLines)) {
            field = IntraEuField::SalesVatCode;
        } else if (r.focus == EntryFocus::RowVatCode) {
            field = IntraEuField::LineVatCode;
            line = r.row;
        }
        out.refusal = IntraEuRefusal{r.text, r.title, true, field, line};
    }
    // The ids and the notice are copied only after the commit; ids taken in a group that was
    // rolled back must not reach the caller.
    if (written.written) {
        out.written = true;
        out.purchaseId = purchaseId;
        out.salesId = salesId;
        out.settledNotice = written.settledNotice;
    }
    return out;
}
