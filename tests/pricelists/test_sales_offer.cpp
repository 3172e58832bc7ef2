// The sales offer: the articles listed for it, the discount texts, the
// registration (every article cleared, the listed ones set, the offer
// record rewritten with its spare members kept), refused discounts, and a
// registration killed half-way.
#include "pricelists_fixture.h"
#include "pricelists_worker.h"

#include "archive_snapshot.h"
#include "refused_dates.h"

#include "archive/Archives.h"
#include "common/Dates.h"
#include "pricelists/SalesOffer.h"

#include <chrono>
#include <tuple>
#include <sys/wait.h>

class SalesOfferTest : public PriceListSalesTest {
protected:
    void SetUp() override
    {
        PriceListSalesTest::SetUp();
        Add("B1", "VITE", "FERRAMENTA", "ROSSO", "X", 5);
        Add("A2", "ZAPPA", "GIARDINO", "rosso", "Y", 0);
        Add("C3", "MARTELLO", "ferramenta", "VERDE", "", 12.5);
        Add("D4", "CHIODO", "FERRAMENTA2", "", "", 0);
    }
    static void Add(const char* code, const char* description, const char* category, const char* free1,
                    const char* free2, double discount)
    {
        ArticleRecord a = MakeArticle(code, description, category);
        a.FreeField1 = free1;
        a.FreeField2 = free2;
        a.OfferDiscount = discount;
        a.StockQuantity = 3;
        a.ListPrices[1] = 10;
        PutArticle(a);
    }
    static QStringList Codes(const std::vector<OfferArticleRow>& rows)
    {
        QStringList codes;
        for (const OfferArticleRow& r : rows) codes << r.code;
        return codes;
    }
    static SalesOfferRecord Offer() { return Rows<SalesOfferRecord>("fx")["1"]; }
    static std::map<std::string, double> Discounts()
    {
        std::map<std::string, double> d;
        for (const auto& [code, a] : Articles()) d[code] = a.OfferDiscount;
        return d;
    }
};

TEST_F(SalesOfferTest, TheArticlesListed)
{
    struct Case {
        BelowMinimumFilters filters;
        OfferArticleOrder order;
        QStringList codes;
    };
    const Case cases[] = {
        {{}, OfferArticleOrder::ByCode, {"A2", "B1", "C3", "D4"}},
        {{}, OfferArticleOrder::ByDescription, {"D4", "C3", "B1", "A2"}},
        {{"ferramenta", "", ""}, OfferArticleOrder::ByCode, {"B1", "C3"}},  // whole value, any case
        {{"", "ROSSO", ""}, OfferArticleOrder::ByCode, {"A2", "B1"}},
        {{"FERRAMENTA", "", "x"}, OfferArticleOrder::ByCode, {"B1"}},
        {{"NESSUNA", "", ""}, OfferArticleOrder::ByCode, {}},
    };
    for (const Case& c : cases) {
        const auto rows = LoadOfferArticles(c.filters, c.order, false);
        EXPECT_EQ(Codes(rows), c.codes) << c.filters.category.toStdString() << "/" << c.filters.freeField1.toStdString();
        for (const OfferArticleRow& r : rows) EXPECT_TRUE(r.discount.isEmpty());
    }
    const auto stored = LoadOfferArticles({}, OfferArticleOrder::ByCode, true);
    EXPECT_EQ(stored, (std::vector<OfferArticleRow>{
                          {"", "A2", "ZAPPA"}, {"5", "B1", "VITE"}, {"12.5", "C3", "MARTELLO"}, {"", "D4", "CHIODO"}}));
}

TEST_F(SalesOfferTest, DiscountTexts)
{
    struct Case {
        const char* cell;
        double value;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"", 0}, {"15", 15}, {"7", 7}, {"12.5", 12.5}, {"12,5", 12}, {"1a2", 1}, {"abc", 0}, {".5", 0.5}})
        EXPECT_EQ(OfferDiscountValue(c.cell), c.value) << c.cell;
    EXPECT_EQ(OfferDiscountText(0), "");
    EXPECT_EQ(OfferDiscountText(15), "15");
    EXPECT_EQ(OfferDiscountText(12.5), "12.5");
}

