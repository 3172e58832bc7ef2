// The counter document windows: the body both share, and DOCDOC itself.
#include "documents/DOCDOC.h"

#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "archive/Counters.h"
#include "archive/PosHandOff.h"
#include "common/Dates.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"
#include "common/ValueLimits.h"
#include "common/WindowKit.h"
#include "common/WindowSupport.h"
#include "documents/CounterDocumentSound.h"
#include "documents/DocumentLineTools.h"
#include "documents/DocumentPricing.h"
#include "documents/DocumentNumbering.h"
#include "documents/DocumentRegistration.h"
#include "print/DocumentPrintInputs.h"
#include "warehouse/ArticlePickers.h"

#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

#include <iterator>

namespace docdoc_window {
namespace {

// Handed to ProposeDocumentNumber by proposeNumber, together with number slot 12.
constexpr int kCounterNumberReadAt = 1288;

// Shows the wait pointer for as long as the object lives. Qt stacks override cursors, so each one
// set needs its own restore; the destructor gives it on every way out of the block, an exception
// included.
class DocdocBusyPointer {
public:
    DocdocBusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~DocdocBusyPointer() { QApplication::restoreOverrideCursor(); }
};

// Accepts both the main Enter key and the one of the numeric keypad. The type is tested first
// because the cast is valid only for a key event.
bool IsEnterKey(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

QLabel* NewLabel(QWidget* owner, const char* name, const QString& text)
{
    auto* label = new QLabel(text, owner);
    if (name) label->setObjectName(QString::fromLatin1(name));
    return label;
}

AmountField* NewAmount(QWidget* owner, const char* name)
{
    auto* field = new AmountField(owner);
    field->setObjectName(QString::fromLatin1(name));
    field->setDecimals(2);
    field->setAlignment(Qt::AlignRight);
    return field;
}

double AmountOf(const AmountField* field) { return field->amount().ToDouble(); }

}  // namespace
}  // namespace docdoc_window

// Builds the widgets, their layout and their connections for both variants. Date and number are
// left to the derived constructor, since a virtual call made here would not yet reach the derived
// class.
CounterDocumentWindow::CounterDocumentWindow(Variant variant, QWidget* parent) : WorkWindow(parent), m_variant(variant)
{
    setPlacement(WindowTop::Fraction(8));

    m_date = new DateField(this);
    m_date->setObjectName(QStringLiteral("text2"));
    m_numberLabel = docdoc_window::NewLabel(this, "Label1", QStringLiteral("Numero:"));
    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("text1"));
    // The validator lets 0 through; the lower limit of 1 is enforced when the field is left and
    // again in Registrazione.
    m_number->setValidator(new QIntValidator(0, 99999, m_number));
    m_number->setMaxLength(5);
    SetRefusedCharacterMessage(m_number,
                               QStringLiteral("Il numero del documento si scrive con le sole cifre: \"%1\" non è accettato."),
                               QStringLiteral("Il numero del documento ha al massimo 5 cifre: \"%1\" non è accettato."));
    SetNumericField(m_number);
    m_priceList = new QComboBox(this);
    m_priceList->setObjectName(QStringLiteral("combo1"));
    // The number shown is also the index into the article's ListPrices: lookUpArticle reads it
    // back with Val, which passes over the leading blank.
    for (int n = 1; n <= 50; ++n) m_priceList->addItem(QStringLiteral(" ") + QString::number(n));
    m_priceList->setCurrentIndex(0);
    m_discount = docdoc_window::NewAmount(this, "Sconto1");
    m_autoQuantity = new QCheckBox(QStringLiteral("Quantità automatica \"1\""), this);
    m_autoQuantity->setObjectName(QStringLiteral("Check1"));
    // On from the start, so an article with a list price is entered by its code alone.
    m_autoQuantity->setChecked(true);

