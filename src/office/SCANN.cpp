/*
 * Takes document pages from a scanner, or from a file when no scanner is listed, and stores each
 * as an image file in a chosen folder. The constructor lists the scanners and presets the fields,
 * and takeRequest may then fill in number and side. AcquireFromTwain or acquireFromFile puts an
 * image in m_view, and SaveScannedPage checks the fields, writes the image and steps m_page
 * towards the chosen total. After the last page m_requested decides whether the window closes or
 * starts again at page 1. m_scanning bars a close or a second scan while one runs.
 */
#include "office/SCANN.h"

#include "archive/ParameterRecord.h"
#include "common/DirectoryPicker.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"
#include "common/WindowKit.h"
#include "common/WindowSupport.h"
#include "office/DocumentImageFiles.h"
#include "office/DocumentImageView.h"
#include "shell/Parameters.h"
#include "shell/Startup.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

namespace scann_window {
namespace {

// The literals hold UTF-8, so their users go through QString::fromUtf8; read as Latin-1 the
// accented letters would come out wrong.
const char* const kNoSource = "Non è stato trovato un device Twain";
const char* const kFromFileQuestion = "Acquisire l'immagine da un file?";
const char* const kAcquireError = "Si è verificato un errore nell'acquisizione dell'immagine";
const char* const kNoImage = "Non esiste l'immagine da registrare";
const char* const kNoFolder = "Non è stato indicato il percorso";
const char* const kNoInvoiceNumber = "Non è stato inserito il numero della fattura";
const char* const kNoProtocolNumber = "Non è stato inserito il numero del protocollo";
const char* const kFolderMissing = "Il percorso non esiste";
const char* const kOverwrite = "Il file già esiste. Registrare lo stesso?";
const char* const kWriteError = "Si è verificato un errore nella scrittura del file";
const char* const kReadError = "Impossibile leggere il file";
const char* const kNumberRefused = "Il numero si scrive con le sole cifre: \"%1\" non è accettato.";
const char* const kNumberFull = "Il numero ha al massimo 5 cifre: \"%1\" non è accettato.";

void Refuse(const QString& text)
{
    Beep();
    ShowMessage(text, MsgWarning, QString());
}

void Refuse(const char* text)
{
    // The explicit QString picks the overload above; passing `text` on as it is would make this
    // one call itself.
    Refuse(QString::fromUtf8(text));
}

// Why no scanner is offered when the scanners could not be asked for at all
// (the acquisition program is missing or broken): the cause, not "none found".
QString ScannersUnavailable(const QString& error)
{
    return QStringLiteral("Gli scanner non sono disponibili: %1.").arg(error);
}

QPushButton* NewButton(QWidget* owner, const char* name, const QString& text)
{
    auto* button = new QPushButton(text, owner);
    button->setObjectName(QLatin1String(name));
    return button;
}


// What the window shows while the scanner works: the operator may cancel
// (the button, or Esc). Modal, so that nothing else is started meanwhile.
class ScanWaitDialog : public QDialog {
public:
    // Opened with show() and not exec(), as AcquireFromTwain goes on to run the scan while it is
    // visible. It stops nothing itself: the scan asks cancelled() through ScanWait.
    explicit ScanWaitDialog(QWidget* parent) : QDialog(parent)
    {
        setObjectName(QStringLiteral("ScanWaitDialog"));
        setWindowTitle(QStringLiteral("Acquisizione immagine"));
        setModal(true);
        auto* text = new QLabel(QStringLiteral("Acquisizione dell'immagine in corso..."), this);
        auto* cancel = new QPushButton(QStringLiteral("&Annulla"), this);
        cancel->setObjectName(QStringLiteral("ScanWaitCancel"));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(text);
        layout->addWidget(cancel, 0, Qt::AlignHCenter);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        // The button, Esc and the title bar's close box end in reject(), so one handler catches
        // them. The flag is not lowered again; each scan makes a new dialog.
        connect(this, &QDialog::rejected, this, [this] { m_cancelled = true; });
        WidenToCaption(this);
    }
    bool cancelled() const { return m_cancelled; }

private:
    bool m_cancelled = false;
};

}  // namespace
}  // namespace scann_window


QString DocumentImageFormatMessage()
{
    return QStringLiteral("Il formato delle immagini indicato nei parametri non è valido: "
                          "scegliere JPEG, BMP o TIF nei parametri di gestione.");
}

QString DocumentImageFolderSetting()
{
    return DocumentImageStartFolder(QString::fromStdString(Parameters().DocumentImageFolder), DataFolder,
                                    ProgramFolder());
}

