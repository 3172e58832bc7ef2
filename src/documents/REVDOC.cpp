// The revision window: the number field loads a stored document, "&Registra"
// registers the revision.
#include "documents/REVDOC.h"

#include "common/Messages.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"
#include "documents/DocumentAccount.h"
#include "documents/DocumentEntryRules.h"
#include "documents/DocumentKinds.h"
#include "documents/DocumentRevision.h"
#include "print/DocumentPrintInputs.h"
#include "shell/Dispatcher.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <initializer_list>
#include <utility>
#include <vector>

namespace revdoc_window {
namespace {

class RevdocBusyPointer {
public:
    RevdocBusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~RevdocBusyPointer() { QApplication::restoreOverrideCursor(); }
};

// Checks option `value` (1 = the first) of a group of exclusive options,
// or none of them for any other value.
void CheckStoredOption(std::initializer_list<QRadioButton*> options, int value)
{
    int n = 0;
    for (QRadioButton* option : options) {
        const bool exclusive = option->autoExclusive();
        option->setAutoExclusive(false);
        option->setChecked(++n == value);
        option->setAutoExclusive(exclusive);
    }
}

QString RevdocTotalText(double v)
{
    return Format(v, QStringLiteral("##,###,###,##0.00"));
}

}  // namespace
}  // namespace revdoc_window

using namespace revdoc_window;

REVDOC::REVDOC(QWidget* parent) : EMDOC(parent, Variant{"REVDOC", "Revisione documenti", true})
{
    // The line tools of the issue window that a revision does not offer.
    for (const char* name : {"CSCmdBtn1", "CSCmdBtn3"})
        if (auto* b = findChild<QPushButton*>(QLatin1String(name))) b->hide();
    // This window's own names of the captions it shares with the issue
    // window: every label is found by its caption first, then renamed.
    static const std::pair<const char*, const char*> kCaptionNames[] = {
        {"Destinazione merce", "Label33"}, {"Esist.:", "Label20"},           {"Disp.:", "Label19"},
        {"Totale merce:", "Label11"},      {"Totale fattura:", "Label13"},   {"Nominativo vettore", "Label22"},
        {"Indirizzo vettore", "Label23"},  {"Aspetto esteriore", "Label27"}, {"N.colli", "Label24"},
        {"Peso netto", "Label25"},         {"Peso lordo", "Label26"},        {"Data trasporto", "Label28"},
        {"Ora", "Label29"},                {"Causale trasporto", "Label37"}, {"Riga di note", "Label39"},
    };
    std::vector<std::pair<QLabel*, const char*>> renames;
    for (QLabel* label : findChildren<QLabel*>())
        for (const auto& [caption, name] : kCaptionNames)
            if (label->text() == QString::fromUtf8(caption)) renames.emplace_back(label, name);
    for (const auto& [label, name] : renames) label->setObjectName(QLatin1String(name));
}

REVDOC::~REVDOC() = default;

void REVDOC::numberEntered()
{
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
    m_cashDiscount->setEnabled(kind.CashDiscount);
    m_label38->setEnabled(kind.CashDiscount);
    for (auto& [index, option] : m_kindOptions) option->setEnabled(option->isChecked());
    m_label46->setEnabled(kind.Kind == DocumentKind::InternalUnload);
    setPageEnabled(1, true);
    setPageEnabled(2, kind.TransportPage);

    // An empty window for the next document, without account, and nothing held.
    m_hold.Release();
    m_documentId.clear();
    m_draft.Kind = kind.Kind;
    m_draft.Account = EmptyDocumentAccount();
    m_draft.AccountCode.clear();
    m_draft.AccountName.clear();
    m_revisedAccountCode.clear();
    m_revisedDestination = 0;
    azzeratutto();
    m_number->clear();
}

