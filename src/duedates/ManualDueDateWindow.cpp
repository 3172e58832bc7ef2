/*
 * Takes a due date typed by hand, or prefilled with a payment's residual, and has it checked and
 * stored. The fields are checked lightly as they are left, which only sends the focus back;
 * registra() then gathers them with input(), runs CheckManualDueDate over the whole entry and
 * passes the account code it found to RegisterManualDueDate. The customer or supplier choice
 * decides which of two number fields shows and which accounts are accepted. m_residual separates
 * the two uses: the hand entry empties itself for the next due date, the prefilled one closes.
 */
#include "duedates/ManualDueDateWindow.h"

#include "accounts/AccountPanel.h"
#include "common/Dates.h"
#include "common/WindowKit.h"
#include "common/EditPopup.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "duedates/DueDateWindowAccountField.h"

#include <QButtonGroup>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QFont>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Gives the focus back to a field that is just being left. The zero timer waits until the focus
// change under way has ended, as it could otherwise override this one; with the field as context,
// the call is dropped if the field is destroyed first.
void ManualDueDateFocusBack(QWidget* field)
{
    QTimer::singleShot(0, field, [field] { field->setFocus(); });
}

}  // namespace

// The base constructor names the window REGSCA, so the name is set again here, after it has run.
REGSCA2::REGSCA2(QWidget* parent) : REGSCA(true, parent)
{
    setObjectName(QStringLiteral("REGSCA2"));
}

// Public entry to the protected fillResidual(); the dispatcher registration hands the residual
// over through it.
void REGSCA2::ShowResidual(const ResidualDueDate& residual) { fillResidual(residual); }

