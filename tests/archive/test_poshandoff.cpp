// The point-of-sale hand-off: the two tables of the component's database,
// the print command and its parameter string.
#include "archive_fixture.h"

#include "archive/Counters.h"
#include "archive/PosHandOff.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Fixture that gives each test its own component database and two registered documents, 7 and 8,
// in the "xx" archive. Tests call SendDocumentToPos with a document number, then read the tables
// back with plain SQLite through Header and Lines, and look in launches for what would have been
// started. The company record, the parameters, the locale, the print command and the launcher are
// set outside the fixture object, so SetUp gives each a known value.
class PosHandOffTest : public ArchiveFixture {
protected:
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        QDir().mkpath(DataFolder + "ComponentePOS");
        // Asked once the folder exists, and kept before CreateTables runs, because Exec and Query
        // open whatever path is in database.
        database = PosDatabasePath();
        CreateTables();

        ReadBufferDataz = {};
        ReadBufferDataz.Name = "Bottega Rossi";
        ReadBufferDataz.Address = "Via Roma 1";
        ReadBufferDataz.City = "Città di Castello";
        ReadBufferDataz.VatNumber = "01234567890";
        // Back to defaults because SecondHandOffReplacesTheFirst changes PosLayoutChoice and
        // TearDown does not put it back; the choice decides how the parameter string ends.
        ReadBufferParam = {};
        // A fixed locale keeps the expected texts, such as "17,20", from depending on the
        // environment the tests run in.
        SetPosRegionalSettings(QLocale(QLocale::Italian, QLocale::Italy));
        // The first word is the program and the rest are its own arguments, which come before the
        // parameter string in what the launcher receives.
        PosPrintCommand = "/opt/pos/stampa --coda fiscale";
        // No process is started: the call is recorded in launches and answered with true. The
        // lambda holds this, so it must be taken away before the fixture goes.
        SetPosLauncher([this](const QString& program, const QStringList& arguments, const QString& folder) {
            launches.push_back({program, arguments, folder});
            return true;
        });

