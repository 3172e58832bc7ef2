// The journal of a set's switch and its completion: its sum is SHA-256 (the standard's test
// vectors), its text reads back as the moves written, and any journal
// changed, cut, of another set or naming a temporary not of its file is
// not trusted; a journal of the build before is still read.
#include "isam/file_door.h"
#include "isam/file_set.h"
#include "isam/file_write.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace file_set_tests {

namespace fs = std::filesystem;

TEST(DoorSha256Hex, StandardTestVectors)
{
    const struct {
        std::string input;
        const char* sum;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        // Lengths at the padding's edges: 55, 56 and 64 bytes.
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input.size());
        EXPECT_EQ(DoorSha256Hex(c.input), c.sum);
    }
}

// A journal of two files as a switch writes it: its exact text (files
// written by the build before must still complete), read back whole.
TEST(DoorSetJournal, TextReadsBackAsItsMoves)
{
    const std::string a = DoorSha256Hex("uno"), b = DoorSha256Hex("due");
    const std::vector<DoorSetMove> moves = {{DoorTemporaryName("dati1.spg", 0), "dati1.spg", a},
                                            {DoorTemporaryName("dati.spg", 1), "dati.spg", b}};
    const std::string text = DoorSetJournalText(moves);
    const std::string body = "ZUNDO CAMBIO INSIEME 3\n2\n" + moves[0].temporary + "\tdati1.spg\t" + a + "\n" +
                             moves[1].temporary + "\tdati.spg\t" + b + "\n";
    EXPECT_EQ(text, body + DoorSha256Hex(body) + "\nFINE\n");
    EXPECT_EQ(DoorSetJournalName("dati.spg"), ".dati.spg.journal");

    const std::optional<std::vector<DoorSetMove>> read = DoorSetJournalMoves(text, {"dati1.spg", "dati.spg"});
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ((*read)[i].temporary, moves[i].temporary);
        EXPECT_EQ((*read)[i].target, moves[i].target);
        EXPECT_EQ((*read)[i].identity, moves[i].identity);
    }
}

// Every journal that cannot be trusted is refused, nothing read from it.
TEST(DoorSetJournal, AJournalNotWholeOrNotOfTheSetIsNotTrusted)
{
    const std::string sum = DoorSha256Hex("uno");
    const std::vector<std::string> names = {"dati1.spg", "dati.spg"};
    const auto journal = [&](std::vector<DoorSetMove> moves) { return DoorSetJournalText(moves); };
    const std::string whole = journal({{DoorTemporaryName("dati1.spg", 0), "dati1.spg", sum},
                                       {DoorTemporaryName("dati.spg", 0), "dati.spg", sum}});
    // The same head and sum over a changed body.
    std::string changed = whole;
    changed[changed.find("dati1.spg\t") + 4] = '2';
    // A sum of a file that is not 64 lowercase hex digits, with the
    // journal's own sum right.
    std::string upper = sum;
    upper[0] = 'A';
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> names;
    } cases[] = {
        {"cut before its end", whole.substr(0, whole.size() - 1), names},
        {"a byte after its end", whole + "x", names},
        {"a byte changed", changed, names},
        {"empty", "", names},
        {"another set", whole, {"altro1.spg", "dati.spg"}},
        {"one file fewer in the set", whole, {"dati.spg"}},
        {"one file named twice",
         journal({{DoorTemporaryName("dati.spg", 0), "dati.spg", sum}, {DoorTemporaryName("dati.spg", 1), "dati.spg", sum}}),
         names},
        {"a temporary of another file",
         journal({{DoorTemporaryName("dati.spg", 0), "dati1.spg", sum}, {DoorTemporaryName("dati.spg", 1), "dati.spg", sum}}),
         names},
        {"a temporary that is a path",
         journal({{"../" + DoorTemporaryName("dati1.spg", 0), "dati1.spg", sum},
                  {DoorTemporaryName("dati.spg", 0), "dati.spg", sum}}),
         names},
        {"a file's sum not a sum",
         journal({{DoorTemporaryName("dati1.spg", 0), "dati1.spg", upper},
                  {DoorTemporaryName("dati.spg", 0), "dati.spg", sum}}),
         names},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(DoorSetJournalMoves(c.text, c.names));
    }
}

