// Copies of archives as they stand at one moment, for the backup
// (VmxSnapshot, VmxSnapshotUnchecked), and the check of such copies
// (VmxCheckCopies), made side by side on several threads.
#include "isam/vmx_snapshot.h"
#include "isam/file_door.h"
#include "isam/vmx_check.h"
#include "isam/vmx_engine.h"
#include "isam/vmx_files.h"
#include "isam/vmx_index_check.h"
#include "isam/vmx_schema.h"
#include "isam/vmx_vfs.h"
#include "isam/vmx_wait.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

using namespace vmxengine;

namespace vmxengine {

// A descriptor a snapshot copies is read whole up to this (the engine's own
// are a few kilobytes).
constexpr off_t kSnapshotDescriptorLimit = 16 * 1024 * 1024;

// The threads a snapshot copies and checks its archives on: the processors
// this process may run on, at most 8.
std::size_t SnapshotThreads()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    int n = 0;
    if (sched_getaffinity(0, sizeof set, &set) == 0) n = CPU_COUNT(&set);
    if (n <= 0) n = static_cast<int>(std::thread::hardware_concurrency());
    return static_cast<std::size_t>(std::clamp(n, 1, 8));
}

// Runs `task` for every index of `weights` on up to `threads` threads, the
// heaviest first; once a task has failed no other is started. The tasks
// touch nothing but their own connections and the atomic work counts.
void SideBySide(const std::vector<long long>& weights, std::size_t threads, const std::function<bool(std::size_t)>& task)
{
    std::vector<std::size_t> order(weights.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return weights[a] > weights[b]; });
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    auto work = [&] {
        for (std::size_t k; !failed && (k = next.fetch_add(1)) < order.size();)
            if (!task(order[k])) failed = true;
    };
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < std::min(threads, order.size()); ++t) helpers.emplace_back(work);
    work();
    for (std::thread& h : helpers) h.join();
}

// The archives of `fileNames` in the writers' order and their copies in
// `targetFolder`.
void SnapshotNames(const std::vector<std::string>& fileNames, const std::string& targetFolder,
                   std::vector<std::string>& bases, std::vector<std::string>& copies)
{
    for (const std::string& n : fileNames) bases.push_back(BaseName(n));
    std::sort(bases.begin(), bases.end());
    bases.erase(std::unique(bases.begin(), bases.end()), bases.end());
    for (const std::string& base : bases) copies.push_back((fs::path(targetFolder) / fs::path(base).filename()).string());
}

// Checks the copies side by side, `pages` each (the work counted).
VmxStatus CheckCopies(const std::vector<std::string>& copies, const std::vector<long long>& pages)
{
    std::vector<int> codes(copies.size(), SQLITE_OK), errors(copies.size(), 0);
    SideBySide(pages, SnapshotThreads(), [&](std::size_t i) {
        // The copy is this process's own: read through a mapping of it,
        // without a copy of every page into SQLite's cache. Its check moves
        // its share of the work, `pages[i]`, as it goes.
        // SQLite's quick check (every page and record) takes the first
        // three fifths of its share, the walks of its indexes against its
        // records (VmxIndexesAgree, in place of a search in every index for
        // every record) the rest.
        CountedCheckOptions options;
        options.mapped = true;
        options.descriptorNeeded = false;
        long long checkTotal = 0, counted = 0, records = 0;
        const long long quickShare = pages[i] * 3 / 5;
        auto tell = [&](long long share) {
            if (share > counted) {
                g_workDone += share - counted;
                counted = share;
            }
        };
        options.indexes = [&](sqlite3* db, long long rows) {
            return VmxIndexesAgree(db, rows, [&](long long done, long long total) {
                tell(quickShare + (total > 0 ? (pages[i] - quickShare) * std::min(done, total) / total : 0));
            });
        };
        const int code = CountedIntegrityCheck(
            copies[i], options, [&](long long total) { checkTotal = total; },
            [&](long long work) { tell(checkTotal > 0 ? quickShare * std::min(work, checkTotal) / checkTotal : 0); },
            records, errors[i]);
        g_workDone += pages[i] - counted;
        codes[i] = code;
        return code == SQLITE_OK;
    });
    for (std::size_t i = 0; i < codes.size(); ++i)
        if (codes[i] != SQLITE_OK) return StatusOf(codes[i], errors[i]);
    return VmxStat::Ok;
}

