// The journal of a set's switch: its sum is SHA-256 (the standard's test
// vectors), its text reads back as the moves written, and any journal
// changed, cut, of another set or naming a temporary not of its file is
// not trusted; a journal of the build before is still read.
#include "isam/file_door.h"
#include "isam/file_set.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace file_set_tests {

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

}  // namespace file_set_tests
