// The windows from their menu keys, driven from the keyboard as the operator
// drives them: the sales offer (the dates, the rule, the articles loaded
// through a filter, the discounts typed through the cell editor and the
// registration), the price list copy and a statistics report.
#include "pricelists_fixture.h"

#include "pricelists/SalesOffer.h"
#include "pricelists/SalesOfferWindow.h"
#include "shell/MainWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

void RegisterOfferAndStatisticsWindows();

namespace {

class PricelistsWindowTest : public PriceListSalesTest {
protected:
    void SetUp() override
    {
        PriceListSalesTest::SetUp();
        for (const char* code : {"A1", "B2", "C3"}) {
            ArticleRecord a = MakeArticle(code, std::string("ARTICOLO ") + code, code[0] == 'B' ? "ALTRO" : "CAT");
            a.OfferDiscount = 40;
            a.ListPrices[2] = code[0];
            a.ListPrices[4] = 1;
            PutArticle(a);
        }
    }

    QWidget* Open(const char* key, const char* name)
    {
        Dispatcher::ClearRegistrations();
        RegisterOfferAndStatisticsWindows();
        if (!main) {
            main = new MDIForm1(false);
            main->show();
        }
        EXPECT_TRUE(Dispatcher::Open(QLatin1String(key)));
        QWidget* w = Dispatcher::Instance(QLatin1String(name));
        if (w) {
            w->activateWindow();
            for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        }
        return w;
    }
    // The keys, sent to whatever has the focus, as a keyboard sends them.
    static void Settle()
    {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static void Keys(const QString& text)
    {
        QTest::keyClicks(static_cast<QWidget*>(nullptr), text);
        Settle();
    }
    static void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(static_cast<QWidget*>(nullptr), key, modifiers);
        Settle();
    }
    static QString Focus()
    {
        QWidget* f = QApplication::focusWidget();
        return f ? f->objectName() : QStringLiteral("<none>");
    }
    void TearDown() override
    {
        if (main) {
            main->SetProgramEnd([] {});
            delete main;
            main = nullptr;
        }
        PriceListSalesTest::TearDown();
    }

    MDIForm1* main = nullptr;
};

}  // namespace

