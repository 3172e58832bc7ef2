#pragma once
// The engine's record locks as the rest of the engine sees them: what an
// archive's opening and closing, and a call that lets go of a lock or ends a
// group, need of them. The lock calls themselves are declared in isam/vmx.h.

#include "isam/vmx.h"

#include <string>

namespace vmxengine {

struct OpenFile;

// Holds byte 0 of the lock file `lockFd` shared: this process has the
// archive open. 0, or the system's error: a file system that refuses the
// locks refuses the opening (VmxStat::LocksRefused), before any wait.
int HoldOpenByte(int lockFd);

// True when another process has the archive `base` open: its shared lock on
// byte 0 stands in the way of a write lock. An archive without a lock file is
// open nowhere.
bool OpenElsewhere(const std::string& base);

// Lets go of every lock the handle `h` holds on `f`.
void ReleaseHandleLocks(OpenFile& f, VmxHandle h);

// A child process made by fork() holds none of its parent's locks.
void ForgetHeldInChild();

// Once a call that may let go of a lock or end a group is over (its mutex
// let go): tells the freed hook if this process holds nothing counted any
// more.
void TellIfFree();
// Declared first in such a call, so that it runs when the call is over.
struct TellWhenFree {
    ~TellWhenFree() { TellIfFree(); }
};

}  // namespace vmxengine