// A journal the build before wrote (head 2, no sums of the files, its own
// temporary names) is read, with no identity; one of its temporaries not
// of that kind is not trusted.
TEST(DoorSetJournal, AJournalOfTheBuildBeforeIsStillRead)
{
    const auto earlier = [](const std::string& first, const std::string& second) {
        const std::string body = "ZUNDO CAMBIO INSIEME 2\n2\n" + first + "\tdati1.spg\n" + second + "\tdati.spg\n";
        return body + DoorSha256Hex(body) + "\nFINE\n";
    };
    const std::vector<std::string> names = {"dati1.spg", "dati.spg"};
    const std::optional<std::vector<DoorSetMove>> read =
        DoorSetJournalMoves(earlier(".dati1.spg.k3x9.set.tmp", ".dati.spg.k3xa.set.tmp"), names);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 2u);
    EXPECT_EQ((*read)[0].temporary, ".dati1.spg.k3x9.set.tmp");
    EXPECT_EQ((*read)[1].target, "dati.spg");
    EXPECT_TRUE((*read)[0].identity.empty());
    for (const char* bad : {".dati.spg..set.tmp", ".dati.spg.K3.set.tmp", ".dati.spg.a.b.set.tmp", "dati.spg.1.set.tmp"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(DoorSetJournalMoves(earlier(".dati1.spg.1.set.tmp", bad), names));
    }
}

TEST(DoorSetAsideName, TheFirstNameNothingHolds)
{
    const std::string top = testsupport::FreshFolder("file_set_aside");
    DoorRefusal why;
    const DoorFolder folder = DoorOpenFolder(top, "", &why);
    ASSERT_TRUE(folder.valid());
    EXPECT_EQ(DoorSetAsideName(folder, "dati.spg"), "dati.spg.salvataggio-interrotto");
    std::ofstream(top + "dati.spg.salvataggio-interrotto") << "x";
    std::ofstream(top + "dati.spg.salvataggio-interrotto-2") << "x";
    EXPECT_EQ(DoorSetAsideName(folder, "dati.spg"), "dati.spg.salvataggio-interrotto-3");
}

// What a reading of a plain file finds, by the folder's descriptor.
TEST(DoorReadPlain, WhatStandsUnderTheName)
{
    const std::string top = testsupport::FreshFolder("file_set_read");
    std::ofstream(top + "piano", std::ios::binary) << "dodici byte!";
    fs::create_directory(top + "cartella");
    fs::create_symlink(top + "piano", top + "collegamento");
    DoorRefusal why;
    const DoorFolder folder = DoorOpenFolder(top, "", &why);
    ASSERT_TRUE(folder.valid());
    const struct {
        const char* name;
        long long limit;
        DoorPlainRead got;
        std::string bytes;
    } cases[] = {
        {"piano", -1, DoorPlainRead::Read, "dodici byte!"},
        {"piano", 12, DoorPlainRead::Read, "dodici byte!"},
        {"piano", 11, DoorPlainRead::TooLarge, ""},
        {"manca", -1, DoorPlainRead::Missing, ""},
        {"../piano", -1, DoorPlainRead::Missing, ""},
        {"cartella", -1, DoorPlainRead::NotPlain, ""},
        {"collegamento", -1, DoorPlainRead::NotPlain, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.limit));
        std::string bytes = "before";
        EXPECT_EQ(DoorReadPlain(folder, c.name, &bytes, c.limit), c.got);
        EXPECT_EQ(bytes, c.bytes);
    }
}

