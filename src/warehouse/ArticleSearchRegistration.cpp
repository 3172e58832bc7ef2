// Registers the article search windows of the warehouse menu with the menu
// dispatcher (the pickers are opened by the code fields, not by the menu).
#include "shell/Dispatcher.h"
#include "warehouse/BelowMinimumStockWindow.h"

void RegisterArticleSearchWindows()
{
    using Dispatcher::OpenRule;
    Dispatcher::Register(QStringLiteral("p15"), OpenRule::Modeless, [] { return new STASCOR; });
}
