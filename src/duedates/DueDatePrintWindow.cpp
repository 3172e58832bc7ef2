/*
 * Builds the window that asks for side, scope, payment state and date range, and turns "OK" into
 * one print. The confirmation settles and checks the dates, packs them into a frame of yyyymmdd
 * keys, then picks a list or a statement from the radio buttons. Both routes read the due dates
 * from the start key on, have them composed into print steps and hand these to the printer or the
 * preview. The account field holds a name of the chosen side, so changing side empties it.
 */
#include "duedates/DueDatePrintWindow.h"

#include "accounts/AccountPanel.h"
#include "archive/Archives.h"
#include "common/Dates.h"
#include "common/WindowKit.h"
#include "common/EditPopup.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "duedates/DueDateWindowAccountField.h"
#include "duedates/DueDateWindowPrint.h"
#include "duedates/DueDatePrints.h"
#include "duedates/ManualDueDates.h"
#include "print/PrintSettings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDate>
#include <QFocusEvent>
#include <QFont>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QRadioButton* PrintOption(const char* caption, const char* name, QButtonGroup* group, QWidget* parent)
{
    auto* b = new QRadioButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    group->addButton(b);
    return b;
}

}  // namespace

// Creates the controls, lays them out, and connects them before setting the initial choices:
// customers, general, all. Those choices are set with setChecked, which does not emit clicked, so
// the handlers below run for the operator's clicks and not during construction.
STSCAD::STSCAD(QWidget* parent) : WorkWindow(parent)
{
    setPlacement(WindowTop::Fraction(8));
    setObjectName(QStringLiteral("STSCAD"));
    setWindowTitle(QStringLiteral("Stampa scadenzario"));
    const QFont courier = ListFont();

    auto* layout = new QVBoxLayout(this);
    auto* groups = new QHBoxLayout;
    // The buttons share one parent, so without separate groups Qt would treat them as a single
    // exclusive set and choosing "Pagate" would uncheck "Generale".
    auto* g2 = new QButtonGroup(this);
    auto* g3 = new QButtonGroup(this);
    const CustomerSupplierChoice choice = NewCustomerSupplierChoice(this);
    m_customers = choice.customers;
    m_suppliers = choice.suppliers;
    m_general = PrintOption("Generale", "Option6", g2, this);
    m_single = PrintOption("Singolo cliente", "Option7", g2, this);
    m_all = PrintOption("Tutte", "Option2", g3, this);
    m_unpaid = PrintOption("Non pagate", "Option4", g3, this);
    m_paid = PrintOption("Pagate", "Option5", g3, this);
    m_account = new QLineEdit(this);
    m_account->setObjectName(QStringLiteral("text10"));
    // The side is asked through a callback, not fixed here, because the operator can change it
    // while the window is open. The letters are the same ones printStatement compares with the
    // account's kind.
    AttachDueDateAccountField(m_account, [this] { return supplier() ? QStringLiteral("f") : QStringLiteral("c"); });

    auto* col1 = new QVBoxLayout;
    col1->addWidget(m_customers);
    col1->addWidget(m_suppliers);
    auto* col2 = new QGridLayout;
    col2->addWidget(m_general, 0, 0);
    col2->addWidget(m_single, 0, 1);
    col2->addWidget(m_account, 1, 0, 1, 2);
    auto* col3 = new QVBoxLayout;
    col3->addWidget(m_all);
    col3->addWidget(m_unpaid);
    col3->addWidget(m_paid);
    groups->addLayout(col1);
    groups->addLayout(col2);
    groups->addLayout(col3);
    layout->addLayout(groups);

    auto* dates = new QFormLayout;
    m_from = new DateField(this);
    m_from->setObjectName(QStringLiteral("Text1"));
    m_to = new DateField(this);
    m_to->setObjectName(QStringLiteral("text2"));
    auto* fromLabel = new QLabel(QStringLiteral("Dalla scadenza:"), this);
    fromLabel->setObjectName(QStringLiteral("Label1"));
    auto* toLabel = new QLabel(QStringLiteral("Alla scadenza:"), this);
    toLabel->setObjectName(QStringLiteral("Label2"));
    dates->addRow(fromLabel, m_from);
    dates->addRow(toLabel, m_to);
    layout->addLayout(dates);
    for (QLineEdit* f : {static_cast<QLineEdit*>(m_from), static_cast<QLineEdit*>(m_to), m_account})
        f->setFont(courier);
    SetFieldPopup(m_from, kEditPopup);
    SetFieldPopup(m_to, kEditPopup);

    m_preview = new QCheckBox(QStringLiteral("Anteprima di stampa"), this);
    m_preview->setObjectName(QStringLiteral("Check1"));
    layout->addWidget(m_preview);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("command1"));
    auto* cancel = new QPushButton(QStringLiteral("&Annulla"), this);
    cancel->setObjectName(QStringLiteral("Command2"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    // The tab order starts from the dates, although they stand below the radio buttons, and each
    // control is chained to the one before it. A new control has to be put in this list at its
    // place.
    QWidget* previous = m_from;
    for (QWidget* next : {static_cast<QWidget*>(m_to), static_cast<QWidget*>(m_customers),
                          static_cast<QWidget*>(m_suppliers), static_cast<QWidget*>(m_general),
                          static_cast<QWidget*>(m_single), static_cast<QWidget*>(m_all),
                          static_cast<QWidget*>(m_unpaid), static_cast<QWidget*>(m_paid),
                          static_cast<QWidget*>(m_account), static_cast<QWidget*>(m_preview),
                          static_cast<QWidget*>(ok), static_cast<QWidget*>(cancel)}) {
        QWidget::setTabOrder(previous, next);
        previous = next;
    }

    // A name typed for a supplier means nothing among the customers, so changing side clears it
    // along with renaming the option.
    connect(m_customers, &QRadioButton::clicked, this, [this] {
        m_single->setText(QStringLiteral("Singolo cliente"));
        m_account->clear();
    });
    connect(m_suppliers, &QRadioButton::clicked, this, [this] {
        m_single->setText(QStringLiteral("Singolo fornitore"));
        m_account->clear();
    });
    connect(m_general, &QRadioButton::clicked, this, [this] {
        m_unpaid->setEnabled(true);
        m_paid->setEnabled(true);
        m_account->clear();
    });
    // A statement takes no payment filter: it shows paid and open due dates together. The other
    // two choices are therefore disabled and "Tutte" is checked, which unchecks them through their
    // group. Going back to "Generale" enables them again.
    connect(m_single, &QRadioButton::clicked, this, [this] {
        m_unpaid->setEnabled(false);
        m_paid->setEnabled(false);
        m_all->setChecked(true);
    });
    connect(ok, &QPushButton::clicked, this, &STSCAD::conferma);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    // Leaving the starting date untouched means today. A date that fails the check gets the focus
    // back through a queued call, since the focus change in progress has to finish first.
    OnFieldLeft(m_from, [this] {
        const QString text = m_from->value();
        if (DateField::IsUntouched(text)) m_from->setValue(Today);
        if (!CheckDate(m_from->value())) QTimer::singleShot(0, m_from, [f = m_from] { f->setFocus(); });
    });
    m_from->installEventFilter(this);
    m_to->installEventFilter(this);

    m_customers->setChecked(true);
    m_general->setChecked(true);
    m_all->setChecked(true);
    m_from->setFocus();
    resize(560, 320);
}

bool STSCAD::supplier() const { return m_suppliers->isChecked(); }

// Entering a date field resets it to the empty mask, so a date is typed afresh each time.
// Returning to the application or closing a popup menu also brings a focus-in event, and those two
// reasons are left out so that the typed date survives them. The event is still passed on to the
// field.
bool STSCAD::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == m_from || watched == m_to) && event->type() == QEvent::FocusIn) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            auto* field = static_cast<DateField*>(watched);
            field->setValue(DateMask);
            // Queued because the filter runs before the field handles the event, and that handling
            // may move the cursor or select the text.
            QTimer::singleShot(0, field, [field] { field->setCursorPosition(0); });
        }
    }
    return WorkWindow::eventFilter(watched, event);
}

