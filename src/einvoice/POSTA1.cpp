/*
 * Composes one message and hands it to the mail program once for each selected row. The choice
 * between customers and suppliers fills the list, whose row texts are also where the sending loop
 * finds the addresses. Subject, body and attachment are read from the fields at sending time, and
 * the mail program comes from the management parameters. The loop ends at the first message that
 * cannot be handed over.
 */
#include "einvoice/POSTA1.h"

#include "archive/Archives.h"
#include "common/Messages.h"
#include "common/WindowKit.h"
#include "common/WindowSupport.h"
#include "einvoice/MailHandOff.h"
#include "einvoice/POSTA1List.h"
#include "platform/OperatorWait.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

// Builds the two tabs, connects the signals and only then checks "Clienti", because that last step
// is what loads the list.
POSTA1::POSTA1(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("POSTA1"));
    setWindowTitle(QStringLiteral("Invio Email"));
    setPlacement(WindowTop::Fraction(8));
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("TabPro1"));
    layout->addWidget(m_tabs, 1);

    auto* text = new QWidget;
    auto* textLayout = new QVBoxLayout(text);
    auto* subjectLabel = new QLabel(QStringLiteral("Oggetto email"), text);
    m_subject = new QLineEdit(text);
    m_subject->setObjectName(QStringLiteral("text9"));
    subjectLabel->setBuddy(m_subject);
    auto* bodyLabel = new QLabel(QStringLiteral("Testo email"), text);
    m_body = new QTextEdit(text);
    m_body->setObjectName(QStringLiteral("TextBox1"));
    // The body is sent as plain text, so formatting is already dropped when text is pasted.
    m_body->setAcceptRichText(false);
    // Tab moves on to the next field instead of putting a tab character into the message.
    m_body->setTabChangesFocus(true);
    bodyLabel->setBuddy(m_body);
    auto* attachRow = new QHBoxLayout;
    m_attach = new QCheckBox(QStringLiteral("Allegato:"), text);
    m_attach->setObjectName(QStringLiteral("Check1"));
    m_attachment = new QLineEdit(text);
    m_attachment->setObjectName(QStringLiteral("text10"));
    auto* choose = new QPushButton(QStringLiteral("..."), text);
    choose->setObjectName(QStringLiteral("command6"));
    choose->setFixedWidth(36);
    attachRow->addWidget(m_attach);
    attachRow->addWidget(m_attachment, 1);
    attachRow->addWidget(choose);
    m_oneAtATime = new QCheckBox(QStringLiteral("Un'email alla volta"), text);
    m_oneAtATime->setObjectName(QStringLiteral("Check9"));
    textLayout->addWidget(subjectLabel);
    textLayout->addWidget(m_subject);
    textLayout->addWidget(bodyLabel);
    textLayout->addWidget(m_body, 1);
    textLayout->addLayout(attachRow);
    textLayout->addWidget(m_oneAtATime);
    // The note is worked out once, when the window is built, while SendMail reads the parameter
    // again for each message. Parameters changed with the window open therefore affect the sending
    // but not this label.
    auto* note = new QLabel(MailModeNote(ReadBufferParam.MailClient), text);
    note->setObjectName(QStringLiteral("LabelMailMode"));
    note->setWordWrap(true);
    note->setVisible(!note->text().isEmpty());
    textLayout->addWidget(note);
    m_tabs->addTab(text, QStringLiteral("Testo"));

    auto* names = new QWidget;
    auto* namesLayout = new QVBoxLayout(names);
    auto* kinds = new QHBoxLayout;
    m_customers = new QRadioButton(QStringLiteral("Clienti"), names);
    m_customers->setObjectName(QStringLiteral("Option1"));
    m_suppliers = new QRadioButton(QStringLiteral("Fornitori"), names);
    m_suppliers->setObjectName(QStringLiteral("Option2"));
    kinds->addWidget(m_customers);
    kinds->addWidget(m_suppliers);
    kinds->addStretch(1);
    auto* heading = new QLabel(QStringLiteral("  Nominativo                     Email"), names);
    heading->setObjectName(QStringLiteral("Label3"));
    // The titles are set apart with blanks, so the heading needs the same font as the list to
    // stand over the row texts.
    heading->setFont(ListFont());
    m_list = new QListWidget(names);
    m_list->setObjectName(QStringLiteral("List1"));
    m_list->setFont(ListFont());
    // Each click switches one row on or off and leaves the other rows as they are.
    m_list->setSelectionMode(QAbstractItemView::MultiSelection);
    auto* unselect = new QPushButton(QStringLiteral("Deseleziona tutto"), names);
    unselect->setObjectName(QStringLiteral("Command3"));
    namesLayout->addLayout(kinds);
    namesLayout->addWidget(heading);
    namesLayout->addWidget(m_list, 1);
    namesLayout->addWidget(unselect, 0, Qt::AlignLeft);
    m_tabs->addTab(names, QStringLiteral("Nominativi"));

    auto* buttons = new QHBoxLayout;
    auto* send = new QPushButton(QStringLiteral("Invia"), this);
    send->setObjectName(QStringLiteral("command1"));
    auto* cancel = new QPushButton(QStringLiteral("&Annulla"), this);
    cancel->setObjectName(QStringLiteral("Command2"));
    buttons->addStretch(1);
    buttons->addWidget(send);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    setCancelButton(cancel);

    // Changing the choice makes both buttons emit `toggled`, one with false and one with true.
    // Acting only on true loads the list once, for the newly chosen kind.
    connect(m_customers, &QRadioButton::toggled, this, [this](bool on) {
        if (on) ListAccountsWithMail(QStringLiteral("c"));
    });
    connect(m_suppliers, &QRadioButton::toggled, this, [this](bool on) {
        if (on) ListAccountsWithMail(QStringLiteral("f"));
    });
    connect(unselect, &QPushButton::clicked, this, &POSTA1::UnselectAll);
    connect(choose, &QPushButton::clicked, this, &POSTA1::ChooseAttachment);
    connect(send, &QPushButton::clicked, this, &POSTA1::SendToSelected);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    resize(640, 520);
    // Must stay after the connections: the button goes from unchecked to checked here, and the
    // signal this emits fills the list for the first time. Set earlier, the window would open with
    // an empty list.
    m_customers->setChecked(true);
}

