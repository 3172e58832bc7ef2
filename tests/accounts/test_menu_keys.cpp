// The windows open from their menu keys, and from other windows with a name
// to load.
#include "accounts_fixture.h"

#include "accounts/CustomerEdit.h"
#include "accounts/SupplierChange.h"
#include "shell/Dispatcher.h"
#include "shell/MainWindow.h"

#include <QLineEdit>
#include <QPointer>

void RegisterAccountsWindowsA();

using MenuKeys = AccountsTest;

TEST_F(MenuKeys, EveryWindowOpensFromItsKey)
{
    Dispatcher::ClearRegistrations();
    auto* main = new MDIForm1(false);
    main->show();
    RegisterAccountsWindowsA();
    for (const char* key : {"g2", "g3", "h2", "h3", "d2", "d4"}) EXPECT_TRUE(Dispatcher::IsAvailable(key)) << key;

    const struct {
        const char* key;
        const char* window;
        const char* title;
    } modeless[] = {
        {"g2", "RCLIENTE", "Registrazione cliente"},
        {"g3", "VARCLI", "Variazione cliente"},
        {"h2", "regforn", "Registrazione fornitore"},
        {"h3", "varforn", "Variazione scheda fornitore"},
        {"d2", "VARPC", "Variazione conti"},
    };
    for (const auto& m : modeless) {
        ASSERT_TRUE(Dispatcher::Open(m.key)) << m.key;
        QWidget* window = Dispatcher::Instance(m.window);
        ASSERT_NE(window, nullptr) << m.key;
        EXPECT_EQ(window->windowTitle(), m.title);
    }

    // The customer change from the menu starts empty; from a document
    // window it starts with the customer's name.
    AccountToOpen = "VERDI LUIGI";
    ASSERT_TRUE(Dispatcher::Open("g3"));
    EXPECT_EQ(AccountToOpen, "");
    QPointer<QWidget> before = Dispatcher::Instance("VARCLI");
    ShowCustomerEdit("VERDI LUIGI");
    auto* customer = qobject_cast<VARCLI*>(Dispatcher::Instance("VARCLI"));
    ASSERT_NE(customer, nullptr);
    EXPECT_TRUE(before.isNull());
    EXPECT_EQ(customer->accountField()->text(), "VERDI LUIGI");
    EXPECT_EQ(AccountToOpen, "");

    ShowSupplierChange("ROSSETTI SPA");
    auto* supplier = qobject_cast<varforn*>(Dispatcher::Instance("varforn"));
    ASSERT_NE(supplier, nullptr);
    EXPECT_EQ(supplier->accountField()->text(), "ROSSETTI SPA");

    delete main;
    Dispatcher::ClearRegistrations();
    QCoreApplication::processEvents();
}
