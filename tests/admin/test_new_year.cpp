// New year: the archives of the following year, the chart, the articles with
// their opening stock, the bank accounts with zero balances and the counters;
// a failed run leaves the year unopened and can be repeated.
#include "setup_fixture.h"

#include "admin/NewYearWindow.h"
#include "archive/CompanyUse.h"
#include "archive/FileSteps.h"
#include "copy_timer.h"
#include "full_disk.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <set>
#include <sqlite3.h>

using namespace setup;

namespace {

AccountRecord Account(const char* name, const char* kind, const char* ledger)
{
    AccountRecord a;
    a.AccountName = name;
    a.AccountKind = kind;
    a.LedgerCode = ledger;
    return a;
}

ArticleRecord Article(const char* code, double initialQty, double initialValue, double loadQty, double loadValue,
                      double unloadQty, double customerReturns)
{
    ArticleRecord a;
    a.Code = code;
    a.Description = std::string("Articolo ") + code;
    a.InitialQuantity = initialQty;
    a.InitialValue = initialValue;
    a.LoadQuantity = loadQty;
    a.LoadValue = loadValue;
    a.UnloadQuantity = unloadQty;
    a.UnloadValue = unloadQty * 20;
    a.CustomerReturnQuantity = customerReturns;
    a.CustomerReturnValue = customerReturns * 20;
    a.StockQuantity = initialQty + loadQty + customerReturns - unloadQty;
    a.CommittedQuantity = 2;
    a.OrderedQuantity = 3;
    a.AvailableQuantity = a.StockQuantity - 2 + 3;
    return a;
}

// Runs a statement on an archive's data file behind the engine's back, to
// store what the engine itself would refuse.
bool RawSql(const QString& fileName, const char* sql)
{
    sqlite3* db = nullptr;
    bool ok = sqlite3_open((fileName + ".ISD").toUtf8().constData(), &db) == SQLITE_OK &&
              sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK && sqlite3_changes(db) == 1;
    sqlite3_close(db);
    return ok;
}

class NewYearTest : public SetupTest {
protected:
    std::string FolderName() const override { return "admin-new-year"; }

    void SetUp() override
    {
        SetupTest::SetUp();
        // The chart: a ledger, a customer with everything filled, a supplier, an agent.
        AccountRecord customer = Account("Bianchi Mario", "c", "00001");
        customer.Address = "Via Po 3";
        customer.PaymentCondition = "Rimessa diretta a vista";
        customer.Discount1 = 5;
        customer.AutoDiscount = 1;
        customer.PriceList = 3;
        customer.DestinationName[1] = "Magazzino";
        customer.DestinationCity[30] = "Asti";
        customer.Notes = "{\\rtf1 nota}";
        chart = {{"00001", Account("Clienti", "m", "00001")},
                 {"00051", customer},
                 {"00052", Account("Verdi Spa", "f", "00002")},
                 {"00053", Account("Agente Neri", "ag", "00002")}};
        for (const auto& [code, account] : chart)
            ASSERT_EQ(VmxPut(HandlePc, code, account, VmxMode::Insert), 0);

        // Articles: the worked example, one with no initial stock nor loads,
        // one whose average cost needs rounding.
        ArticleRecord a1 = Article("A1", 10, 100, 30, 500, 25, 0);
        a1.ListPrices[0] = 99;  // never used: not carried
        a1.ListPrices[1] = 12.5;
        a1.ListPrices[50] = 9;
        a1.Reserved39 = "x";
        a1.MinimumStock = 4;
        a1.LastPurchaseDate = "20170301";
        articles = {{"A1", a1}, {"A2", Article("A2", 0, 0, 0, 0, 0, 5)}, {"A3", Article("A3", 1, 1, 2, 9, 0, 0)}};
        for (const auto& [code, article] : articles)
            ASSERT_EQ(Put(YearFile("2017", "ma"), code, article), 0);

        // Bank accounts with balances.
        BankAccountRecord cash = CashAccountRecord();
        cash.Balance = 1234.5;
        BankAccountRecord bank;
        bank.Description = "Banca Sella";
        bank.Abi = "03268";
        bank.Balance = -50;
        bank.SecondBalance = 7;
        ASSERT_EQ(Put(YearFile("2017", "cc"), "99999", cash), 0);
        ASSERT_EQ(Put(YearFile("2017", "cc"), "00054", bank), 0);

        SetCounter("conto", 137);
        SetCounter("ba", 7);
        SetCounter("fv1", 120);
    }

