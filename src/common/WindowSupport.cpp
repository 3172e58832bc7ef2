#include "common/WindowSupport.h"
#include "common/RunState.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPalette>
#include <QRadioButton>
#include <QScreen>
#include <QTabBar>
#include <QWidget>

namespace {
QPixmap*& BackgroundSlot()
{
    static QPixmap* picture = nullptr;
    return picture;
}

bool Inside(const QWidget* widget, const QWidget* window)
{
    return widget && widget != window && window->isAncestorOf(widget);
}

// Shown, or to be shown with the window when it is not shown yet.
bool TakesFocus(const QWidget* widget, const QWidget* window)
{
    return widget->isVisibleTo(window) && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) &&
           !widget->focusProxy();
}

// Push buttons, tool buttons and tab bars take the focus but are not fields.
bool IsField(const QWidget* widget)
{
    if (qobject_cast<const QTabBar*>(widget))
        return false;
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
    return dpi > 0 ? 1440.0 / dpi : 15.0;
}
}

void SetWindowBackgroundPicture(const QPixmap& picture)
{
    delete BackgroundSlot();
    BackgroundSlot() = picture.isNull() ? nullptr : new QPixmap(picture);
}

QPixmap WindowBackgroundPicture()
{
    return BackgroundSlot() ? *BackgroundSlot() : QPixmap();
}

int TwipsToPixels(int twips)
{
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
        return top.divisor > 0 ? qMax(0, freeHeight / top.divisor) : TwipsToPixels(top.twips);
    };
    const auto leftOf = [top](int freeWidth) {
        return top.leftTwips >= 0 ? TwipsToPixels(top.leftTwips) : qMax(0, freeWidth / 2);
    };
    if (auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget())) {
        if (QMdiArea* area = frame->mdiArea()) {
            const QSize space = area->viewport()->size();
            frame->move(leftOf(space.width() - frame->width()), topOf(space.height() - frame->height()));
        }
        return;
    }
    if (!window->isWindow()) return;
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = top.wholeScreen ? screen->geometry() : screen->availableGeometry();
    const QSize size = window->frameGeometry().size();
    window->move(area.x() + leftOf(area.width() - size.width()), area.y() + topOf(area.height() - size.height()));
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
    if (filter || !QCoreApplication::instance())
        return;
    filter = new CaptionFilter(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
}

void FirstShow(QWidget* window, bool& shownOnce, bool background, WindowTop top)
{
    if (shownOnce)
        return;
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
    ++g_soundedBeeps;
    if (BeepSound())
        BeepSound()();
    else
        QApplication::beep();
}

void SetBeepSound(std::function<void()> sound) { BeepSound() = std::move(sound); }