        DocumentRecord sale;
        // The zeros in front are dropped on the way out: "000012" is handed off as "12", and
        // "00013" of the other document as "13".
        sale.NumberSlot12 = "000012";
        sale.DateSlot12 = "20240315";
        // Slot 2 is skipped here and gets a description without a code further down, so three
        // detail rows are expected from four slots in use.
        AddLine(sale, 1, "A1", "Pane", 3, 1.5, 4.5);
        AddLine(sale, 3, "B2", "Latte", 2.5, 1.2, 3);
        // The quantity 2.999 rounds to a whole number at two decimals and is expected as "3",
        // while 2.5 of the line before is expected as "2,50".
        AddLine(sale, 4, "C3", "Olio", 2.999, 1, 3);
        sale.LineDescriptions[2] = "riga di sola descrizione";
        // The totals come from these summary rows and not from the lines: taxable 10 + 5 = 15, tax
        // 2.2, total 17.2, whereas the line amounts add up to 10.5.
        sale.VatSummaryTaxable[0] = 10;
        sale.VatSummaryVat[0] = 2.2;
        sale.VatSummaryTaxable[3] = 5;  // a zero-rate row
        ASSERT_EQ(WriteRecord("xx", "00000007", sale), VmxStat::Ok);
        DocumentRecord other;
        other.NumberSlot12 = "00013";
        other.DateSlot12 = "20240316";
        AddLine(other, 1, "Z9", "Sale", 1, 0.8, 0.8);
        other.VatSummaryTaxable[1] = 0.8;
        other.VatSummaryVat[1] = 0.18;
        ASSERT_EQ(WriteRecord("xx", "00000008", other), VmxStat::Ok);
    }

    void TearDown() override
    {
        // The launcher outlives the test while its lambda points to this fixture, so it is cleared
        // before anything else.
        SetPosLauncher({});
        // Takes the fixed locale away, so that it does not stay in force for tests outside this
        // fixture.
        SetPosRegionalSettings(std::nullopt);
        PosPrintCommand.clear();
        ArchiveFixture::TearDown();
    }

    // Fills slot i of the parallel line arrays. The amount is stored as given, not worked out from
    // quantity and price: 2.999 at 1 goes in with an amount of 3.
    static void AddLine(DocumentRecord& d, int i, const char* code, const char* description, double quantity,
                        double price, double amount)
    {
        const auto n = static_cast<std::size_t>(i);
        d.LineCodes[n] = code;
        d.LineDescriptions[n] = description;
        d.LineQuantities[n] = quantity;
        d.LinePrices[n] = price;
        d.LineAmounts[n] = amount;
    }

    // The component's database as it comes: its two tables.
    void CreateTables()
    {
        // Every column is TEXT, so SQLite gives back the strings exactly as written; a numeric
        // column would turn "12" into a number.
        Exec("CREATE TABLE DocumentiIntestazione (\"Dati azienda\" TEXT, \"Numero documento\" TEXT, "
             "\"Data documento\" TEXT, \"Totale\" TEXT, \"Imponibile\" TEXT, \"Totale imposta\" TEXT);"
             "CREATE TABLE DocumentiDettagli (\"Codice\" TEXT, \"Descrizione\" TEXT, \"Quantità\" TEXT, "
             "\"Prezzo unitario\" TEXT, \"Importo\" TEXT);");
    }

    // Runs one or more statements separated by semicolons. A missing file is created by
    // sqlite3_open, which is how CreateTables makes the database. A failed assertion returns from
    // this helper and marks the test as failed, but the calling code goes on.
    void Exec(const char* sql)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(database).constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }

    // Returns every row as text. It opens read-only, so looking at a database cannot create it. If
    // the statement cannot be prepared, as on a dropped table, the failure is recorded and the
    // result is empty.
    Rows Query(const char* sql)
    {
        Rows rows;
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(database).constData(), &db, SQLITE_OPEN_READONLY, nullptr),
                  SQLITE_OK);
        sqlite3_stmt* s = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &s, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        while (s && sqlite3_step(s) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(s); ++i) {
                const unsigned char* t = sqlite3_column_text(s, i);
                // The text belongs to SQLite and lasts until the next step, so it is copied here.
                // NULL becomes "<null>" to stay distinct from an empty string.
                row.emplace_back(t ? reinterpret_cast<const char*>(t) : "<null>");
            }
            rows.push_back(row);
        }
        // Finalized before the close, since sqlite3_close refuses a connection that still has a
        // statement open. On a null statement this does nothing.
        sqlite3_finalize(s);
        sqlite3_close(db);
        return rows;
    }

    Rows Header() { return Query("SELECT * FROM DocumentiIntestazione"); }
    // Ordered by rowid, so the rows are compared in the order the lines were written.
    Rows Lines() { return Query("SELECT * FROM DocumentiDettagli ORDER BY rowid"); }

    // The members keep the order of the launcher's parameters, because the lambda in SetUp fills
    // them by position.
    struct Launch {
        QString program;
        QStringList arguments;
        QString folder;
    };
    std::vector<Launch> launches;
    QString database;
};

TEST_F(PosHandOffTest, DocumentIsWrittenAndThePrintProgramStarted)
{
    SendDocumentToPos(QStringLiteral("00000007"));
    EXPECT_EQ(messages->Count(), 0);

    const Rows header = Header();
    ASSERT_EQ(header.size(), 1u);
    // The company data is one column, its four lines joined by CR LF; number, date, total, taxable
    // and tax follow in table order.
    EXPECT_EQ(header[0], (std::vector<std::string>{"Bottega Rossi\r\nVia Roma 1\r\nCittà di Castello\r\n01234567890",
                                                   "12", "15/03/2024", "17,20", "15,00", "2,20"}));
    EXPECT_EQ(Lines(), (Rows{{"A1", "Pane", "3", "1,50", "4,50"},
                             {"B2", "Latte", "2,50", "1,20", "3,00"},
                             {"C3", "Olio", "3", "1,00", "3,00"}}));

    ASSERT_EQ(launches.size(), 1u);
    const QString component = DataFolder + "ComponentePOS/";
    EXPECT_EQ(launches[0].program, "/opt/pos/stampa");
    // The parameter string is a single argument although it has a space in it. It ends in "|OPOS"
    // with the default layout choice.
    EXPECT_EQ(launches[0].arguments,
              (QStringList{"--coda", "fiscale", "|0 |" + component + "Report/|Documenti|OPOS"}));
    EXPECT_EQ(launches[0].folder, component);
    EXPECT_EQ(ReadBufferXx.NumberSlot12, "000012");
}

