// The fixed-asset archive: creation when missing, numbering under counter
// "ba" with the leap past numbers another year gave out, reads, the walk in
// description order, value checks before a write, the search list's reading,
// and a workstation killed in the middle of a registration.
#include "asset_fixture.h"

#include "assets/FixedAssetArchive.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <sys/wait.h>

namespace {

using AssetArchiveTest = AssetTest;

TEST_F(AssetArchiveTest, TheFirstAssetOfANewArchiveIsNumberOne)
{
    // A company whose asset archive is missing (the counter left at 7).
    ASSERT_EQ(VmxKill(Name("ba")), VmxStat::Ok);
    // With 7 left in place the first asset would get 00008. Creating the archive has to bring the
    // counter back to 0, which gives 00001 and a counter of 1.
    SetBaCounter(7);
    VmxHandle probe = 0;
    ASSERT_EQ(VmxOpen(Name("ba"), 0, 3, probe, ArchivePassword), VmxStat::FileMissing);
    OpenBa();
    ASSERT_EQ(ArchiveStatus, VmxStat::Ok);
    EXPECT_EQ(BaCounter(), 0);
    const AssetWrite w = RegisterNewAsset(HandleBa, Asset("Furgone"));
    CloseBa();
    ASSERT_TRUE(w.ok());
    EXPECT_EQ(w.assetNumber, "00001");
    EXPECT_EQ(BaCounter(), 1);
    const auto rows = Assets();
    ASSERT_EQ(rows.count("00001"), 1u);
    EXPECT_EQ(rows.at("00001").Description, "Furgone");
    EXPECT_EQ(archiveBeeps, 0);
}

// The registration checks the description inside its group, where no other
// workstation's asset can land before the insert: the check a window made
// earlier is not trusted.
TEST_F(AssetArchiveTest, TheRegistrationRefusesADescriptionStoredMeanwhile)
{
    // The stored asset sits under 00005 while the counter is 0, so the number 00001 is free and
    // only the description can cause the refusal. The counter must stay at 0: a refused
    // registration uses up no number.
    PutAsset("00005", Asset("Pressa"));
    OpenBa();
    const AssetWrite w = RegisterNewAsset(HandleBa, Asset("Pressa"));
    CloseBa();
    EXPECT_TRUE(w.descriptionTaken);
    EXPECT_FALSE(w.ok());
    EXPECT_TRUE(w.assetNumber.isEmpty());
    EXPECT_EQ(BaCounter(), 0);
    const auto rows = Assets();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.at("00005"), Asset("Pressa"));
    EXPECT_EQ(archiveBeeps, 0);
}

TEST_F(AssetArchiveTest, ANumberTakenByAnotherYearLeapsTwoHundredThenGoesOnOneByOne)
{
    // The counter at 41 proposes 42, which is taken, so the number becomes 42 + 200 = 242 and the
    // counter follows it.
    PutAsset("00042", Asset("Di un altro anno"));
    SetBaCounter(41);
    OpenBa();
    AssetWrite w = RegisterNewAsset(HandleBa, Asset("Trapano"));
    ASSERT_TRUE(w.ok());
    EXPECT_EQ(w.assetNumber, "00242");
    EXPECT_EQ(BaCounter(), 242);

    // Both 00042 and 00242 taken: the asset is still stored, under the
    // first free number after the leap.
    CloseBa();
    // PutAsset opens and closes `ba` itself, so the test closes its own handle before and opens it
    // again after. With 42, 242 and 243 taken, the search leaps once from 42 to 242 and then goes
    // on by one to 244; a second leap would give 442.
    PutAsset("00243", Asset("Altro ancora"));
    SetBaCounter(41);
    PutAsset("00242", Asset("Trapano"));
    OpenBa();
    w = RegisterNewAsset(HandleBa, Asset("Tornio"));
    CloseBa();
    ASSERT_TRUE(w.ok());
    EXPECT_EQ(w.assetNumber, "00244");
    EXPECT_EQ(BaCounter(), 244);
    EXPECT_EQ(Assets().at("00244").Description, "Tornio");
    EXPECT_EQ(archiveBeeps, 0);
}