    void SetCounter(const char* name, int value)
    {
        CounterRecord c;
        c.Value = value;
        ASSERT_EQ(VmxPut(HandlePr, name, c, VmxMode::Store), 0);
    }

    // Checks every carried archive of 2018.
    void ExpectCompleteYear()
    {
        EXPECT_TRUE(YearArchivesExist("2018", "AB"));
        const auto status = ReadAll<YearStatusRecord>(YearFile("2018", "ct"));
        ASSERT_EQ(status.size(), 1u);
        EXPECT_EQ(status.at("1"), YearStatusRecord{});
        EXPECT_EQ(ReadAll<VatBalanceRecord>(YearFile("2018", "si")).at("1"), VatBalanceRecord{});

        const auto counters = ReadAll<CounterRecord>(YearFile("2018", "pr"));
        EXPECT_EQ(counters.size(), 70u);
        std::set<std::string> names;
        for (const auto& [name, c] : counters) {
            names.insert(name);
            const int expected = name == "conto" ? 137 : name == "ba" ? 7 : 0;
            EXPECT_EQ(c.Value, expected) << name;
            EXPECT_TRUE(c.Text.empty()) << name;
        }
        EXPECT_EQ(names, std::set<std::string>(NewYearCounterNames().begin(), NewYearCounterNames().end()));
        for (const char* n : {"yy", "agente", "mp"}) EXPECT_TRUE(names.count(n)) << n;
        for (const char* n : {"codpag", "versione"}) EXPECT_FALSE(names.count(n)) << n;

        EXPECT_EQ(ReadAll<AccountRecord>(YearFile("2018", "pc")), chart);

        const auto carried = ReadAll<ArticleRecord>(YearFile("2018", "ma"));
        ASSERT_EQ(carried.size(), 3u);
        const ArticleRecord& a1 = carried.at("A1");
        EXPECT_EQ(a1.InitialQuantity, 15);
        EXPECT_EQ(a1.InitialValue, 225);  // average cost 15 times 15
        EXPECT_EQ(a1.LoadQuantity, 0);
        EXPECT_EQ(a1.LoadValue, 0);
        EXPECT_EQ(a1.UnloadQuantity, 0);
        EXPECT_EQ(a1.UnloadValue, 0);
        EXPECT_EQ(a1.StockQuantity, 15);
        EXPECT_EQ(a1.CommittedQuantity, 2);
        EXPECT_EQ(a1.OrderedQuantity, 3);
        EXPECT_EQ(a1.AvailableQuantity, 16);
        EXPECT_EQ(a1.ListPrices[1], 12.5);
        EXPECT_EQ(a1.ListPrices[50], 9);
        EXPECT_EQ(a1.ListPrices[0], 0);
        EXPECT_TRUE(a1.Reserved39.empty());
        EXPECT_EQ(a1.MinimumStock, 4);
        EXPECT_EQ(a1.LastPurchaseDate, "20170301");
        EXPECT_EQ(a1.Description, "Articolo A1");
        // Stock and availability come out as they closed.
        EXPECT_EQ(a1.InitialQuantity + a1.LoadQuantity + a1.CustomerReturnQuantity - a1.UnloadQuantity -
                      a1.SupplierReturnQuantity,
                  15);
        const ArticleRecord& a2 = carried.at("A2");
        EXPECT_EQ(a2.InitialQuantity, 5);
        EXPECT_EQ(a2.InitialValue, 0);  // no initial stock nor loads: no cost
        EXPECT_EQ(a2.CustomerReturnQuantity, 0);
        EXPECT_EQ(a2.CustomerReturnValue, 0);
        // 10 / 3 = 3.3333 at four decimals, times the stock of 3.
        EXPECT_DOUBLE_EQ(carried.at("A3").InitialValue, 3.3333 * 3);

        const auto banks = ReadAll<BankAccountRecord>(YearFile("2018", "cc"));
        ASSERT_EQ(banks.size(), 2u);
        EXPECT_EQ(banks.at("99999").Description, "Cassa contante");
        EXPECT_EQ(banks.at("99999").Balance, 0);
        EXPECT_EQ(banks.at("00054").Description, "Banca Sella");
        EXPECT_EQ(banks.at("00054").Abi, "03268");
        EXPECT_EQ(banks.at("00054").Balance, 0);
        EXPECT_EQ(banks.at("00054").SecondBalance, 0);

        for (const char* empty : {"iv", "ia", "ic", "tt", "mm", "xx", "sd", "sf", "cx"})
            EXPECT_EQ(RecordCount(YearFile("2018", empty)), 0) << empty;
    }

