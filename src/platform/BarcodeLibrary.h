#pragma once
// zint, loaded at its first call instead of at the program's start
// (platform/LoadedLibrary.h): only the labels draw barcodes with it. Where
// it cannot be loaded, each call fails (no symbol, an error status).
#include <QString>

// True once zint is loaded, loading it at the first call; `why` gets the
// reason where it cannot be.
bool BarcodeLibraryLoaded(QString* why = nullptr);
// The file loaded, unless the tests name another first: the one the build's
// zint headers belong to (zint names its file by its major and minor
// version, "libzint.so.2.11" on Debian 12, "libzint.so.2.15" on 13).
const char* BarcodeLibraryFile();
void SetBarcodeLibraryFile(const char* file);
