#pragma once
// The points where printing meets the operator or the machine: sending a
// document to a printer, the printer choice, the save dialog of "Crea PDF"
// and the modal preview. Each has a default; tests (and any
// caller that must not block) put their own function in its place.
#include "print/PageModel.h"

#include <QString>
#include <functional>

class QPrinter;
class QWidget;
class ANTEP;

struct PrintHooks {
    // Sends a composed document to a printer; nullptr: the current printer.
    // Default: the system's default printer, or the printer choice when the
    // system has none (there the PDF writer is offered as a printer).
    std::function<bool(const PageDocument&, QPrinter*)> print;
    // The printer choice: true when the operator confirms; the printer is
    // then set up as chosen. Default: QPrintDialog.
    std::function<bool(QPrinter&, QWidget* parent)> choosePrinter;
    // The save dialog of "Crea PDF": the chosen file name, empty when the
    // operator cancels. Default: QFileDialog titled "Salva", filter "*.pdf".
    std::function<QString(QWidget* parent)> askPdfFileName;
    // Shows the print window modally; returns when the operator is done.
    // Default: the window's exec().
    std::function<void(ANTEP&)> runModal;
};

// The hooks of the run; members left empty use the default.
PrintHooks& PrintOutputHooks();

// The calls through the hooks.
bool SendToPrinter(const PageDocument& doc, QPrinter* printer);
bool SendToPrinterUncounted(const PageDocument& doc, QPrinter* printer);

// How many documents the run has delivered: sent to a printer that accepted
// them, or written as a PDF file. A caller that must know whether its
// document really left the program compares the count before and after.
int DeliveredDocumentCount();
void NoteDocumentDelivered();

// What became of the hand-offs to the print system. A document refused (the
// queue not accepting jobs, gone, the server down) or left without an answer
// within the bound has been told to the operator already; the counts let a
// caller that records a print tell the three cases apart (compare before and
// after, as with the delivered count).
enum class PrintHandOff {
    Delivered,  // the print system took the job, or the PDF file was written
    Refused,    // the print system refused it: told, not printed
    NoAnswer,   // the print system did not answer within the bound: told
    Cancelled,  // the operator cancelled the printer choice
};
int RefusedDocumentCount();
int UnansweredDocumentCount();
void NoteHandOff(PrintHandOff outcome);
bool ChoosePrinter(QPrinter& printer, QWidget* parent);
QString AskPdfFileName(QWidget* parent);
// Messages of the print engine go through the program's ShowMessage.
int PrintMessage(const QString& text, int style, const QString& title);

// The PDF writer counts as an installed printer, so a printer is always
// available to the program.
bool AnyPrinterInstalled();
