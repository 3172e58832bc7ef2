// What the wheel and the keys scroll, and what the scrolling areas show of
// the control that has the focus (ScreenFit.h).
#include "common/ScreenFit.h"
#include "common/TabRows.h"
#include "common/WindowSupport.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTextEdit>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

namespace {

// ---------------------------------------------------------------- the wheel

// The control under the pointer whose value the wheel would change: a list
// box (combo box), a spin box (and the date and time editors), a slider or
// dial, a tab bar (its page), a calendar (its date); `w` itself or the
// control it is part of. Null for anything else (a scroll bar, a list, a
// text: the wheel scrolls them).
QWidget* WheelValueControl(QWidget* w)
{
    for (; w; w = w->parentWidget()) {
        if (qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QTabBar*>(w) ||
            qobject_cast<QCalendarWidget*>(w) || (qobject_cast<QAbstractSlider*>(w) && !qobject_cast<QScrollBar*>(w)))
            return w;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

// Set on the widget the operator gave the focus to (a click, Tab, Shift+Tab,
// an access key), until the focus moves on to another control of its window.
constexpr const char* kGivenProperty = "zundoFocusGivenByOperator";

// The window `w` lies in: its frame in the work area, or its own window.
const QWidget* FrameOf(const QWidget* w)
{
    for (; w; w = w->parentWidget()) {
        if (qobject_cast<const QMdiSubWindow*>(w) || w->isWindow())
            return w;
    }
    return nullptr;
}

// Keeps kGivenProperty as the focus moves. The focus a window gives as it
// opens (or a routine gives by itself) is not the operator's; the focus that
// comes back with a window brought to the front, or as a popup closes, is
// what it was.
void NoteFocusMove(QWidget* w, const QFocusEvent* event)
{
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return;
    if (event->type() == QEvent::FocusIn) {
        if (QApplication::focusWidget() == w &&
            (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
             reason == Qt::ShortcutFocusReason))
            w->setProperty(kGivenProperty, true);
        return;
    }
    // Left for another control of its window: given again only as above.
    const QWidget* next = QApplication::focusWidget();
    if (next && next != w && FrameOf(next) == FrameOf(w) && w->property(kGivenProperty).isValid())
        w->setProperty(kGivenProperty, QVariant());
}

// A press on `pressed`, once Qt has moved the focus for it.
void NoteClickOnFocus(QWidget* pressed)
{
    const QWidget* control = WheelValueControl(pressed);
    QWidget* focus = QApplication::focusWidget();
    if (control && focus && (focus == control || control->isAncestorOf(focus)))
        focus->setProperty(kGivenProperty, true);
}

// True when the operator has given the focus to `control` or to a part of it
// (the field of an editable list box, of a spin box).
bool FocusIsWithin(const QWidget* control)
{
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == control || control->isAncestorOf(focus)) &&
           focus->property(kGivenProperty).toBool();
}

// No widget takes the focus by the wheel: the wheel's share of a focus
// policy (Qt gives list boxes and spin boxes the focus as the wheel turns
// over them) is taken away, the rest kept.
void NoFocusByWheel(QWidget* w)
{
    constexpr int wheelOnly = Qt::WheelFocus & ~Qt::StrongFocus;
    if ((w->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
        w->setFocusPolicy(Qt::FocusPolicy(w->focusPolicy() & ~wheelOnly));
}

// The widget that is the window `window` of the screen, or null.
QWidget* WidgetOfWindow(const QWindow* window)
{
    const QList<QWidget*> tops = QApplication::topLevelWidgets();
    for (QWidget* top : tops) {
        if (top->windowHandle() == window)
            return top;
    }
    return nullptr;
}

// The wheel changes only what it aims at. Over a value control that does
// not have the focus the wheel goes on to what contains it, as if the
// control had let it pass: the window's own scroll area, the lists and
// texts around it, the work area, whichever scrolls first; the value stays
// and so does the focus. Once the operator has given the control the focus
// (a click, Tab, Shift+Tab, an access key), the wheel changes its value as
// Qt has it; the focus the window gave it as it opened does not count.
//
// Qt gives the focus to the control under the wheel before any filter sees
// the event at the control, so the wheel's share of the focus policies is
// taken away as each widget is polished and, for widgets whose policy is
// set later, as the wheel reaches their window.
class WheelRuleFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* obj, QEvent* event) override
    {
        if (event->type() == QEvent::Polish) {
            if (obj->isWidgetType())
                NoFocusByWheel(static_cast<QWidget*>(obj));
            return false;
        }
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            if (obj->isWidgetType())
                NoteFocusMove(static_cast<QWidget*>(obj), static_cast<QFocusEvent*>(event));
            return false;
        }
        if (event->type() == QEvent::MouseButtonPress) {
            // A click on the control that has the focus already (the window
            // gave it as it opened) gives it as much as a click that takes it.
            if (obj->isWidgetType() && event->spontaneous())
                NoteClickOnFocus(static_cast<QWidget*>(obj));
            return false;
        }
        if (event->type() != QEvent::Wheel)
            return false;
        if (!obj->isWidgetType()) {
            if (auto* window = qobject_cast<QWindow*>(obj))
                arriving(window, static_cast<QWheelEvent*>(event));
            return false;
        }
        QWidget* control = WheelValueControl(static_cast<QWidget*>(obj));
        if (!control || FocusIsWithin(control))
            return false;
        // Not taken: Qt hands the wheel on to the parent.
        event->ignore();
        return true;
    }

private:
    // The wheel reaches a window of the screen, before Qt finds the widget
    // under the pointer and gives it the focus.
    static void arriving(const QWindow* window, const QWheelEvent* wheel)
    {
        QWidget* top = WidgetOfWindow(window);
        if (!top)
            return;
        QWidget* under = top->childAt(wheel->position().toPoint());
        for (QWidget* w = under; w; w = w->parentWidget()) {
            NoFocusByWheel(w);
            if (w->isWindow())
                break;
        }
    }
};

// ---------------------------------------------------------------- the keys

// The area around `widget` that scrolls across (`horizontal`) or down by
// `step` (its sign): the nearest scroll area holding whole windows or their
// content (the work area, a window's own scroll area) that can still move
// that way, else the nearest such area (at its end). Lists and texts, which
// scroll by their own keys, are passed by. Null when no such area holds it.
QAbstractScrollArea* AreaScrollingFor(QWidget* widget, bool horizontal, int step)
{
    QAbstractScrollArea* nearest = nullptr;
    for (QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(w->parentWidget());
        if (!area || w != area->viewport())
            continue;
        if (!qobject_cast<QMdiArea*>(area) && !qobject_cast<QScrollArea*>(area))
            continue;
        if (!nearest)
            nearest = area;
        const QScrollBar* bar = horizontal ? area->horizontalScrollBar() : area->verticalScrollBar();
        if ((step > 0 && bar->value() < bar->maximum()) || (step < 0 && bar->value() > bar->minimum()))
            return area;
    }
    return nearest;
}

// Alt+PageDown, Alt+PageUp, and with Shift: the keys that scroll the area
// holding the window.
bool IsAreaKey(const QKeyEvent* key)
{
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    return (modifiers == Qt::AltModifier || modifiers == (Qt::AltModifier | Qt::ShiftModifier)) &&
           (key->key() == Qt::Key_PageDown || key->key() == Qt::Key_PageUp);
}

// Alt+PageDown and Alt+PageUp scroll the area that holds the window with the
// focus (the work area, a window's own scroll area) down and up by most of
// what it shows, Alt+Shift+PageDown and Alt+Shift+PageUp right and left;
// the focus stays where it is. So the operator brings into view by keys what
// takes no focus (totals, notes beside the fields).
class AreaKeysFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* obj, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type != QEvent::ShortcutOverride && type != QEvent::KeyPress) || !obj->isWidgetType())
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (!IsAreaKey(key))
            return false;
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        auto* widget = static_cast<QWidget*>(obj);
        if (widget != widget->window()->focusWidget())
            return false;
        const bool across = modifiers & Qt::ShiftModifier;
        const int sign = key->key() == Qt::Key_PageDown ? 1 : -1;
        QAbstractScrollArea* area = AreaScrollingFor(widget, across, sign);
        if (!area)
            return false;
        event->accept();
        if (type == QEvent::KeyPress) {
            QScrollBar* bar = across ? area->horizontalScrollBar() : area->verticalScrollBar();
            const QSize shown = area->viewport()->size();
            const int page = std::max(1, (across ? shown.width() : shown.height()) * 7 / 8);
            bar->setValue(bar->value() + sign * page);
        }
        return true;
    }
};

