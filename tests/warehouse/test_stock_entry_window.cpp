// The stock movement entry window from its menu key: the account and
// article lookups, the value, the checks and the registration with its
// totals.
#include "movement_fixture.h"
#include "accounts/SearchLists.h"
#include "archive/ArchiveReads.h"
#include "common/WindowSupport.h"
#include "lock_wait_driving.h"
#include "shell/Startup.h"
#include "warehouse/StockEntryWindow.h"

#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

void RegisterStockMovementWindows();

namespace {

class StockEntryWindowTest : public MovementTest {
protected:
    void SetUp() override
    {
        MovementTest::SetUp();
        PutArticle("A1", 5);
        ArticleRecord a = Article("A1");
        a.Barcode = "8001234567890";
        a.ListPrices[2] = 10;
        Put("ma", "A1", a);
        AccountRecord c;
        c.AccountName = "VERDI SPA";
        c.AccountKind = "c";
        c.Province = "TO";
        c.AutoDiscount = 1;
        c.Discount1 = -10;
        c.Discount2 = 0;
        c.Discount3 = 5;
        c.PriceList = 2;
        ASSERT_EQ(VmxPut(HandlePc, "00301", c, VmxMode::Store), VmxStat::Ok);
        AccountRecord ag;
        ag.AccountName = "AGENTE UNO";
        ag.AccountKind = "ag";
        ASSERT_EQ(VmxPut(HandlePc, "00401", ag, VmxMode::Store), VmxStat::Ok);
    }
    void TearDown() override
    {
        if (main) {
            main->SetProgramEnd([] {});
            delete main;
            main = nullptr;
        }
        MovementTest::TearDown();
    }

    REGMOVM* Open()
    {
        Dispatcher::ClearRegistrations();
        RegisterStockMovementWindows();
        main = new MDIForm1(false);
        main->show();
        EXPECT_TRUE(Dispatcher::Open(QStringLiteral("p6")));
        auto* w = qobject_cast<REGMOVM*>(Dispatcher::Instance(QStringLiteral("REGMOVM")));
        if (w) {
            w->activateWindow();
            QCoreApplication::processEvents();
        }
        return w;
    }

    template <class T = QLineEdit>
    static T* Field(QWidget* w, const char* name)
    {
        T* f = w->findChild<T*>(QLatin1String(name));
        EXPECT_NE(f, nullptr) << name;
        return f;
    }

    static void Settle()
    {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }

    // Types `text` into the field (replacing it) and leaves it for `next`.
    static void TypeAndLeave(QWidget* w, const char* name, const QString& text, const char* next)
    {
        auto* field = Field<QLineEdit>(w, name);
        field->setFocus(Qt::TabFocusReason);
        Settle();
        if (auto* date = qobject_cast<DateField*>(field)) {
            QTest::keyClick(date, Qt::Key_Home);
        } else {
            field->selectAll();
        }
        QTest::keyClicks(field, text);
        Field<QWidget>(w, next)->setFocus(Qt::TabFocusReason);
        Settle();
    }

