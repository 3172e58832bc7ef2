/*
 * Lets the operator give one account a new name. Leaving the account field looks the name up and
 * keeps the code and the record read; save hands both, with the new description, to
 * ChangeAccountName, which writes through SaveChangedAccount. The lookup must therefore come
 * before the save, and an empty m_code means that no account is chosen. Each result of the save
 * decides which field gets the focus and whether the account stays chosen.
 */
#include "accounts/AccountChange.h"

#include "accounts/NameCompletion.h"
#include "accounts/SearchLists.h"
#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "common/EditPopup.h"
#include "common/Messages.h"
#include "common/RunState.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

AccountSaveResult ChangeAccountName(const QString& code, const AccountRecord& loaded, const QString& newName,
                                    const ChangedElsewhereQuestion& ask, AccountRecord* stored)
{
    // The name is tested before the code: with both empty the result is EmptyName, and the window
    // asks for a description first.
    if (TrimBlanks(newName).isEmpty()) return AccountSaveResult::EmptyName;
    if (code.isEmpty()) return AccountSaveResult::NoAccount;
    // Starting from the loaded record leaves the name as the only difference, so the save has no
    // other change of its own to write.
    AccountRecord record = loaded;
    record.AccountName = newName.toStdString();
    const AccountSaveResult result = SaveChangedAccount(code, loaded, record, 199, 200, ask);
    // The stored record is handed back only for Kept, and only to a caller that gave a place for
    // it.
    if (result == AccountSaveResult::Kept && stored) *stored = record;
    return result;
}

VARPC::VARPC(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("VARPC"));
    setWindowTitle(QStringLiteral("Variazione conti"));

    auto* label2 = new QLabel(QStringLiteral("Mastro/Conto"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    m_account = new QLineEdit(this);
    m_account->setObjectName(QStringLiteral("text7"));
    m_account->setMaxLength(30);
    auto* label1 = new QLabel(QStringLiteral("Descrizione:"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    m_description = new QLineEdit(this);
    m_description->setObjectName(QStringLiteral("Text1"));
    m_description->setMaxLength(30);
    auto* save = new QPushButton(QStringLiteral("&Registra"), this);
    save->setObjectName(QStringLiteral("command1"));
    auto* cancel = new QPushButton(QStringLiteral("&Annulla"), this);
    cancel->setObjectName(QStringLiteral("command2"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(label2, 0, 0);
    grid->addWidget(m_account, 0, 1);
    grid->addWidget(label1, 1, 0);
    grid->addWidget(m_description, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 2, 0, 1, 2);
    resize(460, 130);

    // The local button pointer save hides the method of the same name, so the call needs this->.
    connect(save, &QPushButton::clicked, this, [this] { this->save(); });
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);

    SetSearchHint(m_account, SearchHint::F5);
    NameCompletion::Attach(m_account, NameCompletionConfig{{QStringLiteral("cc"), QStringLiteral("m")}, false, {}, {}});
    OnFieldKey(m_account, [this](QKeyEvent* e) {
        if (e->key() != Qt::Key_F5) return false;
        SearchFromField(m_account, AccountSearch::All);
        return true;  // the name is checked when the field is left
    });
    OnFieldLeft(m_account, [this] {
        // Closing the window also takes the focus from the field. Without this test a half-typed
        // name would be looked up then, with a beep and the focus pulled back.
        if (!m_closing) accountLeft();
    });
    // Entering text7 empties the description; entering Text1 selects it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // The selection waits for the next turn of the event loop, so that the handling of the
        // focus change cannot undo it. Its length of 100 exceeds the field's 30 characters and so
        // covers the whole text.
        if (now == m_account) m_description->clear();
        else if (now == m_description) QTimer::singleShot(0, m_description, [d = m_description] { d->setSelection(0, 100); });
    });
    m_account->setFocus();
}

void VARPC::closeEvent(QCloseEvent* event)
{
    // Must be set before the base class handles the close, since the field may lose the focus
    // during it.
    m_closing = true;
    ClearHelpLine();
    WorkWindow::closeEvent(event);
}

bool VARPC::accountLeft()
{
    ClearHelpLine();
    const QString name = m_account->text();
    // An empty field is left without a beep, so the operator can move on without naming an
    // account.
    if (name.isEmpty()) return false;
    const ArchiveRead<AccountRecord> read = AccountByName(HandlePc, name);
    if (!read.found()) {
        AccountsBeep();
        m_account->setFocus();
        return false;
    }
    // Code and record are replaced together: the save compares the record stored under m_code with
    // m_loaded, so both must belong to the same account.
    m_code = QString::fromStdString(read.key);
    m_loaded = *read.record;
    return true;
}

// Returns true only when the new name was stored. The other results keep the window open with the
// focus on the field to correct.
bool VARPC::save()
{
    const QString text = m_description->text();
    AccountRecord stored;
    switch (ChangeAccountName(m_code, m_loaded, text, AskOverwriteChangedElsewhere, &stored)) {
    case AccountSaveResult::Saved:
        break;
    case AccountSaveResult::Kept:
        // The name the other workstation stored, shown; a save from here
        // starts from the account as stored.
        m_loaded = stored;
        // The chosen code is kept here, so the operator can type another name and save again at
        // once.
        m_description->setText(QString::fromStdString(stored.AccountName));
        m_description->setFocus();
        return false;
    case AccountSaveResult::Gone:
        // Deleted meanwhile (the operator told): another account is named.
        m_code.clear();
        // With the code now empty, a further save ends in NoAccount until an account is named.
        // Entering this field also empties the description.
        m_account->setFocus();
        return false;
    case AccountSaveResult::EmptyName:
        ShowMessage(QString::fromUtf8(kMsgNoDescription), 48, QStringLiteral("Errore"));
        m_description->setFocus();
        return false;
    case AccountSaveResult::NameTaken:
        ShowMessage(QString::fromUtf8(kMsgNameTaken), 48, QStringLiteral("Errore"));
        m_description->setFocus();
        return false;
    case AccountSaveResult::NoAccount:
        AccountsBeep();
        m_account->setFocus();
        return false;
    default:
        m_account->setFocus();
        return false;
    }
    // The loaded record goes with the code, so nothing of the renamed account is left to start the
    // next save from.
    m_code.clear();
    m_loaded = AccountRecord{};
    m_description->clear();
    m_account->clear();
    m_account->setFocus();
    return true;
}
