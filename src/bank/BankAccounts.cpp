#include "bank/BankAccounts.h"

#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "archive/Counters.h"
#include "archive/CounterRecord.h"
#include "archive/ErrorReport.h"
#include "archive/LockSet.h"
#include "archive/LoadedRecordRewrite.h"
#include "common/Currency.h"
#include "common/VbFunctions.h"

#include <QScopeGuard>

#include <cstdint>

namespace {

const QString kAccountCounter = QStringLiteral("conto");

constexpr int kAccountCounterReadAt = 1501;
constexpr int kAccountCounterWriteAt = 1502;
constexpr int kAccountInsertAt = 1503;
constexpr int kAccountRewriteAt = 1504;
constexpr int kAccountDeleteAt = 1505;
constexpr int kAccountLockAt = 1506;

void FillBankAccount(BankAccountRecord& r, const BankAccountData& d)
{
    r.Description = d.description.trimmed().toStdString();
    r.Address = d.address.toStdString();
    r.City = d.city.toStdString();
    r.AccountNumber = d.accountNumber.toStdString();
    r.Abi = d.abi.toStdString();
    r.Cab = d.cab.toStdString();
    r.Phone = d.phone.toStdString();
    r.Fax = d.fax.toStdString();
    r.Phone2 = d.phone2.toStdString();
    r.Notes = d.notes;
}

// Looks up by key 1 on the open `cc`.
std::optional<FoundBankAccount> FindOnOpenCc(const QString& description)
{
    std::string key = description.toStdString(), key2, primaryKey;
    BankAccountRecord r;
    if (VmxGet(HandleCc, 1, VmxOp::Find, key, key2, primaryKey, r) != VmxStat::Ok) return std::nullopt;
    return FoundBankAccount{QString::fromStdString(primaryKey), r};
}

// BankDescriptionTaken on the open `cc`: every account holding the text
// under key 1 is walked, so that one sharing it with the account being
// changed is found too.
bool DescriptionTakenOnOpenCc(const QString& typed, const QString& ownCode)
{
    const std::string wanted = typed.trimmed().toStdString();
    if (wanted.empty()) return false;
    if (!ownCode.isEmpty()) {
        const ArchiveRead<BankAccountRecord> own = BankAccountByCode(HandleCc, ownCode);
        if (own.found() && own.record->Description == wanted) return false;  // its own name, kept
    }
    std::string key = wanted, key2, primaryKey;
    BankAccountRecord r;
    int operation = VmxOp::Find;
    while (VmxGet(HandleCc, 1, operation, key, key2, primaryKey, r) == VmxStat::Ok && r.Description == wanted) {
        if (QString::fromStdString(primaryKey) != ownCode) return true;
        operation = VmxOp::Next;
    }
    return false;
}

// The account's lock, released when left.
class BankAccountLock {
public:
    explicit BankAccountLock(const QString& code)
    {
        m_locks.add(HandleCc, LockRank::BankAccount, code.toStdString());
        m_status = m_locks.take();
        if (m_status != VmxStat::Ok) {
            ArchiveStatus = m_status;
            ReportArchiveError(ArchiveOp::Read, BankAccountRecord::kArchiveNumber, kAccountLockAt);
        }
    }
    ~BankAccountLock()
    {
        const int status = ArchiveStatus;
        m_locks.release();
        ArchiveStatus = status;
    }
    BankAccountLock(const BankAccountLock&) = delete;
    BankAccountLock& operator=(const BankAccountLock&) = delete;
    VmxStatus status() const { return m_status; }

private:
    LockSet m_locks;
    VmxStatus m_status;
};

}  // namespace

std::optional<FoundBankAccount> FindBankAccount(const QString& description)
{
    OpenCc();
    if (ArchiveStatus != VmxStat::Ok) return std::nullopt;
    auto found = FindOnOpenCc(description);
    CloseCc();
    return found;
}

QString BankListLookupText(const QString& listText) { return listText.left(30); }

bool BankDescriptionTaken(const QString& typed, const QString& ownCode)
{
    OpenCc();
    if (ArchiveStatus != VmxStat::Ok) return false;
    const bool taken = DescriptionTakenOnOpenCc(typed, ownCode);
    CloseCc();
    return taken;
}

