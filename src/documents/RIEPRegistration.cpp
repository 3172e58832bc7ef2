// Registers the summary invoicing, the list of issued documents and the
// pending documents with the menu dispatcher.
#include "documents/DOCSOSP.h"
#include "documents/ELDOC.h"
#include "documents/RIEP.h"
#include "shell/Dispatcher.h"

void RegisterDocumentListWindows()
{
    using Dispatcher::OpenRule;
    Dispatcher::Register(QStringLiteral("q5a"), OpenRule::Modeless, [] { return new ELDOC; });
    Dispatcher::Register(QStringLiteral("q6"), OpenRule::Modeless, [] { return new RIEP; });
    Dispatcher::Register(QStringLiteral("q8"), OpenRule::Modeless, [] { return new DOCSOSP; });
}
