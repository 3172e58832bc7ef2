// F5 on an asset field opens the asset search list and hands the chosen
// description back; the saves (and the disposal) refuse what they must,
// dates that do not exist among it, before writing and keep the operator's
// fields when the archive fails.
#include "asset_fixture.h"

#include "archive_snapshot.h"

#include "accounts/SearchLists.h"
#include "assets/AssetDisposal.h"
#include "assets/AssetEntryWindows.h"
#include "assets/AssetOtherWindows.h"
#include "assets/AssetSaves.h"
#include "assets/FixedAssetArchive.h"
#include "archive/LoadedRecordRewrite.h"
#include "assets/AssetSearchList.h"
#include "assets/PlanGrid.h"
#include "shell/Dispatcher.h"
#include "shell/MainWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <cmath>
#include <functional>

#include "archive_snapshot.h"
#include "common/Dates.h"
#include "refused_dates.h"

void RegisterAssetWindows();

namespace {

// The asset `number` as a window loaded it, shown as `description`.
FixedAssetRecord LoadedAsset(const char* number, const char* description)
{
    OpenBa();
    FixedAssetRecord loaded = AssetByNumber(HandleBa, QString::fromLatin1(number)).record.value_or(FixedAssetRecord{});
    CloseBa();
    loaded.Description = description;
    return loaded;
}

// An asset as a window shows it, for a save refused before any archive opens.
FixedAssetRecord AssetShownAs(const char* description)
{
    FixedAssetRecord shown;
    shown.Description = description;
    return shown;
}

}  // namespace

