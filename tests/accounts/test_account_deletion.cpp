// Deleting an account (anpc and its confirmation anpc1): predefined accounts,
// ledgers with accounts, accounts named by VAT register rows and accounts
// named by due dates are refused.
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
    // The row goes in with Insert, so rows that one test puts into the same register carry
    // different keys, such as " 1" and " 2". A failed ASSERT leaves this function but not the test
    // that called it: the test runs on with the failure recorded.
    VmxHandle h = 0;
    ASSERT_EQ(VmxOpen(EngineName(ArchiveFileName(QLatin1String(suffix))), 0, 3, h, ArchivePassword), VmxStat::Ok);
    ASSERT_EQ(VmxPut(h, key, row, VmxMode::Insert), VmxStat::Ok);
    // Closed before returning, so the checks that follow read the row from the archive and not
    // through a handle this helper still holds.
    VmxClose(h);
}

// Builds the driver that answers a modal dialog by clicking the button of the given name. The
// lambda copies the two pointers, not what they point to, so the button name and the list behind
// `label` must outlive the ScriptedModals that holds the driver.
ScriptedModals::Driver Click(const char* button, QStringList* label = nullptr)
{
    return [=](QDialog& dialog) {
        // The texts are taken before the click, because the click ends the dialog. Without a list
        // to fill, the labels are not looked up at all.
        if (label) *label = QStringList{dialog.findChild<QLabel*>("Label1")->text(),
                                        dialog.findChild<QLabel*>("Label2")->text()};
        QTest::mouseClick(dialog.findChild<QPushButton*>(QLatin1String(button)), Qt::LeftButton);
    };
}

}  // namespace

using AccountDeletion = AccountsTest;

TEST_F(AccountDeletion, ConfirmedDeletionRemovesOnlyTheRecord)
{
    // Declared before `modals`, whose driver writes into it through a pointer.
    QStringList label;
    ScriptedModals modals(Click("command1", &label));
    anpc window;
    window.show();
    EXPECT_EQ(window.windowTitle(), "Annullamento voce del piano dei conti");
    auto* name = Child<QLineEdit>(&window, "Text1");
    name->setText("MASTRO VUOTO");
    // Leaving the field looks the name up and puts its code into AccountKey, here 00130 for MASTRO
    // VUOTO.
    Leave(name);
    EXPECT_EQ(AccountKey, "00130");
    EXPECT_TRUE(window.remove());
    EXPECT_EQ(modals.Shown(), QStringList({"anpc1"}));
    EXPECT_EQ(label, QStringList({"Conferma annullamento:", "MASTRO VUOTO"}));
    EXPECT_EQ(CodeOf("MASTRO VUOTO"), "");
    // Stored() answers a code without a record with the name "<missing>", so this line shows that
    // the record itself is gone and not just its name.
    EXPECT_EQ(Stored("00130").AccountName, "<missing>");
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(messages->Count(), 0);

    // The name is free again.
    AccountRecord r;
    r.AccountName = "MASTRO VUOTO";
    EXPECT_EQ(RegisterNewAccount(r, kCustomerKind), AccountSaveResult::Saved);

    // A customer without VAT rows or due dates of its own goes too, while
    // due dates of other accounts stand.
    CustomerDueDateRecord due;
    // Account 00063 lies between the two codes written here. A check that only asked whether `sd`
    // and `sf` hold rows, or took the nearest row without comparing its code, would refuse 00063.
    due.AccountCode = "00061";
    WriteRow("sd", "00000001", due);
    SupplierDueDateRecord supplierDue;
    supplierDue.AccountCode = "00070";
    WriteRow("sf", "00000001", supplierDue);
    EXPECT_EQ(CheckAccountDeletion("00063"), DeletionRefusal::None);
    // DeleteAccount works without a window and asks nothing; the confirmation belongs to
    // anpc::remove().
    EXPECT_EQ(DeleteAccount("00063"), DeletionRefusal::None);
    EXPECT_EQ(Stored("00063").AccountName, "<missing>");
    EXPECT_EQ(Stored("00061").AccountName, "ABCDEF");
}

TEST_F(AccountDeletion, CancelledConfirmationDeletesNothingAndClosesBoth)
{
    ScriptedModals modals(Click("command2"));
    anpc window;
    window.show();
    auto* name = Child<QLineEdit>(&window, "Text1");
    name->setText("ROSSI SPESE");
    // The name was typed but the field was not left, so remove() has to look it up itself. It
    // returns false on a cancelled confirmation and still closes the window, whereas a refusal
    // returns false and leaves the window open.
    EXPECT_FALSE(window.remove());
    EXPECT_EQ(modals.Shown(), QStringList({"anpc1"}));
    EXPECT_EQ(Stored("00111").AccountName, "ROSSI SPESE");
    EXPECT_FALSE(window.isVisible());
}

