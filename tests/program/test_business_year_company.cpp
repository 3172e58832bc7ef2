#include "business_year.h"

// The real start: the set-up tool's data folder, the sample company of the
// current year chosen first, then the new company and its master data.
TEST_F(BusinessYearTest, CompanyOnFreshInstallation)
{
    ASSERT_NO_FATAL_FAILURE(InstallWithSetupTool());
    ASSERT_NO_FATAL_FAILURE(CreateCompanyAndYear(b));
    ASSERT_NO_FATAL_FAILURE(RegisterMasterData(b));
}
