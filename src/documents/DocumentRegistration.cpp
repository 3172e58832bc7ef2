/*
 * Registers a prepared document in the archives as one group, after refusing what cannot be
 * stored. RegisterPreparedDocument tests dates and figures, finds the account, opens the archives
 * and settles the number with the operator, all before a lock is taken. It then takes the locks,
 * looks at the number again and, inside the group, checks that the articles, account, VAT codes
 * and payment condition still stand before anything is written. The helpers turn each finding into
 * a refusal with text, title and focus. A call that writes nothing says why through a refusal, the
 * declined flag or a status.
 */
#include "documents/DocumentRegistration.h"

#include "archive/DeletedMeanwhile.h"

#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "archive/Counters.h"
#include "archive/DueDates.h"
#include "archive/ErrorReport.h"
#include "common/Dates.h"
#include "common/RunState.h"
#include "common/ValueLimits.h"
#include "common/VbFunctions.h"
#include "documents/DocumentDraft.h"
#include "documents/DocumentKinds.h"
#include "documents/DocumentNumbering.h"
#include "documents/DocumentPosting.h"
#include "entries/EntryWrite.h"
#include "warehouse/StockMovementWrite.h"
#include "warehouse/StockTotals.h"

#include <algorithm>
#include <cmath>

const char* const kNumberTakenQuestion =
    "Un'altra registrazione è stata nel frattempo effettuata con il numero di documento inserito. Si vuole "
    "effettuare la registrazione con il primo numero successivo disponibile ?";

// An unknown kind comes back with the defaults; RegisterPreparedDocument takes slot 0 as the sign
// of it and stops with BadArgument.
DocumentKindNumbering NumberingOfKind(const QString& kind)
{
    DocumentKindNumbering n;
    const DocumentKindInfo* info = KindFromCode(kind.toStdString());
    if (!info) return n;
    n.slot = info->Slot;
    n.family = FamilySlots(info->Slot);
    n.counter = QString::fromLatin1(info->Counter);
    n.movementType = QString::fromLatin1(info->MovementType);
    return n;
}

namespace {

// Report positions of the registration of the document window.
constexpr int kAccountReadAt = 1213;
constexpr int kIdReadAt = 1210;
constexpr int kArticleReadAt = 1216;
constexpr int kArticleWriteAt = 1217;
constexpr int kCounterReadAt = 1261;
constexpr int kCounterWriteAt = 1262;
// Shared by the start and the commit of the group, the locks on VAT codes and payment condition,
// and the look-up of those under their locks.
constexpr int kGroupAt = 1263;

// These two kinds write sales VAT rows, so they also need the lock on the register's counter and a
// number free in that register.
bool IsSalesKind(const QString& kind)
{
    return kind == QLatin1String("fa") || kind == QLatin1String("nc");
}

}  // namespace

namespace {

// The date fields' refusal, the focus on `field`.
DocumentRefusal InvalidDocumentDate(DocumentRefusal::Focus field)
{
    DocumentRefusal r;
    r.text = InvalidDateMessage();
    r.title = QStringLiteral("Errore");
    r.focus = field;
    return r;
}

}  // namespace

DocumentRefusal DocumentAccountDeleted(const QString& name, const std::string& kind)
{
    DocumentRefusal r;
    r.text = AccountDeletedMessage(name, kind);
    r.title = QStringLiteral("Errore");
    r.focus = DocumentRefusal::Focus::Account;
    return r;
}

DocumentRefusal DocumentNamedDeleted(const DocumentNamedRefusal& named)
{
    DocumentRefusal r;
    r.text = named.text;
    r.title = QStringLiteral("Errore");
    if (named.condition) {
        r.focus = DocumentRefusal::Focus::Account;
    } else if (named.line > 0) {
        r.focus = DocumentRefusal::Focus::Line;
        r.line = named.line;
    }
    return r;
}

