/*
 * Runs a registration as one group under locks, and holds the look-ups, refusal texts and row and
 * due-date writes around it. RunEntryRegistration locks counters, VAT codes and payment condition,
 * checks the named records, runs the caller's body and commits or rolls back. A failure travels in
 * EntryWriteResult and the shared ArchiveStatus, a refusal in the result. ReadEntryVatCode and
 * ReadEntryAccountByName also note a failed read in g_lookupFailure; the look-up texts take it
 * from there, so a text has to be asked for before the next such look-up.
 */
#include "entries/EntryWrite.h"

#include "archive/ArchiveReads.h"
#include "archive/CounterRecord.h"
#include "archive/Counters.h"
#include "archive/DeletedMeanwhile.h"
#include "archive/ErrorReport.h"
#include "archive/LoadedRecordRewrite.h"
#include "archive/LockSet.h"
#include "archive/VatRegisterPosting.h"
#include "common/RunState.h"

#include <algorithm>
#include <string>
#include <utility>

EntryArchive::EntryArchive(const char* suffix, int /*archiveNumber*/, int position)
{
    // The last-used archive is made when it is first needed.
    if (qstrcmp(suffix, "nx") == 0) {
        CreateNxIfMissing();
        // Given up while another workstation made it: nothing to open.
        if (ArchiveStatus == VmxStat::WaitCancelled) {
            status = ArchiveStatus;
            return;
        }
    }
    OpenArchive(handle, suffix, position);
    status = ArchiveStatus;
    // A zero handle marks the archive as not open: the destructor then closes nothing, and
    // RunEntryRegistration turns the handle away with BadHandle.
    if (status != 0) handle = 0;
}

EntryArchive::~EntryArchive()
{
    if (handle != 0) {
        // The status is put back after the close, so that an archive going out of scope does not
        // hide the result of the work done before it from whoever reads ArchiveStatus next.
        const int keep = ArchiveStatus;
        VmxClose(handle);
        ArchiveStatus = keep;
    }
}

// Pairs a row's code with the rate that is to be compared with the table under the locks. The rate
// the row's VAT was worked out with wins over the one in the record just read: a row computed at
// 22 whose record now says 10 is still named with 22, so the change can be noticed.
EntryNamedVatCode EntryNamedVatCodeOf(const VatCodeRecord& vat, int row,
                                      const std::optional<EntryComputedRate>& computed)
{
    const QString code = QString::fromStdString(vat.Code);
    // Spaces at the ends and letter case do not count, so "a4 " and "A4" are the same code. A rate
    // kept for another code says nothing about this one, and the record's own values are used.
    if (computed && computed->code.trimmed().compare(code.trimmed(), Qt::CaseInsensitive) == 0)
        return EntryNamedVatCode{code, row, computed->rate, computed->nonDeductible};
    return EntryNamedVatCode{code, row, vat.Rate, vat.NonDeductible > 0};
}

