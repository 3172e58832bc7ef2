/*
 * Registers and rewrites customers and suppliers in the chart of accounts, with the lookups those
 * writes and the windows need. Both writers trim the name, empty the unused fields, take their
 * locks before opening a group, and check the name and the payment condition inside it just before
 * the record goes in. ArchiveStatus is shared state: it receives a status before that failure is
 * reported. A new account takes its code from a counter raised in the same group and is copied to
 * next year's chart afterwards; a changed one is merged with the stored record under
 * AccountRecordRules.
 */
#include "accounts/AccountArchive.h"

#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "archive/CounterRecord.h"
#include "archive/Counters.h"
#include "archive/DeletedMeanwhile.h"
#include "archive/ErrorReport.h"
#include "archive/LoadedRecordRewrite.h"
#include "archive/LockSet.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"
#include "isam/fold.h"

#include <QRegularExpression>
#include <cmath>

// ---------------------------------------------------------------- lookups

QString TrimBlanks(const QString& text)
{
    // The kept text is the half-open range from first to last. For "  AB " first stops at 2 and
    // last at 4, so two characters are taken from position 2; a text of blanks alone ends with
    // both equal and gives an empty string. Tabs and other white space stay.
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == QLatin1Char(' ')) ++first;
    while (last > first && text.at(last - 1) == QLatin1Char(' ')) --last;
    return text.mid(first, last - first);
}

QString FoldedName(const QString& text)
{
    // Folding replaces one character by one, so the length and the blanks are unchanged; a caller
    // that needs the stored form trims as well.
    QString folded = text;
    for (QChar& c : folded) c = QChar(char16_t(VmxFoldChar(c.unicode())));
    return folded;
}

bool AccountNameTaken(const QString& name, const QString& exceptCode)
{
    const QString trimmed = TrimBlanks(name);
    if (trimmed.isEmpty()) return false;
    const ArchiveRead<AccountRecord> read = AccountByName(HandlePc, trimmed);
    if (!read.found()) return false;
    // Without exceptCode an account found under the name is enough. With it, an account that finds
    // itself is no clash, so a record can be saved again under its own name.
    return exceptCode.isEmpty() || QString::fromStdString(read.key) != exceptCode;
}

QStringList ReadPaymentConditions()
{
    QStringList list;
    OpenCpag();
    // OpenCpag leaves its outcome in ArchiveStatus. After a failed open the list goes back empty
    // and CloseCpag is not called.
    if (ArchiveStatus != VmxStat::Ok) return list;
    // The walk goes by index 1 and starts before its first entry, so that the first Next yields
    // the first description instead of skipping it.
    VmxBOF(HandleCpag, 1);
    std::string key, key2, primary;
    PaymentConditionRecord record;
    while (VmxGet(HandleCpag, 1, VmxOp::Next, key, key2, primary, record) == VmxStat::Ok)
        list << QString::fromStdString(record.Description);
    CloseCpag();
    return list;
}

// ---------------------------------------------------------------- writing

namespace {

void ClearUnusedFields(AccountRecord& r)
{
    r.SpareText1.clear();
    r.SpareText2.clear();
    r.SpareText3.clear();
    r.SpareAmount1 = r.SpareAmount2 = r.SpareAmount3 = 0;
    r.SpareAmount4 = r.SpareAmount5 = r.SpareAmount6 = 0;
    r.DestinationName[0].clear();
    r.DestinationAddress[0].clear();
    r.DestinationCity[0].clear();
}

}  // namespace

