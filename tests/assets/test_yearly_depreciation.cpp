// The yearly depreciation and its cancellation: the rows of a year flagged
// and cleared over several years with the category and class filters, the
// preview lines, the value checks before any write, a run killed in the
// middle (all assets or none), and the windows AMMBENE and ANNAMM from their
// menu keys.
#include "asset_year_fixture.h"

#include "assets/YearlyDepreciation.h"
#include "assets/YearlyDepreciationWindow.h"
#include "shell/Dispatcher.h"
#include "shell/MainWindow.h"

#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <cmath>
#include <thread>

// Stores a few depreciation plans, runs the registration or the cancellation on them, and compares
// the flags read back from the archive with strings of 0 and 1, one digit for each plan row. The
// rule test works on records in memory; the fixture tests start from four stored assets and go
// through RunYearlyDepreciation or DepreciationPreview. The window test reaches the same run by
// keyboard, so its windows must be registered with the dispatcher before a menu key is opened.
// Within a test the steps build on the flags left by earlier ones, so their order matters.
void RegisterAssetYearAndPrintWindows();


namespace {

// The four assets differ in what the selection looks at: category (in mixed capitals), class,
// first plan year and disposal. A test that changes one of them stores it again under the same
// key.
class YearlyDepreciation : public AssetYearTest {
protected:
    void SetUp() override
    {
        AssetYearTest::SetUp();
        // Five quotas from 2022 give rows for 2022 to 2026, so 2024 is row 2 and its registration
        // alone reads "00100".
        PutAsset("00001", asset_year_fixture::PlannedAsset("BANCO", "MACCHINARI", "A", 2022, {100, 200, 200, 200, 100}));
        PutAsset("00002", asset_year_fixture::PlannedAsset("FURGONE", "Automezzi", "B", 2023, {250, 250, 250, 250}));
        // The lathe shares category, class and first year with BANCO, so only its disposal keeps
        // it out of a run that takes BANCO in 2022, 2023 or 2024.
        FixedAssetRecord lathe = asset_year_fixture::PlannedAsset("TORNIO", "Macchinari", "A", 2022, {300, 300, 400});
        lathe.Disposed = 1;
        lathe.DisposalDate = "01/02/2023";
        PutAsset("00003", lathe);
        PutAsset("00004", asset_year_fixture::PlannedAsset("PC & STAMPANTE", "UFFICIO", "", 2025, {400, 400, 200}));
    }

    // Keyed by description instead of archive key, to keep the expectations readable. Two assets
    // with one description would collapse into a single entry, so descriptions must differ where
    // this is used.
    std::map<std::string, std::string> AllFlags()
    {
        std::map<std::string, std::string> out;
        for (const auto& [key, r] : Assets()) out[r.Description] = asset_year_fixture::Flags(r);
        return out;
    }
};

}  // namespace

TEST(YearlyDepreciationRules, YearCheckAndRowSelection)
{
    int year = 0;
    EXPECT_EQ(CheckAssetYear("", &year), AssetYearCheck::Empty);
    // The accepted years run from 1940 to 2100, both ends included. The output pointer may be left
    // out, as here.
    EXPECT_EQ(CheckAssetYear("1939"), AssetYearCheck::OutOfRange);
    EXPECT_EQ(CheckAssetYear("2101"), AssetYearCheck::OutOfRange);
    EXPECT_EQ(CheckAssetYear("1940", &year), AssetYearCheck::Valid);
    EXPECT_EQ(year, 1940);
    EXPECT_EQ(CheckAssetYear("2100", &year), AssetYearCheck::Valid);

    // A hand-typed plan may hold a year twice: both rows are flagged.
    FixedAssetRecord r = asset_year_fixture::PlannedAsset("X", "Macchinari", "Classe 1", 2022, {100, 100, 100});
    // The plan years become 2022, 2023, 2023, so rows 1 and 2 both match 2023.
    r.PlanYear[2] = 2023;
    // The filters ignore capitals: "MACCHINARI" finds "Macchinari" and "classe 1" finds "Classe
    // 1".
    EXPECT_EQ(DepreciationRows(r, {2023, "MACCHINARI", "classe 1"}, DepreciationDirection::Register),
              (std::vector<int>{1, 2}));
    // A filter has to equal the whole category or class; the beginning of one selects nothing.
    EXPECT_TRUE(DepreciationRows(r, {2023, "MACCH", ""}, DepreciationDirection::Register).empty());
    EXPECT_TRUE(DepreciationRows(r, {2023, "", "Classe"}, DepreciationDirection::Register).empty());
    // Cancelling picks rows that are already registered, and this plan has none.
    EXPECT_TRUE(DepreciationRows(r, {2023, "", ""}, DepreciationDirection::Cancel).empty());
    // Rows past the last plan row are not part of the plan.
    r.PlanYear[3] = 2023;
    EXPECT_EQ(DepreciationRows(r, {2023, "", ""}, DepreciationDirection::Register).size(), 2u);

    // The description is padded to 31 characters (7 letters and 24 blanks here) and the amount is
    // right-aligned in the next 14.
    FixedAssetRecord quota = asset_year_fixture::PlannedAsset("MULETTO", "", "", 2024, {1234567.8});
    EXPECT_EQ(DepreciationPreviewLine(quota, 0), "MULETTO" + QString(24, ' ') + "  1.234.567,80");
}