TEST_F(AssetArchiveTest, NoNumberLeftPastFiveDigitsStoresNothing)
{
    // The next number would be 100000, which does not fit the five-digit key. The counter must
    // keep its value and the archive stay empty.
    SetBaCounter(99999);
    OpenBa();
    const AssetWrite w = RegisterNewAsset(HandleBa, Asset("Troppi"));
    CloseBa();
    EXPECT_FALSE(w.ok());
    EXPECT_EQ(BaCounter(), 99999);
    EXPECT_TRUE(Assets().empty());
    EXPECT_EQ(archiveBeeps, 1);
}

TEST_F(AssetArchiveTest, ValuesPastTheirFieldsAreRefusedBeforeAnyWrite)
{
    // The lambdas below capture nothing, so each converts to this plain function pointer.
    struct Case {
        const char* what;
        void (*spoil)(FixedAssetRecord&);
    };
    // Each case spoils one field of an otherwise valid record, so a refusal can only come from
    // that field. The -2e9 shows that the limit holds for negative amounts too.
    const Case cases[] = {
        {"amount NaN", [](FixedAssetRecord& r) { r.Amount = std::nan(""); }},
        {"amount too large", [](FixedAssetRecord& r) { r.AmountToDepreciate = 1e12; }},
        {"rate infinite", [](FixedAssetRecord& r) { r.RatePercent = std::numeric_limits<double>::infinity(); }},
        {"plan total NaN", [](FixedAssetRecord& r) { r.PlanTotalQuota[2] = std::nan(""); }},
        {"plan cost too large", [](FixedAssetRecord& r) { r.PlanCost[0] = -2e9; }},
        {"last row past 60", [](FixedAssetRecord& r) { r.LastPlanRow = 61; }},
    };
    // A stored record under 00007 gives the rewrite a target that exists; without it the rewrite
    // would have a second reason to fail.
    PutAsset("00007", Asset("Esistente"));
    for (const Case& c : cases) {
        FixedAssetRecord r = Asset("Nuovo");
        c.spoil(r);
        OpenBa();
        const AssetWrite reg = RegisterNewAsset(HandleBa, r);
        const AssetWrite rew = RewriteAsset(HandleBa, "00007", r, 1153);
        CloseBa();
        EXPECT_TRUE(reg.refusal.has_value()) << c.what;
        EXPECT_TRUE(rew.refusal.has_value()) << c.what;
        if (reg.refusal) EXPECT_TRUE(reg.refusal->startsWith("Importo non valido") || reg.refusal->contains("righe")) << c.what;
    }
    EXPECT_EQ(BaCounter(), 0);
    const auto rows = Assets();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.at("00007"), Asset("Esistente"));
}

TEST_F(AssetArchiveTest, ReadsWalkRewriteAndDelete)
{
    PutAsset("00003", Asset("Tornio"));
    PutAsset("00001", Asset("Auto"));
    PutAsset("00002", Asset("Muletto"));
    OpenBa();
    const auto byDescription = AssetByDescription(HandleBa, "Muletto");
    ASSERT_TRUE(byDescription.found());
    EXPECT_EQ(byDescription.key, "00002");
    // The look-up wants the whole description: neither a beginning of it nor an empty text finds
    // an asset.
    EXPECT_FALSE(AssetByDescription(HandleBa, "Mulett").found());
    EXPECT_FALSE(AssetByDescription(HandleBa, "").found());
    const auto byNumber = AssetByNumber(HandleBa, "00003");
    ASSERT_TRUE(byNumber.found());
    EXPECT_EQ(byNumber.record->Description, "Tornio");

    std::vector<std::string> order;
    for (const AssetEntry& e : AssetsInDescriptionOrder(HandleBa)) order.push_back(e.record.Description + e.number);
    EXPECT_EQ(order, (std::vector<std::string>{"Auto00001", "Muletto00002", "Tornio00003"}));
    order.clear();
    // The walk starts at the first description not below "Mu", so "Auto" is passed over although
    // no description equals "Mu".
    WalkAssetsByDescription(HandleBa, [&](const AssetEntry& e) {
        order.push_back(e.record.Description);
        return true;
    }, "Mu");
    EXPECT_EQ(order, (std::vector<std::string>{"Muletto", "Tornio"}));

    FixedAssetRecord changed = *byNumber.record;
    changed.Notes = "revisionato";
    EXPECT_TRUE(RewriteAsset(HandleBa, "00003", changed, 1153).ok());
    EXPECT_EQ(AssetByNumber(HandleBa, "00003").record->Notes, "revisionato");
    EXPECT_EQ(RewriteAsset(HandleBa, "00099", changed, 1153).status, VmxStat::KeyMissing);
    // The one beep belongs to the rewrite of the missing 00099; the reads that found nothing and
    // the good rewrite gave none.
    EXPECT_EQ(archiveBeeps, 1);

    EXPECT_EQ(DeleteAsset(HandleBa, "00001", 9221), VmxStat::Ok);
    EXPECT_FALSE(AssetByDescription(HandleBa, "Auto").found());
    EXPECT_NE(DeleteAsset(HandleBa, "00001", 9221), VmxStat::Ok);
    CloseBa();
}

