/*
 * Shows a print document on screen page by page, with zoom, and sends it to a printer or a PDF
 * file. The current window is kept in g_antep and made on the first call that needs it; callers
 * draw on its surface, and the surface's end callback runs documentEnded(), which goes back to
 * page 1. ShowModal() then hands the window to the operator. Printing, cancelling and closing all
 * end in Unload(), which clears g_antep, so the next caller gets a new window with a new surface.
 */
#include "print/ANTEP.h"

#include "print/PageRenderer.h"
#include "print/PrintFormat.h"
#include "print/PrintHooks.h"
#include "print/PrintSettings.h"
#include "common/RunState.h"
#include "common/StayAlive.h"
#include "common/VbFunctions.h"
#include "common/WindowSupport.h"
#include "platform/OperatorWait.h"
#include "platform/PrintSystem.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

// ---------------------------------------------------------------- ZSpinner

ZSpinner::ZSpinner(QWidget* parent) : QWidget(parent)
{
    up_ = new QToolButton(this);
    up_->setObjectName(QStringLiteral("up"));
    up_->setArrowType(Qt::UpArrow);
    down_ = new QToolButton(this);
    down_->setObjectName(QStringLiteral("down"));
    down_->setArrowType(Qt::DownArrow);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(up_);
    layout->addWidget(down_);
    // The click signal goes out before the limit is tested, so it is emitted even when the value
    // cannot move. The zoom and first/last spinners of ANTEP rely on the clicks alone and ignore
    // the value.
    connect(up_, &QToolButton::clicked, this, [this] {
        emit upClicked();
        if (value_ < max_)
            setValue(value_ + 1);
    });
    connect(down_, &QToolButton::clicked, this, [this] {
        emit downClicked();
        if (value_ > min_)
            setValue(value_ - 1);
    });
}

void ZSpinner::setRange(int minimum, int maximum)
{
    min_ = minimum;
    // The maximum is raised to the minimum if need be, because std::clamp() in setValue() requires
    // an ordered pair: setRange(1, 0) gives 1 to 1.
    max_ = std::max(minimum, maximum);
    if (value_ < min_)
        setValue(min_);
    else if (value_ > max_)
        setValue(max_);
}

void ZSpinner::setValue(int value)
{
    value = std::clamp(value, min_, max_);
    // No signal is sent for an unchanged value, so code that must act in that case too, such as
    // documentEnded(), shows the page itself.
    if (value == value_)
        return;
    value_ = value;
    emit valueChanged(value_);
}

// ------------------------------------------------------------- PreviewView

PreviewView::PreviewView(QWidget* parent) : QScrollArea(parent)
{
    label_ = new QLabel;
    label_->setAlignment(Qt::AlignCenter);
    // The scroll area takes ownership of the label, which is why it was made without a parent.
    setWidget(label_);
    // The label keeps the size refresh() gives it, so a page larger than the view gets scroll bars
    // instead of being squeezed.
    setWidgetResizable(false);
    setAlignment(Qt::AlignCenter);
    setBackgroundRole(QPalette::Dark);
}

void PreviewView::setDocument(const PageDocument* doc)
{
    // Only the pointer is kept, so the document must outlive its use here. Nothing is redrawn
    // until the next refresh().
    doc_ = doc;
    page_ = 1;
}

int PreviewView::setZoom(int percent)
{
    // The value is held to 10 to 400, so a request for 0 gives 10. Callers that display the zoom
    // must use the value kept, not the one they asked for.
    zoom_ = std::clamp(percent, 10, 400);
    refresh();
    return zoom_;
}

int PreviewView::pageCount() const
{
    return doc_ ? int(doc_->pages.size()) : 0;
}

void PreviewView::showPage(int page)
{
    // A page out of range is ignored and the current one stays.
    if (page < 1 || page > pageCount())
        return;
    page_ = page;
    refresh();
}

void PreviewView::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    // refresh() does nothing while the view is hidden, so a page or zoom chosen before showing is
    // first drawn here.
    refresh();
}

