#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace whole_file {
namespace {

// How long a save, a reading or an append waits for the turn that another
// process holds on a set or a log, and the pause between two tries.
constexpr auto kTurnWait = std::chrono::seconds(10);
constexpr auto kRetryPause = std::chrono::milliseconds(20);

WholeFileStepHook& StepHook()
{
    static WholeFileStepHook hook;
    return hook;
}

void Step(const char* step, const QString& path)
{
    if (StepHook()) StepHook()(step, path);
}

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

// Writes every byte, going on after a short write; false with errno set.
// `done` counts the bytes that reached the file.
bool WriteAll(int fd, const QByteArray& bytes, qint64* done = nullptr)
{
    const char* at = bytes.constData();
    qint64 left = bytes.size();
    if (done) *done = 0;
    while (left > 0) {
        const ssize_t n = ::write(fd, at, size_t(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        at += n;
        left -= n;
        if (done) *done += n;
    }
    return true;
}

void SyncFolder(const QString& folder)
{
    const int fd = ::open(Native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

void SyncFolderOf(const QString& path)
{
    SyncFolder(QFileInfo(path).absolutePath());
}

// Syncs the folders of `paths`, each once.
void SyncFoldersOf(const QStringList& paths)
{
    QStringList folders;
    for (const QString& path : paths)
        if (const QString folder = QFileInfo(path).absolutePath(); !folders.contains(folder)) folders << folder;
    for (const QString& folder : folders) SyncFolder(folder);
}

// A lock on the whole of a file, held by the open file description: it
// lasts until that description is closed, whatever other descriptors of the
// file the process opens and closes, and it ends with the process. 0 when
// granted, else the error.
int LockWhole(int fd, short type)
{
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0 ? 0 : errno;
}

// A lock refused because another description holds one (POSIX allows both
// answers); any other refusal means the file system keeps no such locks.
bool HeldElsewhere(int error)
{
    return error == EAGAIN || error == EACCES;
}

// Whether `fd` is still the file named `path` (not removed or replaced
// since it was opened).
bool StillNamed(int fd, const QString& path)
{
    struct stat opened {}, named {};
    return ::fstat(fd, &opened) == 0 && ::stat(Native(path).constData(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

bool Exists(const QString& path)
{
    struct stat st {};
    return ::lstat(Native(path).constData(), &st) == 0;
}

QString BusyFailure(const QString& path)
{
    return QStringLiteral("Il file %1 è in uso da un'altra postazione: riprovare fra qualche istante")
        .arg(QDir::toNativeSeparators(path));
}

QString ReadFailure(const QString& path)
{
    return QStringLiteral("Impossibile leggere il file %1").arg(QDir::toNativeSeparators(path));
}

// The temporary names of a save of `fileName`: ".<fileName>.<tag>.tmp" for
// a file saved alone, ".<fileName>.<tag>.set.tmp" for a file of a set.
const QLatin1String kSetTag(".set");
const QLatin1String kTemporaryEnd(".tmp");

bool IsTemporaryOf(const QString& name, const QString& fileName, bool ofSet)
{
    const QString prefix = u'.' + fileName + u'.';
    if (!name.startsWith(prefix) || !name.endsWith(kTemporaryEnd)) return false;
    QString tag = name.mid(prefix.size());
    tag.chop(kTemporaryEnd.size());
    if (ofSet) {
        if (!tag.endsWith(kSetTag)) return false;
        tag.chop(kSetTag.size());
    }
    return !tag.isEmpty() && !tag.contains(u'.');
}

// Removes the temporary file `path` when no save holds it any more: its
// owner keeps a lock on it from its creation to its rename, so a file that
// takes this lock was left by a process that ended. A file system without
// such locks keeps the file.
void RemoveWhenAbandoned(const QString& path)
{
    const int fd = ::open(Native(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    if (LockWhole(fd, F_RDLCK) == 0 && StillNamed(fd, path)) ::unlink(Native(path).constData());
    ::close(fd);
}

// Removes the abandoned temporary files of saves of `paths`, single or of a
// set as `ofSet` says, reading each folder once.
void RemoveTemporariesOf(const QStringList& paths, bool ofSet)
{
    QMap<QString, QStringList> byFolder;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        byFolder[info.absolutePath()] << info.fileName();
    }
    for (auto it = byFolder.cbegin(); it != byFolder.cend(); ++it) {
        const QDir folder(it.key());
        for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
            for (const QString& fileName : it.value())
                if (IsTemporaryOf(name, fileName, ofSet)) {
                    RemoveWhenAbandoned(folder.filePath(name));
                    break;
                }
    }
}

// A temporary file beside the target, hidden, with the target's permissions
// (those a new file gets when there is no target yet). The save holds a
// lock on it while it lives, which tells a later save that it is not left
// over.
class Staged {
public:
    Staged(QString target, bool ofSet) : m_target(std::move(target)), m_ofSet(ofSet) {}
    Staged(const Staged&) = delete;
    Staged& operator=(const Staged&) = delete;
    Staged(Staged&& other) noexcept
        : m_target(std::move(other.m_target)),
          m_temporary(std::move(other.m_temporary)),
          m_fd(other.m_fd),
          m_ofSet(other.m_ofSet),
          m_writer(other.m_writer)
    {
        other.m_fd = -1;
        other.m_temporary.clear();
    }
    ~Staged() { Discard(); }

    const QString& target() const { return m_target; }
    const QString& temporary() const { return m_temporary; }

    // Creates the temporary file, left open and locked.
    QString Create()
    {
        const QFileInfo info(m_target);
        struct stat st {};
        const bool found = ::stat(Native(m_target).constData(), &st) == 0;
        if (found && S_ISDIR(st.st_mode)) return DiskWriteFailure(EISDIR, m_target);
        const bool existing = found && S_ISREG(st.st_mode);
        const mode_t mode = existing ? (st.st_mode & 07777) : 0666;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QString name = info.absolutePath() + QStringLiteral("/.") + info.fileName() + u'.' +
                                 QString::number(QRandomGenerator::global()->generate() % 0xFFFFFF, 36) +
                                 (m_ofSet ? kSetTag + kTemporaryEnd : QString(kTemporaryEnd));
            Step("create", name);
            const int fd = ::open(Native(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            if (fd < 0) {
                if (errno == EEXIST) continue;
                return DiskWriteFailure(errno, m_target);
            }
            if (!HoldAsOwn(fd, name)) {
                ::close(fd);
                continue;  // a later save took it for left over: another name
            }
            m_fd = fd;
            m_temporary = name;
            if (existing) ::fchmod(fd, mode);
            return {};
        }
        return DiskWriteFailure(EEXIST, m_target);
    }

    QString Write(const QByteArray& bytes)
    {
        Step("write", m_temporary);
        if (!WriteAll(m_fd, bytes)) return DiskWriteFailure(errno, m_target);
        return {};
    }

    // Forces the file to the disk.
    QString Sync()
    {
        Step("sync", m_temporary);
        int fd = m_fd;
        if (m_writer) {
            // The writer may have put a new file under the name.
            fd = ::open(Native(m_temporary).constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) return DiskWriteFailure(errno, m_target);
        }
        const int synced = ::fsync(fd);
        const int syncError = errno;
        if (fd != m_fd) ::close(fd);
        if (synced != 0) return DiskWriteFailure(syncError, m_target);
        return {};
    }

    // A library writes the file through its name from now on.
    void HandToWriter() { m_writer = true; }

    QString Rename(bool syncFolder = true)
    {
        Step("rename", m_target);
        if (std::rename(Native(m_temporary).constData(), Native(m_target).constData()) != 0)
            return DiskWriteFailure(errno, m_target);
        m_temporary.clear();
        Close();
        if (syncFolder) SyncFolderOf(m_target);
        return {};
    }

    // Leaves the temporary file for a later completion of the save.
    void Keep()
    {
        m_temporary.clear();
        Close();
    }

    void Discard()
    {
        if (!m_temporary.isEmpty()) ::unlink(Native(m_temporary).constData());
        m_temporary.clear();
        Close();
    }

private:
    void Close()
    {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

    // Locks the new file as this save's. A cleaner holding it just then
    // removes it: the lock then comes on a file without its name, and the
    // caller takes another name.
    static bool HoldAsOwn(int fd, const QString& name)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        for (;;) {
            const int error = LockWhole(fd, F_WRLCK);
            if (error == 0) return StillNamed(fd, name);
            if (!HeldElsewhere(error)) return true;  // no locks here: nobody removes it either
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    QString m_target;
    QString m_temporary;
    int m_fd = -1;
    bool m_ofSet = false;
    bool m_writer = false;
};

QString Finish(Staged& staged, const SavedFileCheck& check)
{
    QString reason = staged.Sync();
    if (reason.isEmpty() && check) reason = check(staged.temporary());
    if (reason.isEmpty()) reason = staged.Rename();
    return reason;
}

// ------------------------------------------------------------- sets

QString BesideMarker(const QString& marker, const char* end)
{
    const QFileInfo info(marker);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1String(end);
}

QString JournalOf(const QString& marker)
{
    return BesideMarker(marker, ".journal");
}

QString LockOf(const QString& marker)
{
    return BesideMarker(marker, ".lock");
}

// The turn on a set: a lock on the file ".<marker>.lock", which is there
// only while a process holds it (or was killed holding it). A process that
// locks the file as its holder removes it locks a file without a name, and
// tries again.
class SetTurn {
public:
    explicit SetTurn(const QString& marker) : m_path(LockOf(marker)) {}
    SetTurn(const SetTurn&) = delete;
    SetTurn& operator=(const SetTurn&) = delete;
    ~SetTurn() { Release(); }

    // 0 when this process has the turn (or the file system keeps no locks);
    // ETIMEDOUT when another kept it past the wait; else the error of the
    // lock file.
    int Take()
    {
        Step("lock", m_path);
        const auto until = std::chrono::steady_clock::now() + kTurnWait;
        for (;;) {
            const int fd = ::open(Native(m_path).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd < 0) return errno;
            const int error = LockWhole(fd, F_WRLCK);
            if (error == 0 && StillNamed(fd, m_path)) {
                m_fd = fd;
                return 0;
            }
            ::close(fd);
            if (error != 0 && !HeldElsewhere(error)) {
                ::unlink(Native(m_path).constData());
                return 0;
            }
            if (std::chrono::steady_clock::now() > until) return ETIMEDOUT;
            std::this_thread::sleep_for(kRetryPause);
        }
    }

    void Release()
    {
        if (m_fd < 0) return;
        Step("unlock", m_path);
        ::unlink(Native(m_path).constData());
        ::close(m_fd);
        m_fd = -1;
    }

private:
    QString m_path;
    int m_fd = -1;
};

// The journal of a switch: the temporary file and the target of every file
// of the set, in the order they take their names, relative to the journal's
// folder.
const QLatin1String kJournalHead("ZUNDO CAMBIO INSIEME 1");
const QLatin1String kJournalEnd("FINE");

struct Move {
    QString temporary;
    QString target;
};

QByteArray JournalText(const QString& journal, const std::vector<Staged>& staged)
{
    const QDir folder = QFileInfo(journal).absoluteDir();
    QString text = kJournalHead + u'\n';
    for (const Staged& file : staged)
        text += folder.relativeFilePath(file.temporary()) + u'\t' + folder.relativeFilePath(file.target()) + u'\n';
    text += kJournalEnd + u'\n';
    return text.toUtf8();
}

// The moves of a journal; nothing when it is not a whole journal.
std::optional<std::vector<Move>> JournalMoves(const QString& journal, const QByteArray& bytes)
{
    const QDir folder = QFileInfo(journal).absoluteDir();
    QStringList lines = QString::fromUtf8(bytes).split(u'\n');
    if (lines.size() < 3 || lines.first() != kJournalHead || !lines.last().isEmpty() ||
        lines.at(lines.size() - 2) != kJournalEnd)
        return std::nullopt;
    std::vector<Move> moves;
    for (qsizetype i = 1; i < lines.size() - 2; ++i) {
        const QStringList parts = lines.at(i).split(u'\t');
        if (parts.size() != 2 || parts[0].isEmpty() || parts[1].isEmpty()) return std::nullopt;
        moves.push_back({QDir::cleanPath(folder.filePath(parts[0])), QDir::cleanPath(folder.filePath(parts[1]))});
    }
    return moves;
}

// With the set's turn held: completes the switch the journal of `marker`
// records, then removes what killed saves left beside the files `also` and
// those of the journal. Empty when the set stands whole.
QString FinishHeld(const QString& marker, const QStringList& also)
{
    const QString journal = JournalOf(marker);
    QStringList files = also;
    if (Exists(journal)) {
        QFile file(journal);
        if (!file.open(QIODevice::ReadOnly)) return ReadFailure(journal);
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) return ReadFailure(journal);
        file.close();
        // A journal takes its name only when whole: one that is not ours
        // is left alone.
        const std::optional<std::vector<Move>> moves = JournalMoves(journal, bytes);
        if (!moves) return ReadFailure(journal);
        QStringList targets;
        for (const Move& move : *moves) {
            targets << move.target;
            if (!Exists(move.temporary)) continue;  // it has its name already
            Step("rename", move.target);
            if (std::rename(Native(move.temporary).constData(), Native(move.target).constData()) != 0)
                return DiskWriteFailure(errno, move.target);
        }
        SyncFoldersOf(targets);
        files << targets;
        Step("unlink", journal);
        if (::unlink(Native(journal).constData()) != 0 && errno != ENOENT) return DiskWriteFailure(errno, journal);
        SyncFolderOf(journal);
    }
    RemoveTemporariesOf(files, true);
    RemoveTemporariesOf({journal}, false);
    return {};
}

}  // namespace
}  // namespace whole_file

using namespace whole_file;

QString DiskWriteFailure(int error, const QString& path)
{
    const QString name = QDir::toNativeSeparators(path);
    switch (error) {
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
        return QStringLiteral("Spazio su disco insufficiente per il file %1").arg(name);
    case EACCES:
    case EPERM:
        return QStringLiteral("Accesso negato al file %1").arg(name);
    case EROFS:
        return QStringLiteral("Il file %1 si trova su un disco in sola lettura").arg(name);
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("La cartella del file %1 non esiste").arg(name);
    case EISDIR:
        return QStringLiteral("Il nome del file %1 è occupato da una cartella").arg(name);
    case EIO:
        return QStringLiteral("Errore di scrittura sul disco per il file %1").arg(name);
    default:
        return QStringLiteral("Impossibile scrivere il file %1 (errore di sistema %2)").arg(name).arg(error);
    }
}

void SetWholeFileStepHook(WholeFileStepHook hook)
{
    StepHook() = std::move(hook);
}

QString SaveWholeFile(const QString& path, const QByteArray& bytes, const SavedFileCheck& check)
{
    RemoveWholeFileLeftovers(path);
    Staged staged(path, false);
    QString reason = staged.Create();
    if (reason.isEmpty()) reason = staged.Write(bytes);
    if (reason.isEmpty()) reason = Finish(staged, check);
    return reason;
}

QString SaveWholeFileWith(const QString& path, const SavedFileWriter& write, const SavedFileCheck& check)
{
    RemoveWholeFileLeftovers(path);
    Staged staged(path, false);
    QString reason = staged.Create();
    if (!reason.isEmpty()) return reason;
    staged.HandToWriter();
    reason = write(staged.temporary());
    if (reason.isEmpty()) reason = Finish(staged, check);
    return reason;
}

QString SaveWholeFiles(const QList<WholeFileContent>& files)
{
    if (files.isEmpty()) return {};
    const QString marker = files.last().path;
    QStringList paths;
    for (const WholeFileContent& file : files) paths << file.path;

    SetTurn turn(marker);
    if (const int error = turn.Take(); error != 0)
        return error == ETIMEDOUT ? BusyFailure(marker) : DiskWriteFailure(error, marker);
    if (QString reason = FinishHeld(marker, paths); !reason.isEmpty()) return reason;

    // Every file whole on the disk under its temporary name: a failure up
    // to here leaves the earlier set.
    std::vector<Staged> staged;
    staged.reserve(size_t(files.size()));
    for (const WholeFileContent& file : files) {
        staged.emplace_back(file.path, true);
        QString reason = staged.back().Create();
        if (reason.isEmpty()) reason = staged.back().Write(file.bytes);
        if (reason.isEmpty()) reason = staged.back().Sync();
        if (!reason.isEmpty()) return reason;
    }

    // The switch: once the journal has its name, the new set is the set.
    const QString journal = JournalOf(marker);
    {
        Staged record(journal, false);
        QString reason = record.Create();
        if (reason.isEmpty()) reason = record.Write(JournalText(journal, staged));
        if (reason.isEmpty()) reason = Finish(record, {});
        if (!reason.isEmpty()) return reason;
    }
    for (size_t i = 0; i < staged.size(); ++i) {
        const QString reason = staged[i].Rename(false);
        if (!reason.isEmpty()) {
            // The journal stays: the next save or reading completes the set.
            for (size_t j = i; j < staged.size(); ++j) staged[j].Keep();
            return reason;
        }
    }
    SyncFoldersOf(paths);
    Step("unlink", journal);
    ::unlink(Native(journal).constData());
    SyncFolderOf(journal);
    return {};
}

QString FinishWholeFiles(const QStringList& paths)
{
    if (paths.isEmpty()) return {};
    const QString marker = paths.last();
    SetTurn turn(marker);
    if (const int error = turn.Take(); error != 0) {
        if (error == ETIMEDOUT) return BusyFailure(marker);
        // No lock file can be made here (a folder that is missing or cannot
        // be written): nothing to complete unless a journal waits.
        return Exists(JournalOf(marker)) ? DiskWriteFailure(error, marker) : QString();
    }
    return FinishHeld(marker, paths);
}

QString ReadWholeFiles(const QStringList& paths, QList<std::optional<QByteArray>>& contents)
{
    contents.clear();
    if (paths.isEmpty()) return {};
    const QString marker = paths.last();
    SetTurn turn(marker);
    if (const int error = turn.Take(); error != 0) {
        if (error == ETIMEDOUT) return BusyFailure(marker);
        if (Exists(JournalOf(marker))) return DiskWriteFailure(error, marker);
    } else if (QString reason = FinishHeld(marker, paths); !reason.isEmpty()) {
        return reason;
    }
    for (const QString& path : paths) {
        QFile file(path);
        std::optional<QByteArray> bytes;
        if (file.open(QIODevice::ReadOnly)) {
            QByteArray read = file.readAll();
            if (file.error() == QFileDevice::NoError) bytes = std::move(read);
        }
        contents.append(std::move(bytes));
    }
    return {};
}

void FinishWholeFileSetsIn(const QString& folder)
{
    const QDir dir(folder);
    const QLatin1String end(".journal");
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!name.startsWith(u'.') || !name.endsWith(end) || name.size() <= end.size() + 1) continue;
        const QString marker = dir.filePath(name.mid(1, name.size() - 1 - end.size()));
        SetTurn turn(marker);
        if (turn.Take() == 0) FinishHeld(marker, {});
    }
}

void RemoveWholeFileLeftovers(const QString& path)
{
    RemoveTemporariesOf({path}, false);
}

QString AppendWholeEntry(const QString& path, const QByteArray& bytes)
{
    // The log's turn: a lock on the log itself, so that the cut-back of a
    // failed append can never take another's entry.
    const auto until = std::chrono::steady_clock::now() + kTurnWait;
    int fd = -1;
    for (;;) {
        fd = ::open(Native(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) return DiskWriteFailure(errno, path);
        const int error = LockWhole(fd, F_WRLCK);
        if (error == 0 && StillNamed(fd, path)) break;
        if (error != 0 && !HeldElsewhere(error)) break;  // no locks here: the cut-back checks the length
        ::close(fd);
        if (std::chrono::steady_clock::now() > until) return BusyFailure(path);
        std::this_thread::sleep_for(kRetryPause);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return DiskWriteFailure(error, path);
    }
    Step("append", path);
    qint64 done = 0;
    const bool written = WriteAll(fd, bytes, &done) && ::fsync(fd) == 0;
    const int error = errno;
    if (!written) {
        // Only this append's bytes go: the file is cut back when it ends
        // with them.
        struct stat now {};
        if (::fstat(fd, &now) == 0 && now.st_size == st.st_size + done && ::ftruncate(fd, st.st_size) == 0)
            ::fsync(fd);
    }
    const bool closed = ::close(fd) == 0;
    const int closeError = errno;
    if (!written) return DiskWriteFailure(error, path);
    if (!closed) return DiskWriteFailure(closeError, path);
    return {};
}