    MDIForm1* main = nullptr;
};

TEST_F(StockEntryWindowTest, AnUnloadToACustomerWithDiscountsAndListPrice)
{
    REGMOVM* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(Field<QRadioButton>(w, "Option1")->isChecked());
    EXPECT_EQ(Field<QLabel>(w, "Label1")->text(), "Fornitore");
    EXPECT_EQ(Field(w, "text5")->text(), "0,00");
    EXPECT_EQ(Field(w, "text7")->text(), "0,00");

    Field<QRadioButton>(w, "Option2")->click();
    EXPECT_EQ(Field<QLabel>(w, "Label1")->text(), "Cliente");
    TypeAndLeave(w, "text1", "VERDI SPA", "text2");
    EXPECT_EQ(Field(w, "sconto1")->text(), "-10");
    EXPECT_EQ(Field(w, "sconto2")->text(), "0");
    EXPECT_EQ(Field(w, "sconto3")->text(), "+5");
    TypeAndLeave(w, "text2", "15032024", "text3");
    TypeAndLeave(w, "text3", "77", "text4");
    TypeAndLeave(w, "text4", "A1", "text5");
    EXPECT_EQ(Field<QLabel>(w, "Label6")->text(), "ARTICOLO A1");
    EXPECT_EQ(Field(w, "text6")->text(), "10,00");  // list 2 of the customer
    TypeAndLeave(w, "text5", "3", "text6");
    EXPECT_EQ(Field(w, "text7")->text(), "28,35");  // 3 × 10 × 0,90 × 1,05

    QTest::mouseClick(Field<QPushButton>(w, "command1"), Qt::LeftButton);
    Settle();
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join('|').toStdString();
    const auto movements = Movements();
    ASSERT_EQ(movements.size(), 1u);
    const StockMovementRecord& m = movements.begin()->second;
    EXPECT_EQ(m.MovementType, "sc");
    EXPECT_EQ(m.MovementDate, "20240315");
    EXPECT_EQ(m.DocumentNumber, "77");
    EXPECT_EQ(m.ArticleCode, "A1");
    EXPECT_DOUBLE_EQ(m.Quantity, 3);
    EXPECT_DOUBLE_EQ(m.Value, 28.35);
    EXPECT_EQ(m.AccountCode, "00301");
    EXPECT_EQ(m.Province, "TO");
    EXPECT_EQ(m.ArticleCategory, "CAT");
    const ArticleRecord a = Article("A1");
    EXPECT_DOUBLE_EQ(a.UnloadQuantity, 3);
    EXPECT_DOUBLE_EQ(a.StockQuantity, 2);
    EXPECT_EQ(a.LastSaleDate, "20240315");

    // Ready for the next line of the same document.
    EXPECT_EQ(Field(w, "text4")->text(), "");
    EXPECT_EQ(Field(w, "text5")->text(), "0,00");
    EXPECT_EQ(Field<QLabel>(w, "Label6")->text(), "");
    EXPECT_EQ(Field(w, "text1")->text(), "VERDI SPA");
    EXPECT_EQ(Field<DateField>(w, "text2")->value(), "15/03/2024");
    EXPECT_EQ(Field(w, "text3")->text(), "77");
    EXPECT_EQ(Field(w, "sconto1")->text(), "-10");
}

// The article field passed through again with its code unchanged (by the
// keys, by a click) keeps the price typed over the list price and the
// description; a code changed takes its own article's.
TEST_F(StockEntryWindowTest, TheArticleLeftUnchangedKeepsThePriceTyped)
{
    REGMOVM* w = Open();
    ASSERT_NE(w, nullptr);
    Field<QRadioButton>(w, "Option2")->click();
    TypeAndLeave(w, "text1", "VERDI SPA", "text2");
    TypeAndLeave(w, "text2", "15032024", "text3");
    TypeAndLeave(w, "text4", "A1", "text5");
    TypeAndLeave(w, "text5", "3", "text6");
    TypeAndLeave(w, "text6", "8", "text5");
    for (const Qt::FocusReason reason : {Qt::BacktabFocusReason, Qt::MouseFocusReason}) {
        Field(w, "text4")->setFocus(reason);
        Settle();
        Field(w, "text5")->setFocus(reason);
        Settle();
        EXPECT_EQ(Field(w, "text6")->text(), "8,00") << reason;
        EXPECT_EQ(Field<QLabel>(w, "Label6")->text(), "ARTICOLO A1") << reason;
    }
    QTest::mouseClick(Field<QPushButton>(w, "command1"), Qt::LeftButton);
    Settle();
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join('|').toStdString();
    const auto movements = Movements();
    ASSERT_EQ(movements.size(), 1u);
    EXPECT_DOUBLE_EQ(movements.begin()->second.Value, 22.68);  // 3 × 8 × 0,90 × 1,05

    // The next line: the same code typed again is looked up again.
    TypeAndLeave(w, "text4", "A1", "text5");
    EXPECT_EQ(Field(w, "text6")->text(), "10,00");
    EXPECT_EQ(Field<QLabel>(w, "Label6")->text(), "ARTICOLO A1");
}

TEST_F(StockEntryWindowTest, ChecksBeforeAnythingIsWritten)
{
    REGMOVM* w = Open();
    ASSERT_NE(w, nullptr);
    auto* registerButton = Field<QPushButton>(w, "command1");
    QTest::mouseClick(registerButton, Qt::LeftButton);
    Settle();
    EXPECT_EQ(messages->Last().text, "Non è stato inserito il cliente/fornitore");
    EXPECT_EQ(messages->Last().title, "Errore");

    // An agent passes the field of a load but not the registration.
    TypeAndLeave(w, "text1", "AGENTE UNO", "text2");
    EXPECT_EQ(messages->Count(), 1);
    // The date is left untouched for "Registra": its check, run as it is
    // left and before the click acts, gives it today's date.
    QTest::mouseClick(registerButton, Qt::LeftButton);
    Settle();
    EXPECT_EQ(Field<DateField>(w, "text2")->value(), Today);
    EXPECT_EQ(messages->Last().text, "Non è stato inserito l'articolo");
    // Emptied, it is refused by the registration.
    Field<DateField>(w, "text2")->setValue(QString());
    registerButton->click();
    Settle();
    EXPECT_EQ(messages->Last().text, "Non è stata inserita la data");
    TypeAndLeave(w, "text2", "01032024", "text3");
    QTest::mouseClick(registerButton, Qt::LeftButton);
    Settle();
    EXPECT_EQ(messages->Last().text, "Non è stato inserito l'articolo");
    // With " Barre" the article field takes a barcode.
    Field<QRadioButton>(w, "Option7")->click();
    TypeAndLeave(w, "text4", "8001234567890", "text5");
    EXPECT_EQ(Field(w, "text4")->text(), "A1");
    const int shown = messages->Count();
    QTest::mouseClick(registerButton, Qt::LeftButton);
    Settle();
    EXPECT_EQ(messages->Count(), shown);  // a beep only
    EXPECT_TRUE(Movements().empty());

    // A date of another year is refused by the date check; a customer in a
    // load's field on leaving it (the focus goes back to it).
    TypeAndLeave(w, "text2", "01012023", "text3");
    EXPECT_EQ(messages->Last().text, "La data inserita non è valida");
    // The focus is back on the date as typed, to be put right.
    EXPECT_TRUE(Field(w, "text2")->hasFocus());
    EXPECT_EQ(Field<DateField>(w, "text2")->value(), "01/01/2023");
    TypeAndLeave(w, "text2", "01032024", "text3");
    TypeAndLeave(w, "text1", "BIANCHI SRL", "text3");
    EXPECT_TRUE(Field(w, "text1")->hasFocus());
    EXPECT_TRUE(Movements().empty());
}

TEST_F(StockEntryWindowTest, ALoadOfNoQuantityKeepsTheLastPurchasePrice)
{
    ArticleRecord a = Article("A1");
    a.LastPurchasePrice = 4;
    Put("ma", "A1", a);
    REGMOVM* w = Open();
    ASSERT_NE(w, nullptr);
    TypeAndLeave(w, "text1", "ROSSI & FIGLI", "text2");
    TypeAndLeave(w, "text2", "01032024", "text3");
    TypeAndLeave(w, "text4", "A1", "text5");
    TypeAndLeave(w, "text7", "15,00", "text3");
    QTest::mouseClick(Field<QPushButton>(w, "command1"), Qt::LeftButton);
    Settle();
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join('|').toStdString();
    ASSERT_EQ(Movements().size(), 1u);
    a = Article("A1");
    EXPECT_DOUBLE_EQ(a.LoadValue, 15);
    EXPECT_DOUBLE_EQ(a.LastPurchasePrice, 4);
    EXPECT_EQ(a.LastPurchaseDate, "20240301");
}

}  // namespace

