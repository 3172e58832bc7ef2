/*
 * Maps a company code and year to one byte of a shared lock file and takes open-file locks there:
 * read locks tell a presence, write locks give an operation the bytes alone. EnsureOpen comes
 * before locks are taken, because it also notices a fork or a replaced file. The presence calls
 * and CompanyUseAlone share the state in companyuse: the former ask InsideAlone before touching a
 * byte, and ReleaseRange reads the entered company and slot to leave them held when an operation
 * ends. Locking never waits, so a busy range becomes an Italian refusal at once.
 */
#include "archive/CompanyUse.h"

#include "archive/CompanyUseState.h"
#include "archive/WorkstationBuilds.h"

#include "archive/Archives.h"
#include "archive/CompanyRecord.h"
#include "archive/FolderFormat.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "isam/file_door.h"
#include "platform/WholeFile.h"

#include <QDir>
#include <QStringList>

#include <algorithm>
#include <mutex>
#include <optional>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace companyuse;

namespace {

// The two uppercased characters are the high and low byte of the number: "ab" gives 65 * 256 + 66
// = 16706. The range is tested after uppercasing, since a character such as "ÿ" only then leaves
// the 0xFF limit.
bool CompanyNumber(const QString& code, long long& number)
{
    if (code.size() != 2) return false;
    const QString upper = code.toUpper();
    const unsigned a = upper.at(0).unicode(), b = upper.at(1).unicode();
    if (a < 0x21 || a > 0xFF || b < 0x21 || b > 0xFF) return false;
    number = static_cast<long long>(a) * 256 + b;
    return true;
}

// Accepts four-character years from 1900 to 2155, the 256 slots of a company; 2024 gives slot 124.
// `slot` is written only on success.
bool YearSlot(const QString& year, long long& slot)
{
    if (year.size() != 4) return false;
    bool ok = false;
    const int y = year.toInt(&ok);
    if (!ok || y < kFirstYear || y >= kFirstYear + kYearsPerCompany) return false;
    slot = y - kFirstYear;
    return true;
}

// The 1 steps over the installation's byte. Company "AB" (16706) starts at 4276737, and its year
// 2024 is byte 4276861. The highest possible byte is 16777216, well below kStepMarkSpan, so the
// marks of one step cannot run into those of the next.
long long CompanyStart(long long number)
{
    return 1 + number * kYearsPerCompany;
}

// True when the first lock of another program that stands in the way of
// `type` on the range is a write lock (an operation's).
bool BlockedByOperation(short type, long long start, long long length)
{
    struct flock fl = Lock(type, start, length);
    if (fcntl(g_fd, F_OFD_GETLK, &fl) != 0) return false;
    return fl.l_type == F_WRLCK;
}

// A lock refused on a descriptor opened for reading only.
int WithoutWriteRights(int e)
{
    // A write lock asked on a read-only descriptor fails with EBADF; as EACCES it gets the text
    // about missing write permission. Translate only after Busy has been asked, because Busy takes
    // EACCES for a range held by another.
    return e == EBADF ? EACCES : e;
}

QString ReasonText(int e)
{
    switch (e) {
    case EACCES:
    case EPERM:
    case EROFS: return QStringLiteral("mancano i permessi di scrittura");
    case ENOSPC: return QStringLiteral("spazio su disco insufficiente");
    case ENOLCK: return QStringLiteral("la cartella dei dati non ammette i blocchi dei file");
    case ENOENT: return QStringLiteral("la cartella dei dati non esiste");
    default: return QStringLiteral("errore %1").arg(e);
    }
}

QString FileRefusal(const QString& reason)
{
    return QStringLiteral("Il file \"%1\", con cui le postazioni si segnalano le aziende in uso, non può essere usato: %2.")
        .arg(CompanyUseFileName(), reason);
}

// Closing the last descriptor of the open file drops all its locks, so the state describing them
// is cleared along with it. g_owner and g_path may stay as they are: they count only while g_fd is
// 0 or more.
void Forget()
{
    // In a forked child the descriptor is the parent's too: closing this
    // copy leaves the parent's locks alone.
    if (g_fd >= 0) ::close(g_fd);
    g_fd = -1;
    g_inInstallation = false;
    g_slot = -1;
    g_code.clear();
    g_year.clear();
    g_aloneActive = false;
    g_aloneRanges.clear();
}

// -1 when this program is in no company. Callers test for that before locking, as -1 is no
// position in the file.
long long CompanyByte()
{
    long long number = 0, slot = 0;
    if (g_code.isEmpty() || !CompanyNumber(g_code, number) || !YearSlot(g_year, slot)) return -1;
    return CompanyStart(number) + slot;
}

// Length 0 means up to the end of the file, as in fcntl. Presence calls must ask this first: a
// read lock set inside a range held alone would turn that byte's write lock into a shared one, and
// an unlock would open it to others.
bool InsideAlone(long long byte)
{
    for (const auto& [start, length] : g_aloneRanges)
        if (byte >= start && (length == 0 || byte < start + length)) return true;
    return false;
}

// Gives back a range this program held alone, keeping shared its own
// presence inside it: the presence bytes become shared first, then the rest
// is let go.
void ReleaseRange(long long start, long long length)
{
    // Presences are collected from the current state, not from that at the time of taking, so a
    // company entered or left during the operation is treated rightly. Sorting lets one pass
    // release the gaps between them.
    std::vector<std::pair<long long, short>> kept;
    if (g_inInstallation) kept.emplace_back(PresenceByte(), F_RDLCK);
    if (g_slot >= 0) kept.emplace_back(kSlotMarks + g_slot, F_WRLCK);
    if (const long long b = CompanyByte(); b >= 0) kept.emplace_back(b, F_RDLCK);
    std::sort(kept.begin(), kept.end());
    long long from = start;
    for (const auto& [k, type] : kept) {
        // Example: all of "AB" was held (4276737, 256 bytes) and this program is in 2024. Byte
        // 4276861 becomes shared, the 124 bytes before it are let go, and the last step below lets
        // go of the 131 after it.
        if (k < start || (length != 0 && k >= start + length)) continue;
        SetLock(type, k, 1);
        // The test is needed because a gap of length 0 would not mean nothing to fcntl, but
        // everything up to the end of the file.
        if (k > from) SetLock(F_UNLCK, from, k - from);
        from = std::max(from, k + 1);
    }
    if (length == 0) SetLock(F_UNLCK, from, 0);
    else if (from < start + length) SetLock(F_UNLCK, from, start + length - from);
}

// The byte of a company and year, -1 when the code or year cannot have one.
long long ScopeByte(const CompanyUseScope& scope)
{
    long long number = 0, slot = 0;
    if (!CompanyNumber(scope.code, number) || !YearSlot(scope.year, slot)) return -1;
    return CompanyStart(number) + slot;
}

}  // namespace

