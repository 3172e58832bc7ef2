/*
 * Builds the purchase entry and revision windows on one shared form. PurchaseFormConfig turns the
 * kind of window into settings, and PurchaseEntryForm adds the protocol field and passes the input
 * on to the purchase registration functions. Writing a registration leaves its plan and protocol
 * text in m_lastPlan and m_lastProtocol, which the steps after it read once the field itself may
 * be empty. MCFA adds a panel that can follow a registered invoice with a cost outside VAT. The
 * last function ties the windows to their dispatcher keys.
 */
#include "entries/PurchaseWindows.h"

#include "accounts/AccountPanel.h"
#include "archive/ErrorReport.h"
#include "archive/Archives.h"
#include "archive/SharedArchiveRoutines.h"
#include "common/Dates.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/SharedRoutines.h"
#include "common/VbFunctions.h"
#include "entries/EntryWindowAccountField.h"
#include "entries/EntryWrite.h"
#include "entries/PurchaseRenumberWindow.h"
#include "shell/Dispatcher.h"

#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

// The variant's flags decide the behaviour, and the switch at the end adds what belongs to one
// window alone: its name, its caption and a few exceptions. For a credit note the flags give sign
// -1, due dates by the credit note parameter and the label "N. nota cr.:".
EntryFormConfig PurchaseFormConfig(PurchaseWindow window)
{
    const PurchaseVariant v = PurchaseVariantOf(window);
    EntryFormConfig c;
    c.reg = EntryRegister::Purchase;
    c.rows = v.rows;
    c.accountColumn = v.accounts;
    c.accountKind = QStringLiteral("cc");
    c.partyKind = QStringLiteral("f");
    c.sign = v.creditNote ? -1 : 1;
    c.revision = v.revision;
    c.totalEditable = false;
    // When a variant has both flags, refusesNoTaxable wins and the total by itself is not asked
    // for.
    c.totalCheck = v.refusesNoTaxable ? EntryTotalCheck::AnyTaxable
                                      : (v.refusesEmptyTotal ? EntryTotalCheck::TotalRequired : EntryTotalCheck::None);
    c.rowChecks = v.accounts ? EntryRowChecks::WithAccount : EntryRowChecks::WithoutAccount;
    c.dueDates = v.creditNote ? EntryDueDates::CreditNoteParameter : EntryDueDates::WithPaymentCondition;
    c.raisesProtocol = v.raisesProtocol;
    c.earlierYearBox = v.earlierYearBox;
    // Only the entry windows offer the document image; a revision does not ask for it again.
    c.offersImage = !v.revision;
    c.refusesNonDeductible = false;
    // The flag is the reverse of the account column: 1 for the windows that have none.
    c.withoutAccountFlag = v.accounts ? 0 : 1;
    c.numberLabel = v.creditNote ? QStringLiteral("N. nota cr.:") : QStringLiteral("N. fattura:");
    c.dateLabel = v.creditNote ? QStringLiteral("Data n.c.:") : QStringLiteral("Data fatt.:");
    c.partyLabel = QStringLiteral("Fornitore:");
    c.totalLabel = QStringLiteral("Totale:");
    c.partyMissing = QStringLiteral("NON E' STATO INSERITO IL FORNITORE");
    c.numberTaken = QString::fromUtf8("Protocollo già registrato");
    c.documentNumberText = true;
    c.wholeDigits = v.integerDigits;
    switch (window) {
    case PurchaseWindow::Invoice:
        c.windowName = "MCFA";
        c.caption = QStringLiteral("Registrazione fattura acquisto");
        // The invoice is the one window given a tag here.
        c.lastUsedTag = QStringLiteral("FA");
        break;
    case PurchaseWindow::CreditNote:
        c.windowName = "MCCA";
        c.caption = QStringLiteral("Registrazione nota di credito fornitore");
        break;
    case PurchaseWindow::InvoiceRevision:
        c.windowName = "MCFA2";
        c.caption = QStringLiteral("Revisione fattura acquisto");
        break;
    case PurchaseWindow::CreditNoteRevision:
        c.windowName = "MCCA2";
        c.caption = QStringLiteral("Revisione nota di credito fornitore");
        break;
    case PurchaseWindow::InvoiceWithoutAccounts:
        c.windowName = "MCFAW";
        c.caption = QStringLiteral("Registrazione fattura acquisto senza indicazione del conto");
        break;
    case PurchaseWindow::InvoiceWithoutAccountsRevision:
        c.windowName = "MCFAW2";
        c.caption = QStringLiteral("Revisione fattura acquisto senza indicazione del conto");
        // Replaces the "Totale:" set above, so the switch has to come after the common labels.
        c.totalLabel = QStringLiteral("Importo fattura:");
        break;
    }
    return c;
}

