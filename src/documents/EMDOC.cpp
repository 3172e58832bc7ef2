// The document entry window: construction, load, the document kind, the
// window states, number and date, the customer or supplier and the
// activation. The rows are in EMDOCRows.cpp, registration and printing in
// EMDOCPrint.cpp.
#include "documents/EMDOC.h"

#include "accounts/AccountPanel.h"
#include "accounts/NameCompletion.h"
#include "accounts/SearchLists.h"
#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "common/EntryWidgets.h"
#include "common/Dates.h"
#include "common/EditPopup.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"
#include "common/WindowSupport.h"
#include "isam/vmx.h"
#include "documents/DocumentAccount.h"
#include "documents/DocumentKinds.h"
#include "documents/DocumentLineTools.h"
#include "documents/DocumentNumbering.h"
#include "shell/Dispatcher.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// The ordinary entry window, or null while there is none. The constructor sets it and the
// destructor clears it; a revision window never enters itself here.
EMDOC* g_emdoc = nullptr;

// The kind options in the order of the window, with their indexes.
constexpr int kKindOptionIndexes[] = {1, 2, 4, 5, 9, 10, 11, 12, 13};

QLabel* EmdocLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

// A maxLength of 0 leaves the length limit of QLineEdit as it is.
QLineEdit* EmdocText(QWidget* parent, const char* name, int maxLength = 0)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    if (maxLength > 0) e->setMaxLength(maxLength);
    return e;
}

}  // namespace

// Null when no ordinary window exists, so callers must test the result. The window is not owned by
// the caller, and the pointer is no longer valid once it has been closed and deleted.
EMDOC* EMDOC::Existing()
{
    return g_emdoc;
}

EMDOC::EMDOC(QWidget* parent) : EMDOC(parent, Variant{"EMDOC", "Emissione documenti", false}) {}

// Builds the pages and buttons shared by the ordinary window and the revision window. The variant
// decides the object names, the title and whether the window registers itself in g_emdoc. The
// pages come first, then the buttons, then load(), which works on the widgets of both.
EMDOC::EMDOC(QWidget* parent, const Variant& variant) : WorkWindow(parent)
{
    m_revision = variant.revision;
    if (!variant.revision) g_emdoc = this;
    setObjectName(QLatin1String(variant.objectName));
    setWindowTitle(QString::fromUtf8(variant.caption));

    auto* outer = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("TabPro1"));
    auto* page0 = new QWidget;
    auto* page1 = new QWidget;
    auto* page2 = new QWidget;
    m_tabs->addTab(page0, QStringLiteral("Documento"));
    m_tabs->addTab(page1, QStringLiteral("Articoli"));
    m_tabs->addTab(page2, QStringLiteral("Dati spedizione"));
    outer->addWidget(m_tabs);
    buildDocumentPage(page0);
    buildLinesPage(page1);
    buildTransportPage(page2);

    auto* buttons = new QHBoxLayout;
    auto makeButton = [this, buttons](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QLatin1String(name));
        buttons->addWidget(b);
        return b;
    };
    m_register = makeButton(variant.revision ? "command1" : "Command1", "&Registra");
    m_print = makeButton("command2", "&Stampa");
    m_preview = makeButton(variant.revision ? "command8" : "Command8", "An&teprima");
    // A revision has no such button, so m_newDocument must be tested before use, as the connection
    // below does.
    if (!variant.revision) m_newDocument = makeButton("Command3", "&Nuovo docum.");
    m_cancel = makeButton(variant.revision ? "Command3" : "Command4", "&Annulla");
    outer->addLayout(buttons);

    connect(m_register, &QPushButton::clicked, this, [this] { registerDocument(); });
    connect(m_print, &QPushButton::clicked, this, &EMDOC::printDocument);
    connect(m_preview, &QPushButton::clicked, this, &EMDOC::previewDocument);
    if (m_newDocument) connect(m_newDocument, &QPushButton::clicked, this, &EMDOC::newDocument);
    connect(m_cancel, &QPushButton::clicked, this, &QWidget::close);
    setCancelButton(m_cancel);
    // tabBarClicked also comes when the page is already the current one, unlike currentChanged.
    // While the first row has no code, a click on the tab puts the cursor there; the page is
    // switched first so that the field is visible when it takes the focus.
    connect(m_tabs, &QTabWidget::tabBarClicked, this, [this](int page) {
        if (page == 1 && m_tabs->isTabEnabled(1) && m_code[1]->text().isEmpty()) {
            m_tabs->setCurrentIndex(1);
            m_code[1]->setFocus();
        }
    });

    resize(TwipsToPixels(11730), TwipsToPixels(7600));
    // Needs all the pages and buttons above: it fills their lists, sets their first state and
    // chooses a kind.
    load();
    // The keypad's decimal key types a comma in every field of the window.
    for (QLineEdit* field : findChildren<QLineEdit*>()) SetNumericField(field);
    m_kindOptions[9]->setFocus();
}

EMDOC::~EMDOC()
{
    // The test keeps a closing revision window, or an older ordinary one, from erasing the pointer
    // to another window that is still open.
    if (g_emdoc == this) g_emdoc = nullptr;
}

