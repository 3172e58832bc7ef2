// Movements and transfers: the movement is numbered from "mcc", stored, and
// its account's balance moved, all together or not at all.
#include "bank/BankMovements.h"
#include "bank_fixture.h"

namespace {

using BankMovementTest = BankTest;

Currency Cents(std::int64_t cents) { return Currency::FromCents(cents); }

TEST_F(BankMovementTest, AccountChoicesInDescriptionOrderWithOrWithoutCash)
{
    const auto all = LoadAccountChoices(true);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].description, "BANCA AZZURRA");
    EXPECT_EQ(all[0].code, "00052");
    EXPECT_EQ(all[1].description, "BANCA VERDE");
    EXPECT_EQ(all[2].description, "Cassa contante");
    EXPECT_EQ(all[2].code, "99999");

    const auto banks = LoadAccountChoices(false);
    ASSERT_EQ(banks.size(), 2u);
    EXPECT_EQ(AccountCodeOfChoice(banks, "BANCA VERDE"), "00051");
    // A text not in the list has no code, whatever it resembles.
    EXPECT_EQ(AccountCodeOfChoice(banks, "Cassa contante"), "");
    EXPECT_EQ(AccountCodeOfChoice(all, "BANCA"), "");
    EXPECT_EQ(AccountCodeOfChoice(all, "banca verde"), "");
}

TEST_F(BankMovementTest, EachMovementIsStoredNumberedAndMovesItsBalance)
{
    struct Case {
        const char* account;
        std::int64_t debitCents;
        std::int64_t creditCents;
        double balanceAfter;
    };
    // In order, on the fixture's balances (00051 starts at 50).
    const Case cases[] = {
        {"00051", 10000, 0, 150},          // deposit
        {"00051", 0, 2050, 129.5},         // withdrawal
        {"99999", 0, 3000, -30},           // cash may go below zero
        {"00052", 99999999, 0, 999999.99}, // the largest amount typed
        {"00052", -1000, 0, 999989.99},    // a negative amount as typed
    };
    int n = 0;
    for (const Case& c : cases) {
        ++n;
        CashMovementInput in{c.account, "15/03/2024", QStringLiteral("Mov %1").arg(n), Cents(c.debitCents),
                             Cents(c.creditCents)};
        const CashMovementResult r = RegisterCashMovement(in);
        ASSERT_TRUE(r.written) << n;
        EXPECT_EQ(r.movementKey, QString::asprintf("%08d", n));
        EXPECT_DOUBLE_EQ(Balance(c.account), c.balanceAfter) << n;
        const CashMovementRecord m = Movements()[r.movementKey.toStdString()];
        EXPECT_EQ(m, Movement(c.account, "20240315", QStringLiteral("Mov %1").arg(n).toStdString().c_str(),
                              Cents(c.debitCents).ToDouble(), Cents(c.creditCents).ToDouble()));
    }
    EXPECT_EQ(Counter("mcc"), n);
    EXPECT_EQ(messages->Count(), 0);
    EXPECT_EQ(archiveBeeps, 0);
}

TEST_F(BankMovementTest, ATakenNumberIsFollowedByTheNextFreeOne)
{
    // A counter restored to an older value: numbers 1 and 2 are in use.
    Put("cx", "00000001", Movement("00052", "20240101", "vecchio", 1, 0));
    Put("cx", "00000002", Movement("00052", "20240101", "vecchio", 2, 0));
    const CashMovementResult r = RegisterCashMovement({"00051", "02/01/2024", "Versamento", Cents(500), Currency()});
    ASSERT_TRUE(r.written);
    EXPECT_EQ(r.movementKey, "00000003");
    EXPECT_EQ(Counter("mcc"), 3);
    EXPECT_EQ(Movements().size(), 3u);
    EXPECT_DOUBLE_EQ(Balance("00051"), 55);
    EXPECT_EQ(messages->Count(), 0);
}

