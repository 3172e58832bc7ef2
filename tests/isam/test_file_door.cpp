// The door to the data folder: every operation refuses, by name and changing
// nothing, a name that is no plain name of its folder, a link, a FIFO or a
// device where a plain file or folder is expected; nothing outside the
// folder is read, written or removed, and no FIFO is waited on.
#include "isam/file_door.h"
#include "isam/vmx.h"
#include "fuse_share.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace file_door {

namespace fs = std::filesystem;

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Every file and folder under `root`, with its kind and bytes, links not
// followed: compared before and after an operation refused.
std::map<std::string, std::string> Tree(const std::string& root)
{
    std::map<std::string, std::string> out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path& p = it->path();
        const auto status = fs::symlink_status(p);
        std::string what;
        if (fs::is_symlink(status)) what = "link:" + fs::read_symlink(p).string();
        else if (fs::is_regular_file(status)) what = "file:" + Read(p.string());
        else if (fs::is_directory(status)) what = "folder";
        else what = "other";
        out[p.string()] = what;
    }
    return out;
}

// A data folder "data/" with a file and a folder, and a canary folder
// "outside/" with a file that nothing may touch.
struct DoorFixture : ::testing::Test {
    std::string top, data, outside;
    void SetUp() override
    {
        top = testsupport::FreshFolder("file_door");
        data = top + "data";
        outside = top + "outside";
        fs::create_directories(data + "/work/inner");
        fs::create_directories(outside + "/sub");
        Write(data + "/a.txt", "data a");
        Write(data + "/work/inner/b.txt", "data b");
        Write(outside + "/canary.txt", "canary");
        Write(outside + "/sub/deep.txt", "deep");
    }
    DoorFolder Data() const { return DoorOpenFolder(data, "", nullptr); }
};

TEST(FileDoorNames, PlainNamesOnly)
{
    for (const char* bad : {"", ".", "..", "a/b", "/abs", "../x", "x/"}) EXPECT_FALSE(DoorIsPlainName(bad)) << bad;
    EXPECT_FALSE(DoorIsPlainName(std::string_view("a\0b", 3)));
    // Printable characters of valid UTF-8 only: no line end or other control
    // character, no byte that is no UTF-8, no overlong form or surrogate.
    for (const char* bad : {"a\nb", "a\rb", "a\tb", "\x1b[0m", "a\x7f", "a\xc2\x85", "a\xe2\x80\xa8", "a\xe2\x80\xa9",
                            "a\xff", "a\xc3", "a\xc0\xaf", "a\xe0\x80\xaf", "a\xed\xa0\x80", "a\xf4\x90\x80\x80",
                            "a\x80" "b",
                            // Marks that turn the order a name is shown in: an override
                            // (U+202E), an isolate (U+2066), the right-to-left mark
                            // (U+200F), the Arabic letter mark (U+061C), an embedding (U+202A).
                            "doc\xe2\x80\xae" "DSI.exe", "a\xe2\x81\xa6" "b", "a\xe2\x81\xa9", "a\xe2\x80\x8f",
                            "a\xe2\x80\x8e", "a\xd8\x9c", "a\xe2\x80\xaa"})
        EXPECT_FALSE(DoorIsPlainName(bad)) << bad;
    for (const char* good : {"a", "...", ".hidden", "2026ABma.ISM", "con spazio", "x..y", "perché è così",
                             "\xe2\x82\xac", "\xf0\x9f\x93\x84.txt", "a\xc2\xa0" "b"})
        EXPECT_TRUE(DoorIsPlainName(good)) << good;
    std::string folders, name;
    EXPECT_TRUE(DoorSplit("/d/", "/d/a/b/c.txt", &folders, &name));
    EXPECT_EQ(folders, "a/b");
    EXPECT_EQ(name, "c.txt");
    EXPECT_TRUE(DoorSplit("/d", "/d//c", &folders, &name));
    EXPECT_EQ(folders, "");
    EXPECT_FALSE(DoorSplit("/d", "/dx/c", &folders, &name));
    EXPECT_FALSE(DoorSplit("/d", "/d/../etc/passwd", &folders, &name));
    EXPECT_FALSE(DoorSplit("/d", "/d", &folders, &name));
}

// What stands under a name where the program expects its own file or folder.
enum class Plant { Link, LinkToFolder, Fifo, Folder };

void PlantAt(const std::string& path, Plant plant, const std::string& outside)
{
    fs::remove_all(path);
    switch (plant) {
    case Plant::Link: ASSERT_EQ(::symlink((outside + "/canary.txt").c_str(), path.c_str()), 0); break;
    case Plant::LinkToFolder: ASSERT_EQ(::symlink(outside.c_str(), path.c_str()), 0); break;
    case Plant::Fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0); break;
    case Plant::Folder: fs::create_directories(path); break;
    }
}

