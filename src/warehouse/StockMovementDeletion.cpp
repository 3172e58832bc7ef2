/*
 * Deletes one stock movement and takes its effect back out of its article, both inside one group
 * on `mm` and `ma`. The movement is read twice: once to learn which article to lock, then again
 * inside the group, once the lock is held. Each early return leaves before the commit, and only a
 * successful commit answers Deleted.
 */
#include "warehouse/StockMovementDeletion.h"

#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "common/RunState.h"
#include "warehouse/StockMovementWrite.h"

#include <string>
#include <vector>

namespace {

// Positions handed to the error report, one per step, so that a message tells which step failed.
// kDeleteGroupAt serves the opening of the group, its commit and the case of a changed article.
constexpr int kDeleteMovementReadAt = 1801;
constexpr int kDeleteArticleReadAt = 1802;
constexpr int kDeleteArticleWriteAt = 1803;
constexpr int kDeleteMovementAt = 1804;
constexpr int kDeleteGroupAt = 1805;

// `mm` and `ma` on the shared handles for one deletion.
class DeletionStockArchives {
public:
    DeletionStockArchives()
    {
        OpenMa();
        // Noted at once, because opening `mm` sets the same shared status again.
        m_maOpen = ArchiveStatus == VmxStat::Ok;
        OpenMm();
        m_mmOpen = ArchiveStatus == VmxStat::Ok;
    }
    ~DeletionStockArchives()
    {
        // Closes only what was opened, and puts the status back so that closing cannot hide the
        // outcome of the deletion from the caller.
        const int status = ArchiveStatus;
        if (m_maOpen) CloseMa();
        if (m_mmOpen) CloseMm();
        ArchiveStatus = status;
    }
    DeletionStockArchives(const DeletionStockArchives&) = delete;
    DeletionStockArchives& operator=(const DeletionStockArchives&) = delete;
    bool ok() const { return m_maOpen && m_mmOpen; }

private:
    bool m_maOpen = false;
    bool m_mmOpen = false;
};

// Reads movement `key`; NotFound is an expected answer and is not reported.
int ReadMovementForDeletion(const std::string& key, StockMovementRecord& movement)
{
    std::string k = key, k2, primaryKey;
    ArchiveStatus = VmxGet(HandleMm, 0, VmxOp::Find, k, k2, primaryKey, movement);
    if (ArchiveStatus != VmxStat::Ok && ArchiveStatus != VmxStat::NotFound)
        ReportArchiveError(ArchiveOp::Read, StockMovementRecord::kArchiveNumber, kDeleteMovementReadAt);
    return ArchiveStatus;
}

}  // namespace

StockMovementDeletion DeleteStockMovement(const QString& movementKey)
{
    // Archives, locks and group are destroyed in reverse order: the group ends first, then the
    // locks, and the archives close last. Keep the declarations in this order.
    DeletionStockArchives archives;
    if (!archives.ok()) return StockMovementDeletion::Failed;
    const std::string key = movementKey.toStdString();

    // The article of the movement, to lock it before anything is read for
    // writing.
    StockMovementRecord first;
    if (int s = ReadMovementForDeletion(key, first); s != VmxStat::Ok)
        return s == VmxStat::NotFound ? StockMovementDeletion::NotFound : StockMovementDeletion::Failed;
    // Trimmed here and again in the comparison below, so that a difference in padding alone does
    // not count as another article.
    const std::string code = TrimmedArticleCode(first.ArticleCode);
    // A movement without an article code has no article to lock.
    ArticleLocks locks(code.empty() ? std::vector<std::string>{} : std::vector<std::string>{code});
    if (locks.status() != VmxStat::Ok) return StockMovementDeletion::Failed;

    VmxGroup group({HandleMm, HandleMa});
    if (group.Status() != VmxStat::Ok) {
        ArchiveStatus = group.Status();
        ReportArchiveError(ArchiveOp::Delete, StockMovementRecord::kArchiveNumber, kDeleteGroupAt);
        return StockMovementDeletion::Failed;
    }
    // Read again inside the group: the movement as it is now.
    StockMovementRecord movement;
    if (int s = ReadMovementForDeletion(key, movement); s != VmxStat::Ok)
        return s == VmxStat::NotFound ? StockMovementDeletion::NotFound : StockMovementDeletion::Failed;
    if (TrimmedArticleCode(movement.ArticleCode) != code) {
        // Rewritten for another article meanwhile: that article is not locked.
        ArchiveStatus = VmxStat::RecordLocked;
        ReportArchiveError(ArchiveOp::Delete, StockMovementRecord::kArchiveNumber, kDeleteGroupAt);
        return StockMovementDeletion::Failed;
    }

    // A movement whose article no longer exists goes without touching any
    // article.
    std::string articleKey = code, k2, primaryKey;
    ArticleRecord article;
    // An empty code is treated as an article not found, without a read, and only the movement is
    // deleted.
    ArchiveStatus = code.empty() ? VmxStat::NotFound
                                 : VmxGet(HandleMa, 0, VmxOp::Find, articleKey, k2, primaryKey, article);
    if (ArchiveStatus == VmxStat::Ok) {
        StockWritePositions at;
        at.articleRead = kDeleteArticleReadAt;
        at.articleWrite = kDeleteArticleWriteAt;
        // The -1 applies the movement in reverse. It uses the copy read inside the group, so the
        // quantities taken back are the ones stored now.
        if (ApplyStockMovementInGroup(movement, -1, false, at) != VmxStat::Ok) return StockMovementDeletion::Failed;
    } else if (ArchiveStatus != VmxStat::NotFound) {
        ReportArchiveError(ArchiveOp::Read, ArticleRecord::kArchiveNumber, kDeleteArticleReadAt);
        return StockMovementDeletion::Failed;
    }

    // Comes after the article's update but in the same group, so neither change is meant to stand
    // without the other.
    ArchiveStatus = VmxDelete(HandleMm, key);
    if (ArchiveStatus != VmxStat::Ok) {
        ReportArchiveError(ArchiveOp::Delete, StockMovementRecord::kArchiveNumber, kDeleteMovementAt);
        return StockMovementDeletion::Failed;
    }
    // The commit can fail as well, so its status is tested before the deletion is announced.
    ArchiveStatus = group.Commit();
    if (ArchiveStatus != VmxStat::Ok) {
        ReportArchiveError(ArchiveOp::Delete, StockMovementRecord::kArchiveNumber, kDeleteGroupAt);
        return StockMovementDeletion::Failed;
    }
    return StockMovementDeletion::Deleted;
}
