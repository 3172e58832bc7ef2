/*
 * Builds the page viewer and runs it from its fields: folder, side and number give a base file
 * name, the files found under it give the page count, and the page spinner chooses which file is
 * read into the view. The OK button and a handed-over request both end in LoadDocumentImage, which
 * sets the spinner's range and shows page 1; later spinner moves go through ShowImagePage. m_ready
 * holds back the spinner's signals until a lookup has found pages. m_kept is the picture as read
 * from its file, apart from the view, so turning the view does not change what is printed.
 */
#include "office/SCANN1.h"

#include "archive/ParameterRecord.h"
#include "common/DirectoryPicker.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"
#include "common/WindowKit.h"
#include "common/WindowSupport.h"
#include "office/DocumentImageFiles.h"
#include "office/DocumentImageView.h"
#include "office/SCANN.h"
#include "print/PageModel.h"
#include "print/PrintHooks.h"
#include "shell/Parameters.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

namespace scann1_window {
namespace {

const char* const kNoFolder = "Non è stato indicato il percorso";
const char* const kNoInvoiceNumber = "Non è stato inserito il numero della fattura";
const char* const kNoProtocolNumber = "Non è stato inserito il numero del protocollo";
const char* const kNotStored = "Il file non risulta registrato. Verificare il percorso.";
const char* const kReadError = "Impossibile leggere il file";
const char* const kNumberRefused = "Il numero si scrive con le sole cifre: \"%1\" non è accettato.";
const char* const kNumberFull = "Il numero ha al massimo 5 cifre: \"%1\" non è accettato.";

// The corner of the printed page: 50 twips from the sheet's left and top.
constexpr double kPrintCornerMm = 50.0 / 1440.0 * 25.4;

void Warn(const char* text)
{
    // The message constants hold accented letters, which is why the text is decoded as UTF-8
    // below.
    Beep();
    ShowMessage(QString::fromUtf8(text), MsgWarning, QString());
}

QPushButton* NewViewerButton(QWidget* owner, const char* name, const QString& text)
{
    auto* button = new QPushButton(text, owner);
    button->setObjectName(QLatin1String(name));
    return button;
}

// The size of a page picture on paper, in mm: its own resolution when the
// file gives one, else 96 pixels per inch; never past the sheet.
QSizeF PrintedSizeMm(const QImage& image, double widthMm, double heightMm)
{
    // Each axis uses its own resolution, so pictures with unequal densities keep their
    // proportions. At 11811 dots per metre (300 dpi), 2480 pixels give 2480 / 11811 * 1000 = 210
    // mm.
    const double dpmX = image.dotsPerMeterX() > 0 ? image.dotsPerMeterX() : 96 / 0.0254;
    const double dpmY = image.dotsPerMeterY() > 0 ? image.dotsPerMeterY() : 96 / 0.0254;
    QSizeF size(image.width() / dpmX * 1000.0, image.height() / dpmY * 1000.0);
    // The corner offset, about 0.88 mm, is taken off on both sides, so a sheet 210 mm wide leaves
    // about 208.2 mm. A picture larger than this room in either direction is shrunk in proportion;
    // a smaller one keeps its size.
    const QSizeF room(widthMm - 2 * kPrintCornerMm, heightMm - 2 * kPrintCornerMm);
    if (size.width() > room.width() || size.height() > room.height())
        size.scale(room, Qt::KeepAspectRatio);
    return size;
}

}  // namespace
}  // namespace scann1_window


