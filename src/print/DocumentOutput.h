#pragma once
// What becomes of a composed document: the decision that every document
// printer applies around its composition.

struct DocumentOutputDecision {
    enum After { Nothing, ShowPrintWindow, ChoosePrinter };
    bool previewSwitch = false;  // on: held on the surface; off: printed when it ends
    After after = Nothing;
};

// choosePrinterParameter: the parameter "Imposta stampante nell'emissione
// documenti"; previewFlag: the caller asked for a preview; pdfMode: the
// document is composed for conversion to a PDF file. A document composed for
// PDF is only composed: it is never shown nor sent to a printer, whatever
// the other two inputs say.
DocumentOutputDecision DecideDocumentOutput(bool choosePrinterParameter, bool previewFlag, bool pdfMode);
