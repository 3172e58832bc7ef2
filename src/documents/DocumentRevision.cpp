/*
 * Brings a stored document back as an editable draft and later rewrites it under the same key. The
 * find functions locate the record, say what forbids the revision and take the hold on it;
 * DraftOfStoredDocument turns the record into a draft. RegisterDocumentRevision then takes back
 * what the stored version wrote to stock, VAT and due dates and posts the revised one. It takes
 * the locks first and does its writing inside one VmxGroup, which is committed as a whole or
 * rolled back. Outcomes of archive calls pass through the global ArchiveStatus, which is set
 * before ReportArchiveError is called and copied into the result on failure.
 */
#include "documents/DocumentRevision.h"

#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "archive/Counters.h"
#include "archive/ErrorReport.h"
#include "archive/VatRegisters.h"
#include "common/Dates.h"
#include "common/RunState.h"
#include "documents/DocumentComputations.h"
#include "documents/DocumentKinds.h"
#include "documents/DocumentPosting.h"
#include "entries/EntryWrite.h"

#include <algorithm>
#include <cmath>

const char* const kRevisionRefusedText = "Non è possibile revisionare il documento selezionato";
const char* const kRevisionPaidText = "Il documento ha scadenze già pagate: non è possibile revisionarlo";
const char* const kRevisionHeldText =
    "Il documento è già in revisione su un'altra postazione o in un'altra finestra";
const char* const kRevisionMovementMissingText = "Non è stato trovato il movimento di magazzino corrispondente";
const char* const kRevisionGoneText = "Il documento selezionato non risulta più registrato";

namespace document_revision {
namespace {

// Report positions of the revision.
constexpr int kRevisionAccountReadAt = 2500;
constexpr int kRevisionArticleReadAt = 2503;
constexpr int kRevisionArticleWriteAt = 2504;
constexpr int kRevisionRewriteAt = 2599;
// Used both for the first read of the stored document and for the registration locks.
constexpr int kRevisionRereadAt = 2605;
// Shared by the named locks, the opening and commit of the group and the deletion of VAT rows, so
// a report at this position does not single out one step.
constexpr int kRevisionGroupAt = 2606;

// The kinds for which a revision also replaces VAT rows and due dates, besides the document and
// its stock.
bool RevisionSalesKind(DocumentKind kind)
{
    return kind == DocumentKind::AccompanyingInvoice || kind == DocumentKind::CreditNote;
}

DocumentRefusal RevisionRefusal(const char* text)
{
    DocumentRefusal r;
    // The texts hold accented letters as UTF-8 bytes; read as Latin-1, "è" would come out as two
    // characters.
    r.text = QString::fromUtf8(text);
    r.title = QStringLiteral("Errore");
    return r;
}

// The article codes of the lines of `record`, as the locks take them.
void AddRevisionCodes(const DocumentRecord& record, const std::string& prefix, std::vector<std::string>& codes)
{
    // Elements count from 1, so element 0 is passed over. The prefix is joined before trimming:
    // prefix "A" and line code "12" are locked under the code made from "A12".
    for (int e = 1; e < DocumentRecord::kLineCount; ++e)
        if (IsArticleLine(record.LineCodes[e])) codes.push_back(TrimmedArticleCode(prefix + record.LineCodes[e]));
}

}  // namespace
}  // namespace document_revision

using namespace document_revision;

// Tells whether the numbers held in other slots of the record forbid a revision. An offer with a
// number in slot 4 is refused; an order confirmation with one in slot 2 is not, but one in slot 4
// or 6 refuses it. Kinds without a case here are not refused on this ground.
bool RevisionRefusedByChain(DocumentKind kind, const DocumentRecord& r)
{
    switch (kind) {
    case DocumentKind::Offer:
        return !r.NumberSlot2.empty() || !r.NumberSlot4.empty() || !r.NumberSlot6.empty();
    case DocumentKind::OrderConfirmation:
        return !r.NumberSlot4.empty() || !r.NumberSlot6.empty();
    case DocumentKind::DeliveryNote:
        return !r.NumberSlot6.empty();
    case DocumentKind::SupplierOrder:
        return !r.NumberSlot11.empty();
    default:
        return false;
    }
}

