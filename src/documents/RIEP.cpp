/*
 * Issues one summary invoice for each ticked customer. The window opens with the customers still
 * to be invoiced, the VAT table, today's date and a proposed number; OK checks the fields and then
 * walks the ticked rows in list order. For each customer the notes are collected, their lines and
 * total checked, the invoice registered and its print requested. The number field and m_vat carry
 * state from one customer to the next, since each registration hands back the VAT table and is
 * followed by a new number proposal. The first customer that fails ends the run.
 */
#include "documents/RIEP.h"

#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "common/Dates.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"
#include "common/WindowKit.h"
#include "common/WindowSupport.h"
#include "documents/DocumentLineTools.h"
#include "documents/DocumentNumbering.h"
#include "documents/DocumentWindowQuestions.h"
#include "documents/SummaryInvoice.h"
#include "print/DocumentPrintInputs.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace riep_window {
namespace {

constexpr int kCollectAccountReadAt = 1601;

}  // namespace
}  // namespace riep_window

RIEP::RIEP(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("RIEP"));
    setWindowTitle(QStringLiteral("Fatturazione riepilogativa"));
    setPlacement(WindowTop::Fraction(8));
    auto* layout = new QVBoxLayout(this);

    auto* listCaption = new QLabel(QStringLiteral("Cliente"), this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("List1"));
    m_list->setFont(ListFont());
    listCaption->setBuddy(m_list);
    layout->addWidget(listCaption);
    layout->addWidget(m_list, 1);

    auto* fields = new QGridLayout;
    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("Text1"));
    m_number->setFont(ListFont());
    m_number->setMaxLength(6);
    // Accepts digits only, and the empty text too; zero and too large numbers are left to the OK
    // button to refuse.
    m_number->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_number));
    m_number->setFixedWidth(90);
    SetNumericField(m_number);
    m_date = new DateField(this);
    m_date->setObjectName(QStringLiteral("text2"));
    m_date->setFont(ListFont());
    m_date->setFixedWidth(120);
    m_discount = new QComboBox(this);
    m_discount->setObjectName(QStringLiteral("combo1"));
    m_discount->setFont(ListFont());
    // Index and percentage coincide, so index 0 chosen below means no cash discount.
    for (int i = 0; i <= 20; ++i) m_discount->addItem(QString::number(i));
    auto* numberCaption = new QLabel(QStringLiteral("Numero:"), this);
    numberCaption->setBuddy(m_number);
    auto* dateCaption = new QLabel(QStringLiteral("Data:"), this);
    dateCaption->setBuddy(m_date);
    auto* discountCaption = new QLabel(QStringLiteral("Sc. cassa"), this);
    discountCaption->setBuddy(m_discount);
    fields->addWidget(numberCaption, 0, 0);
    fields->addWidget(m_number, 0, 1);
    fields->addWidget(dateCaption, 0, 2);
    fields->addWidget(m_date, 0, 3);
    fields->addWidget(discountCaption, 0, 4);
    fields->addWidget(m_discount, 0, 5);
    fields->setColumnStretch(6, 1);
    layout->addLayout(fields);

    QPushButton* cancel = nullptr;
    layout->addLayout(NewOkCancelRow(this, m_ok, cancel));
    setCancelButton(cancel);
    connect(m_ok, &QPushButton::clicked, this, &RIEP::InvoiceSelectedCustomers);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    // A click on a customer replaces whatever stands in the number field with a fresh proposal.
    connect(m_list, &QListWidget::itemClicked, this, [this] { ProposeInvoiceNumber(); });
    m_number->installEventFilter(this);
    m_date->installEventFilter(this);
    resize(520, 420);

    QApplication::setOverrideCursor(Qt::WaitCursor);
    LoadUninvoicedCustomers();
    m_vat = LoadDocumentVatTable(1663);
    m_date->setValue(Today);
    m_discount->setCurrentIndex(0);
    QApplication::restoreOverrideCursor();
    ProposeInvoiceNumber();
    // InvoiceSelectedCustomers refuses to start without a current row, even when rows are ticked,
    // so one is set from the start.
    if (m_list->count() > 0) m_list->setCurrentRow(0);
    m_list->setFocus();
}

