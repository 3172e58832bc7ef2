#pragma once
// The door to the data folder (isam/file_door.h) as the program's windows
// and routines use it: folders and files named by their full path under
// DataFolder, refusals in the operator's words.
#include "isam/file_door.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// The operator's words for a refusal: "Il file «…» è un collegamento
// simbolico: non è stato seguito e nulla è stato cambiato." `shown`, when
// not empty, names the file in place of the name the door refused.
QString DoorRefusalText(const DoorRefusal& why, const QString& shown = QString());

// The operator's words for the files that took another's place without
// its group or permission bits (DoorTakeUnkept), one paragraph each naming
// the file; empty when there are none.
QString UnkeptFilesText(const std::vector<DoorUnkept>& unkept);
// Takes the door's notes and shows them in one warning: called by an
// operation that replaces files, at its end, with no lock held.
void TellUnkeptFiles();
// Shows what a save with no notice of its own could not keep of the files
// it replaced, in one warning at that save: a message kept while a lock is
// held; from a thread beside the window, shown by the window's thread.
void TellSaveNotice(const QString& text);
// Installs TellSaveNotice for every save of the run (platform/WholeFile.h,
// SetWholeFileNoticeHook): the program does at its start.
void InstallSaveNotices();

// The folder `path` (DataFolder itself or a folder beneath it, with or
// without a final "/"), reached from DataFolder one plain name at a time,
// following no link; made when `make`. A folder outside DataFolder is
// opened from its own parent. Invalid and `why` filled on a refusal, its
// name the full path of what was refused.
DoorFolder OpenDoorFolder(const QString& path, DoorRefusal* why, bool make = false);
// The folder holding the file `path` and the file's plain name in it.
DoorFolder OpenDoorParent(const QString& path, QString* name, DoorRefusal* why, bool make = false);

// The names of the entries of the folder `path` (reached as by
// OpenDoorFolder) of the kind `kind` (File: plain files; Folder: folders;
// links left out) for which `wanted` holds, in no order. Each name is
// looked at as it is read and only those wanted are kept, so a folder of
// many other files holds no memory for them. Empty when the folder cannot
// be opened (`why` tells, when given).
QStringList ListDoorFolder(const QString& path, DoorKind kind, const std::function<bool(const QString& name)>& wanted,
                           DoorRefusal* why = nullptr);
// The name of the entry of the folder `path` called `name` in any case of
// letters, of the kind `kind` as ListDoorFolder takes it; "" when none (when
// several are, the first in the order of their names).
QString FindDoorEntryAnyCase(const QString& path, const QString& name, DoorKind kind);

// Makes the folder `path` (and those above it under DataFolder) through
// the door: a link or a file under one of their names is refused, never
// followed. False with the operator's words in `refusal`.
bool MakeDoorFolder(const QString& path, QString* refusal = nullptr);
// Makes the folder `path` with those above it: beneath DataFolder through
// the door (MakeDoorFolder); a folder elsewhere (a test's or the operator's
// own) by its path. False with `failure` ("Impossibile creare la cartella
// …", and the door's reason when it refused).
bool MakeFolderWithParents(const QString& path, QString* failure = nullptr);

// Whole-file reading through the door, by full path.
bool DoorReadFile(const QString& path, QByteArray* bytes, qint64 maxSize, DoorRefusal* why);
// Removes the folder `path` and what it holds (DoorRemoveFolder).
bool DoorRemoveFolderAt(const QString& path, DoorRefusal* why);
// A file named by a record or a setting, in the data folder's folder
// `folder` (e.g. "ImmaginiArticoli"): `name` must be a plain name of it,
// the file a plain file (no link, no FIFO). Its bytes, at most `maxSize`,
// or false and `why`.
bool ReadNamedDataFile(const QString& folder, const QString& name, QByteArray* bytes, qint64 maxSize,
                       DoorRefusal* why);
// A file outside the data folder (DoorReadOutside).
bool ReadOutsideFile(const QString& path, QByteArray* bytes, qint64 maxSize, DoorRefusal* why);
// A file named by its full path, wherever it is: one of the data folder as
// DoorReadFile reads it, any other as ReadOutsideFile (a FIFO or a device
// answered at once, never waited on).
bool ReadAnyFile(const QString& path, QByteArray* bytes, qint64 maxSize, DoorRefusal* why);

// A picture read through the door: a file of the data folder as
// DoorReadFile, any other as ReadOutsideFile; decoded from its bytes. A
// null image when refused or no picture, `refusal` saying why (the door's
// words, or the reader's).
QImage ReadPictureFile(const QString& path, QString* refusal = nullptr);
// A picture a record or a setting names in the data folder's `folder`
// ("ImmaginiArticoli", "ImmaginiModuli"): a plain name of it, a plain file.
QImage ReadNamedPicture(const QString& folder, const QString& name, QString* refusal = nullptr);
