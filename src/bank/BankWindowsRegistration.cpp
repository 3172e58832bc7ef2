// Registers the windows of the bank accounts and cash with the menu
// dispatcher.
#include "bank/BankAccountWindows.h"
#include "bank/BankMovementWindows.h"
#include "shell/Dispatcher.h"

// Pairs each menu code with a way of opening and a factory. Registering builds no window: the
// `new` stands inside the lambda, so each call of it makes a fresh window and hands the bare
// pointer to whoever called.
void RegisterBankWindows()
{
    using Dispatcher::OpenRule;
    Dispatcher::Register(QStringLiteral("o1"), OpenRule::Modeless, [] { return new REGMOVCC; });
    Dispatcher::Register(QStringLiteral("o1a"), OpenRule::Modeless, [] { return new REGMVCC2; });
    Dispatcher::Register(QStringLiteral("o2"), OpenRule::Modeless, [] { return new VISMOVCC; });
    Dispatcher::Register(QStringLiteral("o9"), OpenRule::Modeless, [] { return new VISMOVCA; });
    Dispatcher::Register(QStringLiteral("o3"), OpenRule::Modeless, [] { return new STAMOVCC; });
    Dispatcher::Register(QStringLiteral("o10"), OpenRule::Modeless, [] { return new STAMOVCA; });
    Dispatcher::Register(QStringLiteral("o4"), OpenRule::Modeless, [] { return new REGCC; });
    Dispatcher::Register(QStringLiteral("o5"), OpenRule::Modeless, [] { return new VISCC; });
    Dispatcher::Register(QStringLiteral("o6"), OpenRule::Modeless, [] { return new VARCC; });
    // "o7" and, further down, "o11" are the two entries registered as Modal; the other ten are
    // Modeless.
    Dispatcher::Register(QStringLiteral("o7"), OpenRule::Modal, [] { return new ANNCC; });
    Dispatcher::Register(QStringLiteral("o8"), OpenRule::Modeless, [] { return new SITCC; });
    Dispatcher::Register(QStringLiteral("o11"), OpenRule::Modal, [] { return new ANNMOVCA; });
}
