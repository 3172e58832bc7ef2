/*
 * Dresses, sizes and places windows as they open, chooses where their focus starts, and holds
 * small services for focus events, deferred checks and the warning beep. FirstShow runs once per
 * window: it applies the shared background and then calls PlaceWindow, which for a window of its
 * own first lets FitIntoScreen shrink it to the screen and only then measures it. The background,
 * the beep sound and the beep count are program-wide state, kept in function statics and one
 * global without any locking. Checks that must not run during an archive wait go through
 * RunCheckOutsideWaits, which puts itself back on the event loop until the wait is over.
 */
#include "common/WindowSupport.h"
#include "common/ScreenFit.h"
#include "common/RunState.h"
#include "isam/vmx.h"

#include <algorithm>
#include <utility>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QBoxLayout>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPalette>
#include <QPointer>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QWidget>

namespace {
QPixmap*& BackgroundSlot()
{
    // Null means that no picture is set. The picture is held by pointer and not destroyed at
    // program end, so no pixmap outlives the application object only to be torn down after it.
    static QPixmap* picture = nullptr;
    return picture;
}

// The painter of a background set but not yet asked for.
std::function<QPixmap()>& BackgroundPainter()
{
    static std::function<QPixmap()> paint;
    return paint;
}

bool Inside(const QWidget* widget, const QWidget* window)
{
    // The window itself does not count as inside, and neither does null. isAncestorOf also answers
    // false for a widget in another top-level window, such as a dialog the window owns.
    return widget && widget != window && window->isAncestorOf(widget);
}

// Shown, or to be shown with the window when it is not shown yet.
bool TakesFocus(const QWidget* widget, const QWidget* window)
{
    // A widget that takes the focus by click alone is passed over. One with a focus proxy is
    // skipped too, because it would only hand the focus on to the proxy.
    return widget->isVisibleTo(window) && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) &&
           !widget->focusProxy();
}

// Push buttons, tool buttons and tab bars take the focus but are not fields.
bool IsField(const QWidget* widget)
{
    if (qobject_cast<const QTabBar*>(widget))
        return false;
    // Check boxes and radio buttons are abstract buttons as well, so they have to be let back in
    // here.
    if (qobject_cast<const QAbstractButton*>(widget))
        return qobject_cast<const QCheckBox*>(widget) || qobject_cast<const QRadioButton*>(widget);
    return true;
}

// Gives every window of its own that is shown without a caption the
// application's title (the platform would show the executable's name).
class CaptionFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* obj, QEvent* event) override
    {
        // The cast below relies on isWidgetType. Popups, tool tips and splash screens have other
        // window types and keep their empty title.
        if (event->type() == QEvent::Show && obj->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(obj);
            const Qt::WindowType type = widget->windowType();
            if (widget->isWindow() && (type == Qt::Window || type == Qt::Dialog) &&
                widget->windowTitle().isEmpty())
                widget->setWindowTitle(ApplicationTitle);
        }
        return QObject::eventFilter(obj, event);
    }
};

double TwipsPerPixel()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchX() : 96.0;
    // A screen of 96 dots per inch gives 1440 / 96 = 15 twips per pixel, which is also the answer
    // when the screen reports no usable resolution.
    return dpi > 0 ? 1440.0 / dpi : 15.0;
}
}

void SetWindowBackgroundPicture(const QPixmap& picture)
{
    // Setting a picture drops a painter still waiting; otherwise the next request would paint over
    // the picture just set.
    BackgroundPainter() = nullptr;
    delete BackgroundSlot();
    BackgroundSlot() = picture.isNull() ? nullptr : new QPixmap(picture);
}

void SetWindowBackgroundPainter(std::function<QPixmap()> paint)
{
    // The old picture goes at once, so at most one of picture and painter is set at a time.
    delete BackgroundSlot();
    BackgroundSlot() = nullptr;
    BackgroundPainter() = std::move(paint);
}

bool HasWindowBackground()
{
    return BackgroundSlot() || BackgroundPainter();
}

QPixmap WindowBackgroundPicture()
{
    // The painter is taken out of its slot before it runs, so it runs once, and a painter that
    // asks for the background itself gets an empty picture instead of calling itself without end.
    // A null result leaves no background set.
    if (BackgroundPainter())
        SetWindowBackgroundPicture(std::exchange(BackgroundPainter(), nullptr)());
    return BackgroundSlot() ? *BackgroundSlot() : QPixmap();
}

