#pragma once
// File operations of the work that replaces or writes several files at once
// (restore, new year, backup). Each operation is one numbered step: before
// it runs, the step hook is called, so that a test can stop the process at
// any chosen step and prove that what was interrupted is whole or recovered.
#include <QByteArray>
#include <QString>
#include <functional>

// Called before every step with its name; empty (nothing called) normally.
void SetFileStepHook(std::function<void(const char* step)> hook);
// Marks a step that is not one of the operations below (an engine call).
void FileStep(const char* step);

// rename(2): `to` is replaced in one move. False on failure.
bool StepRename(const QString& from, const QString& to);
// Removes a file; true when it is gone (also when it was not there).
bool StepRemove(const QString& path);
// Writes the file whole under a temporary name, forces it to the disk and
// renames it onto `path`: the file holds the old bytes or the new ones.
bool StepWriteFile(const QString& path, const QByteArray& bytes);
// Removes a folder and everything in it; true when it is gone. A link (or a
// file) under the folder's name is removed itself, never what it leads to.
bool StepRemoveFolder(const QString& path);
// Forces a file, or the entries of a folder, to the disk.
bool SyncPath(const QString& path);