    std::map<std::string, AccountRecord> chart;
    std::map<std::string, ArticleRecord> articles;
};

}  // namespace

TEST(NewYearValues, FollowingYearAndOpeningStockValue)
{
    EXPECT_EQ(YearAfter("2017"), "2018");
    EXPECT_EQ(YearAfter("1999"), "2000");
    EXPECT_EQ(NewYearCounterNames().size(), 70u);

    struct Case {
        double initialQty, initialValue, loadQty, loadValue, stock, expected;
    };
    const Case cases[] = {
        {10, 100, 30, 500, 15, 225},         // average 15
        {0, 0, 0, 0, 8, 0},                  // no quantity: no cost
        {1, 1, 2, 9, 3, 3.3333 * 3},         // 3.33333.. rounded to four decimals
        {1, 0.0625, 1, 0, 1, 0.0312},        // 0.03125: a tie goes to the even digit
        {1, 0.0625, 1, 0.125, 2, 0.0938 * 2},  // 0.09375: to the even digit, upwards
    };
    for (const Case& c : cases) {
        ArticleRecord a;
        a.InitialQuantity = c.initialQty;
        a.InitialValue = c.initialValue;
        a.LoadQuantity = c.loadQty;
        a.LoadValue = c.loadValue;
        a.StockQuantity = c.stock;
        EXPECT_DOUBLE_EQ(OpeningStockValue(a), c.expected) << c.initialQty << " " << c.initialValue;
    }
}

TEST_F(NewYearTest, CarriesChartArticlesBankAccountsAndCounters)
{
    ASSERT_EQ(OpenNewYear("2018"), NewYearResult::Opened);
    EXPECT_TRUE(messages.All().empty()) << messages.Texts().join(" | ").toStdString();
    ExpectCompleteYear();
    // The working year is untouched and stays the current one.
    EXPECT_EQ(WorkingYear, "2017");
    EXPECT_EQ(ReadAll<ArticleRecord>(YearFile("2017", "ma")), articles);
    EXPECT_TRUE(IsOpen(HandlePr) && IsOpen(HandlePc) && IsOpen(HandleCt));
    EXPECT_FALSE(IsOpen(HandleMa));
    EXPECT_FALSE(IsOpen(HandleCc));
    // The company-wide archives are not touched.
    EXPECT_FALSE(ArchiveFilesExist(DataFolder + "2018ABfx"));
}

// A timer that fires while the new year is made (the window kept alive
// between the records read) never meets its write group open: the working
// year's records are read first, and the group that writes the new year
// turns no event loop.
TEST_F(NewYearTest, ATimerDuringTheCopyMeetsNoOpenGroup)
{
    copytimer::AddManyAccounts(20000);
    NewYearResult result = NewYearResult::Failed;
    const copytimer::TicksDuring seen = copytimer::TimerDuring([&] { result = OpenNewYear("2018"); });
    ASSERT_EQ(result, NewYearResult::Opened);
    EXPECT_GT(seen.ticks, 0) << "the window was kept alive";
    EXPECT_EQ(seen.inGroup, 0);
    EXPECT_EQ(RecordCount(YearFile("2018", "pc")), int(chart.size()) + 20000);
}

