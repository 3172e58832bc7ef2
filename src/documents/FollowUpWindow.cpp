/*
 * Issues a new document from an earlier one: the user picks both kinds, types the source number,
 * takes or edits the proposed number, registers and then prints. Focus moves drive the entry
 * steps: eventFilter runs loadSource when the source number is left, and proposeNumber and
 * checkNumber around the new number. The steps share members: loadSource sets the slot that
 * registra searches again, proposeNumber sets the family that checkNumber tests, and registra
 * keeps what stampa prints. Choosing a source kind empties both numbers, so the kind comes first.
 */
#include "documents/FollowUpWindow.h"

#include "accounts/AccountArchive.h"
#include "archive/ArchiveReads.h"
#include "common/EntryWidgets.h"
#include "common/Dates.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/SharedRoutines.h"
#include "common/VbFunctions.h"
#include "common/WindowSupport.h"
#include "documents/DocumentEntryRules.h"
#include "documents/DocumentNumbering.h"
#include "documents/DocumentRegistration.h"
#include "documents/DocumentWindowQuestions.h"
#include "documents/DocumentReprint.h"
#include "documents/DocumentViewText.h"
#include "documents/FollowUpChoice.h"
#include "documents/ShipmentPanel.h"
#include "print/PrintJobWatch.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kFollowUpErrorTitle = QStringLiteral("Errore");
const QString kFollowUpIssued = QStringLiteral("Documento successivo già emesso");
const QString kFollowUpNoAccount = QString::fromUtf8(kFollowUpAccountMissing);
const QString kFollowUpNoChoice = QStringLiteral("Non è stato scelto il documento");
const QString kFollowUpNoNumber = QStringLiteral("Non è stato inserito il numero del documento");

// The position here is also the position in m_sources and m_followUps, while the value is the
// index in the choice tables: source 5 sits at position 2, follow-up 5 at position 1. The
// constructor uses the table lookups without a null test, so each value must exist there.
constexpr std::array<int, 4> kFollowUpSourceIndices{1, 2, 5, 6};
constexpr std::array<int, 4> kFollowUpTargetIndices{4, 5, 6, 7};

QLineEdit* FollowUpNumberField(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    // Six digits can be typed although registra accepts at most 99999, so 100000 to 999999 are
    // turned away there and not by the field.
    edit->setMaxLength(6);
    edit->setMaximumWidth(90);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[0-9]{0,6}$")), edit));
    SetNumericField(edit);
    SetRefusedCharacterMessage(edit, QString::fromUtf8(kNumberCharacterRefused));
    return edit;
}

QLabel* FollowUpLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

void RefuseFollowUp(const QString& text)
{
    Beep();
    ShowMessage(text, MsgWarning, kFollowUpErrorTitle);
}

// Unchecks every option of an exclusive group.
void ClearFollowUpOptions(const std::array<QRadioButton*, 4>& options)
{
    for (QRadioButton* option : options) {
        // Qt does not let the checked button of an auto-exclusive group be unchecked, so
        // exclusivity is lifted for the change and restored at once.
        option->setAutoExclusive(false);
        option->setChecked(false);
        option->setAutoExclusive(true);
    }
}

FollowUpKind FollowUpKindOf(int index)
{
    switch (index) {
    case 4: return FollowUpKind::DeliveryNote;
    case 5: return FollowUpKind::DeferredInvoice;
    case 6: return FollowUpKind::AccompanyingInvoice;
    default: return FollowUpKind::GoodsReceipt;
    }
}

}  // namespace

