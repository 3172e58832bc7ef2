#include "warehouse/StockRebuild.h"

#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "archive/StockMovementRecord.h"
#include "common/Currency.h"
#include "common/RunState.h"
#include "isam/vmx_record.h"
#include "warehouse/StockTotals.h"

#include <array>
#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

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

// The articles by their code (the primary key, its exact bytes), in one
// flat table of positions: a look-up allocates nothing.
class RebuildArticleIndex {
public:
    explicit RebuildArticleIndex(const std::vector<std::string>& codes) : m_codes(codes)
    {
        std::size_t size = 16;
        while (size < 2 * codes.size()) size *= 2;
        m_mask = size - 1;
        m_slots.assign(size, -1);
        for (std::size_t i = 0; i < codes.size(); ++i) {
            std::size_t slot = Hash(codes[i]);
            while (m_slots[slot] >= 0) slot = (slot + 1) & m_mask;
            m_slots[slot] = static_cast<int>(i);
        }
    }

    // The position of the article of `code`, or -1.
    int Find(std::string_view code) const
    {
        for (std::size_t slot = Hash(code);; slot = (slot + 1) & m_mask) {
            const int at = m_slots[slot];
            if (at < 0 || m_codes[std::size_t(at)] == code) return at;
        }
    }

private:
    std::size_t Hash(std::string_view code) const { return std::hash<std::string_view>{}(code) & m_mask; }

    const std::vector<std::string>& m_codes;
    std::vector<int> m_slots;
    std::size_t m_mask = 0;
};

// Lines 1 to 100 of a pending document into the committed or ordered
// quantities.
void AddRebuildPendingLines(const DocumentRecord& d, double ArticleRecord::*total, const RebuildArticleIndex& index,
                            std::vector<ArticleRecord>& articles, std::vector<QString>& missing)
{
    for (int line = 1; line <= kRebuildDocumentLines; ++line) {
        const std::string& code = d.LineCodes[line];
        if (code.empty() || code == "*" || code == "**") continue;
        const int at = index.Find(code);
        if (at < 0) {
            missing.push_back(QString::fromStdString(code));
            continue;
        }
        ArticleRecord& article = articles[std::size_t(at)];
        article.*total = AddToTotal(article.*total, d.LineQuantities[line]);
    }
}

// The movements of one article and one type that moves totals, summed to the
// four decimals of the totals: applied once per type, they give the same
// totals as applying the movements one by one.
struct RebuildTypeSum {
    Currency quantity;
    Currency value;
};

// The totals the rebuild sets; the first ten from zero, stock and
// availability from them.
constexpr double ArticleRecord::*kRebuiltTotals[] = {
    &ArticleRecord::LoadQuantity,           &ArticleRecord::LoadValue,
    &ArticleRecord::UnloadQuantity,         &ArticleRecord::UnloadValue,
    &ArticleRecord::CustomerReturnQuantity, &ArticleRecord::CustomerReturnValue,
    &ArticleRecord::SupplierReturnQuantity, &ArticleRecord::SupplierReturnValue,
    &ArticleRecord::CommittedQuantity,      &ArticleRecord::OrderedQuantity,
    &ArticleRecord::StockQuantity,          &ArticleRecord::AvailableQuantity,
};
constexpr std::size_t kRebuiltTotalCount = std::size(kRebuiltTotals);
constexpr std::size_t kZeroedTotalCount = 10;
using RebuiltTotals = std::array<double, kRebuiltTotalCount>;