REGSCA::REGSCA(bool residual, QWidget* parent) : WorkWindow(parent), m_residual(residual)
{
    if (!residual) setPlacement(WindowTop::Fraction(8));
    setObjectName(QStringLiteral("REGSCA"));
    setWindowTitle(QStringLiteral("Registrazione scadenzario"));
    const QFont courier = ListFont();

    auto* layout = new QVBoxLayout(this);
    auto* kinds = new QHBoxLayout;
    const CustomerSupplierChoice choice = NewCustomerSupplierChoice(this, "Option1", "Option2");
    m_customers = choice.customers;
    m_suppliers = choice.suppliers;
    // Radio buttons with the same parent exclude each other by default. A group of its own keeps
    // the payment type independent of the customer or supplier choice.
    auto* typeGroup = new QButtonGroup(this);
    m_remittance = new QRadioButton(QStringLiteral("Rimesse dirette"), this);
    m_remittance->setObjectName(QStringLiteral("Option3"));
    m_receipt = new QRadioButton(QStringLiteral("Ricevute bancarie"), this);
    m_receipt->setObjectName(QStringLiteral("Option4"));
    typeGroup->addButton(m_remittance);
    typeGroup->addButton(m_receipt);
    for (QRadioButton* b : {m_customers, m_suppliers, m_remittance, m_receipt}) kinds->addWidget(b);
    layout->addLayout(kinds);

    auto* form = new QFormLayout;
    m_accountLabel = new QLabel(QStringLiteral("Cliente:"), this);
    m_accountLabel->setObjectName(QStringLiteral("Label1"));
    m_account = new QLineEdit(this);
    m_account->setObjectName(QStringLiteral("Text1"));
    AttachDueDateAccountField(m_account, [this] { return kind(); });
    form->addRow(m_accountLabel, m_account);

    auto* numberLabel = new QLabel(QStringLiteral("Numero fatt.:"), this);
    numberLabel->setObjectName(QStringLiteral("Label2"));
    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("text2"));
    // Up to nine digits can be typed, but CheckManualDueDate accepts at most 99999: 123456 passes
    // here and is refused on registering.
    m_number->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[0-9]{0,9}$")), m_number));
    m_number->setAlignment(Qt::AlignRight);
    SetFieldPopup(m_number, kEditPopup);
    m_supplierNumber = new QLineEdit(this);
    m_supplierNumber->setObjectName(QStringLiteral("Text2F"));
    m_supplierNumber->setMaxLength(16);
    // Hidden from the start to match the customers' choice; kindChosen() swaps the two number
    // fields from then on.
    m_supplierNumber->hide();
    auto* numbers = new QHBoxLayout;
    numbers->addWidget(m_number);
    numbers->addWidget(m_supplierNumber);
    form->addRow(numberLabel, numbers);

    auto* documentLabel = new QLabel(QStringLiteral("Data fattura:"), this);
    documentLabel->setObjectName(QStringLiteral("Label3"));
    m_documentDate = new DateField(this);
    m_documentDate->setObjectName(QStringLiteral("text3"));
    form->addRow(documentLabel, m_documentDate);

    auto* amountLabel = new QLabel(QStringLiteral("Importo:"), this);
    amountLabel->setObjectName(QStringLiteral("Label4"));
    m_amount = new AmountField(this);
    m_amount->setObjectName(QStringLiteral("text4"));
    m_amount->setDecimals(2);
    m_amount->setWholeDigits(6);
    form->addRow(amountLabel, m_amount);

    auto* dueLabel = new QLabel(QStringLiteral("Scadenza:"), this);
    dueLabel->setObjectName(QStringLiteral("Label5"));
    m_dueDate = new DateField(this);
    m_dueDate->setObjectName(QStringLiteral("text5"));
    form->addRow(dueLabel, m_dueDate);
    layout->addLayout(form);

    // The casts give the braced list a single element type, which the loop needs as the fields are
    // of different classes.
    for (QLineEdit* f : {m_account, m_number, m_supplierNumber, static_cast<QLineEdit*>(m_documentDate),
                         static_cast<QLineEdit*>(m_amount), static_cast<QLineEdit*>(m_dueDate)})
        f->setFont(courier);
    for (QLineEdit* f : {static_cast<QLineEdit*>(m_documentDate), static_cast<QLineEdit*>(m_amount),
                         static_cast<QLineEdit*>(m_dueDate)})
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

    // A switch makes both buttons emit toggled, one with false and one with true; testing `on`
    // runs kindChosen() once. Unlike clicked, toggled also comes from setChecked(), which
    // fillResidual() relies on.
    connect(m_customers, &QRadioButton::toggled, this, [this](bool on) { if (on) kindChosen(); });
    connect(m_suppliers, &QRadioButton::toggled, this, [this](bool on) { if (on) kindChosen(); });
    connect(ok, &QPushButton::clicked, this, &REGSCA::registra);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    OnFieldLeft(m_account, [this] { accountLeft(); });
    OnFieldLeft(m_documentDate, [this] { dateLeft(m_documentDate); });
    OnFieldLeft(m_dueDate, [this] { dateLeft(m_dueDate); });
    // The due date takes digits only; any other character beeps.
    OnFieldKey(m_dueDate, [](QKeyEvent* e) {
        const QString t = e->text();
        // Keys without text, such as the arrows, and control characters below 32, such as
        // Backspace (8), are left to the field, as are digits. A letter or a typed "/" beeps and
        // is consumed.
        if (t.size() != 1 || t[0].unicode() < 32 || t[0].isDigit()) return false;
        AccountsBeep();
        return true;
    });
    m_documentDate->installEventFilter(this);
    m_dueDate->installEventFilter(this);

    // Checked only after the connections above, so that the toggled signal finds its handler.
    m_customers->setChecked(true);
    m_remittance->setChecked(true);

    resize(460, 260);
}

// Needs the finished window: checking the kind runs kindChosen(), which shows the number field
// that is then filled.
void REGSCA::fillResidual(const ResidualDueDate& residual)
{
    if (residual.AccountKind == QLatin1String("f")) {
        m_suppliers->setChecked(true);
        m_supplierNumber->setText(residual.DocumentNumber);
    } else {
        m_customers->setChecked(true);
        // The conversion drops leading zeros, so "00123" shows as 123; registering pads it to five
        // digits again. "0" stays 0, which the check treats as no number, so the operator has to
        // type one.
        m_number->setText(QString::number(residual.DocumentNumber.toLongLong()));
    }
    m_account->setText(residual.AccountName);
    m_documentDate->setValue(residual.DocumentDate);
    m_amount->setAmount(Currency::FromDouble(residual.Amount));
    m_dueDate->setValue(residual.DueDate);
}

// The account field calls this while a name is typed, so its search follows the option buttons
// without being attached again.
QString REGSCA::kind() const { return m_suppliers->isChecked() ? QStringLiteral("f") : QStringLiteral("c"); }

