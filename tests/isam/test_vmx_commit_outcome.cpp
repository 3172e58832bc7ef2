// A group's outcome as the archives hold it: a commit the disk fails after
// its commit point is told stored (and the next number follows it), one it
// fails before is told not stored, one after which the archives cannot be
// read is told not known; a group lost by SQLite's own rollback writes
// nothing more; a group is closed only once the engine closed it (a commit
// or rollback asked inside a wait leaves it open, its scope rolls it back).
//
// The disk's failures are SQLite's own system calls replaced through its
// unix layer (tests/sqlite_disk_faults.h).
#include "isam/vmx.h"
#include "isam/vmx_record.h"
#include "sqlite_disk_faults.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace testsupport;

// An invoice and the counter that numbers them.
struct InvoiceRow {
    std::string Customer;  // x30$ key 1
    double Amount = 0;     // #
    template <class V> void visitFields(V&& v) { v(Customer); v(Amount); }
};
const char* kInvoiceLayout = "x30$,#";

struct NumberRow {
    std::int32_t Last = 0;  // &
    template <class V> void visitFields(V&& v) { v(Last); }
};
const char* kNumberLayout = "&";

// What the engine told of its commits.
std::vector<VmxCommitTrouble> g_told;
void NoteTrouble(const VmxCommitTrouble& trouble)
{
    g_told.push_back(trouble);
    // Nothing is read while the hook runs (the disk reads fail only for the
    // read-back).
    g_readsFailing = false;
}

// ---------------------------------------------------------------- the office

// A counter archive and an invoice archive in a fresh folder, the invoices
// numbered by the counter, each registration one group.
class Invoicing : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = testsupport::FreshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        counters = dir + "2026ABpr";
        invoices = dir + "2026ABiv";
        ASSERT_EQ(VmxCreate(counters, 8, 0, 0, 0, kNumberLayout), VmxStat::Ok);
        ASSERT_EQ(VmxCreate(invoices, 8, 0, 0, 0, kInvoiceLayout), VmxStat::Ok);
        ASSERT_EQ(VmxOpen(counters, 0, 3, ct, ""), VmxStat::Ok);
        ASSERT_EQ(VmxOpen(invoices, 0, 3, iv, ""), VmxStat::Ok);
        ASSERT_EQ(VmxPut(ct, "fatture", NumberRow{}, VmxMode::Insert), VmxStat::Ok);
        g_told.clear();
        VmxSetCommitTroubleHook(&NoteTrouble);
    }
    void TearDown() override
    {
        VmxSetCommitTroubleHook(nullptr);
        SqliteDiskFaults::Disarm();
        if (VmxInGroup()) VmxRollbackGroup();
        VmxClose(ct);
        VmxClose(iv);
    }

    // One registration: the next number taken, the invoice stored under it.
    // The number registered, or 0 when the registration failed (`status`).
    int Register(const std::string& customer, VmxStatus& status)
    {
        VmxGroup group{ct, iv};
        status = group.Status();
        if (status != VmxStat::Ok) return 0;
        std::string key = "fatture", key2, pk;
        NumberRow number;
        status = VmxGet(ct, 0, VmxOp::Find, key, key2, pk, number);
        if (status != VmxStat::Ok) return 0;
        ++number.Last;
        InvoiceRow invoice{customer, 100.0 * number.Last};
        status = VmxPut(iv, std::to_string(number.Last), invoice, VmxMode::Insert);
        if (status == VmxStat::Ok) status = VmxPut(ct, "fatture", number, VmxMode::Replace);
        if (status == VmxStat::Ok) status = group.Commit();
        return status == VmxStat::Ok ? number.Last : 0;
    }

    int LastNumber()
    {
        std::string key = "fatture", key2, pk;
        NumberRow number;
        EXPECT_EQ(VmxGet(ct, 0, VmxOp::Find, key, key2, pk, number), VmxStat::Ok);
        return number.Last;
    }
    long long InvoiceCount()
    {
        VmxArchiveInfo info;
        EXPECT_EQ(VmxInfo(iv, info), VmxStat::Ok);
        return info.recordCount;
    }
    bool InvoiceStored(int number)
    {
        std::string key = std::to_string(number), key2, pk;
        InvoiceRow invoice;
        return VmxGet(iv, 0, VmxOp::Find, key, key2, pk, invoice) == VmxStat::Ok;
    }
    // The files beside the archives other than their own three each.
    std::vector<std::string> Leftovers()
    {
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            const std::string ext = entry.path().extension().string();
            if (ext != ".ISD" && ext != ".ISM" && ext != ".ISF") left.push_back(entry.path().filename().string());
        }
        return left;
    }

    std::string dir, counters, invoices;
    VmxHandle ct = 0, iv = 0;
};

}  // namespace

