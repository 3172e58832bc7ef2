/*
 * Turns a sales entry into VAT rows, entry rows and due dates, and reads, replaces or deletes what
 * is stored. PlanSalesRegistration checks the input and prepares everything to be written;
 * WriteSalesRegistration checks that plan again and carries it out inside RunEntryRegistration. A
 * revision takes the old registration out and writes the new one under another id within the same
 * run, while a deletion is the taking out alone. The callbacks return false to give up, with the
 * reason in the result or already reported.
 */
#include "entries/SalesRegistration.h"

#include "archive/VatRegisters.h"
#include "archive/Counters.h"
#include "archive/DueDates.h"
#include "archive/ErrorReport.h"
#include "archive/VatRegisterPosting.h"
#include "common/Dates.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"

namespace {

// A row of -1 means that the refusal concerns the entry as a whole and not one of its rows.
EntryRefusal SalesLookupRefusal(const QString& text, EntryFocus focus, int row = -1)
{
    EntryRefusal r;
    r.text = text;
    r.title = QStringLiteral("Errore");
    r.focus = focus;
    r.row = row;
    return r;
}

}  // namespace

// Works in the order amounts, dates, customer, rows from the top, and returns the first refusal
// met, so the operator is told of one problem at a time. It writes nothing: accounts and VAT codes
// come through lookups, and the result is either a refusal or a complete plan.
SalesPlanResult PlanSalesRegistration(const EntryFormConfig& config, const EntryInput& input,
                                      const EntryLookups& lookups, bool creditNoteDueDates)
{
    if (auto r = CheckEntryAmounts(input)) return *r;
    if (auto r = CheckEntryDates(input, config.documentHeader)) return *r;
    SalesRegistrationPlan plan;
    const std::optional<EntryAccount> customer = lookups.accountByName(input.party);
    if (!EntryAccountOfKind(customer, QStringLiteral("c")))
        return SalesLookupRefusal(EntryAccountLookupText(customer, input.party, QStringLiteral("c")), EntryFocus::Party);
    plan.customer = *customer;
    // Every account the plan relies on is noted with the field it came from, because the write
    // checks under the locks that they still exist.
    plan.namedAccounts.push_back({customer->code, customer->name, customer->kind, EntryFocus::Party, -1});
    plan.numberKey = EntryNumberKey(input.number);

    const QString dateKey = ConvertDateToKey(input.registrationDate);
    // Takes the fourth and fifth characters: 05/11/2024 gives "11".
    const std::string month = input.registrationDate.mid(3, 2).toStdString();
    // Reduced to 1 or -1, so it can only turn amounts round, never scale them. A credit note row
    // of 100.00 with VAT 22.00 is stored as -100.00 and -22.00.
    const int sign = config.sign < 0 ? -1 : 1;

    // Runs parallel to input.rows; a row without an account keeps an empty code.
    std::vector<QString> rowAccountCodes(input.rows.size());
    // The VAT codes as the table spells them, which the rows store.
    std::vector<QString> rowVatCodes(input.rows.size());
    // Filled with the typed codes first, because rows without a taxable amount are never looked up
    // below and would otherwise lose theirs.
    for (int i = 0; i < int(input.rows.size()); ++i) rowVatCodes[i] = input.rows[i].vatCode;
    for (int i = 0; i < int(input.rows.size()); ++i) {
        const EntryRowInput& row = input.rows[i];
        // Comes before the test on the taxable amount, so an account named on a row without an
        // amount is still checked and noted.
        if (config.accountColumn && !row.account.isEmpty()) {
            const std::optional<EntryAccount> account = lookups.accountByName(row.account);
            if (!EntryAccountOfKind(account, config.accountKind))
                return SalesLookupRefusal(EntryAccountLookupText(account, row.account, config.accountKind, i),
                                          EntryFocus::RowAccount, i);
            rowAccountCodes[i] = account->code;
            plan.namedAccounts.push_back({account->code, account->name, account->kind, EntryFocus::RowAccount, i});
        }
        // A row without a taxable amount gives no VAT row, and its VAT code is not checked.
        if (row.taxable.IsZero()) continue;
        const std::optional<VatCodeRecord> vat = lookups.vatCode(row.vatCode);
        if (!EntryVatCodeUsable(vat, config.refusesNonDeductible))
            return SalesLookupRefusal(EntryVatCodeLookupText(vat, row.vatCode, i), EntryFocus::RowVatCode, i);

        rowVatCodes[i] = QString::fromStdString(vat->Code);
        // The rate the row's VAT was worked out with, compared with the
        // table under the locks.
        const EntryNamedVatCode named = EntryNamedVatCodeOf(*vat, i, row.computedWith);
        plan.named.vatCodes.push_back(named);
        SalesVatRecord r;
        r.Month = month;
        r.InvoiceNumber = plan.numberKey.toStdString();
        r.InvoiceDate = input.documentDate.toStdString();
        r.CustomerCode = customer->code.toStdString();
        r.Taxable = (row.taxable * sign).ToDouble();
        r.VatCode = vat->Code;
        r.VatRate = EntryRateText(*named.rate).toStdString();
        r.VatAmount = (row.vat * sign).ToDouble();
        r.RegistrationDate = input.registrationDate.toStdString();
        r.NonVatAmount = 0;
        r.CounterAccount = rowAccountCodes[i].toStdString();
        // The date key comes first, so rows compare by registration date and then by number.
        r.DateNumberKey = (dateKey + plan.numberKey).toStdString();
        r.OriginMark = 0;
        r.WithoutAccountFlag = config.withoutAccountFlag;
        // The flag is "1" only when the window has the box and it is ticked; a tick in a window
        // without the box has no effect.
        r.EarlierYearFlag = (config.earlierYearBox && input.earlierYear) ? std::string("1")
                                                                         : config.earlierYearUnset.toStdString();
        plan.ivRows.push_back(r);
    }

    for (int i = 0; i < int(input.rows.size()); ++i) {
        const EntryRowInput& row = input.rows[i];
        // With a counter-account column the rows that name one are kept; without
        // it, the rows that were registered.
        const bool keep = config.accountColumn ? !row.account.isEmpty() : !row.taxable.IsZero();
        // These rows are what a revision shows again, so they can outnumber the VAT rows: with an
        // account column, a row with an account and no taxable amount is kept here though it gave
        // no VAT row.
        if (!keep) continue;
        EntryRowRecord t;
        t.AccountName = config.accountColumn ? row.account.toStdString() : std::string();
        t.TaxableText = row.taxableText.toStdString();
        t.VatCodeText = rowVatCodes[i].toStdString();
        t.VatAmountText = row.vatText.toStdString();
        plan.ttRows.push_back(t);
    }

    // Due dates need both a payment condition on the customer and a total other than zero. Credit
    // notes also need the parameter passed in as creditNoteDueDates.
    const bool condition = !customer->paymentCondition.isEmpty();
    switch (config.dueDates) {
    case EntryDueDates::Never:
        break;
    case EntryDueDates::WithPaymentCondition:
        plan.dueDates = condition && !input.total.IsZero();
        break;
    case EntryDueDates::CreditNoteParameter:
        plan.dueDates = creditNoteDueDates && condition && !input.total.IsZero();
        break;
    }
    // Carries the same sign as the VAT rows: a credit note of 122.00 gives -122.00.
    plan.dueAmount = input.total * sign;
    if (plan.dueDates) {
        // Noted only when due dates will be made, so that a condition nobody uses is not compared
        // at the write.
        plan.named.paymentCondition = customer->paymentCondition;
        plan.named.conditionAccount = customer->name;
        plan.named.conditionAccountKind = customer->kind;
    }
    // Due dates are counted from the document date, not from the registration date.
    plan.dueDateKey = ConvertDateToKey(input.documentDate);

    // What is remembered for this customer is the account and VAT code of the first row alone. An
    // empty tag leaves lastUsedKey empty, which tells the write to skip this archive.
    if (!config.lastUsedTag.isEmpty()) {
        plan.lastUsedKey = config.lastUsedTag + customer->code;
        if (!input.rows.empty()) {
            plan.lastUsed.CounterAccount = rowAccountCodes[0].toStdString();
            plan.lastUsed.VatCode = rowVatCodes[0].toStdString();
        }
    }
    return plan;
}

