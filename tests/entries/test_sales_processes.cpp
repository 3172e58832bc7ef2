// Registrations from several processes at once, and a process killed while
// it registers: no registration id or number is shared, none is lost, and
// every registration is whole or absent.
#include "entries/SalesRegistration.h"
#include "entries/SalesWindows.h"
#include "entries_fixture.h"

#include "accounts/AccountDeletionChecks.h"
#include "common/VbFunctions.h"

#include <csignal>
#include <map>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <poll.h>
#include <unistd.h>

namespace {

// Two rows, 134,20 in all.
EntryInput ProcessInput(const char* customer, int number)
{
    EntryInput in;
    in.registrationDate = QStringLiteral("15/03/2024");
    in.documentDate = QStringLiteral("10/03/2024");
    in.number = QString::number(number);
    in.party = QString::fromUtf8(customer);
    in.totalText = QStringLiteral("134,20");
    ParseItalianAmount(in.totalText, in.total);
    in.rows = {TextRow("VENDITE MERCI", "100,00", "22", "22,00"), TextRow("PRESTAZIONI SERVIZI", "10,00", "22", "2,20")};
    in.rows.resize(9);
    return in;
}

// Checks, plans and writes as "&Registra" does: 1 written, 0 refused, -1 failed.
int RegisterInProcess(const EntryFormConfig& config, const EntryInput& in)
{
    if (CheckEntry(config, in, [](const QString& k) { return SalesNumberTaken(k); })) return 0;
    const SalesPlanResult plan = PlanSalesRegistration(config, in, ArchiveEntryLookups(), true);
    if (const auto* r = std::get_if<EntryRefusal>(&plan)) {
        ADD_FAILURE() << r->text.toStdString();
        return -1;
    }
    const EntryWriteResult w = WriteSalesRegistration(config, std::get<SalesRegistrationPlan>(plan), QString());
    if (w.refusal) return 0;
    if (!w.written) std::fprintf(stderr, "registration failed: status %d, %d\n", w.status, ArchiveStatus);
    return w.written ? 1 : -1;
}

void ReopenCompanyArchives()
{
    HandlePc = HandlePr = 0;
    OpenArchive(HandlePc, "pc", 1);
    OpenArchive(HandlePr, "pr", 1);
}

class SalesProcessesTest : public EntriesTest {
protected:
    // Every registration in the register: id -> its rows.
    std::map<std::string, std::vector<SalesVatRecord>> Registrations()
    {
        std::map<std::string, std::vector<SalesVatRecord>> out;
        for (const auto& row : All<SalesVatRecord>("iv")) out[row.second.RegistrationId].push_back(row.second);
        return out;
    }
};

TEST_F(SalesProcessesTest, TwoProcessesNeverShareAnIdOrANumber)
{
    constexpr int kNumbers = 25;
    VmxClose(HandlePc);
    VmxClose(HandlePr);
    auto worker = [](bool creditNotes) {
        ReopenCompanyArchives();
        int written = 0;
        for (int n = 1; n <= kNumbers; ++n) {
            const int r = creditNotes ? RegisterInProcess(SalesCreditNoteConfig(), ProcessInput("BIANCHI SPA", n))
                                      : RegisterInProcess(SalesInvoiceConfig(), ProcessInput("ROSSI MARIO SRL", n));
            if (r < 0) return 100;
            written += r;
        }
        return written;
    };
    int total = 0;
    for (int status : testsupport::RunWorkstations({[&] { return worker(false); }, [&] { return worker(true); }})) {
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_NE(WEXITSTATUS(status), 100);
        total += WEXITSTATUS(status);
    }
    ReopenCompanyArchives();

    // Each number registered once, by one of the two, whole.
    EXPECT_EQ(total, kNumbers);
    const auto registrations = Registrations();
    EXPECT_EQ(int(registrations.size()), kNumbers);
    std::set<std::string> numbers;
    for (const auto& [id, rows] : registrations) {
        ASSERT_EQ(rows.size(), 2u) << id;
        EXPECT_EQ(rows[0].InvoiceNumber, rows[1].InvoiceNumber);
        EXPECT_TRUE(numbers.insert(rows[0].InvoiceNumber).second) << rows[0].InvoiceNumber;
        EXPECT_EQ(ReadEntryRows(QString::fromStdString(id), 9).size(), 2u) << id;
    }
    EXPECT_EQ(int(numbers.size()), kNumbers);
    // Ids and row keys come from one counter and never collide.
    std::set<long long> used;
    for (const auto& row : All<SalesVatRecord>("iv")) {
        EXPECT_TRUE(used.insert(std::stoll(row.first)).second);
        used.insert(std::stoll(row.second.RegistrationId));
    }
    EXPECT_EQ(int(used.size()), 3 * kNumbers);
    EXPECT_EQ(Counter("iv"), *used.rbegin());
    EXPECT_EQ(int(All<CustomerDueDateRecord>("sd").size()), kNumbers);
}

TEST_F(SalesProcessesTest, KilledWhileRegisteringLeavesEachRegistrationWholeOrAbsent)
{
    VmxClose(HandlePc);
    VmxClose(HandlePr);
    int base = 0;
    for (int delayMs : {40, 90, 150, 230, 320}) {
        auto child = testsupport::Workstation::Fork([base] {
            ReopenCompanyArchives();
            alarm(30);
            for (int n = base + 1;; ++n) {
                RegisterInProcess(SalesInvoiceConfig(), ProcessInput("ROSSI MARIO SRL", n));
                testsupport::TellParent('w');
            }
            return 0;
        });
        ASSERT_TRUE(child.started());
        // The child tells when its first registration is written: the last
        // kill waits for it, so a busy machine still leaves something to check.
        if (delayMs == 320) EXPECT_TRUE(child.WaitForMark('w')) << "the child wrote nothing in 30 s";
        child.KillAfter(std::chrono::milliseconds(delayMs));
        base += 10000;
    }
    ReopenCompanyArchives();

    const auto registrations = Registrations();
    EXPECT_GT(registrations.size(), 0u);
    std::set<std::string> numbers;
    for (const auto& [id, rows] : registrations) {
        ASSERT_EQ(rows.size(), 2u) << id;
        EXPECT_EQ(ReadEntryRows(QString::fromStdString(id), 9).size(), 2u) << id;
        numbers.insert(rows[0].InvoiceNumber);
    }
    // Typed rows and due dates only of registrations that exist.
    for (const auto& t : All<EntryRowRecord>("tt")) EXPECT_TRUE(registrations.count(t.second.RegistrationId)) << t.first;
    const auto sd = All<CustomerDueDateRecord>("sd");
    EXPECT_EQ(sd.size(), registrations.size());
    for (const auto& d : sd) EXPECT_TRUE(numbers.count(d.second.DocumentNumber)) << d.second.DocumentNumber;

    // The archives go on working after the kills.
    EXPECT_EQ(RegisterInProcess(SalesInvoiceConfig(), ProcessInput("ROSSI MARIO SRL", 99999)), 1);
}

}  // namespace