// A set of three files whose switch was cut after each of its steps: the
// journal written, then each file moved in turn, or cut within a move (the
// names exchanged, the earlier file under the temporary name). The journal
// is read whole wherever the cut came, and moving on from it what has not
// moved yet, and clearing the temporaries of those moved, leaves the new
// set whole. A file written changed or gone makes the journal damaged.
TEST(DoorSetJournal, ASwitchCutAtAnyStepCompletesToTheNewSet)
{
    const std::vector<std::string> names = {"a.dat", "b.dat", "m.spg"};
    const auto oldBytes = [](const std::string& name) { return "earlier " + name; };
    const auto newBytes = [](const std::string& name) { return "new " + name; };
    // Cut after `moved` moves; `within`: the next move cut half way.
    for (size_t moved = 0; moved <= names.size(); ++moved) {
        for (const bool within : {false, true}) {
            if (within && moved == names.size()) continue;
            SCOPED_TRACE(std::to_string(moved) + (within ? " and one half way" : ""));
            const std::string top = testsupport::FreshFolder("file_set_cut");
            const auto path = [&](const std::string& name) { return top + name; };
            DoorRefusal why;
            const DoorFolder folder = DoorOpenFolder(top, "", &why);
            ASSERT_TRUE(folder.valid());
            std::vector<DoorSetMove> moves;
            for (const std::string& name : names) {
                std::ofstream(path(name), std::ios::binary) << oldBytes(name);
                moves.push_back({DoorTemporaryName(name, 0), name, DoorSha256Hex(newBytes(name))});
            }
            for (size_t i = 0; i < names.size(); ++i) {
                const bool done = i < moved, half = within && i == moved;
                // Moved: the new file under the name, nothing under the
                // temporary; half way: the two exchanged; else the new
                // file waits under the temporary.
                std::ofstream(path(done || half ? names[i] : moves[i].temporary), std::ios::binary)
                    << newBytes(names[i]);
                if (half) std::ofstream(path(moves[i].temporary), std::ios::binary) << oldBytes(names[i]);
            }
            std::ofstream(path(DoorSetJournalName("m.spg")), std::ios::binary) << DoorSetJournalText(moves);

            const DoorSetJournalLook look = DoorLookAtSetJournal(folder, "m.spg", names);
            ASSERT_EQ(look.state, DoorSetJournalLook::Whole);
            ASSERT_EQ(look.moves.size(), names.size());
            std::vector<std::pair<std::string, std::string>> expected;
            for (size_t i = 0; i < names.size(); ++i) {
                const bool waits = i > moved || (i == moved && !within);
                EXPECT_EQ(DoorSetWhereWritten(folder, look.moves[i]),
                          waits ? DoorSetWritten::UnderTemporary : DoorSetWritten::UnderTarget);
                if (waits) expected.emplace_back("rename", names[i]);
                else if (within && i == moved) expected.emplace_back("unlink", moves[i].temporary);
            }
            std::vector<std::pair<std::string, std::string>> told;
            const DoorSetCompletion done = DoorSetComplete(
                folder, look.moves, DoorSetJournalName("m.spg"),
                [&](const char* step, const std::string& name) { told.emplace_back(step, name); });
            EXPECT_EQ(done.error, 0);
            EXPECT_FALSE(done.setAside);
            EXPECT_EQ(told, expected);
            for (const std::string& name : names) {
                std::ifstream in(path(name), std::ios::binary);
                EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), newBytes(name)) << name;
                EXPECT_FALSE(fs::exists(path(DoorTemporaryName(name, 0)))) << name;
            }

            // The same journal once a file written is gone from both names:
            // damaged, nothing to complete the set with.
            if (moved == 0 && !within) {
                fs::remove(path("a.dat"));
                std::ofstream(path(moves[0].temporary), std::ios::binary) << "other";
                EXPECT_EQ(DoorLookAtSetJournal(folder, "m.spg", names).state, DoorSetJournalLook::Damaged);
            }
        }
    }
}

