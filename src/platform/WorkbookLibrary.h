#pragma once
// libxlsxwriter, loaded at its first call instead of at the program's start
// (platform/LoadedLibrary.h): only the copy into a workbook writes with it.
// Where it cannot be loaded, each call fails (no workbook, an error).
#include <QString>

// True once libxlsxwriter is loaded, loading it at the first call; `why`
// gets the reason where it cannot be.
bool WorkbookLibraryLoaded(QString* why = nullptr);
// The file loaded: the one the build's headers belong to (its soname, read
// by the configuration: "libxlsxwriter.so.4" on Debian 12), unless the tests name another first.
void SetWorkbookLibraryFile(const char* file);
