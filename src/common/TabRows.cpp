#include "common/TabRows.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QStyleOptionTab TabOption(const QWidget* owner, const QTabWidget* tabs, int index)
{
    QStyleOptionTab option;
    option.initFrom(owner);
    option.shape = QTabBar::RoundedNorth;
    option.text = tabs->tabText(index);
    option.documentMode = false;
    // The tabs of a tab control with its frame: the style colours them as
    // buttons, not with the window's background (a picture, for some).
    option.features |= QStyleOptionTab::HasFrame;
    if (!tabs->isEnabled() || !tabs->isTabEnabled(index))
        option.state &= ~QStyle::State_Enabled;
    // The focus is marked on the chosen tab alone (paintEvent).
    option.state &= ~QStyle::State_HasFocus;
    return option;
}

}  // namespace

TabRows::TabRows(QTabWidget* tabs, QWidget* parent) : QWidget(parent), m_tabs(tabs)
{
    setObjectName(tabs->objectName() + QStringLiteral("Rows"));
    setFont(tabs->tabBar()->font());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The focus comes by Tab and by a click on a tab, as to a tab bar: a
    // click leaves the field being typed in (its exit check runs, and may
    // refuse) before the tab changes.
    setFocusPolicy(Qt::StrongFocus);
    tabs->tabBar()->hide();
    tabs->setFocusProxy(this);
    tabs->installEventFilter(this);
    connect(tabs, &QTabWidget::currentChanged, this, [this] { update(); });
    fitHeight();
}

QSize TabRows::tabSizeHint(int index) const
{
    const QStyleOptionTab option = TabOption(this, m_tabs, index);
    const int hspace = style()->pixelMetric(QStyle::PM_TabBarTabHSpace, &option, this);
    const int vspace = style()->pixelMetric(QStyle::PM_TabBarTabVSpace, &option, this);
    const QSize text = fontMetrics().size(Qt::TextShowMnemonic, option.text);
    return style()->sizeFromContents(QStyle::CT_TabBarTab, &option,
                                     QSize(text.width() + hspace, text.height() + vspace), this);
}

TabRows::Arrangement TabRows::arrange(int width) const
{
    Arrangement a;
    const int count = m_tabs->count();
    a.rects.resize(count);
    a.rowOfTab.resize(count);
    if (count == 0)
        return a;
    // Rows filled from the first tab, each as far as it fits.
    std::vector<std::vector<int>> rows(1);
    int used = 0;
    int tabHeight = 0;
    for (int i = 0; i < count; ++i) {
        const QSize size = tabSizeHint(i);
        tabHeight = std::max(tabHeight, size.height());
        if (!rows.back().empty() && used + size.width() > width) {
            rows.emplace_back();
            used = 0;
        }
        rows.back().push_back(i);
        used += size.width();
    }
    a.rows = int(rows.size());
    a.height = a.rows * tabHeight;
    // The row of the chosen tab goes to the bottom, next to the page.
    int currentRow = 0;
    for (int r = 0; r < a.rows; ++r)
        if (std::find(rows[r].begin(), rows[r].end(), m_tabs->currentIndex()) != rows[r].end())
            currentRow = r;
    int line = 0;
    for (int r = 0; r < a.rows; ++r) {
        const int visualRow = r == currentRow ? a.rows - 1 : line++;
        int natural = 0;
        for (int i : rows[r]) natural += tabSizeHint(i).width();
        // Several rows are stretched to the full width, as one block.
        const int extra = a.rows > 1 ? std::max(0, width - natural) : 0;
        const int n = int(rows[r].size());
        int x = 0;
        for (int k = 0; k < n; ++k) {
            const int i = rows[r][k];
            const int w = tabSizeHint(i).width() + extra / n + (k < extra % n ? 1 : 0);
            a.rects[i] = QRect(x, visualRow * tabHeight, w, tabHeight);
            a.rowOfTab[i] = r;
            x += w;
        }
    }
    return a;
}

QRect TabRows::tabRect(int index) const
{
    const Arrangement a = arrange(width());
    return index >= 0 && index < int(a.rects.size()) ? a.rects[index] : QRect();
}

int TabRows::rowCount() const { return arrange(width()).rows; }

QSize TabRows::sizeHint() const
{
    int widest = 0;
    for (int i = 0; i < m_tabs->count(); ++i) widest = std::max(widest, tabSizeHint(i).width());
    return QSize(widest, arrange(std::max(width(), widest)).height);
}

