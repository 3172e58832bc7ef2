// The disposal of an asset: its checks (already disposed, a date before the
// purchase), the record written (only the disposal fields), the refusal of a
// record holding a value no field holds, and the window DIMISBENE from its
// menu key, typed from the keyboard.
#include "asset_year_fixture.h"
#include "active_window.h"

#include "assets/AssetDisposal.h"
#include "assets/AssetDisposalWindow.h"
#include "assets/YearlyDepreciation.h"
#include "shell/Dispatcher.h"
#include "shell/MainWindow.h"

#include <QLineEdit>
#include <QTest>

void RegisterAssetYearAndPrintWindows();


namespace {

// Two assets with plans of different length: BANCO has five rows from 2022, FURGONE four from
// 2023. The flag strings in the tests below have these lengths.
class AssetDisposal : public AssetYearTest {
protected:
    void SetUp() override
    {
        AssetYearTest::SetUp();
        PutAsset("00001", asset_year_fixture::PlannedAsset("BANCO", "MACCHINARI", "A", 2022, {100, 200, 200, 200, 100}));
        PutAsset("00002", asset_year_fixture::PlannedAsset("FURGONE", "Automezzi", "B", 2023, {250, 250, 250, 250}));
    }
};

}  // namespace

TEST(AssetDisposalRules, ChecksAndTheRecordWritten)
{
    FixedAssetRecord r = asset_year_fixture::PlannedAsset("BANCO", "", "", 2022, {500, 500});  // bought 15/03/2022
    EXPECT_EQ(CheckDisposal(r, "15/03/2022"), DisposalCheck::Allowed);
    EXPECT_EQ(CheckDisposal(r, "14/03/2022"), DisposalCheck::BeforePurchase);
    // The day and month come before those of the purchase but the year is later. Compared as text,
    // "01/01/2023" would sort before "15/03/2022" and be refused.
    EXPECT_EQ(CheckDisposal(r, "01/01/2023"), DisposalCheck::Allowed);
    FixedAssetRecord d = DisposedAsset(r, "30/06/2024", "");
    EXPECT_EQ(CheckDisposal(d, "30/06/2024"), DisposalCheck::AlreadyDisposed);
    // The expected record is a copy of the original with the disposal fields set, so the
    // comparison also catches a change to a field that a disposal must leave alone.
    FixedAssetRecord expected = r;
    expected.Disposed = 1;
    expected.DisposalDate = "30/06/2024";
    EXPECT_EQ(d, expected);
}

TEST_F(AssetDisposal, MidYearDisposalKeepsThePlanAndLeavesTheYearlyDepreciation)
{
    // After these two runs BANCO has its rows of 2022 and 2023 registered and FURGONE its row of
    // 2023.
    RunYearlyDepreciation({2022, "", ""}, DepreciationDirection::Register);
    RunYearlyDepreciation({2023, "", ""}, DepreciationDirection::Register);
    const FixedAssetRecord before = Assets().at("00001");

    int questions = 0;
    // Counts how often the confirmation is asked. The refusals have to come before it, which the
    // count of 0 below shows; the declined case uses its own lambda and does not add to it.
    auto yes = [&questions] {
        ++questions;
        return true;
    };
    // Refusals first: nothing asked, nothing written.
    EXPECT_EQ(DisposeOfAsset("BANCHETTO", "30/06/2024", "", yes).result, DisposalResult::NotFound);
    EXPECT_EQ(DisposeOfAsset("BANCO", "14/03/2022", "", yes).result, DisposalResult::BeforePurchase);
    EXPECT_EQ(DisposeOfAsset("BANCO", "30/06/2024", "venduto", [] { return false; }).result,
              DisposalResult::Declined);
    EXPECT_EQ(questions, 0);
    EXPECT_EQ(Assets().at("00001"), before);

    EXPECT_EQ(DisposeOfAsset("BANCO", "30/06/2024", "venduto a Rossi & C.", yes).result, DisposalResult::Done);
    EXPECT_EQ(questions, 1);
    FixedAssetRecord expected = before;
    expected.Disposed = 1;
    expected.DisposalDate = "30/06/2024";
    expected.DisposalNotes = "venduto a Rossi & C.";
    EXPECT_EQ(Assets().at("00001"), expected);
    // A second disposal must not overwrite the date and the notes of the first, hence the full
    // comparison that follows.
    EXPECT_EQ(DisposeOfAsset("BANCO", "01/07/2024", "", yes).result, DisposalResult::AlreadyDisposed);
    EXPECT_EQ(Assets().at("00001"), expected);

    // The year of the disposal and those after it are no longer registered
    // for the disposed asset; the registered years stay.
    RunYearlyDepreciation({2024, "", ""}, DepreciationDirection::Register);
    // BANCO is skipped by both runs and keeps "11000". FURGONE gets 2024 registered, "1100", and
    // then loses 2023, which leaves "0100".
    RunYearlyDepreciation({2023, "", ""}, DepreciationDirection::Cancel);
    EXPECT_EQ(asset_year_fixture::Flags(Assets().at("00001")), "11000");
    EXPECT_EQ(asset_year_fixture::Flags(Assets().at("00002")), "0100");
    EXPECT_EQ(archiveBeeps, 0);
}