namespace {

// Inside the group: takes a registration out (rows and the due dates of its
// document). False with a refusal or a reported failure.
bool TakeOutSalesRegistration(VmxHandle iv, VmxHandle sd, const QString& id, EntryWriteResult& out)
{
    const auto read = VatRowsOfRegistration<SalesVatRecord>(iv, id.toStdString());
    if (read.status != VmxStat::Ok) {
        // The read returns its status in its own result; it is copied here so that the report
        // below finds it in ArchiveStatus.
        ArchiveStatus = read.status;
        ReportArchiveError(ArchiveOp::Read, SalesVatRecord::kArchiveNumber, 600);
        out.status = read.status;
        return false;
    }
    const auto& rows = read.rows;
    // Revised (stored anew under another id) or deleted on another
    // workstation since it was read: nothing is taken out, nothing written.
    if (rows.empty()) {
        out.refusal = RevisedElsewhereRefusal(QString());
        return false;
    }
    // Customer, number and date are written alike on all rows of a registration, so the first row
    // is enough to find the document's due dates.
    const SalesVatRecord& first = rows.front().record;
    bool paid = false;
    if (!first.CustomerCode.empty()) {
        // Goes before the deletion of the rows, so a paid due date refuses the operation while the
        // rows are still untouched. The paid flag separates that refusal from an archive failure.
        if (!RemoveDocumentDueDates(sd, true, QString::fromStdString(first.CustomerCode),
                                    QString::fromStdString(first.InvoiceNumber),
                                    ConvertDateToKey(QString::fromStdString(first.InvoiceDate)), paid)) {
            if (paid) out.refusal = PaidDueDateRefusal();
            else out.status = ArchiveStatus;
            return false;
        }
    }
    for (const auto& row : rows) {
        // The month is noted for each row taken out; DeleteSalesRegistration builds its notice on
        // settled months from this list.
        NotePostedVatMonth(row.record.Month);
        ArchiveStatus = VmxDelete(iv, row.key);
        ReportArchiveError(ArchiveOp::Delete, SalesVatRecord::kArchiveNumber, 600);
        if (ArchiveStatus != VmxStat::Ok) {
            out.status = ArchiveStatus;
            return false;
        }
    }
    return true;
}

}  // namespace

