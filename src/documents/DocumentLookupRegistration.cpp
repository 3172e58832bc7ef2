// Registers the follow-up, look-up, view and reprint windows of the
// documents with the menu dispatcher.
#include "documents/DocumentReprintWindow.h"
#include "documents/FollowUpWindow.h"
#include "documents/DocumentViewWindows.h"
#include "shell/Dispatcher.h"

void RegisterDocumentLookupWindows()
{
    using Dispatcher::OpenRule;
    Dispatcher::Register(QStringLiteral("q2"), OpenRule::Modeless, [] { return new PREDOC; });
    Dispatcher::Register(QStringLiteral("q3"), OpenRule::Modeless, [] { return new VISDOC; });
    Dispatcher::Register(QStringLiteral("q5"), OpenRule::Modeless, [] { return new RISTDOC; });
    // The view: its window, and the key the customer and supplier cards open
    // it by (DocumentToView set), which clears, reads and shows it.
    Dispatcher::Register(QLatin1String(kDocumentViewWindowKey), OpenRule::Modeless, [] { return &VISDOC1::Loaded(); });
    Dispatcher::RegisterAction(QLatin1String(kDocumentViewKey), [] {
        azzeravisdoc1();
        visualvisdoc1();
        if (VISDOC1::Existing()) ShowDocumentView();
    });
}