namespace {

TEST_F(StockEntryWindowTest, ThePickerKeysOfTheAccountAndArticleFields)
{
    ReadBufferParam.SearchListMaxRows = 20;
    REGMOVM* w = Open();
    ASSERT_NE(w, nullptr);
    ScriptedModals modals([](QDialog& dialog) {
        auto* list = dialog.findChild<QListWidget*>(QStringLiteral("List1"));
        ASSERT_NE(list, nullptr);
        list->setCurrentRow(0);
        QTest::keyClick(list, Qt::Key_Enter);
    });
    auto* account = Field(w, "text1");
    account->setFocus(Qt::TabFocusReason);
    Settle();
    QTest::keyClick(account, Qt::Key_F5);  // a load: the suppliers
    EXPECT_EQ(account->text(), "ROSSI & FIGLI");
    Field<QRadioButton>(w, "Option3")->click();  // a customer return: the customers
    account->setFocus(Qt::TabFocusReason);
    Settle();
    QTest::keyClick(account, Qt::Key_F5);
    EXPECT_EQ(account->text(), "BIANCHI SRL");
    auto* article = Field(w, "text4");
    article->setFocus(Qt::TabFocusReason);
    Settle();
    QTest::keyClick(article, Qt::Key_F6);
    EXPECT_EQ(article->text(), "A1");
    EXPECT_EQ(modals.Shown(), QStringList({"ricerca3", "ricerca2", "ricercam2"}));
}

TEST_F(StockEntryWindowTest, ANegativeQuantityIsRefusedWithAMessageAndTheFieldsStay)
{
    REGMOVM* w = Open();
    ASSERT_NE(w, nullptr);
    TypeAndLeave(w, "text1", "ROSSI & FIGLI", "text2");
    TypeAndLeave(w, "text2", "15032024", "text3");
    TypeAndLeave(w, "text4", "A1", "text5");
    TypeAndLeave(w, "text5", "-5", "text6");
    TypeAndLeave(w, "text6", "2", "text7");
    EXPECT_EQ(Field(w, "text5")->text(), "-5,00");

    QTest::mouseClick(Field<QPushButton>(w, "command1"), Qt::LeftButton);
    Settle();
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->Last().title, "Errore");
    EXPECT_EQ(messages->Texts().at(0).toStdString(),
              "Quantità non valida: la quantità del movimento è fuori dall'intervallo da 0,00 a 999.999.999,99.");
    EXPECT_TRUE(Movements().empty());
    EXPECT_DOUBLE_EQ(Article("A1").StockQuantity, 5);
    // What was typed stays to be corrected.
    EXPECT_EQ(Field(w, "text4")->text(), "A1");
    EXPECT_EQ(Field(w, "text5")->text(), "-5,00");
}

