// Summary invoices from several processes at once, and a process killed
// while it registers one. The children are this test program started again
// with the role in the environment, sharing the company's data folder.
#include "summary_invoice_fixture.h"

#include "documents/DocumentNumbering.h"

#include <csignal>
#include <cstdlib>
#include <map>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kRivalRounds = 4;

testsupport::Workstation StartSummaryChild(const std::string& role, const std::string& folder)
{
    return testsupport::Workstation::Spawn("SummaryInvoiceProcessChild.Run",
                                           {"ZUNDO_SUMMARY_CHILD=" + role, "ZUNDO_SUMMARY_FOLDER=" + folder});
}

// A delivery note of ROSSI MARIO SRL of two article lines (59,75 in all).
bool RegisterRossiNote()
{
    const auto number = ProposeDocumentNumber(4);
    if (!number) return false;
    DocumentDraft d = RegistrationTest::Draft(DocumentKind::DeliveryNote, *number, "ROSSI MARIO SRL");
    RegistrationTest::Line(d, 1, "A1", 3, 12.5, "22");
    RegistrationTest::Line(d, 2, "A2", 2, 7, "0");
    RegistrationTest::Summarise(d);
    return RegisterDocument(d, [](int, int) { return true; }).written;
}

// As RIEP for ROSSI MARIO SRL on 15/03/2024: 0 written, 20 nothing left to
// invoice, other values failures.
int InvoiceRossi()
{
    const auto number = ProposeDocumentNumber(6);
    if (!number) return 21;
    const SummaryInvoiceRequest request =
        SummaryInvoiceTest::Request("ROSSI MARIO SRL", "00060", *number, "15/03/2024", 0);
    if (request.noteIds.empty()) return 20;
    const SummaryInvoiceResult r = SummaryInvoiceTest::Invoice(request, true);
    if (r.written) return 0;
    if (r.refusal && r.refusal->text == QString::fromUtf8(kSummaryInvoiceNotesTaken)) return 20;
    return 22;
}

TEST(SummaryInvoiceProcessChild, Run)
{
    const char* role = std::getenv("ZUNDO_SUMMARY_CHILD");
    const char* folder = std::getenv("ZUNDO_SUMMARY_FOLDER");
    if (!role || !folder) GTEST_SKIP() << "started by the process tests only";
    ScriptedMessages quiet;
    RegistrationTest::OpenChildCompany(folder);
    testsupport::TellParent('s');
    const std::string r = role;
    if (r == "rival") _exit(InvoiceRossi());
    if (r == "endless") {
        for (;;) {
            if (!RegisterRossiNote() || !RegisterRossiNote()) _exit(10);
            const int invoiced = InvoiceRossi();
            if (invoiced != 0) _exit(11);
            testsupport::TellParent('w');
        }
    }
    _exit(3);
}

class SummaryInvoiceProcessesTest : public SummaryInvoiceTest {
protected:

    // Every summary invoice whole with its VAT rows and due date, every
    // marked note with its invoice, no row or due date without its invoice,
    // and no note in two invoices.
    void ExpectEveryInvoiceWholeOrAbsent()
    {
        std::map<std::string, std::string> invoiceByNumber;  // number -> registration id
        std::map<std::string, int> notesOfInvoice;
        int openNotes = 0;
        for (const auto& [key, x] : Documents()) {
            SCOPED_TRACE(key);
            if (x.InvoiceKind == 2) {
                EXPECT_TRUE(invoiceByNumber.emplace(x.NumberSlot6, x.SalesRegistrationId).second)
                    << "invoice number given twice " << x.NumberSlot6;
                continue;
            }
            ASSERT_EQ(x.NumberSlot4.size(), 5u);
            if (x.NumberSlot6.empty()) {
                EXPECT_EQ(x.SummaryInvoiceNumber, "");
                ++openNotes;
            } else {
                EXPECT_EQ(x.NumberSlot6, "riep.");
                ++notesOfInvoice[x.SummaryInvoiceNumber];
            }
        }
        for (const auto& [number, count] : notesOfInvoice)
            EXPECT_EQ(invoiceByNumber.count(number), 1u) << "a note marked without its invoice: " << number;
        for (const auto& [number, id] : invoiceByNumber)
            EXPECT_GE(notesOfInvoice[number], 1) << "an invoice without its notes: " << number;
        std::map<std::string, int> rowsById;
        for (const SalesVatRecord& v : VatRows()) ++rowsById[v.RegistrationId];
        for (const auto& [number, id] : invoiceByNumber) EXPECT_EQ(rowsById[id], 2) << number;
        EXPECT_EQ(rowsById.size(), invoiceByNumber.size()) << "register rows without their invoice";
        const std::vector<CustomerDueDateRecord> due = DueDates();
        EXPECT_EQ(due.size(), invoiceByNumber.size());
        for (const CustomerDueDateRecord& d : due)
            EXPECT_EQ(invoiceByNumber.count(d.DocumentNumber), 1u) << "a due date without its invoice";
        (void)openNotes;
    }
};

TEST_F(SummaryInvoiceProcessesTest, TwoWorkstationsInvoiceTheSameNotesOnlyOnce)
{
    for (int round = 0; round < kRivalRounds; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(RegisterRossiNote());
        ASSERT_TRUE(RegisterRossiNote());
        ReleaseCompany();
        auto first = StartSummaryChild("rival", folder);
        auto second = StartSummaryChild("rival", folder);
        ASSERT_TRUE(first.started());
        ASSERT_TRUE(second.started());
        const int a = testsupport::ExitCode(first.Wait());
        const int b = testsupport::ExitCode(second.Wait());
        ReopenCompany();
        // One of them invoiced the notes; the other found nothing left.
        EXPECT_EQ(std::multiset<int>({a, b}), std::multiset<int>({0, 20}));
        ExpectEveryInvoiceWholeOrAbsent();
        EXPECT_TRUE(CollectCustomerNotes("00060", "20241231").empty());
    }
    int invoices = 0;
    for (const auto& [key, x] : Documents()) invoices += x.InvoiceKind == 2;
    EXPECT_EQ(invoices, kRivalRounds);
}

TEST_F(SummaryInvoiceProcessesTest, AKilledSummaryInvoiceLeavesEverythingOldOrNew)
{
    KillAtEachDelay({70, 160, 250, 360, 500}, [&] { return StartSummaryChild("endless", folder); },
                    [&] { ExpectEveryInvoiceWholeOrAbsent(); });
    // The locks died with the child: the notes left open are invoiced.
    if (!CollectCustomerNotes("00060", "20240315").empty()) EXPECT_EQ(InvoiceRossi(), 0);
    ExpectEveryInvoiceWholeOrAbsent();
    EXPECT_TRUE(CollectCustomerNotes("00060", "20240315").empty());
    ReleaseCompany();
    for (const char* suffix : {"xx", "iv", "sd", "pr"}) EXPECT_EQ(VmxVerify(Name(suffix)), VmxStat::Ok) << suffix;
    ReopenCompany();
}

}  // namespace
