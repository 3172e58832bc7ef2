// The fixed-asset windows driven from their menu keys with the keyboard:
// registration with its plan in the grid, change, view, deletion and the
// manual plan.
#include "asset_fixture.h"

#include "assets/AssetEntryWindows.h"
#include "assets/AssetOtherWindows.h"
#include "assets/DepreciationPlan.h"
#include "assets/AssetSaves.h"
#include "assets/FixedAssetArchive.h"
#include "assets/PlanGrid.h"
#include "common/EntryWidgets.h"
#include "shell/Dispatcher.h"
#include "shell/MainWindow.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

void RegisterAssetWindows();

namespace {

class AssetWindowTest : public AssetTest {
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

    template <class W>
    W* open(const char* key, const char* name)
    {
        EXPECT_TRUE(Dispatcher::Open(QLatin1String(key)));
        auto* w = qobject_cast<W*>(Dispatcher::Instance(QLatin1String(name)));
        EXPECT_NE(w, nullptr);
        if (w) {
            w->activateWindow();
            QCoreApplication::processEvents();
        }
        return w;
    }
    static void enter(QWidget* f)
    {
        if (!f->window()->isActiveWindow()) {
            f->window()->activateWindow();
            QCoreApplication::processEvents();
        }
        f->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
    }
    static QWidget* focused() { return QApplication::focusWidget(); }
    // Types `text` where the focus is, then Tab.
    static void typeTab(const QString& text)
    {
        if (!text.isEmpty()) QTest::keyClicks(focused(), text);
        QTest::keyClick(focused(), Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
    static void alt(Qt::Key key)
    {
        QTest::keyClick(focused(), key, Qt::AltModifier);
        QCoreApplication::processEvents();
    }
    static QString cell(PlanGrid* g, int row, int column)
    {
        return g->mainPane()->model()->index(row, column).data().toString();
    }
    // Types into a cell of the grid's right pane and waits for the recomputation.
    static void typeCell(PlanGrid* g, int row, int column, const QString& text)
    {
        QTableView* pane = column <= 1 ? g->frozenPane() : g->mainPane();
        pane->setFocus();
        g->setCurrentCell(row, column);
        for (QChar ch : text) QTest::keyClicks(QApplication::focusWidget(), QString(ch));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    std::unique_ptr<MDIForm1> main;
};

TEST_F(AssetWindowTest, RegisterAnAssetWithTheKeyboardAndSeeItsPlan)
{
    auto* w = open<REGBENE>("sc1", "REGBENE");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(focused(), w->descriptionField());
    typeTab("Furgone Ducato");
    typeTab("Automezzi");
    typeTab("Furgoni");
    EXPECT_EQ(w->findChild<DateField*>("text4")->value(), "__/__/2024");
    typeTab("1503");
    EXPECT_EQ(w->findChild<DateField*>("text4")->value(), "15/03/2024");
    typeTab("FT 12");
    typeTab("10000");
    typeTab("");
    EXPECT_EQ(w->findChild<QLineEdit*>("text8")->text(), "10.000,00");
    typeTab("");
    typeTab("20");
    alt(Qt::Key_P);
    PlanGrid* g = w->grid();
    ASSERT_EQ(g->plan().size(), 6u);  // halved first year by default
    EXPECT_EQ(cell(g, 0, 1), "2024");
    EXPECT_EQ(cell(g, 0, 5), "10,00");
    EXPECT_EQ(cell(g, 0, 9), "1.000,00");
    EXPECT_EQ(cell(g, 1, 9), "2.000,00");
    EXPECT_EQ(cell(g, 5, 1), "2029");

    // A reduction of the first year: the last year goes back to the rate
    // and then takes what remains to 100.
    typeCell(g, 0, 4, "-5");
    ASSERT_EQ(g->plan().size(), 6u);
    EXPECT_EQ(cell(g, 0, 5), "5,00");
    EXPECT_EQ(cell(g, 5, 5), "15,00");
    EXPECT_EQ(cell(g, 5, 9), "1.500,00");
    EXPECT_EQ(messages->Count(), 0);
    // An accelerated rate on the last year is not compensated: the totals
    // pass the amount and the window warns. A second comma and a letter are
    // refused by the cell.
    typeCell(g, 5, 7, "1,5,x");
    EXPECT_DOUBLE_EQ(g->plan()[5].acceleratedRate, 1.5);
    EXPECT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->Last().text, "Il totale delle quote annuali è maggiore all'importo da ammortizzare");

    alt(Qt::Key_R);
    EXPECT_EQ(messages->Last().text, "Il totale delle quote annuali non è uguale all'importo da ammortizzare");
    EXPECT_TRUE(Assets().empty());
    EXPECT_EQ(w->descriptionField()->text(), "Furgone Ducato");  // kept for a correction

    enter(w->descriptionField());
    alt(Qt::Key_P);
    alt(Qt::Key_R);
    const auto rows = Assets();
    ASSERT_EQ(rows.size(), 1u);
    const FixedAssetRecord& r = rows.begin()->second;
    EXPECT_EQ(rows.begin()->first, "00001");
    EXPECT_EQ(r.Description, "Furgone Ducato");
    EXPECT_EQ(r.PurchaseDate, "15/03/2024");
    EXPECT_EQ(r.AmountToDepreciate, 10000);
    EXPECT_EQ(r.FirstYearHalved, 1);
    EXPECT_EQ(r.LastPlanRow, 5);
    EXPECT_EQ(r.PlanTotalQuota[0], 1000);
    EXPECT_TRUE(w->descriptionField()->text().isEmpty());
    EXPECT_TRUE(g->plan().empty());

    // The same description again is refused on leaving the field.
    enter(w->descriptionField());
    typeTab("Furgone Ducato");
    EXPECT_EQ(messages->Last().text, "Bene ammortizzabile già presente");
    EXPECT_EQ(focused(), w->descriptionField());
}

TEST_F(AssetWindowTest, RegistrationRefusals)
{
    auto* w = open<REGBENE>("sc1", "REGBENE");
    ASSERT_NE(w, nullptr);
    auto set = [&](const char* name, const QString& text) {
        auto* f = w->findChild<QLineEdit*>(name);
        enter(f);
        f->selectAll();
        QTest::keyClicks(f, text);
        QTest::keyClick(f, Qt::Key_Tab);
        QCoreApplication::processEvents();
    };
    set("Text1", "Tornio");
    set("text4", "0101");
    set("text6", "1000");
    set("text9", "1,5");
    EXPECT_EQ(messages->Last().text, "La percentuale non può essere minore del 2%");
    set("text9", "100");
    w->findChild<QCheckBox*>("Check20")->setChecked(true);
    w->computePlan();
    ASSERT_EQ(w->grid()->plan().size(), 2u);
    alt(Qt::Key_R);
    EXPECT_EQ(messages->Last().text, "E' stato selezionato già ammortizzato al 100%, ma c'è una incongruenza nei dati");
    w->findChild<QCheckBox*>("Check1")->setChecked(false);
    w->computePlan();
    alt(Qt::Key_R);
    const auto rows = Assets();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.begin()->second.PlanRegistered[0], 1);
    EXPECT_EQ(rows.begin()->second.LastPlanRow, 0);
}

// The asset as its change form gives it.
AssetForm FormOf(const FixedAssetRecord& r)
{
    AssetForm f;
    f.description = QString::fromStdString(r.Description);
    f.category = QString::fromStdString(r.Category);
    f.assetClass = QString::fromStdString(r.AssetClass);
    f.purchaseDate = QString::fromStdString(r.PurchaseDate);
    f.documentRef = QString::fromStdString(r.DocumentRef);
    f.notes = QString::fromStdString(r.Notes);
    f.amount = r.Amount;
    f.alreadyDepreciated = r.AlreadyDepreciated;
    f.amountToDepreciate = r.AmountToDepreciate;
    f.rate = r.RatePercent;
    f.firstYearHalved = r.FirstYearHalved == 1;
    f.plan = PlanFromRecord(r);
    return f;
}

// An asset whose plan depreciates its amount at its rate.
void ExpectConsistent(const FixedAssetRecord& r, double amount, double rate)
{
    EXPECT_EQ(r.Amount, amount);
    EXPECT_EQ(r.AmountToDepreciate, amount);
    EXPECT_EQ(r.RatePercent, rate);
    const DepreciationPlan plan = PlanFromRecord(r);
    EXPECT_EQ(PlanTotal(plan), Currency::FromDouble(amount));
    EXPECT_EQ(plan, ComputeDepreciationPlan(amount, rate, 2024, true));
}

// The asset loaded on two workstations: on the other one the cost goes from
// 20.000 to 24.000 with its plan; here "%" goes from 20 to 25 with a plan on
// 20.000. The save here asks before writing, naming the asset and the
// other's values; "NO" leaves the other's asset and shows it, "SI" stores
// this window's depreciation whole. Either way the stored plan depreciates
// the stored amount at the stored rate.
TEST_F(AssetWindowTest, CostChangedThereAndRateHereIsAskedAndStaysConsistent)
{
    auto* w = open<VARBENE>("sc2", "VARBENE");
    ASSERT_NE(w, nullptr);
    for (const bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite ? "overwrite" : "keep");
        PutAsset("00001", Asset("Tornio", 20000, 20, true));
        messages->Clear();
        enter(w->pickField());
        typeTab("Tornio");
        ASSERT_EQ(w->loadedAssetNumber(), "00001");

        ClosePr();
        auto other = testsupport::Workstation::Fork([] {
            OpenArchive(HandlePr, "pr", 1);
            OpenBa();
            const FixedAssetRecord loaded = AssetByNumber(HandleBa, "00001").record.value_or(FixedAssetRecord{});
            CloseBa();
            AssetForm f = FormOf(loaded);
            f.amount = f.amountToDepreciate = 24000;
            f.plan = ComputeDepreciationPlan(24000, 20, 2024, true);
            return ChangeAsset(f, "00001", loaded, AskOverwriteChangedElsewhere).stored() ? 0 : 4;
        });
        ASSERT_EQ(testsupport::ExitCode(other.Wait()), 0);
        OpenPr();
        const FixedAssetRecord theirs = Assets().at("00001");
        ExpectConsistent(theirs, 24000, 20);

        auto* rate = w->findChild<QLineEdit*>("text9");
        enter(rate);
        rate->selectAll();
        typeTab("25");
        messages->Answer(MsgYes);  // "Ricalcolare il piano di ammortamento?"
        w->computePlan();
        ASSERT_EQ(PlanTotal(w->grid()->plan()), Currency::FromDouble(20000));
        messages->Answer(overwrite ? MsgYes : MsgNo);
        alt(Qt::Key_R);
        ASSERT_EQ(messages->Count(), 2) << messages->Texts().join(" | ").toStdString();
        const QString question = messages->Last().text;
        EXPECT_TRUE(question.contains("il bene ammortizzabile «Tornio»")) << question.toStdString();
        EXPECT_TRUE(question.contains("Importo: 24.000,00")) << question.toStdString();
        EXPECT_EQ(messages->Last().style, MsgWarningDefaultNo);
        const FixedAssetRecord stored = Assets().at("00001");
        if (overwrite) {
            ExpectConsistent(stored, 20000, 25);
        } else {
            EXPECT_EQ(stored, theirs);
            // The stored asset in the window.
            EXPECT_EQ(w->findChild<QLineEdit*>("text6")->text(), "24.000,00");
            EXPECT_EQ(rate->text(), "20,00");
            EXPECT_EQ(PlanTotal(w->grid()->plan()), Currency::FromDouble(24000));
        }
        // The yearly depreciation of 2024 takes the first row of a plan of
        // the stored amount.
        EXPECT_EQ(stored.PlanTotalQuota[0], overwrite ? 2500 : 2400);
    }
}

TEST_F(AssetWindowTest, ChangeKeepsRegisteredYearsAndNeverUndisposes)
{
    FixedAssetRecord r = Asset("Muletto", 5000, 20);
    r.PlanRegistered[0] = 1;
    r.ManualPlan = 1;
    PutAsset("00004", r);
    FixedAssetRecord gone = Asset("Vecchio", 100, 50);
    gone.Disposed = 1;
    gone.DisposalDate = "01/02/2024";
    PutAsset("00005", gone);

    auto* w = open<VARBENE>("sc2", "VARBENE");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(focused(), w->pickField());
    typeTab("Vecchio");
    EXPECT_EQ(messages->Last().text, "Bene già dismesso");
    EXPECT_TRUE(w->descriptionField()->text().isEmpty());

    enter(w->pickField());
    w->pickField()->selectAll();  // the refused description stays for a correction
    typeTab("Muletto");
    EXPECT_EQ(w->descriptionField()->text(), "Muletto");
    EXPECT_EQ(w->grid()->caption(), "Piano ammortamento (registrato manualmente)");
    EXPECT_FALSE(w->findChild<QPushButton*>("command1")->isEnabled());
    EXPECT_TRUE(w->grid()->isRegistered(0));
    // A registered row opens only its note.
    const int before = messages->Count();
    typeCell(w->grid(), 0, 4, "5");
    EXPECT_EQ(w->grid()->plan()[0].rateAdjustment, 0);
    typeCell(w->grid(), 0, 10, "pagato");
    EXPECT_EQ(w->grid()->plan()[0].note, "pagato");
    EXPECT_EQ(messages->Count(), before);

    auto* category = w->findChild<QLineEdit*>("text2");
    enter(category);
    category->selectAll();
    QTest::keyClicks(category, "Carrelli");
    alt(Qt::Key_R);
    auto rows = Assets();
    EXPECT_EQ(rows.at("00004").Category, "Carrelli");
    EXPECT_EQ(rows.at("00004").PlanRegistered[0], 1);
    EXPECT_EQ(rows.at("00004").ManualPlan, 1);
    EXPECT_EQ(rows.at("00004").PlanNote[0], "pagato");
    EXPECT_TRUE(w->descriptionField()->text().isEmpty());

    // Disposed of by another window between the load and the save: refused,
    // the disposal stays and the fields stay.
    enter(w->pickField());
    typeTab("Muletto");
    FixedAssetRecord disposed = rows.at("00004");
    disposed.Disposed = 1;
    disposed.DisposalDate = "10/06/2024";
    PutAsset("00004", disposed);
    alt(Qt::Key_R);
    EXPECT_EQ(messages->Last().text, "Bene già dismesso");
    EXPECT_EQ(Assets().at("00004"), disposed);
    EXPECT_EQ(w->descriptionField()->text(), "Muletto");
}

TEST_F(AssetWindowTest, ViewShowsTheAssetAndItsRegisteredYears)
{
    FixedAssetRecord r = Asset("Tornio", 1234.5, 15, true);
    r.PlanRegistered[0] = r.PlanRegistered[1] = 1;
    r.Disposed = 1;
    PutAsset("00001", r);
    PutAsset("00002", Asset("Trapano"));
    auto* w = open<VISBENE>("sc3", "VISBENE");
    ASSERT_NE(w, nullptr);
    typeTab("Tornio");
    EXPECT_EQ(w->findChild<QLabel*>("Label101")->text(), "Tornio");
    EXPECT_EQ(w->findChild<QLabel*>("Label106")->text(), "1.234,50");
    EXPECT_EQ(w->findChild<QLabel*>("Label109")->text(), "15,00");
    EXPECT_EQ(w->findChild<QLabel*>("Label200")->text(), "Riduzione 50% primo anno");
    EXPECT_EQ(w->findChild<QLabel*>("Label300")->text(), "Bene dismesso");
    ASSERT_EQ(w->grid()->plan().size(), 8u);
    EXPECT_TRUE(w->grid()->mainPane()->model()->index(1, 4).data(Qt::FontRole).value<QFont>().italic());
    EXPECT_FALSE(w->grid()->mainPane()->model()->index(2, 4).flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(w->pickField()->text().isEmpty());

    enter(w->pickField());
    typeTab("Trapano");
    EXPECT_TRUE(w->findChild<QLabel*>("Label300")->text().isEmpty());
    EXPECT_TRUE(w->findChild<QLabel*>("Label200")->text().isEmpty());
    EXPECT_FALSE(w->grid()->isRegistered(1));
}

TEST_F(AssetWindowTest, DeletionAsksAndLogsOnlyWhatItDeleted)
{
    PutAsset("00001", Asset("Furgone"));
    // The deletion opens only when no other window is open.
    ASSERT_NE(open<VISBENE>("sc3", "VISBENE"), nullptr);
    EXPECT_FALSE(Dispatcher::Open("sc4"));
    EXPECT_EQ(messages->Last().text, Dispatcher::kGuardMessage);
    Dispatcher::Instance("VISBENE")->close();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    bool ran = false;
    QTimer::singleShot(0, [&] {
        auto* w = qobject_cast<ANNBENE*>(Dispatcher::Instance("ANNBENE"));
        if (!w) return;
        enter(w->pickField());
        QTest::keyClicks(w->pickField(), "Furgone");
        messages->Answer(MsgNo);
        alt(Qt::Key_E);
        EXPECT_EQ(messages->Last().text, "Il bene ammortizzabile sarà cancellato definitivamente e non potrà essere "
                                         "recuperato. Confermare l'operazione?");
        EXPECT_EQ(Assets().size(), 1u);
        messages->Answer(MsgYes);
        alt(Qt::Key_E);
        EXPECT_TRUE(Assets().empty());
        EXPECT_TRUE(w->pickField()->text().isEmpty());

        // Gone meanwhile: the failure is reported, nothing is logged and the
        // description stays.
        QTest::keyClicks(w->pickField(), "Furgone");
        messages->Answer(MsgYes);
        w->elimina();
        EXPECT_EQ(archiveBeeps, 1);
        EXPECT_EQ(w->pickField()->text(), "Furgone");
        ran = true;
        w->close();
    });
    EXPECT_TRUE(Dispatcher::Open("sc4"));
    EXPECT_TRUE(ran);
    QFile log(LogFileName());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_EQ(text.count("Cancellato dai beni ammortizzabili Furgone"), 1);
}

TEST_F(AssetWindowTest, ManualPlanRowsAreTypedAndStoredAsManual)
{
    FixedAssetRecord r = Asset("Pressa", 10000, 20);
    r.PlanRegistered[0] = 1;
    PutAsset("00003", r);
    auto* w = open<PIANOBENE>("sc10", "PIANOBENE");
    ASSERT_NE(w, nullptr);
    typeTab("Pressa");
    PlanGrid* g = w->grid();
    ASSERT_EQ(g->plan().size(), 5u);
    typeCell(g, 0, 10, "x");  // a registered row refuses even its note
    EXPECT_TRUE(g->plan()[0].note.isEmpty());
    typeCell(g, 1, 3, "12,5");
    typeCell(g, 1, 4, "2");
    EXPECT_EQ(cell(g, 1, 5), "14,50");
    EXPECT_EQ(cell(g, 1, 9), "1.450,00");
    alt(Qt::Key_I);
    ASSERT_EQ(g->plan().size(), 6u);
    EXPECT_EQ(g->plan()[5].year, 2029);
    EXPECT_EQ(g->plan()[5].cost, 10000);
    alt(Qt::Key_R);
    const FixedAssetRecord stored = Assets().at("00003");
    EXPECT_EQ(stored.ManualPlan, 1);
    EXPECT_EQ(stored.LastPlanRow, 5);
    EXPECT_DOUBLE_EQ(stored.PlanTotalQuota[1], 1450);
    EXPECT_EQ(stored.PlanRegistered[0], 1);
    EXPECT_TRUE(w->pickField()->text().isEmpty());
    EXPECT_TRUE(g->plan().empty());
}

}  // namespace