    m_code = new QLineEdit(this);
    m_code->setObjectName(QStringLiteral("Codice"));
    // The barcode connection further down compares against this length, so changing it also
    // changes when a code counts as complete.
    m_code->setMaxLength(13);
    InstallArticleCodeKeys(m_code, ArticleCodeKeys::F5F6F7);
    m_description = docdoc_window::NewLabel(this, "Label5", QString());
    m_description->setMinimumWidth(220);
    m_description->setFrameShape(QFrame::Panel);
    m_description->setFrameShadow(QFrame::Sunken);
    m_quantity = docdoc_window::NewAmount(this, "Quantita");
    m_price = docdoc_window::NewAmount(this, "text10");
    m_price->setWholeDigits(6);
    // The price opens for typing only for an article without a list price, or when confirmQuantity
    // finds it at 0.
    setPriceEditable(false);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("List1"));
    m_list->setFont(ListFont(9));
    m_note = new QLineEdit(this);
    m_note->setObjectName(QStringLiteral("Riganote"));
    m_payment = new QComboBox(this);
    m_payment->setObjectName(QStringLiteral("Combo2"));
    // Empty entries of the parameter table are left out, so a position in the box need not match
    // the position in the table. Later code uses the text, not the index.
    for (const std::string& kind : ReadBufferParam.DocumentPaymentTypes)
        if (!kind.empty()) m_payment->addItem(QString::fromStdString(kind));
    if (m_payment->count() > 0) m_payment->setCurrentIndex(0);
    m_total = docdoc_window::NewAmount(this, "text50");
    m_total->setWholeDigits(6);
    m_received = docdoc_window::NewAmount(this, "text3");
    m_received->setWholeDigits(6);
    m_change = docdoc_window::NewAmount(this, "text4");
    m_change->setWholeDigits(6);
    m_copies = new QComboBox(this);
    m_copies->setObjectName(QStringLiteral("Combo3"));
    for (int n = 1; n <= 9; ++n) m_copies->addItem(QString::number(n));
    m_copies->setCurrentIndex(0);

    auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        // In a Qt dialog an auto-default button can take the Enter key. Here Enter confirms fields
        // and moves between them, so the buttons must not react to it.
        b->setAutoDefault(false);
        return b;
    };
    m_deleteLine = button("Command3", QStringLiteral("&Cancella riga"));
    m_clearAll = button("Command4", QStringLiteral("A&zzera tutto"));
    m_printAndRegister = button("Command1", QStringLiteral("&Stampa e registra"));
    m_registerOnly = button("Command2", QStringLiteral("Solo &registrazione"));
    m_preview = button("Command5", QStringLiteral("A&nteprima"));

    // Layout: the header, the entry row, the list, the payment and the buttons.
    auto* outer = new QVBoxLayout(this);
    auto* header = new QHBoxLayout;
    header->addWidget(docdoc_window::NewLabel(this, "Label2", QStringLiteral("Data:")));
    header->addWidget(m_date);
    header->addSpacing(12);
    header->addWidget(m_numberLabel);
    header->addWidget(m_number);
    header->addSpacing(12);
    header->addWidget(docdoc_window::NewLabel(this, "Label3", QStringLiteral("Listino:")));
    header->addWidget(m_priceList);
    header->addSpacing(12);
    header->addWidget(docdoc_window::NewLabel(this, "Label4", QStringLiteral("Sconto:")));
    header->addWidget(m_discount);
    header->addSpacing(12);
    header->addWidget(m_autoQuantity);
    header->addStretch();
    outer->addLayout(header);

    auto* entry = new QGridLayout;
    entry->addWidget(docdoc_window::NewLabel(this, "Label6", QStringLiteral("Codice")), 0, 0);
    entry->addWidget(docdoc_window::NewLabel(this, "Label7", QStringLiteral("Descrizione")), 0, 1);
    entry->addWidget(docdoc_window::NewLabel(this, "Label8", QStringLiteral("Quantità")), 0, 2);
    entry->addWidget(docdoc_window::NewLabel(this, "Label9", QStringLiteral("Prezzo   ")), 0, 3);
    entry->addWidget(m_code, 1, 0);
    entry->addWidget(m_description, 1, 1);
    entry->addWidget(m_quantity, 1, 2);
    entry->addWidget(m_price, 1, 3);
    entry->setColumnStretch(1, 1);
    outer->addLayout(entry);

    // Uses the layout that AddLine and showLines give to the rows, and the same font as the list,
    // so that the headings stand over their columns.
    auto* columns = docdoc_window::NewLabel(
        this, "Label10",
        CounterListCaptions(m_variant == Variant::Counter ? CounterListLayout::Counter : CounterListLayout::Revision));
    columns->setFont(ListFont(9));
    outer->addWidget(columns);
    outer->addWidget(m_list, 1);

    auto* foot = new QGridLayout;
    foot->addWidget(docdoc_window::NewLabel(this, "Label11", QStringLiteral("Riga di note")), 0, 0);
    foot->addWidget(m_note, 0, 1, 1, 3);
    foot->addWidget(docdoc_window::NewLabel(this, "Label12", QStringLiteral("Pagamento")), 1, 0);
    foot->addWidget(m_payment, 1, 1);
    foot->addWidget(docdoc_window::NewLabel(this, "Label13", QStringLiteral("N. copie stampa:")), 2, 0);
    foot->addWidget(m_copies, 2, 1);
    foot->addWidget(docdoc_window::NewLabel(this, "Label14", QStringLiteral("Totale:")), 0, 4);
    foot->addWidget(m_total, 0, 5);
    // The cash received is typed on every sale: Alt+I reaches it from the
    // code field (the window's other keys: C, Z, S, R, N).
    QLabel* receivedCaption = docdoc_window::NewLabel(this, "Label15", QStringLiteral("&Importo ricevuto"));
    receivedCaption->setBuddy(m_received);
    foot->addWidget(receivedCaption, 1, 4);
    foot->addWidget(m_received, 1, 5);
    foot->addWidget(docdoc_window::NewLabel(this, "Label16", QStringLiteral("Resto")), 2, 4);
    foot->addWidget(m_change, 2, 5);
    foot->setColumnStretch(3, 1);
    outer->addLayout(foot);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_deleteLine);
    buttons->addWidget(m_clearAll);
    buttons->addStretch();
    buttons->addWidget(m_preview);
    buttons->addWidget(m_registerOnly);
    buttons->addWidget(m_printAndRegister);
    outer->addLayout(buttons);

    // The tab order: the header, the entry row, the list, the foot, the buttons.
    QWidget* order[] = {m_date, m_number, m_priceList, m_discount, m_autoQuantity, m_code, m_quantity, m_price,
                        m_list, m_note, m_payment, m_copies, m_total, m_received, m_change, m_preview,
                        m_registerOnly, m_printAndRegister, m_deleteLine, m_clearAll};
    // Links each field to the next; stopping one short keeps order[i + 1] inside the array.
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);

    for (QWidget* w : std::initializer_list<QWidget*>{m_date, m_number, m_code, m_quantity, m_price, m_note,
                                                      m_total, m_received, m_change})
        w->installEventFilter(this);

    // A barcode reader that sends no Enter: a code of the field's full
    // length (an EAN-13 barcode) ends the field by itself.
    if (ReadBufferParam.BarcodeWithoutEnter == 1) {
        // textEdited comes only from typing, not from setText. A full-length code written by
        // lookUpArticle or changeLine therefore starts no further lookup.
        connect(m_code, &QLineEdit::textEdited, this, [this](const QString& text) {
            if (text.size() == m_code->maxLength() && m_code->hasFocus()) lookUpArticle();
        });
    }
    connect(m_deleteLine, &QPushButton::clicked, this, [this] { deleteLine(); });
    connect(m_clearAll, &QPushButton::clicked, this, [this] { clearAll(); });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { changeLine(); });
    connect(m_printAndRegister, &QPushButton::clicked, this, [this] { registerAndMaybePrint(true); });
    connect(m_registerOnly, &QPushButton::clicked, this, [this] { registerAndMaybePrint(false); });
    connect(m_preview, &QPushButton::clicked, this, [this] { previewDocument(); });

    // A first copy of the VAT table. Codes in use are taken again from the table when a line is
    // added and before totals are computed.
    m_vat = LoadDocumentVatTable();
    // Owned by the window as its Qt parent, which deletes it.
    m_sound = new CounterDocumentSound(this);
    ReadOffer();
    resize(760, 600);
}

