// The print of the articles below their minimum stock: which articles, the
// missing quantities and their total, the filters, the page breaks, and the
// window opened from its menu key.
#include "article_search_fixture.h"

#include "print/ANTEP.h"
#include "print/PageModel.h"
#include "print/PrintHooks.h"
#include "print/PrintSettings.h"
#include "warehouse/BelowMinimumStock.h"
#include "warehouse/BelowMinimumStockWindow.h"

#include <QCheckBox>
#include <QDate>
#include <QLineEdit>
#include <QPushButton>

// Checks the printed list of articles below their minimum stock by capturing the finished page
// document instead of sending it to a printer. Tests store articles through the base fixture,
// print them directly or from the window, and compare the text lines of the last document
// captured. The print hook, the rows per page and the heading name are globals, so SetUp sets them
// before a print is made. TearDown puts back the hooks and the row count for the next test.
void RegisterArticleSearchWindows();

namespace {

// The rule is 65 characters wide, a little more than the 59 of a full article line.
QString MinimumRule() { return QString(65, QChar(0x00AF)); }

// Only builds the record; the caller stores it with Put. Category and free fields left out are
// empty, and fields not set here keep the record's defaults.
ArticleRecord BelowMinimumArticle(const char* code, const char* description, double available, double minimum,
                           const char* category = "", const char* free1 = "", const char* free2 = "")
{
    ArticleRecord a;
    a.Code = code;
    a.Description = description;
    a.AvailableQuantity = available;
    a.MinimumStock = minimum;
    a.Category = category;
    a.FreeField1 = free1;
    a.FreeField2 = free2;
    return a;
}

}  // namespace

class BelowMinimumStock : public ArticleSearchTest {
protected:
    void SetUp() override
    {
        ArticleSearchTest::SetUp();
        ReadBufferDataz.Name = "FERRAMENTA ROSSI";
        // With 60 rows, 56 article lines fit on a page, which is what the page break test counts
        // on.
        PrintRowsPerPage = 60;
        // Returning true reports the print as done. The lambda holds this fixture, so it must not
        // outlive the test.
        PrintOutputHooks().print = [this](const PageDocument& doc, QPrinter*) {
            printed.push_back(doc);
            return true;
        };
    }
    void TearDown() override
    {
        // A preview whose modal run was replaced by a hook can still exist here; it is unloaded
        // while the hooks are in place.
        if (ANTEP* w = ANTEP::Existing()) w->Unload();
        PrintOutputHooks() = PrintHooks{};
        PrintRowsPerPage = 0;
        ArticleSearchTest::TearDown();
    }

    // Reads the last document captured, and gives an empty list if nothing was printed. The page
    // number counts from 0 and must exist.
    QStringList Page(int page = 0) const
    {
        return printed.empty() ? QStringList() : PageTextLines(printed.back().pages.at(size_t(page)));
    }
    // The lines after the five heading lines.
    QStringList Body(int page = 0) const { return Page(page).mid(5); }

    // One document for each print sent to the printer; a preview adds none.
    std::vector<PageDocument> printed;
};

