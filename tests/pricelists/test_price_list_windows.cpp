// The price list windows from their menu keys, typed into from the
// keyboard: the recalculation AGGLIST (sl3a), the change of one price
// VARLIST (sl1a), the price list print STALIST (sl2a) and the computed list
// CALCLIST (sl4a), with the lines and page breaks of the printed lists.
#include "pricelists_fixture.h"
#include "lock_wait_driving.h"
#include "shell/Startup.h"

#include "pricelists/ListPriceChangeWindow.h"
#include "pricelists/PriceListPrintWindows.h"
#include "pricelists/PriceListUpdateWindow.h"
#include "warehouse/ArticlePickers.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QPointer>
#include <QPushButton>
#include <QTest>

void RegisterStockPrintAndPriceListWindows();

namespace {

const QString kRule65(65, QChar(0x00AF));

class PriceListWindowTest : public PriceListsTest {
protected:
    void SetUp() override
    {
        PriceListsTest::SetUp();
        if (HasFatalFailure()) return;
        ArticleRecord a = MakeArticle("A1", "VITE M6", "FERRO");
        a.AlternativeDescription = "VITE ZINCATA";
        a.ListPrices[1] = 10;
        a.ListPrices[2] = 8.40;
        PutArticle(a);
        ArticleRecord b = MakeArticle("B2", "ANELLO", "FERRO");
        b.ListPrices[1] = 0;
        b.ListPrices[2] = 19.99;
        PutArticle(b);
        ArticleRecord c = MakeArticle("C3", "DADO", "OTTONE");
        c.ListPrices[1] = -3;
        c.ListPrices[2] = 100;
        PutArticle(c);
        ArticleRecord h = MakeArticle("H9", "NASCOSTO", "**********");
        h.ListPrices[1] = 5;
        PutArticle(h);
    }

    template <class W>
    W* OpenWindow(const char* key, const char* name)
    {
        RegisterStockPrintAndPriceListWindows();
        main = new MDIForm1(false);
        main->show();
        EXPECT_TRUE(Dispatcher::Open(QLatin1String(key)));
        QCoreApplication::processEvents();
        return qobject_cast<W*>(Dispatcher::Instance(QLatin1String(name)));
    }
    void CloseMain()
    {
        main->SetProgramEnd([] {});
        delete main;
        QCoreApplication::processEvents();
    }

    // Keys sent where the focus is, as the keyboard sends them.
    static void Keys(const QString& text)
    {
        QTest::keyClicks(QApplication::focusWidget(), text);
        QCoreApplication::processEvents();
    }
    static void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        QCoreApplication::processEvents();
    }
    static QString FocusName()
    {
        QWidget* f = QApplication::focusWidget();
        return f ? f->objectName() : QStringLiteral("<none>");
    }
    // Replaces the text of the field with the focus.
    static void Retype(const QString& text)
    {
        if (auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget())) edit->selectAll();
        Key(Qt::Key_Backspace);
        Keys(text);
    }
    // Presses the button or option named, from the keyboard.
    static void Press(QWidget* w, const char* name)
    {
        QWidget* target = w->findChild<QWidget*>(QLatin1String(name));
        ASSERT_NE(target, nullptr) << name;
        target->setFocus();
        Key(Qt::Key_Space);
    }

    // The three percentages typed as an operator enters them: "+10" after a
    // click at the right end of Sconto1, "-10" over the "+50" sconto2 holds
    // after a Tab, "+5" after a shortcut into sconto3.
    static void TypePercentsEnteredEveryWay(QWidget* w)
    {
        auto* first = w->findChild<QLineEdit*>("Sconto1");
        auto* second = w->findChild<QLineEdit*>("sconto2");
        auto* third = w->findChild<QLineEdit*>("sconto3");
        second->setText(QStringLiteral("+50"));
        w->findChild<QLineEdit*>("Text1")->setFocus();
        QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(first->width() - 4, first->height() / 2));
        EXPECT_EQ(FocusName(), "Sconto1");
        Keys("+10");
        Key(Qt::Key_Tab);
        EXPECT_EQ(FocusName(), "sconto2");
        Keys("-10");
        third->setFocus(Qt::ShortcutFocusReason);
        Keys("+5");
        EXPECT_EQ(first->text(), "+10");
        EXPECT_EQ(second->text(), "-10");
        EXPECT_EQ(PercentFieldValue(third->text()), 5);
    }

    MDIForm1* main = nullptr;
};