// ---------------------------------------------------------------- the focus

constexpr const char* kOpenedProperty = "zundoOpenedInView";
constexpr const char* kFollowedProperty = "zundoFollowsFocus";
// Room left around what is brought into view.
constexpr int kRoom = 4;
// A label stands beside its control when no farther than this to its left.
constexpr int kLabelGap = 24;

QRect RectIn(const QWidget* w, const QWidget* viewport)
{
    return QRect(w->mapTo(viewport, QPoint(0, 0)), w->size());
}

// The control the focus widget is part of (the list box or spin box around
// its field), or the widget itself.
QWidget* FocusedControl(QWidget* focus)
{
    QWidget* parent = focus->parentWidget();
    if (parent && (qobject_cast<QComboBox*>(parent) || qobject_cast<QAbstractSpinBox*>(parent)))
        return parent;
    return focus;
}

// The label of `control` where it stands beside it: the label that names the
// control as its buddy, or else the nearest label of the window on its left,
// level with it. Null when there is none.
QLabel* LabelBeside(const QWidget* control, const QWidget* window, const QWidget* viewport, const QRect& at)
{
    QLabel* nearest = nullptr;
    int nearestGap = kLabelGap + 1;
    const QList<QLabel*> labels = window->findChildren<QLabel*>();
    for (QLabel* label : labels) {
        if (!label->isVisible() || label->isAncestorOf(control))
            continue;
        if (label->buddy() == control)
            return label;
        if (label->text().trimmed().isEmpty())
            continue;
        const QRect l = RectIn(label, viewport);
        const int level = std::min(l.bottom(), at.bottom()) - std::max(l.top(), at.top()) + 1;
        const int gap = at.left() - (l.right() + 1);
        if (level < std::min(l.height(), at.height()) / 2 || gap < 0 || gap >= nearestGap)
            continue;
        nearest = label;
        nearestGap = gap;
    }
    return nearest;
}

