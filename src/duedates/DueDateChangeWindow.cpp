/*
 * Shows the due dates of customers or suppliers from a starting date on, and lets the operator
 * change the amount and date of one or delete it. Leaving the start field fills the list; entering
 * it again, or choosing the other side, empties it. Each row ends in the key of its due date, and
 * m_listed holds under that key the entry as read, against which ChangeDueDate compares what is
 * stored at the time of the change. Its answer decides whether the whole list is read again, one
 * row is redrawn or one row goes.
 */
#include "duedates/DueDateChangeWindow.h"

#include "accounts/AccountPanel.h"
#include "duedates/ManualDueDates.h"
#include "common/Dates.h"
#include "common/WindowKit.h"
#include "common/EditPopup.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"
#include "duedates/DueDateChanges.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFocusEvent>
#include <QFont>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The headings stand over the columns DueDateChangeLine lays out, in the same font as the list, so
// a column width changed there has to be changed in these three strings too.
const char* const kChangeHeaderAtOpen =
    " N. fatt.         Data fatt.   Cliente                             Importo  Scadenza   Data pag.";
const char* const kChangeHeaderCustomers =
    " N. fatt.         Data fatt. Cliente                             Importo  Scadenza   Data pag.";
const char* const kChangeHeaderSuppliers =
    " N. fatt.         Data fatt. Fornitore                           Importo  Scadenza   Data pag.";

}  // namespace

VARSCA::VARSCA(QWidget* parent) : WorkWindow(parent)
{
    setClosesOnEscape(true);
    setPlacement(WindowTop::Fraction(8));
    setObjectName(QStringLiteral("VARSCA"));
    setWindowTitle(QStringLiteral("Variazione scadenzario"));
    const QFont courier = ListFont();

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    const CustomerSupplierChoice choice = NewCustomerSupplierChoice(this);
    m_customers = choice.customers;
    m_suppliers = choice.suppliers;
    auto* startLabel = new QLabel(QStringLiteral("Dalla scadenza:"), this);
    startLabel->setObjectName(QStringLiteral("Label1"));
    m_start = new DateField(this);
    m_start->setObjectName(QStringLiteral("text1"));
    top->addWidget(m_customers);
    top->addWidget(m_suppliers);
    top->addStretch();
    top->addWidget(startLabel);
    top->addWidget(m_start);
    layout->addLayout(top);

    m_header = new QLabel(QString::fromLatin1(kChangeHeaderAtOpen), this);
    m_header->setObjectName(QStringLiteral("Label2"));
    m_header->setFont(courier);
    layout->addWidget(m_header);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("List1"));
    m_list->setFont(courier);
    layout->addWidget(m_list, 1);

    auto* form = new QFormLayout;
    m_amount = new AmountField(this);
    m_amount->setObjectName(QStringLiteral("text2"));
    m_amount->setWholeDigits(9);
    auto* amountLabel = new QLabel(QStringLiteral("Importo:"), this);
    amountLabel->setObjectName(QStringLiteral("Label3"));
    form->addRow(amountLabel, m_amount);
    m_dueDate = new DateField(this);
    m_dueDate->setObjectName(QStringLiteral("text3"));
    auto* dueLabel = new QLabel(QStringLiteral("Scadenza:"), this);
    dueLabel->setObjectName(QStringLiteral("Label4"));
    form->addRow(dueLabel, m_dueDate);
    layout->addLayout(form);
    for (QWidget* f : {static_cast<QWidget*>(m_start), static_cast<QWidget*>(m_amount),
                       static_cast<QWidget*>(m_dueDate)})
        SetFieldPopup(f, kEditPopup);

    auto* change = new QPushButton(QStringLiteral("&Varia"), this);
    change->setObjectName(QStringLiteral("command1"));
    auto* remove = new QPushButton(QStringLiteral("&Elimina"), this);
    remove->setObjectName(QStringLiteral("Command2"));
    auto* cancel = new QPushButton(QStringLiteral("&Annulla"), this);
    cancel->setObjectName(QStringLiteral("command3"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(change);
    buttons->addWidget(remove);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    // clicked comes only from the operator, not from setChecked, so the choice of customers at the
    // end of the constructor does not run sideChosen and the opening heading stays until a side is
    // clicked.
    connect(m_customers, &QRadioButton::clicked, this, &VARSCA::sideChosen);
    connect(m_suppliers, &QRadioButton::clicked, this, &VARSCA::sideChosen);
    connect(m_list, &QListWidget::itemClicked, this, [this] { lineClicked(); });
    connect(change, &QPushButton::clicked, this, &VARSCA::varia);
    connect(remove, &QPushButton::clicked, this, &VARSCA::elimina);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    OnFieldLeft(m_start, [this] { startLeft(); });
    OnFieldLeft(m_dueDate, [this] {
        // The focus is given back from the event loop, once the focus change now under way has
        // finished. The field is also the timer's context, so nothing runs if it has been
        // destroyed meanwhile.
        if (!CheckDate(m_dueDate->value())) QTimer::singleShot(0, m_dueDate, [f = m_dueDate] { f->setFocus(); });
    });
    m_start->installEventFilter(this);
    m_customers->setChecked(true);
    resize(820, 480);
}

bool VARSCA::supplier() const { return m_suppliers->isChecked(); }

// Entering the start field begins a new search: the list and the entry fields are emptied and the
// date goes back to its mask.
bool VARSCA::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_start && event->type() == QEvent::FocusIn) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Coming back from another program or from a popup menu also gives the field the focus,
        // but is no new search; without this test the list would be lost each time.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            ClearDueDateFields();
            m_start->setValue(DateMask);
            QTimer::singleShot(0, m_start, [f = m_start] { f->setCursorPosition(0); });
        }
    }
    return WorkWindow::eventFilter(watched, event);
}