PREDOC::PREDOC(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("PREDOC"));
    setWindowTitle(QStringLiteral("Emissione documento da precedente documento"));
    setPlacement(WindowTop::Twips(0));  // centred horizontally, at the top
    auto* layout = new QVBoxLayout(this);

    // The source.
    auto* sourceBox = new QGroupBox(QStringLiteral("Documento precedente"), this);
    auto* sourceGrid = new QGridLayout(sourceBox);
    for (size_t i = 0; i < kFollowUpSourceIndices.size(); ++i) {
        const FollowUpSource* s = FollowUpSourceOf(kFollowUpSourceIndices[i]);
        auto* option = new QRadioButton(QString::fromUtf8(s->caption), sourceBox);
        option->setObjectName(QStringLiteral("Option1_%1").arg(s->index));
        m_sources[i] = option;
        sourceGrid->addWidget(option, 0, int(i));
        const int index = s->index;
        // The clicked signal comes from user action and not from setChecked, so the opening
        // choices below have to call chooseSource and chooseFollowUp themselves.
        connect(option, &QRadioButton::clicked, this, [this, index] { chooseSource(index); });
    }
    m_sourceNumber = FollowUpNumberField(sourceBox, "Text1");
    m_sourceDate = FollowUpLabel(sourceBox, "Label4", QString());
    m_sourceDate->setMinimumWidth(90);
    m_accountCaption = FollowUpLabel(sourceBox, "Label6", QStringLiteral("Cliente"));
    m_accountName = FollowUpLabel(sourceBox, "Label7", QString());
    m_accountName->setMinimumWidth(200);
    auto* sourceRow = new QHBoxLayout;
    sourceRow->addWidget(FollowUpLabel(sourceBox, "Label1", QStringLiteral("Numero")));
    sourceRow->addWidget(m_sourceNumber);
    sourceRow->addWidget(FollowUpLabel(sourceBox, "Label5", QStringLiteral("Data")));
    sourceRow->addWidget(m_sourceDate);
    sourceRow->addWidget(m_accountCaption);
    sourceRow->addWidget(m_accountName, 1);
    sourceGrid->addLayout(sourceRow, 1, 0, 1, 4);
    layout->addWidget(sourceBox);

    // The new document.
    auto* newBox = new QGroupBox(QStringLiteral("Documento da emettere"), this);
    auto* newGrid = new QGridLayout(newBox);
    for (size_t i = 0; i < kFollowUpTargetIndices.size(); ++i) {
        const FollowUpTarget* t = FollowUpTargetOf(kFollowUpTargetIndices[i]);
        auto* option = new QRadioButton(QString::fromUtf8(t->caption), newBox);
        option->setObjectName(QStringLiteral("Option2_%1").arg(t->index));
        m_followUps[i] = option;
        newGrid->addWidget(option, 0, int(i));
        const int index = t->index;
        connect(option, &QRadioButton::clicked, this, [this, index] { chooseFollowUp(index); });
    }
    m_number = FollowUpNumberField(newBox, "text2");
    m_numberCaption = FollowUpLabel(newBox, "Label2", QStringLiteral("Numero"));
    m_date = new DateField(newBox);
    m_date->setObjectName(QStringLiteral("text3"));
    m_dateCaption = FollowUpLabel(newBox, "Label3", QStringLiteral("Data"));
    auto* newRow = new QHBoxLayout;
    newRow->addWidget(m_numberCaption);
    newRow->addWidget(m_number);
    newRow->addWidget(m_dateCaption);
    newRow->addWidget(m_date);
    newRow->addStretch();
    newGrid->addLayout(newRow, 1, 0, 1, 4);
    layout->addWidget(newBox);

    m_shipment = new ShipmentPanel(this, QStringLiteral("Causale"), QStringLiteral("Indirizzo"));
    layout->addWidget(m_shipment);

    auto* buttons = new QHBoxLayout;
    m_register = new QPushButton(QStringLiteral("&Registra"), this);
    m_register->setObjectName(QStringLiteral("command1"));
    m_print = new QPushButton(QStringLiteral("&Stampa"), this);
    m_print->setObjectName(QStringLiteral("command2"));
    m_copies = new QComboBox(this);
    m_copies->setObjectName(QStringLiteral("Combo1"));
    for (int i = 1; i <= 9; ++i) m_copies->addItem(QString::number(i));
    m_copies->setCurrentIndex(0);
    m_copiesCaption = FollowUpLabel(this, "Label9", QStringLiteral("N. copie"));
    auto* cancel = new QPushButton(QStringLiteral("&Annulla"), this);
    cancel->setObjectName(QStringLiteral("Command3"));
    buttons->addWidget(m_register);
    buttons->addWidget(m_print);
    buttons->addWidget(m_copiesCaption);
    buttons->addWidget(m_copies);
    buttons->addStretch();
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    resize(671, 520);

    connect(m_register, &QPushButton::clicked, this, &PREDOC::registra);
    connect(m_print, &QPushButton::clicked, this, &PREDOC::stampa);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    setCancelButton(cancel);
    m_sourceNumber->installEventFilter(this);
    m_number->installEventFilter(this);
    m_date->installEventFilter(this);
    setClosesOnEscape(true);

    // Opening.
    for (QRadioButton* option : m_followUps) option->setEnabled(false);
    for (QWidget* w : {static_cast<QWidget*>(m_number), static_cast<QWidget*>(m_date),
                       static_cast<QWidget*>(m_numberCaption), static_cast<QWidget*>(m_dateCaption)})
        w->setEnabled(false);
    m_date->setValue(Today);
    setPrintOffered(false);
    // Opens with source 5 and follow-up 5, at positions 2 and 1. The order matters: chooseSource
    // unchecks and disables the follow-ups before enabling those offered, so a follow-up checked
    // earlier would be lost.
    m_sources[2]->setChecked(true);
    chooseSource(5);
    m_followUps[1]->setChecked(true);
    chooseFollowUp(5);
    setTabOrder(m_sourceNumber, m_number);
    setTabOrder(m_number, m_date);
    m_sourceNumber->setFocus();
}

