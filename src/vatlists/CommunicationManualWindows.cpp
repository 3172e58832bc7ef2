/*
 * Lets the operator type invoices and credit notes by hand and appends them to the lists of an
 * ELENCO window. One class serves four lists: customers() and notes() decide which fields are
 * built, which check runs and which row is made. Leaving the name field runs nameCheck(), which
 * looks the account up and keeps its code and numbers in m_holders; insert() then reads the fields
 * into an entry, has it checked and appends the row built from the entry and m_holders. The window
 * stays open after an insertion, ready for the next document.
 */
#include "vatlists/CommunicationManualWindows.h"

#include "accounts/SearchLists.h"
#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "common/Dates.h"
#include "common/EditPopup.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/WindowKit.h"
#include "common/WindowSupport.h"
#include "vatlists/CommunicationWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScopedValueRollback>
#include <QVBoxLayout>

// Returns an AmountField as a plain QLineEdit; WholeEuros() casts it back to read the amount. The
// parent owns the field, and the field owns its validator.
QLineEdit* NewWholeEuroField(QWidget* parent, const char* name)
{
    auto* field = new AmountField(parent);
    field->setObjectName(QLatin1String(name));
    field->setDecimals(0);
    // Nine digits at most, "." between the thousands, nothing else.
    field->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^(?=(?:[^0-9]*[0-9]){0,9}[^0-9]*$)[0-9.]*$")), field));
    field->setWholeDigits(9);
    field->setMaxLength(11);
    field->setAlignment(Qt::AlignRight);
    return field;
}

std::int64_t WholeEuros(const QLineEdit* field)
{
    if (const auto* amount = qobject_cast<const AmountField*>(field)) {
        // The raw amount counts ten-thousandths, so 1.234 euros are 12340000 raw and give 1234;
        // any fraction is cut off. A negative amount becomes 0, because the entries carry amounts
        // without sign.
        const std::int64_t euros = amount->amount().raw() / 10000;
        return euros < 0 ? 0 : euros;
    }
    // For a field that is not an AmountField the points are dropped before converting: "1.234"
    // gives 1234, and an empty text gives 0.
    QString digits = field->text();
    digits.remove(QLatin1Char('.'));
    return digits.toLongLong();
}

namespace manual_communication_window {
namespace {

QString Caption(ManualCommunicationList list)
{
    switch (list) {
    case ManualCommunicationList::IssuedInvoices: return QStringLiteral("Inserimento manuale nell'elenco fatture emesse");
    case ManualCommunicationList::ReceivedInvoices:
        return QStringLiteral("Inserimento manuale nell'elenco fatture ricevute");
    case ManualCommunicationList::IssuedNotes:
        return QStringLiteral("Inserimento manuale nell'elenco note variazione emesse");
    case ManualCommunicationList::ReceivedNotes:
        return QStringLiteral("Inserimento manuale nell'elenco note variazione ricevute");
    }
    return {};
}

// Used as the object name of the window, so each text must stay equal to the name of the derived
// class that opens that list.
const char* ClassName(ManualCommunicationList list)
{
    switch (list) {
    case ManualCommunicationList::IssuedInvoices: return "ELENCO2";
    case ManualCommunicationList::ReceivedInvoices: return "ELENCO3";
    case ManualCommunicationList::IssuedNotes: return "ELENCO2CC";
    case ManualCommunicationList::ReceivedNotes: return "ELENCO3CA";
    }
    return "";
}

// These two wrap the date routines in the signature of CommunicationDateCheck, so insert() can
// hand them to the checks.
bool AnyYearDate(const QString& date) { return CheckDate(date); }
bool WorkingYearDate(const QString& date) { return CheckDateInYear(date); }

}  // namespace
}  // namespace manual_communication_window

using namespace manual_communication_window;

