#pragma once
// The rebuild of the article totals from the archives themselves: every
// article's movement totals, committed and ordered quantities are set from
// zero, every stock movement is applied by the effect of its type, and the
// lines of the pending order confirmations and supplier orders give the
// committed and ordered quantities; stock and availability follow.
//
// One pass over the movements and one over the documents, the totals
// gathered in memory, and every article rewritten in one atomic group: the
// archive holds the old totals or the rebuilt ones, never a mix. The same
// totals as the movements written one by one.
#include <QString>
#include <functional>
#include <vector>

struct StockRebuildResult {
    bool written = false;           // the rebuilt totals were committed
    std::vector<QString> missing;   // article codes named by a movement or a line but not in `ma`, one per occurrence
    int movementsRead = 0;
    int documentsRead = 0;
};

// `progress` receives the count of movements and documents read so far.
// A failure is reported (and logged) and leaves every article as it was.
StockRebuildResult RebuildArticleTotals(const std::function<void(int)>& progress = {});