QLineEdit* TextLineOf(QWidget* control, QWidget* focus)
{
    if (auto* line = qobject_cast<QLineEdit*>(focus))
        return line;
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return combo->lineEdit();
    if (qobject_cast<QAbstractSpinBox*>(control))
        return control->findChild<QLineEdit*>();
    return nullptr;
}

// Where the text of a one-line field stands in it, and its cursor (x in
// the field), as the field draws them when the whole text fits in it: read
// from the text and the alignment, so that it holds before the field has
// been painted again after a key.
struct LinePlaces {
    int textLeft;
    int textRight;
    int cursorX;
};

std::optional<LinePlaces> PlacesInLine(const QLineEdit* line)
{
    const QFontMetrics metrics = line->fontMetrics();
    const QString text = line->displayText();
    const QMargins margins = line->textMargins();
    const int frame = line->hasFrame() ? line->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, line) : 0;
    const int left = frame + margins.left() + 2;
    const int right = line->width() - frame - margins.right() - 2;
    const int width = metrics.horizontalAdvance(text);
    if (width > right - left)
        return std::nullopt;
    const Qt::Alignment align = QStyle::visualAlignment(line->layoutDirection(), line->alignment());
    int textLeft = left;
    if (align & Qt::AlignRight)
        textLeft = right - width;
    else if (align & Qt::AlignHCenter)
        textLeft = left + (right - left - width) / 2;
    return LinePlaces{textLeft, textLeft + width,
                      textLeft + metrics.horizontalAdvance(text.left(line->cursorPosition()))};
}

