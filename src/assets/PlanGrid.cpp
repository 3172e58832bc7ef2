/*
 * Shows and edits a depreciation plan in a grid made of two table panes, with row number and year
 * fixed on the left and the other columns scrolling on the right. Both panes share one
 * PlanGridModel and one selection model, and their vertical scroll bars drive each other, so they
 * act as a single grid. A typed key passes the editor's filter, the finished text goes through the
 * model's setData into its own copy of the plan, and the owner then hears of it through cellEdited
 * in a later pass of the event loop. The owner can answer with setPlan, which replaces the rows
 * and puts the cursor and scroll position back.
 */
#include "assets/PlanGrid.h"

#include "common/EntryWidgets.h"
#include "common/VbFunctions.h"
#include "common/WindowKit.h"
#include "common/WindowSupport.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <QHBoxLayout>

namespace plan_grid {
namespace {

// Column numbers are shared by the captions, the widths, Value, the key filter and the panes'
// ranges, so adding or moving a column means changing all of them together.
constexpr int kColumns = 11;
const char* const kCaptions[kColumns] = {"",       "Anno",       "Costo",  "% Ord.",     "-Ri +Ac", "% Tot.",
                                         "Quota ord.", "% Ant.", "Quota ant.", "Totale", "Note"};
// Widths in twips, as the layout gives them.
constexpr int kWidthTwips[kColumns] = {400, 600, 1500, 870, 975, 854, 1500, 824, 1365, 1500, 4200};

// Amount columns are shown with thousands separators and two decimals, percentages with two
// decimals only; both are aligned right.
bool IsAmountColumn(int c) { return c == 2 || c == 6 || c == 8 || c == 9; }
bool IsPercentColumn(int c) { return c == 3 || c == 4 || c == 5 || c == 7; }

// Gives reading and writing one mapping from column to field. Whatever is not listed falls to the
// total quota, so number, year and note (0, 1 and 10) must be handled before calling it.
double& Value(PlanRow& row, int column)
{
    switch (column) {
    case 2: return row.cost;
    case 3: return row.ordinaryRate;
    case 4: return row.rateAdjustment;
    case 5: return row.totalRate;
    case 6: return row.ordinaryQuota;
    case 7: return row.acceleratedRate;
    case 8: return row.acceleratedQuota;
    default: return row.totalQuota;
    }
}

// The cell editor: the plan key filter and the typed length.
class PlanCellEditor : public QLineEdit {
public:
    PlanCellEditor(int column, std::vector<int> limited, QWidget* parent)
        : QLineEdit(parent), m_column(column), m_limited(std::move(limited))
    {
        // The note takes 40 characters, the cost 15 and the other columns 5, which is enough for a
        // percentage such as "12,50".
        setMaxLength(column == 10 ? 40 : (column == 2 ? 15 : 5));
        setFrame(false);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const QString typed = event->text();
        // Only single printable characters are filtered; editing keys and Ctrl or Alt shortcuts go
        // straight to QLineEdit.
        if (typed.size() == 1 && typed[0].isPrint() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            QChar ch = typed[0];
            // The decimal key of the keypad counts as a comma, the decimal separator that
            // PlanCellNumber reads.
            if (IsKeypadDecimalKey(event)) ch = QLatin1Char(',');
            QString before = text();
            // A selection is about to be overwritten, so it is left out of the text the key is
            // judged against: with "12,5" wholly selected, a new comma is judged against an empty
            // cell.
            if (hasSelectedText()) before.remove(selectionStart(), selectedText().size());
            else before = before.left(cursorPosition());
            if (!PlanKeyAccepted(m_column, before, ch, m_limited)) {
                Beep();
                return;
            }
            // The event still carries the original character, so a converted key is inserted by
            // hand and not passed on, or the original would be typed instead of the comma.
            if (ch != typed[0]) {
                insert(QString(ch));
                return;
            }
        }
        QLineEdit::keyPressEvent(event);
    }

private:
    int m_column;
    std::vector<int> m_limited;
};

}  // namespace
}  // namespace plan_grid

using namespace plan_grid;

// The one model behind both panes. It holds its own copy of the plan along with what decides
// editing: the editable columns, the flags of the registered rows and the rule for those rows.
class PlanGridModel : public QAbstractTableModel {
public:
    explicit PlanGridModel(QObject* parent) : QAbstractTableModel(parent) {}

    DepreciationPlan plan;
    std::vector<bool> registered;
    std::vector<int> editable;
    std::vector<int> limited;
    PlanGrid::RegisteredRows rule = PlanGrid::RegisteredRows::Editable;
    std::function<void(int, int)> edited;

