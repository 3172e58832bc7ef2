// The menu keys of the intra-EU and reverse-charge purchase, the takings and
// the amounts outside VAT, and the keys by which the registration selector
// opens their revisions.
#include "entries/IntraEuWindow.h"
#include "entries/NonVatWindows.h"
#include "entries/TakingsWindows.h"
#include "shell/Dispatcher.h"

void RegisterTakingsAndNonVatWindows()
{
    using Dispatcher::OpenRule;
    Dispatcher::Register(QStringLiteral("b3y"), OpenRule::Modeless, [] { return MCINTRA::IntraEu(); });
    Dispatcher::Register(QStringLiteral("b3x"), OpenRule::Modeless, [] { return MCINTRA::ReverseCharge(); });
    Dispatcher::Register(QStringLiteral("b5"), OpenRule::Modeless, [] { return new mcco; });
    Dispatcher::Register(QStringLiteral("b8"), OpenRule::Modeless, [] { return new mcyy; });
    Dispatcher::Register(QStringLiteral("mcco2"), OpenRule::Modal, [] { return new mcco2; });
    Dispatcher::Register(QStringLiteral("mcyy2"), OpenRule::Modal, [] { return new mcyy2; });
    for (const char* key : {"mcco2", "mcyy2"})
        Dispatcher::RegisterValueReceiver<RevisionRequest, RevisionWindow>(QLatin1String(key),
                                                                           &RevisionWindow::reviseRegistration);
}