// Each operation on a name under which something else was planted: refused
// by that name, the data folder and the canary unchanged, no wait.
TEST_F(DoorFixture, RefusesWhatIsPlantedAndChangesNothing)
{
    struct Case {
        const char* what;
        Plant plant;
        std::function<bool(const DoorFolder&, DoorRefusal*)> run;
        DoorFault fault;
    };
    const std::vector<Case> cases = {
        {"read a link", Plant::Link,
         [](const DoorFolder& d, DoorRefusal* w) { return DoorReadWhole(d, "x", nullptr, 1 << 20, w); },
         DoorFault::Link},
        {"read a FIFO", Plant::Fifo,
         [](const DoorFolder& d, DoorRefusal* w) { return DoorReadWhole(d, "x", nullptr, 1 << 20, w); },
         DoorFault::NotPlainFile},
        {"open a FIFO to write", Plant::Fifo,
         [](const DoorFolder& d, DoorRefusal* w) { return DoorOpenFile(d, "x", O_WRONLY | O_TRUNC, w) >= 0; },
         DoorFault::NotPlainFile},
        {"write a link", Plant::Link,
         [](const DoorFolder& d, DoorRefusal* w) { return DoorWriteWhole(d, "x", "new", w); }, DoorFault::Link},
        {"write a FIFO", Plant::Fifo,
         [](const DoorFolder& d, DoorRefusal* w) { return DoorWriteWhole(d, "x", "new", w); },
         DoorFault::NotPlainFile},
        {"write a folder", Plant::Folder,
         [](const DoorFolder& d, DoorRefusal* w) { return DoorWriteWhole(d, "x", "new", w); },
         DoorFault::NotPlainFile},
        {"make over a link", Plant::Link,
         [](const DoorFolder& d, DoorRefusal* w) { return DoorMakeFile(d, "x", w) >= 0; }, DoorFault::Link},
        {"remove a link to a folder as a folder", Plant::LinkToFolder,
         [](const DoorFolder& d, DoorRefusal* w) { return DoorRemoveFolder(d, "x", w); }, DoorFault::Link},
        {"open a link to a folder as a folder", Plant::LinkToFolder,
         [](const DoorFolder& d, DoorRefusal* w) { return DoorOpenSub(d, "x", w).valid(); }, DoorFault::Link},
        {"make a folder over a link", Plant::LinkToFolder,
         [](const DoorFolder& d, DoorRefusal* w) { return DoorOpenSub(d, "x", w, true).valid(); }, DoorFault::Link},
        {"open a FIFO as a folder", Plant::Fifo,
         [](const DoorFolder& d, DoorRefusal* w) { return DoorOpenSub(d, "x", w).valid(); }, DoorFault::NotFolder},
        {"move a link", Plant::Link,
         [](const DoorFolder& d, DoorRefusal* w) { return DoorRename(d, "x", d, "moved", w); }, DoorFault::Link},
        {"move a FIFO", Plant::Fifo,
         [](const DoorFolder& d, DoorRefusal* w) { return DoorRename(d, "x", d, "moved", w); },
         DoorFault::NotPlainFile},
        {"move over a folder", Plant::Folder,
         [](const DoorFolder& d, DoorRefusal* w) { return DoorRename(d, "a.txt", d, "x", w); },
         DoorFault::NotPlainFile},
        {"remove a folder as a file", Plant::Folder,
         [](const DoorFolder& d, DoorRefusal* w) { return DoorRemove(d, "x", w); }, DoorFault::NotPlainFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlantAt(data + "/x", c.plant, outside);
        const auto dataBefore = Tree(data);
        const auto outsideBefore = Tree(outside);
        DoorRefusal why;
        EXPECT_FALSE(c.run(Data(), &why));
        EXPECT_EQ(why.fault, c.fault);
        EXPECT_EQ(why.name, "x");
        EXPECT_EQ(Tree(data), dataBefore);
        EXPECT_EQ(Tree(outside), outsideBefore);
    }
}

TEST_F(DoorFixture, NamesThatAreNoPlainNameAreRefused)
{
    const auto dataBefore = Tree(data);
    const auto outsideBefore = Tree(outside);
    for (const char* bad : {"..", "../outside/canary.txt", "work/inner", ""}) {
        SCOPED_TRACE(bad);
        DoorRefusal why;
        EXPECT_FALSE(DoorReadWhole(Data(), bad, nullptr, 100, &why));
        EXPECT_EQ(why.fault, DoorFault::NotPlainName);
        EXPECT_FALSE(DoorWriteWhole(Data(), bad, "x", &why));
        EXPECT_FALSE(DoorRemove(Data(), bad, &why));
        EXPECT_FALSE(DoorRemoveFolder(Data(), bad, &why));
        EXPECT_FALSE(DoorMakeFile(Data(), bad, &why) >= 0);
    }
    DoorRefusal why;
    EXPECT_FALSE(DoorOpenFolder(data, "work/../../outside", &why).valid());
    EXPECT_EQ(why.fault, DoorFault::NotPlainName);
    EXPECT_EQ(Tree(data), dataBefore);
    EXPECT_EQ(Tree(outside), outsideBefore);
}

// A link anywhere on the way to a folder stops the walk, named as far as it
// got; the root itself may be a link (the installation's choice).
TEST_F(DoorFixture, NoLinkOnTheWay)
{
    fs::create_directory_symlink(outside, data + "/work/away");
    DoorRefusal why;
    EXPECT_FALSE(DoorOpenFolder(data, "work/away/sub", &why, true).valid());
    EXPECT_EQ(why.fault, DoorFault::Link);
    EXPECT_EQ(why.name, "work/away");
    EXPECT_FALSE(fs::exists(outside + "/sub/sub"));

    fs::create_directory_symlink(data, top + "data-link");
    const DoorFolder viaLink = DoorOpenFolder(top + "data-link", "work/inner", &why);
    ASSERT_TRUE(viaLink.valid());
    std::string bytes;
    EXPECT_TRUE(DoorReadWhole(viaLink, "b.txt", &bytes, 100, &why));
    EXPECT_EQ(bytes, "data b");
}

// A folder is removed walking its descriptors: links inside go themselves,
// what they lead to stays.
TEST_F(DoorFixture, RemovesAFolderWithoutFollowingLinksInside)
{
    fs::create_directory_symlink(outside, data + "/work/inner/to-outside");
    fs::create_symlink(outside + "/canary.txt", data + "/work/canary-link");
    ASSERT_EQ(::mkfifo((data + "/work/fifo").c_str(), 0666), 0);
    const auto outsideBefore = Tree(outside);
    DoorRefusal why;
    EXPECT_TRUE(DoorRemoveFolder(Data(), "work", &why)) << why.name;
    EXPECT_FALSE(fs::exists(fs::symlink_status(data + "/work")));
    EXPECT_TRUE(fs::exists(data + "/a.txt"));
    EXPECT_EQ(Tree(outside), outsideBefore);
    EXPECT_TRUE(DoorRemoveFolder(Data(), "work", &why));  // gone: nothing to do
}

// A tree deeper than the door walks is refused as such before anything in
// it is removed.
TEST_F(DoorFixture, ATreeTooDeepIsToldAndLeftWhole)
{
    std::string deep = data + "/work";
    for (int level = 0; level < 70; ++level) deep += "/d";
    fs::create_directories(deep);
    Write(deep + "/leaf.txt", "leaf");
    const auto before = Tree(data);
    DoorRefusal why;
    EXPECT_FALSE(DoorRemoveFolder(Data(), "work", &why));
    EXPECT_EQ(why.fault, DoorFault::TooDeep);
    EXPECT_EQ(Tree(data), before);
}

// Between the check of a move's source and the move, something else put
// under its name (a link to a file outside, a FIFO, another file) is not
// left under the target: it goes back under its own name and the move is
// refused.
// The moves, on a file system that exchanges names, on one that refuses
// renameat2's flags (NFS), where the earlier file is kept under a second
// name until the move is proved, and on a FUSE share (fuse_share.h, which
// refuses the flags itself) with and without its attribute cache.
enum class Ground { Local, Nfs, ShareCached, ShareUncached };

class DoorMoves : public DoorFixture, public ::testing::WithParamInterface<Ground> {
protected:
    void SetUp() override
    {
        const Ground ground = GetParam();
        if (ground == Ground::ShareCached || ground == Ground::ShareUncached) {
            share = std::make_unique<testsupport::FuseShare>(
                "file_door_share", ground == Ground::ShareCached ? testsupport::ShareCache::Kept
                                                                 : testsupport::ShareCache::None);
            if (!share->mounted()) GTEST_SKIP() << share->why();
        }
        DoorFixture::SetUp();
        if (share) {
            // The data folder on the share; the canary beside it.
            data = share->path() + "data";
            fs::create_directories(data + "/work/inner");
            Write(data + "/a.txt", "data a");
            Write(data + "/work/inner/b.txt", "data b");
        }
        DoorRefuseRenameFlags(ground == Ground::Nfs);
    }
    void TearDown() override
    {
        DoorRefuseRenameFlags(false);
        DoorSetStepHook({});
        if (share && share->mounted()) fs::remove_all(data);
        share.reset();
    }
    bool TwoSteps() const { return GetParam() != Ground::Local; }
    std::unique_ptr<testsupport::FuseShare> share;
};

TEST_P(DoorMoves, ARenameMovesOnlyTheFileItChecked)
{
    struct Swap {
        const char* what;
        DoorFault fault;
        std::function<void(const std::string& path)> plant;
    };
    const std::string canary = outside + "/canary.txt";
    const std::vector<Swap> swaps = {
        {"link", DoorFault::Link, [&](const std::string& p) { fs::create_symlink(canary, p); }},
        {"FIFO", DoorFault::NotPlainFile, [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0666), 0); }},
        {"other file", DoorFault::NotPlainFile, [](const std::string& p) { Write(p, "other"); }},
    };
    const auto outsideBefore = Tree(outside);
    for (const Swap& swap : swaps) {
        SCOPED_TRACE(swap.what);
        Write(data + "/staged", "new");
        fs::remove(data + "/moved-away");
        DoorSetStepHook([&](const char* step, const std::string& name) {
            if (std::string_view(step) != "rename" || name != "staged") return;
            fs::rename(data + "/staged", data + "/moved-away");
            swap.plant(data + "/staged");
        });
        DoorRefusal why;
        EXPECT_FALSE(DoorRename(Data(), "staged", Data(), "target", &why));
        DoorSetStepHook({});
        EXPECT_EQ(why.fault, swap.fault);
        EXPECT_EQ(why.name, "staged");
        EXPECT_FALSE(fs::exists(fs::symlink_status(data + "/target")));
        EXPECT_TRUE(fs::exists(fs::symlink_status(data + "/staged")));
        EXPECT_EQ(Read(data + "/moved-away"), "new");
        EXPECT_EQ(Tree(outside), outsideBefore);
        fs::remove(data + "/staged");
    }
    // Unswapped, the move is made.
    Write(data + "/staged", "new");
    DoorRefusal why;
    EXPECT_TRUE(DoorRename(Data(), "staged", Data(), "target", &why));
    EXPECT_EQ(Read(data + "/target"), "new");
}