// Where the operator works inside a control: the cursor of a text (with a
// couple of characters either side), the current cell of a list, in the
// viewport's coordinates. Null for other controls.
QRect WorkingPoint(QWidget* control, QWidget* focus, const QWidget* viewport)
{
    QRect point;
    const QWidget* from = nullptr;
    if (QLineEdit* line = TextLineOf(control, focus)) {
        if (const auto places = PlacesInLine(line))
            point = QRect(places->cursorX - 1, 0, 2, line->height());
        else
            point = line->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        point.setTop(0);
        point.setBottom(line->height() - 1);
        from = line;
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(focus)) {
        point = text->cursorRect();
        from = text->viewport();
    } else if (auto* rich = qobject_cast<QTextEdit*>(focus)) {
        point = rich->cursorRect();
        from = rich->viewport();
    } else if (auto* view = qobject_cast<QAbstractItemView*>(focus)) {
        if (view->currentIndex().isValid()) {
            point = view->visualRect(view->currentIndex());
            from = view->viewport();
        }
    } else if (auto* bar = qobject_cast<QTabBar*>(focus)) {
        // The chosen tab of a tab bar, of rows of tabs.
        if (bar->currentIndex() >= 0) {
            point = bar->tabRect(bar->currentIndex());
            from = bar;
        }
    } else if (auto* rows = qobject_cast<TabRows*>(focus)) {
        if (rows->tabControl()->currentIndex() >= 0) {
            point = rows->tabRect(rows->tabControl()->currentIndex());
            from = rows;
        }
    }
    if (!from || !point.isValid())
        return QRect();
    const int room = 2 * focus->fontMetrics().averageCharWidth();
    point.adjust(-room, 0, room, 0);
    const QRect inView(from->mapTo(viewport, point.topLeft()), point.size());
    const QRect whole = RectIn(control, viewport);
    // Kept inside the control, and never empty.
    return inView.intersected(whole).isValid() ? inView.intersected(whole) : QRect(whole.topLeft(), QSize(1, 1));
}

// The text of a one-line field, from its first to its last character, with
// the cursor: in the viewport's coordinates. Null for other controls.
QRect TextExtent(QWidget* control, QWidget* focus, const QWidget* viewport, const QRect& point)
{
    QLineEdit* line = TextLineOf(control, focus);
    const auto places = line ? PlacesInLine(line) : std::nullopt;
    if (!places || !point.isValid())
        return QRect();
    const QRect extent(QPoint(places->textLeft, 0), QPoint(places->textRight, line->height() - 1));
    const QRect inView(line->mapTo(viewport, extent.topLeft()), extent.size());
    return inView.intersected(RectIn(line, viewport)).united(point);
}

// Scrolls `bar` the least that brings the span low..high inside from..to;
// a span longer than that shows its start.
void ScrollSpanIntoView(QScrollBar* bar, int low, int high, int from, int to)
{
    int by = 0;
    if (high > to)
        by = high - to;
    if (low - by < from)
        by = low - from;
    if (by != 0)
        bar->setValue(bar->value() + by);
}

// What a scrolling area shows of the control that takes the focus: the
// control whole with its label beside it, or the control whole, when it fits
// the view; of a field wider than the view its text with the cursor, or the
// cursor; of a larger control the cursor, the current cell, or its start. A
// window opening shows its top-left first (its title, its first controls).
class FocusInView : public QObject {
public:
    explicit FocusInView(QAbstractScrollArea* area) : QObject(area), m_area(area)
    {
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { focusMoved(now); });
        if (auto* mdi = qobject_cast<QMdiArea*>(area)) {
            connect(mdi, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* frame) {
                if (frame && frame->isVisible() && !frame->property(kOpenedProperty).toBool())
                    focusMoved(QApplication::focusWidget(), frame);
            });
        }
    }

    // A key is coming for `focus`, which the wheel or the bars may have
    // scrolled out of view: shown again first, as a control that takes the
    // focus is, unless it is wholly in view.
    void keyComing(QWidget* focus)
    {
        if (!area() || !area()->isVisible())
            return;
        QWidget* window = windowHolding(focus);
        if (!window || !window->isVisible() || window == m_opening)
            return;
        QWidget* control = FocusedControl(focus);
        if (control == window || area()->viewport()->rect().contains(RectIn(control, area()->viewport())))
            return;
        show(focus, window, false);
    }

