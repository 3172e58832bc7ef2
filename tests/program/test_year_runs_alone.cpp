// The year's runs and the runs that walk a year's (or the company's)
// archives whole to write a result take what they work on to themselves: with
// another workstation in it they are refused at once, with one message,
// nothing changed and the window left open; once the other has closed the
// company, or died, they run.
#include "archive_snapshot.h"
#include "documents/registration_fixture.h"
#include "other_workstation.h"

#include "admin/ArchiveSet.h"
#include "admin/NewYearWindow.h"
#include "admin/TransferDocumentsWindow.h"
#include "admin/TransferDueDatesWindow.h"
#include "archive/CompanyUse.h"
#include "archive/FixedAssetRecord.h"
#include "assets/YearlyDepreciationWindow.h"
#include "entries/PurchaseRenumberWindow.h"
#include "warehouse/StockWindows.h"

#include <QLineEdit>

#include <functional>
#include <memory>

namespace {

class YearRunsAlone : public RegistrationTest {
protected:
    void SetUp() override
    {
        RegistrationTest::SetUp();
        if (HasFatalFailure()) return;
        // This workstation is in the company, as after the company choice:
        // its own presence does not stand in the way of its operations.
        ASSERT_EQ(EnterInstallation(), QString());
        ASSERT_EQ(::EnterCompany(QStringLiteral("AB"), QStringLiteral("2024")), QString());
        OpenArchive(HandleCt, "ct", 1);
        ASSERT_EQ(ArchiveStatus, VmxStat::Ok);
        // The year before, with its own archives (the company-wide ones
        // serve it already).
        for (const ArchiveSpec* spec : CompanyArchiveSet()) {
            const QString suffix = QLatin1String(spec->suffix);
            if (suffix == "ssmod" || suffix == "fx" || suffix == "ba") continue;
            CreateSetArchive(*spec, QStringLiteral("2023"), CompanyCode, 1);
            ASSERT_EQ(ArchiveStatus, VmxStat::Ok) << spec->suffix;
        }
    }

    void TearDown() override
    {
        LeaveCompany();
        LeaveInstallation();
        RegistrationTest::TearDown();
    }

    // Every record of the archive `suffix` of `year`.
    template <class R>
    static std::map<std::string, R> YearRows(const char* year, const char* suffix)
    {
        std::map<std::string, R> out;
        VmxHandle h = 0;
        if (VmxOpen(EngineName(ArchiveFileNameFor(QLatin1String(suffix), QLatin1String(year), CompanyCode)), 0, 3, h,
                    ArchivePassword) != VmxStat::Ok)
            return out;
        VmxBOF(h, 0);
        std::string key, key2, primary;
        R record;
        while (VmxGet(h, 0, VmxOp::Next, key, key2, primary, record) == VmxStat::Ok) out.emplace(primary, record);
        VmxClose(h);
        return out;
    }

    static void PutInYear(const char* year, const char* suffix, const std::string& key, const auto& record)
    {
        VmxHandle h = 0;
        ASSERT_EQ(VmxOpen(EngineName(ArchiveFileNameFor(QLatin1String(suffix), QLatin1String(year), CompanyCode)), 0,
                          3, h, ArchivePassword),
                  VmxStat::Ok);
        EXPECT_EQ(VmxPut(h, key, record, VmxMode::Store), VmxStat::Ok);
        VmxClose(h);
    }