TEST_F(PriceListWindowTest, RecalculationTypedInAGGLISTChangesTheListAfterTheQuestion)
{
    auto* w = OpenWindow<AGGLIST>("sl3a", "AGGLIST");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Aggiorna listino");
    EXPECT_EQ(FocusName(), "Text1");
    EXPECT_EQ(w->findChild<QLineEdit*>("Text1")->text(), "1");
    EXPECT_TRUE(w->findChild<QRadioButton*>("Option20")->isChecked());

    // A list 0 is refused on leaving the field.
    Retype("0");
    Key(Qt::Key_Tab);
    EXPECT_EQ(FocusName(), "Text1");
    Retype("2");
    Key(Qt::Key_Tab);
    EXPECT_EQ(FocusName(), "text2");
    Keys("ferro");
    Key(Qt::Key_Tab);
    Key(Qt::Key_Tab);
    Key(Qt::Key_Tab);
    EXPECT_EQ(FocusName(), "Sconto1");
    Keys("+22");
    EXPECT_EQ(w->findChild<QLineEdit*>("Sconto1")->text(), "+22");
    Press(w, "Option7");  // "nnnnn,n5"

    // "NO" to the question: nothing changes.
    messages->Answer(MsgNo);
    Press(w, "command1");
    EXPECT_EQ(messages->Last().text, "Sostituire i prezzi con i nuovi calcolati ?");
    EXPECT_EQ(messages->Last().style, MsgConfirmDefaultNo);
    EXPECT_EQ(messages->Last().title, "Zundo");
    EXPECT_DOUBLE_EQ(Article("A1").ListPrices[2], 8.40);

    messages->Answer(MsgYes);
    Press(w, "command1");
    EXPECT_DOUBLE_EQ(Article("A1").ListPrices[2], 10.25);
    EXPECT_DOUBLE_EQ(Article("B2").ListPrices[2], 24.40);
    EXPECT_DOUBLE_EQ(Article("C3").ListPrices[2], 100);
    EXPECT_DOUBLE_EQ(Article("A1").ListPrices[1], 10);
    EXPECT_EQ(FocusName(), "Text1");
    EXPECT_EQ(messages->Count(), 2);
    EXPECT_EQ(archiveBeeps, 0);
    CloseMain();
}

// "Conferma" while another workstation is in the middle of its commit of the
// articles: "Annulla" on the wait stores nothing and leaves the code and the
// price typed where they were; "Conferma" again stores the price.
TEST_F(PriceListWindowTest, AnnullaOnTheWaitOfVARLISTKeepsWhatWasTyped)
{
    const LockWaitHookScope lockWaits;
    ReadBufferParam.UnitPriceDecimals = 3;
    auto* w = OpenWindow<VARLIST>("sl1a", "VARLIST");
    ASSERT_NE(w, nullptr);
    Retype("2");
    Key(Qt::Key_Tab);
    Retype("A1");
    Key(Qt::Key_Tab);
    ASSERT_EQ(w->findChild<QLabel*>("Label2")->text(), "VITE M6");
    Retype("12,345");
    const double before = Article("A1").ListPrices[2];

    auto other = testsupport::HoldArchiveElsewhere("ma");
    EXPECT_EQ(testsupport::ClickAndAnnullaOnce(w->findChild<QPushButton*>("command1")), 1);
    EXPECT_EQ(w->findChild<QLineEdit*>("Text1")->text(), "A1");
    EXPECT_EQ(w->findChild<QLabel*>("Label2")->text(), "VITE M6");
    EXPECT_EQ(w->findChild<AmountField*>("text2")->text(), "12,345");
    testsupport::LetTheLockGo();
    EXPECT_EQ(testsupport::ExitCode(other.Wait(std::chrono::seconds(30))), 0);
    EXPECT_DOUBLE_EQ(Article("A1").ListPrices[2], before);

    Press(w, "command1");
    EXPECT_DOUBLE_EQ(Article("A1").ListPrices[2], 12.345);
    EXPECT_TRUE(w->findChild<QLineEdit*>("Text1")->text().isEmpty());
    CloseMain();
}