TEST_F(PricelistsWindowTest, SalesOfferFromItsMenuKeyByKeyboard)
{
    auto* w = qobject_cast<REGOFF*>(Open("q12", "REGOFF"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Registrazione offerta di vendita");
    EXPECT_TRUE(w->findChild<QRadioButton*>("Option1")->isChecked());
    auto* grid = w->findChild<QTableWidget*>("Grid1");
    auto* editor = w->findChild<QLineEdit*>("TxtEdit");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->rowCount(), 0);
    EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), "Sconto");
    EXPECT_EQ(Focus(), "text1");

    // The dates over the working year's mask, the default discount, the
    // second rule.
    Keys("0103");
    Key(Qt::Key_Tab);
    EXPECT_EQ(Focus(), "text2");
    Keys("3103");
    Key(Qt::Key_Tab);
    EXPECT_EQ(Focus(), "text3");
    Keys("15");
    EXPECT_EQ(w->findChild<QLineEdit*>("text1")->text(), "01/03/2024");
    EXPECT_EQ(w->findChild<QLineEdit*>("text2")->text(), "31/03/2024");
    w->findChild<QRadioButton*>("Option2")->setFocus();
    Key(Qt::Key_Space);
    EXPECT_TRUE(w->findChild<QRadioButton*>("Option2")->isChecked());

    // "Carica offerta" before any registration: the message, the grid as it was.
    w->findChild<QWidget*>("command3")->setFocus();
    Key(Qt::Key_Space);
    EXPECT_EQ(messages->Last().text, "Non esiste nessuna offerta precedente");
    EXPECT_EQ(grid->rowCount(), 0);

    // The category "cat" listed in code order.
    w->findChild<QWidget*>("text2K")->setFocus();
    Keys("cat");
    w->findChild<QWidget*>("Command7")->setFocus();
    Key(Qt::Key_Space);
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->item(0, 1)->text(), "A1");
    EXPECT_EQ(grid->item(1, 1)->text(), "C3");
    EXPECT_EQ(grid->item(0, 0)->text(), "");

    // The discounts: "1", "5", Enter on A1; on C3 a letter is refused, and
    // Escape drops what was typed; then "8" Enter.
    grid->setFocus();
    grid->setCurrentCell(0, 0);
    Keys("1");
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(Focus(), "TxtEdit");
    Keys("5");
    Keys("7");  // a third digit is refused
    Key(Qt::Key_Return);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(grid->item(0, 0)->text(), "15");
    EXPECT_EQ(Focus(), "Grid1");
    Key(Qt::Key_Down);
    EXPECT_EQ(grid->currentRow(), 1);
    Keys("a");
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->text(), "");
    Keys("7");
    Key(Qt::Key_Escape);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(grid->item(1, 0)->text(), "");
    EXPECT_TRUE(w->isVisible());
    Keys("8");
    Key(Qt::Key_Up);  // the cell keeps the digit, the row above becomes current
    EXPECT_EQ(grid->item(1, 0)->text(), "8");
    EXPECT_EQ(grid->currentRow(), 0);
    // Enter on a cell opens the editor with its text, the caret at the end.
    Key(Qt::Key_Return);
    EXPECT_EQ(editor->text(), "15");
    EXPECT_EQ(editor->cursorPosition(), 2);
    Key(Qt::Key_Backspace);
    Keys("2");
    Key(Qt::Key_Return);
    EXPECT_EQ(grid->item(0, 0)->text(), "12");

    // "&Registra", answered yes: the window closes.
    messages->Answer(6);
    Key(Qt::Key_R, Qt::AltModifier);
    EXPECT_EQ(messages->Last().text, "Conferma registrazione offerta di vendita?");
    EXPECT_EQ(messages->Last().style, 292);
    EXPECT_EQ(Dispatcher::Instance("REGOFF"), nullptr);
    const auto articles = Articles();
    EXPECT_EQ(articles.at("A1").OfferDiscount, 12);
    EXPECT_EQ(articles.at("B2").OfferDiscount, 0);  // left out by the filter: cleared
    EXPECT_EQ(articles.at("C3").OfferDiscount, 8);
    const SalesOfferRecord offer = Rows<SalesOfferRecord>("fx")["1"];
    EXPECT_EQ(offer.OfferStartDate, "20240301");
    EXPECT_EQ(offer.OfferEndDate, "20240331");
    EXPECT_EQ(offer.OfferRule, 2);
    EXPECT_EQ(offer.OfferDefaultDiscount, 15);

    // Open again: "Carica offerta" shows the stored offer, every article
    // that passes the filters with its discount.
    w = qobject_cast<REGOFF*>(Open("q12", "REGOFF"));
    ASSERT_NE(w, nullptr);
    grid = w->findChild<QTableWidget*>("Grid1");
    w->findChild<QWidget*>("command3")->setFocus();
    Key(Qt::Key_Space);
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->item(0, 0)->text(), "12");
    EXPECT_EQ(grid->item(1, 0)->text(), "");
    EXPECT_EQ(w->findChild<QLineEdit*>("text1")->text(), "01/03/2024");
    EXPECT_EQ(w->findChild<QLineEdit*>("text3")->text(), "15");
    EXPECT_TRUE(w->findChild<QRadioButton*>("Option2")->isChecked());
    // "Azzera tutti", then the automatic discount on a click.
    w->findChild<QWidget*>("command2")->setFocus();
    Key(Qt::Key_Space);
    EXPECT_EQ(grid->item(0, 0)->text(), "");
    w->findChild<QCheckBox*>("Check1")->setChecked(true);
    const QRect cell = grid->visualRect(grid->model()->index(2, 2));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(grid->item(2, 0)->text(), "15");
    EXPECT_EQ(grid->currentColumn(), 0);

    // A wrong date: the date check's message, the focus back, nothing written.
    w->findChild<QWidget*>("text2")->setFocus();
    Keys("3102");
    messages->Clear();
    Key(Qt::Key_R, Qt::AltModifier);
    EXPECT_EQ(messages->Last().text, "La data inserita non è valida");
    EXPECT_EQ(Focus(), "text2");
    EXPECT_EQ(Articles().at("A1").OfferDiscount, 12);
}

TEST_F(PricelistsWindowTest, PriceListCopyFromItsMenuKeyByKeyboard)
{
    QWidget* w = Open("sl5a", "COPIALIS");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Copia listino prezzi");
    EXPECT_EQ(Focus(), "text1");
    // A list 0: no question, the focus stays.
    Keys("2");
    Key(Qt::Key_Tab);
    Keys("0");
    w->findChild<QWidget*>("command1")->setFocus();
    Key(Qt::Key_Space);
    EXPECT_EQ(messages->Count(), 0);
    EXPECT_EQ(Focus(), "text2");
    // 2 onto 4, swapped; declining leaves the numbers.
    auto* target = w->findChild<QLineEdit*>("text2");
    target->selectAll();
    Keys("4");
    w->findChild<QCheckBox*>("Check1")->setFocus();
    Key(Qt::Key_Space);
    messages->Answer(7);
    w->findChild<QWidget*>("command1")->setFocus();
    Key(Qt::Key_Space);
    EXPECT_EQ(messages->Last().text, "Copiare il listino prezzi indicato ?");
    EXPECT_EQ(messages->Last().title, "Zundo");
    EXPECT_EQ(target->text(), "4");
    EXPECT_EQ(Articles().at("A1").ListPrices[4], 1);
    messages->Answer(6);
    Key(Qt::Key_Space);
    EXPECT_EQ(Articles().at("A1").ListPrices[4], 'A');
    EXPECT_EQ(Articles().at("A1").ListPrices[2], 1);
    EXPECT_EQ(target->text(), "");
    EXPECT_EQ(Focus(), "text1");
    EXPECT_TRUE(w->findChild<QCheckBox*>("Check1")->isChecked());
    Key(Qt::Key_Escape);
    EXPECT_EQ(Dispatcher::Instance("COPIALIS"), nullptr);
}

