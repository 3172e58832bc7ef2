#include "layouts/GraphicLayoutEditing.h"

#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "common/RunState.h"
#include "isam/vmx.h"
#include "isam/vmx_record.h"

#include <QRegularExpression>
#include <cmath>

namespace graphic_layout_editing {
namespace {

constexpr int kHeaderWritePosition = 3101;
constexpr int kElementWritePosition = 3102;

std::string ElementKey(const std::string& name, int n)
{
    return name + QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')).toStdString();
}

std::string ColumnKey(const std::string& name, int j)
{
    return name + QStringLiteral("%1").arg(j, 2, 10, QLatin1Char('0')).toStdString();
}

// The three archives open for the time of one operation.
class OpenLayoutArchives {
public:
    OpenLayoutArchives() { OpenModulo2(); }
    ~OpenLayoutArchives() { CloseModulo2(); }
    OpenLayoutArchives(const OpenLayoutArchives&) = delete;
    OpenLayoutArchives& operator=(const OpenLayoutArchives&) = delete;
    bool ok() const { return HandleModulo2 != 0 && HandleModulo2c != 0 && HandleModulo2r != 0; }
};

bool Finite(double v) { return std::isfinite(v); }

bool FiniteColour(double v) { return std::isfinite(v) && v >= 0 && v <= 16777215.0; }

// Deletes every element and column key of the name (inside the caller's group).
VmxStatus DeleteElementsAndColumns(const std::string& name)
{
    for (int n = 1; n <= kGraphicElementSlots; ++n) {
        const VmxStatus s = VmxDelete(HandleModulo2c, ElementKey(name, n));
        if (s != VmxStat::Ok && s != VmxStat::NotFound)
            return s;
    }
    for (int j = 1; j <= kGraphicColumnSlots; ++j) {
        const VmxStatus s = VmxDelete(HandleModulo2r, ColumnKey(name, j));
        if (s != VmxStat::Ok && s != VmxStat::NotFound)
            return s;
    }
    return VmxStat::Ok;
}

}  // namespace
}  // namespace graphic_layout_editing

using namespace graphic_layout_editing;

GraphicLayoutDraft::GraphicLayoutDraft()
    : Elements(size_t(kGraphicElementSlots + 1)), Columns(size_t(kGraphicColumnSlots + 1))
{
}

QString GraphicLayoutKeyName(const QString& typed)
{
    return typed.left(GraphicLayoutRecord::kMaxKeyLength).trimmed();
}

std::vector<QString> GraphicLayoutNames()
{
    std::vector<QString> names;
    OpenLayoutArchives archives;
    if (HandleModulo2 == 0)
        return names;
    VmxBOF(HandleModulo2, 0);
    for (;;) {
        std::string key, key2, primaryKey;
        GraphicLayoutRecord header;
        const VmxStatus s = VmxGet(HandleModulo2, 0, VmxOp::Next, key, key2, primaryKey, header);
        if (s != VmxStat::Ok)
            break;  // the end (1), or a failure that would repeat
        names.push_back(QString::fromStdString(primaryKey));
    }
    return names;
}

bool GraphicLayoutExists(const QString& name)
{
    const std::string key = GraphicLayoutKeyName(name).toStdString();
    if (key.empty())
        return false;
    OpenLayoutArchives archives;
    std::string k = key, k2, pk;
    GraphicLayoutRecord header;
    return HandleModulo2 != 0 && VmxGet(HandleModulo2, 0, VmxOp::Find, k, k2, pk, header) == VmxStat::Ok;
}

bool ReadGraphicLayoutDraft(const QString& name, GraphicLayoutDraft& draft)
{
    const std::string base = GraphicLayoutKeyName(name).toStdString();
    if (base.empty())
        return false;
    OpenLayoutArchives archives;
    if (HandleModulo2 == 0)
        return false;
    GraphicLayoutDraft loaded;
    {
        std::string k = base, k2, pk;
        if (VmxGet(HandleModulo2, 0, VmxOp::Find, k, k2, pk, loaded.Header) != VmxStat::Ok)
            return false;
    }
    for (int n = 1; n <= kGraphicElementSlots && HandleModulo2c != 0; ++n) {
        std::string k = ElementKey(base, n), k2, pk;
        GraphicLayoutFieldRecord e;
        if (VmxGet(HandleModulo2c, 0, VmxOp::Find, k, k2, pk, e) != VmxStat::Ok)
            continue;
        if (e.FieldElementType == 1 && e.FieldHeight == 0)
            e.FieldHeight = GraphicBoxHeightForFontSize(QString::fromStdString(e.FieldFontSize));
        loaded.Elements[size_t(n)] = std::move(e);
    }
    for (int j = 1; j <= kGraphicColumnSlots && HandleModulo2r != 0; ++j) {
        std::string k = ColumnKey(base, j), k2, pk;
        GraphicLayoutColumnRecord c;
        if (VmxGet(HandleModulo2r, 0, VmxOp::Find, k, k2, pk, c) == VmxStat::Ok)
            loaded.Columns[size_t(j)] = std::move(c);
    }
    draft = std::move(loaded);
    return true;
}

