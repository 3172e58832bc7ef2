// The menu keys of the customer and supplier registration and change
// windows, the account change and the account deletion.
#include "accounts/AccountChange.h"
#include "accounts/AccountDeletion.h"
#include "accounts/CustomerEdit.h"
#include "accounts/CustomerRegistration.h"
#include "accounts/SupplierChange.h"
#include "accounts/SupplierRegistration.h"
#include "shell/Dispatcher.h"

void RegisterAccountsWindowsA()
{
    using Dispatcher::OpenRule;
    Dispatcher::Register(QStringLiteral("g2"), OpenRule::Modeless, [] { return new RCLIENTE; });
    Dispatcher::Register(QStringLiteral("g3"), OpenRule::Modeless, [] { return new VARCLI; });
    // The same window for the callers that hand over a name in AccountToOpen
    // (the menu key "g3" empties it).
    Dispatcher::Register(QStringLiteral("VARCLI"), OpenRule::Modeless, [] { return new VARCLI; });
    Dispatcher::Register(QStringLiteral("h2"), OpenRule::Modeless, [] { return new regforn; });
    Dispatcher::Register(QStringLiteral("h3"), OpenRule::Modeless, [] { return new varforn; });
    Dispatcher::Register(QStringLiteral("d2"), OpenRule::Modeless, [] { return new VARPC; });
    Dispatcher::Register(QStringLiteral("d4"), OpenRule::Guarded, [] { return new anpc; });
}
