/*
 * Keeps a sheet as an ordered, sparse map from (row, column), both counted from 1, to cells, with
 * separate maps for the row heights and column widths that were set. Edits create cells on demand
 * and drop those left with neither contents nor format; reads treat a missing cell as empty.
 * Sorting, inserting and deleting rebuild positions in these maps. Formulas are stored as text and
 * computed again at each read: the parser asks the sheet for the cells it meets, and the sheet
 * starts another parser for a formula there. One context, shared by these nested calls, holds
 * values already found, detects cycles and limits depth.
 */
#include "platform/SheetData.h"

#include <QFontMetrics>
#include <QHash>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <pthread.h>
#include <set>
#include <vector>

bool SheetCellFormat::operator==(const SheetCellFormat& o) const
{
    // A border colour counts even on a side without a line, so two formats that look alike may
    // compare unequal.
    if (numberFormat != o.numberFormat || font != o.font || fill != o.fill || hAlign != o.hAlign
        || vAlign != o.vAlign || wrap != o.wrap || orientation != o.orientation)
        return false;
    for (int i = 0; i < 4; ++i)
        if (border[i] != o.border[i] || borderColor[i] != o.borderColor[i])
            return false;
    return true;
}

SheetData::SheetData()
    : defaultFont(QStringLiteral("Arial"), 10)
{
}

// ---------------------------------------------------------------------------
// Cells

SheetCell& SheetData::Touch(int row, int col)
{
    // Creates an empty cell when there is none, so a caller that may leave it empty has to call
    // Prune afterwards.
    return cells_[{row, col}];
}

void SheetData::Prune(int row, int col)
{
    // A cell that is empty but formatted stays. When the cell is erased, a reference obtained from
    // Touch dangles, so this comes last in an edit.
    auto it = cells_.find({row, col});
    if (it != cells_.end() && it->second.kind == SheetCell::Empty && it->second.format.IsDefault())
        cells_.erase(it);
}

namespace {
// Blocks larger than this are cut to the used part of the sheet, so that a
// format given to the whole sheet does not create millions of cells.
constexpr long long LargeBlock = 200000;
}

// Applies `f` to the cells of a block, creating those missing and dropping the ones that end up
// with nothing in them.
template <typename F>
void SheetData::ForEachInRange(const SheetRange& range, F f)
{
    if (!range.IsValid())
        return;
    SheetRange r = range;
    r.lastRow = std::min(r.lastRow, MaxRows);
    r.lastCol = std::min(r.lastCol, MaxCols);
    if (!r.IsValid())
        return;
    // The product is taken in 64 bits because a whole-sheet range could overflow int. A block of
    // 16,384 rows by 20 columns is 327,680 cells, over the limit, so with contents down to row 50
    // it stops there. The inner maximum keeps at least the first row and column when the block
    // starts past the used part.
    if (static_cast<long long>(r.Rows()) * r.Cols() > LargeBlock) {
        r.lastRow = std::min(r.lastRow, std::max(LastRow(), r.firstRow));
        r.lastCol = std::min(r.lastCol, std::max(LastCol(), r.firstCol));
    }
    for (int row = r.firstRow; row <= r.lastRow; ++row)
        for (int col = r.firstCol; col <= r.lastCol; ++col) {
            // Setting a default value on a missing cell creates it and removes it again, so
            // clearing formats leaves no empty entries.
            f(Touch(row, col));
            Prune(row, col);
        }
}

// An empty text empties the cell but keeps its format. Positions outside the sheet are ignored, as
// in the other setters.
void SheetData::SetText(int row, int col, const QString& text)
{
    if (!Inside(row, col))
        return;
    SheetCell& cell = Touch(row, col);
    cell.kind = text.isEmpty() ? SheetCell::Empty : SheetCell::Text;
    cell.text = text;
    cell.number = 0;
    cell.formula.clear();
    Prune(row, col);
}

// The fields of the other kinds are cleared so that a cell holds one kind of content. A number
// cell is not empty, so no Prune is needed.
void SheetData::SetNumber(int row, int col, double value)
{
    if (!Inside(row, col))
        return;
    SheetCell& cell = Touch(row, col);
    cell.kind = SheetCell::Number;
    cell.number = value;
    cell.text.clear();
    cell.formula.clear();
}

