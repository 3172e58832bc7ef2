// The movement entry and transfer windows, from their menu keys, driven
// through their controls.
#include "bank/BankAccountWindows.h"
#include "bank/BankMovementWindows.h"
#include "bank_fixture.h"
#include "wheel_turning.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextEdit>

// Drives the windows for movements, transfers and accounts through their fields and buttons, then
// reads the stored rows, balances and counters to see what was written. Most tests open the window
// from its menu key inside a main window that the test class owns. Messages are collected by the
// fixture, so a refusal is checked by its text and a success by there being no message. Refusals
// are also checked for having left the data as it was.
void RegisterBankWindows();

namespace {

// Holds the main window for one test and the ways of typing into its fields. Tests that need no
// main window leave it null.
class BankWindowTest : public BankTest {
protected:
    // Registers the windows afresh, creates and shows the main window, then opens the window by
    // its key. The main window must come first, since the opened window lives inside it. Callers
    // check the result for null before using it. A second call in one test needs the earlier main
    // window deleted first, because the pointer is overwritten.
    template <class W>
    W* OpenFromMenu(const char* key, const char* name)
    {
        Dispatcher::ClearRegistrations();
        RegisterBankWindows();
        main = new MDIForm1(false);
        main->show();
        return OpenWindowFromMenu<W>(key, name);
    }

    void TearDown() override
    {
        if (main) {
            // The action for the program's end is replaced with an empty one before the main
            // window is deleted, so that closing it ends nothing in the test run.
            main->SetProgramEnd([] {});
            delete main;  // and the windows inside it
            main = nullptr;
        }
        // The fixture is torn down last, when no window is left that could still use it.
        BankTest::TearDown();
    }


    // Enters the date field by a click and types the digits.
    static void TypeDate(QWidget* w, const char* digits)
    {
        auto* date = Field<DateField>(w, "Text1");
        date->setFocus(Qt::MouseFocusReason);
        // Home puts the cursor on the first digit of the day, so the digits fill day and month
        // from the left: "1503" gives 15/03.
        QTest::keyClick(date, Qt::Key_Home);
        QTest::keyClicks(date, QLatin1String(digits));
    }

    // Replaces the text as a user would: focus by Tab, everything selected, then the keys one by
    // one. Unlike setText, this passes through whatever the field does with each key.
    static void Replace(QLineEdit* field, const QString& text)
    {
        field->setFocus(Qt::TabFocusReason);
        field->selectAll();
        QTest::keyClicks(field, text);
    }

    // Null means nothing to delete in TearDown. A test that deletes the main window itself must
    // set this back to null, or it would be deleted twice.
    MDIForm1* main = nullptr;
};

TEST_F(BankWindowTest, ADepositTypedInTheWindowIsRegistered)
{
    auto* w = OpenFromMenu<REGMOVCC>("o1", "REGMOVCC");
    ASSERT_NE(w, nullptr);
    auto* account = Field<QComboBox>(w, "Combo1");
    EXPECT_EQ(account->count(), 3);
    EXPECT_EQ(account->itemText(2), "Cassa contante");
    EXPECT_TRUE(Field<QRadioButton>(w, "Option1")->isChecked());
    EXPECT_EQ(Field<QLineEdit>(w, "text2")->text(), "Versamento");
    // With the deposit option chosen the debit field can be typed in and the credit field cannot.
    EXPECT_TRUE(Field(w, "text3")->isEnabled());
    EXPECT_FALSE(Field(w, "text4")->isEnabled());

    account->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(account, "BANCA VERDE");
    // Day and month are typed; the year 2024 is already in the field.
    TypeDate(w, "1503");
    EXPECT_EQ(Field<DateField>(w, "Text1")->value(), "15/03/2024");
    Replace(Field<QLineEdit>(w, "text3"), "100,00");
    QTest::mouseClick(Field<QPushButton>(w, "command1"), Qt::LeftButton);

    // Should a message have come up, the failure prints its text.
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join('|').toStdString();
    auto rows = Movements();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows["00000001"], Movement("00051", "20240315", "Versamento", 100, 0));
    // The fixture gives this account 50, so the deposit makes it 50 + 100 = 150.
    EXPECT_DOUBLE_EQ(Balance("00051"), 150);
    // Ready for the next movement: the amounts are 0, the rest stays.
    EXPECT_EQ(Field<QLineEdit>(w, "text3")->text(), "0,00");
    EXPECT_EQ(account->currentText(), "BANCA VERDE");
    EXPECT_EQ(Field<DateField>(w, "Text1")->value(), "15/03/2024");

