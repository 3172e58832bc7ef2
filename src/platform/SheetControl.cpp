/*
 * Shows a spreadsheet in a table view, lets the operator edit it, and prints, loads and saves it.
 * One SheetData holds the contents; the model and the delegate keep references to it and read it
 * afresh for each cell they show. Rows and columns count from 1 in the sheet and from 0 in the
 * view, and sizes are stored in twips and turned into pixels or millimetres at the edges. A change
 * goes into the sheet first and is then announced through the model, followed by ApplySizes when
 * widths or heights may differ. Printing lays out pages in millimetres and only then draws them on
 * a device.
 */
#include "platform/SheetControl.h"
#include "platform/ItalianCount.h"
#include "platform/SheetXlsx.h"
#include "platform/OperatorWait.h"

#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTime>

#include <algorithm>

namespace {

// Scale is the zoom on screen (10 points at 50% gives 5) and 1.0 for printing and for the font
// dialog. Qt refuses a point size of zero or less, hence the floor of 1.
QFont ToQFont(const SheetFont& f, double scale)
{
    QFont font(f.name);
    font.setPointSizeF(std::max(1.0, f.size * scale));
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setStrikeOut(f.strikeout);
    return font;
}

// With no horizontal alignment of its own a cell follows its content: numbers to the right, the
// rest to the left. A cell of kind Text stays left without being asked for a number. Vertically,
// whatever is neither top nor centre goes to the bottom.
Qt::Alignment AlignmentOf(const SheetData& sheet, int row, int col)
{
    const SheetCellFormat f = sheet.Format(row, col);
    Qt::Alignment h;
    switch (f.hAlign) {
    case HAlignLeft: case HAlignFill: case HAlignJustify: h = Qt::AlignLeft; break;
    case HAlignCenter: case HAlignCenterAcross: h = Qt::AlignHCenter; break;
    case HAlignRight: h = Qt::AlignRight; break;
    default: {
        double v = 0;
        h = sheet.KindAt(row, col) != SheetCell::Text && sheet.NumberAt(row, col, v) ? Qt::AlignRight : Qt::AlignLeft;
    }
    }
    Qt::Alignment v = f.vAlign == VAlignTop ? Qt::AlignTop : f.vAlign == VAlignCenter ? Qt::AlignVCenter : Qt::AlignBottom;
    return h | v;
}

// Unit is the thickness of a thin line on the target: 1 pixel on screen, 6.25 dots on a 600 dpi
// printer, where a medium border is then 12.5. SheetBorderWidthMm repeats these factors in
// millimetres, so the two must change together.
QPen BorderPen(int style, const QColor& colour, double unit)
{
    QPen pen(colour.isValid() ? colour : QColor(Qt::black));
    switch (style) {
    case BorderMedium: pen.setWidthF(2 * unit); break;
    case BorderThick: pen.setWidthF(3 * unit); break;
    case BorderDouble: pen.setWidthF(3 * unit); break;
    case BorderDashed: pen.setStyle(Qt::DashLine); pen.setWidthF(unit); break;
    case BorderDotted: pen.setStyle(Qt::DotLine); pen.setWidthF(unit); break;
    default: pen.setWidthF(unit); break;
    }
    return pen;
}

// The lines stand in the order of the format's border arrays: left, right, top, bottom. The
// painter is left with the last pen used, so a caller that needs its own pen afterwards must save
// and restore it.
void DrawBorders(QPainter& p, const QRectF& r, const SheetCellFormat& f, double unit)
{
    const QLineF lines[4] = {QLineF(r.topLeft(), r.bottomLeft()), QLineF(r.topRight(), r.bottomRight()),
                             QLineF(r.topLeft(), r.topRight()), QLineF(r.bottomLeft(), r.bottomRight())};
    for (int i = 0; i < 4; ++i) {
        if (f.border[i] == BorderNone)
            continue;
        p.setPen(BorderPen(f.border[i], f.borderColor[i], unit));
        p.drawLine(lines[i]);
    }
}

// Where a key that confirms a cell moves the active cell, as desktop
// spreadsheets do: Enter (the keypad's too) to the cell below, Shift+Enter
// above, Tab to the right, Shift+Tab to the left; no move for other keys.
struct CellStep {
    int rows = 0;
    int cols = 0;
    bool IsMove() const { return rows != 0 || cols != 0; }
};

CellStep StepOfKey(const QKeyEvent& key)
{
    // The keypad's Enter carries KeypadModifier; without removing it, that key would never count
    // as unmodified.
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (modifiers == Qt::NoModifier)
            return {1, 0};
        if (modifiers == Qt::ShiftModifier)
            return {-1, 0};
        return {};
    case Qt::Key_Tab:
        return modifiers == Qt::NoModifier ? CellStep{0, 1} : CellStep{};
    // Qt reports Shift+Tab as Key_Backtab, normally with Shift still among the modifiers, so the
    // key is accepted with or without it.
    case Qt::Key_Backtab:
        return (modifiers & ~Qt::ShiftModifier) == Qt::NoModifier ? CellStep{0, -1} : CellStep{};
    default:
        return {};
    }
}