SCANN::SCANN(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("SCANN"));
    setWindowTitle(QStringLiteral("Acquisizione immagine"));

    // Created in the window's order, which is also its tab order.
    m_sources = new QComboBox(this);
    m_sources->setObjectName(QStringLiteral("Combo1"));
    m_sources->setMinimumWidth(260);
    m_noScanner = new QLabel(QStringLiteral("Nessuno scanner trovato: con «Acquisisce» si può prendere "
                                            "l'immagine da un file."),
                             this);
    m_noScanner->setObjectName(QStringLiteral("LabelNoScanner"));
    m_noScanner->setWordWrap(true);
    m_totalPages = new QComboBox(this);
    m_totalPages->setObjectName(QStringLiteral("Combo2"));
    m_view = new DocumentImageView(this);
    m_view->setObjectName(QStringLiteral("ImageView"));
    m_view->setFocusPolicy(Qt::NoFocus);
    m_pageField = new QLineEdit(this);
    m_pageField->setObjectName(QStringLiteral("text50"));
    m_pageField->hide();
    m_folder = new QLineEdit(this);
    m_folder->setObjectName(QStringLiteral("Text1"));
    m_zoom = new QSpinBox(this);
    m_zoom->setObjectName(QStringLiteral("CSSpin1"));
    m_zoom->setRange(DocumentImageView::kMinZoom, DocumentImageView::kMaxZoom);
    m_zoom->setSingleStep(10);
    m_zoom->setValue(100);
    m_purchase = new QRadioButton(QStringLiteral("Acquisto"), this);
    m_purchase->setObjectName(QStringLiteral("Option1"));
    m_sale = new QRadioButton(QStringLiteral("Vendita"), this);
    m_sale->setObjectName(QStringLiteral("Option2"));
    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("text3"));
    // Accepts up to five digits, so at most 99999; the empty field passes too, and SaveScannedPage
    // is what asks for a number.
    m_number->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), m_number));
    SetNumericField(m_number);
    SetRefusedCharacterMessage(m_number, QString::fromUtf8(scann_window::kNumberRefused),
                               QString::fromUtf8(scann_window::kNumberFull));
    m_digit = new QLineEdit(QStringLiteral("0"), this);
    m_digit->setObjectName(QStringLiteral("text2"));
    m_digit->hide();
    m_cancel = scann_window::NewButton(this, "Command1", QStringLiteral("&Annulla"));
    m_rotate = scann_window::NewButton(this, "Command9", QStringLiteral("Ruota"));
    m_acquire = scann_window::NewButton(this, "Command13", QStringLiteral("Acq&uisisce"));
    m_register = scann_window::NewButton(this, "Command12", QStringLiteral("&Registra"));
    m_browse = scann_window::NewButton(this, "command11", QStringLiteral("Sfoglia"));
    m_pageLabel = new QLabel(QStringLiteral("Pagina 1"), this);
    m_pageLabel->setObjectName(QStringLiteral("Label4"));

    // Layout: the settings on the left, the page on the right.
    auto* left = new QVBoxLayout;
    auto* sourceLabel = new QLabel(QStringLiteral("Twain device"), this);
    sourceLabel->setBuddy(m_sources);
    left->addWidget(sourceLabel);
    left->addWidget(m_sources);
    left->addWidget(m_noScanner);
    auto* grid = new QGridLayout;
    auto* totalLabel = new QLabel(QStringLiteral("Numero pagine totali:"), this);
    totalLabel->setBuddy(m_totalPages);
    grid->addWidget(totalLabel, 0, 0);
    grid->addWidget(m_totalPages, 0, 1);
    auto* numberLabel = new QLabel(QStringLiteral("Numero:"), this);
    numberLabel->setBuddy(m_number);
    grid->addWidget(numberLabel, 1, 0);
    grid->addWidget(m_number, 1, 1);
    auto* zoomLabel = new QLabel(QStringLiteral("Zoom"), this);
    zoomLabel->setBuddy(m_zoom);
    grid->addWidget(zoomLabel, 2, 0);
    grid->addWidget(m_zoom, 2, 1);
    left->addLayout(grid);
    auto* side = new QHBoxLayout;
    side->addWidget(m_purchase);
    side->addWidget(m_sale);
    side->addStretch();
    left->addLayout(side);
    auto* folderLabel = new QLabel(QStringLiteral("Percorso"), this);
    folderLabel->setBuddy(m_folder);
    left->addWidget(folderLabel);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(m_browse);
    left->addLayout(folderRow);
    QFont pageFont = m_pageLabel->font();
    pageFont.setBold(true);
    m_pageLabel->setFont(pageFont);
    left->addWidget(m_pageLabel);
    left->addStretch();
    for (QPushButton* b : {m_acquire, m_rotate, m_register, m_cancel})
        left->addWidget(b);
    auto* leftBox = new QWidget(this);
    leftBox->setLayout(left);
    leftBox->setFixedWidth(300);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(leftBox);
    layout->addWidget(m_view, 1);
    resize(960, 600);
    setCancelButton(m_cancel);

    connect(m_cancel, &QPushButton::clicked, this, &QWidget::close);
    connect(m_rotate, &QPushButton::clicked, this, &SCANN::rotate);
    connect(m_acquire, &QPushButton::clicked, this, &SCANN::AcquireFromTwain);
    connect(m_register, &QPushButton::clicked, this, &SCANN::SaveScannedPage);
    connect(m_browse, &QPushButton::clicked, this, &SCANN::browseFolder);
    connect(m_zoom, qOverload<int>(&QSpinBox::valueChanged), this, &SCANN::zoomChanged);

    // Opening: the scanners, the page count, the folder; the side and the
    // number come with a requested capture (takeRequest).
    {
        // The window is not shown yet: the operator's input waits for the
        // listing, which has its own time limit.
        WaitCursor wait;
        ScanWait listing;
        listing.userInput = false;
        ScannerListing found = ListScanners(listing);
        m_devices = std::move(found.devices);
        // Kept because the scanners are listed only here: AcquireFromTwain later tells this cause
        // instead of saying that no device was found.
        m_listingError = found.error;
    }
    if (!m_listingError.isEmpty())
        m_noScanner->setText(scann_window::ScannersUnavailable(m_listingError) +
                             QStringLiteral(" Con «Acquisisce» si può prendere l'immagine da un file."));
    // Filled in the order of m_devices, so the index chosen in the box is also the index of the
    // device to scan with.
    for (const ScannerDevice& device : m_devices)
        m_sources->addItem(device.label);
    if (!m_devices.empty())
        m_sources->setCurrentIndex(0);
    m_noScanner->setVisible(m_devices.empty());
    for (int i = 1; i <= 99; ++i)
        m_totalPages->addItem(QString::number(i));
    m_totalPages->setCurrentIndex(0);
    setPage(1);
    m_folder->setText(DocumentImageFolderSetting());
    // The two buttons exclude each other as children of one parent, so from here on one of them is
    // checked and a save knows its side.
    m_purchase->setChecked(true);
}

