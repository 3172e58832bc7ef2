/*
 * Places a due-date window once, the first time it is shown. A helper object owned by the window
 * filters its events, waits for the first show event, then queues the move so that it comes after
 * the window's own centring. The two entry functions differ just in how they derive the top from
 * the free height, and both must be called before the window is shown.
 */
#include "duedates/DueDatePlacement.h"

#include "common/WindowSupport.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QObject>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace {

// Runs `place` once, just after the window's first showing (after the
// window's own centring).
class FirstShowPlacement : public QObject {
public:
    FirstShowPlacement(QWidget* window, std::function<int(int freeHeight)> top)
        : QObject(window), window_(window), top_(std::move(top))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* obj, QEvent* event) override
    {
        // The filter takes itself off at the first show, so a window hidden and shown again stays
        // where the operator left it. The queued call copies what it needs and is dropped if the
        // window is destroyed first.
        if (obj == window_ && event->type() == QEvent::Show) {
            window_->removeEventFilter(this);
            QTimer::singleShot(0, window_, [w = window_, top = top_] { Place(w, top); });
        }
        return QObject::eventFilter(obj, event);
    }

private:
    static void Place(QWidget* w, const std::function<int(int)>& top)
    {
        // Inside an MDI area it is the frame that moves, measured against the viewport.
        if (auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget())) {
            if (QMdiArea* area = frame->mdiArea()) {
                const QSize space = area->viewport()->size();
                // A window larger than the space gives a negative free height, and qMax then holds
                // it at the edge.
                frame->move(qMax(0, (space.width() - frame->width()) / 2),
                            qMax(0, top(space.height() - frame->height())));
            }
            return;
        }
        if (!w->isWindow()) return;
        QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
        if (!screen) return;
        const QRect free = screen->availableGeometry();
        const QSize size = w->frameGeometry().size();
        w->move(free.x() + qMax(0, (free.width() - size.width()) / 2),
                free.y() + qMax(0, top(free.height() - size.height())));
    }

    QWidget* window_;
    std::function<int(int)> top_;
};

}  // namespace

void PlaceDueDateWindow(QWidget* window)
{
    // With 800 pixels of height and a 400 pixel window, 400 are free and the top lands at 50.
    new FirstShowPlacement(window, [](int freeHeight) { return freeHeight / 8; });
}

void PlaceDueDateWindowNearTop(QWidget* window, int twips)
{
    new FirstShowPlacement(window, [twips](int) { return TwipsToPixels(twips); });
}
