/*
 * Carries a document into the archives and takes it back out: stock movements and article totals,
 * sales VAT rows, due dates, counters and the document record itself. DocumentLocks gathers the
 * locks and notes its failures until ReleaseAll, while DocumentGroupArchives opens the archives
 * and points the shared handles at them. PostDocumentLines and PostDocumentSales write movement
 * keys and the registration id into the record, so registradocumentoxx has to insert it after them
 * if these are to be stored. A false result stops at the failed step and does not undo the steps
 * before it; that is left to the caller.
 */
#include "documents/DocumentPosting.h"

#include "archive/ArchiveReads.h"
#include "archive/CounterRecord.h"
#include "archive/Counters.h"
#include "archive/DueDates.h"
#include "archive/ErrorReport.h"
#include "common/Dates.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"
#include "documents/DocumentNumbering.h"
#include "entries/EntryWrite.h"
#include "warehouse/StockTotals.h"

#include <algorithm>
#include <cmath>

// An empty code, "*" and "**" mark lines without an article. The loops over the document lines use
// this test to pass them over, so such lines give no movement, change no article total and name no
// VAT code.
bool IsArticleLine(const std::string& code)
{
    return !code.empty() && code != "*" && code != "**";
}

// The names are first added and then taken with a single take(). A failure is put into
// ArchiveStatus and only noted here; it is told by ReleaseAll, after the locks are gone.
bool DocumentLocks::LockCounters(QStringList names, int position)
{
    for (const QString& name : names) m_locks.add(HandlePr, LockRank::Counter, name.toStdString());
    if (const VmxStatus s = m_locks.take(); s != VmxStat::Ok) {
        ArchiveStatus = s;
        m_told.noteFailure(ArchiveOp::Read, CounterRecord::kArchiveNumber, position);
        return false;
    }
    return true;
}

bool DocumentLocks::LockArticles(const std::vector<std::string>& codes)
{
    AddArticleLocks(m_locks, codes);
    const VmxStatus s = m_locks.take();
    if (s == VmxStat::Ok) return true;
    ArchiveStatus = s;
    m_told.noteFailure(ArchiveOp::Read, ArticleRecord::kArchiveNumber, 0);
    return false;
}

bool DocumentLocks::LockDocument(VmxHandle xx, const QString& documentKey, int position)
{
    m_locks.add(xx, LockRank::Document, documentKey.toStdString());
    if (const VmxStatus s = m_locks.take(); s != VmxStat::Ok) {
        ArchiveStatus = s;
        m_told.noteFailure(ArchiveOp::Read, DocumentRecord::kArchiveNumber, position);
        return false;
    }
    return true;
}

// The counters are locked before the articles, and a failure there returns before an article lock
// is asked for. A registration with movements, sales register and customer due dates asks for
// "xx", "mm", "iv" and "scaclird" together.
bool DocumentLocks::LockRegistration(int xxPosition, const Needs& needs, const std::vector<std::string>& codes)
{
    QStringList counters{QStringLiteral("xx")};
    if (needs.movements) counters << QStringLiteral("mm");
    if (needs.salesRegister) counters << QStringLiteral("iv");
    if (needs.dueDates) counters << (needs.supplierDueDates ? QStringLiteral("scafornrd") : QStringLiteral("scaclird"));
    if (!LockCounters(counters, xxPosition)) return false;
    return !needs.articles || LockArticles(codes);
}

// A free number is kept as it is. With 42 and 43 taken and 44 free, askNextFree(42, 44) is called
// and 44 is used only if it agrees. A missing callback, a refusal or a numbering with no free
// number left gives nothing, so the caller must not register.
std::optional<std::int32_t> NumberAsked(VmxHandle xx, VmxHandle iv, int slot, std::int32_t number,
                                            const std::function<bool(int, int)>& askNextFree)
{
    if (!DocumentNumberTakenOn(xx, iv, slot, number)) return number;
    const auto next = NextFreeDocumentNumberOn(xx, iv, slot, number);
    if (!next || !askNextFree || !askNextFree(number, *next)) return std::nullopt;
    return *next;
}

