/*
 * Issues the next document of a chain, such as a delivery note, a goods receipt or an invoice, by
 * filling another number and date slot of the stored source record instead of creating a new one.
 * RegisterFollowUp first checks the input and the source without locks, settles the number with
 * the operator, then takes the locks and reads the source again. Due dates, VAT rows, stock
 * movements, article totals, the chain record and the numbering counter are then written in one
 * group, which is committed as a whole or rolled back. Failures travel through the shared
 * ArchiveStatus or the result's own status.
 */
#include "documents/DocumentRegistration.h"

#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "archive/Counters.h"
#include "archive/DueDates.h"
#include "archive/ErrorReport.h"
#include "common/Dates.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"
#include "documents/DocumentKinds.h"
#include "documents/DocumentNumbering.h"
#include "documents/DocumentPosting.h"
#include "entries/EntryWrite.h"
#include "warehouse/StockMovementWrite.h"
#include "warehouse/StockTotals.h"

#include <cmath>

namespace {

// Report positions of the follow-up window.
constexpr int kFollowAccountReadAt = 1416;
constexpr int kFollowRewriteAt = 1411;
constexpr int kFollowCounterReadAt = 1472;
constexpr int kFollowCounterWriteAt = 1473;
constexpr int kFollowGroupAt = 1474;

// Decides whether VAT rows and possibly due dates are written, and whether a source with zero
// taxable amount is refused.
bool IsInvoiceFollowUp(FollowUpKind kind)
{
    return kind == FollowUpKind::DeferredInvoice || kind == FollowUpKind::AccompanyingInvoice;
}

// The slot picks the number and date fields of the chain record as well as the counter and the
// numbering family. Both invoice kinds fall to slot 6, so they share one numbering and exclude
// each other on the same source.
int FollowUpSlot(FollowUpKind kind)
{
    switch (kind) {
    case FollowUpKind::DeliveryNote: return 4;
    case FollowUpKind::GoodsReceipt: return 11;
    default: return 6;
    }
}

// A weight or a count as typed (Italian comma or point).
double TypedNumber(const QString& text)
{
    QString t = text.trimmed();
    // Points go first as thousands separators, then the comma becomes the decimal point: "1.250,5"
    // gives 1250.5. In the other order the new decimal point would be removed as well.
    t.remove(QLatin1Char('.'));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return Val(t);
}

// Adds the slots in Currency because FollowUpRefusalOf compares the result with exactly 0. Slots
// of opposite sign can cancel out, and such a source counts as zero.
double SourceTaxable(const DocumentRecord& r)
{
    Currency sum;
    for (double t : r.VatSummaryTaxable) sum = sum + Currency::FromDouble(t);
    return sum.ToDouble();
}

// Taxable plus VAT over all slots, with withholding taking no part. This is the amount checked
// before registration and the one spread over the due dates.
double SourceTotal(const DocumentRecord& r)
{
    Currency sum;
    for (int n = 0; n < DocumentRecord::kVatSlotCount; ++n)
        sum = sum + Currency::FromDouble(r.VatSummaryTaxable[n]) + Currency::FromDouble(r.VatSummaryVat[n]);
    return sum.ToDouble();
}

// Runs twice, before the locks for a quick answer and again under them for the binding one. An
// empty result means the follow-up may go on.
std::optional<DocumentRefusal> FollowUpRefusalOf(FollowUpKind kind, const DocumentRecord& r)
{
    DocumentRefusal refusal;
    refusal.title = QStringLiteral("Errore");
    if (IsInvoiceFollowUp(kind) && SourceTaxable(r) == 0) {
        refusal.text = QStringLiteral("Il documento precedente ha per importo totale zero");
        return refusal;
    }
    // A delivery note is also barred once slot 6 is filled, that is, after an invoice. The reverse
    // is allowed: an invoice looks at slot 6 alone, so a source with a delivery note can still be
    // invoiced.
    const bool issued = kind == FollowUpKind::DeliveryNote   ? (!r.NumberSlot4.empty() || !r.NumberSlot6.empty())
                        : kind == FollowUpKind::GoodsReceipt ? !r.NumberSlot11.empty()
                                                             : !r.NumberSlot6.empty();
    if (issued) {
        refusal.text = QStringLiteral("Non è possibile emettere il documento selezionato");
        return refusal;
    }
    return std::nullopt;
}

// An empty id is answered with false before the archive is asked. Any status other than Ok also
// gives false, and the callers turn that into the MissingSource refusal.
bool ReadChain(VmxHandle xx, const QString& id, DocumentRecord& r)
{
    std::string key = id.toStdString(), key2, pk;
    return !id.isEmpty() && VmxGet(xx, 0, VmxOp::Find, key, key2, pk, r) == VmxStat::Ok;
}

DocumentRefusal MissingSource()
{
    DocumentRefusal r;
    r.text = QStringLiteral("Il documento precedente non risulta più registrato");
    r.title = QStringLiteral("Errore");
    return r;
}

// The transport data and the note typed in the window, into the chain record.
void StoreTransportData(const FollowUpInput& in, DocumentRecord& r)
{
    // With no option selected the value already in the record stays, whereas the texts below
    // replace the stored ones even when empty.
    if (in.transportBy >= 1 && in.transportBy <= 3) r.ShipTransportBy = static_cast<std::int16_t>(in.transportBy);
    if (in.carriageTerms >= 1 && in.carriageTerms <= 2) r.ShipCarriageTerms = static_cast<std::int16_t>(in.carriageTerms);
    r.ShipCarrierName = in.carrierName.toStdString();
    r.ShipCarrierAddress = in.carrierAddress.toStdString();
    r.ShipGoodsAppearance = in.goodsAppearance.toStdString();
    // A fraction is rounded to the nearest whole number, halves away from zero: "2,5" is stored as
    // 3.
    r.ShipPackageCount = static_cast<std::int16_t>(std::lround(TypedNumber(in.packageCount)));
    r.ShipNetWeight = TypedNumber(in.netWeight);
    r.ShipGrossWeight = TypedNumber(in.grossWeight);
    r.ShipReason = in.reason.toStdString();
    r.ShipStartDate = ConvertDateToKey(in.startDate).toStdString();
    r.ShipStartTime = in.startTime.toStdString();
    r.NoteLine = in.note.toStdString();
    if (in.transportBy != 2) {
        r.ShipCarrierName.clear();
        r.ShipCarrierAddress.clear();
    }
}

// Rewrites the chain record of the source under its id, inside the caller's
// group.
bool registraxx2(VmxHandle xx, const QString& sourceDocumentKey, const DocumentRecord& rec)
{
    // The status stays in ArchiveStatus, from which RegisterFollowUp fills the result if this
    // write fails.
    ArchiveStatus = VmxPut(xx, sourceDocumentKey.toStdString(), rec, VmxMode::Replace);
    ReportArchiveError(ArchiveOp::Write, DocumentRecord::kArchiveNumber, kFollowRewriteAt);
    return ArchiveStatus == VmxStat::Ok;
}

}  // namespace