void SheetData::SetFormula(int row, int col, const QString& formula)
{
    if (!Inside(row, col))
        return;
    // Stored without its equals sign, which Entry puts back. Just one sign is removed, and a
    // formula with nothing after it empties the cell.
    QString f = formula.trimmed();
    if (f.startsWith(QLatin1Char('=')))
        f.remove(0, 1);
    if (f.isEmpty()) {
        SetText(row, col, QString());
        return;
    }
    SheetCell& cell = Touch(row, col);
    cell.kind = SheetCell::Formula;
    cell.formula = f;
    cell.text.clear();
    cell.number = 0;
}

void SheetData::SetEntry(int row, int col, const QString& entry)
{
    // The equals sign has to be the very first character, since nothing is trimmed here. A lone
    // "=" does not count as a formula and goes on to the tests below.
    if (entry.startsWith(QLatin1Char('=')) && entry.size() > 1) {
        SetFormula(row, col, entry);
        return;
    }
    double value = 0;
    if (ParseItalianNumber(entry, value)) {
        SetNumber(row, col, value);
        return;
    }
    SetText(row, col, entry);
}

void SheetData::ClearContents(const SheetRange& range)
{
    if (!range.IsValid())
        return;
    // Walks the stored cells rather than the positions of the range, so clearing a huge range
    // costs no more than the cells that exist. Formats survive; erase already returns the next
    // cell, hence the continue.
    for (auto it = cells_.begin(); it != cells_.end();) {
        if (range.Contains(it->first.first, it->first.second)) {
            it->second.kind = SheetCell::Empty;
            it->second.text.clear();
            it->second.formula.clear();
            it->second.number = 0;
            if (it->second.format.IsDefault()) {
                it = cells_.erase(it);
                continue;
            }
        }
        ++it;
    }
}

// Contents, formats and sizes go; the sheet name and the default font stay.
void SheetData::ClearAll()
{
    cells_.clear();
    rowHeights_.clear();
    colWidths_.clear();
    defaultRowHeight_ = DefaultRowHeight;
    defaultColWidth_ = DefaultColWidth;
}

const SheetCell* SheetData::Cell(int row, int col) const
{
    // The pointer leads into the map and is valid until that cell is erased or the map replaced.
    auto it = cells_.find({row, col});
    return it == cells_.end() ? nullptr : &it->second;
}

SheetCell::Kind SheetData::KindAt(int row, int col) const
{
    const SheetCell* cell = Cell(row, col);
    return cell ? cell->kind : SheetCell::Empty;
}

QString SheetData::Text(int row, int col) const
{
    const SheetCell* cell = Cell(row, col);
    if (!cell)
        return QString();
    switch (cell->kind) {
    case SheetCell::Empty: return QString();
    case SheetCell::Text: return cell->text;
    case SheetCell::Number: return FormatSheetNumber(cell->number, cell->format.numberFormat);
    // Computed at each call. Whatever makes the evaluation fail, from a syntax error to a cycle,
    // shows as the same error text.
    case SheetCell::Formula: {
        double value = 0;
        if (!EvaluateCell(row, col, value))
            return QStringLiteral("#VALORE!");
        return FormatSheetNumber(value, cell->format.numberFormat);
    }
    }
    return QString();
}

QString SheetData::Entry(int row, int col) const
{
    const SheetCell* cell = Cell(row, col);
    if (!cell)
        return QString();
    switch (cell->kind) {
    case SheetCell::Empty: return QString();
    case SheetCell::Text: return cell->text;
    // The empty code stands for the general format, so the cell's own number format does not
    // affect what is edited.
    case SheetCell::Number: return FormatSheetNumber(cell->number, QString());
    case SheetCell::Formula: return QLatin1Char('=') + cell->formula;
    }
    return QString();
}

QString SheetData::Formula(int row, int col) const
{
    const SheetCell* cell = Cell(row, col);
    return cell && cell->kind == SheetCell::Formula ? cell->formula : QString();
}

bool SheetData::NumberAt(int row, int col, double& value) const
{
    return EvaluateCell(row, col, value);
}

// Cells that hold just a format do not count. An empty sheet gives 0, which makes loops from row 1
// do nothing.
int SheetData::LastRow() const
{
    int last = 0;
    for (const auto& [key, cell] : cells_)
        if (cell.kind != SheetCell::Empty)
            last = std::max(last, key.first);
    return last;
}

int SheetData::LastCol() const
{
    int last = 0;
    for (const auto& [key, cell] : cells_)
        if (cell.kind != SheetCell::Empty)
            last = std::max(last, key.second);
    return last;
}

// ---------------------------------------------------------------------------
// Formats

