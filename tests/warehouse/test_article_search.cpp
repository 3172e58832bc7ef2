// The article search window ricercam7: what a search finds, the row it
// builds, the settings files, and the window opened with F7.
#include "article_search_fixture.h"

#include "accounts/SearchLists.h"
#include "warehouse/ArticlePickers.h"
#include "warehouse/ArticleSearchWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The codes found, in the order listed. The first cell of a row is the code; the 2 is the price
// decimals, which have no bearing on what is found.
QStringList FoundCodes(const QString& typed, const ArticleSearchSettings& settings = {})
{
    QStringList codes;
    for (const QStringList& row : RunArticleSearch(typed, settings, 2)) codes << row.first();
    return codes;
}

// The "<missing>" text keeps a file that cannot be opened apart from an empty one in a comparison.
QByteArray SearchFileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Replaces the whole file. It is opened without text mode, so the "\r\n" of the cases reaches the
// disk unchanged on every platform.
void WriteSearchFileBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QStringList SearchRowCodes(const QTreeWidget* list)
{
    QStringList codes;
    for (int i = 0; i < list->topLevelItemCount(); ++i) codes << list->topLevelItem(i)->text(0);
    return codes;
}

}  // namespace

class ArticleSearch : public ArticleSearchTest {
protected:
    void SetUp() override
    {
        ArticleSearchTest::SetUp();
        ArticleRecord a = Article("A001", "Vite testa esagonale M6");
        a.Category = "FERRAMENTA";
        a.FreeField1 = "vite";  // matches in two fields: listed once
        a.ListPrices[1] = 1.23456;
        a.ListPrices[2] = 2;
        a.ListPrices[7] = 7.5;
        a.StockQuantity = 1234.5;
        a.OrderedQuantity = 10;
        a.CommittedQuantity = 4;
        // Stock plus ordered less committed, 1234.5 + 10 - 4 = 1240.5; keep the four figures in
        // agreement when changing one.
        a.AvailableQuantity = 1240.5;
        Put(a);
        ArticleRecord b = Article("A&B", "DADO & RONDELLA");
        b.AlternativeDescription = "RONDELLA PIANA";
        Put(b);
        ArticleRecord c = Article("B12", "CHIAVE INGLESE");
        c.FreeField2 = "COD. 7X";
        Put(c);
        ArticleRecord d = Article("C200", "ZAPPA");
        d.Category = "GIARDINO";
        Put(d);
    }

    QString Path(const char* name) const { return DataFolder + name; }
};