// Copies the data file of `db` (a connection holding its read transaction,
// which keeps every writer out of the file) into the new file `to`
// as it lies on the disk: its first `pages` pages, counted in g_workDone a
// thousand at a time. SQLITE_OK, or SQLITE_IOERR with the system's error in
// `sysErr`; SQLITE_NOTFOUND, nothing made, when the file is not a plain file
// in the engine's own journal mode (SQLite's copy takes it then).
int CopyDataFileAsItLies(sqlite3* db, const std::string& to, long long pages, int& sysErr)
{
    long long pageSize = 0;
    sqlite3_stmt* q = nullptr;
    if (vmxwait::PrepareWaiting(db, "PRAGMA page_size", -1, &q, nullptr) == SQLITE_OK && vmxwait::StepWaiting(q) == SQLITE_ROW)
        pageSize = sqlite3_column_int64(q, 0);
    sqlite3_finalize(q);
    if (pageSize <= 0 || pages < 0) return SQLITE_NOTFOUND;
    // Read through the descriptor SQLite holds, never one of this copy's own:
    // closing it would let go of the read transaction's lock on the file
    // while the other archives are still copied.
    const int in = EngineFileDescriptor(db, "main");
    if (in < 0) return SQLITE_NOTFOUND;
    // A rollback journal (the file format's bytes 18 and 19 at 1), never WAL.
    struct stat st {};
    unsigned char header[20] = {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode) || ::pread(in, header, sizeof header, 0) != ssize_t(sizeof header) ||
        header[18] != 1 || header[19] != 1)
        return SQLITE_NOTFOUND;
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (out < 0) {
        sysErr = errno;
        return SQLITE_IOERR;
    }
    DoorOpenToGroupBeside(out, to, 0666);
    const off_t total = off_t(pages * pageSize);
    const off_t chunk = off_t(1024 * pageSize);
    off_t at = 0;
    long long counted = 0;
    bool inKernel = true;  // copy_file_range, until the system refuses it for these files
    std::vector<char> buffer;
    int error = 0;
    while (at < total && !error) {
        const std::size_t want = std::size_t(std::min(chunk, total - at));
        ssize_t n = -1;
        if (inKernel) {
            off_t inAt = at, outAt = at;
            n = ::copy_file_range(in, &inAt, out, &outAt, want, 0);
            if (n < 0 && (errno == ENOSYS || errno == EXDEV || errno == EINVAL || errno == EOPNOTSUPP)) {
                inKernel = false;
                continue;
            }
        } else {
            buffer.resize(want);
            n = ::pread(in, buffer.data(), want, at);
            for (ssize_t put = 0; n > 0 && put < n;) {
                const ssize_t w = ::pwrite(out, buffer.data() + put, std::size_t(n - put), at + put);
                if (w < 0 && errno == EINTR) continue;
                if (w <= 0) {
                    n = -1;
                    break;
                }
                put += w;
            }
        }
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno ? errno : EIO;
            break;
        }
        if (n == 0) break;  // the file ends before its last page: SQLite reads nothing there either
        at += n;
        const long long copied = at / pageSize;
        g_workDone += copied - counted;
        counted = copied;
    }
    if (::close(out) != 0 && !error) error = errno;
    g_workDone += pages - counted;
    if (error) {
        sysErr = error;
        return SQLITE_IOERR;
    }
    return SQLITE_OK;
}

