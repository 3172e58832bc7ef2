/*
 * Runs the window that registers a payment from a customer or to a supplier against open due
 * dates. Leaving the account field loads that account's due dates as tickable lines, and the ticks
 * drive the total, the proposed amount paid and the description. The list rows and m_lineAmounts
 * are filled and cleared together, and each row carries the key of its due date for the
 * registration. registra() checks the input, hands it to RegisterPayment and acts on the outcome,
 * then may offer a new due date for what was left unpaid. The window is emptied only after a
 * successful registration, so a refused payment can be corrected.
 */
#include "duedates/PaymentWindow.h"

#include "accounts/AccountPanel.h"
#include "common/Dates.h"
#include "common/WindowKit.h"
#include "common/EditPopup.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"
#include "duedates/DueDateWindowAccountField.h"
#include "duedates/ManualDueDates.h"
#include "shell/Dispatcher.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QCompleter>
#include <QFocusEvent>
#include <QFont>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

// The signals are connected once all the controls exist, and the starting choices are set after
// that, because the handlers they trigger reach into the list, the labels and the bank box.
REGPF::REGPF(QWidget* parent) : WorkWindow(parent)
{
    setPlacement(WindowTop::Fraction(8));
    setObjectName(QStringLiteral("REGPF"));
    setWindowTitle(QStringLiteral("Registrazione pagamenti"));
    auto* layout = new QVBoxLayout(this);

    auto* kinds = new QHBoxLayout;
    const CustomerSupplierChoice choice = NewCustomerSupplierChoice(this, "Option1", "Option3", QStringLiteral("Clienti "));
    m_customers = choice.customers;
    m_suppliers = choice.suppliers;
    // A group of their own keeps cash and bank apart from customer and supplier, which share the
    // same parent; otherwise choosing one pair's button could clear the other's.
    auto* meansGroup = new QButtonGroup(this);
    m_cash = new QRadioButton(QStringLiteral("Contanti"), this);
    m_cash->setObjectName(QStringLiteral("Option5"));
    m_bank = new QRadioButton(QStringLiteral("Conto corrente"), this);
    m_bank->setObjectName(QStringLiteral("Option6"));
    meansGroup->addButton(m_cash);
    meansGroup->addButton(m_bank);
    for (QRadioButton* b : {m_customers, m_suppliers, m_cash, m_bank}) kinds->addWidget(b);
    layout->addLayout(kinds);

    auto* accountRow = new QHBoxLayout;
    m_accountLabel = new QLabel(QStringLiteral("Cliente"), this);
    m_accountLabel->setObjectName(QStringLiteral("Label9"));
    m_account = new QLineEdit(this);
    m_account->setObjectName(QStringLiteral("Text1"));
    // The kind is handed over as a function, so it is read from the buttons at the time of the
    // call and follows a later change of choice.
    AttachDueDateAccountField(m_account, [this] { return supplier() ? QStringLiteral("f") : QStringLiteral("c"); },
                              false);
    accountRow->addWidget(m_accountLabel);
    accountRow->addWidget(m_account, 1);
    layout->addLayout(accountRow);

    auto* header = new QLabel(QStringLiteral("  N. fatt.         Data fatt.        Importo  Scadenza "), this);
    header->setObjectName(QStringLiteral("Label2"));
    header->setFont(ListFont());
    layout->addWidget(header);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("List1"));
    m_list->setFont(ListFont());
    layout->addWidget(m_list, 1);

    auto* totals = new QHBoxLayout;
    auto* tickedLabel = new QLabel(QStringLiteral("Totale importi selezionati:"), this);
    tickedLabel->setObjectName(QStringLiteral("Label6"));
    m_ticked = new AmountField(this);
    m_ticked->setObjectName(QStringLiteral("text70"));
    m_ticked->setWholeDigits(6);
    m_ticked->setStyleSheet(QStringLiteral("background: #d4d0c8;"));
    auto* totalLabel = new QLabel(QStringLiteral("Totale"), this);
    totalLabel->setObjectName(QStringLiteral("Label4"));
    m_total = new QLabel(this);
    m_total->setObjectName(QStringLiteral("Label5"));
    m_total->setFont(ListFont());
    m_total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_total->setFrameShape(QFrame::Box);
    m_total->setMinimumWidth(140);
    totals->addWidget(tickedLabel);
    totals->addWidget(m_ticked);
    totals->addStretch();
    totals->addWidget(totalLabel);
    totals->addWidget(m_total);
    layout->addLayout(totals);

    auto* form = new QFormLayout;
    m_date = new DateField(this);
    m_date->setObjectName(QStringLiteral("text2"));
    auto* dateLabel = new QLabel(QStringLiteral("Data pagamento:"), this);
    dateLabel->setObjectName(QStringLiteral("Label3"));
    form->addRow(dateLabel, m_date);
    m_paid = new AmountField(this);
    m_paid->setObjectName(QStringLiteral("text4"));
    m_paid->setWholeDigits(6);
    auto* paidLabel = new QLabel(QStringLiteral("Importo pagato:"), this);
    paidLabel->setObjectName(QStringLiteral("Label8"));
    form->addRow(paidLabel, m_paid);
    m_description = new QLineEdit(this);
    m_description->setObjectName(QStringLiteral("text5"));
    // The limit also cuts text set by code: "Pagamento " takes 10 characters and leaves 30 for the
    // account name, while "Incasso fattura " with its 16 characters from the line comes to 32 at
    // most.
    m_description->setMaxLength(40);
    auto* descriptionLabel = new QLabel(QStringLiteral("Descrizione"), this);
    descriptionLabel->setObjectName(QStringLiteral("Label11"));
    form->addRow(descriptionLabel, m_description);
    m_banks = new QComboBox(this);
    m_banks->setObjectName(QStringLiteral("combo4"));
    // The box must be editable before completer() is called below, since a box without an edit
    // line has no completer and returns null.
    m_banks->setEditable(true);
    // Typed text must not become a new row, because the row number in this box is used as an index
    // into m_bankAccounts.
    m_banks->setInsertPolicy(QComboBox::NoInsert);
    m_banks->completer()->setCompletionMode(QCompleter::InlineCompletion);
    m_bankLabel = new QLabel(QStringLiteral("Conto corrente"), this);
    m_bankLabel->setObjectName(QStringLiteral("Label12"));
    form->addRow(m_bankLabel, m_banks);
    layout->addLayout(form);
    for (QWidget* f : {static_cast<QWidget*>(m_date), static_cast<QWidget*>(m_paid),
                       static_cast<QWidget*>(m_description), static_cast<QWidget*>(m_ticked)})
        SetFieldPopup(f, kEditPopup);

    auto* ok = new QPushButton(QStringLiteral("&Registra"), this);
    ok->setObjectName(QStringLiteral("command1"));
    auto* cancel = new QPushButton(QStringLiteral("&Annulla"), this);
    cancel->setObjectName(QStringLiteral("Command2"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    QWidget* previous = m_account;
    // Each pass links one control to the one before it, so the order of this list is the tab order
    // starting from the account field.
    for (QWidget* next : {static_cast<QWidget*>(m_list), static_cast<QWidget*>(m_date),
                          static_cast<QWidget*>(m_paid), static_cast<QWidget*>(m_description),
                          static_cast<QWidget*>(m_banks), static_cast<QWidget*>(ok), static_cast<QWidget*>(cancel),
                          static_cast<QWidget*>(m_ticked)}) {
        QWidget::setTabOrder(previous, next);
        previous = next;
    }

    connect(m_customers, &QRadioButton::toggled, this, [this](bool on) { if (on) kindChosen(); });
    connect(m_suppliers, &QRadioButton::toggled, this, [this](bool on) { if (on) kindChosen(); });
    connect(m_cash, &QRadioButton::toggled, this, [this](bool on) {
        if (!on) return;
        // A payment in cash has no bank account, so the selection and any typed text are both
        // removed before the box is disabled.
        m_banks->setCurrentIndex(-1);
        m_banks->setEditText(QString());
        m_banks->setEnabled(false);
        m_bankLabel->setEnabled(false);
    });
    connect(m_bank, &QRadioButton::toggled, this, [this](bool on) {
        if (!on) return;
        m_banks->setEnabled(true);
        m_bankLabel->setEnabled(true);
    });
    connect(m_list, &QListWidget::itemClicked, this, [this] { listClicked(); });
    connect(m_list, &QListWidget::itemChanged, this, &REGPF::tickChanged);
    connect(ok, &QPushButton::clicked, this, &REGPF::registra);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    OnFieldLeft(m_account, [this] { accountLeft(); });
    OnFieldLeft(m_date, [this] { paymentDateLeft(); });
    m_account->installEventFilter(this);

    m_customers->setChecked(true);
    // Triggers the handler above, which leaves the bank box disabled when the window opens.
    m_cash->setChecked(true);
    m_date->setValue(Today);

    m_bankAccounts = ReadBankAccountChoices();
    for (const BankAccountChoice& b : m_bankAccounts) m_banks->addItem(b.description);
    // The first item added to an empty box becomes the current one, so the choice is taken back;
    // otherwise the first bank account would be proposed unasked.
    m_banks->setCurrentIndex(-1);
    m_banks->setEditText(QString());
    resize(640, 520);
    // The window opens on the name: the choices above it stand last in the
    // tab order, after the buttons.
    m_account->setFocus();
}

bool REGPF::supplier() const { return m_suppliers->isChecked(); }

// Entering the account field empties the list, and leaving it fills the list again through
// accountLeft(), so the lines shown belong to the name in the field. The event is only watched and
// still goes on to the field.
bool REGPF::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_account && event->type() == QEvent::FocusIn) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Coming back from another window or from a popup menu is not a new entry into the field,
        // and clearing then would lose the ticks.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) clearDueDateList();
    }
    return WorkWindow::eventFilter(watched, event);
}

