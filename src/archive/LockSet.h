#pragma once
// The one order of the locks that registrations, card and table saves and
// deletions take, and the locks that guard master data against deletion.
//
// Every lock waited for is taken in this order of ranks, and inside a rank
// the lock on every key first, then the keys in byte order:
//   counters ("pr")  <  documents ("xx")  <  articles ("ma")  <  VAT codes
//   ("civa")  <  payment conditions ("cpag")  <  accounts ("pc")  <  bank
//   accounts ("cc")  <  a lock taken alone (LockRank::Alone).
// Two workstations that follow it never wait for each other. A LockSet takes
// what it is given sorted so; a set of its own taken while the operation
// holds another must ask only what sorts after all that is held. The
// engine checks it (VmxSetLockRanks, installed with LockRankOfArchive): a
// wait against the order is recorded and fails the tests.
//
// Every lock an operation takes goes into its one LockSet, so that letting
// go of the set lets go of everything the operation holds. Nothing outside
// this file's LockSet waits for a lock (the check "locks" keeps it so).
//
// A wait made while holding other locks lasts a few seconds at most
// (VmxSetHeldLockWaitBound): a LockSet that meets it lets go of all it took
// and tries again from its first lock, a few times, then answers
// VmxStat::LockCycle, which ReportArchiveError tells the operator naming the
// lock met (TakeLockMetText) — only when the engine knows that the holder
// waits in turn for a lock of this process (a true cycle). A lock another
// workstation holds for a long step (VmxMarkLongStep: the VAT table's walk
// of its codes' users) is not cut, nor one held past the bound by a holder
// that waits for nothing here (it works on, or it stopped): the set lets go
// of all it holds, waits for that lock holding nothing (the wait window,
// with "Annulla", saying what it waits for: LockWaitTold), then takes
// everything again in order.
#include "isam/vmx.h"

#include <QString>
#include <chrono>
#include <string>
#include <vector>

class LockWaitTold;

// The long steps a holder names to the workstations that wait for its
// locks (LockSet::markLongStep), told in their wait window.
enum class LongStepKind {
    Unnamed = 0,
    VatTableSave = 1,        // the VAT table's save walking its codes' users
    RegisterFinalPrint = 2,  // the registers' final print recording its month
    FinalSettlement = 3,     // the final VAT settlement reading the registers
};

enum class LockRank {
    Counter = 1,       // "pr": one key per counter
    Document = 2,      // "xx"
    Article = 3,       // "ma"
    VatCode = 4,       // "civa": VatCodeLockKey, or the whole table
    PaymentCondition = 5,  // "cpag": PaymentConditionLockKey
    Account = 6,       // "pc"
    BankAccount = 7,   // "cc"
    // A lock an operation takes in a set of its own, after all it holds: the
    // company registry ("dataz"), the layout choice ("ssmod"), the VAT
    // balances ("si"), a record saved through the shared save
    // (LoadedRecordRewrite.h). The engine ranks it by its archive.
    Alone = 8,
};

// The rank of the archive `engineName` (as the engine names it: the data
// folder, year and company, then the suffix), -1 for an archive outside the
// order. Installed in the engine once this file is linked in.
int LockRankOfArchive(const std::string& engineName);

// Locks taken together in the order above, let go in the reverse order
// when the set is released or destroyed. Locks added after a take() are
// taken by the next take(): they must all sort after what is held.
class LockSet {
public:
    LockSet() = default;
    ~LockSet() { release(); }
    LockSet(const LockSet&) = delete;
    LockSet& operator=(const LockSet&) = delete;

    // The key `key` of the archive open on `handle`.
    void add(VmxHandle handle, LockRank rank, const std::string& key);
    // Every key of the archive open on `handle`.
    void addWhole(VmxHandle handle, LockRank rank);
    // Takes what was added since the last take(), waiting as VmxLockWait
    // waits. On LockCycle everything the set holds is let go and taken
    // again from the first lock (a few times, after a short pause); on
    // LongStep and HeldElsewhere everything is let go, the lock met waited
    // for alone, and everything taken again. Any
    // status other than Ok is answered (not reported); what this take()
    // could not take stays untaken, what the set held before stays held.
    // `timeoutMs` >= 0 bounds each wait as VmxLockWait's (RecordLocked
    // after it).
    VmxStatus take(int timeoutMs = -1);
    // Lets go of everything the set holds, in the reverse order.
    void release();
    bool empty() const { return m_held.empty() && m_pending.empty(); }
    // Whether a take() let go, for a while, of locks an earlier take() had
    // given: the caller reads again what it read under them (or begins
    // again).
    bool letGoOfEarlier() const { return m_letGoOfEarlier; }
    // The rank of the lock the last take() that failed stopped on (so that
    // the caller reports the failure at that archive's position).
    LockRank metRank() const { return m_met.rank; }
    // Marks what the set holds as held for a long step of this process
    // (VmxMarkLongStep), named `what` to the waiters, or takes the mark away.
    void markLongStep(bool on, LongStepKind what = LongStepKind::Unnamed);