// The window deletes itself on close, so it must be created with new and not be used after
// closing. `target` is only pointed to and must outlive the window; insert() accepts a null one.
// Fields that a list does not use are not created, which is why insert() tests their pointers.
CommunicationManualWindow::CommunicationManualWindow(ManualCommunicationList list, ELENCO* target, QWidget* parent)
    : WorkWindow(parent), m_list(list), m_target(target)
{
    setObjectName(QLatin1String(ClassName(list)));
    setWindowTitle(Caption(list));
    setWindowFlag(Qt::Window, true);
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setClosesOnEscape(true);

    auto* grid = new QGridLayout;
    int row = 0;
    // Puts a label and its field on the next grid row. `row` is captured by reference, so the
    // order of the calls is the order on screen.
    auto add = [&](const QString& label, QWidget* field) {
        auto* l = new QLabel(label, this);
        l->setBuddy(field);
        grid->addWidget(l, row, 0);
        grid->addWidget(field, row, 1);
        ++row;
    };

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("Text1"));
    m_name->setMaxLength(30);
    m_name->setMinimumWidth(280);
    SetFieldPopup(m_name, kEditPopup);
    const QString kind = customers() ? QStringLiteral("c") : QStringLiteral("f");
    // The same letters are compared with AccountKind in nameCheck(), so the search and the check
    // agree on customers and suppliers. `kind` is captured by value because the function outlives
    // this constructor.
    AttachAccountNameSearch(m_name, [kind] { return kind; }, SearchHint::F5);
    // eventFilter() learns from this when the name is left; without it nameCheck() would run only
    // from insert().
    m_name->installEventFilter(this);
    const bool received = list == ManualCommunicationList::ReceivedInvoices || list == ManualCommunicationList::ReceivedNotes;
    add(customers() ? (notes() ? QStringLiteral("Cliente:") : QStringLiteral("Cliente"))
                    : (notes() ? QStringLiteral("Fornitore:") : QStringLiteral("Fornitore")),
        m_name);

    m_date = new DateField(this);
    m_date->setObjectName(QStringLiteral("text3"));
    m_date->installEventFilter(this);
    add(received ? QStringLiteral("Data:") : QStringLiteral("Data reg.:"), m_date);

    // Only the issued documents have a number; the received rows are built without one.
    if (customers()) {
        m_number = new QLineEdit(this);
        m_number->setObjectName(notes() ? QStringLiteral("Text2") : QStringLiteral("text2"));
        m_number->setMaxLength(7);
        m_number->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[0-9]{0,7}$")),
                                                               m_number));
        SetFieldPopup(m_number, "");
        add(QStringLiteral("Numero fattura:"), m_number);
    }
    m_taxable = NewWholeEuroField(this, "text4");
    add(QStringLiteral("Imponibile:"), m_taxable);
    m_vat = NewWholeEuroField(this, "text5");
    add(QStringLiteral("Imposta"), m_vat);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);

    if (!notes()) {
        if (!customers()) {
            m_summary = new QCheckBox(QString::fromUtf8("Riepilogativo (il fornitore non è necessario)"), this);
            m_summary->setObjectName(QStringLiteral("Check9"));
            layout->addWidget(m_summary);
        }
        m_vatNotShown = new QCheckBox(QStringLiteral("Iva non esposta"), this);
        m_vatNotShown->setObjectName(QStringLiteral("Check2"));
        layout->addWidget(m_vatNotShown);
        if (!customers()) {
            m_reverse = new QCheckBox(QStringLiteral("Reverse charge"), this);
            m_reverse->setObjectName(QStringLiteral("Check4"));
            layout->addWidget(m_reverse);
        }
        m_self = new QCheckBox(QStringLiteral("Autofattura"), this);
        m_self->setObjectName(QStringLiteral("Check3"));
        layout->addWidget(m_self);
        if (customers()) {
            auto* rentalRow = new QHBoxLayout;
            m_rental = new QComboBox(this);
            m_rental->setObjectName(QStringLiteral("Combo1"));
            // The blank first item means no rental, and it is the one selected at opening.
            m_rental->addItem(QString());
            for (const QString& k : kCommunicationVehicleKinds) m_rental->addItem(k);
            m_rental->setCurrentIndex(0);
            auto* l = new QLabel(QStringLiteral("Noleggio:"), this);
            l->setBuddy(m_rental);
            rentalRow->addWidget(l);
            rentalRow->addWidget(m_rental, 1);
            layout->addLayout(rentalRow);
        }
    }

    auto* insert = new QPushButton(QStringLiteral("&Inserisci"), this);
    insert->setObjectName(QStringLiteral("command1"));
    auto* cancel = new QPushButton(QStringLiteral("&Annulla"), this);
    cancel->setObjectName(QStringLiteral("command2"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(insert);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // Written with `this->` because the local button `insert` hides the method of the same name.
    connect(insert, &QPushButton::clicked, this, [this] { this->insert(); });
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    setCancelButton(cancel);

    if (notes()) {
        // Ticked at every opening; while ticked both amounts are negative.
        m_creditNote = new QCheckBox(QStringLiteral("Nota di credito:      "), this);
        m_creditNote->setObjectName(QStringLiteral("Check1"));
        m_creditNote->setLayoutDirection(Qt::RightToLeft);
        m_creditNote->setChecked(true);
        layout->addWidget(m_creditNote, 0, Qt::AlignLeft);
    }
    // Wide enough for the whole caption in its title bar.
    WidenToCaption(this);
}

bool CommunicationManualWindow::customers() const
{
    return m_list == ManualCommunicationList::IssuedInvoices || m_list == ManualCommunicationList::IssuedNotes;
}

bool CommunicationManualWindow::notes() const
{
    return m_list == ManualCommunicationList::IssuedNotes || m_list == ManualCommunicationList::ReceivedNotes;
}

void CommunicationManualWindow::firstShown()
{
    PlaceWindow(this, WindowTop::ScreenCentre());
    m_name->setFocus();
}

// Watches the name and the date without consuming anything: the event goes on to the base class,
// so the fields still handle their focus as usual.
bool CommunicationManualWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_date && event->type() == QEvent::FocusIn) {
        // The working year proposed at every entry into the field (not when
        // the window comes back to the front after a message).
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) m_date->setValue(DateMask);
    } else if (watched == m_name && event->type() == QEvent::FocusOut && !closing()) {
        // Opening a popup menu or switching to another window does not count as leaving the name.
        // Otherwise the check would run, and perhaps complain, while the operator is still at the
        // field.
        const auto* focus = static_cast<QFocusEvent*>(event);
        if (focus->reason() != Qt::PopupFocusReason && focus->reason() != Qt::ActiveWindowFocusReason)
            nameCheck();
    }
    return WorkWindow::eventFilter(watched, event);
}

