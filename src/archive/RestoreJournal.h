#pragma once
// Puts the files of a restore into the data folder as one unit.
//
// The files come ready in RestoreStagingFolder(). A journal in the data
// folder lists them; the files they replace are first moved aside into the
// work folder, then the new ones moved in, and the journal removed. A crash
// at any point leaves the journal behind, and the next start of the program
// (or the next restore) finishes the work from where it stopped: the data
// folder then holds the whole new set. A step that fails while the program
// runs puts the old files back: the whole old set.
#include <QString>
#include <QStringList>

// DataFolder & "ripristino-in-corso/": the work folder of a restore.
QString RestoreWorkFolder();
// Where the files to put in place wait, under their final names.
QString RestoreStagingFolder();
// DataFolder & "ripristino-in-corso.jnl".
QString RestoreJournalPath();

// Moves `names` from the staging folder into the data folder, replacing the
// files of the same name, and takes `removed` (files that must not survive
// next to the new ones) out of the data folder. True when done; false when a
// step failed and the old files are back in place.
bool InstallRestoredFiles(const QStringList& names, const QStringList& removed);

// Settles a restore that a crash interrupted (finishes it) and clears what a
// restore left in its work folder. Called at start-up before any archive is
// opened, and before every restore. False when a journal is there that
// could not be carried out (it is left for the next try).
bool FinishInterruptedRestore();
