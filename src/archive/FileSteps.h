#pragma once
// File operations of the work that replaces or writes several files at once
// (restore, new year, backup). Each operation is one numbered step: before
// it runs, the step hook is called, so that a test can stop the process at
// any chosen step and prove that what was interrupted is whole or recovered.
#include "common/DataFolderDoor.h"

#include <QByteArray>
#include <QString>
#include <functional>

// Called before every step with its name; empty (nothing called) normally.
void SetFileStepHook(std::function<void(const char* step)> hook);
// Marks a step that is not one of the operations below (an engine call).
void FileStep(const char* step);

// rename(2): `to` is replaced in one move. False on failure.
bool StepRename(const QString& from, const QString& to);
// renameat(2) through the door (common/DataFolderDoor.h): the plain file
// `from` of `fromFolder` replaces `to` of `toFolder`; a link or anything but
// a plain file under `from`, a folder under `to`, is refused, `refusal`
// naming it.
bool StepRenameAt(const DoorFolder& fromFolder, const QString& from, const DoorFolder& toFolder, const QString& to,
                  QString* refusal = nullptr);
// The same move where nothing may stand under `to`: nothing is replaced
// (DoorMove).
bool StepMoveAt(const DoorFolder& fromFolder, const QString& from, const DoorFolder& toFolder, const QString& to,
                QString* refusal = nullptr);
// Removes a file; true when it is gone (also when it was not there).
bool StepRemove(const QString& path);
// Writes the file whole under a temporary name, forces it to the disk and
// renames it onto `path`: the file holds the old bytes or the new ones.
bool StepWriteFile(const QString& path, const QByteArray& bytes);
// Removes a folder and everything in it, walking descriptors from the data
// folder (common/DataFolderDoor.h); true when it is gone. A link or a file
// under the folder's name, or a link among the folders above it, is refused
// and left, never followed: `refusal` names it in the operator's words.
bool StepRemoveFolder(const QString& path, QString* refusal = nullptr);
// Forces a file, or the entries of a folder, to the disk.
bool SyncPath(const QString& path);

// A private folder (mode 0700) of the system's temporary folder for the
// copies a long operation takes (the backup's snapshot of the archives and
// its spool, the duplicate's and the chart copy's snapshots):
// "zundo8-copie-<pid>-XXXXXX", locked (flock) while in use and removed with
// the object, through the door. A program killed meanwhile leaves it, with
// copies as large as the archives: each new one, and the start of the
// program, first remove those nobody holds (RemoveWorkCopyLeftovers).
class WorkCopyFolder {
public:
    WorkCopyFolder();
    ~WorkCopyFolder();
    WorkCopyFolder(const WorkCopyFolder&) = delete;
    WorkCopyFolder& operator=(const WorkCopyFolder&) = delete;
    bool isValid() const { return !m_name.isEmpty(); }
    // The folder's full path, without a final "/".
    QString path() const;

private:
    QString m_base;  // the temporary folder it was made in
    QString m_name;
    DoorFolder m_held;  // its descriptor, holding its lock
};
// Removes the work copy folders that programs killed meanwhile left: the
// folders of this user under that name whose lock nobody holds, walked by
// their descriptors (a link under such a name is left, never followed).
void RemoveWorkCopyLeftovers();