TEST_F(YearlyDepreciation, ThreeYearsRegisteredAndCancelledWithTheFilters)
{
    const std::map<std::string, FixedAssetRecord> before = Assets();
    // One run and the state expected after it. Each step starts from the flags the previous one
    // left, so moving or removing a step changes the row counts of those that follow.
    struct Step {
        DepreciationDirection direction;
        DepreciationSelection selection;
        int rows;
        const char* banco;
        const char* furgone;
    };
    const auto R = DepreciationDirection::Register;
    const auto C = DepreciationDirection::Cancel;
    // In the second step the category leaves FURGONE out, so the third, with no filter, finds just
    // its 2023 row: BANCO has that year registered already. The seventh clears row 1 of BANCO and
    // row 0 of FURGONE, leaving their 2024 flags in place.
    const Step steps[] = {
        {R, {2022, "", ""}, 1, "10000", "0000"},
        {R, {2023, "macchinari", ""}, 1, "11000", "0000"},  // the category in any case, the disposed lathe aside
        {R, {2023, "", ""}, 1, "11000", "1000"},            // only the row still open
        {R, {2024, "", "b"}, 1, "11000", "1100"},
        {R, {2024, "", ""}, 1, "11100", "1100"},
        {R, {2024, "", ""}, 0, "11100", "1100"},            // twice: nothing more
        {C, {2023, "", ""}, 2, "10100", "0100"},            // a year between registered ones
        {C, {2023, "", ""}, 0, "10100", "0100"},
        {R, {2023, "", ""}, 2, "11100", "1100"},
    };
    for (const Step& s : steps) {
        const DepreciationRunResult result = RunYearlyDepreciation(s.selection, s.direction);
        SCOPED_TRACE(s.selection.year);
        // A run that finds no row to change still counts as written, as the sixth and eighth steps
        // show; rowsChanged tells the two apart.
        EXPECT_TRUE(result.written);
        EXPECT_EQ(result.rowsChanged, s.rows);
        const auto flags = AllFlags();
        EXPECT_EQ(flags.at("BANCO"), s.banco);
        EXPECT_EQ(flags.at("FURGONE"), s.furgone);
        EXPECT_EQ(flags.at("TORNIO"), "000");          // disposed: never changed
        EXPECT_EQ(flags.at("PC & STAMPANTE"), "000");  // no row in these years
    }
    // Only the flags changed; cancelling every year gives back the records as they were.
    for (int year : {2022, 2023, 2024}) RunYearlyDepreciation({year, "", ""}, DepreciationDirection::Cancel);
    // Whole records are compared, so a run that altered a quota, a year or another compared field
    // would fail here even with the flags right.
    EXPECT_EQ(Assets(), before);
    EXPECT_EQ(archiveBeeps, 0);
}

TEST_F(YearlyDepreciation, TheDisposedAssetKeepsItsRegisteredFlags)
{
    FixedAssetRecord lathe = Assets().at("00003");
    // Row 1 is 2023, the very year cancelled below. Without the disposal check the run would clear
    // it.
    lathe.PlanRegistered[1] = 1;
    PutAsset("00003", lathe);
    EXPECT_TRUE(RunYearlyDepreciation({2023, "", ""}, DepreciationDirection::Cancel).written);
    EXPECT_EQ(asset_year_fixture::Flags(Assets().at("00003")), "010");
}

TEST_F(YearlyDepreciation, PreviewListsTheRowsInDescriptionOrder)
{
    const QStringList lines = DepreciationPreview({2025, "", ""}, DepreciationDirection::Register);
    // The name column is 31 characters wide whatever the description: 5 + 26, 7 + 24 and 14 + 17.
    // The lathe is absent, its plan having ended in 2024.
    EXPECT_EQ(lines, (QStringList{"BANCO" + QString(26, ' ') + "        200,00",
                                  "FURGONE" + QString(24, ' ') + "        250,00",
                                  "PC & STAMPANTE" + QString(17, ' ') + "        400,00"}));
    EXPECT_TRUE(DepreciationPreview({2025, "", ""}, DepreciationDirection::Cancel).isEmpty());
    // The longest-running plan, that of PC & STAMPANTE, ends in 2027.
    EXPECT_TRUE(DepreciationPreview({2030, "", ""}, DepreciationDirection::Register).isEmpty());
}

