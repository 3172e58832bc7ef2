// The chart of accounts: entry of ledgers and accounts, the tree, the view,
// the print with its register totals, read back from the page model.
#include "accounts_fixture.h"

#include "accounts/ChartRegistration.h"
#include "accounts/ChartReport.h"

#include "accounts/AccountView.h"
#include "accounts/ChartEntry.h"
#include "accounts/ChartPrint.h"
#include "accounts/ChartTree.h"
#include "archive/PurchaseVatRecord.h"
#include "archive/SalesVatRecord.h"
#include "print/ANTEP.h"
#include "print/PrintHooks.h"
#include "print/PrintSettings.h"
#include "active_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <optional>
#include <sys/wait.h>

// ---------------------------------------------------------------- entry

using ChartEntryTest = AccountsTest;

TEST_F(ChartEntryTest, RefusalsInOrderAndNothingWritten)
{
    // The second case has two faults, a blank name and no ledger, and expects EmptyName: the name
    // is tested before the ledger.
    const struct {
        const char* name;
        bool ledger;
        const char* ledgerName;
        ChartEntryResult result;
    } cases[] = {
        {"   ", true, "", ChartEntryResult::EmptyName},
        {"   ", false, "", ChartEntryResult::EmptyName},
        {"ROSSI MARIO SRL", true, "", ChartEntryResult::NameTaken},   // a customer
        {"ROSSETTI SPA", false, "RICAVI", ChartEntryResult::NameTaken},  // a supplier
        {"RICAVI", true, "", ChartEntryResult::NameTaken},
        {" RICAVI  ", true, "", ChartEntryResult::NameTaken},            // stored without blanks
        {" ROSSI MARIO SRL", false, "RICAVI", ChartEntryResult::NameTaken},
        {"NUOVO CONTO", false, "", ChartEntryResult::NoLedger},
    };
    // Read once before the loop. A refusal must not use up a number either, so the counter is
    // compared along with the codes.
    const auto codes = Codes();
    for (const auto& c : cases) {
        EXPECT_EQ(RegisterChartAccount(c.name, c.ledger, true, c.ledgerName), c.result) << c.name;
        EXPECT_EQ(Counter("conto"), 50);
        EXPECT_EQ(Codes(), codes);
    }
    RPC window;
    Child<QLineEdit>(&window, "Text1")->setText("NUOVO CONTO");
    EXPECT_FALSE(window.registerEntry());
    // The whole list of texts is compared, so this also shows that the refusals in the loop gave
    // no message: RegisterChartAccount returns the reason and the window words it.
    EXPECT_EQ(messages->Texts(), QStringList{QString::fromUtf8("Non è stato associato nessun mastro")});
}