TEST_F(NewYearTest, AYearAlreadyOpenedIsNotTouched)
{
    ASSERT_EQ(OpenNewYear("2018"), NewYearResult::Opened);
    SetCounter("conto", 300);
    EXPECT_EQ(OpenNewYear("2018"), NewYearResult::AlreadyOpened);
    EXPECT_EQ(ReadAll<CounterRecord>(YearFile("2018", "pr")).at("conto").Value, 137);
}

TEST_F(NewYearTest, AWorkingYearWithoutTheAssetCounterStartsItAtZero)
{
    ASSERT_EQ(VmxDelete(HandlePr, "ba"), 0);
    ASSERT_EQ(OpenNewYear("2018"), NewYearResult::Opened);
    EXPECT_TRUE(messages.All().empty());
    EXPECT_EQ(ReadAll<CounterRecord>(YearFile("2018", "pr")).at("ba").Value, 0);
}

TEST_F(NewYearTest, AFailedCreationLeavesTheYearUnopenedAndCanBeRepeated)
{
    ASSERT_TRUE(QDir().mkpath(DataFolder + "2018ABxx.ISD/x"));
    EXPECT_EQ(OpenNewYear("2018"), NewYearResult::Failed);
    // Kept for the window's one message, shown by none of the steps.
    EXPECT_TRUE(messages.All().empty()) << messages.Texts().join(" | ").toStdString();
    EXPECT_TRUE(NewYearRefusal().startsWith("Errore di lettura o scrittura su disco per l'archivio " +
                                            QDir::toNativeSeparators(YearFile("2018", "xx")) + " (creazione archivi)"))
        << NewYearRefusal().toStdString();
    EXPECT_FALSE(YearArchivesExist("2018", "AB"));
    EXPECT_FALSE(ArchiveFilesExist(YearFile("2018", "ct")));
    // The archives made before the one refused are gone again.
    for (const char* suffix : {"pc", "iv", "ia", "ic", "tt", "ma", "mm"})
        EXPECT_FALSE(QFileInfo::exists(YearFile("2018", suffix) + ".ISD")) << suffix;

    ASSERT_TRUE(QDir(DataFolder + "2018ABxx.ISD").removeRecursively());
    messages.Clear();
    ASSERT_EQ(OpenNewYear("2018"), NewYearResult::Opened);
    EXPECT_TRUE(messages.All().empty()) << messages.Texts().join(" | ").toStdString();
    ExpectCompleteYear();
}

TEST_F(NewYearTest, AFailureWhileCopyingWritesNothingAndCanBeRepeated)
{
    // A bank account that cannot be read: the copy stops after the chart and
    // the articles were written into the group.
    ASSERT_TRUE(RawSql(YearFile("2017", "cc"),
                       "INSERT INTO r(pk, d, k1) VALUES(CAST('00099' AS BLOB), x'FF', x'FFFF')"));
    // An archive of the year that stood before the run (a year opened in
    // part by an earlier version) is none of this run's: it stays.
    ASSERT_EQ(CreateArchiveFile(*FindArchiveSpec("sd"), YearFile("2018", "sd")), 0);
    EXPECT_EQ(OpenNewYear("2018"), NewYearResult::Failed);
    EXPECT_TRUE(QFileInfo::exists(YearFile("2018", "sd") + ".ISD"));
    VmxKill(EngineName(YearFile("2018", "sd")));
    EXPECT_TRUE(messages.All().empty()) << messages.Texts().join(" | ").toStdString();
    EXPECT_TRUE(NewYearRefusal().contains(QDir::toNativeSeparators(YearFile("2017", "cc")) + " (lettura dati)."))
        << NewYearRefusal().toStdString();
    EXPECT_FALSE(YearArchivesExist("2018", "AB"));
    // Nothing of the group was kept, nor any archive of the year.
    for (const char* suffix : {"pc", "ma", "cc", "pr", "si", "xx", "ct"})
        EXPECT_FALSE(QFileInfo::exists(YearFile("2018", suffix) + ".ISD")) << suffix;

    ASSERT_TRUE(RawSql(YearFile("2017", "cc"), "DELETE FROM r WHERE pk = CAST('00099' AS BLOB)"));
    messages.Clear();
    ASSERT_EQ(OpenNewYear("2018"), NewYearResult::Opened);
    ExpectCompleteYear();
}

