/*
 * Removes one record from the chart of accounts, provided that nothing else still refers to it.
 * The window anpc turns a typed name into a code, runs CheckAccountDeletion for an early answer
 * and then shows the dialog anpc1, whose OK runs DeleteAccount. DeleteAccount repeats the checks
 * inside a record group, and that second answer decides. The code passes from window to dialog
 * through the global AccountKey, and archive results pass through the global ArchiveStatus. The
 * registers and due-date archives are opened just for a check, while HandlePc must already be
 * open.
 */
#include "accounts/AccountDeletion.h"

#include "accounts/NameCompletion.h"
#include "accounts/SearchLists.h"
#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "common/EditPopup.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"
#include "common/WindowSupport.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

void ShowDeletionRefusal(DeletionRefusal refusal)
{
    switch (refusal) {
    case DeletionRefusal::Predefined:
        ShowMessage(QString::fromUtf8("Un conto predefinito non può essere annullato"), 48, QStringLiteral("ATTENZIONE"));
        break;
    case DeletionRefusal::LedgerHasAccounts:
        ShowMessage(QString::fromUtf8("Non può essere annullato - Risultano registrati conti associati"), 48,
                    QStringLiteral("Attenzione"));
        break;
    case DeletionRefusal::HasRegistrations:
        ShowMessage(QString::fromUtf8("Non può essere annullato - Risultano effettuate delle registrazioni"), 48,
                    QStringLiteral("Attenzione"));
        break;
    case DeletionRefusal::HasDueDates:
        ShowMessage(QString::fromUtf8("Non può essere annullato - Risultano registrate delle scadenze"), 48,
                    QStringLiteral("Attenzione"));
        break;
    // None has nothing to say, and RegistersUnreadable was reported where it arose, so a message
    // here would repeat it.
    default:
        break;
    }
}

bool IsPredefinedAccount(const QString& code)
{
    // The comparison is numeric: "49" is predefined and "50" is not, nor is "100", although as
    // text it sorts before "50".
    return Val(code) < 50;
}

bool LedgerHasAccounts(const QString& ledgerCode)
{
    // Starts the walk before the first record; otherwise Next would go on from wherever an earlier
    // read left the key.
    VmxBOF(HandlePc, 1);
    std::string key, key2, primary;
    AccountRecord record;
    const std::string ledger = ledgerCode.toStdString();
    while (VmxGet(HandlePc, 1, VmxOp::Next, key, key2, primary, record) == VmxStat::Ok) {
        // The ledger's own record has the ledger code as primary key and is skipped, or a ledger
        // filed under itself would count as its own account.
        if (record.LedgerCode == ledger && primary != ledger) return true;
    }
    return false;
}

namespace {

// A row of an open register bears `code` in the key `keyNumber`.
template <class R>
bool RowWith(VmxHandle handle, int keyNumber, const std::string& code)
{
    // The search uses a copy, because VmxGet also fills its key arguments, as in the Next loop
    // above. What the row holds is not used; the status alone answers.
    std::string key = code, key2, primary;
    R row;
    return VmxGet(handle, keyNumber, VmxOp::Find, key, key2, primary, row) == VmxStat::Ok;
}

bool RegistersNameAccount(const std::string& code)
{
    // Finds by key instead of walking the registers. The purchase and sales registers are asked on
    // two keys, the takings register on one, and the first hit ends the search.
    return RowWith<PurchaseVatRecord>(HandleIa, 12, code) || RowWith<PurchaseVatRecord>(HandleIa, 5, code) ||
           RowWith<SalesVatRecord>(HandleIv, 11, code) || RowWith<SalesVatRecord>(HandleIv, 4, code) ||
           RowWith<TakingsVatRecord>(HandleIc, 9, code);
}

// A due date of a customer (`sd`) or of a supplier or agent (`sf`), open or
// paid, names the account (key 3).
bool DueDatesNameAccount(const std::string& code)
{
    return RowWith<CustomerDueDateRecord>(HandleSd, 3, code) || RowWith<SupplierDueDateRecord>(HandleSf, 3, code);
}

// Opens the three registers and the two due-date archives; false (each
// failure reported by its open routine) when one of them could not be
// opened. The open ones are closed.
bool OpenRegisters()
{
    // Pairs an open routine with its close routine and remembers whether the opening worked, so
    // that a partial failure can be undone exactly.
    struct Archive {
        void (*open)();
        void (*close)();
        bool opened;
    };
    Archive archives[] = {{OpenIa, CloseIa, false}, {OpenIv, CloseIv, false}, {OpenIc, CloseIc, false},
                          {OpenSd, CloseSd, false}, {OpenSf, CloseSf, false}};
    bool all = true;
    // Goes on after a failure, so that each archive is tried and reported. If OpenIc fails, for
    // example, the due-date archives are still opened, and the loop below then closes four
    // archives.
    for (Archive& a : archives) {
        a.open();
        // Must be read straight after the opening, because the next open routine sets the same
        // global.
        a.opened = ArchiveStatus == VmxStat::Ok;
        all = all && a.opened;
    }
    if (all) return true;
    for (const Archive& a : archives)
        if (a.opened) a.close();
    return false;
}

// Belongs to an OpenRegisters that returned true. After false nothing is left open, so the callers
// return without coming here.
void CloseRegisters()
{
    CloseIa();
    CloseIv();
    CloseIc();
    CloseSd();
    CloseSf();
}

// Needs the registers open. The first reason found wins: a ledger with both accounts and
// registrations is refused for its accounts. The test on the code comes first, as it reads no
// archive.
DeletionRefusal CheckOpen(const QString& code, const AccountRecord& record)
{
    if (IsPredefinedAccount(code)) return DeletionRefusal::Predefined;
    if (record.AccountKind == "m" && LedgerHasAccounts(QString::fromStdString(record.LedgerCode)))
        return DeletionRefusal::LedgerHasAccounts;
    if (RegistersNameAccount(code.toStdString())) return DeletionRefusal::HasRegistrations;
    if (DueDatesNameAccount(code.toStdString())) return DeletionRefusal::HasDueDates;
    return DeletionRefusal::None;
}

}  // namespace