// Lays out kind, number, date, account, destination and copies, and connects them to their
// handlers. The filters installed at the end make eventFilter call the entered and left steps of
// the number, date and account, which the signals connected here do not cover.
void EMDOC::buildDocumentPage(QWidget* page)
{
    auto* grid = new QGridLayout(page);
    auto* kinds = new QGroupBox(page);
    auto* kindsLayout = new QGridLayout(kinds);
    int slot = 0;
    for (int index : kKindOptionIndexes) {
        const DocumentKindInfo* info = KindFromOptionIndex(index);
        auto* o = new QRadioButton(QString::fromUtf8(info ? info->Caption : ""), kinds);
        o->setObjectName(QStringLiteral("Option1"));
        o->setProperty("index", index);
        // Fills columns of five from top to bottom. Index 10 has slot 5 and lands in row 0 of the
        // second column; index 13 has slot 8 and lands in row 3, which leaves row 4 there for
        // m_label46.
        kindsLayout->addWidget(o, slot % 5, slot / 5);
        ++slot;
        m_kindOptions[index] = o;
        // toggled comes for the option switched off as well as for the one switched on, and only
        // the second may set the kind. It also comes from setChecked, so choosing an option from
        // code runs kindClicked too.
        connect(o, &QRadioButton::toggled, this, [this, index](bool on) {
            if (on) kindClicked(index);
        });
    }
    m_label46 = EmdocLabel(kinds, "Label46", QStringLiteral(" Corrisp./Ric.fisc."));
    // The second caption line of "Scarico interno", under its text.
    m_label46->setIndent(QApplication::style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) +
                         QApplication::style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing) - 4);
    kindsLayout->addWidget(m_label46, 4, 1, Qt::AlignTop);
    grid->addWidget(kinds, 0, 0, 1, 4);

    m_label6 = EmdocLabel(page, "Label6", QStringLiteral("Numero:"));
    m_number = EmdocText(page, "Text1", 6);
    // Accepts digits only, and none at all, so that the field can be emptied while typing. Six
    // digits at most keep the value within 32 bits.
    m_number->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,6}")), m_number));
    SetNumericField(m_number);
    SetRefusedCharacterMessage(m_number, QString::fromUtf8(kNumberCharacterRefused));
    m_label7 = EmdocLabel(page, "Label7", QStringLiteral("Data:"));
    m_date = new DateField(page);
    m_date->setObjectName(QStringLiteral("text2"));
    grid->addWidget(m_label6, 1, 0);
    grid->addWidget(m_number, 1, 1);
    grid->addWidget(m_label7, 1, 2);
    grid->addWidget(m_date, 1, 3);

    m_label3 = EmdocLabel(page, "Label3", QStringLiteral("Cliente"));
    m_account = EmdocText(page, "text7", 30);
    SetSearchHint(m_account, SearchHint::F5);
    NameCompletion::Attach(m_account, NameCompletionConfig{{QStringLiteral("c")}, false, {}, {}});
    grid->addWidget(m_label3, 2, 0);
    grid->addWidget(m_account, 2, 1, 1, 3);
    auto* accountButtons = new QHBoxLayout;
    m_card = new QPushButton(QStringLiteral("&Mostra scheda"), page);
    m_card->setObjectName(QStringLiteral("Command5"));
    m_edit = new QPushButton(QStringLiteral("&Varia dati"), page);
    m_edit->setObjectName(QStringLiteral("Command6"));
    m_newAccount = new QPushButton(QStringLiteral("N&uovo cliente"), page);
    m_newAccount->setObjectName(QStringLiteral("Command7"));
    accountButtons->addWidget(m_card);
    accountButtons->addWidget(m_edit);
    accountButtons->addWidget(m_newAccount);
    grid->addLayout(accountButtons, 3, 1, 1, 3);
    const char* accountLineNames[3] = {"Label34", "Label35", "Label36"};
    for (int i = 0; i < 3; ++i) {
        m_accountLines[i] = EmdocLabel(page, accountLineNames[i], QString());
        grid->addWidget(m_accountLines[i], 4 + i, 1, 1, 3);
    }
    connect(m_card, &QPushButton::clicked, this, [this] { showCard(false); });
    connect(m_edit, &QPushButton::clicked, this, [this] { showCard(true); });
    connect(m_newAccount, &QPushButton::clicked, this, &EMDOC::newAccount);

    grid->addWidget(EmdocLabel(page, "Label29", QStringLiteral("Destinazione merce")), 7, 0);
    m_spin = new QSpinBox(page);
    m_spin->setObjectName(QStringLiteral("Spin1"));
    // 1 to 30 are the destinations of the account and 0 means none. The lists in m_destinations
    // use the same indexes, with entry 0 left empty.
    m_spin->setRange(0, 30);
    m_spin->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    m_spinLabel = EmdocLabel(page, "LabelSPIN", QString());
    grid->addWidget(m_spin, 7, 1);
    grid->addWidget(m_spinLabel, 7, 2);
    const char* destinationNames[3] = {"Label30", "Label31", "Label32"};
    for (int i = 0; i < 3; ++i) {
        m_destinationLines[i] = EmdocLabel(page, destinationNames[i], QString());
        grid->addWidget(m_destinationLines[i], 8 + i, 1, 1, 3);
    }
    // Code that moves the spin box sets m_busy around it and then calls showDestination itself
    // where the display must follow. The explicit call is needed anyway, because setValue sends no
    // signal when the value stays the same.
    connect(m_spin, &QSpinBox::valueChanged, this, [this](int v) {
        if (!m_busy) showDestination(v);
    });

    m_withholding = new QCheckBox(QStringLiteral("Documento con ritenuta d'acconto"), page);
    m_withholding->setObjectName(QStringLiteral("Check1"));
    m_creditNoteBox = new QCheckBox(QStringLiteral("Selezionare se la nota credito si riferisce a fatture emesse in un "
                                                   "anno contabile precedente all'attuale"),
                                    page);
    m_creditNoteBox->setObjectName(QStringLiteral("Check2"));
    grid->addWidget(m_withholding, 11, 0, 1, 4);
    grid->addWidget(m_creditNoteBox, 12, 0, 1, 4);
    // clicked comes from the user only. When kindClicked unchecks the box, withholdingClicked does
    // not run, so kindClicked resets the draft and the amount on its own.
    connect(m_withholding, &QCheckBox::clicked, this, &EMDOC::withholdingClicked);

    m_copiesLabel = EmdocLabel(page, "Label1", QStringLiteral("N. copie"));
    m_copies = new QComboBox(page);
    m_copies->setObjectName(QStringLiteral("Combo2"));
    grid->addWidget(m_copiesLabel, 13, 0);
    grid->addWidget(m_copies, 13, 1);

    m_number->installEventFilter(this);
    m_date->installEventFilter(this);
    m_account->installEventFilter(this);
}

