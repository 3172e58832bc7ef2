#pragma once
// The pieces of the engine's copies of archives at one moment
// (isam/vmx_snapshot.cpp). Their calls are declared in isam/vmx.h
// (VmxSnapshot, VmxSnapshotUnchecked, VmxCheckCopies).

#include "isam/vmx.h"

#include <sqlite3.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace vmxengine {

// The threads a snapshot copies and checks its archives on.
std::size_t SnapshotThreads();

// Runs `task` for every index of `weights` on up to `threads` threads, the
// heaviest first; once a task has failed no other is started.
void SideBySide(const std::vector<long long>& weights, std::size_t threads, const std::function<bool(std::size_t)>& task);

// The archives of `fileNames` in the writers' order and their copies in
// `targetFolder`.
void SnapshotNames(const std::vector<std::string>& fileNames, const std::string& targetFolder,
                   std::vector<std::string>& bases, std::vector<std::string>& copies);

// Checks the copies side by side, `pages` each (the work counted).
VmxStatus CheckCopies(const std::vector<std::string>& copies, const std::vector<long long>& pages);

// Copies the data file of `db` as it lies on the disk into the new file `to`.
int CopyDataFileAsItLies(sqlite3* db, const std::string& to, long long pages, int& sysErr);

// VmxSnapshot (`check`) and VmxSnapshotUnchecked.
VmxStatus TakeSnapshot(const std::vector<std::string>& fileNames, const std::string& targetFolder, bool check);

}  // namespace vmxengine