TEST_F(YearlyDepreciation, AValueNoFieldHoldsStopsTheRunBeforeAnyWrite)
{
    FixedAssetRecord van = Assets().at("00002");
    // Row 3 of this plan is 2026 while the run registers 2024: the values of the whole record are
    // checked, not just those of the row being flagged.
    van.PlanTotalQuota[3] = std::nan("");
    PutAsset("00002", van);
    const auto before = Assets();
    const DepreciationRunResult result = RunYearlyDepreciation({2024, "", ""}, DepreciationDirection::Register);
    EXPECT_FALSE(result.written);
    EXPECT_TRUE(result.refusal.startsWith("FURGONE: ")) << result.refusal.toStdString();
    // BANCO comes first in description order and is not flagged either.
    EXPECT_EQ(asset_year_fixture::Flags(Assets().at("00001")), "00000");
    EXPECT_EQ(Assets().size(), before.size());
}

TEST_F(YearlyDepreciation, AKilledRunLeavesEveryAssetOrNone)
{
    // With BANCO and FURGONE these make 42 rows for 2024, enough rewrites for a kill to fall
    // between two of them.
    for (int i = 0; i < 40; ++i) {
        char key[6], name[16];
        std::snprintf(key, sizeof key, "%05d", 100 + i);
        std::snprintf(name, sizeof name, "BENE %03d", i);
        PutAsset(key, asset_year_fixture::PlannedAsset(name, "ARREDI", "", 2024, {50, 50}));
    }
    // The archives are closed before the fork, so the child does not start with handles of this
    // process; it opens its own through EnterCompany.
    CloseHandles();
    const std::string dataFolder = folder;
    // Killed after its third rewrite: nothing of the year is stored.
    auto station = testsupport::Workstation::Fork([dataFolder] {
        EnterCompany(dataFolder, "10/07/2024");
        // The callback gets the number of rewrites done. At the third it signals the parent and
        // sleeps, which holds the run unfinished until the kill arrives.
        RunYearlyDepreciation({2024, "", ""}, DepreciationDirection::Register, [](int done) {
            if (done == 3) {
                testsupport::TellParent('w');
                std::this_thread::sleep_for(std::chrono::seconds(30));  // until killed
            }
        });
        return 0;
    });
    ASSERT_TRUE(station.WaitForMark('w'));
    station.KillAfter(std::chrono::milliseconds(0));
    // No row was registered before the fork, so any flag counted here would come from the killed
    // run.
    int registered = 0;
    for (const auto& [key, r] : Assets())
        for (int i = 0; i <= r.LastPlanRow; ++i) registered += r.PlanRegistered[i];
    EXPECT_EQ(registered, 0);

    // Killed at moments spread over the run: each time all or none.
    for (int round = 0; round < 6; ++round) {
        auto again = testsupport::Workstation::Fork([dataFolder] {
            EnterCompany(dataFolder, "10/07/2024");
            // The mark is sent after the company is entered and just before the run, so the delays
            // below are measured from about the start of the run.
            testsupport::TellParent('w');
            const auto direction = RunYearlyDepreciation({2024, "", ""}, DepreciationDirection::Register).written
                                       ? 0
                                       : 1;
            return direction;
        });
        ASSERT_TRUE(again.WaitForMark('w'));
        // The delays are 2, 8, 14, 20, 26 and 32 milliseconds. A round may end before the first
        // write or after the last; both are valid outcomes.
        again.KillAfter(std::chrono::milliseconds(2 + 6 * round));
        int flagged = 0, rowsOf2024 = 0;
        for (const auto& [key, r] : Assets())
            for (int i = 0; i <= r.LastPlanRow; ++i)
                if (r.PlanYear[i] == 2024 && r.Disposed == 0) {
                    ++rowsOf2024;
                    flagged += r.PlanRegistered[i];
                }
        EXPECT_TRUE(flagged == 0 || flagged == rowsOf2024) << flagged << " of " << rowsOf2024;
        // Clears a completed round, otherwise the next one would find the year registered and have
        // nothing to write.
        if (flagged) RunYearlyDepreciation({2024, "", ""}, DepreciationDirection::Cancel);
    }
}

