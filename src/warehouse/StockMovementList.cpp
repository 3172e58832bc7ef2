/*
 * Reads stock movements through index 2 of `mm`, the date index, and turns them into fixed-width
 * text lines. The two list functions share one walk and differ in the filter and the stop
 * condition they hand it; that walk opens and closes `mm` itself, then looks up account names in
 * `pc`, which the caller must have open. The by-date walks run on a handle already open and pass
 * movements to a callback instead of collecting them. Both line builders extend one common start,
 * which keeps their columns alike.
 */
#include "warehouse/StockMovementList.h"

#include "accounts/AccountArchive.h"
#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "common/Dates.h"
#include "common/RunState.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"

#include <string>

namespace {

// Reads the movement walk of the date index from `dateKey` on; `keep`
// answers whether a movement is taken, `more` whether the walk goes on.
template <class Keep, class More>
std::vector<ListedStockMovement> WalkListedStockMovements(const QString& dateKey, bool fromFindOnly, Keep&& keep,
                                                    More&& more)
{
    std::vector<ListedStockMovement> out;
    OpenMm();
    // A failed open is the one failure the caller can still see in ArchiveStatus; the paths below
    // reset it to 0.
    if (ArchiveStatus != VmxStat::Ok) return out;
    std::string key = dateKey.toStdString(), key2, primaryKey;
    StockMovementRecord m;
    VmxStatus s = VmxGet(HandleMm, 2, VmxOp::Find, key, key2, primaryKey, m);
    if (s == VmxStat::Ok) {
        // The find fills `m` with a movement already, so it has to pass the filter here; the loop
        // below starts with the one after it.
        if (keep(m)) out.push_back({QString::fromStdString(primaryKey), m, {}});
    } else if (fromFindOnly || s != VmxStat::NotFound) {
        CloseMm();
        ArchiveStatus = 0;
        return out;
    }
    // Also reached after a missed find when later dates are wanted: the reads then go on from
    // where the date would stand. `more` is asked before each read, so a full list costs no
    // further read.
    for (;;) {
        if (!more(out)) break;
        s = VmxGet(HandleMm, 2, VmxOp::Next, key, key2, primaryKey, m);
        if (s != VmxStat::Ok) break;  // the end, or any failure: the walk stops
        if (m.MovementDate < dateKey.toStdString()) continue;  // cannot happen after the find; kept safe
        if (!keep(m, true)) {
            // A rejected movement ends a one-date walk only when its date differs. Looking for
            // type ca on 20240105, an sc of that day is skipped, while the first movement of
            // 20240106 stops the walk.
            if (fromFindOnly && m.MovementDate != dateKey.toStdString()) break;
            continue;
        }
        out.push_back({QString::fromStdString(primaryKey), m, {}});
    }
    CloseMm();
    ArchiveStatus = 0;
    // Names are filled in once `mm` is closed, one account read per listed movement. An account
    // not found leaves the name empty and the movement stays in the list.
    for (ListedStockMovement& l : out) {
        const ArchiveRead<AccountRecord> account = AccountByCode(HandlePc, QString::fromStdString(l.record.AccountCode));
        if (account.found()) l.accountName = QString::fromStdString(account.record->AccountName);
    }
    ArchiveStatus = 0;
    return out;
}

QString StockDocumentColumn(const std::string& number)
{
    // Going through a number drops leading zeros: "000123" becomes "123" and is padded to six
    // characters. A zero leaves the column blank.
    const double n = Val(QString::fromStdString(number));
    const QString text = n == 0 ? QString() : Format(n, QStringLiteral("######"));
    return FitRight(text, 6);
}

QString StockListLineStart(const ListedStockMovement& l)
{
    const StockMovementRecord& m = l.record;
    // From the document number on, the widths are fixed: 6 + 1 + 31 + 14 + 2 + 14 = 68 characters,
    // with long names and article codes cut. Type and date go in unpadded, so the columns line up
    // as long as those two keep a constant length.
    return QString::fromStdString(m.MovementType) + QLatin1Char(' ') +
           ConvertKeyToDate(QString::fromStdString(m.MovementDate)) + StockDocumentColumn(m.DocumentNumber) +
           QLatin1Char(' ') + l.accountName.leftJustified(31, QLatin1Char(' '), true) +
           QString::fromStdString(m.ArticleCode).leftJustified(14, QLatin1Char(' '), true) + QStringLiteral("  ") +
           FitRight(Format(m.Quantity, QStringLiteral("###,###,##0.00")), 14);
}

}  // namespace