namespace {

// Inside the group: the first VAT code or the payment condition of `named`
// gone meanwhile refuses the registration. False after a refusal or a
// failure, noted in `told` (told once the locks are let go).
bool NamedStillThere(const EntryNamed& named, const VatCodeLocks& vat, const PaymentConditionLock& condition,
                     EntryWriteResult& result, LoadedRecordNotice& told)
{
    std::vector<NamedVatCode> codes;
    // The list keeps the order of named.vatCodes, since the index that comes back is used on both.
    // Rows count from 0 here and from 1 in the messages, so row 0 is passed as 1.
    for (const EntryNamedVatCode& c : named.vatCodes)
        codes.push_back(NamedVatCode{c.code.toStdString(), c.row + 1, c.rate, c.nonDeductible});
    if (vat.civa() != 0) {
        // Every first-note window puts the cursor on the row's code, and
        // works the row's VAT out again when the code is left.
        const MasterDataCheck check = FirstVatCodeDeleted(vat.civa(), codes, VatChangeAdvice::ConfirmRowCode);
        if (check.missing) {
            EntryRefusal r;
            r.text = check.missing->message;
            r.title = QStringLiteral("Errore");
            const int row = named.vatCodes[check.missing->index].row;
            // A negative row stands for a code that belongs to no grid row: the refusal keeps its
            // text but names no field to go back to.
            if (row >= 0) {
                r.focus = EntryFocus::RowVatCode;
                r.row = row;
            }
            result.refusal = r;
            return false;
        }
        if (check.status != VmxStat::Ok) {
            result.status = ArchiveStatus = check.status;
            told.noteFailure(ArchiveOp::Read, VatCodeRecord::kArchiveNumber, 246);
            return false;
        }
    }
    VmxStatus failed = VmxStat::Ok;
    // Two separate answers: false means the condition is gone and refuses the registration, while
    // a failed read comes back through `failed` and is looked at only afterwards.
    if (!condition.stillThere(failed)) {
        EntryRefusal r;
        r.text = PaymentConditionDeletedMessage(named.paymentCondition, named.conditionAccount,
                                                named.conditionAccountKind.toStdString());
        r.title = QStringLiteral("Errore");
        r.focus = EntryFocus::Party;
        result.refusal = r;
        return false;
    }
    if (failed != VmxStat::Ok) {
        result.status = ArchiveStatus = failed;
        told.noteFailure(ArchiveOp::Read, PaymentConditionRecord::kArchiveNumber, 246);
        return false;
    }
    return true;
}

}  // namespace

// Returns with `written` set, with a refusal, or with a failure status. The body does its writes
// on the given handles and answers true when they may be committed; it must not commit by itself.
// The handles have to be open already, and the caller keeps them.
EntryWriteResult RunEntryRegistration(const QStringList& counters, const std::vector<VmxHandle>& handles,
                                      const std::function<bool(EntryWriteResult&)>& body, const EntryNamed& named,
                                      int registerArchive)
{
    EntryWriteResult result;
    // The counters together, in the one order of the locks; the codes and
    // the condition after them in the same set, so that a back-off lets go
    // of all.
    LockSet counterLocks;
    auto release = [&] { counterLocks.release(); };
    for (const QString& counter : counters) counterLocks.add(HandlePr, LockRank::Counter, counter.toStdString());
    if (const VmxStatus locked = counterLocks.take(); locked != VmxStat::Ok) {
        ArchiveStatus = result.status = locked;
        ReportArchiveError(ArchiveOp::Read, CounterRecord::kArchiveNumber, 244);
        return result;
    }
    // Looked at before the group is begun, so that one archive that did not open stops the
    // registration with nothing written.
    for (VmxHandle h : handles) {
        if (h == 0) {  // an archive that could not be opened (reported by its open)
            result.status = VmxStat::BadHandle;
            release();
            return result;
        }
    }
    // After the counters, in the order the documents take them.
    std::vector<std::string> vatCodes;
    for (const EntryNamedVatCode& c : named.vatCodes) vatCodes.push_back(c.code.toStdString());
    std::optional<VatCodeLocks> vatLocks;
    vatLocks.emplace(vatCodes, counterLocks);
    std::optional<PaymentConditionLock> conditionLock;
    // The condition is locked only once the codes are held. Otherwise conditionLock stays empty,
    // and the next line must read the status of the VAT locks without touching it.
    if (vatLocks->status() == VmxStat::Ok) conditionLock.emplace(named.paymentCondition, counterLocks);
    const VmxStatus namedStatus = vatLocks->status() != VmxStat::Ok ? vatLocks->status() : conditionLock->status();
    if (namedStatus != VmxStat::Ok) {
        release();
        conditionLock.reset();
        vatLocks.reset();
        // Set after the locks are let go, so that the report finds this status and not one left by
        // the release.
        ArchiveStatus = result.status = namedStatus;
        ReportArchiveError(ArchiveOp::Read, VatCodeRecord::kArchiveNumber, 246);
        return result;
    }
    // Starts the list of posted months afresh, so that the notice made at the end speaks of this
    // registration and not of an earlier one.
    ForgetPostedVatMonths();
    // What the look-ups and the group have to tell, told after the locks.
    LoadedRecordNotice told;
    {
        // The inner block ends the group before the locks are released: another workstation cannot
        // take the same counters while the writes are still undecided.
        VmxGroup group(handles);
        if (group.Status() != VmxStat::Ok) {
            ArchiveStatus = group.Status();
            told.noteFailure(ArchiveOp::Write, registerArchive, 246);
            result.status = group.Status();
        } else if (NamedStillThere(named, *vatLocks, *conditionLock, result, told) && body(result) &&
                   !result.refusal) {
            ArchiveStatus = group.Commit();
            if (ArchiveStatus != VmxStat::Ok) {
                told.noteFailure(ArchiveOp::Write, registerArchive, 246);
                result.status = ArchiveStatus;
            } else {
                result.written = true;
            }
        } else {
            // A body may answer false without saying why. The status is then taken from
            // ArchiveStatus, or is BadArgument when that is 0 too, so the caller never gets a
            // result with no registration, no refusal and no failure. It is read before the
            // rollback, which could change it.
            if (result.status == 0 && !result.refusal) result.status = ArchiveStatus ? ArchiveStatus : VmxStat::BadArgument;
            group.Rollback();
        }
    }
    release();
    conditionLock.reset();
    vatLocks.reset();
    {
        // Telling the messages may itself touch ArchiveStatus; the caller is to find the outcome
        // of the registration there.
        const int status = ArchiveStatus;
        told.tell();
        ArchiveStatus = status;
    }
    // The body can have filled in the id before a failed commit or a rollback; an id that was not
    // stored must not reach the caller.
    if (!result.written) result.registrationId.clear();
    else result.settledNotice = SettledMonthNotice(PostedVatMonths());
    return result;
}