CounterDocumentWindow::~CounterDocumentWindow() = default;

void CounterDocumentWindow::firstShown() { m_code->setFocus(); }

// Moves the focus on behalf of the program. setFocus delivers the focus events before it returns,
// and the flag tells eventFilter that the operator did not leave the field; without it, confirming
// a quantity would confirm it again on the way out.
void CounterDocumentWindow::moveFocus(QWidget* target)
{
    // The former value is put back instead of false, so a move nested in another does not end the
    // outer one's protection.
    const bool was = m_movingFocus;
    m_movingFocus = true;
    target->setFocus();
    m_movingFocus = was;
}

void CounterDocumentWindow::setPriceEditable(bool editable)
{
    m_price->setReadOnly(!editable);
    // Read-only alone would still let Tab and the mouse reach the field; without a focus policy
    // they pass it by. The grey base shows the state to the operator.
    m_price->setFocusPolicy(editable ? Qt::StrongFocus : Qt::NoFocus);
    QPalette p = m_price->palette();
    p.setColor(QPalette::Base, editable ? QApplication::palette().color(QPalette::Base) : QColor(0xE0, 0xE0, 0xE0));
    m_price->setPalette(p);
}

// Turns Enter and the leaving of a field into the steps of the entry: the code is looked up, then
// quantity and price are confirmed. An Enter handled here returns true and goes no further; other
// events continue to WorkWindow.
bool CounterDocumentWindow::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // A field is left when the focus moves on inside this window: not when
    // the window is closed, another window is activated or a menu opens.
    bool leaving = false;
    if (type == QEvent::FocusOut && !closing() && !m_movingFocus) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Qt has already changed the focus widget when it sends FocusOut, so this is the field
        // being entered. It is null when no widget of the program takes the focus.
        QWidget* next = QApplication::focusWidget();
        leaving = reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && next &&
                  isAncestorOf(next);
    }
    if (watched == m_code) {
        // Entering the code field starts a new entry. The code itself stays, and forgetting the
        // last lookup lets the same code be looked up again.
        if (type == QEvent::FocusIn) {
            m_description->clear();
            m_quantity->setAmount(Currency());
            m_price->setAmount(Currency());
            setPriceEditable(false);
            m_lookedUpCode.clear();
        } else if (docdoc_window::IsEnterKey(event)) {
            // Enter on an empty code does nothing but is still consumed.
            if (!m_code->text().trimmed().isEmpty()) lookUpArticle();
            // A text already looked up is not looked up again on leaving; with the automatic
            // quantity a second lookup could add the article twice.
            return true;
        } else if (leaving && !m_code->text().trimmed().isEmpty() && m_code->text() != m_lookedUpCode) {
            lookUpArticle();
        }
    } else if (watched == m_quantity) {
        if (docdoc_window::IsEnterKey(event)) {
            confirmQuantity();
            return true;
        }
        if (leaving) confirmQuantity();
    } else if (watched == m_price) {
        if (docdoc_window::IsEnterKey(event)) {
            confirmPrice();
            return true;
        }
        // A read-only price came from the price list and needs no confirmation.
        if (leaving && !m_price->isReadOnly()) confirmPrice();
    } else if (watched == m_received) {
        if (docdoc_window::IsEnterKey(event)) {
            // Received minus total: 50.00 against 32.50 gives 17.50. Less cash than the total
            // gives a negative amount.
            m_change->setAmount(Currency::FromDouble(docdoc_window::AmountOf(m_received) - docdoc_window::AmountOf(m_total)));
            moveFocus(m_printAndRegister);
            return true;
        }
        if (leaving)
            m_change->setAmount(Currency::FromDouble(docdoc_window::AmountOf(m_received) - docdoc_window::AmountOf(m_total)));
    } else if (watched == m_date) {
        // A date left untouched becomes today's, so the field is not left without one.
        if (leaving && DateField::IsUntouched(m_date->value())) m_date->setValue(Today);
    } else if (watched == m_number) {
        // Only an entry by the operator proposes a number. When Registrazione sends the focus here
        // through moveFocus, the refused number stays visible for correction.
        if (type == QEvent::FocusIn && !m_movingFocus) numberEntered();
        else if (leaving) numberLeft();
    } else if (watched == m_note) {
        if (docdoc_window::IsEnterKey(event)) {
            moveFocus(m_printAndRegister);
            return true;
        }
    }
    return WorkWindow::eventFilter(watched, event);
}

