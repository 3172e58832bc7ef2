/*
 * Registers a stock movement and moves the totals of its article as one unit. The date and amounts
 * are checked first, then the archives are opened, the counter and article locked, and a group
 * begun; inside it the article and account are looked up again, the movement is inserted and the
 * article rewritten, and the commit makes it all stand. The two InGroup functions work on the
 * shared handles and expect the caller's group and locks. Failures go into ArchiveStatus and are
 * reported where they occur, while refusals are handed back as text for the caller to show.
 */
#include "warehouse/StockMovementWrite.h"

#include "common/Dates.h"
#include "common/ValueLimits.h"

#include "archive/Archives.h"
#include "archive/CounterRecord.h"
#include "archive/Counters.h"
#include "archive/DeletedMeanwhile.h"
#include "archive/ErrorReport.h"
#include "common/RunState.h"
#include "warehouse/StockTotals.h"

#include <algorithm>
#include <cstdint>

namespace {

// Names the counter both for the lock and for the advance; the two must agree, or numbers would be
// drawn from a counter nobody holds.
const QString kStockCounter = QStringLiteral("mm");

// `mm` and `ma` open on the shared handles, closed when left (keeping the
// status of the work done in between).
class StockArchives {
public:
    // A failed open returns normally instead of throwing, so the destructor still runs and closes
    // `mm` when only `ma` could not be opened.
    StockArchives()
    {
        OpenMm();
        if (ArchiveStatus != VmxStat::Ok) {
            m_status = ArchiveStatus;
            return;
        }
        m_mmOpen = true;
        OpenMa();
        if (ArchiveStatus != VmxStat::Ok) {
            m_status = ArchiveStatus;
            return;
        }
        m_maOpen = true;
    }
    ~StockArchives()
    {
        // Saved first so that the closes cannot replace the status of the work with their own.
        const int status = ArchiveStatus;
        if (m_maOpen) CloseMa();
        if (m_mmOpen) CloseMm();
        ArchiveStatus = status;
    }
    StockArchives(const StockArchives&) = delete;
    StockArchives& operator=(const StockArchives&) = delete;
    int status() const { return m_status; }

private:
    int m_status = VmxStat::Ok;
    bool m_mmOpen = false;
    bool m_maOpen = false;
};

}  // namespace

void AddArticleLocks(LockSet& into, std::vector<std::string> codes)
{
    // Sorting gives all callers the same order: two workstations locking A then B and B then A
    // could otherwise wait for each other. Duplicates go before the count is compared, so 300
    // codes naming 40 articles take 40 single locks; 256 different codes are still locked singly,
    // 257 take the whole archive.
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    // Many articles (a whole price list): one lock on every article, which
    // costs what one costs, where thousands of single locks would cost
    // seconds.
    if (codes.size() > kArticleLocksOneByOne)
        into.addWhole(HandleMa, LockRank::Article);
    else
        for (const std::string& code : codes) into.add(HandleMa, LockRank::Article, code);
}

ArticleLocks::ArticleLocks(std::vector<std::string> codes, bool report)
{
    AddArticleLocks(m_locks, std::move(codes));
    if (const VmxStatus s = m_locks.take(); s != VmxStat::Ok) {
        // Set even when `report` is false, so a caller that reports later finds the cause in
        // status().
        m_status = ArchiveStatus = s;
        if (report) ReportArchiveError(ArchiveOp::Read, ArticleRecord::kArchiveNumber, 0);
    }
}

ArticleLocks::ArticleLocks(const QString& counter, int counterRead, std::vector<std::string> codes)
{
    m_locks.add(HandlePr, LockRank::Counter, counter.toStdString());
    AddArticleLocks(m_locks, std::move(codes));
    // Counter and articles are taken in one call, so a failure has to be traced to its archive:
    // the rank the set met tells whether the counter or an article was refused.
    if (const VmxStatus s = m_locks.take(); s != VmxStat::Ok) {
        m_status = ArchiveStatus = s;
        if (m_locks.metRank() == LockRank::Counter)
            ReportArchiveError(ArchiveOp::Read, CounterRecord::kArchiveNumber, counterRead);
        else
            ReportArchiveError(ArchiveOp::Read, ArticleRecord::kArchiveNumber, 0);
    }
}

// Nothing to do by hand: the locks go with `m_locks`, hence at the end of the scope holding this
// object.
ArticleLocks::~ArticleLocks() = default;

int InsertStockMovementInGroup(StockMovementRecord movement, QString& key, const StockWritePositions& at)
{
    // `movement` is a copy, so trimming leaves the caller's record as it was.
    movement.ArticleCode = TrimmedArticleCode(movement.ArticleCode);
    for (;;) {
        std::int32_t value = 0;
        if (!AdvanceCounter(kStockCounter, at.counterRead, at.counterWrite, false, value)) return ArchiveStatus;
        key = EightDigitKey(value);
        ArchiveStatus = VmxPut(HandleMm, key.toStdString(), movement, VmxMode::Insert);
        // If 00000041 is already stored, the loop advances the counter again and tries the
        // following number; it ends at the first free one or at a failure.
        if (ArchiveStatus == VmxStat::DuplicateKey) continue;  // a taken number: the next one
        if (ArchiveStatus != VmxStat::Ok) {
            ReportArchiveError(ArchiveOp::Write, StockMovementRecord::kArchiveNumber, at.movementInsert);
            key.clear();
            return ArchiveStatus;
        }
        return VmxStat::Ok;
    }
}