QString GraphicLayoutDraftRefusal(const GraphicLayoutDraft& draft)
{
    const GraphicLayoutRecord& h = draft.Header;
    if (h.BodyRowsPerPage < 1)
        return QStringLiteral("Il numero di righe centrali deve essere almeno 1");
    if (h.BodyColumnCount < 1 || h.BodyColumnCount > kGraphicColumnSlots)
        return QStringLiteral("Il numero di colonne deve essere compreso tra 1 e 30");
    if (!Finite(h.BodyX) || !Finite(h.BodyY) || std::fabs(h.BodyX) > 100 || std::fabs(h.BodyY) > 100)
        return QStringLiteral("La posizione delle righe centrali non è valida");
    if (!FiniteColour(h.BodyBorderColor))
        return QStringLiteral("Il colore del bordo delle righe centrali non è valido");
    for (int n = 1; n <= kGraphicElementSlots; ++n) {
        const auto& slot = draft.Elements[size_t(n)];
        if (!slot)
            continue;
        const GraphicLayoutFieldRecord& e = *slot;
        for (double v : {e.FieldX, e.FieldY, e.FieldWidth, e.FieldHeight, e.LineX1, e.LineX2, e.LineY1, e.LineY2,
                         e.LineWidth})
            if (!Finite(v) || std::fabs(v) > 100)
                return QStringLiteral("Il campo %1 ha una posizione o una misura non valida").arg(n);
        for (double v : {e.FieldFontColor, e.FieldBorderColor, e.FieldBackColor, e.LineColor})
            if (!FiniteColour(v))
                return QStringLiteral("Il campo %1 ha un colore non valido").arg(n);
    }
    for (int j = 1; j <= h.BodyColumnCount; ++j) {
        const GraphicLayoutColumnRecord& c = draft.Columns[size_t(j)];
        if (!Finite(c.ColumnWidth) || c.ColumnWidth > 100)
            return QStringLiteral("La colonna %1 ha una larghezza non valida").arg(j);
        if (!FiniteColour(c.ColumnFontColor) || !FiniteColour(c.ColumnBackColor))
            return QStringLiteral("La colonna %1 ha un colore non valido").arg(j);
    }
    return {};
}

GraphicLayoutWriteResult SaveGraphicLayoutDraft(const QString& name, const GraphicLayoutDraft& draft)
{
    GraphicLayoutWriteResult result;
    const std::string base = GraphicLayoutKeyName(name).toStdString();
    if (base.empty()) {
        result.refusal = QStringLiteral("Non è stato inserito il nome del modulo");
        return result;
    }
    result.refusal = GraphicLayoutDraftRefusal(draft);
    if (!result.refusal.isEmpty())
        return result;

    OpenLayoutArchives archives;
    if (!archives.ok()) {
        result.status = ArchiveStatus != 0 ? ArchiveStatus : VmxStat::FileMissing;
        return result;
    }
    VmxGroup group({HandleModulo2, HandleModulo2c, HandleModulo2r});
    int archive = GraphicLayoutRecord::kArchiveNumber;
    int position = kHeaderWritePosition;
    VmxStatus s = group.Status();
    if (s == VmxStat::Ok)
        s = VmxPut(HandleModulo2, base, draft.Header, VmxMode::Store);
    if (s == VmxStat::Ok) {
        archive = GraphicLayoutFieldRecord::kArchiveNumber;
        position = kElementWritePosition;
        s = DeleteElementsAndColumns(base);
    }
    int k = 0;
    for (int n = 1; s == VmxStat::Ok && n <= kGraphicElementSlots; ++n) {
        const auto& slot = draft.Elements[size_t(n)];
        if (!slot)
            continue;
        GraphicLayoutFieldRecord e = *slot;
        e.ElementNumber = std::int16_t(++k);
        s = VmxPut(HandleModulo2c, ElementKey(base, k), e, VmxMode::Insert);
    }
    for (int j = 1; s == VmxStat::Ok && j <= draft.Header.BodyColumnCount; ++j) {
        archive = GraphicLayoutColumnRecord::kArchiveNumber;
        GraphicLayoutColumnRecord c = draft.Columns[size_t(j)];
        c.ColumnNumber = 0;
        c.ColumnWidth = ClampGraphicColumnWidth(c.ColumnWidth);
        s = VmxPut(HandleModulo2r, ColumnKey(base, j), c, VmxMode::Insert);
    }
    if (s == VmxStat::Ok)
        s = group.Commit();
    if (s != VmxStat::Ok) {
        group.Rollback();
        ArchiveStatus = s;
        ReportArchiveError(ArchiveOp::Write, archive, position);
        ArchiveStatus = 0;
        result.status = s;
        return result;
    }
    result.written = true;
    return result;
}

