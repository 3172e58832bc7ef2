#include "einvoice/INVIOFATT.h"
#include "einvoice/POSTA1.h"
#include "shell/Dispatcher.h"

void RegisterEInvoiceWindows()
{
    using Dispatcher::OpenRule;
    Dispatcher::Register(QStringLiteral("q12x"), OpenRule::Modeless, [] { return new INVIOFATT; });
    Dispatcher::Register(QStringLiteral("v6x"), OpenRule::Modeless, [] { return new POSTA1; });
}