// Follows the counter from 50: the ledger takes 00051 and the account under it 00052.
TEST_F(ChartEntryTest, LedgerThenAccountTakeCodesAndNature)
{
    RPC window;
    auto* name = Child<QLineEdit>(&window, "Text1");
    auto* ledgers = Child<QListWidget>(&window, "List1");
    EXPECT_EQ(ledgers->count(), 5);  // every ledger of the chart

    Child<QRadioButton>(&window, "Option1")->click();
    // Choosing "ledger" preselects a nature, so a ledger cannot be entered without one.
    EXPECT_TRUE(Child<QRadioButton>(&window, "Option5")->isChecked());
    Child<QRadioButton>(&window, "Option6")->click();  // revenues
    name->setText("  AFFITTI ATTIVI ");
    ASSERT_TRUE(window.registerEntry());
    EXPECT_EQ(name->text(), "");
    AccountRecord ledger = Stored("00051");
    EXPECT_EQ(ledger.AccountName, "AFFITTI ATTIVI");
    EXPECT_EQ(ledger.AccountKind, "m");
    EXPECT_EQ(ledger.LedgerCode, "00051");
    EXPECT_EQ(ledger.Nature, "r");
    // A ledger has five zeros where an account has its own code. "0005100000" therefore sorts
    // before "0005100052", and a ledger comes ahead of its accounts.
    EXPECT_EQ(ledger.LedgerAndCode, "0005100000");
    // The list takes in the new ledger without the window being opened again, and it stands last,
    // in row 5.
    ASSERT_EQ(ledgers->count(), 6);
    EXPECT_EQ(ledgers->item(5)->text(), "AFFITTI ATTIVI");

    // Back to accounts: the nature is cleared, the new ledger can be chosen.
    Child<QRadioButton>(&window, "Option2")->click();
    EXPECT_TRUE(Child<QWidget>(&window, "frame2")->isHidden());
    ledgers->setCurrentRow(5);
    name->setText("FITTO NEGOZIO");
    ASSERT_TRUE(window.registerEntry());
    AccountRecord account = Stored("00052");
    EXPECT_EQ(account.AccountKind, "cc");
    EXPECT_EQ(account.LedgerCode, "00051");
    // Nobody chose a nature for the account, the frame for it being hidden; the "r" comes from
    // ledger 00051.
    EXPECT_EQ(account.Nature, "r");
    EXPECT_EQ(account.LedgerAndCode, "0005100052");
    EXPECT_EQ(Counter("conto"), 52);

    // The same description again is refused.
    name->setText("FITTO NEGOZIO");
    // The name is looked up before a code is taken, so the counter stays at 52.
    EXPECT_FALSE(window.registerEntry());
    EXPECT_EQ(messages->Texts(), QStringList{QString::fromUtf8("Descrizione già registrata")});
    EXPECT_EQ(Counter("conto"), 52);
}

TEST_F(ChartEntryTest, TakenCodeLeavesCounterAndChartAsTheyWere)
{
    // The counter stands at 50, so 00051 is the code that the next registration will try to use.
    AddAccount("00051", "OCCUPANTE", "cc", "00110", "c");
    const auto codes = Codes();
    EXPECT_EQ(RegisterChartAccount("NUOVO", true, true, ""), ChartEntryResult::Failed);
    // The counter must not stay ahead of the chart: it goes on only together with a record that
    // was stored.
    EXPECT_EQ(Counter("conto"), 50);
    EXPECT_EQ(Codes(), codes);
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_TRUE(messages->Texts().front().contains("194"));
}

// A registration that fails (reported) stored nothing: the window keeps what
// was typed, as after "Annulla" on a wait, for the operator to try again.
TEST_F(ChartEntryTest, AFailedRegistrationKeepsWhatWasTyped)
{
    AddAccount("00051", "OCCUPANTE", "cc", "00110", "c");
    RPC window;
    Child<QRadioButton>(&window, "Option1")->click();
    auto* name = Child<QLineEdit>(&window, "Text1");
    name->setText("NUOVO MASTRO");
    EXPECT_FALSE(window.registerEntry());
    ASSERT_EQ(messages->Count(), 1);
    // A successful registration empties this field, so the text still being there is what tells
    // the operator that nothing was stored.
    EXPECT_EQ(name->text(), "NUOVO MASTRO");
    EXPECT_TRUE(Child<QRadioButton>(&window, "Option1")->isChecked());
    EXPECT_EQ(Counter("conto"), 50);
}