// An early answer for the form, given without a lock. If the archive cannot be opened the number
// counts as free, and WriteSalesRegistration searches again under the lock before it writes.
bool SalesNumberTaken(const QString& numberKey, const QString& exceptId)
{
    VmxHandle h = 0;
    if (VmxOpen(EngineName(ArchiveFileName(QStringLiteral("iv"))), 0, 3, h, ArchivePassword) != VmxStat::Ok)
        return false;
    const bool taken = SalesVatNumberTaken(h, numberKey.toStdString(), exceptId.toStdString()).taken;
    VmxClose(h);
    return taken;
}

// Checks the values in the form in which they will be stored, after signs and conversions, so a
// plan is tested whatever way it was built. No value means that the plan can be written.
std::optional<EntryRefusal> SalesPlanRefusal(const SalesRegistrationPlan& plan)
{
    // The dates the plan stores, as the form's fields check them.
    for (const SalesVatRecord& row : plan.ivRows) {
        EntryInput dates;
        dates.registrationDate = QString::fromStdString(row.RegistrationDate);
        dates.documentDate = QString::fromStdString(row.InvoiceDate);
        if (auto r = CheckEntryDates(dates)) return r;
    }
    // The due date key matters only when due dates are made; otherwise it is never stored.
    if (plan.dueDates && !IsStorableDateKey(plan.dueDateKey)) return InvalidEntryDateRefusal(EntryFocus::DocumentDate);
    for (const SalesVatRecord& row : plan.ivRows) {
        const QString ofRate = QStringLiteral(" dell'aliquota%1").arg(QString::fromStdString(row.VatRate));
        if (auto r = EntryWrittenAmountRefusal(row.Taxable, QStringLiteral("l'imponibile") + ofRate)) return r;
        if (auto r = EntryWrittenAmountRefusal(row.VatAmount, QStringLiteral("l'IVA") + ofRate)) return r;
        if (auto r = EntryWrittenAmountRefusal(row.NonVatAmount, QStringLiteral("l'importo fuori campo IVA"))) return r;
    }
    if (plan.dueDates)
        if (auto r = EntryWrittenAmountRefusal(plan.dueAmount.ToDouble(), QStringLiteral("l'importo delle scadenze")))
            return r;
    return std::nullopt;
}

