/*
 * Lets the user pick invoices by month or by number range, then prints each ticked one to a PDF
 * and hands it to the mail program as an attachment with a common subject and text. The loaded
 * rows and the visible list are filled together, and each list item carries the index of its row,
 * so sending works from the stored row and not from the texts shown. Loading has to come before
 * sending, since an empty list sends nothing. A row that fails is reported and passed over, except
 * when the mail could not be started, which ends the run.
 */
#include "einvoice/INVIOFATT.h"
#include "common/DataFolderDoor.h"

#include "archive/Archives.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/WindowKit.h"
#include "common/WindowSupport.h"
#include "documents/DocumentViewText.h"
#include "einvoice/MailHandOff.h"
#include "print/ANTEP.h"
#include "print/DocumentPrintInputs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace inviofatt_window {
namespace {

// These two captions are also the button's state: ToggleAllTicks compares the button's text with
// them to decide what to do, so the constructor and the comparison must keep using the same
// constants.
const char* const kSelectAll = "Seleziona tutto";
const char* const kUnselectAll = "Deseleziona tutto";

// The column a row keeps its place in the window's rows under.
constexpr int kRowIndexRole = Qt::UserRole + 1;

// Builds an edit for a document number. The validator lets through digits only and the length
// stops at five, so the largest value is 99999 and toInt cannot overflow. The pattern also matches
// an empty text, which is why LoadList tests for emptiness itself. The validator is a child of the
// edit and is deleted with it.
QLineEdit* NumberField(QWidget* owner, const char* name)
{
    auto* f = new QLineEdit(owner);
    f->setObjectName(QLatin1String(name));
    f->setMaxLength(5);
    f->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), f));
    f->setFixedWidth(80);
    SetNumericField(f);
    return f;
}

}  // namespace
}  // namespace inviofatt_window

INVIOFATT::INVIOFATT(QWidget* parent) : WorkWindow(parent)
{
    using namespace inviofatt_window;
    setObjectName(QStringLiteral("INVIOFATT"));
    setWindowTitle(QStringLiteral("Invio fatture per Email"));
    setPlacement(WindowTop::Fraction(8));
    auto* layout = new QVBoxLayout(this);

    auto* choice = new QGridLayout;
    m_byMonth = new QRadioButton(QStringLiteral("Tutte le fatture del mese di:"), this);
    m_byMonth->setObjectName(QStringLiteral("Option1"));
    m_month = new QComboBox(this);
    m_month->setObjectName(QStringLiteral("Combo50"));
    m_month->setEditable(true);
    m_month->setInsertPolicy(QComboBox::NoInsert);
    m_month->setMinimumContentsLength(10);
    m_month->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    for (int m = 1; m <= 12; ++m) m_month->addItem(MonthName(m));
    // Adding items to an empty combo box makes the first one current, so the choice is undone
    // here. With no month preselected, LoadList beeps until the user picks or types one.
    m_month->setCurrentIndex(-1);
    m_month->setEditText(QString());
    m_byNumber = new QRadioButton(QStringLiteral("Dal numero:"), this);
    m_byNumber->setObjectName(QStringLiteral("Option2"));
    m_from = NumberField(this, "text3x");
    m_to = NumberField(this, "text4x");
    auto* toLabel = new QLabel(QStringLiteral("al numero:"), this);
    toLabel->setObjectName(QStringLiteral("Label1"));
    toLabel->setBuddy(m_to);
    auto* load = new QPushButton(QStringLiteral("Carica dati"), this);
    load->setObjectName(QStringLiteral("Command1"));
    choice->addWidget(m_byMonth, 0, 0);
    choice->addWidget(m_month, 0, 1);
    choice->addWidget(m_byNumber, 1, 0);
    choice->addWidget(m_from, 1, 1, Qt::AlignLeft);
    choice->addWidget(toLabel, 1, 2);
    choice->addWidget(m_to, 1, 3);
    choice->addWidget(load, 0, 4, 2, 1);
    choice->setColumnStretch(5, 1);
    layout->addLayout(choice);
    // Radio buttons with the same parent exclude each other, so from here on one of the two stays
    // checked, and LoadList can take "not by month" to mean "by number".
    m_byMonth->setChecked(true);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("XPLV1"));
    m_list->setRootIsDecorated(false);
    m_list->setSortingEnabled(false);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setColumnCount(8);
    m_list->setHeaderLabels({QStringLiteral(" "), QStringLiteral("Numero"), QStringLiteral("Data"),
                             QStringLiteral("Ragione sociale"), QStringLiteral("Email"), QString(), QString(),
                             QString()});
    // One width for each of the six visible columns. The two after them, holding the kind and the
    // document key, are hidden.
    const int widths[] = {30, 70, 90, 300, 240, 100};
    for (int c = 0; c < 6; ++c) m_list->setColumnWidth(c, widths[c]);
    m_list->setColumnHidden(6, true);
    m_list->setColumnHidden(7, true);
    layout->addWidget(m_list, 1);

    auto* listButtons = new QHBoxLayout;
    m_toggle = new QPushButton(QString::fromLatin1(kUnselectAll), this);
    m_toggle->setObjectName(QStringLiteral("Command6"));
    m_oneAtATime = new QCheckBox(QStringLiteral("Un'email alla volta"), this);
    m_oneAtATime->setObjectName(QStringLiteral("Check9"));
    listButtons->addWidget(m_toggle);
    listButtons->addWidget(m_oneAtATime);
    listButtons->addStretch(1);
    layout->addLayout(listButtons);

    auto* subjectLabel = new QLabel(QStringLiteral("Oggetto email"), this);
    m_subject = new QLineEdit(this);
    m_subject->setObjectName(QStringLiteral("text9"));
    subjectLabel->setBuddy(m_subject);
    auto* bodyLabel = new QLabel(QStringLiteral("Testo email"), this);
    m_body = new QTextEdit(this);
    m_body->setObjectName(QStringLiteral("TextBox1"));
    // Plain text only, since SendRow takes the body with toPlainText and any formatting would be
    // lost.
    m_body->setAcceptRichText(false);
    m_body->setTabChangesFocus(true);
    m_body->setFixedHeight(110);
    bodyLabel->setBuddy(m_body);
    layout->addWidget(subjectLabel);
    layout->addWidget(m_subject);
    layout->addWidget(bodyLabel);
    layout->addWidget(m_body);
    m_modeNote = new QLabel(MailModeNote(ReadBufferParam.MailClient), this);
    m_modeNote->setObjectName(QStringLiteral("LabelMailMode"));
    m_modeNote->setWordWrap(true);
    // The note is worked out once, when the window is built, and takes no space when there is
    // nothing to say.
    m_modeNote->setVisible(!m_modeNote->text().isEmpty());
    layout->addWidget(m_modeNote);

    auto* buttons = new QHBoxLayout;
    auto* send = new QPushButton(QStringLiteral("Invia"), this);
    send->setObjectName(QStringLiteral("Command3"));
    auto* cancel = new QPushButton(QStringLiteral("Annulla"), this);
    cancel->setObjectName(QStringLiteral("command2"));
    buttons->addStretch(1);
    buttons->addWidget(send);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    setCancelButton(cancel);

    connect(load, &QPushButton::clicked, this, &INVIOFATT::LoadList);
    connect(m_toggle, &QPushButton::clicked, this, &INVIOFATT::ToggleAllTicks);
    connect(send, &QPushButton::clicked, this, &INVIOFATT::SendTicked);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    resize(900, 600);
}