// A file standing under the target is let go only once what took its name
// is proved the file checked (or written): a source swapped between the
// check and the move leaves the target's earlier file byte for byte, for
// the door's move and for a whole-file write alike; a move that may not
// replace leaves whatever stands there.
TEST_P(DoorMoves, TheTargetsEarlierFileStaysUntilTheMoveIsProved)
{
    const std::string canary = outside + "/canary.txt";
    const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> plants = {
        {"link", [&](const std::string& p) { fs::create_symlink(canary, p); }},
        {"FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0666), 0); }},
        {"other file", [](const std::string& p) { Write(p, "other"); }},
        {"folder", [](const std::string& p) { fs::create_directories(p + "/inner"); }},
    };
    const auto outsideBefore = Tree(outside);
    for (const auto& [what, plant] : plants) {
        SCOPED_TRACE(what);
        Write(data + "/target", "earlier");
        Write(data + "/staged", "new");
        DoorSetStepHook([&, plant = plant](const char* step, const std::string& name) {
            if (std::string_view(step) != "rename") return;
            fs::rename(data + "/" + name, data + "/moved-away");
            plant(data + "/" + name);
        });
        DoorRefusal why;
        EXPECT_FALSE(DoorRename(Data(), "staged", Data(), "target", &why));
        EXPECT_EQ(Read(data + "/target"), "earlier");
        EXPECT_EQ(Read(data + "/moved-away"), "new");
        fs::remove_all(data + "/staged");
        fs::remove(data + "/moved-away");

        // The whole-file write: its temporary swapped before it takes the name.
        EXPECT_FALSE(DoorWriteWhole(Data(), "target", "written", &why));
        DoorSetStepHook({});
        EXPECT_EQ(Read(data + "/target"), "earlier");
        for (const auto& entry : fs::directory_iterator(data))
            if (entry.path().filename().string().rfind(".target.", 0) == 0) fs::remove_all(entry.path());
        fs::remove(data + "/moved-away");
        EXPECT_EQ(Tree(outside), outsideBefore);
    }
    // Unswapped, the earlier file is replaced; the move that may not replace
    // leaves it.
    Write(data + "/staged", "new");
    DoorRefusal why;
    EXPECT_TRUE(DoorWriteWhole(Data(), "target", "written", &why));
    EXPECT_EQ(Read(data + "/target"), "written");
    EXPECT_FALSE(DoorMove(Data(), "staged", Data(), "target", &why));
    EXPECT_EQ(why.fault, DoorFault::Exists);
    EXPECT_EQ(Read(data + "/target"), "written");
    EXPECT_EQ(Read(data + "/staged"), "new");
    EXPECT_TRUE(DoorRename(Data(), "staged", Data(), "target", &why));
    EXPECT_EQ(Read(data + "/target"), "new");
    EXPECT_FALSE(fs::exists(fs::symlink_status(data + "/staged")));
    // Nothing but the target is left of the moves.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(data)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "target", "work"}));
}

// Where renameat2's flags are refused, the kernel answers a missing source
// and a name standing where none may before the flags: a move to a name
// that does not stand yet takes the way of two steps (a second name, then
// the name), a move onto a standing name is refused as such.
TEST_P(DoorMoves, AMoveToANewNameTakesTheWayOfItsFileSystem)
{
    int secondNames = 0;
    DoorSetStepHook([&](const char* step, const std::string& name) {
        if (std::string_view(step) == "link" && name.rfind(std::string(kDoorSecondName), 0) == 0) ++secondNames;
    });
    DoorRefusal why;
    Write(data + "/staged", "new");
    EXPECT_TRUE(DoorMove(Data(), "staged", Data(), "target", &why)) << why.name;
    Write(data + "/staged", "newer");
    EXPECT_FALSE(DoorMove(Data(), "staged", Data(), "target", &why));
    EXPECT_EQ(why.fault, DoorFault::Exists);
    EXPECT_EQ(why.name, "target");
    EXPECT_FALSE(DoorMove(Data(), "missing", Data(), "other", &why));
    EXPECT_EQ(why.fault, DoorFault::Missing);
    // A replace onto a name that does not stand yet.
    EXPECT_TRUE(DoorRename(Data(), "staged", Data(), "second", &why)) << why.name;
    DoorSetStepHook({});
    EXPECT_EQ(secondNames > 0, TwoSteps());
    EXPECT_EQ(Read(data + "/target"), "new");
    EXPECT_EQ(Read(data + "/second"), "newer");
    // Each stands under one name, proved so past any cache, and is written.
    for (const char* name : {"target", "second"}) {
        const int fd = DoorOpenFile(Data(), name, O_RDWR, &why);
        EXPECT_GE(fd, 0) << name;
        if (fd >= 0) ::close(fd);
    }
}

// A move in two steps killed at each of them (a child ended by SIGKILL
// where a file stands under a second name): the name holds the earlier
// file or the new one, whole; the next step that meets the name (a write
// of it, a move to it, the opening of its archive, a settling of the
// folder) finishes or undoes the move, leaves no second name, and the file
// is then written through.
TEST_P(DoorMoves, AMoveKilledBetweenItsStepsIsFinishedOrUndoneByTheNextStep)
{
    struct Operation {
        const char* what;
        bool targetStands;                      // an earlier file stands under the target
        std::function<bool(const DoorFolder&)> run;  // the move
    };
    const std::vector<Operation> operations = {
        {"a whole write over a file", true,
         [](const DoorFolder& d) { return DoorWriteWhole(d, "target", "new", nullptr); }},
        {"a whole write of a new file", false,
         [](const DoorFolder& d) { return DoorWriteWhole(d, "target", "new", nullptr); }},
        {"a move to a new name", false,
         [](const DoorFolder& d) { return DoorMove(d, "staged", d, "target", nullptr); }},
        {"a rename over a file", true,
         [](const DoorFolder& d) { return DoorRename(d, "staged", d, "target", nullptr); }},
        {"a move of a file held open to a new name", false,
         [](const DoorFolder& d) {
             const int fd = DoorOpenFile(d, "staged", O_RDONLY, nullptr);
             const bool moved = fd >= 0 && DoorMoveOpened(fd, d, "staged", d, "target", nullptr);
             if (fd >= 0) ::close(fd);
             return moved;
         }},
    };
    const std::vector<std::pair<const char*, std::function<bool(const DoorFolder&)>>> nextSteps = {
        {"the next write", [](const DoorFolder& d) { return DoorWriteWhole(d, "target", "next", nullptr); }},
        {"a settling of the folder", [](const DoorFolder& d) { return DoorSettleFolder(d); }},
        {"an opening to write",
         [](const DoorFolder& d) {
             const int fd = DoorOpenFile(d, "target", O_RDWR, nullptr);
             if (fd >= 0) ::close(fd);
             return fd >= 0 || DoorKindOf(d, "target") == DoorKind::Missing;
         }},
    };
    int kills = 0;
    for (const Operation& op : operations) {
        for (size_t next = 0; next < nextSteps.size(); ++next) {
            for (int at = 1;; ++at) {
                SCOPED_TRACE(std::string(op.what) + ", killed at second name " + std::to_string(at) + ", then " +
                             nextSteps[next].first);
                for (const char* name : {"target", "staged"}) fs::remove(data + "/" + name);
                if (op.targetStands) Write(data + "/target", "earlier");
                Write(data + "/staged", "new");
                testsupport::Workstation child = testsupport::Workstation::Fork([&] {
                    int seen = 0;
                    DoorSetStepHook([&](const char* step, const std::string&) {
                        if (std::string_view(step) == "link" && ++seen == at) ::kill(::getpid(), SIGKILL);
                    });
                    return op.run(Data()) ? 0 : 1;
                });
                const int status = child.Wait();
                const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
                if (!killed) {
                    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
                    break;
                }
                ++kills;
                // Under the name: the earlier file or the new one, whole
                // (a new name may not stand yet).
                const std::string standing = fs::exists(data + "/target") ? Read(data + "/target") : "";
                EXPECT_TRUE(standing == "new" || standing == (op.targetStands ? "earlier" : "")) << standing;
                EXPECT_TRUE(nextSteps[next].second(Data()));
                if (next != 0 || fs::exists(data + "/target")) {
                    const int fd = DoorOpenFile(Data(), "target", O_RDWR, nullptr);
                    EXPECT_GE(fd, 0) << "the file is not written through";
                    if (fd >= 0) ::close(fd);
                }
                // No second name left; each file under one of its names.
                std::vector<std::string> left;
                for (const auto& entry : fs::directory_iterator(data)) {
                    const std::string name = entry.path().filename().string();
                    if (name.rfind(std::string(kDoorSecondName), 0) == 0) left.push_back(name);
                    struct stat st {};
                    if (::lstat(entry.path().c_str(), &st) == 0 && S_ISREG(st.st_mode))
                        EXPECT_EQ(st.st_nlink, 1u) << name;
                }
                EXPECT_EQ(left, std::vector<std::string>{});
                const std::string after = fs::exists(data + "/target") ? Read(data + "/target") : "";
                const bool moved = fs::exists(data + "/staged") ? Read(data + "/staged") == "new" : true;
                if (next == 0) EXPECT_EQ(after, "next");
                else EXPECT_TRUE(after == "new" || (after == (op.targetStands ? "earlier" : "") && moved)) << after;
                // The whole write's own temporary goes with the saves'
                // leftovers: not this test's.
                for (const auto& entry : fs::directory_iterator(data))
                    if (entry.path().filename().string().rfind(".target.", 0) == 0) fs::remove(entry.path());
                ASSERT_LT(at, 10) << "the move never ends";
            }
        }
    }
    EXPECT_EQ(kills > 0, TwoSteps());
}

// A move in two steps whose source was swapped before it took the name
// fails its proof and puts the earlier file back from its second name.
// Another workstation that meets the name meanwhile (before the move, or
// between the move and its proof) and settles it leaves that second name
// to the move still running: the earlier file stands under the name
// afterwards, whole and of one name, and no second name is left.
TEST_P(DoorMoves, ASettlingLeavesTheKeptFileOfAMoveStillRunning)
{
    if (!TwoSteps()) GTEST_SKIP() << "this file system exchanges names: no earlier file is kept under a second name";
    const std::string kept = std::string(kDoorSecondName) + "old.target";
    const std::string canary = outside + "/canary.txt";
    for (const int at : {1, 2}) {
        SCOPED_TRACE(at == 1 ? "settled before the move" : "settled between the move and its proof");
        Write(data + "/target", "earlier");
        Write(data + "/staged", "new");
        fs::remove(data + "/moved-away");
        int seen = 0;
        int settling = -1;
        DoorSetStepHook([&](const char* step, const std::string& name) {
            if (std::string_view(step) != "link" || name != kept) return;
            // The source swapped for a link once the earlier file is kept:
            // what the move gives the name fails its proof.
            if (++seen == 1) {
                fs::rename(data + "/staged", data + "/moved-away");
                fs::create_symlink(canary, data + "/staged");
            }
            if (seen != at) return;
            testsupport::Workstation other = testsupport::Workstation::Fork([&] {
                DoorSetStepHook({});
                return DoorSettle(Data(), "target") ? 0 : 1;
            });
            settling = testsupport::ExitCode(other.Wait());
        });
        DoorRefusal why;
        EXPECT_FALSE(DoorRename(Data(), "staged", Data(), "target", &why));
        DoorSetStepHook({});
        EXPECT_EQ(why.fault, DoorFault::Link);
        EXPECT_EQ(settling, 1) << "0: the settling took the kept file; -1: it never ran";
        EXPECT_EQ(Read(data + "/target"), "earlier");
        EXPECT_EQ(Read(data + "/moved-away"), "new");
        struct stat st {};
        ASSERT_EQ(::lstat((data + "/target").c_str(), &st), 0);
        EXPECT_EQ(st.st_nlink, 1u);
        EXPECT_FALSE(fs::exists(fs::symlink_status(data + "/" + kept)));
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(data + "/staged")));
        fs::remove(data + "/staged");
    }
}

