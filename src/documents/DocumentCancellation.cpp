/*
 * Finds a document by number among the chain records of "xx", where one record holds the numbers
 * of several documents in numbered slots, and cancels it. The table of kinds links the window's
 * option, the two-letter code and the slot. CancelDocument takes its locks, reads the record
 * again, checks that it may go, and then undoes the stock, VAT and due date entries and the chain
 * record inside one group over five archives. A step that fails leaves its code in the shared
 * ArchiveStatus, and the group is rolled back as a whole.
 */
#include "documents/DocumentRegistration.h"

#include "archive/Archives.h"
#include "archive/Counters.h"
#include "archive/ErrorReport.h"
#include "archive/VatRegisterPosting.h"
#include "archive/VatRegisters.h"
#include "common/RunState.h"
#include "documents/DocumentKinds.h"
#include "documents/DocumentPosting.h"
#include "entries/EntryWrite.h"
#include "warehouse/StockMovementWrite.h"
#include "warehouse/StockTotals.h"

namespace {

// Report positions of the cancellation window.
constexpr int kChainDeleteAt = 1476;
constexpr int kChainRewriteAt = 1477;
constexpr int kCancelArticleReadAt = 1478;
constexpr int kCancelArticleWriteAt = 1479;
constexpr int kCreditArticleReadAt = 1492;
constexpr int kCreditArticleWriteAt = 1491;
constexpr int kCancelGroupAt = 1493;

bool AnySlotFilled(const DocumentRecord& r, std::initializer_list<int> slotList)
{
    for (int s : slotList)
        if (!NumberSlot(r, s).empty()) return true;
    return false;
}

// Rewrites a delivery note of a cancelled summary invoice, released from it,
// under its id, inside the caller's group.
bool RewriteDeliveryNote(VmxHandle xx, const std::string& noteKey, const DocumentRecord& note)
{
    // The outcome stays in ArchiveStatus, from where CancelDocument copies it into its result when
    // this returns false.
    ArchiveStatus = VmxPut(xx, noteKey, note, VmxMode::Replace);
    ReportArchiveError(ArchiveOp::Write, DocumentRecord::kArchiveNumber, kChainRewriteAt);
    return ArchiveStatus == VmxStat::Ok;
}

}  // namespace

const std::vector<CancellationKind>& CancellationKinds()
{
    // Option and slot are separate numbers and must not be swapped: "br" is option 5 but slot 7,
    // "fv" is option 8 but slot 6. The last flag makes the window show a supplier instead of a
    // customer.
    static const std::vector<CancellationKind> kinds = {
        {1, "Offerta (prevent.)", "of", 1, false}, {2, "Conferma ordine", "co", 2, false},
        {4, "DDT (bolla vend.)", "bv", 4, false},  {5, "Bolla reso", "br", 7, true},
        {8, "Fattura vendita", "fv", 6, false},    {9, "Nota credito", "nc", 9, false},
        {10, "Ordine fornitore", "or", 10, true},  {11, "Bolla carico", "bc", 11, true},
        {12, "Scarico interno", "rr", 12, false},
    };
    return kinds;
}

const CancellationKind* CancellationKindOf(int option)
{
    // The pointer handed out stays valid, since the table is static and constant. An option
    // without a row, such as 3, gives a null pointer that callers have to test.
    for (const CancellationKind& k : CancellationKinds())
        if (k.option == option) return &k;
    return nullptr;
}

namespace {

const CancellationKind* CancellationKindByCode(const QString& kind)
{
    for (const CancellationKind& k : CancellationKinds())
        if (kind == QLatin1String(k.kind)) return &k;
    return nullptr;
}

}  // namespace

// The slot serves as the index to search, and the record's own key comes back in pk; that key is
// what CancelDocument needs later. The handle is opened for this one read and closed before the
// status is tested, so both outcomes close it. A failed open and an unknown number both come back
// as nullopt.
std::optional<FoundDocument> FindDocumentBySlot(int slot, int number)
{
    if (slot < 1 || slot > 12 || number <= 0) return std::nullopt;
    VmxHandle h = 0;
    if (VmxOpen(EngineName(ArchiveFileName(QStringLiteral("xx"))), 0, 3, h, ArchivePassword) != VmxStat::Ok)
        return std::nullopt;
    FoundDocument found;
    std::string key = FiveDigitKey(number).toStdString(), key2, pk;
    const VmxStatus s = VmxGet(h, slot, VmxOp::Find, key, key2, pk, found.record);
    VmxClose(h);
    if (s != VmxStat::Ok) return std::nullopt;
    found.documentKey = QString::fromStdString(pk);
    return found;
}

// A document is refused when a later slot of its chain is filled: a "co" (slot 2) with a number in
// slot 4 or 6 has been followed up and has to stay. Kinds not named here are never refused by this
// test.
bool CancellationRefused(const QString& kind, const DocumentRecord& r)
{
    if (kind == QLatin1String("of")) return AnySlotFilled(r, {2, 4, 6});
    if (kind == QLatin1String("co")) return AnySlotFilled(r, {4, 6});
    if (kind == QLatin1String("bv")) return AnySlotFilled(r, {6});
    if (kind == QLatin1String("or")) return AnySlotFilled(r, {11});
    return false;
}

