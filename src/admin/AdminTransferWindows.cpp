// Registers the chart copy and the transfers from the previous year with the
// menu dispatcher.
#include "admin/ChartCopyWindow.h"
#include "admin/TransferDocumentsWindow.h"
#include "admin/TransferDueDatesWindow.h"
#include "shell/Dispatcher.h"

void RegisterAdminTransferWindows()
{
    using Dispatcher::OpenRule;
    Dispatcher::Register(QStringLiteral("v13"), OpenRule::Guarded, [] { return new copiapc; });
    Dispatcher::Register(QStringLiteral("sv2"), OpenRule::Guarded, [] { return new TRAPA; });
    Dispatcher::Register(QStringLiteral("sv3"), OpenRule::Guarded, [] { return new TRADOCS; });
}