// The two lock objects are kept as members because NamedDeleted later checks the VAT codes and the
// payment condition through them; it skips whichever of the two was not created. The condition's
// name is kept for the refusal message.
bool DocumentLocks::LockNamed(const std::vector<std::string>& vatCodes, const QString& paymentCondition, int position)
{
    m_vatCodes = std::make_unique<VatCodeLocks>(vatCodes, m_locks);
    if (m_vatCodes->status() != VmxStat::Ok) {
        ArchiveStatus = m_vatCodes->status();
        m_told.noteFailure(ArchiveOp::Read, VatCodeRecord::kArchiveNumber, position);
        return false;
    }
    m_conditionName = paymentCondition;
    m_condition = std::make_unique<PaymentConditionLock>(paymentCondition, m_locks);
    if (m_condition->status() != VmxStat::Ok) {
        ArchiveStatus = m_condition->status();
        m_told.noteFailure(ArchiveOp::Read, PaymentConditionRecord::kArchiveNumber, position);
        return false;
    }
    return true;
}

std::optional<DocumentNamedRefusal> DocumentLocks::NamedDeleted(const std::vector<NamedVatCode>& vatCodes,
                                                                const QString& accountName,
                                                                const std::string& accountKind, int position,
                                                                int& failedStatus, VatChangeAdvice advice) const
{
    if (m_vatCodes && m_vatCodes->civa() != 0) {
        const MasterDataCheck check = FirstVatCodeDeleted(m_vatCodes->civa(), vatCodes, advice);
        if (check.missing) return DocumentNamedRefusal{check.missing->message, vatCodes[check.missing->index].line, false};
        if (check.status != VmxStat::Ok) {
            failedStatus = ArchiveStatus = check.status;
            m_told.noteFailure(ArchiveOp::Read, VatCodeRecord::kArchiveNumber, position);
            return std::nullopt;
        }
    }
    if (m_condition) {
        VmxStatus failed = VmxStat::Ok;
        if (!m_condition->stillThere(failed))
            return DocumentNamedRefusal{PaymentConditionDeletedMessage(m_conditionName, accountName, accountKind), 0,
                                        true};
        if (failed != VmxStat::Ok) {
            failedStatus = ArchiveStatus = failed;
            m_told.noteFailure(ArchiveOp::Read, PaymentConditionRecord::kArchiveNumber, position);
        }
    }
    return std::nullopt;
}

