#pragma once
// libdeflate, loaded at its first call instead of at the program's start
// (platform/LoadedLibrary.h): only the backup compresses with it. Where it
// cannot be loaded, each call fails (no compressor, nothing compressed).
#include <QString>

// True once libdeflate is loaded, loading it at the first call; `why` gets
// the reason where it cannot be.
bool DeflateLibraryLoaded(QString* why = nullptr);
// The file loaded: the one the build's headers belong to (its soname, read
// by the configuration: "libdeflate.so.0" on Debian 12), unless the tests name another first.
void SetDeflateLibraryFile(const char* file);