// Works in stages: completes the record, takes the locks, writes counter and record in one group,
// then lets go of the locks and fills the shared buffers. The caller's record is completed in
// place before the first lock, so it comes back altered even when nothing is stored.
AccountSaveResult RegisterNewAccount(AccountRecord& record, const QString& kind, QString* codeOut)
{
    const QString name = TrimBlanks(QString::fromStdString(record.AccountName));
    if (name.isEmpty()) return AccountSaveResult::EmptyName;
    // The test is for the customer kind alone: another value of kind is registered as a supplier.
    const bool customer = kind == QLatin1String(kCustomerKind);
    const std::string ledger = customer ? kCustomerLedger : kSupplierLedger;

    record.AccountName = name.toStdString();
    record.LedgerCode = ledger;
    record.AccountKind = customer ? kCustomerKind : kSupplierKind;
    record.Nature.clear();
    if (!customer) record.Discount1 = record.Discount2 = record.Discount3 = record.AutoDiscount = 0;
    ClearUnusedFields(record);

    constexpr int pc = AccountRecord::kArchiveNumber;
    const QString counter = QString::fromLatin1(kAccountCounter);
    // The counter, then the payment condition it names (locked against its
    // deletion and looked up again in the group), in one set.
    LockSet locks;
    locks.add(HandlePr, LockRank::Counter, counter.toStdString());
    if (const VmxStatus s = locks.take(); s != VmxStat::Ok) {
        // The report is handed no status of its own, so ArchiveStatus must hold the failure first.
        ArchiveStatus = s;
        ReportArchiveError(ArchiveOp::Read, CounterRecord::kArchiveNumber, 1150);
        return AccountSaveResult::Failed;
    }
    const PaymentConditionLock condition(QString::fromStdString(record.PaymentCondition), locks);
    if (condition.status() != VmxStat::Ok) {
        ArchiveStatus = condition.status();
        // The counter is let go before the failure is reported, so that other registrations need
        // not wait for it meanwhile.
        locks.release();
        ReportArchiveError(ArchiveOp::Read, PaymentConditionRecord::kArchiveNumber, 1150);
        return AccountSaveResult::Failed;
    }

    // Starts as Failed, so the paths below that only report and leave need not set it.
    AccountSaveResult result = AccountSaveResult::Failed;
    VmxStatus conditionRead = VmxStat::Ok;
    QString code;
    {
        // The counter and the record are written together or not at all; the
        // name is checked again inside the group, where no other workstation
        // can write in between.
        VmxGroup group{HandlePr, HandlePc};
        // The group lasts to the end of this block. A path that leaves without Commit keeps
        // neither the raised counter nor the record.
        if (group.Status() != VmxStat::Ok) {
            ArchiveStatus = group.Status();
            ReportArchiveError(ArchiveOp::Write, pc, 1152);
        } else if (AccountNameTaken(name)) {
            result = AccountSaveResult::NameTaken;
        } else if (!condition.stillThere(conditionRead)) {
            // A false answer from stillThere means the condition was deleted. A read that failed
            // comes back through conditionRead instead, hence the separate branch after this one.
            result = AccountSaveResult::ConditionDeleted;
        } else if (conditionRead != VmxStat::Ok) {
            ArchiveStatus = conditionRead;
            ReportArchiveError(ArchiveOp::Read, PaymentConditionRecord::kArchiveNumber, 1150);
        } else {
            // Each turn takes one number from the counter. If it gives 41 and that code is taken,
            // the next turn tries 42; both raises belong to the same group and are stored by the
            // one Commit.
            for (;;) {
                std::int32_t value = 0;
                // AdvanceCounter is given the two report positions for its own failures, so
                // nothing more is reported here and the result stays Failed.
                if (!AdvanceCounter(counter, 1150, 1151, false, value)) break;
                code = FiveDigitKey(value);
                // Built anew on each turn, because it contains the code: a customer's starts with
                // "00001", a supplier's with "00002", followed by the code just drawn.
                record.LedgerAndCode = ledger + code.toStdString();
                ArchiveStatus = VmxPut(HandlePc, code.toStdString(), record, VmxMode::Insert);
                if (ArchiveStatus == VmxStat::DuplicateKey) continue;  // the code is taken: the next one
                if (ArchiveStatus != VmxStat::Ok) {
                    ReportArchiveError(ArchiveOp::Write, pc, 1152);
                    break;
                }
                ArchiveStatus = group.Commit();
                if (ArchiveStatus != VmxStat::Ok) {
                    ReportArchiveError(ArchiveOp::Write, pc, 1153);
                    break;
                }
                // The record is already committed here, so a failed flush is reported but the
                // result is still Saved.
                ArchiveStatus = VmxFlush(HandlePc);
                ReportArchiveError(ArchiveOp::Write, pc, 1153);
                result = AccountSaveResult::Saved;
                break;
            }
        }
    }
    // Comes after the group's block has closed, so the counter stays locked until its new value is
    // committed or dropped.
    locks.release();
    if (result != AccountSaveResult::Saved) return result;

    // The shared buffer and key change only after a successful save; a refused registration leaves
    // them as they were.
    WriteBufferPc = record;
    WorkKey = code;
    if (codeOut) *codeOut = code;
    AddAccountToNextYear(code, record);
    // The copy into next year's chart puts back the status it found, which may be that of a failed
    // flush. A saved registration ends with Ok in either case.
    ArchiveStatus = VmxStat::Ok;
    return result;
}

