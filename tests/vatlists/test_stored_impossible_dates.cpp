// Register rows stored with 31/02/2024 or "__/__/2024" before the
// registrations checked their dates: the communication lists load them
// without changing anything, each with its registration date as stored.
#include "archive_snapshot.h"
#include "company_fixture.h"
#include "impossible_dates_fixture.h"
#include "vatlists/CommunicationLoads.h"

namespace {

using CommunicationImpossibleDatesTest = testsupport::CompanyTest;

TEST_F(CommunicationImpossibleDatesTest, ListsShowTheDatesAsStored)
{
    StartCompany("vatlists_dates", "15/06/2024", {"civa"});
    impossibledates::PlantImpossibleDateRows("00070", "00060", "00111", "00121", "22");
    // Taken after the rows are planted, so the comparison at the end shows only what the loads
    // change, not the planting itself.
    const testsupport::ArchiveSnapshot before = testsupport::SnapshotArchives(DataFolder);
    CommunicationLoadSettings settings;
    settings.year = QStringLiteral("2024");
    // Answers every code with a found account, status Ok and the code as key, so the lists under
    // test do not depend on which accounts the archive holds; code "7" would give "CONTO 7".
    const auto account = [](const QString& code) {
        ArchiveRead<AccountRecord> read;
        read.record = AccountRecord{};
        read.record->AccountName = "CONTO " + code.toStdString();
        read.record->VatNumber = "01234567890";
        read.key = code.toStdString();
        read.status = VmxStat::Ok;
        return read;
    };
    // The loads take plain rows, so the archive key of each pair is dropped and the order of
    // RecordList is kept.
    std::vector<SalesVatRecord> sales;
    for (auto& [key, row] : testsupport::RecordList<SalesVatRecord>("iv")) sales.push_back(row);
    std::vector<PurchaseVatRecord> purchases;
    for (auto& [key, row] : testsupport::RecordList<PurchaseVatRecord>("ia")) purchases.push_back(row);

    QStringList issued;
    for (const CommunicationFeRow& row : LoadIssuedDocuments(sales, settings, account).invoices)
        issued << row.registrationDate;
    // Compares the whole list, so a row left out, added, reordered or shown with a corrected date
    // fails here.
    EXPECT_EQ(issued, (QStringList{"31/02/2024", "__/__/2024"}));
    QStringList received;
    for (const CommunicationFrRow& row : LoadReceivedDocuments(purchases, settings, account).invoices)
        received << row.registrationDate;
    EXPECT_EQ(received, (QStringList{"31/02/2024", "__/__/2024"}));
    // Runs after both loads, so one comparison covers the sales and the purchase side.
    EXPECT_EQ(testsupport::ChangedArchives(before, testsupport::SnapshotArchives(DataFolder)), "");
}

}  // namespace