// Draws the borders of the cells over the view's own painting; a key that
// confirms the cell being typed (StepOfKey) stores it, closes the editor and
// moves on, leaving the next cell without an editor.
class CellDelegate : public QStyledItemDelegate {
public:
    // The sheet is kept by reference and must outlive the delegate. Loading a file assigns into
    // the same SheetData object, so the reference stays good.
    CellDelegate(const SheetData& sheet, std::function<void(CellStep)> move, QObject* parent)
        : QStyledItemDelegate(parent), sheet_(sheet), move_(std::move(move))
    {
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        const SheetCell* cell = sheet_.Cell(index.row() + 1, index.column() + 1);
        if (!cell)
            return;
        painter->save();
        // The rectangle is pulled in by one pixel at the right and bottom, so that those two lines
        // fall inside the cell's own area instead of on its neighbour's.
        DrawBorders(*painter, QRectF(option.rect).adjusted(0, 0, -1, -1), cell->format, 1.0);
        painter->restore();
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* editor = qobject_cast<QWidget*>(object);
        if (editor && event->type() == QEvent::KeyPress) {
            const CellStep step = StepOfKey(*static_cast<QKeyEvent*>(event));
            if (step.IsMove()) {
                // The order matters: the value is committed while the editor still exists, then
                // the editor is closed, and only then does the active cell move, since the move is
                // counted from the cell just edited.
                emit commitData(editor);
                // NoHint keeps the view from opening an editor on another cell; returning true
                // below keeps the base class from handling the same Tab or Enter a second time.
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                move_(step);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

    // A text wraps only in a cell whose format says so: a heading a little
    // wider than its column shows its beginning, not its last word.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // A table view wraps words by default, so the option can arrive with WrapText already set;
        // it therefore has to be taken away as well as added.
        QStyledItemDelegate::initStyleOption(option, index);
        const SheetCell* cell = sheet_.Cell(index.row() + 1, index.column() + 1);
        if (cell && cell->format.wrap)
            option->features |= QStyleOptionViewItem::WrapText;
        else
            option->features &= ~QStyleOptionViewItem::WrapText;
    }

private:
    const SheetData& sheet_;
    std::function<void(CellStep)> move_;
};

// One handler serves all the controls of the program. Being a static inside a function, it exists
// from its first use, whatever the order in which global objects are built.
SheetControl::PrintHandler& PrintHandlerSlot()
{
    static SheetControl::PrintHandler handler;
    return handler;
}

// Shared by all controls like the print handler; while it is empty, AskFile shows Qt's own file
// dialogs.
SheetControl::FileDialog& FileDialogSlot()
{
    static SheetControl::FileDialog dialog;
    return dialog;
}

} // namespace

// ---------------------------------------------------------------------------
// SheetModel

SheetModel::SheetModel(SheetData& sheet, QObject* parent)
    : QAbstractTableModel(parent), sheet_(sheet)
{
}

// The table always has the sheet's full size, so filling or clearing cells never adds or removes
// model rows. A valid parent has no rows because cells have no children.
int SheetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : SheetData::MaxRows;
}

int SheetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : SheetData::MaxCols;
}

// DisplayRole gives the text to show, EditRole the entry in the form setData hands back to
// SetEntry. An empty QVariant leaves the colour to the view's palette.
QVariant SheetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const int row = index.row() + 1;
    const int col = index.column() + 1;
    switch (role) {
    case Qt::DisplayRole:
        return sheet_.Text(row, col);
    case Qt::EditRole:
        return sheet_.Entry(row, col);
    case Qt::FontRole:
        // The model works from its own copy of the zoom, so a new zoom in the sheet has no effect
        // on the fonts until SetZoom passes it on. At 150% a 10 point font is shown at 15.
        return ToQFont(sheet_.EffectiveFont(row, col), zoom_ / 100.0);
    case Qt::ForegroundRole: {
        const SheetCell* cell = sheet_.Cell(row, col);
        if (cell && cell->format.font && cell->format.font->color.isValid())
            return QBrush(cell->format.font->color);
        return QVariant();
    }
    case Qt::BackgroundRole: {
        const SheetCell* cell = sheet_.Cell(row, col);
        if (cell && cell->format.fill.isValid())
            return QBrush(cell->format.fill);
        return QVariant();
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(AlignmentOf(sheet_, row, col));
    default:
        return QVariant();
    }
}

// Reached when an editor commits. The signal goes out after the sheet holds the value and the
// views are told, so a listener reads the new contents. Values set by the program through
// SheetControl do not come this way and raise no editedByOperator.
bool SheetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    const int row = index.row() + 1;
    const int col = index.column() + 1;
    sheet_.SetEntry(row, col, value.toString());
    AllChanged();   // formulas elsewhere may depend on the cell
    emit editedByOperator(row, col);
    return true;
}

Qt::ItemFlags SheetModel::flags(const QModelIndex& index) const
{
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

QVariant SheetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    return orientation == Qt::Horizontal ? ColumnLetters(section + 1) : QString::number(section + 1);
}

// Announces only the cells of the range, which suits changes of format; a change of value needs
// AllChanged because of the formulas. The far corner is cut to the sheet, so a range running past
// the last row still gives a valid index.
void SheetModel::CellsChanged(const SheetRange& range)
{
    if (!range.IsValid())
        return;
    emit dataChanged(index(range.firstRow - 1, range.firstCol - 1),
                     index(std::min(range.lastRow, SheetData::MaxRows) - 1, std::min(range.lastCol, SheetData::MaxCols) - 1));
}

void SheetModel::AllChanged()
{
    // Announcing the two corners covers the whole table and, unlike a model reset, leaves the
    // selection and the active cell in place.
    emit dataChanged(index(0, 0), index(SheetData::MaxRows - 1, SheetData::MaxCols - 1));
}

// ---------------------------------------------------------------------------
// SheetControl

