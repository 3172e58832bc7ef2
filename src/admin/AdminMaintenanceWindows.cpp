// Registers the archive maintenance windows with the menu dispatcher.
#include "admin/Backup.h"
#include "admin/DeleteArchives.h"
#include "admin/Duplicate.h"
#include "admin/IndexRebuild.h"
#include "admin/Restore.h"
#include "shell/Dispatcher.h"

void RegisterAdminMaintenanceWindows()
{
    using Dispatcher::OpenRule;
    Dispatcher::Register(QStringLiteral("v12"), OpenRule::Guarded, [] { return new VALL2; });
    Dispatcher::Register(QStringLiteral("v14"), OpenRule::Guarded, [] { return new cancella; });
    Dispatcher::Register(QStringLiteral("v15"), OpenRule::Guarded, [] { return new DUPLICA; });
    Dispatcher::Register(QStringLiteral("v16"), OpenRule::Guarded, [] { return new BACK1; });
    Dispatcher::Register(QStringLiteral("v17"), OpenRule::Guarded, [] { return new BACK2; });
}