// Looks the document up and gathers the reasons against revising it, without writing anything.
// NotFound returns with no key or record; ChainFollowed returns with both filled in. PaidDueDates
// does not end the search: the missing movements are still collected, so the caller can get a
// refusal and that list together.
RevisionFound FindDocumentForRevision(DocumentKind kind, int number)
{
    RevisionFound out;
    const DocumentKindInfo& info = KindInfo(kind);
    // Zero and negative numbers count as not found, without reading the archive.
    std::optional<FoundDocument> found = number > 0 ? FindDocumentBySlot(info.Slot, number) : std::nullopt;
    // A record found in the slot of the accompanying invoices but with another InvoiceKind is
    // treated as not found.
    if (!found || (kind == DocumentKind::AccompanyingInvoice && found->record.InvoiceKind != 1)) {
        out.refusal = RevisionRefusalKind::NotFound;
        return out;
    }
    out.documentKey = found->documentKey;
    out.record = std::move(found->record);
    if (RevisionRefusedByChain(kind, out.record)) {
        out.refusal = RevisionRefusalKind::ChainFollowed;
        return out;
    }
    if (RevisionSalesKind(kind) && !out.record.AccountCode.empty()) {
        // An early answer, given before the user starts typing. RegisterDocumentRevision tests
        // again inside the group, through the `paid` result of DeleteDocumentDueDates.
        SharedHandleScope sd(HandleSd, &OpenSd, &CloseSd);
        if (sd.ok() && DocumentHasPaidDueDates(sd.handle(), out.record.AccountCode, NumberSlot(out.record, info.Slot)))
            out.refusal = RevisionRefusalKind::PaidDueDates;
    }
    // A null and an empty movement type both mean that the kind moves no stock.
    if (info.MovementType && *info.MovementType && kind != DocumentKind::CreditNote) {
        SharedHandleScope mm(HandleMm, &OpenMm, &CloseMm);
        for (int e = 1; mm.ok() && e < DocumentRecord::kLineCount; ++e) {
            if (!IsArticleLine(out.record.LineCodes[e])) continue;
            StockMovementRecord movement;
            std::string key = out.record.LineMovementKeys[e], key2, pk;
            // A line without a movement key counts as missing, just like one whose movement cannot
            // be read. The article codes are collected as information and set no refusal.
            if (key.empty() || VmxGet(mm.handle(), 0, VmxOp::Find, key, key2, pk, movement) != VmxStat::Ok)
                out.missingMovements << QString::fromStdString(out.record.LineCodes[e]);
        }
    }
    // The earlier-year mark is read from the VAT row. DraftOfStoredDocument sets
    // CreditNotePreviousYear to false, so this value has to reach the draft by another way.
    if (kind == DocumentKind::CreditNote && !out.record.SalesRegistrationId.empty()) {
        SharedHandleScope iv(HandleIv, &OpenIv, &CloseIv);
        SalesVatRecord row;
        std::string key = out.record.SalesRegistrationId, key2, pk;
        if (iv.ok() && VmxGet(iv.handle(), 14, VmxOp::Find, key, key2, pk, row) == VmxStat::Ok &&
            row.RegistrationId == out.record.SalesRegistrationId)
            out.creditNoteEarlierYear = row.EarlierYearFlag == "1";
    }
    // The optional reads above may end in "not found"; the reset keeps that from passing for an
    // archive failure, since the outcome is in `out`.
    ArchiveStatus = VmxStat::Ok;
    return out;
}

// The find comes first because the hold is taken on the document key it returns. The hold belongs
// to the caller and so lasts beyond this call. When it is refused, the record found is still
// returned, marked Held.
RevisionFound TakeDocumentForRevision(DocumentRevisionLock& hold, DocumentKind kind, int number)
{
    RevisionFound found = FindDocumentForRevision(kind, number);
    if (found.refusal != RevisionRefusalKind::None) return found;
    if (!hold.Take(found.documentKey)) found.refusal = RevisionRefusalKind::Held;
    return found;
}