int TwipsToPixels(int twips)
{
    // Adding 0.5 before the cut rounds to the nearest pixel for values from 0 up: at 15 twips per
    // pixel, 100 twips are 6.67 and become 7.
    return int(twips / TwipsPerPixel() + 0.5);
}

int PixelsToTwips(int pixels)
{
    return int(pixels * TwipsPerPixel() + 0.5);
}

void CentreOnScreen(QWidget* window)
{
    PlaceWindow(window, WindowTop::ScreenCentre());
}

void PlaceWindow(QWidget* window, WindowTop top)
{
    if (!window)
        return;
    const auto topOf = [top](int freeHeight) {
        // With divisor 8 and 400 free pixels the top is at 50. A window taller than the area has
        // negative free height, and qMax keeps its top at 0.
        return top.divisor > 0 ? qMax(0, freeHeight / top.divisor) : TwipsToPixels(top.twips);
    };
    const auto leftOf = [top](int freeWidth) {
        return top.leftTwips >= 0 ? TwipsToPixels(top.leftTwips) : qMax(0, freeWidth / 2);
    };
    // In the work area it is the frame that moves, in the viewport's coordinates. The window
    // inside it is never fitted to the screen, and a frame without an area stays where it is.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget())) {
        if (QMdiArea* area = frame->mdiArea()) {
            const QSize space = area->viewport()->size();
            frame->move(leftOf(space.width() - frame->width()), topOf(space.height() - frame->height()));
        }
        return;
    }
    if (!window->isWindow()) return;
    // This may change the window's size, so it has to come before frameGeometry is read for the
    // free width and height.
    FitIntoScreen(window);
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = top.wholeScreen ? screen->geometry() : screen->availableGeometry();
    const QSize size = window->frameGeometry().size();
    window->move(area.x() + leftOf(area.width() - size.width()), area.y() + topOf(area.height() - size.height()));
}

namespace {
constexpr char kFittedProperty[] = "fittedIntoScreen";

// The room the desktop takes around a window of its own: its title bar and
// borders, as the window it belongs to has them, never less than a title bar
// and thin borders (the frame is not known before the window is shown).
QMargins FrameAllowance(const QWidget* window)
{
    QMargins margins(4, 30, 4, 4);
    const QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : QApplication::activeWindow();
    // Only a visible owner is asked, since a frame that is not shown yet has no borders to
    // measure.
    if (owner && owner != window && owner->isVisible()) {
        const QRect frame = owner->frameGeometry();
        const QRect inner = owner->geometry();
        margins = QMargins(qMax(margins.left(), inner.left() - frame.left()), qMax(margins.top(), inner.top() - frame.top()),
                           qMax(margins.right(), frame.right() - inner.right()),
                           qMax(margins.bottom(), frame.bottom() - inner.bottom()));
    }
    return margins;
}

// Moves what `from` lays out into a new layout of the same kind on `to`,
// every item at its place with its stretch, spacing and margins; `from` is
// left empty. Null for a kind of layout it does not know.
QLayout* MoveLayout(QLayout* from, QWidget* to)
{
    QLayout* moved = nullptr;
    if (auto* grid = qobject_cast<QGridLayout*>(from)) {
        auto* copy = new QGridLayout(to);
        copy->setHorizontalSpacing(grid->horizontalSpacing());
        copy->setVerticalSpacing(grid->verticalSpacing());
        copy->setOriginCorner(grid->originCorner());
        for (int r = 0; r < grid->rowCount(); ++r) {
            copy->setRowStretch(r, grid->rowStretch(r));
            copy->setRowMinimumHeight(r, grid->rowMinimumHeight(r));
        }
        for (int c = 0; c < grid->columnCount(); ++c) {
            copy->setColumnStretch(c, grid->columnStretch(c));
            copy->setColumnMinimumWidth(c, grid->columnMinimumWidth(c));
        }
        struct Place {
            int row, column, rows, columns;
        };
        // Positions are noted before the first takeAt: taking an item out renumbers the ones after
        // it, and its row, column and spans can then no longer be asked.
        QList<Place> places;
        for (int i = 0; i < grid->count(); ++i) {
            Place p{};
            grid->getItemPosition(i, &p.row, &p.column, &p.rows, &p.columns);
            places.append(p);
        }
        QList<QLayoutItem*> items;
        while (grid->count() > 0)
            items.append(grid->takeAt(0));
        for (int i = 0; i < items.size(); ++i) {
            const Place& p = places[i];
            // A nested layout goes through addLayout, which makes the new layout its parent;
            // addItem would only store it.
            if (QLayout* sub = items[i]->layout())
                copy->addLayout(sub, p.row, p.column, p.rows, p.columns, sub->alignment());
            else
                copy->addItem(items[i], p.row, p.column, p.rows, p.columns, items[i]->alignment());
        }
        moved = copy;
    } else if (auto* box = qobject_cast<QBoxLayout*>(from)) {
        auto* copy = new QBoxLayout(box->direction(), to);
        copy->setSpacing(box->spacing());
        QList<int> stretches;
        for (int i = 0; i < box->count(); ++i)
            stretches.append(box->stretch(i));
        QList<QLayoutItem*> items;
        while (box->count() > 0)
            items.append(box->takeAt(0));
        for (int i = 0; i < items.size(); ++i) {
            if (QLayout* sub = items[i]->layout())
                copy->addLayout(sub, stretches[i]);
            else {
                copy->addItem(items[i]);
                // The stretch is set by index, so the item must be in already. Items are added in
                // their old order, hence index i in the copy is index i of the old box.
                copy->setStretch(i, stretches[i]);
            }
        }
        moved = copy;
    } else {
        return nullptr;
    }
    moved->setContentsMargins(from->contentsMargins());
    moved->setSizeConstraint(from->sizeConstraint());
    return moved;
}
}  // namespace

