// Registers the sales offer, the price list copy and the statistics windows
// with the menu dispatcher.
#include "pricelists/ArticleSalesTotalsWindows.h"
#include "pricelists/MovementStatisticsWindows.h"
#include "pricelists/PriceListCopyWindow.h"
#include "pricelists/SalesOfferWindow.h"
#include "shell/Dispatcher.h"

// Ties each menu code to a factory for its window. Registering builds no window: a new one is made
// when a factory is called. This must run before the dispatcher is asked for any of these codes,
// and each code has to match the menu entry's code exactly.
void RegisterOfferAndStatisticsWindows()
{
    using Dispatcher::OpenRule;
    // All eight are registered as modeless, and the factories pass no parent to the constructors.
    Dispatcher::Register(QStringLiteral("q12"), OpenRule::Modeless, [] { return new REGOFF; });
    Dispatcher::Register(QStringLiteral("sl5a"), OpenRule::Modeless, [] { return new COPIALIS; });
    Dispatcher::Register(QStringLiteral("sl1b"), OpenRule::Modeless, [] { return new STVXART; });
    Dispatcher::Register(QStringLiteral("sl2b"), OpenRule::Modeless, [] { return new STVXclix; });
    Dispatcher::Register(QStringLiteral("sl6b"), OpenRule::Modeless, [] { return new STAXCLI; });
    Dispatcher::Register(QStringLiteral("sl7b"), OpenRule::Modeless, [] { return new STAXper; });
    Dispatcher::Register(QStringLiteral("sl8b"), OpenRule::Modeless, [] { return new STAQXART; });
    Dispatcher::Register(QStringLiteral("sl9b"), OpenRule::Modeless, [] { return new STAQXFOR; });
}