// The account and the article left while a wait processes events (another
// workstation's commit waited for, a lock): their look-ups would answer
// InWait there, which is no answer. They wait for the wait's end, then
// find what they find: nothing taken for unknown, no beep, no description
// cleared, the customer's discounts and list price taken.
TEST_F(StockEntryWindowTest, TheLookUpsOfFieldsLeftDuringAWaitRunOnceItEnds)
{
    REGMOVM* w = Open();
    ASSERT_NE(w, nullptr);
    Field<QRadioButton>(w, "Option2")->click();
    const int beepsBefore = SoundedBeepCount();
    {
        const VmxInsideWait waiting;
        TypeAndLeave(w, "text1", "VERDI SPA", "text2");
        TypeAndLeave(w, "text2", "15032024", "text3");
        TypeAndLeave(w, "text4", "A1", "text5");
        EXPECT_EQ(SoundedBeepCount(), beepsBefore);
        EXPECT_EQ(Field(w, "text4")->text(), "A1");
        EXPECT_EQ(Field<QLabel>(w, "Label6")->text(), "");  // not looked up yet
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return Field<QLabel>(w, "Label6")->text() == "ARTICOLO A1"; }, 10000));
    EXPECT_EQ(Field(w, "sconto1")->text(), "-10");
    EXPECT_EQ(Field(w, "text6")->text(), "10,00");
    EXPECT_EQ(SoundedBeepCount(), beepsBefore);
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join('|').toStdString();
}

// "Registra" while another workstation is in the middle of its commit of the
// movements: "Annulla" on the wait stores nothing and leaves everything
// typed where it was; "Registra" again registers it once.
TEST_F(StockEntryWindowTest, AnnullaOnTheWaitKeepsWhatWasTyped)
{
    const LockWaitHookScope lockWaits;
    REGMOVM* w = Open();
    ASSERT_NE(w, nullptr);
    TypeAndLeave(w, "text1", "ROSSI & FIGLI", "text2");
    TypeAndLeave(w, "text2", "15032024", "text3");
    TypeAndLeave(w, "text4", "A1", "text5");
    TypeAndLeave(w, "text5", "3", "text6");
    ASSERT_EQ(messages->Count(), 0) << messages->Texts().join('|').toStdString();

    auto other = testsupport::HoldArchiveElsewhere("mm");
    EXPECT_EQ(testsupport::ClickAndAnnullaOnce(Field<QPushButton>(w, "command1")), 1);
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join('|').toStdString();
    EXPECT_EQ(Field(w, "text1")->text(), "ROSSI & FIGLI");
    EXPECT_EQ(Field(w, "text4")->text(), "A1");
    EXPECT_EQ(Field(w, "text5")->text(), "3,00");
    EXPECT_EQ(Field<QLabel>(w, "Label6")->text(), "ARTICOLO A1");
    testsupport::LetTheLockGo();
    EXPECT_EQ(testsupport::ExitCode(other.Wait(std::chrono::seconds(30))), 0);
    EXPECT_TRUE(Movements().empty());
    EXPECT_DOUBLE_EQ(Article("A1").StockQuantity, 5);

    QTest::mouseClick(Field<QPushButton>(w, "command1"), Qt::LeftButton);
    Settle();
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join('|').toStdString();
    EXPECT_EQ(Movements().size(), 1u);
}

// A supplier found as its field was left and deleted on another workstation
// before "Registra": refused naming it, nothing stored, the fields kept.
TEST_F(StockEntryWindowTest, ASupplierDeletedElsewhereIsRefusedByName)
{
    REGMOVM* w = Open();
    ASSERT_NE(w, nullptr);
    TypeAndLeave(w, "text1", "ROSSI & FIGLI", "text2");
    TypeAndLeave(w, "text2", "15032024", "text3");
    TypeAndLeave(w, "text4", "A1", "text5");
    TypeAndLeave(w, "text5", "3", "text6");
    ASSERT_EQ(messages->Count(), 0) << messages->Texts().join('|').toStdString();
    const std::string key = AccountByName(HandlePc, QStringLiteral("ROSSI & FIGLI")).key;
    ASSERT_FALSE(key.empty());
    ASSERT_EQ(VmxDelete(HandlePc, key), VmxStat::Ok);

    QTest::mouseClick(Field<QPushButton>(w, "command1"), Qt::LeftButton);
    Settle();
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->Last().text.toStdString(), "Il fornitore «ROSSI & FIGLI» è stato cancellato su un'altra postazione");
    EXPECT_TRUE(Movements().empty());
    EXPECT_EQ(Field(w, "text4")->text(), "A1");
}

}  // namespace