private:
    QAbstractScrollArea* area() const { return qobject_cast<QAbstractScrollArea*>(m_area.data()); }

    // The window in the area that holds `w`: its frame in the work area, the
    // content of a window's own scroll area; null when `w` is elsewhere.
    QWidget* windowHolding(const QWidget* w) const
    {
        if (auto* mdi = qobject_cast<QMdiArea*>(area())) {
            for (const QWidget* p = w; p; p = p->parentWidget()) {
                if (auto* frame = qobject_cast<const QMdiSubWindow*>(p))
                    return frame->mdiArea() == mdi ? const_cast<QMdiSubWindow*>(frame) : nullptr;
            }
            return nullptr;
        }
        if (auto* scroll = qobject_cast<QScrollArea*>(area())) {
            QWidget* content = scroll->widget();
            return content && (content == w || content->isAncestorOf(w)) ? content : nullptr;
        }
        return nullptr;
    }

    void focusMoved(QWidget* now, QWidget* opened = nullptr)
    {
        disconnect(m_following);
        m_focus = nullptr;
        if (!area() || !area()->isVisible())
            return;
        QWidget* window = now ? windowHolding(now) : nullptr;
        if (opened && window != opened) {
            now = nullptr;
            window = opened;
        }
        if (!window)
            return;
        if (!window->isVisible()) {
            // The focus went to a window not shown yet: looked at again once
            // its showing is over.
            if (now && !m_retrying) {
                QTimer::singleShot(0, this, [this, focus = QPointer<QWidget>(now)] {
                    if (!focus || QApplication::focusWidget() != focus)
                        return;
                    m_retrying = true;
                    focusMoved(focus);
                    m_retrying = false;
                });
            }
            return;
        }
        if (!window->property(kOpenedProperty).toBool()) {
            // The window is opening: it shows its top-left, now and once it
            // has been placed and has given the focus to its first control.
            window->setProperty(kOpenedProperty, true);
            m_opening = window;
            qApp->installEventFilter(this);
            QTimer::singleShot(0, this, [this, opened = QPointer<QWidget>(window)] {
                if (opened && opened == m_opening && opened->isVisible() && area())
                    showOpening(opened, QApplication::focusWidget());
            });
        }
        if (window == m_opening) {
            showOpening(window, now);
        } else if (now) {
            show(now, window, false);
        }
        if (!now)
            return;
        m_focus = now;
        follow(now);
    }

    // The window opening shows its top-left, and of its first focus what
    // the view leaves beside it.
    void showOpening(QWidget* window, QWidget* focus)
    {
        showTopLeft(window);
        if (focus && windowHolding(focus) == window)
            show(focus, window, true);
    }

    // A window's opening lasts until the operator's first key, click or
    // wheel.
    bool eventFilter(QObject*, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type == QEvent::KeyPress || type == QEvent::MouseButtonPress || type == QEvent::Wheel) &&
            event->spontaneous()) {
            m_opening = nullptr;
            qApp->removeEventFilter(this);
        }
        return false;
    }

    // Keeps the cursor of a text, the current cell of a list, the chosen
    // tab, in view as they move.
    void follow(QWidget* focus)
    {
        const auto again = [this] {
            if (m_focus && QApplication::focusWidget() == m_focus) {
                if (QWidget* window = windowHolding(m_focus))
                    window == m_opening ? showOpening(window, m_focus) : show(m_focus, window, false);
            }
        };
        if (QLineEdit* line = TextLineOf(FocusedControl(focus), focus))
            m_following = connect(line, &QLineEdit::cursorPositionChanged, this, again);
        else if (auto* text = qobject_cast<QPlainTextEdit*>(focus))
            m_following = connect(text, &QPlainTextEdit::cursorPositionChanged, this, again);
        else if (auto* rich = qobject_cast<QTextEdit*>(focus))
            m_following = connect(rich, &QTextEdit::cursorPositionChanged, this, again);
        else if (auto* view = qobject_cast<QAbstractItemView*>(focus); view && view->selectionModel())
            m_following = connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this, again);
        else if (auto* bar = qobject_cast<QTabBar*>(focus))
            m_following = connect(bar, &QTabBar::currentChanged, this, again);
        else if (auto* rows = qobject_cast<TabRows*>(focus))
            m_following = connect(rows->tabControl(), &QTabWidget::currentChanged, this, again);
    }

    void showTopLeft(QWidget* window)
    {
        const QRect at = RectIn(window, area()->viewport());
        reveal(QRect(at.topLeft(), at.size().boundedTo(area()->viewport()->size())), at);
    }

    // `opening`: the first focus of a window that has just shown its
    // top-left, which stays in view unless the control would be wholly out
    // of it.
    void show(QWidget* focus, QWidget* window, bool opening)
    {
        QWidget* viewport = area()->viewport();
        const QSize view = viewport->size();
        QWidget* control = FocusedControl(focus);
        if (control == window)
            return;
        const QRect at = RectIn(control, viewport);
        const QRect point = WorkingPoint(control, focus, viewport);
        QList<QRect> wanted;
        if (const QLabel* label = LabelBeside(control, window, viewport, at))
            wanted << at.united(RectIn(label, viewport));
        wanted << at;
        if (const QRect text = TextExtent(control, focus, viewport, point); text.isValid())
            wanted << text;
        wanted << (point.isValid() ? point : QRect(at.topLeft(), at.size().boundedTo(QSize(48, 48))));
        const QRect bounds = RectIn(window, viewport);
        const auto fits = [&view](const QRect& r) { return r.width() <= view.width() && r.height() <= view.height(); };
        if (opening) {
            const QRect corner(bounds.topLeft(), QSize(1, 1));
            for (const QRect& r : std::as_const(wanted)) {
                if (fits(r.united(corner))) {
                    reveal(r.united(corner), bounds);
                    return;
                }
            }
            // The title stays while the control shows in part.
            if (viewport->rect().intersects(at))
                return;
        }
        for (const QRect& r : std::as_const(wanted)) {
            if (fits(r)) {
                reveal(r, bounds);
                return;
            }
        }
        reveal(wanted.last(), bounds);
    }

    // Scrolls the least that brings `r` into view, with a little room
    // around it where the view has it, never past the window `bounds`.
    void reveal(const QRect& r, const QRect& bounds)
    {
        const QRect shown = area()->viewport()->rect();
        QRect roomy = r.adjusted(-kRoom, -kRoom, kRoom, kRoom).intersected(bounds.united(r));
        if (roomy.width() > shown.width())
            roomy.setLeft(r.left()), roomy.setRight(r.right());
        if (roomy.height() > shown.height())
            roomy.setTop(r.top()), roomy.setBottom(r.bottom());
        ScrollSpanIntoView(area()->verticalScrollBar(), roomy.top(), roomy.bottom(), shown.top(), shown.bottom());
        ScrollSpanIntoView(area()->horizontalScrollBar(), roomy.left(), roomy.right(), shown.left(),
                           shown.right());
    }

    // The area as a plain widget: the focus may move while the area is being
    // destroyed (a child losing it inside ~QWidget), when it is no longer a
    // scroll area; area() is null then, as it is once the area is gone.
    QPointer<QWidget> m_area;
    QPointer<QWidget> m_focus;
    QPointer<QWidget> m_opening;  // the window opening, until the operator acts
    bool m_retrying = false;
    QMetaObject::Connection m_following;
};

