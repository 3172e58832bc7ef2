// The asset card, the asset list and the depreciation summary: their lines
// from fixture assets (totals, rounding of the residual, sheet numbers,
// filters, page breaks, groups), the golden text of a card and of a summary
// printed to PDF, and the windows STABENE, ELENBENE and RIEPBENE from their
// menu keys.
#include "asset_year_fixture.h"
#include "active_window.h"

#include "assets/AssetPrintOutput.h"
#include "assets/AssetPrintWindows.h"
#include "assets/AssetPrints.h"
#include "assets/YearlyDepreciation.h"
#include "common/VbFunctions.h"
#include "shell/Dispatcher.h"
#include "shell/MainWindow.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>

void RegisterAssetYearAndPrintWindows();


namespace {

const QString kAssetCardRule(96, QChar(0x00AF));
const QString kAssetListRule(88, QChar(0x00AF));

// Turns the steps into plain texts, with a marker for each page break, so that a test can count
// the breaks and find them by index.
QStringList AssetStepTexts(const std::vector<AssetPrintStep>& steps)
{
    QStringList out;
    for (const AssetPrintStep& s : steps) out << (s.newPage ? QStringLiteral("<pagina>") : s.text);
    return out;
}

// The quotas sum to 1000, which fits 1200 less the 200 already depreciated. The registered rows
// are 2022 with 100 and 2025 with 200, so 300 is depreciated and 700 is left. Row 2023 has a note
// with two leading blanks, row 2024 one of blanks alone.
FixedAssetRecord CardFixtureAsset()
{
    FixedAssetRecord r = asset_year_fixture::PlannedAsset("BANCO", "MACCHINARI", "A", 2022, {100, 200, 200, 200, 300});
    r.Amount = 1200;
    r.AlreadyDepreciated = 200;
    r.PlanRegistered[0] = 1;
    r.PlanRegistered[3] = 1;  // a later year counts as well
    r.PlanNote[1] = "  revisione";
    r.PlanNote[2] = "   ";
    r.Notes = "matricola 42";
    return r;
}

}  // namespace

TEST(AssetCardLines, TheCardOfOneAsset)
{
    const AssetCardCompany company{"ZUNDO SRL", "VIA ROMA 1", "MILANO", "01234567890"};
    // The company line is passed apart from the company data because it may carry a sheet number,
    // as CardCompanyLine builds it. The two options turn on the full heading and the row notes.
    const QStringList lines = AssetCardLines(CardFixtureAsset(), company, company.name, {true, true});
    // The note of 2023 is indented by five and keeps its own two blanks; the blank note of 2024
    // gives no line. The last three amounts are 1000 planned, 300 registered and the difference of
    // 700.
    const QStringList expected = {
        kAssetCardRule,
        QString(32, ' ') + "SCHEDA BENE AMMORTIZZABILE: BANCO",
        "ZUNDO SRL", "VIA ROMA 1", "MILANO", "P.IVA 01234567890",
        kAssetCardRule,
        "Categoria: MACCHINARI                      Classe: A",
        "Data: 15/03/2022  Rif. doc.: FT 12",
        "Importo: 1.200,00      Importo già amm.: 200,00        Importo da amm.: 1.000,00      ",
        "matricola 42",
        "",
        "anno          costo  %ord. -ri+an  %tot.   quota ordin. %ant.   quota antic.   quota totale",
        " 2022       1.000,00  20,00   0,00  20,00         100,00  0,00           0,00         100,00 ammort.",
        " 2023       1.000,00  20,00   0,00  20,00         200,00  0,00           0,00         200,00",
        "       revisione",
        " 2024       1.000,00  20,00   0,00  20,00         200,00  0,00           0,00         200,00",
        " 2025       1.000,00  20,00   0,00  20,00         200,00  0,00           0,00         200,00 ammort.",
        " 2026       1.000,00  20,00   0,00  20,00         300,00  0,00           0,00         300,00",
        "",
        "Importo da ammortizzare:      1.000,00",
        "Importo ammortizzato:           300,00",
        "Residuo da ammortizzare:        700,00",
        "",
    };
    EXPECT_EQ(lines, expected);

    // Without the full heading and the row notes; a disposed asset ends
    // with its disposal.
    FixedAssetRecord disposed = CardFixtureAsset();
    disposed.Disposed = 1;
    disposed.DisposalDate = "30/06/2024";
    disposed.DisposalNotes = "venduto";
    const QStringList short_ = AssetCardLines(disposed, company, company.name, {false, false});
    // The card of 24 lines loses the address, the city and the VAT number, then the one row note,
    // and gains the disposal line: 24 - 3 - 1 + 1 = 21.
    EXPECT_EQ(short_.size(), expected.size() - 3 - 1 + 1);
    EXPECT_EQ(short_[3], kAssetCardRule);
    EXPECT_EQ(short_.last(), "Bene dismesso: 30/06/2024 venduto");

    // A cost wider than its 15 columns keeps its leftmost characters.
    FixedAssetRecord wide = CardFixtureAsset();
    wide.PlanCost[0] = 123456789012.0;
    const QStringList w = AssetCardLines(wide, company, company.name, {false, false});
    EXPECT_TRUE(w[10].startsWith(" 2022123.456.789.012  20,00")) << w[10].toStdString();
}

