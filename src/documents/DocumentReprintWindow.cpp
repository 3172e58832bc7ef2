/*
 * Looks up a stored document by the kind chosen and the number typed, shows its transport data
 * and, on OK, prints it again, first writing the panel's values back where the panel is enabled.
 * The look-up runs when the focus leaves the number field and sets m_id and m_kind, which ok()
 * hands to the rewrite and the print. Choosing a kind blanks the number but leaves m_id as it was,
 * so ok() asks for both a number and an id. The enabled state of the shipment panel is shared too:
 * it opens the fields to typing and also decides whether the document is rewritten.
 */
#include "documents/DocumentReprintWindow.h"

#include "accounts/AccountArchive.h"
#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "common/Dates.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"
#include "common/WindowSupport.h"
#include "documents/DocumentLookupWindowFields.h"
#include "documents/DocumentRegistration.h"
#include "documents/DocumentReprint.h"
#include "documents/DocumentViewText.h"
#include "documents/ShipmentPanel.h"
#include "print/DocumentPrintInputs.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

const QString kReprintNoAccount = QStringLiteral("Non è stato trovato nel piano dei conti il nominativo corrispondente");

// The account label of the reprint: "Fornit.:" for a supplier, "Agente:"
// for an agent, "Cliente:" for anything else.
QString ReprintAccountCaption(const QString& kind)
{
    if (kind == QLatin1String("f")) return QStringLiteral("Fornit.:");
    if (kind == QLatin1String("ag")) return QStringLiteral("Agente:");
    return QStringLiteral("Cliente:");
}

// A stored number as the numeric fields show it ("12,5", "0").
QString ReprintNumberText(double value)
{
    return Format(value, QString());
}

}  // namespace

RISTDOC::RISTDOC(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("RISTDOC"));
    setWindowTitle(QStringLiteral("Ristampa documento"));
    auto* layout = new QVBoxLayout(this);

    // The callback ends in kindClicked, which uses m_number and m_shipment; both are built further
    // down, so it must not run before they exist.
    layout->addLayout(NewLookupKindOptions(
        this, {"Option1", "Option2", "Option4", "Option5", "Option8", "Option9", "Option10", "Option11", "Option17"},
        m_options, [this](int i) { kindClicked(i); }));
    // An exclusive group of their own keeps one kind checked at a time, apart from other radio
    // buttons in the window.
    auto* kindGroup = new QButtonGroup(this);
    for (QRadioButton* option : m_options) kindGroup->addButton(option);

    auto* header = new QHBoxLayout;
    m_number = NewLookupNumberField(this);
    auto* numberCaption = new QLabel(QStringLiteral("Numero:"), this);
    numberCaption->setBuddy(m_number);
    m_accountCaption = new QLabel(QStringLiteral("Cliente:"), this);
    m_accountCaption->setObjectName(QStringLiteral("Label4"));
    m_accountName = new QLabel(this);
    m_accountName->setObjectName(QStringLiteral("Label5"));
    m_accountName->setMinimumWidth(260);
    header->addWidget(numberCaption);
    header->addWidget(m_number);
    header->addWidget(m_accountCaption);
    header->addWidget(m_accountName, 1);
    layout->addLayout(header);

    m_shipment = new ShipmentPanel(this, QStringLiteral("Causale trasporto"), QStringLiteral("Indirizzo vettore"));
    layout->addWidget(m_shipment);

    auto* bottom = new QHBoxLayout;
    m_copies = new QComboBox(this);
    m_copies->setObjectName(QStringLiteral("Combo2"));
    // ok() reads the text of the entry, not its index: index 0 is one copy.
    for (int i = 1; i <= 9; ++i) m_copies->addItem(QString::number(i));
    m_copies->setCurrentIndex(0);
    auto* copiesCaption = new QLabel(QStringLiteral("N. copie:"), this);
    copiesCaption->setBuddy(m_copies);
    m_preview = new QCheckBox(QStringLiteral("Anteprima di stampa"), this);
    m_preview->setObjectName(QStringLiteral("Check1"));
    auto* okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("command1"));
    auto* cancel = new QPushButton(QStringLiteral("&Annulla"), this);
    cancel->setObjectName(QStringLiteral("Command2"));
    bottom->addWidget(copiesCaption);
    bottom->addWidget(m_copies);
    bottom->addWidget(m_preview);
    bottom->addStretch();
    bottom->addWidget(okButton);
    bottom->addWidget(cancel);
    layout->addLayout(bottom);
    // Wide enough for the kind captions, which are never cut.
    resize(qMax(640, sizeHint().width()), 420);

    connect(okButton, &QPushButton::clicked, this, &RISTDOC::ok);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    // Without the filter the window would not see the focus changes of the number field, and no
    // look-up would start.
    m_number->installEventFilter(this);
    // Stays shut until a "bv" or "br" option is clicked or an accompanying invoice is found.
    m_shipment->setSectionEnabled(false);
    setTabOrder(m_number, m_shipment->reason);
    m_number->setFocus();
}

void RISTDOC::firstShown()
{
    PlaceWindow(this, WindowTop::Fraction(8));
}

void RISTDOC::clearReprintNumber()
{
    m_number->clear();
    m_accountName->clear();
}

