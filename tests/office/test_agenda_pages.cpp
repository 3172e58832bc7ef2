// The agenda's pages in `gg`: day numbers and keys, the save of a page, its
// change and its emptying (the record goes), the page changed on another
// workstation meanwhile, the searches, and a missing archive created at
// opening.
#include "agenda_notes_fixture.h"

#include "office/AgendaPages.h"

class AgendaPagesTest : public AgendaNotesFixture {
protected:
    void SetUp() override
    {
        AgendaNotesFixture::SetUp();
        Open(HandleGg, "gg");
    }
    static AgendaPageRecord Page(const char* plain)
    {
        AgendaPageRecord p;
        p.PlainText = plain;
        p.RichText = std::string("{\\rtf1 ") + plain + "}";
        return p;
    }
    // A page as another workstation (or the set-up) stores it, whole.
    static VmxStatus StorePage(VmxHandle gg, int day, const char* plain, const char* user = "amministratore")
    {
        return VmxPut(gg, AgendaPageKey(day, QString::fromLatin1(user)), Page(plain), VmxMode::Store);
    }
    void Store(int day, const char* plain, const char* user = "amministratore")
    {
        ASSERT_EQ(StorePage(HandleGg, day, plain, user), VmxStat::Ok);
    }
    // The window's save of the page it loaded as `loaded`.
    static LoadedRewrite Save(VmxHandle gg, int day, std::optional<AgendaPageRecord>& loaded, const char* plain,
                              const ChangedElsewhereQuestion& ask = AskOverwriteChangedElsewhere)
    {
        LoadedRecordNotice notice;
        return Save(gg, day, loaded, plain, notice, ask);
    }
    static LoadedRewrite Save(VmxHandle gg, int day, std::optional<AgendaPageRecord>& loaded, const char* plain,
                              LoadedRecordNotice& notice,
                              const ChangedElsewhereQuestion& ask = AskOverwriteChangedElsewhere)
    {
        AgendaPageRecord page;
        if (*plain) page = Page(plain);
        return SaveAgendaPage(gg, day, QStringLiteral("amministratore"), loaded, page, ask, notice);
    }
};

TEST_F(AgendaPagesTest, DayNumbersAndKeys)
{
    struct Case {
        QDate date;
        int day;
        const char* key;
    } cases[] = {
        {QDate(1995, 1, 1), 34700, "00034700amministratore"},
        {QDate(2050, 12, 31), 55153, "00055153amministratore"},
        {QDate(2017, 3, 15), 42809, "00042809amministratore"},
        {QDate(1899, 12, 30), 0, "00000000amministratore"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AgendaDayNumber(c.date), c.day) << c.key;
        EXPECT_EQ(AgendaDateOfDay(c.day), c.date) << c.key;
        EXPECT_EQ(AgendaPageKey(c.day, QStringLiteral("amministratore")), c.key);
    }
    EXPECT_EQ(AgendaPageKey(42809, QStringLiteral("amministratore")).size(), 22u);
    EXPECT_TRUE(IsAgendaDay(34700));
    EXPECT_TRUE(IsAgendaDay(55153));
    EXPECT_FALSE(IsAgendaDay(34699));
    EXPECT_FALSE(IsAgendaDay(55154));
}

TEST_F(AgendaPagesTest, WriteChangeAndEmptying)
{
    const QString user = QStringLiteral("amministratore");
    // Written, changed, blanks only, emptied: what the archive holds after each.
    struct Step {
        const char* plain;
        bool stored;
    } steps[] = {
        {"Telefonare a Rossi", true},
        {"Telefonare a Rossi e Bianchi", true},
        {"  \r\n", true},  // blanks and line breaks are a page
        {"", false},       // emptied: deleted, the old text does not come back
        {"", false},       // emptying a page that is not there is no failure
        {"Di nuovo", true},
    };
    std::optional<AgendaPageRecord> loaded;
    for (const Step& s : steps) {
        ASSERT_EQ(Save(HandleGg, 42809, loaded, s.plain), LoadedRewrite::Written) << s.plain;
        EXPECT_EQ(loaded.has_value(), s.stored) << s.plain;
        const auto rows = Rows<AgendaPageRecord>("gg");
        if (s.stored) {
            ASSERT_EQ(rows.size(), 1u) << s.plain;
            EXPECT_EQ(rows.begin()->first, "00042809amministratore");
            EXPECT_EQ(rows.begin()->second.PlainText, s.plain);
            const AgendaPageRead read = ReadAgendaPage(HandleGg, 42809, user);
            ASSERT_TRUE(read.page.has_value());
            EXPECT_EQ(read.page->RichText, Page(s.plain).RichText);
        } else {
            EXPECT_TRUE(rows.empty()) << "an emptied page leaves no record";
            EXPECT_FALSE(ReadAgendaPage(HandleGg, 42809, user).page.has_value());
        }
    }
    EXPECT_EQ(AgendaPlainTextForStorage(QStringLiteral("a\nb")), "a\r\nb");
}