namespace companyuse {

struct flock Lock(short type, long long start, long long length)
{
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(start);
    fl.l_len = static_cast<off_t>(length);
    // The F_OFD_ commands demand a zero l_pid and fail with EINVAL otherwise.
    fl.l_pid = 0;
    return fl;
}

// Locks belong to the open file and do not add up: a new type replaces the one this program had on
// those bytes, and a single F_UNLCK ends it however often it was taken. A refused request leaves
// the earlier lock in place.
int SetLock(short type, long long start, long long length)
{
    struct flock fl = Lock(type, start, length);
    return fcntl(g_fd, F_OFD_SETLK, &fl) == 0 ? 0 : errno;
}

// The standard allows either error for a conflicting lock, so both are taken as busy.
bool Busy(int e)
{
    return e == EAGAIN || e == EACCES;
}

long long PresenceByte()
{
    return kFormatMarks + g_stationFormat;
}

// Opens the lock file when needed; "" when it is open.
QString EnsureOpen()
{
    const HeldUse useHeld(UseLock());
    const QString path = CompanyUseFileName();
    const QByteArray native = path.toLocal8Bit();
    bool replaced = false, wasInInstallation = false;
    QString code, year;
    // A forked child shares the parent's open file, and with it the parent's locks; it must open
    // the file anew to have locks of its own.
    if (g_fd >= 0 && (g_owner != ::getpid() || g_path != path)) Forget();
    if (g_fd >= 0) {
        // A file removed or put in its place meanwhile is another file: the
        // locks of the others are on the one the name gives now.
        struct stat named {}, held {};
        // Device and inode together identify the file. lstat is used so that a symbolic link put
        // under the name is compared as itself, not as its target. A removed file makes lstat fail
        // and also leads to reopening.
        if (::lstat(native.constData(), &named) == 0 && ::fstat(g_fd, &held) == 0 &&
            named.st_dev == held.st_dev && named.st_ino == held.st_ino)
            return QString();
        replaced = !g_aloneActive && (g_inInstallation || !g_code.isEmpty());
        if (replaced) {
            // Copied out before Forget clears them; they are needed to take the same presence on
            // the new file.
            wasInInstallation = g_inInstallation;
            code = g_code;
            year = g_year;
        }
        Forget();
    }
    QString reason;
    const int fd = OpenWorkstationLockFile(path, reason);
    if (fd < 0) return FileRefusal(reason);
    g_fd = fd;
    g_owner = ::getpid();
    g_path = path;
    if (replaced) {
        // This program's presence is told again on the file that stands now.
        if (wasInInstallation && SetLock(F_RDLCK, PresenceByte(), 1) == 0) {
            g_inInstallation = true;
            ClaimSlot();
        }
        // The state is filled in only once the lock is granted, so a company that cannot be locked
        // again counts as left. An empty code already fails in CompanyNumber.
        long long number = 0, slot = 0;
        if (CompanyNumber(code, number) && YearSlot(year, slot) &&
            SetLock(F_RDLCK, CompanyStart(number) + slot, 1) == 0) {
            g_code = code;
            g_year = year;
        }
    }
    return QString();
}

// True when another program holds a lock on the byte that stands in the way
// of `type`; `type` of that lock in `held`.
bool HeldByOther(short type, long long start, short* held)
{
    // Locks of this program's own open file never conflict with the query, so only those of others
    // are reported. Asking with F_RDLCK finds write locks only; asking with F_WRLCK finds read
    // locks too.
    struct flock fl = Lock(type, start, 1);
    if (fcntl(g_fd, F_OFD_GETLK, &fl) != 0) return false;
    if (held) *held = fl.l_type;
    return fl.l_type != F_UNLCK;
}

}  // namespace companyuse


