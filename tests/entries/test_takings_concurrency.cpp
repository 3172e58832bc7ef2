// Several workstations registering takings, amounts outside VAT and intra-EU
// purchases at once never share a registration id, a row key or a protocol,
// and lose nothing; a registration cut off by a kill is whole or absent.
#include "entries/IntraEuRegistration.h"
#include "entries/NonVatRegistration.h"
#include "entries/TakingsRegistration.h"
#include "takings_fixture.h"

#include <chrono>
#include <csignal>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Forks child processes that act as workstations, lets them write to the same archives, and then
// checks from the parent what they left. A round registers takings, an amount outside VAT and an
// intra-EU purchase, built by the fixture's helpers so that the number of rows is known
// beforehand. The archive handles are globals, so a test closes them before forking, the child
// opens its own, and the parent reopens once the child has ended. The check groups register rows
// and typed rows by registration id, where a wrong count betrays a half-written registration or a
// shared id.
class TakingsConcurrencyTest : public TakingsTest {
protected:
    // Nothing may be open across a fork: each process opens its own.
    static void CloseForFork()
    {
        for (VmxHandle* h : {&HandlePc, &HandlePr, &HandleCiva}) {
            VmxClose(*h);
            *h = 0;
        }
    }
    // Answers false instead of asserting: a gtest failure recorded in a forked child stays in the
    // child's memory, so the parent learns of it only through the exit status. The status is
    // tested after each open so that a later success cannot hide an earlier failure.
    static bool OpenInChild()
    {
        OpenArchive(HandlePc, "pc", 1);
        if (ArchiveStatus) return false;
        OpenArchive(HandlePr, "pr", 1);
        if (ArchiveStatus) return false;
        OpenArchive(HandleCiva, "civa", 1);
        return ArchiveStatus == 0;
    }
    static void Reopen()
    {
        OpenArchive(HandlePc, "pc", 1);
        OpenArchive(HandlePr, "pr", 1);
        OpenArchive(HandleCiva, "civa", 1);
    }

    // Three filled lines, hence three register rows and three typed rows, the counts
    // ExpectEveryRegistrationWhole asks for. Adding or emptying a line here means changing those
    // counts too.
    static TakingsEntry Day(int n)
    {
        TakingsEntry e;
        e.date = "15/03/2024";
        e.description = QStringLiteral("Corrispettivo %1").arg(n);
        auto line = [](const char* account, const char* amount, const char* code, const char* vat) {
            TakingsLine l;
            l.account = account;
            l.amountText = amount;
            ParseItalianAmount(l.amountText, l.amount);
            l.vatCode = code;
            l.vatText = vat;
            ParseItalianAmount(l.vatText, l.vat);
            return l;
        };
        e.lines[0] = line("VENDITE MERCI", "81,97", "03", "18,03");
        e.lines[1] = line("CONTO SENZA MOVIMENTI", "10,00", "02", "1,00");
        e.lines[2] = line("VENDITE MERCI", "5,00", "0", "");
        return e;
    }

    static IntraEuEntry Purchase(int protocol)
    {
        IntraEuEntry e;
        e.registrationDate = "10/04/2024";
        e.protocol = QString::number(protocol);
        e.supplierInvoice = QStringLiteral("F%1").arg(protocol);
        e.documentDate = "05/04/2024";
        e.supplier = "MUELLER GMBH";
        for (int i = 0; i < 2; ++i) {
            e.lines[i].account = i ? "AFFITTI PASSIVI" : "ROSSI SPESE";
            e.lines[i].taxableText = "100,00";
            e.lines[i].taxable = Currency::FromInt(100);
            e.lines[i].vatCode = "03";
            e.lines[i].vatText = "22,00";
            e.lines[i].vat = Currency::FromInt(22);
        }
        // Two lines of 100 + 22 make 244; the sales side carries the same sums as 200 + 44.
        e.total = Currency::FromInt(244);
        // The sales number repeats the protocol, which is what lets the check compare the set of
        // protocols with the set of invoice numbers.
        e.salesNumber = QString::number(protocol);
        e.customer = "ROSSI MARIO SRL";
        e.sales.taxable = Currency::FromInt(200);
        e.sales.taxableText = "200,00";
        e.sales.vatCode = "03";
        e.sales.vat = Currency::FromInt(44);
        e.sales.vatText = "44,00";
        return e;
    }