TEST_F(ArticleSearch, WhatASearchFinds)
{
    ArticleSearchSettings codeOnly;
    codeOnly.fields = {true, false, false, false, false, false};
    ArticleSearchSettings none;
    // Assigns an array of six false values. The empty braces in the settings column of the cases
    // mean something else: default settings, with all six fields searched.
    none.fields = {};
    ArticleSearchSettings noFreeFields;
    noFreeFields.fields = {true, true, true, true, false, false};
    struct Case {
        const char* typed;
        ArticleSearchSettings settings;
        QStringList codes;
    };
    // The typed text is looked for anywhere in a field, so "A?0" works as "*A?0*" and finds A001
    // by its "A00". "[!Z]APPA" wants a character other than Z before APPA and so misses ZAPPA.
    const Case cases[] = {
        {"esagonale", {}, {"A001"}},             // small letters, in the middle of a description
        {"VITE", {}, {"A001"}},                  // two fields match, one row
        {"  ", {}, {"A&B", "A001", "B12", "C200"}},  // blanks only: every article, in code order
        {"vite", none, {}},                      // no field ticked
        {"RONDELLA PIANA", {}, {"A&B"}},         // the alternative description
        {"RONDELLA PIANA", noFreeFields, {"A&B"}},
        {"7X", noFreeFields, {}},                // only in a free field not ticked
        {"7X", {}, {"B12"}},
        {"&", codeOnly, {"A&B"}},
        {"A?0", {}, {"A001"}},                   // "?" any one character
        {"B#", {}, {"B12"}},                     // "#" one digit
        {"[XYZ]APPA", {}, {"C200"}},             // a list of characters
        {"[!Z]APPA", {}, {}},
        {"M[", {}, {}},                          // an unclosed bracket: no pattern, nothing listed
        {"giardino", {}, {"C200"}},
        {"NESSUNO", {}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(FoundCodes(c.typed, c.settings), c.codes) << "'" << c.typed << "'";
    // Outer blanks are dropped, the letters become capitals and a star goes on both sides. The
    // stored text is matched regardless of case too, since "Vite testa esagonale M6" is found.
    EXPECT_EQ(ArticleSearchPattern("  vite "), "*VITE*");
    EXPECT_EQ(archiveBeeps, 0);
}

// Cells 7 to 9 hold the three chosen price lists, in the order of priceLists; the four quantities
// follow, always with two decimals here, and the last cell stays empty.
TEST_F(ArticleSearch, RowCellsAndNumberFormats)
{
    ArticleSearchSettings s;
    s.priceLists = {1, 2, 7};
    const QList<QStringList> rows = RunArticleSearch("A001", s, 2);
    ASSERT_EQ(rows.size(), 1);
    const QStringList expected = {"A001", "Vite testa esagonale M6", "", "", "FERRAMENTA", "vite", "",
                                  "1,23", "2,00", "7,50", "1.234,50", "10,00", "4,00", "1.240,50", ""};
    EXPECT_EQ(rows.first(), expected);

    struct Case {
        int decimals;
        const char* price;
    };
    // Fewer than two decimals count as two; above that the price is rounded, not cut: 1.23456
    // gives 1,235 with three and 1,2346 with four.
    for (const Case& c : {Case{0, "1,23"}, Case{1, "1,23"}, Case{2, "1,23"}, Case{3, "1,235"}, Case{4, "1,2346"},
                          Case{5, "1,23456"}}) {
        EXPECT_EQ(RunArticleSearch("A001", s, c.decimals).first().at(7), c.price) << c.decimals;
    }
    for (int column = 1; column < kArticleSearchColumns; ++column) EXPECT_FALSE(ArticleSearchHeading(column, s).isEmpty());
    // Headings are numbered from 1 while the cells of a row are numbered from 0: heading 10
    // belongs to cell 9, the third price list.
    EXPECT_EQ(ArticleSearchHeading(10, s), "Listino 7");
    EXPECT_EQ(ArticleSearchHeading(14, s), "Disponibilità");
    EXPECT_EQ(ArticleSearchHeading(15, s), "");
}

TEST_F(ArticleSearch, SettingsFiles)
{
    // Missing files: the defaults; written back as the window does.
    EXPECT_EQ(ReadArticleSearchSettings(), ArticleSearchSettings{});
    WriteArticleSearchSettings(ArticleSearchSettings{});
    EXPECT_EQ(SearchFileBytes(Path("ricm.dat")), "111111\r\n");
    // Thirteen column switches on the first line, then one price list number per line.
    EXPECT_EQ(SearchFileBytes(Path("ricm2.dat")), "1000001001111\r\n1\r\n2\r\n3\r\n");

    ArticleSearchSettings changed;
    changed.fields = {false, true, false, true, false, true};
    changed.columns[0] = false;
    changed.columns[1] = true;
    // Out of order and including 50, the highest list accepted, to show that each list returns to
    // its own place.
    changed.priceLists = {50, 7, 1};
    WriteArticleSearchSettings(changed);
    EXPECT_EQ(ReadArticleSearchSettings(), changed);

    struct Case {
        QByteArray ricm, ricm2;
        std::array<bool, 6> fields;
        std::array<int, 3> lists;
        bool firstColumn;
    };
    const std::array<bool, 6> all{true, true, true, true, true, true};
    // A refused list number leaves its own place at the default, so 0, an empty line and 51 give
    // 1, 2, 3. "5x" is read as 5. In the last case the single "1" sets both the first switch and,
    // as the last character, the sixth.
    const Case cases[] = {
        // A second line of 0, empty or beyond 50 keeps list 1.
        {"111111\r\n", "1000001001111\r\n0\r\n\r\n51\r\n", all, {1, 2, 3}, true},
        {"010101\r\n", "0000001001111\r\n4\r\n5x\r\n6\r\n", {false, true, false, true, false, true}, {4, 5, 6}, false},
        // An empty first line keeps the defaults; a short one clears the
        // missing switches, the sixth taking the last character.
        {"\r\n", "\r\n", all, {1, 2, 3}, true},
        {"1\r\n", "0", {true, false, false, false, false, true}, {1, 2, 3}, false},
    };
    for (const Case& c : cases) {
        // Both files are rewritten for every case, so nothing is carried over from the case
        // before.
        WriteSearchFileBytes(Path("ricm.dat"), c.ricm);
        WriteSearchFileBytes(Path("ricm2.dat"), c.ricm2);
        const ArticleSearchSettings s = ReadArticleSearchSettings();
        EXPECT_EQ(s.fields, c.fields) << c.ricm.toStdString();
        EXPECT_EQ(s.priceLists, c.lists) << c.ricm2.toStdString();
        EXPECT_EQ(s.columns[0], c.firstColumn) << c.ricm2.toStdString();
    }
}

TEST_F(ArticleSearch, WindowFromF7SearchesAndHandsBackTheCode)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* code = new QLineEdit(&window);
    layout->addWidget(code);
    InstallArticleCodeKeys(code);
    window.show();

    QStringList shownCodes;
    QString heading9;
    bool focusOnList = false;
    // The driver runs while the key press that opened the window is still being handled. What it
    // notes in the outer variables is therefore ready as soon as that key press returns.
    ScriptedModals modals([&](QDialog& dialog) {
        auto* text = dialog.findChild<QLineEdit*>("Text1");
        auto* list = dialog.findChild<QTreeWidget*>("XPLV1");
        ASSERT_NE(text, nullptr);
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(text->text().isEmpty());  // not the caller's text
        EXPECT_EQ(list->topLevelItemCount(), 0);
        QTest::keyClicks(text, "rondella");
        QTest::keyClick(text, Qt::Key_Enter);
        focusOnList = dialog.focusWidget() == list;
        shownCodes = SearchRowCodes(list);
        heading9 = list->headerItem()->text(8);
        QTest::keyClick(list, Qt::Key_Enter);
    });
    code->setText("ZZ");
    code->setFocus();
    QTest::keyClick(code, Qt::Key_F7);
    EXPECT_EQ(modals.Shown(), QStringList{"ricercam7"});
    EXPECT_EQ(shownCodes, QStringList{"A&B"});
    EXPECT_TRUE(focusOnList);
    EXPECT_EQ(heading9, "Listino 2");
    EXPECT_EQ(code->text(), "A&B");

    // Escape: the field ends up empty, and the settings are written.
    QFile::remove(Path("ricm.dat"));
    modals.SetDriver([](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); });
    code->setText("A001");
    QTest::keyClick(code, Qt::Key_F7);
    EXPECT_TRUE(code->text().isEmpty());
    // The file was removed before this second opening, so its return shows that leaving with
    // Escape writes the settings too.
    EXPECT_EQ(SearchFileBytes(Path("ricm.dat")), "111111\r\n");
    EXPECT_EQ(messages->Count(), 0);
}