// Rebuilds the document total from the stored VAT summary: taxable amounts plus VAT, less the
// withholding tax when its flag is 1. With 100 taxable, 22 VAT and 20 withheld the total is 102;
// with the flag at 0 it is 122.
StoredDocumentTotals StoredTotalsOf(const DocumentRecord& record)
{
    StoredDocumentTotals t;
    t.goodsTotal = record.GoodsAmountTotal;
    double sum = 0;
    for (int s = 0; s < DocumentRecord::kVatSlotCount; ++s) sum += record.VatSummaryTaxable[s];
    for (int s = 0; s < DocumentRecord::kVatSlotCount; ++s) sum += record.VatSummaryVat[s];
    const double withholding = record.WithholdingFlag == 1 ? record.WithholdingTaxAmount : 0.0;
    t.documentTotal = (Currency::FromDouble(sum) - Currency::FromDouble(withholding)).ToDouble();
    return t;
}

// Copies the stored lines and amounts into a draft, each line at its own element number, so an
// empty element stays an empty line. The VAT table comes from the caller, not from the record.
DocumentDraft DraftOfStoredDocument(DocumentKind kind, const DocumentRecord& r, const DocumentVatTable& vatTable)
{
    const DocumentKindInfo& info = KindInfo(kind);
    DocumentDraft d;
    d.Kind = kind;
    // The slot holds the number as text: "00042" becomes 42. RegisterDocumentRevision turns it
    // back with FiveDigitKey to compare it with the slot.
    d.Number = static_cast<std::int32_t>(QString::fromStdString(NumberSlot(r, info.Slot)).toLong());
    const QString dateKey = QString::fromStdString(DateSlot(r, info.Slot));
    d.Date = dateKey.isEmpty() ? std::string() : ConvertKeyToDate(dateKey).toStdString();
    if (!r.AccountCode.empty()) {
        ArchiveRead<AccountRecord> account = AccountByCode(HandlePc, QString::fromStdString(r.AccountCode));
        ArchiveStatus = account.status;
        ReportArchiveError(ArchiveOp::Read, AccountRecord::kArchiveNumber, 2575);
        // The code enters the draft only together with the account it names; if the account is not
        // found, name and code stay blank.
        if (account.found()) {
            d.AccountName = account.record->AccountName;
            d.AccountCode = r.AccountCode;
            d.Account = std::move(*account.record);
        }
    }
    for (int i = 1; i <= kDraftLineCount; ++i) {
        DocumentLine& l = d.Lines[i];
        l.Code = r.LineCodes[i];
        if (l.Code.empty()) continue;
        l.Description = r.LineDescriptions[i];
        l.Quantity = r.LineQuantities[i];
        l.Price = r.LinePrices[i];
        l.Discount1 = r.LineDiscounts1[i];
        l.Discount2 = r.LineDiscounts2[i];
        l.Discount3 = r.LineDiscounts3[i];
        l.Amount = r.LineAmounts[i];
        l.VatCode = r.LineVatCodes[i];
    }
    d.CashDiscountPercent = info.CashDiscount ? r.CashDiscountPercent : 0;
    // Destinations run from 0 to 30; a stored 31 or -1 becomes 0.
    d.DestinationNumber = r.DestinationNumber >= 0 && r.DestinationNumber <= 30 ? r.DestinationNumber : 0;
    d.Withholding = info.WithholdingBox && r.WithholdingFlag == 1;
    // The rate is the one now in the parameters, not one stored with the document, and the totals
    // below are computed with it.
    d.WithholdingRate = ReadBufferParam.WithholdingTaxRate;
    d.CreditNotePreviousYear = false;
    d.CarriageTerms = r.ShipCarriageTerms;
    d.TransportBy = r.ShipTransportBy;
    d.CarrierName = r.ShipCarrierName;
    d.CarrierAddress = r.ShipCarrierAddress;
    d.GoodsAppearance = r.ShipGoodsAppearance;
    d.PackageCount = r.ShipPackageCount;
    d.NetWeight = r.ShipNetWeight;
    d.GrossWeight = r.ShipGrossWeight;
    d.TransportReason = r.ShipReason;
    // A date that is empty or made of underscores alone counts as not given and must not reach the
    // date conversion; the draft then gets the blank mask.
    const bool noDate = r.ShipStartDate.empty() || r.ShipStartDate.find_first_not_of('_') == std::string::npos;
    d.TransportStartDate = noDate ? std::string("__/__/____")
                                  : ConvertKeyToDate(QString::fromStdString(r.ShipStartDate)).toStdString();
    d.TransportStartTime = r.ShipStartTime.empty() ? std::string("__.__") : r.ShipStartTime;
    d.NoteLine = r.NoteLine;
    d.VatTable = vatTable;

    // The totals of the stored amounts: no line is priced again.
    d.Totals.GoodsTotal = GoodsTotalOf(d.Lines);
    // The VAT-included computation takes no withholding arguments; the flag and the rate count
    // only in the other branch.
    if (info.VatIncluded) {
        ComputeTotalsVatIncluded(d.Lines, d.VatTable, d.CashDiscountPercent, d.Totals);
    } else {
        ComputeTotals(d.Lines, d.VatTable, d.CashDiscountPercent, d.Withholding, d.WithholdingRate, d.Totals);
    }
    return d;
}