TEST_F(SalesOfferTest, RegistrationClearsEveryArticleAndSetsTheListedOnes)
{
    SalesOfferRecord spare;
    spare.OfferSpareNumber = 4.5;
    spare.OfferSpareText1 = "uno";
    spare.OfferSpareText2 = "due";
    Put("fx", "1", spare);
    const auto before = Articles();

    // Only the articles of one category listed: B1 with 15, C3 left empty.
    SalesOfferInput input;
    input.startDate = "01/03/2024";
    input.endDate = "31/03/2024";
    input.rule = 2;
    input.defaultDiscount = "15";
    input.rows = {{"15", "B1", "VITE"}, {"", "C3", "MARTELLO"}, {"20", "ZZ", "SPARITO"}};
    const SalesOfferResult r = RegisterSalesOffer(input);
    EXPECT_TRUE(r.written);
    EXPECT_EQ(Discounts(), (std::map<std::string, double>{{"A2", 0}, {"B1", 15}, {"C3", 0}, {"D4", 0}}));
    for (const auto& [code, a] : Articles()) {
        ArticleRecord expected = before.at(code);
        expected.OfferDiscount = a.OfferDiscount;
        EXPECT_EQ(a, expected) << code;  // nothing else of the article changed
    }
    const SalesOfferRecord offer = Offer();
    EXPECT_EQ(offer.OfferStartDate, "20240301");
    EXPECT_EQ(offer.OfferEndDate, "20240331");
    EXPECT_EQ(offer.OfferRule, 2);
    EXPECT_EQ(offer.OfferDefaultDiscount, 15);
    EXPECT_EQ(offer.OfferRegistered, 1.0);
    EXPECT_EQ(offer.OfferSpareNumber, 4.5);
    EXPECT_EQ(offer.OfferSpareText1, "uno");
    EXPECT_EQ(offer.OfferSpareText2, "due");
    // The shared buffer of the document windows holds the new offer.
    EXPECT_EQ(ReadBufferFx, offer);

    // A start after the end is registered as typed; a code listed twice
    // takes its later discount; an empty "Sconto:" is 0.
    input = {"31/03/2024", "01/03/2024", 3, "", {{"10", "A2", ""}, {"30", "A2", ""}}};
    EXPECT_TRUE(RegisterSalesOffer(input).written);
    EXPECT_EQ(Discounts(), (std::map<std::string, double>{{"A2", 30}, {"B1", 0}, {"C3", 0}, {"D4", 0}}));
    EXPECT_EQ(Offer().OfferStartDate, "20240331");
    EXPECT_EQ(Offer().OfferDefaultDiscount, 0);
    EXPECT_EQ(Offer().OfferRule, 3);
    EXPECT_EQ(archiveBeeps, 0);
}

TEST_F(SalesOfferTest, AMissingOfferArchiveIsCreatedByTheRegistration)
{
    ASSERT_EQ(VmxKill(Name("fx")), VmxStat::Ok);
    SalesOfferInput input{"01/03/2024", "31/03/2024", 1, "5", {{"5", "D4", "CHIODO"}}};
    EXPECT_TRUE(RegisterSalesOffer(input).written);
    EXPECT_EQ(Offer().OfferDefaultDiscount, 5);
    EXPECT_EQ(Offer().OfferSpareNumber, 0);
    EXPECT_EQ(Discounts().at("D4"), 5);
}