// Clearing the list also drops the operator's selection, so going to the other kind and back
// starts again from the selection the rows come with.
void POSTA1::ListAccountsWithMail(const QString& kind)
{
    m_list->clear();
    // The leading `::` is needed because the method has the same name as the free function and
    // would hide it.
    for (const AccountMailRow& row : ::ListAccountsWithMail(kind)) {
        // Given the list as parent, the item is added to it at once and belongs to it. The
        // selection on the next line needs this, since an item outside a list cannot be selected.
        auto* item = new QListWidgetItem(row.text, m_list);
        item->setSelected(row.selected);
    }
    // Gives the keyboard a starting row; `NoUpdate` keeps this from changing which rows are
    // selected.
    if (m_list->count() > 0) m_list->setCurrentRow(0, QItemSelectionModel::NoUpdate);
}

void POSTA1::UnselectAll()
{
    for (int i = 0; i < m_list->count(); ++i) m_list->item(i)->setSelected(false);
}

void POSTA1::ChooseAttachment()
{
    NoteWaitingStep(QStringLiteral("file dialog"));
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Inserisci allegato"), QString(),
                                                      QStringLiteral("*.*"));
    // A cancelled dialog returns an empty name, so cancelling also empties the field.
    m_attachment->setText(file);
}

// Goes through the rows in list order and hands over a separate message for each, so no customer
// or supplier sees another's address.
void POSTA1::SendToSelected()
{
    WaitCursor wait;
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem* item = m_list->item(i);
        if (!item->isSelected()) continue;
        MailMessage m;
        m.recipient = MailRecipientOfRow(item->text());
        // A selected row without an address is passed over without a message, and the loop goes
        // on.
        if (m.recipient.isEmpty()) continue;
        m.subject = m_subject->text();
        m.body = m_body->toPlainText();
        m.attachment = m_attachment->text();
        if (!SendMail(m)) {
            Beep();
            ShowMessage(MailNotStartedMessage(ReadBufferParam.MailClient), 48, QString());
            // The remaining rows would go to the same mail program, so stopping spares the
            // operator the same warning for each of them. Messages already handed over are not
            // taken back.
            break;
        }
        // Shown after each message that was handed over, the last one included; rows passed over
        // do not cause it.
        if (m_oneAtATime->isChecked()) ShowMessage(QStringLiteral("Premere OK per continuare"), 64, QString());
    }
}