SCANN1::SCANN1(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("SCANN1"));
    setWindowTitle(QStringLiteral("Immagine"));
    setPlacement(WindowTop::Twips(1).AtLeft(1));

    m_folder = new QLineEdit(this);
    m_folder->setObjectName(QStringLiteral("Text1"));
    m_zoom = new QSpinBox(this);
    m_zoom->setObjectName(QStringLiteral("CSSpin1"));
    // The range must come before the value: a spin box starts with a maximum of 99 and would cut
    // 100 down to it.
    m_zoom->setRange(DocumentImageView::kMinZoom, DocumentImageView::kMaxZoom);
    m_zoom->setSingleStep(10);
    m_zoom->setValue(100);
    m_page = new QSpinBox(this);
    m_page->setObjectName(QStringLiteral("Spin2"));
    // One page until a lookup finds more; LoadDocumentImage raises the maximum.
    m_page->setRange(1, 1);
    m_counter = new QLabel(QStringLiteral("1/1"), this);
    m_counter->setObjectName(QStringLiteral("Label1"));
    m_view = new DocumentImageView(this);
    m_view->setObjectName(QStringLiteral("ImageView"));
    m_view->setFocusPolicy(Qt::NoFocus);
    m_cancel = scann1_window::NewViewerButton(this, "Command1", QStringLiteral("&Annulla"));
    m_ok = scann1_window::NewViewerButton(this, "Command2", QStringLiteral("OK"));
    m_browse = scann1_window::NewViewerButton(this, "command11", QStringLiteral("Sfoglia"));
    m_rotate = scann1_window::NewViewerButton(this, "Command9", QStringLiteral("Ruota"));
    m_print = scann1_window::NewViewerButton(this, "Command4", QStringLiteral("S&tampa"));
    m_open = scann1_window::NewViewerButton(this, "Command3", QStringLiteral("Ap&ri"));
    m_purchase = new QRadioButton(QStringLiteral("Acquisto"), this);
    m_purchase->setObjectName(QStringLiteral("Option1"));
    m_sale = new QRadioButton(QStringLiteral("Vendita"), this);
    m_sale->setObjectName(QStringLiteral("Option2"));
    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("text3"));
    // Up to five digits may be typed. The empty field is allowed too, and lookUp deals with it
    // when the number counts as 0.
    m_number->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), m_number));
    SetNumericField(m_number);
    SetRefusedCharacterMessage(m_number, QString::fromUtf8(scann1_window::kNumberRefused),
                               QString::fromUtf8(scann1_window::kNumberFull));
    m_digit = new QLineEdit(QStringLiteral("0"), this);
    m_digit->setObjectName(QStringLiteral("text2"));
    m_digit->hide();
    m_ok->setDefault(true);

    // Layout: the lookup and the commands on the left, the page on the right.
    auto* left = new QVBoxLayout;
    auto* folderLabel = new QLabel(QStringLiteral("Percorso"), this);
    folderLabel->setBuddy(m_folder);
    left->addWidget(folderLabel);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(m_browse);
    left->addLayout(folderRow);
    auto* side = new QHBoxLayout;
    side->addWidget(m_purchase);
    side->addWidget(m_sale);
    side->addStretch();
    left->addLayout(side);
    auto* grid = new QGridLayout;
    auto* numberLabel = new QLabel(QStringLiteral("Numero:"), this);
    numberLabel->setBuddy(m_number);
    grid->addWidget(numberLabel, 0, 0);
    grid->addWidget(m_number, 0, 1);
    auto* pageLabel = new QLabel(QStringLiteral("Pagina"), this);
    pageLabel->setBuddy(m_page);
    grid->addWidget(pageLabel, 1, 0);
    auto* pageRow = new QHBoxLayout;
    pageRow->addWidget(m_page);
    pageRow->addWidget(m_counter);
    grid->addLayout(pageRow, 1, 1);
    auto* zoomLabel = new QLabel(QStringLiteral("Zoom"), this);
    zoomLabel->setBuddy(m_zoom);
    grid->addWidget(zoomLabel, 2, 0);
    grid->addWidget(m_zoom, 2, 1);
    left->addLayout(grid);
    left->addWidget(m_ok);
    left->addStretch();
    for (QPushButton* b : {m_open, m_rotate, m_print, m_cancel})
        left->addWidget(b);
    auto* leftBox = new QWidget(this);
    leftBox->setLayout(left);
    leftBox->setFixedWidth(260);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(leftBox);
    layout->addWidget(m_view, 1);
    resize(980, 590);
    setCancelButton(m_cancel);

    // The spin boxes already have their starting values when they are connected, so building the
    // window runs neither zoomChanged nor ShowImagePage.
    connect(m_cancel, &QPushButton::clicked, this, &QWidget::close);
    connect(m_ok, &QPushButton::clicked, this, &SCANN1::lookUp);
    connect(m_browse, &QPushButton::clicked, this, &SCANN1::browseFolder);
    connect(m_rotate, &QPushButton::clicked, this, &SCANN1::rotate);
    connect(m_print, &QPushButton::clicked, this, &SCANN1::printPage);
    connect(m_open, &QPushButton::clicked, this, &SCANN1::openFile);
    connect(m_zoom, qOverload<int>(&QSpinBox::valueChanged), this, &SCANN1::zoomChanged);
    connect(m_page, qOverload<int>(&QSpinBox::valueChanged), this, &SCANN1::ShowImagePage);

    // Opening: the folder of the parameters; a request left by a capture is
    // over once the viewer opens.
    m_folder->setText(DocumentImageFolderSetting());
    // One side has to be chosen from the start: lookUp tests the number separately for each side,
    // and baseName takes the sale button alone as its sign of the side.
    m_purchase->setChecked(true);
    ImageCaptureRequested = 0;
}

