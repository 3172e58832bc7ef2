/*
 * Looks up a ledger or ordinary account by name and shows its nature and, for an account, the
 * ledger it is filed under. The constructor ties both the name field and OK to display, which does
 * the archive reading and fills the two labels. The m_closing flag links closeEvent to the field's
 * leave handler and keeps that lookup from running during a close.
 */
#include "accounts/AccountView.h"

#include "accounts/AccountPanel.h"
#include "accounts/AccountPickers.h"
#include "accounts/NameCompletion.h"
#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "common/EditPopup.h"
#include "common/WindowKit.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

vispc::vispc(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("vispc"));
    setWindowTitle(QStringLiteral("Visualizzazione mastro/conto"));
    auto* caption = new QLabel(QStringLiteral("Mastro/Conto"), this);
    caption->setObjectName(QStringLiteral("Label2"));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("text7"));
    m_name->setMaxLength(30);
    m_nature = new QLabel(this);
    m_nature->setObjectName(QStringLiteral("Label1"));
    m_ledger = new QLabel(this);
    m_ledger->setObjectName(QStringLiteral("Label3"));
    m_ledger->setTextFormat(Qt::PlainText);
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    auto* buttons = NewOkCancelRow(this, ok, cancel);
    connect(ok, &QPushButton::clicked, this, [this] { display(); });
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);

    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(caption);
    row->addWidget(m_name, 1);
    layout->addLayout(row);
    layout->addWidget(m_nature);
    layout->addWidget(m_ledger);
    layout->addLayout(buttons);
    resize(420, 160);

    SetSearchHint(m_name, SearchHint::F5);
    NameCompletion::Attach(m_name, NameCompletionConfig{{QStringLiteral("m"), QStringLiteral("cc")}, false, {}, {}});
    OnFieldKey(m_name, [this](QKeyEvent* e) {
        if (e->key() != Qt::Key_F5) return false;
        SearchFromField(m_name, LedgerAccountPickerSpec());
        return true;
    });
    OnFieldLeft(m_name, [this] {
        if (!m_closing) display();
    });
}

void vispc::closeEvent(QCloseEvent* event)
{
    // Set before the base class handles the close: a lookup started by the field losing its focus
    // could beep and pull the focus back into a closing window.
    m_closing = true;
    ClearHelpLine();
    WorkWindow::closeEvent(event);
}

bool vispc::display()
{
    ClearHelpLine();
    if (m_name->text().isEmpty()) return false;
    const ArchiveRead<AccountRecord> read = AccountByName(HandlePc, m_name->text());
    // An empty record replaces an absent one, so the kind can be tested below without reading a
    // missing value.
    const AccountRecord record = read.record.value_or(AccountRecord{});
    // Customers and suppliers are kept in the same archive, so a name found may belong to one of
    // them; it is refused like an unknown name.
    if (!read.found() ||
        (record.AccountKind != "m" && record.AccountKind != "cc")) {
        AccountsBeep();
        m_name->setFocus();
        return false;
    }
    if (record.Nature == "c") m_nature->setText(QStringLiteral("Costi"));
    if (record.Nature == "r") m_nature->setText(QStringLiteral("Ricavi"));
    if (record.AccountKind == "cc") {
        // RegisterChartAccount stores a ledger under its own LedgerCode, so the LedgerCode of an
        // account is also the key of its ledger. If that is not found the label is emptied, and no
        // earlier ledger stays on show.
        const ArchiveRead<AccountRecord> ledger = AccountByCode(HandlePc, QString::fromStdString(record.LedgerCode));
        m_ledger->setText(ledger.found() ? QStringLiteral("Mastro: ") + QString::fromStdString(ledger.record->AccountName)
                                         : QString());
    } else {
        // A ledger has no ledger of its own to show.
        m_ledger->clear();
    }
    return true;
}
