// The causal text kept for the next amount outside VAT ("des.dat") on a
// disk that fills up: the earlier text stays, no temporary file is left.
#include <gtest/gtest.h>

#include "common/RunState.h"
#include "entries/PurchaseRegistration.h"
#include "full_disk.h"
#include "test_support.h"

TEST(EntriesFullDisk, LastDescriptionKeepsTheEarlierText)
{
    const QString savedFolder = DataFolder;
    DataFolder = QString::fromStdString(testsupport::FreshFolder("entries-full-disk"));
    ASSERT_EQ(WriteLastNonVatDescription("Bollo"), QString());
    const testsupport::FullDiskCase c{"des.dat", DataFolder, 4,
                                      [] { return WriteLastNonVatDescription("Spese di incasso"); }};
    testsupport::ExpectSaveFailsWhole(c);
    EXPECT_EQ(ReadLastNonVatDescription(), "Bollo");
    DataFolder = savedFolder;
}