// Lists the draft's VAT codes with the rate each was computed at. The lines come first and the
// summary slots after them, so that a search for the first deleted code meets the one with a line
// to focus on before the same code without one.
std::vector<NamedVatCode> DraftVatCodes(const DocumentDraft& draft)
{
    const std::vector<std::string> codes(draft.VatTable.CodeOfSlot.begin(), draft.VatTable.CodeOfSlot.end());
    std::vector<double> rates;
    for (const Currency& rate : draft.VatTable.RateOfSlot) rates.push_back(rate.ToDouble());
    std::vector<NamedVatCode> out;
    for (int i = 1; i <= kDraftLineCount; ++i) {
        const DocumentLine& l = draft.Lines[std::size_t(i)];
        if (IsArticleLine(l.Code) && !l.VatCode.empty())
            out.push_back(NamedVatCode{l.VatCode, i, RateOfCodeInTable(l.VatCode, codes, rates), std::nullopt});
    }
    for (std::size_t s = 0; s < draft.VatTable.CodeOfSlot.size(); ++s) {
        if (draft.VatTable.CodeOfSlot[s].empty()) continue;
        // A slot whose taxable amount and VAT are both zero carries nothing of this document, so
        // its code need not exist any more.
        if (draft.Totals.SlotTaxable[s].IsZero() && draft.Totals.SlotVat[s].IsZero()) continue;
        out.push_back(NamedVatCode{draft.VatTable.CodeOfSlot[s], 0, rates[s], std::nullopt});
    }
    return out;
}

// Articles are looked at before the account, and the first one missing decides the refusal. An
// empty answer has two meanings: everything is still there, or a read failed and was reported, in
// which case `failedStatus` is set. The caller has to test it before going on.
std::optional<DocumentRefusal> MasterDataDeletedRefusal(VmxHandle ma, const std::vector<std::string>& codes,
                                                        const std::vector<int>& elementOfCode,
                                                        const std::vector<int>& lineOfElement,
                                                        const std::string& accountCode, const QString& accountName,
                                                        const AccountRecord& account, int& failedStatus)
{
    const MasterDataCheck articles = FirstArticleDeleted(ma, codes);
    if (articles.missing) {
        DocumentRefusal r;
        r.text = articles.missing->message;
        r.title = QStringLiteral("Errore");
        r.focus = DocumentRefusal::Focus::Line;
        const std::size_t i = articles.missing->index;
        const int element = i < elementOfCode.size() ? elementOfCode[i] : 0;
        r.line = element >= 1 && std::size_t(element) <= lineOfElement.size() ? lineOfElement[size_t(element - 1)]
                                                                               : element;
        return r;
    }
    if (articles.status != VmxStat::Ok) {
        failedStatus = ArchiveStatus = articles.status;
        ReportArchiveError(ArchiveOp::Read, ArticleRecord::kArchiveNumber, kArticleReadAt);
        return std::nullopt;
    }
    // A document may have no account, for instance an internal unload whose account name was not
    // found; there is then nothing to check.
    if (accountCode.empty()) return std::nullopt;
    const MasterDataCheck named = FirstAccountDeleted(
        HandlePc, {NamedAccount{QString::fromStdString(accountCode), accountName, account.AccountKind}});
    if (named.missing) return DocumentAccountDeleted(accountName, account.AccountKind);
    if (named.status != VmxStat::Ok) {
        failedStatus = ArchiveStatus = named.status;
        ReportArchiveError(ArchiveOp::Read, AccountRecord::kArchiveNumber, kAccountReadAt);
    }
    return std::nullopt;
}

std::optional<DocumentRefusal> DocumentDateRefusal(const QString& date)
{
    if (IsStorableDate(date, true)) return std::nullopt;
    return InvalidDocumentDate(DocumentRefusal::Focus::Date);
}

std::optional<DocumentRefusal> TransportDateRefusal(const QString& key)
{
    // A key without a single digit, such as blanks, counts as no transport date and passes.
    if (std::none_of(key.begin(), key.end(), [](QChar c) { return c.isDigit(); })) return std::nullopt;
    if (IsStorableDateKey(key, true)) return std::nullopt;
    return InvalidDocumentDate(DocumentRefusal::Focus::TransportDate);
}

