// Registers the counter document windows with the menu dispatcher.
#include "documents/DOCDOC.h"
#include "documents/REVDOCDOC.h"
#include "shell/Dispatcher.h"

void RegisterCounterDocumentWindows()
{
    using Dispatcher::OpenRule;
    Dispatcher::Register(QStringLiteral("q9"), OpenRule::Modeless, [] { return new DOCDOC; });
    Dispatcher::Register(QStringLiteral("q10"), OpenRule::Modeless, [] { return new REVDOCDOC; });
}
