#pragma once
// libcups, loaded at the first call to the print system instead of at the
// program's start: the library and the forty-odd it pulls in (TLS,
// Kerberos, Avahi…) cost the start-up a good part of its time, and most
// sessions never print.
//
// The program is not linked to libcups: CupsLibrary.cpp defines the libcups
// functions the print system calls (platform/PrintSystem.cpp), under their
// own names and with their own signatures (the libcups headers check them),
// each passing the call on to the library loaded with dlopen (loading it
// first where it is not yet). Where it cannot be loaded, each of them does
// nothing and answers as a call that failed (a null pointer, a zero, an
// error status).
#include <QString>

// True once libcups is loaded, loading it at the first call (once for the
// whole program, whatever the thread). False where it cannot be loaded, and
// then `why`, when given, gets the loader's reason.
bool CupsLibraryLoaded(QString* why = nullptr);

// The file loaded: the one the build's headers belong to (its soname, read
// by the configuration: "libcups.so.2" on Debian 12), unless the tests name another before the
// first load.
void SetCupsLibraryFile(const char* file);

// The status of an answer (ippGetStatusCode) and the last one of the calling
// thread (cupsLastError) as plain numbers: a server may send any 16-bit
// status, most of which libcups' status enum does not hold, so the program
// never keeps one in that type. 0x0500 (service unavailable) where libcups
// is not loaded.
int CupsAnswerStatus(struct _ipp_s* answer);
int CupsLastStatus();
