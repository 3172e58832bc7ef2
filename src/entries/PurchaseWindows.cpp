// The menu keys of the purchase register windows.
#include "entries/PurchaseRenumberWindow.h"
#include "shell/Dispatcher.h"

void RegisterPurchaseWindows()
{
    using Dispatcher::OpenRule;
    Dispatcher::Register(QStringLiteral("e13"), OpenRule::Modeless, [] { return new VARPROT; });
}
