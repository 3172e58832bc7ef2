#pragma once
// What the files of the door (file_door.cpp: names, folders, files, removals
// and listings; file_door_move.cpp: moves and their second names;
// file_door_lock.cpp: locks and temporaries; file_write.cpp: whole writes)
// share among themselves. Not for callers: they use isam/file_door.h and
// isam/file_write.h.
#include "isam/file_door.h"
#include "isam/file_write.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <string>
#include <string_view>

namespace door_inner {

// How the door opens every name: never a link, never waiting (a FIFO), never
// kept across an exec, never a terminal.
constexpr int kLook = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

// The mark of a move in two steps still running: a read lock on this one
// byte of the earlier file, far past any byte a file of the program holds
// or another lock covers (SQLite locks bytes at 1 GiB), held by its mover
// from before the file takes its second name, or a temporary's name by an
// exchange, until that name is gone. A settling or a cleaning of leftovers
// leaves a file so marked to its mover, which puts it back where the file
// moved in fails its proof, or lets it go.
constexpr off_t kMoverMark = off_t(1) << 62;

// The door's step hook (DoorSetStepHook), called with the step and the name.
void Step(const char* step, const std::string& name);
// Fills `why` (when given) and answers false.
bool Refuse(DoorRefusal* why, std::string_view name, DoorFault fault, int error = 0);
// The fault for a failed openat or fstatat.
DoorFault FaultOf(int error);
// What stands under `name` of the folder open on `fd`, not followed.
DoorKind KindAt(int fd, const char* name);
// Back to blocking reads and writes on a descriptor known to be a plain file.
void Blocking(int fd);
// Removes `name` of the folder `dir` only while it is the file `file`.
void UnlinkIfSame(int dir, const char* name, const struct stat& file);
// Settles the second names of `name` in the folder `dir` (DoorSettle).
bool SettleAt(int dir, const std::string& name);

}  // namespace door_inner