// Finds the article for the typed text and decides the next step. With a price and automatic
// quantity the line is added at once; with automatic quantity alone the price is asked; otherwise
// the quantity comes next.
void CounterDocumentWindow::lookUpArticle()
{
    const QString text = m_code->text().trimmed();
    // Kept untrimmed, because eventFilter compares it with the field's raw text.
    m_lookedUpCode = m_code->text();
    if (text.isEmpty()) return;
    std::optional<ArticleRecord> article;
    {
        // OpenMa works on the shared HandleMa, so the caller's handle is set aside and put back
        // whether or not the open succeeds.
        VmxHandle saved = HandleMa;
        OpenMa();
        // If the archive does not open, article stays empty and the code is treated as not found.
        if (ArchiveStatus == VmxStat::Ok) {
            ArchiveRead<ArticleRecord> read = ArticleByKey(HandleMa, ArticleKey::Code, text);
            // The barcode is tried only when no article has this code, so a text that is both
            // selects by code.
            if (!read.found()) read = ArticleByKey(HandleMa, ArticleKey::Barcode, text);
            if (read.found()) article = std::move(read.record);
            CloseMa();
        }
        HandleMa = saved;
    }
    if (!article) {
        Beep();
        // Forgets the previous article too, so a later confirmation cannot add it in place of the
        // one not found.
        m_article.reset();
        m_code->clear();
        m_lookedUpCode.clear();
        moveFocus(m_code);
        return;
    }
    m_article = article;
    // After a barcode match the field shows the article's own code. The remembered text follows
    // it, otherwise leaving the field would look like a new code.
    m_code->setText(QString::fromStdString(article->Code));
    m_lookedUpCode = m_code->text();
    m_description->setText(QString::fromStdString(article->Description));
    const int list = static_cast<int>(Val(m_priceList->currentText()));
    // The range test protects the array index; a list outside 1..50 counts as having no price.
    const double listPrice = list >= 1 && list <= 50 ? article->ListPrices[static_cast<std::size_t>(list)] : 0.0;
    m_price->setAmount(Currency::FromDouble(listPrice));
    // Only an article whose price in the chosen list is 0 lets the operator type one.
    setPriceEditable(listPrice == 0);
    if (m_autoQuantity->isChecked()) {
        m_quantity->setAmount(Currency::FromInt(1));
        if (listPrice != 0) {
            AddLine();
            returnToCode();
        } else {
            moveFocus(m_price);
        }
    } else {
        moveFocus(m_quantity);
    }
}