namespace {

class AssetSearchTest : public AssetTest {
protected:
    void SetUp() override
    {
        AssetTest::SetUp();
        Dispatcher::ClearRegistrations();
        RegisterAssetWindows();
        main.reset(new MDIForm1(false));
        main->show();
    }
    void TearDown() override
    {
        if (main) main->SetProgramEnd([] {});
        CloseWindows();
        main.reset();
        AssetTest::TearDown();
    }
    std::unique_ptr<MDIForm1> main;
};

// In the list: what it shows, then `key` on the row `row`.
ScriptedModals::Driver PressInList(Qt::Key key, QStringList* shown, int row = -1)
{
    return [=](QDialog& d) {
        auto* list = d.findChild<QListWidget*>("List1");
        if (!list) return;
        for (int i = 0; i < list->count(); ++i) shown->append(list->item(i)->text());
        if (row >= 0) list->setCurrentRow(row);
        QTest::keyClick(list, key);
    };
}

TEST_F(AssetSearchTest, F5ListsFromTheTypedTextAndHandsTheChoiceBack)
{
    PutAsset("00001", Asset("Attrezzi & ricambi"));
    PutAsset("00002", Asset("Furgone"));
    PutAsset("00003", Asset("Muletto"));
    PutAsset("00004", Asset("Tornio"));
    ASSERT_TRUE(Dispatcher::Open("sc3"));
    auto* w = qobject_cast<VISBENE*>(Dispatcher::Instance("VISBENE"));
    ASSERT_NE(w, nullptr);
    w->activateWindow();
    w->pickField()->setFocus();
    QCoreApplication::processEvents();

    QStringList shown;
    {
        ScriptedModals modals(PressInList(Qt::Key_Return, &shown, 1));
        QTest::keyClicks(w->pickField(), "Furgone");
        QTest::keyClick(w->pickField(), Qt::Key_F5);
        EXPECT_EQ(modals.Shown(), QStringList{"ricercab"});
    }
    EXPECT_EQ(shown, (QStringList{"Furgone", "Muletto", "Tornio"}));
    // The view shows the asset chosen at once.
    EXPECT_EQ(w->findChild<QLabel*>("Label101")->text(), "Muletto");

    shown.clear();
    {
        ScriptedModals modals(PressInList(Qt::Key_Return, &shown, 0));
        QTest::keyClick(w->pickField(), Qt::Key_F5);
    }
    EXPECT_EQ(shown.first(), "Attrezzi & ricambi");
    EXPECT_EQ(w->findChild<QLabel*>("Label101")->text(), "Attrezzi & ricambi");

    // Esc leaves the field empty and the shown asset in place.
    shown.clear();
    {
        ScriptedModals modals(PressInList(Qt::Key_Escape, &shown));
        QTest::keyClicks(w->pickField(), "Zeta");
        QTest::keyClick(w->pickField(), Qt::Key_F5);
    }
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_TRUE(w->pickField()->text().isEmpty());
    EXPECT_EQ(w->findChild<QLabel*>("Label101")->text(), "Attrezzi & ricambi");
}

TEST_F(AssetSearchTest, AFailedRegistrationKeepsTheFields)
{
    SetBaCounter(99999);  // no number left: the archive refuses the insert
    ASSERT_TRUE(Dispatcher::Open("sc1"));
    auto* w = qobject_cast<REGBENE*>(Dispatcher::Instance("REGBENE"));
    ASSERT_NE(w, nullptr);
    w->descriptionField()->setText("Tornio");
    w->findChild<DateField*>("text4")->setValue("01/02/2024");
    w->findChild<AmountField*>("text6")->setAmount(Currency::FromInt(900));
    w->findChild<AmountField*>("text8")->setAmount(Currency::FromInt(900));
    w->findChild<AmountField*>("text9")->setAmount(Currency::FromInt(25));
    w->computePlan();
    ASSERT_EQ(w->grid()->plan().size(), 5u);
    w->registra();
    EXPECT_EQ(archiveBeeps, 1);
    EXPECT_TRUE(Assets().empty());
    EXPECT_EQ(w->descriptionField()->text(), "Tornio");
    EXPECT_EQ(w->grid()->plan().size(), 5u);
    SetBaCounter(0);
    w->registra();
    EXPECT_EQ(Assets().size(), 1u);
    EXPECT_TRUE(w->descriptionField()->text().isEmpty());
}

TEST(AssetSaves, RefusalsComeBeforeAnyWrite)
{
    AssetForm f;
    f.description = "Pressa";
    f.purchaseDate = "15/03/2024";
    f.amount = 1000;
    f.amountToDepreciate = 1000;
    f.rate = 2;
    f.plan = ComputeDepreciationPlan(1000, 2, 2024, true);
    while (f.plan.size() < 62) AppendPlanRow(f.plan, 0);
    f.plan.back().totalQuota = 0;
    // Amounts first, then the plan; none of these opens an archive.
    AssetForm nan = f;
    nan.amount = std::nan("");
    EXPECT_TRUE(RegisterAsset(nan).message.startsWith("Importo non valido"));
    AssetForm negative = f;
    negative.alreadyDepreciated = 2000;
    EXPECT_EQ(RegisterAsset(negative).message, "Importo da ammortizzare negativo");
    EXPECT_EQ(ChangeAsset(negative, "00001", AssetShownAs("Pressa"), AskOverwriteChangedElsewhere).message, "Importo da ammortizzare negativo");
    AssetForm full = f;
    full.fullyDepreciated = true;
    EXPECT_EQ(RegisterAsset(full).message,
              "E' stato selezionato già ammortizzato al 100%, ma la percentuale di ammortamento inserita non corrisponde");
    EXPECT_TRUE(RegisterAsset(f).message.contains("al massimo 61"));
    // A rate the "%" field refuses is refused by the saves as well.
    const struct {
        double rate;
        const char* message;
    } rates[] = {{-5, "La percentuale non può essere minore del 2%"},
                 {1.99, "La percentuale non può essere minore del 2%"},
                 {std::nan(""), "La percentuale non può essere minore del 2%"},
                 {100.01, "La percentuale non può essere maggiore del 100%"},
                 {150, "La percentuale non può essere maggiore del 100%"}};
    for (const auto& r : rates) {
        AssetForm bad = f;
        bad.rate = r.rate;
        for (const AssetSave& s : {RegisterAsset(bad), ChangeAsset(bad, "00001", AssetShownAs("Pressa"), AskOverwriteChangedElsewhere)}) {
            EXPECT_EQ(s.outcome, AssetSave::Outcome::Refused) << r.rate;
            EXPECT_EQ(s.message, r.message) << r.rate;
            EXPECT_TRUE(s.title.isEmpty());
            EXPECT_TRUE(s.beep);
        }
    }
    AssetForm empty = f;
    empty.description.clear();
    EXPECT_EQ(RegisterAsset(empty).outcome, AssetSave::Outcome::Nothing);
}

// The description field's check, made by the saves themselves: a
// description another asset bears (blanks around it count for nothing) is
// refused with the field's message and writes nothing; a free one is
// registered, and a change keeps its own description.
TEST_F(AssetSearchTest, ADescriptionAnotherAssetBearsIsRefusedByTheSaves)
{
    PutAsset("00001", Asset("Pressa"));
    PutAsset("00002", Asset("Tornio"));
    auto form = [](const char* description) {
        AssetForm f;
        f.description = QString::fromUtf8(description);
        f.purchaseDate = "15/03/2024";
        f.amount = f.amountToDepreciate = 1000;
        f.rate = 20;
        f.plan = ComputeDepreciationPlan(1000, 20, 2024, false);
        return f;
    };
    const struct {
        const char* name;
        std::function<AssetSave(bool accepted)> save;
        const char* message;
    } cases[] = {
        {"registration", [&](bool ok) { return RegisterAsset(form(ok ? "Fresa" : "Pressa")); },
         "Bene ammortizzabile già presente"},
        {"registration, blanks around",
         [&](bool ok) { return RegisterAsset(form(ok ? " Trapano " : " Pressa ")); },
         "Bene ammortizzabile già presente"},
        {"change, blanks around",
         [&](bool ok) { return ChangeAsset(form(ok ? "Tornio CNC" : " Pressa "), "00002", LoadedAsset("00002", "Tornio"), AskOverwriteChangedElsewhere); },
         "Descrizione già registrata"},
        {"change keeping its own description",
         [&](bool ok) { return ChangeAsset(form(ok ? "Tornio CNC" : "Fresa "), "00002", LoadedAsset("00002", "Tornio CNC"), AskOverwriteChangedElsewhere); },
         "Descrizione già registrata"},
    };
    for (const auto& c : cases) {
        const testsupport::ArchiveSnapshot before = testsupport::SnapshotArchives(DataFolder);
        const AssetSave refused = c.save(false);
        EXPECT_EQ(refused.outcome, AssetSave::Outcome::Refused) << c.name;
        EXPECT_EQ(refused.message.toStdString(), c.message) << c.name;
        EXPECT_TRUE(refused.focusDescription) << c.name;
        EXPECT_EQ(testsupport::ChangedArchives(before, testsupport::SnapshotArchives(DataFolder)), "") << c.name;
        EXPECT_TRUE(c.save(true).stored()) << c.name << ": " << messages->Texts().join(" | ").toStdString();
    }
    QStringList descriptions;
    for (const auto& [number, asset] : Assets()) descriptions << QString::fromStdString(asset.Description);
    descriptions.sort();
    EXPECT_EQ(descriptions.join(","), "Fresa,Pressa,Tornio CNC,Trapano");
    EXPECT_EQ(messages->Count(), 0);
}

// The change writes over the asset as stored now only what its form
// changed since the load: a category and notes saved meanwhile on another
// workstation stay; an asset deleted meanwhile is not written again.
TEST_F(AssetSearchTest, AChangeKeepsWhatAnotherWorkstationSavedAfterTheLoad)
{
    PutAsset("00001", Asset("Pressa"));
    const FixedAssetRecord loaded = LoadedAsset("00001", "Pressa");
    FixedAssetRecord elsewhere = loaded;
    elsewhere.Category = "Macchinari";
    elsewhere.Notes = "revisionata";
    PutAsset("00001", elsewhere);

    AssetForm f;
    f.description = "Pressa";
    f.category = "Automezzi";  // as loaded
    f.assetClass = "Presse";   // changed here
    f.purchaseDate = "15/03/2024";
    f.documentRef = "FT 12";
    f.amount = f.amountToDepreciate = 1000;
    f.rate = 20;
    f.plan = ComputeDepreciationPlan(1000, 20, 2024, false);
    ASSERT_TRUE(ChangeAsset(f, "00001", loaded, AskOverwriteChangedElsewhere).stored()) << messages->Texts().join(" | ").toStdString();
    FixedAssetRecord expected = elsewhere;
    expected.AssetClass = "Presse";
    EXPECT_EQ(Assets().at("00001"), expected);
    EXPECT_EQ(messages->Count(), 0);

    OpenBa();
    ASSERT_EQ(VmxDelete(HandleBa, "00001"), VmxStat::Ok);
    CloseBa();
    EXPECT_EQ(ChangeAsset(f, "00001", loaded, AskOverwriteChangedElsewhere).outcome, AssetSave::Outcome::Failed);
    EXPECT_TRUE(Assets().empty());
    EXPECT_EQ(messages->Texts(), QStringList{LoadedRecordGoneMessage(QStringLiteral("il bene ammortizzabile «Pressa»"))});
}

// A manual plan typed for the cost the window loaded, while another
// workstation changed the cost and its plan: the depreciation hangs
// together, so the save asks first; "NO" leaves the other's asset, "SI"
// stores the window's cost and plan together.
TEST_F(AssetSearchTest, AManualPlanOverACostChangedElsewhereIsAsked)
{
    for (const bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite ? "overwrite" : "keep");
        PutAsset("00001", Asset("Pressa", 1000, 20));
        const FixedAssetRecord loaded = LoadedAsset("00001", "Pressa");
        const FixedAssetRecord theirs = Asset("Pressa", 1200, 20);
        PutAsset("00001", theirs);
        DepreciationPlan plan = ComputeDepreciationPlan(1000, 25, 2024, false);
        std::vector<ChangedElsewhere> asked;
        const AssetSave s = StoreManualPlan(plan, "00001", loaded, [&](const ChangedElsewhere& changed) {
            asked.push_back(changed);
            return overwrite;
        });
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_TRUE(asked[0].fields.contains("Importo: 1.200,00")) << asked[0].fields.join(" | ").toStdString();
        const FixedAssetRecord stored = Assets().at("00001");
        if (overwrite) {
            EXPECT_TRUE(s.stored());
            EXPECT_EQ(stored.Amount, 1000);
            EXPECT_EQ(stored.ManualPlan, 1);
            EXPECT_EQ(PlanTotal(PlanFromRecord(stored)), Currency::FromDouble(1000));
        } else {
            EXPECT_EQ(s.outcome, AssetSave::Outcome::Kept);
            EXPECT_EQ(s.kept, theirs);
            EXPECT_EQ(stored, theirs);
        }
    }
}

