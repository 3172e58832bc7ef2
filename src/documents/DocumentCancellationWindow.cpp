/*
 * Lets the operator choose a kind, type a number and cancel the document found. Leaving the number
 * field runs lookUp, which keeps the record in m_found with its number in m_foundNumber and shows
 * the account name. elimina works on that pair, looking up again if the number has changed, asks
 * for confirmation and calls CancelDocument, which reads the record again under its locks.
 * Choosing another kind drops what was found.
 */
#include "documents/DocumentCancellationWindow.h"

#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"
#include "common/WindowSupport.h"
#include "shell/Dispatcher.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

void WarnCancellation(const QString& text)
{
    Beep();
    ShowMessage(text, MsgWarning, QStringLiteral("Errore"));
}

}  // namespace

ANNDOC::ANNDOC(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("ANNDOC"));
    setWindowTitle(QStringLiteral("Annullamento documento"));

    auto* kinds = new QGroupBox(this);
    auto* kindsLayout = new QGridLayout(kinds);
    int row = 0;
    // One row for each kind, in table order. The buttons are kept by option number, so gaps in the
    // numbering do no harm.
    for (const CancellationKind& k : CancellationKinds()) {
        auto* option = new QRadioButton(QString::fromUtf8(k.caption), kinds);
        option->setObjectName(QStringLiteral("Option1_%1").arg(k.option));
        kindsLayout->addWidget(option, row, 0);
        if (k.option == 12) {
            auto* receipts = new QLabel(QStringLiteral(" Corrisp./Ric.fisc."), kinds);
            receipts->setObjectName(QStringLiteral("Label4"));
            kindsLayout->addWidget(receipts, row, 1);
        }
        ++row;
        m_options[k.option] = option;
        const int index = k.option;
        connect(option, &QRadioButton::clicked, this, [this, index] { chooseKind(index); });
    }

    auto* numberLabel = new QLabel(QStringLiteral("Numero:"), this);
    numberLabel->setObjectName(QStringLiteral("Label1"));
    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("text3"));
    m_number->setMaxLength(5);
    m_number->setValidator(new QIntValidator(0, 99999, m_number));
    SetNumericField(m_number);
    m_number->installEventFilter(this);
    m_nameLabel = new QLabel(QStringLiteral("Cliente"), this);
    m_nameLabel->setObjectName(QStringLiteral("Label2"));
    m_name = new QLabel(this);
    m_name->setObjectName(QStringLiteral("Label3"));
    m_name->setFont(QFont(QStringLiteral("Courier New")));
    m_name->setFrameShape(QFrame::StyledPanel);
    m_name->setMinimumWidth(300);

    m_delete = new QPushButton(QStringLiteral("&Elimina"), this);
    m_delete->setObjectName(QStringLiteral("command1"));
    m_cancel = new QPushButton(QStringLiteral("&Annulla"), this);
    m_cancel->setObjectName(QStringLiteral("command2"));

    auto* fields = new QGridLayout;
    fields->addWidget(numberLabel, 0, 0);
    fields->addWidget(m_number, 0, 1);
    fields->addWidget(m_nameLabel, 1, 0);
    fields->addWidget(m_name, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_delete);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(kinds);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    resize(480, 420);

    // setChecked does not emit clicked, so chooseKind does not run here; the label already reads
    // "Cliente", which suits option 1.
    m_options[1]->setChecked(true);
    m_number->setFocus();
    connect(m_delete, &QPushButton::clicked, this, &ANNDOC::elimina);
    connect(m_cancel, &QPushButton::clicked, this, &QWidget::close);
}

void ANNDOC::firstShown()
{
    CentreOnScreen(this);
}

// Asks where the focus is now, so the answer is right only after the focus change is complete.
// That is why eventFilter queues the check.
bool ANNDOC::leftForKindOrClose() const
{
    QWidget* now = QApplication::focusWidget();
    if (now == m_cancel) return true;
    for (const auto& [option, button] : m_options)
        if (now == button) return true;
    return false;
}

int ANNDOC::chosenOption() const
{
    for (const auto& [option, button] : m_options)
        if (button->isChecked()) return option;
    return 1;
}

// The number and the record found belong to the slot of the previous kind; kept, they could lead
// to cancelling a document of the wrong kind. The button is checked here as well for callers other
// than a click.
void ANNDOC::chooseKind(int option)
{
    if (m_options.count(option)) m_options[option]->setChecked(true);
    m_number->clear();
    m_found.reset();
    const CancellationKind* k = CancellationKindOf(option);
    m_nameLabel->setText(k && k->supplier ? QStringLiteral("Fornitore") : QStringLiteral("Cliente"));
}

