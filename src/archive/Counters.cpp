/*
 * Hands out numbers from the named counters of `pr` and stores records under keys made from them.
 * AdvanceCounter does the read, the addition and the write; TakeCounterNumber puts a lock around
 * it, and InsertUntilFree calls it again while the insert finds its key taken. Results travel
 * through the shared buffers, WorkKey and ArchiveStatus, so a later call can overwrite the status
 * a caller needs; several functions therefore keep it in a local. `pr` must already be open, since
 * HandlePr is used as it stands.
 */
#include "archive/Counters.h"

#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"

#include <limits>

QString WorkKey;
QString WorkKey2;
int DocumentKeyField = 0;
int DocumentReadStatus = 0;

QString EightDigitKey(std::int64_t value)
{
    // The width is a minimum: 152 gives "00000152", but 123456789 keeps its nine digits. Up to
    // 99999999 the padding makes the order of the keys as text the order of the numbers.
    return QStringLiteral("%1").arg(value, 8, 10, QLatin1Char('0'));
}

QString FiveDigitKey(std::int64_t value)
{
    return QStringLiteral("%1").arg(value, 5, 10, QLatin1Char('0'));
}

QString NumberTextKey(std::int64_t value)
{
    // The leading blank is part of the stored key, so a lookup has to build its key the same way.
    // Without padding the keys sort as text: " 10" comes before " 9".
    return Str(static_cast<long long>(value));
}

int LockCounter(LockSet& into, const QString& name, int position)
{
    into.add(HandlePr, LockRank::Counter, name.toStdString());
    const VmxStatus s = into.take();
    if (s != VmxStat::Ok) {
        ArchiveStatus = s;
        ReportArchiveError(ArchiveOp::Read, CounterRecord::kArchiveNumber, position);
    }
    return s;
}

bool AdvanceCounter(const QString& name, int readPosition, int writePosition, bool flush,
                    std::int32_t& value)
{
    const std::string key = name.toStdString();
    constexpr int pr = CounterRecord::kArchiveNumber;

    // Outside a registration's group, the read and the write of the counter
    // still form one unit of their own, so that no other workstation's
    // write can fall between them.
    const bool ownGroup = !VmxInGroup();
    // Only a group begun here is committed or rolled back here. Inside a caller's group a failure
    // just returns false, and undoing the group is left to the caller.
    if (ownGroup) {
        ArchiveStatus = VmxBeginGroup({HandlePr});
        if (ArchiveStatus != VmxStat::Ok) {
            ReportArchiveError(ArchiveOp::Read, pr, readPosition);
            return false;
        }
    }
    auto fail = [&](int operation, int position) {
        // The status is saved before the rollback and put back after it, so the report and the
        // caller get the failure of the read or write itself.
        const int status = ArchiveStatus;
        if (ownGroup) VmxRollbackGroup();
        ArchiveStatus = status;
        ReportArchiveError(operation, pr, position);
        return false;
    };

    std::string k = key, key2, primaryKey;
    ArchiveStatus = VmxGet(HandlePr, 0, VmxOp::Find, k, key2, primaryKey, ReadBufferPr);
    if (ArchiveStatus != VmxStat::Ok) return fail(ArchiveOp::Read, readPosition);
    // Tested before the addition, because overflow of a signed integer is undefined. A counter at
    // 2147483646 still gives 2147483647; the next call ends here with the record unchanged.
    if (ReadBufferPr.Value == std::numeric_limits<std::int32_t>::max()) {
        ArchiveStatus = VmxStat::BadArgument;  // the counter cannot go further
        return fail(ArchiveOp::Write, writePosition);
    }
    ReadBufferPr.Value += 1;
    // The put replaces the whole record, so the write buffer must first be filled from the record
    // just read; otherwise it could still hold another counter's data.
    CopyReadToWritePr();
    ArchiveStatus = VmxPut(HandlePr, key, WriteBufferPr, VmxMode::Store);
    if (ArchiveStatus != VmxStat::Ok) return fail(ArchiveOp::Write, writePosition);
    if (ownGroup) {
        ArchiveStatus = VmxCommitGroup();
        if (ArchiveStatus != VmxStat::Ok) {
            ReportArchiveError(ArchiveOp::Write, pr, writePosition);
            return false;
        }
    }
    // The number is already written back at this point, so the flush affects ArchiveStatus but not
    // the result.
    if (flush) ArchiveStatus = VmxFlush(HandlePr);
    value = ReadBufferPr.Value;
    return true;
}

namespace {

// The counter-and-retry loop: `insert` under the next numbers of `counter`
// (the first try under `first` when given) until it answers anything but a
// taken key. False when the counter failed (reported by the counter);
// otherwise ArchiveStatus holds the final insert's status, not reported.
bool InsertUntilFree(const QString& counter, int readPosition, int writePosition, bool flush,
                     const std::function<VmxStatus(std::int32_t number)>& insert, std::optional<std::int32_t> first)
{
    // With `first` 7 and the counter at 10, the tries are 7, 11, 12 and so on. A free `first`
    // leaves the counter untouched, while a number found taken stays used up.
    std::optional<std::int32_t> number = first;
    for (;;) {
        if (!number) {
            std::int32_t value = 0;
            if (!AdvanceCounter(counter, readPosition, writePosition, flush, value)) return false;
            number = value;
        }
        ArchiveStatus = insert(*number);
        // Emptying the number makes the next round advance the counter; otherwise the loop would
        // try the same taken key forever.
        number.reset();
        if (ArchiveStatus != VmxStat::DuplicateKey) return true;  // taken: the next number
    }
}

}  // namespace

