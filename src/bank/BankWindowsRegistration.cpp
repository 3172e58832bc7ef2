// Registers the windows of the bank accounts and cash with the menu
// dispatcher.
#include "bank/BankMovementWindows.h"
#include "shell/Dispatcher.h"

void RegisterBankWindows()
{
    using Dispatcher::OpenRule;
    Dispatcher::Register(QStringLiteral("o1"), OpenRule::Modeless, [] { return new REGMOVCC; });
    Dispatcher::Register(QStringLiteral("o1a"), OpenRule::Modeless, [] { return new REGMVCC2; });
}