    // A withdrawal from cash with the date left as the mask: today.
    Field<QRadioButton>(w, "Option2")->click();
    EXPECT_EQ(Field<QLineEdit>(w, "text2")->text(), "Prelevamento");
    account->setEditText("Cassa contante");
    Field(w, "Text1")->setFocus(Qt::TabFocusReason);
    // Typed with one decimal, "20,5" is stored as 20.50. It goes out of a cash balance of 0, which
    // may become negative.
    Replace(Field<QLineEdit>(w, "text4"), "20,5");
    QTest::mouseClick(Field<QPushButton>(w, "command1"), Qt::LeftButton);
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join('|').toStdString();
    EXPECT_EQ(Movements()["00000002"], Movement("99999", "20240620", "Prelevamento", 0, 20.5));
    EXPECT_DOUBLE_EQ(Balance("99999"), -20.5);
}

// The account list has the focus from the window's opening: the wheel over
// it, either way, fills nothing in. Given the focus by Tab, it turns.
TEST_F(BankWindowTest, TheWheelLeavesTheAccountListTheOpeningFocusedEmpty)
{
    auto* w = OpenFromMenu<REGMOVCC>("o1", "REGMOVCC");
    ASSERT_NE(w, nullptr);
    auto* account = Field<QComboBox>(w, "Combo1");
    ASSERT_EQ(QApplication::focusWidget(), account);
    ASSERT_EQ(account->currentText(), "");
    for (const int notches : {-1, 1}) {
        testsupport::TurnWheelOver(account, notches);
        EXPECT_EQ(account->currentText(), "") << notches;
        EXPECT_EQ(QApplication::focusWidget(), account) << notches;
    }
    // The focus has to leave the list and come back: it is the way the focus was given that
    // decides whether the wheel turns the list.
    Field(w, "Text1")->setFocus(Qt::TabFocusReason);
    account->setFocus(Qt::BacktabFocusReason);
    testsupport::TurnWheelOver(account, -1);
    EXPECT_NE(account->currentText(), "");
}

// Each case has one fault and is otherwise valid, so the message can come from that fault alone.
// "BANCA" is the beginning of two account names and is still refused: a name must match an entry
// in full. 31/02/2024 is complete but no real day.
TEST_F(BankWindowTest, MovementEntryRefusals)
{
    auto* w = OpenFromMenu<REGMOVCC>("o1", "REGMOVCC");
    ASSERT_NE(w, nullptr);
    auto* account = Field<QComboBox>(w, "Combo1");
    auto* date = Field<DateField>(w, "Text1");
    auto* description = Field<QLineEdit>(w, "text2");
    auto* debit = Field<AmountField>(w, "text3");
    auto* credit = Field<AmountField>(w, "text4");
    struct Case {
        const char* account;
        const char* description;
        const char* debit;
        const char* credit;
        const char* date;
        const char* message;
    };
    const Case cases[] = {
        {"", "Versamento", "10,00", "0", "15/03/2024", "Non è stato inserito nessun conto corrente"},
        {"BANCA", "Versamento", "10,00", "0", "15/03/2024", "Il conto inserito non è nell'elenco dei conti correnti"},
        {"BANCA VERDE", "", "10,00", "0", "15/03/2024", "Non è stata inserita nessuna descrizione"},
        {"BANCA VERDE", "Versamento", "0", "0", "15/03/2024", "Non è stato inserito nessun importo"},
        {"BANCA VERDE", "Versamento", "50", "20", "15/03/2024", "E' stato inserito sia un importo in dare che in avere"},
        {"BANCA VERDE", "Versamento", "50", "0", "__/__/____", "La data inserita non è valida"},
        {"BANCA VERDE", "Versamento", "50", "0", "31/02/2024", "La data inserita non è valida"},
    };
    // Every field is set again in each pass, so nothing carries over from the case before.
    for (const Case& c : cases) {
        messages->Clear();
        account->setEditText(QString::fromUtf8(c.account));
        description->setText(QString::fromUtf8(c.description));
        debit->setText(QLatin1String(c.debit));
        // setText also writes into a disabled field. That is how both amounts can be filled in
        // here while the deposit option keeps the credit field closed to typing.
        credit->setText(QLatin1String(c.credit));
        date->setValue(QLatin1String(c.date));
        w->registra();
        // An ASSERT, because the checks after it read the last message, which must exist.
        ASSERT_EQ(messages->Count(), 1) << c.message;
        EXPECT_EQ(messages->Last().text, QString::fromUtf8(c.message));
        EXPECT_EQ(messages->Last().style, MsgWarning);
    }
    EXPECT_TRUE(Movements().empty());
    // A refused movement uses up no number: the next one registered would still be the first.
    EXPECT_EQ(Counter("mcc"), 0);
    EXPECT_DOUBLE_EQ(Balance("00051"), 50);
}

