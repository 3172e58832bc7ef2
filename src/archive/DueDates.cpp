/*
 * Turns an amount, a document date and an account's payment condition into dated instalments and
 * stores them as numbered records. GenerateDueDates reads the account and its condition, has
 * ComputeDueDateSchedule work out dates and amounts without touching an archive, and passes the
 * result to WriteSchedule, which numbers and inserts the rows under the counter's lock. Outcomes
 * travel both in the return value and in the shared ArchiveStatus; WriteSchedule leaves the latter
 * at Ok once it has held the lock, so GenerateDueDates sets it again after a failure.
 */
#include "archive/DueDates.h"

#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "archive/Counters.h"
#include "archive/ErrorReport.h"
#include "common/Messages.h"
#include "common/RunState.h"

#include <QApplication>
#include <cstdint>

// A month outside 1 to 12 also falls to 31, so callers bring it into range first. By the century
// rule February has 28 days in 1900 and 29 in 2000.
int DaysInMonth(int year, int month)
{
    switch (month) {
    case 4: case 6: case 9: case 11: return 30;
    case 2: {
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        return leap ? 29 : 28;
    }
    default: return 31;
    }
}

std::vector<Currency> SplitInstalments(Currency amount, int n)
{
    // Also keeps the division below from dividing by zero.
    if (n < 1) return {amount};
    // amount / n to the nearest ten-thousandth (a tie to the even digit) ...
    const std::int64_t raw = amount.raw();
    std::int64_t q = raw / n;
    std::int64_t r = raw % n;
    // Integer division cuts toward zero, so a negative amount is moved to the lower quotient,
    // leaving a remainder from 0 to n - 1 for the rounding test. Raw -10 in 3 gives -3 remainder
    // -1, becomes -4 remainder 2, and rounds to -3.
    if (r < 0) {
        q -= 1;
        r += n;
    }
    // Raw 5 in 2 is a tie on the even 2 and stays; raw 7 in 2 is a tie on the odd 3 and becomes 4.
    if (2 * r > n || (2 * r == n && (q & 1) != 0)) q += 1;
    // ... cut down to the cent.
    const Currency base = TruncCents(Currency::FromRaw(q));
    std::vector<Currency> parts(static_cast<std::size_t>(n), base);
    // Taken as a difference, so the parts add up to the amount exactly. 200,00 in three: 66,6667
    // is cut to 66,66 and the first part is 66,68.
    parts[0] = amount - base * (n - 1);
    return parts;
}