void REGPF::clearDueDateList()
{
    // While this flag is set tickChanged() ignores the list, so changes made by code do not touch
    // the description and the amounts.
    m_filling = true;
    m_list->clear();
    m_filling = false;
    m_lineAmounts.clear();
    m_description->clear();
    m_total->clear();
    m_ticked->clear();
    m_paid->clear();
}

// An account belongs to one kind, so a change of kind drops the name together with the due dates
// and amounts loaded for it.
void REGPF::kindChosen()
{
    clearDueDateList();
    m_accountLabel->setText(supplier() ? QStringLiteral("Fornitore") : QStringLiteral("Cliente"));
    m_account->clear();
}

// An empty field is left without complaint and the list stays empty. A name that is not an account
// of the chosen kind beeps and brings the focus back.
void REGPF::accountLeft()
{
    if (m_account->text().isEmpty()) return;
    if (!DueDateAccountOfKind(m_account->text(), supplier())) {
        AccountsBeep();
        // The focus is still moving when this runs, so it is set back on the next turn of the
        // event loop. Passing the field as context cancels the call if the field is destroyed
        // first.
        QTimer::singleShot(0, m_account, [f = m_account] { f->setFocus(); });
        return;
    }
    fillDueDates();
}

// If the account cannot be read, the list stays empty and the total shows zero.
void REGPF::fillDueDates()
{
    const std::optional<DueDateAccount> account = ReadDueDateAccount(m_account->text());
    // Setting an item's data, flags and check state each raises itemChanged, which would otherwise
    // reach tickChanged() for every line loaded.
    m_filling = true;
    m_list->clear();
    m_lineAmounts.clear();
    Currency total;
    if (account) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        for (const OpenDueDate& d : ReadOpenDueDates(supplier(), account->code)) {
            // The due date's key ends the line but is not shown: the line
            // keeps it as its data, where the registration reads it.
            QString shown = OpenDueDateLine(d, supplier()).chopped(d.key.size());
            while (shown.endsWith(QLatin1Char(' '))) shown.chop(1);
            auto* item = new QListWidgetItem(shown, m_list);
            item->setData(Qt::UserRole, d.key);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
            // Pushed in the same pass as the row, so entry i here is the amount of row i;
            // listClicked() relies on this.
            m_lineAmounts.push_back(d.amount);
            total += d.amount;
        }
        QApplication::restoreOverrideCursor();
    }
    m_filling = false;
    m_total->setText(FormatAmount(total));
}