// Fills m_holders from the account with the typed name, or sends the operator back to the field.
// An unknown name or one of the wrong kind only beeps and keeps the text for correction; an
// account without the needed numbers gives a message and clears the name.
void CommunicationManualWindow::nameCheck()
{
    if (closing() || !m_name || m_checkingName) return;
    // The messages and setFocus() below move the focus and can bring eventFilter() back here; the
    // flag stops that second run and is reset on every return.
    const QScopedValueRollback<bool> guard(m_checkingName, true);
    const QString name = m_name->text();
    if (name.isEmpty()) return;
    // Cleared before the search, so a failed check cannot leave the numbers of the previous
    // account behind. An empty name returns earlier and leaves the holders as they were;
    // ManualFrRow allows for that.
    m_holders = {};
    const ArchiveRead<AccountRecord> found = AccountByName(HandlePc, name);
    ArchiveStatus = found.status;
    const char* kind = customers() ? "c" : "f";
    if (!found.found() || found.record->AccountKind != kind) {
        Beep();
        m_name->setFocus();
        return;
    }
    const AccountRecord& a = *found.record;
    const QString vat = QString::fromStdString(a.VatNumber);
    const QString taxCode = QString::fromStdString(a.TaxCode);
    // A customer needs one of the two numbers, a supplier needs the VAT number even when a tax
    // code is there.
    if (customers() && vat.isEmpty() && taxCode.isEmpty()) {
        ShowMessage(QString::fromUtf8("Il nominativo inserito non ha la p.iva e il c.f. registrati"), MsgWarning, QString());
        m_name->clear();
        m_name->setFocus();
        return;
    }
    if (!customers() && vat.isEmpty()) {
        ShowMessage(QString::fromUtf8("Il nominativo inserito non ha la p.iva registrata"), MsgWarning, QString());
        m_name->clear();
        m_name->setFocus();
        return;
    }
    m_holders.accountCode = QString::fromStdString(found.key);
    m_holders.vatNumber = vat;
    if (customers()) m_holders.taxCode = taxCode;
    // Ticks the self-invoice box when the account has the company's own VAT number and unticks it
    // otherwise, so a choice made by hand before the name check is overwritten. Credit notes have
    // no such box.
    if (m_self) m_self->setChecked(vat == QString::fromStdString(ReadBufferDataz.VatNumber));
}