// Checks in order, stopping at the first failure: the date range through CheckDateRange, then that
// the end is not before the start. Nothing is read or printed until both pass.
void STSCAD::conferma()
{
    // The initial date as its own check leaves it: never a print from a
    // half-typed date.
    const QString from = m_from->value();
    if (DateField::IsUntouched(from)) m_from->setValue(Today);
    if (!CheckDateRange(m_from, m_to)) return;
    DueDatePrintFrame frame;
    frame.startKey = ExpandTwoDigitYear(m_from->value());
    frame.endKey = ExpandTwoDigitYear(m_to->value());
    // Keys in yyyymmdd form compare as text in date order: 20240110 comes before 20240310. Equal
    // keys pass, so a single day is a valid range.
    if (frame.endKey < frame.startKey) {
        AccountsBeep();
        ShowMessage(QStringLiteral("La data finale è minore della data iniziale"), MsgWarning, QStringLiteral("Errore"));
        m_to->setFocus();
        return;
    }
    frame.printDate = Today;
    frame.companyName = QString::fromStdString(ReadBufferDataz.Name);
    frame.rowsPerPage = EffectivePrintRowsPerPage();
    const bool preview = m_preview->isChecked();

    // The statement is decided first and leaves out the payment choice. What follows handles the
    // general lists, where "Tutte" is the fallback branch.
    if (m_single->isChecked()) {
        if (supplier())
            PrintSupplierStatement(frame, preview);
        else
            PrintCustomerStatement(frame, preview);
        return;
    }
    if (supplier()) {
        if (m_unpaid->isChecked())
            PrintSupplierUnpaidDueDates(frame, preview);
        else if (m_paid->isChecked())
            PrintSupplierPaidDueDates(frame, preview);
        else
            PrintSupplierDueDates(frame, preview);
    } else {
        if (m_unpaid->isChecked())
            PrintCustomerUnpaidDueDates(frame, preview);
        else if (m_paid->isChecked())
            PrintCustomerPaidDueDates(frame, preview);
        else
            PrintCustomerDueDates(frame, preview);
    }
}

