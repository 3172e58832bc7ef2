// The movement prints: lines with the running balance, the five heading
// lines of every page, the reference of each account on request, amounts
// printed whole.
#include "bank/BankMovementPrint.h"
#include "bank/BankMovementWindows.h"
#include "bank_fixture.h"
#include "print/ANTEP.h"
#include "print/PageModel.h"
#include "print/PrintHooks.h"
#include "print/PrintSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QPushButton>

// Checks the text of the movement prints without a printer: the fixture replaces the print hook
// with one that keeps each document, and the tests compare its pages line by line. Movements are
// stored directly in `cx`, then printed through PrintAllAccountsMovements or
// PrintAccountMovements, and at the end through the windows opened by their menu keys. The hooks
// and print settings are shared by the whole program, so the fixture puts them back after every
// test.
void RegisterBankWindows();

namespace {

class BankPrintTest : public BankTest {
protected:
    // The base fixture comes first, then the values the prints depend on: the company name forms
    // the third heading line and the rows per page decide where a page breaks.
    void SetUp() override
    {
        BankTest::SetUp();
        ReadBufferDataz.Name = "ROSSI SRL";
        PrintRowsPerPage = 60;
        // The document is copied because the reference is only lent for the call. Returning true
        // reports the print as done.
        PrintOutputHooks().print = [this](const PageDocument& doc, QPrinter*) {
            printed.push_back(doc);
            return true;
        };
    }
    // A print window left open is unloaded while the hooks are still in place. The hooks must then
    // go, since the print one holds a pointer to this fixture, which is about to be destroyed.
    void TearDown() override
    {
        if (ANTEP* w = ANTEP::Existing()) w->Unload();
        PrintOutputHooks() = PrintHooks{};
        PrintRowsPerPage = 0;
        RunPrintSettings().PrintOrientation = 0;
        BankTest::TearDown();
    }

    // Reads the most recent document. With nothing printed it gives an empty list, while a page
    // number past the end throws.
    QStringList PageLines(int page = 0) const
    {
        return printed.empty() ? QStringList() : PageTextLines(printed.back().pages.at(size_t(page)));
    }

