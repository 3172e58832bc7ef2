/*
 * Enters new ledgers and ordinary accounts in the chart. RPC collects the name, the mode and the
 * ledger; registerEntry passes them to RegisterChartAccount, which checks them, takes a code from
 * the shared counter and writes the record, and the result decides what the window keeps or
 * clears. The counter lock is taken before the group opens and released after it ends. The error
 * reports are given no status as an argument, so the shared ArchiveStatus is set before each of
 * them.
 */
#include "accounts/ChartEntry.h"

#include "accounts/AccountArchive.h"
#include "accounts/AccountPanel.h"
#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "archive/Counters.h"
#include "archive/DeletedMeanwhile.h"
#include "archive/ErrorReport.h"
#include "common/Messages.h"
#include "common/RunState.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// Walks index 11 from the record found for kind m and stops when the kind changes or a read does
// not succeed, so an empty list can also mean that the first read failed.
QStringList ReadLedgerNames()
{
    QStringList names;
    std::string key = "m", key2, primary;
    AccountRecord r;
    VmxBOF(HandlePc, 11);
    int status = VmxGet(HandlePc, 11, VmxOp::Find, key, key2, primary, r);
    while (status == VmxStat::Ok && r.AccountKind == "m") {
        names << QString::fromStdString(r.AccountName);
        status = VmxGet(HandlePc, 11, VmxOp::Next, key, key2, primary, r);
    }
    return names;
}

// `costs` counts only for a ledger and `ledgerName` only for an account; `codeOut` is filled only
// on Registered. The checks run in order, so a blank or taken name is answered before a missing
// ledger.
ChartEntryResult RegisterChartAccount(const QString& name, bool ledger, bool costs, const QString& ledgerName,
                                      QString* codeOut)
{
    const QString trimmed = TrimBlanks(name);
    if (trimmed.isEmpty()) return ChartEntryResult::EmptyName;
    // The name as it is stored, without blanks around it.
    if (AccountNameTaken(trimmed)) return ChartEntryResult::NameTaken;
    if (!ledger && ledgerName.isEmpty()) return ChartEntryResult::NoLedger;

    constexpr int pc = AccountRecord::kArchiveNumber;
    AccountRecord record;
    record.AccountName = trimmed.toStdString();
    record.AccountKind = ledger ? "m" : "cc";
    if (ledger) record.Nature = costs ? "c" : "r";
    AccountRecord ledgerRecord;
    QString ledgerKey;
    if (!ledger) {
        const ArchiveRead<AccountRecord> read = AccountByName(HandlePc, ledgerName);
        // The ledger has gone meanwhile: nothing is registered.
        if (read.status == VmxStat::NotFound || (read.found() && read.record->AccountKind != "m"))
            return ChartEntryResult::LedgerDeleted;
        // A read error other than not found is reported and gives Failed, so that an archive that
        // cannot be read is not taken for a deleted ledger.
        if (!read.found()) {
            ArchiveStatus = read.status;
            ReportArchiveError(ArchiveOp::Read, pc, 192);
            return ChartEntryResult::Failed;
        }
        ledgerRecord = *read.record;
        // The key is kept for the second check, inside the group, which looks for this same ledger
        // again.
        ledgerKey = QString::fromStdString(read.key);
        // An account takes its nature from the ledger and not from `costs`, so the two agree when
        // it is registered.
        record.LedgerCode = ledgerRecord.LedgerCode;
        record.Nature = ledgerRecord.Nature;
    }

    const QString counter = QString::fromLatin1(kAccountCounter);
    LockSet locks;
    // Locked before the group opens, so that any wait for the counter happens while no group is
    // open on the archives.
    if (LockCounter(locks, counter, 189) != VmxStat::Ok) return ChartEntryResult::Failed;
    // Stays Failed until the commit succeeds, so the branches below that only report an error need
    // not set a result.
    ChartEntryResult result = ChartEntryResult::Failed;
    QString code;
    {
        // The counter and the record are written together or not at all; the
        // name is checked again inside the group, where no other workstation
        // can write in between.
        VmxGroup group{HandlePr, HandlePc};
        if (group.Status() != VmxStat::Ok) {
            ArchiveStatus = group.Status();
            ReportArchiveError(ArchiveOp::Write, pc, 194);
        } else if (AccountNameTaken(trimmed)) {
            result = ChartEntryResult::NameTaken;
        } else if (const MasterDataCheck gone =
                       ledger ? MasterDataCheck{}
                              : FirstAccountDeleted(HandlePc, {NamedAccount{ledgerKey, ledgerName, "m"}});
                   !gone.ok()) {
            // Deleted on another workstation since it was read: the deletion
            // of a ledger refuses one with accounts, in a group on `pc`, so
            // inside this group it either came first or finds this account.
            if (gone.missing) {
                result = ChartEntryResult::LedgerDeleted;
            } else {
                ArchiveStatus = gone.status;
                ReportArchiveError(ArchiveOp::Read, pc, 192);
            }
        } else {
            std::int32_t value = 0;
            if (AdvanceCounter(counter, 189, 190, false, value)) {
                code = FiveDigitKey(value);
                // With code 00042 a ledger gets LedgerCode 00042 and LedgerAndCode 0004200000; an
                // account coded 00043 under it gets LedgerCode 00042 and LedgerAndCode 0004200043.
                // Sorted by LedgerAndCode, a ledger comes before its own accounts.
                if (ledger) {
                    record.LedgerCode = code.toStdString();
                    record.LedgerAndCode = record.LedgerCode + "00000";
                } else {
                    record.LedgerAndCode = record.LedgerCode + code.toStdString();
                }
                ArchiveStatus = VmxPut(HandlePc, code.toStdString(), record, VmxMode::Insert);
                // Called after a successful write too; the test that follows relies on it leaving
                // ArchiveStatus unchanged.
                ReportArchiveError(ArchiveOp::Write, pc, 194);
                if (ArchiveStatus == VmxStat::Ok) {
                    ArchiveStatus = group.Commit();
                    ReportArchiveError(ArchiveOp::Write, pc, 195);
                    if (ArchiveStatus == VmxStat::Ok) result = ChartEntryResult::Registered;
                }
            }
        }
    }
    locks.release();  // keeps ArchiveStatus
    if (result == ChartEntryResult::Registered) {
        // The record is already committed here, so a failed flush is reported but the result stays
        // Registered.
        ArchiveStatus = VmxFlush(HandlePc);
        ReportArchiveError(ArchiveOp::Write, pc, 195);
        // This buffer is shared state and is overwritten only after a registration.
        WriteBufferPc = record;
        if (codeOut) *codeOut = code;
    }
    return result;
}