void PreviewView::refresh()
{
    if (!isVisible())
        return;
    if (!doc_ || page_ < 1 || page_ > pageCount()) {
        image_ = QImage();
        label_->clear();
        // Clearing the label does not shrink it, since the scroll area leaves its size alone;
        // without this the old page's scroll range would remain.
        label_->resize(1, 1);
        return;
    }
    // Zoom is applied by rendering at another resolution, not by scaling a picture. On a 96 dpi
    // screen at 80 percent this gives 76.8 dpi, so a page 8 inches wide takes about 614 pixels.
    const double dpi = logicalDpiX() * zoom_ / 100.0;
    image_ = RenderPageImage(*doc_, page_ - 1, dpi);
    label_->setPixmap(QPixmap::fromImage(image_));
    label_->resize(image_.size());
}

// ----------------------------------------------------------- PDF helpers

QString PdfSaveDialog::Ask(QWidget* parent)
{
    return AskPdfFileName(parent);
}

bool PdfConverter::Convert(const PrintSurface& surface, const QString& fileName, QString* error)
{
    const bool written = WriteDocumentPdf(surface.Document(), fileName, error);
    // Delivery is noted only for a file that was written; a failed one does not count.
    if (written)
        NoteDocumentDelivered();
    return written;
}

// ------------------------------------------------------------------- ANTEP

namespace {

// Becomes null by itself if the window is destroyed, so Instance() cannot return a dangling
// pointer.
QPointer<ANTEP> g_antep;

QString Hash3(int n)
{
    return Format(n, QStringLiteral("###"));
}

// The leading number of a text ("80" -> 80, "" -> 0).
int LeadingNumber(const QString& text)
{
    const QString t = text.trimmed();
    int n = 0;
    for (QChar c : t) {
        if (!c.isDigit())
            break;
        n = n * 10 + c.digitValue();
        // Stops well before an int could overflow: n is at most 100000 before a step, so at most
        // 1000009 after it. Signs are not read, so "-5" gives 0.
        if (n > 100000)
            break;
    }
    return n;
}

}  // namespace

// Creates the window without showing it. The pointer must not be kept past Unload(), which
// schedules the window's deletion.
ANTEP* ANTEP::Instance()
{
    if (!g_antep)
        g_antep = new ANTEP(nullptr);
    return g_antep;
}

ANTEP* ANTEP::Existing()
{
    return g_antep;
}

PrintSurface& ANTEP::Surface()
{
    return Instance()->surface();
}