bool FitIntoScreen(QWidget* window)
{
    // The property marks a window already wrapped, so that placing it again does not put a scroll
    // area inside a scroll area.
    if (!window || !window->isWindow() || window->property(kFittedProperty).toBool())
        return false;
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return false;
    window->ensurePolished();
    QLayout* layout = window->layout();
    // Layouts other than grids and boxes cannot be moved by MoveLayout, so such a window is left
    // as it is before anything is touched.
    if (layout && !qobject_cast<QGridLayout*>(layout) && !qobject_cast<QBoxLayout*>(layout))
        return false;
    // The size the window would show at: as it was sized (or as it asks),
    // never smaller than its layout (or its fields placed by hand) needs.
    QSize needed = window->testAttribute(Qt::WA_Resized) ? window->size() : window->sizeHint();
    const QRect placed = window->childrenRect();
    // A QRect's right() is its last pixel, not the one after: a child at x 10 and 100 wide has
    // right() 109 and needs a width of 110.
    const QSize content = layout ? layout->totalMinimumSize() : QSize(placed.right() + 1, placed.bottom() + 1);
    needed = needed.expandedTo(content).expandedTo(window->minimumSize());
    const QMargins frame = FrameAllowance(window);
    const QSize room = screen->availableGeometry().size().shrunkBy(frame);
    if (needed.width() <= room.width() && needed.height() <= room.height())
        return false;
    window->setProperty(kFittedProperty, true);

    // The content, as laid out, moves into a widget the scroll area holds.
    QPointer<QWidget> chosen = window->focusWidget();
    auto* inner = new QWidget;
    inner->setObjectName(QStringLiteral("fittedContent"));
    if (layout) {
        if (!MoveLayout(layout, inner)) {
            delete inner;
            return false;
        }
        // A widget holds one layout at a time; the emptied one has to go before the box layout
        // below can be installed.
        delete layout;
    } else {
        // Fields placed by hand ask for no size of their own. Without this minimum the resizable
        // scroll area would squeeze the content to its viewport and never scroll.
        inner->setMinimumSize(needed.expandedTo(content));
    }
    // This runs before the scroll area exists, which would otherwise be among the children moved
    // into its own content. Dialogs owned by the window are windows themselves and stay with it.
    for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow())
            child->setParent(inner);
    }
    auto* scroll = new QScrollArea(window);
    scroll->setObjectName(QStringLiteral("fittedScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(inner);
    // The window's own background shows through.
    inner->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto* whole = new QVBoxLayout(window);
    whole->setContentsMargins(0, 0, 0, 0);
    whole->addWidget(scroll);
    scroll->show();
    KeepFocusInView(scroll);

    // The window takes what the screen leaves, with room for a scroll bar
    // across the side that scrolls.
    const int bar = scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll);
    QSize fitted = needed;
    // Needing 800 x 1200 in a room of 1000 x 700 with a bar of 16, the height is over, so the
    // width grows to 816; that still fits, and the result is 816 x 700.
    if (fitted.height() > room.height())
        fitted.rwidth() += bar;
    if (fitted.width() > room.width())
        fitted.rheight() += bar;
    fitted = fitted.boundedTo(room);
    // Equal minimum and maximum mean a fixed size, which is set anew. Otherwise the minimum is
    // lowered first, because resize() does not go below it.
    if (window->minimumSize() == window->maximumSize())
        window->setFixedSize(fitted);
    else
        window->setMinimumSize(window->minimumSize().boundedTo(fitted));
    window->resize(fitted);
    if (chosen && window->isAncestorOf(chosen))
        chosen->setFocus(Qt::OtherFocusReason);
    return true;
}

