// The stock movement list, deletion, stock at a date and rebuild windows,
// from their menu keys where they open without blocking, driven through
// their controls.
#include "movement_fixture.h"
#include "print/ANTEP.h"
#include "print/PageModel.h"
#include "print/PrintHooks.h"
#include "warehouse/StockWindows.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <memory>
#include <QRadioButton>
#include <QTest>

// Each case plants articles and movements in the archives, opens one window and works its controls
// with simulated input, then reads back the list, the last message, the captured pages or the
// stored records. SetUp replaces the print hook so that documents land in `printed`, and TearDown
// resets the hooks and the page length, which are global and would leak into later cases.
// OpenFromMenu creates the main window that TearDown deletes; the deletion and rebuild windows are
// created directly, without it.
void RegisterStockMovementWindows();

namespace {

class StockWindowTest : public MovementTest {
protected:
    void SetUp() override
    {
        MovementTest::SetUp();
        ReadBufferDataz.Name = "DITTA PROVA";
        // The lambda holds `this`, so it must not outlive the fixture: TearDown replaces the hooks
        // with empty ones.
        PrintOutputHooks().print = [this](const PageDocument& doc, QPrinter*) {
            printed.push_back(doc);
            return true;
        };
    }
    void TearDown() override
    {
        if (ANTEP* w = ANTEP::Existing()) w->Unload();
        PrintOutputHooks() = PrintHooks{};
        PrintRowsPerPage = 0;
        if (main) {
            // The order counts: the empty program end is in place before the delete, so one called
            // during the destruction does nothing. The base's TearDown runs after the windows are
            // gone.
            main->SetProgramEnd([] {});
            delete main;
            main = nullptr;
        }
        MovementTest::TearDown();
    }

    // Clears the registrations first, so that those of RegisterStockMovementWindows start from an
    // empty table. Call it once per case, since a second call would overwrite `main` and leak the
    // first window. The result can be null, which the callers assert against.
    template <class W>
    W* OpenFromMenu(const char* key, const char* name)
    {
        Dispatcher::ClearRegistrations();
        RegisterStockMovementWindows();
        main = new MDIForm1(false);
        main->show();
        return OpenWindowFromMenu<W>(key, name);
    }


