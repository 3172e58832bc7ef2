#pragma once
// The engine's waits for another process's transaction, and the wait hook.
//
// A lock the folder's file system refused (isam/vmx_vfs.h, EngineLockRefusal)
// is not waited for at all: the call answers LocksRefused at once.
//
// SQLite's busy handler only sleeps: on the thread that installed the wait
// hook it gives up after about 50 ms, and the statement's step (or its
// preparation, or an exec) answers SQLITE_BUSY. The engine's calls step
// through StepWaiting and its kin, which then call the wait hook outside
// SQLite, where the window's event loop may run, and try again while the
// hook answers true. Nothing runs inside a library's callback.
//
// While the hook runs (or any wait of the program processes events, see
// VmxInsideWait in isam/vmx.h), this thread's engine calls are refused
// (VmxStat::InWait): what the event loop lets run meanwhile never re-enters
// a connection whose statement is waiting.
#include "isam/vmx.h"

#include <sqlite3.h>

#include <functional>
#include <string>

namespace vmxwait {

// Installed on every connection of the engine (`arg` is the connection).
int BusyHandler(void* arg, int count);

// sqlite3_step, sqlite3_prepare_v2 and sqlite3_exec, each tried again
// after the wait hook, as above. Given up through the hook, they answer
// SQLITE_BUSY and GivenUp() is true until the engine call is over.
int StepWaiting(sqlite3_stmt* s);
int PrepareWaiting(sqlite3* db, const char* sql, int bytes, sqlite3_stmt** s, const char** tail);
// The same with sqlite3_prepare_v3's flags (a statement kept prepared:
// SQLITE_PREPARE_PERSISTENT).
int PrepareWaitingV3(sqlite3* db, const char* sql, int bytes, unsigned flags, sqlite3_stmt** s, const char** tail);
int ExecWaiting(sqlite3* db, const std::string& sql);

// The operator gave SQLite's wait up in the engine call in progress.
bool GivenUp();

// This thread is inside a wait (the hook, or VmxInsideWait): engine calls
// are refused.
bool InsideWait();

// The scope of a call of the hook.
struct InHook {
    InHook();
    ~InHook();
};

// The hook installed (a copy), and whether this thread installed it.
std::function<bool(const VmxWaitTick&)> Hook();
void SetHook(std::function<bool(const VmxWaitTick&)> hook);

// At the end of the outermost engine call on this thread: what SQLite's
// wait left is cleared; the answer tells whether the hook was called, and
// is then to be told the wait ended (outside the engine's mutex).
bool EndOfEngineCall();
// Tells the hook the wait ended.
void TellWaitEnded();

// In a child process made by fork(): the thread that forked is inside no
// wait and no engine call of its own.
void ForgetWaitsInChild();

}  // namespace vmxwait
