#pragma once
// The workstations' use of the data folder: the state shared by the files
// of its jobs (not for callers: they include archive/CompanyUse.h and
// archive/WorkstationBuilds.h). Every name here is their own (namespace
// companyuse); the files:
//   CompanyUse.cpp         the lock file opened, the installation and the
//                          companies and years in use, an operation's
//                          companies taken alone
//   WorkstationBuilds.cpp  the versions' presences: the entry of the build
//                          each workstation runs, written and read, and the
//                          refusals of another format
#include "archive/FolderFormat.h"

#include <QString>

#include <mutex>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/types.h>

namespace companyuse {

// The lock file's bytes: 0 the installation, then 256 bytes per company code
// (one per year from 1900), the code's two characters making its number.
inline constexpr long long kInstallationByte = 0;
inline constexpr long long kYearsPerCompany = 256;
inline constexpr int kFirstYear = 1900;

// The marks of the steps: byte kStepMarks + step * kStepMarkSpan + the
// byte of the company and year.
inline constexpr long long kStepMarks = 1LL << 40;
inline constexpr long long kStepMarkSpan = 1LL << 32;

// The presence of a program on the installation: a read lock on the byte
// of its format (kFormatMarks + format), and a write lock on a slot of its
// own (kSlotMarks + slot) whose entry, at kEntryBytes * slot of the file,
// tells its name, version and format. The build before held a read lock
// on byte 0 instead, and told nothing more: such a lock is a workstation
// of that build.
inline constexpr long long kFormatMarks = 3LL << 40;
inline constexpr int kFormats = 256;
inline constexpr long long kSlotMarks = 4LL << 40;
inline constexpr int kSlots = 64;
inline constexpr long long kEntryBytes = 256;
inline constexpr char kEntryHead[] = "ZUNDO POSTAZIONE";

inline int g_fd = -1;
inline pid_t g_owner = 0;       // the process that opened g_fd (a forked child opens its own)
inline QString g_path;          // the file g_fd is open on
inline bool g_inInstallation = false;
inline QString g_code, g_year;  // the company this program is in
inline int g_slot = -1;         // this program's slot while it is on the installation, -1 when none
inline QString g_stationName, g_stationVersion;
inline int g_stationFormat = kFolderFormat;
inline bool g_aloneActive = false;
inline std::vector<std::pair<long long, long long>> g_aloneRanges;

// The state above is the window thread's and, through the save gate, that
// of saves on threads beside it: read and changed only under this lock
// (recursive: the calls below call each other). Nothing waits while it is
// held.
inline std::recursive_mutex& UseLock()
{
    static std::recursive_mutex lock;
    return lock;
}

using HeldUse = std::lock_guard<std::recursive_mutex>;

// The lock of `type` on the range, for fcntl.
struct flock Lock(short type, long long start, long long length);
// Takes (or lets go of) the lock on the open file: 0 or the error.
int SetLock(short type, long long start, long long length);
// Whether a lock was refused because another program holds the range.
bool Busy(int e);
// True when another program holds a lock on the byte that stands in the way
// of `type`; `type` of that lock in `held`.
bool HeldByOther(short type, long long start, short* held = nullptr);
// The byte of this program's format among the presences.
long long PresenceByte();
// Opens the lock file when needed; "" when it is open.
QString EnsureOpen();
// Takes a slot no other program holds and writes this program's entry
// there. A lock file this user may only read takes no slot: the presence
// is then told without a name.
void ClaimSlot();

}  // namespace companyuse
