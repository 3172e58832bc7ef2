// Registers the windows of the VAT table, the VAT situation and the sheet
// numbering with the menu dispatcher.
#include "shell/Dispatcher.h"
#include "vat/SheetNumberingWindow.h"
#include "vat/VatCodeTableWindows.h"
#include "vat/VatSituationWindow.h"

void RegisterVatTableWindows()
{
    using Dispatcher::OpenRule;
    Dispatcher::Register(QStringLiteral("e1"), OpenRule::Guarded, [] { return new rtiva; });
    Dispatcher::Register(QStringLiteral("e2"), OpenRule::Modeless, [] { return new vistiva; });
    Dispatcher::Register(QStringLiteral("e8"), OpenRule::Modeless, [] { return new VIVA; });
    Dispatcher::Register(QStringLiteral("v4"), OpenRule::Modeless, [] { return new NUMERAZ; });
}
