// What a new installation holds to work from the first day: the VAT table,
// the payment conditions and their due dates, and the sample company's
// chart of accounts, customers, suppliers, articles and counter; and that a
// later run, or a run over archives someone worked in, adds nothing to them.
#include "startup_fixture.h"

#include <QSet>

#include <map>

#include "archive/DueDates.h"
#include "shell/InstalledSampleData.h"

namespace {

// The check digit of an Italian VAT number: odd places as they are, even
// places doubled (less 9 above 9), the last digit completes the sum to a ten.
bool ValidVatNumber(const std::string& n)
{
    if (n.size() != 11) return false;
    int sum = 0;
    for (int i = 0; i < 10; ++i) {
        if (n[i] < '0' || n[i] > '9') return false;
        int d = n[i] - '0';
        if (i % 2 == 1) {
            d *= 2;
            if (d > 9) d -= 9;
        }
        sum += d;
    }
    return n[10] - '0' == (10 - sum % 10) % 10;
}

// A person's tax code: 16 characters whose last is the check letter of the
// other fifteen.
bool ValidPersonTaxCode(const std::string& c)
{
    static const int odd[] = {1, 0, 5, 7, 9, 13, 15, 17, 19, 21, 2, 4, 18, 20, 11, 3, 6, 8, 12, 14, 16, 10, 22, 25, 24, 23};
    if (c.size() != 16) return false;
    int sum = 0;
    for (int i = 0; i < 15; ++i) {
        int v;
        if (c[i] >= '0' && c[i] <= '9') v = c[i] - '0';
        else if (c[i] >= 'A' && c[i] <= 'Z') v = c[i] - 'A';
        else return false;
        sum += i % 2 == 0 ? odd[v] : v;
    }
    return c[15] == char('A' + sum % 26);
}

class InstalledSampleDataTest : public StartupTest {
protected:
    template <class R>
    std::map<std::string, R> ReadAllOf(const QString& fileName)
    {
        std::map<std::string, R> out;
        VmxHandle h = 0;
        if (VmxOpen(EngineName(fileName), 0, 3, h, ArchivePassword) != VmxStat::Ok) return out;
        VmxBOF(h, 0);
        for (;;) {
            std::string key, key2, primary;
            R r;
            if (VmxGet(h, 0, VmxOp::Next, key, key2, primary, r) != VmxStat::Ok) break;
            out.emplace(primary, r);
        }
        VmxClose(h);
        return out;
    }

    QString YearFile(const char* code, const char* suffix) const { return dataFolder + year + code + suffix; }

    void InstallHere()
    {
        const InstallationReport report = CreateInstallation(dataFolder, year);
        ASSERT_TRUE(report.ok()) << report.failed.join(QLatin1Char(' ')).toStdString();
    }
};

}  // namespace

// The rates and kinds in force, each with its mark, in the slots the
// document windows and the settlement read; the entry windows find each code
// by its index.
TEST_F(InstalledSampleDataTest, VatTableHoldsTheRatesAndKindsInForce)
{
    InstallHere();
    struct Row {
        const char* slot;
        const char* code;
        double rate;
        int nonDeductible;
        const char* description;
    };
    const Row rows[] = {
        {"0", "22", 22, 0, "Iva 22%"},
        {"01", "10", 10, 0, "Iva 10%"},
        {"02", "5", 5, 0, "Iva 5%"},
        {"03", "4", 4, 0, "Iva 4%"},
        {"04", "E", 0, 0, "Esente art.10"},
        {"05", "N8", 0, 0, "N.imp. art.8"},
        {"06", "NB", 0, 0, "N.imp. art.8bis"},
        {"07", "N9", 0, 0, "N.imp. art.9"},
        {"08", "NI", 0, 0, "N.imp. art.41"},
        {"09", "FC", 0, 0, "Escluso art.15"},
        {"10", "RC", 0, 0, "Inv.cont.art.17"},
        {"11", "R4", 0, 0, "Inv.cont.art.74"},
        {"12", "ND", 22, 100, "Iva 22% indetr."},
    };
    const auto table = ReadAllOf<VatCodeRecord>(dataFolder + "civa");
    ASSERT_EQ(table.size(), 25u);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.slot);
        ASSERT_TRUE(table.count(row.slot));
        const VatCodeRecord& vat = table.at(row.slot);
        EXPECT_EQ(vat.Code, row.code);
        EXPECT_EQ(vat.Rate, row.rate);
        EXPECT_EQ(vat.NonDeductible, row.nonDeductible);
        EXPECT_EQ(vat.Description, row.description);
    }
    QSet<QString> codes;
    for (const auto& [slot, vat] : table) {
        SCOPED_TRACE(slot);
        const bool used = slot.size() == 1 || std::stoi(slot) <= 12;
        EXPECT_EQ(vat.Code.empty(), !used);
        if (!used) {
            EXPECT_EQ(vat, VatCodeRecord{});
            continue;
        }
        // What the entry windows take and the table window keeps.
        EXPECT_LE(vat.Code.size(), 2u);
        EXPECT_LE(QString::fromStdString(vat.Description).size(), 15);
        EXPECT_FALSE(codes.contains(QString::fromStdString(vat.Code).toUpper()));
        codes << QString::fromStdString(vat.Code).toUpper();
    }

    // Found by code, as the entry windows look them up.
    VmxHandle civa = 0;
    ASSERT_EQ(VmxOpen(EngineName(dataFolder + "civa"), 0, 3, civa, ArchivePassword), 0);
    for (const Row& row : rows) {
        std::string key = row.code, key2, primary;
        VatCodeRecord found;
        EXPECT_EQ(VmxGet(civa, 1, VmxOp::Find, key, key2, primary, found), 0) << row.code;
        EXPECT_EQ(primary, row.slot);
    }
    VmxClose(civa);
}