// The folder's sync fails once the group's super-journal is removed (its
// commit point): SQLite's COMMIT answers an error while every row is stored
// and no transaction is open. The engine reads the archives back: the
// registration is told stored (the disk's error named with the folder), the
// next one takes the next number, and nothing is registered twice.
TEST_F(Invoicing, ACommitTheDiskFailsAfterItsCommitPointIsToldStoredAndNumberedOnce)
{
    SqliteDiskFaults faults;
    ASSERT_TRUE(faults.installed());
    VmxStatus status = VmxStat::Ok;
    ASSERT_EQ(Register("ROSSI", status), 1);

    g_failFolderSyncAfterCommit = true;
    EXPECT_EQ(Register("BIANCHI", status), 2);
    EXPECT_EQ(status, VmxStat::Ok);
    g_failFolderSyncAfterCommit = false;
    ASSERT_EQ(g_folderSyncsFailed.load() > 0, true) << "the folder's sync was never failed";
    ASSERT_EQ(g_told.size(), 1u);
    EXPECT_TRUE(g_told[0].stored);
    EXPECT_TRUE(g_told[0].known);
    EXPECT_EQ(std::filesystem::path(g_told[0].folder), std::filesystem::path(dir).parent_path());
    EXPECT_EQ(g_told[0].step, VmxDiskStep::FolderSync);
    EXPECT_EQ(g_told[0].status, VmxStat::DiskError);
    EXPECT_TRUE(VmxLastCommitTrouble().stored);
    EXPECT_FALSE(VmxInGroup());
    EXPECT_TRUE(InvoiceStored(2));
    EXPECT_EQ(LastNumber(), 2);

    // The next registration follows it: no number given twice, no gap.
    EXPECT_EQ(Register("VERDI", status), 3);
    EXPECT_EQ(InvoiceCount(), 3);
    EXPECT_EQ(g_told.size(), 1u);
    EXPECT_TRUE(Leftovers().empty()) << Leftovers().front();
}

// The super-journal cannot be made: the commit fails before its commit
// point, SQLite rolls the group back. Read back, it is told not stored (the
// error answered), and the same number is given again.
TEST_F(Invoicing, ACommitTheDiskFailsBeforeItsCommitPointIsToldNotStored)
{
    SqliteDiskFaults faults;
    ASSERT_TRUE(faults.installed());
    VmxStatus status = VmxStat::Ok;
    ASSERT_EQ(Register("ROSSI", status), 1);

    g_failSuperJournal = true;
    EXPECT_EQ(Register("BIANCHI", status), 0);
    g_failSuperJournal = false;
    EXPECT_NE(status, VmxStat::Ok);
    EXPECT_NE(status, VmxStat::CommitUnknown);
    EXPECT_TRUE(g_told.empty());
    EXPECT_FALSE(VmxLastCommitTrouble().stored);
    EXPECT_FALSE(VmxInGroup());
    EXPECT_FALSE(InvoiceStored(2));
    EXPECT_EQ(LastNumber(), 1);

    EXPECT_EQ(Register("BIANCHI", status), 2);
    EXPECT_EQ(InvoiceCount(), 2);
    EXPECT_TRUE(Leftovers().empty()) << Leftovers().front();
}

// After the commit point the archives cannot be read at all: whether the
// group stands is not known, and it is told so (CommitUnknown), never as
// stored nor as not stored. Readable again, it stands.
TEST_F(Invoicing, ACommitWhoseArchivesCannotBeReadBackIsToldNotKnown)
{
    SqliteDiskFaults faults;
    ASSERT_TRUE(faults.installed());
    ASSERT_TRUE(faults.readsFail());
    VmxStatus status = VmxStat::Ok;
    ASSERT_EQ(Register("ROSSI", status), 1);

    g_failFolderSyncAfterCommit = true;
    g_failReadsAfterCommit = true;
    EXPECT_EQ(Register("BIANCHI", status), 0);
    SqliteDiskFaults::Disarm();
    EXPECT_EQ(status, VmxStat::CommitUnknown);
    ASSERT_EQ(g_told.size(), 1u);
    EXPECT_FALSE(g_told[0].known);
    EXPECT_FALSE(g_told[0].stored);
    EXPECT_FALSE(VmxInGroup());
    EXPECT_TRUE(InvoiceStored(2));
    EXPECT_EQ(LastNumber(), 2);
}