// Reads the fields, checks them and appends one row. On a refusal the fields are not cleared, so
// the operator can correct the entry and try again.
void CommunicationManualWindow::insert()
{
    // A name typed and not left yet is checked first, as leaving it would.
    if (m_name->hasFocus() && !m_name->text().isEmpty()) {
        nameCheck();
        if (!m_name->hasFocus() && m_name->text().isEmpty()) return;
    }
    const CommunicationDateCheck anyYear = AnyYearDate;
    const CommunicationDateCheck inYear = WorkingYearDate;
    ManualEntryCheck check = ManualEntryCheck::Ok;
    if (notes()) {
        ManualCreditNoteEntry e;
        e.name = m_name->text();
        e.date = m_date->value();
        if (m_number) e.number = m_number->text();
        e.taxable = WholeEuros(m_taxable);
        e.vat = WholeEuros(m_vat);
        e.creditNote = m_creditNote->isChecked();
        // Issued documents accept a date of any year the date routine takes, received ones only a
        // date of the working year.
        check = customers() ? CheckManualIssuedNote(e, anyYear) : CheckManualReceivedNote(e, inYear);
        if (check == ManualEntryCheck::Ok && m_target) {
            if (customers()) m_target->appendNeRow(ManualNeRow(e, m_holders));
            else m_target->appendNrRow(ManualNrRow(e, m_holders));
        }
    } else {
        ManualInvoiceEntry e;
        e.name = m_name->text();
        e.date = m_date->value();
        if (m_number) e.number = m_number->text();
        e.taxable = WholeEuros(m_taxable);
        e.vat = WholeEuros(m_vat);
        e.vatNotShown = m_vatNotShown->isChecked();
        e.selfInvoice = m_self->isChecked();
        // Reverse charge and summary exist only for suppliers; where the box was not built the
        // flag stays false.
        e.reverseCharge = m_reverse && m_reverse->isChecked();
        e.summary = m_summary && m_summary->isChecked();
        if (m_rental) e.rental = m_rental->currentText();
        check = customers() ? CheckManualIssuedInvoice(e, anyYear) : CheckManualReceivedInvoice(e, inYear);
        if (check == ManualEntryCheck::Ok && m_target) {
            if (customers()) m_target->appendFeRow(ManualFeRow(e, m_holders));
            else m_target->appendFrRow(ManualFrRow(e, m_holders));
        }
    }
    // The date routine has already told the operator what is wrong, so no second message follows.
    // If the focus was elsewhere, coming back to the field makes eventFilter() propose the working
    // year again.
    if (check == ManualEntryCheck::BadDate) {
        m_date->setFocus();
        return;
    }
    if (check != ManualEntryCheck::Ok) {
        ShowMessage(ManualEntryMessage(check), MsgWarning, QString());
        return;
    }
    // Only the typed texts are emptied for the next document. The tick boxes and the rental keep
    // their state, so a series of similar documents needs them set once, apart from the
    // self-invoice box that nameCheck() sets again.
    m_name->clear();
    if (m_number) m_number->clear();
    m_date->setValue(QString());
    m_taxable->clear();
    m_vat->clear();
    m_name->setFocus();
}

// The derived classes only fix the list and add no behaviour. This one has the number and the
// rental, but neither summary nor reverse charge.
ELENCO2::ELENCO2(ELENCO* target, QWidget* parent)
    : CommunicationManualWindow(ManualCommunicationList::IssuedInvoices, target, parent)
{
}
// Received invoices: no number and no rental, but the summary box that makes the supplier
// optional, and reverse charge.
ELENCO3::ELENCO3(ELENCO* target, QWidget* parent)
    : CommunicationManualWindow(ManualCommunicationList::ReceivedInvoices, target, parent)
{
}
// Issued credit notes: the number is there, and of the boxes only the one that gives the amounts
// their minus.
ELENCO2CC::ELENCO2CC(ELENCO* target, QWidget* parent)
    : CommunicationManualWindow(ManualCommunicationList::IssuedNotes, target, parent)
{
}
// Received credit notes, the shortest form: name, date, the two amounts and the credit-note box.
ELENCO3CA::ELENCO3CA(ELENCO* target, QWidget* parent)
    : CommunicationManualWindow(ManualCommunicationList::ReceivedNotes, target, parent)
{
}