TEST(AssetCardLines, ResidualCutBelowSixTenThousandths)
{
    // What goes past the cent is dropped while it is below 0.006 and rounds up from there: 12.3459
    // gives 12,34 and 12.3460 gives 12,35. Ordinary rounding would already turn 12.3455 into
    // 12,35.
    struct Case {
        double quota;
        const char* residual;
    } cases[] = {{12.3455, "12,34"}, {12.3465, "12,35"}, {12.3460, "12,35"}, {12.3459, "12,34"}, {12.34, "12,34"}};
    for (const Case& c : cases) {
        // The single row is not registered, so the residual is the whole quota.
        FixedAssetRecord r = asset_year_fixture::PlannedAsset("X", "", "", 2024, {c.quota});
        EXPECT_EQ(FormatAmount(CardTotals(r).residual), c.residual) << c.quota;
    }
}

TEST(AssetCardLines, SheetNumbersOnTheCompanyLine)
{
    const QString name = "ZUNDO SRL";
    EXPECT_EQ(CardCompanyLine(name, false, false, "2017", 5), name);
    // The line is filled to 94 characters with the number at the right end: after the nine of the
    // name come 84 blanks, and "5" stands at index 93.
    const QString plain = CardCompanyLine(name, true, false, "2017", 5);
    EXPECT_EQ(plain.size(), 94);
    EXPECT_EQ(plain.mid(93), "5");
    EXPECT_EQ(plain.mid(9, 84).trimmed(), "");
    // The year and the slash take their room from the blanks: "2017/5" starts at index 88 and the
    // width stays 94.
    const QString withYear = CardCompanyLine(name, true, true, "2017", 5);
    EXPECT_EQ(withYear.mid(88), "2017/5");
    EXPECT_EQ(withYear.size(), 94);

    const AssetCardCompany company{name, "", "", ""};
    // The categories differ in case and in a trailing blank, and A3 has another class; the group
    // run below depends on these differences.
    std::vector<FixedAssetRecord> assets = {asset_year_fixture::PlannedAsset("A1", "Macchinari", "X", 2024, {1}),
                                            asset_year_fixture::PlannedAsset("A2", "MACCHINARI ", "X", 2024, {1}),
                                            asset_year_fixture::PlannedAsset("A3", "macchinari", "Y", 2024, {1})};
    AssetCardRun run;
    run.scope = AssetCardScope::All;
    run.sheetNumbers = true;
    // The number goes up by one with each card, so the three cards are sheets 5, 6 and 7.
    run.firstSheet = 5;
    run.workingYear = "2017";
    run.options.fullCompanyHeading = false;
    const QStringList all = AssetStepTexts(AssetCardSteps(assets, company, run));
    EXPECT_EQ(all.count("<pagina>"), 3);
    EXPECT_TRUE(all.contains(CardCompanyLine(name, true, false, "2017", 7)));
    EXPECT_TRUE(all.last() == "<pagina>");

    // Category and class are compared without regard to case but blanks count. A2 fails on its
    // trailing blank and A3, whose category matches, on its class "Y".
    run.scope = AssetCardScope::Group;
    run.category = "MACCHINARI";
    run.assetClass = "x";
    const QStringList group = AssetStepTexts(AssetCardSteps(assets, company, run));
    EXPECT_EQ(group.count("<pagina>"), 1);  // only A1: "MACCHINARI " is another text
    EXPECT_TRUE(group[1].endsWith("A1"));
    // Sheet numbers are still switched on in `run`, yet the company line is the bare name: a group
    // run prints no numbers.
    EXPECT_EQ(group[2], name);
}