// A page is stored only under a day the agenda offers: any other day number
// (before 1995, after 2050, negative) is refused and nothing is written or
// deleted; the first and last days, and 29 February 2024, are pages.
TEST_F(AgendaPagesTest, APageIsStoredOnlyUnderADayTheAgendaOffers)
{
    const QString user = QStringLiteral("amministratore");
    const int leapDay = AgendaDayNumber(QDate(2024, 2, 29));
    Store(leapDay, "Bisestile");
    for (const int day : {kFirstAgendaDay - 1, kLastAgendaDay + 1, 0, -42809, 99999999}) {
        SCOPED_TRACE(day);
        for (const bool wasLoaded : {false, true}) {
            for (const char* plain : {"Fuori", ""}) {
                std::optional<AgendaPageRecord> loaded;
                if (wasLoaded) loaded = Page("Prima");
                LoadedRecordNotice notice;
                EXPECT_EQ(Save(HandleGg, day, loaded, plain, notice), LoadedRewrite::Failed);
                EXPECT_EQ(ArchiveStatus, VmxStat::BadArgument);
                EXPECT_TRUE(notice.empty());
            }
        }
    }
    EXPECT_EQ(Rows<AgendaPageRecord>("gg").size(), 1u);
    Store(kFirstAgendaDay, "Primo");
    Store(kLastAgendaDay, "Ultimo");
    const auto rows = Rows<AgendaPageRecord>("gg");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows.at(AgendaPageKey(leapDay, user)).PlainText, "Bisestile");
}

// The same day's page open on two workstations: the other (a process of its
// own) stores its text first. A first save here never goes over the page
// the other stored meanwhile (the operator told, the other's page handed
// back to be shown); a change here of the page as loaded asks before going
// over the other's ("NO" keeps it); emptying the page deletes it only while
// it is still the one loaded, else asks, and "NO" keeps the other's text.
TEST_F(AgendaPagesTest, APageChangedOnAnotherWorkstationIsNeverOverwrittenOrDeletedWithoutAWord)
{
    const int day = 42809;
    const auto otherStores = [day](const char* plain) {
        auto other = testsupport::Workstation::Fork([day, plain] {
            VmxHandle h = 0;
            if (OpenAgendaArchive(h).status != VmxStat::Ok) return 2;
            const VmxStatus status = StorePage(h, day, plain);
            VmxClose(h);
            return status == VmxStat::Ok ? 0 : 3;
        });
        return testsupport::ExitCode(other.Wait());
    };
    const auto stored = [this, day] {
        const AgendaPageRead read = ReadAgendaPage(HandleGg, day, QStringLiteral("amministratore"));
        return read.page ? read.page->PlainText : std::string("(nessuna)");
    };
    const QString named = QStringLiteral("la pagina dell'agenda del 15/03/2017");
    EXPECT_EQ(AgendaPageNamed(day), named);

    // A first save while the other stored the page.
    std::optional<AgendaPageRecord> loaded = ReadAgendaPage(HandleGg, day, QStringLiteral("amministratore")).page;
    ASSERT_FALSE(loaded.has_value());
    ASSERT_EQ(otherStores("Altra"), 0);
    LoadedRecordNotice notice;
    EXPECT_EQ(Save(HandleGg, day, loaded, "Mia", notice), LoadedRewrite::AddedMeanwhile);
    EXPECT_EQ(stored(), "Altra");
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(*loaded, Page("Altra"));
    EXPECT_EQ(notice.message, LoadedRecordAddedMessage(named));
    EXPECT_EQ(messages->Count(), 0) << "nothing shown by the save itself";

    // The page loaded here, changed there, then changed or emptied here:
    // asked once, naming the page; "NO" keeps the other's and hands it back.
    for (const char* mine : {"Mia", ""}) {
        for (const bool overwrite : {false, true}) {
            SCOPED_TRACE(std::string(*mine ? "change " : "emptying ") + (overwrite ? "overwrite" : "keep"));
            ASSERT_EQ(otherStores("Altra"), 0);
            std::optional<AgendaPageRecord> window = ReadAgendaPage(HandleGg, day, QStringLiteral("amministratore")).page;
            ASSERT_EQ(otherStores("Altra bis"), 0);
            std::vector<ChangedElsewhere> asked;
            notice = LoadedRecordNotice{};
            const LoadedRewrite outcome = Save(HandleGg, day, window, mine, notice, [&](const ChangedElsewhere& c) {
                asked.push_back(c);
                return overwrite;
            });
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].record, named);
            EXPECT_EQ(asked[0].fields, QStringList{"Testo"});
            EXPECT_TRUE(notice.empty());
            EXPECT_EQ(outcome, overwrite ? LoadedRewrite::Written : LoadedRewrite::Kept);
            const std::string expected = overwrite ? (*mine ? mine : "(nessuna)") : "Altra bis";
            EXPECT_EQ(stored(), expected);
            if (overwrite && !*mine) {
                EXPECT_FALSE(window.has_value());
            } else {
                ASSERT_TRUE(window.has_value());
                EXPECT_EQ(window->PlainText, expected);
            }
            if (!overwrite) {
                // Keys typed after the other's page was shown go over it without a question.
                EXPECT_EQ(Save(HandleGg, day, window, "Altra bis e mia"), LoadedRewrite::Written);
                EXPECT_EQ(stored(), "Altra bis e mia");
            }
        }
    }

    // Emptied here where nothing was loaded, while the other stored a page:
    // the other's page stays, the operator told.
    std::optional<AgendaPageRecord> none;
    ASSERT_EQ(otherStores("Altra ancora"), 0);
    notice = LoadedRecordNotice{};
    EXPECT_EQ(Save(HandleGg, day, none, "", notice), LoadedRewrite::AddedMeanwhile);
    EXPECT_EQ(stored(), "Altra ancora");
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ(none->PlainText, "Altra ancora");
    EXPECT_EQ(notice.message, LoadedRecordAddedMessage(named));

    // Emptied here while the other emptied it too: nothing to delete, no word.
    std::optional<AgendaPageRecord> window = ReadAgendaPage(HandleGg, day, QStringLiteral("amministratore")).page;
    ASSERT_EQ(VmxDelete(HandleGg, AgendaPageKey(day, QStringLiteral("amministratore"))), VmxStat::Ok);
    notice = LoadedRecordNotice{};
    EXPECT_EQ(Save(HandleGg, day, window, "", notice), LoadedRewrite::Written);
    EXPECT_TRUE(notice.empty());
    EXPECT_FALSE(window.has_value());
    EXPECT_EQ(messages->Count(), 0);
}

