// The movement views: rows between two dates or of one account, with the
// running balance, equal dates merged in the grid.
#include "bank/BankMovementViews.h"
#include "bank/BankMovementWindows.h"
#include "bank/BankMovements.h"
#include "bank_fixture.h"
#include "common/VbFunctions.h"

#include <QComboBox>
#include <QTableWidget>

// Checks the rows of the two movement views, first from the functions that build them and then in
// the grids of the windows. One view takes every account between two dates, the other a single
// account by its name. In both, the balance runs from row to row in date order, debit added and
// credit taken away. Movements are either put straight into the table or registered, and the
// second way also moves the stored balance the rows are compared with.
void RegisterBankWindows();

namespace {

using BankViewTest = BankTest;

// The deposit of 5 January lies before the range and gives no row, but it counts in the balance:
// 100 - 30 = 70. Over the whole year the last row is 100 - 30 + 50 = 120. A range whose end comes
// before its start gives no rows.
TEST_F(BankViewTest, AllAccountsBetweenTwoDatesWithTheBalanceOfEverythingBefore)
{
    Put("cx", "00000001", Movement("99999", "20240105", "Versamento", 100, 0));
    Put("cx", "00000002", Movement("00051", "20240110", "Bonifico", 0, 30));
    Put("cx", "00000003", Movement("00051", "20240120", "Versamento", 50, 0));
    const auto rows = AllAccountsMovementRows("20240110", "20240115");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].date, "10/01/2024");
    EXPECT_EQ(rows[0].description, "Bonifico");
    EXPECT_EQ(rows[0].debit, "");
    EXPECT_EQ(rows[0].credit, "30,00");
    EXPECT_EQ(rows[0].balance, "70,00");
    EXPECT_EQ(rows[0].reference, "BANCA VERDE");

    const auto all = AllAccountsMovementRows("20240101", "20241231");
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].reference, "Cassa contante");
    EXPECT_EQ(all[2].balance, "120,00");
    EXPECT_TRUE(AllAccountsMovementRows("20240201", "20240101").empty());
}

TEST_F(BankViewTest, OneAccountsMovementsEndOnItsStoredBalance)
{
    // The amounts are in cents and the dates out of order. Sorted by date, account 00052 runs
    // 10,00, then 10 - 70 = -60,00, then -60 + 25 = -35,00.
    for (auto [date, debit, credit] : {std::tuple{"03/02/2024", 0, 7000}, {"01/02/2024", 1000, 0},
                                       {"05/02/2024", 2500, 0}}) {
        ASSERT_TRUE(RegisterCashMovement({"00052", date, "M", Currency::FromCents(debit), Currency::FromCents(credit)})
                        .written);
        // A cash movement on each of the same dates shows that the rows of one account leave out
        // those of another.
        ASSERT_TRUE(RegisterCashMovement({"99999", date, "C", Currency::FromCents(5), Currency()}).written);
    }
    const auto rows = AccountMovementRows("BANCA AZZURRA");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].date, "01/02/2024");
    EXPECT_EQ(rows[0].balance, "10,00");
    EXPECT_EQ(rows[1].balance, "-60,00");  // a negative balance as the format gives it
    EXPECT_EQ(rows[1].debit, "");
    EXPECT_EQ(rows[2].balance, "-35,00");
    EXPECT_EQ(rows[2].balance, Format(Balance("00052"), "###,##0.00"));
    EXPECT_EQ(AccountMovementRows("Cassa contante").size(), 3u);
    // An account without movements and a name no account has both give an empty result, not an
    // error.
    EXPECT_TRUE(AccountMovementRows("BANCA VERDE").empty());
    EXPECT_TRUE(AccountMovementRows("NESSUNA").empty());
}

TEST_F(BankViewTest, TheViewsFromTheirMenuKeys)
{
    Put("cx", "00000001", Movement("99999", "20240620", "Uno", 1, 0));
    Put("cx", "00000002", Movement("00051", "20240620", "Due", 2, 0));
    Put("cx", "00000003", Movement("00052", "20240620", "Tre", 3, 0));
    Put("cx", "00000004", Movement("00051", "20240621", "Quattro", 0, 4));
    Dispatcher::ClearRegistrations();
    RegisterBankWindows();
    auto* main = new MDIForm1(false);
    main->show();

    ASSERT_TRUE(Dispatcher::Open("o9"));
    auto* all = qobject_cast<VISMOVCA*>(Dispatcher::Instance("VISMOVCA"));
    ASSERT_NE(all, nullptr);
    all->activateWindow();
    QCoreApplication::processEvents();
    auto* grid = all->findChild<QTableWidget*>("Grid1");
    EXPECT_EQ(grid->columnCount(), 6);
    EXPECT_EQ(grid->rowCount(), 0);
    // Through both date fields without typing: today's movements.
    auto* from = all->findChild<DateField*>("text1");
    auto* to = all->findChild<DateField*>("text2");
    from->setFocus(Qt::TabFocusReason);
    // Moving the focus on is what completes the first date. The second has just its year until it
    // is left in turn.
    to->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(from->value(), "20/06/2024");
    EXPECT_EQ(to->value(), "__/__/2024");
    // Leaving the second date completes it and fills the grid, with no button pressed.
    grid->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(to->value(), "20/06/2024");
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->rowSpan(0, 0), 3);  // one date, one merged cell
    EXPECT_EQ(grid->rowSpan(0, 1), 1);
    // The balance after the three movements of the day: 1 + 2 + 3 = 6. The fourth, dated the day
    // after, stays out.
    EXPECT_EQ(grid->item(2, 4)->text(), "6,00");
    EXPECT_EQ(grid->item(1, 5)->text(), "BANCA VERDE");
    EXPECT_EQ(grid->horizontalHeaderItem(5)->text(), "Riferimento");

    ASSERT_TRUE(Dispatcher::Open("o2"));
    auto* one = qobject_cast<VISMOVCC*>(Dispatcher::Instance("VISMOVCC"));
    ASSERT_NE(one, nullptr);
    auto* account = one->findChild<QComboBox*>("combo1");
    ASSERT_EQ(account->count(), 3);
    const int verde = account->findText("BANCA VERDE");
    account->setCurrentIndex(verde);
    // In Qt, setCurrentIndex does not emit activated, which stands for a choice made by the user,
    // so the test emits it itself.
    emit account->activated(verde);
    auto* grid2 = one->findChild<QTableWidget*>("Grid1");
    EXPECT_EQ(grid2->columnCount(), 5);
    ASSERT_EQ(grid2->rowCount(), 2);
    EXPECT_EQ(grid2->item(0, 2)->text(), "2,00");
    EXPECT_EQ(grid2->item(1, 3)->text(), "4,00");
    // The balance of this view starts from nothing: 2 - 4 = -2.
    EXPECT_EQ(grid2->item(1, 4)->text(), "-2,00");

    main->SetProgramEnd([] {});
    delete main;
    QCoreApplication::processEvents();
}

}  // namespace