// Stops at the first figure outside its limits, going through the lines, then the totals, the VAT
// summary, the withholding tax and the weights. It needs no archive, which lets the registration
// call it before anything is opened.
std::optional<DocumentRefusal> DocumentFiguresRefusal(const DocumentRecord& rec, const std::vector<int>& lineOfElement,
                                                      double documentTotal)
{
    auto refusal = [](const QString& text) {
        DocumentRefusal r;
        r.text = text;
        r.title = ValueRefusalTitle();
        return std::optional<DocumentRefusal>(r);
    };
    // Elements count from 1. Each line with a code is tested, "*" and "**" lines included, and the
    // message names the window line rather than the element, so the operator can find it.
    for (int e = 1; e < DocumentRecord::kLineCount; ++e) {
        if (rec.LineCodes[e].empty()) continue;
        const std::size_t index = static_cast<std::size_t>(e - 1);
        const int line = index < lineOfElement.size() ? lineOfElement[index] : e;
        const QString ofLine = QStringLiteral(" della riga %1").arg(line);
        if (auto r = QuantityRefusal(rec.LineQuantities[e], {QStringLiteral("la quantità") + ofLine,
                                                             ValueSign::NotNegative, kLineQuantityLimit}))
            return refusal(*r);
        if (auto r = AmountRefusal(rec.LinePrices[e], {QStringLiteral("il prezzo") + ofLine, ValueSign::NotNegative}))
            return refusal(*r);
        if (auto r = AmountRefusal(rec.LineAmounts[e], {QStringLiteral("l'importo") + ofLine}))
            return refusal(*r);
    }
    if (auto r = AmountRefusal(documentTotal, {QStringLiteral("il totale del documento")})) return refusal(*r);
    if (auto r = AmountRefusal(rec.GoodsAmountTotal, {QStringLiteral("il totale merce")})) return refusal(*r);
    for (int s = 0; s < DocumentRecord::kVatSlotCount; ++s) {
        const QString code = QString::fromStdString(rec.VatSummaryCodes[s]).trimmed();
        if (auto r = AmountRefusal(rec.VatSummaryTaxable[s], {QStringLiteral("l'imponibile del codice IVA ") + code}))
            return refusal(*r);
        if (auto r = AmountRefusal(rec.VatSummaryVat[s], {QStringLiteral("l'IVA del codice IVA ") + code}))
            return refusal(*r);
    }
    if (auto r = AmountRefusal(rec.WithholdingTaxAmount, {QStringLiteral("la ritenuta d'acconto")})) return refusal(*r);
    if (auto r = QuantityRefusal(rec.ShipNetWeight, {QStringLiteral("il peso netto"), ValueSign::NotNegative}))
        return refusal(*r);
    if (auto r = QuantityRefusal(rec.ShipGrossWeight, {QStringLiteral("il peso lordo"), ValueSign::NotNegative}))
        return refusal(*r);
    return std::nullopt;
}

