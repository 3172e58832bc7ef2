#pragma once
// The moves of a restore's files between the data folder, the folder of
// the old files ("vecchi") and the folder of the new ones ("nuovi"), all
// through the door: each step may be repeated after a kill, a move never
// replaces what stands under a name, and nothing is removed that is not
// proved a copy. The settling (archive/RestoreSettling.h) strings them
// together; nothing else calls them.
#include "archive/RestoreJournal.h"
#include "common/DataFolderDoor.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

namespace restore_moves {

using Journal = RestoreJournalContent;

// What one carrying of a journal knows and learns on its way: handed from
// step to step, and gone with it.
struct Run {
    // The journal carried is the one this process wrote (InstallRestoredFiles).
    // A journal read back from the data folder may have been written by
    // anyone, and what it records of the new files by anyone who read them:
    // the old files it had moved aside, and the new ones it takes back, are
    // then kept, never removed on its word.
    bool own = false;
    QSet<QString> movedIn;  // the new files this process moved in
    QSet<QString> returned; // the old files this process put back in the data folder
    QString refusal;        // what the door refused, in the operator's words
    bool denied = false;    // the refusal is of this user's rights on a folder of the moves
                            // (another user's, made without the group's right to write)
    QString whoCan;         // denied: the user who owns that folder, and may write it
    QString notDone;        // what does not stand as it must, in the operator's words
    QString kept;           // where the work folder was moved in place of being removed
    // The new files this process wrote (InstallRestoredFiles), as they stood
    // once written: each is proved by standing unchanged, its bytes proved
    // as they were written. The others are read whole for their CRC-32.
    QHash<QString, RestoredFile::Written> written;
};

// The data folder, the old files' folder and the new files' folder, each
// reached through the door from the data folder (no link followed on the
// way); one of the two work folders missing holds nothing. False when
// something else stands under a name or on the way (run.refusal names it).
struct Folders {
    DoorFolder data, aside, staging;
    bool Open(Run& run);
    // A move killed half way on a share without renameat2's flags is
    // finished or undone before the journal's files are looked at
    // (DoorSettleFolder): each file then stands under one of its names.
    void Settle();
};

// A plain file stands under the name (a link does not count).
bool IsFileIn(const DoorFolder& folder, const QString& name);
// Moves `name` of `from` to `to`; nothing standing under the name in `to`
// is replaced (a file there stays, and the move is refused).
bool MoveFile(const DoorFolder& from, const QString& name, const DoorFolder& to, Run& run);
// The names of the plain files of `folder`, nothing when it is missing;
// "." when it cannot be read (not known to hold none).
QStringList EntriesOf(const QString& folder);

// The old files go aside.
bool MoveAside(const Journal& j, Run& run);
// The new files come in: a file standing under a name in the data folder
// is never replaced.
bool MoveIn(const Journal& j, Run& run);
// Each new file stands in the data folder as the plain file that was staged
// (its one name, its size and CRC-32 where the journal holds them; the very
// file written, unchanged, for those of `run.written`), and nothing stands
// any more under a name that only goes away.
bool InPlace(const Journal& j, Run& run);
// The new files go back to the staging folder and the old ones come back.
// True when nothing the journal names is left in the old files' folder.
bool PutBack(const Journal& j, Run& run);
// The end of a restore carried to its end (`forward`) or undone: the work
// folder removed when every file it holds is proved a copy, else kept
// (KeepWorkFolder); the journal last.
bool Close(const Journal& j, bool forward, Run& run);
// True when the work folder holds anything a restore never makes there:
// anything but its two folders (the new files' and the old files'), or a
// folder inside them. Such a work folder is set aside whole, never removed.
bool WorkFolderHoldsOthers();
// Moves the work folder (with the journal, when `journal` and it stands) to
// a folder of its own in the data folder, "ripristino-non-concluso-…", in
// place of removing anything; run.kept names it.
bool KeepWorkFolder(bool journal, Run& run);

// No file the journal names waits in the old files' folder any more: every
// old file is back in the data folder (or was never moved aside).
bool OldFilesBack(const Journal& j);
// The files of the journal an undo leaves in the data folder as the backup
// has them (proved as the journal recorded them, where it records them):
// their staged copies gone, and no old file waiting under their names nor
// put back under them in this run.
QStringList NewFilesStaying(const Journal& j, const Run& run);

}  // namespace restore_moves