bool InsertUnderNextNumber(const QString& counter, int readPosition, int writePosition, int archiveNumber,
                           int insertPosition, const std::function<VmxStatus(std::int32_t number)>& insert,
                           std::optional<std::int32_t> first)
{
    // A counter failure was already reported by AdvanceCounter, so this returns before the report
    // for the record's own archive.
    if (!InsertUntilFree(counter, readPosition, writePosition, false, insert, first)) return false;
    ReportArchiveError(ArchiveOp::Write, archiveNumber, insertPosition);
    return ArchiveStatus == VmxStat::Ok;
}

bool TakeCounterNumber(const QString& name, int readPosition, int writePosition, std::int32_t& value)
{
    LockSet locks;
    if (LockCounter(locks, name, readPosition) != VmxStat::Ok) return false;
    const bool ok = AdvanceCounter(name, readPosition, writePosition, true, value);
    // The lock covers the advance and its flush, not the caller's later insert. If that insert
    // fails, the numbering keeps a gap and the number is not handed out again.
    locks.release();  // keeps ArchiveStatus
    return ok;
}

std::string TrimmedArticleCode(const std::string& code)
{
    const auto first = code.find_first_not_of(' ');
    // A code of blanks alone becomes empty; without this test substr would throw. Otherwise inner
    // blanks stay: "  A 12 " has first 2 and last 5, which gives the four characters "A 12".
    if (first == std::string::npos) return std::string();
    const auto last = code.find_last_not_of(' ');
    return code.substr(first, last - first + 1);
}

void WriteStockMovement()
{
    for (;;) {
        std::int32_t value = 0;
        if (!TakeCounterNumber(QStringLiteral("mm"), 58, 59, value)) {
            WorkKey.clear();
            return;
        }
        WorkKey = EightDigitKey(value);
        OpenMm();
        WriteBufferMm.ArticleCode = TrimmedArticleCode(WriteBufferMm.ArticleCode);
        // The status is held in `added` because the close further down may change ArchiveStatus.
        // On a failure other than a taken key, WorkKey still holds the number, so a caller must
        // check ArchiveStatus as well as WorkKey.
        const int added = VmxPut(HandleMm, WorkKey.toStdString(), WriteBufferMm, VmxMode::Insert);
        ArchiveStatus = added;
        if (added == VmxStat::DuplicateKey) {
            CloseMm();
            continue;  // the number is taken: the next one
        }
        ReportArchiveError(ArchiveOp::Write, StockMovementRecord::kArchiveNumber, 60);
        CloseMm();
        ArchiveStatus = added;
        return;
    }
}

namespace {

template <class R>
void InsertWithNextNumber(VmxHandle handle, const R& buffer, const char* counter, bool eightDigits,
                          bool flush, int readPosition, int writePosition)
{
    // The result can be dropped because ArchiveStatus holds the failure of either the counter or
    // the insert. No first number is passed: the caller's own add has just found its key taken.
    InsertUntilFree(QLatin1String(counter), readPosition, writePosition, flush, [&](std::int32_t value) {
        const QString key = eightDigits ? EightDigitKey(value) : NumberTextKey(value);
        return VmxPut(handle, key.toStdString(), buffer, VmxMode::Insert);
    }, std::nullopt);
}

}  // namespace

void InsertTtWithNextNumber() { InsertWithNextNumber(HandleTt, WriteBufferTt, "dati", false, false, 228, 229); }
// This and the next two functions share the counter "iv", so a number drawn for one of these
// archives is not drawn again for another.
void InsertIaWithNextNumber() { InsertWithNextNumber(HandleIa, WriteBufferIa, "iv", false, true, 267, 268); }
void InsertIcWithNextNumber() { InsertWithNextNumber(HandleIc, WriteBufferIc, "iv", false, true, 295, 296); }
void InsertIvWithNextNumber() { InsertWithNextNumber(HandleIv, WriteBufferIv, "iv", false, true, 244, 245); }
void InsertSfWithNextNumber() { InsertWithNextNumber(HandleSf, WriteBufferSf, "scafornrd", true, true, 78, 79); }
void InsertSdWithNextNumber() { InsertWithNextNumber(HandleSd, WriteBufferSd, "scaclird", true, true, 66, 67); }

void WriteDocument(const QString& documentKey)
{
    OpenXx();
    // Insert mode refuses a key that exists, so a stored document is not overwritten.
    const int added = VmxPut(HandleXx, documentKey.toStdString(), WriteBufferXx, VmxMode::Insert);
    ArchiveStatus = added;
    ReportArchiveError(ArchiveOp::Write, DocumentRecord::kArchiveNumber, 84);
    CloseXx();
    // A failed add stays visible to the caller after the close.
    if (added != VmxStat::Ok) ArchiveStatus = added;
}

void ReadDocument()
{
    OpenXx();
    std::string key = WorkKey.toStdString(), key2, primaryKey;
    DocumentReadStatus = VmxGet(HandleXx, DocumentKeyField, VmxOp::Find, key, key2, primaryKey, ReadBufferXx);
    CloseXx();
}

void RereadDocument()
{
    // Searches by key 0 whatever DocumentKeyField says, and leaves DocumentReadStatus as the last
    // ReadDocument set it.
    std::string key = WorkKey2.toStdString(), key2, primaryKey;
    ArchiveStatus = VmxGet(HandleXx, 0, VmxOp::Find, key, key2, primaryKey, ReadBufferXx);
}