// Builds the record from the draft, then carries over from the stored one what the draft does not
// hold. A record field that has no place in the draft must be copied here, or the rewrite would
// lose its stored value.
DocumentRecord RevisedDocumentRecord(const DocumentRecord& stored, const DocumentDraft& draft,
                                     const std::string& accountCode)
{
    const DocumentKindInfo& info = KindInfo(draft.Kind);
    DocumentRecord r = BuildDocumentRecord(draft, QString::fromStdString(accountCode), draft.WithholdingRate);
    // The other slots tie the document to the rest of its chain and are kept. For a kind in slot
    // 4, slots 1 to 3 and 5 to 12 come from the stored record, while 4 takes the number and date
    // of the draft.
    for (int s = 1; s <= 12; ++s) {
        if (s == info.Slot) continue;
        NumberSlot(r, s) = NumberSlot(stored, s);
        DateSlot(r, s) = DateSlot(stored, s);
    }
    r.InvoiceKind = draft.Kind == DocumentKind::AccompanyingInvoice ? std::int16_t(1) : stored.InvoiceKind;
    r.SpareCode = stored.SpareCode;
    r.SpareMark = stored.SpareMark;
    r.SpareAmount1 = stored.SpareAmount1;
    r.SpareAmount2 = stored.SpareAmount2;
    r.SpareAmount3 = stored.SpareAmount3;
    r.SpareAmount4 = stored.SpareAmount4;
    r.SingleVatCode = stored.SingleVatCode;
    r.SpareText1 = stored.SpareText1;
    r.ArticleKeyPrefix = stored.ArticleKeyPrefix;
    r.SalesRegistrationId = stored.SalesRegistrationId;
    r.SpareText2 = stored.SpareText2;
    r.SpareText3 = stored.SpareText3;
    r.SpareText4 = stored.SpareText4;
    r.SpareAmount5 = stored.SpareAmount5;
    r.SpareAmount6 = stored.SpareAmount6;
    r.SummaryInvoiceNumber = stored.SummaryInvoiceNumber;
    r.SpareText5 = stored.SpareText5;
    r.PaymentMethodText = stored.PaymentMethodText;
    r.SpareFlag = stored.SpareFlag;
    r.HiddenFromPending = stored.HiddenFromPending;
    r.SpareText6 = stored.SpareText6;
    r.SpareText7 = stored.SpareText7;
    return r;
}