// Ledgers of revenues and costs with their accounts under them, customers
// under "00001" and suppliers under "00002" with valid VAT numbers and tax
// codes, the counter past every code used, and the revenue account of the
// parameters among the accounts.
TEST_F(InstalledSampleDataTest, SampleCompanyHasAChartToStartFrom)
{
    InstallHere();
    const auto chart = ReadAllOf<AccountRecord>(YearFile("AB", "pc"));

    // The ledgers and their accounts, by name.
    std::map<std::string, std::pair<std::string, QStringList>> ledgers;  // name -> nature, accounts
    std::map<std::string, std::string> ledgerNameOfCode;
    for (const auto& [code, a] : chart)
        if (a.AccountKind == "m") {
            ledgers[a.AccountName].first = a.Nature;
            ledgerNameOfCode[code] = a.AccountName;
            EXPECT_EQ(a.LedgerCode, code);
            EXPECT_EQ(a.LedgerAndCode, code + "00000");
        }
    for (const auto& [code, a] : chart)
        if (a.AccountKind == "cc") {
            SCOPED_TRACE(a.AccountName);
            ASSERT_TRUE(ledgerNameOfCode.count(a.LedgerCode));
            const std::string& ledger = ledgerNameOfCode[a.LedgerCode];
            EXPECT_EQ(a.Nature, ledgers[ledger].first);
            EXPECT_EQ(a.LedgerAndCode, a.LedgerCode + code);
            EXPECT_GT(code, a.LedgerCode);
            ledgers[ledger].second << QString::fromStdString(a.AccountName);
        }
    const std::map<std::string, std::pair<std::string, QStringList>> expected = {
        {"Ricavi delle vendite", {"r", {"Vendite merci", "Corrispettivi", "Prestazioni di servizi"}}},
        {"Altri ricavi e proventi",
         {"r", {"Interessi attivi bancari", "Sopravvenienze attive", "Ricavi e proventi diversi"}}},
        {"Acquisti", {"c", {"Acquisti merci", "Materiali di consumo", "Imballaggi"}}},
        {"Servizi",
         {"c",
          {"Spese di trasporto", "Energia elettrica", "Acqua e gas", "Telefono e internet",
           "Consulenze e contabilità", "Manutenzioni e riparazioni", "Assicurazioni", "Pubblicità"}}},
        {"Godimento beni di terzi", {"c", {"Affitti passivi", "Noleggi e leasing"}}},
        {"Costi del personale", {"c", {"Salari e stipendi", "Contributi previdenziali"}}},
        {"Oneri finanziari", {"c", {"Spese e commissioni bancarie", "Interessi passivi bancari"}}},
        {"Imposte e tasse", {"c", {"Imposte e tasse deducibili", "Valori bollati"}}},
        {"Oneri diversi di gestione", {"c", {"Cancelleria e stampati", "Spese di rappresentanza", "Spese varie"}}},
    };
    EXPECT_EQ(ledgers, expected);

    // Customers and suppliers, as their registrations write them.
    const auto cpag = ReadAllOf<PaymentConditionRecord>(dataFolder + "cpag");
    QSet<QString> conditions;
    for (const auto& [key, condition] : cpag) conditions << QString::fromStdString(condition.Description);
    QStringList customers, suppliers;
    QSet<QString> names;
    int highest = 0;
    for (const auto& [code, a] : chart) {
        SCOPED_TRACE(a.AccountName);
        EXPECT_LE(QString::fromStdString(a.AccountName).size(), 30);
        EXPECT_FALSE(names.contains(QString::fromStdString(a.AccountName)));  // unique across all kinds
        names << QString::fromStdString(a.AccountName);
        highest = std::max(highest, std::stoi(code));
        if (a.AccountKind == "m" || a.AccountKind == "cc") {
            EXPECT_LT(std::stoi(code), 50);  // predefined: never handed out, never deleted
            EXPECT_GE(std::stoi(code), 3);   // "00001" and "00002" are the customers' and suppliers' ledgers
            continue;
        }
        ASSERT_TRUE(a.AccountKind == "c" || a.AccountKind == "f");
        const std::string ledger = a.AccountKind == "c" ? "00001" : "00002";
        (a.AccountKind == "c" ? customers : suppliers) << QString::fromStdString(a.AccountName);
        EXPECT_GT(std::stoi(code), 50);  // as the numbering hands them out
        EXPECT_EQ(a.LedgerCode, ledger);
        EXPECT_EQ(a.LedgerAndCode, ledger + code);
        EXPECT_EQ(a.Nature, "");
        EXPECT_TRUE(ValidVatNumber(a.VatNumber)) << a.VatNumber;
        EXPECT_TRUE(a.TaxCode == a.VatNumber || ValidPersonTaxCode(a.TaxCode)) << a.TaxCode;
        EXPECT_FALSE(a.Address.empty() || a.City.empty());
        EXPECT_EQ(a.Province.size(), 2u);
        EXPECT_EQ(a.PostCode.size(), 5u);
        EXPECT_TRUE(conditions.contains(QString::fromStdString(a.PaymentCondition))) << a.PaymentCondition;
        if (a.AccountKind == "c") EXPECT_GE(a.PriceList, 1);  // documents take the article's price
        if (a.AccountKind == "f") EXPECT_EQ(a.PriceList, 0);
    }
    EXPECT_EQ(customers, QStringList({"Bianchi Mario", "Ferramenta Colombo S.r.l.", "Edil Russo S.n.c."}));
    EXPECT_EQ(suppliers,
              QStringList({"Grossisti Riuniti S.p.A.", "Utensileria Veneta S.r.l.", "Trasporti Greco S.r.l."}));
    EXPECT_TRUE(ValidPersonTaxCode("RSSMRA80A01H501U"));  // the checks themselves
    EXPECT_FALSE(ValidPersonTaxCode("RSSMRA80A01H501V"));
    EXPECT_FALSE(ValidVatNumber("08456720014"));

    // The next account registered takes the code after the last one used.
    EXPECT_EQ(highest, 56);
    EXPECT_EQ(ReadRecord<CounterRecord>(YearFile("AB", "pr"), "conto").Value, highest);

    // The revenue account the installed parameters name is a revenue
    // account of the chart.
    const ParameterRecord param = ReadRecord<ParameterRecord>(dataFolder + "param", "1");
    EXPECT_EQ(param.RevenueAccountName, "Vendite merci");
    bool revenueFound = false;
    for (const auto& [code, a] : chart)
        if (a.AccountName == param.RevenueAccountName) {
            revenueFound = true;
            EXPECT_EQ(a.AccountKind, "cc");
            EXPECT_EQ(a.Nature, "r");
        }
    EXPECT_TRUE(revenueFound);

    // The other sample company holds the same, whichever is taken first.
    EXPECT_EQ(ReadAllOf<AccountRecord>(YearFile("AC", "pc")), chart);
    EXPECT_EQ(ReadAllOf<ArticleRecord>(YearFile("AC", "ma")), ReadAllOf<ArticleRecord>(YearFile("AB", "ma")));
    EXPECT_EQ(ReadRecord<CounterRecord>(YearFile("AC", "pr"), "conto").Value, highest);
    EXPECT_EQ(archiveBeeps, 0);
}

