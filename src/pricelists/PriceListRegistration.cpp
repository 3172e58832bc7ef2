// Registers the warehouse prints and the price list windows with the menu
// dispatcher.
#include "pricelists/InventoryPrintWindow.h"
#include "pricelists/ListPriceChangeWindow.h"
#include "pricelists/MovementPrintWindow.h"
#include "pricelists/ParametricPrintWindow.h"
#include "pricelists/PriceListPrintWindows.h"
#include "pricelists/PriceListUpdateWindow.h"
#include "shell/Dispatcher.h"

// Ties each menu code to the window it opens. No window is made during registration: each lambda
// creates a new one when it is called and hands over the pointer. The codes are plain strings, so
// a changed one must be changed wherever it is used to open the window.
void RegisterStockPrintAndPriceListWindows()
{
    using Dispatcher::OpenRule;
    Dispatcher::Register(QStringLiteral("p9"), OpenRule::Modeless, [] { return new STAMOVM; });
    Dispatcher::Register(QStringLiteral("p14"), OpenRule::Modeless, [] { return new STAPARM; });
    Dispatcher::Register(QStringLiteral("p17"), OpenRule::Modeless, [] { return new STAINV; });
    Dispatcher::Register(QStringLiteral("sl1a"), OpenRule::Modeless, [] { return new VARLIST; });
    // This code and "sl4a" open the two variants of PriceListPrintWindow.
    Dispatcher::Register(QStringLiteral("sl2a"), OpenRule::Modeless, [] { return new STALIST; });
    Dispatcher::Register(QStringLiteral("sl3a"), OpenRule::Modeless, [] { return new AGGLIST; });
    Dispatcher::Register(QStringLiteral("sl4a"), OpenRule::Modeless, [] { return new CALCLIST; });
}