TEST_F(ArticleSearch, SwitchesAndPriceListsInTheWindow)
{
    {
        // The inner block ends this window's life before the files are checked and a second window
        // reads them.
        ricercam7 w;
        w.show();
        QTreeWidget* list = w.list();
        EXPECT_FALSE(list->isColumnHidden(0));
        EXPECT_FALSE(list->isColumnHidden(1));   // Descrizione
        EXPECT_TRUE(list->isColumnHidden(2));    // Descriz.agg.
        EXPECT_TRUE(list->isColumnHidden(3));    // never shown by default
        EXPECT_FALSE(list->isColumnHidden(7));   // first price list
        EXPECT_TRUE(list->isColumnHidden(8));
        EXPECT_FALSE(list->isColumnHidden(13));  // Disponibilità
        // Asked only after show(): a box in a window not yet shown would report itself invisible
        // in any case.
        EXPECT_FALSE(w.findChild<QCheckBox*>("Checkx3")->isVisible());

        // A search, then a new price list: the heading changes at once, the
        // prices only with the next search.
        auto* text = w.findChild<QLineEdit*>("Text1");
        text->setText("vite");
        w.runSearch();
        ASSERT_EQ(list->topLevelItemCount(), 1);
        EXPECT_EQ(list->topLevelItem(0)->text(8), "2,00");
        // The boxes count from 0, so index 6 is list 7. Combo2 governs the second price list,
        // shown in column 8.
        w.findChild<QComboBox*>("Combo2")->setCurrentIndex(6);
        EXPECT_EQ(list->headerItem()->text(8), "Listino 7");
        EXPECT_EQ(list->topLevelItem(0)->text(8), "2,00");
        w.runSearch();
        EXPECT_EQ(list->topLevelItem(0)->text(8), "7,50");

        // All search switches cleared: nothing found.
        for (int i = 1; i <= 6; ++i) w.findChild<QCheckBox*>(QStringLiteral("Check%1").arg(i))->setChecked(false);
        w.runSearch();
        EXPECT_EQ(list->topLevelItemCount(), 0);
        // Ticked again before the window closes, because closing saves the switches and the search
        // for "zappa" in the next window would find nothing.
        for (int i = 1; i <= 6; ++i) w.findChild<QCheckBox*>(QStringLiteral("Check%1").arg(i))->setChecked(true);

        // Clearing "Descrizione" hides column 2 at once; closing keeps it.
        QTest::mouseClick(w.findChild<QCheckBox*>("Checkx1"), Qt::LeftButton);
        EXPECT_TRUE(list->isColumnHidden(1));
        w.close();
    }
    // The first switch is now 0 for the hidden description, and the second list is 7.
    EXPECT_TRUE(SearchFileBytes(Path("ricm2.dat")).startsWith("0000001001111\r\n1\r\n7\r\n3\r\n"));
    ricercam7 again;
    again.show();
    EXPECT_TRUE(again.list()->isColumnHidden(1));
    EXPECT_EQ(again.list()->headerItem()->text(8), "Listino 7");
    // Only the settings outlive the window, not the rows found.
    EXPECT_EQ(again.list()->topLevelItemCount(), 0);

    // Leaving the search field runs the search.
    again.activateWindow();
    // Focus moves only reach the fields of an active window, and the search below depends on one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&again));
    auto* text = again.findChild<QLineEdit*>("Text1");
    text->setFocus();
    text->setText("zappa");
    // Setting the text alone starts no search; moving the focus to the list does.
    again.list()->setFocus();
    EXPECT_EQ(SearchRowCodes(again.list()), QStringList{"C200"});
}
