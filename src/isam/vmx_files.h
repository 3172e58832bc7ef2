#pragma once
// An archive's three files on the disk (isam/vmx_files.cpp): the data file
// taken only when it is a plain file with one name, the lock file, and the
// descriptor's text, each reached through the door (isam/file_door.h) with no
// link followed.

#include "isam/file_door.h"
#include "isam/vmx.h"

#include <string>

namespace vmxengine {

// The status a refusal of the door to a folder on the way to an archive's
// file stands for: a link is refused naming it (NotAnArchive, the reason in
// g_lastRefusal), like SQLite's own opening refuses it.
VmxStatus FolderRefusalStatus(const std::string& base, const DoorRefusal& why);

// The data file of the archive `base` as the engine takes it: Ok for a
// plain file with that one name and a rollback journal, FileMissing,
// NotAnArchive (the reason in g_lastRefusal) or the system's error.
VmxStatus PlainDataFile(const std::string& base);

// Opens (creating it when missing) the lock file of the archive `base`:
// the descriptor, or -1 with the status in `status`.
int OpenArchiveLockFile(const std::string& base, VmxStatus& status);

// Leaves an empty lock file beside a data file put in place, unless one is
// there.
void EnsureLockFile(const std::string& base);

// Set when WriteTextFile refused what stood under the descriptor's name
// (the reason in g_lastRefusal): the caller answers NotAnArchive.
extern thread_local bool t_textRefused;

// Writes an archive's descriptor whole through the door: a new file beside
// it, forced to the disk unless `forced` is false, renamed over the name.
// errno tells a failure.
bool WriteTextFile(const std::string& path, const std::string& text, bool forced = true);

// Whether the descriptor `path` can be written through the door: nothing,
// or a plain file, under its name.
bool TextFileWritable(const std::string& path);

// Removes the files of the archive `base`.
void RemoveArchiveFiles(const std::string& base);

}  // namespace vmxengine