DeletionRefusal CheckAccountDeletion(const QString& code)
{
    const ArchiveRead<AccountRecord> read = AccountByCode(HandlePc, code);
    // None also covers a code without a record, so a caller that needs the account to exist must
    // look it up beforehand, as anpc::remove does.
    if (!read.found()) return DeletionRefusal::None;
    const AccountRecord& record = *read.record;
    // Tested before the archives are opened, so that a predefined account gets its own message
    // even when a register cannot be opened.
    if (IsPredefinedAccount(code)) return DeletionRefusal::Predefined;
    if (!OpenRegisters()) return DeletionRefusal::RegistersUnreadable;
    const DeletionRefusal refusal = CheckOpen(code, record);
    CloseRegisters();
    return refusal;
}

DeletionRefusal DeleteAccount(const QString& code)
{
    constexpr int pc = AccountRecord::kArchiveNumber;
    if (IsPredefinedAccount(code)) return DeletionRefusal::Predefined;
    if (!OpenRegisters()) return DeletionRefusal::RegistersUnreadable;
    DeletionRefusal refusal = DeletionRefusal::None;
    {
        // Covers the chart and the five archives that the checks read. The inner block ends the
        // group's life before CloseRegisters closes five of its handles.
        VmxGroup group{HandlePc, HandleIa, HandleIv, HandleIc, HandleSd, HandleSf};
        if (group.Status() != VmxStat::Ok) {
            // ReportArchiveError is not passed a status, so the group's status goes into the
            // global first.
            ArchiveStatus = group.Status();
            ReportArchiveError(ArchiveOp::Delete, pc, 221);
            refusal = DeletionRefusal::RegistersUnreadable;
        } else {
            const ArchiveRead<AccountRecord> read = AccountByCode(HandlePc, code);
            // The record is read again inside the group, because it may have changed while the
            // confirmation was on screen.
            if (read.found()) refusal = CheckOpen(code, *read.record);
            if (refusal == DeletionRefusal::None) {
                ArchiveStatus = VmxDelete(HandlePc, code.toStdString());
                if (ArchiveStatus != VmxStat::Ok) {
                    ReportArchiveError(ArchiveOp::Delete, pc, 221);
                    refusal = DeletionRefusal::RegistersUnreadable;
                } else {
                    // The deletion counts only once the commit has succeeded; a failure here is
                    // reported as a write, not as a deletion.
                    ArchiveStatus = group.Commit();
                    if (ArchiveStatus != VmxStat::Ok) {
                        ReportArchiveError(ArchiveOp::Write, pc, 222);
                        refusal = DeletionRefusal::RegistersUnreadable;
                    }
                }
            }
        }
    }
    CloseRegisters();
    if (refusal == DeletionRefusal::None) {
        // The deletion is already committed at this point, so a failing flush leaves the result at
        // None.
        ArchiveStatus = VmxFlush(HandlePc);
        ReportArchiveError(ArchiveOp::Write, pc, 222);
    }
    return refusal;
}

// ---------------------------------------------------------------- anpc1