const char* const kFollowUpAccountMissing =
    "Non è stato trovato il cliente/forn. corrispondente nel piano dei conti";

QString FollowUpCounter(FollowUpKind kind)
{
    return QString::fromStdString(CounterOfSlot(FollowUpSlot(kind)));
}

std::vector<int> FollowUpFamilySlots(FollowUpKind kind)
{
    return FamilySlots(FollowUpSlot(kind));
}

// The caller tells the outcomes apart by the result: a refusal to show, `declined` when no number
// was agreed, a nonzero status for an archive failure, or `written`. The function may call itself
// again when the locks show that the agreed number has been taken.
DocumentRegistrationResult RegisterFollowUp(const FollowUpInput& input, const NextFreeNumberQuestion& askNextFree)
{
    DocumentRegistrationResult result;
    auto refuse = [&](DocumentRefusal r) {
        result.refusal = r;
        return result;
    };
    // Keys hold five digits, hence the upper limit. This refusal carries no text, just the field
    // to return to; a missing number is reported after the dates have been checked.
    if (input.number > 99999) return refuse(DocumentRefusal{{}, {}, DocumentRefusal::Focus::Number, false});
    if (!CheckDateInYear(input.dateText)) return refuse(DocumentRefusal{{}, {}, DocumentRefusal::Focus::Date, true});
    if (auto refused = DocumentDateRefusal(input.dateText)) return refuse(*refused);
    if (auto refused = TransportDateRefusal(ConvertDateToKey(input.startDate))) return refuse(*refused);
    if (input.number <= 0)
        return refuse(DocumentRefusal{QStringLiteral("Non è stato inserito il numero del documento"),
                                      QStringLiteral("Errore"), DocumentRefusal::Focus::Number, false});

    const FollowUpKind kind = input.kind;
    const bool invoice = IsInvoiceFollowUp(kind);
    const int slot = FollowUpSlot(kind);
    const std::vector<int> family = FamilySlots(slot);
    const QString counter = FollowUpCounter(kind);
    // The empty type of a deferred invoice switches off every stock step below, so it changes no
    // article totals.
    const std::string movementType = kind == FollowUpKind::GoodsReceipt ? "ca"
                                     : kind == FollowUpKind::DeferredInvoice ? ""
                                                                             : "sc";

    SharedHandleScope xx(HandleXx, &OpenXx, &CloseXx);
    if (!xx.ok()) {
        result.status = ArchiveStatus;
        return result;
    }
    DocumentRecord rec;
    // These checks without locks let a hopeless request end before the operator is asked about a
    // number; those affected by other workstations are repeated later.
    if (!ReadChain(xx.handle(), input.sourceDocumentKey, rec)) return refuse(MissingSource());
    if (auto r = FollowUpRefusalOf(kind, rec)) return refuse(*r);
    if (auto r = DocumentFiguresRefusal(rec, {}, SourceTotal(rec))) return refuse(*r);

    // The account of the chain, into a record of our own.
    AccountRecord account;
    bool accountFound = false;
    if (!rec.AccountCode.empty()) {
        ArchiveRead<AccountRecord> read = AccountByCode(HandlePc, QString::fromStdString(rec.AccountCode));
        // Deleted on another workstation since the window loaded the source:
        // refused as the window refuses such a source.
        if (read.status == VmxStat::NotFound)
            return refuse(DocumentRefusal{QString::fromUtf8(kFollowUpAccountMissing), QStringLiteral("Errore"),
                                          DocumentRefusal::Focus::None, false});
        ArchiveStatus = read.status;
        ReportArchiveError(ArchiveOp::Read, AccountRecord::kArchiveNumber, kFollowAccountReadAt);
        accountFound = read.found();
        if (accountFound) account = std::move(*read.record);
    }
    // Due dates need a payment condition to be worked out from, so an invoice on an account
    // without one is registered with VAT rows alone.
    const bool dueDates = invoice && accountFound && !account.PaymentCondition.empty();
    const bool supplierAccount = IsSupplierSideAccount(account);

    std::vector<std::string> codes;
    for (int e = 1; e <= 100; ++e)
        if (IsArticleLine(rec.LineCodes[e])) codes.push_back(TrimmedArticleCode(rec.LineCodes[e]));
    // A chain made up of text lines alone moves no stock, whatever the kind.
    const bool moves = !movementType.empty() && !codes.empty();

    SharedHandleScope ma(HandleMa, &OpenMa, &CloseMa);
    SharedHandleScope mm(HandleMm, &OpenMm, &CloseMm);
    SharedHandleScope iv(HandleIv, &OpenIv, &CloseIv);
    EntryArchive sd("sd", CustomerDueDateRecord::kArchiveNumber, 32);
    std::optional<EntryArchive> sf;
    // The supplier archive is opened just when supplier due dates will be written; the check below
    // accepts its absence but not a failed opening.
    if (dueDates && supplierAccount) sf.emplace("sf", SupplierDueDateRecord::kArchiveNumber, 33);
    if (!ma.ok() || !mm.ok() || !iv.ok() || !sd.ok() || (sf && !sf->ok())) {
        // The fallback keeps the status nonzero when no error was recorded, since 0 would not tell
        // the caller that anything failed.
        result.status = ArchiveStatus ? ArchiveStatus : VmxStat::BadHandle;
        return result;
    }

    // The number's question is asked with no lock held; under the locks the
    // number chosen is looked at again.
    const auto asked = NumberAsked(xx.handle(), iv.handle(), slot, input.number, askNextFree);
    // No value means that no number was settled, which is neither an error nor a refusal.
    if (!asked) {
        result.declined = true;
        return result;
    }
    DocumentLocks locks;
    if (!locks.LockRegistration(kFollowCounterReadAt, {moves, invoice, dueDates, supplierAccount, moves}, codes)) {
        result.status = ArchiveStatus ? ArchiveStatus : VmxStat::RecordLocked;
        return result;
    }

    // Under the lock the source is read again: it may have been cancelled or
    // followed up on another workstation meanwhile.
    if (!ReadChain(xx.handle(), input.sourceDocumentKey, rec)) return refuse(MissingSource());
    if (auto r = FollowUpRefusalOf(kind, rec)) return refuse(*r);
    // These locks can come only after the second reading, because the VAT codes to lock are taken
    // from the record just read.
    if (!locks.LockNamed(VatCodeTexts(DocumentVatCodes(rec, {})),
                         dueDates ? QString::fromStdString(account.PaymentCondition) : QString(), kFollowGroupAt)) {
        result.status = ArchiveStatus ? ArchiveStatus : VmxStat::RecordLocked;
        return result;
    }

    // Taken on another workstation since the question: every lock let go,
    // the registration begins again and asks with none held.
    // The same when the codes' wait let go of the locks the source was read
    // under.
    if (locks.LetGoMeanwhile() || DocumentNumberTakenOn(xx.handle(), iv.handle(), slot, *asked)) {
        locks.ReleaseAll();
        // The agreed number goes into the new attempt, so the operator's choice is not lost.
        // ReleaseAll has to come first: `locks` stays alive during the inner call, which would
        // otherwise ask its question with them still held.
        FollowUpInput again = input;
        again.number = *asked;
        return RegisterFollowUp(again, askNextFree);
    }
    const int number = *asked;
    result.number = number;
    // Number 57 gives the key "00057", used for the due dates, the VAT rows and the slot of the
    // chain record.
    const QString numberKey = FiveDigitKey(number);
    const QString dateKey = ConvertDateToKey(input.dateText);

    // The group covers the archives listed here, so an archive newly written in the body has to be
    // added for its writes to be undone with the rest.
    std::vector<VmxHandle> handles{xx.handle(), ma.handle(), mm.handle(), iv.handle(), sd.handle, HandlePr};
    if (sf) handles.push_back(sf->handle);
    bool written = false;
    {
        // Clears the months remembered from earlier postings, so that the notice built at the end
        // speaks of this registration alone. It must come before the VAT rows are posted.
        ForgetPostedVatMonths();
        VmxGroup group(handles);
        if (group.Status() != VmxStat::Ok) {
            ArchiveStatus = result.status = group.Status();
            ReportArchiveError(ArchiveOp::Write, DocumentRecord::kArchiveNumber, kFollowGroupAt);
            return result;
        }
        // Under the articles' locks, before the first write: a follow-up
        // that moves stock refuses an article deleted on another workstation
        // (the chain's lines name it), nothing written; and so does every
        // follow-up whose account was deleted.
        // The chain's account too, read again here.
        {
            const std::vector<std::string> none;
            // A kind that moves no stock passes an empty list: a deferred invoice is not held up
            // by an article deleted since the goods left.
            if (auto refused = MasterDataDeletedRefusal(ma.handle(), moves ? codes : none, {}, {},
                                                        accountFound ? rec.AccountCode : std::string(),
                                                        QString::fromStdString(account.AccountName), account,
                                                        result.status)) {
                // The deleted item comes from the chain record and not from something typed for
                // this follow-up, so no field takes the cursor.
                refused->focus = DocumentRefusal::Focus::None;
                return refuse(*refused);
            }
            // No refusal with a nonzero status means the check itself failed; going on would write
            // on unverified data.
            if (result.status != 0) return result;
            // The VAT codes of the chain's lines (read again under the lock)
            // and the condition of the due dates.
            // Its figures are the stored document's: only that document's
            // revision computes them again.
            if (auto named = locks.NamedDeleted(DocumentVatCodes(rec, {}), QString::fromStdString(account.AccountName),
                                                account.AccountKind, kFollowGroupAt, result.status,
                                                VatChangeAdvice::ReviseSource)) {
                DocumentRefusal r = DocumentNamedDeleted(*named);
                r.focus = DocumentRefusal::Focus::None;
                return refuse(r);
            }
            if (result.status != 0) return result;
        }
        // Each step returns false at the first failure and leaves the undoing to the rollback
        // below. The chain record is written after VAT and stock because it has to carry the
        // registration id and movement keys they produce.
        auto body = [&]() -> bool {
            if (invoice) {
                if (dueDates) {
                    QString name = QString::fromStdString(account.AccountName);
                    const int status = GenerateDueDates(name, SourceTotal(rec), numberKey, dateKey);
                    // This call returns its own status, so it is stored in the result directly;
                    // the closing block then does not overwrite it.
                    if (status != 0) {
                        result.status = status;
                        return false;
                    }
                }
                QString id;
                if (!PostSalesVatRows(iv.handle(), rec, numberKey, input.dateText,
                                      QString::fromStdString(rec.AccountCode), false, QString(), {1460, 1461, 1462},
                                      id))
                    return false;
                rec.SalesRegistrationId = id.toStdString();
                result.VatRegistrationId = id;
            }
            if (moves) {
                StockWritePositions at;
                at.articleRead = kind == FollowUpKind::GoodsReceipt      ? 1425
                                 : kind == FollowUpKind::AccompanyingInvoice ? 1470
                                                                         : 1422;
                at.articleWrite = at.articleRead + 1;
                // A number in slot 2 makes delivery notes and accompanying invoices take the
                // quantity off the article's committed quantity below; without it that total is
                // left alone.
                const bool fromConfirmation = !rec.NumberSlot2.empty();
                for (int e = 1; e <= 100; ++e) {
                    const std::string& code = rec.LineCodes[e];
                    if (!IsArticleLine(code)) continue;
                    StockMovementRecord mv;
                    mv.MovementType = movementType;
                    mv.MovementDate = dateKey.toStdString();
                    // The movement carries the plain number, "57", not the padded key "00057".
                    mv.DocumentNumber = QString::number(number).toStdString();
                    mv.ArticleCode = code;
                    mv.Quantity = rec.LineQuantities[e];
                    mv.Value = rec.LineAmounts[e];
                    mv.AccountCode = rec.AccountCode;
                    mv.Province = accountFound ? account.Province : std::string();
                    mv.ArticleCategory = ArticleCategory(code);
                    QString key;
                    // The insertion comes before the totals because it yields the key that ties
                    // this line to its movement, stored in the chain record just below.
                    if (InsertStockMovementInGroup(mv, key, at) != VmxStat::Ok) return false;
                    rec.LineMovementKeys[e] = key.toStdString();
                    const int applied = ApplyStockMovementInGroup(mv, 1, true, at);
                    // The movement and its key stay, but the ordered and committed totals of this
                    // line are skipped and the remaining lines are still processed.
                    if (applied == VmxStat::NotFound) continue;  // no such article (reported)
                    if (applied != VmxStat::Ok) return false;
                    const double q = rec.LineQuantities[e];
                    if (kind == FollowUpKind::GoodsReceipt) {
                        // The quantity received is passed negated, so goods that arrive come off
                        // the ordered quantity; the delivery branch below does the same with the
                        // committed one.
                        if (!ChangeArticleTotals(code, [&](ArticleRecord& a) {
                                a.OrderedQuantity = AddToTotal(a.OrderedQuantity, -q);
                            }, at.articleRead, at.articleWrite))
                            return false;
                    } else if (fromConfirmation) {
                        if (!ChangeArticleTotals(code, [&](ArticleRecord& a) {
                                a.CommittedQuantity = AddToTotal(a.CommittedQuantity, -q);
                            }, at.articleRead, at.articleWrite))
                            return false;
                    }
                }
            }
            StoreTransportData(input, rec);
            // Filling the slot is what makes FollowUpRefusalOf turn down a second follow-up of the
            // same kind on this source.
            NumberSlot(rec, slot) = numberKey.toStdString();
            DateSlot(rec, slot) = dateKey.toStdString();
            if (kind == FollowUpKind::AccompanyingInvoice) rec.InvoiceKind = 1;
            rec.SpareText6.clear();
            rec.SpareText7.clear();
            if (!registraxx2(xx.handle(), input.sourceDocumentKey, rec)) return false;
            // The counter is raised inside the group, so a failed registration does not use up a
            // number.
            return RaiseNumberingCounter(counter, number, dateKey, kFollowCounterReadAt, kFollowCounterWriteAt);
        };
        if (body()) {
            ArchiveStatus = group.Commit();
            ReportArchiveError(ArchiveOp::Write, DocumentRecord::kArchiveNumber, kFollowGroupAt);
            // The registration counts as written only once the commit succeeds; a failed commit
            // goes through the same rollback as a failed step.
            written = ArchiveStatus == VmxStat::Ok;
        }
        if (!written) {
            // A status set by a step is kept. Otherwise the shared status is used, with a last
            // fallback so that a failure never reports 0.
            if (result.status == 0) result.status = ArchiveStatus ? ArchiveStatus : VmxStat::BadArgument;
            group.Rollback();
        }
    }
    result.written = written;
    if (written) result.settledNotice = SettledMonthNotice(PostedVatMonths());
    if (written) {
        // The follow-up lives in the source's own record, so the key returned is that of the
        // source.
        result.documentKey = input.sourceDocumentKey;
    } else {
        // The id may have been set before a later step failed. Its VAT rows are then rolled back,
        // and the caller must not be given an id that leads nowhere.
        result.VatRegistrationId.clear();
    }
    return result;
}
