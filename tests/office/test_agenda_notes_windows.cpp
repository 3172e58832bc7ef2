// The agenda, the notes and the address book opened from their menu keys:
// pages typed with the keyboard, saved, and shown again after the window is
// closed and opened again; the emptied agenda page; the panes without a page
// and the missing archives; the address book's options and its copy.
#include "agenda_notes_fixture.h"

#include "archive/NotesSettingsRecord.h"
#include "common/EditPopup.h"
#include "common/RunState.h"
#include "common/SheetExport.h"
#include "office/AddressBookWindow.h"
#include "office/AgendaPages.h"
#include "office/AgendaRichText.h"
#include "office/AgendaWindow.h"
#include "office/NotesPages.h"
#include "office/NotesWindows.h"
#include "platform/Rtf.h"
#include "platform/SheetControl.h"
#include "print/ANTEP.h"
#include "print/PageModel.h"
#include "print/PrintHooks.h"
#include "print/PrintSettings.h"
#include "shell/Dispatcher.h"
#include "shell/MainWindow.h"
#include "shell/ShellParameters.h"

#include <QCalendarWidget>
#include <QFont>
#include <QMdiSubWindow>
#include <QTextDocument>
#include <QTextBlock>
#include <QTextCursor>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QMenu>
#include <functional>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>

// Defined with the windows themselves. SetUp calls it after clearing the dispatcher, so that the
// menu keys "v1", "v6" and "v9" lead to the windows tested here.
void RegisterAgendaNotesAndAddressBook();

// Runs the windows inside a real main window. A test opens one by its menu key, types into it with
// key events, and then reads the archives back to see what was stored.
class AgendaNotesWindowTest : public AgendaNotesFixture {
protected:
    void SetUp() override
    {
        AgendaNotesFixture::SetUp();
        Dispatcher::ClearRegistrations();
        RegisterAgendaNotesAndAddressBook();
        // The notes style and the last notes tab outlive a window, so they are put back to their
        // first values before the main window exists; otherwise a test that left tab 3 behind
        // would change where the next one opens.
        CurrentShellParameters().NotesWindowStyle = 0;
        LastNotesTab() = 0;
        main.reset(new MDIForm1(false));
        main->show();
    }
    void TearDown() override
    {
        // An empty launcher drops the test's own, which may hold references to local variables of
        // a test body that has already returned.
        SetSpreadsheetLauncher({});
        CurrentShellParameters().NotesWindowStyle = 0;
        // The program end is replaced by an empty action before the windows close and the main
        // window is destroyed. The base class tears down last, once no window is left that could
        // still use its archives.
        if (main) main->SetProgramEnd([] {});
        CloseWindows();
        main.reset();
        AgendaNotesFixture::TearDown();
    }

