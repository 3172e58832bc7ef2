/*
 * Registers the electronic invoice windows with the dispatcher under their keys, each with a
 * factory and an open rule.
 */
#include "einvoice/FATTELETTR.h"
#include "einvoice/INVIOFATT.h"
#include "einvoice/POSTA1.h"
#include "shell/Dispatcher.h"

void RegisterEInvoiceWindows()
{
    using Dispatcher::OpenRule;
    Dispatcher::Register(QStringLiteral("q17y"), OpenRule::Modeless, [] { return new FATTELETTR; });
    // Uses the key of the FATTELETTR registration above: a set chosen elsewhere reaches that
    // window as a value and is loaded by its key.
    Dispatcher::RegisterValueReceiver<EInvoiceSetChoice, FATTELETTR>(
        QStringLiteral("q17y"), [](FATTELETTR& w, const EInvoiceSetChoice& choice) { w.LoadSavedSet(choice.key); });
    Dispatcher::Register(QStringLiteral("ELAPRI"), OpenRule::Modal, [] { return new ELAPRI; });
    Dispatcher::Register(QStringLiteral("q12x"), OpenRule::Modeless, [] { return new INVIOFATT; });
    Dispatcher::Register(QStringLiteral("v6x"), OpenRule::Modeless, [] { return new POSTA1; });
}