TEST_F(BankMovementTest, AnAccountThatIsGoneWritesNothing)
{
    // The account was deleted by another workstation after the list was
    // read: neither the movement nor the counter stays written.
    const CashMovementResult r =
        RegisterCashMovement({"00077", "02/01/2024", "Versamento", Cents(500), Currency(), "Banca Verdi"});
    EXPECT_FALSE(r.written);
    EXPECT_TRUE(Movements().empty());
    EXPECT_EQ(Counter("mcc"), 0);
    // Named as the operator chose it, not by its code.
    EXPECT_EQ(r.refusal, "Il conto corrente «Banca Verdi» è stato cancellato su un'altra postazione");
    EXPECT_EQ(archiveBeeps, 0);  // refused, not an archive failure
    EXPECT_TRUE(r.accountRefused);  // the window goes back to the account
    EXPECT_DOUBLE_EQ(Balance("00051"), 50);

    // A transfer whose giving account is gone leaves the receiving side
    // unwritten as well.
    const TransferResult t =
        RegisterTransfer({"99999", "00077", "02/01/2024", "Giroconto", Cents(30000), "Cassa", "Banca Verdi"});
    EXPECT_FALSE(t.written);
    EXPECT_EQ(t.refusal, "Il conto corrente «Banca Verdi» è stato cancellato su un'altra postazione");
    EXPECT_TRUE(t.givingRefused);
    EXPECT_FALSE(t.receivingRefused);
    EXPECT_TRUE(Movements().empty());
    EXPECT_EQ(Counter("mcc"), 0);
    EXPECT_DOUBLE_EQ(Balance("99999"), 0);
}

TEST_F(BankMovementTest, ATransferMovesBothBalancesUnderConsecutiveNumbers)
{
    const TransferResult t = RegisterTransfer({"99999", "00051", "10/05/2024", "Prelievo per cassa", Cents(30000)});
    ASSERT_TRUE(t.written);
    EXPECT_EQ(t.receivingKey, "00000001");
    EXPECT_EQ(t.givingKey, "00000002");
    EXPECT_DOUBLE_EQ(Balance("99999"), 300);
    EXPECT_DOUBLE_EQ(Balance("00051"), -250);
    auto rows = Movements();
    EXPECT_EQ(rows["00000001"], Movement("99999", "20240510", "Prelievo per cassa", 300, 0));
    EXPECT_EQ(rows["00000002"], Movement("00051", "20240510", "Prelievo per cassa", 0, 300));
}

TEST_F(BankMovementTest, ATakenGivingNumberLeapsAThousand)
{
    Put("cx", "00000002", Movement("00052", "20240101", "vecchio", 1, 0));
    const TransferResult t = RegisterTransfer({"00052", "00051", "10/05/2024", "Giroconto", Cents(1000)});
    ASSERT_TRUE(t.written);
    EXPECT_EQ(t.receivingKey, "00000001");
    EXPECT_EQ(t.givingKey, "00001002");
    EXPECT_EQ(Counter("mcc"), 1002);
    EXPECT_DOUBLE_EQ(Balance("00052"), 10);
    EXPECT_DOUBLE_EQ(Balance("00051"), 40);
    // The next movement of any window continues from there.
    const CashMovementResult r = RegisterCashMovement({"00052", "11/05/2024", "Versamento", Cents(100), Currency()});
    EXPECT_EQ(r.movementKey, "00001003");

    // When the raised number is taken too, the whole transfer is refused.
    Put("cx", "00001005", Movement("00052", "20240101", "vecchio", 1, 0));
    Put("cx", "00002005", Movement("00052", "20240101", "vecchio", 1, 0));
    const auto before = Movements();
    const TransferResult again = RegisterTransfer({"00052", "00051", "10/05/2024", "Giroconto", Cents(1000)});
    EXPECT_FALSE(again.written);
    EXPECT_EQ(Movements(), before);
    EXPECT_EQ(Counter("mcc"), 1003);
    EXPECT_DOUBLE_EQ(Balance("00052"), 11);
    EXPECT_DOUBLE_EQ(Balance("00051"), 40);
}

TEST(BankBalance, MovedToTheCent)
{
    EXPECT_DOUBLE_EQ(MovedBalance(0.1, Currency::FromCents(20), Currency()), 0.3);
    EXPECT_DOUBLE_EQ(MovedBalance(50, Currency::FromInt(100), Currency()), 150);
    EXPECT_DOUBLE_EQ(MovedBalance(-0.01, Currency(), Currency::FromCents(99999999)), -1000000);
}

}  // namespace
