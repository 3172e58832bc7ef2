#pragma once
// Saving a file whole. The content is written under a temporary name in the
// target's own folder, every write is checked, the file is forced to the
// disk and only then renamed onto the target in one move. A failure at any
// point (a full disk, a file past the size the system allows, a folder that
// refuses the file) removes the temporary file and leaves the earlier file
// byte for byte as it was. The answer is empty on success, else the reason
// in Italian, naming the file, for the window to show. A save's files are
// read back as platform/PlainFiles.h reads a plain file.
#include "platform/PlainFiles.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

// A look at the written file before it takes its name (a schema check):
// empty lets it through, a reason stops the save and is its answer. It is
// given the bytes written, from memory: a check never reads the file again
// by its name, under which anyone writing the folder may have put another
// (a FIFO, a link); the temporary's name is only for a claim on it.
using SavedFileCheck = std::function<QString(const QString& temporaryPath, const QByteArray& written)>;

// Writes the content into the file it is given (it exists, empty),
// through a library that takes a file name: empty on success, else the
// reason (DiskWriteFailure for a failed write). It leaves no other file
// behind. The name is of a file of this process's own, outside the
// target's folder, in a folder only this user may enter, and reaches that
// one file whatever is put under its name (SaveWholeFileWith).
using SavedFileWriter = std::function<QString(const QString& temporaryPath)>;

// Saves `bytes` as the file `path`. Saves of one file take turns across
// processes and workstations (a lock on ".<file>.lock", present while it
// is held, waited for a few seconds at most, as a set's turn below): the
// one that comes second waits and then saves over the first, never mixed
// with it (a folder without locks refuses every save, naming it). Empty
// only once the file written has the name; `notice`, when given, then says
// whether another saved over it right after, and which, and whether the
// file could not keep the group or the bits of the one it replaced (a group
// this user is no member of), naming file, group and user (still done).
QString SaveWholeFile(const QString& path, const QByteArray& bytes, const SavedFileCheck& check = {},
                      QString* notice = nullptr);

// Saves `bytes` as the file `path` as SaveWholeFile does, and hands the
// save's own descriptor of the new file to the caller (`*held`, -1 on a
// failure), still holding the lock the save took on the whole of it
// (LockWholeFile) before it was written: the file is held from before it
// takes its name, with no moment free between the save and its holder.
QString SaveWholeFileHeld(const QString& path, const QByteArray& bytes, int* held);

// Saves the file that `write` produces as the file `path`: the library
// writes its own file (SavedFileWriter, the step "writer" with its name),
// whose bytes are then saved as SaveWholeFile saves them.
QString SaveWholeFileWith(const QString& path, const SavedFileWriter& write, const SavedFileCheck& check = {},
                          QString* notice = nullptr);

// A set of files saved together, all in one folder; the last one marks the
// set (its presence tells that the set exists). Every file is written and
// forced to the disk under a temporary name first; a failure there leaves
// every earlier file as it was. Then a journal beside the marker
// (".<marker>.journal") records the switch, and the files take their names
// in order. A save killed before the journal took its name leaves the
// earlier set; killed after, the next save or reading of the set
// (FinishWholeFiles, ReadWholeFiles, FinishWholeFileSetsIn) completes the
// switch. Either way the set is found whole, the earlier one or the new
// one, and the temporary files of a killed save are removed there.
//
// The journal is trusted only when it is whole (its count of moves and its
// checksum hold) and names every file of the set once, each with a
// temporary name of that file in the same folder, each still there being a
// plain file with that one name (not a link, not a second name of a file
// elsewhere). Any other journal is damaged: nothing it names is renamed or
// removed, the earlier set stays as it is and is read as it is, and the
// answer names the journal.
//
// Saves of one set take turns across processes and workstations (a lock
// on ".<marker>.lock", present while it is held), each waiting a few
// seconds at most. A lock file that cannot be used (a folder, a link, a
// FIFO or another special file, a file this user may not open while no
// save holds it) is left as it is and the save refuses at once, naming it.
// A reading needs no write rights in the folder: it holds a shared lock on
// the marker while it reads, several at once, and waits for a switch in
// progress instead of reading a part of it.
struct WholeFileContent {
    QString path;
    QByteArray bytes;
};
QString SaveWholeFiles(const QList<WholeFileContent>& files);

