#pragma once
// Inside the engine: the file layer every connection of the engine opens
// through, over SQLite's own unix layer.
// - A file it makes (an archive's data file, its rollback journal) is made
//   with the mode the umask allows (0666 less it), as every other file of
//   the program: SQLite's own layer makes a data file 0644 whatever the
//   umask, which shuts out the other users of a group sharing the folder.
//   In a group's folder it is the group's to write whatever the umask
//   (DoorOpenToGroup). A journal then takes its data file's mode, as
//   SQLite gives it.
// - It knows each file it opened by the device and inode of the very
//   descriptor SQLite holds (seen as SQLite's open hands it back), asked
//   through a file control of its own (EngineFileIdentity), and lends that
//   descriptor (EngineFileDescriptor).
// - It writes each record of a rollback journal (a page's number, its old
//   content, its checksum: three writes of SQLite's) by one call to the
//   system, the pieces held until the record is whole and written before
//   any other call on the journal.
// - It opens every file SQLite asks for (the data file, its journal, a
//   super-journal, a WAL) with O_NONBLOCK and O_NOFOLLOW and takes it only
//   when it is a plain file: anything else under the name (a FIFO, which
//   would hold the open for ever, a link, a folder, a device) is closed
//   unused, the open fails, and the file is named (EngineTakeRefusedFile).
// - A lock of SQLite's that the file system refuses for another reason than
//   another's holding it (ENOLCK of a share whose lock service is down, which
//   SQLite takes for a busy file; EOPNOTSUPP, EIO) is noted
//   (EngineLockRefusal): the engine's wait does not wait for it.

#include <sqlite3.h>
#include <sys/types.h>

#include <functional>
#include <string>

// The layer's name to pass to sqlite3_open_v2 (registered on first use,
// never as the default); nullptr when it cannot be registered.
const char* EngineVfs();

// The device and inode of the file the connection `db` holds open as
// `schema` ("main", an attached archive's name), as it was when SQLite
// opened it: false when the connection was not opened through this layer
// or the layer did not see the descriptor SQLite opened (then nothing is
// proved by it).
bool EngineFileIdentity(sqlite3* db, const char* schema, dev_t* device, ino_t* inode);

// The descriptor SQLite holds for the file the connection `db` has open as
// `schema`, lent for calls that never close it: reading (pread), forcing to
// the disk, the group and mode given (fchown, fchmod), the proof of a move.
// Closing any descriptor of a file lets go of every lock the process holds
// on it, SQLite's among them: what the engine does to a file SQLite holds
// goes through this descriptor, never through one of its own. Whatever the
// layer held back of a write is written first. -1 when the layer did not
// see the descriptor SQLite opened; valid until the connection closes.
int EngineFileDescriptor(sqlite3* db, const char* schema);

// For tests: called before each write to an archive's data file (never its
// journal), on the writing thread: a test stops a process inside a commit,
// its journal whole beside a data file half written. Empty by default.
void EngineSetDataWriteHook(std::function<void()> hook);

// The full name of the last file this thread's opens through the layer
// refused (not a plain file), forgotten once taken; empty when none.
std::string EngineTakeRefusedFile();

// The system's error of the last lock of SQLite's on this thread that the
// file system refused for another reason than another's holding it, and
// the file's full name in `file`; 0 when none. EngineTakeLockRefusal
// answers the same and forgets it.
int EngineLockRefusal(std::string* file = nullptr);
int EngineTakeLockRefusal(std::string* file = nullptr);