TEST_F(PricelistsWindowTest, SalesOfOneArticleFromItsMenuKeyByKeyboard)
{
    PutMovement("sc", "20240301", "A1", 2, 20, "00201");
    PutMovement("sc", "20240302", "C3", 2, 20, "00201");
    QWidget* w = Open("sl1b", "STVXART");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Venduto per articolo");
    EXPECT_EQ(Focus(), "Text1");
    // An unknown code is refused on leaving.
    Keys("X9");
    Key(Qt::Key_Tab);
    EXPECT_EQ(Focus(), "Text1");
    Key(Qt::Key_Backspace);
    Keys("A1");
    Key(Qt::Key_Tab);
    EXPECT_EQ(Focus(), "text2");
    EXPECT_EQ(w->findChild<QLabel*>("Label4")->text(), "ARTICOLO A1");
    Keys("0103");
    Key(Qt::Key_Tab);
    EXPECT_EQ(Focus(), "text3");  // left untouched: the first day
    w->findChild<QWidget*>("command1")->setFocus();
    Key(Qt::Key_Space);
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_TRUE(Page()[1].endsWith("VENDUTO: A1 ARTICOLO A1"));
    ASSERT_EQ(Page().size(), 5 + 1 + 4);
    EXPECT_TRUE(Page()[5].startsWith("01/03/2024 BIANCHI SRL"));
    EXPECT_EQ(Focus(), "Text1");
}

// "OK" with the subject field left empty: the operator is told what is
// missing, the cursor is put back in the field, nothing is printed.
TEST_F(PricelistsWindowTest, AStatisticsWithoutItsSubjectSaysWhatIsMissing)
{
    PutMovement("sc", "20240301", "A1", 2, 20, "00201");
    const struct {
        const char* key;
        const char* window;
        const char* told;
    } cases[] = {
        {"sl1b", "STVXART", "Inserire il codice dell'articolo."},
        {"sl8b", "STAQXART", "Inserire il codice dell'articolo."},
        {"sl2b", "STVXclix", "Inserire il nome del cliente."},
        {"sl6b", "STAXCLI", "Inserire il nome del cliente."},
        {"sl9b", "STAQXFOR", "Inserire il nome del fornitore."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        QWidget* w = Open(c.key, c.window);
        ASSERT_NE(w, nullptr);
        messages->Clear();
        w->findChild<QWidget*>("command1")->setFocus();
        Key(Qt::Key_Space);
        EXPECT_EQ(messages->Texts(), QStringList{QString::fromUtf8(c.told)});
        EXPECT_EQ(Focus(), "Text1");
        EXPECT_TRUE(printed.empty());
        w->close();
        QCoreApplication::processEvents();
    }
}

TEST_F(PricelistsWindowTest, SalesToOneCustomerRefuseASupplierName)
{
    PutMovement("sc", "20240301", "A1", 2, 20, "00201");
    PutMovement("sc", "20240301", "C3", 1, 5, "00202");
    QWidget* w = Open("sl2b", "STVXclix");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Venduto per cliente");
    EXPECT_EQ(Focus(), "Text1");
    // A supplier's name: refused on leaving, the focus stays.
    Keys("ROSSI & FIGLI");
    Key(Qt::Key_Tab);
    EXPECT_EQ(Focus(), "Text1");
    auto* name = w->findChild<QLineEdit*>("Text1");
    name->selectAll();
    Keys("BIANCHI SRL");
    Key(Qt::Key_Tab);
    EXPECT_EQ(Focus(), "text2");
    Keys("0103");
    w->findChild<QWidget*>("command1")->setFocus();
    Key(Qt::Key_Space);
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_TRUE(Page()[1].endsWith("VENDUTO CLIENTE: BIANCHI SRL"));
    ASSERT_EQ(Page().size(), 5 + 1 + 4);
    EXPECT_TRUE(Page()[5].startsWith("01/03/2024 A1            ARTICOLO A1"));
}