    // Opens a window by its menu key and gives back the instance the dispatcher holds under
    // `window`. A missing window or one of another class gives null and a recorded failure, but
    // the test goes on, so callers check the pointer before they use it.
    template <class W>
    W* open(const char* key, const char* window)
    {
        EXPECT_TRUE(Dispatcher::Open(QString::fromLatin1(key)));
        auto* w = qobject_cast<W*>(Dispatcher::Instance(QString::fromLatin1(window)));
        EXPECT_NE(w, nullptr) << window;
        if (w) {
            w->activateWindow();
            QCoreApplication::processEvents();
        }
        return w;
    }
    // Sends Esc to the widget with the focus inside `w`, as the operator would, or to `w` itself
    // if none has it. Deferred deletions are flushed explicitly because processEvents alone does
    // not carry them out here; after that `w` may be dangling and must not be used.
    static void closeWithEsc(QWidget* w)
    {
        QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, Qt::Key_Escape);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Finds a control by its object name. A null result is recorded as a failure but still
    // returned, and a caller that dereferences it directly would crash.
    template <class T>
    static T* child(QWidget* w, const char* name)
    {
        T* c = w->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // Types at the end of the text, one key event per character, so the box's own change handling
    // runs as it does for an operator. On a read-only box the keys change nothing, which several
    // tests rely on.
    static void typeInto(QTextEdit* box, const QString& text)
    {
        box->setFocus(Qt::MouseFocusReason);
        box->moveCursor(QTextCursor::End);
        QTest::keyClicks(box, text);
    }
    static QString Plain(const std::string& rtf) { return RtfToPlainText(rtf); }

    std::unique_ptr<MDIForm1> main;
};

// ------------------------------------------------------------------ agenda

TEST_F(AgendaNotesWindowTest, AgendaPageTypedSavedAndShownAgain)
{
    // The day is read before the window opens, and the page shown, the scroll bar and the record
    // key are all compared with this one value.
    const int today = AgendaDayNumber(QDate::currentDate());
    AGENDA* w = open<AGENDA>("v1", "AGENDA");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Agenda");
    EXPECT_EQ(w->shownDay(), today);
    EXPECT_EQ(child<QScrollBar>(w, "HPScroll")->value(), today);
    EXPECT_EQ(child<QLineEdit>(w, "Text1")->toolTip(), "Testo da ricercare");
    EXPECT_EQ(child<QToolButton>(w, "XPButton2012")->toolTip(), "Ricerca avanti");
    QTextEdit* page = child<QTextEdit>(w, "RichTextBox1");
    EXPECT_TRUE(page->toPlainText().isEmpty());

    typeInto(page, QStringLiteral("Telefonare a Rossi"));
    const std::string key = AgendaPageKey(today, QStringLiteral("amministratore"));
    auto rows = Rows<AgendaPageRecord>("gg");
    // The count is asserted before the lookup because operator[] on a map would insert an empty
    // record for a missing key. The window is still open here, so the page was stored while typing
    // and not at closing.
    ASSERT_EQ(rows.count(key), 1u);
    EXPECT_EQ(rows[key].PlainText, "Telefonare a Rossi");
    EXPECT_EQ(Plain(rows[key].RichText), "Telefonare a Rossi");

    closeWithEsc(w);
    EXPECT_EQ(Dispatcher::Instance(QStringLiteral("AGENDA")), nullptr);
    w = open<AGENDA>("v1", "AGENDA");
    page = child<QTextEdit>(w, "RichTextBox1");
    EXPECT_EQ(page->toPlainText(), "Telefonare a Rossi");

    // Emptied with the keyboard: the page goes, and stays gone after reopening.
    page->setFocus(Qt::MouseFocusReason);
    // Selecting the whole text and deleting it must remove the record itself: the count below is
    // 0, not 1 with an empty text.
    QTest::keyClick(page, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(page, Qt::Key_Delete);
    EXPECT_TRUE(page->toPlainText().isEmpty());
    EXPECT_EQ(Rows<AgendaPageRecord>("gg").count(key), 0u);
    closeWithEsc(w);
    w = open<AGENDA>("v1", "AGENDA");
    EXPECT_TRUE(child<QTextEdit>(w, "RichTextBox1")->toPlainText().isEmpty());
    EXPECT_EQ(messages->Count(), 0);
    EXPECT_EQ(archiveBeeps, 0);
}

TEST_F(AgendaNotesWindowTest, AgendaWritesUnderThePickedDayAndSearches)
{
    AGENDA* w = open<AGENDA>("v1", "AGENDA");
    ASSERT_NE(w, nullptr);
    auto* calendar = child<QCalendarWidget>(w, "CSCalendar1");
    auto* scroll = child<QScrollBar>(w, "HPScroll");
    QTextEdit* page = child<QTextEdit>(w, "RichTextBox1");
    const int scrollBefore = scroll->value();

    calendar->setSelectedDate(QDate(2017, 3, 15));
    // Day numbers are consecutive: 5 January 2017 is 42740, 31 January is 42766, 28 February is
    // 42794, and 15 March is therefore 42809.
    EXPECT_EQ(w->shownDay(), 42809);
    EXPECT_EQ(scroll->value(), scrollBefore) << "a day picked on the calendar leaves the scroll bar";
    typeInto(page, QStringLiteral("Riunione in banca"));
    calendar->setSelectedDate(QDate(2017, 3, 20));
    typeInto(page, QStringLiteral("Altro giorno"));
    calendar->setSelectedDate(QDate(2017, 1, 5));
    typeInto(page, QStringLiteral("la riunione annuale"));
    auto rows = Rows<AgendaPageRecord>("gg");
    // A page's key is the day number padded to eight digits followed by the user name, so records
    // sort by day first and each user has separate pages.
    EXPECT_EQ(rows["00042809amministratore"].PlainText, "Riunione in banca");
    EXPECT_EQ(rows["00042814amministratore"].PlainText, "Altro giorno");
    EXPECT_EQ(rows["00042740amministratore"].PlainText, "la riunione annuale");

    // Forward from 5 January: the page of 15 March, the occurrence selected.
    auto* text = child<QLineEdit>(w, "Text1");
    // Typed in capitals while the page holds "Riunione": the search ignores case but selects the
    // text as it was stored.
    QTest::keyClicks(text, QStringLiteral("RIUNIONE"));
    child<QToolButton>(w, "XPButton2012")->click();
    EXPECT_EQ(calendar->selectedDate(), QDate(2017, 3, 15));
    // Unlike a day picked on the calendar, a day found by the search moves the scroll bar too.
    EXPECT_EQ(scroll->value(), 42809);
    EXPECT_EQ(page->toPlainText(), "Riunione in banca");
    EXPECT_EQ(page->textCursor().selectedText(), "Riunione");
    // Again: no later page holds it.
    child<QToolButton>(w, "XPButton2012")->click();
    // The second search starts after 15 March. The only later page, 20 March, reads "Altro
    // giorno", so the message comes up and the day shown stays where it was.
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->Last().text, "Fine ricerca");
    EXPECT_EQ(messages->Last().style, 64);
    EXPECT_EQ(messages->Last().title, "Agenda");
    EXPECT_EQ(calendar->selectedDate(), QDate(2017, 3, 15));
    // Backward: 5 January, the occurrence in the middle of the page.
    child<QToolButton>(w, "XPButton2013")->click();
    EXPECT_EQ(calendar->selectedDate(), QDate(2017, 1, 5));
    // "la " takes the first three characters, so the occurrence starts at position 3.
    EXPECT_EQ(page->textCursor().selectionStart(), 3);
    EXPECT_EQ(page->textCursor().selectedText(), "riunione");

    // The scroll bar's arrow moves 30 days from its own position (the
    // search left it on 5 January), not from a day picked since.
    EXPECT_EQ(scroll->value(), 42740);
    // Picking 1 June 2018 leaves the bar at 42740. One step of 30 then gives 42770, which is 4
    // February 2017, and not a day in July 2018.
    calendar->setSelectedDate(QDate(2018, 6, 1));
    scroll->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(w->shownDay(), 42740 + 30);
    EXPECT_EQ(calendar->selectedDate(), QDate(2017, 2, 4));
    // "Data odierna".
    child<QToolButton>(w, "XPButton207")->click();
    // The button brings the page and the scroll bar together again on today, after the calendar
    // had moved them apart.
    EXPECT_EQ(w->shownDay(), AgendaDayNumber(QDate::currentDate()));
    EXPECT_EQ(scroll->value(), AgendaDayNumber(QDate::currentDate()));
}

// The calendar moved to another month or year by its own boxes and arrows:
// the selected day follows into the month shown and the page box holds that
// day's page, so what is typed next is stored under the day shown.
TEST_F(AgendaNotesWindowTest, AgendaPageFollowsTheMonthAndYearShown)
{
    AGENDA* w = open<AGENDA>("v1", "AGENDA");
    ASSERT_NE(w, nullptr);
    auto* calendar = child<QCalendarWidget>(w, "CSCalendar1");
    QTextEdit* page = child<QTextEdit>(w, "RichTextBox1");
    // These are the object names Qt's calendar gives its own navigation controls. They are
    // internal to Qt and not a documented interface, hence the assertion that all five were found
    // before one is used.
    auto* yearButton = child<QToolButton>(calendar, "qt_calendar_yearbutton");
    auto* yearEdit = child<QSpinBox>(calendar, "qt_calendar_yearedit");
    auto* monthButton = child<QToolButton>(calendar, "qt_calendar_monthbutton");
    auto* previous = child<QToolButton>(calendar, "qt_calendar_prevmonth");
    auto* next = child<QToolButton>(calendar, "qt_calendar_nextmonth");
    ASSERT_TRUE(yearButton && yearEdit && monthButton && previous && next);
    // Changes the year as an operator does: the click on the year button brings up the number box,
    // and Return ends the editing.
    const auto setYear = [&](int year) {
        QTest::mouseClick(yearButton, Qt::LeftButton);
        yearEdit->setValue(year);
        QTest::keyClick(yearEdit, Qt::Key_Return);
    };
    // Reads the archive afresh at each call. A day without a record gives a marker text, so a
    // missing page cannot be mistaken for one stored empty.
    const auto storedText = [](const QDate& date) {
        auto rows = Rows<AgendaPageRecord>("gg");
        const auto it = rows.find(AgendaPageKey(AgendaDayNumber(date), QStringLiteral("amministratore")));
        return it == rows.end() ? std::string("(nessuna pagina)") : it->second.PlainText;
    };

    calendar->setSelectedDate(QDate(2026, 12, 22));
    typeInto(page, QStringLiteral("Pagina del 22 dicembre"));

    // One move of the calendar and what must follow. An empty `page` means the box must be empty,
    // and the loop then types a text there; otherwise the box must hold `page` and nothing is
    // typed.
    struct Step {
        const char* what;
        std::function<void()> move;
        QDate day;           // the day selected, shown and written after the move
        QString page;        // the page box after the move
    };
    // The steps build on each other and cannot be reordered. The first one types under 22/12/2050,
    // the second leaves for November, and the third must find that text again; the last one finds
    // what the fifth wrote under 28/02/2017.
    const Step steps[] = {
        {"year box 2050", [&] { setYear(2050); }, QDate(2050, 12, 22), ""},
        {"previous month", [&] { previous->click(); }, QDate(2050, 11, 22), ""},
        {"next month", [&] { next->click(); }, QDate(2050, 12, 22), "Scritto il 22/12/2050"},
        {"year box 2026", [&] { setYear(2026); }, QDate(2026, 12, 22), "Pagina del 22 dicembre"},
        {"31 March, previous month", [&] { calendar->setSelectedDate(QDate(2017, 3, 31)); previous->click(); },
         QDate(2017, 2, 28), ""},
        {"month menu, June", [&] { monthButton->menu()->actions().at(5)->trigger(); }, QDate(2017, 6, 28), ""},
        {"29 February 2016, year box 2017", [&] {
             // 2017 has no 29 February, so the selected day falls back to the 28th, as 31 March
             // does when the calendar goes back one month.
             calendar->setSelectedDate(QDate(2016, 2, 29));
             setYear(2017);
         }, QDate(2017, 2, 28), "Scritto il 28/02/2017"},
    };
    for (const Step& step : steps) {
        step.move();
        // Month shown, day selected and day of the page box are checked separately: if one lagged
        // behind, the text typed next would be stored under a day other than the one on screen.
        EXPECT_EQ(calendar->yearShown(), step.day.year()) << step.what;
        EXPECT_EQ(calendar->monthShown(), step.day.month()) << step.what;
        EXPECT_EQ(calendar->selectedDate(), step.day) << step.what;
        EXPECT_EQ(w->shownDay(), AgendaDayNumber(step.day)) << step.what;
        const QString typed = QStringLiteral("Scritto il ") + step.day.toString(QStringLiteral("dd/MM/yyyy"));
        if (step.page.isEmpty()) {
            EXPECT_TRUE(page->toPlainText().isEmpty()) << step.what;
            typeInto(page, typed);
            EXPECT_EQ(storedText(step.day), typed.toStdString()) << step.what;
        } else {
            EXPECT_EQ(page->toPlainText(), step.page) << step.what;
        }
    }
    // Every page under its own day, the first one untouched.
    EXPECT_EQ(storedText(QDate(2026, 12, 22)), "Pagina del 22 dicembre");
    EXPECT_EQ(storedText(QDate(2050, 12, 22)), "Scritto il 22/12/2050");
    EXPECT_EQ(storedText(QDate(2050, 11, 22)), "Scritto il 22/11/2050");
    // The first page and the four typed in the loop: 22/11/2050, 22/12/2050, 28/02/2017 and
    // 28/06/2017. Days that were merely selected, such as 31 March 2017, leave no record.
    EXPECT_EQ(Rows<AgendaPageRecord>("gg").size(), 5u);
    EXPECT_EQ(messages->Count(), 0);
}

TEST_F(AgendaNotesWindowTest, AgendaPrintsThePageOfTheDayStraightToThePrinter)
{
    std::vector<PageDocument> printed;
    // Takes the place of the printer: the finished document is kept for inspection, and true
    // reports the print as done.
    PrintOutputHooks().print = [&printed](const PageDocument& doc, QPrinter*) {
        printed.push_back(doc);
        return true;
    };
    AGENDA* w = open<AGENDA>("v1", "AGENDA");
    ASSERT_NE(w, nullptr);
    child<QCalendarWidget>(w, "CSCalendar1")->setSelectedDate(QDate(2017, 1, 5));
    typeInto(child<QTextEdit>(w, "RichTextBox1"), QStringLiteral("Appunto del giorno"));
    child<QToolButton>(w, "XPButton206")->click();
    // The hook refers to the local `printed`, so it is taken out before the assertions below,
    // which can leave the test early.
    PrintOutputHooks() = PrintHooks{};
    if (ANTEP* antep = ANTEP::Existing()) antep->Unload();
    ASSERT_EQ(printed.size(), 1u);
    ASSERT_FALSE(printed[0].pages.empty());
    const Page& page = printed[0].pages[0];
    const PageTextItem* heading = nullptr;
    const PageRichTextItem* text = nullptr;
    // Page items are variants. The date is recognised by its exact text, while the day's text is
    // the rich text item on the page.
    for (const PageItem& item : page.items) {
        if (const auto* t = std::get_if<PageTextItem>(&item); t && t->text == "Data: 05/01/2017") heading = t;
        if (const auto* r = std::get_if<PageRichTextItem>(&item)) text = r;
    }
    ASSERT_NE(heading, nullptr) << PageTextLines(page).join("|").toStdString();
    EXPECT_TRUE(printed[0].font(heading->font).bold);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->document->toPlainText(), "Appunto del giorno");
    // A blank line above the date and one between the date and the page.
    const double line = LineHeightMm(printed[0].font(heading->font));
    // Positions are in millimetres from the page's top. One blank line puts the date at least a
    // line below the margin; the date's own line plus a blank one puts the text two lines further
    // down. The 0.9 and 1.9 leave room for rounding.
    EXPECT_GE(heading->y - MarginTextToMm(TopMarginText), line * 0.9);
    EXPECT_GE(text->y - heading->y, line * 1.9);
}

