// Registers the quick counter unloading and the summaries of the counter
// documents with the menu dispatcher.
#include "documents/REGVEL.h"
#include "documents/RIEPCORR.h"
#include "documents/RIEPDOC.h"
#include "shell/Dispatcher.h"

void RegisterCounterSummaryWindows()
{
    using Dispatcher::OpenRule;
    Dispatcher::Register(QStringLiteral("p7"), OpenRule::Modeless, [] { return new REGVEL; });
    Dispatcher::Register(QStringLiteral("e9"), OpenRule::Modeless, [] { return new RIEPCORR; });
    Dispatcher::Register(QStringLiteral("q11"), OpenRule::Modeless, [] { return new RIEPDOC; });
}
