#pragma once
// The one order of the locks that registrations, card and table saves and
// deletions take, and the locks that guard master data against deletion.
//
// Every lock waited for is taken in this order of ranks, and inside a rank
// the lock on every key first, then the keys in byte order:
//   counters ("pr")  <  documents ("xx")  <  articles ("ma")  <  VAT codes
//   ("civa")  <  payment conditions ("cpag")  <  accounts ("pc")  <  bank
//   accounts ("cc").
// Two workstations that follow it never wait for each other. A LockSet takes
// what it is given sorted so; a lock taken by hand must come after every
// lock of a higher rank (or a higher key of its rank) it still holds. The
// engine checks it (VmxSetLockRanks, installed with LockRankOfArchive): a
// wait against the order is recorded and fails the tests.
//
// A wait made while holding other locks lasts a few seconds at most
// (VmxSetHeldLockWaitBound): a LockSet that meets it lets go of all it took
// and tries again from its first lock, a few times, then answers
// VmxStat::LockCycle, which ReportArchiveError tells the operator.
#include "isam/vmx.h"

#include <QString>
#include <string>
#include <vector>

enum class LockRank {
    Counter = 1,       // "pr": one key per counter
    Document = 2,      // "xx"
    Article = 3,       // "ma"
    VatCode = 4,       // "civa": VatCodeLockKey, or the whole table
    PaymentCondition = 5,  // "cpag": PaymentConditionLockKey
    Account = 6,       // "pc"
    BankAccount = 7,   // "cc"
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
    // again from the first lock (a few times, after a short pause). Any
    // status other than Ok is answered (not reported); what this take()
    // could not take stays untaken, what the set held before stays held.
    VmxStatus take();
    // Lets go of everything the set holds, in the reverse order.
    void release();
    bool empty() const { return m_held.empty() && m_pending.empty(); }

    struct Lock {
        VmxHandle handle = 0;
        LockRank rank = LockRank::Counter;
        bool whole = false;
        std::string key;
    };

private:
    VmxStatus takeInOrder(const std::vector<Lock>& locks);
    std::vector<Lock> m_held;
    std::vector<Lock> m_pending;
};

// ------------------------------------------------------ VAT codes

// The locks a registration holds, from before its group to its end, on the
// VAT codes it names (one key of "civa" per code, in code order). The save
// of the VAT table locks the whole table, so it either lands before the
// registration's look-up (which then refuses a code it removed) or waits
// until the registration is stored (and then finds the code in use).
// The object opens a handle of its own on "civa"; the locks go with it.
class VatCodeLocks {
public:
    VatCodeLocks() = default;
    // Asks every lock (waiting as LockSet::take waits); status() tells.
    explicit VatCodeLocks(const std::vector<std::string>& codes);
    ~VatCodeLocks();
    VatCodeLocks(const VatCodeLocks&) = delete;
    VatCodeLocks& operator=(const VatCodeLocks&) = delete;
    VmxStatus status() const { return m_status; }
    // The handle the look-up inside the group reads the table on.
    VmxHandle civa() const { return m_civa; }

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