TEST_F(AccountDeletion, PredefinedLedgerAndEmptyField)
{
    // The driver would confirm any anpc1 that opened. The empty Shown() lists below therefore
    // prove that each refusal comes before the confirmation and not from a cancelled one.
    ScriptedModals modals(Click("command1"));
    {
        anpc window;
        window.show();
        auto* name = Child<QLineEdit>(&window, "Text1");
        for (const char* predefined : {"CLIENTI", "FORNITORI"}) {
            // Cleared for each name, so that the count of 1 belongs to this name alone.
            messages->Clear();
            name->setText(predefined);
            Leave(name);
            ASSERT_EQ(messages->Count(), 1) << predefined;
            EXPECT_EQ(messages->Last().text, "Un conto predefinito non può essere annullato");
            EXPECT_EQ(messages->Last().style, 48);
            // The comparison heeds upper and lower case: this refusal has its title in capitals,
            // while the one for a ledger with accounts, further down, says "Attenzione".
            EXPECT_EQ(messages->Last().title, "ATTENZIONE");
            // "Elimina" refuses it too.
            messages->Clear();
            EXPECT_FALSE(window.remove());
            EXPECT_EQ(messages->Last().text, "Un conto predefinito non può essere annullato");
        }
        // A name nobody bears: a beep; "Elimina" then does nothing.
        name->setText("NESSUNO");
        Leave(name);
        // Exactly one beep since the test began, so the refusals of the predefined names gave a
        // message without a beep.
        EXPECT_EQ(beeps, 1);
        messages->Clear();
        EXPECT_FALSE(window.remove());
        EXPECT_EQ(messages->Count(), 0);
        EXPECT_TRUE(window.isVisible());
        EXPECT_TRUE(modals.Shown().isEmpty());
    }
    // These two codes are the two sides of the limit: 00049 is still predefined and 00050 is not.
    // A comparison that is off by one fails on one of the lines.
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
    // An empty field also returns false, but unlike an unknown name it closes the window, with no
    // confirmation shown.
    EXPECT_FALSE(window.remove());
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(modals.Shown().isEmpty());
}

TEST_F(AccountDeletion, RefusedWhileARegisterRowNamesTheAccount)
{
    struct Case {
        const char* what;
        const char* code;
        // Kept as a function so that the loop can run the check first without the row and then
        // with it.
        std::function<void()> write;
    };
    // Each row names the account in one field and leaves the others at their defaults, so the
    // refusal can come from that field alone. Between them the cases cover the counter-account in
    // three registers, the supplier in `ia` and the customer in `iv`.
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
        // Rows of the earlier cases are in the registers by now. None here shows that they do not
        // touch this account, and that the row written next makes the difference.
        EXPECT_EQ(CheckAccountDeletion(c.code), DeletionRefusal::None) << c.what;
        c.write();
        EXPECT_EQ(CheckAccountDeletion(c.code), DeletionRefusal::HasRegistrations) << c.what;
        anpc window;
        window.show();
        // The window takes names, not codes, so the name is read from the record.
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

TEST_F(AccountDeletion, RefusedWhileDueDatesNameTheAccount)
{
    // Customers' due dates in `sd`, suppliers' in `sf`; open (no payment
    // date) or paid, each keeps the account.
    struct Case {
        const char* what;
        const char* code;
        const char* archive;
        const char* paymentDate;
        double amount;
    };
    const Case cases[] = {
        {"customer, open due date", "00060", "sd", "", 1440},
        {"customer, paid due date only", "00061", "sd", "20240315", 244},
        {"supplier, open due date", "00070", "sf", "", 610},
        {"supplier, paid due date only", "00071", "sf", "20240229", 1220},
    };
    ScriptedModals modals(Click("command1"));
    int number = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(CheckAccountDeletion(c.code), DeletionRefusal::None) << c.what;
        // Keys are eight digits with leading zeros, so the first case writes "00000001" and the
        // fourth "00000004".
        const std::string key = QStringLiteral("%1").arg(++number, 8, 10, QLatin1Char('0')).toStdString();
        // Compared as std::string, since comparing the two char pointers would compare addresses.
        const bool customer = std::string(c.archive) == "sd";
        // The customers' and the suppliers' due dates share their fields.
        auto writeDue = [&](auto due) {
            // `due` is a copy of the empty record passed in, which is why the calls can hand over
            // a temporary.
            due.AccountCode = c.code;
            due.Amount = c.amount;
            due.DueDate = "20240310";
            due.PaymentDate = c.paymentDate;
            // Account code followed by due date, for 00060 "0006020240310": rows in this order
            // stand together by account and by date within it.
            due.AccountDueDateKey = std::string(c.code) + due.DueDate;
            WriteRow(c.archive, key.c_str(), due);
        };
        if (customer)
            writeDue(CustomerDueDateRecord{});
        else
            writeDue(SupplierDueDateRecord{});
        // Read before the refusals and compared as a whole record later, so a change to any
        // compared field would show, not just a missing name.
        const AccountRecord before = Stored(c.code);
        EXPECT_EQ(CheckAccountDeletion(c.code), DeletionRefusal::HasDueDates) << c.what;

        anpc window;
        window.show();
        const QString name = QString::fromStdString(before.AccountName);
        Child<QLineEdit>(&window, "Text1")->setText(name);
        messages->Clear();
        EXPECT_FALSE(window.remove()) << c.what;
        ASSERT_EQ(messages->Count(), 1) << c.what;
        EXPECT_EQ(messages->Last().text, "Non può essere annullato - Risultano registrate delle scadenze");
        EXPECT_EQ(messages->Last().style, 48);
        EXPECT_EQ(messages->Last().title, "Attenzione");
        EXPECT_TRUE(window.isVisible()) << c.what;

        // The confirmed deletion checks again and refuses too.
        EXPECT_EQ(DeleteAccount(c.code), DeletionRefusal::HasDueDates) << c.what;

        // Nothing deleted: the account and its due date read back as stored.
        EXPECT_EQ(Stored(c.code), before) << c.what;
        EXPECT_EQ(CodeOf(name), c.code) << c.what;
        auto expectDue = [&](const auto& rows) {
            // Tested with ASSERT because at() throws on a missing key; the lambda then returns and
            // the loop goes on.
            ASSERT_EQ(rows.count(key), 1u) << c.what;
            EXPECT_EQ(rows.at(key).AccountCode, c.code);
            EXPECT_EQ(rows.at(key).PaymentDate, c.paymentDate);
        };
        if (customer)
            expectDue(Rows<CustomerDueDateRecord>("sd"));
        else
            expectDue(Rows<SupplierDueDateRecord>("sf"));
    }
    EXPECT_TRUE(modals.Shown().isEmpty());
    // No case adds or removes an account, so the chart still has its 17 codes.
    EXPECT_EQ(Codes().size(), 17u);
    EXPECT_EQ(archiveBeeps, 0);
}

