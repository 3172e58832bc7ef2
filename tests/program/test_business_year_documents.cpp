// The sales documents of the year on the sample company: the builder and
// the town hall of the scenario are the sample's customers, its first three
// articles the drill, the spanners and the anchors (no stock at the start:
// the step checks what each document moves).
#include "business_year.h"

TEST_F(BusinessYearTest, DocumentsOnSampleCompany)
{
    ASSERT_NO_FATAL_FAILURE(ChooseSampleCompany(b, "2013"));
    ASSERT_NO_FATAL_FAILURE(IssueDocuments(b));
    EXPECT_GT(b.firstDeliveryNote, 0);
    EXPECT_GT(b.summaryInvoice, 0);
    EXPECT_GT(b.creditNote, 0);
}
