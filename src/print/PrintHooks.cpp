#include "print/PrintHooks.h"

#include "print/PageRenderer.h"

#include "common/Messages.h"
#include "platform/OperatorWait.h"

#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

PrintHooks& PrintOutputHooks()
{
    static PrintHooks hooks;
    return hooks;
}

int PrintMessage(const QString& text, int style, const QString& title)
{
    return ShowMessage(text, style, title);
}

bool ChoosePrinter(QPrinter& printer, QWidget* parent)
{
    const HourglassLifted lifted;  // the dialog waits for the operator
    if (PrintOutputHooks().choosePrinter)
        return PrintOutputHooks().choosePrinter(printer, parent);
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

QString AskPdfFileName(QWidget* parent)
{
    const HourglassLifted lifted;  // the dialog waits for the operator
    if (PrintOutputHooks().askPdfFileName)
        return PrintOutputHooks().askPdfFileName(parent);
    QFileDialog dialog(parent, QStringLiteral("Salva"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("*.pdf"));
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    dialog.setOption(QFileDialog::ReadOnly, false);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

namespace {

bool PrintOrReport(const PageDocument& doc, QPrinter& printer)
{
    if (PrintDocumentOn(doc, printer))
        return true;
    PrintMessage(QStringLiteral("Impossibile stampare sulla stampante selezionata"), 48,
                 QStringLiteral("Errore"));
    return false;
}

}  // namespace

namespace {
int g_deliveredDocuments = 0;
int g_refusedDocuments = 0;
int g_unansweredDocuments = 0;
}  // namespace

int RefusedDocumentCount()
{
    return g_refusedDocuments;
}

int UnansweredDocumentCount()
{
    return g_unansweredDocuments;
}

void NoteHandOff(PrintHandOff outcome)
{
    switch (outcome) {
    case PrintHandOff::Delivered:
        ++g_deliveredDocuments;
        break;
    case PrintHandOff::Refused:
        ++g_refusedDocuments;
        break;
    case PrintHandOff::NoAnswer:
        ++g_unansweredDocuments;
        break;
    case PrintHandOff::Cancelled:
        break;
    }
}

int DeliveredDocumentCount()
{
    return g_deliveredDocuments;
}

void NoteDocumentDelivered()
{
    NoteHandOff(PrintHandOff::Delivered);
}

bool SendToPrinter(const PageDocument& doc, QPrinter* printer)
{
    const bool sent = SendToPrinterUncounted(doc, printer);
    if (sent)
        NoteDocumentDelivered();
    return sent;
}

bool SendToPrinterUncounted(const PageDocument& doc, QPrinter* printer)
{
    if (PrintOutputHooks().print)
        return PrintOutputHooks().print(doc, printer);
    if (printer)
        return PrintOrReport(doc, *printer);
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        QPrinter chosen(QPrinter::HighResolution);
        if (!ChoosePrinter(chosen, nullptr))
            return false;
        return PrintOrReport(doc, chosen);
    }
    QPrinter current(info, QPrinter::HighResolution);
    return PrintOrReport(doc, current);
}

bool AnyPrinterInstalled()
{
    return true;
}