namespace {

// Zero padding keeps the parts at fixed widths, so keys compared as text follow date order.
QString DateKey(int year, int month, int day)
{
    return QStringLiteral("%1%2%3")
        .arg(year, 4, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(day, 2, 10, QLatin1Char('0'));
}

void NextMonth(int& year, int& month)
{
    if (++month > 12) {
        month = 1;
        ++year;
    }
}

}  // namespace

std::vector<ScheduledDueDate> ComputeDueDateSchedule(const PaymentTerms& terms, Currency amount,
                                                     const QString& documentDateKey)
{
    std::vector<ScheduledDueDate> out;
    if (terms.type.isEmpty()) return out;

    const QString key = documentDateKey.left(8);
    int year = key.mid(0, 4).toInt();
    int month = key.mid(4, 2).toInt();
    const int documentDay = key.mid(6, 2).toInt();
    const QString documentKey = DateKey(year, month, documentDay);

    // A credit note: one direct remittance on the document date.
    if (amount < Currency()) {
        out.push_back({documentKey, amount, QStringLiteral("rd")});
        return out;
    }
    if (terms.instalments < 1) {
        out.push_back({documentKey, amount, terms.type});
        return out;
    }

    const std::vector<Currency> parts = SplitInstalments(amount, terms.instalments);
    // The interval places the first instalment only; later ones follow month by month. November
    // plus 3 is month 14, which the loop turns into February of the next year.
    month += terms.intervalMonths;
    while (month > 12) {
        month -= 12;
        ++year;
    }
    while (month < 1) {
        month += 12;
        --year;
    }
    int day = documentDay;
    for (const Currency& part : parts) {
        // The running month itself changes, so later instalments shift too: July, August,
        // September becomes July, September, October.
        if (terms.skipAugust == 1 && month == 8) month = 9;
        if (terms.dayRule == 30) {
            day = DaysInMonth(year, month);
        } else if (terms.dayRule == 10 || terms.dayRule == 15 || terms.dayRule == 20) {
            // A document of 20 January with interval 1 and rule 10 starts at 20 February, past the
            // 10th, so it falls on 10 March. The day is then 10 and the next instalment is 10
            // April, with no second shift.
            if (day > terms.dayRule) NextMonth(year, month);
            day = terms.dayRule;
        }
        // Tested after the day rule, so an August reached by that rule's month shift is caught
        // too.
        if (terms.augustRule == 1 && month == 8) day = 31;
        if (terms.augustRule == 2) {
            if (month == 8) {
                month = 9;
                day = 15;
            } else if (month == 12) {
                month = 1;
                ++year;
                day = 15;
            }
        }
        // Only the written day is cut to the month's length; the running day is kept. From 31
        // January 2024 the dates are 20240229, 20240331, 20240430.
        const int written = day < DaysInMonth(year, month) ? day : DaysInMonth(year, month);
        out.push_back({DateKey(year, month, written), part, terms.type});
        NextMonth(year, month);
    }
    return out;
}

// --- writing the schedule ---------------------------------------------------

namespace {

// Position numbers passed to the counter calls and the error report; they do not affect what is
// stored.
struct DueDatePositions {
    int counterRead;
    int counterWrite;
    int insert;
};

// Handle, buffer, insert function and counter must all belong to the same archive, since nothing
// here checks that they match.
template <class R>
int WriteSchedule(VmxHandle& handle, R& buffer, void (*insertWithNextNumber)(), const QString& counter,
                  const DueDatePositions& at, const std::vector<ScheduledDueDate>& schedule,
                  const std::string& accountCode, const QString& documentNumber,
                  const QString& documentDateKey)
{
    const int archive = R::kArchiveNumber;
    // A set of its own: where a registration's set already holds this
    // counter, it stays that set's, held until the registration ends.
    LockSet locks;
    if (LockCounter(locks, counter, at.counterRead) != VmxStat::Ok) return ArchiveStatus;

    // The whole schedule is one unit: written whole or not at all. Inside a
    // registration's own group the caller decides.
    const bool ownGroup = !VmxInGroup();
    if (ownGroup) {
        // HandlePr is in the group so that a rollback takes back the counter's advance together
        // with the rows.
        ArchiveStatus = VmxBeginGroup({handle, HandlePr});
        if (ArchiveStatus != VmxStat::Ok) {
            // Saved before ArchiveStatus is reset below, or the caller would get Ok for a group
            // that never began.
            const int status = ArchiveStatus;
            ReportArchiveError(ArchiveOp::Write, archive, at.insert);
            locks.release();
            ArchiveStatus = VmxStat::Ok;
            return status;
        }
    }

    int result = VmxStat::Ok;
    for (const ScheduledDueDate& due : schedule) {
        // The same buffer serves each row, so the payment fields are cleared as well, or values
        // from an earlier use would be stored.
        buffer.DocumentNumber = documentNumber.toStdString();
        buffer.DocumentDate = documentDateKey.toStdString();
        buffer.AccountCode = accountCode;
        buffer.Amount = due.amount.ToDouble();
        buffer.DueDate = due.dueDateKey.toStdString();
        buffer.PaymentDate.clear();
        // Account code followed by the date, so one account's entries sort by due date. DueDate
        // must be set before this.
        buffer.AccountDueDateKey = accountCode + buffer.DueDate;
        buffer.PaymentType = due.type.toStdString();
        buffer.PaymentMovementKey.clear();

        std::int32_t value = 0;
        if (!AdvanceCounter(counter, at.counterRead, at.counterWrite, true, value)) {
            result = ArchiveStatus;
            break;
        }
        ArchiveStatus = VmxPut(handle, EightDigitKey(value).toStdString(), buffer, VmxMode::Insert);
        // The retry returns nothing; its outcome is read from ArchiveStatus by the report and the
        // check that follow.
        if (ArchiveStatus == VmxStat::DuplicateKey) insertWithNextNumber();
        ReportArchiveError(ArchiveOp::Write, archive, at.insert);
        if (ArchiveStatus != VmxStat::Ok) {
            result = ArchiveStatus;
            break;
        }
    }

    if (ownGroup) {
        if (result == VmxStat::Ok) {
            // A failed commit counts as a failed write, even though each insert succeeded.
            ArchiveStatus = VmxCommitGroup();
            if (ArchiveStatus != VmxStat::Ok) {
                result = ArchiveStatus;
                ReportArchiveError(ArchiveOp::Write, archive, at.insert);
            }
        } else {
            VmxRollbackGroup();
        }
    }
    // Released only after commit or rollback, so the counter stays locked until its new value is
    // settled.
    locks.release();
    ArchiveStatus = VmxStat::Ok;  // as the counter's unlock always left it
    return result;
}

}  // namespace

int GenerateDueDates(QString& accountName, double amount, const QString& documentNumber,
                     const QString& documentDateKey)
{
    // The account, by its name.
    const ArchiveRead<AccountRecord> accountRead = AccountByName(HandlePc, accountName);
    ArchiveStatus = accountRead.status;
    ReportArchiveError(ArchiveOp::Read, AccountRecord::kArchiveNumber, 64);
    // Without the account nothing is known of its condition.
    if (!accountRead.found()) return ArchiveStatus;
    const AccountRecord& account = *accountRead.record;
    const std::string& accountCode = accountRead.key;
    accountName = QString::fromStdString(account.AccountName);

    const QString kind = QString::fromStdString(account.AccountKind);
    const bool customer = kind == QLatin1String("c");
    const bool supplier = kind == QLatin1String("f") || kind == QLatin1String("ag");
    // Past this point an account that is not a customer is a supplier or agent, which the plain
    // else below relies on.
    if (!customer && !supplier) return VmxStat::Ok;

    const QString condition = QString::fromStdString(account.PaymentCondition);
    if (condition.isEmpty()) return VmxStat::Ok;

    OpenCpag();
    const ArchiveRead<PaymentConditionRecord> conditionRead = PaymentConditionByDescription(HandleCpag, condition);
    CloseCpag();
    if (!conditionRead.found()) {
        // Inside a registration's group no message is shown and nothing is
        // stored without its due dates: the registration looked the
        // condition up under its lock before (archive/DeletedMeanwhile.h),
        // so this is a condition gone past that lock; it rolls back.
        if (VmxInGroup()) {
            ArchiveStatus = VmxStat::NotFound;
            return VmxStat::NotFound;
        }
        QApplication::beep();
        ShowMessage(QStringLiteral("La condizione di pagamento ") + condition +
                        QStringLiteral(" non risulta più registrata"),
                    MsgWarning, QStringLiteral("Errore"));
        return VmxStat::Ok;
    }
    const PaymentConditionRecord& paymentCondition = *conditionRead.record;

    PaymentTerms terms;
    terms.type = QString::fromStdString(paymentCondition.PaymentType);
    terms.instalments = paymentCondition.Instalments;
    terms.intervalMonths = paymentCondition.FirstDelayMonths;
    terms.dayRule = paymentCondition.DayRule;
    terms.augustRule = paymentCondition.AugustRule;
    terms.skipAugust = paymentCondition.SkipAugust;
    const Currency total = Currency::FromDouble(amount);
    const std::vector<ScheduledDueDate> schedule = ComputeDueDateSchedule(terms, total, documentDateKey);
    if (schedule.empty()) return VmxStat::Ok;

    // Mirrors the single-row cases of ComputeDueDateSchedule and must change with them; it selects
    // only the position numbers.
    const bool single = terms.instalments < 1 || total < Currency();
    int result;
    if (customer) {
        const DueDatePositions at = single ? DueDatePositions{66, 67, 68} : DueDatePositions{69, 70, 71};
        OpenSd();
        result = WriteSchedule(HandleSd, WriteBufferSd, &InsertSdWithNextNumber, QStringLiteral("scaclird"), at,
                               schedule, accountCode, documentNumber, documentDateKey);
        CloseSd();
    } else {
        const DueDatePositions at = single ? DueDatePositions{78, 79, 80} : DueDatePositions{81, 82, 83};
        OpenSf();
        result = WriteSchedule(HandleSf, WriteBufferSf, &InsertSfWithNextNumber, QStringLiteral("scafornrd"), at,
                               schedule, accountCode, documentNumber, documentDateKey);
        CloseSf();
    }
    // WriteSchedule may have reset ArchiveStatus, so the failure is put back for callers that read
    // it there.
    if (result != VmxStat::Ok) ArchiveStatus = result;
    return result;
}