void SheetData::SetNumberFormat(const SheetRange& range, const QString& code)
{
    // The general format is stored as an empty code, so the cell can count as unformatted and be
    // pruned.
    const QString stored = IsGeneralFormat(code) ? QString() : code;
    ForEachInRange(range, [&](SheetCell& cell) { cell.format.numberFormat = stored; });
}

QString SheetData::NumberFormat(int row, int col) const
{
    const SheetCell* cell = Cell(row, col);
    return cell && !cell->format.numberFormat.isEmpty() ? cell->format.numberFormat : QStringLiteral("general");
}

void SheetData::SetFont(const SheetRange& range, const SheetFont& font)
{
    ForEachInRange(range, [&](SheetCell& cell) {
        // A default font is stored as no font, for the same reason: the cell may then be dropped.
        if (font == SheetFont{})
            cell.format.font.reset();
        else
            cell.format.font = font;
    });
}

SheetFont SheetData::EffectiveFont(int row, int col) const
{
    const SheetCell* cell = Cell(row, col);
    // A cell font may leave its name or size unset; those parts come from the sheet's default
    // font. The size 10 covers a default font set in pixels, whose point size Qt gives as -1.
    SheetFont font = cell && cell->format.font ? *cell->format.font : SheetFont{};
    if (font.name.isEmpty())
        font.name = defaultFont.family();
    if (font.size <= 0)
        font.size = defaultFont.pointSizeF() > 0 ? defaultFont.pointSizeF() : 10;
    return font;
}

void SheetData::SetFill(const SheetRange& range, const QColor& color)
{
    ForEachInRange(range, [&](SheetCell& cell) { cell.format.fill = color; });
}

void SheetData::SetAlignment(const SheetRange& range, int hAlign, bool wrap, int vAlign, int orientation)
{
    ForEachInRange(range, [&](SheetCell& cell) {
        cell.format.hAlign = hAlign;
        cell.format.wrap = wrap;
        cell.format.vAlign = vAlign;
        cell.format.orientation = orientation;
    });
}

void SheetData::SetBorders(const SheetRange& range, int left, int right, int top, int bottom, const QColor& colour)
{
    const int styles[4] = {left, right, top, bottom};
    ForEachInRange(range, [&](SheetCell& cell) {
        // The sides run left, right, top, bottom. A valid colour is set on all four, even on those
        // whose style is left unchanged; an invalid one leaves the colours alone.
        for (int i = 0; i < 4; ++i) {
            if (styles[i] != BorderUnchanged)
                cell.format.border[i] = styles[i];
            if (colour.isValid())
                cell.format.borderColor[i] = colour;
        }
    });
}

SheetCellFormat SheetData::Format(int row, int col) const
{
    const SheetCell* cell = Cell(row, col);
    return cell ? cell->format : SheetCellFormat{};
}

// ---------------------------------------------------------------------------
// Sizes

int SheetData::RowHeight(int row) const
{
    auto it = rowHeights_.find(row);
    return it == rowHeights_.end() ? defaultRowHeight_ : it->second;
}

int SheetData::ColWidth(int col) const
{
    auto it = colWidths_.find(col);
    return it == colWidths_.end() ? defaultColWidth_ : it->second;
}

void SheetData::SetRowHeight(int firstRow, int lastRow, int height, bool asDefault)
{
    height = std::clamp(height, 0, 32000);
    // The new default applies to rows without a height of their own; heights already set stay.
    if (asDefault) {
        defaultRowHeight_ = height;
        return;
    }
    for (int r = std::max(1, firstRow); r <= std::min(lastRow, MaxRows); ++r)
        rowHeights_[r] = height;
}

void SheetData::SetColWidth(int firstCol, int lastCol, int width, bool asDefault)
{
    width = std::clamp(width, 0, 32000);
    if (asDefault) {
        defaultColWidth_ = width;
        return;
    }
    for (int c = std::max(1, firstCol); c <= std::min(lastCol, MaxCols); ++c)
        colWidths_[c] = width;
}