void REGSCA::kindChosen()
{
    const bool supplier = m_suppliers->isChecked();
    m_accountLabel->setText(supplier ? QStringLiteral("Fornitore:") : QStringLiteral("Cliente:"));
    // Only the visibility changes. The hidden field keeps its text, and a customer's number left
    // there still reaches the check through input().
    m_number->setVisible(!supplier);
    m_supplierNumber->setVisible(supplier);
}

bool REGSCA::eventFilter(QObject* watched, QEvent* event)
{
    // Entering a date box of the hand entry offers the working year, with
    // day and month to type; the prefilled window keeps what it received.
    if (event->type() == QEvent::FocusIn && !m_residual &&
        (watched == m_documentDate || watched == m_dueDate)) {
        // Returning from another window or from the edit menu must not replace a date already
        // typed with the mask.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            auto* field = static_cast<DateField*>(watched);
            field->setValue(DateMask);
            // The filter sees the event before the field does, so the cursor is placed after the
            // field's own focus handling.
            QTimer::singleShot(0, field, [field] { field->setCursorPosition(0); });
        }
    }
    return WorkWindow::eventFilter(watched, event);
}

void REGSCA::accountLeft()
{
    // Comes before the test for an empty name, so that the help line is cleared however the field
    // is left.
    ClearHelpLine();
    const QString name = m_account->text();
    if (name.isEmpty()) return;
    // The kind counts as well as the name: a supplier's name typed under "Clienti" is refused. An
    // empty name may be left and is reported only on registering.
    if (!DueDateAccountOfKind(name, m_suppliers->isChecked())) {
        AccountsBeep();
        ManualDueDateFocusBack(m_account);
    }
}

void REGSCA::dateLeft(DateField* field)
{
    // Only a first check; registra() tests both dates again and gives the message for a missing or
    // invalid one.
    if (!CheckDate(field->value())) ManualDueDateFocusBack(field);
}

ManualDueDateInput REGSCA::input() const
{
    ManualDueDateInput in;
    in.supplier = m_suppliers->isChecked();
    in.bankReceipt = m_receipt->isChecked();
    in.accountName = m_account->text();
    // Both numbers are taken whichever kind is chosen. An empty field converts to 0, which the
    // check reads as not entered for a customer.
    in.customerNumber = m_number->text().toLongLong();
    in.supplierNumber = m_supplierNumber->text();
    in.documentDate = m_documentDate->value();
    in.amount = m_amount->amount();
    in.dueDate = m_dueDate->value();
    return in;
}

void REGSCA::registra()
{
    const ManualDueDateInput in = input();
    const ManualDueDateCheck check = CheckManualDueDate(in, ReadDueDateAccount);
    if (check.refusedAt != ManualDueDateField::None) {
        AccountsBeep();
        // An empty message means a beep only, as when the name belongs to no account of the chosen
        // kind.
        if (!check.message.isEmpty()) ShowMessage(check.message, MsgWarning, QStringLiteral("Errore"));
        // Stands for a refused account, which the switch leaves to its default branch.
        QWidget* field = m_account;
        switch (check.refusedAt) {
        // While "Fornitori" hides the customer's number the focus goes to
        // "Clienti", which shows it again.
        case ManualDueDateField::Number:
            field = m_number->isVisible() ? static_cast<QWidget*>(m_number) : m_customers;
            break;
        case ManualDueDateField::DocumentDate: field = m_documentDate; break;
        case ManualDueDateField::Amount: field = m_amount; break;
        case ManualDueDateField::DueDate: field = m_dueDate; break;
        default: break;
        }
        field->setFocus();
        return;
    }
    // A registration that failed (reported already) or was refused (an
    // account deleted meanwhile) keeps what was typed.
    QString refusal;
    if (!RegisterManualDueDate(in, check.accountCode, &refusal)) {
        // Text here means the account was found deleted; without it the function returns with the
        // entry left as it is.
        if (!refusal.isEmpty()) {
            AccountsBeep();
            ShowMessage(refusal, MsgWarning, QStringLiteral("Errore"));
            m_account->setFocus();
        }
        return;
    }
    // A residual is registered once, so the window closes instead of offering an empty entry.
    if (m_residual) {
        close();
        return;
    }
    // The option buttons are not reset, so the next due date starts with the same kind and payment
    // type.
    for (QLineEdit* f : {m_account, m_number, m_supplierNumber, static_cast<QLineEdit*>(m_amount)}) f->clear();
    m_documentDate->setValue(QString());
    m_dueDate->setValue(QString());
    m_account->setFocus();
}