// Meant to follow the constructor, whose defaults it replaces. A register other than 1 (purchase)
// or 2 (sale) leaves the side as it is. m_requested makes the window close after the last page
// instead of starting over.
void SCANN::takeRequest(const DocumentImageRequest& request)
{
    m_requested = true;
    m_number->setText(QString::number(qint64(request.documentNumber)));
    if (request.imageRegister == 1)
        m_purchase->setChecked(true);
    else if (request.imageRegister == 2)
        m_sale->setChecked(true);
}

void SCANN::closeEvent(QCloseEvent* event)
{
    // Not while a scan runs: the wait for the scanner is this window's.
    if (m_scanning) {
        // The window keeps answering events during ScanPage, so a close can arrive while
        // AcquireFromTwain is still running and using its members.
        event->ignore();
        return;
    }
    // The base class decides first; the request is dropped only if the event is still accepted
    // afterwards.
    WorkWindow::closeEvent(event);
    // A capture closed before its last page is over: the request ends with
    // the window, so that no later opening takes it up.
    if (event->isAccepted())
        ImageCaptureRequested = 0;
}

// Keeps m_page and the hidden field alike. The visible label is not touched: callers set it, or it
// already reads page 1.
void SCANN::setPage(int page)
{
    m_page = page;
    m_pageField->setText(QString::number(page));
}

// Without a listed scanner it tells why and offers a file instead. With one it scans on the chosen
// device; a failed scan leaves the image in the view as it was. After a scan, good or failed, the
// focus goes to the save button.
void SCANN::AcquireFromTwain()
{
    if (m_sources->currentText().isEmpty()) {
        if (m_listingError.isEmpty())
            scann_window::Refuse(scann_window::kNoSource);
        else
            scann_window::Refuse(scann_window::ScannersUnavailable(m_listingError));
        acquireFromFile();
        return;
    }
    const int index = m_sources->currentIndex();
    if (index < 0 || index >= int(m_devices.size()))
        return;
    if (m_scanning)
        return;
    QImage page;
    QString error;
    bool scanned = false;
    {
        // The scanner works in a helper process; the window waits for it,
        // within its time limit, answering the operator meanwhile.
        m_scanning = true;
        scann_window::ScanWaitDialog waiting(this);
        waiting.show();
        ScanWait wait;
        // The dialog lives on the stack of this block and outlasts the call to ScanPage, so the
        // callback may hold it by reference.
        wait.cancelled = [&waiting] { return waiting.cancelled(); };
        scanned = ScanPage(m_devices[size_t(index)].name, ScanSettings{}, page, error, wait);
        waiting.hide();
        m_scanning = false;
    }
    if (scanned)
        m_view->setImage(page);
    else
        ShowMessage(QString::fromUtf8(scann_window::kAcquireError), MsgWarning, QString());
    m_register->setFocus();
}

