#pragma once
// The copy of one price list onto another for every article of the company
// and year, or the swap of the two.
//
// One group of the engine holds the whole run: the articles are locked in
// code order before it begins, each is read again inside it and only the
// two price columns are changed in what was read, so that stock totals
// written meanwhile by another workstation are kept. A failure (or a
// crash) leaves every article with its old prices.
#include "archive/ArticleRecord.h"
#include "pricelists/PriceListUpdate.h"

#include <QString>

// The copy on one article: list `target` takes the price of list `source`;
// with `swap` list `source` takes the old price of `target`. Nothing else
// of the article changes. Answers whether a price changed.
bool CopyListPrice(ArticleRecord& article, int source, int target, bool swap);

struct PriceListCopyResult {
    bool written = false;
    int status = 0;       // the failed status (already reported) when not written
    QString refusal;      // a price that cannot be stored, not yet shown (nothing written)
    int changed = 0;      // articles rewritten
};

// The whole run (see above). Both numbers must be price lists (otherwise
// nothing is done and `written` is false). Opens and closes `ma`; an
// article is rewritten only when a price of it changes.
PriceListCopyResult CopyPriceList(int source, int target, bool swap);