TEST_F(AssetDisposal, WindowFromItsMenuKeyTypedFromTheKeyboard)
{
    // Old registrations are cleared first, so that the menu key can only open a window registered
    // by the next call.
    Dispatcher::ClearRegistrations();
    RegisterAssetYearAndPrintWindows();
    std::unique_ptr<MDIForm1> main(new MDIForm1(false));
    main->show();
    ASSERT_TRUE(Dispatcher::Open("sc11"));
    auto* w = qobject_cast<DIMISBENE*>(Dispatcher::Instance("DIMISBENE"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Dismissione bene ammortizzabile");
    testsupport::SetActiveWindow(main.get());
    auto* description = w->findChild<QLineEdit*>("text17");
    auto* date = w->findChild<DateField*>("text4");
    auto* notes = w->findChild<QLineEdit*>("text10");
    EXPECT_EQ(w->focusWidget(), description);

    // An unknown description: a beep and the focus back.
    QTest::keyClicks(description, "BANCONE");
    QTest::keyClick(description, Qt::Key_Tab);
    EXPECT_EQ(w->focusWidget(), description);
    // A description that is not found is no archive error, so the archive's beep count stays at 0.
    EXPECT_EQ(archiveBeeps, 0);

    description->clear();
    QTest::keyClicks(description, "BANCO");
    QTest::keyClick(description, Qt::Key_Tab);
    ASSERT_EQ(w->focusWidget(), date);
    // Leaving the description proposes the working year with the day and month blank; the typed
    // "3006" fills those in.
    EXPECT_EQ(date->value(), "__/__/2024");
    QTest::keyClicks(date, "3006");
    QTest::keyClick(date, Qt::Key_Tab);
    EXPECT_EQ(date->value(), "30/06/2024");
    QTest::keyClicks(notes, "rottamato");

    // "NO": the fields stay as typed.
    messages->Answer(7);
    QTest::keyClick(w->focusWidget(), Qt::Key_R, Qt::AltModifier);
    EXPECT_EQ(messages->Last().text,
              "Il bene ammortizzabile sarà dismesso definitivamente e non potrà essere annullata l'operazione. "
              "Confermare?");
    EXPECT_EQ(description->text(), "BANCO");
    EXPECT_EQ(Assets().at("00001").Disposed, 0);

    messages->Answer(6);
    QTest::keyClick(w->focusWidget(), Qt::Key_R, Qt::AltModifier);
    const FixedAssetRecord disposed = Assets().at("00001");
    EXPECT_EQ(disposed.Disposed, 1);
    EXPECT_EQ(disposed.DisposalDate, "30/06/2024");
    EXPECT_EQ(disposed.DisposalNotes, "rottamato");
    // A completed disposal empties the fields and goes back to the description for the next asset;
    // a declined or refused one leaves the typed text.
    EXPECT_EQ(description->text(), "");
    EXPECT_EQ(notes->text(), "");
    EXPECT_EQ(w->focusWidget(), description);

    // Twice: the message with its three leading blanks.
    QTest::keyClicks(description, "BANCO");
    date->setValue("01/07/2024");
    // Drops the earlier questions, so that a count of 1 means the refusal came alone, without a
    // question before it.
    messages->Clear();
    QTest::keyClick(w->focusWidget(), Qt::Key_R, Qt::AltModifier);
    EXPECT_EQ(messages->Last().text, "   Il bene ammortizzabile risulta già dismesso");
    EXPECT_EQ(messages->Count(), 1);

    // A date before the purchase.
    description->setText("FURGONE");
    // FURGONE was bought on 15/03/2023, so this date is too early.
    date->setValue("01/01/2023");
    QTest::keyClick(w->focusWidget(), Qt::Key_R, Qt::AltModifier);
    EXPECT_EQ(messages->Last().text, "La data inserita è precedente alla data di acquisto.");
    EXPECT_EQ(description->text(), "FURGONE");

    // A stored value no field holds: the write is refused with the reason,
    // and the operator's fields stay for another try.
    FixedAssetRecord van = Assets().at("00002");
    // PutAsset stores the record directly, past the value checks, so the oversized amount is
    // already in the archive when the window reads it.
    van.Amount = 5e12;
    PutAsset("00002", van);
    date->setValue("30/06/2024");
    notes->setText("ceduto");
    messages->Clear();
    QTest::keyClick(w->focusWidget(), Qt::Key_R, Qt::AltModifier);
    ASSERT_EQ(messages->Count(), 1);  // refused before the question
    EXPECT_TRUE(messages->Last().text.startsWith("Importo non valido")) << messages->Last().text.toStdString();
    EXPECT_EQ(Assets().at("00002").Disposed, 0);
    EXPECT_EQ(description->text(), "FURGONE");
    EXPECT_EQ(date->value(), "30/06/2024");
    EXPECT_EQ(notes->text(), "ceduto");
    // Has to be set before `main` is destroyed at the end of this scope.
    main->SetProgramEnd([] {});
}

TEST_F(AssetDisposal, AKilledWorkstationLeavesEachAssetDisposedOrUntouched)
{
    for (int i = 0; i < 30; ++i) {
        // Five digits and the closing zero fill the key exactly; the keys run from 00100 to 00129.
        char key[6], name[16];
        std::snprintf(key, sizeof key, "%05d", 100 + i);
        std::snprintf(name, sizeof name, "BENE %03d", i);
        PutAsset(key, asset_year_fixture::PlannedAsset(name, "ARREDI", "", 2022, {50, 50, 50}));
    }
    const auto before = Assets();
    // The handles are closed before the fork, and the child enters the company anew with handles
    // of its own.
    CloseHandles();
    // A local copy lets the child's lambda capture the folder by value and not the fixture.
    const std::string dataFolder = folder;
    for (int round = 0; round < 4; ++round) {
        auto station = testsupport::Workstation::Fork([dataFolder] {
            EnterCompany(dataFolder, "10/07/2024");
            // The mark comes before the first disposal, so the kill after 3, 8, 13 or 18 ms can
            // fall anywhere in the loop. Later rounds meet assets already disposed and go on with
            // the rest.
            testsupport::TellParent('w');
            for (int i = 0; i < 30; ++i)
                DisposeOfAsset(QString("BENE %1").arg(i, 3, 10, QChar('0')), "30/06/2024", "ceduto in blocco",
                               [] { return true; });
            return 0;
        });
        ASSERT_TRUE(station.WaitForMark('w'));
        // The result is not checked, since a child that finished all thirty before the kill is a
        // valid outcome too.
        station.KillAfter(std::chrono::milliseconds(3 + 5 * round));
        for (const auto& [key, r] : Assets()) {
            // A record must equal either its old state or the complete disposal. One with the flag
            // set but the date or notes missing matches neither.
            FixedAssetRecord expected = before.at(key);
            if (r.Disposed == 1) expected = DisposedAsset(expected, "30/06/2024", "ceduto in blocco");
            EXPECT_EQ(r, expected) << key;
        }
    }
}