QString AloneStepText(AloneStep step)
{
    switch (step) {
    case AloneStep::IndexRebuild: return QStringLiteral("ricostruzione indici");
    case AloneStep::Restore: return QStringLiteral("ripristino");
    case AloneStep::Unnamed: break;
    }
    return QString();
}

bool CompanyHeldAloneElsewhere(const CompanyUseScope& scope)
{
    const HeldUse useHeld(UseLock());
    const long long byte = ScopeByte(scope);
    // A scope without a year has no single byte and gives false, as does a lock file that cannot
    // be opened.
    if (byte < 0 || !EnsureOpen().isEmpty()) return false;
    short held = F_UNLCK;
    return HeldByOther(F_RDLCK, byte, &held) && held == F_WRLCK;
}

QString CompanyHeldAloneText(const CompanyUseScope& scope)
{
    QString step;
    if (const long long byte = ScopeByte(scope); byte >= 0 && EnsureOpen().isEmpty()) {
        // The marks are read locks, so they show up only when a write lock is asked about. For
        // Restore and byte 4276861 the byte asked is 2^40 + 2 * 2^32 + 4276861.
        for (const AloneStep s : {AloneStep::IndexRebuild, AloneStep::Restore})
            if (HeldByOther(F_WRLCK, kStepMarks + static_cast<long long>(s) * kStepMarkSpan + byte)) step = AloneStepText(s);
    }
    return QStringLiteral("L'azienda %1, anno %2, è in uso esclusivo su un'altra postazione%3")
        .arg(CompanyNameWithCode(scope.code), scope.year,
             step.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(step));
}

