/*
 * Stores rows in the three VAT registers under numbers drawn from counter "iv", and works out
 * whether a month those rows touch was already settled. The public overloads only pick the
 * register type and hand on to two templates: PostRow, where the registration id is already in the
 * row, and PostRegistrationRow, where one number gives both id and key. Both add the row's month
 * to a list held for the whole process. A caller empties that list before its group and, after the
 * commit, passes it to SettledMonthNotice, which compares it with the counter RecordSettledMonth
 * writes.
 */
#include "archive/VatRegisterPosting.h"

#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "archive/Counters.h"
#include "archive/ErrorReport.h"
#include "archive/LoadedRecordRewrite.h"
#include "common/RunState.h"
#include "isam/vmx_record.h"

namespace {

const QString kVatCounter = QStringLiteral("iv");

// The list keeps the order in which months were first noted, and that order decides which month
// SettledMonthNotice names.
QStringList& PostedMonths()
{
    static QStringList months;
    return months;
}

}  // namespace

void NotePostedVatMonth(const std::string& month)
{
    const QString m = QString::fromStdString(month);
    if (!m.isEmpty() && !PostedMonths().contains(m)) PostedMonths() << m;
}

namespace {

template <class R>
bool PostRow(VmxHandle handle, const R& row, const VatPostingPositions& at, std::optional<std::int32_t> first)
{
    // Noted before the insert, so a month whose insert then fails stays listed until
    // ForgetPostedVatMonths.
    NotePostedVatMonth(row.Month);
    return InsertUnderCounter(handle, row, kVatCounter, at.counterRead, at.counterWrite, R::kArchiveNumber,
                              at.insert, first);
}

template <class R>
bool PostRegistrationRow(VmxHandle handle, R& row, const VatPostingPositions& at, std::string& key)
{
    NotePostedVatMonth(row.Month);
    // The numbers are tried on a copy: when no insert succeeds, the caller's `row` and `key` are
    // left as they were.
    R candidate = row;
    std::string candidateKey;
    const bool ok = InsertUnderNextNumber(kVatCounter, at.counterRead, at.counterWrite, R::kArchiveNumber,
                                          at.insert, [&](std::int32_t number) {
                                              // Id and key are both rebuilt from the number of
                                              // each attempt, so they cannot drift apart: 57 gives
                                              // the id "00000057" and the key " 57", and if that
                                              // key is taken, 58 replaces both.
                                              candidate.RegistrationId = EightDigitKey(number).toStdString();
                                              candidateKey = NumberTextKey(number).toStdString();
                                              return VmxPut(handle, candidateKey, candidate, VmxMode::Insert);
                                          });
    if (ok) {
        row = candidate;
        key = candidateKey;
    }
    return ok;
}

}  // namespace

std::optional<QString> TakeVatRegistrationId(const VatPostingPositions& at)
{
    std::int32_t value = 0;
    if (!AdvanceCounter(kVatCounter, at.counterRead, at.counterWrite, false, value)) return std::nullopt;
    return EightDigitKey(value);
}

bool PostVatRow(VmxHandle iv, const SalesVatRecord& row, const VatPostingPositions& at,
                std::optional<std::int32_t> first)
{
    return PostRow(iv, row, at, first);
}

bool PostVatRow(VmxHandle ia, const PurchaseVatRecord& row, const VatPostingPositions& at,
                std::optional<std::int32_t> first)
{
    return PostRow(ia, row, at, first);
}

bool PostVatRow(VmxHandle ic, const TakingsVatRecord& row, const VatPostingPositions& at,
                std::optional<std::int32_t> first)
{
    return PostRow(ic, row, at, first);
}

bool PostVatRegistrationRow(VmxHandle iv, SalesVatRecord& row, const VatPostingPositions& at, std::string& key)
{
    return PostRegistrationRow(iv, row, at, key);
}

bool PostVatRegistrationRow(VmxHandle ia, PurchaseVatRecord& row, const VatPostingPositions& at, std::string& key)
{
    return PostRegistrationRow(ia, row, at, key);
}

bool PostVatRegistrationRow(VmxHandle ic, TakingsVatRecord& row, const VatPostingPositions& at, std::string& key)
{
    return PostRegistrationRow(ic, row, at, key);
}

void ForgetPostedVatMonths() { PostedMonths().clear(); }

QStringList PostedVatMonths() { return PostedMonths(); }

bool RecordSettledMonth(int lastMonth, int readPosition, int writePosition, LoadedRecordNotice* told)
{
    // With `told` the failure is only noted, so nothing is shown while the caller still holds
    // counter "iv".
    const auto fail = [&](int op, int position) {
        if (told) told->noteFailure(op, CounterRecord::kArchiveNumber, position);
        else ReportArchiveError(op, CounterRecord::kArchiveNumber, position);
        return false;
    };
    const ArchiveRead<CounterRecord> read = CounterByName(HandlePr, QString::fromLatin1(kFinalSettlementCounter));
    // A counter not there yet is no failure: it counts as no month settled, and the write below
    // creates it.
    if (!read.found() && read.status != VmxStat::NotFound) {
        ArchiveStatus = read.status;
        return fail(ArchiveOp::Read, readPosition);
    }
    // Settling an earlier period again leaves the counter alone: with 6 stored, a `lastMonth` of 3
    // succeeds without a write.
    if (read.found() && read.record->Value >= lastMonth) return true;
    CounterRecord counter = read.found() ? *read.record : CounterRecord{};
    counter.Value = lastMonth;
    ArchiveStatus = VmxPut(HandlePr, kFinalSettlementCounter, counter, VmxMode::Store);
    if (ArchiveStatus != VmxStat::Ok) return fail(ArchiveOp::Write, writePosition);
    return true;
}

QString SettledMonthNotice(const QStringList& months, SettledMonthChange change)
{
    if (months.isEmpty() || HandlePr == 0) return QString();
    const ArchiveRead<CounterRecord> read = CounterByName(HandlePr, QString::fromLatin1(kFinalSettlementCounter));
    // A failed read is treated like no settlement: the registration is already committed, and only
    // the advice is lost.
    if (!read.found() || read.record->Value <= 0) return QString();
    for (const QString& m : months) {
        const int month = m.toInt();
        // Text that is not a number converts to 0 and is dropped here, which also keeps MonthName
        // within 1 to 12. With the counter at 6 and the months "07" and "05", July is passed over
        // and May is named.
        if (month < 1 || month > 12 || month > read.record->Value) continue;
        QString repeat;
        switch (change) {
        case SettledMonthChange::Registration: repeat = QStringLiteral("comprendere questa registrazione"); break;
        case SettledMonthChange::Cancellation:
            repeat = QStringLiteral("escludere le righe del documento annullato");
            break;
        case SettledMonthChange::Deletion: repeat = QStringLiteral("escludere la registrazione eliminata"); break;
        }
        return QStringLiteral("La liquidazione definitiva di %1 è già stata registrata: ripeterla per %2.")
            .arg(MonthName(month).toLower(), repeat);
    }
    return QString();
}