void REVDOC::numberLeft()
{
    const QString text = m_number->text().trimmed();
    if (text.isEmpty()) return;
    m_numberRefused = 0;
    const DocumentKindInfo& kind = chosenKind();
    bool ok = false;
    const int number = text.toInt(&ok);
    RevisionFound found;
    {
        RevdocBusyPointer busy;
        found = TakeDocumentForRevision(m_hold, kind.Kind, ok && number <= 99999 ? number : 0);
    }
    const char* message = nullptr;
    switch (found.refusal) {
    case RevisionRefusalKind::None:
        break;
    case RevisionRefusalKind::NotFound:
        break;
    case RevisionRefusalKind::ChainFollowed:
        message = kRevisionRefusedText;
        break;
    case RevisionRefusalKind::PaidDueDates:
        message = kRevisionPaidText;
        break;
    case RevisionRefusalKind::Held:
        message = kRevisionHeldText;
        break;
    }
    if (found.refusal != RevisionRefusalKind::None) {
        Beep();
        m_numberRefused = 1;
        if (message) ShowMessage(QString::fromUtf8(message), MsgWarning, QStringLiteral("Errore"));
        focusNumber();
        return;
    }

    {
        RevdocBusyPointer busy;
        m_label6->setEnabled(false);
        m_number->setEnabled(false);
        m_cancel->setEnabled(false);
        m_documentId = found.documentKey;
        m_draft = DraftOfStoredDocument(kind.Kind, found.record, m_draft.VatTable);
        m_draft.CreditNotePreviousYear = found.creditNoteEarlierYear;
        m_creditNoteBox->setChecked(found.creditNoteEarlierYear);
        showLoadedDocument(found.record);
        // A code of the stored lines the window's summary lacks (added on
        // another workstation since the window opened) is looked up.
        takeLineVatCodes(false);
    }
    // A line whose movement is gone cannot give its stock back: the operator
    // is told, once per line.
    for (int i = 0; i < found.missingMovements.size(); ++i) {
        Beep();
        ShowMessage(QString::fromUtf8(kRevisionMovementMissingText), MsgWarning, QStringLiteral("Errore"));
    }
}

void REVDOC::showLoadedDocument(const DocumentRecord& stored)
{
    m_busy = true;
    m_date->setValue(QString::fromStdString(m_draft.Date));
    m_account->setText(QString::fromStdString(m_draft.AccountName));
    // The document's own destination, 0 (none) included: the account's
    // step of the issue window would choose its first one.
    const int destination = m_draft.DestinationNumber;
    m_revisedAccountCode = m_draft.AccountCode;
    m_revisedDestination = destination;
    if (!m_draft.AccountCode.empty()) showAccount(m_draft.Account, destination);
    m_busy = true;
    m_spin->setValue(destination);
    m_busy = false;
    showDestination(destination);

    m_busy = true;
    m_cashDiscount->setCurrentIndex(std::clamp<int>(m_draft.CashDiscountPercent, 0, 20));
    m_withholding->setChecked(m_draft.Withholding);
    m_label900->setVisible(m_draft.Withholding);
    m_withholdingAmount->setVisible(m_draft.Withholding);
    m_withholdingAmount->setText(m_draft.Withholding ? Format(m_draft.Totals.WithholdingAmount,
                                                               QStringLiteral("##,###,###,##0.00"))
                                                     : QString());
    m_scroll->setValue(1);
    visual();

    // The totals the document was stored with.
    const StoredDocumentTotals totals = StoredTotalsOf(stored);
    m_goodsTotal->setText(RevdocTotalText(totals.goodsTotal));
    m_documentTotal->setText(RevdocTotalText(totals.documentTotal));

    // "Dati spedizione", each as stored: neither option of a pair when the
    // document stored none, and its reason and note even when empty.
    CheckStoredOption({m_byMittente, m_byVettore, m_byDestinatario}, m_draft.TransportBy);
    transportByClicked();
    CheckStoredOption({m_portoFranco, m_portoAssegnato}, m_draft.CarriageTerms);
    m_carrierName->setText(QString::fromStdString(m_draft.CarrierName));
    m_carrierAddress->setText(QString::fromStdString(m_draft.CarrierAddress));
    m_appearance->setText(QString::fromStdString(m_draft.GoodsAppearance));
    m_packages->setAmount(Currency::FromDouble(m_draft.PackageCount));
    m_netWeight->setAmount(Currency::FromDouble(m_draft.NetWeight));
    m_grossWeight->setAmount(Currency::FromDouble(m_draft.GrossWeight));
    m_reason->setText(QString::fromStdString(m_draft.TransportReason));
    m_note->setText(QString::fromStdString(m_draft.NoteLine));
    if (m_draft.TransportStartDate != "__/__/____") {
        m_transportDate->setInputMask(QStringLiteral("99/99/9999;_"));
        m_transportDate->setText(QString::fromStdString(m_draft.TransportStartDate));
    } else {
        m_transportDate->setInputMask(QString());
        m_transportDate->clear();
    }
    m_transportTime->setText(m_draft.TransportStartTime == "__.__" ? QString()
                                                                    : QString::fromStdString(m_draft.TransportStartTime));
    m_busy = false;
}