TEST_F(AgendaPagesTest, SearchesForwardAndBackward)
{
    Store(42800, "Riunione con il commercialista");
    Store(42809, "Pagare la RIUNIONE");
    Store(42815, "Niente");
    Store(42820, "riunione di nuovo");
    Store(42825, "riunione di un altro", "mario");
    // A page under a day the agenda does not offer, come into the archive
    // some other way (the agenda itself never writes one).
    ASSERT_EQ(VmxPut(HandleGg, AgendaPageKey(60000, QStringLiteral("amministratore")),
                     Page("riunione fuori dal calendario"), VmxMode::Store),
              VmxStat::Ok);
    const QString user = QStringLiteral("amministratore");
    struct Case {
        int from;
        const char* text;
        bool forward;
        int found;  // 0: none
    } cases[] = {
        {42809, "riunione", true, 42820},   // not the day's own page
        {42820, "riunione", true, 0},       // the other user's page and a day out of range are passed over
        {42809, "Riunione", false, 42800},
        {42800, "RIUNIONE", true, 42809},   // capitals find small letters and the other way round
        {42700, "commercialista", true, 42800},
        {42801, "commercialista", true, 0},
        {42830, "niente", false, 42815},
        {42809, "", true, 0},
    };
    for (const Case& c : cases) {
        const AgendaSearchHit hit = SearchAgendaPages(HandleGg, c.from, user, QString::fromLatin1(c.text), c.forward);
        if (c.found) {
            ASSERT_TRUE(hit.day.has_value()) << c.from << " " << c.text;
            EXPECT_EQ(*hit.day, c.found) << c.from << " " << c.text;
            EXPECT_EQ(AgendaPageKey(*hit.day, user), AgendaPageKey(c.found, user));
        } else {
            EXPECT_FALSE(hit.day.has_value()) << c.from << " " << c.text;
        }
    }
}

TEST_F(AgendaPagesTest, MissingArchiveIsCreatedAtOpening)
{
    VmxClose(HandleGg);
    HandleGg = 0;
    RemoveArchive("gg");
    VmxHandle gg = 0;
    const AgendaOpening opening = OpenAgendaArchive(gg);
    ASSERT_EQ(opening.status, VmxStat::Ok);
    EXPECT_TRUE(opening.created);
    std::optional<AgendaPageRecord> loaded;
    ASSERT_EQ(Save(gg, 42809, loaded, "Prima pagina"), LoadedRewrite::Written);
    VmxClose(gg);
    const auto rows = Rows<AgendaPageRecord>("gg");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.begin()->first, "00042809amministratore");

    VmxHandle again = 0;
    const AgendaOpening second = OpenAgendaArchive(again);
    EXPECT_EQ(second.status, VmxStat::Ok);
    EXPECT_FALSE(second.created);
    VmxClose(again);
}
