#pragma once
// Small shared routines serving single features of other parts of the program.
#include "common/HandOffValues.h"

#include <functional>

// Lire to euro, half up to the cent as decided on the third decimal. The
// argument holds the result afterwards. A rate of 0 is taken as 1.
double ConvertLireToEuro(double& amount);

// After a registration or a print: decides from DocumentImageCapture and
// `imageRegister` (1 purchase side, 2 sales side) whether the image of
// document `documentNumber` is to be captured (asking "Registrare l'immagine
// del documento?" for 11, 12, 13), sets ImageCaptureRequested and, when it is
// 1, opens the image acquisition window through the opener installed below,
// handing it the register and the number.
void AcquireDocumentImage(int imageRegister, double documentNumber);

// The image acquisition window (SCANN) registers how it is shown modally.
void SetImageCaptureWindowOpener(std::function<void(const DocumentImageRequest&)> opener);
