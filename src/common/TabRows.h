#pragma once
// Tabs on as many rows as their captions need, for a tab control whose
// captions do not fit side by side on one row: every caption stays whole
// and readable, with no scroll arrows. The row of the chosen tab stands
// next to the page, the other rows above it in their order.
//
// The tab control keeps its pages, its current index and its signals; only
// its own single-row bar is hidden:
//
//   m_tabs = new QTabWidget(this);
//   ... addTab ...
//   layout->addWidget(WithTabRows(m_tabs), 1);
//
// The rows take the focus as a tab bar does: Tab reaches them just before
// the fields of the page (after the control that comes before the tab
// control), a click on a tab takes it (the field being typed in is left, and
// its exit check runs, before the tab changes), and the arrow keys move
// between the pages. The tab control's focus goes to the rows (its focus
// proxy). Ctrl+PageDown and Ctrl+PageUp are the working windows' (see
// EntryWidgets.h).
#include <QWidget>

#include <vector>

class QTabWidget;

class TabRows : public QWidget {
    Q_OBJECT
public:
    explicit TabRows(QTabWidget* tabs, QWidget* parent = nullptr);

    // Where tab `index` is drawn, in this widget's coordinates.
    QRect tabRect(int index) const;
    // The size a tab needs for its whole caption.
    QSize tabSizeHint(int index) const;
    int rowCount() const;
    QTabWidget* tabControl() const { return m_tabs; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Arrangement {
        std::vector<QRect> rects;  // per tab
        std::vector<int> rowOfTab;
        int rows = 0;
        int height = 0;
    };
    Arrangement arrange(int width) const;
    void fitHeight();
    void placeInFocusChain();

    QTabWidget* m_tabs;
    bool m_placed = false;
};

// Puts `tabs` under a TabRows of its own, in a widget that takes the place
// of `tabs` in its parent; add that widget to the layout instead of `tabs`.
QWidget* WithTabRows(QTabWidget* tabs);