// The rows and m_listed are emptied together, because varia looks up each row's key in the map.
// The starting date is left alone, so that the list can be filled again from it.
void VARSCA::ClearDueDateFields()
{
    m_list->clear();
    m_listed.clear();
    m_amount->clear();
    m_dueDate->setValue(QString());
}

// Rows of one side must not outlive the switch: supplier() chooses both the archive and the column
// layout, so an old row would be cut at the wrong columns and its key sought in the other archive.
// The list stays empty until the start field is left again.
void VARSCA::sideChosen()
{
    m_header->setText(QString::fromLatin1(supplier() ? kChangeHeaderSuppliers : kChangeHeaderCustomers));
    ClearDueDateFields();
}

void VARSCA::startLeft()
{
    const QString text = m_start->value();
    if (DateField::IsUntouched(text)) m_start->setValue(Today);
    // The returning focus passes through eventFilter, which empties the list filled below and puts
    // the mask back.
    if (!CheckDate(m_start->value())) QTimer::singleShot(0, m_start, [f = m_start] { f->setFocus(); });
    supplier() ? FillSupplierDueDates() : FillCustomerDueDates();
}

void VARSCA::FillCustomerDueDates() { fillList(false); }

void VARSCA::FillSupplierDueDates() { fillList(true); }

// Appends without clearing, so the callers rely on ClearDueDateFields having run before; otherwise
// the same due dates would be listed twice.
void VARSCA::fillList(bool supplierSide)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (const DueDateEntry& e : ReadDueDatesFrom(supplierSide, m_start->value())) {
        m_list->addItem(DueDateChangeLine(e, supplierSide));
        m_listed[e.key] = e;
    }
    QApplication::restoreOverrideCursor();
}

void VARSCA::lineClicked()
{
    QListWidgetItem* item = m_list->currentItem();
    // A row can be current without being selected, so both are tested here and in the two
    // commands.
    if (!item || !item->isSelected()) return;
    Currency amount;
    if (ParseItalianAmount(AmountOfChangeLine(item->text(), supplier()), amount)) m_amount->setAmount(amount);
    m_dueDate->setValue(DueDateOfChangeLine(item->text(), supplier()));
}

