/*
 * Reads due dates from the customer or supplier archive, lays them out as list lines, and changes
 * or deletes one of them. The two archives have different record types, so templates do the common
 * work and the public functions choose the handle, open it and close it. A change goes from
 * ChangeDueDate through ChangeOf, which sets up the comparison with the entry as listed, to
 * ChangeAttempt, which reads the record again under its lock and writes it. ArchiveStatus is
 * shared with the callers and tells them how the archive work ended.
 */
#include "duedates/DueDateChanges.h"

#include "archive/AccountRecord.h"
#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "common/Dates.h"
#include "common/RunState.h"
#include "duedates/ManualDueDates.h"
#include "common/VbFunctions.h"
#include "isam/vmx_record.h"

namespace {

// The record met by Find plus at most 1000 met by Next: a longer series of due dates is cut there.
constexpr int kMaxChangeLines = 1001;

// A code without an account gives an empty name, so its due date is still listed, with the name
// column blank.
QString AccountNameOfCode(const std::string& code)
{
    const ArchiveRead<AccountRecord> read = AccountByCode(HandlePc, QString::fromStdString(code));
    return read.found() ? QString::fromStdString(read.record->AccountName) : QString();
}

template <class R>
DueDateEntry EntryOf(const std::string& key, const R& r)
{
    // The amount is kept twice: as Currency for showing and comparing with the entry field, and as
    // the stored double, so that an untouched amount can be written back to the bit. The values
    // follow the order of DueDateEntry's fields.
    return DueDateEntry{QString::fromStdString(key), QString::fromStdString(r.DocumentNumber),
                        QString::fromStdString(r.DocumentDate), AccountNameOfCode(r.AccountCode),
                        Currency::FromDouble(r.Amount), QString::fromStdString(r.DueDate),
                        QString::fromStdString(r.PaymentDate), r.Amount,
                        QString::fromStdString(r.PaymentMovementKey)};
}

template <class R>
void WalkFrom(VmxHandle h, const std::string& start, std::vector<DueDateEntry>& out)
{
    std::string k = start, k2, pk;
    R r;
    // A Find that is not Ok does not end the walk: Next is tried in either case, so the list does
    // not depend on a due date falling on the starting date itself. The first Next that is not Ok
    // ends it.
    if (VmxGet(h, 5, VmxOp::Find, k, k2, pk, r) == VmxStat::Ok) out.push_back(EntryOf(pk, r));
    for (int n = 0; n < kMaxChangeLines - 1; ++n) {
        if (VmxGet(h, 5, VmxOp::Next, k, k2, pk, r) != VmxStat::Ok) break;
        out.push_back(EntryOf(pk, r));
    }
}

// What the change window shows of a due date and what hangs together with
// it: the amount, the due date and the payment. The window changes only the
// amount and the due date; the payment is here so that a payment registered
// (or cancelled) on another workstation since the list was read is asked
// about before an amount or a date is changed under it.
struct DueDateShown {
    double Amount = 0;
    std::string DueDate;          // dd/mm/yyyy
    std::string PaymentDate;      // dd/mm/yyyy, empty while open
    std::string PaymentMovement;  // the paying movement's key

