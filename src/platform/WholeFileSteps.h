#pragma once
// The steps the saves of platform/WholeFile.h share among their files
// (WholeFile.cpp: one file; WholeFileSets.cpp: a set; WholeFileTurn.cpp: the
// turns; WholeFileAppend.cpp: the log): the save's folder opened once, the
// turn, the one whole write of a file (isam/file_write.h) with the
// program's words, the hooks. Not for callers: they use platform/WholeFile.h.
#include "isam/file_door.h"
#include "isam/file_set.h"
#include "isam/file_write.h"
#include "platform/WholeFile.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include <sys/stat.h>

namespace whole_file {

// How long a save, a reading or an append waits for the turn that another
// process holds on a set or a log, and the pause between two tries.
constexpr auto kTurnWait = std::chrono::seconds(10);
constexpr auto kRetryPause = std::chrono::milliseconds(20);
// A reading waits for a switch, which takes a few milliseconds, in shorter
// pauses.
constexpr auto kReadingPause = std::chrono::milliseconds(5);


// The save's step hook (SetWholeFileStepHook), with the file's full name.
void Step(const char* step, const QString& path);
// The wait hook (SetWholeFileWaitHook).
WholeFileWaitHook& WaitHook();
// Asks the save gate (SetWholeFileSaveGate): a text stops the save.
QString GateRefusal(const QString& path);
// Tells the operator, through the notice hook (SetWholeFileNoticeHook), what
// a save that has no notice of its own could not keep of the files it
// replaced.
void TellUnkept(const QString& text);
// The notes of what the file saved under `own` could not keep, taken to be
// told with the save: when it has a notice of its own (`ownNotice`) or a
// notice hook is installed. Without either they stay for the next
// operation that tells them (DoorTakeUnkept).
std::vector<DoorUnkept> UnkeptToTell(int own, bool ownNotice);
// The group and the bits of the file a save replaced that the saved file
// could not be given (DoorTakeUnkeptOf, by the saved file's descriptor):
// empty when it kept them.
QString GroupOrModeNotKept(const QString& path, const std::vector<DoorUnkept>& unkept);

// The path's bytes as the system takes them.
QByteArray Native(const QString& path);
// The plain name of the file `path` in its folder, as the door takes it.
std::string NameOf(const QString& path);
// The folder of the file `path`, absolute and clean.
QString FolderOf(const QString& path);
// The folder `folder` (absolute, clean) through the door: beneath the root
// (the data folder) reached from it one plain name at a time, so that a
// link along the way is refused, never followed; any other folder opened
// by its own name.
DoorFolder OpenFolder(const QString& folder, DoorRefusal* why);

// The folder of the file `path`, opened through the door, and the file's
// plain name in it: every step on a file is taken on these two, never on
// the path.
struct Place {
    DoorFolder folder;
    std::string name;
    DoorRefusal why;  // why the folder could not be opened
    bool valid() const { return folder.valid(); }
};

Place PlaceOf(const QString& path);

// The folder of a save, opened once through the door and carried through
// every step of it (the turn, the leftovers, the temporary files, the
// journal, the moves, the forcing to the disk): no step opens it again by
// its path, which anyone writing above it could change meanwhile.
struct SaveFolder {
    QString path;  // for the messages and the step hook
    DoorFolder folder;
    DoorRefusal why;  // why it could not be opened
    bool valid() const { return folder.valid(); }
    int fd() const { return folder.fd(); }
    QString PathOf(const std::string& name) const
    {
        return path + u'/' + QFile::decodeName(QByteArray::fromStdString(name));
    }
};

SaveFolder SaveFolderOf(const QString& path);

// Reads the plain file `name` of `folder` as ReadPlainFile reads a path.
PlainFileRead ReadPlainIn(const DoorFolder& folder, const std::string& name, QByteArray& bytes, qint64 limit = -1);
// Whether this process may create, rename and remove files in the folder.
bool MayWrite(const SaveFolder& at);
// The kind of lock another open file description holds on the plain file
// `name` of `folder` (F_UNLCK for none); nothing when the file is missing,
// is no plain file (never opened then) or the file system keeps no locks
// (nobody can tell then: `*noLocks` is set).
std::optional<short> LockOn(const DoorFolder& folder, const std::string& name, bool* noLocks = nullptr);
// Whether the file `name` of `folder` exists and no process holds a lock on it.
bool UnheldIn(const DoorFolder& folder, const std::string& name);
// Removes what killed saves of the files `paths`, all in the folder `at`,
// left under their temporary names (DoorRemoveLeftovers).
void RemoveLeftoversIn(const SaveFolder& at, const QStringList& paths);
// Opens the file `name` of `folder` through which processes take turns,
// creating it when missing (WholeFileTurn.cpp).
int OpenTurnFileIn(const DoorFolder& folder, const std::string& name, int flags, int& error, QString& why,
                   bool lockOnly = false, bool* madeHere = nullptr);
// The name this workstation gives itself in the turns it takes.
QString& SaverName();

// The program's words.
QString BusyFailure(const QString& path);
QString FolderFailure(const DoorRefusal& why, const QString& path);
QString TemporaryReplaced(const QString& path);
QString EarlierPutBack(const QString& path);
// A save done whose folder the disk failed to force (`error`): "Il file …
// è stato salvato, ma il disco ha segnalato un errore: …"; `what` the
// subject instead of "Il file …" (a set's).
QString FolderSyncFailure(const QString& path, int error, const QString& what = {});
QString ReadFailure(const QString& path);
QString WithoutLocks(const QString& path, const QString& undone);
QString SaveWithoutLocks(const QString& path);
QString SlotsTaken(const QString& target, const std::string& name);
// "Accesso negato al file …" with whose the file or its folder is.
QString RightsFailure(const QString& path, bool folderOnly);

// The turn on a file or a set: a lock on the file ".<name>.lock" (the
// file's own name, or the marker's), which is there only while a process
// holds it (or was killed holding it), and holds the name of the
// workstation that holds it. A process that locks the file as its holder
// removes it locks a file without a name, and tries again. Saves, and
// readings that complete a switch or tidy up, take it; a process that
// cannot write in the folder cannot. The lock file is made open to every
// user who may write the folder (OpenToFolderWriters); one this process may
// read but not write while nobody holds it is removed under its own locks
// (DoorRemoveUnheld) and made anew. A lock file that is no plain file, or
// that this process may not even read while nobody holds it, is never used
// nor removed: the answer names it. Every step is taken in the save's
// folder.
class SetTurn {
public:
    SetTurn(const SaveFolder& at, const QString& marker)
        : m_at(&at), m_marker(marker), m_name("." + NameOf(marker) + ".lock"), m_path(at.PathOf(m_name))
    {
    }
    SetTurn(const SetTurn&) = delete;
    SetTurn& operator=(const SetTurn&) = delete;
    ~SetTurn() { Release(); }

