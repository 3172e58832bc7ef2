// The notes' pages in `nn`: the keys of the notebook and of the cards, what
// each pane of the notebook shows and writes at every page, the write and
// read of a page, and the tab settings of `parnot`.
#include "agenda_notes_fixture.h"

#include "archive/NotesSettingsRecord.h"
#include "office/NotesPages.h"

TEST(NotesKeys, NotebookAndCards)
{
    EXPECT_EQ(NotebookPageKey(0, 1), "1001");
    EXPECT_EQ(NotebookPageKey(0, 10), "1010");
    EXPECT_EQ(NotebookPageKey(2, 1), "1201");
    EXPECT_EQ(NotebookPageKey(4, 10), "1410");
    EXPECT_EQ(CardPageKey(0), "2000");
    EXPECT_EQ(CardPageKey(3), "2300");
    EXPECT_EQ(CardPageKey(7), "2700");
}

TEST(NotesKeys, SpreadOfEveryPage)
{
    using K = std::optional<std::string>;
    struct Case {
        int tab, page;
        K evenShows, evenWrites, oddShows, oddWrites;
    } cases[] = {
        {0, 0, {}, {}, {}, {}},                          // first tab's cover: nothing
        {2, 0, "1110", {}, {}, {}},                      // previous tab's last page, for reading only
        {2, 1, {}, {}, "1201", "1201"},                  // the even pane has no page
        {0, 2, "1002", "1002", "1003", "1003"},
        {0, 3, "1002", "1002", "1003", "1003"},
        {1, 8, "1108", "1108", "1109", "1109"},
        {1, 9, "1108", "1108", "1109", "1109"},
        {3, 10, "1310", "1310", {}, {}},                 // the odd pane has no page
    };
    for (const Case& c : cases) {
        const NotebookSpread s = NotebookSpreadAt(c.tab, c.page);
        EXPECT_EQ(s.evenShows, c.evenShows) << c.tab << "/" << c.page;
        EXPECT_EQ(s.evenWrites, c.evenWrites) << c.tab << "/" << c.page;
        EXPECT_EQ(s.oddShows, c.oddShows) << c.tab << "/" << c.page;
        EXPECT_EQ(s.oddWrites, c.oddWrites) << c.tab << "/" << c.page;
    }
}

// A page as another workstation (or the set-up) stores it, whole.
static VmxStatus WriteNotePage(VmxHandle nn, const std::string& key, const std::string& rtf)
{
    NotePageRecord record;
    record.PageRichText = rtf;
    return VmxPut(nn, key, record, VmxMode::Store);
}

class NotesPagesTest : public AgendaNotesFixture {};

TEST_F(NotesPagesTest, WriteAndReadPages)
{
    VmxHandle nn = 0;
    ASSERT_EQ(OpenNotesArchive(nn), VmxStat::Ok);
    EXPECT_FALSE(ReadNotePage(nn, "1001").has_value());
    ASSERT_EQ(WriteNotePage(nn, "1001", "{\\rtf1 uno}"), VmxStat::Ok);
    ASSERT_EQ(WriteNotePage(nn, "2300", "{\\rtf1 scheda}"), VmxStat::Ok);
    ASSERT_EQ(WriteNotePage(nn, "1001", "{\\rtf1 uno bis}"), VmxStat::Ok);
    EXPECT_EQ(ReadNotePage(nn, "1001"), std::optional<std::string>("{\\rtf1 uno bis}"));
    VmxClose(nn);
    const auto rows = Rows<NotePageRecord>("nn");
    ASSERT_EQ(rows.size(), 2u);
    const NotePageRecord& card = rows.at("2300");
    EXPECT_EQ(card.PageRichText, "{\\rtf1 scheda}");
    EXPECT_TRUE(card.Reserved2.empty() && card.Reserved3.empty() && card.Reserved4.empty() && card.Reserved5.empty());
    EXPECT_EQ(card.Reserved6, 0);
}