QRadioButton* PREDOC::sourceOption(int index) const
{
    for (size_t i = 0; i < kFollowUpSourceIndices.size(); ++i)
        if (kFollowUpSourceIndices[i] == index) return m_sources[i];
    return nullptr;
}

QRadioButton* PREDOC::followUpOption(int index) const
{
    for (size_t i = 0; i < kFollowUpTargetIndices.size(); ++i)
        if (kFollowUpTargetIndices[i] == index) return m_followUps[i];
    return nullptr;
}

int PREDOC::selectedSource() const
{
    for (size_t i = 0; i < kFollowUpSourceIndices.size(); ++i)
        if (m_sources[i]->isChecked()) return kFollowUpSourceIndices[i];
    return 0;
}

// A checked option counts only while it is enabled. Otherwise the answer is 0, which is not in the
// target table, so FollowUpTargetOf turns it into nullptr.
int PREDOC::selectedFollowUp() const
{
    for (size_t i = 0; i < kFollowUpTargetIndices.size(); ++i)
        if (m_followUps[i]->isChecked() && m_followUps[i]->isEnabled()) return kFollowUpTargetIndices[i];
    return 0;
}

void PREDOC::setPrintOffered(bool offered)
{
    m_print->setEnabled(offered);
    m_copies->setVisible(offered);
    m_copiesCaption->setVisible(offered);
}

// Resets the follow-ups to what the table offers for the source: source 1 enables 4 and 6 and
// leaves 5 and 7 disabled. None is left checked, so the user must choose one before registra goes
// on. The shipment fields are not touched.
void PREDOC::chooseSource(int index)
{
    ClearFollowUpOptions(m_followUps);
    for (QRadioButton* option : m_followUps) option->setEnabled(false);
    m_accountCaption->setText(QStringLiteral("Cliente"));
    if (const FollowUpSource* s = FollowUpSourceOf(index)) {
        // A 0 marks an unused place and followUpOption answers it with nullptr, so source 5 with
        // {5, 0} enables one option.
        for (int offered : s->followUps)
            if (QRadioButton* option = followUpOption(offered)) option->setEnabled(true);
        if (s->supplier) m_accountCaption->setText(QStringLiteral("Fornitore"));
    }
    for (QWidget* w : {static_cast<QWidget*>(m_number), static_cast<QWidget*>(m_date),
                       static_cast<QWidget*>(m_numberCaption), static_cast<QWidget*>(m_dateCaption)})
        w->setEnabled(true);
    m_number->clear();
    m_sourceNumber->clear();
    m_sourceDate->clear();
    m_accountName->clear();
}

