#pragma once
// Saving a file whole. The content is written under a temporary name in the
// target's own folder, every write is checked, the file is forced to the
// disk and only then renamed onto the target in one move. A failure at any
// point (a full disk, a file past the size the system allows, a folder that
// refuses the file) removes the temporary file and leaves the earlier file
// byte for byte as it was. The answer is empty on success, else the reason
// in Italian, naming the file, for the window to show.
#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

// A look at the written file before it takes its name (a schema check):
// empty lets it through, a reason stops the save and is its answer.
using SavedFileCheck = std::function<QString(const QString& temporaryPath)>;

// Writes the content into the temporary file (it exists, empty), through a
// library that takes a file name: empty on success, else the reason
// (DiskWriteFailure for a failed write). It leaves no other file behind.
using SavedFileWriter = std::function<QString(const QString& temporaryPath)>;

// Saves `bytes` as the file `path`.
QString SaveWholeFile(const QString& path, const QByteArray& bytes, const SavedFileCheck& check = {});

// Saves the file that `write` produces as the file `path`.
QString SaveWholeFileWith(const QString& path, const SavedFileWriter& write, const SavedFileCheck& check = {});

// A set of files saved together: every file is written and forced to the
// disk under its temporary name first; a failure there leaves every earlier
// file as it was. Then they take their names in order (the last one can
// mark the set as complete).
struct WholeFileContent {
    QString path;
    QByteArray bytes;
};
QString SaveWholeFiles(const QList<WholeFileContent>& files);

// Appends `bytes` to the file `path` (created when missing) and forces it to
// the disk; on a failure the file is cut back to its earlier length, so it
// never keeps half an entry. Empty on success, else the reason.
QString AppendWholeEntry(const QString& path, const QByteArray& bytes);

// Removes the temporary files a save of `path` left when its process was
// killed before the rename (the recovery at the next start).
void RemoveWholeFileLeftovers(const QString& path);

// The reason of a failed write of the file `path`, from the system's error
// number: "Spazio su disco insufficiente..." for a full disk, a quota or a
// file past the allowed size.
QString DiskWriteFailure(int error, const QString& path);