void INVIOFATT::firstShown()
{
    m_month->setFocus(Qt::OtherFocusReason);
}

// Reads the filter, then replaces the rows and the list together. The checks on missing input
// return before anything is cleared, so a beep leaves the previous list and its ticks as they
// were.
void INVIOFATT::LoadList()
{
    using namespace inviofatt_window;
    InvoiceMailFilter filter;
    if (m_byMonth->isChecked()) {
        if (m_month->currentText().isEmpty()) {
            Beep();
            return;
        }
        // The match ignores case and wants the whole name. The third month sits at index 2 and
        // gives 3, while a text not found gives -1 and so month 0.
        const int index = m_month->findText(m_month->currentText(), Qt::MatchFixedString);
        filter.month = index + 1;  // a text that is no month lists nothing
    } else {
        if (m_from->text().trimmed().isEmpty() || m_to->text().trimmed().isEmpty()) {
            Beep();
            return;
        }
        filter.from = m_from->text().trimmed().toInt();
        filter.to = m_to->text().trimmed().toInt();
    }
    WaitCursor wait;
    // The old items hold indexes into the old rows, so they must go whenever m_rows is replaced.
    m_list->clear();
    m_rows = ListInvoicesForMail(filter);
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const InvoiceMailRow& r = m_rows[i];
        auto* item = new QTreeWidgetItem(m_list);
        item->setText(0, QStringLiteral(" "));
        item->setText(1, r.number);
        item->setText(2, r.date);
        item->setText(3, r.name);
        item->setText(4, r.email);
        item->setText(5, r.creditNote ? QStringLiteral("nota cred.") : QString());
        item->setText(6, r.kind);
        item->setText(7, r.documentKey);
        // SendTicked uses this index to get back to the full row in m_rows.
        item->setData(0, kRowIndexRole, int(i));
        item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
        item->setCheckState(0, r.ticked ? Qt::Checked : Qt::Unchecked);
    }
}