    // A row beyond the end of the flags counts as not registered, so the flags may be shorter than
    // the plan, or empty.
    bool rowRegistered(int row) const { return row >= 0 && row < int(registered.size()) && registered[size_t(row)]; }
    bool columnEditable(int c) const { return std::find(editable.begin(), editable.end(), c) != editable.end(); }
    // The column must be open first, then the row. A registered row follows the rule: Editable
    // opens it like the others, NoteOnly leaves just column 10 open, and any other value closes
    // it. The blank row shown for an empty plan is never editable.
    bool cellEditable(int row, int c) const
    {
        if (row >= int(plan.size()) || !columnEditable(c)) return false;
        if (!rowRegistered(row)) return true;
        if (rule == PlanGrid::RegisteredRows::Editable) return true;
        return rule == PlanGrid::RegisteredRows::NoteOnly && c == 10;
    }

    // A reset makes the views drop their current cell and re-read everything. The model's own plan
    // may be passed in, which just refreshes the display.
    void reset(const DepreciationPlan& p)
    {
        beginResetModel();
        plan = p;
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // At least one row is reported, so an empty plan shows a blank line on which a cell can
        // still be current. Code that indexes `plan` must therefore check its size and not rely on
        // rowCount.
        return parent.isValid() ? 0 : std::max<int>(1, int(plan.size()));
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : kColumns; }

    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && role == Qt::DisplayRole && section < kColumns) return QString::fromUtf8(kCaptions[section]);
        return QVariant();
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        const int r = index.row(), c = index.column();
        const bool has = r < int(plan.size());
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole: {
            if (!has) return QString();
            // Works on a copy because Value returns a modifiable reference and this method is
            // const.
            PlanRow row = plan[size_t(r)];
            if (c == 0) return QString::number(row.number);
            if (c == 1) return QString::number(row.year);
            if (c == 10) return row.note;
            const double v = Value(row, c);
            // A zero opens as an empty editor, so the operator need not erase it first; setData
            // reads an empty text back as 0, so leaving the cell untouched keeps its value.
            if (role == Qt::EditRole) return v == 0 ? QString() : Format(v, QStringLiteral("0.##"));
            return Format(v, IsAmountColumn(c) ? QStringLiteral("###,###,##0.00") : QStringLiteral("#0.00"));
        }
        case Qt::TextAlignmentRole:
            if (c == 0) return int(Qt::AlignCenter);
            if (IsAmountColumn(c) || IsPercentColumn(c)) return int(Qt::AlignRight | Qt::AlignVCenter);
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        case Qt::FontRole:
            // Italics mark a registered row whatever the rule says, even when its cells may be
            // edited.
            if (rowRegistered(r)) {
                QFont f = ListFont(10);
                f.setItalic(true);
                f.setBold(false);
                return f;
            }
            return QVariant();
        case Qt::BackgroundRole:
            // The button colour marks the number column, the closed columns and registered rows.
            // It does not follow cellEditable, so an open note on a registered row is coloured
            // too.
            if (c == 0 || !columnEditable(c) || rowRegistered(r))
                return QApplication::palette().brush(QPalette::Button);
            return QVariant();
        default:
            return QVariant();
        }
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (cellEditable(index.row(), index.column())) f |= Qt::ItemIsEditable;
        return f;
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (role != Qt::EditRole) return false;
        const int r = index.row(), c = index.column();
        // Checked again here because setData can be called without passing through an editor.
        if (!cellEditable(r, c)) return false;
        PlanRow& row = plan[size_t(r)];
        const QString text = value.toString();
        if (c == 10) {
            // The same limit as the editor's, applied also to text that did not come from it.
            row.note = text.left(40);
        } else {
            // Blank text means 0, while text that is not a number is refused and the old value
            // stays.
            const std::optional<double> v = text.trimmed().isEmpty() ? std::optional<double>(0) : PlanCellNumber(text);
            if (!v) return false;
            Value(row, c) = *v;
        }
        emit dataChanged(index, index);
        // Called only after the new value is stored and the views are told. Only the edited field
        // has changed at this point; the other columns of the row are not recomputed here.
        if (edited) edited(r, c);
        return true;
    }
};