void EMDOC::buildTransportPage(QWidget* page)
{
    auto* grid = new QGridLayout(page);
    auto* byBox = new QGroupBox(QStringLiteral("Trasporto a cura del"), page);
    auto* byLayout = new QVBoxLayout(byBox);
    m_byMittente = new QRadioButton(QStringLiteral("Mittente"), byBox);
    m_byMittente->setObjectName(QStringLiteral("Option18"));
    m_byVettore = new QRadioButton(QStringLiteral("Vettore"), byBox);
    m_byVettore->setObjectName(QStringLiteral("Option19"));
    m_byDestinatario = new QRadioButton(QStringLiteral("Destinatario"), byBox);
    m_byDestinatario->setObjectName(QStringLiteral("Option20"));
    byLayout->addWidget(m_byMittente);
    byLayout->addWidget(m_byVettore);
    byLayout->addWidget(m_byDestinatario);
    // The carrier is the first choice, and it matches the carrier fields, which start enabled.
    // This setChecked does not run transportByClicked, which is connected to clicked.
    m_byVettore->setChecked(true);
    auto* carriageBox = new QGroupBox(QStringLiteral("Porto"), page);
    auto* carriageLayout = new QVBoxLayout(carriageBox);
    m_portoFranco = new QRadioButton(QStringLiteral("Porto franco"), carriageBox);
    m_portoFranco->setObjectName(QStringLiteral("Option16"));
    m_portoAssegnato = new QRadioButton(QStringLiteral("Porto assegnato"), carriageBox);
    m_portoAssegnato->setObjectName(QStringLiteral("Option17"));
    carriageLayout->addWidget(m_portoFranco);
    carriageLayout->addWidget(m_portoAssegnato);
    m_portoFranco->setChecked(true);
    grid->addWidget(byBox, 0, 0, 1, 2);
    grid->addWidget(carriageBox, 0, 2, 1, 2);
    for (QRadioButton* o : {m_byMittente, m_byVettore, m_byDestinatario})
        connect(o, &QRadioButton::clicked, this, &EMDOC::transportByClicked);

    int row = 1;
    // Adds one captioned field on the next grid row, starting at row 1 under the two group boxes.
    // The label is returned because the two carrier captions must be kept: transportByClicked
    // disables them together with their fields.
    auto addField = [&](const char* labelName, const QString& caption, QWidget* field) {
        QLabel* l = EmdocLabel(page, labelName, caption);
        grid->addWidget(l, row, 0);
        grid->addWidget(field, row, 1, 1, 3);
        ++row;
        return l;
    };
    m_carrierName = EmdocText(page, "Vettorenome", 50);
    m_carrierNameLabel = addField("Label19", QStringLiteral("Nominativo vettore"), m_carrierName);
    m_carrierAddress = EmdocText(page, "vettorevia", 50);
    m_carrierAddressLabel = addField("Label20", QStringLiteral("Indirizzo vettore"), m_carrierAddress);
    m_appearance = EmdocText(page, "aspetto", 30);
    addField("Label21", QStringLiteral("Aspetto esteriore"), m_appearance);
    m_packages = new AmountField(page);
    m_packages->setObjectName(QStringLiteral("colli"));
    m_packages->setDecimals(0);
    addField("Label22", QStringLiteral("N.colli"), m_packages);
    m_netWeight = new AmountField(page);
    m_netWeight->setObjectName(QStringLiteral("pesonetto"));
    m_netWeight->setDecimals(1);
    addField("Label23", QStringLiteral("Peso netto"), m_netWeight);
    m_grossWeight = new AmountField(page);
    m_grossWeight->setObjectName(QStringLiteral("pesolordo"));
    m_grossWeight->setDecimals(1);
    addField("Label24", QStringLiteral("Peso lordo"), m_grossWeight);
    // Date and time have no input mask yet. eventFilter sets it when the field is entered and
    // takes it away again if the field is left empty.
    m_transportDate = EmdocText(page, "datatrasporto");
    addField("Label25", QStringLiteral("Data trasporto"), m_transportDate);
    m_transportTime = EmdocText(page, "oratrasporto");
    addField("Label26", QStringLiteral("Ora"), m_transportTime);
    m_reason = EmdocText(page, "text10", 30);
    addField("Label27", QStringLiteral("Causale trasporto"), m_reason);
    m_note = EmdocText(page, "Riganote", 50);
    addField("Label28", QStringLiteral("Riga di note"), m_note);
    for (QWidget* w : {static_cast<QWidget*>(m_transportDate), static_cast<QWidget*>(m_transportTime),
                       static_cast<QWidget*>(m_note)})
        w->installEventFilter(this);
}