// Clears the entry row itself and does not rely on the FocusIn branch of eventFilter: after a line
// added straight from the code, the focus is already in that field and no such event comes.
void CounterDocumentWindow::returnToCode()
{
    m_code->clear();
    m_description->clear();
    m_quantity->setAmount(Currency());
    m_price->setAmount(Currency());
    setPriceEditable(false);
    m_lookedUpCode.clear();
    // With no article held, confirmQuantity and confirmPrice add nothing until the next successful
    // lookup.
    m_article.reset();
    moveFocus(m_code);
}

void CounterDocumentWindow::confirmQuantity()
{
    // A quantity of 0 gives up the entry, and without an article there is nothing to sell; both
    // lead back to the code.
    if (docdoc_window::AmountOf(m_quantity) == 0 || !m_article) {
        moveFocus(m_code);
        return;
    }
    // A missing price turns the step towards confirmPrice, which then adds the line.
    if (docdoc_window::AmountOf(m_price) == 0) {
        setPriceEditable(true);
        moveFocus(m_price);
        return;
    }
    AddLine();
    returnToCode();
}

void CounterDocumentWindow::confirmPrice()
{
    // Nothing is added at price 0, and the article stays held so the price can still be typed.
    if (docdoc_window::AmountOf(m_price) == 0) {
        Beep();
        ShowMessage(QStringLiteral("Inserire il prezzo"), MsgWarning, QString());
        return;
    }
    if (!m_article) {
        moveFocus(m_code);
        return;
    }
    AddLine();
    returnToCode();
}

