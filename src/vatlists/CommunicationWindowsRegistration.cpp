// Registers the invoice communication window with the menu dispatcher.
#include "shell/Dispatcher.h"
#include "vatlists/CommunicationWindow.h"

void RegisterCommunicationWindows()
{
    Dispatcher::Register(QStringLiteral("e12"), Dispatcher::OpenRule::Modeless, [] { return new ELENCO; });
}