// A year's depreciation registered on another workstation after the window
// loaded the asset (with the cost changed there too): overwriting the plan
// with the window's would mark that year as not registered, and the yearly
// depreciation would register it again. Refused, the other's asset kept.
TEST_F(AssetSearchTest, AnOverwriteNeverUndoesAYearRegisteredElsewhere)
{
    PutAsset("00001", Asset("Pressa", 1000, 20));
    const FixedAssetRecord loaded = LoadedAsset("00001", "Pressa");
    FixedAssetRecord theirs = Asset("Pressa", 1200, 20);
    theirs.PlanRegistered[0] = 1;
    PutAsset("00001", theirs);
    int asked = 0;
    const AssetSave s = StoreManualPlan(ComputeDepreciationPlan(1000, 25, 2024, false), "00001", loaded,
                                        [&](const ChangedElsewhere&) {
                                            ++asked;
                                            return true;
                                        });
    // "SI" could never be stored: no question, the operator told why.
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(s.outcome, AssetSave::Outcome::Refused);
    EXPECT_EQ(s.message, AssetYearRegisteredElsewhereMessage());
    EXPECT_EQ(Assets().at("00001"), theirs);
}

// The rate changed on another workstation (a process of its own: four rows
// of 250,00), the cost here (five rows of 240,00): the question names the
// other's plan row by row and says that the window's fifth row goes with
// "NO"; with the rows the other way round, that the other's go with "SI".
TEST_F(AssetSearchTest, TheQuestionNamesTheOthersPlanByItsRowsAndTheRowsThatWouldGo)
{
    for (const bool shorterHere : {false, true}) {
        SCOPED_TRACE(shorterHere ? "the window's plan shorter" : "the window's plan longer");
        PutAsset("00001", Asset("Pressa", 1000, 20));
        const FixedAssetRecord loaded = LoadedAsset("00001", "Pressa");
        const FixedAssetRecord theirs = shorterHere ? Asset("Pressa", 1000, 10) : Asset("Pressa", 1000, 25);
        auto other = testsupport::Workstation::Fork([theirs] {
            OpenBa();
            if (ArchiveStatus != VmxStat::Ok) return 2;
            return VmxPut(HandleBa, "00001", theirs, VmxMode::Replace) == VmxStat::Ok ? 0 : 3;
        });
        ASSERT_EQ(testsupport::ExitCode(other.Wait()), 0);

        AssetForm f;
        f.description = "Pressa";
        f.category = "Automezzi";
        f.assetClass = "Furgoni";
        f.purchaseDate = "15/03/2024";
        f.documentRef = "FT 12";
        f.amount = f.amountToDepreciate = 1200;
        f.rate = 20;
        f.plan = ComputeDepreciationPlan(1200, 20, 2024, false);
        std::vector<ChangedElsewhere> asked;
        const AssetSave s = ChangeAsset(f, "00001", loaded, [&](const ChangedElsewhere& changed) {
            asked.push_back(changed);
            return false;
        });
        EXPECT_EQ(s.outcome, AssetSave::Outcome::Kept);
        EXPECT_EQ(Assets().at("00001"), theirs);
        ASSERT_EQ(asked.size(), 1u);
        const QStringList& fields = asked[0].fields;
        const QString told = fields.join(" | ");
        for (const QString& field : fields)
            EXPECT_FALSE(field.startsWith("Piano ammortamento,")) << told.toStdString();
        if (!shorterHere) {
            EXPECT_TRUE(fields.contains("Piano ammortamento dell'altra postazione (4 righe, totale 1.000,00):"))
                << told.toStdString();
            for (int row = 0; row < 4; ++row)
                EXPECT_TRUE(fields.contains(QStringLiteral("  riga %1: anno %2, totale 250,00").arg(row + 1).arg(2024 + row)))
                    << told.toStdString();
            EXPECT_TRUE(fields.contains("Con NO la riga 5 del piano di questa finestra va persa (il piano dell'altra "
                                        "postazione ha 4 righe)."))
                << told.toStdString();
        } else {
            EXPECT_TRUE(fields.contains("Piano ammortamento dell'altra postazione (10 righe, totale 1.000,00):"))
                << told.toStdString();
            EXPECT_TRUE(fields.contains("  riga 10: anno 2033, totale 100,00")) << told.toStdString();
            EXPECT_TRUE(fields.contains("Con SI le righe da 6 a 10 del piano dell'altra postazione vanno perse (il "
                                        "piano di questa finestra ha 5 righe)."))
                << told.toStdString();
        }
    }
}