// Looks the named accounts up again in the chart and answers false with either a refusal or a
// failure status in `result`. A body can return that false directly, which makes
// RunEntryRegistration roll back.
bool EntryAccountsStillThere(const std::vector<EntryNamedAccount>& accounts, EntryWriteResult& result)
{
    std::vector<NamedAccount> named;
    named.reserve(accounts.size());
    for (const EntryNamedAccount& a : accounts) named.push_back(NamedAccount{a.code, a.name, a.kind.toStdString()});
    const MasterDataCheck check = FirstAccountDeleted(HandlePc, named);
    if (check.missing) {
        // `named` was built in the order of `accounts`, so the index found in one is valid in the
        // other.
        const EntryNamedAccount& gone = accounts[check.missing->index];
        EntryRefusal r;
        r.text = gone.row >= 0 ? AccountDeletedMessage(gone.name, gone.kind.toStdString(), gone.row + 1)
                               : check.missing->message;
        r.title = QStringLiteral("Errore");
        r.focus = gone.focus;
        r.row = gone.row;
        result.refusal = r;
        return false;
    }
    if (check.status != VmxStat::Ok) {
        result.status = ArchiveStatus = check.status;
        ReportArchiveError(ArchiveOp::Read, AccountRecord::kArchiveNumber, 235);
        return false;
    }
    return true;
}