// Makes the copies; checks them when `check`.
VmxStatus TakeSnapshot(const std::vector<std::string>& fileNames, const std::string& targetFolder, bool check)
{
    std::lock_guard lock(g_mutex);
    // The order of the writers' groups.
    std::vector<std::string> bases, copies;
    SnapshotNames(fileNames, targetFolder, bases, copies);

    std::vector<sqlite3*> sources;
    int rc = SQLITE_OK;
    int err = 0;
    auto finish = [&](int code, int sysErr) {
        for (sqlite3* db : sources) {
            Exec(db, "COMMIT");
            sqlite3_close_v2(db);
        }
        sources.clear();
        return StatusOf(code, sysErr);
    };
    for (const std::string& base : bases) {
        struct stat st {};
        if (::stat((base + ".ISD").c_str(), &st) != 0) return finish(SQLITE_CANTOPEN, errno);
        sqlite3* db = nullptr;
        rc = OpenConnection(base + ".ISD", &db, false);
        if (rc == SQLITE_OK) {
            sources.push_back(db);
            // The read takes the shared lock; a journal left by a crashed
            // write is rolled back first. Only archives of the engine's own
            // shape are copied.
            rc = Exec(db, "BEGIN");
            Meta m;
            if (rc == SQLITE_OK) rc = ReadMeta(db, base, m);
        }
        if (rc != SQLITE_OK) {
            err = db ? sqlite3_system_errno(db) : errno;
            if (db && std::find(sources.begin(), sources.end(), db) == sources.end()) sqlite3_close_v2(db);
            return finish(rc, err);
        }
    }
    // The work, counted in pages: each archive's pages copied, then checked
    // in the copy.
    g_workDone = 0;
    WorkTotalReset resetTotal;
    std::vector<long long> pages;
    long long allPages = 0;
    for (sqlite3* db : sources) {
        sqlite3_stmt* c = nullptr;
        long long n = 0;
        if (vmxwait::PrepareWaiting(db, "PRAGMA page_count", -1, &c, nullptr) == SQLITE_OK && vmxwait::StepWaiting(c) == SQLITE_ROW)
            n = sqlite3_column_int64(c, 0);
        sqlite3_finalize(c);
        pages.push_back(n);
        allPages += n;
    }
    g_workTotal = (check ? 2 : 1) * allPages;
    // The archives are copied side by side, each on its own connections,
    // every read transaction standing until the last copy is done; then the
    // copies are checked side by side. The first failure in the archives'
    // order is the one answered.
    const std::size_t threads = SnapshotThreads();
    std::vector<int> codes(bases.size(), SQLITE_OK), errors(bases.size(), 0);
    // Why a copy was refused: told once the copies are done, for the
    // failure answered.
    std::vector<VmxRefusal> refusals(bases.size());
    auto firstFailure = [&]() -> std::optional<VmxStatus> {
        for (std::size_t i = 0; i < codes.size(); ++i) {
            if (codes[i] == SQLITE_OK) continue;
            if (codes[i] == kNotAnArchiveRc) RefuseArchive(refusals[i].archive, refusals[i].reason);
            return StatusOf(codes[i], errors[i]);
        }
        return std::nullopt;
    };
    SideBySide(pages, threads, [&](std::size_t i) {
        const std::string& target = copies[i];
        ::unlink((target + ".ISD").c_str());
        // The data file copied as it lies, under the read transaction; one
        // of another journal mode through SQLite's copy, page by page.
        int code = CopyDataFileAsItLies(sources[i], target + ".ISD", pages[i], errors[i]);
        if (code == SQLITE_NOTFOUND) {
            errors[i] = 0;
            sqlite3* dst = nullptr;
            code = OpenConnection(target + ".ISD", &dst, true);
            // A copy aside, thrown away unless whole: its journal kept in
            // memory and nothing forced to the disk.
            if (code == SQLITE_OK) code = Exec(dst, "PRAGMA journal_mode = MEMORY; PRAGMA synchronous = OFF");
            if (code == SQLITE_OK) {
                sqlite3_backup* b = sqlite3_backup_init(dst, "main", sources[i], "main");
                if (!b) {
                    code = sqlite3_errcode(dst);
                } else {
                    long long counted = 0;
                    do {
                        code = sqlite3_backup_step(b, 1024);
                        const long long copied = sqlite3_backup_pagecount(b) - sqlite3_backup_remaining(b);
                        g_workDone += copied - counted;
                        counted = copied;
                    } while (code == SQLITE_OK);
                    if (code == SQLITE_DONE) code = SQLITE_OK;
                    const int fin = sqlite3_backup_finish(b);
                    if (code == SQLITE_OK) code = fin;
                }
            }
            errors[i] = dst ? sqlite3_system_errno(dst) : errno;
            sqlite3_close_v2(dst);
        }
        if (code == SQLITE_OK) {
            // The descriptor is read and written through the door: a link
            // under its name (to a file anywhere) is refused, never copied.
            const fs::path from(bases[i] + ".ISM");
            DoorRefusal why;
            std::string text;
            const DoorFolder at = DoorOpenFolder(from.parent_path().string(), "", &why);
            if (!at.valid()) {
                code = SQLITE_IOERR;
                errors[i] = why.error;
            } else if (DoorReadWhole(at, from.filename().string(), &text, kSnapshotDescriptorLimit, &why)) {
                if (!WriteTextFile(target + ".ISM", text)) {
                    errors[i] = errno;
                    code = SQLITE_IOERR;
                    if (t_textRefused) {
                        code = kNotAnArchiveRc;
                        refusals[i] = {ArchiveNameOf(target), "il suo file " + fs::path(target).filename().string() +
                                                                  ".ISM non è un file normale"};
                    }
                }
            } else if (why.fault == DoorFault::Link || why.fault == DoorFault::NotPlainFile ||
                       why.fault == DoorFault::TooLarge) {
                code = kNotAnArchiveRc;
                errors[i] = 0;
                refusals[i] = {ArchiveNameOf(bases[i]), "il suo file " + from.filename().string() + " non è un file normale"};
            } else if (why.fault != DoorFault::Missing) {
                code = SQLITE_IOERR;
                errors[i] = why.error;
            }
        }
        if (code == SQLITE_OK) {
            const int fd = ::open((target + ".ISF").c_str(),
                                  O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
            if (fd < 0) {
                code = SQLITE_IOERR;
                errors[i] = errno;
            } else {
                DoorOpenToGroupBeside(fd, target + ".ISF", 0666);
                ::close(fd);
            }
        }
        codes[i] = code;
        return code == SQLITE_OK;
    });
    if (const auto failure = firstFailure()) {
        finish(SQLITE_OK, 0);
        return *failure;
    }
    finish(SQLITE_OK, 0);
    if (!check) return VmxStat::Ok;
    g_workDone = allPages;
    const VmxStatus checked = CheckCopies(copies, pages);
    return checked;
}

}  // namespace vmxengine