// Amounts and quantities carry the decimal separator of the regional
// settings: a point in the C locale.
TEST_F(PosHandOffTest, AmountsTakeTheRegionalDecimalSeparator)
{
    SetPosRegionalSettings(QLocale::c());
    SendDocumentToPos(QStringLiteral("00000007"));
    EXPECT_EQ(messages->Count(), 0);
    const Rows header = Header();
    ASSERT_EQ(header.size(), 1u);
    // Skips the company data, number and date, and compares the three amounts alone.
    EXPECT_EQ(std::vector<std::string>(header[0].begin() + 3, header[0].end()),
              (std::vector<std::string>{"17.20", "15.00", "2.20"}));
    EXPECT_EQ(Lines(), (Rows{{"A1", "Pane", "3", "1.50", "4.50"},
                             {"B2", "Latte", "2.50", "1.20", "3.00"},
                             {"C3", "Olio", "3", "1.00", "3.00"}}));
}

// The component's one folder in the data folder, whatever the case of its
// letters: the database written, the print program's working folder and the
// report folder of its parameter string.
TEST_F(PosHandOffTest, OneComponentFolderForDatabaseProgramAndReports)
{
    const QString folder = DataFolder + "componentePOS/";
    // SetUp made the folder and the file with the usual spelling; both are renamed so that an
    // exact match of names would no longer find them.
    ASSERT_TRUE(QDir().rename(DataFolder + "ComponentePOS", DataFolder + "componentePOS"));
    ASSERT_TRUE(QFile::rename(folder + "RPTDATA.MDB", folder + "rptdata.mdb"));
    ASSERT_TRUE(QDir().mkpath(folder + "report"));
    EXPECT_EQ(FindPosComponentFolder(DataFolder), folder);
    EXPECT_EQ(PosComponentFolder(), folder);
    EXPECT_EQ(PosDatabasePath(), folder + "rptdata.mdb");
    EXPECT_EQ(PosReportFolder(), folder + "report");
    EXPECT_TRUE(PosDatabaseExists(DataFolder));

    // The helpers must follow the renamed file, otherwise Header would look at the old path.
    database = folder + "rptdata.mdb";
    SendDocumentToPos(QStringLiteral("00000007"));
    EXPECT_EQ(messages->Count(), 0);
    EXPECT_EQ(Header().size(), 1u);
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].folder, folder);
    EXPECT_EQ(launches[0].arguments.last(), "|0 |" + folder + "report/|Documenti|OPOS");
    // The hand-off must not have made a second folder with the usual spelling beside the one in
    // use.
    EXPECT_FALSE(QFileInfo::exists(DataFolder + "ComponentePOS"));

    // Without the folder, the names the component will have.
    QDir(folder).removeRecursively();
    EXPECT_EQ(PosComponentFolder(), DataFolder + "ComponentePOS/");
    EXPECT_EQ(PosDatabasePath(), DataFolder + "ComponentePOS/RPTDATA.MDB");
    EXPECT_FALSE(PosDatabaseExists(DataFolder));
}

// The regional settings of a run are those of its environment
// (LC_ALL, then LC_NUMERIC, then LANG). Each case runs this executable again
// with the probe below.
TEST(PosRegionalSettings, SystemSettingsFollowTheEnvironment)
{
    const QString out = QString::fromStdString(testsupport::FreshFolder("pos-regional")) + "probe.txt";
    struct Case {
        const char* lcAll;
        const char* lcNumeric;
        const char* lang;
        const char* expected;
    } cases[] = {
        {"C", "", "", "17.20"},
        {"it_IT.UTF-8", "", "", "17,20"},
        {"", "it_IT.UTF-8", "C", "17,20"},
        {"", "", "en_US.UTF-8", "17.20"},
        {"", "", "it_IT.UTF-8", "17,20"},
    };
    for (const Case& c : cases) {
        // Removed before each run, so a child that writes nothing cannot pass on the result of the
        // case before.
        QFile::remove(out);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"LC_ALL", "LC_NUMERIC", "LANG"})
            env.remove(name);
        // An empty entry leaves the variable unset instead of setting it to an empty value.
        if (*c.lcAll) env.insert("LC_ALL", c.lcAll);
        if (*c.lcNumeric) env.insert("LC_NUMERIC", c.lcNumeric);
        if (*c.lang) env.insert("LANG", c.lang);
        env.insert("ZUNDO_POS_PROBE", out);
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=PosRegionalSettings.Probe"});
        ASSERT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
        QFile result(out);
        ASSERT_TRUE(result.open(QIODevice::ReadOnly)) << c.lcAll << c.lcNumeric << c.lang;
        EXPECT_EQ(result.readAll().toStdString(), c.expected) << c.lcAll << c.lcNumeric << c.lang;
    }
}