TEST_F(SalesOfferTest, RefusedDiscountsWriteNothing)
{
    const auto before = Articles();
    const SalesOfferRecord offer = Offer();
    struct Case {
        const char* defaultDiscount;
        const char* cell;
        const char* refusal;
    };
    const Case cases[] = {
        {"", "100", "Importo non valido: lo sconto dell'articolo C3 è fuori dall'intervallo da 0,00 a 99,00."},
        {"", "99999999999999999999999", "Importo non valido: lo sconto dell'articolo C3"},
        {"120", "", "Importo non valido: lo sconto dell'offerta è fuori dall'intervallo da 0,00 a 99,00."},
    };
    for (const Case& c : cases) {
        SalesOfferInput input{"01/03/2024", "31/03/2024", 1, c.defaultDiscount, {{"5", "B1", ""}, {c.cell, "C3", ""}}};
        const SalesOfferResult r = RegisterSalesOffer(input);
        EXPECT_FALSE(r.written);
        EXPECT_TRUE(r.refusal.startsWith(QString::fromUtf8(c.refusal))) << r.refusal.toStdString();
        EXPECT_EQ(Articles(), before);
        EXPECT_EQ(Offer(), offer);
    }
    SalesOfferInput ok{"01/03/2024", "31/03/2024", 1, "99", {{"99", "C3", ""}}};
    EXPECT_TRUE(RegisterSalesOffer(ok).written);
}

// A start or end date that does not exist, or a field never filled, is
// refused before anything is written, naming the date; an offer may run in
// any year. 29 February 2024 is a date and is registered.
TEST_F(SalesOfferTest, RefusedDatesWriteNothing)
{
    using Refused = SalesOfferResult::RefusedDate;
    for (const QString& bad : testsupport::DatesNeverStored()) {
        for (const auto& [start, end, which] :
             {std::tuple{bad, QStringLiteral("31/03/2024"), Refused::Start},
              std::tuple{QStringLiteral("01/02/2024"), bad, Refused::End}}) {
            SCOPED_TRACE((start + " - " + end).toStdString());
            const testsupport::ArchiveSnapshot before = testsupport::SnapshotArchives(DataFolder);
            const SalesOfferResult r = RegisterSalesOffer({start, end, 1, "5", {{"5", "B1", ""}}});
            EXPECT_FALSE(r.written);
            EXPECT_EQ(r.refusal, InvalidDateMessage());
            EXPECT_EQ(r.refusedDate, which);
            EXPECT_EQ(testsupport::ChangedArchives(before, testsupport::SnapshotArchives(DataFolder)), "");
        }
    }
    const SalesOfferResult leap = RegisterSalesOffer({testsupport::LeapDay(), "15/03/2025", 1, "5", {{"5", "B1", ""}}});
    EXPECT_TRUE(leap.written) << leap.refusal.toStdString();
    EXPECT_EQ(Offer().OfferStartDate, "20240229");
    EXPECT_EQ(Offer().OfferEndDate, "20250315");
}

TEST_F(SalesOfferTest, ARegistrationKilledHalfWayLeavesTheOldOfferOrTheNewWhole)
{
    // Many articles, so that a kill lands inside a registration: the offer
    // record and every article's discount always tell the same offer.
    for (int n = 0; n < 400; ++n) {
        char code[16];
        std::snprintf(code, sizeof code, "K%04d", n);
        PutArticle(MakeArticle(code, "ARTICOLO"));
    }
    CloseHandles();
    for (int round = 0; round < 4; ++round) {
        auto station = StartPricelistsWorkstation(folder, "offer");
        ASSERT_TRUE(station.started());
        ASSERT_TRUE(station.WaitForMark('w'));
        const int status = station.KillAfter(std::chrono::milliseconds(5 + 13 * round));
        ASSERT_TRUE(WIFSIGNALED(status)) << "the workstation stopped by itself: " << status;
        const SalesOfferRecord offer = Offer();
        ASSERT_EQ(offer.OfferRegistered, 1.0);
        for (const auto& [code, a] : Articles()) ASSERT_EQ(a.OfferDiscount, offer.OfferDefaultDiscount) << code;
    }
    // The locks died with the workstation: a registration goes through.
    Open(HandlePc, "pc");
    SalesOfferInput input{"01/03/2024", "31/03/2024", 1, "5", {{"5", "D4", ""}}};
    EXPECT_TRUE(RegisterSalesOffer(input).written);
    for (const char* suffix : {"ma", "fx"}) EXPECT_EQ(VmxRebuild(Name(suffix)), VmxStat::Ok) << suffix;
}