    // A field added to the struct enters operator== by itself, but reaches a visitor only if it is
    // named here too.
    template <class V>
    void visitFields(V&& v)
    {
        v(Amount); v(DueDate); v(PaymentDate); v(PaymentMovement);
    }
    bool operator==(const DueDateShown&) const = default;
};

const LoadedRecordRules<DueDateShown>& DueDateShownRules()
{
    using S = DueDateShown;
    static const LoadedRecordRules<S> rules = [] {
        LoadedRecordRules<S> r;
        r.name(&S::Amount, QStringLiteral("Importo"))
            .name(&S::DueDate, QStringLiteral("Scadenza"))
            .name(&S::PaymentDate, QStringLiteral("Data pagamento"));
        // All four are tied together, so that a payment made elsewhere counts as a clash even when
        // only the amount or the date was changed here.
        r.group(&S::Amount, &S::DueDate, &S::PaymentDate, &S::PaymentMovement);
        return r;
    }();
    return rules;
}

// An empty key, as an open due date has for its payment, stays empty instead of going through the
// conversion. Listed entry and stored record both pass through here, so equal keys give equal
// text.
std::string DateShown(const QString& key)
{
    return key.trimmed().isEmpty() ? std::string() : ConvertKeyToDate(key).toStdString();
}

// Takes storedAmount and not the Currency: ShownOfRecord takes the record's double, and a value
// that had passed through Currency could differ from it in the last bits and look changed
// elsewhere.
DueDateShown ShownOf(const DueDateEntry& e)
{
    return DueDateShown{e.storedAmount, DateShown(e.dueDate), DateShown(e.paymentDate),
                        e.paymentMovementKey.toStdString()};
}

template <class R>
DueDateShown ShownOfRecord(const R& r)
{
    return DueDateShown{r.Amount, DateShown(QString::fromStdString(r.DueDate)),
                        DateShown(QString::fromStdString(r.PaymentDate)), r.PaymentMovementKey};
}

// One attempt of the change: the lock of the record, then one group; both
// let go before it answers. `failedPosition` tells where a failure is
// reported (0: nothing to report).
template <class R>
LoadedRewrite ChangeAttempt(VmxHandle h, int readPosition, int writePosition, const QString& key,
                            LoadedRecordSave<DueDateShown>& save, const DueDateShown& mine, R& stored,
                            int& failedPosition)
{
    const std::string k = key.toStdString();
    // Until the writing step begins, a failure, of the lock included, is reported at the read
    // position; the second lambda then moves it to the write position.
    failedPosition = readPosition;
    VmxStatus status = VmxStat::Ok;
    const LoadedRewrite attempt = save.lockedAttempt(
        h, k, {h}, mine,
        [&](DueDateShown& now) {
            std::string k1 = k, k2, pk;
            const VmxStatus read = VmxGet(h, 0, VmxOp::Find, k1, k2, pk, stored);
            // The record read under the lock is left in stored, where the writing step and the
            // caller's check and clash text find it.
            if (read == VmxStat::Ok) now = ShownOfRecord(stored);
            return read;
        },
        [&](const DueDateShown& merged) {
            failedPosition = writePosition;
            const DueDateShown now = ShownOfRecord(stored);
            // Starts from the record as it is stored now, so the fields this window does not
            // handle keep what other workstations wrote.
            R changed = stored;
            changed.Amount = merged.Amount;
            // The date is converted only when it really changes; otherwise the stored key stays
            // exactly as it was.
            if (merged.DueDate != now.DueDate)
                changed.DueDate = ConvertDateToKey(QString::fromStdString(merged.DueDate)).toStdString();
            // This field repeats the account and the due date, so it has to be rebuilt after
            // DueDate is set: account "00123" with "20240315" gives "0012320240315". Built
            // earlier, it would keep the old date.
            changed.AccountDueDateKey = changed.AccountCode + changed.DueDate;
            const VmxStatus written = VmxPut(h, k, changed, VmxMode::Replace);
            // Only a successful write moves stored on, so it keeps matching what the archive
            // holds.
            if (written == VmxStat::Ok) stored = changed;
            return written;
        },
        status);
    ArchiveStatus = status;
    if (attempt != LoadedRewrite::Failed) failedPosition = 0;
    return attempt;
}

template <class R>
DueDateChange ChangeOf(VmxHandle h, int archive, int readPosition, int writePosition, bool supplier,
                       const DueDateEntry& loaded, const Currency& amount, const QString& dueDate,
                       const ChangedElsewhereQuestion& ask)
{
    LoadedRecordSave<DueDateShown> save(ShownOf(loaded), DueDateShownRules(), ask);
    save.setRecordName(DueDateNamedToOperator(loaded, supplier));
    // Shared by the attempt, which fills it, and by the check, the clash text and the result
    // below, which read it; it therefore has to outlive the run.
    R stored;
    const DueDateShown was = ShownOf(loaded);
    // A payment registered on another workstation since the list was read
    // paid the amount stored then: the amount is no longer the window's to
    // change (it would leave the due date asking less, or more, than was
    // paid). Told, nothing written; a change of the date alone is asked
    // about in words that say the payment stays.
    const auto paidMeanwhile = [&](const DueDateShown& now) {
        // True for a due date listed as open and now paid, or paid now by another movement. False
        // when the payment is the one already listed, and when it has been cancelled, since the
        // date is then empty.
        return !now.PaymentDate.empty() &&
               (now.PaymentDate != was.PaymentDate || now.PaymentMovement != was.PaymentMovement);
    };
    save.check = [&](const DueDateShown& merged) -> std::optional<QString> {
        const DueDateShown now = ShownOfRecord(stored);
        // A due date of 100,00 paid elsewhere cannot become 120,00, but a merged record that still
        // carries the stored 100,00 passes, and its new date may be written.
        if (!paidMeanwhile(now) || merged.Amount == now.Amount) return std::nullopt;
        return DueDatePaidMeanwhileMessage(loaded, supplier, QString::fromStdString(now.PaymentDate),
                                           Currency::FromDouble(now.Amount));
    };
    save.describeClash = [&](const DueDateShown& now, const DueDateShown&, QStringList& fields) {
        if (!paidMeanwhile(now)) return;
        // Has to match the name given to PaymentDate in DueDateShownRules, followed by a colon and
        // a blank; if that name changed, the line would not be found and the explanation not
        // added.
        const QString paid = QStringLiteral("Data pagamento: ");
        for (QString& field : fields)
            if (field.startsWith(paid))
                field += QStringLiteral(" (pagata per %1: il pagamento resta registrato, si cambia solo la scadenza)")
                             .arg(FormatAmount(Currency::FromDouble(now.Amount)));
    };
    // The window's values; a field the operator left as listed stays as read
    // (the amount to the bit).
    DueDateShown mine = ShownOf(loaded);
    // The comparison is made in Currency but the double is what gets written. If
    // 0.30000000000000004 is listed as 0,30 and the operator leaves 0,30, mine keeps the long
    // value and the amount does not count as changed.
    if (amount != loaded.amount) mine.Amount = amount.ToDouble();
    // Compared as keys, since the entry holds the date as a key and the window hands it over as
    // dd/mm/yyyy.
    if (ConvertDateToKey(dueDate) != loaded.dueDate) mine.DueDate = dueDate.toStdString();
    int failedPosition = 0;
    const LoadedRewrite outcome = save.run(
        [&] { return ChangeAttempt<R>(h, readPosition, writePosition, loaded.key, save, mine, stored, failedPosition); });
    DueDateChange result;
    switch (outcome) {
    case LoadedRewrite::Written: result.outcome = DueDateChangeOutcome::Changed; break;
    case LoadedRewrite::Kept:
        result.outcome = DueDateChangeOutcome::Kept;
        // The caller gets the due date as last read under the lock, to show it and to start the
        // next change from it.
        result.stored = EntryOf(loaded.key.toStdString(), stored);
        break;
    case LoadedRewrite::Gone: result.outcome = DueDateChangeOutcome::Gone; break;
    case LoadedRewrite::Refused:
        result.outcome = DueDateChangeOutcome::PaidMeanwhile;
        result.refusal = save.refusal();
        result.stored = EntryOf(loaded.key.toStdString(), stored);
        break;
    default:
        if (failedPosition)
            ReportArchiveError(failedPosition == readPosition ? ArchiveOp::Read : ArchiveOp::Write, archive,
                               failedPosition);
        break;
    }
    return result;
}

}  // namespace