TEST_F(ChartEntryTest, ALedgerDeletedOnAnotherWorkstationIsRefusedByNameKeepingWhatWasTyped)
{
    RPC window;
    window.show();
    // hasFocus() is true only for a widget in the active window, and the test of the cursor below
    // depends on it.
    testsupport::SetActiveWindow(&window);
    auto* name = Child<QLineEdit>(&window, "Text1");
    auto* ledgers = Child<QListWidget>(&window, "List1");
    Child<QRadioButton>(&window, "Option2")->click();  // an account under a ledger
    // Both cases expect the same outcome, but the ledger vanishes at different moments: before the
    // registration starts, or when it has already begun and waits for the counter. The second
    // shows that the ledger is looked up again after the wait.
    const struct {
        const char* when;
        bool whileWaiting;  // deleted while the registration waits for counter "conto"
    } cases[] = {
        {"before Registra", false},
        {"while Registra waits for the counter", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        messages->Clear();
        // The list was filled when the window was built and still offers the ledger after its
        // record is deleted, which is the situation under test.
        const QList<QListWidgetItem*> found = ledgers->findItems("MASTRO VUOTO", Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        ledgers->setCurrentItem(found.front());
        name->setText("SPESE NUOVE");
        // Taken before the deletion, so it still holds 00130; that code is removed from the copy
        // compared below.
        const auto codes = Codes();
        // Both stay empty in the first case. In the second they live until the end of the pass,
        // beyond the registration that they watch.
        std::optional<testsupport::Workstation> other;
        std::optional<testsupport::LockWaitMark> waiting;
        if (!c.whileWaiting) {
            ASSERT_EQ(VmxDelete(HandlePc, "00130"), VmxStat::Ok);
        } else {
            // Another workstation holds the counter until this one waits for
            // it, then deletes the ledger, read by then, and lets go.
            CloseHandles();
            // Built before the fork and copied into the lambda, so that both processes work on the
            // same archives and the same mark file.
            const std::string pr = Name("pr"), pc = Name("pc"), file = Name("waiting");
            // The child returns a different number for each step that can fail, from 2 to 6, and 0
            // when the ledger is deleted. The parent prints the status if it is not a clean 0.
            other.emplace(testsupport::Workstation::Fork([pr, pc, file] {
                VmxHandle counters = 0, chart = 0;
                if (VmxOpen(pr, 0, 3, counters, ArchivePassword) != VmxStat::Ok) return 2;
                if (VmxLock(counters, "conto") != VmxStat::Ok) return 3;
                // Tells the parent that the counter is locked. Without this the registration could
                // reach the counter first and would not have to wait.
                testsupport::TellParent('L');
                // The child goes on only when the mark file shows that the parent is waiting, so
                // the deletion falls inside the wait.
                if (!testsupport::WaitForFile(file)) return 4;
                if (VmxOpen(pc, 0, 3, chart, ArchivePassword) != VmxStat::Ok) return 5;
                // Deleted before the counter is unlocked: when the registration gets the counter,
                // the ledger is already gone.
                const int deleted = VmxDelete(chart, "00130");
                VmxClose(chart);
                VmxUnlock(counters, "conto");
                VmxClose(counters);
                return deleted == VmxStat::Ok ? 0 : 6;
            }));
            ASSERT_TRUE(other->WaitForMark('L'));
            OpenArchive(HandlePc, "pc", 1);
            OpenArchive(HandlePr, "pr", 1);
            // Set up after the archives are open again, so that the wait it notes is the one for
            // the counter in registerEntry().
            waiting.emplace(file);
        }
        EXPECT_FALSE(window.registerEntry());
        if (other) {
            // If the registration did not wait, the case would have tested the same moment as the
            // first one, so that counts as a failure.
            EXPECT_TRUE(waiting->waited()) << "the registration did not wait for the counter";
            const int status = other->Wait();
            // Both parts are needed: the exit code means something only if the child ended by
            // itself and not through a signal.
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }
        EXPECT_EQ(messages->Texts(),
                  QStringList{QString::fromUtf8("Il mastro «MASTRO VUOTO» è stato cancellato su un'altra postazione")});
        EXPECT_EQ(archiveBeeps, 0);
        // Nothing written; what was typed stays, the cursor on the ledgers.
        std::vector<std::string> without = codes;
        // The deletion made by the test is the one difference allowed; a stored account would
        // appear as an extra code.
        std::erase(without, "00130");
        EXPECT_EQ(Codes(), without);
        EXPECT_EQ(Counter("conto"), 50);
        EXPECT_EQ(name->text(), "SPESE NUOVE");
        // Handles the events still queued, so that the focus is tested as the operator would find
        // it.
        QCoreApplication::processEvents();
        EXPECT_TRUE(ledgers->hasFocus());
        AddAccount("00130", "MASTRO VUOTO", "m", "00130", "c");  // back for the next case
    }
    // A ledger still there takes the account.
    name->setText("SPESE NUOVE");
    // The same window goes on after two refusals, with the ledger put back. The account gets
    // 00051, as neither refusal moved the counter from 50.
    EXPECT_TRUE(window.registerEntry());
    EXPECT_EQ(Stored("00051").LedgerCode, "00130");
}

// ---------------------------------------------------------------- tree

using ChartTreeTest = AccountsTest;

// A null item gives an empty list, so a node that is not in the tree shows up as a failed
// comparison and not as a crash.
QStringList Children(QTreeWidgetItem* item)
{
    QStringList out;
    for (int i = 0; item && i < item->childCount(); ++i) out << item->child(i)->text(0);
    return out;
}

TEST_F(ChartTreeTest, NaturesLedgersAndAccountsInOrder)
{
    AddAccount("00140", "AFFITTI ATTIVI", "m", "00140", "r");
    // With no ledger 00999 there is no branch to hang the account on, and it is left out of the
    // tree.
    AddAccount("00191", "ORFANO", "cc", "00999", "r");  // its ledger is gone
    LISTAPC window;
    QTreeWidget* tree = window.tree();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    EXPECT_EQ(root->text(0), "Piano dei conti");
    EXPECT_FALSE(root->isExpanded());
    EXPECT_EQ(Children(root), (QStringList{"Ricavi", "Costi"}));
    // Ordered by name: AFFITTI ATTIVI comes before RICAVI although its code, 00140, is the higher
    // one.
    EXPECT_EQ(Children(window.node("ricavi")), (QStringList{"AFFITTI ATTIVI", "RICAVI"}));
    EXPECT_EQ(Children(window.node("costi")), (QStringList{"COSTI DIVERSI", "MASTRO VUOTO"}));
    // A ledger's node is found by "x" and its code; an account's by "x", the ledger's code and its
    // own, as in "x0012000121".
    EXPECT_EQ(Children(window.node("x00110")), (QStringList{"AFFITTI PASSIVI", "ROSSI SPESE"}));
    EXPECT_EQ(Children(window.node("x00120")), (QStringList{"CONTO SENZA MOVIMENTI", "VENDITE MERCI"}));
    EXPECT_EQ(window.node("x0012000121")->text(0), "VENDITE MERCI");
    for (const char* absent : {"ORFANO", "CLIENTI", "ROSSI MARIO SRL", "ROSSETTI SPA", "AGENTE ZETA"})
        EXPECT_TRUE(tree->findItems(absent, Qt::MatchExactly | Qt::MatchRecursive).isEmpty()) << absent;

    // A known text goes in first, so that the next comparison cannot pass on something left in the
    // clipboard.
    QApplication::clipboard()->setText("prima");
    window.nodeClicked(window.node("x0011000112"));
    EXPECT_EQ(QApplication::clipboard()->text(), "AFFITTI PASSIVI");
    window.nodeClicked(window.node("costi"));
    EXPECT_EQ(QApplication::clipboard()->text(), "Costi");
}

TEST_F(ChartTreeTest, EmptyChart)
{
    // Codes() is called once, before the first deletion, so the loop runs over a fixed list while
    // the chart empties.
    for (const auto& code : Codes()) VmxDelete(HandlePc, code);
    LISTAPC window;
    // The two natures do not come from records: they stand in the tree even when the chart is
    // empty.
    EXPECT_EQ(Children(window.tree()->topLevelItem(0)), (QStringList{"Ricavi", "Costi"}));
    EXPECT_EQ(window.node("ricavi")->childCount(), 0);
    EXPECT_EQ(window.node("costi")->childCount(), 0);
}

// ---------------------------------------------------------------- view

using AccountViewTest = AccountsTest;

TEST_F(AccountViewTest, NatureAndLedgerOfAccountsOnly)
{
    vispc window;
    auto* nature = Child<QLabel>(&window, "Label1");
    auto* ledger = Child<QLabel>(&window, "Label3");
    window.nameField()->setText("VENDITE MERCI");
    ASSERT_TRUE(window.display());
    EXPECT_EQ(nature->text(), "Ricavi");
    EXPECT_EQ(ledger->text(), "Mastro: RICAVI");

    // A customer: a beep, the labels keep what they show.
    window.nameField()->setText("ROSSI MARIO SRL");
    EXPECT_FALSE(window.display());
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(nature->text(), "Ricavi");

    window.nameField()->setText("COSTI DIVERSI");
    ASSERT_TRUE(window.display());
    EXPECT_EQ(nature->text(), "Costi");
    // A ledger has no ledger above it, so the label is emptied and does not keep "Mastro: RICAVI"
    // from the account shown before.
    EXPECT_EQ(ledger->text(), "");
    EXPECT_EQ(window.nameField()->text(), "COSTI DIVERSI");
}

// ---------------------------------------------------------------- print

class ChartPrintTest : public AccountsTest {
protected:
    // The base class comes first because the rows written at the end need its archives. In
    // between, the global print settings and hooks are given known values, so that no test depends
    // on the one before.
    void SetUp() override
    {
        AccountsTest::SetUp();
        PrintFontName = "Courier New";
        PrintFontSize = 10;
        PrintRowsPerPage = 60;
        LeftMarginText = "10mm";
        TopMarginText = "10mm";
        RunPrintSettings() = PrintSettings();
        PrintHooks& h = PrintOutputHooks();
        h = PrintHooks();
        // The hooks stand in for the printer and the dialogs: printing and previewing are counted,
        // and the choice of printer or file name is answered as cancelled, so no test stops at a
        // window.
        h.print = [this](const PageDocument&, QPrinter*) {
            ++prints;
            return true;
        };
        h.choosePrinter = [](QPrinter&, QWidget*) { return false; };
        h.askPdfFileName = [](QWidget*) { return QString(); };
        h.runModal = [this](ANTEP&) { ++previews; };

        // These rows give the totals expected in the prints: for 00121 the taxable amount plus the
        // amount outside VAT, 1000 + 20 = 1.020,00, and for 00111 80,50 - 30,00 = 50,50.
        SalesVatRecord sale;
        sale.CounterAccount = "00121";
        sale.Taxable = 1000;
        sale.NonVatAmount = 20;
        ASSERT_EQ(WriteRecord("iv", "00000001", sale), VmxStat::Ok);
        PurchaseVatRecord purchase;
        purchase.CounterAccount = "00111";
        purchase.Taxable = 80.5;
        ASSERT_EQ(WriteRecord("ia", "00000001", purchase), VmxStat::Ok);
        purchase.Taxable = -30;  // a credit note
        ASSERT_EQ(WriteRecord("ia", "00000002", purchase), VmxStat::Ok);
    }
    void TearDown() override
    {
        // Existing() is asked because not every test has to create the print window.
        if (ANTEP* w = ANTEP::Existing()) w->Unload();
        // No event loop runs between tests, so objects marked with deleteLater() are destroyed
        // here by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The hooks hold a pointer to this test object and must not outlast it.
        PrintOutputHooks() = PrintHooks();
        PrintRowsPerPage = 0;
        AccountsTest::TearDown();
    }
    // Counts from 0, whereas the printed headings count from 1. at() throws if the page does not
    // exist.
    static QStringList Page(size_t n) { return PageTextLines(ANTEP::Surface().Document().pages.at(n)); }
    // `text`, then `total` ending in column `end`.
    static QString Ends(const QString& text, const QString& total, int end)
    {
        // For "1.020,00" and column 52 the text is filled up to 44 characters and the 8 of the
        // total follow. Text longer than that is not cut and would push the total to the right.
        return text.leftJustified(end - int(total.size())) + total;
    }
    static QString Date() { return QDate::currentDate().toString("dd/MM/yyyy"); }

    int prints = 0;
    int previews = 0;
};

TEST_F(ChartPrintTest, ByLedgerRevenuesThenCosts)
{
    // The first argument asks for the print by ledger, the second for the preview.
    PrintChartOfAccounts(true, false);
    const QString sep(95, QChar(0x00AF));
    // Revenues come before costs although ledger 00120 has a higher code than 00110. Within COSTI
    // DIVERSI the accounts go by code, not by name: ROSSI SPESE is 00111 and AFFITTI PASSIVI
    // 00112. A ledger without accounts still gets its line.
    const QStringList expected{
        sep,
        "Data: " + Date() + QString(26, ' ') + "PIANO DEI CONTI" + QString(31, ' ') + "Pag.  1",
        "",
        sep,
        "Descrizione                         Totale importi registrati",
        " ",
        "RICAVI",
        Ends(" VENDITE MERCI", "1.020,00", 52),
        Ends(" CONTO SENZA MOVIMENTI", "0,00", 52),
        " ",
        " ",
        "COSTI DIVERSI",
        Ends(" ROSSI SPESE", "50,50", 52),
        Ends(" AFFITTI PASSIVI", "0,00", 52),
        " ",
        "MASTRO VUOTO",
        sep,
    };
    EXPECT_EQ(Page(0), expected);
    // 16 characters for the date with its caption, 26 blanks, 15 for the title, 31 blanks and 7
    // for the page make 95, the width of the rule.
    EXPECT_EQ(expected[1].size(), 95);
    EXPECT_EQ(expected[7].size(), 52);
    EXPECT_EQ(prints, 1);
    EXPECT_EQ(previews, 0);
}

TEST_F(ChartPrintTest, AlphabeticalWithPageBreaksAndPreviewSwitchBothWays)
{
    // Sixty more accounts, codes 00200 to 00259, are enough to carry the list past one page of 60
    // rows.
    for (int i = 0; i < 60; ++i) AddAccount(qPrintable(QString("%1").arg(200 + i, 5, 10, QChar('0'))),
                                            qPrintable(QString("CONTO %1").arg(i, 2, 10, QChar('0'))), "cc", "00120",
                                            "r");
    STPC window;
    Child<QRadioButton>(&window, "Option1")->click();
    Child<QCheckBox>(&window, "Check3")->setChecked(true);
    window.print();
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(prints, 0);

    const QStringList page1 = Page(0);
    // 5 header lines, 56 report lines, the separator.
    ASSERT_EQ(page1.size(), 62);
    // In this layout the totals end in column 51, one before that of the print by ledger.
    EXPECT_EQ(page1[5], Ends(" AFFITTI PASSIVI", "0,00", 51));
    EXPECT_EQ(page1[5].size(), 51);
    // An asterisk marks the ledgers, which the alphabetical list mixes in with the accounts.
    EXPECT_TRUE(page1.contains("*CLIENTI"));
    EXPECT_EQ(page1[7], Ends(" CONTO 00", "0,00", 51));
    const QStringList page2 = Page(1);
    EXPECT_TRUE(page2[1].endsWith("Pag.  2"));
    EXPECT_EQ(page2[4], ChartColumnHeadings());
    const QString all = page1.join("\n") + page2.join("\n");
    EXPECT_TRUE(page2.contains("*COSTI DIVERSI"));
    EXPECT_TRUE(page2.contains(Ends(" VENDITE MERCI", "1.020,00", 51)));
    EXPECT_TRUE(page2.contains(Ends(" ROSSI SPESE", "50,50", 51)));
    // Single customers and agents are left out, while the ledger CLIENTI is listed.
    EXPECT_FALSE(all.contains("ROSSI MARIO"));
    EXPECT_FALSE(all.contains("AGENTE"));
    // A ledger line ends with the name. Filled up with blanks for a total, it would contain this
    // text.
    EXPECT_FALSE(all.contains("CLIENTI "));

    // The next print without the preview goes to the printer: the earlier
    // choice does not carry over.
    PrintChartOfAccounts(true, false);
    EXPECT_FALSE(ANTEP::Surface().Preview());
    // Both counters run on from the print above, so one print and one preview means that this call
    // added only the print.
    EXPECT_EQ(prints, 1);
    EXPECT_EQ(previews, 1);
}

TEST_F(ChartPrintTest, HeadingOfPageTenIsLonger)
{
    // The page number is appended and not fitted into a fixed width, so a second digit makes the
    // heading one character longer than the rule.
    EXPECT_EQ(ChartHeading("01/02/2024", 9).size(), 95);
    EXPECT_EQ(ChartHeading("01/02/2024", 10).size(), 96);
}

// The page test follows each printed line; the blank line before a ledger
// counts without it, so that blank line and the ledger line after it end the
// page they begin on, and a last line past the limit still opens a page.
TEST_F(ChartPrintTest, ByLedgerPageBreaksAfterTheLineThatPassesTheLimit)
{
    const QString sep(95, QChar(0x00AF));
    const QStringList revenues{" ", "RICAVI", Ends(" VENDITE MERCI", "1.020,00", 52),
                               Ends(" CONTO SENZA MOVIMENTI", "0,00", 52)};
    // The page breaks when the count goes past the limit, not when it reaches it: with 9 rows the
    // revenues end exactly on 9 and the page goes on. The three limits put the break after a
    // ledger line, after an account and after the very last line.
    const struct {
        int rows;
        QStringList page1;  // after the header block
        QStringList page2;
    } cases[] = {
        // count 9 after the revenues; the blank (10) is not tested, the
        // ledger (11) is printed and then breaks the page.
        {9,
         revenues + QStringList{" ", " ", "COSTI DIVERSI", sep},
         {Ends(" ROSSI SPESE", "50,50", 52), Ends(" AFFITTI PASSIVI", "0,00", 52), " ", "MASTRO VUOTO", sep}},
        // the first account of a ledger reaches 12 and breaks.
        {11,
         revenues + QStringList{" ", " ", "COSTI DIVERSI", Ends(" ROSSI SPESE", "50,50", 52), sep},
         {Ends(" AFFITTI PASSIVI", "0,00", 52), " ", "MASTRO VUOTO", sep}},
        // the last ledger line (15) passes 14: a page with the header block
        // and the closing separator follows.
        {14,
         revenues + QStringList{" ", " ", "COSTI DIVERSI", Ends(" ROSSI SPESE", "50,50", 52),
                                Ends(" AFFITTI PASSIVI", "0,00", 52), " ", "MASTRO VUOTO", sep},
         {sep}},
    };
    for (const auto& c : cases) {
        PrintRowsPerPage = c.rows;
        PrintChartOfAccounts(true, false);
        // Asserted because Page(1) below throws if there is no second page.
        ASSERT_EQ(ANTEP::Surface().Document().pages.size(), 2u) << c.rows;
        const QStringList page1 = Page(0);
        const QStringList page2 = Page(1);
        // Skips the five lines of the header block, which the second page repeats with its own
        // number.
        EXPECT_EQ(page1.mid(5), c.page1) << c.rows;
        EXPECT_TRUE(page2[1].endsWith("Pag.  2")) << c.rows;
        EXPECT_EQ(page2[4], ChartColumnHeadings());
        EXPECT_EQ(page2.mid(5), c.page2) << c.rows;
    }
}
