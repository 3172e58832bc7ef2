/*
 * Two read-only windows share one display block: line list, totals and a transport panel that
 * starts hidden. VISDOC1 is driven by other windows through the free functions, which create it on
 * demand, fill it by document id and show it. VISDOC is driven by the operator: leaving the number
 * field looks up the document of the chosen kind, then its account. In both, a right press toggles
 * the transport panel, and Escape hides that panel before it closes the window. Filling adds to
 * what the display holds, so it must be cleared between documents.
 */
#include "documents/DocumentViewWindows.h"

#include "accounts/AccountArchive.h"
#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "common/HandOffValues.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"
#include "common/WindowSupport.h"
#include "documents/DocumentLookupWindowFields.h"
#include "documents/DocumentViewText.h"
#include "print/PrintFonts.h"
#include "shell/Dispatcher.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

const QString kViewErrorTitle = QStringLiteral("Errore");
const QString kViewNoAccount = QStringLiteral("Non è stato trovato nel piano dei conti il nominativo corrispondente");

// A QPointer turns null by itself when the window is destroyed, whoever destroys it, so Loaded can
// tell that a new one is needed.
QPointer<VISDOC1>& ViewInstance()
{
    static QPointer<VISDOC1> view;
    return view;
}

// The line texts are aligned with blanks only, so the header and the list must both use this
// fixed-pitch font at the same size.
QFont ViewListFont()
{
    QFont fixed(ResolveFontFamily(QStringLiteral("Courier New")));
    fixed.setStyleHint(QFont::Monospace);
    fixed.setPointSize(9);
    return fixed;
}

QLabel* ViewValueLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setMinimumWidth(110);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// Read again at each fill, so a document shown later follows the parameter as it stands then.
int ViewPriceDecimals()
{
    return ReadBufferParam.UnitPriceDecimals;
}

// The type is tested first because the cast is valid only for a mouse event.
bool ViewRightPress(QEvent* event)
{
    return event->type() == QEvent::MouseButtonPress &&
           static_cast<QMouseEvent*>(event)->button() == Qt::RightButton;
}

bool ViewEscapePress(QEvent* event)
{
    return event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
}

}  // namespace

// --- DocumentDisplay ----------------------------------------------------------

void DocumentDisplay::build(QWidget* window, QVBoxLayout* layout, const char* panelName)
{
    // Must run before any other method of the display, since they use these pointers unchecked.
    // The widgets become children of the window, which deletes them.
    auto* header = new QLabel(DocumentLineHeader(), window);
    header->setObjectName(QStringLiteral("Label10"));
    header->setFont(ViewListFont());
    list = new QListWidget(window);
    list->setObjectName(QStringLiteral("List1"));
    list->setFont(ViewListFont());
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // A line text has 90 characters; 94 leaves a little room beside it in the list.
    list->setMinimumWidth(QFontMetrics(ViewListFont()).horizontalAdvance(QString(94, QLatin1Char('M'))));
    // The right button toggles the transport panel in these windows, so the list must not answer
    // it with a menu.
    list->setContextMenuPolicy(Qt::NoContextMenu);
    layout->addWidget(header);
    layout->addWidget(list, 1);

    auto* totals = new QGridLayout;
    const auto caption = [window](const char* text) { return new QLabel(QString::fromUtf8(text), window); };
    goods = ViewValueLabel(window, "Label12");
    cashDiscount = ViewValueLabel(window, "Label27");
    taxable = ViewValueLabel(window, "Label21");
    vat = ViewValueLabel(window, "Label22");
    total = ViewValueLabel(window, "Label23");
    withholding = ViewValueLabel(window, "Label901");
    withholdingCaption = caption("Importo r.a.:");
    withholdingCaption->setObjectName(QStringLiteral("Label900"));
    totals->addWidget(caption("Tot.merce:"), 0, 0);
    totals->addWidget(goods, 0, 1);
    totals->addWidget(caption("Sc. cassa:"), 0, 2);
    totals->addWidget(cashDiscount, 0, 3);
    totals->addWidget(withholdingCaption, 0, 4);
    totals->addWidget(withholding, 0, 5);
    totals->addWidget(caption("Imp.:"), 1, 0);
    totals->addWidget(taxable, 1, 1);
    totals->addWidget(caption("Iva:"), 1, 2);
    totals->addWidget(vat, 1, 3);
    totals->addWidget(caption("Totale "), 1, 4);
    totals->addWidget(total, 1, 5);
    layout->addLayout(totals);
    // The caption and the amount stay hidden until fill meets a document with withholding; the two
    // are shown and hidden together.
    withholdingCaption->setVisible(false);
    withholding->setVisible(false);

    panel = new QFrame(window);
    panel->setObjectName(QLatin1String(panelName));
    panel->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(panel);
    static const char* const captions[8] = {"Porto:", "A mezzo:", "Vettore:", "N. colli:",
                                            "Peso netto:", "Peso lordo:", "Data:", "Ora:"};
    // Four caption and value pairs to a row: i = 5 ("Peso lordo:") goes to row 1, columns 2 and 3,
    // as "Label42". The order of the captions must match the order of the texts in fill.
    for (int i = 0; i < 8; ++i) {
        auto* value = new QLabel(panel);
        value->setObjectName(QStringLiteral("Label%1").arg(37 + i));
        value->setMinimumWidth(120);
        transport[size_t(i)] = value;
        grid->addWidget(new QLabel(QString::fromUtf8(captions[i]), panel), i / 4, (i % 4) * 2);
        grid->addWidget(value, i / 4, (i % 4) * 2 + 1);
    }
    layout->addWidget(panel);
    panel->setVisible(false);
}