// `doc` is taken by value because the call changes it: the number may move on, and the record
// receives its keys while it is being posted. A restart hands this same copy on.
DocumentRegistrationResult RegisterPreparedDocument(PreparedDocument doc, const NextFreeNumberQuestion& askNextFree)
{
    DocumentRegistrationResult result;
    if (auto refused = DocumentDateRefusal(doc.dateText)) {
        result.refusal = refused;
        return result;
    }
    if (auto refused = TransportDateRefusal(QString::fromStdString(doc.record.ShipStartDate))) {
        result.refusal = refused;
        return result;
    }
    const DocumentKindNumbering numbering = NumberingOfKind(doc.kind);
    if (numbering.slot == 0) {
        result.status = VmxStat::BadArgument;
        return result;
    }
    if (auto refused = DocumentFiguresRefusal(doc.record, doc.lineOfElement, doc.documentTotal)) {
        result.refusal = refused;
        return result;
    }
    const bool sales = IsSalesKind(doc.kind);
    DocumentRecord& rec = doc.record;

    // The account, read into a record of our own.
    AccountRecord account;
    std::string accountCode;
    if (!doc.accountName.isEmpty()) {
        ArchiveRead<AccountRecord> read = AccountByName(HandlePc, doc.accountName);
        ArchiveStatus = read.status;
        if (read.found()) {
            accountCode = std::move(read.key);
            account = std::move(*read.record);
        }
        // Must come before the NotFound test below, which would otherwise refuse an internal
        // unload for a name that is no account.
        if (ArchiveStatus != VmxStat::Ok && doc.kind == QLatin1String("rr")) {
            // An internal unload may name no account: a name that is none
            // leaves the document without one.
            accountCode.clear();
            account = AccountRecord{};
            ArchiveStatus = VmxStat::Ok;
        }
        if (ArchiveStatus == VmxStat::NotFound) {
            // Deleted on another workstation since the window checked it.
            const DocumentKindInfo* info = KindFromCode(doc.kind.toStdString());
            // No record was read, so the account kind for the message is derived from the party of
            // the document kind: "f" for a supplier, "c" otherwise.
            result.refusal = DocumentAccountDeleted(
                doc.accountName, info && info->Party == DocumentParty::Supplier ? "f" : "c");
            return result;
        }
        ReportArchiveError(ArchiveOp::Read, AccountRecord::kArchiveNumber, kAccountReadAt);
        if (ArchiveStatus != VmxStat::Ok) {
            result.status = ArchiveStatus;
            return result;
        }
    }
    // This and the due-date flag below decide together whether the suppliers' due-date archive is
    // opened; the flag also decides whether the payment condition is locked.
    const bool supplierAccount = IsSupplierSideAccount(account);
    const bool dueDates =
        DocumentWritesDueDates(doc.kind == QLatin1String("fa"), doc.kind == QLatin1String("nc"), accountCode, account);

    // The article lines, and the element of each.
    std::vector<std::string> codes;
    // Runs parallel to `codes`: for the line codes "A1", "**", "B2" it holds {1, 3}, which leads a
    // missing article back to its line.
    std::vector<int> elementOfCode;
    for (int e = 1; e < DocumentRecord::kLineCount; ++e) {
        if (!IsArticleLine(rec.LineCodes[e])) continue;
        codes.push_back(TrimmedArticleCode(rec.LineCodes[e]));
        elementOfCode.push_back(e);
    }
    // Two separate needs: a kind without a movement type writes no movements, yet unless it is
    // "of" its article lines still require the articles' locks.
    const bool moves = !numbering.movementType.isEmpty() && !codes.empty();
    const bool touchesArticles = doc.kind != QLatin1String("of") && !codes.empty();

    // The shared handles stay on our archives until the scopes end.
    DocumentGroupArchives archives(dueDates && supplierAccount);
    if (!archives.ok()) {
        // The fallback keeps a failed opening from being returned with status 0; the lock failures
        // further down do the same with RecordLocked.
        result.status = ArchiveStatus ? ArchiveStatus : VmxStat::BadHandle;
        return result;
    }
    SharedHandleScope& xx = archives.xx;
    SharedHandleScope& ma = archives.ma;
    SharedHandleScope& mm = archives.mm;
    SharedHandleScope& iv = archives.iv;
    EntryArchive& sd = archives.sd;
    std::optional<EntryArchive>& sf = archives.sf;

    // The number's question is asked with no lock held; under the locks the
    // number chosen is looked at again.
    if (const auto asked = NumberAsked(xx.handle(), iv.handle(), numbering.slot, doc.number, askNextFree)) {
        // From here on the chosen number is the document's: the key, the movements and the counter
        // all take it from `doc`.
        doc.number = *asked;
    } else {
        result.declined = true;
        return result;
    }
    // Declared after `archives`, so it is destroyed first and the locks go before the handles are
    // closed. The group lives in an inner block and ends before both.
    DocumentLocks locks;
    // The needs are filled by position, in the order of the fields of DocumentLocks::Needs:
    // movements, sales register, due dates, suppliers' side, articles. Reordering that struct
    // would silently ask for the wrong locks.
    if (!locks.LockRegistration(kIdReadAt, {moves, sales, dueDates, supplierAccount, touchesArticles}, codes)) {
        result.status = ArchiveStatus ? ArchiveStatus : VmxStat::RecordLocked;
        return result;
    }
    // Kept for two uses: the code texts are locked here, and the same list with lines and rates is
    // compared with the VAT table inside the group.
    const std::vector<NamedVatCode> vatCodes = DocumentVatCodes(rec, doc.lineOfElement);
    if (!locks.LockNamed(VatCodeTexts(vatCodes), dueDates ? QString::fromStdString(account.PaymentCondition) : QString(),
                         kGroupAt)) {
        result.status = ArchiveStatus ? ArchiveStatus : VmxStat::RecordLocked;
        return result;
    }

    // The number, under the lock: free in every slot of its family and, for
    // an invoice or a credit note, in the sales VAT register. Taken on
    // another workstation since the question: every lock let go, the
    // registration begins again and asks with none held.
    if (DocumentNumberTakenOn(xx.handle(), iv.handle(), numbering.slot, doc.number)) {
        // The explicit release is needed because the call in the return statement runs before this
        // call's locals are destroyed; its question would otherwise wait on the operator with the
        // locks still held. The new run starts from the number chosen last and reads the account
        // afresh.
        locks.ReleaseAll();
        return RegisterPreparedDocument(std::move(doc), askNextFree);
    }
    result.number = doc.number;

    const QString numberKey = FiveDigitKey(doc.number);
    const QString dateKey = ConvertDateToKey(doc.dateText);
    // The archives that commit or roll back together. One that `body` starts writing to has to be
    // added here too; the suppliers' due dates join only when they were opened.
    std::vector<VmxHandle> handles{xx.handle(), ma.handle(), mm.handle(), iv.handle(), sd.handle, HandlePr};
    if (sf) handles.push_back(sf->handle);

    bool written = false;
    {
        // Clears the list of posted months, so that the notice built after the commit speaks only
        // of this registration.
        ForgetPostedVatMonths();
        VmxGroup group(handles);
        if (group.Status() != VmxStat::Ok) {
            ArchiveStatus = result.status = group.Status();
            ReportArchiveError(ArchiveOp::Write, DocumentRecord::kArchiveNumber, kGroupAt);
            return result;
        }
        // Under the articles' locks, before the first write: an article or
        // the account deleted on another workstation since the document was
        // typed refuses it, nothing written.
        if (auto refused = MasterDataDeletedRefusal(ma.handle(), codes, elementOfCode, doc.lineOfElement,
                                                    accountCode, doc.accountName, account, result.status)) {
            result.refusal = refused;
            return result;
        }
        // Having no refusal is not enough: a failed read also gives none and shows only in the
        // status.
        if (result.status != 0) return result;
        // The VAT codes of its lines and the condition of its due dates, the
        // same way. On a rate changed meanwhile the document window
        // recomputes the document at the table as it stands.
        if (auto named = locks.NamedDeleted(vatCodes, doc.accountName, account.AccountKind, kGroupAt, result.status,
                                            VatChangeAdvice::Recomputed)) {
            result.refusal = DocumentNamedDeleted(*named);
            return result;
        }
        if (result.status != 0) return result;
        // Does the writing of the group and stops at the first failure with false; the commit or
        // rollback is left to the code after it.
        auto body = [&]() -> bool {
            // The number and date go into the slot of this kind alone; the slots of earlier
            // documents in the chain stay as the record brought them.
            NumberSlot(rec, numbering.slot) = numberKey.toStdString();
            DateSlot(rec, numbering.slot) = dateKey.toStdString();
            rec.AccountCode = accountCode;

            // Stock movements and article totals, line by line.
            StockWritePositions at;
            at.articleRead = kArticleReadAt;
            at.articleWrite = kArticleWriteAt;
            // Has to run before the chain record is stored, because it puts the movement keys into
            // the lines of `rec`. The sales step below does likewise with the VAT registration id.
            // Stored earlier, the record would lack both, and a later cancellation could not find
            // its movements.
            if (!PostDocumentLines(rec, doc.kind, doc.number, dateKey, accountCode, account.Province, at)) return false;

            // Sales VAT rows and due dates of an invoice or credit note.
            if (sales) {
                QString id;
                if (!PostDocumentSales(iv.handle(), rec, doc.kind, numberKey, doc.dateText, dateKey, accountCode,
                                       doc.accountName, doc.documentTotal, doc.earlierYear, dueDates, id,
                                       result.status))
                    return false;
                result.VatRegistrationId = id;
            }

            // The chain record under the next free id.
            QString id;
            if (!registradocumentoxx(xx.handle(), rec, id)) return false;
            result.documentKey = id;

            // Only a higher number moves the counter: with the counter at 40, registering number
            // 38 leaves it at 40.
            return RaiseNumberingCounter(numbering.counter, doc.number, dateKey, kCounterReadAt, kCounterWriteAt);
        };
        if (body()) {
            ArchiveStatus = group.Commit();
            ReportArchiveError(ArchiveOp::Write, DocumentRecord::kArchiveNumber, kGroupAt);
            // Success is decided by the commit, not by `body`: a failed commit goes through the
            // rollback branch like any failed write.
            written = ArchiveStatus == VmxStat::Ok;
        }
        if (!written) {
            // A status already set, such as that of a failed due-date write, is kept as the more
            // precise one. It is settled before the rollback, and BadArgument stands in when no
            // status is known, so an unwritten document never reports 0.
            if (result.status == 0) result.status = ArchiveStatus ? ArchiveStatus : VmxStat::BadArgument;
            group.Rollback();
        }
    }
    result.written = written;
    if (written) result.settledNotice = SettledMonthNotice(PostedVatMonths());
    if (!written) {
        // `body` may have filled both ids before it failed; after the rollback they would name
        // records that do not exist.
        result.documentKey.clear();
        result.VatRegistrationId.clear();
        return result;
    }
    result.movementKeys.assign(doc.lineOfElement.empty() ? 0 : *std::max_element(doc.lineOfElement.begin(),
                                                                                  doc.lineOfElement.end()),
                               QString());
    for (std::size_t e = 1; e <= doc.lineOfElement.size() && e < DocumentRecord::kLineCount; ++e) {
        const int line = doc.lineOfElement[e - 1];
        // Window lines count from 1 and the list from 0; an element without a window line is
        // passed over.
        if (line >= 1) result.movementKeys[line - 1] = QString::fromStdString(rec.LineMovementKeys[e]);
    }
    return result;
}
