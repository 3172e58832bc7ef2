// Registers the archive maintenance windows with the menu dispatcher.
#include "admin/BackupWindow.h"
#include "admin/DeleteArchivesWindow.h"
#include "admin/DuplicateWindow.h"
#include "admin/IndexRebuildWindow.h"
#include "admin/RestoreWindow.h"
#include "shell/Dispatcher.h"

// Pairs five menu codes with functions that build a new window at each call, so registering
// constructs none. All five use the Guarded rule. ShowBackupWindow opens its window by the same
// code "v16", so the two must change together.
void RegisterAdminMaintenanceWindows()
{
    using Dispatcher::OpenRule;
    Dispatcher::Register(QStringLiteral("v12"), OpenRule::Guarded, [] { return new VALL2; });
    Dispatcher::Register(QStringLiteral("v14"), OpenRule::Guarded, [] { return new cancella; });
    Dispatcher::Register(QStringLiteral("v15"), OpenRule::Guarded, [] { return new DUPLICA; });
    Dispatcher::Register(QStringLiteral("v16"), OpenRule::Guarded, [] { return new BACK1; });
    Dispatcher::Register(QStringLiteral("v17"), OpenRule::Guarded, [] { return new BACK2; });
}