    // 0 when this process has the turn; ETIMEDOUT when another kept it past
    // the wait; ECANCELED when the operator gave the wait up; ENOLCK when
    // the folder's file system offers no locks (nothing is done without
    // them: two saves could mix); else the error of the lock file
    // (Refusal says it in words).
    int Take();

    // The answer of a save or a reading that did not get the turn (`error`
    // from Take).
    QString Refusal(int error) const;

    void Release();

    // The workstation that holds the turn now, as its lock file names it:
    // empty when none does or it is not known.
    QString Holder() const;

private:
    // Whether this user may create, rename and remove files in the folder.
    bool FolderWritable() const { return MayWrite(*m_at); }

    const SaveFolder* m_at;
    QString m_marker;
    std::string m_name;
    QString m_path;
    QString m_unusable;  // what keeps the lock file from being used
    bool m_folderDenied = false;  // this user may not write the folder
    int m_fd = -1;
};

// The program's words for a refusal of a whole write's steps on the file
// `target` (plain name `name`, temporary `temporary`): its Create, its Name
// (the temporary replaced, the earlier file put back, or the disk's error).
QString CreateRefusal(const DoorRefusal& why, const QString& target, const std::string& name);
QString NameRefusal(const DoorRefusal& why, const QString& target, const std::string& name,
                    const std::string& temporary);

// One file of a save written whole beside its name, through the one whole
// write of the file layer (isam/file_write.h) on the save's folder: this
// adds only the program's words for each refusal, the save's step hook
// with the file's full name.
class Staged {
public:
    Staged(const SaveFolder& at, QString target)
        : m_at(&at),
          m_target(std::move(target)),
          m_write(at.folder, NameOf(m_target),
                  [at = &at, target = m_target, own = NameOf(m_target)](const char* step, const std::string& name) {
                      Step(step, name == own ? target : at->PathOf(name));
                  })
    {
    }
    Staged(Staged&&) noexcept = default;

    const std::string& name() const { return m_write.name(); }
    const std::string& temporaryName() const { return m_write.temporaryName(); }
    QString temporary() const { return temporaryName().empty() ? QString() : m_at->PathOf(temporaryName()); }
    int fd() const { return m_write.fd(); }

    // Creates the temporary file, left open and locked.
    QString Create()
    {
        DoorRefusal why;
        return m_write.Create(&why) ? QString() : CreateRefusal(why, m_target, name());
    }

    QString Write(const QByteArray& bytes)
    {
        DoorRefusal why;
        if (!m_write.Write(std::string_view(bytes.constData(), size_t(bytes.size())), &why))
            return DiskWriteFailure(why.error, m_target);
        return {};
    }

    QString Sync()
    {
        DoorRefusal why;
        return m_write.Sync(&why) ? QString() : DiskWriteFailure(why.error, m_target);
    }

    // Gives the file its name. `keep`: the descriptor handed over, still
    // locked, instead of closed. `earlier`: the file the save found under
    // the name as it began.
    QString Rename(bool syncFolder = true, int* keep = nullptr, const struct stat* earlier = nullptr)
    {
        const std::string temporary = temporaryName();
        DoorRefusal why;
        return m_write.Name(&why, syncFolder, keep, earlier) ? QString() : NameRefusal(why, m_target, name(), temporary);
    }
    // After Rename: 0, or the error the disk reported as the folder was
    // forced to it.
    int FolderSyncError() const { return m_write.folderSyncError(); }

private:
    const SaveFolder* m_at;
    QString m_target;
    DoorWholeWrite m_write;
};

}  // namespace whole_file