TEST(AssetListSteps, FiguresFiltersNotesPagesAndTotals)
{
    FixedAssetRecord a = CardFixtureAsset();  // 1000 planned, 300 registered
    a.AmountToDepreciate = 999;        // the list shows the sum of the rows
    FixedAssetRecord b = asset_year_fixture::PlannedAsset("FURGONE", "Automezzi", "B", 2023, {250, 250});
    b.Disposed = 1;
    b.Notes = "   ";
    // The description has exactly 30 characters and so fills its column; the amounts after it must
    // not move.
    FixedAssetRecord c = asset_year_fixture::PlannedAsset("DESCRIZIONE DI TRENTA CARATTER", "Macchinari", "A", 2023, {1234567.89});
    c.Notes = " targa AB123";
    const std::vector<FixedAssetRecord> assets = {a, b, c};
    const QStringList heading = {kAssetListRule, QString(33, ' ') + "ELENCO BENI AMMORTIZZABILI ", "ZUNDO SRL", kAssetListRule,
                                 "Descrizione                    Da ammortizz.  Già ammortizz. Residuo da amm."};

    AssetListOptions options;
    // By default the disposed FURGONE is left out and notes are not printed. The totals are
    // 1.000,00 + 1.234.567,89 = 1.235.567,89 planned, 300,00 registered and 1.235.267,89 left.
    QStringList s = AssetStepTexts(AssetListSteps(assets, "ZUNDO SRL", options));
    EXPECT_EQ(s.mid(0, 5), heading);
    EXPECT_EQ(s.mid(5), (QStringList{
                            "BANCO                               1.000,00          300,00          700,00",
                            "DESCRIZIONE DI TRENTA CARATTER  1.234.567,89            0,00    1.234.567,89",
                            QString(30, ' ') + QString(46, '-'),
                            "                                1.235.567,89          300,00    1.235.267,89"}));

    // The lower-case filter matches both "MACCHINARI" and "Macchinari". FURGONE is now kept out by
    // its category, as disposed assets are let in.
    options.category = "macchinari";
    options.withDisposed = true;
    options.withNotes = true;
    s = AssetStepTexts(AssetListSteps(assets, "ZUNDO SRL", options));
    // A note line is indented by two and keeps the blanks of its own, so " targa AB123" starts
    // after three.
    EXPECT_EQ(s.mid(5), (QStringList{
                            "BANCO                               1.000,00          300,00          700,00",
                            "  matricola 42",
                            "DESCRIZIONE DI TRENTA CARATTER  1.234.567,89            0,00    1.234.567,89",
                            "   targa AB123",
                            QString(30, ' ') + QString(46, '-'),
                            "                                1.235.567,89          300,00    1.235.267,89"}));
    options.category.clear();
    s = AssetStepTexts(AssetListSteps({b}, "ZUNDO SRL", options));
    // The amount comes from the rows, 250 + 250, and a disposed asset is marked at the end of its
    // line.
    EXPECT_EQ(s[5], "FURGONE                               500,00            0,00          500,00 dismesso");
    // The trailing blank makes this another category, which no asset has. The rule and the totals
    // are printed all the same, with zeros.
    options.category = "macchinari ";
    s = AssetStepTexts(AssetListSteps(assets, "ZUNDO SRL", options));
    EXPECT_EQ(s.mid(5), (QStringList{QString(30, ' ') + QString(46, '-'),
                                     "                                        0,00            0,00            0,00"}));

    // 20 rows a page: the 16th asset line is followed by the rule and a new page.
    std::vector<FixedAssetRecord> many(17, asset_year_fixture::PlannedAsset("ARMADIO", "", "", 2024, {10}));
    options = AssetListOptions{};
    options.rowsPerPage = 20;
    s = AssetStepTexts(AssetListSteps(many, "ZUNDO SRL", options));
    // First page: heading at 0 to 4, assets at 5 to 20, rule at 21, page break at 22. Second page:
    // heading at 23 to 27, the seventeenth asset at 28, the hyphens and the totals.
    ASSERT_EQ(s.size(), 5 + 16 + 1 + 1 + 5 + 1 + 2);
    EXPECT_EQ(s[21], kAssetListRule);
    EXPECT_EQ(s[22], "<pagina>");
    EXPECT_EQ(s.mid(23, 5), heading);
    // The totals run over both pages, 17 times 10, and are not restarted at the break.
    EXPECT_EQ(s.last(), "                                      170,00            0,00          170,00");
}

