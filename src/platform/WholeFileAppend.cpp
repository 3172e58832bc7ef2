#include "platform/WholeFile.h"

#include "isam/file_door.h"
#include "isam/file_write.h"
#include "platform/OperatorWait.h"
#include "platform/WholeFileSteps.h"

#include <QDir>

#include <cerrno>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The log's append: a lock on the log itself is its turn, the entry written
// and forced to the disk, and a failed append cut back to the bytes before
// it.

using namespace whole_file;

namespace {

// The same for the file `path` (the log), its folder opened through the door.
int OpenLogFile(const QString& path, int flags, int& error, QString& why)
{
    error = 0;
    why.clear();
    const Place place = PlaceOf(path);
    if (!place.valid()) {
        error = DoorErrorOf(place.why);  // ELOOP for a link on the way: told by DiskWriteFailure
        return -1;
    }
    return OpenTurnFileIn(place.folder, place.name, flags, error, why);
}

QString AppendWholeEntryWaiting(const QString& path, const QByteArray& bytes, std::chrono::milliseconds wait,
                                bool* turnHeld)
{
    NoteWaitingStep(QStringLiteral("entry appended to ") + path);
    // The log's turn: a lock on the log itself, so that the cut-back of a
    // failed append can never take another's entry.
    const auto until = std::chrono::steady_clock::now() + wait;
    int fd = -1;
    for (;;) {
        int openError = 0;
        QString unusable;
        fd = OpenLogFile(path, O_WRONLY | O_APPEND, openError, unusable);
        if (fd < 0 && !unusable.isEmpty())
            return QStringLiteral("Il file %1 non può essere usato (%2): nulla vi è stato aggiunto")
                .arg(QDir::toNativeSeparators(path), unusable);
        if (fd < 0) return DiskWriteFailure(openError, path);
        const int error = DoorLock(fd, F_WRLCK);
        if (error == 0 && FileStillNamed(fd, path)) break;
        ::close(fd);
        // Without the log's turn two entries could mix: none is appended.
        if (error != 0 && !DoorLockHeldElsewhere(error))
            return WithoutLocks(path, QStringLiteral("nulla è stato aggiunto al file %1").arg(QDir::toNativeSeparators(path)));
        if (std::chrono::steady_clock::now() >= until) {
            if (turnHeld) *turnHeld = true;
            return BusyFailure(path);
        }
        Step("wait", path);
        std::this_thread::sleep_for(kRetryPause);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return DiskWriteFailure(error, path);
    }
    Step("append", path);
    size_t done = 0;
    const bool written = DoorWriteAll(fd, std::string_view(bytes.constData(), size_t(bytes.size())), &done) && ::fsync(fd) == 0;
    const int error = errno;
    if (!written) {
        // Only this append's bytes go: the file is cut back when it ends
        // with them.
        struct stat now {};
        if (::fstat(fd, &now) == 0 && now.st_size == st.st_size + off_t(done) && ::ftruncate(fd, st.st_size) == 0)
            ::fsync(fd);
    }
    const bool closed = ::close(fd) == 0;
    const int closeError = errno;
    if (!written) return DiskWriteFailure(error, path);
    if (!closed) return DiskWriteFailure(closeError, path);
    return {};
}

}  // namespace

QString AppendWholeEntry(const QString& path, const QByteArray& bytes)
{
    return AppendWholeEntryWaiting(path, bytes, std::chrono::duration_cast<std::chrono::milliseconds>(kTurnWait),
                                   nullptr);
}

QString AppendWholeEntryWithin(const QString& path, const QByteArray& bytes, std::chrono::milliseconds wait,
                               bool& turnHeld)
{
    turnHeld = false;
    return AppendWholeEntryWaiting(path, bytes, wait, &turnHeld);
}