// Each article's discount is a field of its own. This window loads the
// stored offer (B1 at 5, C3 at 12.5); another workstation (a process of its
// own) registers its offer meanwhile, changing some discounts. Here the
// operator changes B1 to 10 and leaves C3 as shown: a C3 changed there
// stays (it went back to what this window showed, without a word); a B1
// changed there too is asked about, naming the article and the other's
// discount: "NO" writes nothing, "SI" writes this window's offer.
TEST_F(SalesOfferTest, ADiscountChangedOnAnotherWorkstationIsKeptOrAskedAbout)
{
    struct Case {
        const char* what;
        double theirB1, theirC3;
        int answer;  // MsgYes, MsgNo; 0: no question
        double b1, c3;  // stored afterwards
    } cases[] = {
        {"C3 changed there", 5, 15, 0, 10, 15},
        {"B1 changed there, kept", 7, 12.5, MsgNo, 7, 12.5},
        {"B1 changed there, overwritten", 8, 20, MsgYes, 10, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages->Clear();
        const std::vector<OfferArticleRow> start{{"5", "B1", "VITE"}, {"12.5", "C3", "MARTELLO"}};
        ASSERT_TRUE(RegisterSalesOffer({"01/03/2024", "31/03/2024", 1, "", start}).written);
        SalesOfferInput mine{"01/03/2024", "31/03/2024", 1, "", {}};
        mine.discountsRead.emplace();
        mine.rows = LoadOfferArticles({"FERRAMENTA", "", ""}, OfferArticleOrder::ByCode, true, &*mine.discountsRead);
        ASSERT_EQ(mine.rows, start);

        CloseHandles();
        const double b1 = c.theirB1, c3 = c.theirC3;
        auto other = testsupport::Workstation::Fork([b1, c3] {
            SalesOfferInput theirs{"01/03/2024", "31/03/2024", 1, "", {}};
            theirs.discountsRead.emplace();
            theirs.rows = LoadOfferArticles({"FERRAMENTA", "", ""}, OfferArticleOrder::ByCode, true,
                                            &*theirs.discountsRead);
            theirs.rows[0].discount = OfferDiscountText(b1);
            theirs.rows[1].discount = OfferDiscountText(c3);
            return RegisterSalesOffer(theirs).written ? 0 : 3;
        });
        ASSERT_EQ(testsupport::ExitCode(other.Wait(std::chrono::seconds(30))), 0);
        Open(HandlePr, "pr");
        Open(HandlePc, "pc");

        mine.rows[0].discount = "10";
        if (c.answer) messages->Answer(c.answer);
        const SalesOfferResult r = RegisterSalesOffer(mine);
        EXPECT_EQ(Discounts().at("B1"), c.b1);
        EXPECT_EQ(Discounts().at("C3"), c.c3);
        EXPECT_EQ(r.written, c.answer != MsgNo);
        if (!c.answer) {
            EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
            continue;
        }
        ASSERT_EQ(messages->Count(), 1);
        EXPECT_EQ(messages->Last().style, MsgWarningDefaultNo);
        EXPECT_TRUE(messages->Last().text.contains(
            QStringLiteral("Sconto dell'articolo B1: %1").arg(OfferDiscountText(c.theirB1))))
            << messages->Last().text.toStdString();
        EXPECT_FALSE(messages->Last().text.contains(QStringLiteral("C3"))) << messages->Last().text.toStdString();
        if (c.answer == MsgNo) {
            ASSERT_TRUE(r.kept.has_value());
            EXPECT_EQ(r.kept->at("B1"), c.theirB1);
        }
    }
    EXPECT_EQ(archiveBeeps, 0);
}