// Checks the entry from the cheapest test on, then hands ChangeDueDate the entry as it was listed
// together with the new values. Nothing is written before every check has passed, and a failed
// check on a field puts the focus on it.
void VARSCA::varia()
{
    QListWidgetItem* item = m_list->currentItem();
    if (!item || !item->isSelected()) {
        AccountsBeep();
        return;
    }
    if (m_amount->amount() == Currency()) {
        AccountsBeep();
        ShowMessage(QStringLiteral("Non è stato inserito l'importo"), MsgWarning, QStringLiteral("Errore"));
        m_amount->setFocus();
        return;
    }
    const QString due = m_dueDate->value();
    // Only a whole calendar date is stored as a due date.
    if (DateField::IsUntouched(due) || due.isEmpty() || !IsCompleteDate(due)) {
        AccountsBeep();
        ShowMessage(QStringLiteral("Non è stata inserita la data"), MsgWarning, QStringLiteral("Errore"));
        m_dueDate->setFocus();
        return;
    }
    if (!CheckDate(due)) {
        m_dueDate->setFocus();
        return;
    }
    // ChangeDueDate makes this test again but answers only Refused, without words; the text for
    // the operator has to come from here.
    if (const auto refused = DueDateAmountRefusal(m_amount->amount())) {
        AccountsBeep();
        ShowMessage(*refused, MsgWarning, QStringLiteral("Errore"));
        m_amount->setFocus();
        return;
    }
    const QString key = item->text().right(8);
    const auto listed = m_listed.find(key);
    if (listed == m_listed.end()) return;  // every listed line has its due date as read
    const DueDateChange change =
        ChangeDueDate(supplier(), listed->second, m_amount->amount(), due, AskOverwriteChangedElsewhere);
    switch (change.outcome) {
    case DueDateChangeOutcome::Changed:
        break;
    // The refusal carries the stored due date as Kept does, so after its message the row and the
    // fields are brought up to date in the same way.
    case DueDateChangeOutcome::PaidMeanwhile:
        ShowMessage(change.refusal, MsgWarning, QStringLiteral("Attenzione"));
        [[fallthrough]];
    case DueDateChangeOutcome::Kept:
        // The due date as the other workstation left it, shown; a change
        // from here starts from it.
        listed->second = change.stored;
        item->setText(DueDateChangeLine(change.stored, supplier()));
        m_amount->setAmount(change.stored.amount);
        m_dueDate->setValue(ConvertKeyToDate(change.stored.dueDate));
        return;
    case DueDateChangeOutcome::Gone:
        // The message names the due date from the listed entry, so it has to be built before that
        // entry is erased.
        ShowMessage(LoadedRecordGoneMessage(DueDateNamedToOperator(listed->second, supplier())), MsgWarning,
                    QStringLiteral("Attenzione"));
        m_listed.erase(listed);
        delete m_list->takeItem(m_list->row(item));
        m_amount->clear();
        m_dueDate->setValue(QString());
        return;
    default:
        return;  // refused before (the window's own checks) or reported
    }
    // The new date may move the row or take it out of the range: with a start of 01/03/2024, a due
    // date moved to 15/02/2024 no longer belongs in the list. Hence all is read again, after
    // clearing, since filling appends.
    ClearDueDateFields();
    supplier() ? FillSupplierDueDates() : FillCustomerDueDates();
}

void VARSCA::elimina()
{
    QListWidgetItem* item = m_list->currentItem();
    if (!item || !item->isSelected()) {
        AccountsBeep();
        return;
    }
    if (ShowMessage(QStringLiteral("Confermare l'operazione?"), MsgConfirmDefaultNo, QString()) != MsgYes) return;
    // The deletion goes by the key alone. On failure the row, its entry and the fields stay as
    // they were.
    if (!DeleteDueDate(supplier(), item->text().right(8))) {
        AccountsBeep();
        ShowMessage(QStringLiteral("L'operazione non è stata effettuata"), MsgWarning, QStringLiteral("Errore"));
        return;
    }
    // The key is read from the row's text, so the map entry goes first and the row after it.
    // takeItem hands the row over to the caller, which has to delete it.
    m_listed.erase(item->text().right(8));
    delete m_list->takeItem(m_list->row(item));
    m_amount->clear();
    m_dueDate->setValue(QString());
}