    struct Lock {
        VmxHandle handle = 0;
        LockRank rank = LockRank::Counter;
        bool whole = false;
        std::string key;
    };

private:
    VmxStatus takeInOrder(const std::vector<Lock>& locks, int timeoutMs, LockWaitTold& told);
    // The wait window is told of a wait for `l` (since its first wait in
    // this take).
    void tellWaitFor(const Lock& l, LockWaitTold& told);
    std::vector<Lock> m_held;
    std::vector<Lock> m_pending;
    Lock m_met;  // the lock the last take() stopped on
    bool m_letGoOfEarlier = false;
    // The lock the take in progress waits for, and since when.
    Lock m_waitedFor;
    std::chrono::steady_clock::time_point m_waitedSince;
};

// What the wait window says of a wait for `l` that began at `since`: the
// holder's step when it named one ("un'altra postazione sta registrando la
// tabella dei codici IVA…", past the short bound "… da 15 secondi…"); within
// it "un'altra postazione sta registrando…"; past it, the lock as held ("il
// codice IVA «22» è in uso su un'altra postazione da 15 secondi.").
QString LockWaitText(const LockSet::Lock& l, std::chrono::steady_clock::time_point since);

// What the wait window says of SQLite's wait for another workstation's
// write on the archive of file name `archiveFileName` ("2026ABma", empty
// when not known) that has lasted `elapsedMs`, after "In attesa: ": within
// the short bound "un'altra postazione sta registrando nell'archivio
// «magazzino»…"; past it "l'archivio «magazzino» è in uso su un'altra
// postazione da 15 secondi.".
QString EngineBusyWaitText(const std::string& archiveFileName, int elapsedMs);

// What the last take() that gave up on another workstation's lock met
// ("la tabella IVA è in registrazione su un'altra postazione"), emptied by
// the call; empty when none gave up since.
QString TakeLockMetText();

// ------------------------------------------------------ VAT codes

// The locks a registration holds, from before its group to its end, on the
// VAT codes it names (one key of "civa" per code, in code order). The save
// of the VAT table locks the codes it removes or re-rates, so it either
// lands before the registration's look-up (which then refuses a code it
// removed) or waits until the registration is stored (and then finds the
// code in use); a registration that meets them while the save walks their
// users waits for it holding nothing.
// The object opens a handle of its own on "civa"; the locks go with it.
class VatCodeLocks {
public:
    VatCodeLocks() = default;
    // Asks every lock (waiting as LockSet::take waits); status() tells.
    explicit VatCodeLocks(const std::vector<std::string>& codes);
    // The same locks added to `into` (the caller's one set, holding what
    // sorts before them) and taken with it; they go with that set.
    VatCodeLocks(const std::vector<std::string>& codes, LockSet& into);
    ~VatCodeLocks();
    VatCodeLocks(const VatCodeLocks&) = delete;
    VatCodeLocks& operator=(const VatCodeLocks&) = delete;
    VmxStatus status() const { return m_status; }
    // The handle the look-up inside the group reads the table on.
    VmxHandle civa() const { return m_civa; }
    // Marks the codes' locks as held for a long step (VmxMarkLongStep).
    void markLongStep(bool on, LongStepKind what = LongStepKind::Unnamed) { m_locks.markLongStep(on, what); }

private:
    VmxHandle m_civa = 0;
    LockSet m_locks;
    VmxStatus m_status = VmxStat::Ok;
};

// The key a registration locks for `code` in "civa".
std::string VatCodeLockKey(const std::string& code);

// The codes of `codes` that are not empty, trimmed, each once (letter case
// ignored), in code order.
std::vector<std::string> DistinctVatCodes(const std::vector<std::string>& codes);

// ---------------------------------------------- payment conditions

// The lock a registration (and an account card's save) holds on the payment
// condition it names, from before its group to its end; the deletion of the
// condition takes the same lock, so it either lands before the look-up
// (which refuses) or waits and then finds the condition in use. An empty
// description locks nothing. A handle of its own on "cpag".
class PaymentConditionLock {
public:
    PaymentConditionLock() = default;
    explicit PaymentConditionLock(const QString& description);
    // The same lock added to `into` and taken with it (as VatCodeLocks).
    PaymentConditionLock(const QString& description, LockSet& into);
    ~PaymentConditionLock();
    PaymentConditionLock(const PaymentConditionLock&) = delete;
    PaymentConditionLock& operator=(const PaymentConditionLock&) = delete;
    VmxStatus status() const { return m_status; }
    VmxHandle cpag() const { return m_cpag; }
    // Inside the group: whether the condition is still stored (true for an
    // empty description); a failed read sets `failed` (not reported).
    bool stillThere(VmxStatus& failed) const;

private:
    QString m_description;
    VmxHandle m_cpag = 0;
    LockSet m_locks;
    VmxStatus m_status = VmxStat::Ok;
};

// The key locked for the condition `description` in "cpag".
std::string PaymentConditionLockKey(const QString& description);