SheetControl::SheetControl(QWidget* parent)
    : QTableView(parent)
{
    model_ = new SheetModel(sheet_, this);
    setModel(model_);
    // A view does not take ownership of its delegate; passing this as parent is what gets it
    // deleted with the control.
    setItemDelegate(new CellDelegate(
        sheet_, [this](CellStep step) { MoveActiveCell(step.rows, step.cols); }, this));
    // Only one rectangle can be selected with the mouse or keyboard, which is what lets Selection
    // read just the first range.
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    connect(model_, &SheetModel::editedByOperator, this, &SheetControl::cellEditedByOperator);
    // Sizes dragged by the operator go into the sheet.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int index, int, int size) {
        // A pixel at 96 per inch is 15 twips, so 96 pixels are 1440 twips at 100% and 720 at 200%.
        // The floor of 10 matches the least zoom SetZoom allows and rules out a division by zero.
        const int twips = int(size * 15 * 100.0 / std::max(10, sheet_.zoom));
        // Differences of up to one pixel at 100% are taken as rounding. A width of 1000 twips
        // shows as 66 pixels, which read back as 990; the stored 1000 is kept.
        if (std::abs(twips - sheet_.ColWidth(index + 1)) > 15)
            sheet_.SetColWidth(index + 1, index + 1, twips);
    });
    connect(verticalHeader(), &QHeaderView::sectionResized, this, [this](int index, int, int size) {
        const int twips = int(size * 15 * 100.0 / std::max(10, sheet_.zoom));
        if (std::abs(twips - sheet_.RowHeight(index + 1)) > 15)
            sheet_.SetRowHeight(index + 1, index + 1, twips);
    });
    ApplySizes();
    setCurrentIndex(model_->index(0, 0));
}

// Brings the sheet's sizes to the headers: 960 twips at 150% become 96 pixels. The headers'
// signals are blocked meanwhile, or the resize handlers set up in the constructor could write the
// rounded pixel sizes back into the sheet.
void SheetControl::ApplySizes()
{
    const double scale = sheet_.zoom / 100.0 / 15.0;
    QHeaderView* h = horizontalHeader();
    QHeaderView* v = verticalHeader();
    const QSignalBlocker bh(h);
    const QSignalBlocker bv(v);
    // Lifts the style's own least size, which would otherwise keep narrow columns and rows, or
    // those of size zero, from being reached.
    h->setMinimumSectionSize(0);
    v->setMinimumSectionSize(0);
    const int defaultCol = std::max(0, int(sheet_.DefaultColWidthNow() * scale));
    const int defaultRow = std::max(0, int(sheet_.DefaultRowHeightNow() * scale));
    // The defaults come before the single sizes because changing a header's default size also
    // resizes its interactive sections; the loops below then put the particular sizes back.
    if (h->defaultSectionSize() != defaultCol)
        h->setDefaultSectionSize(defaultCol);
    if (v->defaultSectionSize() != defaultRow)
        v->setDefaultSectionSize(defaultRow);
    for (int col = 1; col <= SheetData::MaxCols; ++col) {
        const int want = int(sheet_.ColWidth(col) * scale);
        if (h->sectionSize(col - 1) != want)
            h->resizeSection(col - 1, want);
    }
    // Rows: those with a height of their own, and those given one before.
    std::set<int> rows = sizedRows_;
    // The set is rebuilt on each call. A row that had its own height last time but has lost it,
    // say row 5 after ClearSheet, is still visited once, returns to the default height and is then
    // dropped. Only these rows are visited, not the whole sheet.
    sizedRows_.clear();
    for (const auto& [row, height] : sheet_.OwnRowHeights())
        rows.insert(row);
    for (int row : rows) {
        const int want = int(sheet_.RowHeight(row) * scale);
        if (v->sectionSize(row - 1) != want)
            v->resizeSection(row - 1, want);
        if (sheet_.HasOwnRowHeight(row))
            sizedRows_.insert(row);
    }
}

void SheetControl::Changed(const SheetRange& range)
{
    model_->CellsChanged(range);
}

void SheetControl::ChangedAll()
{
    model_->AllChanged();
    ApplySizes();
}

// To be called after the sheet's data were changed directly: the zoom and the grid are also held
// by the model and the view, and must be copied there before everything is shown again.
void SheetControl::Refresh()
{
    model_->SetZoom(sheet_.zoom);
    setShowGrid(sheet_.gridShown);
    ChangedAll();
}

// A size of zero or less stands for 10 points.
void SheetControl::SetDefaultFont(const QString& name, double size)
{
    sheet_.defaultFont = QFont(name);
    sheet_.defaultFont.setPointSizeF(size > 0 ? size : 10);
    model_->AllChanged();
}

void SheetControl::SetSheetName(const QString& name)
{
    sheet_.sheetName = name;
}

// The whole sheet is announced, not just this cell, since formulas elsewhere may show a new
// result. The same holds for numbers and formulas below.
void SheetControl::SetCellText(int row, int col, const QString& text)
{
    sheet_.SetText(row, col, text);
    model_->AllChanged();
}

void SheetControl::SetCellNumber(int row, int col, double value)
{
    sheet_.SetNumber(row, col, value);
    model_->AllChanged();
}

void SheetControl::SetCellFormula(int row, int col, const QString& formula)
{
    sheet_.SetFormula(row, col, formula);
    model_->AllChanged();
}

// Forgetting the partly opened file matters as much as clearing the cells: SavesOverPart answers
// false from here on.
void SheetControl::ClearSheet()
{
    part_.reset();
    sheet_.ClearAll();
    ChangedAll();
}

// Moves the active cell without touching the selection, so Selection may go on giving a rectangle
// that does not contain it. A position outside the sheet is ignored.
void SheetControl::SetActiveCell(int row, int col)
{
    if (!SheetData::Inside(row, col))
        return;
    selectionModel()->setCurrentIndex(model_->index(row - 1, col - 1), QItemSelectionModel::NoUpdate);
}