BankAccountWrite RegisterBankAccount(const BankAccountData& data)
{
    BankAccountWrite result;
    if (data.description.trimmed().isEmpty()) return result;
    BankAccountRecord record;
    FillBankAccount(record, data);

    OpenCc();
    if (ArchiveStatus != VmxStat::Ok) {
        result.status = ArchiveStatus;
        return result;
    }
    constexpr int cc = BankAccountRecord::kArchiveNumber;
    // Every registration of an account takes the counter's lock first, and
    // checks the description and inserts the account in one group with the
    // counter: another workstation registering or renaming an account waits
    // until this one is stored (or refused), so two accounts never end up
    // sharing a description.
    // Failures told once the lock is let go.
    LoadedRecordNotice told;
    LockSet locks;
    if (LockCounter(locks, kAccountCounter, kAccountCounterReadAt) != VmxStat::Ok) {
        result.status = ArchiveStatus;
    } else {
        VmxGroup group{HandlePr, HandleCc};
        if (group.Status() != VmxStat::Ok) {
            result.status = ArchiveStatus = group.Status();
            told.noteFailure(ArchiveOp::Write, cc, kAccountInsertAt);
        } else if (DescriptionTakenOnOpenCc(data.description, QString())) {
            // Refused before a number is taken: nothing is written.
            result.descriptionTaken = true;
        } else {
            QString code;
            for (;;) {
                std::int32_t value = 0;
                if (!AdvanceCounter(kAccountCounter, kAccountCounterReadAt, kAccountCounterWriteAt, false, value))
                    break;
                code = FiveDigitKey(value);
                // The cash account's code is never given to a bank account.
                if (code == QLatin1String(CashAccountKey)) continue;
                ArchiveStatus = VmxPut(HandleCc, code.toStdString(), record, VmxMode::Insert);
                if (ArchiveStatus == VmxStat::DuplicateKey) continue;  // a taken code: the next one
                if (ArchiveStatus != VmxStat::Ok) told.noteFailure(ArchiveOp::Write, cc, kAccountInsertAt);
                break;
            }
            if (ArchiveStatus == VmxStat::Ok) {
                ArchiveStatus = group.Commit();
                told.noteFailure(ArchiveOp::Write, cc, kAccountInsertAt);
            }
            if (ArchiveStatus == VmxStat::Ok) {
                result.written = true;
                result.code = code;
            } else {
                result.status = ArchiveStatus;
            }
        }
        const int status = ArchiveStatus;
        locks.release();
        told.tell();
        ArchiveStatus = status;
    }
    const int status = ArchiveStatus;
    CloseCc();
    ArchiveStatus = status;
    return result;
}

BankAccountWrite ChangeBankAccount(const FoundBankAccount& loaded, const BankAccountData& data,
                                   const ChangedElsewhereQuestion& ask)
{
    BankAccountWrite result;
    if (data.description.trimmed().isEmpty()) return result;
    if (loaded.code.isEmpty() || loaded.code == QLatin1String(CashAccountKey)) {
        result.status = VmxStat::NotFound;
        return result;
    }
    OpenCc();
    if (ArchiveStatus != VmxStat::Ok) {
        result.status = ArchiveStatus;
        return result;
    }
    constexpr int cc = BankAccountRecord::kArchiveNumber;
    using B = BankAccountRecord;
    const bool renamed = data.description.trimmed().toStdString() != loaded.record.Description;
    LoadedRecordRules<B> rules;
    rules.name(&B::Description, QStringLiteral("Descrizione"))
        .name(&B::Address, QStringLiteral("Indirizzo"))
        .name(&B::City, QStringLiteral("Città"))
        .name(&B::AccountNumber, QStringLiteral("Numero conto corrente"))
        .name(&B::Abi, QStringLiteral("Abi"))
        .name(&B::Cab, QStringLiteral("Cab"))
        .name(&B::Phone, QStringLiteral("Telefono"))
        .name(&B::Fax, QStringLiteral("Fax"))
        .name(&B::Phone2, QStringLiteral("Telefono 2"))
        .nameWithoutValue(&B::Notes, QStringLiteral("Note"));
    // The coordinates name one account at one branch together: changed on
    // both workstations they are asked about as one and never mixed.
    rules.group(&B::AccountNumber, &B::Abi, &B::Cab);
    LoadedRecordSave<B> save(loaded.record, rules, ask);
    // The description as it will be stored, checked inside the group.
    save.check = [&](const B& merged) -> std::optional<QString> {
        result.descriptionTaken =
            DescriptionTakenOnOpenCc(QString::fromStdString(merged.Description), loaded.code);
        if (result.descriptionTaken) return QStringLiteral("Conto corrente già registrato");
        return std::nullopt;
    };
    const LoadedRecordPlace place{HandleCc, loaded.code.toStdString(), cc, kAccountRewriteAt, kAccountLockAt,
                                  QStringLiteral("il conto corrente «") +
                                      QString::fromStdString(loaded.record.Description) + QStringLiteral("»")};
    save.setRecordName(place.record);
    BankAccountRecord window = loaded.record;
    FillBankAccount(window, data);
    BankAccountRecord mine = window;
    // A failure met while the counter's or the account's lock or the group
    // is held is told once they are let go, as the save tells its own.
    LoadedRecordNotice later;
    const LoadedRewrite outcome = save.run(
        [&] {
            // A rename takes the lock the registrations of accounts take, so
            // that the description it checks stays free until it is stored;
            // then the account's lock, both before the group (a lock waited
            // for inside a group would hold up the movements of the other
            // workstations).
            // One set: a back-off lets go of both.
            LockSet locks;
            if (renamed) locks.add(HandlePr, LockRank::Counter, kAccountCounter.toStdString());
            locks.add(HandleCc, LockRank::BankAccount, loaded.code.toStdString());
            ArchiveStatus = locks.take();
            if (ArchiveStatus != VmxStat::Ok) {
                result.status = ArchiveStatus;
                if (locks.metRank() == LockRank::Counter)
                    later.noteFailure(ArchiveOp::Read, CounterRecord::kArchiveNumber, kAccountCounterReadAt);
                else
                    later.noteFailure(ArchiveOp::Read, cc, kAccountLockAt);
                return LoadedRewrite::Failed;
            }
            // The description is checked and the account rewritten in one
            // group: no other workstation writes in between.
            VmxGroup group{HandleCc};
            if (group.Status() != VmxStat::Ok) {
                result.status = ArchiveStatus = group.Status();
                later.noteFailure(ArchiveOp::Write, cc, kAccountRewriteAt);
                return LoadedRewrite::Failed;
            }
            // Only what the window changed is written over the account as
            // stored now: its balance, moved meanwhile, stays.
            mine = window;
            const LoadedRewrite rewritten = save.rewrite(place, mine);
            if (rewritten == LoadedRewrite::Written) {
                ArchiveStatus = group.Commit();
                if (ArchiveStatus != VmxStat::Ok) {
                    later.noteFailure(ArchiveOp::Write, cc, kAccountRewriteAt);
                    return LoadedRewrite::Failed;
                }
            }
            return rewritten;
        },
        &mine);
    if (!later.empty()) later.tell();
    if (outcome == LoadedRewrite::Written) {
        result.written = true;
        result.code = loaded.code;
    } else if (outcome == LoadedRewrite::Kept) {
        result.kept = mine;
    } else if (outcome != LoadedRewrite::Refused) {
        if (result.status == 0) result.status = ArchiveStatus;
        result.gone = outcome == LoadedRewrite::Gone;
    }
    const int status = ArchiveStatus;
    CloseCc();
    ArchiveStatus = status;
    return result;
}