TEST_F(AgendaNotesWindowTest, AgendaCreatesAMissingArchive)
{
    // SetUp has already created the archive, so its files are removed before the window opens; the
    // window has to make them again without a message.
    RemoveArchive("gg");
    AGENDA* w = open<AGENDA>("v1", "AGENDA");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(messages->Count(), 0);
    EXPECT_TRUE(w->pagesWritable());
    typeInto(child<QTextEdit>(w, "RichTextBox1"), QStringLiteral("Nuova"));
    closeWithEsc(w);
    // Read after closing, so the record was really written into the newly created archive and not
    // just kept in the window.
    const auto rows = Rows<AgendaPageRecord>("gg");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.begin()->second.PlainText, "Nuova");
}

TEST_F(AgendaNotesWindowTest, AgendaWithAnUnreadableArchiveTellsOnceAndIsReadOnly)
{
    RemoveArchive("gg");
    const QString base = QString::fromStdString(Name("gg"));
    // Files that exist but hold no archive are a different case from missing ones: they must not
    // be replaced by a new archive, and the window opens without write access.
    for (const char* ext : {".ISD", ".ISM"}) {
        QFile f(base + QLatin1String(ext));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not an archive at all");
    }
    AGENDA* w = open<AGENDA>("v1", "AGENDA");
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->pagesWritable());
    EXPECT_EQ(archiveBeeps, 1);
    // How many messages the opening shows is not fixed here. The number is kept as a baseline, and
    // neither the typing nor the closing may add to it.
    const int shown = messages->Count();
    EXPECT_GE(shown, 1);
    QTextEdit* page = child<QTextEdit>(w, "RichTextBox1");
    EXPECT_TRUE(page->isReadOnly());
    typeInto(page, QStringLiteral("abc"));
    closeWithEsc(w);
    EXPECT_EQ(archiveBeeps, 1) << "no error box per keystroke, none at closing";
    EXPECT_EQ(messages->Count(), shown);
}

