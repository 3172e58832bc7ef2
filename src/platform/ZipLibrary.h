#pragma once
// libzip, loaded at its first call instead of at the program's start
// (platform/LoadedLibrary.h): the backup, the restore and the workbooks
// read it. Where it cannot be loaded, each call fails as libzip's own do
// (a null archive with ZIP_ER_INTERNAL, -1).
#include <QString>

// True once libzip is loaded, loading it at the first call; `why` gets the
// reason where it cannot be.
bool ZipLibraryLoaded(QString* why = nullptr);
// The file loaded: the one the build's headers belong to (its soname, read
// by the configuration: "libzip.so.4" on Debian 12), unless the tests name another first.
void SetZipLibraryFile(const char* file);