GraphicLayoutWriteResult DeleteGraphicLayout(const QString& name)
{
    GraphicLayoutWriteResult result;
    const std::string base = GraphicLayoutKeyName(name).toStdString();
    if (base.empty())
        return result;
    OpenLayoutArchives archives;
    if (!archives.ok()) {
        result.status = ArchiveStatus != 0 ? ArchiveStatus : VmxStat::FileMissing;
        return result;
    }
    VmxGroup group({HandleModulo2, HandleModulo2c, HandleModulo2r});
    VmxStatus s = group.Status();
    if (s == VmxStat::Ok) {
        s = VmxDelete(HandleModulo2, base);
        if (s == VmxStat::NotFound)
            s = VmxStat::Ok;
    }
    if (s == VmxStat::Ok)
        s = DeleteElementsAndColumns(base);
    if (s == VmxStat::Ok)
        s = group.Commit();
    if (s != VmxStat::Ok) {
        group.Rollback();
        ArchiveStatus = s;
        ReportArchiveError(ArchiveOp::Delete, GraphicLayoutRecord::kArchiveNumber, kHeaderWritePosition);
        ArchiveStatus = 0;
        result.status = s;
        return result;
    }
    result.written = true;
    return result;
}

GraphicLayoutTables GraphicLayoutDraftTables(const GraphicLayoutDraft& draft)
{
    GraphicLayoutTables t;
    t.Header = draft.Header;
    int k = 0;
    for (int n = 1; n <= kGraphicElementSlots; ++n) {
        const auto& slot = draft.Elements[size_t(n)];
        if (!slot)
            continue;
        GraphicLayoutFieldRecord e = *slot;
        e.ElementNumber = std::int16_t(++k);
        t.Fields.push_back(std::move(e));
    }
    t.FieldCount = int(t.Fields.size());
    for (int j = 1; j <= kGraphicColumnSlots; ++j)
        t.Columns[size_t(j)] = draft.Columns[size_t(j)];
    return t;
}

double TwipsToCm(double twips)
{
    const double cm = std::round(twips / kTwipsPerCm * 10000.0) / 10000.0;
    return std::floor(cm * 10.0 + 0.5) / 10.0;
}

double GraphicBoxHeightForFontSize(const QString& fontSize)
{
    const double points = GraphicNumberOf(fontSize);
    if (points <= 9)
        return 0.4;
    if (points <= 12)
        return 0.5;
    if (points <= 15)
        return 0.6;
    return 0.8;
}

double GraphicBodyColumnWidth(double bodyX, double bodyY, int columns)
{
    if (columns < 1)
        columns = 1;
    double w = (20.8 - bodyX) / columns;
    if (bodyY != 0)
        w -= 1.0 / bodyY;
    w = std::floor(10.0 * w + 0.5) / 10.0;
    return ClampGraphicColumnWidth(w);
}

double ClampGraphicColumnWidth(double width)
{
    if (!std::isfinite(width) || width < kGraphicMinimumColumnWidth)
        return kGraphicMinimumColumnWidth;
    return width;
}

QString GraphicCatalogueLine(int code, const QString& caption, int width)
{
    const QString bracketed = QStringLiteral("(%1)").arg(width, 2, 10, QLatin1Char('0'));
    const QString gap = bracketed.size() == 5 ? QStringLiteral("  ") : QStringLiteral("   ");
    return caption.trimmed().leftJustified(48, QLatin1Char(' ')) + bracketed + gap +
           QStringLiteral("[%1]").arg(code, 3, 10, QLatin1Char('0'));
}

QString GraphicCmText(double cm)
{
    return QString::number(cm, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
}

double GraphicNumberOf(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^\\s*-?\\d*([.,]\\d*)?\\s*$"));
    if (!number.match(text).hasMatch())
        return 0;
    bool ok = false;
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    const double v = t.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}
