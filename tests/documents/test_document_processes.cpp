// Registrations from several processes at once, and a process killed while
// it registers. The children are this test program started again (a process
// that may have painted windows is never forked) with the role in the
// environment: they share the company's data folder with the parent.
#include "registration_fixture.h"

#include "documents/DocumentNumbering.h"
#include "entries/SalesRegistration.h"
#include "entries/SalesWindows.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kProcessInvoices = 12;

// An invoice to ROSSI MARIO SRL of two article lines, 59,75 in all.
DocumentDraft ProcessInvoice(int number)
{
    DocumentDraft d = RegistrationTest::Draft(DocumentKind::AccompanyingInvoice, number, "ROSSI MARIO SRL");
    RegistrationTest::Line(d, 1, "A1", 3, 12.5, "22");
    RegistrationTest::Line(d, 2, "A2", 2, 7, "0");
    RegistrationTest::Summarise(d);
    return d;
}

// As "&Registra" of the sales entry window: 1 written, 0 number taken, -1 failed.
int RegisterSalesEntry(int number)
{
    const EntryFormConfig config = SalesInvoiceConfig();
    const EntryInput in = RegistrationTest::SalesInvoiceInput(number);
    if (CheckEntry(config, in, [](const QString& k) { return SalesNumberTaken(k); })) return 0;
    const SalesPlanResult plan = PlanSalesRegistration(config, in, ArchiveEntryLookups(), true);
    if (std::get_if<EntryRefusal>(&plan)) return -1;
    const EntryWriteResult w = WriteSalesRegistration(config, std::get<SalesRegistrationPlan>(plan), QString());
    if (w.refusal) return 0;
    return w.written ? 1 : -1;
}

// As the document window: the proposed number, the next free one when it
// was taken meanwhile.
bool RegisterProposedInvoice()
{
    const auto number = ProposeDocumentNumber(6);
    if (!number) return false;
    return RegisterDocument(ProcessInvoice(*number), [](int, int) { return true; }).written;
}

// The children tell when they start their loop ('s') and when their first
// registration is written ('w'), so that a busy machine, slow to start a
// process, does not make a kill land before anything was tried.
testsupport::Workstation StartChild(const std::string& role, const std::string& folder)
{
    return testsupport::Workstation::Spawn("DocumentProcessChild.Run",
                                           {"ZUNDO_DOCUMENT_CHILD=" + role, "ZUNDO_DOCUMENT_FOLDER=" + folder});
}

// The child's side: the company of the parent, then its role.
TEST(DocumentProcessChild, Run)
{
    const char* role = std::getenv("ZUNDO_DOCUMENT_CHILD");
    const char* folder = std::getenv("ZUNDO_DOCUMENT_FOLDER");
    if (!role || !folder) GTEST_SKIP() << "started by the process tests only";
    ScriptedMessages quiet;
    RegistrationTest::OpenChildCompany(folder);
    testsupport::TellParent('s');
    const std::string r = role;
    if (r == "documents") {
        for (int n = 0; n < kProcessInvoices; ++n)
            if (!RegisterProposedInvoice()) _exit(10);
        _exit(0);
    }
    if (r == "sales") {
        int written = 0;
        for (int number = 1; written < kProcessInvoices && number < 1000; ++number) {
            const int w = RegisterSalesEntry(number);
            if (w < 0) _exit(11);
            written += w;
        }
        _exit(written == kProcessInvoices ? 0 : 12);
    }
    if (r == "chains") {
        // Delivery notes invoiced, every other chain cancelled again.
        for (int i = 0;; ++i) {
            const auto noteNumber = ProposeDocumentNumber(4);
            if (!noteNumber) _exit(14);
            DocumentDraft d = ProcessInvoice(*noteNumber);
            d.Kind = DocumentKind::DeliveryNote;
            const DocumentRegistrationResult note = RegisterDocument(d, [](int, int) { return true; });
            if (!note.written) _exit(15);
            FollowUpInput in;
            in.sourceDocumentKey = note.documentKey;
            in.kind = FollowUpKind::DeferredInvoice;
            in.number = ProposeDocumentNumber(6).value_or(0);
            in.dateText = QStringLiteral("12/03/2024");
            const DocumentRegistrationResult invoice = RegisterFollowUp(in, [](int, int) { return true; });
            if (!invoice.written) _exit(16);
            testsupport::TellParent('w');
            if (i % 2 == 0) {
                if (!CancelDocument(note.documentKey, QStringLiteral("fv"), invoice.number).written) _exit(17);
                if (!CancelDocument(note.documentKey, QStringLiteral("bv"), note.number).written) _exit(18);
            }
        }
    }
    if (r == "endless") {
        for (;;) {
            if (!RegisterProposedInvoice()) _exit(13);
            testsupport::TellParent('w');
        }
    }
    _exit(3);
}

