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
    // The view, which the customer and supplier cards open with the document
    // to show: it clears, reads and shows it, or closes when the document is
    // not there.
    Dispatcher::Register(QLatin1String(kDocumentViewKey), OpenRule::Modeless, [] { return &VISDOC1::Loaded(); });
    Dispatcher::RegisterValueReceiver<DocumentViewRequest, VISDOC1>(
        QLatin1String(kDocumentViewKey), [](VISDOC1& view, const DocumentViewRequest& request) {
            view.clearDocument();
            view.showDocument(request.documentKey);
        });
}