// With no current cell the answer is row 1, so callers always get a usable position.
int SheetControl::ActiveRow() const
{
    const QModelIndex index = currentIndex();
    return index.isValid() ? index.row() + 1 : 1;
}

int SheetControl::ActiveCol() const
{
    const QModelIndex index = currentIndex();
    return index.isValid() ? index.column() + 1 : 1;
}

// The corners may come in any order: (5, 3) to (2, 1) selects rows 2 to 5 and columns 1 to 3, with
// the active cell at the top left. A range that leaves the sheet is ignored as a whole, not
// trimmed.
void SheetControl::SetSelection(int firstRow, int firstCol, int lastRow, int lastCol)
{
    const SheetRange r{std::min(firstRow, lastRow), std::min(firstCol, lastCol),
                       std::max(firstRow, lastRow), std::max(firstCol, lastCol)};
    if (!r.IsValid() || !SheetData::Inside(r.lastRow, r.lastCol))
        return;
    const QItemSelection selection(model_->index(r.firstRow - 1, r.firstCol - 1), model_->index(r.lastRow - 1, r.lastCol - 1));
    // NoUpdate moves the active cell alone; the selection is replaced in one step by the next
    // line.
    selectionModel()->setCurrentIndex(model_->index(r.firstRow - 1, r.firstCol - 1), QItemSelectionModel::NoUpdate);
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

// Falls back on the active cell when nothing is selected, so the commands that work on the
// selection always have at least one cell.
SheetRange SheetControl::Selection() const
{
    const QItemSelection selection = selectionModel()->selection();
    if (!selection.isEmpty()) {
        const QItemSelectionRange& first = selection.first();
        return {first.top() + 1, first.left() + 1, first.bottom() + 1, first.right() + 1};
    }
    return {ActiveRow(), ActiveCol(), ActiveRow(), ActiveCol()};
}

// Copies the entries rather than the displayed text, because PasteSelection feeds each piece to
// SetEntry. Cells are parted by tabs and rows by line breaks, the form other spreadsheets exchange
// as plain text.
void SheetControl::CopySelection()
{
    const SheetRange r = Selection();
    QStringList lines;
    for (int row = r.firstRow; row <= r.lastRow; ++row) {
        QStringList cells;
        for (int col = r.firstCol; col <= r.lastCol; ++col)
            cells << sheet_.Entry(row, col);
        lines << cells.join(QLatin1Char('\t'));
    }
    QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
}

// The copy comes first, as the clipboard text is built from the cells about to be emptied.
void SheetControl::CutSelection()
{
    CopySelection();
    sheet_.ClearContents(Selection());
    model_->AllChanged();
}

// The paste starts at the top left of the selection and takes the size of the text, not of the
// selection. "a", tab, "b", line break, "c" fills two cells in the first row and one in the
// second.
void SheetControl::PasteSelection()
{
    QString text = QApplication::clipboard()->text();
    if (text.isEmpty())
        return;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Spreadsheets usually end copied text with a line break; left in, it would count as one more
    // row holding an empty entry and overwrite the cell below. Only one is removed, so blank rows
    // before it are kept.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    const SheetRange r = Selection();
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList cells = lines[i].split(QLatin1Char('\t'));
        for (int j = 0; j < cells.size(); ++j) {
            // Pieces that fall beyond the last row or column are dropped one by one; the rest is
            // still pasted.
            if (!SheetData::Inside(r.firstRow + i, r.firstCol + j))
                continue;
            sheet_.SetEntry(r.firstRow + i, r.firstCol + j, cells[j]);
            // Sent while the paste is in progress: a listener finds the cells up to this one
            // stored and the later ones still old.
            emit cellEditedByOperator(r.firstRow + i, r.firstCol + j);
        }
    }
    model_->AllChanged();
}

// A successful insertion refreshes the sizes as well as the cells; on false the view is left
// untouched. DeleteAtSelection follows the same pattern.
bool SheetControl::InsertAtSelection(int shift)
{
    const bool ok = sheet_.Insert(Selection(), shift);
    if (ok)
        ChangedAll();
    return ok;
}

bool SheetControl::DeleteAtSelection(int shift)
{
    const bool ok = sheet_.Delete(Selection(), shift);
    if (ok)
        ChangedAll();
    return ok;
}

bool SheetControl::SortRange(const SheetRange& range, bool byRows, int key)
{
    const bool ok = sheet_.Sort(range, byRows, key);
    if (ok)
        model_->AllChanged();
    return ok;
}

void SheetControl::SetSelectionNumberFormat(const QString& code)
{
    sheet_.SetNumberFormat(Selection(), code);
    Changed(Selection());
}

// The top left cell speaks for the whole selection, even where the formats differ.
QString SheetControl::SelectionNumberFormat() const
{
    const SheetRange r = Selection();
    return sheet_.NumberFormat(r.firstRow, r.firstCol);
}

void SheetControl::SetSelectionFont(const SheetFont& font)
{
    sheet_.SetFont(Selection(), font);
    Changed(Selection());
}

// The dialog starts from the font of the top left cell at its true size, not the zoomed one, so
// that the size it returns can be stored as it is.
bool SheetControl::ChooseSelectionFont()
{
    const SheetRange r = Selection();
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, ToQFont(sheet_.EffectiveFont(r.firstRow, r.firstCol), 1.0), this);
    if (!ok)
        return false;
    // Starting from the cell's present font keeps what the dialog does not return, such as the
    // colour. The result goes to the whole selection, which thus takes the first cell's colour
    // too.
    SheetFont font = sheet_.EffectiveFont(r.firstRow, r.firstCol);
    font.name = chosen.family();
    font.size = chosen.pointSizeF();
    font.bold = chosen.bold();
    font.italic = chosen.italic();
    font.underline = chosen.underline();
    font.strikeout = chosen.strikeOut();
    SetSelectionFont(font);
    return true;
}

