// Registers the follow-up, look-up, view and reprint windows of the
// documents with the menu dispatcher.
#include "documents/DocumentReprintWindow.h"
#include "documents/FollowUpWindow.h"
#include "documents/DocumentViewWindows.h"
#include "common/HandOffValues.h"
#include "shell/Dispatcher.h"

void RegisterDocumentLookupWindows()
{
    using Dispatcher::OpenRule;
    Dispatcher::Register(QStringLiteral("q2"), OpenRule::Modeless, [] { return new PREDOC; });
    Dispatcher::Register(QStringLiteral("q3"), OpenRule::Modeless, [] { return new VISDOC; });
    Dispatcher::Register(QStringLiteral("q5"), OpenRule::Modeless, [] { return new RISTDOC; });
    // The view: its window, and the key the customer and supplier cards open
    // it by, with the document to show, which clears, reads and shows it.
    Dispatcher::Register(QLatin1String(kDocumentViewWindowKey), OpenRule::Modeless, [] { return &VISDOC1::Loaded(); });
    Dispatcher::RegisterValueAction<DocumentViewRequest>(QLatin1String(kDocumentViewKey), [](const DocumentViewRequest& request) {
        azzeravisdoc1();
        visualvisdoc1(request.documentKey);
        if (VISDOC1::Existing()) ShowDocumentView();
    });
}
