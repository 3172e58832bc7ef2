// Changing accounts: the name of any account (VARPC), and the customer and
// supplier change windows (VARCLI, varforn).
#include "accounts_fixture.h"

#include "accounts/AccountRenaming.h"

#include "accounts/AccountChange.h"
#include "accounts/CustomerEdit.h"
#include "accounts/SearchLists.h"
#include "accounts/SupplierChange.h"
#include "archive/LoadedRecordRewrite.h"

#include <QCheckBox>
#include <array>
#include <functional>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>

class AccountChange : public AccountsTest {
protected:
    // The other workstation, a process of its own: loads the account `code`,
    // lets `change` alter it and saves it as its change window does. Answers
    // the child's exit code (0: saved). The caller's archives are closed first
    // and opened again after.
    static int OtherWorkstationSavesAccount(const QString& code, const std::function<void(AccountRecord&)>& change)
    {
        CloseHandles();
        auto other = testsupport::Workstation::Fork([&] {
            OpenArchive(HandlePc, "pc", 1);
            if (ArchiveStatus) return 2;
            const ArchiveRead<AccountRecord> loaded = AccountByCode(HandlePc, code);
            if (!loaded.found()) return 3;
            AccountRecord record = *loaded.record;
            change(record);
            return SaveChangedAccount(code, *loaded.record, record, 1152, 1153, AskOverwriteChangedElsewhere) ==
                           AccountSaveResult::Saved
                       ? 0
                       : 4;
        });
        const int exit = testsupport::ExitCode(other.Wait());
        OpenArchive(HandlePc, "pc", 1);
        OpenArchive(HandlePr, "pr", 1);
        return exit;
    }
};

TEST_F(AccountChange, RenameChangesOnlyTheNameAndForgetsTheAccount)
{
    AccountRecord customer = Stored("00060");
    customer.Address = "Via Verdi 3";
    customer.Discount1 = 5;
    customer.DestinationName[3] = "Deposito";
    ASSERT_EQ(VmxPut(HandlePc, "00060", customer, VmxMode::Replace), VmxStat::Ok);
    const AccountRecord ledger = Stored("00110");

    VARPC window;
    window.show();
    auto* account = Child<QLineEdit>(&window, "text7");
    auto* description = Child<QLineEdit>(&window, "Text1");

    account->setText("COSTI DIVERSI");
    Leave(account);
    EXPECT_EQ(window.chosenCode(), "00110");
    description->setText("SPESE GENERALI");
    ASSERT_TRUE(window.save());
    AccountRecord changed = Stored("00110");
    EXPECT_EQ(changed.AccountName, "SPESE GENERALI");
    changed.AccountName = ledger.AccountName;
    EXPECT_EQ(changed, ledger);
    EXPECT_EQ(Stored("00111").LedgerCode, "00110");
    EXPECT_EQ(account->text(), "");
    EXPECT_EQ(description->text(), "");
    EXPECT_EQ(window.chosenCode(), "");

    // A further save without naming an account again changes nothing.
    description->setText("ALTRO NOME");
    EXPECT_FALSE(window.save());
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(Stored("00110").AccountName, "SPESE GENERALI");
    EXPECT_EQ(CodeOf("ALTRO NOME"), "");

    // A customer picked by name keeps everything but its name.
    account->setText("ROSSI MARIO SRL");
    Leave(account);
    description->setText(" ROSSI MARIO SPA ");  // stored without the blanks
    ASSERT_TRUE(window.save());
    AccountRecord renamed = Stored("00060");
    EXPECT_EQ(renamed.AccountName, "ROSSI MARIO SPA");
    renamed.AccountName = customer.AccountName;
    EXPECT_EQ(renamed, customer);
    EXPECT_EQ(messages->Count(), 0);
}