// A move to a new name in two steps that another workstation's settling
// finishes meanwhile (its link gives the file the name before the mover's
// own) is done: the move answers done, the file stands under the name
// alone, and no second name is left.
TEST_P(DoorMoves, AMoveAnotherSettlesMeanwhileIsDone)
{
    if (!TwoSteps()) GTEST_SKIP() << "this file system moves in one step: no second name to settle";
    const std::string coming = std::string(kDoorSecondName) + "new.target";
    const std::string released = testsupport::FreshFolder("file_door_settled_meanwhile") + "released";
    Write(data + "/staged", "new");
    std::optional<testsupport::Workstation> other;
    bool linked = false;
    DoorSetStepHook([&](const char* step, const std::string& name) {
        if (std::string_view(step) != "link" || name != coming || other) return;
        // The other settles the name: it links the file coming to it, and
        // stops there until this move is over.
        other.emplace(testsupport::Workstation::Fork([&] {
            DoorSetStepHook([&](const char* its, const std::string&) {
                if (std::string_view(its) != "link") return;
                testsupport::TellParent('l');
                testsupport::WaitForFile(released);
            });
            return DoorSettle(Data(), "target") ? 0 : 1;
        }));
        linked = other->WaitForMark('l');
    });
    DoorRefusal why;
    EXPECT_TRUE(DoorMove(Data(), "staged", Data(), "target", &why)) << why.name;
    DoorSetStepHook({});
    Write(released, "");
    ASSERT_TRUE(other.has_value());
    EXPECT_TRUE(linked) << "the other never linked the file";
    EXPECT_EQ(testsupport::ExitCode(other->Wait()), 0);
    EXPECT_EQ(Read(data + "/target"), "new");
    struct stat st {};
    ASSERT_EQ(::lstat((data + "/target").c_str(), &st), 0);
    EXPECT_EQ(st.st_nlink, 1u);
    EXPECT_FALSE(fs::exists(fs::symlink_status(data + "/staged")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(data + "/" + coming)));
}