// Any answer but yes, a cancelled choice or an unreadable file leaves the view as it is.
void SCANN::acquireFromFile()
{
    if (ShowMessage(QString::fromUtf8(scann_window::kFromFileQuestion), MsgQuestionYesNo, QString()) != MsgYes)
        return;
    const QString path = ChooseDocumentImageFile(
        this, m_folder->text(),
        QStringLiteral("Immagini (*.jpg *.jpeg *.bmp *.tif *.tiff *.png *.gif);;Tutti i file (*)"));
    if (path.isEmpty())
        return;
    QImage page;
    {
        WaitCursor wait;
        page = ReadDocumentImage(path);
    }
    if (page.isNull()) {
        scann_window::Refuse(scann_window::kReadError);
        return;
    }
    m_view->setImage(page);
    m_register->setFocus();
}

// The checks run from the image to the format and stop at the first that fails, with the image and
// the fields untouched, so the operator can correct the entry and press the button again. Then the
// file is written, and the window moves on to the next page, begins a new document or closes.
void SCANN::SaveScannedPage()
{
    // An empty number field counts as 0 and is refused below, just like a typed 0.
    const double number = Val(m_number->text());
    if (!m_view->hasImage())
        return scann_window::Refuse(scann_window::kNoImage);
    if (m_folder->text().isEmpty())
        return scann_window::Refuse(scann_window::kNoFolder);
    if (m_sale->isChecked() && number == 0)
        return scann_window::Refuse(scann_window::kNoInvoiceNumber);
    if (m_purchase->isChecked() && number == 0)
        return scann_window::Refuse(scann_window::kNoProtocolNumber);
    // The folder can be typed by hand, so it is tested here; isDir also refuses the name of a
    // plain file.
    if (!QFileInfo(m_folder->text()).isDir())
        return scann_window::Refuse(scann_window::kFolderMissing);
    const double format = Parameters().DocumentImageFormat;
    if (!IsDocumentImageFormat(format)) {
        Beep();
        ShowMessage(DocumentImageFormatMessage(), MsgWarning, QString());
        return;
    }

    WaitCursor wait;
    const int total = int(Val(m_totalPages->currentText()));
    // Folder, year, company, side and number make the part shared by the pages of a document; the
    // page part, from total and current page, and the extension follow.
    const QString path = DocumentImageBaseName(m_folder->text(), WorkingYear, CompanyCode, m_sale->isChecked(), number) +
                         DocumentImagePagePart(total, m_page) + DocumentImageExtension(format);
    if (QFileInfo::exists(path)) {
        Beep();
        wait.release();
        if (ShowMessage(QString::fromUtf8(scann_window::kOverwrite), MsgConfirmDefaultNo, QString()) != MsgYes)
            return;
        wait.show();
    }
    QString error, savedOver;
    if (!WriteDocumentImage(m_view->image(), path, format, &error, &savedOver)) {
        wait.release();
        Beep();
        ShowMessage(QString::fromUtf8(scann_window::kWriteError) + QStringLiteral(":\n") + error, MsgWarning,
                    QString());
        // The image and the page number stay, so the same page can be saved again once the cause
        // is gone.
        return;
    }
    wait.release();
    // Saved, and saved over right after by another workstation: told so.
    if (!savedOver.isEmpty())
        ShowMessage(savedOver, MsgInformation, QString());
    // Emptied so that the next page needs an image of its own; pressing the button again would
    // otherwise store this one under the next page.
    m_view->clear();

    // With a total of 3, pages 1 and 2 go to the branch below that steps on, and page 3 ends the
    // request and closes the window.
    if (m_requested && m_page == total) {
        ImageCaptureRequested = 0;
        close();
        return;
    }
    // The document is complete: number and total go back to their start, while folder and side
    // stay for the next one.
    if (m_page == total) {
        setPage(1);
        m_pageLabel->setText(QStringLiteral("Pagina 1"));
        m_number->clear();
        m_totalPages->setCurrentIndex(0);
        m_number->setFocus();
    } else if (total > m_page) {
        // The page is stepped before the label is built from it; the number stays, as the next
        // page belongs to the same document.
        setPage(m_page + 1);
        m_pageLabel->setText(QStringLiteral("Pagina ") + QString::number(m_page));
        m_acquire->setFocus();
    }
}

void SCANN::rotate()
{
    m_view->rotate();
}

void SCANN::zoomChanged(int value)
{
    // If the view refuses the zoom, the box goes back to the one in use: with 100 shown and 110
    // refused it returns to 100. That setValue calls this method once more, now with the zoom the
    // view already has.
    if (!m_view->setZoom(value))
        m_zoom->setValue(m_view->zoom());
}

void SCANN::browseFolder()
{
    m_folder->setText(ChooseFolder());
}
