// Every window keeps its buttons in view in a main window of 1024 x 720: a
// window inside the main window has each of its buttons within the work
// area, a window of its own within the main window's size.
#include "program_fixture.h"

#include <QAbstractButton>
#include <QMdiArea>

namespace {

class WindowFitTest : public ProgramTest {};

// The part of `button` that can be seen inside `outer` (an ancestor): its
// rectangle cut by every widget between them, in `outer`'s coordinates.
QRect VisiblePart(const QWidget* button, const QWidget* outer)
{
    QRect rect = button->rect();
    const QWidget* w = button;
    while (w && w != outer) {
        rect = rect.translated(w->pos());
        w = w->parentWidget();
        if (!w)
            return QRect();
        rect &= w->rect();
    }
    return rect;
}

}  // namespace

TEST_F(WindowFitTest, EveryButtonLiesInsideTheWorkArea)
{
    main->resize(1024, 720);
    Settle();
    const QWidget* area = main->mdiArea()->viewport();
    const QSize mainSize = main->size();
    ASSERT_EQ(mainSize, QSize(1024, 720));
    int buttons = 0;
    const int checked = ForEachWindow([&](const QString& key, QWidget* window, bool modal) {
        const QWidget* outer = modal ? window : area;
        if (modal) {
            EXPECT_LE(window->frameGeometry().height(), mainSize.height()) << key.toStdString();
            EXPECT_LE(window->frameGeometry().width(), mainSize.width()) << key.toStdString();
        }
        for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
            if (!button->isVisible() || button->window() != window->window())
                continue;
            ++buttons;
            const QRect seen = VisiblePart(button, outer);
            EXPECT_EQ(seen.size(), button->size())
                << key.toStdString() << " " << window->objectName().toStdString() << ": "
                << button->objectName().toStdString() << " \"" << button->text().toStdString()
                << "\" cut: " << seen.width() << "x" << seen.height() << " of "
                << button->width() << "x" << button->height();
        }
    });
    EXPECT_GT(checked, 20);
    EXPECT_GT(buttons, 100);
}