    static NonVatEntry Amount(int n)
    {
        NonVatEntry e;
        // Cycles through the values 1, 2 and 3: n = 0, 1, 2, 3 gives 1, 2, 3, 1.
        e.reg = static_cast<NonVatRegister>(1 + n % 3);
        e.date = "20/05/2024";
        e.causale = QStringLiteral("Bollo %1").arg(n);
        e.account = "AFFITTI PASSIVI";
        e.amountText = "2,00";
        e.amount = Currency::FromInt(2);
        return e;
    }

    // One round of a workstation: one of each registration.
    static bool RegisterRound(int station, int n)
    {
        if (!RegisterTakings(Day(n)).written) return false;
        if (!RegisterNonVat(Amount(n), false).written) return false;
        // Each station has its own range of protocols: station 1 starts at 10001, station 2 at
        // 20001. They stay apart for up to 10000 rounds.
        return RegisterIntraEu(Purchase(station * 10000 + n + 1), "__/__/2024").written;
    }

    // Every registration of the registers is whole; answers the number of
    // intra-EU purchases found.
    void ExpectEveryRegistrationWhole(int& purchases)
    {
        const auto ic = Rows<TakingsVatRecord>();
        const auto ia = Rows<PurchaseVatRecord>();
        const auto iv = Rows<SalesVatRecord>();
        const auto tt = Rows<EntryRowRecord>();
        const auto sf = Rows<SupplierDueDateRecord>();
        // Rows are counted over the three registers together, so an id used in two registers shows
        // up as a count too high.
        std::map<std::string, int> rowsOf, typedOf;
        for (const auto& [k, r] : ic) ++rowsOf[r.RegistrationId];
        for (const auto& [k, r] : ia) ++rowsOf[r.RegistrationId];
        for (const auto& [k, r] : iv) ++rowsOf[r.RegistrationId];
        for (const auto& [k, r] : tt) ++typedOf[r.RegistrationId];
        std::set<std::string> protocols, invoices;
        purchases = 0;
        for (const auto& [k, r] : ic) {
            // A non-zero NonVatAmount marks an amount outside VAT, which has a single row
            // whichever register it went to.
            if (r.NonVatAmount != 0) {
                EXPECT_EQ(rowsOf[r.RegistrationId], 1) << k;
                continue;
            }
            // A registration cut off midway would count 1 or 2 here, and two takings sharing an id
            // would count 6.
            EXPECT_EQ(rowsOf[r.RegistrationId], 3) << r.RegistrationId;
            EXPECT_EQ(typedOf[r.RegistrationId], 3) << r.RegistrationId;
        }
        for (const auto& [k, r] : ia) {
            if (r.NonVatAmount != 0) {
                EXPECT_EQ(rowsOf[r.RegistrationId], 1) << k;
                continue;
            }
            // Two rows and not three, because the sales side of a purchase has a registration id
            // of its own.
            EXPECT_EQ(rowsOf[r.RegistrationId], 2) << r.RegistrationId;
            EXPECT_EQ(typedOf[r.RegistrationId], 2) << r.RegistrationId;
            // Both rows of a purchase carry its protocol, so only the first one met adds to the
            // count.
            if (protocols.insert(r.Protocol).second) ++purchases;
        }
        for (const auto& [k, r] : iv) {
            if (r.NonVatAmount != 0) {
                EXPECT_EQ(rowsOf[r.RegistrationId], 1) << k;
                continue;
            }
            EXPECT_EQ(rowsOf[r.RegistrationId], 1) << r.RegistrationId;
            EXPECT_EQ(typedOf[r.RegistrationId], 1) << r.RegistrationId;
            EXPECT_TRUE(invoices.insert(r.InvoiceNumber).second) << "invoice number used twice: " << r.InvoiceNumber;
        }
        // The two sides of each purchase, and its due date, exist together.
        EXPECT_EQ(protocols, invoices);
        // Two purchases under one protocol would be counted once above but leave two due dates,
        // and fail here.
        EXPECT_EQ(int(sf.size()), purchases);
        // Every typed row belongs to a registration that exists.
        for (const auto& [id, n] : typedOf) EXPECT_GT(rowsOf[id], 0) << id;
    }
};