    // Enters the date field, types the digits and leaves it for `next`.
    static void TypeDateAndLeave(QWidget* w, const char* digits, QWidget* next)
    {
        auto* date = Field<DateField>(w, "text1");
        date->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
        // Home puts the cursor at the start of the mask, so the digits fill it from the day on.
        QTest::keyClick(date, Qt::Key_Home);
        QTest::keyClicks(date, QLatin1String(digits));
        // Losing the focus is what makes the window take the date. Two passes of events follow, so
        // that work queued by the focus change, and work queued by that in turn, is done before
        // the caller looks.
        next->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    static QStringList Lines(QListWidget* list)
    {
        QStringList lines;
        for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
        return lines;
    }

    std::vector<PageDocument> printed;
    // Owned by the fixture; stays null in the cases that create their window directly.
    MDIForm1* main = nullptr;
};

TEST_F(StockWindowTest, TheListFromADateByType)
{
    // Two movements from 1 March on and one of 1 February, which the date must leave out. Document
    // number 000123 is listed as 123, and the second movement has none, hence the blanks in its
    // line.
    StockMovementRecord m = Movement("ca", "20240301", "A1", 4, 10);
    m.AccountCode = "00101";
    m.DocumentNumber = "000123";
    PutMovement("00000001", m);
    m = Movement("sc", "20240302", "A1", 1, 5);
    m.AccountCode = "00201";
    PutMovement("00000002", m);
    PutMovement("00000003", Movement("ca", "20240201", "A1", 1, 1));

    auto* w = OpenFromMenu<VISMOVM>("p8", "VISMOVM");
    ASSERT_NE(w, nullptr);
    auto* list = Field<QListWidget>(w, "List1");
    EXPECT_EQ(Field<DateField>(w, "text1")->value(), DateMask);
    // Four digits are enough: 0103 is completed to 01/03/2024.
    TypeDateAndLeave(w, "0103", list);
    QStringList lines = Lines(list);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("ca 01/03/2024   123 ROSSI & FIGLI ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("sc 02/03/2024       BIANCHI SRL ")) << lines[1].toStdString();

    // An option rebuilds the list at once for the date in the field.
    Field<QRadioButton>(w, "Option2")->click();
    lines = Lines(list);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith("sc "));

    // A date of another year: the message, an empty list, the field again.
    Field<QRadioButton>(w, "OptionT")->click();
    TypeDateAndLeave(w, "01012023", list);
    EXPECT_EQ(messages->Last().text, "La data inserita non è valida");
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(Field<DateField>(w, "text1")->value(), DateMask);

    // Left untouched, the date is today (20/06/2024): nothing from then on.
    list->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(Field<DateField>(w, "text1")->value(), "20/06/2024");
    EXPECT_EQ(list->count(), 0);
}

TEST_F(StockWindowTest, TheDeletionTakesTheSelectedMovementsBack)
{
    PutArticle("A1", 10);
    // Registered and not just planted, so the article's totals already count the movements: 10
    // initial + 10 - 3 + 1 = 18 in stock before the deletion.
    const QString load = Register(Movement("ca", "20240301", "A1", 10, 50));
    const QString sale = Register(Movement("sc", "20240301", "A1", 3, 30));
    const QString other = Register(Movement("ca", "20240302", "A1", 1, 1));
    ASSERT_FALSE(other.isEmpty());

    // Owned here: freed on every way out of the case, a failed check's too.
    const auto owned = std::make_unique<ANNMOVM>();
    ANNMOVM* w = owned.get();
    w->show();
    QCoreApplication::processEvents();
    auto* list = Field<QListWidget>(w, "List1");
    auto* remove = Field<QPushButton>(w, "command1");

    // Nothing listed: nothing to delete.
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(messages->Last().text, "Non ci sono movimenti da annullare");

    TypeDateAndLeave(w, "0103", list);
    // This window lists the movements of the one day typed, so the load of 2 March is left out,
    // where the movement list takes everything from the date on.
    ASSERT_EQ(list->count(), 2);
    // The last eight characters of a line are the movement's key, which ties the line to its
    // record.
    EXPECT_EQ(list->item(0)->text().right(8), load);
    EXPECT_EQ(list->item(1)->text().right(8), sale);

    // Answered no: nothing changes, the selection stays.
    list->item(0)->setSelected(true);
    // The answer is set before the click, because the question is asked and answered inside it.
    messages->Answer(MsgNo);
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(messages->Last().text, "Annullare i movimenti selezionati  ?");
    EXPECT_EQ(Movements().size(), 3u);
    EXPECT_TRUE(list->item(0)->isSelected());

    // The row is still selected from the refused try, so the same click now goes through.
    messages->Answer(MsgYes);
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(Movements().count(load.toStdString()), 0u);
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text().right(8), sale);
    const ArticleRecord a = Article("A1");
    // The loads were 10 + 1 pieces worth 50 + 1; taking back the first leaves 1 and 1, and the
    // stock goes from 18 to 8.
    EXPECT_DOUBLE_EQ(a.LoadQuantity, 1);
    EXPECT_DOUBLE_EQ(a.LoadValue, 1);
    EXPECT_DOUBLE_EQ(a.StockQuantity, 10 + 1 - 3);
    EXPECT_DOUBLE_EQ(a.LastPurchasePrice, 1);  // the last load's, as registered

