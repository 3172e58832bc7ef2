// The document entry window: "&Registra", "&Stampa" and "An&teprima".
#include "documents/EMDOC.h"

#include "accounts/AccountArchive.h"
#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "archive/Counters.h"
#include "archive/ErrorReport.h"
#include "archive/PosHandOff.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/SharedRoutines.h"
#include "common/VbFunctions.h"
#include "common/WindowSupport.h"
#include "documents/DocumentAccount.h"
#include "documents/DocumentComputations.h"
#include "documents/DocumentKinds.h"
#include "documents/DocumentLineTools.h"
#include "documents/DocumentRegistration.h"
#include "documents/DocumentWindowQuestions.h"
#include "print/DocumentPrint.h"
#include "print/PrintJobWatch.h"

#include <QApplication>
#include <algorithm>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>

namespace {

class EmdocBusyPointer {
public:
    EmdocBusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~EmdocBusyPointer() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

TransportFields EMDOC::transportFields() const
{
    TransportFields f;
    f.transportBy = m_byMittente->isChecked() ? 1 : m_byVettore->isChecked() ? 2 : m_byDestinatario->isChecked() ? 3 : 0;
    f.carriage = m_portoFranco->isChecked() ? 1 : m_portoAssegnato->isChecked() ? 2 : 0;
    f.carrierName = m_carrierName->text();
    f.carrierAddress = m_carrierAddress->text();
    f.appearance = m_appearance->text();
    f.packages = m_packages->text();
    f.netWeight = m_netWeight->text();
    f.grossWeight = m_grossWeight->text();
    f.reason = m_reason->text();
    f.startDate = m_transportDate->text();
    f.startTime = m_transportTime->text();
    return f;
}

void EMDOC::fillDraftHeader()
{
    m_draft.Kind = chosenKind().Kind;
    bool ok = false;
    const qlonglong number = m_number->text().trimmed().toLongLong(&ok);
    m_draft.Number = ok && number > 0 && number <= 99999 ? static_cast<std::int32_t>(number) : 0;
    m_draft.Date = Std(m_date->value());
    const std::string name = Std(m_account->text());
    if (name != m_draft.AccountName) {
        // A name the document has not taken yet (the field was not left
        // since): it is looked up now; one the kind does not accept leaves
        // the document without account, and the registration refuses it.
        m_draft.AccountName = name;
        m_draft.AccountCode.clear();
        m_draft.Account = EmptyDocumentAccount();
        if (!name.empty()) LookUpDocumentAccount(m_draft, name);
    }
    m_draft.DestinationNumber = static_cast<std::int16_t>(m_spin->value());
    m_draft.CashDiscountPercent = static_cast<std::int16_t>(std::nearbyint(Val(m_cashDiscount->currentText())));
    m_draft.Withholding = m_withholding->isChecked();
    m_draft.WithholdingRate = ReadBufferParam.WithholdingTaxRate;
    m_draft.CreditNotePreviousYear = m_creditNoteBox->isVisible() && m_creditNoteBox->isChecked();
    const TransportFields f = transportFields();
    m_draft.TransportBy = static_cast<std::int16_t>(f.transportBy);
    m_draft.CarriageTerms = static_cast<std::int16_t>(f.carriage);
    m_draft.CarrierName = f.transportBy == 2 ? Std(f.carrierName) : std::string();
    m_draft.CarrierAddress = f.transportBy == 2 ? Std(f.carrierAddress) : std::string();
    m_draft.GoodsAppearance = Std(f.appearance);
    m_draft.PackageCount = m_packages->amount().ToDouble();
    m_draft.NetWeight = m_netWeight->amount().ToDouble();
    m_draft.GrossWeight = m_grossWeight->amount().ToDouble();
    m_draft.TransportReason = Std(f.reason);
    m_draft.TransportStartDate = f.startDate.isEmpty() ? std::string("__/__/____") : Std(f.startDate);
    m_draft.TransportStartTime = Std(f.startTime);
    m_draft.NoteLine = Std(m_note->text());
}

void EMDOC::showRefusal(const DocumentRefusal& refusal)
{
    if (!refusal.shown) {
        Beep();
        if (!refusal.text.isEmpty()) ShowMessage(refusal.text, MsgWarning, refusal.title);
    }
    if (refusal.focus == DocumentRefusal::Focus::Number) {
        m_tabs->setCurrentIndex(0);
        m_number->setEnabled(true);
        m_label6->setEnabled(true);
        focusNumber();
    } else if (refusal.focus == DocumentRefusal::Focus::Date) {
        m_tabs->setCurrentIndex(0);
        m_date->setFocus();
    } else if (refusal.focus == DocumentRefusal::Focus::Account) {
        m_tabs->setCurrentIndex(0);
        m_account->setFocus();
    } else if (refusal.focus == DocumentRefusal::Focus::TransportDate) {
        m_tabs->setCurrentIndex(2);
        m_transportDate->setFocus();
    } else if (refusal.focus == DocumentRefusal::Focus::Line && refusal.line >= 1) {
        // The line it names, on the rows, its code field taking the focus.
        m_tabs->setCurrentIndex(1);
        if (refusal.line < firstLine() || refusal.line >= firstLine() + kDraftRowCount) setFirstLine(refusal.line);
        focusCode(refusal.line - firstLine() + 1);
    }
}

void EMDOC::takeLineVatCodes(bool everyCode)
{
    const std::vector<std::string> codes = VatCodesOfLines(m_draft.Lines);
    bool changed = false;
    if (everyCode) {
        changed = TakeVatCodesFromTable(m_draft.VatTable, codes);
    } else {
        // Only the codes the summary lacks (a line loaded or changed without
        // its code being taken): looked up, never counted nowhere.
        for (const std::string& code : codes)
            if (std::find(m_draft.VatTable.CodeOfSlot.begin(), m_draft.VatTable.CodeOfSlot.end(), code) ==
                m_draft.VatTable.CodeOfSlot.end())
                changed = TakeVatCodeFromTable(m_draft.VatTable, code, codes) || changed;
    }
    if (!changed) return;
    m_draft.CashDiscountPercent = static_cast<std::int16_t>(Val(m_cashDiscount->currentText()));
    m_draft.Withholding = m_withholding->isChecked();
    m_draft.WithholdingRate = ReadBufferParam.WithholdingTaxRate;
    RecomputeLine(m_draft, 0);
    showTotals();
}

void EMDOC::registerDocument()
{
    fillDraftHeader();
    takeLineVatCodes(false);
    if (const std::optional<DocumentRefusal> refusal = CheckDocumentDraft(m_draft)) {
        showRefusal(*refusal);
        return;
    }

    DocumentRegistrationResult result;
    {
        EmdocBusyPointer busy;
        result = RegisterDocument(m_draft, AskNextFreeNumber);
    }
    if (!result.written) {
        // Nothing was written: the window keeps the document as typed, the
        // cursor where the refusal says. A code re-rated on another
        // workstation is refused naming its line; the window recomputes
        // with every code as the table holds it now, so that the totals
        // shown are those the next "Registra" stores.
        if (result.refusal && result.refusal->focus == DocumentRefusal::Focus::Line) takeLineVatCodes(true);
        if (result.refusal) showRefusal(*result.refusal);
        return;
    }
    // Stored into a month settled as final already: the operator is told.
    if (!result.settledNotice.isEmpty()) ShowMessage(result.settledNotice, MsgWarning, QStringLiteral("Attenzione"));

    const DocumentKindInfo& kind = chosenKind();
    // The transport data go with the document to "&Stampa"; the print keeps
    // them as its current ones from the registration on, as it always has.
    m_lastTransport = TransportPrintValues(transportFields(), transportPageEnabled(), CurrentTransportValues());
    SetCurrentTransportValues(m_lastTransport);
    m_lastDocumentNumber = result.number;
    m_lastDocumentKey = result.documentKey;
    m_lastKindCode = QString::fromUtf8(kind.Code);

    azzeratutto();
    m_tabs->setCurrentIndex(0);
    m_label6->setEnabled(true);
    m_number->setEnabled(true);
    m_print->setEnabled(true);
    m_copies->show();
    m_copiesLabel->show();
    m_print->setFocus();
}

void EMDOC::printDocument()
{
    if (m_lastDocumentKey.isEmpty()) return;
    // The document registered last is printed as the kind it was registered
    // as, whatever option has been chosen since.
    const DocumentKindInfo* kind = KindFromCode(Std(m_lastKindCode));
    if (!kind) return;
    if (kind->Kind == DocumentKind::InternalUnload && ReadBufferParam.PosFiscalReceipt == 1) {
        SendDocumentToPos(m_lastDocumentKey);
    } else {
        DocumentPrintRequest request;
        request.documentKey = m_lastDocumentKey;
        request.kind = m_lastKindCode;
        request.transport = m_lastTransport;
        // A print left in the print system is named before another goes.
        if (m_leftJob && m_leftJobKey == m_lastDocumentKey && !MayPrintAgain(*m_leftJob)) {
            m_print->setFocus();
            return;
        }
        m_leftJob.reset();
        const PrintJobWatch handOff;
        PrintDocumentCopies(request, static_cast<int>(Val(m_copies->currentText())));
        m_leftJob = handOff.stillQueued();
        m_leftJobKey = m_lastDocumentKey;
        // The document stays offered for print, "Stampa" keeping the focus,
        // until a copy is on paper: a print the print system refused (told
        // to the operator) or that reached no printer is printed again from
        // here, and no image of it is asked for; the registration stands
        // whatever became of the print.
        if (!handOff.delivered()) {
            m_print->setFocus();
            return;
        }
        m_print->setEnabled(false);
        m_copies->hide();
        m_copiesLabel->hide();
        if (!m_revision &&
            (kind->Kind == DocumentKind::AccompanyingInvoice || kind->Kind == DocumentKind::CreditNote)) {
            AcquireDocumentImage(2, m_lastDocumentNumber);
        }
    }
    focusNumber();
}

void EMDOC::previewDocument()
{
    bool ok = false;
    const qlonglong number = m_number->text().trimmed().toLongLong(&ok);
    if (!ok || number == 0) return;
    fillDraftHeader();
    m_draft.Number = static_cast<std::int32_t>(std::min<qlonglong>(number, 99999));
    QString code;
    if (!m_account->text().isEmpty()) {
        const ArchiveRead<AccountRecord> read = AccountByName(HandlePc, m_account->text());
        ArchiveStatus = read.status;
        if (read.found())
            code = QString::fromStdString(read.key);
        else
            ReportArchiveError(5, 1, 1212);
    }
    DocumentPrintRequest request;
    request.kind = QString::fromUtf8(chosenKind().Code);
    request.preview = true;
    request.unregistered =
        PreviewDocument(m_draft, Std(code), transportFields(), ReadBufferParam.WithholdingTaxRate);
    request.transport = TransportPrintValues(transportFields(), transportPageEnabled(), CurrentTransportValues());
    PrintDocumentCopies(request, 1);
}