bool ANNDOC::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_number && IsFocusLeftByMove(event)) {
        // Looked up once the focus has arrived: choosing another kind (which
        // empties the number) or "&Annulla" does not wait for it.
        QueueCheckOutsideWaits(this, [this] {
            if (leftForKindOrClose()) return;
            lookUp();
        });
    }
    // The event is only observed and still goes to the base class, so the field handles its loss
    // of focus as usual.
    return WorkWindow::eventFilter(watched, event);
}

void ANNDOC::lookUp()
{
    const int number = static_cast<int>(Val(m_number->text()));
    // An empty field counts as 0 and is passed over in silence, so the operator can leave it
    // without a beep.
    if (number == 0) return;
    const CancellationKind* k = CancellationKindOf(chosenOption());
    if (!k) return;
    // Overwrites the earlier result even when nothing is found, so a failed look-up never leaves
    // the previous document ready to be cancelled.
    m_found = FindDocumentBySlot(k->slot, number);
    m_foundNumber = number;
    auto backToNumber = [this] { m_number->setFocus(); };
    if (!m_found) {
        Beep();
        backToNumber();
        return;
    }
    const ArchiveRead<AccountRecord> read = AccountByCode(HandlePc, QString::fromStdString(m_found->record.AccountCode));
    const bool known = read.found();
    const AccountRecord account = read.record.value_or(AccountRecord{});
    // An "rr" may have no known account: the name then stays empty and no warning is given. For
    // the other kinds a missing account warns and returns to the number.
    if (!known && QLatin1String(k->kind) != QLatin1String("rr")) {
        WarnCancellation(QStringLiteral("Il nominativo non risulta registrato nel piano dei conti"));
        backToNumber();
        return;
    }
    m_name->setText(known ? QString::fromStdString(account.AccountName) : QString());
}

void ANNDOC::elimina()
{
    const int number = static_cast<int>(Val(m_number->text()));
    if (number == 0) {
        Beep();
        return;
    }
    // The number in the field must be the one looked up. If 120 was found and 125 is typed over
    // it, 125 is looked up before anything is asked, so 120 is not cancelled by mistake.
    if (!m_found || m_foundNumber != number) {
        lookUp();  // typed and not left yet; a number not found beeps there
        if (!m_found) return;
    }
    const CancellationKind* k = CancellationKindOf(chosenOption());
    if (!k) return;
    const QString kind = QString::fromLatin1(k->kind);
    // Spares the operator a question that could only end in a refusal. CancelDocument makes the
    // same test again on the record it reads under the lock.
    if (CancellationRefused(kind, m_found->record)) {
        WarnCancellation(QStringLiteral("Non è possibile annullare il documento selezionato"));
        return;
    }
    if (ShowMessage(QStringLiteral("Annullare il documento?"), MsgConfirmDefaultNo, QString()) != MsgYes) return;

    QApplication::setOverrideCursor(Qt::WaitCursor);
    const DocumentCancellationResult r = CancelDocument(m_found->documentKey, kind, number);
    // The cursor is restored before any message, so none of them appears under the wait cursor.
    QApplication::restoreOverrideCursor();
    if (r.refusal) {
        WarnCancellation(r.refusal->text);
        // The copy is out of date or not cancellable; without it the next press has to look the
        // number up again.
        m_found.reset();
        return;
    }
    if (!r.written) return;  // shown and logged; nothing was changed
    // The document is already cancelled at this point: one warning for each movement that was not
    // found, for information only.
    for (int i = 0; i < r.missingMovements.size(); ++i)
        WarnCancellation(QStringLiteral("Non è stato trovato il movimento di magazzino corrispondente"));
    if (!r.settledNotice.isEmpty()) ShowMessage(r.settledNotice, MsgWarning, QStringLiteral("Attenzione"));
    // With the number emptied, a second press only beeps. Moving the focus to "&Annulla" also
    // makes the queued check return without a look-up.
    m_number->clear();
    m_name->clear();
    m_found.reset();
    m_cancel->setFocus();
}

void RegisterDocumentCancellationWindows()
{
    // Each opening builds a new window, so nothing found in an earlier one is carried over.
    Dispatcher::Register(QStringLiteral("q7"), Dispatcher::OpenRule::Guarded, [] { return new ANNDOC; });
}