// A group is closed once the engine closed it. Inside a wait its commit and
// its rollback are refused (InWait) and it stays open, its writes unseen
// elsewhere; out of the wait it commits, or its scope rolls it back; a
// scope left inside the wait rolls it back as the wait ends.
TEST_F(Invoicing, AGroupAskedToCloseInsideAWaitStaysOpenUntilItsScopeEndsOutside)
{
    const auto put = [&](int number) {
        return VmxPut(iv, std::to_string(number), InvoiceRow{"ROSSI", 1.0}, VmxMode::Insert);
    };
    // Committed inside the wait: refused, then committed outside.
    {
        VmxGroup group{iv};
        ASSERT_EQ(group.Status(), VmxStat::Ok);
        ASSERT_EQ(put(1), VmxStat::Ok);
        {
            const VmxInsideWait waiting;
            EXPECT_EQ(group.Commit(), VmxStat::InWait);
            group.Rollback();
            EXPECT_TRUE(VmxInGroup());
        }
        EXPECT_TRUE(VmxInGroup());
        EXPECT_EQ(group.Commit(), VmxStat::Ok);
        EXPECT_FALSE(VmxInGroup());
    }
    EXPECT_TRUE(InvoiceStored(1));

    // Refused inside the wait, its scope left outside: rolled back.
    {
        VmxGroup group{iv};
        ASSERT_EQ(put(2), VmxStat::Ok);
        const VmxInsideWait waiting;
        EXPECT_EQ(group.Commit(), VmxStat::InWait);
    }
    EXPECT_FALSE(VmxInGroup());
    EXPECT_FALSE(InvoiceStored(2));

    // Its scope left inside the wait: rolled back as the wait ends, and
    // every later write is atomic on its own again.
    {
        auto* group = new VmxGroup{iv};
        ASSERT_EQ(put(3), VmxStat::Ok);
        {
            const VmxInsideWait waiting;
            delete group;
            EXPECT_TRUE(VmxInGroup());
        }
        EXPECT_FALSE(VmxInGroup());
    }
    EXPECT_FALSE(InvoiceStored(3));
    ASSERT_EQ(put(4), VmxStat::Ok);
    EXPECT_TRUE(InvoiceStored(4));

    // Begun, written and closed outside any wait: as ever.
    {
        VmxGroup group{iv};
        ASSERT_EQ(put(5), VmxStat::Ok);
        group.Rollback();
        EXPECT_FALSE(VmxInGroup());
    }
    EXPECT_FALSE(InvoiceStored(5));
}

// A write of a group the disk fails, after which SQLite has rolled the
// group's transaction back by itself: the group is lost. A later write of
// it would otherwise be committed on its own; it answers the failure
// without writing, and so does the commit: nothing of the group stands.
TEST_F(Invoicing, AGroupLostByAFailingWriteWritesNothingMore)
{
    SqliteDiskFaults faults;
    ASSERT_TRUE(faults.installed());
    ASSERT_TRUE(faults.writesFail());
    const auto put = [&](VmxHandle h, int number) {
        return h == iv ? VmxPut(iv, std::to_string(number), InvoiceRow{"ROSSI", 1.0}, VmxMode::Insert)
                       : VmxPut(ct, "fatture", NumberRow{number}, VmxMode::Replace);
    };
    {
        VmxGroup group{ct, iv};
        ASSERT_EQ(group.Status(), VmxStat::Ok);
        ASSERT_EQ(put(iv, 1), VmxStat::Ok);
        g_failJournalWrites = true;
        const VmxStatus failed = put(ct, 1);
        g_failJournalWrites = false;
        ASSERT_GT(g_journalWritesFailed.load(), 0) << "no journal write was failed";
        EXPECT_EQ(failed, VmxStat::DiskError);
        // Written on its own, it would stand alone: refused.
        EXPECT_EQ(put(iv, 2), VmxStat::DiskError);
        EXPECT_EQ(group.Commit(), VmxStat::DiskError);
    }
    EXPECT_FALSE(VmxInGroup());
    EXPECT_FALSE(InvoiceStored(1));
    EXPECT_FALSE(InvoiceStored(2));
    EXPECT_EQ(LastNumber(), 0);
    // The next group is as ever.
    VmxStatus status = VmxStat::Ok;
    EXPECT_EQ(Register("ROSSI", status), 1);
    EXPECT_EQ(InvoiceCount(), 1);
}


// A journal that cannot be made: SQLite answers that it cannot open it, with
// the error of its last try (the journal opened for reading, missing). The
// write is told as the disk's failure, never as an archive that does not
// exist (FileMissing); nothing is written.
TEST_F(Invoicing, AJournalThatCannotBeMadeIsNoMissingArchive)
{
    SqliteDiskFaults faults;
    ASSERT_TRUE(faults.installed());
    g_failJournalCreation = true;
    const VmxStatus single = VmxPut(iv, "1", InvoiceRow{"ROSSI", 1.0}, VmxMode::Insert);
    VmxStatus grouped = VmxStat::Ok;
    const int number = Register("BIANCHI", grouped);
    g_failJournalCreation = false;
    EXPECT_NE(single, VmxStat::Ok);
    EXPECT_NE(single, VmxStat::FileMissing);
    EXPECT_TRUE(single == VmxStat::DiskError || single == VmxStat::DiskFull) << single;
    EXPECT_EQ(number, 0);
    EXPECT_TRUE(grouped == VmxStat::DiskError || grouped == VmxStat::DiskFull) << grouped;
    EXPECT_FALSE(VmxInGroup());
    EXPECT_EQ(InvoiceCount(), 0);
    EXPECT_EQ(LastNumber(), 0);
}