// A file under a second name the door did not make (a hard link to a file
// elsewhere) is refused, named, and left: no settling takes it.
TEST_P(DoorMoves, ASecondNameTheDoorDidNotMakeStaysRefused)
{
    ASSERT_EQ(::link((data + "/work/inner/b.txt").c_str(), (data + "/hard").c_str()), 0);
    ASSERT_EQ(::link((data + "/a.txt").c_str(), (data + "/.a.txt.copy").c_str()), 0);
    EXPECT_TRUE(DoorSettleFolder(Data()));
    DoorRefusal why;
    for (const char* name : {"hard", "a.txt"}) {
        SCOPED_TRACE(name);
        EXPECT_LT(DoorOpenFile(Data(), name, O_WRONLY, &why), 0);
        EXPECT_EQ(why.fault, DoorFault::NotPlainFile);
        EXPECT_EQ(why.name, name);
        EXPECT_FALSE(DoorRename(Data(), name, Data(), "moved", &why));
        EXPECT_EQ(why.fault, DoorFault::NotPlainFile);
    }
    EXPECT_EQ(Read(data + "/work/inner/b.txt"), "data b");
    EXPECT_EQ(Read(data + "/.a.txt.copy"), "data a");
}

// A hard link to a file elsewhere put under the door's second name of a
// name that stands nowhere: a move leaves its file there alone, so this one
// is no move's; no settling gives it the name, it stays, told by name.
TEST_P(DoorMoves, AHardLinkUnderTheDoorsSecondNameNeverTakesTheName)
{
    const std::string coming = std::string(kDoorSecondName) + "new.target";
    const std::string kept = std::string(kDoorSecondName) + "old.other";
    ASSERT_EQ(::link((data + "/work/inner/b.txt").c_str(), (data + "/" + coming).c_str()), 0);
    ASSERT_EQ(::link((data + "/a.txt").c_str(), (data + "/" + kept).c_str()), 0);
    EXPECT_FALSE(DoorSettle(Data(), "target"));
    EXPECT_FALSE(DoorSettle(Data(), "other"));
    EXPECT_FALSE(DoorSettleFolder(Data()));
    DoorRefusal why;
    for (const auto& [name, second] : {std::pair<std::string, std::string>{"target", coming}, {"other", kept}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(DoorKindOf(Data(), name), DoorKind::Missing);
        EXPECT_EQ(DoorKindOf(Data(), second), DoorKind::File);
        EXPECT_EQ(DoorLinkLeftFor(Data(), name), second);
        EXPECT_LT(DoorOpenFile(Data(), name, O_RDWR, &why), 0);
        EXPECT_EQ(why.fault, DoorFault::Missing);
    }
    EXPECT_EQ(DoorLinkLeftFor(Data(), "a.txt"), "");
    EXPECT_EQ(Read(data + "/work/inner/b.txt"), "data b");
    EXPECT_EQ(Read(data + "/a.txt"), "data a");
}

// A whole write refused mid-way (files may not grow past a size: the
// write fails with EFBIG, as on a full disk) leaves nothing beside the
// file, which keeps its bytes.
TEST_P(DoorMoves, AWholeWriteRefusedMidWayLeavesNothingBeside)
{
    const auto before = Tree(data);
    testsupport::Workstation child = testsupport::Workstation::Fork([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit {4096, 4096};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
        DoorRefusal why;
        const bool written = DoorWriteWhole(Data(), "a.txt", std::string(1 << 20, 'x'), &why);
        return !written && why.fault == DoorFault::Failed && why.error == EFBIG ? 0 : 1;
    });
    const int status = child.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(Tree(data), before);
}

INSTANTIATE_TEST_SUITE_P(FileSystems, DoorMoves,
                         ::testing::Values(Ground::Local, Ground::Nfs, Ground::ShareCached, Ground::ShareUncached),
                         [](const ::testing::TestParamInfo<Ground>& info) {
                             switch (info.param) {
                             case Ground::Local: return std::string("exchanging_names");
                             case Ground::Nfs: return std::string("without_rename_flags");
                             case Ground::ShareCached: return std::string("fuse_share_attribute_cache");
                             case Ground::ShareUncached: return std::string("fuse_share_no_attribute_cache");
                             }
                             return std::string();
                         });

// A folder mounted inside the folder to remove (a bind mount of a folder
// elsewhere), or under its name, is refused by name before anything is
// removed. Run in a child with a mount namespace of its own, so that no
// mount outlives it.
TEST_F(DoorFixture, NoRemovalCrossesIntoAMount)
{
    fs::create_directories(data + "/work/mounted");
    const auto outsideBefore = Tree(outside);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(outside.c_str(), (data + "/work/mounted").c_str(), nullptr, MS_BIND, nullptr) != 0)
            ::_exit(77);
        DoorRefusal inside, at;
        const bool removed = DoorRemoveFolder(Data(), "work", &inside);
        const DoorFolder work = DoorOpenFolder(data, "work", nullptr);
        const bool removedAt = DoorRemoveFolder(work, "mounted", &at);
        int code = 0;
        if (removed || inside.fault != DoorFault::OtherMount || inside.name != "work/mounted") code |= 1;
        if (removedAt || at.fault != DoorFault::OtherMount || at.name != "mounted") code |= 2;
        if (!fs::exists(data + "/a.txt") || !fs::exists(data + "/work/inner/b.txt")) code |= 4;
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "this process may not mount a folder";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the folder holding the mount, 2: the mount point, 4: files removed";
    EXPECT_EQ(Tree(outside), outsideBefore);
    EXPECT_TRUE(fs::exists(data + "/work/inner/b.txt"));
}