anpc1::anpc1(const QString& name, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("anpc1"));
    setWindowTitle(QString());
    auto* label1 = new QLabel(QStringLiteral("Conferma annullamento:"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    auto* label2 = new QLabel(name, this);
    label2->setObjectName(QStringLiteral("Label2"));
    // A label guesses the format of its text by default; plain text shows a name containing
    // something like <b> as it was typed.
    label2->setTextFormat(Qt::PlainText);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("command1"));
    auto* cancel = new QPushButton(QStringLiteral("&Annulla"), this);
    cancel->setObjectName(QStringLiteral("command2"));
    connect(ok, &QPushButton::clicked, this, &anpc1::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label1);
    layout->addWidget(label2);
    layout->addLayout(buttons);
    ApplyWindowBackground(this);
}

void anpc1::confirm()
{
    // The dialog receives just the name to display. The account to delete is the one in
    // AccountKey, which anpc::remove sets before opening it.
    const DeletionRefusal refusal = DeleteAccount(AccountKey);
    m_deleted = refusal == DeletionRefusal::None;
    ShowDeletionRefusal(refusal);
    // Closes as accepted after a refusal too, so the caller must ask deleted() and not the dialog
    // result.
    accept();
}

// ---------------------------------------------------------------- anpc

anpc::anpc(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("anpc"));
    setWindowTitle(QStringLiteral("Annullamento voce del piano dei conti"));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("Text1"));
    // The same limit as the name field of AccountPanel, so that a name entered there fits here.
    m_name->setMaxLength(30);
    auto* remove = new QPushButton(QStringLiteral("&Elimina"), this);
    remove->setObjectName(QStringLiteral("command1"));
    auto* cancel = new QPushButton(QStringLiteral("&Annulla"), this);
    cancel->setObjectName(QStringLiteral("command2"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(remove);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_name);
    layout->addLayout(buttons);
    resize(420, 100);

    // The local button variable hides the method of the same name, hence the explicit this.
    connect(remove, &QPushButton::clicked, this, [this] { this->remove(); });
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    SetSearchHint(m_name, SearchHint::F5);
    NameCompletion::Attach(m_name, NameCompletionConfig{{}, false, [this] { close(); }, {}});
    // F5 checks what the field holds right after the search, without waiting for the focus to
    // leave. Returning true stops the key here; other keys go on to the field.
    OnFieldKey(m_name, [this](QKeyEvent* e) {
        if (e->key() != Qt::Key_F5) return false;
        SearchFromField(m_name, AccountSearch::All);
        check(true);
        return true;
    });
    OnFieldLeft(m_name, [this] {
        // Closing the window takes the focus from the field, and without this test that would set
        // off a check on a window about to go.
        if (!m_closing) nameLeft();
    });
    m_name->setFocus();
}

void anpc::closeEvent(QCloseEvent* event)
{
    m_closing = true;
    ClearHelpLine();
    WorkWindow::closeEvent(event);
}

bool anpc::nameLeft()
{
    ClearHelpLine();
    // An empty name passes without a beep, so that the operator can move on to the buttons.
    if (m_name->text().isEmpty()) return false;
    return check(false);
}

bool anpc::check(bool afterPick)
{
    const ArchiveRead<AccountRecord> read = AccountByName(HandlePc, m_name->text());
    if (!read.found()) {
        AccountsBeep();
        m_name->setFocus();
        return false;
    }
    const QString code = QString::fromStdString(read.key);
    AccountKey = code;
    if (IsPredefinedAccount(code)) {
        ShowDeletionRefusal(DeletionRefusal::Predefined);
        // When the field was left, the focus is fetched back. F5 was pressed in the field itself,
        // so there is no leaving to undo.
        if (!afterPick) m_name->setFocus();
        return false;
    }
    return true;
}

bool anpc::remove()
{
    const QString name = m_name->text();
    if (name.isEmpty()) {
        close();
        return false;
    }
    // The name is looked up afresh, as AccountKey is shared and may not belong to the text now in
    // the field.
    const ArchiveRead<AccountRecord> read = AccountByName(HandlePc, name);
    if (!read.found()) return false;
    const QString code = QString::fromStdString(read.key);
    AccountKey = code;
    // Checked before the question is put, so that the operator is not asked to confirm a deletion
    // that would be refused.
    const DeletionRefusal refusal = CheckAccountDeletion(code);
    if (refusal != DeletionRefusal::None) {
        ShowDeletionRefusal(refusal);
        return false;
    }
    anpc1 confirmation(name, this);
    ExecModal(confirmation);
    const bool deleted = confirmation.deleted();
    close();
    return deleted;
}
