// The archive set of a new company: eighteen archives under the right names,
// with the creation parameters of the catalogue and the initial records.
#include "setup_fixture.h"

#include <QDir>
#include <set>

using namespace setup;

namespace {

class ArchiveSetTest : public SetupTest {
protected:
    std::string FolderName() const override { return "admin-archive-set"; }
};

// The counters of a new company's `pr`, as the counter table lists them.
std::set<std::string> ExpectedCounters()
{
    std::set<std::string> names = {"rr", "mc", "mm", "ia", "ic", "iv", "conto", "dati", "scaclird", "scaclitr",
                                   "scafornrd", "giornale", "codpag", "of", "co", "bp", "bv", "fp", "or", "bc",
                                   "xx", "mcc", "ba"};
    for (const char* prefix : {"fv", "prot", "co", "regiv", "regia"})
        for (int i = 1; i <= 9; ++i) names.insert(prefix + std::to_string(i));
    return names;
}

}  // namespace

TEST_F(ArchiveSetTest, NewCompanyGetsEighteenArchivesWithTheirInitialRecords)
{
    ASSERT_TRUE(CreateArchiveSet(QStringLiteral("2017"), QStringLiteral("AD")));
    EXPECT_TRUE(messages.All().empty()) << messages.Texts().join(" | ").toStdString();

    // Fifteen year archives and three company archives, each as its three files.
    const std::set<std::string> yearSuffixes = {"ct", "pc", "iv", "ia", "ic", "tt", "si", "sd",
                                                "ma", "mm", "xx", "cc", "cx", "sf", "pr"};
    const std::set<std::string> companySuffixes = {"ssmod", "fx", "ba"};
    for (const std::string& s : yearSuffixes) {
        const QString name = DataFolder + "2017AD" + QString::fromStdString(s);
        EXPECT_TRUE(ArchiveFilesExist(name)) << s;
    }
    for (const std::string& s : companySuffixes)
        EXPECT_TRUE(ArchiveFilesExist(DataFolder + "AD" + QString::fromStdString(s))) << s;
    const QStringList files = QDir(DataFolder).entryList({"*AD*"}, QDir::Files);
    EXPECT_EQ(files.size(), 18 * 3) << files.join(' ').toStdString();
    EXPECT_FALSE(ArchiveFilesExist(DataFolder + "ADnx"));

    // Creation parameters: flag words and layouts of the catalogue.
    for (const ArchiveSpec* spec : CompanyArchiveSet()) {
        VmxHandle h = 0;
        ASSERT_EQ(VmxOpen(EngineName(ArchiveFileNameFor(spec->suffix, "2017", "AD")), 0, 3, h, ArchivePassword), 0);
        VmxArchiveInfo info;
        ASSERT_EQ(VmxInfo(h, info), 0);
        const std::string suffix = spec->suffix;
        const int flags = suffix == "ma" || suffix == "mm" ? 0x1400 : suffix == "xx" ? 0x8000 : 0;
        EXPECT_EQ(info.flagWord, flags) << suffix;
        EXPECT_EQ(info.layout, spec->layout) << suffix;
        EXPECT_EQ(info.maxKeyLength, spec->maxKeyLength) << suffix;
        const bool hasRecords = suffix == "ct" || suffix == "si" || suffix == "fx" || suffix == "cc" || suffix == "pr";
        if (!hasRecords) EXPECT_EQ(info.recordCount, 0) << suffix;
        VmxClose(h);
    }

    // The 68 counters: "conto" at 50, the rest 0, no texts, no "versione".
    const auto counters = ReadAll<CounterRecord>(DataFolder + "2017ADpr");
    EXPECT_EQ(counters.size(), 68u);
    std::set<std::string> names;
    for (const auto& [name, counter] : counters) {
        names.insert(name);
        EXPECT_EQ(counter.Value, name == "conto" ? 50 : 0) << name;
        EXPECT_TRUE(counter.Text.empty()) << name;
    }
    EXPECT_EQ(names, ExpectedCounters());
    EXPECT_EQ(ExpectedCounters().size(), 68u);
    EXPECT_FALSE(counters.count("versione"));

    const auto cash = ReadAll<BankAccountRecord>(DataFolder + "2017ADcc");
    ASSERT_EQ(cash.size(), 1u);
    EXPECT_EQ(cash.begin()->first, "99999");
    EXPECT_EQ(cash.begin()->second.Description, "Cassa contante");
    EXPECT_EQ(cash.begin()->second.Balance, 0.0);

    const auto status = ReadAll<YearStatusRecord>(DataFolder + "2017ADct");
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(status.begin()->first, "1");
    EXPECT_EQ(status.begin()->second, YearStatusRecord{});

    const auto vat = ReadAll<VatBalanceRecord>(DataFolder + "2017ADsi");
    ASSERT_EQ(vat.size(), 1u);
    EXPECT_EQ(vat.at("1"), VatBalanceRecord{});

    const auto offer = ReadAll<SalesOfferRecord>(DataFolder + "ADfx");
    ASSERT_EQ(offer.size(), 1u);
    EXPECT_EQ(offer.at("1"), SalesOfferRecord{});

    // The current company and year are left as they were.
    EXPECT_EQ(CompanyCode, "AB");
    EXPECT_EQ(WorkingYear, "2017");
}

TEST_F(ArchiveSetTest, AFailedCreationIsReportedAndTheOthersAreStillCreated)
{
    // A folder where the documents' data file belongs: the engine cannot create it.
    ASSERT_TRUE(QDir().mkpath(DataFolder + "2019ADxx.ISD/x"));

    EXPECT_FALSE(CreateArchiveSet(QStringLiteral("2019"), QStringLiteral("AD")));
    ASSERT_FALSE(messages.All().empty());
    const QString detail = messages.Texts().join(" | ");
    EXPECT_TRUE(detail.contains("Operazione: creazione archivi")) << detail.toStdString();
    EXPECT_TRUE(detail.contains("Archivio: documenti")) << detail.toStdString();

    EXPECT_TRUE(ArchiveFilesExist(DataFolder + "2019ADcx"));
    EXPECT_TRUE(ArchiveFilesExist(DataFolder + "2019ADpr"));
    EXPECT_EQ(ReadAll<CounterRecord>(DataFolder + "2019ADpr").size(), 68u);

    // The failure went to the operations log of the current company and year.
    QFile log(LogFileName());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("creazione archivi"));
}