// A file under an archive's name that is no archive of the program stops
// the run before anything is made over it, named, its bytes as they were.
// A failed run removes only the files it made: one that stood under a
// name of an archive it made (a lock file left from elsewhere), and one
// put in the place of a file it made while it ran, stay.
TEST_F(NewYearTest, AFailedRunRemovesOnlyWhatItMadeAndNeverMakesOverAForeignFile)
{
    const auto bytesOf = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(assente)");
    };
    const auto plant = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    };
    const QString foreign = YearFile("2018", "xx") + ".ISD";
    ASSERT_TRUE(plant(foreign, "non sono un archivio"));
    EXPECT_EQ(OpenNewYear("2018"), NewYearResult::Failed);
    EXPECT_TRUE(NewYearRefusal().contains("c'è già il file " + QDir::toNativeSeparators(foreign) +
                                          ", che non si apre come archivio di questo programma: non è stato "
                                          "sostituito né rimosso."))
        << NewYearRefusal().toStdString();
    EXPECT_EQ(bytesOf(foreign), "non sono un archivio");
    for (const char* suffix : {"pc", "iv", "ia", "ic", "tt", "ma", "mm", "ct"})
        EXPECT_FALSE(QFileInfo::exists(YearFile("2018", suffix) + ".ISD")) << suffix;
    ASSERT_TRUE(QFile::remove(foreign));

    // A bank account that cannot be read: the run fails once every archive
    // but `ct` stands.
    ASSERT_TRUE(RawSql(YearFile("2017", "cc"),
                       "INSERT INTO r(pk, d, k1) VALUES(CAST('00099' AS BLOB), x'FF', x'FFFF')"));
    const QString standing = YearFile("2018", "sd") + ".ISF";
    ASSERT_TRUE(plant(standing, "lasciato"));
    const QString replaced = YearFile("2018", "pc") + ".ISM";
    SetFileStepHook([&](const char* step) {
        // Once `pc` is made, another puts a file of its own in the place of
        // its descriptor.
        if (std::string_view(step) == "create" && QFileInfo::exists(replaced) && bytesOf(replaced) != "d'altri") {
            QFile::remove(replaced);
            plant(replaced, "d'altri");
        }
    });
    EXPECT_EQ(OpenNewYear("2018"), NewYearResult::Failed);
    SetFileStepHook({});
    EXPECT_EQ(bytesOf(standing), "lasciato");
    EXPECT_EQ(bytesOf(replaced), "d'altri");
    for (const char* suffix : {"pc", "sd", "xx", "pr", "ct"})
        EXPECT_FALSE(QFileInfo::exists(YearFile("2018", suffix) + ".ISD")) << suffix;
    EXPECT_FALSE(QFileInfo::exists(YearFile("2018", "sd") + ".ISM"));
    EXPECT_FALSE(YearArchivesExist("2018", "AB"));
}

TEST_F(NewYearTest, WindowShowsTheNewYearAndRefusesAnOpenedOne)
{
    auto* window = new APANNO;
    QPointer<APANNO> guard(window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    EXPECT_EQ(window->windowTitle(), "Apertura archivi nuovo anno");
    EXPECT_EQ(window->findChild<QLabel*>("Label1")->text(), "Nuovo anno contabile 2018");
    QTest::mouseClick(window->findChild<QPushButton*>("command1"), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&guard] { return guard.isNull(); }, 10000)) << "the window stayed";
    EXPECT_TRUE(messages.All().empty());
    ExpectCompleteYear();

    window = new APANNO;
    guard = window;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    QTest::mouseClick(window->findChild<QPushButton*>("command1"), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&guard] { return guard.isNull(); }, 10000)) << "the window stayed";
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.Last().text, "Archivi già aperti");
    EXPECT_EQ(messages.Last().style, 48);
    EXPECT_EQ(messages.Last().title, "Errore");
}