namespace {

// The failure of the last look-up of a registration plan (ReadEntryVatCode,
// ReadEntryAccountByName) that found nothing because its archive could not
// be read: the archive's number and the status; taken by the texts below.
struct EntryLookupFailure {
    int archive = 0;
    VmxStatus status = VmxStat::Ok;
};
EntryLookupFailure g_lookupFailure;

void NoteLookup(int archive, VmxStatus status)
{
    // NotFound is a proper answer of the table and not a failure, so like Ok it clears the note.
    // Any other status is kept with its archive.
    g_lookupFailure = status == VmxStat::Ok || status == VmxStat::NotFound ? EntryLookupFailure{}
                                                                            : EntryLookupFailure{archive, status};
}

// The failure noted, taken; Ok when the look-up found nothing of itself.
EntryLookupFailure TakeLookupFailure()
{
    // Taking the failure empties the note, so one failed read is not blamed again for a later code
    // or account that is simply missing.
    return std::exchange(g_lookupFailure, EntryLookupFailure{});
}

// "Il codice IVA «22» della riga 1 non si legge: archivio codici iva,
// errore 14 (errore del disco). Nulla è stato registrato."
QString LookupFailureText(const QString& what, int line, const EntryLookupFailure& failure)
{
    QString text = what;
    if (line > 0) text += QStringLiteral(" della riga %1").arg(line);
    return text + QStringLiteral(" non si legge: archivio %1, errore %2 (%3). Nulla è stato registrato.")
                      .arg(ArchiveNameOf(failure.archive))
                      .arg(failure.status)
                      .arg(ArchiveFailureWords(failure.status));
}

// A read refused because the folder's locks do not work is told once, and
// the registration stops without a refusal of its own (ArchiveWaitGivenUp);
// any other failed read is named in the refusal (NoteLookup).
template <class R>
void ReportFailedLookup(const ArchiveRead<R>& read, int position)
{
    if (read.status != VmxStat::LocksRefused) return;
    ArchiveStatus = read.status;
    ReportArchiveError(ArchiveOp::Read, R::kArchiveNumber, position);
}

}  // namespace

std::optional<VatCodeRecord> ReadEntryVatCode(const QString& code)
{
    // Clears what an earlier look-up noted, so that the return for an empty code leaves no old
    // failure behind.
    NoteLookup(VatCodeRecord::kArchiveNumber, VmxStat::Ok);
    if (code.isEmpty()) return std::nullopt;
    VmxHandle h = 0;
    const VmxStatus opened = VmxOpen(EngineName(ArchiveFileName(QStringLiteral("civa"))), 0, 3, h, ArchivePassword);
    // An archive that cannot be opened is no code missing: told as the
    // failure it is (EntryVatCodeLookupText).
    if (opened != VmxStat::Ok) {
        NoteLookup(VatCodeRecord::kArchiveNumber, opened);
        // An empty read that only carries the status, so that a failed open is reported by the
        // same rule as a failed read.
        ArchiveRead<VatCodeRecord> failed;
        failed.status = opened;
        ReportFailedLookup(failed, 13403);
        return std::nullopt;
    }
    ArchiveRead<VatCodeRecord> read = VatCodeByCode(h, code);
    VmxClose(h);
    NoteLookup(VatCodeRecord::kArchiveNumber, read.status);
    ReportFailedLookup(read, 13402);
    return std::move(read.record);
}

namespace {

std::optional<EntryAccount> EntryAccountOf(const ArchiveRead<AccountRecord>& read)
{
    ReportFailedLookup(read, 13401);
    if (!read.found()) return std::nullopt;
    const AccountRecord& r = *read.record;
    EntryAccount a;
    a.code = QString::fromStdString(read.key);
    a.name = QString::fromStdString(r.AccountName);
    a.kind = QString::fromStdString(r.AccountKind);
    a.paymentCondition = QString::fromStdString(r.PaymentCondition);
    return a;
}

}  // namespace

std::optional<EntryAccount> ReadEntryAccountByName(const QString& name)
{
    const ArchiveRead<AccountRecord> read = AccountByName(HandlePc, name);
    // An empty name is no failed look-up, whatever status the read gave.
    NoteLookup(AccountRecord::kArchiveNumber, name.isEmpty() ? VmxStat::Ok : read.status);
    return EntryAccountOf(read);
}

std::optional<EntryAccount> ReadEntryAccountByCode(const QString& code)
{
    return EntryAccountOf(AccountByCode(HandlePc, code));
}

bool EntryAccountOfKind(const std::optional<EntryAccount>& account, const QString& kind)
{
    // The kind must match exactly, letter case included; an account that was not found is of no
    // kind.
    return account && account->kind == kind;
}

