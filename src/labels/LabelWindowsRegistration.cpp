// Registers the label window with the menu dispatcher.
#include "labels/LabelWindow.h"
#include "shell/Dispatcher.h"

void RegisterLabelWindows()
{
    Dispatcher::Register(QStringLiteral("v3a"), Dispatcher::OpenRule::Modeless, [] { return new ETIC; });
}
