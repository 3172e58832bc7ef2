// Workstations moving the same accounts at once lose no balance update and
// share no movement number; a workstation killed in the middle of a
// registration leaves it whole or absent.
#include "bank/BankAccounts.h"
#include "bank/BankMovements.h"
#include "bank_fixture.h"

#include <array>
#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

class BankConcurrencyTest : public BankTest {
protected:
    // One round of a workstation: a deposit, a withdrawal and a transfer,
    // all touching "00051".
    static bool Round(int station, int n)
    {
        const QString text = QStringLiteral("S%1 N%2").arg(station).arg(n);
        if (!RegisterCashMovement({"00051", "10/02/2024", text, Currency::FromCents(1234), Currency()}).written)
            return false;
        if (!RegisterCashMovement({"99999", "10/02/2024", text, Currency(), Currency::FromCents(101)}).written)
            return false;
        return RegisterTransfer({"00052", "00051", "11/02/2024", text, Currency::FromCents(517)}).written;
    }

    // Every balance equals its opening plus debit minus credit of its
    // movements, and the counter is not behind any number used.
    void ExpectBalancesMatchMovements()
    {
        const std::map<std::string, double> opening{{"00051", 50}, {"00052", 0}, {"99999", 0}};
        std::map<std::string, Currency> sum;
        std::int32_t highest = 0;
        for (const auto& [key, m] : Movements()) {
            sum[m.AccountCode] += Currency::FromDouble(m.Debit) - Currency::FromDouble(m.Credit);
            highest = std::max(highest, std::int32_t(std::stol(key)));
        }
        for (const auto& [code, start] : opening)
            EXPECT_EQ(Currency::FromDouble(Balance(code)), Currency::FromDouble(start) + sum[code]) << code;
        EXPECT_GE(Counter("mcc"), highest);
    }
};

TEST_F(BankConcurrencyTest, TwoWorkstationsLoseNoBalanceUpdate)
{
    constexpr int kRounds = 15;
    ClosePr();
    std::vector<std::function<int()>> stations;
    for (int station = 1; station <= 2; ++station)
        stations.push_back([station] {
            OpenArchive(HandlePr, "pr", 1);
            if (ArchiveStatus) return 2;
            for (int n = 0; n < kRounds; ++n)
                if (!Round(station, n)) return 10 + n;
            return 0;
        });
    for (int status : testsupport::RunWorkstations(stations))
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    OpenPr();
    EXPECT_EQ(Movements().size(), std::size_t(2 * kRounds * 4));
    ExpectBalancesMatchMovements();
    // 50 + 2 * 15 * (12,34 - 5,17)
    EXPECT_DOUBLE_EQ(Balance("00051"), 265.1);
    EXPECT_DOUBLE_EQ(Balance("00052"), 155.1);
    EXPECT_DOUBLE_EQ(Balance("99999"), -30.3);
}

TEST_F(BankConcurrencyTest, AChangeOfTheAccountDataLosesNoMovementOfAnotherWorkstation)
{
    constexpr int kRounds = 20;
    ClosePr();
    auto child = testsupport::Workstation::Fork([] {
        OpenArchive(HandlePr, "pr", 1);
        if (ArchiveStatus) return 2;
        for (int n = 0; n < kRounds; ++n)
            if (!RegisterCashMovement({"00051", "10/02/2024", "V", Currency::FromInt(1), Currency()}).written)
                return 10 + n;
        return 0;
    });
    ASSERT_TRUE(child.started());
    OpenPr();
    for (int n = 0; n < kRounds; ++n) {
        BankAccountData d;
        d.description = "BANCA VERDE";
        d.city = QString::number(n);
        EXPECT_TRUE(ChangeBankAccount(FindBankAccount("BANCA VERDE").value(), d, AskOverwriteChangedElsewhere).written);
    }
    const int status = child.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    EXPECT_DOUBLE_EQ(Balance("00051"), 50 + kRounds);
    ExpectBalancesMatchMovements();
}