// Empties texts only: whether the transport panel and the withholding fields are visible stays as
// it was.
void DocumentDisplay::clear()
{
    list->clear();
    for (QLabel* label : {goods, taxable, vat, total, cashDiscount, withholding}) label->clear();
    for (QLabel* label : transport) label->clear();
}

// Expects an empty display. Lines are appended to the list and empty transport texts are skipped,
// so without a clear() first the rows and transport data of the previous document would remain
// among the new ones.
void DocumentDisplay::fill(const DocumentRecord& doc, int unitPriceDecimals)
{
    // Painting is suspended so that the list is redrawn once, not after each added line.
    list->setUpdatesEnabled(false);
    // A list item shows its text as it is (no ampersand is taken as a
    // mnemonic), so codes and descriptions appear exactly as stored.
    for (const QString& line : DocumentListLines(doc, unitPriceDecimals)) list->addItem(line);
    list->setUpdatesEnabled(true);

    const DocumentViewTotals t = ViewTotalsOf(doc);
    goods->setText(t.goods);
    cashDiscount->setText(t.cashDiscount);
    taxable->setText(t.taxable);
    vat->setText(t.vat);
    total->setText(t.total);
    withholding->setText(t.withholding);
    withholdingCaption->setVisible(t.withholdingShown);
    withholding->setVisible(t.withholdingShown);

    const DocumentTransportTexts tr = TransportTextsOf(doc);
    const QString texts[8] = {tr.carriage, tr.transportBy, tr.carrier, tr.packages,
                              tr.netWeight, tr.grossWeight, tr.date, tr.time};
    for (int i = 0; i < 8; ++i)
        if (!texts[i].isEmpty()) transport[size_t(i)]->setText(texts[i]);
}

bool DocumentDisplay::panelShown() const
{
    // isHidden tells whether the panel itself was hidden. isVisible would also be false for a
    // panel switched on in a window not yet on screen.
    return !panel->isHidden();
}

void DocumentDisplay::setPanelShown(bool shown)
{
    panel->setVisible(shown);
}

// --- VISDOC1 ------------------------------------------------------------------

VISDOC1::VISDOC1(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("VISDOC1"));
    setWindowTitle(QStringLiteral("Documento"));
    auto* layout = new QVBoxLayout(this);
    m_display.build(this, layout, "frame1");
    // Keys reach the list while mouse presses reach its viewport, so both need the filter.
    m_display.list->installEventFilter(this);
    m_display.list->viewport()->installEventFilter(this);
    m_display.panel->installEventFilter(this);
    resize(860, 420);
    // Registered here and not only in Loaded, so that a window constructed elsewhere becomes the
    // current view too.
    ViewInstance() = this;
}

VISDOC1::~VISDOC1()
{
    // closeView may already have dropped this window and another may have taken its place; only
    // its own entry is cleared.
    if (ViewInstance() == this) ViewInstance() = nullptr;
}

// The window is created without a parent and not shown, so it can be cleared and filled before
// ShowDocumentView brings it up.
VISDOC1& VISDOC1::Loaded()
{
    if (!ViewInstance()) ViewInstance() = new VISDOC1;
    return *ViewInstance();
}

VISDOC1* VISDOC1::Existing()
{
    return ViewInstance();
}

void VISDOC1::clearDocument()
{
    m_display.clear();
}

// Does not clear the display first; azzeravisdoc1 does that. When the document is not found,
// closeView deletes this window, so after a false result the object must not be used.
bool VISDOC1::showDocument(const QString& documentKey)
{
    const std::optional<StoredDocument> found = FindStoredDocument(0, documentKey);
    if (!found) {
        closeView();
        return false;
    }
    m_display.fill(found->record, ViewPriceDecimals());
    return true;
}

