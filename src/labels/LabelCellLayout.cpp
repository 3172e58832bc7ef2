#include "labels/LabelCellLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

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

// The lines of the text in a room `width` wide; with `trim`, the empty lines
// at either end are left out (`first` of them at the start, of `count` in
// all).
struct RoomLines {
    std::vector<double> widths;
    size_t first = 0;
    size_t count = 0;
};

RoomLines LinesIn(const LabelCellContent& c, double width, bool trim)
{
    RoomLines l;
    l.widths = c.wrap ? c.wrap(width) : c.lineWidths;
    l.count = l.widths.size();
    if (!trim) return l;
    size_t last = l.widths.size();
    while (l.first < last && l.widths[l.first] <= 0) ++l.first;
    while (last > l.first && l.widths[last - 1] <= 0) --last;
    l.widths.erase(l.widths.begin() + std::ptrdiff_t(last), l.widths.end());
    l.widths.erase(l.widths.begin(), l.widths.begin() + std::ptrdiff_t(l.first));
    return l;
}

// The block of `l` in a room `width` wide: a line wider than the room (one
// that cannot be wrapped) is clipped at the room's edge.
QSizeF BlockOf(const RoomLines& l, double width, double lineHeight)
{
    const double widest = l.widths.empty() ? 0.0 : *std::max_element(l.widths.begin(), l.widths.end());
    return QSizeF(std::min(widest, width), lineHeight * double(l.widths.size()));
}

// The box of each line of `l` in `area`, the block placed at `block`; null
// for the lines left out.
std::vector<QRectF> LineBoxes(const QRectF& area, const QRectF& block, const RoomLines& l, double lineHeight)
{
    std::vector<QRectF> lines(l.count);
    for (size_t i = 0; i < l.widths.size(); ++i)
        lines[l.first + i] = QRectF(area.left(), block.top() + double(i) * lineHeight, area.width(), lineHeight);
    return lines;
}

LabelCellLayout LayOutBlock(const LabelCellContent& c, bool trim, bool wrapMore)
{
    LabelCellLayout out;
    const CellAlignment textAlign = CellAlignmentOf(c.textAlignment);
    const QRectF& room = c.room;
    const RoomLines whole = LinesIn(c, room.width(), trim);
    const QSizeF block = BlockOf(whole, room.width(), c.lineHeight);
    const QRectF ideal = PlaceBlock(room, block, textAlign);
    out.textWidth = room.width();

    if (c.barcode.isEmpty()) {
        out.lines = LineBoxes(room, ideal, whole, c.lineHeight);
        out.fits = whole.count == 0 || (room.width() > 0 && block.height() <= room.height() + kTolerance);
        return out;
    }
    const CellAlignment barAlign = CellAlignmentOf(c.barcodeAlignment);
    out.barcode = PlaceBlock(room, c.barcode, barAlign);
    if (c.barcode.width() > room.width() + kTolerance || c.barcode.height() > room.height() + kTolerance) {
        out.fits = false;
        return out;
    }
    if (whole.count == 0) return out;

    const QRectF& bar = out.barcode;
    const QRectF rooms[4] = {
        QRectF(room.left(), room.top(), room.width(), bar.top() - kLabelBarcodeGapMm - room.top()),
        QRectF(room.left(), bar.bottom() + kLabelBarcodeGapMm, room.width(),
               room.bottom() - bar.bottom() - kLabelBarcodeGapMm),
        QRectF(room.left(), room.top(), bar.left() - kLabelBarcodeGapMm - room.left(), room.height()),
        QRectF(bar.right() + kLabelBarcodeGapMm, room.top(), room.right() - bar.right() - kLabelBarcodeGapMm,
               room.height()),
    };
    // Without `wrapMore`, only the rooms where the text takes no more lines
    // than across the whole label.
    double nearest = std::numeric_limits<double>::infinity();
    for (const QRectF& area : rooms) {
        if (area.width() <= 0 || area.height() <= 0) continue;
        const RoomLines lines = area.width() == room.width() ? whole : LinesIn(c, area.width(), trim);
        if (!wrapMore && lines.count > whole.count) continue;
        const QSizeF inArea = BlockOf(lines, room.width(), c.lineHeight);
        if (area.width() + kTolerance < inArea.width() || area.height() + kTolerance < inArea.height()) continue;
        const QRectF placed = PlaceBlock(area, inArea, textAlign);
        const double distance = std::abs(placed.left() - ideal.left()) + std::abs(placed.top() - ideal.top());
        if (distance < nearest - kTolerance) {
            nearest = distance;
            out.lines = LineBoxes(area, placed, lines, c.lineHeight);
            out.textWidth = area.width();
        }
    }
    out.fits = nearest < std::numeric_limits<double>::infinity();
    if (!out.fits) out.lines.clear();
    return out;
}

}  // namespace
}  // namespace label_cell

LabelCellLayout LayOutLabelCell(const LabelCellContent& c)
{
    using namespace label_cell;
    // Empty lines at either end of the block print nothing: without them
    // the text may find room beside the barcode, or in a low label. Both
    // come before a room where the text must wrap more.
    const LabelCellLayout whole = LayOutBlock(c, false, false);
    if (whole.fits) return whole;
    for (const auto& [trim, wrapMore] : {std::pair{true, false}, std::pair{false, true}, std::pair{true, true}}) {
        const LabelCellLayout layout = LayOutBlock(c, trim, wrapMore);
        if (layout.fits) return layout;
    }
    return whole;
}

QStringList WrapLabelLines(const QStringList& lines, double width, const std::function<double(const QString&)>& measure)
{
    if (width <= 0) return lines;
    constexpr double kTolerance = 1e-9;
    const auto fits = [&](const QString& text) { return measure(text) <= width + kTolerance; };
    const auto blank = [](QChar ch) { return ch == QLatin1Char(' '); };
    QStringList out;
    for (const QString& line : lines) {
        QString rest = line;
        for (bool first = true;; first = false) {
            if (!first) {
                qsizetype from = 0;
                while (from < rest.size() && blank(rest.at(from))) ++from;
                rest.remove(0, from);
                if (rest.isEmpty()) break;
            }
            if (fits(rest)) {
                out << rest;
                break;
            }
            // The longest start of the line that fits, one character at
            // least (a character and its surrogate kept together).
            qsizetype fit = rest.at(0).isHighSurrogate() ? 2 : 1;
            while (fit < rest.size()) {
                const qsizetype next = fit + (rest.at(fit).isHighSurrogate() ? 2 : 1);
                if (next > rest.size() || !fits(rest.left(next))) break;
                fit = next;
            }
            if (fit >= rest.size()) {
                out << rest;
                break;
            }
            // At the last blank that ends a word within it; a word alone
            // wider than the room is broken where the room ends.
            qsizetype cut = fit;
            for (qsizetype i = fit; i > 0; --i)
                if (blank(rest.at(i)) && !blank(rest.at(i - 1))) {
                    cut = i;
                    break;
                }
            out << rest.left(cut);
            rest.remove(0, cut);
        }
    }
    return out;
}