CompanyLook::CompanyLook(const QString& code, const QString& year)
{
    const HeldUse useHeld(UseLock());
    const long long byte = ScopeByte({code, year});
    if (byte < 0 || !EnsureOpen().isEmpty()) return;  // looked into as before: nothing to keep out
    // The destructor's unlock would end the program's own presence on this byte, and a read lock
    // would weaken a range held alone; m_byte therefore stays -1 and nothing is undone later.
    if (byte == CompanyByte() || InsideAlone(byte)) return;
    const int e = SetLock(F_RDLCK, byte, 1);
    if (e == 0) m_byte = byte;
    else if (Busy(e)) m_heldAlone = true;
}

CompanyLook::~CompanyLook()
{
    const HeldUse useHeld(UseLock());
    // Asked again because the program may have entered this company, or taken it alone, since the
    // constructor; the byte then belongs to that use and must stay locked.
    if (m_byte >= 0 && g_fd >= 0 && g_owner == ::getpid() && m_byte != CompanyByte() && !InsideAlone(m_byte))
        SetLock(F_UNLCK, m_byte, 1);
}

QString CompanyUseFileName()
{
    return DataFolder + QStringLiteral("postazioni.lck");
}

int OpenWorkstationLockFile(const QString& path, QString& reason)
{
    // The same rule as the engine's lock files: no link followed, no
    // waiting on a FIFO, nothing but a plain file.
    int error = 0;
    bool notPlain = false;
    // When notPlain is set, `error` tells only which kind of file was refused: EMLINK stands for a
    // second hard link. Otherwise it is an ordinary errno for ReasonText.
    const int fd = VmxOpenLockFile(path.toLocal8Bit().toStdString(), true, error, notPlain);
    if (fd < 0) {
        reason = !notPlain        ? ReasonText(error)
                 : error == EMLINK ? QStringLiteral("è un secondo nome (un collegamento fisico) di un altro file")
                                   : QStringLiteral("non è un file normale");
        return -1;
    }
    struct stat st {};
    // The umask may have cut the mode at creation, for instance to 0644, which would leave other
    // users with read locks only. Just the owner may change it, hence the test; a failed fchmod
    // does not stop the opening.
    if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 0666) != 0666) ::fchmod(fd, 0666);
    return fd;
}

bool GrantedOrShown(const CompanyUseAlone& alone)
{
    if (alone.granted()) return true;
    ShowMessage(alone.refusal(), MsgWarning, QStringLiteral("Attenzione"));
    return false;
}

QString CompanyNameWithCode(const QString& code)
{
    const QString upper = code.toUpper();
    VmxHandle registry = 0;
    if (upper.isEmpty() ||
        VmxOpen(EngineName(ArchiveFileName(ArchiveScope::Installation, QStringLiteral("dataz"))), 0, 3, registry,
                ArchivePassword) != VmxStat::Ok)
        return upper;
    CompanyRecord record;
    std::string key = upper.toStdString(), key2, primary;
    // Any status but Ok counts as no name, so the caller gets the bare code. The handle is closed
    // on both outcomes.
    const bool found = VmxGet(registry, 0, VmxOp::Find, key, key2, primary, record) == VmxStat::Ok;
    VmxClose(registry);
    const QString name = found ? QString::fromStdString(record.Name).trimmed() : QString();
    if (name.isEmpty()) return upper;
    return QStringLiteral("«%1» (%2)").arg(name, upper);
}