void ApplyWindowBackground(QWidget* window)
{
    if (!window || WindowBackgroundStyle <= 0 || !BackgroundSlot())
        return;
    QPalette palette = window->palette();
    palette.setBrush(QPalette::Window, QBrush(*BackgroundSlot()));
    window->setPalette(palette);
    window->setAutoFillBackground(true);
}

QWidget* OpeningField(QWidget* window)
{
    if (!window)
        return nullptr;
    QWidget* chosen = window->focusWidget();
    if (Inside(chosen, window) && chosen->isVisibleTo(window) && chosen->isEnabled())
        return chosen;
    QWidget* fallback = nullptr;
    // The focus chain runs through the window's fields in tab order; it is
    // one ring for the whole top-level window, so only the window's own
    // fields are looked at, and the walk stops after one round.
    int guard = 0;
    // The ring can pass through widgets of other windows in the same top level; guard ends the
    // walk should it never come back to `window`.
    for (QWidget* w = window->nextInFocusChain(); w && w != window && guard < 100000;
         w = w->nextInFocusChain(), ++guard) {
        if (!Inside(w, window) || !TakesFocus(w, window))
            continue;
        if (IsField(w))
            return w;
        if (!fallback)
            fallback = w;
    }
    return fallback;
}

void FocusOpeningField(QWidget* window, QWidget* field)
{
    if (!window || !window->isVisible())
        return;
    if (Inside(field, window) && field->isVisible() && field->isEnabled()) {
        // Setting the focus again on the field that has it is avoided; when another widget has
        // taken it during the show, it is brought back.
        if (QApplication::focusWidget() != field)
            field->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (Inside(QApplication::focusWidget(), window))
        return;
    if (QWidget* first = OpeningField(window))
        first->setFocus(Qt::OtherFocusReason);
}

void InstallWindowCaptions()
{
    static QObject* filter = nullptr;
    // Without an application nothing is installed and `filter` stays null, so a later call can
    // still do it.
    if (filter || !QCoreApplication::instance())
        return;
    filter = new CaptionFilter(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
}

void FirstShow(QWidget* window, bool& shownOnce, bool background, WindowTop top)
{
    if (shownOnce)
        return;
    // Set before the work below, so a show event raised by it does not start the step again.
    shownOnce = true;
    if (background)
        ApplyWindowBackground(window);
    PlaceWindow(window, top);
}

bool IsFocusMove(const QFocusEvent* event)
{
    return event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason;
}

bool IsFocusEnteredByMove(const QEvent* event)
{
    return event->type() == QEvent::FocusIn && IsFocusMove(static_cast<const QFocusEvent*>(event));
}

bool IsFocusLeftByMove(const QEvent* event)
{
    return event->type() == QEvent::FocusOut && IsFocusMove(static_cast<const QFocusEvent*>(event));
}

namespace {
// How often a check held back by a wait looks whether the wait is over.
constexpr int kCheckAfterWaitMs = 25;
}  // namespace

void RunCheckOutsideWaits(QObject* context, std::function<void()> check)
{
    if (!VmxThreadInsideWait()) {
        check();
        return;
    }
    // The timer belongs to `context`: when that object is destroyed the check is dropped and never
    // runs on a dead window. The check is moved along from try to try, not copied.
    QTimer::singleShot(kCheckAfterWaitMs, context, [context, check = std::move(check)]() mutable {
        RunCheckOutsideWaits(context, std::move(check));
    });
}

void QueueCheckOutsideWaits(QObject* context, std::function<void()> check)
{
    QTimer::singleShot(0, context, [context, check = std::move(check)]() mutable {
        RunCheckOutsideWaits(context, std::move(check));
    });
}

namespace {
std::function<void()>& BeepSound()
{
    static std::function<void()> sound;
    return sound;
}
int g_soundedBeeps = 0;
}  // namespace

int SoundedBeepCount() { return g_soundedBeeps; }

void Beep()
{
    // Counted before the sound is chosen, so a replaced sound counts just as the system's beep
    // does.
    ++g_soundedBeeps;
    if (BeepSound())
        BeepSound()();
    else
        QApplication::beep();
}

void SetBeepSound(std::function<void()> sound) { BeepSound() = std::move(sound); }