// A switch the build before left (no sums of the files) whose point of
// cut cannot be told (a file moved after one still waiting): nothing is
// moved over a file nor removed; the files still under their temporary
// names are set aside beside their own, named in the answer.
TEST(DoorSetJournal, AnEarlierSwitchThatCannotBeToldIsSetAside)
{
    const std::string top = testsupport::FreshFolder("file_set_earlier");
    DoorRefusal why;
    const DoorFolder folder = DoorOpenFolder(top, "", &why);
    ASSERT_TRUE(folder.valid());
    const std::vector<std::string> names = {"a.dat", "b.dat", "m.spg"};
    std::vector<DoorSetMove> moves;
    for (const std::string& name : names) {
        moves.push_back({"." + name + ".k1.set.tmp", name, ""});
        std::ofstream(top + name, std::ios::binary) << "earlier " + name;
    }
    std::ofstream(top + "b.dat.salvataggio-interrotto", std::ios::binary) << "someone's";
    std::ofstream(top + moves[0].temporary, std::ios::binary) << "new a.dat";
    std::ofstream(top + moves[2].temporary, std::ios::binary) << "new m.spg";
    std::ofstream(top + ".m.spg.journal", std::ios::binary) << "x";
    std::vector<std::string> told;
    const DoorSetCompletion done = DoorSetComplete(folder, moves, ".m.spg.journal",
                                                   [&](const char* step, const std::string& name) {
                                                       told.push_back(std::string(step) + " " + name);
                                                   });
    EXPECT_EQ(done.error, 0);
    EXPECT_TRUE(done.setAside);
    EXPECT_EQ(done.uncertain, "a.dat");
    const std::vector<std::pair<std::string, std::string>> aside = {
        {"a.dat.salvataggio-interrotto", "a.dat"}, {"m.spg.salvataggio-interrotto", "m.spg"}};
    EXPECT_EQ(done.aside, aside);
    EXPECT_EQ(told, (std::vector<std::string>{"aside " + moves[0].temporary, "aside " + moves[2].temporary}));
    const auto read = [&](const std::string& name) {
        std::ifstream in(top + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    for (const std::string& name : names) EXPECT_EQ(read(name), "earlier " + name);
    EXPECT_EQ(read("a.dat.salvataggio-interrotto"), "new a.dat");
    EXPECT_EQ(read("b.dat.salvataggio-interrotto"), "someone's");
    EXPECT_FALSE(fs::exists(top + moves[0].temporary));

    // Without the journal there is nothing to tell the cut by.
    const DoorSetCompletion unseen = DoorSetComplete(folder, moves, ".manca.journal", {});
    EXPECT_TRUE(unseen.journalUnseen);
}

// A temporary still to be moved that is a link, or a second name of a file
// elsewhere, is never moved into the set: the journal is damaged. A set
// whose files are not all in one folder has no journal to trust.
TEST(DoorSetJournal, ATemporaryNotAPlainFileOfItsOwnIsNotMoved)
{
    const std::vector<std::string> names = {"a.dat", "m.spg"};
    for (const char* kind : {"link", "second name", "other folders"}) {
        SCOPED_TRACE(kind);
        const std::string top = testsupport::FreshFolder("file_set_link");
        DoorRefusal why;
        const DoorFolder folder = DoorOpenFolder(top, "", &why);
        ASSERT_TRUE(folder.valid());
        std::vector<DoorSetMove> moves;
        for (const std::string& name : names) {
            moves.push_back({DoorTemporaryName(name, 0), name, DoorSha256Hex("new " + name)});
            std::ofstream(top + name, std::ios::binary) << "earlier " + name;
        }
        std::ofstream(top + moves[1].temporary, std::ios::binary) << "new m.spg";
        std::ofstream(top + "elsewhere", std::ios::binary) << "new a.dat";
        if (std::string(kind) == "link") fs::create_symlink(top + "elsewhere", top + moves[0].temporary);
        else if (std::string(kind) == "second name") fs::create_hard_link(top + "elsewhere", top + moves[0].temporary);
        else std::ofstream(top + moves[0].temporary, std::ios::binary) << "new a.dat";
        std::ofstream(top + DoorSetJournalName("m.spg"), std::ios::binary) << DoorSetJournalText(moves);
        const bool oneFolder = std::string(kind) != "other folders";
        const DoorSetJournalLook look = DoorLookAtSetJournal(folder, "m.spg", names, oneFolder);
        EXPECT_EQ(look.state, DoorSetJournalLook::Damaged);
        // The same files in one folder: whole.
        if (!oneFolder) EXPECT_EQ(DoorLookAtSetJournal(folder, "m.spg", names).state, DoorSetJournalLook::Whole);
    }
}

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The names standing in the folder `top`.
std::set<std::string> NamesIn(const std::string& top)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(top)) names.insert(entry.path().filename().string());
    return names;
}

}  // namespace