TEST_F(AccountChange, RenameRefusals)
{
    VARPC window;
    window.show();
    auto* account = Child<QLineEdit>(&window, "text7");
    auto* description = Child<QLineEdit>(&window, "Text1");

    // A name no account bears: a beep, the account stays unchosen.
    account->setText("NESSUNO");
    Leave(account);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(window.chosenCode(), "");

    account->setText("ROSSI SPESE");
    Leave(account);
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "Non è stata inserita la descrizione"},
        {"   ", "Non è stata inserita la descrizione"},
        {"ROSSI MARIO SRL", "Descrizione già registrata"},
        {"RICAVI", "Descrizione già registrata"},
        {"  RICAVI", "Descrizione già registrata"},
    };
    for (const Case& c : cases) {
        messages->Clear();
        description->setText(c.text);
        EXPECT_FALSE(window.save()) << c.text;
        ASSERT_EQ(messages->Count(), 1) << c.text;
        EXPECT_EQ(messages->Last().text, QString::fromUtf8(c.message));
        EXPECT_EQ(messages->Last().style, 48);
        EXPECT_EQ(messages->Last().title, "Errore");
    }
    EXPECT_EQ(Stored("00111").AccountName, "ROSSI SPESE");

    // An account gone meanwhile: told, and no record is created.
    messages->Clear();
    AccountRecord gone = MakeAccount("CONTO SPARITO", "cc", "00110", "c");
    EXPECT_EQ(ChangeAccountName("00999", gone, "NUOVO", AskOverwriteChangedElsewhere), AccountSaveResult::Gone);
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->Last().text, LoadedRecordGoneMessage(QStringLiteral("il conto «CONTO SPARITO»")));
    EXPECT_EQ(Stored("00999").AccountName, "<missing>");
    EXPECT_EQ(CodeOf("NUOVO"), "");

    // Its own name in other letter case is accepted and stored as typed.
    messages->Clear();
    description->setText("Rossi Spese");
    EXPECT_TRUE(window.save());
    EXPECT_EQ(Stored("00111").AccountName, "Rossi Spese");
    EXPECT_EQ(messages->Count(), 0);
}

TEST_F(AccountChange, SupplierLoadedFromTheOpenerAndRewritten)
{
    AccountRecord stored = Stored("00070");
    stored.Address = "Via Vecchia 1";
    stored.PaymentCondition = "Ricevuta bancaria 30 gg";
    stored.PriceList = 7;
    stored.DestinationName[2] = "Cantiere";
    ASSERT_EQ(VmxPut(HandlePc, "00070", stored, VmxMode::Replace), VmxStat::Ok);

    AccountToOpen = "ROSSETTI SPA";
    varforn window;
    window.show();
    EXPECT_EQ(window.windowTitle(), "Variazione scheda fornitore");
    EXPECT_EQ(Child<QLabel>(&window, "Label27")->text(), "Fornitore:");
    EXPECT_EQ(AccountToOpen, "");
    QLineEdit* field = window.accountField();
    EXPECT_EQ(field->text(), "ROSSETTI SPA");
    AccountPanel* panel = window.panel();
    EXPECT_FALSE(panel->tabs()->isEnabled());

    Leave(field);
    ASSERT_EQ(window.loadedCode(), "00070");
    EXPECT_TRUE(panel->tabs()->isEnabled());
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(panel->nameField()->text(), "ROSSETTI SPA");
    EXPECT_EQ(panel->field("text3")->text(), "Via Vecchia 1");
    EXPECT_EQ(panel->paymentCombo()->currentText(), "Ricevuta bancaria 30 gg");
    EXPECT_EQ(panel->priceListCombo()->currentText(), "7");
    panel->showDestination(2);
    EXPECT_EQ(panel->field("text21")->text(), "Cantiere");

    panel->field("text3")->setText("Via Nuova 2");
    ASSERT_TRUE(window.save());
    const AccountRecord saved = Stored("00070");
    EXPECT_EQ(saved.Address, "Via Nuova 2");
    EXPECT_EQ(saved.AccountName, "ROSSETTI SPA");
    EXPECT_EQ(saved.LedgerAndCode, stored.LedgerAndCode);
    EXPECT_EQ(saved.AccountKind, "f");
    EXPECT_EQ(saved.LedgerCode, "00002");
    EXPECT_EQ(saved.DestinationName[2], "Cantiere");
    EXPECT_EQ(saved.Discount1, 0);
    EXPECT_FALSE(panel->tabs()->isEnabled());
    EXPECT_EQ(panel->nameField()->text(), "");
    EXPECT_EQ(window.loadedCode(), "");
    // The supplier window keeps the condition shown.
    EXPECT_EQ(panel->paymentCombo()->currentText(), "Ricevuta bancaria 30 gg");
    EXPECT_EQ(messages->Count(), 0);

    // Nothing loaded: the save answers with the empty-name message.
    EXPECT_FALSE(window.save());
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->Last().text, "Non è stata inserita la ragione sociale");
    EXPECT_EQ(messages->Last().title, "Errore");
}

