/*
 * Converts lire amounts to euro and decides whether a registered document's image should be
 * captured. Both jobs work on shared run state: the conversion reads the rate there, and the
 * capture leaves its decision in ImageCaptureRequested. The window is reached only through an
 * installed opener, so this code doesn't depend on it.
 */
#include "common/SharedRoutines.h"
#include "common/Messages.h"
#include "common/RunState.h"

#include <cmath>

namespace {
// The function-local static is built on first use, so an opener can be installed even during
// static initialisation.
std::function<void(const DocumentImageRequest&)>& ImageWindowOpener()
{
    static std::function<void(const DocumentImageRequest&)> opener;
    return opener;
}
}

double ConvertLireToEuro(double& amount)
{
    // The replacement rate stays in the shared state after the call.
    if (LireEuroRate == 0)
        LireEuroRate = 1;
    const bool negative = amount < 0;
    const double lire = std::fabs(amount);
    // Thousandths of a euro, cut; the tiny allowance absorbs the binary error
    // of an exact quotient.
    const double thousandths = std::floor(lire / LireEuroRate * 1000.0 + 1e-7);
    // At a rate of 1, 2.345 gives 2345 thousandths, then 234 cents, and the remainder 5 lifts it
    // to 2.35; 2.3449 is cut to 2344 and stays 2.34.
    double cents = std::floor(thousandths / 10.0);
    if (std::fmod(thousandths, 10.0) >= 5)
        cents += 1;
    double euro = cents / 100.0;
    // The zero test avoids a negative zero, as when -0.004 rounds to nothing.
    if (negative && euro != 0)
        euro = -euro;
    amount = euro;
    return euro;
}

void AcquireDocumentImage(int imageRegister, double documentNumber)
{
    ImageCaptureRequested = 0;
    int always = 0, asking = 0;
    if (imageRegister == 1) {
        always = (DocumentImageCapture == 1 || DocumentImageCapture == 3);
        asking = (DocumentImageCapture == 11 || DocumentImageCapture == 13);
    } else if (imageRegister == 2) {
        always = (DocumentImageCapture == 2 || DocumentImageCapture == 3);
        asking = (DocumentImageCapture == 12 || DocumentImageCapture == 13);
    }
    if (always)
        ImageCaptureRequested = 1;
    if (asking) {
        ImageCaptureRequested = 1;
        if (ShowMessage(QStringLiteral("Registrare l'immagine del documento?"), MsgQuestionYesNo, QString()) != MsgYes)
            ImageCaptureRequested = 0;
    }
    // Without an opener the request stays at 1 and no window is shown.
    if (ImageCaptureRequested == 1 && ImageWindowOpener())
        ImageWindowOpener()(DocumentImageRequest{imageRegister, documentNumber});
}

void SetImageCaptureWindowOpener(std::function<void(const DocumentImageRequest&)> opener)
{
    ImageWindowOpener() = std::move(opener);
}