    // An asset whose plan has a row for 2023 and one for 2024, the latter
    // registered as `registered2024` says.
    static FixedAssetRecord Asset(bool registered2024)
    {
        FixedAssetRecord r;
        r.Description = "BANCO";
        r.RatePercent = 20;
        r.PurchaseDate = "15/03/2023";
        r.Amount = r.AmountToDepreciate = 200;
        r.LastPlanRow = 1;
        for (int i = 0; i < 2; ++i) {
            r.PlanYear[i] = static_cast<std::int16_t>(2023 + i);
            r.PlanCost[i] = 200;
            r.PlanOrdinaryRate[i] = r.PlanTotalRate[i] = 20;
            r.PlanOrdinaryQuota[i] = r.PlanTotalQuota[i] = 100;
        }
        r.PlanRegistered[0] = 1;
        r.PlanRegistered[1] = registered2024 ? 1 : 0;
        return r;
    }
};

// One operation: what it needs, its window, the press of its button, and
// whether it did its work.
struct AloneCase {
    const char* name;
    const char* otherYear;   // where the other workstation is
    const char* scopeYear;   // what the refusal names ("" the whole company)
    std::function<void()> prepare;
    std::function<QWidget*()> open;
    std::function<void(QWidget*, ScriptedMessages&)> press;
    std::function<bool()> ran;
};

class YearRunAloneTable : public YearRunsAlone,
                          public ::testing::WithParamInterface<std::tuple<int, bool>> {
public:
    static const std::vector<AloneCase>& Cases()
    {
        static const std::vector<AloneCase> cases = {
            {"NewYear", "2024", "2024", [] {}, [] { return new APANNO; },
             [](QWidget* w, ScriptedMessages&) { static_cast<APANNO*>(w)->apriAnno(); },
             [] { return YearArchivesExist(QStringLiteral("2025"), CompanyCode); }},
            {"DueDateTransfer", "2023", "2023",
             [] {
                 CustomerDueDateRecord due;
                 due.DocumentNumber = "7";
                 due.AccountCode = "00060";
                 due.Amount = 100;
                 due.DueDate = "20240110";
                 PutInYear("2023", "sd", "00000001", due);
             },
             [] { return new TRAPA; }, [](QWidget* w, ScriptedMessages&) { static_cast<TRAPA*>(w)->trasferisci(); },
             [] { return YearRows<CustomerDueDateRecord>("2024", "sd").size() == 1; }},
            {"DocumentTransfer", "2023", "2023",
             [] {
                 DocumentRecord offer;
                 offer.NumberSlot1 = "00003";
                 PutInYear("2023", "xx", "00000001", offer);
             },
             [] { return new TRADOCS; },
             [](QWidget* w, ScriptedMessages&) { static_cast<TRADOCS*>(w)->trasferisci(); },
             [] { return YearRows<DocumentRecord>("2024", "xx").size() == 1; }},
            {"ProtocolRenumbering", "2024", "2024",
             [] {
                 PurchaseVatRecord row;
                 row.Month = "03";
                 row.Protocol = "00001";
                 row.RegistrationDate = "10/03/2024";
                 row.SupplierCode = "00070";
                 PutInYear("2024", "ia", "00000001", row);
             },
             [] {
                 auto* w = new VARPROT;
                 w->findChild<QLineEdit*>("Text1")->setText("1");
                 return w;
             },
             [](QWidget* w, ScriptedMessages&) { static_cast<VARPROT*>(w)->renumber(); },
             [] { return YearRows<PurchaseVatRecord>("2024", "ia").at("00000001").Protocol == "00002"; }},
            {"StockRebuild", "2024", "2024",
             [] {
                 // A delivery note's movement the totals never saw.
                 StockMovementRecord m;
                 m.MovementType = "sc";
                 m.MovementDate = "20240310";
                 m.ArticleCode = "A1";
                 m.Quantity = 2;
                 m.Value = 20;
                 PutInYear("2024", "mm", "00000001", m);
             },
             [] { return new RICMAG; }, [](QWidget* w, ScriptedMessages&) { static_cast<RICMAG*>(w)->rebuild(); },
             [] { return YearRows<ArticleRecord>("2024", "ma").at("A1").StockQuantity == 8; }},
            // The assets serve every year: another workstation in 2023 is in
            // their way too.
            {"YearlyDepreciation", "2023", "", [] { ASSERT_EQ(WriteRecord("ba", "00001", Asset(false)), VmxStat::Ok); },
             [] { return new AMMBENE; },
             [](QWidget* w, ScriptedMessages& m) {
                 m.Answer(MsgYes);
                 static_cast<AMMBENE*>(w)->registra();
             },
             [] { return Rows<FixedAssetRecord>("ba").at("00001").PlanRegistered[1] == 1; }},
            {"DepreciationCancellation", "2023", "", [] { ASSERT_EQ(WriteRecord("ba", "00001", Asset(true)), VmxStat::Ok); },
             [] { return new ANNAMM; },
             [](QWidget* w, ScriptedMessages& m) {
                 m.Answer({MsgYes, MsgYes});
                 static_cast<ANNAMM*>(w)->registra();
             },
             [] { return Rows<FixedAssetRecord>("ba").at("00001").PlanRegistered[1] == 0; }},
        };
        return cases;
    }
};

}  // namespace