// Registered and Failed fall to the default and show nothing; only LedgerDeleted uses
// `ledgerName`, to name the ledger in its message.
void ShowChartEntryRefusal(ChartEntryResult result, const QString& ledgerName)
{
    const char* text = nullptr;
    switch (result) {
    case ChartEntryResult::LedgerDeleted:
        AccountsBeep();
        ShowMessage(AccountDeletedMessage(ledgerName, "m"), 48, QStringLiteral("Errore"));
        return;
    case ChartEntryResult::EmptyName: text = "Non è stata inserita nessuna descrizione"; break;
    case ChartEntryResult::NameTaken: text = "Descrizione già registrata"; break;
    case ChartEntryResult::NoLedger: text = "Non è stato associato nessun mastro"; break;
    default: return;
    }
    AccountsBeep();
    ShowMessage(QString::fromUtf8(text), 48, QStringLiteral("Errore"));
}

RPC::RPC(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("RPC"));
    setWindowTitle(QStringLiteral("Registrazione piano dei conti"));
    auto* label1 = new QLabel(QStringLiteral("Descrizione:"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("Text1"));
    m_name->setMaxLength(30);

    auto* modeGroup = new QButtonGroup(this);
    m_ledger = new QRadioButton(QStringLiteral("Mastro (riepilogo conti)"), this);
    m_ledger->setObjectName(QStringLiteral("Option1"));
    m_account = new QRadioButton(QStringLiteral("Conto"), this);
    m_account->setObjectName(QStringLiteral("Option2"));
    modeGroup->addButton(m_ledger);
    modeGroup->addButton(m_account);

    m_natureFrame = new QWidget(this);
    m_natureFrame->setObjectName(QStringLiteral("frame2"));
    // The nature buttons need an explicit group because setLedgerMode lifts its exclusivity to
    // uncheck them both.
    auto* natureGroup = new QButtonGroup(this);
    m_costs = new QRadioButton(QStringLiteral("Costi"), m_natureFrame);
    m_costs->setObjectName(QStringLiteral("Option5"));
    m_revenues = new QRadioButton(QStringLiteral("Ricavi"), m_natureFrame);
    m_revenues->setObjectName(QStringLiteral("Option6"));
    natureGroup->addButton(m_costs);
    natureGroup->addButton(m_revenues);
    auto* natureLayout = new QHBoxLayout(m_natureFrame);
    natureLayout->addWidget(m_costs);
    natureLayout->addWidget(m_revenues);

    auto* label7 = new QLabel(QStringLiteral("Mastro (conto di riepilogo) associato"), this);
    label7->setObjectName(QStringLiteral("Label7"));
    m_ledgerCaption = label7;
    m_ledgers = new QListWidget(this);
    m_ledgers->setObjectName(QStringLiteral("List1"));

    auto* ok = new QPushButton(QStringLiteral("&Registra"), this);
    ok->setObjectName(QStringLiteral("command1"));
    auto* cancel = new QPushButton(QStringLiteral("&Annulla"), this);
    cancel->setObjectName(QStringLiteral("Command3"));
    connect(ok, &QPushButton::clicked, this, [this] { registerEntry(); });
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    // Connected to clicked, which setChecked does not emit, so setLedgerMode can set these buttons
    // without being called again.
    connect(m_ledger, &QRadioButton::clicked, this, [this] { setLedgerMode(true); });
    connect(m_account, &QRadioButton::clicked, this, [this] { setLedgerMode(false); });

    auto* layout = new QVBoxLayout(this);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(label1);
    nameRow->addWidget(m_name, 1);
    layout->addLayout(nameRow);
    auto* modes = new QHBoxLayout;
    modes->addWidget(m_ledger);
    modes->addWidget(m_account);
    layout->addLayout(modes);
    layout->addWidget(m_natureFrame);
    layout->addWidget(label7);
    layout->addWidget(m_ledgers);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    resize(460, 360);

    // For the same reason the opening state, account mode with the nature hidden, is set directly
    // here.
    m_account->setChecked(true);
    m_natureFrame->setVisible(false);
    // Read once, when the window is built; afterwards registerEntry adds the ledgers entered here.
    m_ledgers->addItems(ReadLedgerNames());
}