TEST_F(BankWindowTest, ATransferTypedInTheWindowIsRegistered)
{
    auto* w = OpenFromMenu<REGMVCC2>("o1a", "REGMVCC2");
    ASSERT_NE(w, nullptr);
    auto* date = Field<DateField>(w, "Text1");
    // The window opens with the year filled in and day and month blank.
    EXPECT_EQ(date->value(), "__/__/2024");
    // Combo1 is the account that receives the amount and Combo2 the one that gives it; swapping
    // them would turn the transfer round.
    auto* receiving = Field<QComboBox>(w, "Combo1");
    auto* giving = Field<QComboBox>(w, "Combo2");
    auto* description = Field<QLineEdit>(w, "text2");
    auto* amount = Field<AmountField>(w, "text3");

    // Refusals first: each writes nothing.
    struct Case {
        const char* receiving;
        const char* giving;
        const char* description;
        const char* amount;
        const char* message;
    };
    const Case cases[] = {
        {"", "BANCA VERDE", "Giro", "300", "Non è stato inserito nessun conto corrente"},
        {"Cassa contante", "", "Giro", "300", "Non è stato inserito nessun conto corrente"},
        {"Cassa contante", "BANCA ROSSA", "Giro", "300", "Il conto inserito non è nell'elenco dei conti correnti"},
        {"BANCA VERDE", "BANCA VERDE", "Giro", "300", "Sono stati selezionati due conti uguali"},
        {"Cassa contante", "BANCA VERDE", "", "300", "Non è stata inserita nessuna descrizione"},
        {"Cassa contante", "BANCA VERDE", "Giro", "0", "Non è stato inserito nessun importo"},
        // The date as the window opened it.
        {"Cassa contante", "BANCA VERDE", "Giro", "300", "La data inserita non è valida"},
    };
    // The window opens with the date field ready for day and month.
    EXPECT_EQ(QApplication::focusWidget(), date);
    for (const Case& c : cases) {
        messages->Clear();
        receiving->setEditText(QString::fromUtf8(c.receiving));
        giving->setEditText(QString::fromUtf8(c.giving));
        description->setText(QString::fromUtf8(c.description));
        amount->setText(QLatin1String(c.amount));
        // The date is invalid in every case, yet just the last one reports it. So the accounts,
        // the description and the amount are checked before the date, and a change of that order
        // would show here.
        date->setValue(DateMask);  // as the window opened it
        w->registra();
        ASSERT_EQ(messages->Count(), 1) << c.message;
        EXPECT_EQ(messages->Last().text, QString::fromUtf8(c.message));
    }
    EXPECT_TRUE(Movements().empty());

    messages->Clear();
    // The fields still hold the last case, in which the date was the one fault, so a valid date is
    // enough to register it.
    date->setValue("10/05/2024");
    QTest::mouseClick(Field<QPushButton>(w, "command1"), Qt::LeftButton);
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join('|').toStdString();
    auto rows = Movements();
    // A transfer is two movements with the same date and description: first the debit of the
    // receiving account, then the credit of the giving one.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows["00000001"], Movement("99999", "20240510", "Giro", 300, 0));
    EXPECT_EQ(rows["00000002"], Movement("00051", "20240510", "Giro", 0, 300));
    EXPECT_DOUBLE_EQ(Balance("99999"), 300);
    // The giving account is not stopped at zero: 50 - 300 = -250.
    EXPECT_DOUBLE_EQ(Balance("00051"), -250);
    // Amount and description are emptied after registering, while the two accounts and the date
    // stay for the next transfer.
    EXPECT_EQ(amount->text(), "0,00");
    EXPECT_EQ(description->text(), "");
    EXPECT_EQ(receiving->currentText(), "Cassa contante");
    EXPECT_EQ(giving->currentText(), "BANCA VERDE");
    EXPECT_EQ(date->value(), "10/05/2024");
}