// A set saved in one call: every file new under its name, nothing left
// beside them; the readers' wait comes once the journal has its name and
// before the first move, and each file is handed over as it is named.
TEST(DoorSaveSet, ASetSavedReadsWholeAndNew)
{
    const std::string top = testsupport::FreshFolder("file_set_save");
    DoorRefusal why;
    const DoorFolder folder = DoorOpenFolder(top, "", &why);
    ASSERT_TRUE(folder.valid());
    const std::vector<std::string> names = {"a.dat", "b.dat", "m.spg"};
    std::vector<std::string> bytes;
    std::vector<DoorSetFile> files;
    for (const std::string& name : names) {
        std::ofstream(top + name, std::ios::binary) << "earlier " << name;
        bytes.push_back("new " + name + std::string(name == "b.dat" ? 70000 : 0, 'x'));
    }
    for (size_t i = 0; i < names.size(); ++i) files.push_back({names[i], bytes[i]});

    std::vector<std::pair<std::string, std::string>> told;
    int waits = 0;
    std::vector<size_t> named;
    const DoorSetSave saved = DoorSaveSet(
        folder, files, [&](const char* step, const std::string& name) { told.emplace_back(step, name); },
        [&] {
            ++waits;
            // The journal named, every file still the earlier one.
            EXPECT_TRUE(fs::exists(top + DoorSetJournalName("m.spg")));
            for (const std::string& name : names) EXPECT_EQ(ReadAll(top + name), "earlier " + name);
        },
        [&](size_t i, int fd) {
            named.push_back(i);
            EXPECT_TRUE(DoorStillNamed(fd, folder, names[i]));
        });
    EXPECT_EQ(saved.step, DoorSetSave::Done);
    EXPECT_FALSE(saved.left);
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(named, (std::vector<size_t>{0, 1, 2}));
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(ReadAll(top + names[i]), bytes[i]) << names[i];
    EXPECT_EQ(NamesIn(top), std::set<std::string>(names.begin(), names.end()));
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), (std::pair<std::string, std::string>("unlink", DoorSetJournalName("m.spg"))));
    // Each file's move after the journal's.
    const auto at = [&](const std::string& step, const std::string& name) {
        return std::find(told.begin(), told.end(), std::pair(step, name)) - told.begin();
    };
    for (const std::string& name : names) EXPECT_LT(at("rename", DoorSetJournalName("m.spg")), at("rename", name));
}

// A failure at the journal's write (its temporary refused, its bytes
// refused by the disk) leaves the earlier set whole and nothing beside it.
TEST(DoorSaveSet, AFailureAtTheJournalLeavesTheEarlierSet)
{
    const std::vector<std::string> names = {"a.dat", "m.spg"};
    for (const DoorSetSave::Step failing : {DoorSetSave::Create, DoorSetSave::Write}) {
        SCOPED_TRACE(int(failing));
        const std::string top = testsupport::FreshFolder("file_set_save_fail");
        DoorRefusal why;
        const DoorFolder folder = DoorOpenFolder(top, "", &why);
        ASSERT_TRUE(folder.valid());
        std::vector<DoorSetFile> files;
        for (const std::string& name : names) {
            std::ofstream(top + name, std::ios::binary) << "earlier " << name;
            files.push_back({name, "new"});
        }
        std::set<std::string> before = NamesIn(top);
        // Create: a folder under the journal's name; Write: the journal's
        // bytes past the largest file this process may write.
        if (failing == DoorSetSave::Create) fs::create_directory(top + DoorSetJournalName("m.spg"));
        rlimit was {};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
        const auto sigxfsz = std::signal(SIGXFSZ, SIG_IGN);
        if (failing == DoorSetSave::Write) {
            rlimit small = was;
            small.rlim_cur = 64;
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        }
        bool moved = false;
        const DoorSetSave saved = DoorSaveSet(folder, files, {}, [&] { moved = true; });
        setrlimit(RLIMIT_FSIZE, &was);
        std::signal(SIGXFSZ, sigxfsz);

        EXPECT_EQ(saved.step, failing);
        EXPECT_TRUE(saved.onJournal);
        EXPECT_FALSE(saved.left);
        EXPECT_FALSE(moved);
        if (failing == DoorSetSave::Write) EXPECT_EQ(saved.why.error, EFBIG);
        for (const std::string& name : names) EXPECT_EQ(ReadAll(top + name), "earlier " + name) << name;
        if (failing == DoorSetSave::Create) before.insert(DoorSetJournalName("m.spg"));
        EXPECT_EQ(NamesIn(top), before);
    }
}

