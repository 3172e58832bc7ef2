// Register rows stored with 31/02/2024 or "__/__/2024" before the
// registrations checked their dates: the register prints, the settlement and
// the VAT situation read them without changing anything. A row of 31/02 is a
// row of February and is printed with its date as stored; a row of month
// "__" belongs to no month.
#include "settlement_archive_fixture.h"

#include "archive_snapshot.h"
#include "impossible_dates_fixture.h"
#include "vat/RegisterPrintArchive.h"
#include "vat/RegisterPrintCore.h"
#include "vat/SettlementRun.h"
#include "vat/VatSituation.h"

namespace {

using StoredImpossibleDatesTest = SettlementArchiveTest;

QString PrintedText(const RegisterPrintResult& result)
{
    QStringList lines;
    for (const QStringList& page : RegisterPrintPages(result)) lines << page;
    return lines.join(QLatin1Char('\n'));
}

TEST_F(StoredImpossibleDatesTest, RegistersSettlementAndSituationReadThemAsTheyStand)
{
    impossibledates::PlantImpossibleDateRows("00070", "00060", "00111", "00121", "22");
    const testsupport::ArchiveSnapshot before = testsupport::SnapshotArchives(DataFolder);

    const RegisterVatSlots vatSlots = LoadRegisterVatSlots([](int) { return 0; });
    const RegisterCompanyLines company{QStringLiteral("ZUNDO SRL"), QString(), QString(), QString()};
    const auto noNote = [](const std::string&) { return std::optional<QString>(QString()); };
    const auto purchases = ReadPurchaseRegisterRows();
    const auto sales = ReadSalesRegisterRows();
    const auto takings = ReadTakingsRegisterRows();
    ASSERT_EQ(purchases.size(), 2u);
    ASSERT_EQ(sales.size(), 3u);
    ASSERT_EQ(takings.size(), 2u);
    for (int month = 1; month <= 12; ++month) {
        SCOPED_TRACE(month);
        RegisterPrintOptions o;
        o.month = month;
        o.year = QStringLiteral("2024");
        const QString purchaseText =
            PrintedText(ComposePurchaseRegister(o, company, purchases, vatSlots, RegisterAccountName, noNote));
        const QString salesText = PrintedText(ComposeSalesRegister(o, company, sales, vatSlots, RegisterAccountName, noNote));
        const QString takingsText = PrintedText(ComposeTakingsRegister(o, company, takings, vatSlots, noNote));
        EXPECT_FALSE(purchaseText.contains("__/__/2024"));
        EXPECT_FALSE(salesText.contains("__/__/2024"));
        EXPECT_FALSE(takingsText.contains("__/__"));
        EXPECT_EQ(purchaseText.contains("31/02/2024"), month == 2) << purchaseText.toStdString();
        EXPECT_EQ(salesText.contains("31/02/2024"), month == 2) << salesText.toStdString();
        EXPECT_EQ(salesText.contains("30/02/2024"), month == 2) << salesText.toStdString();
        EXPECT_EQ(takingsText.contains("31/02"), month == 2) << takingsText.toStdString();
    }

    // February's settlement and the first quarter's count the rows of 31/02,
    // not those of month "__"; the year's summary counts every row of the
    // year's registers, those too.
    SettlementOptions february;
    february.month = 2;
    february.workingYear = QStringLiteral("2024");
    const SettlementResult result = ComputeSettlementFromArchives(february);
    EXPECT_DOUBLE_EQ(result.purchaseVat, 22);
    EXPECT_DOUBLE_EQ(result.salesVat, 22);
    EXPECT_DOUBLE_EQ(result.takingsVat, 22);
    SettlementOptions year = february;
    year.kind = SettlementPeriodKind::Year;
    EXPECT_DOUBLE_EQ(ComputeSettlementFromArchives(year).salesVat, 44);
    SettlementOptions quarter = february;
    quarter.kind = SettlementPeriodKind::Quarterly;
    EXPECT_DOUBLE_EQ(ComputeSettlementFromArchives(quarter).purchaseVat, 22);

    VatSituationPeriod period;
    period.month = 2;
    const std::optional<VatSituation> situation = ReadVatSituation(period);
    ASSERT_TRUE(situation);
    EXPECT_EQ(situation->salesVat, Currency::FromInt(22));
    EXPECT_EQ(situation->purchaseVat, Currency::FromInt(22));

    EXPECT_EQ(testsupport::ChangedArchives(before, testsupport::SnapshotArchives(DataFolder)), "");
}

}  // namespace