ANTEP::ANTEP(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Anteprima di stampa"));
    auto named = [](QWidget* w, const char* name) {
        w->setObjectName(QLatin1String(name));
        return w;
    };
    label5_ = new QLabel(QStringLiteral("1/1"), this);
    named(label5_, "Label5");
    label4_ = new QLabel(QStringLiteral("Pagina"), this);
    named(label4_, "Label4");
    label1_ = new QLabel(QStringLiteral("1"), this);
    named(label1_, "Label1");
    label2_ = new QLabel(QStringLiteral("Zoom"), this);
    named(label2_, "Label2");
    label3_ = new QLabel(QStringLiteral("80"), this);
    named(label3_, "Label3");
    image1_ = new QLabel(this);
    named(image1_, "Image1");
    spin_ = new ZSpinner(this);
    named(spin_, "Spin");
    spin2_ = new ZSpinner(this);
    named(spin2_, "Spin2");
    spin3_ = new ZSpinner(this);
    named(spin3_, "Spin3");
    command1_ = new QPushButton(QStringLiteral("&Stampa"), this);
    named(command1_, "command1");
    command3_ = new QPushButton(QStringLiteral("&Annulla"), this);
    named(command3_, "command3");
    command2_ = new QPushButton(QStringLiteral("S&tampante"), this);
    named(command2_, "Command2");
    commonDialog1_ = new PdfSaveDialog(this);
    commonDialog1_->setObjectName(QStringLiteral("CommonDialog1"));
    preview_ = new PreviewView(this);
    named(preview_, "VSPrinter");
    commad5_ = new QPushButton(QStringLiteral("&Crea PDF"), this);
    named(commad5_, "Commad5");
    vspdf_ = new PdfConverter(this);
    vspdf_->setObjectName(QStringLiteral("VSPDF"));

    // Push buttons in a QDialog are auto-default otherwise, and Enter could then press one of
    // them, such as the one that prints.
    for (QPushButton* b : {command1_, command3_, command2_, commad5_})
        b->setAutoDefault(false);

    auto* column = new QVBoxLayout;
    auto* zoomRow = new QHBoxLayout;
    zoomRow->addWidget(label2_);
    zoomRow->addWidget(spin2_);
    zoomRow->addWidget(label3_);
    auto* pageRow = new QHBoxLayout;
    pageRow->addWidget(label4_);
    pageRow->addWidget(spin_);
    pageRow->addWidget(label1_);
    auto* endsRow = new QHBoxLayout;
    endsRow->addWidget(spin3_);
    endsRow->addWidget(label5_);
    column->addLayout(zoomRow);
    column->addLayout(pageRow);
    column->addLayout(endsRow);
    column->addWidget(command1_);
    column->addWidget(command2_);
    column->addWidget(commad5_);
    column->addWidget(command3_);
    column->addWidget(image1_);
    column->addStretch(1);
    auto* main = new QHBoxLayout(this);
    main->addLayout(column);
    main->addWidget(preview_, 1);

    preview_->setDocument(&surface_.Document());
    // The callback captures this window, so Unload() and the destructor both clear it.
    surface_.onDocumentEnded = [this] { documentEnded(); };

    connect(spin_, &ZSpinner::valueChanged, this, &ANTEP::onPageSpin);
    // Steps from the zoom in force, after clamping: 80 goes to 85, and 400 stays 400.
    connect(spin2_, &ZSpinner::upClicked, this, [this] { SetZoom(Zoom() + 5); });
    connect(spin2_, &ZSpinner::downClicked, this, [this] { SetZoom(Zoom() - 5); });
    connect(spin3_, &ZSpinner::downClicked, this, [this] {
        ShowPage(1);
        spin_->setValue(1);
    });
    connect(spin3_, &ZSpinner::upClicked, this, [this] {
        const int n = surface_.PageCount();
        if (n < 1)
            return;
        ShowPage(n);
        // The maximum is updated first, or setValue() would clamp the last page to the old limit.
        spin_->setMaximum(n);
        spin_->setValue(n);
    });
    connect(command1_, &QPushButton::clicked, this, &ANTEP::onStampa);
    connect(command2_, &QPushButton::clicked, this, &ANTEP::onStampante);
    connect(command3_, &QPushButton::clicked, this, &ANTEP::Unload);
    connect(commad5_, &QPushButton::clicked, this, &ANTEP::onCreaPdf);

    load();
}

ANTEP::~ANTEP()
{
    surface_.onDocumentEnded = nullptr;
    // Unload() clears g_antep before the deferred deletion, so by now it may already hold a newer
    // window, which must not be forgotten.
    if (g_antep == this)
        g_antep = nullptr;
}

void ANTEP::load()
{
    // Centred on the screen.
    QRect screen(0, 0, 1024, 768);
    if (QScreen* s = QGuiApplication::primaryScreen())
        screen = s->availableGeometry();
    // Takes nine tenths of the screen up to 1000 by 760; the fallback screen of 1024 by 768 gives
    // 921 by 691.
    resize(std::min(1000, screen.width() * 9 / 10), std::min(760, screen.height() * 9 / 10));
    CentreOnScreen(this);

    // The background convention of the display parameters.
    if (WindowBackgroundStyle > 0) {
        QPalette pal = palette();
        if (WindowBackgroundStyle == 1)
            pal.setColor(QPalette::Window, QColor(215, 240, 247));
        else if (WindowBackgroundStyle == 2)
            pal.setColor(QPalette::Window, QColor(189, 211, 255));
        else if (WindowBackgroundStyle == 3)
            pal.setColor(QPalette::Window, QColor(224, 224, 224));
        setPalette(pal);
        setAutoFillBackground(true);
        ApplyWindowBackground(this);
    }

    // A setting that does not start with a digit reads as 0, which the preview raises to 10.
    SetZoom(LeadingNumber(RunPrintSettings().PreviewZoom));
}

int ANTEP::Zoom() const
{
    return preview_->zoom();
}

void ANTEP::SetZoom(int percent)
{
    preview_->setZoom(percent);
    label3_->setText(Hash3(preview_->zoom()));
}

void ANTEP::ShowPage(int page)
{
    preview_->showPage(page);
}

int ANTEP::ShownPage() const
{
    return preview_->shownPage();
}

