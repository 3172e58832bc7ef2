// The agenda's pages in `gg`: day numbers and keys, the write of a page, its
// change and its emptying (the record goes), the searches, and a missing
// archive created at opening.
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
    void Store(int day, const char* plain, const char* user = "amministratore")
    {
        ASSERT_EQ(WriteAgendaPage(HandleGg, day, QString::fromLatin1(user), Page(plain)), VmxStat::Ok);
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
    for (const Step& s : steps) {
        ASSERT_EQ(WriteAgendaPage(HandleGg, 42809, user, Page(s.plain)), VmxStat::Ok) << s.plain;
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
        EXPECT_EQ(WriteAgendaPage(HandleGg, day, user, Page("Fuori")), VmxStat::BadArgument);
        EXPECT_EQ(WriteAgendaPage(HandleGg, day, user, Page("")), VmxStat::BadArgument);
    }
    EXPECT_EQ(Rows<AgendaPageRecord>("gg").size(), 1u);
    Store(kFirstAgendaDay, "Primo");
    Store(kLastAgendaDay, "Ultimo");
    const auto rows = Rows<AgendaPageRecord>("gg");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows.at(AgendaPageKey(leapDay, user)).PlainText, "Bisestile");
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
    ASSERT_EQ(WriteAgendaPage(gg, 42809, QStringLiteral("amministratore"), Page("Prima pagina")), VmxStat::Ok);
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
