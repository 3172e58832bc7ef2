/*
 * Lists the open due dates from a typed date on, for one of three groups picked with option
 * buttons. Leaving the date field starts the reading: its handler completes and checks the date,
 * then fill() passes date and group to OpenDueDateViewLines and shows the lines that come back.
 * Picking a group only swaps the heading and empties list and date, so one group's lines do not
 * stay under another's heading until the date is left again.
 */
#include "duedates/DueDateViewWindow.h"

#include "accounts/AccountPanel.h"
#include "common/Dates.h"
#include "common/WindowKit.h"
#include "common/EditPopup.h"
#include "common/RunState.h"
#include "duedates/DueDateView.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFocusEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

VISSCA::VISSCA(QWidget* parent) : WorkWindow(parent)
{
    setClosesOnEscape(true);
    setPlacement(WindowTop::Fraction(8));
    setObjectName(QStringLiteral("VISSCA"));
    setWindowTitle(QStringLiteral("Scadenzario"));
    const QFont courier = ListFont();

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* group = new QButtonGroup(this);
    m_remittances = new QRadioButton(QStringLiteral("Clienti rimesse dirette"), this);
    m_remittances->setObjectName(QStringLiteral("Option1"));
    m_receipts = new QRadioButton(QStringLiteral("Clienti ricevute bancarie"), this);
    m_receipts->setObjectName(QStringLiteral("Option2"));
    m_suppliers = new QRadioButton(QStringLiteral("Fornitori"), this);
    m_suppliers->setObjectName(QStringLiteral("Option3"));
    for (QRadioButton* b : {m_remittances, m_receipts, m_suppliers}) {
        group->addButton(b);
        top->addWidget(b);
        connect(b, &QRadioButton::clicked, this, &VISSCA::groupChosen);
    }
    top->addStretch();
    auto* startLabel = new QLabel(QStringLiteral("Dalla scadenza:"), this);
    startLabel->setObjectName(QStringLiteral("Label1"));
    m_start = new DateField(this);
    m_start->setObjectName(QStringLiteral("Text1"));
    SetFieldPopup(m_start, kEditPopup);
    top->addWidget(startLabel);
    top->addWidget(m_start);
    layout->addLayout(top);

    m_header = new QLabel(
        QStringLiteral(" N. fatt.         Data fatt.   Cliente                             Importo  Scadenza  "), this);
    m_header->setObjectName(QStringLiteral("Label2"));
    m_header->setFont(courier);
    layout->addWidget(m_header);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("List1"));
    m_list->setFont(courier);
    layout->addWidget(m_list, 1);

    // setChecked() emits toggled but not clicked, so this preselection does not run groupChosen();
    // the heading set above already fits customers.
    m_remittances->setChecked(true);
    OnFieldLeft(m_start, [this] {
        const QString text = m_start->value();
        if (DateField::IsUntouched(text)) m_start->setValue(Today);
        // The zero timer returns the focus once the current focus change is over; set at once, it
        // could be lost to the control being entered.
        if (!CheckDate(m_start->value())) QTimer::singleShot(0, m_start, [f = m_start] { f->setFocus(); });
        fill();
    });
    // Enter in the date does what Tab does: on to the next control, which
    // fills the list as the date is left.
    OnFieldKey(m_start, [this](QKeyEvent* e) {
        // Enter on the numeric keypad carries KeypadModifier, so that bit is masked out;
        // Ctrl+Enter or Shift+Enter still leaves a bit set and is not handled here.
        if ((e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter) || (e->modifiers() & ~Qt::KeypadModifier))
            return false;
        focusNextChild();
        return true;
    });
    m_start->installEventFilter(this);
    resize(760, 460);
}

bool VISSCA::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_start && event->type() == QEvent::FocusIn) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Coming back from another window or from the edit menu is not a new entry: the date typed
        // so far stays.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            m_start->setValue(DateMask);
            // Delayed because the filter runs before the field's own focus handling, which can
            // still move the cursor or select the text.
            QTimer::singleShot(0, m_start, [f = m_start] { f->setCursorPosition(0); });
        }
    }
    return WorkWindow::eventFilter(watched, event);
}

void VISSCA::groupChosen()
{
    m_header->setText(m_suppliers->isChecked()
                          ? QStringLiteral("N. fatt.         Data fatt. Fornitore                           Importo  Scadenza  ")
                          : QStringLiteral("N. fatt.         Data fatt. Cliente                             Importo  Scadenza  "));
    m_list->clear();
    m_start->setValue(QString());
}

void VISSCA::fill()
{
    m_list->clear();
    // Remittances are the fallback when neither of the other two buttons is checked.
    const DueDateGroup group = m_suppliers->isChecked()  ? DueDateGroup::Suppliers
                               : m_receipts->isChecked() ? DueDateGroup::CustomerReceipts
                                                         : DueDateGroup::CustomerRemittances;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_list->addItems(OpenDueDateViewLines(group, m_start->value()));
    QApplication::restoreOverrideCursor();
}