// Puts the window into its first state: settings applied, an empty draft, lists filled, and only
// the kind and the number open to entry. Everything else waits for numberEntered, which runs when
// the number field gets the focus.
void EMDOC::load()
{
    // Background and decimals of the unit prices.
    if (ReadBufferParam.UnitPriceDecimals == 0)
        ReadBufferParam.UnitPriceDecimals = 2;
    // The setting is held between 2 and 5 for the fields: 1 gives 2 and 7 gives 5. Only a setting
    // of 0 is changed in ReadBufferParam itself, just above.
    const int priceDecimals = std::clamp<int>(ReadBufferParam.UnitPriceDecimals, 2, 5);
    // The rows count from 1, as the draft's do; entry 0 of m_price is not touched here.
    for (int r = 1; r <= kDraftRowCount; ++r)
        m_price[size_t(r)]->setDecimals(priceDecimals);
    // Style 0 keeps the normal palette, 1 and 2 have their own colours, and any higher value gives
    // grey.
    if (WindowBackgroundStyle > 0) {
        const int style = static_cast<int>(WindowBackgroundStyle);
        const QColor colour = style == 1 ? QColor(215, 240, 247) : style == 2 ? QColor(189, 211, 255) : QColor(224, 224, 224);
        QPalette p = m_tabs->palette();
        p.setColor(QPalette::Window, colour);
        m_tabs->setPalette(p);
        m_tabs->setAutoFillBackground(true);
    }

    // The draft is reset before the VAT table is loaded and the kind chosen, since both are stored
    // in it and would be lost by a later reset.
    m_draft = DocumentDraft{};
    for (int i = 0; i <= 20; ++i) m_cashDiscount->addItem(QString::number(i));
    m_cashDiscount->setCurrentIndex(0);
    // The list starts at 1, so index 0 means one copy. In the discount list above the index is the
    // percentage shown itself.
    for (int i = 1; i <= 9; ++i) m_copies->addItem(QString::number(i));
    m_copies->setCurrentIndex(0);

    // The 25 VAT codes (a code that cannot be read is reported and its slot
    // stays without code).
    m_draft.VatTable = LoadDocumentVatTable();

    // The pages for lines and transport stay closed until a number is being entered, and printing
    // is off as well.
    setPageEnabled(1, false);
    setPageEnabled(2, false);
    m_print->setEnabled(false);
    m_copies->hide();
    m_copiesLabel->hide();
    m_label900->hide();
    m_withholdingAmount->hide();
    m_date->setEnabled(false);
    m_label7->setEnabled(false);
    m_label3->setEnabled(false);
    m_account->setEnabled(false);
    m_card->setEnabled(false);
    m_edit->setEnabled(false);
    m_newAccount->setEnabled(false);
    m_kindOptions[9]->setChecked(true);
    kindClicked(9);
    m_date->setValue(Today);
    ReadOffer();
    m_loaded = true;
}

// Gives 9, the option load() chooses, when no button is checked, so the callers need no case for a
// missing choice.
int EMDOC::chosenOption() const
{
    for (const auto& [index, option] : m_kindOptions)
        if (option->isChecked()) return index;
    return 9;
}

// An option without an entry in the kind table counts as the accompanying invoice, so the
// reference is valid in every case.
const DocumentKindInfo& EMDOC::chosenKind() const
{
    const DocumentKindInfo* info = KindFromOptionIndex(chosenOption());
    return info ? *info : KindInfo(DocumentKind::AccompanyingInvoice);
}

// Adapts the window to the chosen kind: the party's captions and name completion, the transport
// reason, and the two boxes that only some kinds have. It writes the kind into the draft but
// leaves an account already entered as it is. An index without a kind changes nothing.
void EMDOC::kindClicked(int index)
{
    const DocumentKindInfo* info = KindFromOptionIndex(index);
    if (!info) return;
    m_draft.Kind = info->Kind;
    const bool supplier = info->Party == DocumentParty::Supplier;
    m_label3->setText(supplier ? QStringLiteral("Fornitore") : QStringLiteral("Cliente"));
    m_newAccount->setText(supplier ? QStringLiteral("N&uovo fornitore") : QStringLiteral("N&uovo cliente"));
    m_reason->setText(QString::fromUtf8(info->TransportReason));
    // The completion is a child of the field. It must follow the party, or it would go on offering
    // customers for a supplier document.
    if (auto* completion = m_account->findChild<NameCompletion*>())
        completion->setKinds({supplier ? QStringLiteral("f") : QStringLiteral("c")});
    // numberLeft closes the number once it is accepted; choosing a kind opens it again.
    m_number->setEnabled(true);
    m_label6->setEnabled(true);
    if (info->WithholdingBox) {
        m_withholding->show();
    } else {
        m_withholding->hide();
        // Hiding alone would keep the box checked and the draft's flag set, and a kind without
        // withholding would carry it along unseen.
        m_withholding->setChecked(false);
        m_draft.Withholding = false;
        // Without the box its amount is not shown either.
        m_label900->hide();
        m_withholdingAmount->hide();
        m_withholdingAmount->clear();
    }
    m_creditNoteBox->setVisible(info->CreditNoteBox);
}

// Name and address of the carrier are open only while "Vettore" is checked. Their texts stay when
// they are disabled; newDocument clears them itself.
void EMDOC::transportByClicked()
{
    const bool carrier = m_byVettore->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(m_carrierName), static_cast<QWidget*>(m_carrierAddress),
                       static_cast<QWidget*>(m_carrierNameLabel), static_cast<QWidget*>(m_carrierAddressLabel)})
        w->setEnabled(carrier);
}