TEST_F(AccountChange, SupplierWindowRefusals)
{
    varforn window;
    window.show();
    QLineEdit* field = window.accountField();

    // A customer's name, and a name nobody bears: a beep, nothing loaded.
    for (const char* name : {"ROSSI MARIO SRL", "NESSUNO"}) {
        field->setText(name);
        Leave(field);
        EXPECT_EQ(window.loadedCode(), "") << name;
    }
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(messages->Count(), 0);

    field->setText("ABC FORNITURE");
    Leave(field);
    ASSERT_EQ(window.loadedCode(), "00071");
    // A later failed lookup keeps the supplier loaded.
    field->setText("VERDI LUIGI");
    Leave(field);
    EXPECT_EQ(window.loadedCode(), "00071");

    // Renamed to a name of any other account: refused, nothing written.
    for (const char* name : {"RICAVI", "VERDI LUIGI", " ROSSETTI SPA "}) {
        messages->Clear();
        window.panel()->nameField()->setText(name);
        EXPECT_FALSE(window.save()) << name;
        ASSERT_EQ(messages->Count(), 1) << name;
        EXPECT_EQ(messages->Last().text, "Descrizione già registrata");
        EXPECT_EQ(messages->Last().title, "Errore");
    }
    EXPECT_EQ(Stored("00071").AccountName, "ABC FORNITURE");
    EXPECT_EQ(window.loadedCode(), "00071");

    // Renamed to a free name with blanks around it: stored trimmed.
    messages->Clear();
    window.panel()->nameField()->setText("  ABC FORNITURE NUOVE ");
    ASSERT_TRUE(window.save());
    EXPECT_EQ(Stored("00071").AccountName, "ABC FORNITURE NUOVE");
    EXPECT_EQ(messages->Count(), 0);
}

TEST_F(AccountChange, SupplierPickedWithF5)
{
    varforn window;
    window.show();
    QLineEdit* field = window.accountField();
    ScriptedModals modals([](QDialog& dialog) {
        QTest::keyClick(dialog.findChild<QListWidget*>("List1"), Qt::Key_Return);
    });
    field->setText("ROSS");
    QTest::keyClick(field, Qt::Key_F5);
    EXPECT_EQ(modals.Shown(), QStringList({"ricerca3"}));
    EXPECT_EQ(SearchText, "ROSS");
    EXPECT_EQ(window.loadedCode(), "00070");

    // Cancelled: the field stays empty and the supplier loaded stays.
    modals.SetDriver([](QDialog& dialog) {
        QTest::keyClick(dialog.findChild<QListWidget*>("List1"), Qt::Key_Escape);
    });
    field->setText("ABC");
    QTest::keyClick(field, Qt::Key_F5);
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(window.loadedCode(), "00070");
    EXPECT_EQ(beeps, 0);
}

TEST_F(AccountChange, CustomerPercentagesDestinationsAndFlag)
{
    VARCLI window;
    window.show();
    EXPECT_EQ(window.windowTitle(), "Variazione cliente");
    EXPECT_EQ(Child<QLabel>(&window, "Label15")->text(), "Cliente:");
    QLineEdit* field = window.accountField();
    AccountPanel* panel = window.panel();

    // "Registra" before any load.
    EXPECT_FALSE(window.save());
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->Last().text, "Non è stata inserita la ragione sociale");
    EXPECT_EQ(messages->Last().title, "");
    messages->Clear();

    // A supplier's name loads nothing.
    field->setText("ROSSETTI SPA");
    Leave(field);
    EXPECT_EQ(window.loadedCode(), "");
    EXPECT_EQ(beeps, 1);

    field->setText("VERDI LUIGI");
    Leave(field);
    ASSERT_EQ(window.loadedCode(), "00063");
    panel->discountField(0)->setText("+5");
    panel->discountField(1)->setText("-10");
    panel->discountField(2)->setText("");
    panel->automaticCheck()->setChecked(true);
    panel->showDestination(1);
    panel->field("text21")->setText("Prima");
    panel->showDestination(12);
    panel->field("text21")->setText("Dodicesima");
    ASSERT_TRUE(window.save());
    const AccountRecord saved = Stored("00063");
    EXPECT_EQ(saved.Discount1, 5);
    EXPECT_EQ(saved.Discount2, -10);
    EXPECT_EQ(saved.Discount3, 0);
    EXPECT_EQ(saved.AutoDiscount, 1);
    EXPECT_EQ(saved.DestinationName[1], "Prima");
    EXPECT_EQ(saved.DestinationName[12], "Dodicesima");
    EXPECT_EQ(saved.LedgerAndCode, "0000100063");
    EXPECT_EQ(saved.PaymentCondition, "Rimessa diretta a vista");
    // The customer window shows no condition after a save.
    EXPECT_EQ(panel->paymentCombo()->currentIndex(), -1);
    EXPECT_EQ(panel->priceListCombo()->currentIndex(), -1);

    // Loaded again: as saved, destination 1 shown.
    field->setText("VERDI LUIGI");
    Leave(field);
    EXPECT_EQ(panel->discountField(0)->text(), "+5");
    EXPECT_EQ(panel->discountField(1)->text(), "-10");
    EXPECT_EQ(panel->discountField(2)->text(), "");
    EXPECT_TRUE(panel->automaticCheck()->isChecked());
    EXPECT_EQ(panel->destinationNumber(), 1);
    EXPECT_EQ(panel->field("text21")->text(), "Prima");
    panel->showDestination(12);
    EXPECT_EQ(panel->field("text21")->text(), "Dodicesima");
    EXPECT_EQ(messages->Count(), 0);
}

