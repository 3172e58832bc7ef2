#pragma once
// The integrity checks of the engine's archives and the count of the work of
// its long calls (isam/vmx_check.cpp), as the rest of the engine uses them.

#include <sqlite3.h>

#include <atomic>
#include <functional>
#include <string>

namespace vmxengine {

// The VM instructions between two looks at the work of a running statement.
constexpr int kProgressOps = 4096;

// The count of the long call in progress: an atomic the call writes and any
// thread reads, telling the work hook (VmxSetWorkHook) each time it moves.
class WorkDone {
public:
    WorkDone& operator=(long long value)
    {
        Moved(m_value.exchange(value), value);
        return *this;
    }
    WorkDone& operator+=(long long more)
    {
        const long long before = m_value.fetch_add(more);
        Moved(before, before + more);
        return *this;
    }
    WorkDone& operator++() { return *this += 1; }
    operator long long() const { return m_value.load(); }
    long long load() const { return m_value.load(); }

private:
    static void Moved(long long before, long long after);
    std::atomic<long long> m_value{0};
};

// Records the engine's long call in progress has gone through, and the work
// it does in all (see VmxWorkDone, VmxWorkTotal); written by the call's
// thread, read by any. A call sets its done to 0 before its total, and its
// total back to 0 when it ends, so that a reader that finds a total reads
// the done of the same call.
extern WorkDone g_workDone;
extern std::atomic<long long> g_workTotal;

// The total of the long call in progress back to 0 when it ends, however.
struct WorkTotalReset {
    ~WorkTotalReset() { g_workTotal = 0; }
};

// A copy made to replace an archive, checked whole: `expected` records in
// it, the file and its indexes sound. SQLITE_CORRUPT when it is not.
int CopyWhole(sqlite3* t, long long expected);

// How a counted check opens the file and what it answers.
struct CountedCheckOptions {
    bool mapped = false;        // read through a mapping of the file (a copy of this process's own)
    bool descriptorNeeded = true;  // a descriptor the engine refuses fails the check
    // SQLite's quick check (every page and record, the indexes' content
    // left out), then `indexes` on the same connection for the rest (given
    // the records of the table), SQLITE_NOTFOUND from it meaning the full
    // integrity check must be made after all.
    std::function<int(sqlite3* db, long long records)> indexes;
};

// SQLite's integrity check of the data file of the archive `base`, on a
// connection of its own, read-only, opened through the layer that counts
// what it reads: `started` is told the work in all before anything of it is
// done, `moved` the work done each time it goes up, both on this thread.
// `records` answers the records in the file. SQLITE_OK when the file is
// sound, SQLITE_CORRUPT when the check fails, or the error that stopped it
// (the system's error in `sysErr`). Without a descriptor (when not needed)
// the pages alone are counted.
int CountedIntegrityCheck(const std::string& base, const CountedCheckOptions& options,
                          const std::function<void(long long total)>& started,
                          const std::function<void(long long done)>& moved, long long& records, int& sysErr);

}  // namespace vmxengine