// Sums the ticked rows again from the start rather than adding or subtracting one, so repeated
// calls give the same result. With 100.00 and 50.00 ticked both fields show 150.00. An amount
// typed into the paid field is replaced by the next click on a line.
void REGPF::listClicked()
{
    Currency sum;
    // The second bound keeps the index within m_lineAmounts even if the two were ever of different
    // length.
    for (int i = 0; i < m_list->count() && i < int(m_lineAmounts.size()); ++i)
        if (m_list->item(i)->checkState() == Qt::Checked) sum += m_lineAmounts[i];
    m_ticked->setAmount(sum);
    m_paid->setAmount(sum);
}

// The description follows the line changed last: a tick proposes a text, and taking any tick away
// clears it, even if other lines remain ticked.
void REGPF::tickChanged(QListWidgetItem* item)
{
    if (m_filling) return;
    if (item->checkState() != Qt::Checked) {
        m_description->clear();
    } else if (supplier()) {
        m_description->setText(QStringLiteral("Pagamento ") + m_account->text().trimmed());
    } else {
        m_description->setText(QStringLiteral("Incasso fattura ") + item->text().left(16).trimmed());
    }
    // A tick from the keyboard sums the lines as a click does.
    listClicked();
}

// An untouched date becomes today. An invalid one keeps its text and gets the focus back, deferred
// for the same reason as in accountLeft().
void REGPF::paymentDateLeft()
{
    const QString text = m_date->value();
    if (DateField::IsUntouched(text)) m_date->setValue(Today);
    if (!CheckDate(m_date->value())) QTimer::singleShot(0, m_date, [f = m_date] { f->setFocus(); });
}

// Reads the keys that fillDueDates() stored with the rows, in list order; the list is empty when
// nothing is ticked, and a payment can still be sent then.
QStringList REGPF::tickedKeys() const
{
    QStringList keys;
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->checkState() == Qt::Checked) keys << m_list->item(i)->data(Qt::UserRole).toString();
    return keys;
}

