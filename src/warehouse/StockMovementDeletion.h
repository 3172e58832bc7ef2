#pragma once
// The deletion of a stock movement: the movement leaves `mm` and its
// quantity and value leave the totals of its article, in one atomic group
// under the article's lock, so that the movement is never gone while the
// article still counts it (nor the other way round).
#include <QString>

enum class StockMovementDeletion {
    Deleted,   // deleted (its article taken back when it exists)
    NotFound,  // no longer in the archive: passed over, nothing reported
    Failed,    // a step failed: reported and logged, nothing changed
};

// Deletes movement `key` (eight digits). Opens and closes `ma` and `mm`.
StockMovementDeletion DeleteStockMovement(const QString& key);