TEST_F(YearlyDepreciation, WindowsFromTheirMenuKeys)
{
    Dispatcher::ClearRegistrations();
    RegisterAssetYearAndPrintWindows();
    std::unique_ptr<MDIForm1> main(new MDIForm1(false));
    main->show();

    ASSERT_TRUE(Dispatcher::Open("sc6"));
    auto* w = qobject_cast<AMMBENE*>(Dispatcher::Instance("AMMBENE"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Ammortamento beni ammortizzabili");
    auto* year = w->findChild<QLineEdit*>("text1");
    auto* list = w->findChild<QListWidget*>("List1");
    EXPECT_EQ(year->text(), "2024");
    // The heading is 45 characters wide (19 + 19 + 7), like a preview line of 31 + 14, so
    // "Importo" ends above the last digit of the amounts.
    EXPECT_EQ(w->findChild<QLabel*>("Label4")->text(), "Bene ammortizzabile" + QString(19, ' ') + "Importo");

    // The proposed year is typed over. Out of range: a beep, the focus on
    // the year, nothing listed.
    EXPECT_EQ(w->focusWidget(), year);
    // Typing replaces the proposed year, which must therefore be selected when the window opens;
    // otherwise the digits would join "2024".
    QTest::keyClicks(year, "2101");
    EXPECT_EQ(year->text(), "2101");
    QTest::keyClick(w->focusWidget(), Qt::Key_V, Qt::AltModifier);
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(w->focusWidget(), year);

    year->selectAll();
    QTest::keyClicks(year, "2024");
    QTest::keyClicks(w->findChild<QLineEdit*>("text2"), "");
    QTest::keyClick(w->focusWidget(), Qt::Key_V, Qt::AltModifier);
    ASSERT_EQ(list->count(), 2);
    EXPECT_TRUE(list->item(0)->text().startsWith("BANCO"));

    // "NO" at the question: nothing written, the window stays.
    messages->Answer(7);
    QTest::keyClick(w->focusWidget(), Qt::Key_R, Qt::AltModifier);
    EXPECT_EQ(messages->Last().text,
              "Viene effettuato l'ammortamento dei beni per l'anno indicato. Confermare l'operazione?");
    EXPECT_EQ(messages->Last().style, 292);
    EXPECT_EQ(asset_year_fixture::Flags(Assets().at("00001")), "00000");
    EXPECT_NE(Dispatcher::Instance("AMMBENE"), nullptr);

    messages->Answer(6);
    QTest::keyClick(w->focusWidget(), Qt::Key_R, Qt::AltModifier);
    QCoreApplication::processEvents();
    // The closed window is deleted through a deferred event, which processEvents alone may leave
    // pending. Sending it here lets the dispatcher forget the instance before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Dispatcher::Instance("AMMBENE"), nullptr);
    EXPECT_EQ(asset_year_fixture::Flags(Assets().at("00001")), "00100");
    EXPECT_EQ(asset_year_fixture::Flags(Assets().at("00002")), "0100");

    // The cancellation asks twice, with the title "Attenzione".
    ASSERT_TRUE(Dispatcher::Open("sc7"));
    auto* c = qobject_cast<ANNAMM*>(Dispatcher::Instance("ANNAMM"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->windowTitle(), "Annullamento ammortamento beni ammortizzabili");
    QTest::keyClick(c->focusWidget(), Qt::Key_V, Qt::AltModifier);
    // Both rows were registered through the other window just above; before that, this list would
    // have been empty.
    EXPECT_EQ(c->findChild<QListWidget*>("List1")->count(), 2);
    messages->Clear();
    // Yes to the first question, no to the second: the flags must survive, and the window stays
    // open for the next attempt.
    messages->Answer({6, 7});
    QTest::keyClick(c->focusWidget(), Qt::Key_R, Qt::AltModifier);
    ASSERT_EQ(messages->Count(), 2);
    EXPECT_EQ(messages->All()[0].title, "Attenzione");
    EXPECT_EQ(messages->All()[1].text, "Riconfermare l'operazione?");
    EXPECT_EQ(asset_year_fixture::Flags(Assets().at("00001")), "00100");
    messages->Answer({6, 6});
    auto* classField = c->findChild<QLineEdit*>("text3");
    classField->setFocus();
    // The lower-case letter matches class "B", so FURGONE alone is cancelled.
    QTest::keyClicks(classField, "b");
    QTest::keyClick(c->focusWidget(), Qt::Key_R, Qt::AltModifier);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Dispatcher::Instance("ANNAMM"), nullptr);
    EXPECT_EQ(asset_year_fixture::Flags(Assets().at("00001")), "00100");  // class A: kept
    EXPECT_EQ(asset_year_fixture::Flags(Assets().at("00002")), "0000");
    main->SetProgramEnd([] {});
}