void AddAccountToNextYear(const QString& code, const AccountRecord& record)
{
    // Kept so that both ways out can put it back: the caller must not see a status from next
    // year's archive.
    const int status = ArchiveStatus;
    // The year is written with four digits, padded with zeros: "2024" gives "2025", "0099" gives
    // "0100".
    const QString nextYear = QStringLiteral("%1").arg(WorkingYear.toInt() + 1, 4, 10, QLatin1Char('0'));
    const std::string file = EngineName(ArchiveFileNameFor(QStringLiteral("pc"), nextYear, CompanyCode));
    VmxHandle handle = 0;
    // The chart is opened on a handle of its own, so HandlePc and its position in the current year
    // are not disturbed.
    if (VmxOpen(file, 0, 3, handle, ArchivePassword) != VmxStat::Ok) {
        ArchiveStatus = status;
        return;
    }
    // The find goes by index 1, the name. Only when it finds nothing is the record inserted, and
    // Insert mode keeps a record already stored under the code from being replaced.
    std::string key = record.AccountName, key2, primary;
    AccountRecord found;
    if (VmxGet(handle, 1, VmxOp::Find, key, key2, primary, found) != VmxStat::Ok)
        VmxPut(handle, code.toStdString(), record, VmxMode::Insert);
    VmxClose(handle);
    ArchiveStatus = status;
}

QString AccountNamedToOperator(const AccountRecord& record)
{
    const QString kind = record.AccountKind == kCustomerKind   ? QStringLiteral("il cliente")
                         : record.AccountKind == kSupplierKind ? QStringLiteral("il fornitore")
                                                               : QStringLiteral("il conto");
    return kind + QStringLiteral(" «") + TrimBlanks(QString::fromStdString(record.AccountName)) +
           QStringLiteral("»");
}