TEST_F(BankWindowTest, AmountsTakeAtMostSixDigitsBeforeTheComma)
{
    auto* w = OpenFromMenu<REGMOVCC>("o1", "REGMOVCC");
    ASSERT_NE(w, nullptr);
    auto* debit = Field<AmountField>(w, "text3");
    // The seventh and eighth digits are refused as they are typed, but the comma after them is
    // still taken. Then two decimals fit and the third is dropped: 123456,12.
    Replace(debit, "12345678,123");
    EXPECT_EQ(debit->text(), "123456,12");
}

TEST_F(BankWindowTest, ANewAccountTypedInTheWindowIsRegistered)
{
    // The code of a new account is the counter plus one, padded to five digits: 120 gives 00121.
    SetCounter("conto", 120);
    auto* w = OpenFromMenu<REGCC>("o4", "REGCC");
    ASSERT_NE(w, nullptr);
    auto* description = Field<QLineEdit>(w, "Text1");
    // An existing name is refused when the field is left.
    description->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(description, "BANCA VERDE");
    // The name is checked when the focus leaves the field, before anything is registered. After
    // the refusal the focus is back on the name.
    Field(w, "text2")->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->Last().text, "Conto corrente già registrato");
    EXPECT_EQ(messages->Last().title, "");
    EXPECT_EQ(QApplication::focusWidget(), description);

    description->clear();
    // The blank at the end is not stored: the record below holds "BANCA NUOVA".
    QTest::keyClicks(description, "BANCA NUOVA ");
    auto* abi = Field<QLineEdit>(w, "text5");
    abi->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(abi, "03a06-9x");  // letters and signs are dropped
    EXPECT_EQ(abi->text(), "03069");
    Field<QTextEdit>(w, "RichTextBox1")->setPlainText("Filiale di Treviso");
    messages->Clear();
    QTest::mouseClick(Field<QPushButton>(w, "command1"), Qt::LeftButton);
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join('|').toStdString();
    const BankAccountRecord r = Rows<BankAccountRecord>("cc")["00121"];
    EXPECT_EQ(r.Description, "BANCA NUOVA");
    EXPECT_EQ(r.Abi, "03069");
    // The note is searched for inside the stored text, not compared with the whole of it.
    EXPECT_NE(r.Notes.find("Filiale di Treviso"), std::string::npos);
    EXPECT_EQ(r.Balance, 0);
    // Emptied for the next account.
    EXPECT_EQ(description->text(), "");
    EXPECT_EQ(abi->text(), "");

    // An empty description is refused.
    QTest::mouseClick(Field<QPushButton>(w, "command1"), Qt::LeftButton);
    // No message has come since the list was cleared above, so this one belongs to the empty
    // description.
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->Last().text, "Non è stata inserita la descrizione ");
    // The three accounts of the fixture and the one just added; the refused one is not among them.
    EXPECT_EQ(Rows<BankAccountRecord>("cc").size(), 4u);
}