TEST_F(DoorFixture, WritesWholeAndReadsBounded)
{
    DoorRefusal why;
    ASSERT_TRUE(DoorWriteWhole(Data(), "a.txt", "new bytes", &why));
    EXPECT_EQ(Read(data + "/a.txt"), "new bytes");
    std::string bytes;
    EXPECT_FALSE(DoorReadWhole(Data(), "a.txt", &bytes, 3, &why));
    EXPECT_EQ(why.fault, DoorFault::TooLarge);
    ASSERT_TRUE(DoorReadWhole(Data(), "a.txt", &bytes, 9, &why));
    EXPECT_EQ(bytes, "new bytes");
    // No temporary file left beside it.
    std::vector<std::string> names;
    ASSERT_TRUE(DoorListFiles(Data(), &names, &why));
    EXPECT_EQ(names, std::vector<std::string>{"a.txt"});
    // A second name of a file elsewhere is not written through.
    ASSERT_EQ(::link((outside + "/canary.txt").c_str(), (data + "/hard").c_str()), 0);
    EXPECT_LT(DoorOpenFile(Data(), "hard", O_WRONLY, &why), 0);
    EXPECT_EQ(why.fault, DoorFault::NotPlainFile);
    EXPECT_EQ(Read(outside + "/canary.txt"), "canary");
}

