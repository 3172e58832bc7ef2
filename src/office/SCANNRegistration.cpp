#include "common/HandOffValues.h"
#include "common/SharedRoutines.h"
#include "office/SCANN.h"
#include "office/SCANN1.h"
#include "shell/Dispatcher.h"

// The document image windows: the capture "v12a" (modal) and the viewer
// "v12b". Both take the document's side and number from the windows that
// open them for a document: the capture from AcquireDocumentImage after a
// registration or a print, the viewer from the document view.
void RegisterDocumentImageWindows()
{
    using Dispatcher::OpenRule;
    Dispatcher::Register(QStringLiteral("v12a"), OpenRule::Modal, [] { return new SCANN; });
    Dispatcher::RegisterValueReceiver<DocumentImageRequest, SCANN>(QStringLiteral("v12a"), &SCANN::takeRequest);
    Dispatcher::Register(QStringLiteral("v12b"), OpenRule::Modeless, [] { return new SCANN1; });
    Dispatcher::RegisterValueReceiver<DocumentImageRequest, SCANN1>(QStringLiteral("v12b"), &SCANN1::takeRequest);
    SetImageCaptureWindowOpener([](const DocumentImageRequest& request) {
        Dispatcher::OpenWithValue(QStringLiteral("v12a"), request);
    });
}