// Ticks or unticks every row according to the button's caption, then swaps the caption so that the
// next click does the opposite. With any other caption it changes nothing.
void INVIOFATT::ToggleAllTicks()
{
    using namespace inviofatt_window;
    Qt::CheckState state;
    QString next;
    if (m_toggle->text() == QLatin1String(kUnselectAll)) {
        state = Qt::Unchecked;
        next = QString::fromLatin1(kSelectAll);
    } else if (m_toggle->text() == QLatin1String(kSelectAll)) {
        state = Qt::Checked;
        next = QString::fromLatin1(kUnselectAll);
    } else {
        return;
    }
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) m_list->topLevelItem(i)->setCheckState(0, state);
    m_toggle->setText(next);
}

// Takes one row through its steps: document still stored, Temp folder ready, pages composed, PDF
// written, mail handed over. Each failure shows its own message and returns false, and only a mail
// that did not start also sets m_mailNotStarted, which SendTicked reads to stop the run.
bool INVIOFATT::SendRow(const InvoiceMailRow& row)
{
    const QString what = (row.creditNote ? QStringLiteral("La nota di credito n. ") : QStringLiteral("La fattura n. ")) +
                         row.number;
    // A document deleted since the list was built (from another workstation,
    // say) is skipped: the print would leave the previous row's pages behind.
    if (!FindStoredDocument(0, row.documentKey)) {
        Beep();
        ShowMessage(what + QStringLiteral(" non esiste più: l'email non viene preparata."), 48, QString());
        return false;
    }
    const QString fileName = InvoicePdfFileName(row);
    // The data folder's Temp made through the door: a link put under its
    // name is refused, no PDF written where it leads.
    if (QString refused; !MakeDoorFolder(TempFolder(), &refused)) {
        Beep();
        ShowMessage(refused + QStringLiteral(" L'email non viene preparata."), 48, QString());
        return false;
    }
    DocumentPrintRequest request;
    request.documentKey = row.documentKey;
    request.kind = row.kind;
    // This mode is shared state outside the window. It must stay on through both the composing and
    // the conversion, and is put back to 0 before any of the returns below, so that no failure
    // leaves it on.
    PdfMode = 1;
    const int composed = PrintDocumentCopies(request, 1);
    bool written = false;
    QString error;
    // Converts the pages that PrintDocumentCopies has just composed on the shared ANTEP instance,
    // so nothing else may print between the two calls. With no pages composed the conversion is
    // skipped.
    if (composed > 0) written = ANTEP::Instance()->VSPDF()->Convert(ANTEP::Surface(), fileName, &error);
    PdfMode = 0;
    if (composed == 0) {
        ShowMessage(what + QStringLiteral(" non è stata stampata: l'email non viene preparata."), 48, QString());
        return false;
    }
    if (!written) {
        ShowMessage(QStringLiteral("Impossibile scrivere il file ") + QDir::toNativeSeparators(fileName) +
                        QStringLiteral(": l'email non viene preparata.\n") + error,
                    48, QString());
        return false;
    }
    // Noted before the mail is tried, so the list also holds a PDF whose mail then failed to
    // start.
    m_written << fileName;
    MailMessage m;
    m.recipient = row.email;
    m.subject = m_subject->text();
    m.body = m_body->toPlainText();
    m.attachment = fileName;
    if (!SendMail(m)) {
        Beep();
        ShowMessage(MailNotStartedMessage(ReadBufferParam.MailClient), 48, QString());
        m_mailNotStarted = true;
        return false;
    }
    return true;
}

// Goes through the ticked rows in list order, one mail each. The subject and text are read again
// by SendRow for every row.
void INVIOFATT::SendTicked()
{
    using namespace inviofatt_window;
    // Both belong to a single run: a flag left over from an earlier one would end this run at its
    // first failed row, whatever the reason.
    m_written.clear();
    m_mailNotStarted = false;
    WaitCursor wait;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_list->topLevelItem(i);
        if (item->checkState(0) != Qt::Checked) continue;
        const int index = item->data(0, kRowIndexRole).toInt();
        // Guards the access to m_rows; an item whose index falls outside it is passed over without
        // a message.
        if (index < 0 || size_t(index) >= m_rows.size()) continue;
        if (!SendRow(m_rows[size_t(index)])) {
            if (m_mailNotStarted) break;  // the next ones would fail the same way
            continue;
        }
        // Reached only after a mail was handed over, since failed rows have already left through
        // continue or break. The box is checked at each row, and the message also follows the last
        // one.
        if (m_oneAtATime->isChecked()) ShowMessage(QStringLiteral("Premere OK per continuare"), 64, QString());
    }
}