// The number may belong to another family, so it is emptied and proposeNumber can fill it when the
// field is next entered. A reason already typed or copied from a source is kept; "Vendita" goes
// only into an empty one.
void PREDOC::chooseFollowUp(int index)
{
    m_number->clear();
    if ((index == 4 || index == 6) && m_shipment->reason->text().isEmpty())
        m_shipment->reason->setText(QStringLiteral("Vendita"));
}

// Runs on entry to the source number and after a refused source. The number itself stays, so
// leaving the field again reloads it, but the data shown for it and the print offer for the last
// registered document are withdrawn.
void PREDOC::sourceNumberEntered()
{
    m_number->clear();
    m_sourceDate->clear();
    m_accountName->clear();
    setPrintOffered(false);
}

std::optional<StoredDocument> PREDOC::ReadSourceDocument() const
{
    return FindStoredDocument(m_sourceSlot, TypedNumberKey(m_sourceNumber->text()));
}

// Tests in order that a number is typed, the document exists, no later document forbids it and its
// account can be read. The last three failures lead back to the number field. The panel is filled
// after all tests, so a refused source leaves the shipment data as it was.
void PREDOC::loadSource()
{
    if (Val(m_sourceNumber->text()) == 0) return;
    const FollowUpSource* source = FollowUpSourceOf(selectedSource());
    if (!source) return;
    m_sourceSlot = source->slot;
    const std::optional<StoredDocument> found = ReadSourceDocument();
    // When the field already has the focus there is no move to bring about the entry step, so it
    // is called directly; otherwise FocusAsEntry is given it to run.
    const auto backToSourceNumber = [this] {
        if (QApplication::focusWidget() == m_sourceNumber)
            sourceNumberEntered();
        else
            FocusAsEntry(m_sourceNumber, [this] { sourceNumberEntered(); });
    };
    if (!found) {
        Beep();
        // With 0 in place, leaving the field again stops at the first test above instead of
        // repeating the failed search.
        m_sourceNumber->setText(QStringLiteral("0"));
        backToSourceNumber();
        return;
    }
    m_sourceId = found->id;
    const DocumentRecord& doc = found->record;
    if (FollowUpAlreadyIssued(source->index, doc)) {
        RefuseFollowUp(kFollowUpIssued);
        backToSourceNumber();
        return;
    }
    const ArchiveRead<AccountRecord> read = AccountByCode(HandlePc, QString::fromStdString(doc.AccountCode));
    if (!read.found()) {
        RefuseFollowUp(kFollowUpNoAccount);
        backToSourceNumber();
        return;
    }
    const AccountRecord& account = *read.record;
    m_accountName->setText(QString::fromStdString(account.AccountName).left(23));
    m_sourceDate->setText(SlotDateText(doc, m_sourceSlot));

    // The transport data of the source; an empty text keeps what the field
    // holds.
    m_shipment->selectTransportBy(doc.ShipTransportBy);
    m_shipment->selectCarriage(doc.ShipCarriageTerms);
    // The count and weights have no empty test, so they replace what the panel held even when the
    // source stores 0, unlike the texts below.
    m_shipment->packages->setText(QString::number(doc.ShipPackageCount));
    m_shipment->netWeight->setText(Format(doc.ShipNetWeight, QString()));
    m_shipment->grossWeight->setText(Format(doc.ShipGrossWeight, QString()));
    const auto copyText = [](QLineEdit* field, const std::string& value) {
        if (!value.empty()) field->setText(QString::fromStdString(value));
    };
    copyText(m_shipment->carrierName, doc.ShipCarrierName);
    copyText(m_shipment->carrierAddress, doc.ShipCarrierAddress);
    copyText(m_shipment->appearance, doc.ShipGoodsAppearance);
    copyText(m_shipment->reason, doc.ShipReason);
    if (!doc.ShipStartTime.empty()) {
        // An input mask would reshape the text given to setText, so it is removed first and the
        // time appears as stored.
        m_shipment->startTime->setInputMask(QString());
        m_shipment->startTime->setText(QString::fromStdString(doc.ShipStartTime));
    }
    copyText(m_shipment->note, doc.NoteLine);
    if (!doc.ShipStartDate.empty()) m_shipment->setStoredDate(QString::fromStdString(doc.ShipStartDate));
}