TEST_F(BelowMinimumStock, WhichArticlesAndHowMuchIsMissing)
{
    // A minimum of 0 means that none is set, so A1 stays out even at -5, while the negative
    // minimum of A4 counts: -2 - (-5) = 3 missing. Stock equal to the minimum, as in A2, is not
    // below it.
    Put(BelowMinimumArticle("A1", "SENZA SCORTA MINIMA", -5, 0));
    Put(BelowMinimumArticle("A2", "ALLA SCORTA", 10, 10));
    Put(BelowMinimumArticle("A3", "POCO SOTTO", 9.99, 10));
    Put(BelowMinimumArticle("A4", "MINIMO NEGATIVO", -5, -2));
    Put(BelowMinimumArticle("A5", "SOPRA", 11, 10));
    // Fills both text columns to the last character: a code of 13 and a description of 30.
    Put(BelowMinimumArticle("X234567890123", "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234", 0, 1234.5));
    PrintBelowMinimumStock({}, false);
    ASSERT_EQ(printed.size(), 1u);
    const QString today = QDate::currentDate().toString("dd/MM/yyyy");
    const QStringList expected = {
        MinimumRule(),
        "Data: " + today + "        ARTICOLI FUORI SCORTA  Magazzino: ",
        "FERRAMENTA ROSSI",
        MinimumRule(),
        "Codice        Descrizione                          Quantità",
        "A3            POCO SOTTO                               0,01",
        "A4            MINIMO NEGATIVO                          3,00",
        "X234567890123 ABCDEFGHIJKLMNOPQRSTUVWXYZ1234       1.234,50",
        MinimumRule(),
        "Totale: 1.237,51",
    };
    EXPECT_EQ(Page(), expected);
    // Code and blank take 14 characters, the description 30 and the right-aligned quantity 15,
    // together 59.
    EXPECT_EQ(expected[4].size(), 59);
    EXPECT_EQ(expected[7].size(), 59);
    EXPECT_EQ(printed.back().pages.size(), 1u);
    EXPECT_EQ(messages->Count(), 0);
}

TEST_F(BelowMinimumStock, Filters)
{
    // The missing quantities 1, 2, 3 and 4 let the total confirm which articles were taken: B1 and
    // B4 give 5, B1 to B3 give 6.
    Put(BelowMinimumArticle("B1", "UNO", 0, 1, "FERRAMENTA", "ROSSO", "X"));
    Put(BelowMinimumArticle("B2", "DUE", 0, 2, "FERRAMENTA2", "ROSSO", "X"));
    Put(BelowMinimumArticle("B3", "TRE", 0, 3, "GIARDINO", "rosso", "Y"));
    Put(BelowMinimumArticle("B4", "QUATTRO", 0, 4, "ferramenta", "VERDE", ""));
    struct Case {
        BelowMinimumFilters filters;
        QStringList codes;
        const char* total;
    };
    // An empty filter lets all articles through, and the filters given must all match: "rosso"
    // alone keeps B3, but with "x" its "Y" drops it.
    const Case cases[] = {
        {{}, {"B1", "B2", "B3", "B4"}, "Totale: 10,00"},
        {{"ferramenta", "", ""}, {"B1", "B4"}, "Totale: 5,00"},  // whole text, any case; not a beginning
        {{"", "Rosso", ""}, {"B1", "B2", "B3"}, "Totale: 6,00"},
        {{"", "rosso", "x"}, {"B1", "B2"}, "Totale: 3,00"},
        {{"FERRAMENTA", "", " X"}, {}, "Totale: 0,00"},  // blanks count
    };
    for (const Case& c : cases) {
        printed.clear();
        PrintBelowMinimumStock(c.filters, false);
        ASSERT_EQ(printed.size(), 1u);
        // The total and its rule are taken off the end, so that only article lines remain,
        // possibly none.
        QStringList body = Body();
        ASSERT_GE(body.size(), 2);
        EXPECT_EQ(body.takeLast(), c.total) << c.filters.category.toStdString();
        EXPECT_EQ(body.takeLast(), MinimumRule());
        QStringList codes;
        // The first 14 characters are the code column with its blank.
        for (const QString& line : body) codes << line.left(14).trimmed();
        EXPECT_EQ(codes, c.codes) << c.filters.category.toStdString() << "/" << c.filters.freeField1.toStdString();
    }
}