// An archive that does not open gives an empty list with ArchiveStatus still set; after a walk the
// status is put to 0, because the status that ended the walk is no error for the caller.
std::vector<DueDateEntry> ReadDueDatesFrom(bool supplier, const QString& from)
{
    std::vector<DueDateEntry> out;
    const std::string start = ExpandTwoDigitYear(from).toStdString();
    if (supplier) {
        OpenSf();
        if (ArchiveStatus != VmxStat::Ok) return out;
        WalkFrom<SupplierDueDateRecord>(HandleSf, start, out);
        CloseSf();
    } else {
        OpenSd();
        if (ArchiveStatus != VmxStat::Ok) return out;
        WalkFrom<CustomerDueDateRecord>(HandleSd, start, out);
        CloseSd();
    }
    ArchiveStatus = 0;
    return out;
}

QString DueDateChangeLine(const DueDateEntry& e, bool supplier)
{
    const QString number = supplier ? e.documentNumber : Format(e.documentNumber, QStringLiteral("######"));
    // An open due date gets ten blanks in place of the date, so that the distances from the end
    // stay the same.
    const QString paid = e.paymentDate.isEmpty() ? QString(10, QLatin1Char(' ')) : ConvertKeyToDate(e.paymentDate);
    return number.leftJustified(16, QLatin1Char(' ')) + QLatin1Char(' ') +
           ConvertKeyToDate(e.documentDate).leftJustified(10, QLatin1Char(' ')) + QLatin1Char(' ') +
           e.accountName.leftJustified(30, QLatin1Char(' ')) + FormatAmount(e.amount).rightJustified(14, QLatin1Char(' ')) +
           QLatin1Char(' ') + ConvertKeyToDate(e.dueDate).leftJustified(10, QLatin1Char(' ')) + QLatin1Char(' ') +
           paid + QString(supplier ? 7 : 9, QLatin1Char(' ')) + e.key;
}

// The columns are counted from the key at the end, so that a number wider
// than its column does not shift them: key 8, blanks 9 (customers) or 7,
// payment date 10, blank, due date 10, blank, amount 14.
QString AmountOfChangeLine(const QString& line, bool supplier)
{
    // For a customer line of 111 characters the end is 111 - 8 - 9 - 10 - 1 - 10 - 1 = 72, so the
    // amount is sought from 58 to 71.
    const int end = int(line.size()) - 8 - (supplier ? 7 : 9) - 10 - 1 - 10 - 1;
    if (end <= 0) return QString();
    int start = qMax(0, end - 14);
    // An amount wider than its column runs into the name: take it whole.
    while (start > 0 && line.at(start - 1) != QLatin1Char(' ')) --start;
    return line.mid(start, end - start).trimmed();
}