// A row's VAT code emptied from the table on another workstation after the
// registration read it: refused under the lock naming the code and its row,
// the focus on the row's code, nothing written.
TEST_F(SalesProcessesTest, AVatCodeRemovedMeanwhileIsRefusedNamingItsRow)
{
    const EntryFormConfig config = SalesInvoiceConfig();
    EntryInput in = ProcessInput("BIANCHI SPA", 8);
    in.rows[1] = TextRow("PRESTAZIONI SERVIZI", "10,00", "10", "1,00");
    in.totalText = QStringLiteral("133,00");
    ParseItalianAmount(in.totalText, in.total);
    const SalesPlanResult plan = PlanSalesRegistration(config, in, ArchiveEntryLookups(), true);
    ASSERT_TRUE(std::holds_alternative<SalesRegistrationPlan>(plan));
    auto other = testsupport::Workstation::Fork([] {
        VmxHandle civa = 0;
        if (VmxOpen(Name("civa"), 0, 3, civa, ArchivePassword) != VmxStat::Ok) return 2;
        const VmxStatus s = VmxPut(civa, "10", VatCodeRecord{}, VmxMode::Store);
        VmxClose(civa);
        return s == VmxStat::Ok ? 0 : 1;
    });
    ASSERT_TRUE(other.started());
    EXPECT_EQ(testsupport::ExitCode(other.Wait()), 0);

    const EntryWriteResult w = WriteSalesRegistration(config, std::get<SalesRegistrationPlan>(plan), QString());
    EXPECT_FALSE(w.written);
    ASSERT_TRUE(w.refusal.has_value());
    EXPECT_EQ(w.refusal->text, "Il codice IVA «10» della riga 2 è stato cancellato su un'altra postazione");
    EXPECT_EQ(w.refusal->focus, EntryFocus::RowVatCode);
    EXPECT_EQ(w.refusal->row, 1);
    EXPECT_TRUE(Registrations().empty());
    EXPECT_TRUE(All<CustomerDueDateRecord>("sd").empty());
}

// The customer deleted on another workstation after the registration read
// it: refused under the lock naming the customer, the focus on the field,
// nothing written.
TEST_F(SalesProcessesTest, ACustomerDeletedMeanwhileIsRefusedNamingIt)
{
    const EntryFormConfig config = SalesInvoiceConfig();
    const SalesPlanResult plan =
        PlanSalesRegistration(config, ProcessInput("BIANCHI SPA", 7), ArchiveEntryLookups(), true);
    ASSERT_TRUE(std::holds_alternative<SalesRegistrationPlan>(plan));
    VmxClose(HandlePc);
    VmxClose(HandlePr);
    auto other = testsupport::Workstation::Fork([] {
        ReopenCompanyArchives();
        return DeleteAccount(QStringLiteral("00061")) == DeletionRefusal::None ? 0 : 1;
    });
    ASSERT_TRUE(other.started());
    EXPECT_EQ(testsupport::ExitCode(other.Wait()), 0);
    ReopenCompanyArchives();

    const EntryWriteResult w = WriteSalesRegistration(config, std::get<SalesRegistrationPlan>(plan), QString());
    EXPECT_FALSE(w.written);
    ASSERT_TRUE(w.refusal.has_value());
    EXPECT_EQ(w.refusal->text, "Il cliente «BIANCHI SPA» è stato cancellato su un'altra postazione");
    EXPECT_EQ(w.refusal->focus, EntryFocus::Party);
    EXPECT_TRUE(Registrations().empty());
    EXPECT_TRUE(All<CustomerDueDateRecord>("sd").empty());
}