TEST_F(PriceListWindowTest, OnePriceChangedInVARLIST)
{
    ReadBufferParam.UnitPriceDecimals = 3;
    auto* w = OpenWindow<VARLIST>("sl1a", "VARLIST");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Variazione prezzo di listino");
    EXPECT_EQ(FocusName(), "text3");
    Retype("2");
    Key(Qt::Key_Tab);
    EXPECT_EQ(FocusName(), "Text1");
    // An unknown code: the focus stays.
    Keys("ZZ");
    Key(Qt::Key_Tab);
    EXPECT_EQ(FocusName(), "Text1");
    Retype("A1");
    Key(Qt::Key_Tab);
    EXPECT_EQ(w->findChild<QLabel*>("Label2")->text(), "VITE M6");
    EXPECT_EQ(w->findChild<QLabel*>("Label4")->text(), "8,400");
    EXPECT_EQ(FocusName(), "text2");
    Retype("12,345");
    Press(w, "command1");
    EXPECT_DOUBLE_EQ(Article("A1").ListPrices[2], 12.345);
    EXPECT_TRUE(w->findChild<QLineEdit*>("Text1")->text().isEmpty());
    EXPECT_TRUE(w->findChild<QLabel*>("Label2")->text().isEmpty());
    EXPECT_EQ(FocusName(), "Text1");
    EXPECT_EQ(w->findChild<QLineEdit*>("text3")->text(), "2");

    // A price past the field is refused with a message; nothing written.
    Keys("B2");
    Key(Qt::Key_Tab);
    w->findChild<AmountField*>("text2")->setText("-5");
    Press(w, "command1");
    EXPECT_TRUE(messages->Last().text.startsWith("Importo non valido: il nuovo prezzo"))
        << messages->Last().text.toStdString();
    EXPECT_DOUBLE_EQ(Article("B2").ListPrices[2], 19.99);

    // OK with an empty code does nothing; Esc in the list number closes.
    w->findChild<QLineEdit*>("Text1")->clear();
    const int shown = messages->Count();
    Press(w, "command1");
    EXPECT_EQ(messages->Count(), shown);
    QPointer<QWidget> window(w);
    w->findChild<QLineEdit*>("text3")->setFocus();
    Key(Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull() || !window->isVisible());
    EXPECT_EQ(archiveBeeps, 0);
    CloseMain();
}

TEST_F(PriceListWindowTest, StoredListPrintedFromSTALIST)
{
    auto* w = OpenWindow<STALIST>("sl2a", "STALIST");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Stampa listino prezzi");
    EXPECT_EQ(FocusName(), "Text1");
    Press(w, "command1");
    ASSERT_EQ(prints, 1);
    ASSERT_EQ(lastPages.size(), 1u);
    EXPECT_EQ(lastPages[0], QStringList({kRule65, "Data: 15/03/2024        LISTINO PREZZI:1    ", "ZUNDO SRL",
                                         kRule65, "Codice        Descrizione                            Prezzo",
                                         "A1            VITE M6                                 10,00",
                                         "B2            ANELLO                                   0,00",
                                         "C3            DADO                                    -3,00",
                                         kRule65}));

    // Only prices above zero, by description.
    Press(w, "Check2");
    Press(w, "Option5");
    Press(w, "command1");
    ASSERT_EQ(lastPages[0].size(), 5 + 1 + 1);
    EXPECT_TRUE(lastPages[0][5].startsWith("A1"));
    // The alternative description: in code order only.
    Press(w, "Check2");
    Press(w, "Option2");
    EXPECT_FALSE(w->findChild<QRadioButton*>("Option5")->isEnabled());
    EXPECT_TRUE(w->findChild<QRadioButton*>("Option4")->isChecked());
    Press(w, "command1");
    EXPECT_EQ(lastPages[0][5], "A1            VITE ZINCATA                            10,00");
    Press(w, "Option1");
    EXPECT_TRUE(w->findChild<QRadioButton*>("Option5")->isEnabled());
    CloseMain();
}

