// Registers the stock movement windows with the menu dispatcher.
#include "shell/Dispatcher.h"
#include "warehouse/StockEntryWindow.h"
#include "warehouse/StockWindows.h"

// Binds five menu codes to factories that each make a new window when called; the movement
// deletion and the totals rebuild open under OpenRule::Guarded, the entry, the list and the stock
// print under OpenRule::Modeless.
void RegisterStockMovementWindows()
{
    using Dispatcher::OpenRule;
    Dispatcher::Register(QStringLiteral("p6"), OpenRule::Modeless, [] { return new REGMOVM; });
    Dispatcher::Register(QStringLiteral("p8"), OpenRule::Modeless, [] { return new VISMOVM; });
    Dispatcher::Register(QStringLiteral("p10"), OpenRule::Guarded, [] { return new ANNMOVM; });
    Dispatcher::Register(QStringLiteral("p16"), OpenRule::Modeless, [] { return new SITMAG; });
    Dispatcher::Register(QStringLiteral("p18"), OpenRule::Guarded, [] { return new RICMAG; });
}