// Two workstations change the same field of one customer ("Tel."): the
// save here asks, before writing anything, naming the customer and the
// other's number; "SI" stores this window's number (and its other changes),
// "NO" writes nothing and shows the stored customer in the window.
TEST_F(AccountChange, TheSameFieldChangedOnTwoWorkstationsIsAskedAbout)
{
    for (const bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite ? "overwrite" : "keep");
        messages->Clear();
        VARCLI window;
        window.show();
        AccountPanel* panel = window.panel();
        window.accountField()->setText("ROSSI MARIO SRL");
        Leave(window.accountField());
        ASSERT_EQ(window.loadedCode(), "00060");
        const QString number = overwrite ? QStringLiteral("0422 333333") : QStringLiteral("0422 222222");

        ASSERT_EQ(OtherWorkstationSavesAccount("00060", [&](AccountRecord& r) { r.Phone = number.toStdString(); }), 0);
        const AccountRecord theirs = Stored("00060");

        panel->field("text13")->setText("0422 111111");
        panel->field("text14")->setText("0422 999999");  // the fax: changed here only
        messages->Answer(overwrite ? MsgYes : MsgNo);
        EXPECT_EQ(window.save(), overwrite);
        ASSERT_EQ(messages->Count(), 1);
        EXPECT_EQ(messages->Last().style, MsgWarningDefaultNo);
        EXPECT_TRUE(messages->Last().text.contains("il cliente «ROSSI MARIO SRL»")) << messages->Last().text.toStdString();
        EXPECT_TRUE(messages->Last().text.contains("Tel.: " + number)) << messages->Last().text.toStdString();
        EXPECT_FALSE(messages->Last().text.contains("Fax"));
        const AccountRecord saved = Stored("00060");
        if (overwrite) {
            EXPECT_EQ(saved.Phone, "0422 111111");
            EXPECT_EQ(saved.Fax, "0422 999999");
        } else {
            EXPECT_EQ(saved, theirs);
            EXPECT_EQ(panel->field("text13")->text(), number);  // the stored customer shown
            EXPECT_EQ(panel->field("text14")->text(), QString::fromStdString(theirs.Fax));
            // Saved again from what it shows: no question, the window's change stored.
            panel->field("text14")->setText("0422 888888");
            EXPECT_TRUE(window.save());
            EXPECT_EQ(messages->Count(), 1);
            EXPECT_EQ(Stored("00060").Phone, number.toStdString());
            EXPECT_EQ(Stored("00060").Fax, "0422 888888");
        }
        EXPECT_EQ(archiveBeeps, 0);
    }
}