RebuiltTotals TotalsOf(const ArticleRecord& a)
{
    RebuiltTotals t;
    for (std::size_t i = 0; i < kRebuiltTotalCount; ++i) t[i] = a.*kRebuiltTotals[i];
    return t;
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

    // Zeroing. The totals as stored are kept to rewrite only the articles
    // whose totals change.
    std::vector<std::string> codes;
    std::vector<ArticleRecord> articles;
    std::vector<RebuiltTotals> stored;
    VmxBOF(HandleMa, 0);
    {
        ArticleRecord a;
        std::string key, key2, primaryKey;
        VmxStatus s;
        while ((s = VmxGet(HandleMa, 0, VmxOp::Next, key, key2, primaryKey, a)) == VmxStat::Ok) {
            stored.push_back(TotalsOf(a));
            for (std::size_t i = 0; i < kZeroedTotalCount; ++i) a.*kRebuiltTotals[i] = 0;
            RecomputeStockTotals(a);
            codes.push_back(primaryKey);
            articles.push_back(a);
        }
        ArchiveStatus = s;
        if (s != VmxStat::NotFound) return failed(ArchiveOp::Read, ArticleRecord::kArchiveNumber, kRebuildReadAt);
    }
    const RebuildArticleIndex index(codes);

    // Movements, each by the effect of its type, summed by article and type
    // in one flat table; the types that move nothing are passed over.
    std::vector<RebuildTypeSum> sums(articles.size() * kMovingTypeCount);
    std::vector<std::uint8_t> typesSeen(articles.size(), 0);
    static_assert(kMovingTypeCount <= 8, "one bit a type");
    int count = 0;
    // Each movement read where it lies, in the four fields the totals take
    // (its whole layout still checked), not decoded into a record.
    // The fields are named by the movement's members, their numbers found
    // once; an archive whose layout is not the movement's is refused.
    const std::vector<VmxField>* movementLayout = VmxLayoutOf(HandleMm);
    if (!movementLayout) {
        ArchiveStatus = VmxStat::BadHandle;
        return failed(ArchiveOp::Read, StockMovementRecord::kArchiveNumber, kRebuildReadAt);
    }
    if (!VmxLayoutHolds<StockMovementRecord>(*movementLayout)) {
        ArchiveStatus = VmxStat::LayoutMismatch;
        return failed(ArchiveOp::Read, StockMovementRecord::kArchiveNumber, kRebuildReadAt);
    }
    const int movementType = VmxFieldNumber(&StockMovementRecord::MovementType);
    const int movementArticle = VmxFieldNumber(&StockMovementRecord::ArticleCode);
    const int movementQuantity = VmxFieldNumber(&StockMovementRecord::Quantity);
    const int movementValue = VmxFieldNumber(&StockMovementRecord::Value);
    VmxStoredFields movement(*movementLayout);
    bool damaged = false;
    ArchiveStatus = VmxScan(HandleMm, [&](std::string_view bytes) {
        if (!movement.LocateWhole(bytes)) {
            damaged = true;
            return false;
        }
        ++count;
        if (progress) progress(count);
        const std::string_view code = movement.Text(movementArticle);
        const int at = index.Find(code);
        if (at < 0) {
            result.missing.push_back(QString::fromUtf8(code.data(), qsizetype(code.size())));
            return true;
        }
        const int type = MovingTypeIndex(movement.Text(movementType));
        if (type < 0) return true;
        RebuildTypeSum& sum = sums[std::size_t(at) * kMovingTypeCount + std::size_t(type)];
        sum.quantity += Currency::FromDouble(movement.Number(movementQuantity));
        sum.value += Currency::FromDouble(movement.Number(movementValue));
        typesSeen[std::size_t(at)] |= std::uint8_t(1u << type);
        return true;
    });
    if (ArchiveStatus == VmxStat::Ok && damaged) ArchiveStatus = VmxStat::LayoutMismatch;
    if (ArchiveStatus != VmxStat::Ok)
        return failed(ArchiveOp::Read, StockMovementRecord::kArchiveNumber, kRebuildReadAt);
    result.movementsRead = count;
    for (std::size_t at = 0; at < articles.size(); ++at) {
        for (int type = 0; type < kMovingTypeCount; ++type) {
            if (!(typesSeen[at] & (1u << type))) continue;
            const RebuildTypeSum& sum = sums[at * kMovingTypeCount + std::size_t(type)];
            ApplyMovementTotals(articles[at], MovingTypeAt(type), sum.quantity.ToDouble(), sum.value.ToDouble());
        }
    }

    // Pending order confirmations and supplier orders.
    ArchiveStatus = RebuildScanRecords<DocumentRecord>(HandleXx, [&](const DocumentRecord& d) {
        ++count;
        ++result.documentsRead;
        if (progress) progress(count);
        if (!d.NumberSlot2.empty() && d.NumberSlot4.empty() && d.NumberSlot6.empty())
            AddRebuildPendingLines(d, &ArticleRecord::CommittedQuantity, index, articles, result.missing);
        if (!d.NumberSlot10.empty() && d.NumberSlot11.empty())
            AddRebuildPendingLines(d, &ArticleRecord::OrderedQuantity, index, articles, result.missing);
    });
    if (ArchiveStatus != VmxStat::Ok)
        return failed(ArchiveOp::Read, DocumentRecord::kArchiveNumber, kRebuildReadAt);

    for (std::size_t at = 0; at < articles.size(); ++at) {
        ArticleRecord& article = articles[at];
        RecomputeStockTotals(article);
        if (TotalsOf(article) == stored[at]) continue;  // already in line with the movements
        ArchiveStatus = VmxPut(HandleMa, codes[at], article, VmxMode::Replace);
        if (ArchiveStatus != VmxStat::Ok)
            return failed(ArchiveOp::Write, ArticleRecord::kArchiveNumber, kRebuildWriteAt);
    }
    ArchiveStatus = group.Commit();
    if (ArchiveStatus != VmxStat::Ok) return failed(ArchiveOp::Write, ArticleRecord::kArchiveNumber, kRebuildGroupAt);
    result.written = true;
    return result;
}