// Carries the plan out as a whole. A plan that cannot be stored is refused before any archive is
// opened. With a revisedId the old registration is replaced, with an empty one the plan is simply
// added.
EntryWriteResult WriteSalesRegistration(const EntryFormConfig& config, const SalesRegistrationPlan& plan,
                                        const QString& revisedId)
{
    if (auto r = SalesPlanRefusal(plan)) {
        EntryWriteResult refused;
        refused.refusal = r;
        return refused;
    }
    EntryArchive iv("iv", SalesVatRecord::kArchiveNumber, 236);
    EntryArchive tt("tt", EntryRowRecord::kArchiveNumber, 237);
    EntryArchive sd("sd", CustomerDueDateRecord::kArchiveNumber, 238);
    // Opened only when there is something to remember, but declared out here so that its handle
    // stays valid during the whole run below.
    std::optional<EntryArchive> nx;
    QStringList locks;
    if (!config.lockedCounter.isEmpty()) locks << config.lockedCounter;
    // The due date counter is locked only when due dates will be generated, so other registrations
    // do not hold it up.
    if (plan.dueDates) locks << QStringLiteral("scaclird");
    std::vector<VmxHandle> handles{iv.handle, tt.handle, HandlePr, sd.handle};
    if (!plan.lastUsedKey.isEmpty()) {
        nx.emplace("nx", LastUsedRecord::kArchiveNumber, 239);
        // The operator gave up waiting for the archive, so the method ends here, before the run
        // starts and before anything is written.
        if (nx->status == VmxStat::WaitCancelled) {
            EntryWriteResult givenUp;
            givenUp.status = nx->status;
            return givenUp;
        }
        handles.push_back(nx->handle);
    }

    // The order matters: checks first, then the old registration out, the number tested, an id
    // taken and the new rows written. Returning false at any step abandons the run.
    return RunEntryRegistration(locks, handles, [&](EntryWriteResult& out) {
        if (!EntryAccountsStillThere(plan.namedAccounts, out)) return false;
        if (!revisedId.isEmpty() && !TakeOutSalesRegistration(iv.handle, sd.handle, revisedId, out)) return false;
        // Under the lock: no other workstation can register the number now.
        if (SalesVatNumberTaken(iv.handle, plan.numberKey.toStdString()).taken) {
            EntryRefusal r;
            r.text = config.numberTaken;
            r.focus = EntryFocus::Number;
            out.refusal = r;
            return false;
        }
        // Taken after the checks, so a refused entry uses up no id. The VAT rows and the entry
        // rows share it, which is how they are found again together.
        const std::optional<QString> id = TakeVatRegistrationId({244, 245, 0});
        if (!id) return false;
        out.registrationId = *id;
        // Works on a copy of each row, so the plan itself stays without an id.
        for (SalesVatRecord row : plan.ivRows) {
            row.RegistrationId = id->toStdString();
            if (!PostVatRow(iv.handle, row, {244, 245, 246})) return false;
        }
        if (!WriteEntryRows(tt.handle, plan.ttRows, *id)) return false;
        if (plan.dueDates) {
            QString name = plan.customer.name;
            const int status = GenerateDueDates(name, plan.dueAmount.ToDouble(), plan.numberKey, plan.dueDateKey);
            if (status != 0) {
                out.status = status;
                return false;
            }
        }
        // nx holds a value exactly when lastUsedKey is not empty, so the key has to be tested
        // before nx is used.
        if (!plan.lastUsedKey.isEmpty() && !WriteLastUsed(nx->handle, plan.lastUsedKey, plan.lastUsed)) return false;
        return true;
    }, plan.named);
}

