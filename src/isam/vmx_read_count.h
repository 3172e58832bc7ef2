#pragma once
// Inside the engine: a file system layer over SQLite's own that counts the
// bytes read through it, so that a long read-only call (the integrity check
// of VmxVerify, VmxRebuild, VmxCheckCopies...) can tell how far it is while SQLite works inside a single
// step of its program.

#include <sqlite3.h>

// The name of the counting layer to pass to sqlite3_open_v2 (registered on
// first use, never as the default); nullptr when it cannot be registered
// (the caller opens through the default one).
const char* ReadCountingVfs();

// Called with the bytes read so far through the counting layer on this
// thread's connections, after each read: set on its thread by the call in
// progress there, cleared when it ends. Each thread counts its own.
using ReadCountHook = void (*)(void* context, long long bytesRead);
class ReadCountScope {
public:
    ReadCountScope(ReadCountHook hook, void* context);
    ~ReadCountScope();
    ReadCountScope(const ReadCountScope&) = delete;
    ReadCountScope& operator=(const ReadCountScope&) = delete;
};