TEST_F(BankWindowTest, AnAccountChangedInTheWindowKeepsCodeAndBalance)
{
    auto* w = OpenFromMenu<VARCC>("o6", "VARCC");
    ASSERT_NE(w, nullptr);
    auto* list = Field<QComboBox>(w, "Combo1");
    ASSERT_EQ(list->count(), 2);  // never the cash account
    EXPECT_EQ(list->itemText(0), "BANCA AZZURRA");
    EXPECT_EQ(list->itemText(1), "BANCA VERDE");
    // Choosing an entry loads that account into the fields.
    list->setCurrentIndex(1);
    auto* description = Field<QLineEdit>(w, "Text1");
    EXPECT_EQ(description->text(), "BANCA VERDE");

    // Its own name in other capitals passes; another account's name does not.
    description->setFocus(Qt::TabFocusReason);
    // Capitals and the leading blank do not count in the comparison, and an account does not clash
    // with its own name.
    description->setText(" banca verde");
    Field(w, "text2")->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(messages->Count(), 0);
    description->setFocus(Qt::TabFocusReason);
    description->setText("BANCA AZZURRA");
    Field(w, "text2")->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->Last().text, "Conto corrente già registrato");

    description->setText("ALFA BANCA");
    Field<QLineEdit>(w, "text3")->setText("Padova");
    messages->Clear();
    QTest::mouseClick(Field<QPushButton>(w, "command1"), Qt::LeftButton);
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join('|').toStdString();
    // Read by the old code: the row is changed in place, and the balance, which the test did not
    // touch, is still 50.
    const BankAccountRecord r = Rows<BankAccountRecord>("cc")["00051"];
    EXPECT_EQ(r.Description, "ALFA BANCA");
    EXPECT_EQ(r.City, "Padova");
    EXPECT_DOUBLE_EQ(r.Balance, 50);
    // The list is read again: the new name in its place.
    EXPECT_EQ(list->itemText(0), "ALFA BANCA");
    EXPECT_EQ(description->text(), "");
}

// A name another account holds, typed with blanks around it and registered
// with Alt+R from inside the field: one message, the focus on the name,
// nothing stored.
TEST_F(BankWindowTest, ATakenNameRegisteredFromItsFieldIsRefusedOnce)
{
    struct Case {
        const char* window;
        const char* typed;
    };
    // Both windows are tried with a blank before and a blank after the name. The name of the cash
    // account is taken as well, even though the window for changes does not list it.
    const Case cases[] = {
        {"REGCC", " BANCA VERDE"},
        {"REGCC", "Cassa contante "},
        {"VARCC", " Cassa contante"},
        {"VARCC", "BANCA AZZURRA "},
    };
    const auto names = [] {
        std::map<std::string, std::string> byCode;
        for (const auto& [code, r] : Rows<BankAccountRecord>("cc")) byCode[code] = r.Description;
        return byCode;
    };
    const auto before = Rows<BankAccountRecord>("cc");
    const auto namesBefore = names();
    for (const Case& c : cases) {
        // Names the case in each failure, since the checks below are the same for all four.
        SCOPED_TRACE(std::string(c.window) + " '" + c.typed + "'");
        messages->Clear();
        QWidget* w = nullptr;
        if (QLatin1String(c.window) == QLatin1String("REGCC")) {
            w = OpenFromMenu<REGCC>("o4", "REGCC");
        } else {
            w = OpenFromMenu<VARCC>("o6", "VARCC");
            auto* list = Field<QComboBox>(w, "Combo1");
            // BANCA VERDE is the account being changed, so both names typed in this window belong
            // to others.
            list->setCurrentIndex(list->findText("BANCA VERDE"));
        }
        ASSERT_NE(w, nullptr);
        auto* description = Field<QLineEdit>(w, "Text1");
        description->setFocus(Qt::MouseFocusReason);
        description->selectAll();
        QTest::keyClicks(description, QString::fromUtf8(c.typed));
        // The shortcut registers while the focus is still in the name, so the check on leaving the
        // field and the one on registering could each bring a message.
        QTest::keyClick(description, Qt::Key_R, Qt::AltModifier);
        QCoreApplication::processEvents();
        // The whole list of texts is compared, so a second message fails the test too.
        EXPECT_EQ(messages->Texts(), QStringList{"Conto corrente già registrato"});
        EXPECT_EQ(QApplication::focusWidget(), description);
        EXPECT_EQ(names(), namesBefore);
        // The names above print their difference on failure; this compares every field of the rows
        // but tells just whether they are equal.
        EXPECT_TRUE(Rows<BankAccountRecord>("cc") == before);
        // Each pass opens its own main window, so this one is closed here; the null keeps TearDown
        // from deleting it again after the last pass.
        main->SetProgramEnd([] {});
        delete main;
        main = nullptr;
    }
}