const LoadedRecordRules<AccountRecord>& AccountRecordRules()
{
    using A = AccountRecord;
    // Built at the first call and kept for the life of the program, so the returned reference
    // stays valid for every save.
    static const LoadedRecordRules<A> rules = [] {
        LoadedRecordRules<A> r;
        r.name(&A::AccountName, QStringLiteral("Ragione sociale"))
            .name(&A::NameLine2, QStringLiteral("Ragione sociale (seconda riga)"))
            .name(&A::Address, QStringLiteral("Indirizzo"))
            .name(&A::City, QStringLiteral("Città"))
            .name(&A::Province, QStringLiteral("Prov."))
            .name(&A::PostCode, QStringLiteral("CAP"))
            .name(&A::VatNumber, QStringLiteral("Partita iva"))
            .name(&A::TaxCode, QStringLiteral("Codice fiscale"))
            .nameWithoutValue(&A::Notes, QStringLiteral("Note"))
            .name(&A::PaymentCondition, QStringLiteral("Condizioni di pagamento"))
            .name(&A::Phone, QStringLiteral("Tel."))
            .name(&A::Fax, QStringLiteral("Fax"))
            .name(&A::Discount1, QStringLiteral("Sconto 1"))
            .name(&A::Discount2, QStringLiteral("Sconto 2"))
            .name(&A::Discount3, QStringLiteral("Sconto 3"))
            .name(&A::AutoDiscount, QStringLiteral("Sconti automatici"))
            .name(&A::PriceList, QStringLiteral("Listino prezzi"))
            .name(&A::DestinationName, QStringLiteral("Destinazione merce, nominativo"), 0)
            .name(&A::DestinationAddress, QStringLiteral("Destinazione merce, indirizzo"), 0)
            .name(&A::DestinationCity, QStringLiteral("Destinazione merce, città"), 0)
            .name(&A::Email, QStringLiteral("Email"));
        // A goods destination is its name, address and city together.
        r.rows(&A::DestinationName, &A::DestinationAddress, &A::DestinationCity);
        // The address block and the two fiscal codes each mean one thing
        // together: changed on both workstations, asked as one, never mixed.
        r.group(&A::Address, &A::City, &A::Province, &A::PostCode);
        // For example, a VatNumber changed here and a TaxCode changed elsewhere count as one
        // clash, although neither field was changed twice.
        r.group(&A::VatNumber, &A::TaxCode);
        return r;
    }();
    return rules;
}

