/*
 * Binds the codes sc1 to sc4 and sc10 to factories that build a new window at each call. ANNBENE
 * alone is registered as Guarded; the others are Modeless.
 */
#include "assets/AssetEntryWindows.h"
#include "assets/AssetOtherWindows.h"
#include "shell/Dispatcher.h"

void RegisterAssetWindows()
{
    using Rule = Dispatcher::OpenRule;
    Dispatcher::Register(QStringLiteral("sc1"), Rule::Modeless, [] { return new REGBENE; });
    Dispatcher::Register(QStringLiteral("sc2"), Rule::Modeless, [] { return new VARBENE; });
    Dispatcher::Register(QStringLiteral("sc3"), Rule::Modeless, [] { return new VISBENE; });
    Dispatcher::Register(QStringLiteral("sc4"), Rule::Guarded, [] { return new ANNBENE; });
    Dispatcher::Register(QStringLiteral("sc10"), Rule::Modeless, [] { return new PIANOBENE; });
}