TEST_F(BankConcurrencyTest, AKilledWorkstationLeavesBalancesMatchingMovements)
{
    for (int round = 0; round < 4; ++round) {
        ClosePr();
        auto child = testsupport::Workstation::Fork([round] {
            OpenArchive(HandlePr, "pr", 1);
            if (ArchiveStatus) return 2;
            for (int n = 0;; ++n) {
                if (!Round(round + 1, n)) return 3;
                testsupport::TellParent('w');
            }
        });
        ASSERT_TRUE(child.started());
        // The last kill waits for a round written, so a busy machine still
        // leaves something to check.
        if (round == 3) EXPECT_TRUE(child.WaitForMark('w')) << "the child wrote nothing in 30 s";
        const int status = child.KillAfter(std::chrono::milliseconds(150 + 70 * round));
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself: " << WEXITSTATUS(status);
        OpenPr();
        ExpectBalancesMatchMovements();
    }
    EXPECT_FALSE(Movements().empty());
    // A registration after the kills finds its locks free.
    EXPECT_TRUE(RegisterCashMovement({"00051", "10/02/2024", "dopo", Currency::FromInt(1), Currency()}).written);
    ExpectBalancesMatchMovements();
    ClosePr();
    for (const char* suffix : {"cc", "cx", "pr"}) EXPECT_EQ(VmxRebuild(Name(suffix)), VmxStat::Ok) << suffix;
    OpenPr();
}

}  // namespace

// Two workstations registering accounts with the same descriptions at the
// same moment: each description is stored once, the other workstation's
// registration of it refused with nothing written.
TEST_F(BankConcurrencyTest, TwoWorkstationsNeverStoreOneDescriptionTwice)
{
    constexpr int kNames = 25;
    ClosePr();
    std::vector<std::function<int()>> stations;
    for (int station = 1; station <= 2; ++station)
        stations.push_back([station] {
            OpenArchive(HandlePr, "pr", 1);
            if (ArchiveStatus) return 2;
            int written = 0;
            for (int n = 0; n < kNames; ++n) {
                BankAccountData d;
                d.description = QStringLiteral("BANCA NUOVA %1").arg(n);
                d.city = QString::number(station);
                const BankAccountWrite w = RegisterBankAccount(d);
                if (w.written == w.descriptionTaken) return 10 + n;  // one of the two, always
                written += w.written ? 1 : 0;
            }
            return 100 + written;
        });
    int writtenByBoth = 0;
    for (int status : testsupport::RunWorkstations(stations)) {
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) >= 100) << "child status " << status;
        writtenByBoth += WEXITSTATUS(status) - 100;
    }
    OpenPr();
    EXPECT_EQ(writtenByBoth, kNames);
    std::map<std::string, int> stored;
    for (const auto& [code, account] : Rows<BankAccountRecord>("cc")) ++stored[account.Description];
    for (int n = 0; n < kNames; ++n)
        EXPECT_EQ(stored[QStringLiteral("BANCA NUOVA %1").arg(n).toStdString()], 1) << "BANCA NUOVA " << n;
    // A rename onto a description stored meanwhile is refused the same way.
    BankAccountData d;
    d.description = "BANCA NUOVA 3";
    const BankAccountWrite renamed = ChangeBankAccount(FindBankAccount("BANCA VERDE").value(), d, AskOverwriteChangedElsewhere);
    EXPECT_FALSE(renamed.written);
    EXPECT_TRUE(renamed.descriptionTaken);
    EXPECT_EQ(BankDescriptionTakenMessage(" BANCA NUOVA 3 "),
              "Conto corrente già registrato: un altro conto corrente ha già la descrizione «BANCA NUOVA 3». "
              "Nulla è stato registrato.");
}