// `index` is a position both in m_options and in kLookupKinds, so the two must keep the same
// order.
void RISTDOC::kindClicked(int index)
{
    clearReprintNumber();
    const QString kind = QLatin1String(kLookupKinds[size_t(index)].kind);
    if (kind == QLatin1String("bv") || kind == QLatin1String("br")) {
        m_shipment->setSectionEnabled(true);
        // A starting value for the reason; a successful look-up replaces it with the one stored in
        // the document.
        m_shipment->reason->setText(kind == QLatin1String("bv") ? QStringLiteral("Vendita") : QStringLiteral("reso"));
    } else {
        m_shipment->setSectionEnabled(false);
    }
}

void RISTDOC::loadReprintDocument()
{
    const QString key = TypedNumberKey(m_number->text());
    int keyField = 1;
    for (int i = 0; i < 9; ++i) {
        if (!m_options[size_t(i)]->isChecked()) continue;
        keyField = kLookupKinds[size_t(i)].slot;
        m_kind = QLatin1String(kLookupKinds[size_t(i)].kind);
    }
    const std::optional<StoredDocument> found = FindStoredDocument(keyField, key);
    if (!found) {
        // Without an id ok() refuses, even if a number is typed again afterwards.
        m_id.clear();
        Beep();
        // A field that already has the focus gets no new focus-in event, so it is cleared
        // directly; otherwise giving the focus back sends that event through eventFilter.
        if (QApplication::focusWidget() == m_number)
            clearReprintNumber();
        else
            m_number->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_id = found->id;
    const DocumentRecord& doc = found->record;
    // The record decides here, not the option: an invoice with InvoiceKind 1 is printed as "fa"
    // and its transport data can be edited.
    if (doc.InvoiceKind == 1) {
        m_kind = QStringLiteral("fa");
        m_shipment->setSectionEnabled(true);
    }
    DocumentPrintFlags[0] = 0;

    const QString code = QString::fromStdString(doc.AccountCode);
    const ArchiveRead<AccountRecord> read = AccountByCode(HandlePc, code);
    // A missing account becomes a blank record: the name stays empty, the caption falls back to
    // "Cliente:" and the transport data are still shown.
    const AccountRecord account = read.record.value_or(AccountRecord{});
    if (!read.found()) {
        // A document without an account code is no error and gives no message.
        if (!code.isEmpty()) {
            Beep();
            ShowMessage(kReprintNoAccount, MsgWarning, QStringLiteral("Errore"));
        }
    }
    m_accountName->setText(QString::fromStdString(account.AccountName));
    m_accountCaption->setText(ReprintAccountCaption(QString::fromStdString(account.AccountKind)));

    m_shipment->selectTransportBy(doc.ShipTransportBy);
    m_shipment->selectCarriage(doc.ShipCarriageTerms);
    m_shipment->carrierName->setText(QString::fromStdString(doc.ShipCarrierName));
    m_shipment->carrierAddress->setText(QString::fromStdString(doc.ShipCarrierAddress));
    m_shipment->appearance->setText(QString::fromStdString(doc.ShipGoodsAppearance));
    m_shipment->packages->setText(QString::number(doc.ShipPackageCount));
    m_shipment->netWeight->setText(ReprintNumberText(doc.ShipNetWeight));
    m_shipment->grossWeight->setText(ReprintNumberText(doc.ShipGrossWeight));
    m_shipment->reason->setText(QString::fromStdString(doc.ShipReason));
    m_shipment->setStoredDate(QString::fromStdString(doc.ShipStartDate));
    // The mask goes first, because a QLineEdit with a mask fits the text to its positions and
    // would alter a stored time of another shape.
    m_shipment->startTime->setInputMask(QString());
    m_shipment->startTime->setText(QString::fromStdString(doc.ShipStartTime));
    m_shipment->note->setText(QString::fromStdString(doc.NoteLine));
}

void RISTDOC::ok()
{
    if (Val(m_number->text()) == 0 || m_id.isEmpty()) {
        Beep();
        return;
    }
    // Read once, before the fields are cleared, so the rewrite and the print work from the same
    // values.
    const ShipmentFields fields = m_shipment->values();
    // With the panel disabled nothing is stored, so the date is not checked. With it enabled the
    // check stands here because RewriteReprintDocument refuses such a date without a message, and
    // the print must be stopped as well.
    if (m_shipment->sectionEnabled()) {
        // A start date the document may not store: neither rewritten nor printed.
        if (const std::optional<DocumentRefusal> refused = TransportDateRefusal(ConvertDateToKey(fields.startDate))) {
            Beep();
            ShowMessage(refused->text, MsgWarning, refused->title);
            m_shipment->startDate->setFocus(Qt::OtherFocusReason);
            return;
        }
        RewriteReprintDocument(m_id, fields);
    }
    const int copies = int(Val(m_copies->currentText()));
    PrintStoredDocument(m_id, m_kind, fields, m_preview->isChecked(), copies);
    for (QLineEdit* edit : {m_shipment->packages, m_shipment->netWeight, m_shipment->grossWeight, m_shipment->note})
        edit->clear();
    m_number->setFocus(Qt::OtherFocusReason);
    // Needed besides the focus change: if the number field already had the focus, no focus-in
    // event comes to clear it.
    clearReprintNumber();
}

// Watches the focus of the number field without consuming the event, which still goes on to the
// base class. Leaving the field empty starts no look-up.
bool RISTDOC::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_number) {
        if (IsFocusEnteredByMove(event)) {
            clearReprintNumber();
        } else if (IsFocusLeftByMove(event)) {
            if (!m_number->text().isEmpty()) loadReprintDocument();
        }
    }
    return WorkWindow::eventFilter(watched, event);
}