TEST_F(AccountDeletion, RowRegisteredAfterTheCheckStopsTheConfirmedDeletion)
{
    // Another workstation registers a purchase on the account while the
    // confirmation is open: the confirmed deletion checks again.
    ScriptedModals modals([](QDialog& dialog) {
        // The driver runs while anpc1 is open, that is after the first check has passed. It writes
        // the purchase and then confirms, so only the second check, inside the deletion, can see
        // the row.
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

TEST_F(AccountDeletion, MissingRegisterOrDueDatesStopTheDeletion)
{
    // A register or the due dates of customers or suppliers that cannot be
    // read: nothing tells that no row names the account.
    for (const char* suffix : {"ic", "sd", "sf"}) {
        messages->Clear();
        // One archive at a time is removed and created again below, so each refusal is due to this
        // suffix alone.
        ASSERT_EQ(VmxKill(Name(suffix)), VmxStat::Ok) << suffix;
        EXPECT_EQ(CheckAccountDeletion("00063"), DeletionRefusal::RegistersUnreadable) << suffix;
        EXPECT_EQ(DeleteAccount("00063"), DeletionRefusal::RegistersUnreadable) << suffix;
        EXPECT_EQ(Stored("00063").AccountName, "VERDI LUIGI") << suffix;
        EXPECT_GE(messages->Count(), 1) << suffix;  // the failed open, shown by the open routine
        ASSERT_EQ(CreateArchiveFile(*FindArchiveSpec(QLatin1String(suffix)), ArchiveFileName(QLatin1String(suffix))),
                  VmxStat::Ok)
            << suffix;
    }
    // With the three archives back, though empty, the same account goes. The refusals above came
    // from the missing archives and not from the account.
    EXPECT_EQ(DeleteAccount("00063"), DeletionRefusal::None);
}

TEST_F(AccountDeletion, PickWithF5AndEscape)
{
    ScriptedModals modals([](QDialog& dialog) {
        QTest::keyClick(dialog.findChild<QListWidget*>("List1"), Qt::Key_Return);
    });
    anpc window;
    window.show();
    auto* name = Child<QLineEdit>(&window, "Text1");
    // Return takes the entry that the search window offers for the typed beginning, "FORN" giving
    // FORNITORI. The picked name is checked at once, without leaving the field, hence the message.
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
    // Still the one message from FORNITORI: a pick that may be deleted adds none.
    EXPECT_EQ(messages->Count(), 1);

    QTest::keyClick(name, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}