// Sets up a check on the merged record and hands save.run one attempt at the locked rewrite; the
// outcome of the run is then turned into a result for the window. The attempt can start afresh,
// since it works from a copy of the operator's record.
AccountSaveResult SaveChangedAccount(const QString& code, const AccountRecord& loaded, AccountRecord& record,
                                     int rewritePosition, int flushPosition, const ChangedElsewhereQuestion& ask)
{
    const QString name = TrimBlanks(QString::fromStdString(record.AccountName));
    // An empty code gives EmptyName as well, so a caller that must tell the two apart tests the
    // code first, as ChangeAccountName does.
    if (name.isEmpty() || code.isEmpty()) return AccountSaveResult::EmptyName;
    record.AccountName = name.toStdString();
    ClearUnusedFields(record);

    constexpr int pc = AccountRecord::kArchiveNumber;
    const QString loadedName = QString::fromStdString(loaded.AccountName);
    LoadedRecordSave<AccountRecord> save(loaded, AccountRecordRules(), ask);
    bool nameTaken = false;
    bool conditionDeleted = false;
    // The name as it will be stored, checked inside the group; and the
    // payment condition it will name, still stored.
    save.check = [&](const AccountRecord& merged) -> std::optional<QString> {
        // The check looks at the merged record, not at the operator's: its name or condition may
        // come from the other workstation.
        const QString mergedName = QString::fromStdString(merged.AccountName);
        // A name equal to the loaded one is not looked up. A new one is looked up with this
        // account excepted, so that it cannot clash with itself.
        nameTaken = mergedName != loadedName && AccountNameTaken(mergedName, code);
        if (nameTaken) return QString::fromUtf8(kMsgNameTaken);
        const QString condition = QString::fromStdString(merged.PaymentCondition);
        VmxStatus failed = VmxStat::Ok;
        conditionDeleted = !PaymentConditionStillStored(condition, failed);
        if (conditionDeleted) return PaymentConditionDeletedMessage(condition, QString(), std::string());
        // A failed read also refuses the save, but leaves both flags false, which is how the
        // result below becomes Failed.
        if (failed != VmxStat::Ok) return QStringLiteral("Non è stato possibile leggere la condizione di pagamento");
        return std::nullopt;
    };

    const LoadedRecordPlace place{HandlePc, code.toStdString(), pc, rewritePosition, 0,
                                  AccountNamedToOperator(loaded)};
    // The rewrite changes the record passed to it, so the operator's values are kept here and
    // copied back at the start of each attempt.
    AccountRecord mine = record;
    // The attempt's own failures, told once it let go of its locks and group.
    LoadedRecordNotice told;
    const LoadedRewrite outcome = save.run(
        [&] {
            // The condition the window stores, locked against its deletion
            // for this attempt (never while the question is asked).
            // One set with the record's lock, so that a back-off lets go of
            // both.
            LockSet locks;
            const PaymentConditionLock conditionLock(QString::fromStdString(mine.PaymentCondition), locks);
            if (conditionLock.status() != VmxStat::Ok) {
                ArchiveStatus = conditionLock.status();
                told.noteFailure(ArchiveOp::Read, PaymentConditionRecord::kArchiveNumber, rewritePosition);
                return LoadedRewrite::Failed;
            }
            // The record's lock before the group (a lock waited for inside
            // a group would hold up the other workstations); the rewrite
            // lets go of it.
            locks.add(HandlePc, LockRank::Account, code.toStdString());
            ArchiveStatus = locks.take();
            if (ArchiveStatus != VmxStat::Ok) {
                told.noteFailure(ArchiveOp::Read, pc, rewritePosition);
                return LoadedRewrite::Failed;
            }
            // Declared after the locks, so on every way out the group is destroyed before them.
            VmxGroup group{HandlePc};
            if (group.Status() != VmxStat::Ok) {
                ArchiveStatus = group.Status();
                told.noteFailure(ArchiveOp::Write, pc, rewritePosition);
                return LoadedRewrite::Failed;
            }
            record = mine;
            const LoadedRewrite rewritten = save.rewrite(place, record);
            // An outcome other than Written leaves before Commit, so the group closes without
            // storing anything.
            if (rewritten != LoadedRewrite::Written) return rewritten;
            ArchiveStatus = group.Commit();
            if (ArchiveStatus != VmxStat::Ok) {
                told.noteFailure(ArchiveOp::Write, pc, flushPosition);
                return LoadedRewrite::Failed;
            }
            return LoadedRewrite::Written;
        },
        &record);
    told.tell();
    switch (outcome) {
    case LoadedRewrite::Written:
        break;
    case LoadedRewrite::Kept:
        return AccountSaveResult::Kept;
    case LoadedRewrite::Refused:
        // Refused does not say which check refused, so the flags set by the check decide. The name
        // comes first because a taken name returns before the condition is looked at.
        return nameTaken          ? AccountSaveResult::NameTaken
               : conditionDeleted ? AccountSaveResult::ConditionDeleted
                                  : AccountSaveResult::Failed;
    case LoadedRewrite::Gone:
        return AccountSaveResult::Gone;
    default:
        return AccountSaveResult::Failed;
    }
    ArchiveStatus = VmxFlush(HandlePc);
    ReportArchiveError(ArchiveOp::Write, pc, flushPosition);
    // This is the record as merged and written, which can hold fields saved by another
    // workstation.
    WriteBufferPc = record;
    return AccountSaveResult::Saved;
}

std::optional<std::int16_t> DiscountFromText(const QString& text)
{
    // At most two digits are accepted, which alone keeps the value within 99 either way. "100" and
    // "+ 5" do not match; blanks around the whole are allowed.
    static const QRegularExpression whole(QStringLiteral("^\\s*([+-]?)([0-9]{0,2})\\s*$"));
    const QRegularExpressionMatch m = whole.match(text);
    if (!m.hasMatch()) return std::nullopt;
    const int value = m.captured(2).isEmpty() ? 0 : m.captured(2).toInt();
    // The sign is captured apart from the digits: "-10" gives "-" and 10, hence -10, while a lone
    // "-" gives 0.
    return static_cast<std::int16_t>(m.captured(1) == QLatin1String("-") ? -value : value);
}

QString DiscountToText(std::int16_t value)
{
    if (value == 0) return QString();
    // A negative number brings its own sign, a positive one needs it added. For values from -99 to
    // +99 the text reads back through DiscountFromText as the same number.
    return value > 0 ? QStringLiteral("+%1").arg(value) : QString::number(value);
}