void RIEP::firstShown()
{
    m_list->setFocus(Qt::OtherFocusReason);
    if (m_list->count() > 0 && !m_list->currentItem()) m_list->setCurrentRow(0);
}

// Rebuilds the list from nothing, so all ticks are lost. Creating an item with the list as its
// parent both appends it and gives the list ownership.
void RIEP::LoadUninvoicedCustomers()
{
    m_list->clear();
    for (const QString& name : UninvoicedCustomerNames()) {
        auto* item = new QListWidgetItem(name, m_list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

// With no proposal the field is left empty, which InvoiceSelectedCustomers reads as 0 and refuses.
void RIEP::ProposeInvoiceNumber()
{
    const std::optional<std::int32_t> proposed = ProposeDocumentNumber(6, 1688);
    m_number->setText(proposed ? QString::number(*proposed) : QString());
}

// Only a number from 1 to kMaxDocumentNumber is looked up. Others return true without a lookup: an
// empty field converts to 0 and passes here, then is stopped by the OK button.
bool RIEP::CheckInvoiceNumberFree()
{
    const qlonglong number = m_number->text().trimmed().toLongLong();
    if (number >= 1 && number <= kMaxDocumentNumber && DocumentNumberTaken(6, static_cast<std::int32_t>(number))) {
        Beep();
        m_number->setFocus(Qt::OtherFocusReason);
        return false;
    }
    return true;
}

// An empty date is filled with today's before the check. The year check works on a local copy that
// is not written back to the field.
bool RIEP::CheckInvoiceDate()
{
    if (m_date->isEmpty()) m_date->setValue(Today);
    QString date = m_date->value();
    if (!CheckDateInYear(date)) {
        m_date->setFocus(Qt::OtherFocusReason);
        return false;
    }
    return true;
}

bool RIEP::eventFilter(QObject* watched, QEvent* event)
{
    // Nothing is checked while the window is closing, so leaving a field then neither beeps nor
    // pulls the focus back.
    if (!closing() && (watched == m_number || watched == m_date)) {
        const bool focusIn = IsFocusEnteredByMove(event);
        const bool focusOut = IsFocusLeftByMove(event);
        if (focusIn || focusOut) {
            // Entering the field overwrites an earlier typed number with a new proposal; a number
            // typed afterwards stays and is checked on leaving.
            if (watched == m_number && focusIn) ProposeInvoiceNumber();
            if (watched == m_number && focusOut) CheckInvoiceNumberFree();
            if (watched == m_date && focusOut) CheckInvoiceDate();
        }
    }
    return WorkWindow::eventFilter(watched, event);
}

// Repeats the field checks itself, because the checks made on leaving a field do not block the OK
// button. An empty date is refused here, not filled in.
void RIEP::InvoiceSelectedCustomers()
{
    if (!m_list->currentItem() || m_list->currentItem()->text().isEmpty()) {
        Beep();
        return;
    }
    const qlonglong number = m_number->text().trimmed().toLongLong();
    if (number == 0) {
        Beep();
        return;
    }
    if (m_date->isEmpty()) {
        Beep();
        return;
    }
    if (number > kMaxDocumentNumber) {
        Beep();
        m_number->setFocus(Qt::OtherFocusReason);
        return;
    }
    QString date = m_date->value();
    if (!CheckDateInYear(date)) {
        m_date->setFocus(Qt::OtherFocusReason);
        return;
    }
    const int count = m_list->count();
    for (int i = 0; i < count; ++i) {
        QListWidgetItem* item = m_list->item(i);
        // The ticks decide who is invoiced; the current row checked above only has to exist.
        if (!item || item->checkState() != Qt::Checked) continue;
        // A failure stops the run. Customers invoiced before it stay registered, and the list
        // keeps its rows and ticks because the reload below is skipped.
        if (!InvoiceCustomer(item->text())) return;
    }
    // Reloaded only after the loop, which walks the rows by index and needs the list unchanged
    // meanwhile.
    LoadUninvoicedCustomers();
    m_number->clear();
    m_list->setFocus(Qt::OtherFocusReason);
    if (m_list->count() > 0) m_list->setCurrentRow(0);
}

// Returns true only when the invoice was written and its print requested. The number, date and
// discount are read from the fields on each call, so a new proposal reaches the next customer.
bool RIEP::InvoiceCustomer(const QString& name)
{
    WaitCursor wait;
    const QString dateText = m_date->value();
    const QString dateKey = ConvertDateToKey(dateText);
    const int discount = static_cast<int>(Val(m_discount->currentText()));

    const ArchiveRead<AccountRecord> account = AccountByName(HandlePc, name);
    ArchiveStatus = account.status;
    // Reporting does not end the method: an account that is not found goes on with an empty note
    // list through the same checks.
    ReportArchiveError(ArchiveOp::Read, AccountRecord::kArchiveNumber, riep_window::kCollectAccountReadAt);
    const std::vector<SummaryInvoiceNote> notes =
        account.found() ? CollectCustomerNotes(QString::fromStdString(account.key), dateKey)
                        : std::vector<SummaryInvoiceNote>{};
    const SummaryInvoiceLines lines = SummaryInvoiceLinesOf(notes);
    if (lines.tooManyLines) {
        // The wait pointer is released before each message shown here, so the operator answers
        // with the normal one.
        wait.release();
        Beep();
        ShowMessage(QString::fromUtf8(kSummaryInvoiceTooManyLines), MsgWarning, QStringLiteral("Errore"));
        return false;
    }
    // The lines' codes as the VAT table holds them now, kept by code.
    {
        std::vector<std::string> codes;
        // A text line contributes an empty code, which keeps one entry per line.
        for (const DocumentLine& l : lines.lines) codes.push_back(l.IsTextLine() ? std::string() : l.VatCode);
        TakeVatCodesFromTable(m_vat, codes);
    }
    // These totals serve only the zero test below; they are not passed to the registration.
    const DocumentTotals totals = ComputeSummaryTotals(lines.lines, m_vat, discount);
    if (totals.DocumentTotal == 0) {
        wait.release();
        Beep();
        ShowMessage(QString::fromUtf8(kSummaryInvoiceZeroTotal), MsgWarning, QString());
        return false;
    }

    SummaryInvoiceRequest request;
    request.customerName = name;
    request.number = static_cast<int>(m_number->text().trimmed().toLongLong());
    request.dateText = dateText;
    request.cashDiscountPercent = discount;
    request.vat = m_vat;
    // The registration receives the note ids, not the lines worked out above.
    for (const SummaryInvoiceNote& note : notes) request.noteIds.push_back(note.id);
    const SummaryInvoiceResult result = RegisterSummaryInvoice(request, &AskNextFreeSummaryInvoiceNumber);
    // Taken back before the outcome is looked at, so the window holds the returned table even when
    // nothing was written.
    m_vat = result.vat;
    // A declined number question ends the run without a beep or message.
    if (result.declined) return false;
    if (result.refusal) {
        wait.release();
        Beep();
        if (!result.refusal->text.isEmpty())
            ShowMessage(result.refusal->text, MsgWarning, result.refusal->title);
        if (result.refusal->focus == DocumentRefusal::Focus::Date) m_date->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (!result.written) return false;  // reported by the registration
    // The invoice is already written at this point, so the notice only informs and printing goes
    // ahead.
    if (!result.settledNotice.isEmpty()) {
        wait.release();
        ShowMessage(result.settledNotice, MsgWarning, QStringLiteral("Attenzione"));
    }

    DocumentPrintRequest print;
    print.documentKey = result.documentKey;
    print.kind = QStringLiteral("fv");
    // The print request gets empty transport values, as this window has no fields for them.
    print.transport = TransportValues{};
    PrintDocumentCopies(print, 1);
    // Must follow the registration: the next ticked customer takes its number from this field.
    ProposeInvoiceNumber();
    return true;
}
