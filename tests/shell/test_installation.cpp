// The company registry (codes, initial content, the rule for new codes,
// the reset) and the installation step.
#include "startup_fixture.h"

#include <QFileInfo>

#include "shell/InstalledSampleData.h"
#include "shell/Registry.h"

namespace {

class InstallationTest : public StartupTest {
protected:
    void OpenRegistry()
    {
        DataFolder = dataFolder;
        ASSERT_EQ(VmxOpen(EngineName(dataFolder + "dataz"), 0, 3, HandleDataz, ArchivePassword), 0);
    }

    QStringList CodesInKeyOrder()
    {
        QStringList codes;
        EXPECT_EQ(VmxBOF(HandleDataz, 0), 0);
        for (;;) {
            std::string key, key2, primary;
            CompanyRecord record;
            if (VmxGet(HandleDataz, 0, VmxOp::Next, key, key2, primary, record) != 0)
                break;
            codes << QString::fromStdString(primary);
        }
        return codes;
    }

    static QStringList Names(const QStringList& files)
    {
        QStringList names;
        for (const QString& f : files)
            names << QFileInfo(f).fileName();
        return names;
    }
};

}  // namespace

TEST(CompanyRegistry, TheCodesAndTheirOrder)
{
    const QStringList& codes = CompanyCodes();
    ASSERT_EQ(codes.size(), 380);
    EXPECT_EQ(codes.front(), "AB");
    EXPECT_EQ(codes.at(1), "AC");
    EXPECT_EQ(codes.at(2), "AD");
    EXPECT_EQ(codes.at(98), "EV");   // the 99th
    EXPECT_EQ(codes.at(99), "EZ");   // the 100th
    EXPECT_EQ(codes.back(), "ZZ");
    QStringList sorted = codes;
    sorted.sort();
    EXPECT_EQ(sorted, codes);
    QStringList unique = codes;
    EXPECT_EQ(unique.removeDuplicates(), 0);
    for (const QString& code : codes) {
        EXPECT_NE(code[1], QLatin1Char('A')) << code.toStdString();
        EXPECT_FALSE(code.startsWith('O') || code.startsWith('V')) << code.toStdString();
        for (QChar c : {'J', 'K', 'W', 'X', 'Y'})
            EXPECT_FALSE(code.contains(c)) << code.toStdString();
    }
}