// Two workstations on one customer: the address saved by the other one
// between this window's load and its save survives the save here of a
// phone number, which is stored too; a customer deleted on the other
// workstation meanwhile is not created again, and the operator is told.
TEST_F(AccountChange, CustomerChangedOnTwoWorkstationsKeepsBothChanges)
{
    VARCLI window;
    window.show();
    AccountPanel* panel = window.panel();
    window.accountField()->setText("ROSSI MARIO SRL");
    Leave(window.accountField());
    ASSERT_EQ(window.loadedCode(), "00060");

    // The other workstation loads the same customer and saves its address.
    ASSERT_EQ(OtherWorkstationSavesAccount("00060", [](AccountRecord& r) { r.Address = "Via Nuova 2"; }), 0);

    panel->field("text13")->setText("0422 111111");
    ASSERT_TRUE(window.save());
    const AccountRecord saved = Stored("00060");
    EXPECT_EQ(saved.Address, "Via Nuova 2");
    EXPECT_EQ(saved.Phone, "0422 111111");
    EXPECT_EQ(saved.AccountName, "ROSSI MARIO SRL");
    EXPECT_EQ(messages->Count(), 0);

    // Loaded here, deleted there: nothing is written, the operator is told.
    window.accountField()->setText("VERDI LUIGI");
    Leave(window.accountField());
    ASSERT_EQ(window.loadedCode(), "00063");
    CloseHandles();
    auto deleting = testsupport::Workstation::Fork([] {
        OpenArchive(HandlePc, "pc", 1);
        if (ArchiveStatus) return 2;
        return VmxDelete(HandlePc, "00063") == VmxStat::Ok ? 0 : 3;
    });
    ASSERT_EQ(testsupport::ExitCode(deleting.Wait()), 0);
    OpenArchive(HandlePc, "pc", 1);
    OpenArchive(HandlePr, "pr", 1);
    panel->field("text13")->setText("0422 222222");
    EXPECT_FALSE(window.save());
    EXPECT_FALSE(AccountByCode(HandlePc, "00063").found());
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->Last().text, LoadedRecordGoneMessage(QStringLiteral("il cliente «VERDI LUIGI»")));
    EXPECT_EQ(archiveBeeps, 0);
}

// Two workstations rename the same account of the chart, each from the
// account as its window read it: the later save asks, naming the account
// and the other's name ("the later rename replaced the earlier, never
// asking"). "NO" writes nothing and shows the other's name, from which a
// save asks no more; "SI" stores this window's name. A change of another
// field there and the rename here are both kept, without a question.
TEST_F(AccountChange, TheSameAccountRenamedOnTwoWorkstationsIsAskedAbout)
{
    struct Round {
        const char* code;
        const char* name;
        const char* theirs;
        int answer;   // MsgYes, MsgNo; 0: the other changes the address
    } rounds[] = {
        {"00111", "ROSSI SPESE", "SPESE DELL'ALTRA", MsgNo},
        {"00112", "AFFITTI PASSIVI", "AFFITTI DELL'ALTRA", MsgYes},
        {"00190", "CONTO SENZA MOVIMENTI", nullptr, 0},
    };
    for (const Round& r : rounds) {
        SCOPED_TRACE(r.code);
        messages->Clear();
        VARPC window;
        window.show();
        auto* account = Child<QLineEdit>(&window, "text7");
        auto* description = Child<QLineEdit>(&window, "Text1");
        account->setText(QString::fromLatin1(r.name));
        Leave(account);
        ASSERT_EQ(window.chosenCode(), r.code);

        CloseHandles();
        const QString code = QString::fromLatin1(r.code);
        const QString theirs = r.theirs ? QString::fromUtf8(r.theirs) : QString();
        auto other = testsupport::Workstation::Fork([code, theirs] {
            OpenArchive(HandlePc, "pc", 1);
            if (ArchiveStatus) return 2;
            const ArchiveRead<AccountRecord> loaded = AccountByCode(HandlePc, code);
            if (!loaded.found()) return 3;
            if (theirs.isEmpty()) {
                AccountRecord record = *loaded.record;
                record.Address = "Via Altra 9";
                return SaveChangedAccount(code, *loaded.record, record, 199, 200, AskOverwriteChangedElsewhere) ==
                               AccountSaveResult::Saved
                           ? 0
                           : 4;
            }
            return ChangeAccountName(code, *loaded.record, theirs, AskOverwriteChangedElsewhere) ==
                           AccountSaveResult::Saved
                       ? 0
                       : 4;
        });
        ASSERT_EQ(testsupport::ExitCode(other.Wait()), 0);
        OpenArchive(HandlePc, "pc", 1);
        OpenArchive(HandlePr, "pr", 1);

        description->setText(QStringLiteral("NOME DI QUESTA %1").arg(r.code));
        if (r.answer) messages->Answer(r.answer);
        EXPECT_EQ(window.save(), r.answer != MsgNo);
        const AccountRecord stored = Stored(code);
        if (!r.answer) {
            EXPECT_EQ(messages->Count(), 0);
            EXPECT_EQ(stored.AccountName, "NOME DI QUESTA 00190");
            EXPECT_EQ(stored.Address, "Via Altra 9");
            continue;
        }
        ASSERT_EQ(messages->Count(), 1);
        EXPECT_EQ(messages->Last().style, MsgWarningDefaultNo);
        const std::string question = messages->Last().text.toStdString();
        EXPECT_NE(question.find(std::string("il conto «") + r.name + "»"), std::string::npos) << question;
        EXPECT_NE(question.find(std::string(": ") + r.theirs), std::string::npos) << question;
        if (r.answer == MsgYes) {
            EXPECT_EQ(stored.AccountName, std::string("NOME DI QUESTA ") + r.code);
            continue;
        }
        EXPECT_EQ(stored.AccountName, r.theirs);
        EXPECT_EQ(description->text(), theirs);  // the stored name shown
        description->setText(QStringLiteral("TERZO NOME"));
        EXPECT_TRUE(window.save());
        EXPECT_EQ(messages->Count(), 1);
        EXPECT_EQ(Stored(code).AccountName, "TERZO NOME");
    }
    EXPECT_EQ(archiveBeeps, 0);
}