int ApplyStockMovementInGroup(const StockMovementRecord& movement, int sign, bool registration,
                              const StockWritePositions& at)
{
    std::string key = TrimmedArticleCode(movement.ArticleCode), key2, primaryKey;
    // Read again inside the group, so the totals start from what is stored now and not from a copy
    // loaded earlier. This overwrites the shared ReadBufferMa, and WriteBufferMa further down: a
    // caller must not keep anything of its own in them.
    ArchiveStatus = VmxGet(HandleMa, 0, VmxOp::Find, key, key2, primaryKey, ReadBufferMa);
    if (ArchiveStatus != VmxStat::Ok) {
        ReportArchiveError(ArchiveOp::Read, ArticleRecord::kArchiveNumber, at.articleRead);
        return ArchiveStatus;
    }
    ApplyMovementTotals(ReadBufferMa, movement.MovementType, movement.Quantity, movement.Value, sign);
    // Skipped when a movement is taken back: the totals are reversed, but the last price and dates
    // stay as they are.
    if (registration)
        ApplyRegistrationPriceAndDates(ReadBufferMa, movement.MovementType, movement.Quantity, movement.Value,
                                       movement.MovementDate);
    // Has to follow the change of the totals, because stock and availability are derived from
    // them.
    RecomputeStockTotals(ReadBufferMa);
    WriteBufferMa = ReadBufferMa;
    ArchiveStatus = VmxPut(HandleMa, primaryKey, WriteBufferMa, VmxMode::Replace);
    if (ArchiveStatus != VmxStat::Ok) {
        ReportArchiveError(ArchiveOp::Write, ArticleRecord::kArchiveNumber, at.articleWrite);
        return ArchiveStatus;
    }
    return VmxStat::Ok;
}

std::optional<QString> StockMovementRefusal(const StockMovementRecord& movement)
{
    // Quantity is checked first, so when both are out of range only its message is returned. A
    // negative quantity is refused, a negative value within the limit is not.
    if (auto r = QuantityRefusal(movement.Quantity,
                                 {QStringLiteral("la quantità del movimento"), ValueSign::NotNegative, kAmountLimit}))
        return r;
    return AmountRefusal(movement.Value, {QStringLiteral("il valore del movimento")});
}

StockMovementResult RegisterStockMovement(const StockMovementRecord& movement, const StockWritePositions& at,
                                          const NamedAccount& account)
{
    StockMovementResult result;
    if (!IsStorableDateKey(QString::fromStdString(movement.MovementDate), true)) {
        result.refusal = InvalidDateMessage();
        result.dateRefused = true;
        return result;
    }
    if (auto r = StockMovementRefusal(movement)) {
        result.refusal = *r;
        return result;
    }
    // Declared outside the block below so that it is destroyed last: the group ends first, then
    // the locks are released, then the archives close.
    StockArchives archives;
    if (archives.status() != VmxStat::Ok) {
        result.status = archives.status();
        return result;
    }
    {
        ArticleLocks locks(kStockCounter, at.counterRead, {TrimmedArticleCode(movement.ArticleCode)});
        // ArticleLocks has already reported this, so the status is just passed on.
        if (locks.status() != VmxStat::Ok) {
            result.status = locks.status();
        } else {
            // `pr` belongs to the group because the counter advances inside it: a rollback takes
            // back the drawn number along with the movement and the totals.
            VmxGroup group({HandleMm, HandleMa, HandlePr});
            if (group.Status() != VmxStat::Ok) {
                ArchiveStatus = result.status = group.Status();
                ReportArchiveError(ArchiveOp::Write, StockMovementRecord::kArchiveNumber, at.movementInsert);
            } else if (const MasterDataCheck gone =
                           FirstArticleDeleted(HandleMa, {TrimmedArticleCode(movement.ArticleCode)});
                       !gone.ok()) {
                // Deleted on another workstation since it was typed: refused
                // under its lock, before the first write.
                if (gone.missing) {
                    // A refusal leaves `status` at Ok, so callers have to look at `written` or
                    // `refusal` as well. The group is left without a commit.
                    result.refusal = gone.missing->message;
                    result.articleRefused = true;
                } else {
                    ArchiveStatus = result.status = gone.status;
                    ReportArchiveError(ArchiveOp::Read, ArticleRecord::kArchiveNumber, at.articleRead);
                }
            } else if (const MasterDataCheck named = FirstAccountDeleted(HandlePc, {account}); !named.ok()) {
                // The customer or supplier, likewise.
                if (named.missing) {
                    result.refusal = named.missing->message;
                    result.accountRefused = true;
                } else {
                    ArchiveStatus = result.status = named.status;
                    ReportArchiveError(ArchiveOp::Read, AccountRecord::kArchiveNumber, at.movementInsert);
                }
            } else if ((result.status = InsertStockMovementInGroup(movement, result.key, at)) == VmxStat::Ok &&
                       (result.status = ApplyStockMovementInGroup(movement, 1, true, at)) == VmxStat::Ok) {
                // Reached only when both steps answered Ok; a failure in either has been reported
                // there and leaves the group uncommitted.
                ArchiveStatus = result.status = group.Commit();
                if (result.status != VmxStat::Ok)
                    ReportArchiveError(ArchiveOp::Write, StockMovementRecord::kArchiveNumber, at.movementInsert);
                result.written = result.status == VmxStat::Ok;
            }
            // The insert fills in the key before the article is rewritten and the group committed.
            // If one of those fails, the number belongs to no stored movement and must not reach
            // the caller.
            if (!result.written) result.key.clear();
        }
    }
    return result;
}