    std::vector<PageDocument> printed;
};

// A line of macron characters. The plain layout is 97 wide: 11 for the date, 41 for the
// description and three amount columns of 15.
QString Rule(int n) { return QString(n, QChar(0x00AF)); }

// One balance runs through all accounts together and starts from the movements, not from the
// stored account balances: 100 in cash, minus 30 and minus 70 on 00051, gives 70 and then 0. The
// 50 that 00051 holds in the fixture does not enter.
TEST_F(BankPrintTest, EveryAccountBetweenTwoDates)
{
    Put("cx", "00000001", Movement("99999", "20240115", "Versamento", 100, 0));
    Put("cx", "00000002", Movement("00051", "20240203", "Bonifico", 0, 30));
    Put("cx", "00000003", Movement("00051", "20240210", "Storno", 0, 70));
    Put("cx", "00000004", Movement("00052", "20240301", "Marzo", 5, 0));
    PrintAllAccountsMovements("01/02/2024", "29/02/2024", false, false);
    ASSERT_EQ(printed.size(), 1u);
    const QStringList lines = PageLines();
    const QString heading = QString("Data").leftJustified(11) + QString("Descrizione").leftJustified(41) +
                            QString("Dare").rightJustified(15) + QString("Avere").rightJustified(15) +
                            QString("Saldo").rightJustified(15);
    const QStringList expected = {
        Rule(97), QString(46, ' ') + "MOVIMENTI CASSA", "ROSSI SRL", Rule(97), heading,
        // The January movement counts without being printed.
        "03/02/2024 " + QString("Bonifico").leftJustified(41) + QString(15, ' ') + QString("30,00").rightJustified(15) +
            QString("70,00").rightJustified(15),
        // A balance of exactly 0 prints nothing.
        "10/02/2024 " + QString("Storno").leftJustified(41) + QString(15, ' ') + QString("70,00").rightJustified(15),
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(printed.back().pages.size(), 1u);
}

// The last argument chooses the preview. Replacing runModal counts the request and keeps the test
// from waiting on a modal window.
TEST_F(BankPrintTest, ThePreviewGoesToThePrintWindowInsteadOfThePrinter)
{
    Put("cx", "00000001", Movement("99999", "20240115", "Versamento", 100, 0));
    int previews = 0;
    PrintOutputHooks().runModal = [&previews](ANTEP&) { ++previews; };
    PrintAllAccountsMovements("01/01/2024", "31/01/2024", false, true);
    EXPECT_EQ(previews, 1);
    EXPECT_TRUE(printed.empty());
}

// The third argument adds the account's description after the balance, which widens the rule from
// 97 to 129 characters and turns the page to landscape.
TEST_F(BankPrintTest, WithTheReferenceTheLinesNameTheirAccountsOnALandscapePage)
{
    Put("cx", "00000001", Movement("99999", "20240115", "Versamento", 999999999.99, 0));
    Put("cx", "00000002", Movement("00051", "20240203", "Bonifico", 0, 999999999.99));
    PrintAllAccountsMovements("01/01/2024", "31/12/2024", true, false);
    ASSERT_EQ(printed.size(), 1u);
    const QStringList lines = PageLines();
    // Five heading lines and two movements.
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[0], Rule(129));
    EXPECT_TRUE(lines[4].endsWith("Saldo  Riferimento"));
    // The largest amounts print whole.
    EXPECT_EQ(lines[5], "15/01/2024 " + QString("Versamento").leftJustified(41) + " 999.999.999,99" +
                            QString(15, ' ') + " 999.999.999,99" + "  Cassa contante");
    // The second movement brings the balance back to 0, so no balance column is printed and the
    // account name follows the credit after two blanks.
    EXPECT_EQ(lines[6], "03/02/2024 " + QString("Bonifico").leftJustified(41) + QString(15, ' ') +
                            " 999.999.999,99" + "  BANCA VERDE");
    const Page& page = printed.back().pages.front();
    EXPECT_GT(page.widthMm, page.heightMm);
    EXPECT_EQ(RunPrintSettings().PrintOrientation, 0);  // the setting itself stays
}

// With 60 rows per page, 56 of the 57 movements fit on the first page. Each is worth 1, so the
// balance on a line is also its position. The movement of 9 on another account would bring the
// final balance to 66 if it were counted.
TEST_F(BankPrintTest, OneAccountAndItsPages)
{
    for (int n = 1; n <= 57; ++n)
        Put("cx", QString::asprintf("%08d", n).toStdString(), Movement("00052", "20240301", "Riga", 1, 0));
    Put("cx", "00000100", Movement("00051", "20240301", "Altro conto", 9, 0));
    PrintAccountMovements("BANCA AZZURRA", "01/01/2024", "31/12/2024", false);
    ASSERT_EQ(printed.size(), 1u);
    ASSERT_EQ(printed.back().pages.size(), 2u);
    const QStringList first = PageLines(0);
    // For a single account the second heading line carries the system date and the account's
    // description in place of the general title.
    EXPECT_EQ(first[1], "Data: " + QDate::currentDate().toString("dd/MM/yyyy") + QString(20, ' ') + "BANCA AZZURRA");
    // 56 movement lines and the closing rule, then the heading again.
    ASSERT_EQ(first.size(), 5 + 56 + 1);
    EXPECT_EQ(first.last(), Rule(97));
    // Index 60 is the 56th movement, after the five heading lines.
    EXPECT_TRUE(first[60].endsWith("56,00"));
    const QStringList second = PageLines(1);
    // Five heading lines and the last movement, with no closing rule. The balance continues from
    // the first page instead of restarting.
    ASSERT_EQ(second.size(), 6);
    EXPECT_EQ(second[1], first[1]);
    EXPECT_TRUE(second[5].endsWith("57,00"));

    // No account of that name: nothing is printed.
    printed.clear();
    PrintAccountMovements("NESSUNA", "01/01/2024", "31/12/2024", false);
    EXPECT_TRUE(printed.empty());
}

// Follows the operator's path: menu key, date fields, confirmation. Documents accumulate in
// `printed`, so its size shows whether a confirmation printed or was refused.
TEST_F(BankPrintTest, TheWindowsFromTheirMenuKeys)
{
    Put("cx", "00000001", Movement("00051", "20240620", "Oggi", 12, 0));
    Dispatcher::ClearRegistrations();
    RegisterBankWindows();
    auto* main = new MDIForm1(false);
    main->show();

    ASSERT_TRUE(Dispatcher::Open("o10"));
    auto* all = qobject_cast<STAMOVCA*>(Dispatcher::Instance("STAMOVCA"));
    // The cast gives null if the key opened no window or one of another class.
    ASSERT_NE(all, nullptr);
    all->activateWindow();
    QCoreApplication::processEvents();
    auto* from = all->findChild<DateField*>("text1");
    auto* to = all->findChild<DateField*>("text2");
    // The initial empty mask is refused.
    to->setValue(DateField::EmptyText());
    all->conferma();
    EXPECT_EQ(messages->Last().text, "La data inserita non è valida");
    EXPECT_TRUE(printed.empty());
    // Through both fields without typing: today's movements.
    from->setFocus(Qt::TabFocusReason);
    // Leaving a field is what fills in the current day, so the focus passes through both and then
    // on to the check box, which makes the second field complete as well.
    to->setFocus(Qt::TabFocusReason);
    all->findChild<QCheckBox*>("check2")->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(to->value(), "20/06/2024");
    QTest::mouseClick(all->findChild<QPushButton*>("command1"), Qt::LeftButton);
    ASSERT_EQ(printed.size(), 1u);
    // The period is the single day 20/06/2024, the date of the stored movement.
    EXPECT_TRUE(PageLines().last().startsWith("20/06/2024 Oggi"));

    ASSERT_TRUE(Dispatcher::Open("o3"));
    auto* one = qobject_cast<STAMOVCC*>(Dispatcher::Instance("STAMOVCC"));
    ASSERT_NE(one, nullptr);
    // Both dates are valid from here on, so the outcomes below depend on the account alone.
    one->findChild<DateField*>("text1")->setValue("01/01/2024");
    one->findChild<DateField*>("text2")->setValue("31/12/2024");
    // No account: nothing happens; a name not in the list is refused.
    messages->Clear();
    one->conferma();
    EXPECT_EQ(messages->Count(), 0);
    // The beginning of a description is not enough: the text must match a whole entry of the list.
    one->findChild<QComboBox*>("combo1")->setEditText("BANCA");
    one->conferma();
    EXPECT_EQ(messages->Last().text, "Il conto inserito non è nell'elenco dei conti correnti");
    EXPECT_EQ(printed.size(), 1u);
    one->findChild<QComboBox*>("combo1")->setEditText("BANCA VERDE");
    one->conferma();
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_TRUE(PageLines()[1].endsWith("BANCA VERDE"));

    // The action run at the program's end is made empty before the main window is destroyed, so
    // nothing happens should its closing call it.
    main->SetProgramEnd([] {});
    delete main;
    QCoreApplication::processEvents();
}

}  // namespace