QString DueDateOfChangeLine(const QString& line, bool supplier)
{
    // With 111 characters the end is 83 and the date is taken from 73 to 82. A line too short to
    // hold it gives an empty string.
    const int end = int(line.size()) - 8 - (supplier ? 7 : 9) - 10 - 1;
    if (end < 10) return QString();
    return line.mid(end - 10, 10);
}

// Reads one due date by its own key. No value comes back both when the archive does not open and
// when the record is not read; only the first leaves ArchiveStatus set.
std::optional<DueDateEntry> ReadDueDateEntry(bool supplier, const QString& key)
{
    std::optional<DueDateEntry> out;
    std::string k = key.toStdString(), k2, pk;
    if (supplier) {
        OpenSf();
        if (ArchiveStatus != VmxStat::Ok) return out;
        SupplierDueDateRecord r;
        if (VmxGet(HandleSf, 0, VmxOp::Find, k, k2, pk, r) == VmxStat::Ok) out = EntryOf(pk, r);
        CloseSf();
    } else {
        OpenSd();
        if (ArchiveStatus != VmxStat::Ok) return out;
        CustomerDueDateRecord r;
        if (VmxGet(HandleSd, 0, VmxOp::Find, k, k2, pk, r) == VmxStat::Ok) out = EntryOf(pk, r);
        CloseSd();
    }
    ArchiveStatus = 0;
    return out;
}

QString DueDateNamedToOperator(const DueDateEntry& e, bool supplier)
{
    const QString number = supplier ? e.documentNumber.trimmed() : Format(e.documentNumber, QStringLiteral("######")).trimmed();
    // One arg call puts in all three values, so a percent sign in a supplier's document number is
    // not taken for a placeholder. The text begins in lower case to stand inside a sentence.
    QString text = QStringLiteral("la scadenza del %1 (documento n. %2 del %3")
                       .arg(ConvertKeyToDate(e.dueDate), number, ConvertKeyToDate(e.documentDate));
    if (!e.accountName.trimmed().isEmpty()) text += QStringLiteral(", ") + e.accountName.trimmed();
    return text + QLatin1Char(')');
}

QString DueDatePaidMeanwhileMessage(const DueDateEntry& entry, bool supplier, const QString& paymentDate,
                                    const Currency& paid)
{
    QString named = DueDateNamedToOperator(entry, supplier);
    // The name always begins with fixed words, so there is a first letter to raise.
    named[0] = named[0].toUpper();
    return named + QStringLiteral(" è stata pagata il %1 su un'altra postazione dopo la lettura in questa finestra: "
                                  "il pagamento di %2 resta registrato e l'importo della scadenza non può essere "
                                  "cambiato; la modifica non è stata registrata. Per cambiare l'importo annullare "
                                  "prima il pagamento.")
                       .arg(paymentDate, FormatAmount(paid));
}

// Tests the values itself before opening anything, whatever the caller has checked. If the archive
// does not open, the result goes back as constructed, with ArchiveStatus telling why.
DueDateChange ChangeDueDate(bool supplier, const DueDateEntry& loaded, const Currency& amount,
                            const QString& dueDate, const ChangedElsewhereQuestion& ask)
{
    DueDateChange result;
    if (!IsStorableDate(dueDate) || DueDateAmountRefusal(amount)) {
        result.outcome = DueDateChangeOutcome::Refused;
        return result;
    }
    if (supplier) {
        OpenSf();
        if (ArchiveStatus != VmxStat::Ok) return result;
        result = ChangeOf<SupplierDueDateRecord>(HandleSf, 19, 1805, 1806, true, loaded, amount, dueDate, ask);
        CloseSf();
    } else {
        OpenSd();
        if (ArchiveStatus != VmxStat::Ok) return result;
        result = ChangeOf<CustomerDueDateRecord>(HandleSd, 17, 1801, 1802, false, loaded, amount, dueDate, ask);
        CloseSd();
    }
    return result;
}

// The status of the deletion is held in a local across the close and only then put in
// ArchiveStatus, so the caller sees how the deletion ended and not the close.
bool DeleteDueDate(bool supplier, const QString& key)
{
    int status = 0;
    if (supplier) {
        OpenSf();
        if (ArchiveStatus != VmxStat::Ok) return false;
        status = VmxDelete(HandleSf, key.toStdString());
        CloseSf();
    } else {
        OpenSd();
        if (ArchiveStatus != VmxStat::Ok) return false;
        status = VmxDelete(HandleSd, key.toStdString());
        CloseSd();
    }
    ArchiveStatus = status;
    return status == VmxStat::Ok;
}