TEST_F(BelowMinimumStock, PageBreaksAndAnEmptyReport)
{
    // Nothing below the minimum: the heading, one rule and a total of 0.
    PrintBelowMinimumStock({}, false);
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(Body(), (QStringList{MinimumRule(), "Totale: 0,00"}));

    // 60 rows per page: 56 article lines on page 1 and its closing rule, the
    // 57th after the repeated heading of page 2.
    for (int i = 1; i <= 57; ++i)
        Put(BelowMinimumArticle(QString("C%1").arg(i, 3, 10, QChar('0')).toLatin1().constData(), "ARTICOLO", 0, 1));
    printed.clear();
    PrintBelowMinimumStock({}, false);
    ASSERT_EQ(printed.size(), 1u);
    ASSERT_EQ(printed.back().pages.size(), 2u);
    const QStringList first = Page(0);
    ASSERT_EQ(first.size(), 5 + 56 + 1);
    // C001 stands at index 5 after the heading, so C056 is at 5 + 55 = 60.
    EXPECT_TRUE(first.at(60).startsWith("C056"));
    EXPECT_EQ(first.last(), MinimumRule());
    const QStringList second = Page(1);
    EXPECT_EQ(second.mid(0, 5), Page(0).mid(0, 5));
    // The total comes once, after the last article, and covers both pages: 57 articles missing 1
    // each.
    EXPECT_EQ(second.mid(5), (QStringList{BelowMinimumLine("C057", "ARTICOLO", 1), MinimumRule(), "Totale: 57,00"}));
}

TEST_F(BelowMinimumStock, MissingArchivePrintsAnEmptyReport)
{
    // With the archive removed the report still goes to the printer; the failed opening is told by
    // a single beep.
    ASSERT_EQ(VmxKill(MaName()), VmxStat::Ok);
    PrintBelowMinimumStock({}, false);
    EXPECT_EQ(archiveBeeps, 1);
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(Body(), (QStringList{MinimumRule(), "Totale: 0,00"}));
}

TEST_F(BelowMinimumStock, WindowFromItsMenuKey)
{
    Put(BelowMinimumArticle("D1", "TRAPANO", 1, 3, "UTENSILI"));
    Put(BelowMinimumArticle("D2", "PINZA", 0, 2, "FERRAMENTA"));
    Dispatcher::ClearRegistrations();
    RegisterArticleSearchWindows();
    std::unique_ptr<MDIForm1> main(new MDIForm1(false));
    main->show();
    ASSERT_TRUE(Dispatcher::Open("p15"));
    auto* w = qobject_cast<STASCOR*>(Dispatcher::Instance("STASCOR"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Stampa articoli fuori scorta");
    auto* category = w->findChild<QLineEdit*>("text2");
    EXPECT_EQ(category->maxLength(), 10);
    EXPECT_FALSE(w->findChild<QCheckBox*>("Check1")->isChecked());

    // Straight to the printer, then in preview; the window stays open.
    category->setText("utensili");
    QTest::mouseClick(w->findChild<QPushButton*>("command1"), Qt::LeftButton);
    ASSERT_EQ(printed.size(), 1u);
    // The filter "utensili" finds UTENSILI in any case and leaves out D2; D1 misses 3 - 1 = 2.
    EXPECT_TRUE(Body().first().startsWith("D1"));
    EXPECT_EQ(Body().last(), "Totale: 2,00");
    EXPECT_EQ(w->focusWidget(), category);

    EXPECT_TRUE(w->isVisible());
    int previews = 0;
    // Counts the preview instead of running it, since a modal window would hold up the test.
    PrintOutputHooks().runModal = [&previews](ANTEP&) { ++previews; };
    w->findChild<QCheckBox*>("Check1")->setChecked(true);
    category->clear();
    QTest::mouseClick(w->findChild<QPushButton*>("command1"), Qt::LeftButton);
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(printed.size(), 1u);  // nothing more went to the printer
    EXPECT_TRUE(w->isVisible());

    QTest::keyClick(category, Qt::Key_Escape);
    QCoreApplication::processEvents();
    // processEvents leaves deferred deletions pending, so they are sent here before the check that
    // the instance is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Dispatcher::Instance("STASCOR"), nullptr);
    // The end action becomes a no-op before main is destroyed at the end of the scope.
    main->SetProgramEnd([] {});
}