// The print windows opened and closed leave nothing behind. Proven under
// LeakSanitizer (scripts/sanitize.sh), where a part a window made and gave
// no owner is memory nobody frees: the rounding options' layout of the
// stored list's window was one.
TEST_F(PriceListWindowTest, ThePrintWindowsOpenedAndClosedLeaveNoMemoryBehind)
{
    ASSERT_FALSE(testsupport::LeaksNow()) << "memory lost before the windows opened";
    for (const auto& [key, name] : {std::pair{"sl2a", "STALIST"}, std::pair{"sl4a", "CALCLIST"}}) {
        QPointer<PriceListPrintWindow> w = OpenWindow<PriceListPrintWindow>(key, name);
        ASSERT_FALSE(w.isNull()) << name;
        CloseMain();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(w.isNull()) << name;
        EXPECT_FALSE(testsupport::LeaksNow()) << name;
    }
}

TEST_F(PriceListWindowTest, ComputedListPrintedFromCALCLISTChangesNoPrice)
{
    const auto before = Articles();
    auto* w = OpenWindow<CALCLIST>("sl4a", "CALCLIST");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Stampa listino calcolato");
    Retype("2");
    w->findChild<QLineEdit*>("Sconto1")->setFocus();
    Keys("+22");
    Press(w, "Option7");
    w->findChild<QLineEdit*>("text6")->setFocus();
    Keys("LISTA");
    Press(w, "command1");
    ASSERT_EQ(prints, 1);
    EXPECT_EQ(lastPages[0][1], "Data: 15/03/2024" + QString(7 + 12, ' ') + "LISTA");
    EXPECT_EQ(lastPages[0].mid(5), QStringList({"A1            VITE M6                                 10,25",
                                                "B2            ANELLO                                  24,40",
                                                "C3            DADO                                   122,00",
                                                kRule65}));
    Press(w, "command1");
    EXPECT_EQ(Articles(), before);
    CloseMain();
}

TEST_F(PriceListWindowTest, AFullLastPageIsFollowedByOneWithTheHeadingAndTheRule)
{
    PrintRowsPerPage = 7;  // three article lines a page
    PriceListPrintRequest r;
    r.list = 2;
    r.listText = "2";
    PrintPriceList(r, false);  // A1, B2, C3 and H9 left out
    ASSERT_EQ(lastPages.size(), 2u);
    EXPECT_EQ(lastPages[0].size(), 5 + 3 + 1);
    EXPECT_EQ(lastPages[1], QStringList({kRule65, "Data: 15/03/2024        LISTINO PREZZI:2    ", "ZUNDO SRL", kRule65,
                                         PriceListColumnHeading(), kRule65}));
    // No article: one page, the heading and the rule.
    r.filters.category = "NESSUNA";
    PrintPriceList(r, false);
    ASSERT_EQ(lastPages.size(), 1u);
    EXPECT_EQ(lastPages[0].size(), 6);
}

// +10, -10 and +5 on list 2: 8,40 gives 8,7318, 19,99 gives 20,779605, 100
// gives 103,95, whichever way each field was entered.
TEST_F(PriceListWindowTest, PercentagesTypedAfterAClickATabOrAShortcutAreTheOnesUsed)
{
    auto* print = OpenWindow<CALCLIST>("sl4a", "CALCLIST");
    ASSERT_NE(print, nullptr);
    Retype("2");
    TypePercentsEnteredEveryWay(print);
    print->findChild<QLineEdit*>("text6")->setFocus();
    Keys("LISTA");
    Press(print, "command1");
    ASSERT_EQ(prints, 1);
    EXPECT_EQ(lastPages[0].mid(5, 3), QStringList({"A1            VITE M6                                  8,73",
                                                   "B2            ANELLO                                  20,78",
                                                   "C3            DADO                                   103,95"}));
    CloseMain();

    auto* update = OpenWindow<AGGLIST>("sl3a", "AGGLIST");
    ASSERT_NE(update, nullptr);
    Retype("2");
    TypePercentsEnteredEveryWay(update);
    messages->Answer(MsgYes);
    Press(update, "command1");
    EXPECT_DOUBLE_EQ(Article("A1").ListPrices[2], 8.73);
    EXPECT_DOUBLE_EQ(Article("B2").ListPrices[2], 20.78);
    EXPECT_DOUBLE_EQ(Article("C3").ListPrices[2], 103.95);
    CloseMain();
}

}  // namespace