// Callers look at refusal first, then at written. A refusal is a reason to show to the operator;
// written false without a refusal means an argument, lock or archive failure, with its code in
// status.
DocumentCancellationResult CancelDocument(const QString& documentKey, const QString& kind, int number)
{
    DocumentCancellationResult result;
    const CancellationKind* k = CancellationKindByCode(kind);
    if (!k || number <= 0) {
        result.status = VmxStat::BadArgument;
        return result;
    }
    const std::string numberKey = FiveDigitKey(number).toStdString();

    SharedHandleScope xx(HandleXx, &OpenXx, &CloseXx);
    SharedHandleScope ma(HandleMa, &OpenMa, &CloseMa);
    SharedHandleScope mm(HandleMm, &OpenMm, &CloseMm);
    SharedHandleScope iv(HandleIv, &OpenIv, &CloseIv);
    SharedHandleScope sd(HandleSd, &OpenSd, &CloseSd);
    // BadHandle stands in when ArchiveStatus holds 0, so that a handle that did not open is not
    // returned as a success.
    if (!xx.ok() || !ma.ok() || !mm.ok() || !iv.ok() || !sd.ok()) {
        result.status = ArchiveStatus ? ArchiveStatus : VmxStat::BadHandle;
        return result;
    }

    const bool invoice = kind == QLatin1String("fv");
    const bool creditNote = kind == QLatin1String("nc");
    // Under the lock on "xx" no follow-up can be issued from this chain: the
    // record read now is the one written back. Taking the sales register
    // rows of an invoice or credit note out is a change to the register like
    // a registration's: under the lock on "iv" every registration holds,
    // taken with "xx" in the order of the locks.
    DocumentLocks locks;
    QStringList counters{QStringLiteral("xx")};
    if (invoice || creditNote) counters << QStringLiteral("iv");
    if (!locks.LockCounters(counters, kCancelArticleReadAt)) {
        result.status = ArchiveStatus;
        return result;
    }
    // The key was found earlier, without a lock, so the record may have changed since. It is read
    // again by its own key (index 0) and must still carry the number in the slot of this kind;
    // otherwise a different document could be cancelled.
    DocumentRecord rec;
    {
        std::string key = documentKey.toStdString(), key2, pk;
        if (VmxGet(xx.handle(), 0, VmxOp::Find, key, key2, pk, rec) != VmxStat::Ok ||
            NumberSlot(rec, k->slot) != numberKey) {
            DocumentRefusal r;
            r.text = QStringLiteral("Il documento selezionato non risulta più registrato");
            r.title = QStringLiteral("Errore");
            result.refusal = r;
            return result;
        }
    }
    // Repeated on the record read under the lock: a follow-up may have been issued after the
    // window made the same test on its older copy.
    if (CancellationRefused(kind, rec)) {
        DocumentRefusal r;
        r.text = QStringLiteral("Non è possibile annullare il documento selezionato");
        r.title = QStringLiteral("Errore");
        result.refusal = r;
        return result;
    }

    // An invoice takes its lines back only when InvoiceKind is 1. Orders ("co", "or") take theirs
    // back too, but with movements false; an "of" touches no lines at all.
    const bool accompanying = invoice && rec.InvoiceKind == 1;
    const bool summary = invoice && rec.InvoiceKind == 2;
    const bool movements = kind == QLatin1String("bv") || kind == QLatin1String("rr") ||
                           kind == QLatin1String("br") || kind == QLatin1String("bc") || creditNote || accompanying;
    const bool reverseLines = movements || kind == QLatin1String("co") || kind == QLatin1String("or");

    // Articles are locked before the group begins. Element 0 of the lines is skipped, and so are
    // lines that are not article lines; with no codes left there is nothing to lock.
    std::vector<std::string> codes;
    if (reverseLines)
        for (int e = 1; e < DocumentRecord::kLineCount; ++e)
            if (IsArticleLine(rec.LineCodes[e])) codes.push_back(TrimmedArticleCode(rec.ArticleKeyPrefix + rec.LineCodes[e]));
    if (!codes.empty() && !locks.LockArticles(codes)) {
        result.status = ArchiveStatus;
        return result;
    }

    bool written = false;
    bool paidDueDates = false;
    // Called before any VAT row is touched, because the notice at the end is built from
    // PostedVatMonths.
    ForgetPostedVatMonths();
    {
        VmxGroup group({xx.handle(), ma.handle(), mm.handle(), iv.handle(), sd.handle()});
        if (group.Status() != VmxStat::Ok) {
            ArchiveStatus = result.status = group.Status();
            ReportArchiveError(ArchiveOp::Delete, DocumentRecord::kArchiveNumber, kCancelGroupAt);
            return result;
        }
        // Returns false at the first step that fails and leaves the rollback to the code after it,
        // so no step has to undo an earlier one.
        auto body = [&]() -> bool {
            StockWritePositions at;
            at.articleRead = creditNote ? kCreditArticleReadAt : kCancelArticleReadAt;
            at.articleWrite = creditNote ? kCreditArticleWriteAt : kCancelArticleWriteAt;
            if (reverseLines &&
                !TakeBackDocumentLines(mm.handle(), rec, kind, movements, true, at, &result.missingMovements))
                return false;
            if (invoice || creditNote) {
                if (!rec.SalesRegistrationId.empty() &&
                    (ArchiveStatus = DeleteVatRowsOfRegistration<SalesVatRecord>(iv.handle(), rec.SalesRegistrationId)) !=
                        VmxStat::Ok) {
                    ReportArchiveError(ArchiveOp::Delete, SalesVatRecord::kArchiveNumber, kCancelGroupAt);
                    return false;
                }
                // Paid due dates end the body through paidDueDates. The rollback then also
                // restores the stock and VAT rows already taken out above.
                if (!rec.AccountCode.empty() &&
                    !DeleteDocumentDueDates(sd.handle(), rec.AccountCode, numberKey, paidDueDates))
                    return false;
            }

            // The chain record without the cancelled document.
            DocumentRecord out = rec;
            out.SpareText6.clear();
            out.SpareText7.clear();
            // An invoice or credit note empties slots 6 and 9 together and resets InvoiceKind; the
            // other kinds empty just their own slot.
            if (invoice || creditNote) {
                for (int s : {6, 9}) {
                    NumberSlot(out, s).clear();
                    DateSlot(out, s).clear();
                }
                out.InvoiceKind = 0;
            } else {
                NumberSlot(out, k->slot).clear();
                DateSlot(out, k->slot).clear();
            }
            // The record goes only when no number is left in slots 1 to 11. A "co" cancelled from
            // a chain that began with an "of" still has slot 1 filled, so the record is rewritten
            // without slot 2.
            bool empty = true;
            for (int s = 1; s <= 11; ++s) empty = empty && NumberSlot(out, s).empty();
            if (kind == QLatin1String("rr")) empty = empty && NumberSlot(out, 12).empty();
            const std::string id = documentKey.toStdString();
            if (empty) {
                ArchiveStatus = VmxDelete(xx.handle(), id);
                ReportArchiveError(ArchiveOp::Delete, DocumentRecord::kArchiveNumber, kChainDeleteAt);
                result.recordDeleted = true;
            } else {
                ArchiveStatus = VmxPut(xx.handle(), id, out, VmxMode::Replace);
                ReportArchiveError(ArchiveOp::Write, DocumentRecord::kArchiveNumber, kChainRewriteAt);
            }
            if (ArchiveStatus != VmxStat::Ok) return false;

            // The delivery notes of a summary invoice become uninvoiced again.
            if (summary) {
                // The notes are collected first and rewritten afterwards, so that the writes do
                // not disturb the walk with Next on the same handle.
                std::vector<std::pair<std::string, DocumentRecord>> notes;
                VmxBOF(xx.handle(), 0);
                DocumentRecord d;
                std::string key, key2, pk;
                while (VmxGet(xx.handle(), 0, VmxOp::Next, key, key2, pk, d) == VmxStat::Ok)
                    if (d.SummaryInvoiceNumber == numberKey) notes.emplace_back(pk, d);
                for (auto& [noteKey, note] : notes) {
                    note.SummaryInvoiceNumber.clear();
                    note.NumberSlot6.clear();
                    note.DateSlot6.clear();
                    // One note that cannot be written undoes the whole cancellation; otherwise it
                    // would go on pointing to an invoice that is gone.
                    if (!RewriteDeliveryNote(xx.handle(), noteKey, note)) return false;
                }
            }
            return true;
        };
        if (body()) {
            ArchiveStatus = group.Commit();
            ReportArchiveError(ArchiveOp::Write, DocumentRecord::kArchiveNumber, kCancelGroupAt);
            written = ArchiveStatus == VmxStat::Ok;
        }
        // Also reached when the commit itself fails. The status is copied before Rollback, and
        // BadArgument covers a body that stopped with ArchiveStatus at 0. recordDeleted may have
        // been set inside the body and no longer holds.
        if (!written) {
            result.status = ArchiveStatus ? ArchiveStatus : VmxStat::BadArgument;
            result.recordDeleted = false;
            group.Rollback();
        }
    }
    // Paid due dates are a refusal and not an archive failure, so the status set above is put back
    // to Ok.
    if (paidDueDates) {
        DocumentRefusal r;
        r.text = QStringLiteral("Il documento ha scadenze già pagate: non è possibile annullarlo");
        r.title = QStringLiteral("Errore");
        result.refusal = r;
        result.status = VmxStat::Ok;
    }
    result.written = written;
    // Missing movements and the settled month notice describe a cancellation that took place;
    // after a rollback neither applies.
    if (!written) result.missingMovements.clear();
    else result.settledNotice = SettledMonthNotice(PostedVatMonths(), SettledMonthChange::Cancellation);
    return result;
}