// The articles carry a code of the VAT table, a unit the windows take and
// prices of lists 1 and 2; their stock starts from nothing.
TEST_F(InstalledSampleDataTest, SampleArticlesAreReadyForDocuments)
{
    InstallHere();
    const auto articles = ReadAllOf<ArticleRecord>(YearFile("AB", "ma"));
    struct Row {
        const char* code;
        const char* vatCode;
        const char* unit;
        double list1;
    };
    const Row rows[] = {
        {"A001", "22", "PZ", 18.50}, {"A002", "22", "PZ", 4.90}, {"A003", "22", "CF", 7.80},
        {"A004", "22", "PZ", 1.50},  {"A005", "4", "PZ", 24.00}, {"A006", "10", "PZ", 6.50},
    };
    ASSERT_EQ(articles.size(), std::size(rows));
    VmxHandle civa = 0;
    ASSERT_EQ(VmxOpen(EngineName(dataFolder + "civa"), 0, 3, civa, ArchivePassword), 0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        ASSERT_TRUE(articles.count(row.code));
        const ArticleRecord& a = articles.at(row.code);
        EXPECT_EQ(a.Code, row.code);
        EXPECT_EQ(a.VatCode, row.vatCode);
        EXPECT_EQ(a.Unit, row.unit);
        EXPECT_EQ(a.ListPrices[1], row.list1);
        EXPECT_GT(a.ListPrices[2], 0);
        EXPECT_LT(a.ListPrices[2], a.ListPrices[1]);
        EXPECT_EQ(a.ListPrices[0], 0);
        EXPECT_FALSE(a.Description.empty());
        EXPECT_LE(QString::fromStdString(a.Description).size(), 30);
        EXPECT_EQ(a.StockQuantity, 0);
        EXPECT_EQ(a.AvailableQuantity, 0);
        std::string key = a.VatCode, key2, primary;
        VatCodeRecord vat;
        EXPECT_EQ(VmxGet(civa, 1, VmxOp::Find, key, key2, primary, vat), 0);
        EXPECT_EQ(vat.NonDeductible, 0);  // usable on sales
    }
    VmxClose(civa);
}