TEST_F(BankWindowTest, TheAccountViewShowsTheBalance)
{
    PutAccount("00053", "BANCA SALDO", 1234.5);
    auto* w = OpenFromMenu<VISCC>("o5", "VISCC");
    ASSERT_NE(w, nullptr);
    auto* list = Field<QComboBox>(w, "Combo1");
    // The two bank accounts of the fixture and the one added here; cash is not listed.
    ASSERT_EQ(list->count(), 3);
    list->setCurrentIndex(list->findText("BANCA SALDO"));
    EXPECT_EQ(Field<QLabel>(w, "Text1")->text(), "BANCA SALDO");
    EXPECT_EQ(Field<QLabel>(w, "Label11")->text(), "1.234,50");
}

TEST_F(BankWindowTest, DeletionRefusedWhileTheAccountHasMovements)
{
    Dispatcher::ClearRegistrations();
    RegisterBankWindows();
    EXPECT_TRUE(Dispatcher::IsRegistered("o7"));
    // One movement on 00051 is enough to block its deletion; 00052 has none.
    Put("cx", "00000001", Movement("00051", "20240101", "vecchio", 1, 0));
    {
        // This window is created directly, without a main window, so the test can see whether it
        // closes.
        ANNCC w;
        w.show();
        auto* list = Field<QComboBox>(&w, "Combo1");
        list->setCurrentIndex(list->findText("BANCA VERDE"));
        w.conferma();
        ASSERT_EQ(messages->Count(), 1);
        EXPECT_EQ(messages->Last().text, "Il conto corrente non può essere cancellato perchè già movimentato");
        // After a refusal the window stays open and another account can be chosen; after a
        // deletion it closes.
        EXPECT_TRUE(w.isVisible());
        list->setCurrentIndex(list->findText("BANCA AZZURRA"));
        w.conferma();
        EXPECT_FALSE(w.isVisible());
    }
    const auto rows = Rows<BankAccountRecord>("cc");
    EXPECT_EQ(rows.count("00051"), 1u);
    EXPECT_EQ(rows.count("00052"), 0u);
}

TEST_F(BankWindowTest, ANegativeTransferIsRefusedWithAMessage)
{
    auto* w = OpenFromMenu<REGMVCC2>("o1a", "REGMVCC2");
    ASSERT_NE(w, nullptr);
    Field<QComboBox>(w, "Combo1")->setEditText(QStringLiteral("Cassa contante"));
    Field<QComboBox>(w, "Combo2")->setEditText(QStringLiteral("BANCA VERDE"));
    Field<QLineEdit>(w, "text2")->setText(QStringLiteral("Giro"));
    // A negative amount is not taken for a missing one: it gets its own message with the allowed
    // range, where 0 is reported as no amount entered.
    Field<AmountField>(w, "text3")->setText(QStringLiteral("-100,00"));
    Field<DateField>(w, "Text1")->setValue(QStringLiteral("10/05/2024"));
    QTest::mouseClick(Field<QPushButton>(w, "command1"), Qt::LeftButton);
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->Last().text.toStdString(),
              "Importo non valido: l'importo del giroconto deve essere maggiore di zero e non superiore a "
              "999.999.999,99.");
    EXPECT_EQ(messages->Last().title, "Errore");
    EXPECT_TRUE(Movements().empty());
    // Nothing was moved: read the other way round, -100 would have raised the giving account from
    // 50 to 150.
    EXPECT_DOUBLE_EQ(Balance("00051"), 50);
    // The amount stays to be corrected.
    EXPECT_EQ(Field<AmountField>(w, "text3")->text(), "-100,00");
}

}  // namespace