namespace {

BankAccountData DataOf(const BankAccountRecord& r)
{
    BankAccountData d;
    d.description = QString::fromStdString(r.Description);
    d.address = QString::fromStdString(r.Address);
    d.city = QString::fromStdString(r.City);
    d.accountNumber = QString::fromStdString(r.AccountNumber);
    d.abi = QString::fromStdString(r.Abi);
    d.cab = QString::fromStdString(r.Cab);
    d.phone = QString::fromStdString(r.Phone);
    d.fax = QString::fromStdString(r.Fax);
    d.phone2 = QString::fromStdString(r.Phone2);
    d.notes = r.Notes;
    return d;
}

}  // namespace

// An account's coordinates (number, ABI, CAB) mean one account at one
// branch: the other workstation (a process of its own) moves the account to
// another branch while this one corrects its number. The save here asks,
// naming the other's branch, and stores the coordinates of one side whole,
// never the other's branch with this number. A change of the phone there
// is no clash with the number here: both kept.
TEST_F(BankConcurrencyTest, CoordinatesChangedOnTwoWorkstationsAreAskedAsOne)
{
    struct Case {
        const char* what;
        bool otherMovesBranch;  // else the other changes the phone
        int answer;             // MsgYes, MsgNo; 0: no question
    } cases[] = {
        {"branch there, number here, kept", true, MsgNo},
        {"branch there, number here, overwritten", true, MsgYes},
        {"phone there, number here", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages->Clear();
        BankAccountRecord start;
        start.Description = "BANCA VERDE";
        start.AccountNumber = "CC 1000";
        start.Abi = "03069";
        start.Cab = "12000";
        start.Phone = "0422 000000";
        start.Balance = 50;
        Put("cc", "00051", start);
        const FoundBankAccount loaded = FindBankAccount("BANCA VERDE").value();

        ClosePr();
        const bool moves = c.otherMovesBranch;
        auto other = testsupport::Workstation::Fork([moves] {
            OpenArchive(HandlePr, "pr", 1);
            if (ArchiveStatus) return 2;
            const FoundBankAccount theirs = FindBankAccount("BANCA VERDE").value();
            BankAccountData d = DataOf(theirs.record);
            if (moves) {
                d.abi = "02008";
                d.cab = "61620";
            } else {
                d.phone = "0422 777777";
            }
            return ChangeBankAccount(theirs, d, AskOverwriteChangedElsewhere).written ? 0 : 3;
        });
        ASSERT_EQ(testsupport::ExitCode(other.Wait(std::chrono::seconds(30))), 0);
        OpenPr();

        BankAccountData mine = DataOf(loaded.record);
        mine.accountNumber = "CC 2000";
        if (c.answer) messages->Answer(c.answer);
        const BankAccountWrite w = ChangeBankAccount(loaded, mine, AskOverwriteChangedElsewhere);
        const BankAccountRecord stored = Rows<BankAccountRecord>("cc").at("00051");
        if (!c.answer) {
            EXPECT_TRUE(w.written);
            EXPECT_EQ(messages->Count(), 0);
            EXPECT_EQ(stored.AccountNumber, "CC 2000");
            EXPECT_EQ(stored.Phone, "0422 777777");
            continue;
        }
        ASSERT_EQ(messages->Count(), 1);
        const QString question = messages->Last().text;
        EXPECT_TRUE(question.contains("Abi: 02008")) << question.toStdString();
        EXPECT_TRUE(question.contains("Cab: 61620")) << question.toStdString();
        EXPECT_EQ(w.written, c.answer == MsgYes);
        const std::array<std::string, 3> coordinates{stored.AccountNumber, stored.Abi, stored.Cab};
        if (c.answer == MsgYes)
            EXPECT_EQ(coordinates, (std::array<std::string, 3>{"CC 2000", "03069", "12000"}));
        else
            EXPECT_EQ(coordinates, (std::array<std::string, 3>{"CC 1000", "02008", "61620"}));
    }
    EXPECT_EQ(archiveBeeps, 0);
}