QString EntryAccountRefusalText(const QString& name, const QString& kind)
{
    // Kinds other than "c" and "f" are all worded as a plain account.
    const QString who = kind == QLatin1String("c")   ? QStringLiteral("Il cliente")
                        : kind == QLatin1String("f") ? QStringLiteral("Il fornitore")
                                                     : QStringLiteral("Il conto");
    return who + QStringLiteral(" \"%1\" non è registrato nel piano dei conti").arg(name);
}

bool EntryVatCodeUsable(const std::optional<VatCodeRecord>& vat, bool refusesNonDeductible)
{
    // A non-deductible code is turned away only where the window asks for it; a code not found is
    // never usable.
    return vat && !(refusesNonDeductible && vat->NonDeductible > 0);
}

QString EntryVatCodeRefusalText(const QString& code, const std::optional<VatCodeRecord>& vat)
{
    if (!vat) return QStringLiteral("Il codice iva \"%1\" non è registrato").arg(code);
    return QStringLiteral("Il codice iva \"%1\" è di iva indetraibile: non si può usare in questa registrazione")
        .arg(code);
}

// Three cases in order: an account was found, so its kind is what is refused; the read failed, so
// the failure is named; otherwise the account is told as deleted. Testing the failure before the
// deletion keeps an unreadable chart from being told as a missing account.
QString EntryAccountLookupText(const std::optional<EntryAccount>& found, const QString& name, const QString& kind,
                               int row)
{
    if (found) return EntryAccountRefusalText(name, kind);
    if (const EntryLookupFailure failure = TakeLookupFailure(); failure.status != VmxStat::Ok)
        return LookupFailureText(QStringLiteral("Il conto «%1»").arg(name.trimmed()), row + 1, failure);
    return AccountDeletedMessage(name, kind.toStdString(), row + 1);
}

QString EntryVatCodeLookupText(const std::optional<VatCodeRecord>& vat, const QString& code, int row)
{
    if (vat) return EntryVatCodeRefusalText(code, vat);
    // The VAT table that could not be opened or read: the failure, named.
    if (const EntryLookupFailure failure = TakeLookupFailure(); failure.status != VmxStat::Ok)
        return LookupFailureText(QStringLiteral("Il codice IVA «%1»").arg(code.trimmed()), row + 1, failure);
    return VatCodeDeletedMessage(code, row + 1);
}

EntryLookups ArchiveEntryLookups()
{
    return EntryLookups{&ReadEntryAccountByName, &ReadEntryVatCode};
}

namespace {

// Deletes the due dates of one document in two passes. The first only collects keys, so a paid due
// date met at any point of the walk returns with `paid` set before anything is deleted. False with
// `paid` unset means a delete failed; a document without due dates gives true.
template <class R>
bool RemoveDueDatesOf(VmxHandle handle, const QString& accountCode, const QString& documentNumber,
                      const QString& documentDateKey, bool& paid)
{
    paid = false;
    const std::string code = accountCode.toStdString();
    const std::string number = documentNumber.toStdString();
    const std::string date = documentDateKey.toStdString();
    std::vector<std::string> keys;
    R record;
    std::string key = code, key2, pk;
    VmxStatus s = VmxGet(handle, 3, VmxOp::Find, key, key2, pk, record);
    // The index is walked from the account's code and left at the first record of another account.
    // Number and date are compared record by record, since the account's other documents lie in
    // the same stretch.
    while (s == VmxStat::Ok && record.AccountCode == code) {
        if (record.DocumentNumber == number && record.DocumentDate == date) {
            // Either a payment date or a payment movement is enough to count as paid.
            if (!record.PaymentDate.empty() || !record.PaymentMovementKey.empty()) {
                paid = true;
                return false;
            }
            keys.push_back(pk);
        }
        s = VmxGet(handle, 3, VmxOp::Next, key, key2, pk, record);
    }
    for (const std::string& k : keys) {
        ArchiveStatus = VmxDelete(handle, k);
        ReportArchiveError(ArchiveOp::Delete, R::kArchiveNumber, 601);
        if (ArchiveStatus != VmxStat::Ok) return false;
    }
    return true;
}

}  // namespace