namespace {

// Focus in and focus out (the operator moving, not the window being
// deactivated) of the protocol field.
class PurchaseProtocolEvents : public QObject {
public:
    // The filter is a child of the field it watches, so Qt deletes it together with the field and
    // nobody needs to keep the pointer.
    PurchaseProtocolEvents(QWidget* field, std::function<void()> entered, std::function<void()> left)
        : QObject(field), m_entered(std::move(entered)), m_left(std::move(left))
    {
        field->installEventFilter(this);
    }

    bool eventFilter(QObject* obj, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            auto* widget = qobject_cast<QWidget*>(obj);
            // Switching to another program or opening a context menu also moves the focus. Without
            // this test either would propose a new protocol or run the check in the middle of
            // typing.
            const bool moved = reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
            if (moved && event->type() == QEvent::FocusIn && m_entered) m_entered();
            // The check on leaving can show a message and pull the focus back, so it is not run
            // for a field that is no longer visible, nor when EntryHoldWhileClosing takes the
            // handler over.
            if (moved && event->type() == QEvent::FocusOut && m_left && widget && widget->isVisible() &&
                !EntryHoldWhileClosing(widget, m_left))
                m_left();
        }
        // The event is only observed: the field still gets it and handles its focus as usual.
        return QObject::eventFilter(obj, event);
    }

private:
    std::function<void()> m_entered;
    std::function<void()> m_left;
};

}  // namespace

PurchaseEntryForm::PurchaseEntryForm(PurchaseWindow window, QWidget* parent)
    : EntryForm(PurchaseFormConfig(window), parent), m_window(window)
{
    auto* label = new QLabel(QStringLiteral("Protocollo:"), this);
    m_protocol = new QLineEdit(this);
    m_protocol->setObjectName(QStringLiteral("text7"));
    m_protocol->setMaxLength(5);
    label->setBuddy(m_protocol);
    placeBesideRegistrationDate(label, m_protocol);
    // Digits, Backspace and keys without printable text, such as the arrows, return false. Any
    // other printable character beeps and returns true: "7" goes through, "a" does not.
    OnFieldKey(m_protocol, [](QKeyEvent* e) {
        const QString text = e->text();
        if (e->key() == Qt::Key_Backspace || text.isEmpty() || !text.at(0).isPrint()) return false;
        if (text.at(0) >= QLatin1Char('0') && text.at(0) <= QLatin1Char('9')) return false;
        EntryBeep();
        return true;
    });
    new PurchaseProtocolEvents(m_protocol, [this] { protocolEntered(); }, [this] { protocolLeft(); });
    // The protocol is placed between the registration date and the document number in the Tab
    // order, matching its place on the form.
    QWidget::setTabOrder(registrationDateField(), m_protocol);
    QWidget::setTabOrder(m_protocol, numberField());
    registrationDateField()->setFocus();
}

// Runs each time the operator enters the field and replaces its content with a fresh proposal. The
// setFocus after a refused protocol counts as entering too, so an entry window then shows the
// proposal instead of the refused number. A revision keeps the protocol it was loaded with.
void PurchaseEntryForm::protocolEntered()
{
    if (config().revision) return;
    std::int32_t counter = 0;
    m_protocol->setText(QString::number(ProposePurchaseProtocol(counter)));
}

void PurchaseEntryForm::enteredAfterRefusal(QWidget* field)
{
    // A protocol refused as missing is proposed again from the counter.
    if (field == m_protocol) protocolEntered();
}

// Returns false when the protocol is taken, after sending the focus back to the field. The id of
// the registration under revision is left out of the search, otherwise its own unchanged protocol
// would be refused.
bool PurchaseEntryForm::protocolLeft()
{
    if (PurchaseProtocolTaken(PurchaseProtocolKey(m_protocol->text()), revisedId())) {
        EntryBeep();
        // The protocol is taken by what another workstation stored in place
        // of the registration shown: told as that.
        if (const auto refusal = revisedElsewhere()) {
            ShowMessage(refusal->text, MsgWarning, refusal->title);
            m_protocol->setFocus();
            return false;
        }
        ShowMessage(QString::fromUtf8("Protocollo già registrato"), MsgWarning, QStringLiteral("Errore"));
        m_protocol->setFocus();
        return false;
    }
    // A warning about the printed register does not hold the operator: the result is true either
    // way.
    WarnPurchaseRegisterPrinted(QStringLiteral("prot1"), registrationDateField()->value());
    return true;
}