void EMDOC::setPageEnabled(int page, bool enabled)
{
    m_tabs->setTabEnabled(page, enabled);
}

bool EMDOC::transportPageEnabled() const
{
    return m_tabs->isTabEnabled(2);
}

// Empties the draft and the fields that show it, leaving kind, date and page states alone.
// newDocument builds on it and resets those of the rest it needs. m_busy covers the whole reset,
// so that moving the spin box to 0 does not run showDestination on lists just emptied.
void EMDOC::azzeratutto()
{
    m_busy = true;
    ClearDraftForNewDocument(m_draft);
    m_number->setText(QStringLiteral("0"));
    m_account->clear();
    clearAccountDisplay();
    for (auto& list : m_destinations) list.fill(QString());
    m_spin->setValue(0);
    m_spinLabel->clear();
    m_stock->clear();
    m_availability->clear();
    m_goodsTotal->clear();
    m_documentTotal->clear();
    m_scroll->setValue(1);
    visual();
    m_packages->setAmount(Currency());
    m_netWeight->setAmount(Currency());
    m_grossWeight->setAmount(Currency());
    m_note->clear();
    m_withholdingAmount->clear();
    m_cashDiscount->setCurrentIndex(0);
    m_creditNoteBox->setChecked(false);
    m_busy = false;
}

// Brings the window back to the point where a kind can be chosen: values emptied, first page in
// front, the other pages and the account fields closed, all kinds open again.
void EMDOC::newDocument()
{
    azzeratutto();
    m_byMittente->setChecked(true);
    // setChecked sends no clicked signal, so the carrier fields have to be disabled by this call.
    transportByClicked();
    m_carrierName->clear();
    m_carrierAddress->clear();
    m_appearance->clear();
    // The mask goes first. Under a mask a cleared field still returns its separators, "//" for a
    // date, and would not count as empty.
    m_transportDate->setInputMask(QString());
    m_transportDate->clear();
    m_transportTime->setInputMask(QString());
    m_transportTime->clear();
    m_tabs->setCurrentIndex(0);
    setPageEnabled(1, false);
    setPageEnabled(2, false);
    for (QWidget* w : {static_cast<QWidget*>(m_label7), static_cast<QWidget*>(m_label3),
                       static_cast<QWidget*>(m_date), static_cast<QWidget*>(m_account),
                       static_cast<QWidget*>(m_card), static_cast<QWidget*>(m_edit),
                       static_cast<QWidget*>(m_newAccount)})
        w->setEnabled(false);
    for (auto& [index, option] : m_kindOptions) option->setEnabled(true);
    m_label46->setEnabled(true);
    // The focus goes to the tabs and not to the number: entering the number runs numberEntered,
    // which locks the other kinds before one could be chosen.
    m_tabs->setFocus();
    m_label6->setEnabled(true);
    m_number->setEnabled(true);
}

// ------------------------------------------------------------ number and date

void EMDOC::numberEntered()
{
    // Runs whenever the number field is entered. It opens the account fields and the pages the
    // kind allows, fixes the kind and proposes a number. Printing is switched off, because the
    // document now being entered has not been registered.
    const DocumentKindInfo& kind = chosenKind();
    m_print->setEnabled(false);
    m_copies->hide();
    m_copiesLabel->hide();
    for (QWidget* w : {static_cast<QWidget*>(m_label6), static_cast<QWidget*>(m_label7),
                       static_cast<QWidget*>(m_label3), static_cast<QWidget*>(m_number),
                       static_cast<QWidget*>(m_date), static_cast<QWidget*>(m_account),
                       static_cast<QWidget*>(m_card), static_cast<QWidget*>(m_edit),
                       static_cast<QWidget*>(m_newAccount)})
        w->setEnabled(true);
    // Only the checked option stays enabled, so the kind cannot change under a number proposed for
    // it. newDocument enables them all again.
    for (auto& [index, option] : m_kindOptions)
        option->setEnabled(option->isChecked());
    m_label46->setEnabled(kind.Kind == DocumentKind::InternalUnload);
    m_cashDiscount->setEnabled(kind.CashDiscount);
    m_label38->setEnabled(kind.CashDiscount);
    setPageEnabled(1, true);
    setPageEnabled(2, kind.TransportPage);

    // The proposal: the counter of the kind's family plus 1.
    if (m_numberRefused == 1) {
        m_number->clear();
    } else {
        // A counter that cannot be read has been reported; the field then
        // waits for a typed number.
        if (const std::optional<std::int32_t> proposed = ProposeDocumentNumber(kind.Slot))
            m_number->setText(QString::number(*proposed));
        SelectProposedValue(m_number);
    }
    // A new document starts without account: the name field is looked up
    // again when it is left.
    m_draft.Account = EmptyDocumentAccount();
    m_draft.AccountCode.clear();
    m_draft.AccountName.clear();
}

void EMDOC::focusNumber()
{
    FocusAsEntry(m_number, [this] { numberEntered(); });
}