// A completion in one call, the set's turn held: a journal left with the
// files half moved (one moved, one exchanged half way, one waiting) ends
// with the set whole and new and nothing beside it; a damaged journal, or
// none, moves nothing; a move refused is told with its name. The readers'
// wait comes only before the moves of a whole journal.
TEST(DoorFinishSet, AJournalLeftCompletesTheSetOrLeavesItAsItWas)
{
    const std::vector<std::string> names = {"a.dat", "b.dat", "m.spg"};
    const std::string journal = DoorSetJournalName("m.spg");
    enum Left { HalfMoved, Damaged, NoJournal, FolderUnderAName };
    const struct {
        const char* what;
        Left left;
        DoorSetFinish::State state;
    } cases[] = {
        {"half moved", HalfMoved, DoorSetFinish::Completed},
        {"a journal changed by a byte", Damaged, DoorSetFinish::Damaged},
        {"no journal", NoJournal, DoorSetFinish::Nothing},
        {"a folder under a name still to be moved", FolderUnderAName, DoorSetFinish::Failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string top = testsupport::FreshFolder("file_set_finish");
        DoorRefusal why;
        const DoorFolder folder = DoorOpenFolder(top, "", &why);
        ASSERT_TRUE(folder.valid());
        std::vector<DoorSetMove> moves;
        for (const std::string& name : names)
            moves.push_back({DoorTemporaryName(name, 0), name, DoorSha256Hex("new " + name)});
        // a.dat moved; b.dat exchanged (the earlier file under the
        // temporary); m.spg waiting under its temporary.
        std::ofstream(top + "a.dat", std::ios::binary) << "new a.dat";
        std::ofstream(top + "b.dat", std::ios::binary) << "new b.dat";
        std::ofstream(top + moves[1].temporary, std::ios::binary) << "earlier b.dat";
        std::ofstream(top + moves[2].temporary, std::ios::binary) << "new m.spg";
        if (c.left == FolderUnderAName) fs::create_directory(top + "m.spg");
        else std::ofstream(top + "m.spg", std::ios::binary) << "earlier m.spg";
        std::string text = DoorSetJournalText(moves);
        if (c.left == Damaged) text[text.find("a.dat")] = 'x';
        if (c.left != NoJournal) std::ofstream(top + journal, std::ios::binary) << text;
        // What killed writes left beside a file and beside the journal.
        std::ofstream(top + DoorTemporaryName("a.dat", 3), std::ios::binary) << "killed";
        std::ofstream(top + DoorTemporaryName(journal, 1), std::ios::binary) << "killed";
        const std::set<std::string> before = NamesIn(top);
        std::map<std::string, std::string> bytesBefore;
        for (const std::string& name : before)
            if (fs::is_regular_file(top + name)) bytesBefore[name] = ReadAll(top + name);

        std::vector<std::pair<std::string, std::string>> told;
        int waits = 0;
        const DoorSetFinish finish = DoorFinishSet(
            folder, names, [&](const char* step, const std::string& name) { told.emplace_back(step, name); },
            [&] {
                ++waits;
                EXPECT_TRUE(told.empty());
            });
        EXPECT_EQ(finish.state, c.state);
        EXPECT_EQ(waits, c.left == HalfMoved || c.left == FolderUnderAName ? 1 : 0);
        switch (c.left) {
        case HalfMoved:
            EXPECT_EQ(finish.error, 0);
            EXPECT_EQ(finish.last, "m.spg");
            for (const std::string& name : names) EXPECT_EQ(ReadAll(top + name), "new " + name) << name;
            EXPECT_EQ(NamesIn(top), std::set<std::string>(names.begin(), names.end()));
            EXPECT_EQ(told, (std::vector<std::pair<std::string, std::string>>{
                                {"unlink", moves[1].temporary}, {"rename", "m.spg"}, {"unlink", journal}}));
            break;
        case NoJournal:
            // Nothing moved: without a journal every temporary file is
            // what a killed write left, and goes; the files stay as they were.
            EXPECT_EQ(NamesIn(top), std::set<std::string>(names.begin(), names.end()));
            for (const std::string& name : names) EXPECT_EQ(ReadAll(top + name), bytesBefore[name]) << name;
            EXPECT_TRUE(told.empty());
            break;
        case Damaged:
            // Every file as it was, the journal and the leftovers kept.
            EXPECT_EQ(NamesIn(top), before);
            for (const auto& [name, bytes] : bytesBefore) EXPECT_EQ(ReadAll(top + name), bytes) << name;
            EXPECT_TRUE(told.empty());
            break;
        case FolderUnderAName: {
            // Stopped at the refused move: the earlier b.dat already gone,
            // the rest (journal, waiting file, leftovers) kept for the next
            // completion.
            EXPECT_EQ(finish.error, EISDIR);
            EXPECT_EQ(finish.on, "m.spg");
            EXPECT_FALSE(finish.onJournal);
            std::set<std::string> after = before;
            after.erase(moves[1].temporary);
            bytesBefore.erase(moves[1].temporary);
            EXPECT_EQ(NamesIn(top), after);
            for (const auto& [name, bytes] : bytesBefore) EXPECT_EQ(ReadAll(top + name), bytes) << name;
            break;
        }
        }
    }
}

}  // namespace file_set_tests