TEST_F(AssetSearchTest, AChangedPlanPastSixtyOneRowsIsRefused)
{
    PutAsset("00001", Asset("Pressa", 1000, 2, true));
    AssetForm f;
    f.description = "Pressa";
    f.purchaseDate = "15/03/2024";
    f.amount = f.amountToDepreciate = 1000;
    f.rate = 2;
    f.plan = ComputeDepreciationPlan(1000, 2, 2024, true);
    while (f.plan.size() < 62) AppendPlanRow(f.plan, 0);
    const AssetSave s = ChangeAsset(f, "00001", LoadedAsset("00001", "Pressa"), AskOverwriteChangedElsewhere);
    EXPECT_EQ(s.outcome, AssetSave::Outcome::Refused);
    EXPECT_TRUE(s.message.contains("al massimo 61"));
    EXPECT_EQ(Assets().at("00001"), Asset("Pressa", 1000, 2, true));
    f.plan.pop_back();
    EXPECT_TRUE(ChangeAsset(f, "00001", LoadedAsset("00001", "Pressa"), AskOverwriteChangedElsewhere).stored());
    EXPECT_EQ(Assets().at("00001").LastPlanRow, 60);
}

}  // namespace

TEST_F(AssetTest, DatesThatDoNotExistAreRefusedBeforeAnythingIsWritten)
{
    PutAsset("00001", Asset("FURGONE"));
    FixedAssetRecord banco = Asset("BANCO");
    banco.PurchaseDate = "10/01/2024";  // disposed of on 29 February
    PutAsset("00002", banco);
    AssetForm f;
    f.description = "Tornio";
    f.amount = 900;
    f.amountToDepreciate = 900;
    f.rate = 25;
    f.plan = ComputeDepreciationPlan(900, 25, 2024, false);
    struct Answer {
        bool stored;
        QString message;
    };
    struct Registration {
        const char* name;
        std::function<Answer(const QString& date)> registers;
    };
    auto save = [](const AssetSave& s) {
        if (s.outcome == AssetSave::Outcome::Refused) {
            EXPECT_TRUE(s.focusDate);
            EXPECT_EQ(s.title, "Errore");
        }
        return Answer{s.stored(), s.message};
    };
    const Registration registrations[] = {
        {"registration",
         [&](const QString& date) {
             AssetForm g = f;
             g.purchaseDate = date;
             return save(RegisterAsset(g));
         }},
        {"change",
         [&](const QString& date) {
             AssetForm g = f;
             g.description = "FURGONE";
             g.purchaseDate = date;
             return save(ChangeAsset(g, "00001", LoadedAsset("00001", "FURGONE"), AskOverwriteChangedElsewhere));
         }},
        {"disposal",
         [](const QString& date) {
             const DisposalOutcome d = DisposeOfAsset("BANCO", date, "", [] { return true; });
             return Answer{d.result == DisposalResult::Done, d.refusal};
         }},
    };
    for (const Registration& r : registrations) {
        for (const QString& date : testsupport::DatesNeverStored()) {
            SCOPED_TRACE(std::string(r.name) + " " + date.toStdString());
            const testsupport::ArchiveSnapshot before = testsupport::SnapshotArchives(DataFolder);
            const Answer a = r.registers(date);
            EXPECT_FALSE(a.stored);
            EXPECT_EQ(a.message, InvalidDateMessage());
            EXPECT_EQ(testsupport::ChangedArchives(before, testsupport::SnapshotArchives(DataFolder)), "");
        }
    }
    EXPECT_EQ(Assets().size(), 2u);

    // 29 February of 2024 is a date: stored.
    for (const Registration& r : registrations) {
        SCOPED_TRACE(r.name);
        EXPECT_TRUE(r.registers(testsupport::LeapDay()).stored);
    }
    const auto assets = Assets();
    ASSERT_EQ(assets.size(), 3u);
    EXPECT_EQ(assets.at("00001").PurchaseDate, "29/02/2024");
    EXPECT_EQ(assets.at("00002").DisposalDate, "29/02/2024");
    for (const auto& [number, asset] : assets)
        if (asset.Description == "Tornio") EXPECT_EQ(asset.PurchaseDate, "29/02/2024");
}
