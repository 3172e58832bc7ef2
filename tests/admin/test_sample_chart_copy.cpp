// The first day: a new installation, the sample company chosen, a new
// company created with "Apertura archivi nuova azienda", and the sample
// chart, customers, suppliers and articles taken over with "Copia archivi".
#include "setup_fixture.h"

#include "admin/ChartCopy.h"
#include "admin/ChartCopyWindow.h"
#include "admin/NewCompanyWindow.h"
#include "shell/CompanyChoice.h"
#include "shell/Installation.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace setup;

namespace {

class SampleChartCopyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetArchiveErrorBeep([this] { ++archiveBeeps; });
        const QString folder = QString::fromStdString(testsupport::FreshFolder("admin-sample-chart-copy"));
        const InstallationReport report = CreateInstallation(folder, QStringLiteral("2017"));
        ASSERT_TRUE(report.ok()) << report.failed.join(QLatin1Char(' ')).toStdString();

        // The sample company chosen, as the company choice leaves it.
        DataFolder = folder;
        CompanyCode = QStringLiteral("AB");
        SetWorkingYear(QStringLiteral("2017"));
        Today = QStringLiteral("15/03/2017");
        OpenArchive(HandleDataz, "dataz", 1);
        OpenArchive(HandlePc, "pc", 1);
        OpenArchive(HandlePr, "pr", 1);
        OpenArchive(HandleCt, "ct", 1);
        ASSERT_EQ(ArchiveStatus, 0);
        std::string key = "AB", key2, primary;
        ASSERT_EQ(VmxGet(HandleDataz, 0, VmxOp::Find, key, key2, primary, ReadBufferDataz), 0);
        messages.Clear();
    }

    void TearDown() override
    {
        for (VmxHandle* h : {&HandlePc, &HandlePr, &HandleCt, &HandleDataz, &HandleMa})
            if (IsOpen(*h)) VmxClose(*h);
        HandlePc = HandlePr = HandleCt = HandleDataz = HandleMa = 0;
        SetArchiveErrorBeep({});
        ReadBufferParam = ParameterRecord{};
        RevenueAccount.clear();
        CompanyCode.clear();
        DataFolder.clear();
    }

    static QString Sample(const char* suffix) { return DataFolder + "2017AB" + suffix; }

    ScriptedMessages messages;
    int archiveBeeps = 0;
};

}  // namespace

TEST_F(SampleChartCopyTest, ANewCompanyTakesTheSampleChartWithCopiaArchivi)
{
    // "Apertura archivi nuova azienda": the company and its 2017 archives.
    {
        auto* window = new APRIAZ;
        QPointer<APRIAZ> guard(window);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        window->findChild<QLineEdit*>("Text1")->setText("Commerciale Verdi S.r.l.");
        window->findChild<QLineEdit*>("text5")->setText("2017");
        QTest::mouseClick(window->findChild<QPushButton*>("command1"), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&guard] { return guard.isNull(); }, 10000));  // closed: created
        delete guard.data();
    }
    QString newCode;
    ASSERT_EQ(FindCompanyByName("Commerciale Verdi S.r.l.", newCode), 0);
    ASSERT_EQ(newCode, "AD");
    ReadCurrentCompanyAgain();
    const QString target = DataFolder + "2017AD";
    EXPECT_TRUE(ReadAll<AccountRecord>(target + "pc").empty());
    EXPECT_EQ(ReadAll<CounterRecord>(target + "pr")["conto"].Value, 50);
    EXPECT_EQ(CompanyCode, "AB");  // still on the sample company
    // It prints with the installed layouts, as the sample company does.
    EXPECT_EQ(ReadAll<LayoutChoiceRecord>(DataFolder + "ADssmod")["1"],
              ReadAll<LayoutChoiceRecord>(DataFolder + "ABssmod")["1"]);
    EXPECT_FALSE(ReadAll<LayoutChoiceRecord>(DataFolder + "ADssmod")["1"].SalesInvoiceLayout.empty());

    // "Copia archivi" from the sample company, every box ticked.
    {
        auto* window = new copiapc;
        QPointer<copiapc> guard(window);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        auto* companies = window->findChild<QComboBox*>("Combo1");
        const int index = companies->findText("Commerciale Verdi S.r.l.");
        ASSERT_GE(index, 0);
        companies->setCurrentIndex(index);
        window->aggiornaAnni();
        auto* years = window->findChild<QComboBox*>("Combo2");
        years->setCurrentIndex(years->findText("2017"));
        ASSERT_EQ(years->currentText(), "2017");
        QTest::mouseClick(window->findChild<QPushButton*>("command1"), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&guard] { return !guard || !guard->isVisible(); }, 10000));
        delete guard.data();
    }
    EXPECT_EQ(messages.Count(), 0) << messages.Texts().join(" | ").toStdString();
    EXPECT_EQ(archiveBeeps, 0);

    // Every ledger, account, customer and supplier, with its code and data.
    const auto sampleChart = ReadAll<AccountRecord>(Sample("pc"));
    const auto copiedChart = ReadAll<AccountRecord>(target + "pc");
    ASSERT_EQ(sampleChart.size(), 37u + 6u);
    EXPECT_EQ(copiedChart, sampleChart);
    int kinds[4] = {};
    for (const auto& [code, a] : copiedChart)
        ++kinds[a.AccountKind == "m" ? 0 : a.AccountKind == "cc" ? 1 : a.AccountKind == "c" ? 2 : 3];
    EXPECT_EQ(kinds[0], 9);   // ledgers
    EXPECT_EQ(kinds[1], 28);  // accounts
    EXPECT_EQ(kinds[2], 3);   // customers
    EXPECT_EQ(kinds[3], 3);   // suppliers
    // The next account of the new company follows the sample's codes.
    EXPECT_EQ(ReadAll<CounterRecord>(target + "pr")["conto"].Value, 56);

    // The articles, with their VAT codes, units and prices, stock from zero.
    const auto sampleArticles = ReadAll<ArticleRecord>(Sample("ma"));
    const auto copiedArticles = ReadAll<ArticleRecord>(target + "ma");
    ASSERT_EQ(copiedArticles.size(), 6u);
    for (const auto& [code, a] : sampleArticles) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(copiedArticles.count(code));
        EXPECT_EQ(copiedArticles.at(code), CopiedArticle(a));
        EXPECT_EQ(copiedArticles.at(code).VatCode, a.VatCode);
        EXPECT_EQ(copiedArticles.at(code).ListPrices, a.ListPrices);
    }

    // The sample company itself is unchanged, and the new company finds the
    // revenue account of the installed parameters in its chart.
    EXPECT_EQ(ReadAll<AccountRecord>(Sample("pc")), sampleChart);
    ReadBufferParam = ReadAll<ParameterRecord>(DataFolder + "param")["1"];
    VmxClose(HandlePc);
    HandlePc = 0;
    ASSERT_EQ(VmxOpen(EngineName(target + "pc"), 0, 3, HandlePc, ArchivePassword), 0);
    EXPECT_TRUE(LookUpRevenueAccount());
    EXPECT_EQ(RevenueAccount, "00004");

    // A second copy into the same year is refused: its accounts are numbered.
    VmxClose(HandlePc);
    HandlePc = 0;
    OpenArchive(HandlePc, "pc", 1);
    EXPECT_EQ(CopyChart("Commerciale Verdi S.r.l.", "2017", ChartCopyChoice{}), ChartCopyResult::AccountsEntered);
}
