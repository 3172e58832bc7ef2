// Deleting an account (anpc and its confirmation anpc1): predefined accounts,
// ledgers with accounts and accounts named by VAT register rows are refused.
#include "accounts_fixture.h"

#include "accounts/AccountDeletionChecks.h"

#include "accounts/AccountDeletion.h"
#include "accounts/SearchLists.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

// Writes one row into a register of the year on a handle of its own.
template <class R>
void WriteRow(const char* suffix, const char* key, const R& row)
{
    VmxHandle h = 0;
    ASSERT_EQ(VmxOpen(EngineName(ArchiveFileName(QLatin1String(suffix))), 0, 3, h, ArchivePassword), VmxStat::Ok);
    ASSERT_EQ(VmxPut(h, key, row, VmxMode::Insert), VmxStat::Ok);
    VmxClose(h);
}

ScriptedModals::Driver Click(const char* button, QStringList* label = nullptr)
{
    return [=](QDialog& dialog) {
        if (label) *label = QStringList{dialog.findChild<QLabel*>("Label1")->text(),
                                        dialog.findChild<QLabel*>("Label2")->text()};
        QTest::mouseClick(dialog.findChild<QPushButton*>(QLatin1String(button)), Qt::LeftButton);
    };
}

}  // namespace

using AccountDeletion = AccountsTest;

TEST_F(AccountDeletion, ConfirmedDeletionRemovesOnlyTheRecord)
{
    QStringList label;
    ScriptedModals modals(Click("command1", &label));
    anpc window;
    window.show();
    EXPECT_EQ(window.windowTitle(), "Annullamento voce del piano dei conti");
    auto* name = Child<QLineEdit>(&window, "Text1");
    name->setText("MASTRO VUOTO");
    Leave(name);
    EXPECT_EQ(AccountKey, "00130");
    EXPECT_TRUE(window.remove());
    EXPECT_EQ(modals.Shown(), QStringList({"anpc1"}));
    EXPECT_EQ(label, QStringList({"Conferma annullamento:", "MASTRO VUOTO"}));
    EXPECT_EQ(CodeOf("MASTRO VUOTO"), "");
    EXPECT_EQ(Stored("00130").AccountName, "<missing>");
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(messages->Count(), 0);

    // The name is free again.
    AccountRecord r;
    r.AccountName = "MASTRO VUOTO";
    EXPECT_EQ(RegisterNewAccount(r, kCustomerKind), AccountSaveResult::Saved);

    // A customer with only due dates and documents goes too.
    CustomerDueDateRecord due;
    due.AccountCode = "00063";
    WriteRow("sd", "00000001", due);
    EXPECT_EQ(CheckAccountDeletion("00063"), DeletionRefusal::None);
    EXPECT_EQ(DeleteAccount("00063"), DeletionRefusal::None);
    EXPECT_EQ(Stored("00063").AccountName, "<missing>");
}

TEST_F(AccountDeletion, CancelledConfirmationDeletesNothingAndClosesBoth)
{
    ScriptedModals modals(Click("command2"));
    anpc window;
    window.show();
    auto* name = Child<QLineEdit>(&window, "Text1");
    name->setText("ROSSI SPESE");
    EXPECT_FALSE(window.remove());
    EXPECT_EQ(modals.Shown(), QStringList({"anpc1"}));
    EXPECT_EQ(Stored("00111").AccountName, "ROSSI SPESE");
    EXPECT_FALSE(window.isVisible());
}

TEST_F(AccountDeletion, PredefinedLedgerAndEmptyField)
{
    ScriptedModals modals(Click("command1"));
    {
        anpc window;
        window.show();
        auto* name = Child<QLineEdit>(&window, "Text1");
        for (const char* predefined : {"CLIENTI", "FORNITORI"}) {
            messages->Clear();
            name->setText(predefined);
            Leave(name);
            ASSERT_EQ(messages->Count(), 1) << predefined;
            EXPECT_EQ(messages->Last().text, "Un conto predefinito non può essere annullato");
            EXPECT_EQ(messages->Last().style, 48);
            EXPECT_EQ(messages->Last().title, "ATTENZIONE");
            // "Elimina" refuses it too.
            messages->Clear();
            EXPECT_FALSE(window.remove());
            EXPECT_EQ(messages->Last().text, "Un conto predefinito non può essere annullato");
        }
        // A name nobody bears: a beep; "Elimina" then does nothing.
        name->setText("NESSUNO");
        Leave(name);
        EXPECT_EQ(beeps, 1);
        messages->Clear();
        EXPECT_FALSE(window.remove());
        EXPECT_EQ(messages->Count(), 0);
        EXPECT_TRUE(window.isVisible());
        EXPECT_TRUE(modals.Shown().isEmpty());
    }
    EXPECT_TRUE(IsPredefinedAccount("00049"));
    EXPECT_FALSE(IsPredefinedAccount("00050"));

    // A ledger with an account under it.
    AddAccount("00100", "MASTRO PIENO", "m", "00100", "c");
    AddAccount("00101", "CONTO DEL MASTRO", "cc", "00100", "c");
    {
        anpc window;
        window.show();
        Child<QLineEdit>(&window, "Text1")->setText("MASTRO PIENO");
        messages->Clear();
        EXPECT_FALSE(window.remove());
        ASSERT_EQ(messages->Count(), 1);
        EXPECT_EQ(messages->Last().text, "Non può essere annullato - Risultano registrati conti associati");
        EXPECT_EQ(messages->Last().title, "Attenzione");
        EXPECT_TRUE(window.isVisible());
    }
    EXPECT_EQ(Stored("00100").AccountName, "MASTRO PIENO");

    // "Elimina" with the field empty closes the window.
    anpc window;
    window.show();
    EXPECT_FALSE(window.remove());
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(modals.Shown().isEmpty());
}

