#include "warehouse/StockRebuild.h"

#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "common/Currency.h"
#include "common/RunState.h"
#include "warehouse/StockTotals.h"

#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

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
int RebuildScanRecords(VmxHandle handle, F&& visit)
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
void AddRebuildPendingLines(const DocumentRecord& d, double ArticleRecord::*total,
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

// The movements of one article summed by type code, to the four decimals of
// the totals: applied once per type, they give the same totals as applying
// the movements one by one.
struct RebuildTypeSums {
    std::string type;
    Currency quantity;
    Currency value;
};
using RebuildArticleSums = std::vector<RebuildTypeSums>;

void AddToTypeSums(RebuildArticleSums& sums, std::string_view type, double quantity, double value)
{
    for (RebuildTypeSums& s : sums) {
        if (s.type == type) {
            s.quantity += Currency::FromDouble(quantity);
            s.value += Currency::FromDouble(value);
            return;
        }
    }
    sums.push_back({std::string(type), Currency::FromDouble(quantity), Currency::FromDouble(value)});
}

// The fields of a movement the totals take, by their place in its layout.
constexpr int kMovementType = 1;
constexpr int kMovementArticle = 4;
constexpr int kMovementQuantity = 5;
constexpr int kMovementValue = 6;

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

    // Zeroing. The articles as stored are kept to rewrite only those whose
    // totals change.
    std::map<std::string, ArticleRecord> articles;
    std::map<std::string, ArticleRecord> stored;
    VmxBOF(HandleMa, 0);
    {
        ArticleRecord a;
        std::string key, key2, primaryKey;
        VmxStatus s;
        while ((s = VmxGet(HandleMa, 0, VmxOp::Next, key, key2, primaryKey, a)) == VmxStat::Ok) {
            stored.emplace_hint(stored.end(), primaryKey, a);
            a.LoadQuantity = a.LoadValue = a.UnloadQuantity = a.UnloadValue = 0;
            a.CommittedQuantity = a.OrderedQuantity = 0;
            a.CustomerReturnQuantity = a.CustomerReturnValue = 0;
            a.SupplierReturnQuantity = a.SupplierReturnValue = 0;
            RecomputeStockTotals(a);
            articles.emplace_hint(articles.end(), primaryKey, a);
        }
        ArchiveStatus = s;
        if (s != VmxStat::NotFound) return failed(ArchiveOp::Read, ArticleRecord::kArchiveNumber, kRebuildReadAt);
    }

    // Movements, each by the effect of its type.
    std::unordered_map<std::string, RebuildArticleSums> sums;
    sums.reserve(articles.size());
    for (const auto& entry : articles) sums.emplace(entry.first, RebuildArticleSums{});
    int count = 0;
    // Each movement read where it lies, in the four fields the totals take
    // (its whole layout still checked), not decoded into a record.
    const std::vector<VmxField>* movementLayout = VmxLayoutOf(HandleMm);
    if (!movementLayout) {
        ArchiveStatus = VmxStat::BadHandle;
        return failed(ArchiveOp::Read, StockMovementRecord::kArchiveNumber, kRebuildReadAt);
    }
    VmxStoredFields movement(*movementLayout);
    std::string article;
    bool damaged = false;
    ArchiveStatus = VmxScan(HandleMm, [&](std::string_view bytes) {
        if (!movement.LocateWhole(bytes)) {
            damaged = true;
            return false;
        }
        ++count;
        if (progress) progress(count);
        article.assign(movement.Text(kMovementArticle));
        const auto found = sums.find(article);
        if (found == sums.end()) {
            result.missing.push_back(QString::fromStdString(article));
            return true;
        }
        AddToTypeSums(found->second, movement.Text(kMovementType), movement.Number(kMovementQuantity),
                      movement.Number(kMovementValue));
        return true;
    });
    if (ArchiveStatus == VmxStat::Ok && damaged) ArchiveStatus = VmxStat::LayoutMismatch;
    if (ArchiveStatus != VmxStat::Ok)
        return failed(ArchiveOp::Read, StockMovementRecord::kArchiveNumber, kRebuildReadAt);
    result.movementsRead = count;
    for (auto& [code, article] : articles)
        for (const RebuildTypeSums& t : sums.at(code))
            ApplyMovementTotals(article, t.type, t.quantity.ToDouble(), t.value.ToDouble());

    // Pending order confirmations and supplier orders.
    ArchiveStatus = RebuildScanRecords<DocumentRecord>(HandleXx, [&](const DocumentRecord& d) {
        ++count;
        ++result.documentsRead;
        if (progress) progress(count);
        if (!d.NumberSlot2.empty() && d.NumberSlot4.empty() && d.NumberSlot6.empty())
            AddRebuildPendingLines(d, &ArticleRecord::CommittedQuantity, articles, result.missing);
        if (!d.NumberSlot10.empty() && d.NumberSlot11.empty())
            AddRebuildPendingLines(d, &ArticleRecord::OrderedQuantity, articles, result.missing);
    });
    if (ArchiveStatus != VmxStat::Ok)
        return failed(ArchiveOp::Read, DocumentRecord::kArchiveNumber, kRebuildReadAt);

    for (auto& [code, article] : articles) {
        RecomputeStockTotals(article);
        if (article == stored.at(code)) continue;  // already in line with the movements
        ArchiveStatus = VmxPut(HandleMa, code, article, VmxMode::Replace);
        if (ArchiveStatus != VmxStat::Ok)
            return failed(ArchiveOp::Write, ArticleRecord::kArchiveNumber, kRebuildWriteAt);
    }
    ArchiveStatus = group.Commit();
    if (ArchiveStatus != VmxStat::Ok) return failed(ArchiveOp::Write, ArticleRecord::kArchiveNumber, kRebuildGroupAt);
    result.written = true;
    return result;
}
