// A year of a small hardware shop, from the installation to the opening of
// the next year, every step typed into the program's windows.
#include "business_year.h"

TEST_F(BusinessYearTest, AYearOfASmallBusiness)
{
    ASSERT_NO_FATAL_FAILURE(InstallWithSetupTool());
    ASSERT_NO_FATAL_FAILURE(CreateCompanyAndYear(b));
    ASSERT_NO_FATAL_FAILURE(RegisterMasterData(b));
    // The purchases come first: the intra-EU purchase of 15/10 takes its
    // number in the sales register before the summary invoice of 31/10.
    ASSERT_NO_FATAL_FAILURE(RegisterPurchasesAndTakings(b));
    ASSERT_NO_FATAL_FAILURE(IssueDocuments(b));
    ASSERT_NO_FATAL_FAILURE(PayAndCollectDueDates(b));
    ASSERT_NO_FATAL_FAILURE(SettleVatAndPrintRegisters(b));
    ASSERT_NO_FATAL_FAILURE(WriteElectronicInvoiceAndCommunication(b));
    ASSERT_NO_FATAL_FAILURE(RegisterAndDepreciateAsset(b));
    ASSERT_NO_FATAL_FAILURE(BackUpAndRestore(b));
    ASSERT_NO_FATAL_FAILURE(OpenNextYear(b));
}