// Adds to the form's common input the two things the purchase side needs besides: which window it
// comes from and the protocol as typed.
PurchaseInput PurchaseEntryForm::purchaseInput(const EntryInput& input) const
{
    PurchaseInput in;
    // Assigns the base part alone, so the fields of PurchaseInput itself have to be filled
    // separately below.
    static_cast<EntryInput&>(in) = input;
    in.window = m_window;
    in.protocolText = m_protocol->text();
    return in;
}

// The check receives the search for a taken protocol as a function, with the revised id bound into
// it by value, so it need not know the form.
std::optional<EntryRefusal> PurchaseEntryForm::checkEntry(const EntryInput& input)
{
    const QString except = revisedId();
    return CheckPurchaseEntry(purchaseInput(input),
                              [except](const QString& key) { return PurchaseProtocolTaken(key, except); });
}

bool PurchaseEntryForm::revisedStillStored() const
{
    return PurchaseRegistrationStored(revisedId());
}

// For purchases the number that must be unique is the protocol, not the supplier's document
// number.
bool PurchaseEntryForm::numberTaken(const QString& key) const
{
    return PurchaseProtocolTaken(key, revisedId());
}

// Translates the purchase outcome into the result the common form understands, and keeps the plan
// and the protocol for the steps that follow.
EntryWriteResult PurchaseEntryForm::writeRegistration(const EntryInput& input)
{
    const PurchaseOutcome out = RegisterPurchase(purchaseInput(input), revisedId());
    EntryWriteResult result;
    result.written = out.registered;
    result.refusal = out.refusal;
    // A failure has to reach the form as a nonzero status. If ArchiveStatus is already back at
    // zero, BadArgument stands in, so the failure is not mistaken for success.
    result.status = out.archiveFailure ? (ArchiveStatus ? ArchiveStatus : VmxStat::BadArgument) : 0;
    result.registrationId = out.registrationId;
    result.settledNotice = out.settledNotice;
    // keepsRegisteredEntry of MCFA reads the non-deductible VAT and its account from this plan.
    m_lastPlan = out.plan;
    // Kept because afterRegistration empties the field before it offers the image.
    m_lastProtocol = m_protocol->text();
    return result;
}

EntryWriteResult PurchaseEntryForm::deleteRegistration()
{
    const PurchaseOutcome out = DeletePurchaseRegistration(revisedId());
    EntryWriteResult result;
    // Deletion counts as done only when there was neither a refusal nor an archive failure.
    result.written = !out.refusal && !out.archiveFailure;
    result.refusal = out.refusal;
    result.registrationId = out.registrationId;
    result.settledNotice = out.settledNotice;
    return result;
}

void PurchaseEntryForm::offerImage(const QString& protocolText)
{
    AcquireDocumentImage(1, Val(protocolText));
}

// Uses the protocol saved by writeRegistration, since the field is already cleared when the image
// is offered.
void PurchaseEntryForm::afterRegistration(const EntryInput& input)
{
    (void)input;
    m_protocol->clear();
    if (config().offersImage) offerImage(m_lastProtocol);
}

// Fills a revision window from the stored registration. An entry window ignores the request, so it
// can never come to replace a registration. From here on m_revisedId is the id that the checks
// leave out and that the write or the deletion takes out.
void PurchaseEntryForm::reviseRegistration(const RevisionRequest& request)
{
    if (!config().revision) return;
    m_revisedId = request.registrationId;
    const LoadedPurchase loaded = LoadPurchaseRegistration(m_revisedId, config().rows);
    if (!loaded.found) {
        // Nothing to revise: the window starts empty and replaces nothing.
        m_revisedId.clear();
        return;
    }
    // Date, number, party and rows go through the common form; the protocol, which that form does
    // not know, is set right after.
    showLoaded(loaded.registrationDate, loaded.number, loaded.documentDate, loaded.party, loaded.earlierYear,
               ReadEntryRows(m_revisedId, config().rows));
    m_protocol->setText(loaded.protocolText);
    m_revisedName = QStringLiteral("del protocollo %1 del %2").arg(loaded.protocolText, loaded.registrationDate);
    // A paid due date only gives a warning here: the registration stays on show.
    if (loaded.paidDueDate) {
        EntryBeep();
        ShowMessage(PaidDueDateMessage(), MsgWarning, QStringLiteral("Errore"));
    }
}