    // A type option only empties the list.
    Field<QRadioButton>(w, "Option1")->click();
    EXPECT_EQ(list->count(), 0);
    w->close();
}

TEST_F(StockWindowTest, TheStockAtADatePrintsEveryArticleWithPages)
{
    // Initial quantities 1 to 8 add up to 36, the base of the total checked on the last page.
    for (int i = 1; i <= 8; ++i) PutArticle("A" + std::to_string(i), i);
    PutMovement("00000001", Movement("ca", "20240301", "A1", 5, 5));
    // A short page splits the eight articles in two, six on the first page and two on the second.
    PrintRowsPerPage = 10;

    auto* w = OpenFromMenu<SITMAG>("p16", "SITMAG");
    ASSERT_NE(w, nullptr);
    auto* ok = Field<QPushButton>(w, "command1");
    TypeDateAndLeave(w, "31032024", Field(w, "text2"));
    EXPECT_EQ(messages->Count(), 0);
    QTest::mouseClick(ok, Qt::LeftButton);
    ASSERT_EQ(printed.size(), 1u);
    const PageDocument& doc = printed.back();
    ASSERT_EQ(doc.pages.size(), 2u);
    const QStringList first = PageTextLines(doc.pages[0]);
    // Five heading lines, six articles, the rule.
    ASSERT_EQ(first.size(), 12);
    EXPECT_TRUE(first[1].endsWith("MAGAZZINO AL 31/03/2024"));
    EXPECT_EQ(first[2], "DITTA PROVA");
    EXPECT_TRUE(first[5].startsWith("A1 ")) << first[5].toStdString();
    EXPECT_EQ(first[11], QString(95, QChar(0x00AF)));
    const QStringList second = PageTextLines(doc.pages[1]);
    // The five headings again, the two remaining articles and two closing lines, the last of which
    // ends with the total.
    ASSERT_EQ(second.size(), 5 + 2 + 2);
    EXPECT_EQ(second[4], first[4]);
    EXPECT_TRUE(second[8].endsWith("41,00")) << second[8].toStdString();  // 36 initial + 5 loaded
    EXPECT_EQ(Field<QProgressBar>(w, "ProgressBar1")->value(), 0);

    // A category that no article has: only the headings and the totals.
    Field<QLineEdit>(w, "text2")->setText("nessuna");
    QTest::mouseClick(ok, Qt::LeftButton);
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_EQ(PageTextLines(printed.back().pages[0]).size(), 5 + 2);

    // A refused date prints nothing.
    TypeDateAndLeave(w, "01012023", Field(w, "text2"));
    EXPECT_EQ(messages->Last().text, "La data inserita non è valida");
    EXPECT_EQ(Field<DateField>(w, "text1")->value(), DateMask);
}

TEST_F(StockWindowTest, TheRebuildWindowNamesMissingArticlesAndCloses)
{
    // PutMovement stores a movement without touching the article, so a stock of 7 can only come
    // from the rebuild: 2 initial + 5 loaded. The movement of GONE must not keep A1 from being
    // brought up to date.
    PutArticle("A1", 2);
    PutMovement("00000001", Movement("ca", "20240301", "A1", 5, 5));
    PutMovement("00000002", Movement("ca", "20240301", "GONE", 5, 5));
    auto* w = new RICMAG;
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    QCoreApplication::processEvents();
    // Becomes null when the window is destroyed, so it can be tested after the raw pointer is no
    // longer valid.
    QPointer<RICMAG> alive(w);
    QTest::mouseClick(Field<QPushButton>(w, "command1"), Qt::LeftButton);
    EXPECT_EQ(messages->Last().text, "Non è stato trovato l'articolo GONE");
    EXPECT_EQ(messages->Last().title, "Errore");
    EXPECT_DOUBLE_EQ(Article("A1").StockQuantity, 7);
    // Closing with WA_DeleteOnClose only posts the deletion, and this delivers it now instead of
    // waiting for an event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());  // closed at its end
}

TEST_F(StockWindowTest, TheRebuildShowsItsButtonsDisabledWhileItWorks)
{
    PutArticle("A1", 2);
    // Forty loads of one piece give the bar at least forty steps to show and bring the stock from
    // 2 to 42.
    for (int n = 1; n <= 40; ++n)
        PutMovement(EightDigitKey(n).toStdString(), Movement("ca", "20240301", "A1", 1, 1));
    auto* w = new RICMAG;
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    QCoreApplication::processEvents();
    auto* ok = Field<QPushButton>(w, "command1");
    auto* cancel = Field<QPushButton>(w, "Command2");
    // Both buttons must start enabled, or finding them disabled during the work would prove
    // nothing.
    ASSERT_TRUE(ok->isEnabled() && cancel->isEnabled());
    // Each step of the bar is a moment of the work: the buttons as they
    // are drawn then.
    int steps = 0, enabledSeen = 0;
    // Runs inside the click below, while the locals it captures by reference are alive; with `w`
    // as context the connection ends with the window. valueChanged fires only when the value
    // really changes, so a repeated value is not counted.
    QObject::connect(Field<QProgressBar>(w, "ProgressBar1"), &QProgressBar::valueChanged, w, [&] {
        ++steps;
        if (ok->isEnabled() || cancel->isEnabled()) ++enabledSeen;
    });
    QTest::mouseClick(ok, Qt::LeftButton);
    // Guards the check that follows: with no steps counted, `enabledSeen` would be 0 without the
    // buttons having been looked at.
    EXPECT_GE(steps, 40);
    EXPECT_EQ(enabledSeen, 0) << "\"OK\" or \"Annulla\" drawn enabled at " << enabledSeen << " of " << steps
                              << " steps of the work";
    EXPECT_DOUBLE_EQ(Article("A1").StockQuantity, 42);
}

}  // namespace