void EMDOC::numberLeft()
{
    // Cleared at every leaving, so a refusal affects just the one entry that follows it.
    m_numberRefused = 0;
    const DocumentKindInfo& kind = chosenKind();
    switch (CheckTypedDocumentNumber(kind.Slot, m_number->text().trimmed())) {
    case DocumentNumberCheck::TooLarge:
        // Keeps the cursor in the number and leaves the draft's number unchanged, as does the
        // refusal below.
        m_number->setFocus();
        return;
    case DocumentNumberCheck::Taken:
        Beep();
        ShowMessage(RefusedDocumentNumberMessage(kind.Slot, m_number->text()), MsgWarning, QStringLiteral("Errore"));
        // Must be set before focusNumber, because numberEntered reads it to decide between an
        // empty field and a new proposal.
        m_numberRefused = 1;
        focusNumber();
        return;
    case DocumentNumberCheck::Free:
        break;
    }
    // Only an accepted number reaches the draft. The field is then closed, so that the number
    // checked and the number stored stay the same.
    m_draft.Number = static_cast<std::int32_t>(m_number->text().trimmed().toLong());
    m_label6->setEnabled(false);
    m_number->setEnabled(false);
}

void EMDOC::dateLeft()
{
    const QString date = DefaultDocumentDate(m_date->value(), DateMask, Today);
    // Writes the field only when the default rule gave another date, so a date that stands is not
    // set again.
    if (date != m_date->value()) m_date->setValue(date);
}

// ------------------------------------------------------------------- account

void EMDOC::clearAccountDisplay()
{
    for (QLabel* l : m_accountLines) l->clear();
    for (QLabel* l : m_destinationLines) l->clear();
}

void EMDOC::accountEntered()
{
    // Comes before the spin box is put to 0 below, which would lose the destination of the revised
    // document. accountLeft gives it back when the same account is still there. A document without
    // a known account code is left out.
    if (m_revision && !m_revisedAccountCode.empty() && m_draft.AccountCode == m_revisedAccountCode)
        m_revisedDestination = m_spin->value();
    ShowSearchHint();
    clearAccountDisplay();
    for (auto& list : m_destinations) list.fill(QString());
    // The display is blanked without running showDestination, so the draft keeps its destination
    // number until showAccount sets it on leaving.
    m_busy = true;
    m_spin->setValue(0);
    m_busy = false;
    m_spinLabel->clear();
}

void EMDOC::accountF5()
{
    const bool supplier = chosenKind().Party == DocumentParty::Supplier;
    SearchFromField(m_account, supplier ? AccountSearch::Suppliers : AccountSearch::Customers);
}

// Shows the account's address lines, copies its destinations into m_destinations and selects one.
// The lists are filled before the selection, since showDestination reads its three lines from
// them.
void EMDOC::showAccount(const AccountRecord& account, int destination)
{
    m_accountLines[0]->setText(QString::fromStdString(account.NameLine2));
    m_accountLines[1]->setText(QString::fromStdString(account.Address));
    m_accountLines[2]->setText(QString::fromStdString(account.PostCode) + QLatin1Char(' ') +
                               QString::fromStdString(account.City));
    for (int i = 1; i <= 30; ++i) {
        m_destinations[0][size_t(i)] = QString::fromStdString(account.DestinationName[size_t(i)]);
        m_destinations[1][size_t(i)] = QString::fromStdString(account.DestinationAddress[size_t(i)]);
        m_destinations[2][size_t(i)] = QString::fromStdString(account.DestinationCity[size_t(i)]);
    }
    m_busy = true;
    m_spin->setValue(destination);
    m_busy = false;
    // Called even though the spin box was just set, because its signal was held back by m_busy.
    // This also puts the destination number into the draft.
    showDestination(destination);
}

void EMDOC::showDestination(int number)
{
    // Keeps the index within the lists: 35 is taken as 30. Number 0 reads the empty entry, so
    // lines and number label become blank and the draft gets 0.
    const int v = std::clamp(number, 0, 30);
    for (int i = 0; i < 3; ++i) m_destinationLines[i]->setText(m_destinations[size_t(i)][size_t(v)]);
    m_spinLabel->setText(v == 0 ? QString() : QString::number(v));
    m_draft.DestinationNumber = static_cast<std::int16_t>(v);
}

// Looks up the typed name when the field is left and shows the account found. An empty name is let
// through without any display. An unknown name, or an account of the wrong kind, brings the cursor
// back.
void EMDOC::accountLeft()
{
    ClearHelpLine();
    const QString name = m_account->text();
    switch (LookUpDocumentAccount(m_draft, Std(name))) {
    case AccountLookup::Empty:
        return;
    case AccountLookup::NotFound:
    case AccountLookup::WrongKind:
        Beep();
        m_account->setFocus();
        return;
    case AccountLookup::Found:
        break;
    }
    // The revised document's own account, entered and left again, keeps the
    // destination it had; another account starts from its first one.
    const bool sameAccount = m_revision && !m_revisedAccountCode.empty() && m_draft.AccountCode == m_revisedAccountCode;
    showAccount(m_draft.Account, sameAccount ? m_revisedDestination : 1);
    // The two settings act separately and both can be on: the first shows the account's card, the
    // second opens its data for changes, after which the account is read again.
    if (ReadBufferParam.DocumentSwitch31 == 1)
        showCard(false);
    if (ReadBufferParam.DocumentSwitch32 == 1) {
        const bool supplier = chosenKind().Party == DocumentParty::Supplier;
        OpenOnAccount(supplier ? "varforn" : "VARCLI", supplier ? "h3" : "VARCLI", name);
        refreshAccountFromName();
    }
}

void EMDOC::refreshAccountFromName()
{
    if (m_account->text().isEmpty()) return;
    // Reads again only while the field still names the draft's account, and keeps the destination
    // now selected, unlike activated, which goes back to the first.
    if (m_draft.AccountName == Std(m_account->text()) && RefreshDocumentAccount(m_draft))
        showAccount(m_draft.Account, m_spin->value());
}