TEST(DepreciationSummaryLines, GeneralCategoriesAndClasses)
{
    // The row of 2016 is the third one here, with 150.5, and the only registered one among all the
    // assets of this test.
    FixedAssetRecord a = asset_year_fixture::PlannedAsset("A BANCO", "Macchinari", "", 2014, {100, 100, 150.5, 100, 100});
    a.PlanRegistered[2] = 1;
    FixedAssetRecord b = asset_year_fixture::PlannedAsset("B TORNIO", "MACCHINARI", "Torni", 2015, {200, 200.25});
    b.Disposed = 1;  // in the year summarised: its row of that year still counts
    b.DisposalDate = "31/12/2016";
    FixedAssetRecord c = asset_year_fixture::PlannedAsset("C FURGONE", "Automezzi", "", 2016, {300});
    FixedAssetRecord d = asset_year_fixture::PlannedAsset("D VECCHIO", "Arredi", "", 2014, {50, 50});  // ends in 2015
    // A quota of zero is still a row of the year, so this category gets a line; its name fills all
    // 30 columns of the label.
    FixedAssetRecord e = asset_year_fixture::PlannedAsset("E ZERO", std::string(30, 'Z').c_str(), "", 2016, {0});
    const std::vector<FixedAssetRecord> assets = {a, b, c, d, e};
    auto line = [](const QString& label, const QString& amount) {
        return label.leftJustified(31, ' ') + amount.rightJustified(14, ' ');
    };
    const QString hyphens = QString(31, ' ') + QString(14, '-');

    // The rows of 2016 are 150.50 + 200.25 + 300 + 0 = 650.75. D VECCHIO has none, since its plan
    // ends in 2015. With only the registered rows, 150.50 is left.
    EXPECT_EQ(DepreciationSummaryLines(assets, 2016, SummaryGrouping::General, false),
              QStringList{line("Totale:", "650,75")});
    EXPECT_EQ(DepreciationSummaryLines(assets, 2016, SummaryGrouping::General, true),
              QStringList{line("Totale:", "150,50")});
    // "Macchinari" and "MACCHINARI" fall into one group, 150.50 + 200.25, under the spelling met
    // first. The groups stand in the order in which the assets bring them up, not by alphabet, and
    // "Arredi" without a row in 2016 has no line.
    EXPECT_EQ(DepreciationSummaryLines(assets, 2016, SummaryGrouping::ByCategory, false),
              (QStringList{line("Macchinari", "350,75"), line("Automezzi", "300,00"),
                           QString(30, 'Z') + " " + "          0,00", hyphens, line("Totale", "650,75")}));
    // Assets without a class form a group with an empty label: 150.50 + 300 + 0 = 450.50.
    EXPECT_EQ(DepreciationSummaryLines(assets, 2016, SummaryGrouping::ByClass, false),
              (QStringList{line("", "450,50"), line("Torni", "200,25"), hyphens, line("Totale", "650,75")}));
    // A year without rows still gives the hyphens and a zero total. The label has no colon here,
    // unlike the "Totale:" of the general summary.
    EXPECT_EQ(DepreciationSummaryLines(assets, 2030, SummaryGrouping::ByClass, false),
              (QStringList{hyphens, line("Totale", "0,00")}));
    EXPECT_EQ(DepreciationSummaryLines({}, 2016, SummaryGrouping::General, false),
              QStringList{line("Totale:", "0,00")});
}