// Shows the nature choice for a ledger or the ledger list for an account, and drops the name typed
// in the other mode.
void RPC::setLedgerMode(bool ledger)
{
    m_ledger->setChecked(ledger);
    m_account->setChecked(!ledger);
    m_natureFrame->setVisible(ledger);
    m_ledgerCaption->setVisible(!ledger);
    m_ledgers->setVisible(!ledger);
    if (ledger) {
        m_costs->setChecked(true);
    } else {
        // Neither nature is chosen while accounts are entered.
        m_costs->group()->setExclusive(false);
        // Qt does not let the checked button of an exclusive group be unchecked, so this works
        // only while exclusivity is off.
        m_costs->setChecked(false);
        m_revenues->setChecked(false);
        m_costs->group()->setExclusive(true);
    }
    m_name->clear();
}

bool RPC::registerEntry()
{
    const bool ledger = m_ledger->isChecked();
    QListWidgetItem* chosen = m_ledgers->currentItem();
    // The current item counts only while it is selected; otherwise the name stays empty and
    // RegisterChartAccount answers NoLedger, provided the description passes.
    const QString ledgerName = !ledger && chosen && chosen->isSelected() ? chosen->text() : QString();
    const ChartEntryResult result =
        RegisterChartAccount(m_name->text(), ledger, m_costs->isChecked(), ledgerName);
    if (result == ChartEntryResult::EmptyName || result == ChartEntryResult::NameTaken ||
        result == ChartEntryResult::NoLedger) {
        ShowChartEntryRefusal(result);
        return false;
    }
    if (result == ChartEntryResult::LedgerDeleted) {
        // What was typed stays; the operator chooses another ledger.
        ShowChartEntryRefusal(result, ledgerName);
        m_ledgers->setFocus();
        return false;
    }
    // Not stored (a failure, reported; or a wait given up with "Annulla"):
    // what was typed stays, the operator where he was.
    if (result != ChartEntryResult::Registered) return false;
    // The name as stored, so that the ledger is found when an account is
    // filed under it.
    if (ledger) m_ledgers->addItem(TrimBlanks(m_name->text()));
    // Cleared only after the list has taken the name from the field. The mode and the chosen
    // ledger stay, so several accounts can be entered in a row under one ledger.
    m_name->clear();
    m_name->setFocus();
    return true;
}