// Opens the card of the named account, for changes when `edit` is set. The window follows the kind
// stored in the account's own record, not the party of the document; an empty or unknown name, or
// an account of some other kind, opens nothing.
void EMDOC::showCard(bool edit)
{
    const QString name = m_account->text();
    if (name.isEmpty()) return;
    const ArchiveRead<AccountRecord> found = AccountByName(HandlePc, name);
    if (!found.found()) return;
    const AccountRecord& account = *found.record;
    if (account.AccountKind == "c")
        OpenOnAccount(edit ? "VARCLI" : "VISCLI", edit ? "VARCLI" : "VISCLI", name);
    else if (account.AccountKind == "f")
        OpenOnAccount(edit ? "varforn" : "visforn", edit ? "h3" : "visforn", name);
    if (edit) m_account->setFocus();
}

void EMDOC::newAccount()
{
    // Cleared first so that no name left from an earlier call is still there when the new
    // account's window opens.
    AccountToOpen.clear();
    Dispatcher::Open(chosenKind().Party == DocumentParty::Supplier ? QStringLiteral("h2") : QStringLiteral("g2"));
}

// Runs when the user comes back from another window of the program. It refreshes the account shown
// and puts the destination back to 1.
void EMDOC::activated()
{
    // The account may have been changed in its own window meanwhile: it is
    // read again by the name in the field.
    if (!m_account->text().isEmpty()) {
        // A name the draft already holds has its record refreshed there. One typed but not yet
        // taken over is only looked up and shown; accountLeft is what brings it into the draft.
        if (m_draft.AccountName == Std(m_account->text())) {
            if (RefreshDocumentAccount(m_draft)) showAccount(m_draft.Account);
        } else if (const ArchiveRead<AccountRecord> found = AccountByName(HandlePc, m_account->text()); found.found()) {
            showAccount(*found.record);
        }
    }
    // Applies with an empty account field too: the lines are then blank, but the draft's
    // destination number becomes 1.
    m_busy = true;
    m_spin->setValue(1);
    m_busy = false;
    showDestination(1);
}

void EMDOC::deactivated()
{
    ClearHelpLine();
}

void EMDOC::firstShown()
{
    // Centred, its top at one eighth of the free height; on a low screen at
    // the left edge.
    PlaceWindow(this, WindowTop::Fraction(8));
    if (screen() && PixelsToTwips(screen()->geometry().height()) < 9500) {
        // Inside the MDI area the frame has to be moved, because this widget is only its content.
        // The height chosen by PlaceWindow is kept.
        QWidget* placed = qobject_cast<QMdiSubWindow*>(parentWidget()) ? parentWidget() : this;
        placed->move(1, placed->y());
    }
}

void EMDOC::showEvent(QShowEvent* event)
{
    WorkWindow::showEvent(event);
    // The frame exists only after the window has been put into the MDI area, so this cannot be
    // done in the constructor. Show events can repeat, and m_frame makes sure the connection is
    // made once.
    if (!m_frame) {
        if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) {
            m_frame = frame;
            if (QMdiArea* area = frame->mdiArea()) {
                // Only a switch between windows of the program counts: a
                // message or a modal window that takes the front for a moment
                // and gives it back (no window active meanwhile) is no
                // activation, so that it never resets the destination.
                connect(area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
                    // Going to another window runs deactivated once and sets the flag; moving on
                    // between other windows adds nothing. Coming back runs activated and clears
                    // it. A null window leaves the flag alone, so this window taking the front
                    // again after it does nothing.
                    if (!w) return;
                    if (w == m_frame) {
                        if (m_otherWindowActive) activated();
                        m_otherWindowActive = false;
                    } else {
                        if (!m_otherWindowActive) deactivated();
                        m_otherWindowActive = true;
                    }
                });
            }
        }
    }
}

void EMDOC::changeEvent(QEvent* event)
{
    WorkWindow::changeEvent(event);
    // Serves the window when it stands alone. Inside a frame the area's signal does this work, and
    // acting here as well would reset the destination after each message.
    if (event->type() == QEvent::ActivationChange && !m_frame) {
        if (isActiveWindow())
            activated();
        else
            deactivated();
    }
}

// ------------------------------------------------------------------- events