// Makes one line from the held article and the entry fields, then appends it to m_lines and m_list
// together. False means that neither changed.
bool CounterDocumentWindow::AddLine()
{
    if (m_lines.size() >= static_cast<std::size_t>(kCounterMaxLines)) {
        Beep();
        ShowMessage(QStringLiteral("Non si possono inserire più di 100 articoli"), MsgWarning, QStringLiteral("Zundo"));
        return false;
    }
    if (!m_article) return false;
    // The offer as it stands now, also when another workstation registered
    // it while this window was open.
    RefreshSalesOffer();
    // Computed after the refresh above, from the typed discount, the offer in ReadBufferFx, the
    // document's date and the article, so the date must be right before lines are entered.
    const double discount = CounterLineDiscount(docdoc_window::AmountOf(m_discount), ReadBufferFx, m_date->value(), *m_article);
    const CounterLineResult made = MakeCounterLine(*m_article, docdoc_window::AmountOf(m_quantity), docdoc_window::AmountOf(m_price), discount);
    // No line was made, for the reason given in refusal; the check comes before anything is
    // stored.
    if (!made.line) {
        Beep();
        ShowMessage(made.refusal, MsgWarning, ValueRefusalTitle());
        return false;
    }
    const CounterLine& line = *made.line;
    // m_lines and the list rows must stay in step: deletion, change and the marking of a refused
    // line all use one row number for both.
    m_lines.push_back(line);
    // The line's code as the VAT table holds it now, kept by its code.
    TakeVatCodeFromTable(m_vat, line.vatCode, lineVatCodes(m_lines));
    m_list->addItem(CounterListText(line, m_variant == Variant::Counter ? CounterListLayout::Counter
                                                                        : CounterListLayout::Revision));
    m_list->setCurrentRow(m_list->count() - 1);
    if (ReadBufferParam.BeepOnRowEntry == 1) m_sound->play();
    ShowListTotal();
    return true;
}

// Proposes the exact amount as received, so the change starts at 0. This runs after every change
// to the lines and replaces a total or a received amount typed before.
void CounterDocumentWindow::ShowListTotal()
{
    const Currency total = Currency::FromDouble(CounterLinesTotal(m_lines));
    m_total->setAmount(total);
    m_received->setAmount(total);
    m_change->setAmount(Currency());
}

// Replaces the whole content with the given lines. They must not be m_lines itself, which is
// emptied before the loop reads them.
void CounterDocumentWindow::showLines(const std::vector<CounterLine>& lines)
{
    m_list->clear();
    m_lines.clear();
    for (const CounterLine& line : lines) {
        m_lines.push_back(line);
        m_list->addItem(CounterListText(line, m_variant == Variant::Counter ? CounterListLayout::Counter
                                                                            : CounterListLayout::Revision));
    }
    ShowListTotal();
}

void CounterDocumentWindow::deleteLine()
{
    const int row = m_list->currentRow();
    // A row can be current without being selected; only one the operator sees chosen is deleted.
    if (row < 0 || row >= static_cast<int>(m_lines.size()) || !m_list->currentItem()->isSelected()) {
        Beep();
        return;
    }
    m_lines.erase(m_lines.begin() + row);
    // takeItem takes the item out of the list without freeing it, so it is deleted here.
    delete m_list->takeItem(row);
    ShowListTotal();
    moveFocus(m_code);
}

// Changing a line means taking it out and entering it again: only its code returns to the entry
// row, while quantity and price are found anew.
void CounterDocumentWindow::changeLine()
{
    const int row = m_list->currentRow();
    if (row < 0 || row >= static_cast<int>(m_lines.size())) {
        Beep();
        return;
    }
    // Copied before the erase, which destroys the line it comes from.
    const QString code = QString::fromStdString(m_lines[static_cast<std::size_t>(row)].code);
    m_lines.erase(m_lines.begin() + row);
    delete m_list->takeItem(row);
    ShowListTotal();
    moveFocus(m_code);
    // Written by setText, so it waits for Enter or for the field to be left. The lookup then runs
    // because the remembered code is empty or belongs to another entry.
    m_code->setText(code);
}

// Empties the lines, the entry texts and the amounts. Date, number, price list, discount, payment
// kind and copies stay as chosen for the next document.
void CounterDocumentWindow::clearDocument()
{
    m_list->clear();
    m_lines.clear();
    m_code->clear();
    m_description->clear();
    m_total->clear();
    m_received->clear();
    m_change->clear();
    m_note->clear();
    m_price->clear();
    m_article.reset();
    m_lookedUpCode.clear();
}