QString FitRight(const QString& text, int width)
{
    // For width 6, "1234567" gives "123456", and "42" gets four blanks in front.
    if (text.size() > width) return text.left(width);
    return text.rightJustified(width, QLatin1Char(' '));
}

QString StockListTypeCode(int option)
{
    static const char* const codes[] = {"", "ca", "sc", "rc", "rf", "sg"};
    // An option outside 0 to 5 answers the same empty code as option 0, which the list functions
    // take as no type filter.
    if (option < 0 || option > 5) return {};
    return QLatin1String(codes[option]);
}

std::vector<ListedStockMovement> StockMovementsFrom(const QString& dateKey, const QString& typeCode, int cap)
{
    const std::string type = typeCode.toStdString();
    // The unused bool lets one lambda serve both calls of `keep` in the walk, with one argument
    // after the find and with two in the loop.
    return WalkListedStockMovements(
        dateKey, false,
        [&](const StockMovementRecord& m, bool = false) { return type.empty() || m.MovementType == type; },
        [cap](const std::vector<ListedStockMovement>& out) { return int(out.size()) < cap; });
}

std::vector<ListedStockMovement> StockMovementsOfDate(const QString& dateKey, const QString& typeCode)
{
    const std::string type = typeCode.toStdString();
    const std::string date = dateKey.toStdString();
    return WalkListedStockMovements(
        dateKey, true,
        [&](const StockMovementRecord& m, bool = false) {
            // The date test belongs in the filter: the walk looks at the date again only for
            // movements rejected here.
            return m.MovementDate == date && (type.empty() || m.MovementType == type);
        },
        [](const std::vector<ListedStockMovement>&) { return true; });
}

void WalkStockMovementsByDate(const std::string& firstKey, const std::string& lastKey,
                              const std::function<void(const StockMovementRecord&)>& visit)
{
    WalkStockMovementsByDate(HandleMm, firstKey, lastKey, visit);
}

void WalkStockMovementsByDate(VmxHandle mm, const std::string& firstKey, const std::string& lastKey,
                              const std::function<void(const StockMovementRecord&)>& visit)
{
    std::string key = firstKey, key2, primaryKey;
    StockMovementRecord m;
    ArchiveStatus = VmxGet(mm, 2, VmxOp::Find, key, key2, primaryKey, m);
    // A first movement already past `lastKey` is not visited; the next read then meets a later
    // date or the end and stops the loop.
    if (ArchiveStatus == VmxStat::Ok && m.MovementDate <= lastKey) visit(m);
    // Only a missed find leaves a position to go on from; any other
    // failure ends the walk.
    if (ArchiveStatus != VmxStat::Ok && ArchiveStatus != VmxStat::NotFound) return;
    for (;;) {
        // After a completed walk the status is Ok when a movement past `lastKey` stopped it, or
        // NotFound when the index ran out, so neither of the two means a failure.
        ArchiveStatus = VmxGet(mm, 2, VmxOp::Next, key, key2, primaryKey, m);
        if (ArchiveStatus != VmxStat::Ok) break;
        if (m.MovementDate > lastKey) break;
        if (m.MovementDate < firstKey) continue;
        visit(m);
    }
}

QString StockMovementListHeading()
{
    // The blanks are literal: a column width changed in StockListLineStart has to be carried over
    // here.
    return QStringLiteral("    Data     N. doc. Cliente/fornitore              Articolo             Quantità        Valore");
}

QString StockMovementListLine(const ListedStockMovement& l)
{
    return StockListLineStart(l) + FitRight(Format(l.record.Value, QStringLiteral("##,###,##0.00")), 14);
}

QString StockMovementDeletionLine(const ListedStockMovement& l)
{
    // The key is appended as it is, last and without padding, so it can be read back from the end
    // of the line whatever the length of the columns before it.
    return StockListLineStart(l) + FitRight(Format(l.record.Value, QStringLiteral("###,###,##0.00")), 14) +
           QString(6, QLatin1Char(' ')) + l.key;
}