TEST_F(NewYearTest, WindowTellsWhenTheYearWasNotOpened)
{
    ASSERT_TRUE(QDir().mkpath(DataFolder + "2018ABxx.ISD/x"));
    auto* window = new APANNO;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    QPointer<APANNO> guard(window);
    QTest::mouseClick(window->findChild<QPushButton*>("command1"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&guard] { return guard.isNull(); }, 10000)) << "the window stayed";
    ASSERT_EQ(messages.Count(), 1) << messages.Texts().join(" | ").toStdString();
    EXPECT_TRUE(messages.Last().text.contains(QDir::toNativeSeparators(YearFile("2018", "xx")) +
                                              " (creazione archivi). Il nuovo anno 2018 non è stato aperto."))
        << messages.Last().text.toStdString();
    EXPECT_EQ(messages.Last().title, "Errore");
    EXPECT_FALSE(YearArchivesExist("2018", "AB"));
}

// A full disk (files that cannot grow, full_disk.h) at the first archive
// made, and once the archives stand but cannot take the carried chart: the
// run stops at its first failure, removes every archive of the year it had
// made, and the window says it once, naming what failed on which archives
// (the full disk, for the first archive) and the year not opened. The data
// folder is left as it was, and a run with room opens the year.
TEST_F(NewYearTest, AFullDiskIsToldOnceAndLeavesNoArchiveOfTheYear)
{
    copytimer::AddManyAccounts(5000);
    const QString told = QStringLiteral(". Il nuovo anno 2018 non è stato aperto.");
    struct Case {
        const char* name;
        qint64 limit;
        QString failed;  // in the message, before `told`
    };
    const Case cases[] = {
        {"first archive", 64,
         "Spazio su disco insufficiente per l'archivio " + QDir::toNativeSeparators(YearFile("2018", "pc")) +
             " (creazione archivi)"},
        // Met at the group's commit, named by its archives; the files' size
        // limit comes back from SQLite's commit as a write error (a disk
        // without room is its own SQLITE_FULL).
        {"chart carried", 256 * 1024,
         " e " + QDir::toNativeSeparators(YearFile("2018", "si")) + " (registrazione dati)"},
    };
    // Neither the operations log (which may take the failure's entry) nor
    // the workstations' lock file (made empty by the first operation that
    // takes a company alone) is a file of the year.
    const auto dataFiles = [] {
        QMap<QString, QByteArray> files = testsupport::FolderFiles(DataFolder);
        files.remove(QFileInfo(LogFileName()).fileName());
        files.remove(QFileInfo(CompanyUseFileName()).fileName());
        return files;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QMap<QString, QByteArray> before = dataFiles();
        const testsupport::FullDiskRun run = testsupport::RunWithDiskFullAt(c.limit, [this] {
            messages.Clear();
            OpenCurrentYear();  // the child starts with no archive open
            APANNO window;
            window.show();
            window.apriAnno();
            return QString::number(messages.Count()) + "\n" + messages.Texts().join("\n");
        });
        EXPECT_TRUE(run.ended);
        EXPECT_TRUE(run.answer.startsWith("1\n")) << run.answer.toStdString();
        EXPECT_TRUE(run.answer.endsWith(c.failed + told)) << run.answer.toStdString();
        const QMap<QString, QByteArray> after = dataFiles();
        EXPECT_EQ(testsupport::NewFiles(before, after), QStringList());
        EXPECT_EQ(testsupport::NewFiles(after, before), QStringList());
        for (auto it = before.begin(); it != before.end(); ++it)
            EXPECT_TRUE(after.value(it.key()) == it.value()) << "changed: " << it.key().toStdString();
    }

    messages.Clear();
    APANNO window;
    window.show();
    window.apriAnno();
    EXPECT_TRUE(messages.All().empty()) << messages.Texts().join(" | ").toStdString();
    EXPECT_TRUE(YearArchivesExist("2018", "AB"));
    EXPECT_EQ(RecordCount(YearFile("2018", "pc")), int(chart.size()) + 5000);
    EXPECT_EQ(ReadAll<CounterRecord>(YearFile("2018", "pr")).size(), 70u);
}
