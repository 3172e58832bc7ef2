// Every caption of every window the menus open shows whole, on a desktop
// of 1280 x 800 with the main window filling it: each page of each window,
// in turn, on the sample company. A label, button, check box, option button
// or group box title fits its control, no such control is cut by its parent
// or by the work area, a window of its own fits the screen, and a field
// where a customer's or supplier's name is typed or chosen shows a name as
// long as the name can be (30 characters, at the font's average width: a
// name of capitals may still scroll a little, a name of ordinary letters
// never does).
#include "program_fixture.h"

#include "accounts/NameCompletion.h"
#include "caption_fit.h"

#include <QApplication>
#include <QFontDatabase>
#include <QMdiArea>

namespace {

class CaptionFitTest : public ProgramTest {};

constexpr int kLongestAccountName = 30;

// The account name fields `window` shows now that cannot show a name of
// the longest length.
QStringList NarrowNameFields(const QWidget* window)
{
    QStringList narrow;
    for (const QLineEdit* field : window->findChildren<QLineEdit*>()) {
        if (!field->isVisible() || !field->findChild<NameCompletion*>(QString(), Qt::FindDirectChildrenOnly))
            continue;
        const int needed = QFontMetrics(field->font()).averageCharWidth() * kLongestAccountName;
        const int room = TextRoom(field);
        if (room < needed)
            narrow << QStringLiteral("%1 name field: needs %2, has %3").arg(caption_fit::ControlName(field)).arg(needed).arg(room);
    }
    return narrow;
}

}  // namespace

TEST_F(CaptionFitTest, EveryCaptionFitsItsControl)
{
    const QSize screen(1280, 800);
    FillScreen(screen);
    // Each sans-serif font the installation brings, in turn, at the
    // desktop's size: DejaVu Sans, the desktop's own, and Liberation Sans,
    // which stands in for "Arial"; their widths differ.
    const QFont desktopFont = QApplication::font();
    const QStringList families{QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")};
    for (const QString& family : families)
        ASSERT_TRUE(QFontDatabase::hasFamily(family)) << family.toStdString() << " is not installed";
    QStringList cuts;
    int checked = 0;
    for (const QString& family : families) {
        QFont font = desktopFont;
        font.setFamily(family);
        QApplication::setFont(font);
        Settle();
        const QWidget* viewport = main->mdiArea()->viewport();
        const QRect workArea(viewport->mapToGlobal(QPoint()), viewport->size());
        checked = ForEachWindow([&](const QString& key, QWidget* window, bool modal) {
            const QString where = family + QLatin1Char(' ') + key + QLatin1Char(' ') + window->objectName() + QStringLiteral(": ");
            if (modal && (window->frameGeometry().width() > screen.width() || window->frameGeometry().height() > screen.height()))
                cuts << where + QStringLiteral("larger than the screen: %1x%2")
                                    .arg(window->frameGeometry().width())
                                    .arg(window->frameGeometry().height());
            const QRect area = modal ? QRect(window->mapToGlobal(QPoint()), window->size()) : workArea;
            ForEachPage(window, [] { Settle(); }, [&] {
                for (const CaptionCut& cut : CaptionCuts(window, area))
                    cuts << where + cut.Describe();
                for (const QString& narrow : NarrowNameFields(window))
                    cuts << where + narrow;
            });
        });
    }
    QApplication::setFont(desktopFont);
    cuts.removeDuplicates();
    EXPECT_GT(checked, 100);
    EXPECT_TRUE(cuts.isEmpty()) << cuts.size() << " cut:\n" << cuts.join(QLatin1Char('\n')).toStdString();
}