void VISDOC1::closeView()
{
    // Called from the procedures of other windows, never from an event of
    // this window: the window (and its frame in the main window) goes at
    // once, so that the next request loads a new one.
    if (ViewInstance() == this) ViewInstance() = nullptr;
    // Inside the main window the parent is the MDI frame, and deleting the frame deletes this
    // window as its child. Either branch destroys the object, so nothing may touch a member after
    // it.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        frame->hide();
        delete frame;
    } else {
        hide();
        delete this;
    }
}

void VISDOC1::firstShown()
{
    PlaceWindow(this, WindowTop::Fraction(4));
}

// Catches presses that go to the list or the panel instead of the window. Returning true ends the
// event there; otherwise a right press could also travel up to mousePressEvent and toggle the
// panel back. Escape goes through keyPressEvent, so the two-step rule stands in one place.
bool VISDOC1::eventFilter(QObject* watched, QEvent* event)
{
    if (ViewRightPress(event)) {
        m_display.togglePanel();
        return true;
    }
    if (ViewEscapePress(event)) {
        keyPressEvent(static_cast<QKeyEvent*>(event));
        return true;
    }
    return WorkWindow::eventFilter(watched, event);
}

void VISDOC1::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        if (m_display.panelShown())
            m_display.setPanelShown(false);
        else
            close();
        return;
    }
    WorkWindow::keyPressEvent(event);
}

void VISDOC1::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        m_display.togglePanel();
        return;
    }
    WorkWindow::mousePressEvent(event);
}

void azzeravisdoc1()
{
    VISDOC1::Loaded().clearDocument();
}

// If the document is not found the view is gone, and a following ShowDocumentView brings up a new,
// empty one.
void visualvisdoc1(const QString& documentKey)
{
    VISDOC1::Loaded().showDocument(documentKey);
}

void ShowDocumentView()
{
    // Makes sure a view exists, which the show() in the last branch relies on.
    VISDOC1::Loaded();
    if (Dispatcher::IsRegistered(QLatin1String(kDocumentViewKey)))
        Dispatcher::Open(QLatin1String(kDocumentViewKey));
    else
        ViewInstance()->show();
}

// Goes through Existing and not Loaded, so that asking to close does not create a window;
// DocumentViewVisible does the same.
void CloseDocumentView()
{
    if (VISDOC1* view = VISDOC1::Existing()) view->closeView();
}

bool DocumentViewVisible()
{
    VISDOC1* view = VISDOC1::Existing();
    return view && view->isVisible();
}

// --- VISDOC -------------------------------------------------------------------

VISDOC::VISDOC(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("VISDOC"));
    setWindowTitle(QStringLiteral("Visualizzazione documento"));
    auto* layout = new QVBoxLayout(this);

    // What counts is the position in this list, not the number in the name: "Option5" is index 3,
    // which is "Bolla reso" in kLookupKinds. The two orders must stay the same.
    layout->addLayout(NewLookupKindOptions(
        this, {"Option1", "Option2", "Option4", "Option5", "Option8", "Option9", "Option10", "Option11", "Option12"},
        m_options, [this](int i) { kindClicked(i); }));

    auto* header = new QHBoxLayout;
    m_number = NewLookupNumberField(this);
    m_date = new QLabel(this);
    m_date->setObjectName(QStringLiteral("Label3"));
    m_date->setMinimumWidth(90);
    m_accountCaption = new QLabel(QStringLiteral("Cliente:"), this);
    m_accountCaption->setObjectName(QStringLiteral("Label4"));
    m_accountName = new QLabel(this);
    m_accountName->setObjectName(QStringLiteral("Label5"));
    m_accountName->setMinimumWidth(240);
    auto* numberCaption = new QLabel(QStringLiteral("Numero:"), this);
    numberCaption->setBuddy(m_number);
    header->addWidget(numberCaption);
    header->addWidget(m_number);
    header->addWidget(new QLabel(QStringLiteral("Data:"), this));
    header->addWidget(m_date);
    header->addWidget(m_accountCaption);
    header->addWidget(m_accountName, 1);
    layout->addLayout(header);

    m_display.build(this, layout, "frame2");
    // The panel has no filter here: a right press it does not handle travels up to the window's
    // mousePressEvent, which toggles it.
    m_display.list->installEventFilter(this);
    m_display.list->viewport()->installEventFilter(this);
    m_number->installEventFilter(this);
    connect(m_display.list, &QListWidget::itemDoubleClicked, this, [this] { openDocumentImage(); });
    resize(880, 480);

    // "Fattura vendita" is chosen when the window opens.
    m_options[4]->setChecked(true);
    m_number->setFocus();
}

// The result indexes kLookupKinds; with no option checked it falls back to 4, "Fattura vendita".
int VISDOC::chosenKind() const
{
    for (int i = 0; i < 9; ++i)
        if (m_options[size_t(i)]->isChecked()) return i;
    return 4;
}