class DocumentProcessesTest : public RegistrationTest {
protected:

    // Every chain record whole, and nothing written without its record:
    // movements, register rows, due dates and article totals all agree.
    void ExpectEveryDocumentWholeOrAbsent()
    {
        const auto docs = Documents();
        const auto mm = Movements();
        std::map<std::string, std::vector<SalesVatRecord>> rowsById;
        // The documents invoice ROSSI MARIO SRL; the sales entries BIANCHI SPA.
        for (const SalesVatRecord& v : VatRows())
            if (v.CustomerCode == "00060") rowsById[v.RegistrationId].push_back(v);
        std::set<std::string> usedMovements, documentIds, numbers;
        for (const auto& [key, x] : docs) {
            SCOPED_TRACE(key);
            ASSERT_EQ(x.NumberSlot6.size(), 5u);
            EXPECT_TRUE(numbers.insert(x.NumberSlot6).second) << "number given twice " << x.NumberSlot6;
            for (int e : {1, 2}) {
                ASSERT_EQ(mm.count(x.LineMovementKeys[e]), 1u);
                EXPECT_EQ(FiveDigitKey(mm.at(x.LineMovementKeys[e]).DocumentNumber.empty()
                                           ? 0
                                           : std::stoi(mm.at(x.LineMovementKeys[e]).DocumentNumber))
                              .toStdString(),
                          x.NumberSlot6);
                usedMovements.insert(x.LineMovementKeys[e]);
            }
            ASSERT_EQ(rowsById[x.SalesRegistrationId].size(), 2u);
            for (const SalesVatRecord& v : rowsById[x.SalesRegistrationId]) EXPECT_EQ(v.InvoiceNumber, x.NumberSlot6);
            documentIds.insert(x.SalesRegistrationId);
        }
        EXPECT_EQ(usedMovements.size(), mm.size()) << "movements without their document";
        for (const auto& [id, rows] : rowsById)
            EXPECT_TRUE(documentIds.count(id)) << "register rows without their document: " << id;
        std::vector<CustomerDueDateRecord> due;
        for (const CustomerDueDateRecord& d : DueDates())
            if (d.AccountCode == "00060") due.push_back(d);
        EXPECT_EQ(due.size(), docs.size());
        for (const CustomerDueDateRecord& d : due) EXPECT_TRUE(numbers.count(d.DocumentNumber)) << d.DocumentNumber;
        const ArticleRecord a1 = Article("A1");
        EXPECT_DOUBLE_EQ(a1.UnloadQuantity, 3.0 * docs.size());
        EXPECT_DOUBLE_EQ(a1.StockQuantity, 10 - 3.0 * docs.size());
        EXPECT_DOUBLE_EQ(Article("A2").UnloadValue, 14.0 * docs.size());
    }
};

