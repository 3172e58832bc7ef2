#include "business_year.h"

TEST_F(BusinessYearTest, FixtureStarts)
{
    ASSERT_NO_FATAL_FAILURE(ChooseSampleCompany(b, "2013"));
    EXPECT_EQ(WorkingYear, "2013");
}
TEST_F(BusinessYearTest, SetupToolStarts)
{
    ASSERT_NO_FATAL_FAILURE(InstallWithSetupTool());
}
