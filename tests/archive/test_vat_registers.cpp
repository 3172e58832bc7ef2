// The typed reads of the VAT registers: rows of a registration, a row by key,
// a number taken by another registration; a missing key is an answer, a bad
// handle a status, and the shared buffers and ArchiveStatus stay as they were.
#include "archive_fixture.h"

#include "archive/VatRegisters.h"

namespace {

class VatRegistersTest : public ArchiveFixture {
protected:
    // Holds a register open for one scope. The destructor closes the handle, so it is released
    // also when an ASSERT leaves the test early; the EXPECT in the constructor only records a
    // failed open and lets the test go on.
    struct Register {
        explicit Register(const char* suffix) { EXPECT_EQ(VmxOpen(Name(suffix), 0, 3, handle, ArchivePassword), 0); }
        ~Register() { VmxClose(handle); }
        VmxHandle handle = 0;
    };
    static SalesVatRecord Row(const std::string& number, const std::string& id, double taxable)
    {
        SalesVatRecord r;
        r.InvoiceNumber = number;
        r.RegistrationId = id;
        r.Taxable = taxable;
        return r;
    }
};

TEST_F(VatRegistersTest, ReadsAnswerValuesAndLeaveTheSharedStateAlone)
{
    // The rows go in with keys out of order (3, 1, 2), so the checks below also show that the read
    // answers in key order.
    ASSERT_EQ(WriteRecord("iv", " 3", Row("00012", "00000002", 30)), VmxStat::Ok);
    ASSERT_EQ(WriteRecord("iv", " 1", Row("00012", "00000002", 10)), VmxStat::Ok);
    ASSERT_EQ(WriteRecord("iv", " 2", Row("00013", "00000005", 20)), VmxStat::Ok);
    Register iv("iv");
    // Marker values: a typed read that went through the shared buffer or set ArchiveStatus would
    // overwrite them, and the last checks of this test would show it.
    ReadBufferIv = Row("buffer", "", 0);
    ArchiveStatus = 77;

    const auto rows = VatRowsOfRegistration<SalesVatRecord>(iv.handle, "00000002");
    EXPECT_EQ(rows.status, VmxStat::Ok);
    ASSERT_EQ(rows.rows.size(), 2u);
    EXPECT_EQ(rows.rows[0].key, " 1");
    EXPECT_EQ(rows.rows[0].record.Taxable, 10);
    EXPECT_EQ(rows.rows[1].key, " 3");
    EXPECT_TRUE(VatRowsOfRegistration<SalesVatRecord>(iv.handle, "00000009").rows.empty());

    const auto found = VatRowByKey<SalesVatRecord>(iv.handle, " 2");
    ASSERT_TRUE(found.row);
    EXPECT_EQ(found.row->RegistrationId, "00000005");
    // No row and status Ok together mean "not there"; a caller has to look at the status first to
    // tell this from a failed read.
    const auto missing = VatRowByKey<SalesVatRecord>(iv.handle, " 4");
    EXPECT_FALSE(missing.row);
    EXPECT_EQ(missing.status, VmxStat::Ok);

    // Taken by another registration; its own registration does not count.
    EXPECT_TRUE(SalesVatNumberTaken(iv.handle, "00012").taken);
    // Number 00012 stands in rows 1 and 3, both of registration 00000002. Leaving out 00000005
    // still finds them, leaving out 00000002 finds none.
    EXPECT_TRUE(SalesVatNumberTaken(iv.handle, "00012", "00000005").taken);
    EXPECT_FALSE(SalesVatNumberTaken(iv.handle, "00012", "00000002").taken);
    EXPECT_FALSE(SalesVatNumberTaken(iv.handle, "00014").taken);

    EXPECT_EQ(ArchiveStatus, 77);
    EXPECT_EQ(ReadBufferIv.InvoiceNumber, "buffer");
    // ArchiveStatus outlives the test, so the marker 77 must not stay in it.
    ArchiveStatus = 0;
}

TEST_F(VatRegistersTest, AFailedReadAnswersItsStatusAndNothingShows)
{
    const VmxHandle closed = 987654;
    EXPECT_EQ(VatRowsOfRegistration<PurchaseVatRecord>(closed, "00000001").status, VmxStat::BadHandle);
    EXPECT_EQ(VatRowByKey<TakingsVatRecord>(closed, " 1").status, VmxStat::BadHandle);
    const VatNumberTaken taken = PurchaseVatProtocolTaken(closed, "00001");
    EXPECT_FALSE(taken.taken);
    EXPECT_EQ(taken.status, VmxStat::BadHandle);
    EXPECT_EQ(messages->Count(), 0);
}

TEST_F(VatRegistersTest, RowsOfARegistrationAreDeletedInTheGroup)
{
    PurchaseVatRecord r;
    r.RegistrationId = "00000004";
    for (const char* k : {" 1", " 2"}) ASSERT_EQ(WriteRecord("ia", k, r), VmxStat::Ok);
    r.RegistrationId = "00000006";
    ASSERT_EQ(WriteRecord("ia", " 3", r), VmxStat::Ok);
    Register ia("ia");
    {
        // The rows are read back only after the commit and after the group's scope has ended.
        VmxGroup group({ia.handle});
        ASSERT_EQ(DeleteVatRowsOfRegistration<PurchaseVatRecord>(ia.handle, "00000004"), VmxStat::Ok);
        ASSERT_EQ(group.Commit(), VmxStat::Ok);
    }
    EXPECT_EQ(Keys<PurchaseVatRecord>("ia"), std::vector<std::string>{" 3"});
}

}  // namespace