// A page open on two workstations: the other (a process of its own) writes
// its text first. The save here of the page as this pane loaded it asks
// before going over it ("NO" keeps the other's, handed back to be shown);
// a page the pane found missing is inserted, and one stored meanwhile by the
// other is never overwritten (the operator told).
TEST_F(NotesPagesTest, APageWrittenOnAnotherWorkstationIsNeverOverwrittenWithoutAWord)
{
    VmxHandle nn = 0;
    ASSERT_EQ(OpenNotesArchive(nn), VmxStat::Ok);
    const auto otherWrites = [](const std::string& key, const std::string& rtf) {
        auto other = testsupport::Workstation::Fork([key, rtf] {
            VmxHandle h = 0;
            if (OpenNotesArchive(h) != VmxStat::Ok) return 2;
            return WriteNotePage(h, key, rtf) == VmxStat::Ok ? 0 : 3;
        });
        return testsupport::ExitCode(other.Wait());
    };

    // A first save while the other stored the page.
    std::optional<NotePageRecord> loaded = ReadNotePageRecord(nn, "1001");
    ASSERT_FALSE(loaded.has_value());
    ASSERT_EQ(otherWrites("1001", "{\\rtf1 altra}"), 0);
    LoadedRecordNotice notice;
    EXPECT_EQ(SaveNotePage(nn, "1001", loaded, "{\\rtf1 mia}", AskOverwriteChangedElsewhere, notice),
              LoadedRewrite::AddedMeanwhile);
    EXPECT_EQ(ReadNotePage(nn, "1001"), std::optional<std::string>("{\\rtf1 altra}"));
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->PageRichText, "{\\rtf1 altra}");
    EXPECT_EQ(notice.message, LoadedRecordAddedMessage(QStringLiteral("la pagina 1 della scheda 1 del Notes")));

    // The page loaded, then written there: asked, "NO" keeps the other's.
    ASSERT_EQ(otherWrites("1001", "{\\rtf1 altra bis}"), 0);
    for (const bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite ? "overwrite" : "keep");
        std::optional<NotePageRecord> pane = NotePageRecord{};
        pane->PageRichText = "{\\rtf1 altra}";
        std::vector<ChangedElsewhere> asked;
        notice = LoadedRecordNotice{};
        const LoadedRewrite outcome = SaveNotePage(nn, "1001", pane, "{\\rtf1 mia}",
                                                   [&](const ChangedElsewhere& changed) {
                                                       asked.push_back(changed);
                                                       return overwrite;
                                                   },
                                                   notice);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].record, "la pagina 1 della scheda 1 del Notes");
        EXPECT_EQ(asked[0].fields, QStringList{"Testo"});
        EXPECT_TRUE(notice.empty());
        const std::string expected = overwrite ? "{\\rtf1 mia}" : "{\\rtf1 altra bis}";
        EXPECT_EQ(outcome, overwrite ? LoadedRewrite::Written : LoadedRewrite::Kept);
        EXPECT_EQ(ReadNotePage(nn, "1001"), std::optional<std::string>(expected));
        ASSERT_TRUE(pane.has_value());
        EXPECT_EQ(pane->PageRichText, expected);
        if (!overwrite) {
            // Keys typed after the other's page was shown go over it without a question.
            EXPECT_EQ(SaveNotePage(nn, "1001", pane, "{\\rtf1 altra bis e mia}", AskOverwriteChangedElsewhere, notice),
                      LoadedRewrite::Written);
            ASSERT_EQ(otherWrites("1001", "{\\rtf1 altra bis}"), 0);
        }
    }
    VmxClose(nn);
    EXPECT_EQ(messages->Count(), 0);
}

TEST_F(NotesPagesTest, MissingNotesArchiveIsNotCreated)
{
    RemoveArchive("nn");
    VmxHandle nn = 0;
    EXPECT_EQ(OpenNotesArchive(nn), VmxStat::FileMissing);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Name("nn")) + ".ISD"));
}

TEST_F(NotesPagesTest, SettingsAreReadAndAMissingArchiveIsReportedOnce)
{
    NotesSettingsRecord stored;
    stored.NotebookTabCaption[1] = "Clienti";
    stored.CardTabCaption[8] = "Ultima";
    stored.CardTabColour[8] = 0xFFFFFF;
    Put("parnot", "1", stored);
    const NotesSettingsRecord read = ReadNotesSettings();
    EXPECT_EQ(read.NotebookTabCaption[1], "Clienti");
    EXPECT_EQ(read.CardTabCaption[8], "Ultima");
    EXPECT_EQ(read.CardTabColour[8], 0xFFFFFF);
    EXPECT_EQ(archiveBeeps, 0);
    EXPECT_EQ(HandleParnot, 0);

    RemoveArchive("parnot");
    messages->Clear();
    const NotesSettingsRecord empty = ReadNotesSettings();
    EXPECT_TRUE(empty.NotebookTabCaption[1].empty());
    EXPECT_EQ(archiveBeeps, 1) << "the open is reported; nothing is read or closed";
}
