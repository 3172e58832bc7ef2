/*
 * These dialogs ask for the chosen company's password and let the operator change it. A prompt
 * compares each entry with the stored password, read afresh at every OK; it closes on a match and
 * counts the misses, and both a run of misses and a plain dismissal lead to EndProgramAtOnce. The
 * change dialog works in two stages: when the focus leaves the current password, that entry is
 * checked and the new fields are opened, then OK compares the two new entries and hands over to
 * StoreCompanyPassword. Focus corrections made during the first stage are deferred until the
 * running focus change is over.
 */
#include "common/VbFunctions.h"
#include "common/WindowKit.h"
#include "shell/PasswordWindows.h"

#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "common/EditPopup.h"
#include "common/EntryWidgets.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/WindowSupport.h"
#include "shell/MainWindow.h"
#include "shell/Startup.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The length limit equals the number of characters ScramblePassword keeps, so the operator cannot
// type a longer password whose end would be dropped unnoticed when it is stored.
QLineEdit* PasswordField(QWidget* parent, const char* name)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QLatin1String(name));
    field->setMaxLength(kPasswordLength);
    field->setEchoMode(QLineEdit::Password);
    field->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    field->setFont(ListFont());
    SetFieldPopup(field, kEditPopup);
    return field;
}

// Puts the focus back on a field once the current focus change is over.
void RefocusLater(QLineEdit* field)
{
    // A focus set while another focus change is still running would be undone by it, so a zero
    // timer waits for the event loop. By then the window may have closed or the field may be gone,
    // hence the guarded pointer and the checks for visible and enabled.
    QPointer<QLineEdit> guard(field);
    QTimer::singleShot(0, field, [guard] {
        if (guard && guard->isVisible() && guard->isEnabled())
            guard->setFocus(Qt::OtherFocusReason);
    });
}

}  // namespace

// --- PASS, PASS2 --------------------------------------------------------------------