// ------------------------------------------------------------------ notes

TEST_F(AgendaNotesWindowTest, NotebookPagesTypedSavedAndShownAgain)
{
    NOTES* w = open<NOTES>("v6", "NOTES");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->strip()->activeTab(), 0);
    EXPECT_EQ(w->strip()->activePage(), 1);
    QTextEdit* even = child<QTextEdit>(w, "RichTextBox1");
    QTextEdit* odd = child<QTextEdit>(w, "RichTextBox2");
    EXPECT_TRUE(even->isReadOnly()) << "page 1 has no even page";
    EXPECT_FALSE(odd->isReadOnly());
    typeInto(odd, QStringLiteral("Prima pagina"));
    // Typed into the read-only side on purpose: the single record found below proves that this
    // text was not stored anywhere.
    typeInto(even, QStringLiteral("persa"));
    auto rows = Rows<NotePageRecord>("nn");
    ASSERT_EQ(rows.size(), 1u);
    // A notebook key is "1", the tab counted from 0 and the page in two digits: "1001" is page 1
    // of the first tab, "1210" page 10 of the third.
    EXPECT_EQ(Plain(rows["1001"].PageRichText), "Prima pagina");

    // Turned to the spread 2-3 with the strip's arrow.
    child<QToolButton>(w, "vaTabPro1Forward")->click();
    EXPECT_EQ(w->strip()->activePage(), 2);
    EXPECT_FALSE(even->isReadOnly());
    EXPECT_TRUE(even->toPlainText().isEmpty());
    typeInto(even, QStringLiteral("Due"));
    typeInto(odd, QStringLiteral("Tre"));
    // The third tab's page 10, then its page 0 in the next tab shows it read only.
    w->strip()->setPosition(2, 10);
    typeInto(even, QStringLiteral("Dieci"));
    // Page 10 closes its tab, so the odd side beside it has no page and takes no text.
    EXPECT_TRUE(odd->isReadOnly());
    w->strip()->setPosition(3, 0);
    // Position 0 of the fourth tab shows the end of the tab before it. It is read-only there, so
    // the same record cannot be edited from two places.
    EXPECT_EQ(even->toPlainText(), "Dieci");
    EXPECT_TRUE(even->isReadOnly());
    EXPECT_TRUE(odd->isReadOnly());
    rows = Rows<NotePageRecord>("nn");
    EXPECT_EQ(Plain(rows["1002"].PageRichText), "Due");
    EXPECT_EQ(Plain(rows["1003"].PageRichText), "Tre");
    EXPECT_EQ(Plain(rows["1210"].PageRichText), "Dieci");
    // Pages 1001, 1002, 1003 and 1210; turning pages and visiting position 0 created no empty
    // records.
    EXPECT_EQ(rows.size(), 4u);

    closeWithEsc(w);
    w = open<NOTES>("v6", "NOTES");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(child<QTextEdit>(w, "RichTextBox2")->toPlainText(), "Prima pagina");
    // Asking for page 3 shows the spread it belongs to, with page 2 on the even side.
    w->strip()->setPosition(0, 3);
    EXPECT_EQ(child<QTextEdit>(w, "RichTextBox1")->toPlainText(), "Due");
    EXPECT_EQ(child<QTextEdit>(w, "RichTextBox2")->toPlainText(), "Tre");
    EXPECT_EQ(archiveBeeps, 0);
}

