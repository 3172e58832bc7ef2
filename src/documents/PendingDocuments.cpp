/*
 * Builds the lists of documents still waiting for their next step and takes chosen ones off those
 * lists. The table in PendingLists gives each list its number slot, and ListPendingDocuments walks
 * the archive along that slot, keeps what IsPendingIn accepts and turns each record into a text
 * line ending in the document's id. PendingDocumentIdOfLine gets that id back from a line, and
 * HidePendingDocuments takes ids and sets the mark that IsPendingIn tests first, so a hidden
 * document drops out of all four lists at once.
 */
#include "documents/PendingDocuments.h"

#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "common/Dates.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"
#include "documents/DocumentKinds.h"
#include "documents/DocumentPosting.h"
#include "documents/DocumentWalk.h"

namespace pending_documents {
namespace {

constexpr int kHideWriteAt = 2599;
// The mask is 14 characters wide, the width of the amount column, so a positive amount up to
// 999.999.999,99 keeps the line aligned.
const QString kAmountMask = QStringLiteral("###,###,##0.00");

QString PadLeft(const QString& text, int width) { return text.rightJustified(width, QLatin1Char(' ')); }

}  // namespace
}  // namespace pending_documents

const std::vector<PendingListInfo>& PendingLists()
{
    static const std::vector<PendingListInfo> lists{
        {PendingList::Offers, "Offerta (prevent.)", 1, false, true},
        {PendingList::OrderConfirmations, "Conferma ordine", 2, false, true},
        {PendingList::DeliveryNotes, "DDT (bolla vend.)", 4, false, false},
        {PendingList::SupplierOrders, "Ordine fornitore", 10, true, true},
    };
    return lists;
}

// A value with no entry in the table falls back to index 2, the delivery notes, so the order of
// the entries in PendingLists matters here.
const PendingListInfo& PendingListOf(PendingList list)
{
    for (const PendingListInfo& info : PendingLists())
        if (info.list == list) return info;
    return PendingLists()[2];
}

// "Importo" ends in column 61, where the amount of a line ends: 5 + 1 + 10 + 1 + 30 + 14.
QString PendingDocumentsHeading(bool supplier)
{
    return supplier ? QStringLiteral(" N. e data        Fornitore                           Importo")
                    : QStringLiteral(" N. e data        Cliente                             Importo");
}

// Offers and order confirmations end with a delivery note (slot 4) or an invoice (slot 6). Slot 2
// is not tested for offers, so a chain holding both an offer and its confirmation appears in both
// lists until one of those two slots is filled.
bool IsPendingIn(PendingList list, const DocumentRecord& r)
{
    if (r.HiddenFromPending != 0) return false;
    switch (list) {
    case PendingList::Offers:
        return !r.NumberSlot1.empty() && r.NumberSlot4.empty() && r.NumberSlot6.empty();
    case PendingList::OrderConfirmations:
        return !r.NumberSlot2.empty() && r.NumberSlot4.empty() && r.NumberSlot6.empty();
    case PendingList::DeliveryNotes:
        return !r.NumberSlot4.empty() && r.NumberSlot6.empty();
    case PendingList::SupplierOrders:
        return !r.NumberSlot10.empty() && r.NumberSlot11.empty();
    }
    return false;
}

// Offers, order confirmations and supplier orders are converted when ConversionFlag is 1: a goods
// total of 200 with a factor of 1.5 shows as 300. Delivery notes show 200 whatever the flag.
double PendingAmountOf(PendingList list, const DocumentRecord& r)
{
    if (PendingListOf(list).convertedAmount && r.ConversionFlag == 1)
        return r.GoodsAmountTotal * r.ConversionFactor;
    return r.GoodsAmountTotal;
}

// A numeric slot is reformatted without its padding, any other text is shown as stored. Only the
// name is cut to its width; a number longer than 5 characters pushes the rest to the right, which
// leaves the id at the end untouched.
QString PendingDocumentLine(const std::string& numberSlot, const std::string& dateKey, const QString& name,
                            double amount, const QString& id)
{
    const QString slot = QString::fromStdString(numberSlot);
    bool isNumber = false;
    const long long n = slot.trimmed().toLongLong(&isNumber);
    const QString number = isNumber ? Format(n, QStringLiteral("#####")) : slot;
    const QString amountText = amount == 0 ? QString() : Format(amount, pending_documents::kAmountMask);
    return pending_documents::PadLeft(number, 5) + QLatin1Char(' ') + ConvertKeyToDate(QString::fromStdString(dateKey)).leftJustified(10) +
           QLatin1Char(' ') + name.leftJustified(30, QLatin1Char(' '), true) + pending_documents::PadLeft(amountText, 14) +
           QStringLiteral("    ") + id;
}

