#include "documents/DocumentPosting.h"

#include "archive/ArchiveReads.h"
#include "archive/Counters.h"
#include "archive/ErrorReport.h"
#include "common/Dates.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"
#include "documents/DocumentNumbering.h"
#include "warehouse/StockTotals.h"

#include <algorithm>

bool IsArticleLine(const std::string& code)
{
    return !code.empty() && code != "*" && code != "**";
}

bool DocumentLocks::LockCounter(const QString& name, int position)
{
    if (::LockCounter(name, position) != VmxStat::Ok) return false;
    m_counters << name;
    return true;
}

bool DocumentLocks::LockArticles(const std::vector<std::string>& codes)
{
    m_articles = std::make_unique<ArticleLocks>(codes);
    return m_articles->status() == 0;
}

bool DocumentLocks::LockRegistration(int xxPosition, const Needs& needs, const std::vector<std::string>& codes)
{
    if (!LockCounter(QStringLiteral("xx"), xxPosition)) return false;
    if (needs.movements && !LockCounter(QStringLiteral("mm"), 58)) return false;
    if (needs.salesRegister && !LockCounter(QStringLiteral("iv"), 244)) return false;
    if (needs.dueDates &&
        !LockCounter(needs.supplierDueDates ? QStringLiteral("scafornrd") : QStringLiteral("scaclird"), 66))
        return false;
    return !needs.articles || LockArticles(codes);
}

std::optional<std::int32_t> NumberUnderLock(VmxHandle xx, VmxHandle iv, int slot, std::int32_t number,
                                            const std::function<bool(int, int)>& askNextFree)
{
    if (!DocumentNumberTakenOn(xx, iv, slot, number)) return number;
    const auto next = NextFreeDocumentNumberOn(xx, iv, slot, number);
    if (!next || !askNextFree || !askNextFree(number, *next)) return std::nullopt;
    return *next;
}

void DocumentLocks::ReleaseAll()
{
    const int keep = ArchiveStatus;
    m_articles.reset();
    for (auto it = m_counters.rbegin(); it != m_counters.rend(); ++it) UnlockCounter(*it);
    m_counters.clear();
    ArchiveStatus = keep;
}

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
        std::string k = key, k2, pk;
        ArchiveStatus = VmxGet(HandleMa, 0, VmxOp::Find, k, k2, pk, article);
    }
    if (ArchiveStatus != VmxStat::Ok) {
        // A code that is no article: reported, and the registration goes on.
        ReportArchiveError(ArchiveOp::Read, ArticleRecord::kArchiveNumber, readPosition);
        ArchiveStatus = VmxStat::Ok;
        return true;
    }
    change(article);
    RecomputeStockTotals(article);
    ArchiveStatus = VmxPut(HandleMa, key, article, VmxMode::Replace);
    ReportArchiveError(ArchiveOp::Write, ArticleRecord::kArchiveNumber, writePosition);
    return ArchiveStatus == VmxStat::Ok;
}

SharedHandleScope::SharedHandleScope(VmxHandle& handle, void (*open)(), void (*close)())
    : m_shared(handle), m_saved(handle), m_close(close)
{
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
    m_shared = m_handle;
    m_close();
    m_shared = m_saved;
    ArchiveStatus = keep;
}

bool PostSalesVatRows(VmxHandle iv, const DocumentRecord& record, const QString& numberKey, const QString& dateText,
                      const QString& customerCode, bool negate, const QString& earlierYearMark,
                      const VatPostingPositions& at, QString& registrationId)
{
    const std::optional<QString> id = TakeVatRegistrationId({244, 245, 0});
    if (!id) return false;
    registrationId = *id;
    const double sign = negate ? -1.0 : 1.0;
    for (int n = 0; n < DocumentRecord::kVatSlotCount; ++n) {
        if (record.VatSummaryTaxable[n] == 0) continue;
        SalesVatRecord row;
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
    if (number <= current.Value) return true;
    current.Value = number;
    current.Text = dateKey.toStdString();
    ArchiveStatus = VmxPut(HandlePr, key, current, VmxMode::Replace);
    ReportArchiveError(ArchiveOp::Write, CounterRecord::kArchiveNumber, writePosition);
    return ArchiveStatus == VmxStat::Ok;
}

bool TakeDocumentId(VmxHandle xx, QString& id, int readPosition, int writePosition)
{
    for (;;) {
        std::int32_t value = 0;
        if (!AdvanceCounter(QStringLiteral("xx"), readPosition, writePosition, false, value)) return false;
        id = EightDigitKey(value);
        std::string key = id.toStdString(), key2, primaryKey;
        DocumentRecord taken;
        if (VmxGet(xx, 0, VmxOp::Find, key, key2, primaryKey, taken) != VmxStat::Ok) return true;
    }
}