void SheetControl::SetSelectionFill(const QColor& foreground, const QColor&)
{
    // Solid pattern: the cells show the foreground colour.
    sheet_.SetFill(Selection(), foreground);
    Changed(Selection());
}

void SheetControl::SetSelectionAlignment(int hAlign, bool wrap, int vAlign, int orientation)
{
    sheet_.SetAlignment(Selection(), hAlign, wrap, vAlign, orientation);
    Changed(Selection());
}

void SheetControl::SetSelectionBorders(int left, int right, int top, int bottom, const QColor& colour)
{
    sheet_.SetBorders(Selection(), left, right, top, bottom, colour);
    Changed(Selection());
    viewport()->update();
}

void SheetControl::SetRowHeight(int firstRow, int lastRow, int height, bool asDefault)
{
    sheet_.SetRowHeight(firstRow, lastRow, height, asDefault);
    ApplySizes();
}

void SheetControl::SetColWidth(int firstCol, int lastCol, int width, bool asDefault)
{
    sheet_.SetColWidth(firstCol, lastCol, width, asDefault);
    ApplySizes();
}

void SheetControl::AutoFitColumns(int firstRow, int firstCol, int lastRow, int lastCol, bool setDefaults,
                                  const std::function<void()>& betweenCells)
{
    sheet_.AutoFitColumns({firstRow, firstCol, lastRow, lastCol}, setDefaults, betweenCells);
    ApplySizes();
}

void SheetControl::SetGridShown(bool shown)
{
    sheet_.gridShown = shown;
    setShowGrid(shown);
}

// Zero and negative values are ignored, others are brought into 10 to 400: 5 becomes 10, 1000
// becomes 400. Pixel sizes are worked out again from the stored twips, so repeated zooming does
// not pile up rounding errors.
void SheetControl::SetZoom(int percent)
{
    if (percent <= 0)
        return;
    sheet_.zoom = std::clamp(percent, 10, 400);
    model_->SetZoom(sheet_.zoom);
    ChangedAll();
}

void SheetControl::MoveActiveCell(int rows, int cols)
{
    // At the edge of the sheet the active cell stays where it is.
    const int row = std::clamp(ActiveRow() + rows, 1, SheetData::MaxRows);
    const int col = std::clamp(ActiveCol() + cols, 1, SheetData::MaxCols);
    const QModelIndex next = model_->index(row - 1, col - 1);
    // Unlike SetActiveCell, this also reduces the selection to the new cell.
    selectionModel()->setCurrentIndex(next, QItemSelectionModel::ClearAndSelect);
    scrollTo(next);
}