TEST_F(AccountDeletion, RefusedWhileARegisterRowNamesTheAccount)
{
    struct Case {
        const char* what;
        const char* code;
        std::function<void()> write;
    };
    const Case cases[] = {
        {"purchase counter-account", "00111",
         [] {
             PurchaseVatRecord row;
             row.CounterAccount = "00111";
             WriteRow("ia", " 1", row);
         }},
        {"purchase supplier", "00070",
         [] {
             PurchaseVatRecord row;
             row.SupplierCode = "00070";
             WriteRow("ia", " 2", row);
         }},
        {"sales counter-account", "00121",
         [] {
             SalesVatRecord row;
             row.CounterAccount = "00121";
             WriteRow("iv", " 1", row);
         }},
        {"sales customer", "00060",
         [] {
             SalesVatRecord row;
             row.CustomerCode = "00060";
             WriteRow("iv", " 2", row);
         }},
        {"takings counter-account", "00190",
         [] {
             TakingsVatRecord row;
             row.CounterAccount = "00190";
             WriteRow("ic", " 1", row);
         }},
    };
    ScriptedModals modals(Click("command1"));
    for (const Case& c : cases) {
        EXPECT_EQ(CheckAccountDeletion(c.code), DeletionRefusal::None) << c.what;
        c.write();
        EXPECT_EQ(CheckAccountDeletion(c.code), DeletionRefusal::HasRegistrations) << c.what;
        anpc window;
        window.show();
        const QString name = QString::fromStdString(Stored(c.code).AccountName);
        Child<QLineEdit>(&window, "Text1")->setText(name);
        messages->Clear();
        EXPECT_FALSE(window.remove()) << c.what;
        ASSERT_EQ(messages->Count(), 1) << c.what;
        EXPECT_EQ(messages->Last().text, "Non può essere annullato - Risultano effettuate delle registrazioni");
        EXPECT_EQ(messages->Last().title, "Attenzione");
        EXPECT_EQ(CodeOf(name), c.code) << c.what;
    }
    EXPECT_TRUE(modals.Shown().isEmpty());
    EXPECT_EQ(archiveBeeps, 0);
}

TEST_F(AccountDeletion, RowRegisteredAfterTheCheckStopsTheConfirmedDeletion)
{
    // Another workstation registers a purchase on the account while the
    // confirmation is open: the confirmed deletion checks again.
    ScriptedModals modals([](QDialog& dialog) {
        PurchaseVatRecord row;
        row.CounterAccount = "00112";
        WriteRow("ia", " 9", row);
        QTest::mouseClick(dialog.findChild<QPushButton*>("command1"), Qt::LeftButton);
    });
    anpc window;
    window.show();
    Child<QLineEdit>(&window, "Text1")->setText("AFFITTI PASSIVI");
    EXPECT_FALSE(window.remove());
    EXPECT_EQ(modals.Shown(), QStringList({"anpc1"}));
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->Last().text, "Non può essere annullato - Risultano effettuate delle registrazioni");
    EXPECT_EQ(Stored("00112").AccountName, "AFFITTI PASSIVI");
}

TEST_F(AccountDeletion, MissingRegisterStopsTheDeletion)
{
    VmxKill(Name("ic"));
    EXPECT_EQ(CheckAccountDeletion("00121"), DeletionRefusal::RegistersUnreadable);
    EXPECT_EQ(DeleteAccount("00121"), DeletionRefusal::RegistersUnreadable);
    EXPECT_EQ(Stored("00121").AccountName, "VENDITE MERCI");
    EXPECT_GE(messages->Count(), 1);  // the failed open, shown by the open routine
}

TEST_F(AccountDeletion, PickWithF5AndEscape)
{
    ScriptedModals modals([](QDialog& dialog) {
        QTest::keyClick(dialog.findChild<QListWidget*>("List1"), Qt::Key_Return);
    });
    anpc window;
    window.show();
    auto* name = Child<QLineEdit>(&window, "Text1");
    name->setText("FORN");
    QTest::keyClick(name, Qt::Key_F5);
    EXPECT_EQ(modals.Shown(), QStringList({"ricerca1"}));
    EXPECT_EQ(name->text(), "FORNITORI");
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->Last().text, "Un conto predefinito non può essere annullato");

    name->setText("VEN");
    QTest::keyClick(name, Qt::Key_F5);
    EXPECT_EQ(name->text(), "VENDITE MERCI");
    EXPECT_EQ(AccountKey, "00121");
    EXPECT_EQ(messages->Count(), 1);

    QTest::keyClick(name, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}