QString BankDescriptionTakenMessage(const QString& description)
{
    return QStringLiteral("Conto corrente già registrato: un altro conto corrente ha già la descrizione «%1». "
                          "Nulla è stato registrato.")
        .arg(description.trimmed());
}

BankAccountDeletion DeleteBankAccount(const QString& listText)
{
    OpenCc();
    if (ArchiveStatus != VmxStat::Ok) return BankAccountDeletion::Failed;
    OpenCx();
    if (ArchiveStatus != VmxStat::Ok) {
        CloseCc();
        return BankAccountDeletion::Failed;
    }
    BankAccountDeletion outcome = BankAccountDeletion::NotFound;
    const auto found = FindOnOpenCc(listText);
    if (found && found->code != QLatin1String(CashAccountKey)) {
        // Under the account's lock no movement can be added to it between
        // the test and the deletion.
        BankAccountLock lock(found->code);
        if (lock.status() != VmxStat::Ok) {
            outcome = BankAccountDeletion::Failed;
        } else {
            std::string key = found->code.toStdString(), key2, primaryKey;
            CashMovementRecord m;
            const VmxStatus moved = VmxGet(HandleCx, 1, VmxOp::Find, key, key2, primaryKey, m);
            if (moved == VmxStat::Ok) {
                outcome = BankAccountDeletion::HasMovements;
            } else if (moved != VmxStat::NotFound) {
                ArchiveStatus = moved;
                ReportArchiveError(ArchiveOp::Read, CashMovementRecord::kArchiveNumber, kAccountDeleteAt);
                outcome = BankAccountDeletion::Failed;
            } else {
                const VmxStatus deleted = VmxDelete(HandleCc, found->code.toStdString());
                if (deleted == VmxStat::Ok) {
                    outcome = BankAccountDeletion::Deleted;
                } else {
                    ArchiveStatus = deleted;
                    ReportArchiveError(ArchiveOp::Delete, BankAccountRecord::kArchiveNumber, kAccountDeleteAt);
                    outcome = BankAccountDeletion::Failed;
                }
            }
        }
    }
    CloseCx();
    CloseCc();
    return outcome;
}

QString BankBalanceText(const BankAccountRecord& record)
{
    const Currency shown = Currency::FromDouble(record.Balance) + Currency::FromDouble(record.SecondBalance);
    return Format(shown.ToDouble(), QStringLiteral("###,##0.00"));
}