// Runs the same taking out as a revision, with nothing written in its place.
EntryWriteResult DeleteSalesRegistration(const QString& registrationId)
{
    EntryArchive iv("iv", SalesVatRecord::kArchiveNumber, 236);
    EntryArchive sd("sd", CustomerDueDateRecord::kArchiveNumber, 238);
    EntryWriteResult result =
        RunEntryRegistration({QStringLiteral("iv")}, {iv.handle, sd.handle}, [&](EntryWriteResult& out) {
            return TakeOutSalesRegistration(iv.handle, sd.handle, registrationId, out);
        });
    // Only a completed deletion can have changed a month already settled, so the notice is not
    // worked out after a refusal or failure.
    if (result.written) result.settledNotice = SettledMonthNotice(PostedVatMonths(), SettledMonthChange::Deletion);
    return result;
}

// Doubt counts as stored: if the archive does not open or the read fails the answer is true. Only
// a successful read without rows says that the registration is gone.
bool SalesRegistrationStored(const QString& registrationId)
{
    EntryArchive iv("iv", SalesVatRecord::kArchiveNumber, 236);
    if (!iv.ok()) return true;
    const auto read = VatRowsOfRegistration<SalesVatRecord>(iv.handle, registrationId.toStdString());
    return read.status != VmxStat::Ok || !read.rows.empty();
}

// An empty result can mean either that the id has no rows or that the archive could not be opened.
std::vector<SalesVatRecord> ReadSalesRegistrationRows(const QString& registrationId)
{
    std::vector<SalesVatRecord> rows;
    VmxHandle h = 0;
    if (VmxOpen(EngineName(ArchiveFileName(QStringLiteral("iv"))), 0, 3, h, ArchivePassword) != VmxStat::Ok)
        return rows;
    for (auto& row : VatRowsOfRegistration<SalesVatRecord>(h, registrationId.toStdString()).rows)
        rows.push_back(row.record);
    VmxClose(h);
    return rows;
}

// Rebuilds the entry from both archives: the header from the first VAT row, the lines from the
// entry rows as they were typed. If there are no VAT rows, found stays false and the header stays
// empty.
LoadedSalesRegistration LoadSalesRegistration(const QString& registrationId, int maxRows)
{
    LoadedSalesRegistration loaded;
    const std::vector<SalesVatRecord> rows = ReadSalesRegistrationRows(registrationId);
    if (!rows.empty()) {
        const SalesVatRecord& first = rows.front();
        loaded.found = true;
        loaded.registrationDate = QString::fromStdString(first.RegistrationDate);
        loaded.numberKey = QString::fromStdString(first.InvoiceNumber);
        // The stored key is turned back into a plain number for the field: 00042 shows as 42.
        loaded.number = QString::number(static_cast<long long>(Val(loaded.numberKey)));
        loaded.documentDate = QString::fromStdString(first.InvoiceDate);
        loaded.customerCode = QString::fromStdString(first.CustomerCode);
        // If the account no longer exists the name stays empty, while the code is still handed
        // over.
        if (const auto account = ReadEntryAccountByCode(loaded.customerCode)) loaded.customerName = account->name;
        // One row with the flag is enough to tick the box for the whole registration.
        for (const SalesVatRecord& r : rows) loaded.earlierYear = loaded.earlierYear || r.EarlierYearFlag == "1";
    }
    loaded.rows = ReadEntryRows(registrationId, maxRows);
    return loaded;
}