TEST_F(AgendaNotesWindowTest, NotesWithoutTheirArchiveTellOnceAndAreReadOnly)
{
    RemoveArchive("nn");
    NOTES* w = open<NOTES>("v6", "NOTES");
    ASSERT_NE(w, nullptr);
    // Unlike the agenda, the notes do not create a missing archive. The error is told once at
    // opening, and the files must still be absent at the end.
    EXPECT_EQ(archiveBeeps, 1);
    const int shown = messages->Count();
    EXPECT_FALSE(w->pagesWritable());
    // Turning to another spread sets the panes up again, which must neither make them writable nor
    // bring the error back.
    w->strip()->setPosition(1, 4);
    for (const char* name : {"RichTextBox1", "RichTextBox2"}) {
        QTextEdit* pane = child<QTextEdit>(w, name);
        EXPECT_TRUE(pane->isReadOnly()) << name;
        typeInto(pane, QStringLiteral("x"));
    }
    closeWithEsc(w);
    EXPECT_EQ(archiveBeeps, 1);
    EXPECT_EQ(messages->Count(), shown);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Name("nn")) + ".ISD"));
}

TEST_F(AgendaNotesWindowTest, CardsTypedSavedAndReopenedOnTheLastTab)
{
    NotesSettingsRecord settings;
    // The captions are filled from index 1 to 8 while the tabs count from 0, so tab 3 shows
    // "Scheda 4".
    for (int t = 1; t <= 8; ++t) settings.CardTabCaption[size_t(t)] = "Scheda " + std::to_string(t);
    settings.CardTabColour[4] = 0xFFFFFF;
    settings.CardCaptionColour[4] = 2;
    Put("parnot", "1", settings);
    // The style decides which window the key "v6" opens: 2 gives the cards, 0 and 1 the notebook.
    // It must be set before the window is opened.
    CurrentShellParameters().NotesWindowStyle = 2;
    NOTES2* w = open<NOTES2>("v6", "NOTES2");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Dispatcher::Instance(QStringLiteral("NOTES")), nullptr);
    EXPECT_EQ(w->tabs()->count(), 8);
    EXPECT_EQ(w->tabs()->tabText(3), "Scheda 4");
    EXPECT_EQ(w->tabs()->currentIndex(), 0);
    QTextEdit* pane = child<QTextEdit>(w, "RichTextBox1");
    typeInto(pane, QStringLiteral("Primo biglietto"));
    // One text box serves all the cards. Changing the tab has to load the fourth card's empty text
    // without writing it over the first card's.
    w->tabs()->setCurrentIndex(3);
    EXPECT_TRUE(pane->toPlainText().isEmpty());
    typeInto(pane, QStringLiteral("Quarto"));
    auto rows = Rows<NotePageRecord>("nn");
    // Card keys start with "2", followed by the tab counted from 0 and "00". The notebook's start
    // with "1", so both kinds share the archive without meeting.
    EXPECT_EQ(Plain(rows["2000"].PageRichText), "Primo biglietto");
    EXPECT_EQ(Plain(rows["2300"].PageRichText), "Quarto");

    closeWithEsc(w);
    // The last tab is kept outside the window, which is why it can be read after closing and the
    // next window opens on it.
    EXPECT_EQ(LastNotesTab(), 3);
    w = open<NOTES2>("v6", "NOTES2");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->tabs()->currentIndex(), 3);
    EXPECT_EQ(child<QTextEdit>(w, "RichTextBox1")->toPlainText(), "Quarto");
    // The notebook never shows a card.
    closeWithEsc(w);
    CurrentShellParameters().NotesWindowStyle = 1;
    NOTES* notebook = open<NOTES>("v6", "NOTES");
    ASSERT_NE(notebook, nullptr);
    EXPECT_TRUE(child<QTextEdit>(notebook, "RichTextBox2")->toPlainText().isEmpty());
}