// Another writer that gives the target its file right after this move
// exchanged the names (the earlier file not yet removed): its save stands,
// never undone; the move is done, its earlier file goes, and nothing is
// left under the source's name.
TEST_F(DoorFixture, AMoveNeverUndoesTheSaveOfAWriterThatCameRightAfter)
{
    Write(data + "/target", "earlier");
    Write(data + "/staged", "mine");
    Write(data + "/theirs", "theirs");
    bool overtaken = false;
    DoorSetStepHook([&](const char* step, const std::string&) {
        if (std::string_view(step) != "exchanged" || overtaken) return;
        overtaken = true;
        fs::rename(data + "/theirs", data + "/target");
    });
    DoorRefusal why;
    EXPECT_TRUE(DoorRename(Data(), "staged", Data(), "target", &why));
    DoorSetStepHook({});
    EXPECT_TRUE(overtaken);
    EXPECT_EQ(Read(data + "/target"), "theirs");
    EXPECT_FALSE(fs::exists(fs::symlink_status(data + "/staged")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(data + "/theirs")));
}

// The temporary files of a whole-file write are named from the file's name
// alone, so a killed write's leftovers are found by their names: a file no
// writer holds, a link (removed itself, never followed) and a FIFO go; the
// temporary file a running write holds, the earlier file an exchange still
// running put there, and a folder under such a name stay, and the write
// takes a free name beside them.
TEST_F(DoorFixture, LeftoversOfAWriteAreFoundByNameAndOnlyAbandonedOnesGo)
{
    const auto slot = [&](int k) { return data + "/" + DoorTemporaryName("a.txt", k); };
    EXPECT_TRUE(DoorIsTemporaryOf(DoorTemporaryName("a.txt", 3), "a.txt"));
    EXPECT_FALSE(DoorIsTemporaryOf(DoorTemporaryName("a.txt", 3), "b.txt"));
    EXPECT_FALSE(DoorIsTemporaryOf(".a.txt.x.tmp", "a.txt"));
    Write(slot(0), "killed");
    Write(slot(1), "running");
    const int running = ::open(slot(1).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(running, 0);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(running, F_OFD_SETLK, &fl), 0);
    fs::create_symlink(outside + "/canary.txt", slot(2));
    ASSERT_EQ(::mkfifo(slot(3).c_str(), 0666), 0);
    fs::create_directories(slot(4));
    // The earlier file of an exchange still running, its mover's mark on it.
    Write(slot(5), "earlier");
    const int mover = ::open(slot(5).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(mover, 0);
    struct flock mark {};
    mark.l_type = F_RDLCK;
    mark.l_whence = SEEK_SET;
    mark.l_start = off_t(1) << 62;
    mark.l_len = 1;
    ASSERT_EQ(::fcntl(mover, F_OFD_SETLK, &mark), 0);
    const auto outsideBefore = Tree(outside);

    DoorRefusal why;
    ASSERT_TRUE(DoorWriteWhole(Data(), "a.txt", "written", &why));
    EXPECT_EQ(Read(data + "/a.txt"), "written");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(data)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{DoorTemporaryName("a.txt", 1), DoorTemporaryName("a.txt", 4),
                                               DoorTemporaryName("a.txt", 5), "a.txt", "work"}));
    EXPECT_EQ(Read(slot(1)), "running");
    EXPECT_EQ(Read(slot(5)), "earlier");
    EXPECT_EQ(Tree(outside), outsideBefore);

    // Once the running write and the move end without their names, their
    // files are leftovers.
    ::close(running);
    ::close(mover);
    DoorRemoveLeftovers(Data(), "a.txt");
    EXPECT_FALSE(fs::exists(fs::symlink_status(slot(1))));
    EXPECT_FALSE(fs::exists(fs::symlink_status(slot(5))));
    EXPECT_TRUE(fs::is_directory(slot(4)));
}