// Replaces the stored document `documentKey` with the draft. The result tells three outcomes
// apart: `written`, a `refusal` with a text for the user, or a non-zero `status` for an archive
// failure. Every return before the group opens leaves the archives unwritten.
DocumentRegistrationResult RegisterDocumentRevision(const DocumentDraft& draft, const QString& documentKey)
{
    DocumentRegistrationResult result;
    if (auto refusal = CheckRevisedDocumentDraft(draft)) {
        result.refusal = refusal;
        return result;
    }
    const DocumentKindInfo& info = KindInfo(draft.Kind);
    const QString kind = QString::fromLatin1(info.Code);
    const bool sales = RevisionSalesKind(draft.Kind);
    std::vector<int> lineOfElement;
    for (int i = 1; i <= kDraftLineCount; ++i)
        if (draft.Lines[i].InUse()) lineOfElement.push_back(i);
    {
        // A trial record without an account, built just to check the figures before any archive is
        // read, then dropped.
        const DocumentRecord built = BuildDocumentRecord(draft, QString(), draft.WithholdingRate);
        if (auto refused = DocumentFiguresRefusal(built, lineOfElement, draft.Totals.DocumentTotal)) {
            result.refusal = refused;
            return result;
        }
    }

    // The account, read into a record of our own.
    AccountRecord account;
    std::string accountCode;
    const QString accountName = QString::fromStdString(draft.AccountName);
    // The account is looked up by name, and its code is the key that the read returns. Without a
    // name the code and the account stay blank.
    if (!accountName.isEmpty()) {
        ArchiveRead<AccountRecord> read = AccountByName(HandlePc, accountName);
        ArchiveStatus = read.status;
        if (read.found()) {
            accountCode = std::move(read.key);
            account = std::move(*read.record);
        } else if (draft.Kind == DocumentKind::InternalUnload) {
            ArchiveStatus = VmxStat::Ok;  // an internal unload may name no account
        }
        // An internal unload does not stop here, because its status was reset just above; it goes
        // on with no account code.
        if (ArchiveStatus == VmxStat::NotFound) {
            // Deleted on another workstation since the window checked it.
            result.refusal =
                DocumentAccountDeleted(accountName, info.Party == DocumentParty::Supplier ? "f" : "c");
            return result;
        }
        ReportArchiveError(ArchiveOp::Read, AccountRecord::kArchiveNumber, kRevisionAccountReadAt);
        if (ArchiveStatus != VmxStat::Ok) {
            result.status = ArchiveStatus;
            return result;
        }
    }
    const bool supplierAccount = IsSupplierSideAccount(account);
    const bool dueDates = DocumentWritesDueDates(draft.Kind == DocumentKind::AccompanyingInvoice,
                                                 draft.Kind == DocumentKind::CreditNote, accountCode, account);

    DocumentGroupArchives archives(dueDates && supplierAccount);
    if (!archives.ok()) {
        // The fallback keeps a failed opening from returning status 0, which would look like no
        // error at all.
        result.status = ArchiveStatus ? ArchiveStatus : VmxStat::BadHandle;
        return result;
    }
    SharedHandleScope& xx = archives.xx;
    SharedHandleScope& ma = archives.ma;
    SharedHandleScope& mm = archives.mm;
    SharedHandleScope& iv = archives.iv;
    EntryArchive& sd = archives.sd;
    std::optional<EntryArchive>& sf = archives.sf;

    // The stored document, for the codes to lock; read again inside the
    // group, where it must be the same.
    const std::string id = documentKey.toStdString();
    DocumentRecord stored;
    {
        std::string key = id, key2, pk;
        ArchiveStatus = VmxGet(xx.handle(), 0, VmxOp::Find, key, key2, pk, stored);
        if (ArchiveStatus == VmxStat::NotFound) {
            // A deleted document is something to tell the user, not an archive failure, so it
            // becomes a refusal and the status is cleared.
            result.refusal = RevisionRefusal(kRevisionGoneText);
            ArchiveStatus = VmxStat::Ok;
            return result;
        }
        ReportArchiveError(ArchiveOp::Read, DocumentRecord::kArchiveNumber, kRevisionRereadAt);
        if (ArchiveStatus != VmxStat::Ok) {
            result.status = ArchiveStatus;
            return result;
        }
    }
    // Both versions have to be locked, since the old lines are taken back and the new ones posted:
    // if article A is replaced by B, A and B are both in the list. The stored codes need the
    // prefix kept in their record; the codes of the draft are used as they stand.
    std::vector<std::string> codes;
    AddRevisionCodes(stored, stored.ArticleKeyPrefix, codes);
    std::vector<std::string> newCodes;
    std::vector<int> newLines;
    for (int i = 1; i <= kDraftLineCount; ++i)
        if (IsArticleLine(draft.Lines[i].Code)) {
            // The two lists run in parallel: newLines[k] is the draft line of newCodes[k], which
            // lets a refusal over a deleted article point to its line.
            newCodes.push_back(TrimmedArticleCode(draft.Lines[i].Code));
            newLines.push_back(i);
        }
    codes.insert(codes.end(), newCodes.begin(), newCodes.end());
    const bool moves = info.MovementType && *info.MovementType && !codes.empty();
    const bool touchesArticles = draft.Kind != DocumentKind::Offer && !codes.empty();

    // Declared outside the block of the group, so the locks are released after the commit or the
    // rollback, not before it.
    DocumentLocks locks;
    if (!locks.LockRegistration(kRevisionRereadAt, {moves, sales, dueDates, supplierAccount, touchesArticles},
                                codes)) {
        result.status = ArchiveStatus ? ArchiveStatus : VmxStat::RecordLocked;
        return result;
    }
    // The second set of locks covers what the draft names: its VAT codes and, when due dates are
    // written, the payment condition of the account.
    const std::vector<NamedVatCode> vatCodes = DraftVatCodes(draft);
    if (!locks.LockNamed(VatCodeTexts(vatCodes), dueDates ? QString::fromStdString(account.PaymentCondition) : QString(),
                         kRevisionGroupAt)) {
        result.status = ArchiveStatus ? ArchiveStatus : VmxStat::RecordLocked;
        return result;
    }

    const QString numberKey = FiveDigitKey(draft.Number);
    const QString dateText = QString::fromStdString(draft.Date);
    const QString dateKey = ConvertDateToKey(dateText);
    // The archives the group covers. `sf` is optional and joins when it is open; an archive newly
    // written in the body below belongs in this list too.
    std::vector<VmxHandle> handles{xx.handle(), ma.handle(), mm.handle(), iv.handle(), sd.handle, HandlePr};
    if (sf) handles.push_back(sf->handle);

    bool written = false;
    DocumentRecord rec;
    {
        // The list of posted months outlives a single registration; emptied here, it gives the
        // closing notice just the months of this revision.
        ForgetPostedVatMonths();
        VmxGroup group(handles);
        if (group.Status() != VmxStat::Ok) {
            ArchiveStatus = result.status = group.Status();
            ReportArchiveError(ArchiveOp::Write, DocumentRecord::kArchiveNumber, kRevisionGroupAt);
            return result;
        }
        // Under the articles' locks, before the first write: an article of
        // the revised lines or the account deleted on another workstation
        // since the revision was typed refuses it, nothing written.
        if (auto refused = MasterDataDeletedRefusal(ma.handle(), newCodes, newLines, {}, accountCode, accountName,
                                                    account, result.status)) {
            result.refusal = refused;
            return result;
        }
        if (result.status != 0) return result;
        // On a rate changed meanwhile the revision window recomputes the
        // document at the table as it stands.
        if (auto named = locks.NamedDeleted(vatCodes, accountName, account.AccountKind, kRevisionGroupAt,
                                            result.status, VatChangeAdvice::Recomputed)) {
            result.refusal = DocumentNamedDeleted(*named);
            return result;
        }
        if (result.status != 0) return result;
        // Does the work of the group. Each failure returns false, so one place below handles the
        // rollback; the reason is left in result.refusal, result.status or ArchiveStatus.
        auto body = [&]() -> bool {
            // The document as stored now: still this kind's document under
            // this number, and not followed meanwhile.
            DocumentRecord now;
            {
                std::string key = id, key2, pk;
                ArchiveStatus = VmxGet(xx.handle(), 0, VmxOp::Find, key, key2, pk, now);
            }
            // The whole record is compared, not just the number: the article locks were chosen
            // from `stored`, and a document changed since then could hold articles that are not
            // locked.
            if (ArchiveStatus != VmxStat::Ok || NumberSlot(now, info.Slot) != numberKey.toStdString() ||
                !(now == stored)) {
                ArchiveStatus = VmxStat::Ok;
                result.refusal = RevisionRefusal(kRevisionGoneText);
                return false;
            }
            // Not covered by the comparison above: a document may have followed this one after the
            // window opened it but before `stored` was read, and then both reads agree.
            if (RevisionRefusedByChain(draft.Kind, now)) {
                result.refusal = RevisionRefusal(kRevisionRefusedText);
                return false;
            }

            // What the stored document wrote, taken back line by line from
            // its own lines and movements.
            StockWritePositions at;
            at.articleRead = kRevisionArticleReadAt;
            at.articleWrite = kRevisionArticleWriteAt;
            const bool movements = info.MovementType && *info.MovementType;
            // The old lines go back before the new ones are posted. With 5 pieces stored and 8 in
            // the revision, the 5 are taken back first and the 8 then posted in full, not as a
            // difference of 3.
            if (!TakeBackDocumentLines(mm.handle(), stored, kind, movements, false, at, nullptr)) return false;
            if (sales) {
                // Without a registration id there are no VAT rows to look for.
                if (!stored.SalesRegistrationId.empty()) {
                    ArchiveStatus = DeleteVatRowsOfRegistration<SalesVatRecord>(iv.handle(),
                                                                                stored.SalesRegistrationId);
                    if (ArchiveStatus != VmxStat::Ok) {
                        ReportArchiveError(ArchiveOp::Delete, SalesVatRecord::kArchiveNumber, kRevisionGroupAt);
                        return false;
                    }
                }
                bool paid = false;
                if (!stored.AccountCode.empty() &&
                    !DeleteDocumentDueDates(sd.handle, stored.AccountCode, NumberSlot(stored, info.Slot), paid)) {
                    // `paid` separates a due date already paid, which the user is told about, from
                    // an archive failure, which leaves the refusal empty and is reported through
                    // the status below.
                    if (paid) result.refusal = RevisionRefusal(kRevisionPaidText);
                    return false;
                }
            }

            // The revised document, written as a registration writes it.
            rec = RevisedDocumentRecord(stored, draft, accountCode);
            if (!PostDocumentLines(rec, kind, draft.Number, dateKey, accountCode, account.Province, at)) return false;
            if (sales) {
                QString vatId;
                if (!PostDocumentSales(iv.handle(), rec, kind, numberKey, dateText, dateKey, accountCode, accountName,
                                       draft.Totals.DocumentTotal, draft.CreditNotePreviousYear, dueDates, vatId,
                                       result.status))
                    return false;
                result.VatRegistrationId = vatId;
            }
            // Comes last because the posting works on `rec`, whose movement keys have to be in
            // place when the record is stored. Writing under the same `id` replaces the old
            // version.
            ArchiveStatus = VmxPut(xx.handle(), id, rec, VmxMode::Replace);
            ReportArchiveError(ArchiveOp::Write, DocumentRecord::kArchiveNumber, kRevisionRewriteAt);
            return ArchiveStatus == VmxStat::Ok;
        };
        if (body()) {
            // The commit can fail as well; `written` then stays false and the rollback below
            // follows.
            ArchiveStatus = group.Commit();
            ReportArchiveError(ArchiveOp::Write, DocumentRecord::kArchiveNumber, kRevisionGroupAt);
            written = ArchiveStatus == VmxStat::Ok;
        }
        if (!written) {
            // A refusal leaves the status at 0, so that the caller does not take it for an archive
            // failure. Without a refusal some non-zero status is given, BadArgument if nothing
            // else was set.
            if (result.status == 0 && !result.refusal)
                result.status = ArchiveStatus ? ArchiveStatus : VmxStat::BadArgument;
            group.Rollback();
        }
    }
    result.written = written;
    if (written) result.settledNotice = SettledMonthNotice(PostedVatMonths());
    if (!written) {
        // The id was set inside the group, before the outcome was known; after a rollback its
        // registration does not exist.
        result.VatRegistrationId.clear();
        return result;
    }
    result.number = draft.Number;
    result.documentKey = documentKey;
    result.movementKeys.assign(lineOfElement.empty() ? 0 : static_cast<std::size_t>(lineOfElement.back()), QString());
    for (std::size_t e = 1; e <= lineOfElement.size() && e < DocumentRecord::kLineCount; ++e)
        result.movementKeys[static_cast<std::size_t>(lineOfElement[e - 1] - 1)] =
            QString::fromStdString(rec.LineMovementKeys[e]);
    return result;
}
