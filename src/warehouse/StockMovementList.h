#pragma once
// The stock movement lists: every movement from a date on (the list window,
// capped) and the movements of one date (the deletion window), with the
// fixed-width text line each shows.
#include "archive/StockMovementRecord.h"
#include "isam/vmx.h"

#include <QString>
#include <functional>
#include <string>
#include <vector>

struct ListedStockMovement {
    QString key;          // the eight-digit movement number
    StockMovementRecord record;
    QString accountName;  // empty when the account does not exist
};

// The type codes of the six filter options ("Tutti" is empty: every code).
// Index 0 "Tutti", 1 "Carico" ca, 2 "Scarico" sc, 3 "Reso clienti" rc,
// 4 "Reso fornitori" rf, 5 "Scarico generico" sg.
QString StockListTypeCode(int option);

// Lines of the list: at most this many.
inline constexpr int kStockListCap = 2001;

// The movements dated `dateKey` (yyyymmdd) or later in date order, of type
// `typeCode` when not empty, at most `cap`. Opens and closes `mm`; a read
// that does not answer 0 ends the walk.
std::vector<ListedStockMovement> StockMovementsFrom(const QString& dateKey, const QString& typeCode,
                                                   int cap = kStockListCap);

// The movements dated exactly `dateKey`, of type `typeCode` when not empty,
// in date-index order. Opens and closes `mm`.
std::vector<ListedStockMovement> StockMovementsOfDate(const QString& dateKey, const QString& typeCode);

// Hands the movements of `mm` (open on HandleMm) dated from `firstKey` to
// `lastKey` (yyyymmdd, both included) to `visit`, in date order: from the
// find of the first date (a missed find goes on from where that date would
// stand), up to the first movement past the last date or the first read
// that does not answer 0. ArchiveStatus holds the status of the last read.
void WalkStockMovementsByDate(const std::string& firstKey, const std::string& lastKey,
                              const std::function<void(const StockMovementRecord&)>& visit);
// The same walk on the handle `mm` of the caller's own.
void WalkStockMovementsByDate(VmxHandle mm, const std::string& firstKey, const std::string& lastKey,
                              const std::function<void(const StockMovementRecord&)>& visit);

// The heading above both lists.
QString StockMovementListHeading();
// The line of the list window.
QString StockMovementListLine(const ListedStockMovement& movement);
// The line of the deletion window: the value in the wider format, then six
// blanks and the movement number, always the last eight characters.
QString StockMovementDeletionLine(const ListedStockMovement& movement);

// `text` right-aligned in `width` characters; a longer text keeps its
// leftmost `width` characters.
QString FitRight(const QString& text, int width);