// The notebook by keys: Ctrl+PageDown and Ctrl+PageUp turn its sections
// from a note (round from the last to the first), as they turn a tab
// control's pages; PageDown and PageUp on the strip turn its pages as the
// arrows do (in a note they stay the text's, and Alt with them scrolls the
// work area, as in every window); Tab and Shift+Tab
// leave a note (no tab character is typed), while Ctrl+Tab stays the main
// window's move to its next window. The cards turn by Ctrl+PageDown too.
TEST_F(AgendaNotesWindowTest, NotesTurnAndAreLeftByKeys)
{
    // The focus is looked up again at each key because the keys under test move it. The assertion
    // inside leaves just this helper, not the test.
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, k, modifiers);
        QCoreApplication::processEvents();
    };
    NOTES* w = open<NOTES>("v6", "NOTES");
    ASSERT_NE(w, nullptr);
    QTextEdit* even = child<QTextEdit>(w, "RichTextBox1");
    QTextEdit* odd = child<QTextEdit>(w, "RichTextBox2");
    QWidget* tabs = w->strip()->tabs();
    typeInto(odd, QStringLiteral("Uno"));
    ASSERT_EQ(QApplication::focusWidget(), odd);

    key(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(w->strip()->activeTab(), 1);
    EXPECT_EQ(w->strip()->activePage(), 1);
    // Turning a section moves the focus from the note to the strip, so the keys that follow are
    // sent to the strip.
    EXPECT_EQ(QApplication::focusWidget(), tabs);
    key(Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(w->strip()->activeTab(), 0);
    EXPECT_EQ(odd->toPlainText(), "Uno");
    key(Qt::Key_PageUp, Qt::ControlModifier);
    // One section back from the first goes round to the last, and one forward from there returns
    // to section 0.
    EXPECT_EQ(w->strip()->activeTab(), kNotebookTabs - 1);
    key(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(w->strip()->activeTab(), 0);

    // The page keys on the strip, as the arrows beside "Pagina".
    key(Qt::Key_PageDown);
    // The strip moves by spreads: from page 1 to 2-3, then to 4-5, so the active page goes 1, 2, 4
    // and back through 2 to 1.
    EXPECT_EQ(w->strip()->activePage(), 2);
    EXPECT_EQ(child<QLabel>(w, "vaTabPro1Page")->text(), "Pagine 2-3");
    key(Qt::Key_PageDown);
    EXPECT_EQ(w->strip()->activePage(), 4);
    key(Qt::Key_PageUp);
    EXPECT_EQ(w->strip()->activePage(), 2);
    EXPECT_EQ(QApplication::focusWidget(), tabs);

    key(Qt::Key_PageUp);
    EXPECT_EQ(w->strip()->activePage(), 1);
    // In a note the plain page keys stay the text's.
    odd->setFocus(Qt::MouseFocusReason);
    key(Qt::Key_PageDown);
    EXPECT_EQ(w->strip()->activePage(), 1);
    EXPECT_EQ(QApplication::focusWidget(), odd);
    EXPECT_EQ(odd->toPlainText(), "Uno");

    // Tab leaves the note, typing nothing into it; Shift+Tab comes back.
    w->strip()->setPosition(0, 2);
    // Both panes can be edited at spread 2-3, so Tab can be followed from the even one to the odd
    // one, then out to another control of the same window.
    even->setFocus(Qt::MouseFocusReason);
    key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), odd);
    key(Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), odd);
    EXPECT_TRUE(w->isAncestorOf(QApplication::focusWidget()));
    key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), odd);
    key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), even);
    EXPECT_FALSE(even->toPlainText().contains(QLatin1Char('\t')));
    EXPECT_FALSE(odd->toPlainText().contains(QLatin1Char('\t')));
    // A tab character typed into the even pane would have stored page 2, so the absence of its
    // record confirms that Tab moved the focus and nothing more.
    EXPECT_EQ(Rows<NotePageRecord>("nn").count("1002"), 0u) << "nothing typed on page 2";

    // Ctrl+Tab is the main window's: the agenda, opened beside, comes up.
    QWidget* agenda = open<AGENDA>("v1", "AGENDA");
    ASSERT_NE(agenda, nullptr);
    // Opening the agenda made it the active window. The notes are brought back to the front so
    // that Ctrl+Tab starts from a note.
    w->activateWindow();
    even->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    auto* area = main->findChild<QMdiArea*>();
    ASSERT_NE(area, nullptr);
    ASSERT_EQ(area->activeSubWindow(), w->parentWidget());
    key(Qt::Key_Tab, Qt::ControlModifier);
    // The release of Ctrl goes to whichever widget has the focus by then, since the window change
    // may already have moved it.
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Control);
    QCoreApplication::processEvents();
    EXPECT_EQ(area->activeSubWindow(), agenda->parentWidget());
    closeWithEsc(agenda);
    closeWithEsc(w);

    // The cards: Ctrl+PageDown to the next card.
    CurrentShellParameters().NotesWindowStyle = 2;
    NOTES2* cards = open<NOTES2>("v6", "NOTES2");
    ASSERT_NE(cards, nullptr);
    QTextEdit* card = child<QTextEdit>(cards, "RichTextBox1");
    card->setFocus(Qt::MouseFocusReason);
    key(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(cards->tabs()->currentIndex(), 1);
    typeInto(card, QStringLiteral("Seconda"));
    // The second card is tab 1, hence the key "2100"; the text typed after the key press must land
    // there and not on the first card.
    EXPECT_EQ(Plain(Rows<NotePageRecord>("nn")["2100"].PageRichText), "Seconda");
}