bool EMDOC::eventFilter(QObject* watched, QEvent* event)
{
    // Central switch for the filtered fields: a focus change runs the entered or left step of the
    // field, function keys run its searches. Returning true consumes the event; all else goes on
    // to the base class. The scroll bar and the wheel come first because they concern the rows as
    // a whole.
    if (watched == m_scroll && scrollBarEvent(event)) return true;
    const QEvent::Type type = event->type();
    // The wheel over the rows (their fields, line numbers and the room
    // between them, which pass it on to the page).
    if (watched == m_linesPage && type == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        // The wheel counts only over the rows; elsewhere on the page the event goes on unused.
        return overRows(wheel->position().toPoint()) && rowsWheel(wheel);
    }
    if (type == QEvent::FocusIn || type == QEvent::FocusOut) {
        auto* fe = static_cast<QFocusEvent*>(event);
        // Focus events that IsFocusMove does not accept pass on without running an entered or left
        // step.
        if (!IsFocusMove(fe)) return WorkWindow::eventFilter(watched, event);
        // A field left while a wait processes events: its look-ups would
        // answer InWait there, which is no answer. Its leaving runs once
        // the wait is over.
        if (type == QEvent::FocusOut && VmxThreadInsideWait()) {
            // The field may be deleted before the wait ends, so it is held by a QPointer and
            // tested. The leaving is then repeated through this same filter with a made-up event,
            // which the field itself never receives.
            const QPointer<QObject> left(watched);
            RunCheckOutsideWaits(this, [this, left] {
                if (!left) return;
                QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
                eventFilter(left, &out);
            });
            return WorkWindow::eventFilter(watched, event);
        }
        const bool in = type == QEvent::FocusIn;
        if (isRowField(static_cast<QWidget*>(watched))) {
            auto* field = static_cast<QLineEdit*>(watched);
            if (in) {
                // Remembers the field and its text when the focus was placed by scrolling, so that
                // leaving it can tell whether the user has typed anything there.
                m_placedByScroll = m_placingFocus ? field : nullptr;
                m_placedText = field->text();
            } else if (QApplication::focusWidget() == m_scroll) {
                // Left for the scroll bar, by its click or the wheel: the
                // field the focus comes back to once the rows have scrolled.
                m_barSpot = rowSpotOf(field);
                // Example: a scroll puts the focus into a code field, and the user clicks the bar
                // again without typing. The left step is skipped, since nothing was entered. A
                // changed text, or leaving by another way, runs it as usual.
                if (fe->reason() == Qt::MouseFocusReason && field == m_placedByScroll &&
                    field->text() == m_placedText) {
                    // Put there by the last scroll and left as it was.
                    m_placedByScroll = nullptr;
                    return WorkWindow::eventFilter(watched, event);
                }
            }
        }
        if (watched == m_number) {
            in ? numberEntered() : numberLeft();
        } else if (watched == m_date) {
            if (!in) dateLeft();
        } else if (watched == m_account) {
            in ? accountEntered() : accountLeft();
        } else if (watched == m_transportDate) {
            if (in) {
                // The mask is set before the text, so that Today is laid into its places. This
                // happens at each entry, also when the field already held a date.
                m_transportDate->setInputMask(QStringLiteral("99/99/9999;_"));
                m_transportDate->setText(Today);
            } else {
                QString text = m_transportDate->text();
                // Under the mask an untouched field returns just its separators. The mask is
                // removed before clearing, so that the field really becomes empty; a date that
                // fails the check brings the cursor back.
                if (text.isEmpty() || text == QLatin1String("__/__/____") || text == QLatin1String("//")) {
                    m_transportDate->setInputMask(QString());
                    m_transportDate->clear();
                } else if (!CheckDateInYear(text)) {
                    m_transportDate->setFocus();
                }
            }
        } else if (watched == m_transportTime) {
            if (in) {
                m_transportTime->setInputMask(QStringLiteral("99.99;_"));
            } else if (m_transportTime->text() == QLatin1String("__.__") ||
                       m_transportTime->text() == QLatin1String(".")) {
                // Without the mask the underscores are ordinary characters and stay in the field
                // as its text. With it they would be blanks, and reading the field would give ".".
                m_transportTime->setInputMask(QString());
                m_transportTime->setText(QStringLiteral("__.__"));
            }
        } else if (watched == m_note) {
            if (!in) {
                // The last field of the page: leaving it stores the note in the draft and moves on
                // to the register button.
                m_draft.NoteLine = Std(m_note->text());
                m_register->setFocus();
            }
        } else {
            // The fields of a kind share one object name in all the rows, so the row comes from
            // rowOf and the name decides the step. Price and discounts need work only on leaving.
            const int row = rowOf(watched);
            if (row > 0) {
                const QString name = watched->objectName();
                if (name == QLatin1String("Codice")) {
                    in ? codeEntered(row) : codeLeft(row);
                } else if (name == QLatin1String("des")) {
                    in ? descriptionEntered(row) : descriptionLeft(row);
                } else if (name == QLatin1String("Quantita")) {
                    in ? quantityEntered(row) : quantityLeft(row);
                } else if (name == QLatin1String("prezzo")) {
                    if (!in) priceLeft(row);
                } else if (name == QLatin1String("Sconto1")) {
                    if (!in) discountLeft(row, 1);
                } else if (name == QLatin1String("sconto2")) {
                    if (!in) discountLeft(row, 2);
                } else if (name == QLatin1String("sconto3")) {
                    if (!in) discountLeft(row, 3);
                } else if (name == QLatin1String("importo")) {
                    in ? amountEntered(row) : amountLeft(row);
                }
            }
        }
    } else if (type == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        if (watched == m_account && ke->key() == Qt::Key_F5) {
            accountF5();
            return true;
        }
        const int row = rowOf(watched);
        if (row > 0 && watched->objectName() == QLatin1String("Codice") &&
            (ke->key() == Qt::Key_F5 || ke->key() == Qt::Key_F6 || ke->key() == Qt::Key_F7)) {
            // The search keys are consumed here, before lineKey sees them. They work in the code
            // field alone, as F8 below does in the description.
            codeKey(row, ke->key());
            return true;
        }
        if (row > 0 && watched->objectName() == QLatin1String("des") && ke->key() == Qt::Key_F8) {
            descriptionF8(row);
            return true;
        }
        if (row > 0 && lineKey(row, watched, ke))
            return true;
    }
    return WorkWindow::eventFilter(watched, event);
}

void RegisterDocumentIssueWindows()
{
    // Each opening through this entry makes an ordinary window by the public constructor, which
    // also sets g_emdoc; revision windows do not come from here.
    Dispatcher::Register(QStringLiteral("q1"), Dispatcher::OpenRule::Modeless, [] { return new EMDOC; });
}
