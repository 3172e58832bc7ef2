#pragma once
// The plan grid (TDBGrid1) of the fixed-asset windows: the rows of a
// depreciation plan in two panes side by side, the row number and the year
// frozen on the left, the amounts and percentages on the right. Tab moves
// from cell to cell across both panes and wraps to the next row.
//
// The grid only shows and edits: it holds a copy of the plan, lets the
// operator type into the columns the window opens (with the plan key
// filter), and tells the window of every value taken over (cellEdited);
// the window recomputes the plan and gives it back with setPlan, which
// keeps the current cell and the scroll position.
#include "assets/DepreciationPlan.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class QLabel;
class QTableView;
class PlanGridModel;

class PlanGrid : public QWidget {
    Q_OBJECT
public:
    // What a registered row (a year already depreciated) lets the operator do.
    enum class RegisteredRows { Editable, NoteOnly, Locked };

    explicit PlanGrid(QWidget* parent = nullptr);

    // Columns the operator types into (2 to 10); the others are locked and
    // painted in the button-face colour. Columns whose number must stay
    // below 100 as typed.
    void setEditableColumns(const std::vector<int>& columns, const std::vector<int>& limitedColumns);
    void setRegisteredRowRule(RegisteredRows rule);

    void setCaption(const QString& caption);
    QString caption() const;

    // The plan shown; one empty row when `plan` is empty.
    void setPlan(const DepreciationPlan& plan);
    // The plan as shown and edited (no rows when the grid shows its empty row).
    const DepreciationPlan& plan() const;
    // Flags of the registered rows, by row (missing rows are not registered).
    void setRegistered(const std::vector<bool>& registered);
    bool isRegistered(int row) const;

    // Called after the grid has taken over a typed value into the plan, once
    // the cell editor has closed (queued: from the event loop).
    std::function<void(int row, int column)> cellEdited;

    QTableView* frozenPane() const { return m_left; }
    QTableView* mainPane() const { return m_right; }
    // The current cell (row, column of the plan), -1 without one.
    int currentRow() const;
    int currentColumn() const;
    void setCurrentCell(int row, int column);
    // Puts the focus in the pane of the current cell.
    void focusGrid();

private:
    QLabel* m_caption;
    PlanGridModel* m_model;
    QTableView* m_left;
    QTableView* m_right;
};