TEST_P(YearRunAloneTable, RefusedWhileAnotherWorkstationIsInAndRunOnceItHasGone)
{
    const AloneCase& c = Cases().at(static_cast<std::size_t>(std::get<0>(GetParam())));
    const bool killed = std::get<1>(GetParam());
    c.prepare();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(c.ran());

    testsupport::OtherWorkstation other(QStringLiteral("AB"), QLatin1String(c.otherYear));
    ASSERT_TRUE(other.entered());

    std::unique_ptr<QWidget> window(c.open());
    window->show();
    QCoreApplication::processEvents();
    const testsupport::ArchiveSnapshot before = testsupport::SnapshotArchives(DataFolder);
    messages->Clear();
    c.press(window.get(), *messages);

    // One message saying why, nothing written, the window still there.
    const QString refusal = CompanyInUseMessage({QStringLiteral("AB"), QLatin1String(c.scopeYear)}, false);
    EXPECT_EQ(messages->Last().text, refusal);
    EXPECT_EQ(messages->Last().style, MsgWarning);
    EXPECT_EQ(messages->Last().title, QStringLiteral("Attenzione"));
    EXPECT_EQ(messages->Texts().count(refusal), 1);
    EXPECT_EQ(archiveBeeps, 0);
    EXPECT_EQ(testsupport::ChangedArchives(before, testsupport::SnapshotArchives(DataFolder)), "");
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(c.ran());
    EXPECT_TRUE(other.DeletedFilesHeld().empty());

    if (killed) other.Kill();
    else ASSERT_EQ(other.Leave(), 0);

    messages->Clear();
    c.press(window.get(), *messages);
    EXPECT_FALSE(messages->Texts().contains(refusal)) << messages->Texts().join(" | ").toStdString();
    EXPECT_EQ(archiveBeeps, 0) << messages->Texts().join(" | ").toStdString();
    EXPECT_TRUE(c.ran());
}

INSTANTIATE_TEST_SUITE_P(Operations, YearRunAloneTable,
                         ::testing::Combine(::testing::Range(0, 7), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<int, bool>>& info) {
                             return std::string(YearRunAloneTable::Cases().at(
                                        static_cast<std::size_t>(std::get<0>(info.param))).name) +
                                    (std::get<1>(info.param) ? "_AfterAKill" : "_AfterTheOtherLeft");
                         });

// The case the new year was found wanting in: the other workstation stores a
// delivery note while the operator opens the year. Refused while it is in
// the company; once it has stored the note and left, the year opens with the
// note in the opening stock.
TEST_F(YearRunsAlone, NewYearRefusedWhileAnotherRegistersThenCarriesItsDeliveryNote)
{
    testsupport::OtherWorkstation other(QStringLiteral("AB"), QStringLiteral("2024"), [] {
        DocumentDraft d = Draft(DocumentKind::DeliveryNote, 1, "ROSSI MARIO SRL");
        Line(d, 1, "A1", 3, 10, "22");
        Summarise(d);
        return Register(d).written;
    });
    ASSERT_TRUE(other.entered());

    APANNO window;
    window.show();
    messages->Clear();
    window.apriAnno();
    EXPECT_EQ(messages->Texts(),
              QStringList{CompanyInUseMessage({QStringLiteral("AB"), QStringLiteral("2024")}, false)});
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(YearArchivesExist(QStringLiteral("2025"), CompanyCode));

    // The other operator registers the note, then closes the company.
    ASSERT_TRUE(other.Poke());
    ASSERT_EQ(other.Leave(), 0);
    EXPECT_EQ(Article("A1").StockQuantity, 7);

    messages->Clear();
    window.apriAnno();
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    ASSERT_TRUE(YearArchivesExist(QStringLiteral("2025"), CompanyCode));
    const ArticleRecord opening = YearRows<ArticleRecord>("2025", "ma").at("A1");
    EXPECT_EQ(opening.InitialQuantity, 7);
    EXPECT_EQ(opening.StockQuantity, 7);
    EXPECT_EQ(archiveBeeps, 0);
}