// Sets each column of the range to its widest displayed text plus a margin. Columns without text
// keep their width, or go back to the default one with `setDefaults`.
void SheetData::AutoFitColumns(const SheetRange& range, bool setDefaults, const std::function<void()>& betweenCells)
{
    if (!range.IsValid())
        return;
    const int firstCol = range.firstCol;
    const int lastCol = std::min(range.lastCol, MaxCols);
    std::map<int, int> widest;   // column -> widest text in twips
    QHash<QString, QFontMetrics*> metricsByFont;
    // The map is ordered by row and then column, so the walk starts at the first row of the range
    // and ends once past the last. Columns are filtered inside the loop.
    for (auto it = cells_.lower_bound({range.firstRow, 0}); it != cells_.end() && it->first.first <= range.lastRow; ++it) {
        const int col = it->first.second;
        if (col < firstCol || col > lastCol || it->second.kind == SheetCell::Empty)
            continue;
        const SheetFont f = EffectiveFont(it->first.first, col);
        const QString key = f.name + QLatin1Char('|') + QString::number(f.size) + QLatin1Char('|')
            + QString::number(int(f.bold) * 2 + int(f.italic));
        // Metrics are built once per combination of name, size and style and reused for the other
        // cells. The hash holds plain pointers, which are deleted after the loop.
        QFontMetrics*& metrics = metricsByFont[key];
        if (!metrics) {
            QFont font(f.name);
            font.setPointSizeF(f.size);
            font.setBold(f.bold);
            font.setItalic(f.italic);
            metrics = new QFontMetrics(font);
        }
        // The metrics give pixels of a 96-dpi device, 15 twips each.
        const int width = metrics->horizontalAdvance(Text(it->first.first, col)) * 15;
        int& w = widest[col];
        w = std::max(w, width);
        // Runs while the iterator points into the cell map, so the callback must not erase cells.
        if (betweenCells) betweenCells();
    }
    qDeleteAll(metricsByFont);
    for (int col = firstCol; col <= lastCol; ++col) {
        auto it = widest.find(col);
        // A text 40 pixels wide is 600 twips and gives a column of 720. The cap is the one
        // SetColWidth uses.
        if (it != widest.end() && it->second > 0)
            colWidths_[col] = std::min(it->second + 120, 32000);
        else if (setDefaults)
            colWidths_.erase(col);
    }
}

// ---------------------------------------------------------------------------
// Sort

namespace {
// Numbers before texts, empty cells always last.
int Rank(const SheetData& sheet, int row, int col, double& number, QString& text)
{
    // A formula that cannot be computed ranks as a text, by the error it shows. `number` is
    // meaningful for rank 0 and `text` for rank 1.
    const SheetCell::Kind kind = sheet.KindAt(row, col);
    if (kind == SheetCell::Empty)
        return 2;
    if (sheet.NumberAt(row, col, number))
        return 0;
    text = sheet.Text(row, col);
    return 1;
}
}