TEST_F(InstallationTest, CreatesEveryArchiveOnceAndNeverOverwrites)
{
    const InstallationReport first = CreateInstallation(dataFolder, "2017");
    ASSERT_TRUE(first.ok()) << first.failed.join(' ').toStdString();
    QStringList expected = {"dataz", "civa", "cpag", "param", "parnot", "gg", "nn",
                            "modulo", "modulo2", "modulo2c", "modulo2r"};
    for (const char* code : {"AB", "AC"})
        for (const char* suffix : {"ct", "pc", "iv", "ia", "ic", "tt", "si", "sd", "ma", "mm"})
            expected << QStringLiteral("2017") + code + suffix;
    for (const char* code : {"AB", "AC"})
        for (const char* suffix : {"ssmod", "xx", "fx", "cc", "cx", "sf", "ba", "pr"})
            expected << (QString(suffix) == "ssmod" || QString(suffix) == "fx" || QString(suffix) == "ba"
                             ? QString(code) + suffix
                             : QStringLiteral("2017") + code + suffix);
    QStringList created = Names(first.created);
    created.sort();
    expected.sort();
    EXPECT_EQ(created, expected);
    for (const QString& name : first.created)
        EXPECT_TRUE(QFileInfo::exists(name + ".ISD")) << name.toStdString();
    EXPECT_TRUE(HasInstallation(dataFolder));

    // The initial content.
    int status = -1;
    const ParameterRecord param = ReadRecord<ParameterRecord>(dataFolder + "param", "1", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(param, InstalledParameters(dataFolder));
    // The document images go to the data folder's "Immagini".
    EXPECT_EQ(QString::fromStdString(param.DocumentImageFolder), dataFolder + "Immagini");
    EXPECT_EQ(param.ParametersInitialised, 0);
    // The VAT table (its rows are checked one by one with the sample data).
    for (const char* slot : {"0", "01", "12", "13", "24"}) {
        ReadRecord<VatCodeRecord>(dataFolder + "civa", slot, &status);
        EXPECT_EQ(status, 0) << slot;
    }
    EXPECT_EQ(ReadRecord<VatCodeRecord>(dataFolder + "civa", "0").Code, "22");
    EXPECT_EQ(ReadRecord<VatCodeRecord>(dataFolder + "civa", "24"), VatCodeRecord{});
    ReadRecord<VatCodeRecord>(dataFolder + "civa", "00", &status);
    EXPECT_NE(status, 0);
    ReadRecord<NotesSettingsRecord>(dataFolder + "parnot", "1", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadRecord<CounterRecord>(dataFolder + "2017ABpr", "conto").Value, SampleAccountCounter());
    EXPECT_EQ(ReadRecord<CounterRecord>(dataFolder + "2017ACpr", "conto").Value, SampleAccountCounter());
    ReadRecord<YearStatusRecord>(dataFolder + "2017ACct", "1", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadRecord<BankAccountRecord>(dataFolder + "2017ACcc", "99999").Description, "Cassa contante");
    EXPECT_EQ(archiveBeeps, 0);

    // A second run keeps everything, also what the operator changed since.
    ParameterRecord changed = param;
    changed.ParametersInitialised = 1;
    changed.PrintFont = "Arial";
    WriteRecord(dataFolder + "param", "1", changed);
    OpenRegistry();
    ASSERT_EQ(RegisterCompany("AD", "Rossi SNC", "Via Roma 1", "Torino", "01234567890"), 0);
    VmxClose(HandleDataz);
    HandleDataz = 0;
    QFile::remove(dataFolder + "gg.ISD");  // one archive lost meanwhile
    QFile::remove(dataFolder + "gg.ISM");

    const InstallationReport second = CreateInstallation(dataFolder, "2017");
    EXPECT_TRUE(second.ok());
    EXPECT_EQ(Names(second.created), QStringList({"gg"}));
    EXPECT_EQ(second.kept.size(), 10);
    EXPECT_EQ(ReadRecord<ParameterRecord>(dataFolder + "param", "1"), changed);
    EXPECT_EQ(ReadRecord<CompanyRecord>(dataFolder + "dataz", "AD").Name, "Rossi SNC");
}

// A folder written in a newer format, or whose format file does not read,
// is refused by the installation as the program refuses it: nothing is
// made in it, an archive lost meanwhile included.
TEST_F(InstallationTest, AFolderOfAnotherFormatIsRefusedAndNothingMade)
{
    ASSERT_TRUE(CreateInstallation(dataFolder, "2017").ok());
    QFile::remove(dataFolder + "gg.ISD");
    QFile::remove(dataFolder + "gg.ISM");
    for (const QByteArray& format : {QByteArray("ZUNDO FORMATO CARTELLA DATI\nformato 9\nversione 9.0.0\n"),
                                     QByteArray("non si legge\n")}) {
        SCOPED_TRACE(format.toStdString());
        {
            QFile f(dataFolder + ".zundo-formato");
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(f.write(format), format.size());
        }
        const InstallationReport refused = CreateInstallation(dataFolder, "2017");
        EXPECT_FALSE(refused.ok());
        EXPECT_FALSE(refused.refused.isEmpty());
        EXPECT_EQ(refused.created, QStringList());
        EXPECT_FALSE(QFile::exists(dataFolder + "gg.ISD"));
    }
}

// Every installation holds "Rimessa diretta a vista": a new one from the
// start, an existing one that lacks it gets it under its lowest free key, and
// nothing stored is changed.
TEST_F(InstallationTest, DefaultPaymentConditionIsAlwaysThere)
{
    ASSERT_TRUE(CreateInstallation(dataFolder, year).ok());
    int status = -1;
    const QString cpag = dataFolder + "cpag";
    EXPECT_EQ(ReadRecord<PaymentConditionRecord>(cpag, "0001", &status), DefaultPaymentCondition());
    EXPECT_EQ(status, 0);
    EXPECT_EQ(DefaultPaymentCondition().Description, "Rimessa diretta a vista");
    EXPECT_EQ(DefaultPaymentCondition().PaymentType, "rd");
    EXPECT_EQ(DefaultPaymentCondition().Instalments, 0);
    // Two more conditions come with it (checked with the sample data).
    EXPECT_EQ(ReadRecord<PaymentConditionRecord>(cpag, "0002", &status).Description, "Bonifico 30 gg d.f.");
    EXPECT_EQ(ReadRecord<PaymentConditionRecord>(cpag, "0003", &status).Description, "Ri.Ba. 30/60 gg f.m.");
    ReadRecord<PaymentConditionRecord>(cpag, "0004", &status);
    EXPECT_EQ(status, 1);

    // An older folder: the condition deleted, two others stored, "0001"
    // taken by one of them.
    VmxHandle handle = 0;
    ASSERT_EQ(VmxOpen(EngineName(cpag), 0, 3, handle, ArchivePassword), 0);
    for (const char* key : {"0001", "0002", "0003"})
        ASSERT_EQ(VmxDelete(handle, key), 0);
    VmxClose(handle);
    PaymentConditionRecord bank;
    bank.Description = "Ricevuta bancaria 30 gg";
    bank.PaymentType = "rb";
    bank.Instalments = 1;
    bank.FirstDelayMonths = 1;
    bank.DayRule = 30;
    WriteRecord(cpag, "0001", bank);
    PaymentConditionRecord other = bank;
    other.Description = "Ricevuta bancaria 60 gg";
    other.FirstDelayMonths = 2;
    WriteRecord(cpag, "0003", other);

    const InstallationReport again = CreateInstallation(dataFolder, year);
    EXPECT_TRUE(again.ok()) << again.failed.join(' ').toStdString();
    EXPECT_EQ(ReadRecord<PaymentConditionRecord>(cpag, "0001"), bank);
    EXPECT_EQ(ReadRecord<PaymentConditionRecord>(cpag, "0002"), DefaultPaymentCondition());
    EXPECT_EQ(ReadRecord<PaymentConditionRecord>(cpag, "0003"), other);

    // Present already (also under another key, changed by the operator):
    // left as it is, nothing added.
    PaymentConditionRecord changed = DefaultPaymentCondition();
    changed.DayRule = 30;
    WriteRecord(cpag, "0002", changed);
    EXPECT_TRUE(CreateInstallation(dataFolder, year).ok());
    EXPECT_EQ(ReadRecord<PaymentConditionRecord>(cpag, "0002"), changed);
    ReadRecord<PaymentConditionRecord>(cpag, "0004", &status);
    EXPECT_EQ(status, 1);
}

TEST_F(InstallationTest, RegistryInitialContentAndTheRuleForNewCodes)
{
    ASSERT_TRUE(CreateInstallation(dataFolder, year).ok());
    OpenRegistry();
    EXPECT_EQ(CodesInKeyOrder(), CompanyCodes());
    EXPECT_EQ(CompanyNames(), QStringList({"Azienda AAAAAAAAA", "Azienda di prova"}));
    QString code;
    ASSERT_EQ(FindCompanyByName("Azienda di prova", code), 0);
    EXPECT_EQ(code, "AB");
    EXPECT_EQ(ReadBufferDataz.EverUsed, 1);
    EXPECT_EQ(ReadBufferDataz.InUse, 1);
    EXPECT_EQ(ReadBufferDataz.Password, "");
    CompanyNames();  // a list of the companies keeps the current one's record
    EXPECT_EQ(ReadBufferDataz.Name, "Azienda di prova");
    EXPECT_NE(FindCompanyByName("Azienda", code), 0);
    EXPECT_EQ(code, "");

    // 97 companies from "AD" to "EV", deletions included; then none.
    EXPECT_EQ(NextFreeCompanyCode(), "AD");
    EXPECT_EQ(RegisterCompany("AD", "Azienda di prova", "", "", ""), 2);  // name taken
    for (int i = 0; i < 97; ++i) {
        const QString next = NextFreeCompanyCode();
        ASSERT_EQ(next, CompanyCodes().at(2 + i));
        ASSERT_EQ(RegisterCompany(next, QStringLiteral("Ditta %1").arg(i), "", "", ""), 0);
        if (i == 10) {
            ASSERT_EQ(FreeCompany(next), 0);  // deleted: its code is not given again
            const CompanyRecord freed = ReadRecord<CompanyRecord>(dataFolder + "dataz", next.toStdString());
            EXPECT_EQ(freed.Name, "");
            EXPECT_EQ(freed.EverUsed, 1);
            EXPECT_EQ(freed.InUse, 0);
        }
    }
    EXPECT_EQ(NextFreeCompanyCode(), "");
    EXPECT_EQ(CompanyNames().size(), 2 + 96);

    // The reset puts every record back; the companies' archives stay.
    CompanyCode = QStringLiteral("AB");
    ResetCompanyRegistry();
    EXPECT_EQ(HandleDataz, 0);
    EXPECT_EQ(programEndsAtOnce, 0);  // no company choice was open
    OpenRegistry();
    EXPECT_EQ(CodesInKeyOrder().size(), 380);
    EXPECT_EQ(CompanyNames(), QStringList({"Azienda AAAAAAAAA", "Azienda di prova"}));
    EXPECT_EQ(NextFreeCompanyCode(), "AD");
    EXPECT_TRUE(QFileInfo::exists(dataFolder + year + "ABpc.ISD"));
    ASSERT_EQ(ReadCurrentCompanyAgain(), 0);
    EXPECT_EQ(ReadBufferDataz.Name, "Azienda di prova");
}