void REVDOC::registerDocument()
{
    bool ok = false;
    const int number = m_number->text().trimmed().toInt(&ok);
    if (!ok || number == 0 || m_documentId.isEmpty()) return;  // no document loaded
    fillDraftHeader();
    takeLineVatCodes(false);
    DocumentRegistrationResult result;
    {
        RevdocBusyPointer busy;
        result = RegisterDocumentRevision(m_draft, m_documentId);
    }
    if (!result.written) {
        // Nothing was written: the window keeps the revised document (with
        // its codes taken again after a refusal naming a line, as EMDOC).
        if (result.refusal && result.refusal->focus == DocumentRefusal::Focus::Line) takeLineVatCodes(true);
        if (result.refusal) showRefusal(*result.refusal);
        return;
    }
    if (!result.settledNotice.isEmpty()) ShowMessage(result.settledNotice, MsgWarning, QStringLiteral("Attenzione"));
    m_lastTransport = TransportPrintValues(transportFields(), transportPageEnabled(), CurrentTransportValues());
    SetCurrentTransportValues(m_lastTransport);
    m_lastDocumentNumber = result.number;
    m_lastDocumentKey = result.documentKey;
    m_lastKindCode = QString::fromUtf8(chosenKind().Code);
    m_hold.Release();
    afterRegistration();
}

void REVDOC::afterRegistration()
{
    azzeratutto();
    m_number->clear();
    m_tabs->setCurrentIndex(0);
    for (QWidget* w : {static_cast<QWidget*>(m_label7), static_cast<QWidget*>(m_label3),
                       static_cast<QWidget*>(m_date), static_cast<QWidget*>(m_account),
                       static_cast<QWidget*>(m_card), static_cast<QWidget*>(m_edit),
                       static_cast<QWidget*>(m_newAccount)})
        w->setEnabled(false);
    m_date->setValue(QString());
    for (auto& [index, option] : m_kindOptions) option->setEnabled(true);
    m_label46->setEnabled(true);
    m_label6->setEnabled(true);
    m_number->setEnabled(true);
    m_cancel->setEnabled(true);
    m_print->setEnabled(true);
    m_copies->show();
    m_copiesLabel->show();
    m_print->setFocus();
}

void REVDOC::activated()
{
    // The account may have been changed in its own window meanwhile: its
    // price list and discounts are read again; the destination chosen stays.
    if (!m_account->text().isEmpty() && m_draft.AccountName == Std(m_account->text()))
        RefreshDocumentAccount(m_draft);
}

void RegisterDocumentRevisionWindows()
{
    Dispatcher::Register(QStringLiteral("q4"), Dispatcher::OpenRule::Modeless, [] { return new REVDOC; });
}