VmxStatus VmxSnapshot(const std::vector<std::string>& fileNames, const std::string& targetFolder)
{
    if (vmxwait::InsideWait()) return VmxStat::InWait;
    std::lock_guard lock(g_mutex);
    return TakeSnapshot(fileNames, targetFolder, true);
}

VmxStatus VmxSnapshotUnchecked(const std::vector<std::string>& fileNames, const std::string& targetFolder)
{
    if (vmxwait::InsideWait()) return VmxStat::InWait;
    std::lock_guard lock(g_mutex);
    return TakeSnapshot(fileNames, targetFolder, false);
}

VmxStatus VmxCheckCopies(const std::vector<std::string>& fileNames, const std::string& targetFolder)
{
    if (vmxwait::InsideWait()) return VmxStat::InWait;
    std::lock_guard lock(g_mutex);
    std::vector<std::string> bases, copies;
    SnapshotNames(fileNames, targetFolder, bases, copies);
    std::vector<long long> pages;
    long long allPages = 0;
    for (const std::string& copy : copies) {
        struct stat st {};
        if (::stat((copy + ".ISD").c_str(), &st) != 0) return StatusOfErrno(errno);
        pages.push_back(static_cast<long long>(st.st_size));
        allPages += pages.back();
    }
    g_workDone = 0;
    WorkTotalReset resetTotal;
    g_workTotal = allPages;
    return CheckCopies(copies, pages);
}