// Writes the total of a hand-off under the run's regional settings to the
// file named by ZUNDO_POS_PROBE; does nothing in an ordinary run.
TEST(PosRegionalSettings, Probe)
{
    const QString out = qEnvironmentVariable("ZUNDO_POS_PROBE");
    if (out.isEmpty()) return;
    DocumentRecord sale;
    sale.VatSummaryTaxable[0] = 15;
    sale.VatSummaryVat[0] = 2.2;
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The total is 15 + 2.2, written as "17.20" or "17,20" according to the locale; the empty
    // company record plays no part in it.
    file.write(BuildPosHandOff(sale, CompanyRecord{}, PosRegionalSettings()).header.total.toUtf8());
}

TEST_F(PosHandOffTest, SecondHandOffReplacesTheFirst)
{
    SendDocumentToPos(QStringLiteral("00000007"));
    // With choice 1 the parameter string stops at "Documenti", without the "|OPOS" of the default.
    ReadBufferParam.PosLayoutChoice = 1;
    SendDocumentToPos(QStringLiteral("00000008"));
    const Rows header = Header();
    ASSERT_EQ(header.size(), 1u);
    EXPECT_EQ(header[0][1], "13");
    // 0.8 taxable + 0.18 tax = 0.98.
    EXPECT_EQ(header[0][3], "0,98");
    EXPECT_EQ(Lines(), (Rows{{"Z9", "Sale", "1", "0,80", "0,80"}}));
    ASSERT_EQ(launches.size(), 2u);
    EXPECT_TRUE(launches[1].arguments.last().endsWith("/Report/|Documenti"));
}

TEST_F(PosHandOffTest, MissingDocumentDoesNothing)
{
    // This row has to survive: a number that is not found must leave the tables alone, not empty
    // them first.
    Exec("INSERT INTO DocumentiDettagli VALUES ('prima', '', '', '', '')");
    SendDocumentToPos(QStringLiteral("00000099"));
    EXPECT_EQ(messages->Count(), 0);
    EXPECT_TRUE(launches.empty());
    EXPECT_EQ(Lines().size(), 1u);
}

TEST_F(PosHandOffTest, WithoutAConfiguredCommandNothingIsWritten)
{
    // A command made of blanks counts as not configured.
    PosPrintCommand = "  ";
    SendDocumentToPos(QStringLiteral("00000007"));
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_TRUE(messages->Last().text.contains("non configurato"));
    EXPECT_TRUE(Header().empty());
    EXPECT_TRUE(launches.empty());
}

// A failing table: the message, no half-written tables, no print, and the
// counter lock released for the document registrations of other stations.
TEST_F(PosHandOffTest, DatabaseFailureLeavesTheTablesAsTheyWere)
{
    // Puts document 8 in the header table, so that the failed hand-off of document 7 has something
    // to leave in place.
    SendDocumentToPos(QStringLiteral("00000008"));
    Exec("DROP TABLE DocumentiDettagli");
    SendDocumentToPos(QStringLiteral("00000007"));

    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->Last().style, 48);
    EXPECT_EQ(messages->Last().title, "Errore");
    EXPECT_TRUE(messages->Last().text.contains("DocumentiDettagli")) << messages->Last().text.toStdString();
    // Still document 8: its header was not replaced by "12", although the table that fails is the
    // details one.
    EXPECT_EQ(Header()[0][1], "13");
    EXPECT_EQ(launches.size(), 1u);

    // The lock is tried from another process, as another station would. Exit 2 means the archive
    // did not open, 1 that "xx" was refused, 0 that it was granted.
    auto child = testsupport::Workstation::Fork([] {
        VmxHandle h = 0;
        if (VmxOpen(Name("pr"), 0, 3, h, ArchivePassword) != VmxStat::Ok) return 2;
        return VmxLock(h, "xx") == VmxStat::Ok ? 0 : 1;
    });
    ASSERT_TRUE(child.started());
    const int status = child.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A database that carries more than the two tables (written by someone
// else) is not written: a trigger could change what is handed off. The
// message names what it contains; the tables stay as they were, no print.
TEST_F(PosHandOffTest, DatabaseCarryingMoreThanItsTwoTablesIsNotWritten)
{
    struct Case {
        const char* sql;
        const char* contains;
    };
    const Case cases[] = {
        {"CREATE TRIGGER importo AFTER INSERT ON DocumentiIntestazione BEGIN "
         "UPDATE DocumentiIntestazione SET \"Totale\" = '1,00'; END",
         "contiene un trigger «importo»"},
        {"CREATE VIEW copia AS SELECT * FROM DocumentiDettagli", "contiene una vista «copia»"},
        {"CREATE TABLE Altro(a)", "contiene una tabella «Altro» in più"},
    };
    // The state each case must find unchanged: one header, its line and one launch.
    SendDocumentToPos(QStringLiteral("00000008"));
    ASSERT_EQ(launches.size(), 1u);
    const Rows header = Header();
    const Rows lines = Lines();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        Exec(c.sql);
        messages->Clear();
        SendDocumentToPos(QStringLiteral("00000007"));
        ASSERT_EQ(messages->Count(), 1);
        EXPECT_EQ(messages->Last().text, QStringLiteral("L'archivio del componente POS %1 non è valido: %2. Il documento "
                                                        "non è stato inviato.")
                                             .arg(database, QString::fromUtf8(c.contains)));
        EXPECT_EQ(Header(), header);
        EXPECT_EQ(Lines(), lines);
        EXPECT_EQ(launches.size(), 1u);
        // A fresh database, with the first document handed off again.
        QFile::remove(database);
        CreateTables();
        // Emptied so that the next hand-off brings the count back to one, which the following case
        // expects.
        launches.clear();
        SendDocumentToPos(QStringLiteral("00000008"));
        ASSERT_EQ(Header(), header);
    }
}

