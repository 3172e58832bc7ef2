#pragma once
// The journal of a set's switch: several files of one folder given their
// names together (platform/WholeFile.h, SaveWholeFiles). Each file of the
// set is first written whole under its temporary name (isam/file_write.h);
// then this journal takes its name beside the set's marker (the set's last
// file), ".<marker>.journal"; the files are moved to their names in order;
// the journal goes last. A save or a reading that finds the journal
// completes the switch from it.
//
// The journal's text, line by line:
//   "ZUNDO CAMBIO INSIEME 3"
//   the number of moves
//   one line per file, in the order they take their names:
//     <temporary name> TAB <file's name> TAB <SHA-256 of the bytes written>
//   the SHA-256 of every byte above this line
//   "FINE"
// (names plain, in the marker's folder; sums as 64 lowercase hex digits;
// every line ends with a newline, nothing after the last). A journal of
// the build before has the head "ZUNDO CAMBIO INSIEME 2", no sums of the
// files, and temporary names of its own kind (".<name>.<tag>.set.tmp",
// the tag a number in base 36); it is still read, to complete a switch
// that build left.
//
// Plain C++, as the door; no words for the operator here.
#include "isam/file_door.h"
#include "isam/file_write.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The SHA-256 of `bytes` as 64 lowercase hex digits.
std::string DoorSha256Hex(std::string_view bytes);

// One move of a switch: the temporary file that takes the name `target`,
// and the SHA-256 of the bytes written (empty in a journal of the build
// before).
struct DoorSetMove {
    std::string temporary;
    std::string target;
    std::string identity;
};

// The name of the journal of the set whose marker is `marker`, in the
// marker's folder.
std::string DoorSetJournalName(std::string_view marker);

// The journal's text for `moves` (every one with its identity).
std::string DoorSetJournalText(const std::vector<DoorSetMove>& moves);

// The moves of the journal `bytes` of the set whose files are `names`
// (plain names in one folder, the marker last); nothing when the journal
// cannot be trusted: cut, changed, of another format, naming a file not of
// the set or one file twice, or a temporary name not of its file.
std::optional<std::vector<DoorSetMove>> DoorSetJournalMoves(std::string_view bytes,
                                                            const std::vector<std::string>& names);

// Whether `name` is a temporary name of the file `fileName` as the build
// before named those of a set (".<fileName>.<tag>.set.tmp").
bool DoorIsEarlierSetTemporary(std::string_view name, std::string_view fileName);

// A name beside `target` of `folder` that nothing holds, for a file set
// aside: "<target>.salvataggio-interrotto", then "-2", "-3", … up to 99;
// empty when none is free.
std::string DoorSetAsideName(const DoorFolder& folder, std::string_view target);

// Where a killed switch left the file written of `move`, known by its
// bytes: under its temporary name (not yet moved), under its own name
// (moved), or under neither.
enum class DoorSetWritten { UnderTemporary, UnderTarget, Gone };
DoorSetWritten DoorSetWhereWritten(const DoorFolder& folder, const DoorSetMove& move);
// Whether the file written of `move` still waits under its temporary name
// (for a move of the build before: whether its temporary name stands).
bool DoorSetNotYetMoved(const DoorFolder& folder, const DoorSetMove& move);
// Moves the file written of `move` from its temporary name to its own, the
// file moved being the one whose bytes were checked: 0, EAGAIN when its
// bytes are not those written, EISDIR for a folder under the name, or the
// system's error.
int DoorSetMoveWritten(const DoorFolder& folder, const DoorSetMove& move);

// What the journal of a set holds.
struct DoorSetJournalLook {
    enum State { None, Whole, Damaged, Unreadable } state = None;
    std::string bytes;
    std::vector<DoorSetMove> moves;
};
// Reads the journal beside `marker` in `folder` and checks it against the
// set's files `names` (the marker last): Whole only when its text holds
// (DoorSetJournalMoves), each file written stands under one of its two
// names, and each temporary still to be moved is a plain file with that
// one name (a link, or a second name of a file elsewhere, would bring that
// file into the set). `oneFolder` false: the set's files are not all in
// the marker's folder, and any journal found is damaged.
DoorSetJournalLook DoorLookAtSetJournal(const DoorFolder& folder, std::string_view marker,
                                        const std::vector<std::string>& names, bool oneFolder = true);

// What a completion of a switch did.
struct DoorSetCompletion {
    int error = 0;               // 0, or the system's error that stopped it
    std::string on;              // the name the error is on
    bool journalUnseen = false;  // the journal could not be looked at
    // A switch of the build before whose point of cut could not be told:
    // the files still under their temporary names set aside, each as
    // (the name set aside under, its file's name); `uncertain` the file
    // that may hold either version.
    bool setAside = false;
    std::vector<std::pair<std::string, std::string>> aside;
    std::string uncertain;
};

