#include "labels/LabelCellLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

double AlignedStart(double start, double room, double size, PrintAlign align)
{
    if (align == PrintAlign::Right) return start + room - size;
    if (align == PrintAlign::Center) return start + (room - size) / 2;
    return start;
}

double AlignedTop(double top, double room, double size, CellAlignment::Vertical v)
{
    if (v == CellAlignment::Vertical::Bottom) return top + room - size;
    if (v == CellAlignment::Vertical::Middle) return top + (room - size) / 2;
    return top;
}

namespace label_cell {
namespace {

constexpr double kTolerance = 1e-9;

// The block of lines (its widest line by the lines' count) placed in `area`
// by `a`.
QRectF PlaceBlock(const QRectF& area, const QSizeF& block, const CellAlignment& a)
{
    return QRectF(AlignedStart(area.left(), area.width(), block.width(), a.horizontal),
                  AlignedTop(area.top(), area.height(), block.height(), a.vertical), block.width(), block.height());
}

std::vector<QRectF> LineBoxes(const QRectF& area, const QRectF& block, size_t count, double lineHeight)
{
    std::vector<QRectF> lines;
    lines.reserve(count);
    for (size_t i = 0; i < count; ++i)
        lines.emplace_back(area.left(), block.top() + double(i) * lineHeight, area.width(), lineHeight);
    return lines;
}

LabelCellLayout LayOutWholeBlock(const LabelCellContent& c)
{
    LabelCellLayout out;
    const CellAlignment textAlign = CellAlignmentOf(c.textAlignment);
    const double widest =
        c.lineWidths.empty() ? 0.0 : *std::max_element(c.lineWidths.begin(), c.lineWidths.end());
    const QSizeF block(std::min(widest, c.room.width()), c.lineHeight * double(c.lineWidths.size()));
    const QRectF ideal = PlaceBlock(c.room, block, textAlign);

    if (c.barcode.isEmpty()) {
        out.lines = LineBoxes(c.room, ideal, c.lineWidths.size(), c.lineHeight);
        return out;
    }
    const CellAlignment barAlign = CellAlignmentOf(c.barcodeAlignment);
    out.barcode = PlaceBlock(c.room, c.barcode, barAlign);
    if (c.barcode.width() > c.room.width() + kTolerance || c.barcode.height() > c.room.height() + kTolerance) {
        out.fits = false;
        return out;
    }
    if (c.lineWidths.empty()) return out;

    const QRectF& bar = out.barcode;
    const QRectF& room = c.room;
    const QRectF rooms[4] = {
        QRectF(room.left(), room.top(), room.width(), bar.top() - kLabelBarcodeGapMm - room.top()),
        QRectF(room.left(), bar.bottom() + kLabelBarcodeGapMm, room.width(),
               room.bottom() - bar.bottom() - kLabelBarcodeGapMm),
        QRectF(room.left(), room.top(), bar.left() - kLabelBarcodeGapMm - room.left(), room.height()),
        QRectF(bar.right() + kLabelBarcodeGapMm, room.top(), room.right() - bar.right() - kLabelBarcodeGapMm,
               room.height()),
    };
    double nearest = std::numeric_limits<double>::infinity();
    const QRectF* chosen = nullptr;
    QRectF chosenBlock;
    for (const QRectF& area : rooms) {
        if (area.width() + kTolerance < block.width() || area.height() + kTolerance < block.height()) continue;
        const QRectF placed = PlaceBlock(area, block, textAlign);
        const double distance = std::abs(placed.left() - ideal.left()) + std::abs(placed.top() - ideal.top());
        if (distance < nearest - kTolerance) {
            nearest = distance;
            chosen = &area;
            chosenBlock = placed;
        }
    }
    if (!chosen) {
        out.fits = false;
        return out;
    }
    out.lines = LineBoxes(*chosen, chosenBlock, c.lineWidths.size(), c.lineHeight);
    return out;
}

}  // namespace
}  // namespace label_cell

LabelCellLayout LayOutLabelCell(const LabelCellContent& c)
{
    using namespace label_cell;
    const LabelCellLayout whole = LayOutWholeBlock(c);
    if (whole.fits || c.barcode.isEmpty() || c.lineWidths.empty()) return whole;
    // Empty lines at either end of the block print nothing: without them
    // the text may find room beside the barcode.
    size_t first = 0, last = c.lineWidths.size();
    while (first < last && c.lineWidths[first] <= 0) ++first;
    while (last > first && c.lineWidths[last - 1] <= 0) --last;
    if (first == 0 && last == c.lineWidths.size()) return whole;
    LabelCellContent printed = c;
    printed.lineWidths.assign(c.lineWidths.begin() + std::ptrdiff_t(first),
                              c.lineWidths.begin() + std::ptrdiff_t(last));
    const LabelCellLayout trimmed = LayOutWholeBlock(printed);
    if (!trimmed.fits) return whole;
    LabelCellLayout out = trimmed;
    out.lines.assign(c.lineWidths.size(), QRectF());
    std::copy(trimmed.lines.begin(), trimmed.lines.end(), out.lines.begin() + std::ptrdiff_t(first));
    return out;
}