// The document on screen belongs to the kind chosen before, so it is cleared; the typed number
// stays. The caption set here lasts until a document is found, whose account then decides it.
void VISDOC::kindClicked(int index)
{
    clearDocumentDisplay();
    m_accountCaption->setText(QString::fromUtf8(kLookupKinds[size_t(index)].accountCaption));
}

void VISDOC::clearDocumentDisplay()
{
    m_display.clear();
    m_date->clear();
    m_accountName->clear();
}

void VISDOC::findAndShowDocument()
{
    const LookupKindRow& kind = kLookupKinds[size_t(chosenKind())];
    // The slot serves as the key field of the search: "12" under "Fattura vendita" looks for
    // "00012" in key field 6.
    const std::optional<StoredDocument> found = FindStoredDocument(kind.slot, TypedNumberKey(m_number->text()));
    if (!found) {
        Beep();
        // Taking the focus back empties the display again.
        QWidget* focus = QApplication::focusWidget();
        // Setting the focus on a field that already has it raises no focus event, so the display
        // is cleared directly. Otherwise the focus change reaches eventFilter, which clears it.
        if (focus == m_number)
            clearDocumentDisplay();
        else
            m_number->setFocus(Qt::OtherFocusReason);
        return;
    }
    const DocumentRecord& doc = found->record;
    m_date->setText(SlotDateText(doc, kind.slot));

    const QString code = QString::fromStdString(doc.AccountCode);
    const ArchiveRead<AccountRecord> read = AccountByCode(HandlePc, code);
    // A missing account does not stop the display: the name stays blank, the caption becomes
    // "Cliente:" and the document is still filled in. The warning appears only when the record has
    // a code that was not found.
    const AccountRecord account = read.record.value_or(AccountRecord{});
    if (!read.found()) {
        if (!code.isEmpty()) {
            Beep();
            ShowMessage(kViewNoAccount, MsgWarning, kViewErrorTitle);
        }
    }
    m_accountName->setText(QString::fromStdString(account.AccountName).left(29));
    m_accountCaption->setText(AccountCaptionOfKind(QString::fromStdString(account.AccountKind)));
    m_display.fill(doc, ViewPriceDecimals());
}

void VISDOC::openDocumentImage()
{
    DocumentImageRequest request;
    const int kind = chosenKind();
    // Only indexes 4 and 5, "Fattura vendita" and "Nota credito", put a number in the request; a
    // number of zero ends the call before anything is opened or closed.
    if (kind == 4 || kind == 5) {
        request.imageRegister = 2;
        request.documentNumber = Val(m_number->text());
    }
    if (request.documentNumber == 0) return;
    ImageCaptureRequested = 1;
    if (!Dispatcher::IsRegistered(QStringLiteral("v12b"))) return;
    // An image window already open is removed first, together with its MDI frame if it has one, so
    // that this request does not meet the old one.
    if (QWidget* image = Dispatcher::Instance(QStringLiteral("SCANN1"))) {
        if (auto* frame = qobject_cast<QMdiSubWindow*>(image->parentWidget()))
            delete frame;
        else
            delete image;
    }
    Dispatcher::OpenWithValue(QStringLiteral("v12b"), request);
}

void VISDOC::escapePressed()
{
    if (m_display.panelShown())
        m_display.setPanelShown(false);
    else
        close();
}

void VISDOC::firstShown()
{
    PlaceWindow(this, WindowTop::Fraction(8));
}

bool VISDOC::eventFilter(QObject* watched, QEvent* event)
{
    // Entering the number field clears the display and leaving it starts the search, unless the
    // field is empty. Focus events are passed on, because the field still needs them; only Escape
    // is consumed.
    if (watched == m_number) {
        if (IsFocusEnteredByMove(event)) {
            clearDocumentDisplay();
        } else if (IsFocusLeftByMove(event)) {
            if (!m_number->text().isEmpty()) findAndShowDocument();
        } else if (ViewEscapePress(event)) {
            escapePressed();
            return true;
        }
        return WorkWindow::eventFilter(watched, event);
    }
    if (ViewRightPress(event)) {
        m_display.togglePanel();
        return true;
    }
    if (ViewEscapePress(event)) {
        escapePressed();
        return true;
    }
    return WorkWindow::eventFilter(watched, event);
}

void VISDOC::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        escapePressed();
        return;
    }
    WorkWindow::keyPressEvent(event);
}

void VISDOC::mousePressEvent(QMouseEvent* event)
{
    // Reached by presses outside the list, such as those on the panel or the plain labels, since
    // the filter consumes the list's own.
    if (event->button() == Qt::RightButton) {
        m_display.togglePanel();
        return;
    }
    WorkWindow::mousePressEvent(event);
}
