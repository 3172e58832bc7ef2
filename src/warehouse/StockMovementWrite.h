#pragma once
// Writing stock movements together with the article totals they move.
//
// A registration takes its locks before its group begins, always in the same
// order: the counter "mm" first (LockCounter), then the articles by code in
// code order (ArticleLocks). Inside one group of `mm`, `ma` and `pr` (and any
// other archive the caller writes with them) it inserts each movement under
// the next number of "mm" and applies it to its article read again inside the
// group; a failure rolls the whole group back, so a movement never stands
// without its effect on the totals, nor the totals without their movement.
//
// The archives are used on the shared handles HandleMm, HandleMa and
// HandlePr, which the caller has open.
#include "archive/Counters.h"
#include "archive/DeletedMeanwhile.h"
#include "archive/LockSet.h"
#include "archive/StockMovementRecord.h"

#include <QString>
#include <optional>
#include <string>
#include <vector>

// Report positions of the stock movement writers.
struct StockWritePositions {
    int counterRead = 58;
    int counterWrite = 59;
    int movementInsert = 60;
    int articleRead = 0;
    int articleWrite = 0;
};

// Record locks on article codes of `ma` (HandleMa open), taken in code order
// (in the one order of the locks, archive/LockSet.h) and each waited for
// while another workstation holds it; released when left.
// More than kArticleLocksOneByOne codes take the lock on every article of
// `ma` instead (waited for while another workstation holds any).
inline constexpr std::size_t kArticleLocksOneByOne = 256;
class ArticleLocks {
public:
    // A lock not granted is reported, unless `report` is false (a caller
    // holding other locks tells it once it let go of them).
    explicit ArticleLocks(std::vector<std::string> codes, bool report = true);
    // The counter `counter` of `pr` first, in the same set (a back-off lets
    // go of it too); a lock not granted is reported, at `counterRead` when
    // it is the counter's.
    ArticleLocks(const QString& counter, int counterRead, std::vector<std::string> codes);
    ~ArticleLocks();
    ArticleLocks(const ArticleLocks&) = delete;
    ArticleLocks& operator=(const ArticleLocks&) = delete;
    int status() const { return m_status; }  // 0 when every lock was granted

private:
    LockSet m_locks;
    int m_status = 0;
};

// The locks of ArticleLocks added to `into`, the caller's one set (taken by
// its next take()).
void AddArticleLocks(LockSet& into, std::vector<std::string> codes);

// Inside the caller's group: stores `movement` (article code trimmed) under
// the next free number of counter "mm" (a taken number is followed by the
// next one). Answers 0 with the eight-digit key in `key`, or the failed
// status, already reported.
int InsertStockMovementInGroup(StockMovementRecord movement, QString& key,
                               const StockWritePositions& at = {});

// Inside the caller's group: reads the movement's article by code, moves its
// totals (sign +1 registers, -1 takes back), with `registration` also its
// last purchase price and dates, and rewrites it. Answers 0, NotFound when
// there is no such article (reported), or the failed status (reported).
int ApplyStockMovementInGroup(const StockMovementRecord& movement, int sign, bool registration,
                              const StockWritePositions& at = {});

struct StockMovementResult {
    bool written = false;
    QString key;      // the movement's number, when written
    int status = 0;   // the failed status otherwise (already reported)
    QString refusal;  // a refused date, quantity or value, not yet shown (nothing written)
    bool dateRefused = false;  // the refusal is of the date
    bool articleRefused = false;  // the refusal is of the article (deleted on another workstation)
    bool accountRefused = false;  // the refusal is of the customer or supplier (deleted on another workstation)
};

// The refusal of a movement's quantity (a number from 0 to 999.999.999,99)
// or value (a number up to 999.999.999,99 either side of 0), or nothing.
std::optional<QString> StockMovementRefusal(const StockMovementRecord& movement);

// The whole registration of one movement: opens `mm` and `ma`, locks the
// counter and the article, inserts the movement and moves the article's
// totals in one group, and releases everything. An article no longer there
// (deleted on another workstation since it was typed: looked up under its
// lock, inside the group) is refused naming it (`articleRefused`) and writes
// nothing, and so does a date not of the working year or not a date at all
// (IsStorableDateKey, refused with InvalidDateMessage()) and a refused
// quantity or value (StockMovementRefusal), which open nothing. `pr` must be open on HandlePr.
// `account`, the customer or supplier the movement names (its code empty:
// none), is looked up again in the open `pc` with the article: gone, it is
// refused naming it (`accountRefused`).
StockMovementResult RegisterStockMovement(const StockMovementRecord& movement,
                                          const StockWritePositions& at = {}, const NamedAccount& account = {});