namespace plan_grid {
namespace {

class PlanCellDelegate : public QStyledItemDelegate {
public:
    PlanCellDelegate(PlanGridModel* model, QObject* parent) : QStyledItemDelegate(parent), m_model(model) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        // The limited columns are copied into the editor when it opens, so a change to the list
        // takes effect from the next editor.
        return new PlanCellEditor(index.column(), m_model->limited, parent);
    }

private:
    PlanGridModel* m_model;
};

// One pane: refuses with a beep to open a cell closed to editing, and moves
// with Tab across both panes.
class PlanPane : public QTableView {
public:
    PlanPane(PlanGridModel* model, QWidget* parent) : QTableView(parent), m_model(model) {}
    // The constructor of PlanGrid must set the sibling pane and the column range of each pane
    // before keys arrive, since the Tab handling uses them to choose a pane.
    QTableView* other = nullptr;
    int firstColumn = 0, lastColumn = 0;

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override
    {
        if (trigger == QAbstractItemView::AnyKeyPressed || trigger == QAbstractItemView::DoubleClicked ||
            trigger == QAbstractItemView::EditKeyPressed) {
            // The beep is for cells whose column is open but whose row is closed, such as the cost
            // of a registered row under NoteOnly. Columns closed altogether and the blank row go
            // on to QTableView, which opens no editor because their flags lack ItemIsEditable.
            if (index.isValid() && m_model->columnEditable(index.column()) &&
                !m_model->cellEditable(index.row(), index.column()) && index.row() < int(m_model->plan.size())) {
                Beep();
                return false;
            }
        }
        return QTableView::edit(index, trigger, event);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
            const QModelIndex cur = currentIndex();
            if (!cur.isValid()) return QTableView::keyPressEvent(event);
            int row = cur.row(), col = cur.column();
            const bool back = event->key() == Qt::Key_Backtab;
            // Steps through columns 1 to 10 and skips the number column. Forward from column 10 of
            // row 0 leads to column 1 of row 1, and backward from there returns to column 10 of
            // row 0.
            col += back ? -1 : 1;
            if (col > 10) {
                col = 1;
                ++row;
            } else if (col < 1) {
                col = 10;
                --row;
            }
            // Past the first or last row there is no cell to go to, so the focus is passed to the
            // neighbouring widget and the current cell stays where it is.
            if (row < 0 || row >= m_model->rowCount()) {
                QWidget::focusNextPrevChild(!back);
                return;
            }
            // The pane whose range holds the new column takes over. An index from the shared model
            // is valid in either pane, and the focus moves only when the pane changes.
            QTableView* target = (col >= firstColumn && col <= lastColumn) ? static_cast<QTableView*>(this) : other;
            target->setCurrentIndex(m_model->index(row, col));
            if (target != this) target->setFocus(Qt::TabFocusReason);
            return;
        }
        QTableView::keyPressEvent(event);
    }
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }

private:
    PlanGridModel* m_model;
};

void SetUpPane(QTableView* pane, PlanGridModel* model, int first, int last)
{
    pane->setModel(model);
    for (int c = 0; c < kColumns; ++c) {
        // Each pane holds all eleven columns and hides those outside its range, so a column number
        // means the same in both panes and in the model.
        pane->setColumnHidden(c, c < first || c > last);
        // Fifteen twips make one pixel at 96 dots per inch: 1500 becomes 100 pixels and 400
        // becomes 26.
        pane->setColumnWidth(c, kWidthTwips[c] / 15);
    }
    pane->verticalHeader()->hide();
    pane->verticalHeader()->setDefaultSectionSize(20);
    pane->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    pane->setSelectionMode(QAbstractItemView::SingleSelection);
    pane->setSelectionBehavior(QAbstractItemView::SelectItems);
    pane->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                          QAbstractItemView::EditKeyPressed);
    pane->setTabKeyNavigation(true);
    // A view does not own its delegate, so the pane is made its parent and destroys it.
    pane->setItemDelegate(new PlanCellDelegate(model, pane));
    pane->setFont(ListFont(10));
}

}  // namespace
}  // namespace plan_grid

