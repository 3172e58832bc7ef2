// Registers the company and year administration windows with the menu
// dispatcher.
#include "admin/CompanyDataWindow.h"
#include "admin/CountersWindow.h"
#include "admin/NewCompanyWindow.h"
#include "admin/NewYearWindow.h"
#include "shell/Dispatcher.h"

// Pairs four menu codes with functions that build a new window at each call; none is constructed
// while registering. The codes a2 and sv1 use the Guarded rule, a3 and c3a the Modeless one.
void RegisterAdminSetupWindows()
{
    using Dispatcher::OpenRule;
    Dispatcher::Register(QStringLiteral("a2"), OpenRule::Guarded, [] { return new APRIAZ; });
    Dispatcher::Register(QStringLiteral("a3"), OpenRule::Modeless, [] { return new REGDATI; });
    Dispatcher::Register(QStringLiteral("c3a"), OpenRule::Modeless, [] { return new PROGRES; });
    Dispatcher::Register(QStringLiteral("sv1"), OpenRule::Guarded, [] { return new APANNO; });
}