// The same for a set whose new content depends on the set as it stands:
// under the set's turn, once a killed save is completed, `make` is handed
// the files of `paths` as they are now (nothing for a file that is missing
// or not a plain file) and answers the new bytes of every file in the order
// of `paths`, or nothing to save nothing (`declined` then true). No other
// save of the set lands between what `make` sees and the switch. `make`
// shows nothing: the turn is held.
using WholeFilesComposer =
    std::function<std::optional<QList<QByteArray>>(const QList<std::optional<QByteArray>>& current)>;
QString SaveWholeFilesOver(const QStringList& paths, const WholeFilesComposer& make, bool* declined = nullptr);

// Completes the switch of the set `paths` (the files as SaveWholeFiles got
// them, the marker last) that a killed save left, and removes the temporary
// files of a save killed before its switch. Empty when the set stands whole,
// else the reason (a damaged journal, a switch that only a workstation that
// may write in the folder can complete).
QString FinishWholeFiles(const QStringList& paths);

// Reads the set `paths` as one, never a part of a switch: finishes a killed
// save first (or, without write rights in the folder, refuses saying that it
// waits for a workstation that may write), then reads every file.
// `contents` gets one entry per path: the file's bytes, or nothing for a
// file that is missing or is not read (every file when the marker is
// missing: there is no set). A file of the set is read only as a plain file
// under its own name: a symbolic link is never followed, and a link, a
// folder, a FIFO, a device, a file without read rights or one the disk
// fails to read is not read and is named in `notRead` (a file simply
// missing is not). Empty on success, else the reason (then nothing is
// read). A damaged journal is left alone: the files are read as they stand
// and `notice` says which journal is damaged.
QString ReadWholeFiles(const QStringList& paths, QList<std::optional<QByteArray>>& contents,
                       QString* notice = nullptr, QStringList* notRead = nullptr);

// The files of `paths` that are there but would not be read as plain files
// of a set (as `notRead` above), marker or not: a save over them replaces
// them, and the window asks first.
QStringList WholeFilesNotRead(const QStringList& paths);

// What a window says of such files: after a reading, that their data were
// not loaded; before a save, whether to replace them (a question whose
// answer should default to "NO").
QString WholeFilesNotReadNotice(const QStringList& paths);
QString WholeFilesNotReadQuestion(const QStringList& paths);

// The files of the set whose marker is named `markerName` (the paths as
// given to SaveWholeFiles), or none when no set of the caller has that
// marker.
using WholeFileSetOf = std::function<QStringList(const QString& markerName)>;

// Completes every switch that a killed save left in `folder` (before the
// sets there are listed), of the sets `setOf` knows; any other journal is
// left alone. Then settles what killed saves of the build before left in
// the folder (SettleEarlierBuildLeftovers).
void FinishWholeFileSetsIn(const QString& folder, const WholeFileSetOf& setOf);

// Appends `bytes` to the file `path` (created when missing) and forces it to
// the disk. Appends of several processes and workstations take turns (a
// lock on the file, waited for a few seconds at most); a file that cannot
// be used as the log (a folder, a link, a FIFO or another special file, a
// file this user may not open) is left as it is and named in the answer.
// On a failure the file loses again only the bytes this append wrote, so it
// never keeps half an entry and never loses another's. Empty on success,
// else the reason.
QString AppendWholeEntry(const QString& path, const QByteArray& bytes);
// The same waiting at most `wait` for the turn (0: not at all): held by
// another process or workstation so long, nothing is appended, `turnHeld`
// is set and the answer is the reason.
QString AppendWholeEntryWithin(const QString& path, const QByteArray& bytes, std::chrono::milliseconds wait,
                               bool& turnHeld);

