// Registers the yearly depreciation, disposal and report windows of the
// fixed assets with the menu dispatcher.
#include "assets/AssetDisposalWindow.h"
#include "assets/AssetPrintWindows.h"
#include "assets/YearlyDepreciationWindow.h"
#include "shell/Dispatcher.h"

// Registration only stores the factories: a window is built when its lambda runs, a new one at
// each call. All six are Modeless. The code sc10 is skipped here because RegisterAssetWindows
// binds it to PIANOBENE, so the two functions use separate codes.
void RegisterAssetYearAndPrintWindows()
{
    using Dispatcher::OpenRule;
    Dispatcher::Register(QStringLiteral("sc5"), OpenRule::Modeless, [] { return new STABENE; });
    Dispatcher::Register(QStringLiteral("sc6"), OpenRule::Modeless, [] { return new AMMBENE; });
    Dispatcher::Register(QStringLiteral("sc7"), OpenRule::Modeless, [] { return new ANNAMM; });
    Dispatcher::Register(QStringLiteral("sc8"), OpenRule::Modeless, [] { return new RIEPBENE; });
    Dispatcher::Register(QStringLiteral("sc9"), OpenRule::Modeless, [] { return new ELENBENE; });
    Dispatcher::Register(QStringLiteral("sc11"), OpenRule::Modeless, [] { return new DIMISBENE; });
}
