#include "warehouse/StockRebuild.h"

#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "common/RunState.h"
#include "warehouse/StockTotals.h"

#include <map>
#include <string>
#include <string_view>

namespace {

constexpr int kRebuildReadAt = 1901;
constexpr int kRebuildWriteAt = 1902;
constexpr int kRebuildGroupAt = 1903;
constexpr int kRebuildDocumentLines = 100;  // the document window fills at most these lines

class RebuildArchives {
public:
    RebuildArchives()
    {
        OpenMa();
        m_open[0] = ArchiveStatus == VmxStat::Ok;
        OpenMm();
        m_open[1] = ArchiveStatus == VmxStat::Ok;
        OpenXx();
        m_open[2] = ArchiveStatus == VmxStat::Ok;
    }
    ~RebuildArchives()
    {
        const int status = ArchiveStatus;
        if (m_open[2]) CloseXx();
        if (m_open[1]) CloseMm();
        if (m_open[0]) CloseMa();
        ArchiveStatus = status;
    }
    RebuildArchives(const RebuildArchives&) = delete;
    RebuildArchives& operator=(const RebuildArchives&) = delete;
    bool ok() const { return m_open[0] && m_open[1] && m_open[2]; }

private:
    bool m_open[3] = {false, false, false};
};

// Reads every record of an open archive, in the order it is stored, into
// `visit`. Answers 0, or the status of the failure (a damaged record
// included), which ends the pass.
template <class R, class F>
int ScanRecords(VmxHandle handle, F&& visit)
{
    const std::vector<VmxField>* layout = VmxLayoutOf(handle);
    if (!layout) return VmxStat::BadHandle;
    bool damaged = false;
    R record;
    std::string encoded;
    const VmxStatus s = VmxScan(handle, [&](std::string_view bytes) {
        encoded.assign(bytes);
        if (!VmxDecodeRecord(*layout, encoded, record)) {
            damaged = true;
            return false;
        }
        visit(record);
        return true;
    });
    if (s != VmxStat::Ok) return s;
    return damaged ? VmxStat::LayoutMismatch : VmxStat::Ok;
}

// Lines 1 to 100 of a pending document into the committed or ordered
// quantities.
void AddPendingLines(const DocumentRecord& d, double ArticleRecord::*total,
                     std::map<std::string, ArticleRecord>& articles, std::vector<QString>& missing)
{
    for (int line = 1; line <= kRebuildDocumentLines; ++line) {
        const std::string& code = d.LineCodes[line];
        if (code.empty() || code == "*" || code == "**") continue;
        const auto found = articles.find(code);
        if (found == articles.end()) {
            missing.push_back(QString::fromStdString(code));
            continue;
        }
        found->second.*total = AddToTotal(found->second.*total, d.LineQuantities[line]);
    }
}

}  // namespace

StockRebuildResult RebuildArticleTotals(const std::function<void(int)>& progress)
{
    StockRebuildResult result;
    RebuildArchives archives;
    if (!archives.ok()) return result;

    // The reads run inside the group as well: the totals are rebuilt from
    // one consistent state, and no registration of another workstation can
    // slip in between the reads and the rewrite.
    VmxGroup group({HandleMa, HandleMm, HandleXx});
    if (group.Status() != VmxStat::Ok) {
        ArchiveStatus = group.Status();
        ReportArchiveError(ArchiveOp::Write, ArticleRecord::kArchiveNumber, kRebuildGroupAt);
        return result;
    }
    auto failed = [&](int operation, int archive, int position) {
        ReportArchiveError(operation, archive, position);
        result.missing.clear();
        return result;  // the group rolls back: every article as it was
    };

    // Zeroing.
    std::map<std::string, ArticleRecord> articles;
    VmxBOF(HandleMa, 0);
    {
        ArticleRecord a;
        std::string key, key2, primaryKey;
        VmxStatus s;
        while ((s = VmxGet(HandleMa, 0, VmxOp::Next, key, key2, primaryKey, a)) == VmxStat::Ok) {
            a.LoadQuantity = a.LoadValue = a.UnloadQuantity = a.UnloadValue = 0;
            a.CommittedQuantity = a.OrderedQuantity = 0;
            a.CustomerReturnQuantity = a.CustomerReturnValue = 0;
            a.SupplierReturnQuantity = a.SupplierReturnValue = 0;
            RecomputeStockTotals(a);
            articles.emplace(primaryKey, a);
        }
        ArchiveStatus = s;
        if (s != VmxStat::NotFound) return failed(ArchiveOp::Read, ArticleRecord::kArchiveNumber, kRebuildReadAt);
    }

    // Movements, each by the effect of its type.
    int count = 0;
    ArchiveStatus = ScanRecords<StockMovementRecord>(HandleMm, [&](const StockMovementRecord& m) {
        ++count;
        if (progress) progress(count);
        const auto found = articles.find(m.ArticleCode);
        if (found == articles.end()) {
            result.missing.push_back(QString::fromStdString(m.ArticleCode));
            return;
        }
        ApplyMovementTotals(found->second, m.MovementType, m.Quantity, m.Value);
    });
    if (ArchiveStatus != VmxStat::Ok)
        return failed(ArchiveOp::Read, StockMovementRecord::kArchiveNumber, kRebuildReadAt);
    result.movementsRead = count;

    // Pending order confirmations and supplier orders.
    ArchiveStatus = ScanRecords<DocumentRecord>(HandleXx, [&](const DocumentRecord& d) {
        ++count;
        ++result.documentsRead;
        if (progress) progress(count);
        if (!d.NumberSlot2.empty() && d.NumberSlot4.empty() && d.NumberSlot6.empty())
            AddPendingLines(d, &ArticleRecord::CommittedQuantity, articles, result.missing);
        if (!d.NumberSlot10.empty() && d.NumberSlot11.empty())
            AddPendingLines(d, &ArticleRecord::OrderedQuantity, articles, result.missing);
    });
    if (ArchiveStatus != VmxStat::Ok)
        return failed(ArchiveOp::Read, DocumentRecord::kArchiveNumber, kRebuildReadAt);

    for (auto& [code, article] : articles) {
        RecomputeStockTotals(article);
        ArchiveStatus = VmxPut(HandleMa, code, article, VmxMode::Replace);
        if (ArchiveStatus != VmxStat::Ok)
            return failed(ArchiveOp::Write, ArticleRecord::kArchiveNumber, kRebuildWriteAt);
    }
    ArchiveStatus = group.Commit();
    if (ArchiveStatus != VmxStat::Ok) return failed(ArchiveOp::Write, ArticleRecord::kArchiveNumber, kRebuildGroupAt);
    result.written = true;
    return result;
}