// Brings the controls back to page 1 of the finished document. The range keeps a maximum of at
// least 1 even with no pages. The label and the page are set directly, because the spinner sends
// no signal if it already stood at 1. The text beside the first/last spinner gives the two ends,
// "1/12" for twelve pages, and does not follow the page shown.
void ANTEP::documentEnded()
{
    const int n = surface_.PageCount();
    label5_->setText(QStringLiteral("1/") + QString::number(n));
    spin_->setRange(1, std::max(n, 1));
    spin_->setValue(1);
    label1_->setText(Hash3(1));
    preview_->setDocument(&surface_.Document());
    preview_->showPage(1);
}

void ANTEP::onPageSpin(int value)
{
    // The limit is taken from the surface again at each step, so it follows the current page
    // count.
    spin_->setMaximum(std::max(surface_.PageCount(), 1));
    preview_->showPage(value);
    label1_->setText(Hash3(value));
}

void ANTEP::DisableOutputButtons()
{
    command1_->setEnabled(false);
    command2_->setEnabled(false);
    commad5_->setEnabled(false);
}

void ANTEP::ShowModal()
{
    NoteWaitingStep(QStringLiteral("preview"));
    // Unload() can run inside exec() and schedule this object's deletion, so members may be
    // touched afterwards only if this guarded pointer is still set.
    QPointer<ANTEP> self(this);
    preview_->refresh();
    // The preview is the operator's until closed: no hourglass over it.
    const HourglassLifted lifted;
    // An installed hook replaces the event loop entirely; Unload() is then not called from here.
    if (PrintOutputHooks().runModal) {
        PrintOutputHooks().runModal(*this);
        return;
    }
    setWindowModality(Qt::ApplicationModal);
    exec();
    if (self && !self->unloading_)
        self->Unload();
}

// Gives the window up once. Its callers include closeEvent() and reject(), which closing the
// dialog may bring about again, so the flag turns a second entry away. Ending the dialog through
// done() is what lets exec() in ShowModal() return.
void ANTEP::Unload()
{
    if (unloading_)
        return;
    unloading_ = true;
    if (g_antep == this)
        g_antep = nullptr;
    surface_.onDocumentEnded = nullptr;
    if (isVisible())
        QDialog::done(QDialog::Rejected);
    hide();
    // Deletion is deferred because this often runs from a click on one of the window's own
    // buttons, whose handler is still active.
    deleteLater();
}

void ANTEP::closeEvent(QCloseEvent* event)
{
    event->accept();
    Unload();
}

// Escape arrives here; the override makes it release the window instead of merely hiding it.
void ANTEP::reject()
{
    Unload();
}

void ANTEP::onStampa()
{
    surface_.PrintDocument(nullptr);
    Unload();
}

void ANTEP::onStampante()
{
    // This comes before the QPrinter is built, since constructing one can already make Qt query
    // the print system.
    KeepToolkitOffPrintServer();
    QPrinter printer(QPrinter::HighResolution);
    // Giving up the choice of printer leaves the preview open, with nothing printed.
    if (!ChoosePrinter(printer, this))
        return;
    surface_.PrintDocument(&printer);
    Unload();
}

// Unlike the two print buttons, this leaves the preview open, so the document can still be printed
// afterwards.
void ANTEP::onCreaPdf()
{
    QString name = commonDialog1_->Ask(this);
    if (name.isEmpty())
        return;
    // Only a name without a suffix is completed: "offerta" becomes "offerta.pdf", while
    // "offerta.v2" is kept as typed.
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".pdf");
    QString error;
    bool written = false;
    NoteWaitingStep(QStringLiteral("PDF written"));
    {
        // A file of hundreds of pages takes seconds to draw: the windows
        // are drawn between its pages, the preview's buttons shown disabled.
        const AliveWhileWorking alive;
        const ButtonsDisabledWhileWorking buttons(this);
        written = vspdf_->Convert(surface_, name, &error);
    }
    // The guards above ended with their block, so the buttons are released before this message
    // waits for the operator.
    if (!written)
        PrintMessage(QStringLiteral("Impossibile creare il file PDF ") + name + QStringLiteral(":\n") + error, 48,
                     QStringLiteral("Errore"));
}
