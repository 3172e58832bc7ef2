#include "platform/WholeFile.h"

#include "isam/file_door.h"
#include "isam/file_set.h"
#include "isam/file_write.h"
#include "platform/EarlierBuildLeftovers.h"
#include "platform/OperatorWait.h"
#include "platform/PlainFiles.h"
#include "platform/WholeFileSteps.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace whole_file {
namespace {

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

QString DamagedJournal(const QString& journal)
{
    return QStringLiteral("Il file %1, che registra un salvataggio, è danneggiato e non è stato usato: i dati salvati "
                          "in precedenza restano come erano (per salvare di nuovo il file va eliminato)")
        .arg(QDir::toNativeSeparators(journal));
}

QString SwitchWaitsForWriter(const QString& marker)
{
    return QStringLiteral("Un salvataggio interrotto dei file di %1 attende di essere completato da una postazione "
                          "che può scrivere nella cartella %2: aprire i dati da una di queste postazioni, poi riprovare")
        .arg(QDir::toNativeSeparators(marker), QDir::toNativeSeparators(FolderOf(marker)));
}

using Got = PlainFileRead;

// A file that is there but is not read as a plain file of a set.
bool NotRead(Got got) { return got != Got::Read && got != Got::Missing; }

// Whether something stands under `name` of the set's folder.
bool ExistsIn(const SaveFolder& at, const std::string& name)
{
    struct stat st {};
    return DoorStatOf(at.folder, name, &st) == 0;
}

// Reads the file `path` of the set: by the folder's descriptor when it is
// in the set's folder, else by its path (a set whose files are elsewhere is
// refused at its save and its journal taken as damaged).
PlainFileRead ReadOfSet(const SaveFolder& at, const QString& path, QByteArray& bytes, qint64 limit = -1)
{
    if (FolderOf(path) == at.path) return ReadPlainIn(at.folder, NameOf(path), bytes, limit);
    return ReadPlainFile(path, bytes, limit);
}

// The files of the set as they stand: each one's bytes, or nothing for a
// file that is missing or is not read as a plain file of the set (then
// named in `notRead`); nothing for every file when the marker is missing
// (there is no set).
QList<std::optional<QByteArray>> SetFiles(const SaveFolder& at, const QStringList& paths, QStringList* notRead)
{
    const bool found = ExistsIn(at, NameOf(paths.last()));
    QList<std::optional<QByteArray>> contents;
    if (notRead) notRead->clear();
    for (const QString& path : paths) {
        QByteArray bytes;
        const Got got = found ? ReadOfSet(at, path, bytes) : Got::Missing;
        contents.append(got == Got::Read ? std::optional(bytes) : std::nullopt);
        if (notRead && NotRead(got)) *notRead << path;
    }
    return contents;
}

// Whether a killed save of the file `name` of the folder `at` left a
// temporary file beside it (each temporary name looked at by itself): one
// no save holds, or a link, a FIFO or another special file under such a
// name.
bool LeftoverBeside(const SaveFolder& at, const std::string& name)
{
    for (int slot = 0; slot < kDoorTemporarySlots; ++slot) {
        const std::string temporary = DoorTemporaryName(name, slot);
        struct stat st {};
        if (DoorStatOf(at.folder, temporary, &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) continue;
        if (!S_ISREG(st.st_mode)) return true;
        const int fd = DoorOpenFile(at.folder, temporary, O_RDONLY, nullptr);
        if (fd < 0) continue;
        const bool unheld = DoorLockSeen(fd, F_WRLCK) == F_UNLCK;
        ::close(fd);
        if (unheld) return true;
    }
    return false;
}

// Whether a process holds the turn of the set of `marker`.
bool TurnHeld(const SaveFolder& at, const QString& marker)
{
    const std::optional<short> lock = LockOn(at.folder, NameOf(LockOf(marker)));
    return lock && *lock != F_UNLCK;
}

// A reading of a set: a shared lock on the marker, opened for reading only,
// so that a workstation without write rights in the folder reads too and
// several read at once. A switch waits for the readings that hold it before
// it renames the first file (WaitForReaders); a reading that finds a switch
// begun lets go and waits for its end. The lock is a courtesy: the reading
// checks afterwards that no switch ran meanwhile (the journal is as it was
// and the marker is the file it locked), and reads again otherwise.
class SetReading {
public:
    SetReading(const SaveFolder& at, const QString& marker) : m_at(&at), m_name(NameOf(marker)) {}
    SetReading(const SetReading&) = delete;
    SetReading& operator=(const SetReading&) = delete;
    ~SetReading() { Release(); }

    // 0, or the error that keeps the marker from being looked at. A marker
    // that is no regular file, or that this process may not open, is read
    // without the lock (the reading names it as a file it did not read);
    // a link is never followed.
    int Take()
    {
        if (const int error = DoorStatOf(m_at->folder, m_name, &m_named); error != 0) {
            if (error != ENOENT) return error;
            m_state = State::Missing;  // no set yet
            return 0;
        }
        m_state = State::Unlocked;
        if (!S_ISREG(m_named.st_mode)) return 0;
        m_fd = DoorOpenFile(m_at->folder, m_name, O_RDONLY, nullptr);
        if (m_fd < 0) return 0;
        m_state = State::Locked;
        DoorLock(m_fd, F_RDLCK);  // no writer locks the marker itself; see above
        return 0;
    }

    // Whether the marker is still the file locked (or still missing, or
    // still the same file that was not opened).
    bool Unchanged() const
    {
        struct stat now {};
        switch (m_state) {
        case State::Locked: return DoorStillNamed(m_fd, m_at->folder, m_name);
        case State::Missing: return !ExistsIn(*m_at, m_name);
        case State::Unlocked: return DoorStatOf(m_at->folder, m_name, &now) == 0 && DoorSameFile(now, m_named);
        }
        return false;
    }

    void Release()
    {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

private:
    enum class State { Missing, Unlocked, Locked };
    const SaveFolder* m_at;
    std::string m_name;
    int m_fd = -1;
    State m_state = State::Missing;
    struct stat m_named {};
};

// Waits, at most the turn's wait, until no reading holds the set of
// `marker`; readings that come later see the journal and wait in turn.
void WaitForReaders(const SaveFolder& at, const QString& marker)
{
    const auto until = std::chrono::steady_clock::now() + kTurnWait;
    for (;;) {
        const std::optional<short> lock = LockOn(at.folder, NameOf(marker));
        if (!lock || *lock == F_UNLCK || std::chrono::steady_clock::now() > until) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// The journal of a switch, beside the marker (isam/file_set.h): one move
// per file of the set, the temporary file, the file it becomes and the
// SHA-256 of the bytes written. The file written is known by its bytes
// wherever a killed switch left it: under its temporary
// name (not yet moved), or under the file's own name (moved; its temporary
// name then holds the earlier file, or nothing). A journal is trusted only
// when all of it holds, it names every file of the set once, each with a
// temporary name of its own, and each file written stands under one of its
// two names; any other journal (cut, changed, of an earlier format, naming
// other files or files that are gone) is damaged, and nothing it names is
// renamed or removed. (An earlier file with the very bytes of the new one
// may be taken for it: the set reads the same either way.) A journal of the
// build before (no sums of the files, temporary names of their own kind) is
// completed from what its files tell, or its files not yet in place set
// aside where they cannot tell (DoorSetComplete).
using Move = DoorSetMove;
using JournalLook = DoorSetJournalLook;

// The plain names of the set's files `paths` (the marker last), and whether
// they are all in the marker's folder.
std::vector<std::string> NamesOfSet(const QStringList& paths, bool* oneFolder)
{
    const QString folder = FolderOf(paths.last());
    std::vector<std::string> names;
    *oneFolder = true;
    for (const QString& path : paths) {
        *oneFolder = *oneFolder && FolderOf(path) == folder;
        names.push_back(NameOf(path));
    }
    return names;
}

// What the journal of the set `paths` holds (isam/file_set.h); damaged
// when the set's files are not all in the marker's folder.
JournalLook LookAtJournal(const SaveFolder& at, const QStringList& paths)
{
    bool oneFolder = true;
    const std::vector<std::string> names = NamesOfSet(paths, &oneFolder);
    return DoorLookAtSetJournal(at.folder, names.back(), names, oneFolder);
}

bool NotYetMoved(const SaveFolder& at, const Move& move)
{
    return DoorSetNotYetMoved(at.folder, move);
}

// What the operator is told of a switch of the build before that could
// not be completed with certainty (DoorSetComplete): the files set aside.
QString SetAsideText(const SaveFolder& at, const DoorSetFinish& finish)
{
    const DoorSetCompletion& done = finish.completion;
    QStringList aside;
    for (const auto& [name, target] : done.aside)
        aside << QStringLiteral("%1 (accanto a %2)")
                     .arg(QDir::toNativeSeparators(at.PathOf(name)), QDir::toNativeSeparators(at.PathOf(target)));
    return QStringLiteral("Un salvataggio dei file di %1, interrotto su una postazione con una versione "
                          "precedente del programma, non si può completare con certezza: nessun file è "
                          "stato rimosso. I file di quel salvataggio che non erano ancora al loro posto "
                          "sono stati messi da parte:\n%2\nIl file %3 può contenere i dati nuovi o quelli "
                          "di prima, e il file messo da parte accanto ad esso l'altra delle due versioni. "
                          "Controllare i dati e, se occorre, rinominare i file.")
        .arg(QDir::toNativeSeparators(at.PathOf(finish.last)), aside.join(u'\n'),
             QDir::toNativeSeparators(at.PathOf(done.uncertain)));
}

// With the set's turn held, in the set's folder `at`: the completion of
// the switch the journal of the set `paths` records, and the removal of
// what killed saves left beside the set's files and its journal, are the
// bottom module's (DoorFinishSet, isam/file_set.h); here the readers are
// waited for before the first move, each step is told with its full name,
// and the result is worded. Empty when the set stands whole; a damaged
// journal is answered as such, and nothing is renamed or removed then.
QString FinishHeld(const SaveFolder& at, const QStringList& paths, QString* told = nullptr)
{
    const QString marker = paths.last();
    const QString journal = JournalOf(marker);
    const std::string journalName = NameOf(journal);
    bool oneFolder = true;
    const std::vector<std::string> names = NamesOfSet(paths, &oneFolder);
    const DoorSetFinish finish = DoorFinishSet(
        at.folder, names,
        [&](const char* step, const std::string& name) {
            Step(step, name == journalName ? journal : at.PathOf(name));
        },
        [&] { WaitForReaders(at, marker); }, oneFolder);
    if (finish.completion.setAside && told) *told = SetAsideText(at, finish);
    if (finish.folderSyncError != 0 && told) {
        const QString synced = FolderSyncFailure(
            marker, finish.folderSyncError,
            QStringLiteral("Il salvataggio interrotto dei file di %1 è stato completato")
                .arg(QDir::toNativeSeparators(marker)));
        *told = told->isEmpty() ? synced : *told + u'\n' + synced;
    }
    switch (finish.state) {
    case DoorSetFinish::Nothing:
    case DoorSetFinish::Completed: return {};
    case DoorSetFinish::Unreadable: return ReadFailure(journal);
    case DoorSetFinish::Damaged: return DamagedJournal(journal);
    case DoorSetFinish::Failed:
        return DiskWriteFailure(finish.error, finish.onJournal ? journal : at.PathOf(finish.on));
    }
    return {};
}

// Whether a reading that found the journal `before` it read the set's files
// and `after` read no file that a switch renamed meanwhile: the journal is
// as it was, or a switch began whose files all keep their temporary names
// (it waits for the reading).
bool NothingSwitched(const SaveFolder& at, const JournalLook& before, const JournalLook& after)
{
    if (after.state == before.state && after.bytes == before.bytes) return true;
    if (before.state != JournalLook::None || after.state != JournalLook::Whole) return false;
    for (const Move& move : after.moves)
        if (!NotYetMoved(at, move)) return false;
    return true;
}

// Whether a killed save left something beside the set that a reading with
// write rights tidies up: a lock file nobody holds, or a temporary file.
bool LeftBehind(const SaveFolder& at, const QStringList& paths)
{
    const QString marker = paths.last();
    if (UnheldIn(at.folder, NameOf(LockOf(marker)))) return true;
    QStringList beside = paths;
    beside << JournalOf(marker);
    for (const QString& path : beside)
        if (LeftoverBeside(at, NameOf(path))) return true;
    return false;
}

// What a workstation that cannot write in the set's folder answers about
// the journal there: empty when there is none.
QString WithoutTurn(const SaveFolder& at, const QStringList& paths)
{
    const QString marker = paths.last();
    switch (LookAtJournal(at, paths).state) {
    case JournalLook::None: return {};
    case JournalLook::Damaged: return DamagedJournal(JournalOf(marker));
    case JournalLook::Unreadable: return ReadFailure(JournalOf(marker));
    case JournalLook::Whole: break;
    }
    return TurnHeld(at, marker) ? BusyFailure(marker) : SwitchWaitsForWriter(marker);
}

QString NamedOnePerLine(const QStringList& paths)
{
    QStringList names;
    for (const QString& path : paths) names << QDir::toNativeSeparators(path);
    return names.join(u'\n');
}

const char kNotPlainFiles[] = "non sono file di dati leggibili (una cartella, un collegamento, un file speciale, un "
                              "file senza il permesso di lettura o un file che il disco non ha potuto leggere)";

}  // namespace
}  // namespace whole_file

using namespace whole_file;

namespace {
// The switch of the set to `files`, the set's turn held in its folder `at`
// (paths: theirs). `unkept` gets what the files could not keep of those
// they replaced, told once the turn is let go.
QString SaveHeld(const SaveFolder& at, const QList<WholeFileContent>& files, const QStringList& paths,
                 QString* unkept);

// The refusal of a set whose files are not all in the marker's folder.
QString OtherFolderRefusal(const QStringList& paths)
{
    const QString& marker = paths.last();
    for (const QString& path : paths)
        if (FolderOf(path) != FolderOf(marker))
            return QStringLiteral("I file %1 e %2, salvati insieme, devono stare nella stessa cartella")
                .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(marker));
    return {};
}

// A save of the set `paths`: its folder opened once, its turn taken there,
// a switch a killed save left completed, then the new files from
// `compose` (handed the set as it stands) switched in. Told to the
// operator after the turn is let go: what the files could not keep.
QString SaveSet(const QStringList& paths,
                const std::function<std::optional<QList<QByteArray>>(const SaveFolder& at)>& compose, bool* declined)
{
    if (declined) *declined = false;
    const QString marker = paths.last();
    if (QString refusal = OtherFolderRefusal(paths); !refusal.isEmpty()) return refusal;
    NoteWaitingStep(QStringLiteral("turn of the set of ") + marker);
    const SaveFolder at = SaveFolderOf(marker);
    if (!at.valid()) return FolderFailure(at.why, marker);
    SetTurn turn(at, marker);
    if (const int error = turn.Take(); error != 0) return turn.Refusal(error);
    if (QString reason = FinishHeld(at, paths); !reason.isEmpty()) return reason;
    const std::optional<QList<QByteArray>> bytes = compose(at);
    if (!bytes || bytes->size() != paths.size()) {
        if (declined) *declined = true;
        return {};
    }
    QList<WholeFileContent> files;
    for (int i = 0; i < paths.size(); ++i) files.append({paths[i], (*bytes)[i]});
    QString unkept;
    const QString reason = SaveHeld(at, files, paths, &unkept);
    turn.Release();
    TellUnkept(unkept);
    return reason;
}
}  // namespace

QString SaveWholeFiles(const QList<WholeFileContent>& files)
{
    if (files.isEmpty()) return {};
    QStringList paths;
    QList<QByteArray> bytes;
    for (const WholeFileContent& file : files) {
        paths << file.path;
        bytes << file.bytes;
    }
    return SaveSet(paths, [&bytes](const SaveFolder&) { return std::optional(bytes); }, nullptr);
}

QString SaveWholeFilesOver(const QStringList& paths, const WholeFilesComposer& make, bool* declined)
{
    if (declined) *declined = false;
    if (paths.isEmpty()) return {};
    // No other save switches the set while the turn is held: what `make`
    // sees is what the new set replaces.
    return SaveSet(paths, [&](const SaveFolder& at) { return make(SetFiles(at, paths, nullptr)); }, declined);
}

namespace {

QString SaveHeld(const SaveFolder& at, const QList<WholeFileContent>& files, const QStringList& paths,
                 QString* unkept)
{
    const QString marker = paths.last();
    if (QString refusal = GateRefusal(marker); !refusal.isEmpty()) return refusal;
    const QString journal = JournalOf(marker);
    const std::string journalName = NameOf(journal);
    std::vector<DoorSetFile> set;
    set.reserve(size_t(files.size()));
    for (const WholeFileContent& file : files)
        set.push_back({NameOf(file.path), std::string_view(file.bytes.constData(), size_t(file.bytes.size()))});
    // Each step told with the file's full name as the caller gave it.
    const auto told = [&](const char* step, const std::string& name) {
        for (size_t i = 0; i < set.size(); ++i)
            if (set[i].name == name) return Step(step, files[qsizetype(i)].path);
        Step(step, name == journalName ? journal : at.PathOf(name));
    };
    // The order of the save is the bottom module's (isam/file_set.h): the
    // readers are waited for once the journal has its name, and what each
    // file could not keep of the one it replaced is noted as it is named.
    // The other version is looked for again after each file written and
    // just before the first move: one arriving meanwhile stops the save
    // with the set as it was, never between two moves of the switch.
    QStringList lost;
    QString gateRefusal;
    const DoorSetSave saved = DoorSaveSet(
        at.folder, set, told, [&] { WaitForReaders(at, marker); },
        [&](size_t i, int own) {
            if (const QString text = GroupOrModeNotKept(files[qsizetype(i)].path, UnkeptToTell(own, false));
                !text.isEmpty())
                lost << text;
        },
        [&] {
            gateRefusal = GateRefusal(marker);
            return gateRefusal.isEmpty();
        });
    const QString target = saved.onJournal ? journal : files[qsizetype(saved.file)].path;
    const std::string& name = saved.onJournal ? journalName : set[saved.file].name;
    switch (saved.step) {
    case DoorSetSave::Done: break;
    case DoorSetSave::Stopped: return gateRefusal;
    case DoorSetSave::Create: return CreateRefusal(saved.why, target, name);
    case DoorSetSave::Write:
    case DoorSetSave::Sync: return DiskWriteFailure(saved.why.error, target);
    // A file's move failed: the journal stays, and the next save or
    // reading completes the set.
    case DoorSetSave::Name: return NameRefusal(saved.why, target, name, saved.temporary);
    }
    if (saved.folderSyncError != 0)
        lost.prepend(FolderSyncFailure(
            marker, saved.folderSyncError,
            QStringLiteral("I file di %1 sono stati salvati").arg(QDir::toNativeSeparators(marker))));
    if (unkept) *unkept = lost.join(u'\n');
    return {};
}

}  // namespace

QString FinishWholeFiles(const QStringList& paths)
{
    if (paths.isEmpty()) return {};
    const QString marker = paths.last();
    const SaveFolder at = SaveFolderOf(marker);
    // No folder, no set to finish; one that cannot be reached is told.
    if (!at.valid()) return at.why.fault == DoorFault::Missing ? QString() : FolderFailure(at.why, marker);
    if (!MayWrite(at)) return WithoutTurn(at, paths);
    SetTurn turn(at, marker);
    if (const int error = turn.Take(); error != 0)
        return error == ETIMEDOUT || ExistsIn(at, NameOf(JournalOf(marker))) ? turn.Refusal(error) : QString();
    return FinishHeld(at, paths);
}

QString ReadWholeFiles(const QStringList& paths, QList<std::optional<QByteArray>>& contents, QString* notice,
                       QStringList* notRead)
{
    contents.clear();
    if (notice) notice->clear();
    if (notRead) notRead->clear();
    if (paths.isEmpty()) return {};
    const QString marker = paths.last();
    const QString journal = JournalOf(marker);
    // The set's folder, opened once: every reading, look at the journal
    // and completion below works on it.
    const SaveFolder at = SaveFolderOf(marker);
    if (!at.valid()) {
        if (at.why.fault != DoorFault::Missing) return ReadFailure(marker);
        for (qsizetype i = 0; i < paths.size(); ++i) contents.append(std::nullopt);  // no folder, no set
        return {};
    }
    const auto until = std::chrono::steady_clock::now() + kTurnWait;
    for (;;) {
        SetReading reading(at, marker);
        if (reading.Take() != 0) return ReadFailure(marker);
        const JournalLook look = LookAtJournal(at, paths);
        if (look.state == JournalLook::Unreadable) return ReadFailure(journal);
        if (look.state != JournalLook::Whole) {
            QStringList unread;
            QList<std::optional<QByteArray>> read = SetFiles(at, paths, &unread);
            const JournalLook after = LookAtJournal(at, paths);
            if (reading.Unchanged() && NothingSwitched(at, look, after)) {
                reading.Release();
                contents = std::move(read);
                if (notRead) *notRead = std::move(unread);
                if (look.state == JournalLook::Damaged) {
                    if (notice) *notice = DamagedJournal(journal);
                } else if (MayWrite(at) && LeftBehind(at, paths)) {
                    SetTurn turn(at, marker);
                    if (turn.Take() == 0) FinishHeld(at, paths);
                }
                return {};
            }
            // A switch ran meanwhile: read again.
        } else {
            reading.Release();
            // The journal of a switch: one in progress ends with its save;
            // one a killed save left is completed here, where that can be.
            if (!TurnHeld(at, marker) && LookAtJournal(at, paths).bytes == look.bytes) {
                if (!MayWrite(at)) return SwitchWaitsForWriter(marker);
                SetTurn turn(at, marker);
                if (const int error = turn.Take(); error != 0) return turn.Refusal(error);
                if (QString reason = FinishHeld(at, paths, notice); !reason.isEmpty()) return reason;
                contents = SetFiles(at, paths, notRead);
                return {};
            }
        }
        if (std::chrono::steady_clock::now() > until) return BusyFailure(marker);
        Step("wait", marker);
        std::this_thread::sleep_for(kReadingPause);
    }
}

QStringList WholeFilesNotRead(const QStringList& paths)
{
    QStringList notRead;
    for (const QString& path : paths) {
        QByteArray bytes;
        if (NotRead(ReadPlainFile(path, bytes))) notRead << path;
    }
    return notRead;
}

QString WholeFilesNotReadNotice(const QStringList& paths)
{
    return QStringLiteral("I dati dei seguenti file non sono stati caricati, perché %1:\n%2")
        .arg(QString::fromUtf8(kNotPlainFiles), NamedOnePerLine(paths));
}

QString WholeFilesNotReadQuestion(const QStringList& paths)
{
    return QStringLiteral("I seguenti file dei dati salvati %1, e i loro dati non sono stati caricati:\n%2\nSalvando, "
                          "saranno sostituiti dai dati a video. Sovrascrivere ?")
        .arg(QString::fromUtf8(kNotPlainFiles), NamedOnePerLine(paths));
}

void FinishWholeFileSetsIn(const QString& folder, const WholeFileSetOf& setOf)
{
    const QLatin1String end(".journal");
    SaveFolder at;
    at.path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    at.folder = OpenFolder(at.path, &at.why);
    if (!at.valid()) return;
    // Moves of the door killed half way (a share without renameat2's
    // flags) first: a journal then stands under its own name.
    DoorSettleFolder(at.folder);
    if (!MayWrite(at)) return;
    std::vector<std::string> journals;
    if (!DoorListFiles(at.folder, &journals, nullptr, ".")) return;
    for (const std::string& raw : journals) {
        const QString name = QFile::decodeName(QByteArray::fromStdString(raw));
        if (!name.endsWith(end) || name.size() <= end.size() + 1) continue;
        const QString markerName = name.mid(1, name.size() - 1 - end.size());
        const QStringList paths = setOf(markerName);
        // The journal of a set the caller does not know is left alone.
        if (paths.isEmpty() || QFileInfo(paths.last()).absoluteFilePath() != at.PathOf(NameOf(markerName)))
            continue;
        SetTurn turn(at, paths.last());
        if (turn.Take() == 0) FinishHeld(at, paths);
    }
    // What killed saves of the build before left in the sets' folder, the
    // journals completed first (while one waits, its temporaries stay).
    SettleEarlierBuildLeftovers(at.path);
}