// ------------------------------------------------------------ the next key

// What KeyBringsLineBack sets on the widget the focus waits on.
class LineBackHook : public QObject {
public:
    LineBackHook(QWidget* holder, std::function<QWidget*()> bringBack)
        : QObject(holder), m_bringBack(std::move(bringBack))
    {
    }
    QWidget* bringBack() const { return m_bringBack(); }

private:
    std::function<QWidget*()> m_bringBack;
};

// The hook set on `holder`, or null (a class of no meta-object of its own:
// looked for among the children by its type).
LineBackHook* LineBackHookOf(const QWidget* holder)
{
    for (QObject* child : holder->children()) {
        if (auto* hook = dynamic_cast<LineBackHook*>(child))
            return hook;
    }
    return nullptr;
}

// A key that alone types and moves nothing (a modifier, a lock): it brings
// nothing back.
bool ModifierAlone(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
        return true;
    default:
        return false;
    }
}

// The item view (a list, a table, the sheet) that `w` is, or whose cells
// `w` edits; null for anything else.
QAbstractItemView* ItemViewOf(QWidget* w)
{
    for (QWidget* p = w; p && !p->isWindow(); p = p->parentWidget()) {
        if (auto* view = qobject_cast<QAbstractItemView*>(p))
            return p == w || view->viewport()->isAncestorOf(w) ? view : nullptr;
    }
    return nullptr;
}