// The conditions give the due dates their names promise, through the
// routine that registrations use; a sample customer's invoice gets them.
TEST_F(InstalledSampleDataTest, PaymentConditionsGiveTheirDueDates)
{
    InstallHere();
    const auto cpag = ReadAllOf<PaymentConditionRecord>(dataFolder + "cpag");
    std::map<std::string, PaymentConditionRecord> byName;
    for (const auto& [key, c] : cpag) byName[c.Description] = c;
    ASSERT_EQ(byName.size(), 3u);

    struct Case {
        const char* condition;
        const char* invoiceDate;
        std::vector<std::pair<const char*, const char*>> dueDates;  // date, amount
        const char* type;
    };
    const Case cases[] = {
        {"Rimessa diretta a vista", "20250315", {{"20250315", "1220.01"}}, "rd"},
        {"Bonifico 30 gg d.f.", "20250315", {{"20250415", "1220.01"}}, "rd"},
        {"Bonifico 30 gg d.f.", "20250131", {{"20250228", "1220.01"}}, "rd"},  // no 31 February
        {"Ri.Ba. 30/60 gg f.m.", "20250315", {{"20250430", "610.01"}, {"20250531", "610.00"}}, "rb"},
        {"Ri.Ba. 30/60 gg f.m.", "20251120", {{"20251231", "610.01"}, {"20260131", "610.00"}}, "rb"},
        {"Ri.Ba. 30/60 gg f.m.", "20231228", {{"20240131", "610.01"}, {"20240229", "610.00"}}, "rb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.condition) + " " + c.invoiceDate);
        ASSERT_TRUE(byName.count(c.condition));
        const PaymentConditionRecord& r = byName.at(c.condition);
        PaymentTerms terms;
        terms.type = QString::fromStdString(r.PaymentType);
        terms.instalments = r.Instalments;
        terms.intervalMonths = r.FirstDelayMonths;
        terms.dayRule = r.DayRule;
        terms.augustRule = r.AugustRule;
        terms.skipAugust = r.SkipAugust;
        const auto schedule =
            ComputeDueDateSchedule(terms, Currency::FromDouble(1220.01), QString::fromLatin1(c.invoiceDate));
        ASSERT_EQ(schedule.size(), c.dueDates.size());
        for (std::size_t i = 0; i < schedule.size(); ++i) {
            EXPECT_EQ(schedule[i].dueDateKey, c.dueDates[i].first);
            EXPECT_EQ(schedule[i].amount, Currency::FromDouble(QString(c.dueDates[i].second).toDouble()));
            EXPECT_EQ(schedule[i].type, c.type);
        }
    }

    // An invoice of the sample customer on bank receipts, registered as the
    // entries and documents do.
    DataFolder = dataFolder;
    CompanyCode = QStringLiteral("AB");
    WorkingYear = year;
    ASSERT_EQ(VmxOpen(EngineName(YearFile("AB", "pc")), 0, 3, HandlePc, ArchivePassword), 0);
    ASSERT_EQ(VmxOpen(EngineName(YearFile("AB", "pr")), 0, 3, HandlePr, ArchivePassword), 0);
    QString customer = QStringLiteral("Ferramenta Colombo S.r.l.");
    ASSERT_EQ(GenerateDueDates(customer, 1220.01, QStringLiteral("00001"), year + "0315"), 0);
    const auto due = ReadAllOf<CustomerDueDateRecord>(YearFile("AB", "sd"));
    ASSERT_EQ(due.size(), 2u);
    std::vector<std::pair<std::string, double>> got;
    for (const auto& [key, d] : due) {
        EXPECT_EQ(d.AccountCode, "00052");
        EXPECT_EQ(d.PaymentType, "rb");
        got.emplace_back(d.DueDate, d.Amount);
    }
    const std::vector<std::pair<std::string, double>> want = {
        {(year + "0430").toStdString(), 610.01}, {(year + "0531").toStdString(), 610.00}};
    EXPECT_EQ(got, want);
    EXPECT_EQ(archiveBeeps, 0);
}

// A second run adds nothing to a sample company someone worked in, and
// neither does a new registry over archives that exist; an older `cpag`
// receives only the conditions the sample accounts name.
TEST_F(InstalledSampleDataTest, LaterRunsNeverOverwrite)
{
    InstallHere();
    // The operator's work: a VAT code changed, a customer deleted, the
    // counter moved on, an article deleted.
    VatCodeRecord changedVat = ReadRecord<VatCodeRecord>(dataFolder + "civa", "01");
    changedVat.Description = "Aliquota ridotta";
    WriteRecord(dataFolder + "civa", "01", changedVat);
    VmxHandle h = 0;
    ASSERT_EQ(VmxOpen(EngineName(YearFile("AB", "pc")), 0, 3, h, ArchivePassword), 0);
    ASSERT_EQ(VmxDelete(h, "00051"), 0);
    VmxClose(h);
    ASSERT_EQ(VmxOpen(EngineName(YearFile("AB", "ma")), 0, 3, h, ArchivePassword), 0);
    ASSERT_EQ(VmxDelete(h, "A006"), 0);
    VmxClose(h);
    CounterRecord conto;
    conto.Value = 60;
    WriteRecord(YearFile("AB", "pr"), "conto", conto);
    const auto chartBefore = ReadAllOf<AccountRecord>(YearFile("AB", "pc"));
    const auto articlesBefore = ReadAllOf<ArticleRecord>(YearFile("AB", "ma"));

    InstallHere();
    EXPECT_EQ(ReadRecord<VatCodeRecord>(dataFolder + "civa", "01"), changedVat);
    EXPECT_EQ(ReadAllOf<AccountRecord>(YearFile("AB", "pc")), chartBefore);
    EXPECT_EQ(ReadAllOf<ArticleRecord>(YearFile("AB", "ma")), articlesBefore);
    EXPECT_EQ(ReadRecord<CounterRecord>(YearFile("AB", "pr"), "conto").Value, 60);

    // A new registry: AB's year archives are there and worked in, so they
    // stay as they are, counter included.
    for (const char* ext : {".ISD", ".ISM", ".ISF"}) QFile::remove(dataFolder + "dataz" + ext);
    InstallHere();
    EXPECT_TRUE(HasInstallation(dataFolder));
    EXPECT_EQ(ReadAllOf<AccountRecord>(YearFile("AB", "pc")), chartBefore);
    EXPECT_EQ(ReadAllOf<ArticleRecord>(YearFile("AB", "ma")), articlesBefore);
    EXPECT_EQ(ReadRecord<CounterRecord>(YearFile("AB", "pr"), "conto").Value, 60);

    // A new registry over an older `cpag` (one condition of the operator's,
    // "Ri.Ba." missing) and no sample archives: the sample company is built,
    // and its conditions are added under the free keys; nothing else moves.
    for (const char* ext : {".ISD", ".ISM", ".ISF"}) QFile::remove(dataFolder + "dataz" + ext);
    DataFolder = dataFolder;
    for (const ArchiveSpec* spec : CompanyArchiveSet())
        for (const char* code : {"AB", "AC"})
            VmxKill(EngineName(ArchiveFileNameFor(QLatin1String(spec->suffix), year, QLatin1String(code))));
    ASSERT_EQ(VmxOpen(EngineName(dataFolder + "cpag"), 0, 3, h, ArchivePassword), 0);
    ASSERT_EQ(VmxDelete(h, "0003"), 0);
    VmxClose(h);
    PaymentConditionRecord own;
    own.Description = "Contrassegno";
    own.PaymentType = "rd";
    WriteRecord(dataFolder + "cpag", "0003", own);
    InstallHere();
    const auto cpag = ReadAllOf<PaymentConditionRecord>(dataFolder + "cpag");
    ASSERT_EQ(cpag.size(), 4u);
    EXPECT_EQ(cpag.at("0001"), DefaultPaymentCondition());
    EXPECT_EQ(cpag.at("0002").Description, "Bonifico 30 gg d.f.");
    EXPECT_EQ(cpag.at("0003"), own);
    EXPECT_EQ(cpag.at("0004").Description, "Ri.Ba. 30/60 gg f.m.");
    EXPECT_EQ(ReadAllOf<AccountRecord>(YearFile("AB", "pc")).size(), SampleChartOfAccounts().size());
    EXPECT_EQ(ReadRecord<CounterRecord>(YearFile("AB", "pr"), "conto").Value, 56);
    EXPECT_EQ(ReadRecord<VatCodeRecord>(dataFolder + "civa", "01"), changedVat);
    EXPECT_EQ(archiveBeeps, 0);
}

// The sample data are written whole or not at all: a `cpag` that cannot take
// the conditions the sample accounts name leaves both sample years empty,
// and the installation says so.
TEST_F(InstalledSampleDataTest, AFailureLeavesTheSampleYearsAsTheyWere)
{
    const QString cpag = dataFolder + "cpag";
    ASSERT_EQ(CreateArchiveFile(*FindArchiveSpec("cpag"), cpag), 0);
    VmxHandle h = 0;
    ASSERT_EQ(VmxOpen(EngineName(cpag), 0, 3, h, ArchivePassword), 0);
    {
        VmxGroup group({h});
        for (int n = 1; n <= 2000; ++n) {
            PaymentConditionRecord c;
            c.Description = QStringLiteral("Condizione %1").arg(n).toStdString();
            ASSERT_EQ(VmxPut(h, QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0')).toStdString(), c,
                             VmxMode::Insert),
                      0);
        }
        ASSERT_EQ(group.Commit(), 0);
    }
    VmxClose(h);

    const InstallationReport report = CreateInstallation(dataFolder, year);
    EXPECT_FALSE(report.ok());
    EXPECT_TRUE(report.failed.contains(YearFile("AB", "pc")));
    EXPECT_TRUE(report.failed.contains(YearFile("AC", "pc")));
    EXPECT_GT(archiveBeeps, 0);  // reported
    for (const char* code : {"AB", "AC"}) {
        SCOPED_TRACE(code);
        EXPECT_TRUE(ReadAllOf<AccountRecord>(YearFile(code, "pc")).empty());
        EXPECT_TRUE(ReadAllOf<ArticleRecord>(YearFile(code, "ma")).empty());
        EXPECT_EQ(ReadRecord<CounterRecord>(YearFile(code, "pr"), "conto").Value, 50);
    }
    EXPECT_EQ(ReadAllOf<PaymentConditionRecord>(cpag).size(), 2000u);
}