namespace {

// The step another program's operation marked over the bytes of `scope`
// (AloneStepText: "ricostruzione indici"), empty when none is marked.
QString MarkedStep(const CompanyUseScope& scope)
{
    long long number = 0, slot = 0;
    if (!CompanyNumber(scope.code, number) || !EnsureOpen().isEmpty()) return QString();
    // Without a year the query spans all 256 bytes of the company, so a mark on any one year is
    // enough to name the step.
    long long start = CompanyStart(number), length = kYearsPerCompany;
    if (!scope.year.isEmpty()) {
        if (!YearSlot(scope.year, slot)) return QString();
        start += slot;
        length = 1;
    }
    for (const AloneStep s : {AloneStep::IndexRebuild, AloneStep::Restore}) {
        struct flock fl = Lock(F_WRLCK, kStepMarks + static_cast<long long>(s) * kStepMarkSpan + start, length);
        if (fcntl(g_fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK) return AloneStepText(s);
    }
    return QString();
}

}  // namespace

QString CompanyInUseMessage(const CompanyUseScope& scope, bool running)
{
    const QString named = CompanyNameWithCode(scope.code);
    // With a year the phrase ends in a comma, which is cut below before the step is added. Name
    // and year go into one arg call, so a company name containing "%2" is not itself filled in.
    const QString company = scope.year.isEmpty()
        ? QStringLiteral("dell'azienda %1").arg(named)
        : QStringLiteral("dell'azienda %1, anno %2,").arg(named, scope.year);
    if (running) {
        // The operation named where it marked what it does.
        const QString step = MarkedStep(scope);
        return QStringLiteral("Su un'altra postazione è in corso un'operazione sugli archivi %1 "
                              "che ne richiede l'uso esclusivo: riprovare al suo termine.")
            .arg((company.endsWith(QLatin1Char(',')) ? company.chopped(1) : company) +
                 (step.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(step)));
    }
    const QString subject = scope.year.isEmpty()
        ? QStringLiteral("L'azienda %1").arg(named)
        : QStringLiteral("L'azienda %1, anno %2,").arg(named, scope.year);
    return QStringLiteral("%1 è in uso su altre postazioni: deve essere chiusa su tutte le altre "
                          "postazioni prima di effettuare l'operazione richiesta.")
        .arg(subject);
}

QString InstallationInUseMessage(bool running)
{
    if (running)
        return QStringLiteral("Su un'altra postazione è in corso un'operazione sugli archivi che ne "
                              "richiede l'uso esclusivo: riprovare al suo termine.");
    return QStringLiteral("Il programma è in uso su altre postazioni: deve essere chiuso su tutte le "
                          "altre postazioni prima di effettuare l'operazione richiesta.");
}

QString EnterInstallation(bool* busy)
{
    const HeldUse useHeld(UseLock());
    if (busy) *busy = false;
    if (QString refusal = EnsureOpen(); !refusal.isEmpty()) return refusal;
    // Entering twice is harmless: the second call returns here, without a new slot or another look
    // at the formats.
    if (g_inInstallation) return QString();
    if (!InsideAlone(PresenceByte())) {
        const int e = SetLock(F_RDLCK, PresenceByte(), 1);
        if (Busy(e)) {
            if (busy) *busy = true;
            return InstallationInUseMessage(true);
        }
        if (e != 0) return FileRefusal(ReasonText(e));
    }
    ClaimSlot();
    // Must be set before the check of the other formats: LeaveInstallation gives back the presence
    // byte only when this is true.
    g_inInstallation = true;
    // Told first, then looked at: of two programs of different formats
    // coming at once, neither misses the other.
    if (const std::vector<WorkstationBuild> others = WorkstationsOfOtherFormat(); !others.empty()) {
        LeaveInstallation();
        if (busy) *busy = true;
        return OtherFormatEntryRefusal(others);
    }
    // Asked by saves on any thread: under the lock of the state it reads.
    SetWholeFileSaveGate([](const QString& path) -> QString {
        const HeldUse useHeld(UseLock());
        // An empty answer lets the save go on. A forked child, a program that has left and files
        // outside the data folder are not held up.
        if (!g_inInstallation || g_owner != ::getpid() || !path.startsWith(DataFolder)) return QString();
        const std::vector<WorkstationBuild> others = WorkstationsOfOtherFormat();
        return others.empty() ? QString() : OtherFormatSaveRefusal(path, others);
    });
    return QString();
}

void LeaveInstallation()
{
    const HeldUse useHeld(UseLock());
    // In a forked child g_fd still refers to the parent's open file, and an unlock through it
    // would end the parent's presence.
    if (g_fd < 0 || g_owner != ::getpid()) return;
    // Bytes inside a range held alone stay write-locked; with the state cleared below,
    // ReleaseRange later lets them go instead of keeping them shared.
    if (g_inInstallation && !InsideAlone(PresenceByte())) SetLock(F_UNLCK, PresenceByte(), 1);
    if (g_slot >= 0 && !InsideAlone(kSlotMarks + g_slot)) SetLock(F_UNLCK, kSlotMarks + g_slot, 1);
    g_slot = -1;
    g_inInstallation = false;
    SetWholeFileSaveGate(nullptr);
}

QString EnterCompany(const QString& code, const QString& year)
{
    const HeldUse useHeld(UseLock());
    // Done before any check, so that every refusal below leaves the program in no company.
    LeaveCompany();
    long long number = 0, slot = 0;
    if (!CompanyNumber(code, number) || !YearSlot(year, slot))
        return QStringLiteral("Azienda \"%1\" o anno \"%2\" non validi.").arg(code, year);
    if (QString refusal = EnsureOpen(); !refusal.isEmpty()) return refusal;
    const long long byte = CompanyStart(number) + slot;
    if (!InsideAlone(byte)) {
        const int e = SetLock(F_RDLCK, byte, 1);
        if (Busy(e)) {
            // A write lock on byte 0 can only come from an operation on the whole installation, so
            // this tells which of the two messages fits.
            if (BlockedByOperation(F_RDLCK, kInstallationByte, 1))
                return InstallationInUseMessage(true);
            return CompanyInUseMessage({code.toUpper(), year}, true);
        }
        if (e != 0) return FileRefusal(ReasonText(e));
    }
    // Set last, since CompanyByte takes these two as the byte really held.
    g_code = code.toUpper();
    g_year = year;
    return QString();
}

void LeaveCompany()
{
    const HeldUse useHeld(UseLock());
    // A forked child clears only its own copy of the names; the lock is the parent's.
    if (g_fd < 0 || g_owner != ::getpid()) {
        g_code.clear();
        g_year.clear();
        return;
    }
    const long long byte = CompanyByte();
    if (byte >= 0 && !InsideAlone(byte)) SetLock(F_UNLCK, byte, 1);
    g_code.clear();
    g_year.clear();
}

QString EnteredCompanyCode()
{
    const HeldUse useHeld(UseLock());
    return (g_fd >= 0 && g_owner == ::getpid()) ? g_code : QString();
}

QString EnteredCompanyYear()
{
    const HeldUse useHeld(UseLock());
    return (g_fd >= 0 && g_owner == ::getpid()) ? g_year : QString();
}

// ---------------------------------------------------------------------------

CompanyUseAlone::CompanyUseAlone(const std::vector<CompanyUseScope>& scopes, AloneStep step)
{
    Take(scopes, false, step);
}

CompanyUseAlone CompanyUseAlone::WholeInstallation()
{
    CompanyUseAlone alone;
    alone.Take({}, true);
    return alone;
}

CompanyUseAlone::CompanyUseAlone(CompanyUseAlone&& other) noexcept
    : m_granted(other.m_granted), m_refusal(std::move(other.m_refusal)), m_ranges(std::move(other.m_ranges)),
      m_marks(std::move(other.m_marks))
{
    // The source must no longer count as granted, or its destructor would release the locks the
    // new object now answers for.
    other.m_granted = false;
    other.m_ranges.clear();
    other.m_marks.clear();
}

CompanyUseAlone::~CompanyUseAlone()
{
    Release();
}

void CompanyUseAlone::Take(const std::vector<CompanyUseScope>& scopes, bool installation, AloneStep step)
{
    const HeldUse useHeld(UseLock());
    if (QString refusal = EnsureOpen(); !refusal.isEmpty()) {
        m_refusal = refusal;
        return;
    }
    // One operation at a time: g_aloneRanges is a single list that Release empties whole, and own
    // locks never clash, so fcntl would not stop a second one.
    if (g_aloneActive) {
        m_refusal = QStringLiteral("Un'altra operazione sugli archivi è in corso su questa postazione.");
        return;
    }
    struct Wanted {
        long long start, length;
        CompanyUseScope scope;
    };
    // All scopes are checked before the first lock, so an invalid one refuses the request with
    // nothing taken.
    std::vector<Wanted> wanted;
    if (installation) {
        // Length 0 runs from byte 0 to the end of the file, across companies, marks, format bytes
        // and slots, so any other workstation's presence refuses it.
        wanted.push_back({kInstallationByte, 0, {}});
    } else {
        for (const CompanyUseScope& s : scopes) {
            long long number = 0, slot = 0;
            if (!CompanyNumber(s.code, number) || (!s.year.isEmpty() && !YearSlot(s.year, slot))) {
                m_refusal = QStringLiteral("Azienda \"%1\" o anno \"%2\" non validi.").arg(s.code, s.year);
                return;
            }
            const CompanyUseScope named{s.code.toUpper(), s.year};
            if (s.year.isEmpty()) wanted.push_back({CompanyStart(number), kYearsPerCompany, named});
            else wanted.push_back({CompanyStart(number) + slot, 1, named});
        }
    }
    g_aloneActive = true;
    for (const Wanted& w : wanted) {
        // Where this program has its own read lock, this turns it into a write lock. A scope
        // listed twice is simply locked again.
        const int e = SetLock(F_WRLCK, w.start, w.length);
        if (e == 0) {
            m_ranges.push_back({w.start, w.length});
            g_aloneRanges.emplace_back(w.start, w.length);
            continue;
        }
        if (Busy(e)) {
            // A read lock is kept out only by an operation's write lock
            // (the slots' write locks, past the companies, are presences).
            const bool running = BlockedByOperation(F_RDLCK, w.start, installation ? kFormatMarks : w.length) ||
                                 (!installation && BlockedByOperation(F_RDLCK, kInstallationByte, 1));
            m_refusal = installation ? InstallationInUseMessage(running) : CompanyInUseMessage(w.scope, running);
        } else {
            m_refusal = FileRefusal(ReasonText(WithoutWriteRights(e)));
        }
        m_granted = true;  // so that Release gives back what was taken
        Release();
        return;
    }
    m_granted = true;
    // The step marked over the same bytes; a mark that cannot be set only
    // leaves the step unnamed.
    if (step != AloneStep::Unnamed && !installation)
        for (const Range& r : m_ranges) {
            // The mark copies the range's position and length: all years of "AB" under
            // IndexRebuild give 256 bytes from 2^40 + 2^32 + 4276737.
            const long long start = kStepMarks + static_cast<long long>(step) * kStepMarkSpan + r.start;
            if (SetLock(F_RDLCK, start, r.length) == 0) m_marks.push_back({start, r.length});
        }
}

void CompanyUseAlone::Release()
{
    const HeldUse useHeld(UseLock());
    // Makes a second call, and the destructor after an early Release, do nothing.
    if (!m_granted) return;
    m_granted = false;
    if (g_fd >= 0 && g_owner == ::getpid()) {
        g_aloneRanges.clear();
        // Marks go before the ranges; the other way round, another program could take the company
        // while the old step was still marked on it.
        for (const Range& r : m_marks) SetLock(F_UNLCK, r.start, r.length);
        for (const Range& r : m_ranges) ReleaseRange(r.start, r.length);
    }
    m_ranges.clear();
    m_marks.clear();
    g_aloneActive = false;
}
