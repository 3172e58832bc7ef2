// Registers the windows of the payment conditions and the due dates with the
// menu dispatcher.
#include "duedates/DueDateChangeWindow.h"
#include "duedates/DueDatePrintWindow.h"
#include "duedates/DueDateViewWindow.h"
#include "duedates/ManualDueDateWindow.h"
#include "duedates/PaymentWindow.h"
#include "duedates/ReminderLetterWindow.h"
#include "duedates/PaymentConditionsWindow.h"
#include "shell/Dispatcher.h"

// Each entry ties a key to an opening rule and to a lambda that creates the window, so no window
// is built while registering. REGSCA2 is the one modal entry; the others are modeless.
void RegisterDueDateWindows()
{
    using Dispatcher::OpenRule;
    Dispatcher::Register(QStringLiteral("v3"), OpenRule::Modeless, [] { return new REGPAG; });
    Dispatcher::Register(QStringLiteral("f1"), OpenRule::Modeless, [] { return new REGSCA; });
    // The residual of a payment, handed by the payment window.
    Dispatcher::Register(QStringLiteral("REGSCA2"), OpenRule::Modal, [] { return new REGSCA2; });
    // Uses the same key as the registration above and names the value type, ResidualDueDate, that
    // ShowResidual takes; a change to the key or to that parameter has to be made in both places.
    Dispatcher::RegisterValueReceiver<ResidualDueDate, REGSCA2>(QStringLiteral("REGSCA2"), &REGSCA2::ShowResidual);
    Dispatcher::Register(QStringLiteral("f2"), OpenRule::Modeless, [] { return new VARSCA; });
    Dispatcher::Register(QStringLiteral("f3"), OpenRule::Modeless, [] { return new VISSCA; });
    Dispatcher::Register(QStringLiteral("f4"), OpenRule::Modeless, [] { return new STSCAD; });
    Dispatcher::Register(QStringLiteral("f5"), OpenRule::Modeless, [] { return new REGPF; });
    Dispatcher::Register(QStringLiteral("g5"), OpenRule::Modeless, [] { return new SOLL; });
}
