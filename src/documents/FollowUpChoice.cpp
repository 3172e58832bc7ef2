/*
 * Looks up the follow-up window's options by index and passes the chosen target's slot to the
 * numbering calls. The lookups hand back pointers into the constant tables, so callers own
 * nothing, and an unlisted index gives nullptr.
 */
#include "documents/FollowUpChoice.h"

#include "archive/Archives.h"
#include "archive/CounterRecord.h"
#include "archive/ErrorReport.h"
#include "common/RunState.h"
#include "documents/DocumentNumbering.h"

#include <string>

namespace {

constexpr int kFollowUpCounterReadAt = 1474;

}  // namespace

const FollowUpSource* FollowUpSourceOf(int index)
{
    for (const FollowUpSource& s : kFollowUpSources)
        if (s.index == index) return &s;
    return nullptr;
}

const FollowUpTarget* FollowUpTargetOf(int index)
{
    for (const FollowUpTarget& t : kFollowUpTargets)
        if (t.index == index) return &t;
    return nullptr;
}

bool FollowUpAlreadyIssued(int sourceIndex, const DocumentRecord& r)
{
    // A slot counts as issued once its number text is not empty, so case 2 with just NumberSlot6
    // filled gives true. An unlisted index gives false.
    switch (sourceIndex) {
    case 1: return !r.NumberSlot2.empty() || !r.NumberSlot4.empty() || !r.NumberSlot6.empty();
    case 2: return !r.NumberSlot4.empty() || !r.NumberSlot6.empty();
    case 5: return !r.NumberSlot6.empty();
    case 6: return !r.NumberSlot11.empty();
    default: return false;
    }
}

std::optional<int> ProposeFollowUpNumber(const FollowUpTarget& target)
{
    return ProposeDocumentNumber(target.slot, kFollowUpCounterReadAt);
}

bool FollowUpNumberTaken(const FollowUpTarget& target, int number)
{
    if (number <= 0 || number > kMaxDocumentNumber) return false;
    return DocumentNumberTaken(target.slot, number);
}