void SheetControl::keyPressEvent(QKeyEvent* event)
{
    // The keys that confirm a cell move on from a cell that is not being typed
    // too (Tab and Shift+Tab come here from the focus chain).
    if (const CellStep step = StepOfKey(*event); step.IsMove()) {
        // The key stops here; passed on to the base class, Tab would move the active cell a second
        // time.
        MoveActiveCell(step.rows, step.cols);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

// The right button does not reach the base class, so the selection stays as it was when the
// listener, given a screen position, acts on it.
void SheetControl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        emit rightButtonPressed(event->globalPosition().toPoint());
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

// ---------------------------------------------------------------------------
// Printing

void SheetControl::SetPrintHandler(PrintHandler handler)
{
    PrintHandlerSlot() = std::move(handler);
}

// Without a handler nothing is printed and the answer is false.
bool SheetControl::Print(bool showDialog)
{
    if (const PrintHandler& handler = PrintHandlerSlot())
        return handler(*this, showDialog);
    return false;
}

namespace {
// Codes are read in either case. "&A - &P/&N" on page 2 of 5 of a sheet named Conti gives "Conti -
// 2/5". An unknown code vanishes with its letter, while an ampersand at the very end is printed as
// it is.
QString HeaderText(const QString& code, const QString& sheetName, int page, int pages)
{
    QString out;
    for (int i = 0; i < code.size(); ++i) {
        if (code[i] == QLatin1Char('&') && i + 1 < code.size()) {
            const QChar c = code[++i].toUpper();
            if (c == QLatin1Char('A')) out += sheetName;
            else if (c == QLatin1Char('P')) out += QString::number(page);
            else if (c == QLatin1Char('N')) out += QString::number(pages);
            else if (c == QLatin1Char('D')) out += QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
            else if (c == QLatin1Char('T')) out += QTime::currentTime().toString(QStringLiteral("HH:mm"));
            else if (c == QLatin1Char('&')) out += QLatin1Char('&');
            // Other codes (alignment, fonts) are not printed.
            continue;
        }
        out += code[i];
    }
    return out;
}

// An inch is 1440 twips or 25.4 mm, so a column of 1440 twips prints 25.4 mm wide. The 96 pixels
// per inch below agree with the 15 twips per pixel used on screen.
constexpr double kMmPerTwip = 25.4 / 1440.0;
constexpr double kMmPerScreenPixel = 25.4 / 96.0;
}

// About 0.26 mm for a thin line, 0.53 for medium, 0.79 for thick and double. BorderNone has no
// case of its own, so callers must test for it first.
double SheetBorderWidthMm(int style)
{
    switch (style) {
    case BorderMedium: return 2 * kMmPerScreenPixel;
    case BorderThick:
    case BorderDouble: return 3 * kMmPerScreenPixel;
    default: return kMmPerScreenPixel;
    }
}

// Width and height are those of the printable area in millimetres, and the cells' rectangles are
// measured from its top left corner. Pages run down the rows first, then across: with two column
// blocks and three row blocks, page 4 is the top of the second column block.
std::vector<SheetPrintPage> SheetControl::PrintPages(double width, double height) const
{
    // An empty sheet counts as one cell, so there is always at least one page for the header and
    // footer.
    const int lastRow = std::max(sheet_.LastRow(), 1);
    const int lastCol = std::max(sheet_.LastCol(), 1);
    auto colWidth = [&](int c) { return sheet_.ColWidth(c) * kMmPerTwip; };
    auto rowHeight = [&](int r) { return sheet_.RowHeight(r) * kMmPerTwip; };
    const double band = 0.4 * 25.4;  // header and footer bands
    const double bodyTop = band;
    // The floor keeps the body height positive on a page too low for the two bands of 10.16 mm.
    const double bodyHeight = std::max(1.0, height - 2 * band);

    // Column blocks across, row blocks down.
    std::vector<std::pair<int, int>> colBlocks, rowBlocks;
    // Each block takes its first column whatever its width, so a column wider than the page gets a
    // block to itself and the loop always advances. With 190 mm available, three columns of 80 mm
    // split into 1 to 2 and 3. Rows are grouped the same way.
    for (int c = 1; c <= lastCol;) {
        int end = c;
        double used = colWidth(c);
        while (end + 1 <= lastCol && used + colWidth(end + 1) <= width) {
            ++end;
            used += colWidth(end);
        }
        colBlocks.emplace_back(c, end);
        c = end + 1;
    }
    for (int r = 1; r <= lastRow;) {
        int end = r;
        double used = rowHeight(r);
        while (end + 1 <= lastRow && used + rowHeight(end + 1) <= bodyHeight) {
            ++end;
            used += rowHeight(end);
        }
        rowBlocks.emplace_back(r, end);
        r = end + 1;
    }
    // The total has to be known before the first page is built, because a header may print it.
    const int pages = int(colBlocks.size() * rowBlocks.size());
    std::vector<SheetPrintPage> out;
    out.reserve(size_t(pages));
    for (const auto& [c1, c2] : colBlocks) {
        for (const auto& [r1, r2] : rowBlocks) {
            SheetPrintPage page;
            const int number = int(out.size()) + 1;
            page.header = HeaderText(sheet_.printHeader, sheet_.sheetName, number, pages);
            page.footer = HeaderText(sheet_.printFooter, sheet_.sheetName, number, pages);
            page.bandMm = band;
            double y = bodyTop;
            for (int r = r1; r <= r2; ++r) {
                double x = 0;
                const double h = rowHeight(r);
                for (int c = c1; c <= c2; ++c) {
                    const double w = colWidth(c);
                    const SheetCellFormat format = sheet_.Format(r, c);
                    SheetPrintCell cell;
                    cell.rect = QRectF(x, y, w, h);
                    cell.fill = format.fill;
                    cell.grid = sheet_.gridPrinted;
                    cell.text = sheet_.Text(r, c);
                    cell.font = sheet_.EffectiveFont(r, c);
                    cell.font.size = std::max(1.0, cell.font.size);
                    cell.align = AlignmentOf(sheet_, r, c);
                    cell.wrap = format.wrap;
                    for (int i = 0; i < 4; ++i) {
                        cell.border[i] = format.border[i];
                        cell.borderColor[i] = format.borderColor[i];
                    }
                    // Cells with nothing to draw are left out; x still advances past them, so the
                    // others keep their places.
                    if (cell.fill.isValid() || cell.grid || !cell.text.isEmpty() || format.border[0] ||
                        format.border[1] || format.border[2] || format.border[3])
                        page.cells.push_back(std::move(cell));
                    x += w;
                }
                y += h;
            }
            out.push_back(std::move(page));
        }
    }
    return out;
}

// Returns the number of pages drawn, 0 when there is no device or painting cannot start on it.
int SheetControl::PrintTo(QPagedPaintDevice* device) const
{
    if (!device)
        return 0;
    // Set before the device's size is read, since turning the page swaps width and height, and
    // before the painter begins, while the first page can still be turned.
    device->setPageOrientation(sheet_.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    const double pxPerMmX = device->logicalDpiX() / 25.4;
    const double pxPerMmY = device->logicalDpiY() / 25.4;
    const std::vector<SheetPrintPage> pages =
        PrintPages(device->width() / pxPerMmX, device->height() / pxPerMmY);
    const auto px = [&](const QRectF& mm) {
        return QRectF(mm.x() * pxPerMmX, mm.y() * pxPerMmY, mm.width() * pxPerMmX, mm.height() * pxPerMmY);
    };
    QPainter painter;
    if (!painter.begin(device))
        return 0;
    // The size of a 96 dpi screen pixel in device dots, so that lines and margins look on paper as
    // they do on screen; never below one dot.
    const double unit = std::max(1.0, device->logicalDpiX() / 96.0);
    const double width = device->width();
    const double height = device->height();
    int printed = 0;
    for (const SheetPrintPage& page : pages) {
        // The painter begins on the first page, so a new one is asked for only from the second on.
        // If the device refuses, the count of the pages already drawn is returned.
        if (printed > 0 && !device->newPage())
            break;
        ++printed;
        const double band = page.bandMm * pxPerMmY;
        QFont bandFont = sheet_.defaultFont;
        // A font whose size was set in pixels reports -1 points, which Qt would not accept back.
        bandFont.setPointSizeF(std::max(1.0, bandFont.pointSizeF()));
        painter.setFont(bandFont);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(0, 0, width, band), Qt::AlignCenter, page.header);
        painter.drawText(QRectF(0, height - band, width, band), Qt::AlignCenter, page.footer);
        for (const SheetPrintCell& cell : page.cells) {
            const QRectF cellRect = px(cell.rect);
            // The order within a cell matters: the fill would cover anything drawn before it, and
            // the borders come last to lie over the grey grid lines.
            if (cell.fill.isValid())
                painter.fillRect(cellRect, cell.fill);
            if (cell.grid) {
                painter.setPen(QPen(QColor(192, 192, 192), unit / 2));
                painter.drawRect(cellRect);
            }
            if (!cell.text.isEmpty()) {
                painter.setFont(ToQFont(cell.font, 1.0));
                painter.setPen(cell.font.color.isValid() ? cell.font.color : QColor(Qt::black));
                const int flags = int(cell.align) | (cell.wrap ? Qt::TextWordWrap : 0);
                // Leaves two screen pixels free at either side, so that the text does not touch
                // the borders.
                painter.drawText(cellRect.adjusted(2 * unit, 0, -2 * unit, 0), flags, cell.text);
            }
            SheetCellFormat borders;
            for (int i = 0; i < 4; ++i) {
                borders.border[i] = cell.border[i];
                borders.borderColor[i] = cell.borderColor[i];
            }
            DrawBorders(painter, cellRect, borders, unit);
        }
    }
    painter.end();
    return printed;
}

// ---------------------------------------------------------------------------
// Files

bool SheetControl::WriteFile(const QString& path, int type, QString* error, QString* notice) const
{
    // Cleared at the start, so no notice from an earlier save remains; only the CSV writer is
    // given the chance to set one.
    if (notice)
        notice->clear();
    if (type == SheetFileTypeCsv)
        return WriteSheetCsv(sheet_, path, error, notice);
    if (type != SheetFileTypeWorkbook) {
        if (error)
            *error = QStringLiteral("Tipo di file non gestito");
        return false;
    }
    return WriteSheetWorkbook(sheet_, path, error);
}

namespace {

// With kept false, 5 rows and 2 columns left out read "5 righe e 2 colonne"; with kept true each
// part also tells how much is opened and out of how many. A dimension that was not cut is not
// mentioned.
QString LeftOutText(const SheetFileCut& cut, bool kept)
{
    QStringList parts;
    if (cut.rowsLeftOut > 0)
        parts << (kept ? QStringLiteral("le prime %1 righe su %2 (%3 righe escluse)")
                             .arg(ItalianCount(SheetData::MaxRows), ItalianCount(cut.rows),
                                  ItalianCount(cut.rowsLeftOut))
                       : QStringLiteral("%1 righe").arg(ItalianCount(cut.rowsLeftOut)));
    if (cut.colsLeftOut > 0)
        parts << (kept ? QStringLiteral("le prime %1 colonne su %2 (%3 colonne escluse)")
                             .arg(ItalianCount(SheetData::MaxCols), ItalianCount(cut.cols),
                                  ItalianCount(cut.colsLeftOut))
                       : QStringLiteral("%1 colonne").arg(ItalianCount(cut.colsLeftOut)));
    return parts.join(QStringLiteral(" e "));
}

}  // namespace

QString SheetPartOpenQuestion(const QString& path, const SheetFileCut& cut)
{
    // The four values go in through a single arg call, which fills the places in one pass; chained
    // calls could take a "%4" inside the file name for a place.
    return QStringLiteral("Il foglio elettronico contiene al massimo %1 righe e %2 colonne: del file %3 saranno "
                          "aperte solo %4.\n\nAprire la parte del file che il foglio contiene?")
        .arg(ItalianCount(SheetData::MaxRows), ItalianCount(SheetData::MaxCols),
             QDir::toNativeSeparators(path), LeftOutText(cut, true));
}

QString SheetPartSaveQuestion(const QString& path, const SheetFileCut& cut)
{
    return QStringLiteral("Il foglio contiene solo una parte del file %1: salvandolo su quel file andranno perse %2 "
                          "che il foglio non ha aperto.\n\nSostituire il file con la parte aperta?")
        .arg(QDir::toNativeSeparators(path), LeftOutText(cut, false));
}

// Tells whether saving to the path would overwrite the file of which only a part was opened.
// WriteFile does not check this itself, so the question belongs before it.
bool SheetControl::SavesOverPart(const QString& path) const
{
    if (!part_)
        return false;
    const QFileInfo target(path);
    const QFileInfo source(part_->path);
    if (target.absoluteFilePath() == source.absoluteFilePath())
        return true;
    // Canonical paths resolve links, catching the same file under another name. They are empty for
    // a file that does not exist, and two empty paths must not count as a match.
    const QString canonical = target.canonicalFilePath();
    return !canonical.isEmpty() && canonical == source.canonicalFilePath();
}

bool SheetControl::ReadFile(const QString& path, int* type, QString* error, const FileReading& reading,
                            const PartChoice& openPart)
{
    const bool csv = QFileInfo(path).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0
        || QFileInfo(path).suffix().compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0;
    // The file is read into a separate sheet, so a failed read or a refused part leaves the
    // present contents untouched.
    SheetData loaded;
    loaded.defaultFont = sheet_.defaultFont;
    bool read = false;
    QString why;
    SheetFileCut cut;
    // A cut can be reported only through this pointer, so without openPart there is none to ask
    // about and the empty function is never called below.
    SheetFileCut* const allowCut = openPart ? &cut : nullptr;
    const auto readFile = [&] {
        read = csv ? ReadSheetCsv(loaded, path, &why, allowCut) : ReadSheetWorkbook(loaded, path, &why, allowCut);
    };
    // The wrapper must run the function it is given before it returns, because the result is used
    // straight after. If it does not, the load counts as failed with an empty reason.
    if (reading)
        reading(readFile);
    else
        readFile();
    if (!read) {
        if (error)
            *error = why;
        return false;
    }
    // The operator chooses the part or nothing: nothing leaves the sheet as
    // it was, with no reason to tell.
    if (cut.Any() && !openPart(cut)) {
        if (error)
            error->clear();
        return false;
    }
    // Assigned into the existing object rather than replacing it, since the model and the delegate
    // hold references to it.
    sheet_ = std::move(loaded);
    // Reset first, so that a file opened whole clears the mark left by an earlier one opened in
    // part. The absolute path is stored to stay valid if the working directory changes.
    part_.reset();
    if (cut.Any())
        part_ = PartOpened{QFileInfo(path).absoluteFilePath(), cut};
    if (type)
        *type = csv ? SheetFileTypeCsv : SheetFileTypeWorkbook;
    model_->SetZoom(sheet_.zoom);
    setShowGrid(sheet_.gridShown);
    ChangedAll();
    return true;
}

void SheetControl::SetFileDialog(FileDialog dialog)
{
    FileDialogSlot() = std::move(dialog);
}

// A known extension wins over the chosen filter: "conti.csv" is saved as CSV even under the
// workbook filter. Any other ending is kept and the extension added after it, so "conti.v2" is not
// cut at the dot.
SheetFileChoice SheetSaveChoice(const SheetFileChoice& typed)
{
    SheetFileChoice chosen = typed;
    const QString suffix = QFileInfo(typed.path).suffix();
    if (suffix.compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0)
        chosen.type = SheetFileTypeCsv;
    else if (suffix.compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0)
        chosen.type = SheetFileTypeWorkbook;
    else
        chosen.path += typed.type == SheetFileTypeCsv ? CsvExtension() : WorkbookExtension();
    // Any type other than CSV ends up as a workbook, so WriteFile gets only types it handles.
    if (chosen.type != SheetFileTypeCsv)
        chosen.type = SheetFileTypeWorkbook;
    return chosen;
}

namespace {
// The dialog answers the name as the operator typed it and the type of the
// filter chosen; a save completes it into the file that will be written.
// The dialog asks nothing about a file that exists: the name it would ask
// about may lack the extension the file gets (the caller asks, about the
// completed name).
std::optional<SheetFileChoice> AskFile(QWidget* parent, bool save, const QString& title, const QString& proposed)
{
    std::optional<SheetFileChoice> typed;
    NoteWaitingStep(QStringLiteral("file dialog"));
    // A dialog set through SetFileDialog takes the place of Qt's, but its answer goes through the
    // same completion below.
    if (const SheetControl::FileDialog& dialog = FileDialogSlot()) {
        typed = dialog(save, title, proposed);
    } else {
        const QString workbookFilter = QStringLiteral("Cartella di lavoro Excel (*.xlsx)");
        const QString csvFilter = QStringLiteral("CSV (separato da punto e virgola) (*.csv)");
        const QString filter = save ? workbookFilter + QStringLiteral(";;") + csvFilter
                                    : QStringLiteral("Fogli di calcolo (*.xlsx *.csv);;") + workbookFilter
                                          + QStringLiteral(";;") + csvFilter;
        QString selected;
        const QString path = save ? QFileDialog::getSaveFileName(parent, title, proposed, filter, &selected,
                                                                 QFileDialog::DontConfirmOverwrite)
                                  : QFileDialog::getOpenFileName(parent, title, proposed, filter, &selected);
        // An empty path means the operator cancelled. The filter is recognised by its full text,
        // so the same string must be used in the list and in the comparison.
        if (!path.isEmpty())
            typed = SheetFileChoice{path, selected == csvFilter ? SheetFileTypeCsv : SheetFileTypeWorkbook};
    }
    if (!typed || typed->path.isEmpty())
        return std::nullopt;
    if (!save) {
        // When opening, the type follows from the file's extension alone and the chosen filter
        // plays no part.
        const bool csv = QFileInfo(typed->path).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0;
        return SheetFileChoice{typed->path, csv ? SheetFileTypeCsv : SheetFileTypeWorkbook};
    }
    return SheetSaveChoice(*typed);
}
}

std::optional<SheetFileChoice> SheetControl::ChooseFile(bool save, const QString& title, const QString& proposed)
{
    return AskFile(this, save, title, proposed);
}

// False covers both a cancelled dialog and a failed read; the reason for a failure is not passed
// on to the caller.
bool SheetControl::OpenWithDialog(const QString& title)
{
    const std::optional<SheetFileChoice> choice = AskFile(this, false, title, QString());
    if (!choice || choice->path.isEmpty())
        return false;
    return ReadFile(choice->path);
}

bool SheetControl::SaveWithDialog(const QString& title, const QString& proposedName,
                                  const std::function<bool(const QString& path)>& mayReplace)
{
    const std::optional<SheetFileChoice> choice = AskFile(this, true, title, proposedName);
    if (!choice || choice->path.isEmpty())
        return false;
    // The completed name is tested, the one that will really be written. An existing file is
    // replaced only when mayReplace is given and agrees; with an empty function the save is
    // refused.
    if (QFileInfo::exists(choice->path) && !(mayReplace && mayReplace(choice->path)))
        return false;
    return WriteFile(choice->path, choice->type);
}