// A side other than 1 or 2 leaves the buttons as they are. The lookup goes directly to
// LoadDocumentImage, without the folder and number checks that lookUp makes for the operator.
void SCANN1::takeRequest(const DocumentImageRequest& request)
{
    ImageCaptureRequested = 0;
    if (request.imageRegister == 1)
        m_purchase->setChecked(true);
    else if (request.imageRegister == 2)
        m_sale->setChecked(true);
    // The cast to a whole number keeps a fraction or an exponent out of the field, which is meant
    // for digits alone.
    m_number->setText(QString::number(qint64(request.documentNumber)));
    LoadDocumentImage();
}

// The part of the file name shared by the pages of one document, without page number and
// extension. It is built from the fields at each call, so it follows what they hold at that
// moment.
QString SCANN1::baseName() const
{
    return DocumentImageBaseName(m_folder->text(), WorkingYear, CompanyCode, m_sale->isChecked(),
                                 Val(m_number->text()));
}

// Stops at the first check that fails, so the operator sees one message at a time. The zero test
// is made per side because the number is called an invoice number for a sale and a protocol number
// for a purchase.
void SCANN1::lookUp()
{
    const double number = Val(m_number->text());
    if (m_folder->text().isEmpty())
        return scann1_window::Warn(scann1_window::kNoFolder);
    if (m_sale->isChecked() && number == 0)
        return scann1_window::Warn(scann1_window::kNoInvoiceNumber);
    if (m_purchase->isChecked() && number == 0)
        return scann1_window::Warn(scann1_window::kNoProtocolNumber);
    LoadDocumentImage();
}

void SCANN1::LoadDocumentImage()
{
    const double format = Parameters().DocumentImageFormat;
    // The format gives the extension of the files to look for, so without a valid one there is
    // nothing to search. The view is emptied first, so that no earlier page stays on screen behind
    // the message.
    if (!IsDocumentImageFormat(format)) {
        m_view->clear();
        Beep();
        ShowMessage(DocumentImageFormatMessage(), MsgWarning, QString());
        return;
    }
    QString first;
    {
        // The block limits the wait cursor to the search; it ends before any message is shown or
        // the first page is read.
        WaitCursor wait;
        m_view->clear();
        const DocumentImagePages pages = FindDocumentImagePages(baseName(), DocumentImageExtension(format));
        if (pages.count > 0) {
            // Changing the spinner emits valueChanged, and ShowImagePage would then read pages
            // halfway through the setup. With the spinner on 4 and a new document of 2 pages,
            // setMaximum moves it to 2 and setValue to 1: two signals, both ignored while m_ready
            // is false. If it already stands on 1 there may be no signal at all, so the counter is
            // written here and page 1 is shown explicitly below.
            m_ready = false;
            m_pageCount = pages.count;
            m_page->setMaximum(m_pageCount);
            m_page->setValue(1);
            m_counter->setText(QStringLiteral("1/") + QString::number(m_pageCount));
            m_ready = true;
            first = pages.firstFile;
        }
    }
    if (first.isEmpty())
        return scann1_window::Warn(scann1_window::kNotStored);
    showFile(first);
}