TEST_F(AssetArchiveTest, SearchListStartsAtTheTypedTextAndHoldsAtMost102)
{
    // Descriptions "Bene 000" to "Bene 149" under numbers 00001 to 00150, and with the asset below
    // 151 in all, more than the list holds.
    for (int i = 0; i < 150; ++i)
        PutAsset(AssetNumberKey(i + 1).toStdString(), Asset(QStringLiteral("Bene %1").arg(i, 3, 10, QLatin1Char('0')).toStdString()));
    PutAsset("00200", Asset("Attrezzi & ricambi"));
    OpenBa();
    QStringList all = ReadAssetSearchList(HandleBa, QString());
    // An empty start text gives 101 entries, a typed one up to 102: from "Bene 010" there are 140
    // candidates and the list stops at 102.
    EXPECT_EQ(all.size(), 101);
    EXPECT_EQ(all.first(), "Attrezzi & ricambi");
    QStringList from = ReadAssetSearchList(HandleBa, "Bene 010");
    EXPECT_EQ(from.size(), 102);
    EXPECT_EQ(from.first(), "Bene 010");
    EXPECT_EQ(from.at(1), "Bene 011");
    // "Bene 14" is not stored; the list begins at the next description, "Bene 140", and the ten up
    // to "Bene 149" are all that is left.
    QStringList partial = ReadAssetSearchList(HandleBa, "Bene 14");
    EXPECT_EQ(partial.first(), "Bene 140");
    EXPECT_EQ(partial.size(), 10);
    EXPECT_TRUE(ReadAssetSearchList(HandleBa, "Zeta").isEmpty());
    CloseBa();
}

TEST_F(AssetArchiveTest, AKilledWorkstationLeavesEveryRegistrationWholeOrAbsent)
{
    // Creates the archive before any child starts, so that no child is killed while creating it.
    OpenBa();
    CloseBa();
    for (int round = 0; round < 3; ++round) {
        // The child must open `pr` for itself and not inherit an open handle from this process.
        ClosePr();
        auto child = testsupport::Workstation::Fork([round] {
            OpenArchive(HandlePr, "pr", 1);
            if (ArchiveStatus) return 2;
            OpenBa();
            if (ArchiveStatus) return 3;
            // The loop ends only on a failure, so a child that exits by itself is an error; its
            // codes 2, 3 and 4 tell which step failed. The round in the description keeps it
            // unique across rounds.
            for (int n = 0;; ++n) {
                FixedAssetRecord r = Asset(QStringLiteral("R%1 N%2").arg(round).arg(n).toStdString());
                if (!RegisterNewAsset(HandleBa, r).ok()) return 4;
                testsupport::TellParent('w');
            }
        });
        ASSERT_TRUE(child.started());
        EXPECT_TRUE(child.WaitForMark('w')) << "the child wrote nothing in 30 s";
        // The waits of 60, 100 and 140 ms after the first mark let the kill fall at different
        // points of the child's work.
        const int status = child.KillAfter(std::chrono::milliseconds(60 + 40 * round));
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself: " << WEXITSTATUS(status);
        OpenPr();
        // The counter is exactly the number of the last asset stored: no
        // asset without its number taken, no number taken without its asset.
        const auto rows = Assets();
        ASSERT_FALSE(rows.empty());
        // Zero-padded numbers sort as text in numeric order, so the last key is the highest.
        // Together with the row count below, this shows the numbers run from 1 to the counter
        // without a gap, over all rounds so far.
        EXPECT_EQ(std::stoi(rows.rbegin()->first), BaCounter());
        EXPECT_EQ(static_cast<int>(rows.size()), BaCounter());
    }
    OpenBa();
    // One more registration after the kills shows that nothing a dead child held still blocks the
    // archive.
    EXPECT_TRUE(RegisterNewAsset(HandleBa, Asset("Dopo")).ok());
    CloseBa();
}

}  // namespace