PasswordPrompt::PasswordPrompt(const QString& windowName, QWidget* parent) : QDialog(parent)
{
    setObjectName(windowName);
    setWindowTitle(QStringLiteral("Password"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    m_text1 = PasswordField(this, "text1");
    layout->addWidget(m_text1);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("command1"));
    ok->setDefault(true);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    connect(ok, &QPushButton::clicked, this, &PasswordPrompt::Confirm);
    resize(260, 100);
    m_text1->setFocus();
}

void PasswordPrompt::showEvent(QShowEvent* event)
{
    FirstShow(this, m_shownOnce);
    QDialog::showEvent(event);
}

// The stored password is read at each press rather than kept, so the comparison follows
// ReadBufferDataz. With nothing stored only a truly empty entry passes: a single blank is refused
// too, since the text is not trimmed here.
void PasswordPrompt::Confirm()
{
    if (m_ending)
        return;
    const QString stored = StoredCompanyPassword();
    const QString typed = m_text1->text();
    if (stored.isEmpty()) {
        if (!typed.isEmpty()) {
            // Nothing to compare with: refused, not counted.
            Beep();
            m_text1->setFocus();
            return;
        }
        // Set before accept(), because reject() takes an unset flag to mean that the window is
        // being left without the password.
        m_accepted = true;
        accept();
        return;
    }
    if (PasswordMatches(typed, stored)) {
        m_accepted = true;
        accept();
        return;
    }
    Beep();
    m_text1->clear();
    ++m_wrong;
    // Misses one to five clear the field and let the operator try again; the sixth makes m_wrong 6
    // and ends the program.
    if (m_wrong > 5) {
        // Set before the call, so that an OK or a close arriving while EndProgramAtOnce runs does
        // not start the ending a second time.
        m_ending = true;
        EndProgramAtOnce();
        QDialog::reject();
        return;
    }
    m_text1->setFocus();
}

// Esc and the window's close button both arrive here through QDialog, so this one override covers
// them. The base reject() still runs afterwards, which closes the window if EndProgramAtOnce
// returns.
void PasswordPrompt::reject()
{
    if (!m_accepted && !m_ending) {
        m_ending = true;
        EndProgramAtOnce();
    }
    QDialog::reject();
}

// --- PASSW ----------------------------------------------------------------------------

PASSW::PASSW(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PASSW"));
    setWindowTitle(QStringLiteral("Cambio password"));
    setModal(true);
    auto* grid = new QGridLayout(this);
    auto* label1 = new QLabel(QStringLiteral("Password attuale"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    m_label2 = new QLabel(QStringLiteral("Nuova password"), this);
    m_label2->setObjectName(QStringLiteral("Label2"));
    m_label3 = new QLabel(QStringLiteral("Conferma password"), this);
    m_label3->setObjectName(QStringLiteral("Label3"));
    m_text1 = PasswordField(this, "text1");
    m_text2 = PasswordField(this, "text2");
    m_text3 = PasswordField(this, "text3");
    grid->addWidget(label1, 0, 0);
    grid->addWidget(m_text1, 0, 1);
    grid->addWidget(m_label2, 1, 0);
    grid->addWidget(m_text2, 1, 1);
    grid->addWidget(m_label3, 2, 0);
    grid->addWidget(m_text3, 2, 1);

    auto* buttons = new QHBoxLayout;
    auto* tiny = new QPushButton(this);
    tiny->setObjectName(QStringLiteral("Command3"));
    tiny->setFixedSize(TwipsToPixels(105), TwipsToPixels(240));
    // No button here is an automatic default, so Enter in a password field presses none of them,
    // neither OK nor Annulla.
    tiny->setAutoDefault(false);
    buttons->addWidget(tiny);
    buttons->addStretch();
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("command1"));
    m_ok->setAutoDefault(false);
    auto* cancel = new QPushButton(QStringLiteral("&Annulla"), this);
    cancel->setObjectName(QStringLiteral("Command2"));
    cancel->setAutoDefault(false);
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 3, 0, 1, 2);

    setTabOrder(m_text1, tiny);
    setTabOrder(tiny, m_text2);
    setTabOrder(m_text2, m_text3);
    setTabOrder(m_text3, m_ok);
    setTabOrder(m_ok, cancel);

    // These stay disabled until CheckCurrentPassword has accepted the current password.
    for (QWidget* w : std::initializer_list<QWidget*>{m_label2, m_label3, m_text2, m_text3, m_ok})
        w->setEnabled(false);

    m_text1->installEventFilter(this);
    connect(m_ok, &QPushButton::clicked, this, &PASSW::Confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(340, 150);
    m_text1->setFocus();
}

void PASSW::showEvent(QShowEvent* event)
{
    FirstShow(this, m_shownOnce);
    QDialog::showEvent(event);
}

bool PASSW::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_text1 && IsFocusLeftByMove(event))
        CheckCurrentPassword();
    // The event is only observed: passing it on lets the field finish its own focus handling.
    return QDialog::eventFilter(watched, event);
}

void PASSW::CheckCurrentPassword()
{
    const QString stored = StoredCompanyPassword();
    const QString typed = m_text1->text();
    if (stored.isEmpty()) {
        if (typed.isEmpty())
            enableNewFields();
        else
            refuseCurrent();
        return;
    }
    // When a password is stored, leaving the field empty is not counted as an attempt: no beep,
    // and the new fields are left as they are.
    if (typed.isEmpty())
        return;
    if (PasswordMatches(typed, stored))
        enableNewFields();
    else
        refuseCurrent();
}

void PASSW::enableNewFields()
{
    for (QWidget* w : std::initializer_list<QWidget*>{m_label2, m_label3, m_text2, m_text3, m_ok})
        w->setEnabled(true);
    // The fields must be enabled first, as RefocusLater skips a disabled one.
    RefocusLater(m_text2);
}

void PASSW::refuseCurrent()
{
    Beep();
    m_text1->clear();
    RefocusLater(m_text1);
}

void PASSW::Confirm()
{
    // Confirm is public and can be called without the button, so the button's state is checked
    // here as well.
    if (!m_ok->isEnabled())
        return;
    // The texts are compared as typed, so "abc" and "abc" followed by a blank differ. Two empty
    // entries are equal and go on to StoredFormOf, which turns them into "no password".
    if (m_text3->text() != m_text2->text()) {
        Beep();
        ShowMessage(QStringLiteral("La nuova password e la conferma password non sono uguali"), MsgWarning,
                    QString());
        m_text2->setFocus();
        return;
    }
    // Told and closed as well when the password was changed meanwhile on
    // another workstation: the operator starts again from the one in force.
    StoreCompanyPassword(m_text1->text(), StoredFormOf(m_text2->text()));
    accept();
}