void CounterDocumentWindow::clearAll()
{
    // Only an explicit yes clears; No is the default button, so a stray Enter loses nothing.
    if (ShowMessage(QStringLiteral("Azzerare tutto  ?"), MsgConfirmDefaultNo, QStringLiteral("Zundo")) != MsgYes) return;
    clearDocument();
    afterClearAll();
}

void CounterDocumentWindow::proposeNumber()
{
    // Without a proposal the field keeps what it shows.
    if (const auto number = ProposeDocumentNumber(12, docdoc_window::kCounterNumberReadAt))
        m_number->setText(QString::number(*number));
}

bool CounterDocumentWindow::checkDate()
{
    QString date = m_date->value();
    if (date.trimmed().isEmpty() || DateField::IsUntouched(date)) {
        m_date->setValue(Today);
        // The local copy must follow the field, because the check below reads the copy.
        date = Today;
    }
    if (!CheckDateInYear(date)) {
        moveFocus(m_date);
        return false;
    }
    return true;
}

CounterDocument CounterDocumentWindow::gatherDocument() const
{
    CounterDocument doc;
    // An empty field converts to 0, which Registrazione refuses and previewDocument takes as
    // nothing to show.
    doc.number = m_number->text().trimmed().toInt();
    doc.dateText = m_date->value();
    doc.note = m_note->text();
    doc.payment = m_payment->currentText();
    // Taken from the field and not summed again from the lines, so a total typed by the operator
    // is the one that counts.
    doc.total = docdoc_window::AmountOf(m_total);
    doc.lines = m_lines;
    return doc;
}

std::vector<std::string> CounterDocumentWindow::lineVatCodes(const std::vector<CounterLine>& lines)
{
    std::vector<std::string> codes;
    // A line that moves no goods gives an empty code instead of being left out, so that position i
    // still belongs to line i.
    for (const CounterLine& line : lines) codes.push_back(CounterLineMovesGoods(line) ? line.vatCode : std::string());
    return codes;
}

DocumentTotals CounterDocumentWindow::calcola3()
{
    TakeVatCodesFromTable(m_vat, lineVatCodes(m_lines));
    // The leading :: is needed: inside the class the plain name means this member, which hides the
    // free function.
    return ::calcola3(m_lines, m_vat);
}

// Writes the document and answers whether it was stored. On false the lines stay in the window for
// correction; on true m_registeredKey names the stored document for the printing that follows.
bool CounterDocumentWindow::Registrazione()
{
    std::optional<CounterRevision> revision;
    // The variant decides between a new document and a revision, and may stop the registration
    // here.
    if (!revisionToRegister(revision)) return false;
    CounterDocument doc = gatherDocument();
    // Checked again here because the test made on leaving the number field does not cover every
    // way to this point.
    if (doc.number < 1 || doc.number > 99999) {
        Beep();
        moveFocus(m_number);
        return false;
    }
    CounterRegistrationResult result;
    {
        // The inner block ends the wait pointer before any message is shown.
        docdoc_window::DocdocBusyPointer busy;
        result = RegisterCounterDocument(doc, m_vat, revision);
    }
    // The summary keeps the codes as the registration found them.
    m_vat = result.vat;
    if (!result.written) {
        // Nothing was written: the window keeps the document as it is.
        if (!result.refusal.isEmpty()) {
            Beep();
            ShowMessage(result.refusal, MsgWarning, result.refusalTitle);
        }
        if (result.dateRefused) m_date->setFocus();
        // An article refused (deleted on another workstation): its line
        // chosen in the list, where the operator deletes or changes it.
        if (result.refusedLine >= 1 && result.refusedLine <= m_list->count()) {
            // refusedLine counts from 1 and rows from 0. The row is also selected, since
            // deleteLine accepts only a selected one.
            m_list->setCurrentRow(result.refusedLine - 1, QItemSelectionModel::ClearAndSelect);
            m_list->scrollToItem(m_list->currentItem());
            moveFocus(m_list);
        }
        return false;
    }
    // Shows the number the document was registered with, as given back by the registration.
    m_number->setText(QString::number(result.number));
    m_registeredKey = result.documentKey;
    // The document is already written at this point; each missing movement is reported in a
    // message of its own and does not undo it.
    for (int i = 0; i < result.missingMovements.size(); ++i) {
        Beep();
        ShowMessage(QStringLiteral("Non è stato trovato il movimento di magazzino corrispondente"), MsgWarning,
                    QStringLiteral("Errore"));
    }
    return true;
}

