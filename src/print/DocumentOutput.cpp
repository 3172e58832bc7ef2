/*
 * Turns three inputs into a preview switch and a follow-up step; PDF mode is tested first, and a
 * preview request outranks the choice of printer.
 */
#include "print/DocumentOutput.h"

DocumentOutputDecision DecideDocumentOutput(bool choosePrinterParameter, bool previewFlag, bool pdfMode)
{
    DocumentOutputDecision d;
    if (pdfMode) {
        d.previewSwitch = true;
        d.after = DocumentOutputDecision::Nothing;
        return d;
    }
    d.previewSwitch = choosePrinterParameter || previewFlag;
    if (previewFlag)
        d.after = DocumentOutputDecision::ShowPrintWindow;
    else if (choosePrinterParameter)
        d.after = DocumentOutputDecision::ChoosePrinter;
    return d;
}