// With no follow-up selected, m_family keeps its former value; a family that matches no table row
// leaves the number field as it is.
void PREDOC::proposeNumber()
{
    if (m_sourceNumber->text().isEmpty()) return;
    // After a refusal the field is emptied instead of refilled, and the user types the next
    // number. The next checkNumber resets the flag, so a later entry proposes again.
    if (m_numberRefused) {
        m_number->clear();
        return;
    }
    if (const FollowUpTarget* target = FollowUpTargetOf(selectedFollowUp()))
        m_family = QLatin1String(target->family);
    // The first row of the family is taken, so follow-up 6 lands on the row of 5. That gives the
    // right number because both rows have slot 6 and the numbering calls use just the slot. Rows
    // of one family must therefore share their slot.
    const FollowUpTarget* target = nullptr;
    for (const FollowUpTarget& t : kFollowUpTargets)
        if (m_family == QLatin1String(t.family)) {
            target = &t;
            break;
        }
    if (!target) return;
    if (const std::optional<int> proposed = ProposeFollowUpNumber(*target)) {
        m_number->setText(QString::number(*proposed));
        SelectProposedValue(m_number);
    }
}

// Resets the flag first, so an old refusal does not outlast a new check. An empty field gives 0,
// which FollowUpNumberTaken answers with false; registra is the one to insist on a number.
void PREDOC::checkNumber()
{
    m_numberRefused = false;
    const FollowUpTarget* target = nullptr;
    for (const FollowUpTarget& t : kFollowUpTargets)
        if (m_family == QLatin1String(t.family)) {
            target = &t;
            break;
        }
    if (!target) return;
    if (!FollowUpNumberTaken(*target, int(Val(m_number->text())))) return;
    RefuseFollowUp(RefusedDocumentNumberMessage(target->slot, m_number->text()));
    m_numberRefused = true;
    // The focus is still moving while this runs, so the return waits for the event loop.
    // proposeNumber then finds m_numberRefused set: if 120 is taken, the user comes back to an
    // empty field, not to 120 or a fresh proposal.
    QTimer::singleShot(0, m_number, [this] { FocusAsEntry(m_number, [this] { proposeNumber(); }); });
}