bool RemoveDocumentDueDates(VmxHandle handle, bool customer, const QString& accountCode,
                            const QString& documentNumber, const QString& documentDateKey, bool& paid)
{
    // The record type chosen here also sets the archive number used in error reports, so the
    // handle must belong to the archive of the same side.
    if (customer)
        return RemoveDueDatesOf<CustomerDueDateRecord>(handle, accountCode, documentNumber, documentDateKey, paid);
    return RemoveDueDatesOf<SupplierDueDateRecord>(handle, accountCode, documentNumber, documentDateKey, paid);
}

EntryRefusal PaidDueDateRefusal()
{
    EntryRefusal r;
    r.text = QStringLiteral("Il documento ha scadenze già pagate: non è possibile modificarlo né eliminarlo");
    r.title = QStringLiteral("Errore");
    return r;
}

EntryRefusal RevisedElsewhereRefusal(const QString& named)
{
    EntryRefusal r;
    // With "del protocollo 5 del 12/03/2024" the text begins "La registrazione del protocollo 5
    // del 12/03/2024 è stata modificata"; without a name the sentence still reads whole.
    r.text = (named.isEmpty() ? QStringLiteral("La registrazione") : QStringLiteral("La registrazione ") + named) +
             QStringLiteral(" è stata modificata o eliminata su un'altra postazione dopo essere stata letta in questa "
                            "finestra: nulla è stato registrato. Chiudere la finestra e riaprire la registrazione.");
    r.title = QStringLiteral("Attenzione");
    return r;
}

bool WriteLastUsed(VmxHandle nx, const QString& key, const LastUsedRecord& record)
{
    ArchiveStatus = VmxPut(nx, key.toStdString(), record, VmxMode::Store);
    ReportArchiveError(ArchiveOp::Write, LastUsedRecord::kArchiveNumber, 251);
    return ArchiveStatus == VmxStat::Ok;
}

bool WriteEntryRows(VmxHandle tt, const std::vector<EntryRowRecord>& rows, const QString& registrationId)
{
    // Each row is a copy, so the caller's rows do not take on the registration id. The first
    // failed insert stops the loop and leaves the earlier rows written: undoing them is up to the
    // group the caller runs in.
    for (EntryRowRecord row : rows) {
        row.RegistrationId = registrationId.toStdString();
        if (!InsertUnderCounter(tt, row, QStringLiteral("dati"), 247, 248, EntryRowRecord::kArchiveNumber, 250))
            return false;
    }
    return true;
}

std::vector<EntryRowRecord> ReadEntryRows(const QString& registrationId, int max)
{
    std::vector<EntryRowRecord> rows;
    VmxHandle h = 0;
    if (VmxOpen(EngineName(ArchiveFileName(QStringLiteral("tt"))), 0, 3, h, ArchivePassword) != VmxStat::Ok) return rows;
    const std::string id = registrationId.toStdString();
    EntryRowRecord r;
    std::string key = id, key2, pk;
    VmxStatus s = VmxGet(h, 1, VmxOp::Find, key, key2, pk, r);
    std::vector<std::pair<long long, EntryRowRecord>> found;
    // The index is ordered by registration id, so the rows of one registration lie together and
    // the first other id ends the walk.
    while (s == VmxStat::Ok && r.RegistrationId == id) {
        found.emplace_back(std::stoll(pk), r);
        s = VmxGet(h, 1, VmxOp::Next, key, key2, pk, r);
    }
    VmxClose(h);
    // In the order they were written: by the number of their key.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& f : found) {
        // The limit is applied after the sort, so with max 3 and five rows stored the three
        // written first are returned.
        if (int(rows.size()) >= max) break;
        rows.push_back(f.second);
    }
    return rows;
}