// The order matters: printing and the POS both read the stored document through m_registeredKey,
// so they come after a successful registration. The window is cleared last, and only then does the
// variant prepare the next document.
void CounterDocumentWindow::registerAndMaybePrint(bool print)
{
    if (!checkDate()) return;
    if (m_lines.empty()) return;
    if (!Registrazione()) return;
    if (print) {
        // With the fiscal receipt switched on, the POS hand-off takes the place of the printed
        // copies.
        if (ReadBufferParam.PosFiscalReceipt == 1) {
            SendDocumentToPos(m_registeredKey);
        } else {
            DocumentPrintRequest request;
            request.documentKey = m_registeredKey;
            request.kind = QStringLiteral("rr");
            request.transport = TransportValues{};
            PrintDocumentCopies(request, static_cast<int>(Val(m_copies->currentText())));
        }
    }
    clearDocument();
    afterRegistration();
}

// Shows the document as it would print without registering it: the record is built in memory and
// handed over in the request in place of a key.
void CounterDocumentWindow::previewDocument()
{
    CounterDocument doc = gatherDocument();
    if (doc.number == 0) return;
    // Works on the lines of doc, a copy, so the window's own lines are not touched.
    FillCounterVatCodes(doc.lines);
    TakeVatCodesFromTable(m_vat, lineVatCodes(doc.lines));
    const DocumentTotals totals = ::calcola3(doc.lines, m_vat);
    DocumentPrintRequest request;
    request.kind = QStringLiteral("rr");
    request.preview = true;
    request.unregistered = BuildCounterDocumentRecord(doc, m_vat, totals);
    TransportValues transport;
    transport.TransportBy = QStringLiteral("Destinatario");
    request.transport = transport;
    PrintDocumentCopies(request, 1);
}

// ------------------------------------------------------------------ DOCDOC

DOCDOC::DOCDOC(QWidget* parent) : CounterDocumentWindow(Variant::Counter, parent)
{
    setObjectName(QStringLiteral("DOCDOC"));
    setWindowTitle(QStringLiteral("Documento scarico interno/corrispettivo ric.fiscale"));
    m_date->setValue(Today);
    // Done here and not in the base constructor, because each variant decides how its number comes
    // about.
    proposeNumber();
    m_code->setFocus();  // the field the window opens on
}

void DOCDOC::numberEntered()
{
    // Each entry by the operator brings a fresh proposal in place of the number shown; it is then
    // selected, so that typing replaces it.
    proposeNumber();
    SelectProposedValue(m_number);
}

void DOCDOC::numberLeft()
{
    // A number 0, above 99999 or held by another counter document keeps
    // the focus in the field (the taken one with a beep).
    const int number = m_number->text().trimmed().toInt();
    const bool outOfRange = number == 0 || number > 99999;
    // The archive is asked only for a number in range. For example, 0 goes back without a beep,
    // while a free 120 is accepted and the focus moves on.
    if (!outOfRange && !DocumentNumberTaken(12, number)) return;
    if (!outOfRange) Beep();
    // Queued because the focus change is still under way during FocusOut; the call runs once it
    // has finished. It uses setFocus and not moveFocus, so numberEntered runs and proposes a new
    // number.
    QMetaObject::invokeMethod(m_number, [this] { m_number->setFocus(); }, Qt::QueuedConnection);
}

bool DOCDOC::revisionToRegister(std::optional<CounterRevision>& revision)
{
    // This window registers new documents only, so it gives no revision and never stops the
    // registration.
    revision.reset();
    return true;
}

void DOCDOC::afterRegistration()
{
    // The number just used is now taken, so the next one is proposed before the operator starts
    // again from the code field.
    proposeNumber();
    m_code->setFocus();
}