// Stops at the first failed test: number limit, date, follow-up chosen, both numbers present, then
// the registration's own refusal. The print state changes only after result.written is seen, so a
// failed attempt leaves it alone.
void PREDOC::registra()
{
    const double number = Val(m_number->text());
    if (number > 99999) {
        Beep();
        m_number->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!CheckDateInYear(m_date->value())) {
        m_date->setFocus(Qt::OtherFocusReason);
        return;
    }
    const FollowUpTarget* target = FollowUpTargetOf(selectedFollowUp());
    if (!target) {
        RefuseFollowUp(kFollowUpNoChoice);
        return;
    }
    if (number == 0 || Val(m_sourceNumber->text()) == 0) {
        RefuseFollowUp(kFollowUpNoNumber);
        return;
    }
    // The source as it is stored now (the id of the chain holding the number).
    const std::optional<StoredDocument> source = ReadSourceDocument();
    // A source that is no longer found empties the id, so the key loadSource stored earlier is not
    // passed on in its place.
    m_sourceId = source ? source->id : QString();

    // One reading of the panel serves both registration and print, since several of its fields are
    // emptied after success.
    const ShipmentFields fields = m_shipment->values();
    FollowUpInput input;
    input.sourceDocumentKey = m_sourceId;
    input.kind = FollowUpKindOf(target->index);
    input.number = int(number);
    input.dateText = m_date->value();
    input.transportBy = fields.transportBy;
    input.carriageTerms = fields.carriage;
    input.carrierName = fields.carrierName;
    input.carrierAddress = fields.carrierAddress;
    input.goodsAppearance = fields.appearance;
    input.packageCount = fields.packages;
    input.netWeight = fields.netWeight;
    input.grossWeight = fields.grossWeight;
    input.reason = fields.reason;
    input.startDate = fields.startDate;
    input.startTime = fields.startTime;
    input.note = fields.note;

    const DocumentRegistrationResult result = RegisterFollowUp(input, AskNextFreeNumber);
    // The refusal names its own text and the field to return to. The message is left out when it
    // was already shown, so the user does not get it twice.
    if (result.refusal) {
        Beep();
        if (!result.refusal->text.isEmpty() && !result.refusal->shown)
            ShowMessage(result.refusal->text, MsgWarning, result.refusal->title);
        if (result.refusal->focus == DocumentRefusal::Focus::Number)
            m_number->setFocus(Qt::OtherFocusReason);
        else if (result.refusal->focus == DocumentRefusal::Focus::Date)
            m_date->setFocus(Qt::OtherFocusReason);
        else if (result.refusal->focus == DocumentRefusal::Focus::TransportDate)
            m_shipment->startDate->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!result.written) return;  // declined, or a failure already reported: nothing written
    if (!result.settledNotice.isEmpty()) ShowMessage(result.settledNotice, MsgWarning, QStringLiteral("Attenzione"));

    // What "&Stampa" prints: the chain just written, with the transport data
    // as registered.
    m_printedId = m_sourceId;
    // Kept apart from the live fields, because m_sourceId changes with the next source and part of
    // the panel is cleared below.
    m_printFields = fields;
    SetShipmentPrintValues(fields);
    m_printedNumber = result.number;
    for (QLineEdit* field : {m_number, m_shipment->packages, m_shipment->netWeight, m_shipment->grossWeight,
                             m_shipment->note})
        field->clear();
    setPrintOffered(true);
    m_print->setFocus(Qt::OtherFocusReason);
}

void PREDOC::stampa()
{
    // The print kind separates what the family joins: follow-ups 5 and 6 are both "fv" but print
    // as "fv" and "fa".
    if (const FollowUpTarget* target = FollowUpTargetOf(selectedFollowUp()))
        m_printKind = QLatin1String(target->printKind);
    const int copies = int(Val(m_copies->currentText()));
    // A print left in the print system is named before another goes.
    if (m_leftJob && m_leftJobId == m_printedId && !MayPrintAgain(*m_leftJob)) {
        m_print->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_leftJob.reset();
    // Created before the print call so that it covers the job which that call starts.
    const PrintJobWatch handOff;
    PrintStoredDocument(m_printedId, m_printKind, m_printFields, false, copies);
    m_leftJob = handOff.stillQueued();
    m_leftJobId = m_printedId;
    // Until a copy is on paper the document stays offered for print (the
    // print system's refusal has been told); the registration stands.
    if (!handOff.delivered()) {
        m_print->setFocus(Qt::OtherFocusReason);
        return;
    }
    setPrintOffered(false);
    const int followUp = selectedFollowUp();
    if (followUp == 5 || followUp == 6) {
        AcquireDocumentImage(2, m_printedNumber);
    }
    // With the number empty, loadSource returns at once and proposeNumber proposes nothing until a
    // new source is typed.
    m_sourceNumber->clear();
    FocusAsEntry(m_sourceNumber, [this] { sourceNumberEntered(); });
}

// The filter sees the event before the field does, so the entry step runs ahead of the field's own
// focus handling. The event still goes on to the base class and is not swallowed here.
bool PREDOC::eventFilter(QObject* watched, QEvent* event)
{
    const bool in = IsFocusEnteredByMove(event);
    const bool out = IsFocusLeftByMove(event);
    if (watched == m_sourceNumber) {
        if (in) sourceNumberEntered();
        if (out) loadSource();
    } else if (watched == m_number) {
        if (in) proposeNumber();
        if (out) checkNumber();
    } else if (watched == m_date && out) {
        // A date left empty becomes today's, so registra has a date to test.
        if (m_date->isEmpty()) m_date->setValue(Today);
    }
    return WorkWindow::eventFilter(watched, event);
}