// Removes the temporary files and the turn's lock file a save of `path`
// left when its process was killed (a save of the file does so first; the
// recovery at the next start), each found by its name. A temporary file or
// a turn whose save is still running (its process holds a lock on it) is
// left alone.
void RemoveWholeFileLeftovers(const QString& path);

// A lock on the whole of the file open on `fd`, held by its open file
// description (F_WRLCK or F_RDLCK, never waited for): Claimed when granted,
// HeldElsewhere when another description holds one, Unlocked when the file
// system keeps no such locks.
enum class WholeFileLock { Claimed, HeldElsewhere, Unlocked };
WholeFileLock LockWholeFile(int fd, short type);

// Whether `fd` is still the file named `path` (not removed or replaced
// since it was opened), the name looked at through the door.
bool FileStillNamed(int fd, const QString& path);

// The reason of a failed write of the file `path`, from the system's error
// number: "Spazio su disco insufficiente..." for a full disk, a quota or a
// file past the allowed size.
QString DiskWriteFailure(int error, const QString& path);

// The folder beneath which the folders of saved files are reached one plain
// name at a time (the data folder, asked at each save and reading): a
// symbolic link on the way is refused, never followed. Every step of a save,
// a reading or an append (making the temporary file, writing it, forcing it
// to the disk, renaming it, removing, locking) is taken on a descriptor of
// the file's folder and the file's plain name (isam/file_door.h), never on
// its path. A folder elsewhere is opened by its own name.
using WholeFileRoot = std::function<QString()>;
void SetWholeFileRoot(WholeFileRoot root);

// For tests: called before each step of a save that changes a file or a
// file's name ("lock", "create", "write", "sync", "rename", "exchanged"
// within a move once the names are exchanged, "unlink", "unlock",
// "append"; "writer" with the name a library is handed), with the file, so
// that a test can end the process at any of them; and "wait" before each
// pause of a save, a reading or an append while another process holds the
// turn, so that a test sees the wait begun; "named" once a file saved held
// (SaveWholeFileHeld) has its name; "told" once a save of one file let go
// of its turn, before it looks whether another saved over it.
// Empty by default.
using WholeFileStepHook = std::function<void(const char* step, const QString& path)>;
void SetWholeFileStepHook(WholeFileStepHook hook);

// Called between the tries of a save that waits for another
// workstation's turn on its file or set (the program shows its wait window
// there), with the milliseconds waited so far and what is waited for, in
// the words that follow "In attesa: " ("la postazione «cassa 1» sta
// salvando il file … da 3 secondi.", the holder as its lock file names
// it); answers false to give the wait up: the save then writes nothing and
// answers that it was given up. A wait that called it calls it once more
// with `ended` set. The wait still ends after ten seconds, refused as the
// other's turn. Empty: nothing is called.
using WholeFileWaitHook = std::function<bool(int elapsedMs, bool ended, const QString& waitedFor)>;
void SetWholeFileWaitHook(WholeFileWaitHook hook);

// Called by a save that has no notice of its own for the operator (a save
// of one file without `notice`, a set's save) once it is done and has let
// go of its turn, with what it could not keep of the files it replaced:
// their group (a group this user is no member of) or their permission
// bits, naming each file, group and user. The program shows it to the
// operator at that save (a message kept while a lock is held). Empty:
// nothing is called, and the notes stay for the next operation that tells
// them (TellUnkeptFiles).
using WholeFileNoticeHook = std::function<void(const QString& text)>;
void SetWholeFileNoticeHook(WholeFileNoticeHook hook);

// Asked before each save of a file or a set, once its turn is held, with
// the path of the file (the marker of a set): a text stops the save,
// nothing written, and is its answer (a workstation of another version of
// the program on the data folder). Empty: every save goes on.
using WholeFileSaveGate = std::function<QString(const QString& path)>;
void SetWholeFileSaveGate(WholeFileSaveGate gate);

// The name this workstation gives itself in the turns it takes, told to
// the operator of a save it saved over right after (the computer's name by
// default; the tests give each process a name of its own).
void SetWholeFileWorkstationName(const QString& name);