// Checks run from the amount to the bank account to the date, and the first that fails ends the
// registration with the fields left as they are.
void REGPF::registra()
{
    const Currency paid = m_paid->amount();
    if (paid < Currency()) {
        AccountsBeep();
        ShowMessage(QStringLiteral("Importo negativo"), MsgWarning, QString());
        return;
    }
    // Zero is refused with the beep alone, without a message.
    if (paid == Currency()) {
        AccountsBeep();
        return;
    }
    PaymentInput in;
    in.supplier = supplier();
    // Cash is the starting assumption; the bank branch below replaces the account and adds its
    // name.
    in.movementAccount = QString::fromLatin1(CashAccountKey);
    if (m_bank->isChecked()) {
        const QString text = m_banks->currentText();
        if (text.isEmpty()) {
            AccountsBeep();
            ShowMessage(QStringLiteral("Non è stato inserito il conto corrente"), MsgWarning, QString());
            return;
        }
        // Only a listed bank account can be moved.
        const int index = m_banks->findText(text, Qt::MatchExactly);
        // Typed text that matches no row gives -1. The upper bound protects the lookup in
        // m_bankAccounts, which holds the accounts in the order of the rows.
        if (index < 0 || index >= int(m_bankAccounts.size())) {
            AccountsBeep();
            ShowMessage(QStringLiteral("Il conto corrente indicato non è registrato"), MsgWarning, QString());
            m_banks->setFocus();
            return;
        }
        in.movementAccount = m_bankAccounts[index].code;
        in.movementAccountName = m_bankAccounts[index].description;
    }
    // The payment date as stored must be a date.
    QString date = m_date->value();
    // Repeated here because paymentDateLeft() can only move the focus back and does not stop a
    // registration.
    if (DateField::IsUntouched(date)) {
        m_date->setValue(Today);
        date = Today;
    }
    if (!CheckDate(date)) {
        m_date->setFocus();
        return;
    }
    in.paymentDate = date;
    in.description = m_description->text();
    in.paid = paid;
    in.dueDateKeys = tickedKeys();

    const PaymentResult result = RegisterPayment(in);
    // The lines on screen are out of date, so they are read again, which also removes the ticks;
    // the total of the ticked lines is cleared to match.
    if (result.outcome == PaymentOutcome::AlreadyPaid) {
        AccountsBeep();
        ShowMessage(AlreadyPaidMessage(), MsgWarning, QStringLiteral("Errore"));
        fillDueDates();
        m_ticked->clear();
        return;
    }
    if (result.outcome == PaymentOutcome::Refused) {
        AccountsBeep();
        ShowMessage(result.refusal, MsgWarning, QStringLiteral("Errore"));
        // The result says which input was refused, and the focus goes to that field.
        if (result.dateRefused) m_date->setFocus();
        if (result.accountRefused) m_banks->setFocus();
        return;
    }
    // A failure has been reported; what was typed stays for another try.
    if (result.outcome != PaymentOutcome::Registered) return;

    // With 300.00 ticked and 200.00 paid, 100.00 is left and offered as a new due date. A payment
    // equal to or above the ticked total asks nothing.
    const Currency residual = m_ticked->amount() - paid;
    if (residual > Currency()) {
        const int answer = ShowMessage(QStringLiteral("Registrare la differenza di ") +
                                           Format(residual, QStringLiteral("###,##0.00")) +
                                           QStringLiteral(" come nuova scadenza ?"),
                                       MsgConfirmDefaultNo, QString());
        // Must come before the fields are cleared below, because it reads the account name and the
        // ticked rows from the window.
        if (answer == MsgYes) OpenResidualDueDateEntry(residual);
    }
    m_account->clear();
    clearDueDateList();
    m_paid->setAmount(Currency());
    m_ticked->clear();
}

// Opens the due date entry window with the kind, account and remaining amount already filled in.
void REGPF::OpenResidualDueDateEntry(const Currency& residual)
{
    ResidualDueDate values;
    values.AccountKind = supplier() ? QStringLiteral("f") : QStringLiteral("c");
    values.AccountName = m_account->text();
    values.Amount = residual.ToDouble();
    const QStringList keys = tickedKeys();
    // The document number and dates can be carried over only when the rest belongs to a single due
    // date. With several ticked, with none, or if the one cannot be read, these fields are left
    // unset.
    if (keys.size() == 1) {
        if (const std::optional<OpenDueDate> d = ReadDueDate(supplier(), keys.first())) {
            values.DocumentNumber = d->documentNumber;
            values.DocumentDate = ConvertKeyToDate(d->documentDate);
            values.DueDate = ConvertKeyToDate(d->dueDate);
        }
    }
    Dispatcher::OpenWithValue(QStringLiteral("REGSCA2"), values);
}