// Reads one file into the view and into m_kept together, so that printing matches the page on
// screen. A file that cannot be read gives a warning and changes neither of them.
bool SCANN1::showFile(const QString& path)
{
    QImage image;
    {
        WaitCursor wait;
        image = ReadDocumentImage(path);
    }
    if (image.isNull()) {
        scann1_window::Warn(scann1_window::kReadError);
        return false;
    }
    m_view->setImage(image);
    m_kept = image;
    return true;
}

void SCANN1::ShowImagePage()
{
    if (!m_ready)
        return;
    // The page number follows the base name directly, without padding: page 3 is the base name,
    // then "3", then the extension.
    const QString path = baseName() + QString::number(m_page->value()) +
                         DocumentImageExtension(Parameters().DocumentImageFormat);
    m_counter->setText(QString::number(m_page->value()) + QLatin1Char('/') + QString::number(m_page->maximum()));
    showFile(path);
}

void SCANN1::openFile()
{
    const double format = Parameters().DocumentImageFormat;
    QString filter = QStringLiteral("*.* (*)");
    // With a valid format its own pattern comes first in the list and the catch-all second; the
    // two semicolons separate the entries. An extension ".tif" gives "*.tif (*.tif);;*.* (*)".
    if (IsDocumentImageFormat(format)) {
        const QString pattern = QLatin1Char('*') + DocumentImageExtension(format);
        filter = pattern + QStringLiteral(" (") + pattern + QStringLiteral(");;") + filter;
    }
    const QString path = ChooseDocumentImageFile(this, m_folder->text(), filter);
    if (path.isEmpty())
        return;
    QImage image;
    {
        WaitCursor wait;
        image = ReadDocumentImage(path);
    }
    if (image.isNull())
        return;
    // The file also becomes the picture to print. Spinner and counter are not touched: they still
    // belong to the document looked up, and after a successful lookup the next spinner move brings
    // its pages back.
    m_view->setImage(image);
    m_kept = image;
}

void SCANN1::printPage()
{
    // Both are tested because LoadDocumentImage clears the view but not m_kept: after a lookup
    // that found nothing, m_kept can still hold an earlier page, which must not be printed.
    if (!m_view->hasImage() || m_kept.isNull())
        return;
    PageDocument doc;
    Page page;
    const QSizeF size = scann1_window::PrintedSizeMm(m_kept, page.widthMm, page.heightMm);
    PagePictureItem picture;
    // The same offset was used in PrintedSizeMm to work out the room, so position and size
    // together stay within the sheet.
    picture.x = scann1_window::kPrintCornerMm;
    picture.y = scann1_window::kPrintCornerMm;
    picture.width = size.width();
    picture.height = size.height();
    picture.image = m_kept;
    page.items.push_back(picture);
    doc.pages.push_back(std::move(page));
    doc.title = windowTitle();
    SendToPrinter(doc, nullptr);
}

void SCANN1::rotate()
{
    m_view->rotate();
}

void SCANN1::zoomChanged(int value)
{
    // When the view refuses the value, the spinner goes back to the zoom in force. That may call
    // this method once more, but the chain ends there: setting a spin box to the value it already
    // has emits no signal.
    if (!m_view->setZoom(value))
        m_zoom->setValue(m_view->zoom());
}

void SCANN1::browseFolder()
{
    m_folder->setText(ChooseFolder());
}
