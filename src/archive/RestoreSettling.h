#pragma once
// Puts the files of a restore into the data folder as one unit, and settles
// a restore a crash interrupted.
//
// The files come ready in RestoreStagingFolder(). A journal in the data
// folder lists them (archive/RestoreJournal.h); the files they replace are
// first moved aside into the work folder, then the new ones moved in and
// each checked in its place, and only then the journal and the old files
// removed (archive/RestoreMoves.h). A crash at any point leaves the journal
// behind, and the next start of the program, company choice or restore
// that can take its companies alone finishes the work from where it
// stopped: the data folder then holds the whole new set, and the old files
// it had moved aside are kept in a folder named to the operator (a journal
// read back may have been written by anyone). Until then no workstation
// enters those companies. A step that fails, or a new file that does not
// stand in its place as it was staged, puts the old files back: the whole
// old set.
//
// Nothing is removed that is not proved a copy: the moves replace nothing;
// an old file goes only once its new file stands in place proved (a plain
// file of one name, the size and CRC-32 the journal recorded); an undo
// takes out of the data folder only new files it proves (moved in by this
// process, or with an old file waiting to come back), and on a journal read
// back keeps them; what it leaves as the backup has it, with no old file to
// put back, is named. Whatever cannot be so proved, and a work folder
// without a journal that reads, is moved whole to
// "ripristino-non-concluso-…" and named to the operator; a journal written
// by anyone can at worst move files there. Those folders are listed where
// the operator restores, and removed there on his word
// (SetAsideRestoreFolders).
#include "archive/CompanyUse.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// A file a restore puts in place: its plain name, and the size and CRC-32
// of its bytes as they were unpacked into the staging folder.
struct RestoredFile {
    QString name;
    qint64 size = 0;
    quint32 checksum = 0;
    // The file the restore wrote them to, as it stood once written: its
    // device and inode, and the time of its last change (nanoseconds).
    struct Written {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 modified = 0;
    };
    std::optional<Written> written;
};
// Moves `files` from the staging folder into the data folder, replacing the
// files of the same name, and takes `removed` (files that must not survive
// next to the new ones) out of the data folder. The restore is done only
// when every new file then stands in the data folder as the plain file
// that was staged (its one name, its size, its CRC-32) and nothing under a
// name of `removed`: only then are the old files removed. A file whose
// writing is known (`written`: its bytes proved by size and CRC-32 as they
// were written) is proved on the way by being that very file, unchanged
// (its device, inode, size and time of last change, one name), without its
// bytes read again; any other is read whole for its CRC-32. True when done;
// false when a step failed or a file does not stand in place, and the old
// files are back (or, where they could not all be moved back yet, the
// journal stands for the settling to finish): `notDone` says which, in
// Italian. `halfway` (when given) is set when the data folder is not left
// holding the files of before: the journal stands, or a file of the backup
// stays in it.
bool InstallRestoredFiles(const std::vector<RestoredFile>& files, const QStringList& removed,
                          QString* notDone = nullptr, bool* halfway = nullptr);

// What a set of files of the data folder (plain names, as a restore puts
// them in place) belongs to: every year of each company they are files of,
// and `installation` true when one of them is no company's (the registry,
// the installation's archives, anything else).
struct RestoreScope {
    std::vector<CompanyUseScope> companies;
    bool installation = false;
};
RestoreScope RestoreScopeOf(const QStringList& names);
// Takes that scope alone (the whole installation when `installation`).
CompanyUseAlone TakeRestoreScope(const RestoreScope& scope);

// What became of a restore that a crash interrupted (its journal stood).
struct RestoreSettling {
    enum class Outcome {
        None,       // no journal stood
        Completed,  // carried to its end: the data folder holds the restored files
        Undone,     // it was being undone: the old files are back (`stayed` names the files left in the data
                    // folder as the backup has them, with no old file to put back under their names)
        Abandoned,  // killed before anything was put in place (no journal): what it had
                    // unpacked was removed, the data folder holds the files of before it
        Waiting,    // left standing: another workstation uses what it names
        Busy,       // left standing: a restore runs on another workstation meanwhile
        Failed,     // left standing: a file could not be moved, or the journal not read
        SetAside,   // a work folder without a journal that can be read: the old files set aside
                    // came back where nothing stood, the rest moved to `kept`, nothing removed
    };
    Outcome outcome = Outcome::None;
    RestoreScope scope;       // what the journal names (nothing when it could not be read)
    bool unreadable = false;  // Failed because the journal could not be read
    QString refused;          // Failed because of what stands under a name of the work folder
                              // (a link, a file): the operator's words naming it
    bool denied = false;      // Failed because this user may not write a folder of the moves
                              // (another user's): `refused` names the file there
    QString whoCan;           // denied: the user who may (the owner of that folder)
    QString kept;             // where the work folder was moved in place of being removed
    QStringList returned;     // SetAside: old files put back in the data folder
    QStringList fromBackup;   // SetAside: files of the data folder already the backup's (their old
                              // files in `kept`)
    QStringList keptOld;      // SetAside: old files set aside that stay in `kept` ("vecchi")
    QStringList stayed;       // Undone: files left in the data folder as the backup has them

    // True when the journal names company `code` (or the installation).
    bool Concerns(const QString& code) const;
    // True when the journal still stands over company `code`: no workstation
    // may enter any year of it.
    bool Bars(const QString& code) const;
    // True when the operator is to be told of it even where nothing stands
    // in his way: it changed the data folder, or set a work folder aside.
    bool Changed() const;
};

// Settles a restore that a crash interrupted (finishes it, or finishes its
// undoing) and clears what a restore left in its work folder. Called at
// start-up before any archive is opened, at every company choice while a
// journal stands, and before every restore. A restore running on another
// workstation is left alone (its work folder and journal are its own): the
// settling takes the restore's lock first (RestoreRunLock), and then, alone,
// the companies whose files the journal names (the whole installation when
// it names files of the installation); a journal whose companies others are
// in is left for the next try.
RestoreSettling FinishInterruptedRestore();
// At the company choice: the same, only while a journal stands or something
// else than a folder (a link, a file) stands under the work folder's name
// (None at once otherwise).
RestoreSettling SettleStandingRestore();

// The folders "ripristino-non-concluso-…" of the data folder (their plain
// names, oldest first): what restores left there in place of removing it.
QStringList SetAsideRestoreFolders();
// Removes one of them, with all it holds, through the door (no link
// followed), while no restore runs on any workstation. "" when removed;
// otherwise the Italian message saying why not. A name that is not one of
// those folders is refused.
QString RemoveSetAsideRestoreFolder(const QString& name);

// One restore at a time on the data folder: a write lock (across machines,
// released when the program dies) on DataFolder & "ripristino.lck", held by
// the restore from before it looks at the work folder until the end, and by
// the settling of an interrupted restore. Never waits; refusal() says why.
class RestoreRunLock {
public:
    // `settling`: taken to settle an interrupted restore (at the start-up, at
    // a company choice), which marks it so: a restore meeting it is told
    // that, not that another restore runs.
    explicit RestoreRunLock(bool settling = false);
    ~RestoreRunLock();
    RestoreRunLock(const RestoreRunLock&) = delete;
    RestoreRunLock& operator=(const RestoreRunLock&) = delete;

    bool granted() const { return m_fd >= 0; }
    const QString& refusal() const { return m_refusal; }
    // True while this program holds the lock.
    static bool HeldHere();

private:
    int m_fd = -1;
    QString m_refusal;
};
