// The balances of every account: bank accounts by description, their total,
// cash and the grand total, every amount whole.
#include "bank/BankMovementWindows.h"
#include "bank/BankSituation.h"
#include "bank_fixture.h"

#include <QLabel>
#include <QListWidget>

// Checks the lines of the account situation in three ways: loaded from stored accounts, built
// straight from records, and shown in the list of the window opened by its menu key. Expected
// lines are mostly put together from the small helpers below, so the column widths sit in one
// place. The banks come first with their total, then cash with the total of both.
void RegisterBankWindows();

namespace {

using BankSituationTest = BankTest;

QString Amount(const char* text) { return QString::fromUtf8(text).rightJustified(kSituationAmountWidth); }
// The name column is 31 wide: up to 30 characters of name and at least one blank before the
// amount.
QString SituationName(const char* text) { return QString::fromUtf8(text).leftJustified(31); }
QString EmptySituationRule() { return QString(31, ' ') + QString(kSituationAmountWidth, '-'); }

// B is stored before A, yet A comes first: the order is by description, not by code. The banks
// give 1.500 - 200 = 1.300, and cash makes it 1.300 + 50 = 1.350.
TEST_F(BankSituationTest, BanksByDescriptionThenCashWithTheirTotals)
{
    PutAccount("00051", "Banca B", 1500);
    PutAccount("00052", "Banca A", -200);
    PutAccount("99999", "Cassa contante", 50);
    const QStringList expected = {
        SituationName("Banca A") + Amount("-200,00"),
        SituationName("Banca B") + Amount("1.500,00"),
        EmptySituationRule(),
        QString(31, ' ') + Amount("1.300,00"),
        "",
        SituationName("Cassa contante") + Amount("50,00"),
        EmptySituationRule(),
        QString(31, ' ') + Amount("1.350,00"),
        "",
    };
    EXPECT_EQ(LoadAccountSituation(), expected);
}

TEST_F(BankSituationTest, LinesFromRecords)
{
    auto account = [](const char* name, double balance, double second = 0) {
        BankAccountRecord r;
        r.Description = name;
        r.Balance = balance;
        r.SecondBalance = second;
        return r;
    };
    // No bank account: the rule and a total of 0,00 first.
    QStringList lines = AccountSituationLines({}, account("Cassa contante", 0));
    EXPECT_EQ(lines.mid(0, 3), QStringList({EmptySituationRule(), QString(31, ' ') + Amount("0,00"), ""}));
    EXPECT_EQ(lines[3], SituationName("Cassa contante") + Amount("0,00"));

    // A 30-character name keeps one blank before the amount; the largest
    // balances print whole, and a second amount is added in.
    const std::string name30(30, 'N');
    // Two bank accounts put their total at index 3, cash at 5 and the grand total at 7. The two
    // extreme balances cancel out, so the grand total is cash alone: 10 + 0,5 = 10,50.
    lines = AccountSituationLines({account(name30.c_str(), 999999999.99), account("X", -999999999.99)},
                                  account("Cassa contante", 10, 0.5));
    EXPECT_EQ(lines[0], QString::fromStdString(name30) + " " + " 999.999.999,99");
    EXPECT_EQ(lines[1], SituationName("X") + "-999.999.999,99");
    EXPECT_EQ(lines[3], QString(31, ' ') + Amount("0,00"));
    EXPECT_EQ(lines[5], SituationName("Cassa contante") + Amount("10,50"));
    EXPECT_EQ(lines[7], QString(31, ' ') + Amount("10,50"));

    // The cash account unreadable: shown at 0,00, adding nothing.
    lines = AccountSituationLines({account("Banca", 5)}, std::nullopt);
    // With one bank account, cash moves up to index 4 and the grand total to 6.
    EXPECT_EQ(lines[4], SituationName("Cassa contante") + Amount("0,00"));
    EXPECT_EQ(lines[6], QString(31, ' ') + Amount("5,00"));
}

TEST_F(BankSituationTest, TheWindowOpensFromItsMenuKey)
{
    Dispatcher::ClearRegistrations();
    RegisterBankWindows();
    auto* main = new MDIForm1(false);
    main->show();
    ASSERT_TRUE(Dispatcher::Open("o8"));
    auto* w = qobject_cast<SITCC*>(Dispatcher::Instance("SITCC"));
    ASSERT_NE(w, nullptr);
    auto* list = w->findChild<QListWidget*>("List1");
    // Two bank accounts, rule, total, blank, cash, rule, grand total, blank: nine lines.
    ASSERT_EQ(list->count(), 9);
    EXPECT_EQ(list->item(0)->text(), SituationName("BANCA AZZURRA") + Amount("0,00"));
    EXPECT_EQ(list->item(1)->text(), SituationName("BANCA VERDE") + Amount("50,00"));
    EXPECT_TRUE(w->findChild<QLabel*>("Label1")->text().endsWith("Saldo"));
    main->SetProgramEnd([] {});
    delete main;
    QCoreApplication::processEvents();
}

}  // namespace
