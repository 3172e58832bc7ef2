#pragma once
// libxml2, loaded at its first call instead of at the program's start
// (platform/LoadedLibrary.h): only the check of an electronic invoice
// against its schema reads XML with it. Where it cannot be loaded, each
// call fails (a null parser, context or document, -1).
#include <QString>

// True once libxml2 is loaded, loading it at the first call; `why` gets the
// reason where it cannot be.
bool XmlLibraryLoaded(QString* why = nullptr);
// The file loaded: libxml2's, unless the tests name another first.
void SetXmlLibraryFile(const char* file);
// Frees what libxml2 allocated for the caller (a node's content...), as
// xmlFree does: libxml2's xmlFree is a variable of the library holding the
// function, read at each call. Nothing while the library is not loaded.
void FreeXml(void* memory);