PlanGrid::PlanGrid(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TDBGrid1"));
    m_model = new PlanGridModel(this);
    m_caption = new QLabel(QStringLiteral("Piano ammortamento"), this);
    m_caption->setAlignment(Qt::AlignCenter);
    m_caption->setObjectName(QStringLiteral("TDBGrid1Caption"));
    auto* left = new PlanPane(m_model, this);
    auto* right = new PlanPane(m_model, this);
    left->other = right;
    right->other = left;
    left->firstColumn = 0;
    left->lastColumn = 1;
    right->firstColumn = 2;
    right->lastColumn = 10;
    m_left = left;
    m_right = right;
    m_left->setObjectName(QStringLiteral("TDBGrid1Split0"));
    m_right->setObjectName(QStringLiteral("TDBGrid1Split1"));
    SetUpPane(m_left, m_model, 0, 1);
    SetUpPane(m_right, m_model, 2, 10);
    // Must follow both SetUpPane calls, because setModel gives a view a new selection model of its
    // own. Sharing one keeps a single current cell across the two panes, which is why the methods
    // below can ask the left pane alone.
    m_right->setSelectionModel(m_left->selectionModel());
    // The left bar is hidden but still holds the scroll position, and the connections below move
    // it along with the right one.
    m_left->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_left->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);  // keeps the rows level with the right pane
    m_right->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The two columns take 1000 / 15 = 66 pixels, to which the frame on both sides and two spare
    // pixels are added.
    const int leftWidth = (kWidthTwips[0] + kWidthTwips[1]) / 15 + 2 * m_left->frameWidth() + 2;
    m_left->setFixedWidth(leftWidth);
    // The two connections do not chase each other, since a scroll bar signals only when its value
    // really changes.
    connect(m_right->verticalScrollBar(), &QScrollBar::valueChanged, m_left->verticalScrollBar(), &QScrollBar::setValue);
    connect(m_left->verticalScrollBar(), &QScrollBar::valueChanged, m_right->verticalScrollBar(), &QScrollBar::setValue);

    auto* panes = new QHBoxLayout;
    panes->setSpacing(0);
    panes->addWidget(m_left);
    panes->addWidget(m_right, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addWidget(m_caption);
    layout->addLayout(panes, 1);

    // The window hears of an edit once the editor has closed, so that it
    // may replace the rows.
    m_model->edited = [this](int row, int column) {
        // With the grid as context the queued call is dropped if the grid is destroyed first. The
        // callback is looked up on delivery, so one that is not set is simply skipped.
        QMetaObject::invokeMethod(this, [this, row, column] {
            if (cellEdited) cellEdited(row, column);
        }, Qt::QueuedConnection);
    };
}

void PlanGrid::setEditableColumns(const std::vector<int>& columns, const std::vector<int>& limitedColumns)
{
    m_model->editable = columns;
    m_model->limited = limitedColumns;
    // The reset makes both panes fetch flags and colours again. It also clears the current cell,
    // which only setPlan restores.
    m_model->reset(m_model->plan);
}

// Needs no reset: the rule is consulted when a cell is about to be edited and does not affect how
// rows look.
void PlanGrid::setRegisteredRowRule(RegisteredRows rule) { m_model->rule = rule; }

void PlanGrid::setCaption(const QString& caption) { m_caption->setText(caption); }
QString PlanGrid::caption() const { return m_caption->text(); }

void PlanGrid::setPlan(const DepreciationPlan& plan)
{
    // Cell and scroll position are read before the reset, which loses them.
    const int row = currentRow(), column = currentColumn();
    const int scroll = m_right->verticalScrollBar()->value();
    m_model->reset(plan);
    // The cursor returns only if its row still exists. On row 7 of a plan cut to five rows no cell
    // is current afterwards, while row 0 survives even an empty plan thanks to the blank row.
    if (row >= 0 && row < m_model->rowCount() && column >= 0) setCurrentCell(row, column);
    // Comes last because making a cell current can itself scroll the pane.
    m_right->verticalScrollBar()->setValue(scroll);
}

const DepreciationPlan& PlanGrid::plan() const { return m_model->plan; }

void PlanGrid::setRegistered(const std::vector<bool>& registered)
{
    m_model->registered = registered;
    m_model->reset(m_model->plan);
}

bool PlanGrid::isRegistered(int row) const { return m_model->rowRegistered(row); }

int PlanGrid::currentRow() const
{
    // Gives -1 when no cell is current, for instance after a reset; currentColumn does the same.
    const QModelIndex i = m_left->selectionModel()->currentIndex();
    return i.isValid() ? i.row() : -1;
}

int PlanGrid::currentColumn() const
{
    const QModelIndex i = m_left->selectionModel()->currentIndex();
    return i.isValid() ? i.column() : -1;
}

void PlanGrid::setCurrentCell(int row, int column)
{
    const QModelIndex i = m_model->index(row, column);
    // Replaces any previous selection, so that exactly the current cell is highlighted, in
    // whichever pane shows it.
    m_left->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
}

void PlanGrid::focusGrid()
{
    const int column = currentColumn();
    // With no current cell the cursor starts on the cost of the first row, which exists even for
    // an empty plan. The focus then goes to the pane showing the current column: left for 0 and 1,
    // right for the rest.
    if (column < 0) setCurrentCell(0, 2);
    (currentColumn() <= 1 ? m_left : m_right)->setFocus(Qt::OtherFocusReason);
}
