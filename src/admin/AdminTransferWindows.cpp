// Registers the chart copy and the transfers from the previous year with the
// menu dispatcher.
#include "admin/ChartCopy.h"
#include "admin/TransferDocuments.h"
#include "admin/TransferDueDates.h"
#include "shell/Dispatcher.h"

void RegisterAdminTransferWindows()
{
    using Dispatcher::OpenRule;
    Dispatcher::Register(QStringLiteral("v13"), OpenRule::Guarded, [] { return new copiapc; });
    Dispatcher::Register(QStringLiteral("sv2"), OpenRule::Guarded, [] { return new TRAPA; });
    Dispatcher::Register(QStringLiteral("sv3"), OpenRule::Guarded, [] { return new TRADOCS; });
}