TEST_F(TakingsConcurrencyTest, TwoWorkstationsShareNoNumberAndLoseNothing)
{
    constexpr int kRounds = 12;
    CloseForFork();
    std::vector<std::function<int()>> stations;
    // The station number is captured by value, since the loop variable is gone by the time the
    // children run.
    for (int station = 1; station <= 2; ++station)
        stations.push_back([station] {
            // The exit code tells where a child stopped: 2 for the opening, 10 + n for round n, so
            // 13 means the fourth round.
            if (!OpenInChild()) return 2;
            for (int n = 0; n < kRounds; ++n)
                if (!RegisterRound(station, n)) return 10 + n;
            return 0;
        });
    for (int status : testsupport::RunWorkstations(stations))
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    Reopen();

    const auto ic = Rows<TakingsVatRecord>();
    const auto ia = Rows<PurchaseVatRecord>();
    const auto iv = Rows<SalesVatRecord>();
    // Takings: 3 rows, amounts outside VAT: 1 row in one of the registers;
    // purchases: 2 rows in ia and 1 in iv.
    std::set<std::string> ids;
    int takings = 0;
    for (const auto& [k, r] : ic) {
        if (r.NonVatAmount == 0) ids.insert(r.RegistrationId), ++takings;
    }
    // 2 stations x 12 rounds x 3 lines = 72 rows, under 24 different ids.
    EXPECT_EQ(takings, 2 * kRounds * 3);
    EXPECT_EQ(ids.size(), std::size_t(2 * kRounds));
    int purchases = 0;
    ExpectEveryRegistrationWhole(purchases);
    EXPECT_EQ(purchases, 2 * kRounds);
    // Row keys and registration ids come from one counter: none is shared.
    std::set<std::string> keys, allIds;
    // Keys of the three registers go into one set, so a key repeated across registers makes the
    // set smaller than the 168 rows expected in total.
    std::size_t rows = 0;
    for (const auto& [k, r] : ic) keys.insert(k), allIds.insert(r.RegistrationId), ++rows;
    for (const auto& [k, r] : ia) keys.insert(k), allIds.insert(r.RegistrationId), ++rows;
    for (const auto& [k, r] : iv) keys.insert(k), allIds.insert(r.RegistrationId), ++rows;
    EXPECT_EQ(keys.size(), rows);
    // registrations: takings, amounts, purchase sides, sales sides
    EXPECT_EQ(allIds.size(), std::size_t(2 * kRounds * 4));
    // The highest protocol is station 2's last, 20012. The counter must hold it even if station 1
    // finishes later with 10012.
    EXPECT_EQ(Counter("prot1"), 2 * 10000 + kRounds);
}

TEST_F(TakingsConcurrencyTest, AKilledWorkstationLeavesEveryRegistrationWholeOrAbsent)
{
    // The archives keep what earlier passes wrote; using round + 1 as the station gives each pass
    // fresh protocols.
    for (int round = 0; round < 3; ++round) {
        CloseForFork();
        auto child = testsupport::Workstation::Fork([round] {
            if (!OpenInChild()) return 2;
            // The loop has no end of its own: the child leaves it by being killed, or with 3 when
            // a registration is refused.
            for (int n = 0;; ++n) {
                if (!RegisterRound(round + 1, n)) return 3;
                if (n == 0) testsupport::TellParent('w');
            }
        });
        ASSERT_TRUE(child.started());
        // The last kill waits for a round written, so a busy machine still
        // leaves something to check.
        if (round == 2) EXPECT_TRUE(child.WaitForMark('w')) << "the child wrote nothing in 30 s";
        // Delays of 250, 370 and 490 ms, so that the kills fall at different points of the
        // writing.
        const int status = child.KillAfter(std::chrono::milliseconds(250 + 120 * round));
        // A child that exited with 2 or 3 was not interrupted, and its pass would prove nothing
        // about a kill.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself: " << WEXITSTATUS(status);
        Reopen();
    }
    int purchases = 0;
    ExpectEveryRegistrationWhole(purchases);
    EXPECT_GT(purchases, 0);
    EXPECT_FALSE(Rows<TakingsVatRecord>().empty());
    // The archives open and their indexes are sound.
    CloseForFork();
    for (const char* suffix : {"ia", "iv", "ic", "tt", "sf", "pr"}) EXPECT_EQ(VmxRebuild(Name(suffix)), VmxStat::Ok) << suffix;
    Reopen();
}

}  // namespace