TEST_F(AgendaNotesWindowTest, NotesPopupTargetsThePaneClicked)
{
    NOTES* w = open<NOTES>("v6", "NOTES");
    ASSERT_NE(w, nullptr);
    w->strip()->setPosition(0, 2);
    QTextEdit* odd = child<QTextEdit>(w, "RichTextBox2");
    // The press goes to the viewport because that is the widget in which a text box receives the
    // mouse. It makes the odd pane the target of the popup's commands.
    QTest::mousePress(odd->viewport(), Qt::RightButton);
    EXPECT_EQ(ActiveNotesWindow, 2);
    EXPECT_EQ(w->activePane(), odd);
    typeInto(odd, QStringLiteral("grassetto"));
    odd->selectAll();
    // Answers the font dialog without showing it: the font it was offered comes back with bold
    // switched on and the rest unchanged.
    RichTextFontDialogHook() = [](const RichTextFontChoice& initial, QWidget*) {
        RichTextFontChoice c = initial;
        c.bold = true;
        return std::optional<RichTextFontChoice>(c);
    };
    EXPECT_TRUE(RunPopupCommand(QStringLiteral("pop7e")));
    // The hook is emptied before the assertions that can end the test early, so later tests do not
    // inherit it.
    RichTextFontDialogHook() = {};
    const auto rows = Rows<NotePageRecord>("nn");
    ASSERT_EQ(rows.count("1003"), 1u);
    QTextDocument doc;
    // The stored text is converted back into a document, so the check covers what reached the
    // archive and not what the pane displays.
    RtfToDocument(rows.at("1003").PageRichText, doc);
    EXPECT_EQ(doc.toPlainText(), "grassetto");
    // Bold may show in the format at the start of the block or in the run of text itself; either
    // one is accepted.
    EXPECT_TRUE(QTextCursor(doc.findBlockByNumber(0)).charFormat().fontWeight() >= QFont::Bold ||
                doc.toHtml().contains("font-weight:700"));
}

