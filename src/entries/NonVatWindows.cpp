/*
 * Builds the entry window for amounts outside VAT and its revision, and hands what was typed to
 * RegisterNonVat or DeleteNonVat, which do the checking and the writing. Both windows share one
 * constructor and one registerAmount(); m_revision decides the captions, what the second button
 * does and what follows a success. In a revision, reviseRegistration() has to run first: it fills
 * m_loaded, whose origin names the stored row to replace or delete. m_closing is raised before a
 * window closes, so that the check made on leaving the date no longer runs.
 */
#include "entries/NonVatWindows.h"

#include "accounts/AccountPanel.h"
#include "archive/ErrorReport.h"
#include "common/EntryWidgets.h"
#include "common/Dates.h"
#include "common/EditPopup.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "entries/EntryForm.h"
#include "entries/EntryWindowAccountField.h"

#include <QCloseEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {
const char* const kNonVatDeleteQuestion = "Eliminare la registrazione?";
}  // namespace

mcyy::mcyy(QWidget* parent) : mcyy(false, parent) {}

mcyy::mcyy(bool revision, QWidget* parent) : WorkWindow(parent), m_revision(revision)
{
    setObjectName(revision ? QStringLiteral("mcyy2") : QStringLiteral("mcyy"));
    setWindowTitle(revision ? QStringLiteral("Revisione importi non soggetti a registrazione iva")
                            : QStringLiteral("Registrazione importi non soggetti a registrazione iva"));

    m_causale = new QLineEdit(this);
    m_causale->setObjectName(QStringLiteral("text20"));
    m_account = new QLineEdit(this);
    m_account->setObjectName(QStringLiteral("text5"));
    m_amount = new AmountField(this);
    m_amount->setObjectName(QStringLiteral("text6"));
    m_amount->setDecimals(2);
    m_amount->setWholeDigits(6);
    m_date = new DateField(this);
    m_date->setObjectName(QStringLiteral("Text1"));
    m_register = new QPushButton(QStringLiteral("&Registra"), this);
    m_register->setObjectName(QStringLiteral("command1"));
    m_close = new QPushButton(revision ? QStringLiteral("&Elimina") : QStringLiteral("&Annulla"), this);
    m_close->setObjectName(QStringLiteral("Command2"));
    m_purchases = new QRadioButton(QStringLiteral("Acquisti"), this);
    m_purchases->setObjectName(QStringLiteral("Option1"));
    m_sales = new QRadioButton(QStringLiteral("Vendite"), this);
    m_sales->setObjectName(QStringLiteral("Option2"));
    m_takings = new QRadioButton(QStringLiteral("Corrispettivi"), this);
    m_takings->setObjectName(QStringLiteral("Option3"));
    // Sibling radio buttons exclude each other in Qt, so one stays checked from here on and
    // checking another clears it.
    m_purchases->setChecked(true);

    auto label = [this](const char* name, const char* text) {
        auto* l = new QLabel(QString::fromUtf8(text), this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    auto* grid = new QGridLayout(this);
    grid->addWidget(label("Label1", "Data reg.:"), 0, 0);
    grid->addWidget(m_date, 0, 1);
    grid->addWidget(label("Label2", "Causale:"), 1, 0);
    grid->addWidget(m_causale, 1, 1, 1, 2);
    grid->addWidget(label("Label6", "Importo:"), 2, 0);
    grid->addWidget(m_amount, 2, 1);
    grid->addWidget(label("Label5", "Conto:"), 3, 0);
    grid->addWidget(m_account, 3, 1, 1, 2);
    auto* options = new QHBoxLayout;
    options->addWidget(m_purchases);
    options->addWidget(m_sales);
    options->addWidget(m_takings);
    grid->addLayout(options, 4, 0, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_register);
    buttons->addWidget(m_close);
    grid->addLayout(buttons, 5, 0, 1, 3);
    resize(520, 220);

    setTabOrder(m_date, m_causale);
    setTabOrder(m_causale, m_amount);
    setTabOrder(m_amount, m_account);
    setTabOrder(m_account, m_purchases);
    setTabOrder(m_purchases, m_register);
    setTabOrder(m_register, m_close);

    AttachAccountNameField(m_account, QStringLiteral("cc"));
    m_date->installEventFilter(this);
    // Without the m_closing test, closing the window with a half-typed date could raise the date
    // check and pull the focus back.
    OnFieldLeft(m_date, [this] {
        if (!m_closing) dateLeft();
    });
    connect(m_register, &QPushButton::clicked, this, [this] { registerAmount(); });
    // In a revision the button stays unconnected here: mcyy2 connects it to deleteRegistration(),
    // and a second connection to close() would shut the window even after a "no" to the question.
    if (!revision) connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    m_date->setFocus();
}

bool mcyy::eventFilter(QObject* watched, QEvent* event)
{
    // Entering the date of a new registration shows the working year's mask;
    // the revision keeps the loaded date.
    if (watched == m_date && event->type() == QEvent::FocusIn && !m_revision) {
        // Focus that returns because the window became active again or a popup closed is no new
        // entry; putting the mask back then would wipe the date already typed.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) m_date->setValue(DateMask);
    }
    return WorkWindow::eventFilter(watched, event);
}

void mcyy::closeEvent(QCloseEvent* event)
{
    m_closing = true;
    ClearHelpLine();
    WorkWindow::closeEvent(event);
}

void mcyy::dateLeft()
{
    const QString text = m_date->value();
    // A date left untouched becomes today's, and is then checked against the working year like a
    // typed one.
    if (DateField::IsUntouched(text)) m_date->setValue(Today);
    if (CheckDateInYear(m_date->value())) return;
    // Back as the mask (a revision keeps the date it loaded).
    FocusAsEntry(m_date, [this] {
        if (!m_revision) m_date->setValue(DateMask);
    });
}

NonVatRegister mcyy::chosenRegister() const
{
    if (m_sales->isChecked()) return NonVatRegister::Sales;
    if (m_takings->isChecked()) return NonVatRegister::Takings;
    return NonVatRegister::Purchases;
}

void mcyy::chooseRegister(NonVatRegister reg)
{
    switch (reg) {
    case NonVatRegister::Sales: m_sales->setChecked(true); break;
    case NonVatRegister::Takings: m_takings->setChecked(true); break;
    case NonVatRegister::Purchases: m_purchases->setChecked(true); break;
    }
}

NonVatEntry mcyy::shownEntry() const
{
    NonVatEntry e;
    e.reg = chosenRegister();
    e.date = m_date->value();
    e.causale = m_causale->text();
    e.account = m_account->text();
    e.amountText = m_amount->heldText();
    e.amount = m_amount->amount();
    return e;
}

bool mcyy::registerAmount()
{
    const NonVatEntry entry = shownEntry();
    // Null for a new entry, so that RegisterNonVat has no old row to delete; the pointer leads
    // into m_loaded, which outlives the call.
    const NonVatOrigin* revised = m_revision && m_loaded.found ? &m_loaded.origin : nullptr;
    bool withoutAccount = false;
    NonVatOutcome out;
    // The entry was read once before the loop, so a second pass registers just what the first one
    // asked about. With an empty account the first pass returns the question; a yes sets
    // withoutAccount and the second pass skips that check. Every other result leaves the loop.
    for (;;) {
        out = RegisterNonVat(entry, withoutAccount, revised);
        if (out.written || !out.refusal) break;
        const NonVatRefusal& r = *out.refusal;
        if (r.question) {
            AccountsBeep();
            if (ShowMessage(r.message, r.style, r.title) == MsgYes) {
                withoutAccount = true;
                continue;
            }
        } else if (!r.message.isEmpty()) {
            AccountsBeep();
            ShowMessage(r.message, r.style, r.title);
        }
        break;
    }
    // The general message is left out when a refusal has shown its own text, when the wait for the
    // archive was given up, and when the outcome of the commit is unknown, since "nothing was
    // written" could then be untrue.
    if (!out.written) {
        // A failure (already reported) or a name not found: nothing was written.
        if ((!out.refusal || out.refusal->message.isEmpty()) && !ArchiveWaitGivenUp() &&
            !CommitOutcomeUnknown(ArchiveStatus))
            ShowMessage(QStringLiteral("La registrazione non è stata eseguita: nessun dato è stato scritto"), MsgWarning,
                        QStringLiteral("Errore"));
        // The focus moves even when the refusal has no text, as with an account name not found.
        if (out.refusal) {
            switch (out.refusal->field) {
            case NonVatField::Account: m_account->setFocus(); break;
            case NonVatField::Causale: m_causale->setFocus(); break;
            case NonVatField::Amount: m_amount->setFocus(); break;
            case NonVatField::Date: m_date->setFocus(); break;
            }
        }
        return false;
    }
    if (!out.settledNotice.isEmpty()) ShowMessage(out.settledNotice, MsgWarning, QStringLiteral("Attenzione"));
    // After a success the loaded origin names a row that is gone, so the revision closes instead
    // of allowing a second "Registra" on it.
    if (m_revision) {
        m_closing = true;
        close();
        return true;
    }
    // The chosen register stays for the next entry. The mask is set explicitly because setFocus()
    // sends no focus event, and so no mask, when the date already has the focus.
    m_causale->clear();
    m_account->clear();
    m_amount->clear();
    m_date->setFocus();
    m_date->setValue(DateMask);
    return true;
}

mcyy2::mcyy2(QWidget* parent) : mcyy(true, parent)
{
    connect(m_close, &QPushButton::clicked, this, [this] { deleteRegistration(); });
}

void mcyy2::reviseRegistration(const RevisionRequest& request)
{
    // Shown as the selector handed it; the register is not touched until
    // "Registra" or "Elimina".
    chooseRegister(request.nonVatRegister);
    // The register was chosen before reading, so it shows even when no row is found; the fields
    // then stay empty.
    m_loaded = LoadNonVat(request.nonVatRegister, request.registrationId.toStdString());
    if (m_loaded.found) {
        m_date->setValue(m_loaded.entry.date);
        m_causale->setText(m_loaded.entry.causale);
        m_amount->setAmount(m_loaded.entry.amount);
        m_account->setText(m_loaded.entry.account);
    }
}

// A "no" or a failed deletion leaves the window open with its data. With no row loaded there is
// nothing to ask about, and the window just closes.
bool mcyy2::deleteRegistration()
{
    if (m_loaded.found) {
        if (ShowMessage(QString::fromUtf8(kNonVatDeleteQuestion), MsgConfirmDefaultNo, QString()) !=
            MsgYes)
            return false;
        if (!DeleteNonVat(m_loaded.origin)) {
            // After an uncertain commit or a wait given up, the message below is withheld, as it
            // states that nothing was changed.
            if (ArchiveWaitGivenUp() || CommitOutcomeUnknown(ArchiveStatus)) return false;
            ShowMessage(QStringLiteral("L'eliminazione non è stata eseguita: nessun dato è stato modificato"),
                        MsgWarning, QStringLiteral("Errore"));
            return false;
        }
    }
    m_closing = true;
    close();
    return true;
}