// Counts from the right end, so it works even when a wide number or amount has shifted the
// columns. It relies on ids of exactly 8 characters and on nothing being appended after them.
QString PendingDocumentIdOfLine(const QString& line)
{
    return line.size() < 8 ? QString() : line.right(8);
}

PendingDocuments ListPendingDocuments(PendingList list)
{
    PendingDocuments out;
    const int slot = PendingListOf(list).slot;
    SharedHandleScope xx(HandleXx, &OpenXx, &CloseXx);
    if (!xx.ok()) return out;
    // Through the key of the list's number from its first number (the
    // documents without one are never read), each decoded only in the
    // fields the list looks at; each account read once.
    static const DocumentFieldSet kListFields = DocumentFieldSet{&DocumentRecord::AccountCode, &DocumentRecord::ConversionFlag, &DocumentRecord::ConversionFactor, &DocumentRecord::GoodsAmountTotal, &DocumentRecord::HiddenFromPending}
            .AddRange(&DocumentRecord::NumberSlot1, &DocumentRecord::DateSlot12);
    // The scan decodes just kListFields, so a field newly used by IsPendingIn, PendingAmountOf or
    // the line must be added to that set as well.
    DocumentScan scan(xx.handle(), slot, FirstNonEmptyKey(), VmxWalkRead::Whole);
    ListAccounts accounts;
    struct Pending {
        std::string number, date, account, id;
        double amount;
    };
    std::vector<Pending> run;
    bool more = true;
    while (more) {
        run.clear();
        // Matching records are copied into `run` during the scan, and their accounts are looked up
        // only after the run has ended. The last run is still turned into lines, because `more` is
        // tested after the loop body.
        more = scan.Next(kListRun, kListFields, [&](const std::string& id, const DocumentRecord& r, VmxRecordBytes&) {
            if (IsPendingIn(list, r))
                run.push_back({NumberSlot(r, slot), DateSlot(r, slot), r.AccountCode, id, PendingAmountOf(list, r)});
            return true;
        });
        // The accounts after the run, each read once.
        for (const Pending& p : run) {
            const ArchiveRead<AccountRecord>& account = accounts.Of(p.account);
            const QString name = account.found() ? QString::fromStdString(account.record->AccountName) : QString();
            // Each amount is converted to Currency before it is added, so the total does not
            // gather the rounding errors of a sum of doubles.
            out.total += Currency::FromDouble(p.amount);
            out.lines << PendingDocumentLine(p.number, p.date, name, p.amount, QString::fromStdString(p.id));
        }
    }
    return out;
}

QString PendingTotalText(Currency total)
{
    return Format(total, pending_documents::kAmountMask);
}

int HidePendingDocuments(const QStringList& ids)
{
    if (ids.isEmpty()) return VmxStat::Ok;
    SharedHandleScope xx(HandleXx, &OpenXx, &CloseXx);
    // BadHandle stands in when the failed opening left ArchiveStatus at 0, which the caller would
    // otherwise take for success.
    if (!xx.ok()) return ArchiveStatus ? ArchiveStatus : VmxStat::BadHandle;
    VmxGroup group({xx.handle()});
    if (group.Status() != VmxStat::Ok) {
        ArchiveStatus = group.Status();
        ReportArchiveError(ArchiveOp::Write, DocumentRecord::kArchiveNumber, pending_documents::kHideWriteAt);
        return ArchiveStatus;
    }
    for (const QString& id : ids) {
        std::string key = id.toStdString(), key2, pk;
        DocumentRecord r;
        // The record is read again inside the group, so the rewrite carries its present contents
        // and not those from when the list was built.
        if (VmxGet(xx.handle(), 0, VmxOp::Find, key, key2, pk, r) != VmxStat::Ok) continue;
        r.HiddenFromPending = 1;
        ArchiveStatus = VmxPut(xx.handle(), id.toStdString(), r, VmxMode::Replace);
        ReportArchiveError(ArchiveOp::Write, DocumentRecord::kArchiveNumber, pending_documents::kHideWriteAt);
        if (ArchiveStatus != VmxStat::Ok) {
            // The status is copied before the rollback, so the caller gets the one of the failed
            // write whatever Rollback does to ArchiveStatus.
            const int status = ArchiveStatus;
            group.Rollback();
            return status;
        }
    }
    // The marks take effect together here; a failed write has already returned above, so this
    // point is reached only when all the rewrites succeeded.
    ArchiveStatus = group.Commit();
    ReportArchiveError(ArchiveOp::Write, DocumentRecord::kArchiveNumber, pending_documents::kHideWriteAt);
    return ArchiveStatus;
}
