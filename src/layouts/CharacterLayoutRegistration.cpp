// Registers the windows of the layout choice, the character layout editor
// and the layout grid print with the menu dispatcher.
#include "layouts/REGMOD.h"
#include "layouts/SCELTAMO.h"
#include "layouts/TRACMOD.h"
#include "shell/Dispatcher.h"

void RegisterCharacterLayoutWindows()
{
    using Dispatcher::OpenRule;
    Dispatcher::Register(QStringLiteral("sva1"), OpenRule::Modeless, [] { return new REGMOD; });
    Dispatcher::Register(QStringLiteral("sva3"), OpenRule::Modeless, [] { return new SCELTAMO; });
    Dispatcher::Register(QStringLiteral("sva4"), OpenRule::Modeless, [] { return new TRACMOD; });
}