MCFA2::MCFA2(QWidget* parent) : PurchaseEntryForm(PurchaseWindow::InvoiceRevision, parent) {}
MCCA2::MCCA2(QWidget* parent) : PurchaseEntryForm(PurchaseWindow::CreditNoteRevision, parent) {}
MCFAW2::MCFAW2(QWidget* parent) : PurchaseEntryForm(PurchaseWindow::InvoiceWithoutAccountsRevision, parent) {}

// ---------------------------------------------------------------- MCFA

MCFA::MCFA(QWidget* parent) : PurchaseEntryForm(PurchaseWindow::Invoice, parent)
{
    // The panel is built once and stays hidden until keepsRegisteredEntry shows it after an
    // invoice with non-deductible VAT.
    m_panel = new QFrame(this);
    m_panel->setObjectName(QStringLiteral("panel"));
    m_panel->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(m_panel);
    m_amount = new AmountField(m_panel);
    m_amount->setObjectName(QStringLiteral("text60"));
    m_amount->setWholeDigits(PurchaseVariantOf(PurchaseWindow::Invoice).integerDigits);
    // The amount comes from the registered plan and is not the operator's to change, hence
    // read-only, out of the Tab order and grey.
    m_amount->setReadOnly(true);
    m_amount->setFocusPolicy(Qt::NoFocus);
    QPalette grey = m_amount->palette();
    grey.setColor(QPalette::Base, QColor(0xE0, 0xE0, 0xE0));
    m_amount->setPalette(grey);
    m_causal = new QLineEdit(m_panel);
    m_causal->setObjectName(QStringLiteral("Text200"));
    m_causal->setMaxLength(30);
    // Proposes the description stored by the last successful use of the panel.
    m_causal->setText(ReadLastNonVatDescription());
    m_account = new QLineEdit(m_panel);
    m_account->setObjectName(QStringLiteral("text50"));
    m_account->setMaxLength(30);
    AttachAccountNameField(m_account, QStringLiteral("cc"));
    auto* registerButton = new QPushButton(QStringLiteral("&Registra"), m_panel);
    registerButton->setObjectName(QStringLiteral("Command5"));
    auto* cancelButton = new QPushButton(QStringLiteral("&Annulla"), m_panel);
    cancelButton->setObjectName(QStringLiteral("Command6"));
    grid->addWidget(new QLabel(QStringLiteral("Importo:"), m_panel), 0, 0);
    grid->addWidget(m_amount, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Causale:"), m_panel), 0, 2);
    grid->addWidget(m_causal, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Conto:"), m_panel), 1, 0);
    grid->addWidget(m_account, 1, 1, 1, 3);
    grid->addWidget(registerButton, 2, 2);
    grid->addWidget(cancelButton, 2, 3);
    layout()->addWidget(m_panel);
    m_panel->hide();
    connect(registerButton, &QPushButton::clicked, this, [this] { registerNonVatAmount(); });
    // Cancel closes the whole window, not just the panel. The invoice is already registered by the
    // time the panel shows, so only the cost outside VAT is given up.
    connect(cancelButton, &QPushButton::clicked, this, &QWidget::close);
}

// Switches the line edits, labels and buttons of the invoice on or off while leaving the panel
// usable. Child widgets that are windows of their own, such as dialogs, are passed over.
void MCFA::setEntryEnabled(bool enabled)
{
    for (QWidget* w : findChildren<QWidget*>()) {
        if (w == m_panel || m_panel->isAncestorOf(w) || w->isWindow()) continue;
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QLabel*>(w) || qobject_cast<QPushButton*>(w)) w->setEnabled(enabled);
    }
}

// Decides after a registration whether the invoice stays on show with the panel open. It returns
// false when the parameter is not 1 or the plan has no non-deductible VAT. It depends on the plan
// that writeRegistration has just stored.
bool MCFA::keepsRegisteredEntry(const EntryInput& input)
{
    (void)input;
    if (ReadBufferParam.AutoNonDeductibleVatCost != 1) return false;
    m_account->setText(m_lastPlan.nonDeductibleAccount);
    if (m_lastPlan.nonDeductibleVat.IsZero()) return false;
    // The invoice is registered; its non-deductible VAT is offered as a cost
    // outside VAT on the panel, with the invoice left on show.
    offerImage(m_lastProtocol);
    // The invoice is already in the register, so its fields and buttons are locked while the panel
    // is open; otherwise it could be changed on screen or registered a second time.
    setEntryEnabled(false);
    m_amount->setAmount(m_lastPlan.nonDeductibleVat);
    m_panel->show();
    // Starts at the first thing still to be filled: the description if the plan supplied an
    // account, else the account.
    if (!m_account->text().isEmpty())
        m_account->setFocus();
    else
        m_causal->setFocus();
    return true;
}

// Registers the panel's amount with the date and protocol still shown in the locked invoice, which
// ties the cost to that invoice. Each false return leaves the panel open with its content, so the
// operator can correct it and try again.
bool MCFA::registerNonVatAmount()
{
    if (m_account->text().isEmpty()) {
        EntryBeep();
        ShowMessage(QStringLiteral("NON E' STATO INSERITO IL CONTO"), MsgWarning, QStringLiteral("Errore"));
        m_account->setFocus();
        return false;
    }
    if (m_causal->text().isEmpty()) {
        EntryBeep();
        ShowMessage(QStringLiteral("NON E' STATA INSERITA LA CAUSALE"), MsgWarning, QStringLiteral("Errore"));
        m_causal->setFocus();
        return false;
    }
    const PurchaseOutcome out = RegisterPurchaseNonVatAmount(registrationDateField()->value(), m_protocol->text(),
                                                             m_amount->amount(), m_account->text(),
                                                             m_causal->text());
    if (out.refusal) {
        showRefusal(*out.refusal);
        // The panel's refusals that name no field of the entry are of its
        // account (not in the chart, of another kind, deleted meanwhile).
        if (out.refusal->focus == EntryFocus::Unchanged) m_account->setFocus();
        return false;
    }
    // The message that nothing was written is shown only when that is certain. After a wait given
    // up, or a commit whose outcome is unknown, the method returns without it.
    if (!out.registered) {
        // The failure has been reported; the panel stays for another try.
        if (ArchiveWaitGivenUp() || CommitOutcomeUnknown(ArchiveStatus)) return false;
        ShowMessage(QString::fromUtf8("La registrazione non è stata eseguita: nessun dato è stato scritto"), MsgWarning,
                    QStringLiteral("Errore"));
        return false;
    }
    // The fields have to be enabled before the setFocus at the end, because Qt gives no focus to a
    // disabled widget.
    setEntryEnabled(true);
    m_panel->hide();
    clearForNext();
    m_protocol->clear();
    m_amount->clear();
    // The description is stored only after the amount is registered. Failing to store it costs
    // just the next proposal, so it is shown as a warning and the method still returns true.
    const QString failed = WriteLastNonVatDescription(m_causal->text());
    if (!failed.isEmpty()) ShowMessage(failed, MsgWarning, QString());
    registrationDateField()->setFocus();
    return true;
}

// ---------------------------------------------------------------- menu keys

void RegisterPurchaseWindows()
{
    using Dispatcher::OpenRule;
    // Each factory makes a new window at every opening, so no entry is carried over from an
    // earlier one. The entry windows and the renumbering are modeless, the revisions below modal.
    Dispatcher::Register(QStringLiteral("b3"), OpenRule::Modeless, [] { return new MCFA; });
    Dispatcher::Register(QStringLiteral("b4"), OpenRule::Modeless, [] { return new MCFAW; });
    Dispatcher::Register(QStringLiteral("b7"), OpenRule::Modeless, [] { return new MCCA; });
    Dispatcher::Register(QStringLiteral("e13"), OpenRule::Modeless, [] { return new VARPROT; });
    // The revisions, opened by the registration selector, which hands them
    // the registration to revise.
    Dispatcher::Register(QStringLiteral("MCFA2"), OpenRule::Modal, [] { return new MCFA2; });
    Dispatcher::Register(QStringLiteral("MCCA2"), OpenRule::Modal, [] { return new MCCA2; });
    Dispatcher::Register(QStringLiteral("MCFAW2"), OpenRule::Modal, [] { return new MCFAW2; });
    // The receiver is bound to the base class method, so one registration serves the three windows
    // and the virtual call ends in PurchaseEntryForm::reviseRegistration. The keys have to match
    // those registered just above.
    for (const char* key : {"MCFA2", "MCCA2", "MCFAW2"})
        Dispatcher::RegisterValueReceiver<RevisionRequest, RevisionWindow>(QLatin1String(key),
                                                                           &RevisionWindow::reviseRegistration);
}