QSize TabRows::minimumSizeHint() const { return sizeHint(); }

void TabRows::fitHeight()
{
    const int height = arrange(width()).height;
    if (minimumHeight() != height || maximumHeight() != height)
        setFixedHeight(height);
}

void TabRows::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitHeight();
}

bool TabRows::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tabs && (event->type() == QEvent::EnabledChange || event->type() == QEvent::FontChange))
        update();
    return QWidget::eventFilter(watched, event);
}

void TabRows::paintEvent(QPaintEvent*)
{
    const Arrangement a = arrange(width());
    QStylePainter painter(this);
    const int current = m_tabs->currentIndex();
    // The chosen tab last, so that it stands over its neighbours.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < int(a.rects.size()); ++i) {
            if ((i == current) != (pass == 1))
                continue;
            QStyleOptionTab option = TabOption(this, m_tabs, i);
            option.rect = a.rects[i];
            const bool first = i == 0 || a.rowOfTab[i - 1] != a.rowOfTab[i];
            const bool last = i + 1 == int(a.rects.size()) || a.rowOfTab[i + 1] != a.rowOfTab[i];
            option.position = first && last ? QStyleOptionTab::OnlyOneTab
                              : first       ? QStyleOptionTab::Beginning
                              : last        ? QStyleOptionTab::End
                                            : QStyleOptionTab::Middle;
            if (i == current)
                option.state |= QStyle::State_Selected;
            painter.drawControl(QStyle::CE_TabBarTab, option);
        }
    }
    // With the focus on the tabs, the chosen one shows it, as on a tab bar
    // reached by the keyboard.
    if (hasFocus() && current >= 0 && current < int(a.rects.size())) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.state |= QStyle::State_KeyboardFocusChange;
        const int inset = 2 + style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
        focus.rect = a.rects[current].adjusted(inset, inset, -inset, -inset);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

void TabRows::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_tabs->isEnabled()) {
        QWidget::mousePressEvent(event);
        return;
    }
    const Arrangement a = arrange(width());
    for (int i = 0; i < int(a.rects.size()); ++i) {
        if (a.rects[i].contains(event->position().toPoint()) && m_tabs->isTabEnabled(i)) {
            m_tabs->setCurrentIndex(i);
            return;
        }
    }
}

void TabRows::keyPressEvent(QKeyEvent* event)
{
    // The arrows move to the next or previous enabled page, up to the last
    // or the first, as on a tab bar.
    int step = 0;
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Right || event->key() == Qt::Key_Down)
            step = 1;
        else if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Up)
            step = -1;
    }
    if (step == 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (!m_tabs->isEnabled())
        return;
    for (int i = m_tabs->currentIndex() + step; i >= 0 && i < m_tabs->count(); i += step) {
        if (m_tabs->isTabEnabled(i) && m_tabs->isTabVisible(i)) {
            m_tabs->setCurrentIndex(i);
            return;
        }
    }
}

void TabRows::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void TabRows::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

void TabRows::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_placed) {
        m_placed = true;
        placeInFocusChain();
    }
}

// Tab reaches the rows right before the fields of the page: in the focus
// chain they follow the last control that comes before the tab control (the
// last of the window, when the tab control comes first: Tab goes round).
// Done when first shown, once the window holds all its controls.
void TabRows::placeInFocusChain()
{
    // The part of the chain Tab moves in: the window, or its frame in the
    // main window's work area.
    QWidget* scope = this;
    while (scope->parentWidget() && !scope->isWindow() && scope->windowType() != Qt::SubWindow)
        scope = scope->parentWidget();
    auto inTabs = [this](const QWidget* w) { return w == m_tabs || m_tabs->isAncestorOf(w); };
    QWidget* first = nullptr;
    for (QWidget* w = scope->nextInFocusChain(); w && w != scope; w = w->nextInFocusChain()) {
        if (inTabs(w)) {
            first = w;
            break;
        }
    }
    if (!first)
        return;
    for (QWidget* w = first->previousInFocusChain(); w && w != first; w = w->previousInFocusChain()) {
        if (w == this || inTabs(w) || !scope->isAncestorOf(w) || w->focusProxy() ||
            !(w->focusPolicy() & Qt::TabFocus))
            continue;
        QWidget::setTabOrder(w, this);
        return;
    }
}

QWidget* WithTabRows(QTabWidget* tabs)
{
    auto* holder = new QWidget(tabs->parentWidget());
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new TabRows(tabs, holder));
    layout->addWidget(tabs, 1);
    return holder;
}