TEST_F(DocumentProcessesTest, TheDocumentWindowAndTheSalesEntryNeverShareAnInvoiceNumber)
{
    ReleaseCompany();
    auto documents = StartChild("documents", folder);
    auto sales = StartChild("sales", folder);
    ASSERT_TRUE(documents.started());
    ASSERT_TRUE(sales.started());
    EXPECT_EQ(testsupport::ExitCode(documents.Wait()), 0);
    EXPECT_EQ(testsupport::ExitCode(sales.Wait()), 0);
    ReopenCompany();

    std::map<std::string, std::set<std::string>> numbersById;
    for (const SalesVatRecord& v : VatRows()) numbersById[v.RegistrationId].insert(v.InvoiceNumber);
    EXPECT_EQ(numbersById.size(), std::size_t(2 * kProcessInvoices));
    std::set<std::string> numbers;
    for (const auto& [id, n] : numbersById) {
        ASSERT_EQ(n.size(), 1u) << id;
        EXPECT_TRUE(numbers.insert(*n.begin()).second) << "invoice number given twice: " << *n.begin();
    }
    EXPECT_EQ(Documents().size(), std::size_t(kProcessInvoices));
    ExpectEveryDocumentWholeOrAbsent();
}

TEST_F(DocumentProcessesTest, AKilledFollowUpOrCancellationLeavesEachChainWholeOrAbsent)
{
    KillAtEachDelay({80, 170, 260, 380, 520}, [&] { return StartChild("chains", folder); }, [&] {
        const auto docs = Documents();
        const auto mm = Movements();
        std::set<std::string> referenced, ids, invoiceNumbers;
        double unloaded = 0;
        for (const auto& [key, x] : docs) {
            SCOPED_TRACE(key);
            EXPECT_EQ(x.NumberSlot4.size(), 5u) << "a chain without its delivery note";
            for (int e : {1, 2}) {
                ASSERT_EQ(mm.count(x.LineMovementKeys[e]), 1u) << "a line without its movement";
                referenced.insert(x.LineMovementKeys[e]);
            }
            // (A cancelled invoice leaves its id in the record; its rows go.)
            if (!x.NumberSlot6.empty()) {
                invoiceNumbers.insert(x.NumberSlot6);
                ids.insert(x.SalesRegistrationId);
            }
        }
        for (const auto& [key, m] : mm) {
            EXPECT_TRUE(referenced.count(key)) << "a movement without its document: " << key;
            if (m.ArticleCode == "A1") unloaded += m.Quantity;
        }
        std::map<std::string, int> rowsById;
        for (const SalesVatRecord& v : VatRows()) {
            EXPECT_TRUE(ids.count(v.RegistrationId)) << "register rows of no invoice: " << v.RegistrationId;
            ++rowsById[v.RegistrationId];
        }
        for (const std::string& id : ids) EXPECT_EQ(rowsById[id], 2) << id;
        const auto due = DueDates();
        EXPECT_EQ(due.size(), invoiceNumbers.size());
        for (const CustomerDueDateRecord& d : due) EXPECT_TRUE(invoiceNumbers.count(d.DocumentNumber));
        const ArticleRecord a1 = Article("A1");
        EXPECT_DOUBLE_EQ(a1.UnloadQuantity, unloaded);
        EXPECT_DOUBLE_EQ(a1.StockQuantity, 10 - unloaded);
    });
    EXPECT_FALSE(Documents().empty());
}

TEST_F(DocumentProcessesTest, AKilledRegistrationLeavesEachDocumentWholeOrAbsent)
{
    KillAtEachDelay({60, 140, 230, 330, 450}, [&] { return StartChild("endless", folder); },
                    [&] { ExpectEveryDocumentWholeOrAbsent(); });
    EXPECT_FALSE(Documents().empty());
    // The locks died with the child: a registration goes through.
    EXPECT_TRUE(RegisterProposedInvoice());
    ExpectEveryDocumentWholeOrAbsent();
    ReleaseCompany();
    for (const char* suffix : {"xx", "mm", "ma", "iv", "sd", "pr"})
        EXPECT_EQ(VmxVerify(Name(suffix)), VmxStat::Ok) << suffix;
    ReopenCompany();
}

}  // namespace