// The wheel only looks: it scrolls rows, cells and areas without moving the
// place the operator works at, and the next key brings that place back into
// view before it acts there (as a spreadsheet does). For an item view, its
// current cell (and the editor typing in it); for rows of fields that show
// a few lines of more (KeyBringsLineBack), the line the operator was in,
// where the focus goes back to take the key; for an area that follows the
// keyboard, the control with the focus.
class NextKeyFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* obj, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !obj->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(obj);
        auto* key = static_cast<QKeyEvent*>(event);
        // Seen once, where the key arrives, not again as it goes on to the
        // parents.
        if (widget != QApplication::focusWidget() || ModifierAlone(key->key()))
            return false;
        if (IsAreaKey(key))
            return false;  // they scroll the area, the focus staying
        if (const LineBackHook* hook = LineBackHookOf(widget))
            return lineBack(widget, hook, key);
        if (QAbstractItemView* view = ItemViewOf(widget))
            currentIntoView(view);
        focusIntoView(widget);
        return false;
    }

private:
    static bool lineBack(QWidget* holder, const LineBackHook* hook, QKeyEvent* key)
    {
        QPointer<QWidget> to = hook->bringBack();
        if (!to || to == holder)
            return false;
        // The key goes on to the field, whole.
        QKeyEvent again(key->type(), key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
                        key->nativeModifiers(), key->text(), key->isAutoRepeat(), key->count());
        QCoreApplication::sendEvent(to, &again);
        key->setAccepted(again.isAccepted());
        return true;
    }

    // The areas that follow the keyboard (KeepFocusInView: a window's own
    // scroll area, the work area) show the control the key goes to, the
    // inner first.
    static void focusIntoView(QWidget* focus)
    {
        for (QWidget* w = focus->parentWidget(); w; w = w->parentWidget()) {
            auto* area = qobject_cast<QAbstractScrollArea*>(w);
            if (area && area->property(kFollowedProperty).toBool() && area->viewport()->isAncestorOf(focus)) {
                for (QObject* child : area->children()) {
                    if (auto* follower = dynamic_cast<FocusInView*>(child))
                        follower->keyComing(focus);
                }
            }
            if (w->isWindow())
                break;
        }
    }

    static void currentIntoView(QAbstractItemView* view)
    {
        const QModelIndex current = view->currentIndex();
        if (!current.isValid())
            return;
        const QRect cell = view->visualRect(current);
        const QRect shown = view->viewport()->rect();
        if (cell.isEmpty() || shown.contains(cell))
            return;
        // A cell larger than the view is left alone while part of it shows.
        if (cell.width() > shown.width() || cell.height() > shown.height()) {
            if (shown.intersects(cell))
                return;
        }
        view->scrollTo(current);
    }
};

}  // namespace

void InstallScrollRules()
{
    if (!QCoreApplication::instance())
        return;
    ApplicationFilter<WheelRuleFilter>();
    ApplicationFilter<AreaKeysFilter>();
    ApplicationFilter<NextKeyFilter>();
}

void KeyBringsLineBack(QWidget* holder, std::function<QWidget*()> bringBack)
{
    if (!holder)
        return;
    delete LineBackHookOf(holder);
    new LineBackHook(holder, std::move(bringBack));
}

void KeepFocusInView(QAbstractScrollArea* area)
{
    if (!area || !qApp || area->property(kFollowedProperty).toBool())
        return;
    area->setProperty(kFollowedProperty, true);
    new FocusInView(area);
}