// A customer's or supplier's address block (address, city, province,
// postcode) and its two fiscal codes each mean one thing together: the
// other workstation (a process of its own) changes one field of a block,
// this one another field of it; the save here asks, naming the other's
// values, and stores one side's block whole, never a mix no operator typed.
// A change outside the block there is kept beside this one, unasked.
TEST_F(AccountChange, AnAddressOrFiscalCodesChangedOnTwoWorkstationsAreAskedAsOne)
{
    using Field = std::string AccountRecord::*;
    struct Case {
        const char* code;
        Field theirField;
        const char* theirs;
        Field myField;
        const char* mine;
        int answer;  // MsgYes, MsgNo; 0: no question
        const char* named;
    } cases[] = {
        {"00060", &AccountRecord::City, "Milano", &AccountRecord::Address, "Via Nuova 5", MsgNo, "Città: Milano"},
        {"00070", &AccountRecord::PostCode, "31021", &AccountRecord::City, "Mogliano", MsgYes, "CAP: 31021"},
        {"00061", &AccountRecord::VatNumber, "09876543210", &AccountRecord::TaxCode, "RSSMRA80A01L407X", MsgNo,
         "Partita iva: 09876543210"},
        {"00062", &AccountRecord::Phone, "0422 777777", &AccountRecord::Address, "Via Nuova 5", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        messages->Clear();
        const QString code = QString::fromLatin1(c.code);
        AccountRecord start = Stored(code);
        start.Address = "Via Roma 1";
        start.City = "Treviso";
        start.Province = "TV";
        start.PostCode = "31100";
        start.VatNumber = "01234567890";
        start.TaxCode = "01234567890";
        ASSERT_EQ(VmxPut(HandlePc, c.code, start, VmxMode::Replace), VmxStat::Ok);
        const AccountRecord loaded = Stored(code);

        ASSERT_EQ(OtherWorkstationSavesAccount(code, [&](AccountRecord& r) { r.*c.theirField = c.theirs; }), 0);
        const AccountRecord theirRecord = Stored(code);

        AccountRecord mine = loaded;
        mine.*c.myField = c.mine;
        if (c.answer) messages->Answer(c.answer);
        const AccountSaveResult result =
            SaveChangedAccount(code, loaded, mine, 1152, 1153, AskOverwriteChangedElsewhere);
        const AccountRecord stored = Stored(code);
        if (!c.answer) {
            EXPECT_EQ(result, AccountSaveResult::Saved);
            EXPECT_EQ(messages->Count(), 0);
            EXPECT_EQ(stored.*c.myField, c.mine);
            EXPECT_EQ(stored.*c.theirField, c.theirs);
            continue;
        }
        ASSERT_EQ(messages->Count(), 1);
        EXPECT_TRUE(messages->Last().text.contains(QString::fromUtf8(c.named))) << messages->Last().text.toStdString();
        const auto block = [](const AccountRecord& r) {
            return std::array<std::string, 6>{r.Address, r.City, r.Province, r.PostCode, r.VatNumber, r.TaxCode};
        };
        if (c.answer == MsgNo) {
            EXPECT_EQ(block(stored), block(theirRecord));
        } else {
            AccountRecord expected = loaded;
            expected.*c.myField = c.mine;
            EXPECT_EQ(block(stored), block(expected));
        }
    }
    EXPECT_EQ(archiveBeeps, 0);
}