TEST(DepreciationSummaryLines, AYearAfterADisposalLeavesOutTheRowsNoRunRegisters)
{
    using asset_year_fixture::PlannedAsset;
    // A disposed wardrobe whose disposal date cannot be read.
    FixedAssetRecord wardrobe = PlannedAsset("ARMADIO", "Arredi", "", 2026, {200, 200});
    // With no readable date the disposal counts as earlier than any year, so the unregistered 200
    // of 2026 and 2027 are left out.
    wardrobe.Disposed = 1;
    FixedAssetRecord bench = PlannedAsset("BANCO", "Macchinari", "", 2025, {500, 1000, 1000, 1000, 500});
    bench.PlanRegistered[0] = bench.PlanRegistered[1] = 1;  // 2025 and 2026 registered
    // Disposed of during 2027, nothing registered.
    FixedAssetRecord trolley = PlannedAsset("CARRELLO", "Automezzi", "", 2026, {800, 800, 800});
    trolley.Disposed = 1;
    trolley.DisposalDate = "15/03/2027";
    // The van: 2025 and 2026 registered, disposed of on 20/12/2026.
    FixedAssetRecord van = PlannedAsset("FURGONE", "Automezzi", "", 2025, {1725, 3450, 3450, 3450, 3450, 1725});
    van.PlanRegistered[0] = van.PlanRegistered[1] = 1;
    van.Disposed = 1;
    van.DisposalDate = "20/12/2026";
    // Disposed of on 30/06/2026 with 2027 registered ahead of time.
    FixedAssetRecord lathe = PlannedAsset("TORNIO", "Macchinari", "", 2024, {600, 600, 600, 600});
    // The row of 2026 is skipped on purpose: it counts in that year as the year of the disposal,
    // but not when only registered rows are asked for. The registered 600 of 2027 counts although
    // the disposal came before.
    lathe.PlanRegistered[0] = lathe.PlanRegistered[1] = lathe.PlanRegistered[3] = 1;
    lathe.Disposed = 1;
    lathe.DisposalDate = "30/06/2026";
    const std::vector<FixedAssetRecord> assets = {wardrobe, bench, trolley, van, lathe};
    auto line = [](const QString& label, const QString& amount) {
        return label.leftJustified(31, ' ') + amount.rightJustified(14, ' ');
    };

    // By hand: every row of the year, but the ones not registered of an
    // asset disposed of before it (the wardrobe always, the van after 2026,
    // the trolley after 2027); with "only registered" the registered rows.
    struct Case {
        // The total must follow from the year and the flag alone, as the same five assets serve
        // every case.
        int year;
        bool onlyRegistered;
        const char* total;
    };
    const Case cases[] = {
        {2026, false, "5.850,00"},  // 1.000 + 800 + 3.450 + 600: the year of the van's and the lathe's disposals
        {2026, true, "4.450,00"},   // 1.000 + 3.450
        {2027, false, "2.400,00"},  // 1.000 + 800 (the trolley's own year) + 600 registered; not the van's 3.450
        {2027, true, "600,00"},
        {2028, false, "1.000,00"},  // the bench alone
        {2028, true, "0,00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DepreciationSummaryLines(assets, c.year, SummaryGrouping::General, c.onlyRegistered),
                  QStringList{line("Totale:", c.total)})
            << c.year << (c.onlyRegistered ? " only registered" : "");

    // The groups of 2027: no line for the wardrobe's category, the van
    // left out of its own.
    EXPECT_EQ(DepreciationSummaryLines(assets, 2027, SummaryGrouping::ByCategory, false),
              (QStringList{line("Macchinari", "1.600,00"), line("Automezzi", "800,00"),
                           QString(31, ' ') + QString(14, '-'), line("Totale", "2.400,00")}));
}

namespace {

// Three stored assets and a shown main window, in which each test opens its print window by the
// menu key. `main` lives in the fixture, because TearDown has to destroy it at a set point.
class AssetPrintWindows : public AssetYearTest {
protected:
    void SetUp() override
    {
        AssetYearTest::SetUp();
        FixedAssetRecord banco = CardFixtureAsset();
        PutAsset("00001", banco);
        FixedAssetRecord van = asset_year_fixture::PlannedAsset("FURGONE", "Automezzi", "B", 2023, {250, 250, 250, 250});
        van.Disposed = 1;
        // Disposed of after 2024: the summary of 2024 still counts this asset's row, while the
        // list leaves it out unless disposed assets are asked for.
        van.DisposalDate = "30/06/2025";
        van.DisposalNotes = "venduto a Rossi & C.";
        PutAsset("00002", van);
        PutAsset("00003", asset_year_fixture::PlannedAsset("PC & STAMPANTE", "Ufficio", "", 2024, {400, 400, 200}));
        Dispatcher::ClearRegistrations();
        RegisterAssetYearAndPrintWindows();
        main.reset(new MDIForm1(false));
        main->show();
        testsupport::SetActiveWindow(main.get());
    }
    void TearDown() override
    {
        if (main) main->SetProgramEnd([] {});
        // The base TearDown unloads the preview and runs the pending deletions first; the main
        // window goes only after that.
        AssetYearTest::TearDown();
        main.reset();
    }
    std::unique_ptr<MDIForm1> main;
};

}  // namespace

TEST_F(AssetPrintWindows, CardWindowFromItsMenuKeyAndTheGoldenCard)
{
    ASSERT_TRUE(Dispatcher::Open("sc5"));
    auto* w = qobject_cast<STABENE*>(Dispatcher::Instance("STABENE"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Stampa schede beni ammortizzabili");
    auto* description = w->findChild<QLineEdit*>("text17");
    auto* check3 = w->findChild<QCheckBox*>("Check3");
    auto* check4 = w->findChild<QCheckBox*>("Check4");
    auto* check5 = w->findChild<QCheckBox*>("Check5");
    auto* firstSheet = w->findChild<QLineEdit*>("text10");
    // Starts on the single asset: the description has the focus, and the class field and the first
    // sheet are disabled.
    EXPECT_TRUE(w->findChild<QRadioButton*>("Option1")->isChecked());
    EXPECT_TRUE(check3->isChecked());
    // The caption is built with the working year of the company.
    EXPECT_EQ(check5->text(), "Stampa: 2024/numero");
    EXPECT_EQ(firstSheet->text(), "1");
    EXPECT_FALSE(firstSheet->isEnabled());
    EXPECT_FALSE(w->findChild<QLineEdit*>("text2")->isEnabled());
    EXPECT_TRUE(check4->isEnabled());
    EXPECT_FALSE(check5->isEnabled());
    EXPECT_EQ(w->focusWidget(), description);

    // The enabling chain: unticking the full heading unticks the sheet numbers and their year.
    check4->setChecked(true);
    check5->setChecked(true);
    EXPECT_TRUE(firstSheet->isEnabled());
    check3->setChecked(false);
    EXPECT_FALSE(check4->isChecked());
    EXPECT_FALSE(check4->isEnabled());
    EXPECT_FALSE(check5->isChecked());
    EXPECT_FALSE(firstSheet->isEnabled());
    // Enables the sheet numbers again but does not tick them, hence the separate tick below.
    check3->setChecked(true);

    // Sheet 0 is refused before anything is printed.
    check4->setChecked(true);
    firstSheet->setText("0");
    QTest::mouseClick(w->findChild<QPushButton*>("command1"), Qt::LeftButton);
    EXPECT_EQ(messages->Last().text, "Il numero di pagina iniziale non può essere zero");
    EXPECT_EQ(messages->Last().title, "Errore");
    EXPECT_TRUE(printed.empty());
    // Off again, so that the golden card further down carries no sheet number.
    check4->setChecked(false);

    // An unknown description: a beep on leaving, nothing printed on OK.
    description->setFocus();
    QTest::keyClicks(description, "BANCONE");
    QTest::keyClick(description, Qt::Key_Tab);
    EXPECT_EQ(w->focusWidget(), description);
    QTest::mouseClick(w->findChild<QPushButton*>("command1"), Qt::LeftButton);
    EXPECT_TRUE(printed.empty());

    // The card of BANCO with its row notes, previewed and written as PDF.
    description->setFocus();
    description->clear();
    QTest::keyClicks(description, "BANCO");
    w->findChild<QCheckBox*>("Check40")->setChecked(true);
    w->findChild<QCheckBox*>("Check1")->setChecked(true);
    // A name here makes the preview hook click the PDF button. The document goes to that file and
    // not to the print hook, so `printed` stays empty.
    pdfName = QString::fromStdString(folder) + "scheda.pdf";
    QTest::mouseClick(w->findChild<QPushButton*>("command1"), Qt::LeftButton);
    EXPECT_EQ(previews, 1);
    EXPECT_TRUE(printed.empty());
    ExpectGolden(pdfName, "asset_card.txt");
    EXPECT_TRUE(w->isVisible());

    // Every asset without preview: one card a page, the disposed van with its disposal.
    pdfName.clear();
    w->findChild<QCheckBox*>("Check1")->setChecked(false);
    w->findChild<QRadioButton*>("Option3")->setChecked(true);
    // The year option opens with the choice of every asset, although check4 has been unticked
    // since the refusal of sheet 0.
    EXPECT_TRUE(check5->isEnabled());
    QTest::mouseClick(w->findChild<QPushButton*>("command1"), Qt::LeftButton);
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0].pages.size(), 3u + 1u);  // three cards, each followed by a page break
    EXPECT_TRUE(PrintedLines().contains("Bene dismesso: 30/06/2025 venduto a Rossi & C."));
}

TEST_F(AssetPrintWindows, ListWindowFromItsMenuKey)
{
    ASSERT_TRUE(Dispatcher::Open("sc9"));
    auto* w = qobject_cast<ELENBENE*>(Dispatcher::Instance("ELENBENE"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Stampa elenco beni ammortizzabili");
    QTest::mouseClick(w->findChild<QPushButton*>("command1"), Qt::LeftButton);
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(previews, 0);
    QStringList lines = PrintedLines();
    // Five heading lines, two assets, then the hyphens and the totals. FURGONE would stand between
    // the two assets but is disposed.
    ASSERT_EQ(lines.size(), 5 + 2 + 2);
    EXPECT_TRUE(lines[5].startsWith("BANCO "));
    EXPECT_TRUE(lines[6].startsWith("PC & STAMPANTE "));

    // Check2 lets in the disposed assets and Check1 asks for the preview.
    w->findChild<QCheckBox*>("Check2")->setChecked(true);
    w->findChild<QCheckBox*>("Check1")->setChecked(true);
    QTest::mouseClick(w->findChild<QPushButton*>("command1"), Qt::LeftButton);
    EXPECT_EQ(previews, 1);
    // Still the one document of the first run: a preview alone prints nothing.
    EXPECT_EQ(printed.size(), 1u);
    // The modal hook only counts when no PDF name is set and leaves the preview in place, so its
    // document can be read here.
    ASSERT_NE(ANTEP::Existing(), nullptr);
    QStringList previewed;
    for (const auto& page : ANTEP::Surface().Document().pages) previewed += PageTextLines(page);
    // In description order FURGONE is the second asset, at index 6 after the five heading lines.
    EXPECT_TRUE(previewed[6].endsWith(" dismesso"));
    EXPECT_TRUE(w->isVisible());
}

TEST_F(AssetPrintWindows, SummaryWindowFromItsMenuKeyAndTheGoldenSummary)
{
    // Registers the 2024 rows of BANCO and PC & STAMPANTE; the disposed FURGONE is passed over, so
    // the archive holds both kinds of row for that year.
    RunYearlyDepreciation({2024, "", ""}, DepreciationDirection::Register);
    ASSERT_TRUE(Dispatcher::Open("sc8"));
    auto* w = qobject_cast<RIEPBENE*>(Dispatcher::Instance("RIEPBENE"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Riepilogo ammortamenti");
    auto* year = w->findChild<QLineEdit*>("text1");
    auto* list = w->findChild<QListWidget*>("List1");
    EXPECT_EQ(year->text(), "2024");
    EXPECT_EQ(w->focusWidget(), year);
    EXPECT_EQ(year->selectedText(), "2024");  // typing replaces the proposed year

    QTest::keyClick(w->focusWidget(), Qt::Key_Tab);  // off the year; the options by the keyboard
    w->findChild<QRadioButton*>("Option2")->setChecked(true);
    QTest::mouseClick(w->findChild<QPushButton*>("command3"), Qt::LeftButton);
    QStringList shown;
    for (int i = 0; i < list->count(); ++i) shown << list->item(i)->text();
    auto line = [](const QString& label, const QString& amount) {
        return label.leftJustified(31, ' ') + amount.rightJustified(14, ' ');
    };
    // BANCO gives its third quota, 200, FURGONE 250 and PC & STAMPANTE 400, together 850. FURGONE
    // counts without being registered, because its disposal falls in 2025, after the year
    // summarised.
    EXPECT_EQ(shown, (QStringList{line("MACCHINARI", "200,00"), line("Automezzi", "250,00"),
                                  line("Ufficio", "400,00"), QString(31, ' ') + QString(14, '-'),
                                  line("Totale", "850,00")}));

    // Out of range: a beep, the list empty; "&Stampa" then builds and prints that year.
    year->setFocus();
    year->selectAll();
    // The refused year must also empty the list, or the figures of 2024 would stand beside 2101.
    QTest::keyClicks(year, "2101");
    QTest::mouseClick(w->findChild<QPushButton*>("command3"), Qt::LeftButton);
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(w->focusWidget(), year);

    year->selectAll();
    QTest::keyClicks(year, "2024");
    w->findChild<QCheckBox*>("Check1")->setChecked(true);
    QTest::mouseClick(w->findChild<QPushButton*>("command3"), Qt::LeftButton);
    year->selectAll();
    QTest::keyClicks(year, "2025");  // printed under the year typed now
    // Alt+S is the shortcut of the "&Stampa" button, sent to whatever widget has the focus.
    QTest::keyClick(w->focusWidget(), Qt::Key_S, Qt::AltModifier);
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(previews, 0);
    const QString pdf = QString::fromStdString(folder) + "riepilogo.pdf";
    // The document was caught by the print hook, so the test writes the PDF itself; in the card
    // test the preview window wrote it.
    ASSERT_TRUE(WriteDocumentPdf(printed[0], pdf));
    ExpectGolden(pdf, "depreciation_summary.txt");
}