// This and the routines after it only fix the side and the filter; the work is shared in printList
// and printStatement.
void STSCAD::PrintCustomerDueDates(const DueDatePrintFrame& frame, bool preview)
{
    printList(false, DueDateListFilter::All, frame, preview);
}

void STSCAD::PrintCustomerUnpaidDueDates(const DueDatePrintFrame& frame, bool preview)
{
    printList(false, DueDateListFilter::Unpaid, frame, preview);
}

void STSCAD::PrintCustomerPaidDueDates(const DueDatePrintFrame& frame, bool preview)
{
    printList(false, DueDateListFilter::Paid, frame, preview);
}

void STSCAD::PrintSupplierDueDates(const DueDatePrintFrame& frame, bool preview)
{
    printList(true, DueDateListFilter::All, frame, preview);
}

void STSCAD::PrintSupplierUnpaidDueDates(const DueDatePrintFrame& frame, bool preview)
{
    printList(true, DueDateListFilter::Unpaid, frame, preview);
}

void STSCAD::PrintSupplierPaidDueDates(const DueDatePrintFrame& frame, bool preview)
{
    printList(true, DueDateListFilter::Paid, frame, preview);
}

void STSCAD::PrintCustomerStatement(const DueDatePrintFrame& frame, bool preview)
{
    printStatement(false, frame, preview);
}

void STSCAD::PrintSupplierStatement(const DueDatePrintFrame& frame, bool preview)
{
    printStatement(true, frame, preview);
}

// The read is bounded by the start key alone. The end key and the payment filter are applied while
// the steps are composed.
void STSCAD::printList(bool supplierSide, DueDateListFilter filter, const DueDatePrintFrame& frame, bool preview)
{
    const auto records = ReadDueDatesForPrint(supplierSide, frame.startKey);
    PrintDueDateSteps(DueDateListSteps(supplierSide, filter, records, frame), preview);
}

// Resolves the typed name to an account before reading due dates. An empty name returns without a
// message, while an unknown name, or one of the other side, is reported and gets the focus.
void STSCAD::printStatement(bool supplierSide, const DueDatePrintFrame& frame, bool preview)
{
    const QString name = m_account->text();
    if (name.isEmpty()) return;
    // Only an account of the chosen kind has a statement: a name that is
    // not one prints nothing rather than another account's lines.
    const std::optional<DueDateAccount> account = ReadDueDateAccount(name);
    if (!account || account->kind != (supplierSide ? QLatin1String("f") : QLatin1String("c"))) {
        AccountsBeep();
        ShowMessage(supplierSide ? QStringLiteral("Il fornitore indicato non è registrato")
                                 : QStringLiteral("Il cliente indicato non è registrato"),
                    MsgWarning, QStringLiteral("Errore"));
        m_account->setFocus();
        return;
    }
    const auto records = ReadDueDatesForPrint(supplierSide, frame.startKey);
    // The code selects the records and the name as typed goes into the heading. The records read
    // belong to all accounts, so the selection happens in DueDateStatementSteps.
    PrintDueDateSteps(DueDateStatementSteps(supplierSide, account->code, name, records, frame), preview);
}