// ------------------------------------------------------------------ address book

TEST_F(AgendaNotesWindowTest, AddressBookListsAndCopies)
{
    PutAccount("00051", "ROSSI & FIGLI", "c", "02 123456", "");
    PutAccount("00052", "BIANCHI SPA", "c", "", "info@bianchi.it");
    PutAccount("00061", "VERDI FORNITURE", "f", "035 1", "verdi@x.it");
    RUBRICA* w = open<RUBRICA>("v9", "RUBRICA");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Rubrica");
    auto* list = child<QTreeWidget>(w, "XPLV1");
    EXPECT_TRUE(child<QRadioButton>(w, "Option1")->isChecked());
    EXPECT_EQ(child<QRadioButton>(w, "Option1")->text(), "Clienti");
    EXPECT_EQ(child<QRadioButton>(w, "Option2")->text(), "Fornitori");
    // The list is ordered by name, so ROSSI, stored first, stands at index 1 after BIANCHI.
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(1)->text(0), "ROSSI & FIGLI");  // shown as stored
    // List columns count from 0, so the city is column 3 here and column 4 in the sheet.
    EXPECT_EQ(list->headerItem()->text(3), "Città");

    child<QRadioButton>(w, "Option2")->click();
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(0), "VERDI FORNITURE");
    // Added while the suppliers are shown. Going back to the customers reads the accounts again,
    // and the list grows from two to three.
    PutAccount("00053", "AZZURRA SNC", "c", "010 1", "");
    child<QRadioButton>(w, "Option1")->click();
    EXPECT_EQ(list->topLevelItemCount(), 3);

    QString opened;
    // Receives the exported file's path in place of a spreadsheet program, and true reports that
    // it was opened.
    SetSpreadsheetLauncher([&](const QString&, const QString& file) {
        opened = file;
        return true;
    });
    QTest::mouseClick(child<QPushButton>(w, "command1"), Qt::LeftButton);
    ASSERT_FALSE(opened.isEmpty());
    SheetControl sheet;
    // The file is read back from disk: headings in row 1, then AZZURRA, BIANCHI and ROSSI in rows
    // 2 to 4, the same order as the list.
    ASSERT_TRUE(sheet.ReadFile(opened));
    EXPECT_EQ(sheet.CellText(1, 1), "Nominativo");
    EXPECT_EQ(sheet.CellText(2, 1), "AZZURRA SNC");
    EXPECT_EQ(sheet.CellText(4, 1), "ROSSI & FIGLI");
    EXPECT_EQ(sheet.CellText(4, 2), "02 123456");
}