// Completes in `folder` the switch of `moves` (DoorLookAtSetJournal, Whole)
// whose journal is `journal`, telling each step to `step` ("rename" on the
// file's name, "unlink" and "aside" on the temporary's); the journal itself
// is left for the caller to remove.
//   - Each file written still under its temporary name is moved
//     (DoorSetMoveWritten); one already under its own name stays, and its
//     temporary name, which then holds the earlier file, is cleared.
//   - A journal of the build before (no sums): what the kill left is read
//     from the files themselves, never from their times. A temporary name
//     that is one file with the name goes (its move by a link was cut
//     there). The first file still under its temporary name tells where
//     the cut came: with no file under its name, or the same bytes under
//     both names, or the file under its name still kept under that build's
//     second name of it (".<name>.<eight letters or digits>", its move
//     without an exchange not yet renamed), its move had not begun, and
//     the files are moved on from there. Otherwise (both names standing,
//     either may hold the earlier file: killed before or within an
//     exchange) nothing is moved over a file and nothing removed: the
//     files still under their temporary names are set aside
//     (DoorSetAsideName) and named in the result.
DoorSetCompletion DoorSetComplete(const DoorFolder& folder, const std::vector<DoorSetMove>& moves,
                                  std::string_view journal, const DoorWriteStepHook& step);

// One file of a set to save: its plain name in the set's folder and its
// bytes (the set's marker last).
struct DoorSetFile {
    std::string name;
    std::string_view bytes;
};

// What a save of a set did.
struct DoorSetSave {
    // The step a failure came at (DoorWholeWrite's), or Done.
    // Stopped: the caller's `goOn` said no before the switch began: nothing
    // of the set changed.
    enum Step { Done, Create, Write, Sync, Name, Stopped } step = Done;
    bool onJournal = false;  // the failure is the journal's, not a file's
    size_t file = 0;         // the file of the set the failure is on
    DoorRefusal why;         // the refusal
    std::string temporary;   // that write's temporary name as the step began
    // The journal had its name when a file's move failed: it stays, and the
    // next save or reading of the set completes the switch from it.
    bool left = false;
    // Done, but forcing the folder to the disk failed with this error: the
    // files have their names, and the journal stays when the failure came
    // before its removal (the next save or reading removes it).
    int folderSyncError = 0;
};

// Called once every file and the journal stand whole on the disk, before
// the first file takes its name (a caller waits there for its readers).
using DoorSetBeforeMoves = std::function<void()>;
// Called after the file `index` of the set took its name, with its
// descriptor (still locked; closed after the call).
using DoorSetNamed = std::function<void(size_t index, int fd)>;
// Asked after each file is written and once more just before the first
// move (after `beforeMoves`): false stops the save there, the earlier set
// left whole (a workstation of another version arrived meanwhile).
using DoorSetGoOn = std::function<bool()>;

// Saves the set `files` (plain names in `folder`, the marker last), the
// set's turn held by the caller, each step told to `step` as
// DoorWholeWrite tells it ("unlink" on the journal's name at the end):
//   1. each file written whole under its temporary name (Create, Write,
//      Sync), its bytes summed: a failure here leaves the earlier set and
//      no temporary file;
//   2. the journal (DoorSetJournalText) written through all of
//      DoorWholeWrite's steps beside the marker: once it has its name, the
//      new set is the set;
//   (`goOn` asked after each file written and after `beforeMoves`: false
//   stops the save, Stopped, the journal removed and nothing moved;)
//   3. `beforeMoves`, then each file moved to its name (DoorWholeWrite's
//      Name, the folder forced once for all) and handed to `named`; a
//      failure leaves the journal and the temporaries not yet moved, for
//      a completion (DoorSetComplete);
//   4. the folder forced to the disk, the journal removed, the folder
//      forced again; a failure to force it is told in folderSyncError,
//      and when it came before the journal's removal the journal stays.
DoorSetSave DoorSaveSet(const DoorFolder& folder, const std::vector<DoorSetFile>& files, const DoorWriteStepHook& step,
                        const DoorSetBeforeMoves& beforeMoves = {}, const DoorSetNamed& named = {},
                        const DoorSetGoOn& goOn = {});

// What a completion of the set's switch found and did (DoorFinishSet).
struct DoorSetFinish {
    enum State {
        Nothing,     // no journal: the set stands whole
        Completed,   // the switch the journal records completed, the journal removed
        Unreadable,  // the journal could not be read or looked at
        Damaged,     // the journal is not trusted: nothing renamed or removed
        Failed,      // `error` stopped it on the name `on`
    } state = Nothing;
    int error = 0;
    std::string on;
    bool onJournal = false;  // the error is the journal's removal's
    // What DoorSetComplete gave: a switch of the build before whose files
    // were set aside (told even when the journal's removal then failed).
    DoorSetCompletion completion;
    // The file the journal moves last (the set it names).
    std::string last;
    // Completed, but forcing the folder to the disk failed with this
    // error; when it failed before the journal's removal, the journal
    // stays (and the leftovers are not looked for) until a later
    // completion forces it.
    int folderSyncError = 0;
};

// The order of a completion, the set's turn held by the caller, in
// `folder`, of the set whose files are `names` (the marker last;
// `oneFolder` as DoorLookAtSetJournal takes it):
//   1. the journal looked at (DoorLookAtSetJournal): unreadable or damaged
//      is answered so, and nothing is renamed or removed;
//   2. a whole journal: `beforeMoves` (the caller waits there for its
//      readers), the switch completed (DoorSetComplete), the folder forced
//      to the disk, the journal removed ("unlink" on its name told to
//      `step`), the folder forced again (a failure to force it told in
//      folderSyncError; the journal stays when it came first);
//   3. with no journal, or once it is removed, what killed writes left
//      under the temporary names of the set's files and of the journal
//      (DoorRemoveLeftovers).
DoorSetFinish DoorFinishSet(const DoorFolder& folder, const std::vector<std::string>& names,
                            const DoorWriteStepHook& step, const DoorSetBeforeMoves& beforeMoves = {},
                            bool oneFolder = true);