// Outside the folders the program owns: a link is resolved once, a FIFO or
// a device refused at once.
TEST_F(DoorFixture, OutsideFilesResolveOnceAndRefuseFifos)
{
    fs::create_symlink(outside + "/canary.txt", top + "link.txt");
    ASSERT_EQ(::mkfifo((top + "fifo").c_str(), 0666), 0);
    fs::create_symlink(top + "fifo", top + "link-to-fifo");
    std::string bytes;
    DoorRefusal why;
    EXPECT_TRUE(DoorReadOutside(top + "link.txt", &bytes, 100, &why));
    EXPECT_EQ(bytes, "canary");
    for (const std::string& name : {top + "fifo", top + "link-to-fifo", std::string("/dev/zero"), outside}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(DoorReadOutside(name, &bytes, 100, &why));
        EXPECT_EQ(why.fault, DoorFault::NotPlainFile);
    }
    EXPECT_FALSE(DoorReadOutside(top + "missing", &bytes, 100, &why));
    EXPECT_EQ(why.fault, DoorFault::Missing);
}

// The engine writes an archive's descriptor through the door: a link or a
// FIFO under the ".ISM" name at the creation of an archive, a key added and
// a copy is refused (NotAnArchive, the archive named), never
// written through and never waited on; the file the link leads to is
// unchanged.
namespace descriptor_writes {

const char* kLayout = "x30$,$,#";

std::string Made(const std::string& dir, const std::string& name)
{
    const std::string base = dir + name;
    EXPECT_EQ(VmxCreate(base, 5, 0, 0, 0, kLayout), VmxStat::Ok);
    return base;
}

TEST(FileDoorDescriptors, ALinkOrAFifoUnderTheDescriptorIsRefused)
{
    struct Operation {
        const char* what;
        // The name whose ".ISM" is planted, then the engine call.
        std::function<std::string(const std::string& dir)> prepare;
        std::function<VmxStatus(const std::string& dir)> run;
    };
    const std::vector<Operation> operations = {
        {"creation", [](const std::string& dir) { return dir + "2026ABgg"; },
         [](const std::string& dir) { return VmxCreate(dir + "2026ABgg", 5, 0, 0, 0, kLayout); }},
        {"a key added",
         [](const std::string& dir) { return Made(dir, "2026ABkk"); },
         [](const std::string& dir) { return VmxDefineKey(dir + "2026ABkk", 58, {2, 1}); }},
        {"a copy (the copy's work name)",
         [](const std::string& dir) {
             Made(dir, "2026ABsrc");
             return dir + "2026ABdst.compact";
         },
         [](const std::string& dir) { return VmxReplaceArchive(dir + "2026ABsrc", dir + "2026ABdst"); }},
    };
    for (const Operation& op : operations) {
        for (const bool fifo : {false, true}) {
            SCOPED_TRACE(std::string(op.what) + (fifo ? " / FIFO" : " / link"));
            const std::string top = testsupport::FreshFolder("file_door_ism");
            const std::string dir = top + "data/";
            fs::create_directories(dir);
            Write(top + "canary", "the user's own file");
            const std::string planted = op.prepare(dir) + ".ISM";
            fs::remove(planted);
            if (fifo) ASSERT_EQ(::mkfifo(planted.c_str(), 0666), 0);
            else fs::create_symlink(top + "canary", planted);
            // A refusal, never a wait: the FIFO is never opened (a writer
            // opening it would stop here for ever).
            const std::string data = planted.substr(0, planted.size() - 4) + ".ISD";
            const std::string dataBefore = fs::exists(data) ? Read(data) : std::string();
            const VmxStatus status = op.run(dir);
            EXPECT_EQ(status, VmxStat::NotAnArchive);
            // Refused before anything changed: the data file as it was.
            if (!dataBefore.empty()) EXPECT_EQ(Read(data), dataBefore);
            EXPECT_NE(VmxLastRefusal().reason.find("non è un file normale"), std::string::npos)
                << VmxLastRefusal().reason;
            EXPECT_EQ(Read(top + "canary"), "the user's own file");
            // Left as it stands, or (the copy's own work name) removed itself.
            const auto kind = fs::symlink_status(planted).type();
            if (kind != fs::file_type::not_found) EXPECT_EQ(kind, fifo ? fs::file_type::fifo : fs::file_type::symlink);
        }
    }
}

}  // namespace descriptor_writes

}  // namespace file_door