// The size of `key` is a column of the sheet when rows are sorted, or a row when columns are; a
// negative key sorts descending. It counts from the sheet's edge, not the block's, and must lie
// inside the block.
bool SheetData::Sort(const SheetRange& range, bool byRows, int key)
{
    if (!range.IsValid() || range.lastRow > MaxRows || range.lastCol > MaxCols || key == 0)
        return false;
    const bool descending = key < 0;
    const int k = std::abs(key);
    if (byRows ? (k < range.firstCol || k > range.lastCol) : (k < range.firstRow || k > range.lastRow))
        return false;
    const int count = byRows ? range.Rows() : range.Cols();
    struct Entry { int index; int rank; double number; QString text; };
    std::vector<Entry> entries;
    entries.reserve(count);
    for (int i = 0; i < count; ++i) {
        // The keys are computed once, before sorting, so the comparison does not evaluate formulas
        // again and again.
        Entry e{i, 0, 0, QString()};
        const int row = byRows ? range.firstRow + i : k;
        const int col = byRows ? k : range.firstCol + i;
        e.rank = Rank(*this, row, col, e.number, e.text);
        entries.push_back(e);
    }
    // Equal keys keep their order. Empty cells are settled before the direction is looked at, so
    // they stay last either way: 3, b, empty, 7 sorted descending gives b, 7, 3, empty.
    std::stable_sort(entries.begin(), entries.end(), [descending](const Entry& a, const Entry& b) {
        if (a.rank == 2 || b.rank == 2)
            return a.rank < b.rank;
        if (a.rank != b.rank)
            return descending ? a.rank > b.rank : a.rank < b.rank;
        int cmp = 0;
        if (a.rank == 0)
            cmp = a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
        else
            cmp = QString::localeAwareCompare(a.text.toLower(), b.text.toLower());
        return descending ? cmp > 0 : cmp < 0;
    });
    // Take the block out and put it back in the new order.
    std::map<std::pair<int, int>, SheetCell> block;
    // The whole block is lifted out before anything goes back; otherwise a moved cell could
    // overwrite one still waiting, and a gap could not move. Formulas travel with their text
    // unchanged.
    for (auto it = cells_.begin(); it != cells_.end();) {
        if (range.Contains(it->first.first, it->first.second)) {
            block.insert(*it);
            it = cells_.erase(it);
        } else {
            ++it;
        }
    }
    std::vector<int> targetOf(count);
    for (int target = 0; target < count; ++target)
        targetOf[entries[target].index] = target;
    for (auto& [pos, cell] : block) {
        const int target = targetOf[byRows ? pos.first - range.firstRow : pos.second - range.firstCol];
        const std::pair<int, int> to = byRows ? std::pair{range.firstRow + target, pos.second}
                                              : std::pair{pos.first, range.firstCol + target};
        cells_[to] = std::move(cell);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Insert and delete

namespace {
// Builds a new map, because moving keys in place could overwrite entries not yet moved. A key for
// which `to` returns nothing is dropped. The shifts below send different keys to different places,
// so no entry is lost to a collision.
template <typename Map, typename F>
Map Remap(const Map& source, F to)
{
    Map out;
    for (const auto& [key, value] : source) {
        auto target = to(key);
        if (target)
            out[*target] = value;
    }
    return out;
}
}

// The range gives both the place and the size of the gap. Cells pushed past the sheet's edge are
// dropped, and formula texts are not changed. An unknown shift returns false with nothing altered.
bool SheetData::Insert(const SheetRange& range, int shift)
{
    if (!range.IsValid() || range.lastRow > MaxRows || range.lastCol > MaxCols)
        return false;
    using Key = std::pair<int, int>;
    const int rows = range.Rows();
    const int cols = range.Cols();
    auto keep = [](Key k) -> std::optional<Key> {
        return Inside(k.first, k.second) ? std::optional<Key>(k) : std::nullopt;
    };
    switch (shift) {
    case ShiftHorizontal:
        // Just the rows of the range move. Inserting at B2:C3 sends D2 to F2, while D4 stays.
        cells_ = Remap(cells_, [&](Key k) {
            if (k.first >= range.firstRow && k.first <= range.lastRow && k.second >= range.firstCol)
                k.second += cols;
            return keep(k);
        });
        return true;
    case ShiftVertical:
        cells_ = Remap(cells_, [&](Key k) {
            if (k.second >= range.firstCol && k.second <= range.lastCol && k.first >= range.firstRow)
                k.first += rows;
            return keep(k);
        });
        return true;
    // Whole rows move, whatever columns the range names. Their heights move along, and the new
    // rows have no entry, so they get the default height.
    case ShiftRows:
        cells_ = Remap(cells_, [&](Key k) {
            if (k.first >= range.firstRow)
                k.first += rows;
            return keep(k);
        });
        rowHeights_ = Remap(rowHeights_, [&](int r) -> std::optional<int> {
            const int to = r >= range.firstRow ? r + rows : r;
            return to <= MaxRows ? std::optional<int>(to) : std::nullopt;
        });
        return true;
    case ShiftColumns:
        cells_ = Remap(cells_, [&](Key k) {
            if (k.second >= range.firstCol)
                k.second += cols;
            return keep(k);
        });
        colWidths_ = Remap(colWidths_, [&](int c) -> std::optional<int> {
            const int to = c >= range.firstCol ? c + cols : c;
            return to <= MaxCols ? std::optional<int>(to) : std::nullopt;
        });
        return true;
    default:
        return false;
    }
}

// The cells of the range go and those beyond it close the gap. Positions can just get smaller
// here, so no check against the sheet's edge is needed.
bool SheetData::Delete(const SheetRange& range, int shift)
{
    if (!range.IsValid() || range.lastRow > MaxRows || range.lastCol > MaxCols)
        return false;
    using Key = std::pair<int, int>;
    const int rows = range.Rows();
    const int cols = range.Cols();
    switch (shift) {
    case ShiftHorizontal:
        cells_ = Remap(cells_, [&](Key k) -> std::optional<Key> {
            if (k.first < range.firstRow || k.first > range.lastRow || k.second < range.firstCol)
                return k;
            if (k.second <= range.lastCol)
                return std::nullopt;
            // Deleting B2:C3 moves D2, in column 4, back by 2 to column 2. The cells that stood
            // there were dropped by the test above, so the place is free.
            return Key{k.first, k.second - cols};
        });
        return true;
    case ShiftVertical:
        cells_ = Remap(cells_, [&](Key k) -> std::optional<Key> {
            if (k.second < range.firstCol || k.second > range.lastCol || k.first < range.firstRow)
                return k;
            if (k.first <= range.lastRow)
                return std::nullopt;
            return Key{k.first - rows, k.second};
        });
        return true;
    case ShiftRows:
        cells_ = Remap(cells_, [&](Key k) -> std::optional<Key> {
            if (k.first < range.firstRow)
                return k;
            if (k.first <= range.lastRow)
                return std::nullopt;
            // Deleting rows 3 and 4 brings row 5 to row 3. The heights below follow the same rule,
            // so a row keeps its own.
            return Key{k.first - rows, k.second};
        });
        rowHeights_ = Remap(rowHeights_, [&](int r) -> std::optional<int> {
            if (r < range.firstRow)
                return r;
            if (r <= range.lastRow)
                return std::nullopt;
            return r - rows;
        });
        return true;
    case ShiftColumns:
        cells_ = Remap(cells_, [&](Key k) -> std::optional<Key> {
            if (k.second < range.firstCol)
                return k;
            if (k.second <= range.lastCol)
                return std::nullopt;
            return Key{k.first, k.second - cols};
        });
        colWidths_ = Remap(colWidths_, [&](int c) -> std::optional<int> {
            if (c < range.firstCol)
                return c;
            if (c <= range.lastCol)
                return std::nullopt;
            return c - cols;
        });
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------
// Formulas

struct FormulaContext {
    // Holds successes only, and outlives a pass, which is what lets the next pass get further. The
    // too-deep cell and the stack flag are reset before each pass.
    std::map<std::pair<int, int>, double> known;   // cells already evaluated
    std::set<std::pair<int, int>> visiting;        // cells being evaluated (cycles)
    // The cell at which a chain of formulas grew too deep for one pass.
    std::optional<std::pair<int, int>> tooDeepAt;
    bool stackRanLow = false;   // a formula stopped for lack of stack
};

namespace {

// How deep a formula may nest (parentheses, signs, SUM within SUM) and how
// long a chain of formulas referring to one another is followed in one pass.
// The parser recurses once per level, and a sheet read from a file (a cell of
// 60,000 parentheses) must not overflow the stack: a formula nested past the
// limit is an error of its cell, and so is any evaluation that finds less
// than StackReserve of its thread's stack left (nesting and chains together).
// A longer chain (a running total down the sheet's 16,384 rows) is computed
// from its far end in passes, each pass keeping its values.
constexpr int kMaxFormulaNesting = 200;
// Counts formula cells under way at once, whereas the nesting limit applies within one formula's
// text.
constexpr std::size_t kMaxFormulaChain = 4096;
constexpr int kMaxChainPasses = 16;
constexpr std::uintptr_t StackReserve = 512 * 1024;

// The lowest address this thread's stack may grow to (0 where unknown).
std::uintptr_t StackLimit()
{
    // Worked out once per thread, since each thread has its own stack and the evaluator asks very
    // often.
    thread_local std::uintptr_t limit = [] {
        pthread_attr_t attr;
        std::uintptr_t low = 0;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            void* addr = nullptr;
            std::size_t size = 0;
            if (pthread_attr_getstack(&attr, &addr, &size) == 0)
                low = reinterpret_cast<std::uintptr_t>(addr);
            pthread_attr_destroy(&attr);
        }
        return low;
    }();
    return limit;
}

bool StackRunningLow()
{
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    const std::uintptr_t low = StackLimit();
    // The stack grows towards lower addresses, so the room left is the distance down to the limit.
    // Where the limit is unknown this check is off, and the nesting and chain limits remain.
    return low != 0 && here < low + StackReserve;
}

}  // namespace

// A recursive-descent parser that computes as it reads. Expression handles sums, Term products,
// and Factor signs, parentheses, numbers, references and functions, so 2+3*4 gives 14. Methods
// share the position in the text and return false on an error, after which neither the position
// nor the value means anything. One parser serves one formula; the context is shared with the
// parsers of the cells it refers to.
class FormulaParser {
public:
    FormulaParser(const SheetData& sheet, const QString& text, FormulaContext& context)
        : sheet_(sheet), text_(text), context_(context) {}

    bool Parse(double& value)
    {
        if (!Expression(value))
            return false;
        Skip();
        // The whole text must be used up, so 2 3 is an error, and so is a result that overflowed
        // to infinity.
        return pos_ == text_.size() && std::isfinite(value);
    }

private:
    void Skip()
    {
        while (pos_ < text_.size() && text_[pos_].isSpace())
            ++pos_;
    }
    bool Eat(QChar ch)
    {
        Skip();
        if (pos_ < text_.size() && text_[pos_] == ch) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool Expression(double& value)
    {
        if (!Term(value))
            return false;
        // Looping instead of recursing on the right applies the operators from left to right:
        // 10-4-3 is 3, not 9.
        for (;;) {
            double rhs = 0;
            if (Eat(QLatin1Char('+'))) {
                if (!Term(rhs))
                    return false;
                value += rhs;
            } else if (Eat(QLatin1Char('-'))) {
                if (!Term(rhs))
                    return false;
                value -= rhs;
            } else {
                return true;
            }
        }
    }
    bool Term(double& value)
    {
        if (!Factor(value))
            return false;
        for (;;) {
            double rhs = 0;
            if (Eat(QLatin1Char('*'))) {
                if (!Factor(rhs))
                    return false;
                value *= rhs;
            } else if (Eat(QLatin1Char('/'))) {
                // Dividing by zero makes the formula an error, so no infinity enters the later
                // steps.
                if (!Factor(rhs) || rhs == 0)
                    return false;
                value /= rhs;
            } else {
                return true;
            }
        }
    }
    // Every level of nesting passes here once.
    bool Factor(double& value)
    {
        if (nesting_ >= kMaxFormulaNesting)
            return false;
        if (StackRunningLow()) {
            // Lets EvaluateCell tell a lack of stack, worth another pass, from an error in the
            // formula itself.
            context_.stackRanLow = true;
            return false;
        }
        ++nesting_;
        const bool ok = NestedFactor(value);
        --nesting_;
        return ok;
    }
    bool NestedFactor(double& value)
    {
        // A sign applies to the next factor and may be repeated: --5 is 5. It goes through Factor
        // again, so a long run of signs counts as nesting too.
        if (Eat(QLatin1Char('-'))) {
            if (!Factor(value))
                return false;
            value = -value;
            return true;
        }
        if (Eat(QLatin1Char('+')))
            return Factor(value);
        if (Eat(QLatin1Char('('))) {
            if (!Expression(value))
                return false;
            return Eat(QLatin1Char(')'));
        }
        Skip();
        if (pos_ >= text_.size())
            return false;
        const QChar ch = text_[pos_];
        // Formulas take a decimal point, because a comma separates the arguments of SUM. The scan
        // accepts several points, and the conversion then refuses a text such as 1.2.3.
        if (ch.isDigit() || ch == QLatin1Char('.')) {
            const int start = pos_;
            while (pos_ < text_.size() && (text_[pos_].isDigit() || text_[pos_] == QLatin1Char('.')))
                ++pos_;
            bool ok = false;
            value = text_.mid(start, pos_ - start).toDouble(&ok);
            return ok;
        }
        const QString name = Word();
        if (name.isEmpty())
            return false;
        // A name followed by a parenthesis is a function, and other names have to be cell
        // references. The parenthesis is consumed here, so Sum starts at its first argument.
        if (Eat(QLatin1Char('('))) {
            if (name.compare(QStringLiteral("SUM"), Qt::CaseInsensitive) != 0
                && name.compare(QStringLiteral("SOMMA"), Qt::CaseInsensitive) != 0)
                return false;
            return Sum(value);
        }
        int row = 0, col = 0;
        if (!ParseCellReference(name, row, col))
            return false;
        return CellValue(row, col, value);
    }
    QString Word()
    {
        Skip();
        const int start = pos_;
        while (pos_ < text_.size() && (text_[pos_].isLetterOrNumber() || text_[pos_] == QLatin1Char('$')))
            ++pos_;
        return text_.mid(start, pos_ - start);
    }
    bool CellValue(int row, int col, double& value)
    {
        const SheetCell::Kind kind = sheet_.KindAt(row, col);
        // An empty cell counts as 0 in arithmetic and a text is an error: A1+1 gives 1 when A1 is
        // empty and fails when it holds a word.
        if (kind == SheetCell::Empty) {
            value = 0;
            return true;
        }
        if (kind == SheetCell::Text)
            return false;
        return sheet_.EvaluateCell(row, col, value, context_);
    }
    // Arguments separated by ";" or ",": ranges, references or expressions.
    bool Sum(double& value)
    {
        value = 0;
        if (Eat(QLatin1Char(')')))
            return true;
        for (;;) {
            // The word is read ahead to see whether a colon follows. If not, the position goes
            // back and the argument is parsed as an expression, so SUM(A1*2;B1:B3) works.
            const int save = pos_;
            const QString first = Word();
            SheetRange range;
            bool isRange = false;
            if (!first.isEmpty() && Eat(QLatin1Char(':'))) {
                const QString second = Word();
                isRange = ParseRangeReference(first + QLatin1Char(':') + second, range);
                if (!isRange)
                    return false;
            }
            if (isRange) {
                // Texts and empty cells of a range count nothing.
                for (const auto& [key, cell] : sheet_.Cells()) {
                    if (!range.Contains(key.first, key.second) || cell.kind == SheetCell::Empty
                        || cell.kind == SheetCell::Text)
                        continue;
                    double v = 0;
                    if (!sheet_.EvaluateCell(key.first, key.second, v, context_))
                        return false;
                    value += v;
                }
            } else {
                pos_ = save;
                double v = 0;
                if (!Expression(v))
                    return false;
                value += v;
            }
            if (Eat(QLatin1Char(')')))
                return true;
            if (!Eat(QLatin1Char(';')) && !Eat(QLatin1Char(',')))
                return false;
        }
    }

    const SheetData& sheet_;
    QString text_;
    int pos_ = 0;
    int nesting_ = 0;
    FormulaContext& context_;
};

// Computes one cell within a shared evaluation. A false result may mean an error or a chain too
// deep for this pass; the context tells which.
bool SheetData::EvaluateCell(int row, int col, double& value, FormulaContext& context) const
{
    const SheetCell* cell = Cell(row, col);
    if (!cell)
        return false;
    if (cell->kind == SheetCell::Number) {
        value = cell->number;
        return true;
    }
    if (cell->kind != SheetCell::Formula)
        return false;
    const std::pair<int, int> key{row, col};
    // Tested before the depth limit, so a chain ends at a value kept from an earlier pass.
    if (auto it = context.known.find(key); it != context.known.end()) {
        value = it->second;
        return true;
    }
    // Cells leave the set once parsed, so its size is the length of the chain now under way.
    if (context.visiting.size() >= kMaxFormulaChain || StackRunningLow()) {
        if (!context.tooDeepAt)
            context.tooDeepAt = key;   // taken up again from here in a pass of its own
        return false;
    }
    // The cell is already under way further up the chain, as when A1 refers to B1 and B1 to A1.
    if (!context.visiting.insert(key).second)
        return false;   // a formula that refers to itself
    FormulaParser parser(*this, cell->formula, context);
    const bool ok = parser.Parse(value);
    // Removed on failure too, so the set is empty again when a pass ends.
    context.visiting.erase(key);
    // The innermost cell returns first and sets this; the cells above it find it set and leave it.
    if (!ok && context.stackRanLow && !context.tooDeepAt)
        context.tooDeepAt = key;   // the deepest cell under way when the stack ran low
    // Failures are not remembered, since a cell that failed for depth is tried again in a later
    // pass.
    if (ok)
        context.known[key] = value;
    return ok;
}

// Writes `value` on success only. Suppose each row refers to the one above and row 16,384 is asked
// for, with stack enough for full chains. The passes stop at rows 12,288, 8,192 and 4,096; the
// fourth computes row 4,096, and three more climb back through 8,192 and 12,288 to the cell
// wanted, seven in all.
bool SheetData::EvaluateCell(int row, int col, double& value) const
{
    FormulaContext context;
    // A chain too deep for one pass is evaluated from the cell where the pass
    // stopped, whose value is kept, and then again from the cell asked for.
    std::vector<std::pair<int, int>> pending{{row, col}};
    for (int pass = 0; pass < kMaxChainPasses; ++pass) {
        const auto [r, c] = pending.back();
        context.tooDeepAt.reset();
        context.stackRanLow = false;
        double v = 0;
        if (EvaluateCell(r, c, v, context)) {
            pending.pop_back();
            if (pending.empty()) {
                value = v;
                return true;
            }
            continue;
        }
        // With no too-deep cell recorded, the failure is a real error. If the pass stopped at the
        // very cell it started from, repeating it would change nothing.
        if (!context.tooDeepAt || *context.tooDeepAt == pending.back())
            return false;   // an error of a cell, or no progress
        pending.push_back(*context.tooDeepAt);
    }
    return false;
}

// Computes a formula that belongs to no cell, in a single pass, so a chain of references past the
// depth limit gives false. On failure `value` may hold a partial result.
bool SheetData::Evaluate(const QString& formula, double& value) const
{
    QString f = formula.trimmed();
    if (f.startsWith(QLatin1Char('=')))
        f.remove(0, 1);
    FormulaContext context;
    FormulaParser parser(*this, f, context);
    return parser.Parse(value);
}