std::optional<double> RateOfCodeInTable(const std::string& code, const std::vector<std::string>& codes,
                                        const std::vector<double>& rates)
{
    const QString wanted = QString::fromStdString(code).trimmed();
    // The comparison ignores case and surrounding blanks, and the first match wins. Empty table
    // entries are skipped, and the loop ends with the shorter of the two lists, so a code without
    // a rate beside it is not matched.
    for (std::size_t s = 0; s < codes.size() && s < rates.size(); ++s)
        if (!codes[s].empty() && QString::fromStdString(codes[s]).trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return rates[s];
    return std::nullopt;
}

std::vector<NamedVatCode> DocumentVatCodes(const DocumentRecord& record, const std::vector<int>& lineOfElement)
{
    const std::vector<std::string> codes(record.VatSummaryCodes.begin(), record.VatSummaryCodes.end());
    const std::vector<double> rates(record.VatSummaryRates.begin(), record.VatSummaryRates.end());
    std::vector<NamedVatCode> out;
    for (int e = 1; e < DocumentRecord::kLineCount; ++e) {
        if (!IsArticleLine(record.LineCodes[e]) || record.LineVatCodes[e].empty()) continue;
        // lineOfElement begins with element 1, so element 3 finds its line at index 2. An element
        // beyond the end of the list uses its own number as the line.
        const std::size_t i = static_cast<std::size_t>(e - 1);
        out.push_back(NamedVatCode{record.LineVatCodes[e], i < lineOfElement.size() ? lineOfElement[i] : e,
                                   RateOfCodeInTable(record.LineVatCodes[e], codes, rates), std::nullopt});
    }
    // The summary keeps every code of the table as the window read it: only
    // those with an amount go into the register.
    for (std::size_t s = 0; s < record.VatSummaryCodes.size(); ++s) {
        if (record.VatSummaryCodes[s].empty()) continue;
        if (record.VatSummaryTaxable[s] == 0 && record.VatSummaryVat[s] == 0) continue;
        out.push_back(NamedVatCode{record.VatSummaryCodes[s], 0, record.VatSummaryRates[s], std::nullopt});
    }
    return out;
}

std::vector<std::string> VatCodeTexts(const std::vector<NamedVatCode>& codes)
{
    std::vector<std::string> out;
    out.reserve(codes.size());
    for (const NamedVatCode& c : codes) out.push_back(c.code);
    return out;
}

// The notes are told after the release, so that no lock of this object is held meanwhile.
// ArchiveStatus is put back at the end, so the caller still finds the status of the posting and
// not one left by the release or the telling.
void DocumentLocks::ReleaseAll()
{
    const int keep = ArchiveStatus;
    m_locks.release();
    m_condition.reset();
    m_vatCodes.reset();
    m_told.tell();
    ArchiveStatus = keep;
}

// When the code is not found, article keeps what it held before the call.
bool ReadArticle(VmxHandle ma, const std::string& code, ArticleRecord& article)
{
    ArchiveRead<ArticleRecord> read = ArticleByKey(ma, ArticleKey::Code, QString::fromStdString(code));
    if (!read.found()) return false;
    article = std::move(*read.record);
    return true;
}

std::string ArticleCategory(const std::string& code)
{
    ArticleRecord article;
    return ReadArticle(HandleMa, TrimmedArticleCode(code), article) ? article.Category : std::string();
}

bool ChangeArticleTotals(const std::string& code, const std::function<void(ArticleRecord&)>& change,
                         int readPosition, int writePosition)
{
    const std::string key = TrimmedArticleCode(code);
    ArticleRecord article;
    {
        // The search works on a copy, so that key is unchanged when the record is written back
        // below.
        std::string k = key, k2, pk;
        ArchiveStatus = VmxGet(HandleMa, 0, VmxOp::Find, k, k2, pk, article);
    }
    if (ArchiveStatus != VmxStat::Ok) {
        // A code that is no article: reported, and the registration goes on.
        ReportArchiveError(ArchiveOp::Read, ArticleRecord::kArchiveNumber, readPosition);
        ArchiveStatus = VmxStat::Ok;
        return true;
    }
    // The change is made on the record just read, not on an older copy held by the caller. The
    // totals are recomputed after the change and before the write, so that the stored record
    // agrees with its new quantities.
    change(article);
    RecomputeStockTotals(article);
    ArchiveStatus = VmxPut(HandleMa, key, article, VmxMode::Replace);
    ReportArchiveError(ArchiveOp::Write, ArticleRecord::kArchiveNumber, writePosition);
    return ArchiveStatus == VmxStat::Ok;
}

// A line without a movement key, or whose movement is not in the archive, gives true with found
// set to false. That is no failure: each caller decides whether to list the line or pass it over.
// False means that the stock or the movement could not be changed.
bool TakeBackLineMovement(VmxHandle mm, const DocumentRecord& record, int line, const StockWritePositions& at,
                          bool& found)
{
    StockMovementRecord mv;
    std::string key = record.LineMovementKeys[line], key2, pk;
    found = !key.empty() && VmxGet(mm, 0, VmxOp::Find, key, key2, pk, mv) == VmxStat::Ok;
    if (!found) return true;
    // The stock is corrected on the article named by the document line with the record's prefix in
    // front, which replaces the code read from the movement.
    mv.ArticleCode = record.ArticleKeyPrefix + record.LineCodes[line];
    // The factor -1 reverses the 1 that PostDocumentLines applied. NotFound is let through, so a
    // movement whose article is no longer there is still deleted.
    const int applied = ApplyStockMovementInGroup(mv, -1, false, at);
    if (applied != VmxStat::Ok && applied != VmxStat::NotFound) return false;
    ArchiveStatus = VmxDelete(mm, pk);
    if (ArchiveStatus != VmxStat::Ok) {
        ReportArchiveError(ArchiveOp::Delete, StockMovementRecord::kArchiveNumber, at.articleWrite);
        return false;
    }
    return true;
}

bool ReverseUnloadedLines(VmxHandle mm, const DocumentRecord& record, const StockWritePositions& at,
                          QStringList& missingMovements)
{
    // Either number slot, 2 or 3, being filled is enough. The quantities returned to stock are
    // then added to the committed total again: a line of 5 on an article with 10 committed leaves
    // 15.
    const bool fromConfirmation = !NumberSlot(record, 2).empty() || !NumberSlot(record, 3).empty();
    for (int e = 1; e < DocumentRecord::kLineCount; ++e) {
        if (!IsArticleLine(record.LineCodes[e])) continue;
        bool found = false;
        if (!TakeBackLineMovement(mm, record, e, at, found)) return false;
        if (!found) {
            // The line is listed for the caller and passed over as a whole, so its committed
            // quantity stays as it was too.
            missingMovements << QString::fromStdString(record.LineCodes[e]);
            continue;
        }
        if (!fromConfirmation) continue;
        const double q = record.LineQuantities[e];
        if (!ChangeArticleTotals(record.ArticleKeyPrefix + record.LineCodes[e],
                                 [q](ArticleRecord& a) { a.CommittedQuantity = AddToTotal(a.CommittedQuantity, q); },
                                 at.articleRead, at.articleWrite))
            return false;
    }
    return true;
}

bool IsSupplierSideAccount(const AccountRecord& account)
{
    return account.AccountKind == "f" || account.AccountKind == "ag";
}

bool DocumentWritesDueDates(bool accompanyingInvoice, bool creditNote, const std::string& accountCode,
                            const AccountRecord& account)
{
    // Without an account, or without a payment condition on it, there are no due dates. With both,
    // an accompanying invoice has them in any case, and a credit note only when the parameter
    // CreditNoteDueDates is 1.
    const bool hasCondition = !accountCode.empty() && !account.PaymentCondition.empty();
    return hasCondition && (accompanyingInvoice || (creditNote && ReadBufferParam.CreditNoteDueDates == 1));
}

DocumentGroupArchives::DocumentGroupArchives(bool supplierDueDates)
    : xx(HandleXx, &OpenXx, &CloseXx),
      ma(HandleMa, &OpenMa, &CloseMa),
      mm(HandleMm, &OpenMm, &CloseMm),
      iv(HandleIv, &OpenIv, &CloseIv),
      sd("sd", CustomerDueDateRecord::kArchiveNumber, 32)
{
    if (supplierDueDates) sf.emplace("sf", SupplierDueDateRecord::kArchiveNumber, 33);
    // ArticleCategory and ChangeArticleTotals take no handle and work on HandleMa, so the shared
    // handles must be those of this group while its lines are posted. They are set only when the
    // whole group is open.
    if (ok()) {
        HandleMa = ma.handle();
        HandleMm = mm.handle();
    }
}

bool DocumentGroupArchives::ok() const
{
    return xx.ok() && ma.ok() && mm.ok() && iv.ok() && sd.ok() && (!sf || sf->ok());
}

SharedHandleScope::SharedHandleScope(VmxHandle& handle, void (*open)(), void (*close)())
    : m_shared(handle), m_saved(handle), m_close(close)
{
    // Clearing the shared handle first lets the test below tell a newly opened archive from the
    // one that was there before. If the opening fails, the earlier handle goes back at once and
    // the destructor has nothing to close.
    handle = 0;
    open();
    m_ok = ArchiveStatus == VmxStat::Ok && handle != 0;
    m_handle = handle;
    if (!m_ok) {
        m_handle = 0;
        handle = m_saved;
    }
}

SharedHandleScope::~SharedHandleScope()
{
    if (!m_ok) return;
    const int keep = ArchiveStatus;
    // The close function takes no argument and works on the shared handle, so this scope's own
    // handle is put there for the call, whatever it holds by now. Afterwards the earlier handle
    // returns, and ArchiveStatus keeps the result of the work done before the close.
    m_shared = m_handle;
    m_close();
    m_shared = m_saved;
    ArchiveStatus = keep;
}

bool PostSalesVatRows(VmxHandle iv, const DocumentRecord& record, const QString& numberKey, const QString& dateText,
                      const QString& customerCode, bool negate, const QString& earlierYearMark,
                      const VatPostingPositions& at, QString& registrationId)
{
    // The id is taken before the first row because the rows of one document share it; it is also
    // how the document record refers to them later.
    const std::optional<QString> id = TakeVatRegistrationId({244, 245, 0});
    if (!id) return false;
    registrationId = *id;
    // With negate, a taxable amount of 100 and VAT of 22 go into the register as -100 and -22.
    const double sign = negate ? -1.0 : 1.0;
    for (int n = 0; n < DocumentRecord::kVatSlotCount; ++n) {
        if (record.VatSummaryTaxable[n] == 0) continue;
        SalesVatRecord row;
        // In a date that begins 15/04, the two characters from position 3 are the month, 04.
        row.Month = dateText.mid(3, 2).toStdString();
        row.InvoiceNumber = numberKey.toStdString();
        row.InvoiceDate = dateText.toStdString();
        row.CustomerCode = customerCode.toStdString();
        row.Taxable = sign * record.VatSummaryTaxable[n];
        row.VatCode = record.VatSummaryCodes[n];
        row.VatRate = Str(record.VatSummaryRates[n]).toStdString();
        row.VatAmount = sign * record.VatSummaryVat[n];
        row.RegistrationDate = dateText.toStdString();
        row.NonVatAmount = 0;
        row.CounterAccount = RevenueAccount.toStdString();
        row.DateNumberKey = (ConvertDateToKey(dateText) + numberKey).toStdString();
        row.RegistrationId = registrationId.toStdString();
        row.OriginMark = 2;
        row.EarlierYearFlag = earlierYearMark.toStdString();
        if (!PostVatRow(iv, row, at)) return false;
    }
    return true;
}

bool RaiseNumberingCounter(const QString& counter, int number, const QString& dateKey, int readPosition,
                           int writePosition)
{
    const std::string key = counter.toStdString();
    CounterRecord current;
    {
        std::string k = key, k2, pk;
        ArchiveStatus = VmxGet(HandlePr, 0, VmxOp::Find, k, k2, pk, current);
    }
    ReportArchiveError(ArchiveOp::Read, CounterRecord::kArchiveNumber, readPosition);
    if (ArchiveStatus != VmxStat::Ok) return false;
    // The counter only goes up. At 50, number 42 leaves it unchanged and counts as success, so a
    // lower number typed by hand does not bring later proposals back; number 51 is stored together
    // with its date key.
    if (number <= current.Value) return true;
    current.Value = number;
    current.Text = dateKey.toStdString();
    ArchiveStatus = VmxPut(HandlePr, key, current, VmxMode::Replace);
    ReportArchiveError(ArchiveOp::Write, CounterRecord::kArchiveNumber, writePosition);
    return ArchiveStatus == VmxStat::Ok;
}

double DocumentMovementValue(const QString& kind, double amount, const std::string& vatCode)
{
    // Only kind "rr" has VAT taken out of its line amounts; the amount of another kind is already
    // the value of the movement.
    if (kind != QLatin1String("rr")) return amount;
    // A code missing from the VAT table counts as without VAT.
    const auto code = ReadEntryVatCode(QString::fromStdString(vatCode));
    return NetOfVatMovementValue(amount, code ? code->Rate : 0.0);
}

double NetOfVatMovementValue(double amount, double rate)
{
    // At 22 %, 12,20 becomes 1220 / 1,22 = 1000 cents, that is 10,00. An amount of 10,00 gives
    // 819,67 cents, which Int cuts to 819, so the value is 8,19 and not 8,20.
    double cents = 100 * amount / (rate / 100 + 1);
    // A quotient that is a whole number of cents may come out a hair below
    // it in binary (12,20 at 22 % gives 999,999...): it is that number.
    const double whole = std::nearbyint(cents);
    // The tolerance grows with the amount, as the binary error does: around 1000 cents it is
    // 1e-10, far too small to lift a true fraction such as 819,67.
    if (std::fabs(cents - whole) <= std::max(1.0, std::fabs(cents)) * 1e-13) cents = whole;
    return Int(cents) / 100;
}

// The kind decides what a line does. A kind with a movement type inserts a movement and applies it
// to the article; "co" and "or" without one only raise the committed or ordered quantity; another
// kind changes nothing. The first failure ends the loop with the earlier lines already posted, so
// the caller must not keep the group after false.
bool PostDocumentLines(DocumentRecord& rec, const QString& kind, int number, const QString& dateKey,
                       const std::string& accountCode, const std::string& province, const StockWritePositions& at)
{
    const DocumentKindInfo* info = KindFromCode(kind.toStdString());
    const std::string movementType = info && info->MovementType ? info->MovementType : "";
    for (int e = 1; e < DocumentRecord::kLineCount; ++e) {
        const std::string& code = rec.LineCodes[e];
        if (!IsArticleLine(code)) continue;
        if (!movementType.empty()) {
            StockMovementRecord mv;
            mv.MovementType = movementType;
            mv.MovementDate = dateKey.toStdString();
            mv.DocumentNumber = QString::number(number).toStdString();
            mv.ArticleCode = code;
            mv.Quantity = rec.LineQuantities[e];
            mv.Value = DocumentMovementValue(kind, rec.LineAmounts[e], rec.LineVatCodes[e]);
            mv.AccountCode = accountCode;
            mv.Province = accountCode.empty() ? std::string() : province;
            mv.ArticleCategory = ArticleCategory(code);
            QString key;
            if (InsertStockMovementInGroup(mv, key, at) != VmxStat::Ok) return false;
            // The key goes into the line because TakeBackLineMovement finds the movement by it
            // when the document is taken back.
            rec.LineMovementKeys[e] = key.toStdString();
            const int applied = ApplyStockMovementInGroup(mv, 1, true, at);
            // A code that is no article keeps its movement (reported).
            if (applied != VmxStat::Ok && applied != VmxStat::NotFound) return false;
        } else if (kind == QLatin1String("co") || kind == QLatin1String("or")) {
            const bool committed = kind == QLatin1String("co");
            const double q = rec.LineQuantities[e];
            if (!ChangeArticleTotals(code, [&](ArticleRecord& a) {
                    if (committed) a.CommittedQuantity = AddToTotal(a.CommittedQuantity, q);
                    else a.OrderedQuantity = AddToTotal(a.OrderedQuantity, q);
                }, at.articleRead, at.articleWrite))
                return false;
        }
    }
    return true;
}

bool PostDocumentSales(VmxHandle iv, DocumentRecord& rec, const QString& kind, const QString& numberKey,
                       const QString& dateText, const QString& dateKey, const std::string& accountCode,
                       const QString& accountName, double documentTotal, bool earlierYear, bool dueDates,
                       QString& registrationId, int& failedStatus)
{
    const bool creditNote = kind == QLatin1String("nc");
    QString id;
    auto rows = [&] {
        return PostSalesVatRows(iv, rec, numberKey, dateText, QString::fromStdString(accountCode), creditNote,
                                creditNote && earlierYear ? QStringLiteral("1") : QString(), {1251, 1252, 1253}, id);
    };
    auto due = [&] {
        // A document without due dates passes this step as done, so that the chain below goes on
        // to the VAT rows.
        if (!dueDates) return true;
        QString name = accountName;
        // A credit note of 250 makes due dates for -250, in step with the negative rows of the
        // register.
        const double amount = creditNote ? -documentTotal : documentTotal;
        const int status = GenerateDueDates(name, amount, numberKey, dateKey);
        if (status != 0) failedStatus = status;
        return status == 0;
    };
    // A credit note writes its VAT rows first and then the due dates; other kinds do it the other
    // way round. In both orders a failure of the first step keeps the second from running, and the
    // record receives its registration id only when both are done.
    if (creditNote ? !(rows() && due()) : !(due() && rows())) return false;
    rec.SalesRegistrationId = id.toStdString();
    registrationId = id;
    return true;
}

// Undoes what PostDocumentLines did, in one of three ways: unloading kinds with chainQuantities go
// through ReverseUnloadedLines, kinds without movements take their quantity off the article total,
// and the rest take back their movements line by line. An unloading kind without chainQuantities
// falls in the last group, so its committed quantities are not touched.
bool TakeBackDocumentLines(VmxHandle mm, const DocumentRecord& rec, const QString& kind, bool movements,
                           bool chainQuantities, const StockWritePositions& at, QStringList* missing)
{
    const bool creditNote = kind == QLatin1String("nc");
    // Delivery notes, internal unloads and accompanying invoices unloaded the
    // stock: their lines go back through ReverseUnloadedLines.
    const bool unloads = movements && !creditNote && kind != QLatin1String("br") && kind != QLatin1String("bc");
    if (unloads && chainQuantities) {
        // The list is optional for the caller, but ReverseUnloadedLines needs one to fill.
        QStringList ignored;
        return ReverseUnloadedLines(mm, rec, at, missing ? *missing : ignored);
    }
    const bool fromOrder = !rec.NumberSlot10.empty();
    for (int e = 1; e < DocumentRecord::kLineCount; ++e) {
        if (!IsArticleLine(rec.LineCodes[e])) continue;
        const std::string code = rec.ArticleKeyPrefix + rec.LineCodes[e];
        const double q = rec.LineQuantities[e];
        if (!movements) {
            if (kind != QLatin1String("co") && kind != QLatin1String("or")) continue;
            const bool committed = kind == QLatin1String("co");
            if (!ChangeArticleTotals(code, [&](ArticleRecord& a) {
                    // The quantity is added with a minus sign: 5 taken back from 12 committed
                    // leaves 7.
                    if (committed) a.CommittedQuantity = AddToTotal(a.CommittedQuantity, -q);
                    else a.OrderedQuantity = AddToTotal(a.OrderedQuantity, -q);
                }, at.articleRead, at.articleWrite))
                return false;
            continue;
        }
        bool found = false;
        if (!TakeBackLineMovement(mm, rec, e, at, found)) return false;
        if (!found) {
            // A credit note line without a movement is passed over without being listed. The
            // continue also keeps the ordered quantity below from being given back for goods whose
            // movement was not found.
            if (!creditNote && missing) *missing << QString::fromStdString(rec.LineCodes[e]);
            continue;
        }
        // A goods receipt of a supplier order gives the ordered quantity back.
        if (chainQuantities && kind == QLatin1String("bc") && fromOrder) {
            if (!ChangeArticleTotals(code, [&](ArticleRecord& a) { a.OrderedQuantity = AddToTotal(a.OrderedQuantity, q); },
                                     at.articleRead, at.articleWrite))
                return false;
        }
    }
    return true;
}

namespace {

constexpr int kPostingDueDateDeleteAt = 601;

// The keys of the due dates of `customer` numbered `numberKey`; `paid` set
// when one of them is paid.
std::vector<std::string> DocumentDueDateKeys(VmxHandle sd, const std::string& customer, const std::string& numberKey,
                                             bool& paid)
{
    // The keys are collected first and deleted by the caller afterwards, so the walk does not go
    // on from a record that has been removed, and a paid due date found late still stops the
    // deletion before it begins.
    std::vector<std::string> keys;
    CustomerDueDateRecord d;
    std::string key = customer, key2, pk;
    VmxStatus s = VmxGet(sd, 3, VmxOp::Find, key, key2, pk, d);
    // Next runs on into the following account, so the account code has to be compared to end the
    // walk. The document number only filters within it, because due dates of other documents may
    // lie in between.
    while (s == VmxStat::Ok && d.AccountCode == customer) {
        if (d.DocumentNumber == numberKey) {
            if (!d.PaymentDate.empty() || !d.PaymentMovementKey.empty()) paid = true;
            keys.push_back(pk);
        }
        s = VmxGet(sd, 3, VmxOp::Next, key, key2, pk, d);
    }
    return keys;
}

}  // namespace

bool DocumentHasPaidDueDates(VmxHandle sd, const std::string& customer, const std::string& numberKey)
{
    bool paid = false;
    if (!customer.empty()) DocumentDueDateKeys(sd, customer, numberKey, paid);
    return paid;
}

bool DeleteDocumentDueDates(VmxHandle sd, const std::string& customer, const std::string& numberKey, bool& paid)
{
    const std::vector<std::string> keys = DocumentDueDateKeys(sd, customer, numberKey, paid);
    // One paid due date refuses the whole deletion: with three due dates and the second paid, none
    // is removed. paid is set here but not cleared, so the caller must pass it in as false; after
    // a false result it tells this refusal from a failed delete.
    if (paid) return false;
    for (const std::string& k : keys) {
        ArchiveStatus = VmxDelete(sd, k);
        ReportArchiveError(ArchiveOp::Delete, CustomerDueDateRecord::kArchiveNumber, kPostingDueDateDeleteAt);
        if (ArchiveStatus != VmxStat::Ok) return false;
    }
    return true;
}

bool TakeDocumentId(VmxHandle xx, QString& id, int readPosition, int writePosition)
{
    // The counter is advanced until it gives an id that no document holds: if 42 and 43 are in the
    // archive, the loop ends with 44. The ids passed over remain used up on the counter.
    for (;;) {
        std::int32_t value = 0;
        if (!AdvanceCounter(QStringLiteral("xx"), readPosition, writePosition, false, value)) return false;
        id = EightDigitKey(value);
        std::string key = id.toStdString(), key2, primaryKey;
        DocumentRecord taken;
        if (VmxGet(xx, 0, VmxOp::Find, key, key2, primaryKey, taken) != VmxStat::Ok) return true;
    }
}

// The record is stored as it stands, so its movement keys and registration id must already be
// filled in. id is set before the insert and keeps its value if the insert fails, so the result
// has to be tested before id is used.
bool registradocumentoxx(VmxHandle xx, const DocumentRecord& record, QString& id)
{
    if (!TakeDocumentId(xx, id, 1210, 1211)) return false;
    ArchiveStatus = VmxPut(xx, id.toStdString(), record, VmxMode::Insert);
    ReportArchiveError(ArchiveOp::Write, DocumentRecord::kArchiveNumber, 84);
    return ArchiveStatus == VmxStat::Ok;
}