// Tables declared to drop or replace what they are given (a conflict clause
// on a column whose values repeat) would hand off a document with lines
// missing: the rows are read back before the commit, and the document is
// not sent. The tables stay as they were, no print.
TEST_F(PosHandOffTest, TablesThatDoNotKeepWhatIsWrittenAreNotSent)
{
    struct Case {
        const char* table;
        const char* sql;
    };
    // What document 7 would lose: IGNORE on the amount drops its third line, as "3,00" is already
    // there; REPLACE on the quantity removes the first line when the third brings "3" again; the
    // REAL column turns the number "12" into 12.0.
    const Case cases[] = {
        {"DocumentiDettagli",
         "CREATE TABLE DocumentiDettagli (\"Codice\" TEXT, \"Descrizione\" TEXT, \"Quantità\" TEXT, "
         "\"Prezzo unitario\" TEXT, \"Importo\" TEXT UNIQUE ON CONFLICT IGNORE)"},
        {"DocumentiDettagli",
         "CREATE TABLE DocumentiDettagli (\"Codice\" TEXT, \"Descrizione\" TEXT, "
         "\"Quantità\" TEXT UNIQUE ON CONFLICT REPLACE, \"Prezzo unitario\" TEXT, \"Importo\" TEXT)"},
        {"DocumentiIntestazione",
         "CREATE TABLE DocumentiIntestazione (\"Dati azienda\" TEXT, \"Numero documento\" REAL, "
         "\"Data documento\" TEXT, \"Totale\" TEXT, \"Imponibile\" TEXT, \"Totale imposta\" TEXT)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        QFile::remove(database);
        CreateTables();
        launches.clear();
        // Document 8 has a single line, so its rows repeat no value and can be copied into the
        // stricter table.
        SendDocumentToPos(QStringLiteral("00000008"));
        ASSERT_EQ(launches.size(), 1u);
        // The table declared anew, its rows kept.
        const std::string table = c.table;
        // The old table is dropped at the end because a third table in the database would be
        // refused for that reason, before what this test is about.
        Exec(("ALTER TABLE " + table + " RENAME TO vecchia; " + c.sql + "; INSERT INTO " + table +
              " SELECT * FROM vecchia; DROP TABLE vecchia")
                 .c_str());
        // Read after the table is rebuilt, since the REAL column has already changed how the
        // number of document 8 reads.
        const Rows header = Header();
        const Rows lines = Lines();
        // Document 7 repeats a quantity and an amount in its lines.
        messages->Clear();
        SendDocumentToPos(QStringLiteral("00000007"));
        ASSERT_EQ(messages->Count(), 1);
        EXPECT_EQ(messages->Last().text,
                  QStringLiteral("L'archivio del componente POS %1 non è valido: la tabella «%2» non conserva le "
                                 "righe scritte. Il documento non è stato inviato.")
                      .arg(database, QLatin1String(c.table)));
        EXPECT_EQ(Header(), header);
        EXPECT_EQ(Lines(), lines);
        EXPECT_EQ(launches.size(), 1u);
    }
}

TEST_F(PosHandOffTest, MissingDatabaseIsNotCreated)
{
    QFile::remove(database);
    SendDocumentToPos(QStringLiteral("00000007"));
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_TRUE(messages->Last().text.contains("non trovato"));
    // Checked on the file itself, as opening a missing path with SQLite's default flags would
    // create an empty database.
    EXPECT_FALSE(QFile::exists(database));
    EXPECT_TRUE(launches.empty());
}

}  // namespace
