// The quick counter unloading: the lines of its list, the registration of
// the scanned units as "sc" movements with their article totals in one
// group (a workstation killed in the middle leaves all the lines or none),
// and the window REGVEL driven from its menu key with the keyboard.
#include "counter_summary_fixture.h"

#include "documents/QuickUnload.h"
#include "documents/REGVEL.h"
#include "warehouse/StockRebuild.h"

#include "archive_snapshot.h"
#include "common/Dates.h"
#include "refused_dates.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Follows a scanned unit from its line of text to the stored movement. The text is all that
// registration receives: Line builds it, QuickUnloadLineItem reads price and code back, and
// RegisterQuickUnload turns a list of lines into movements, article totals and a counter that must
// agree. The fixture tests call it directly or drive the window, then read the archives. The kill
// test starts QuickUnloadChild.Run as a second process that registers KilledLines over and over,
// kills it, and checks that only whole registrations remain. This constant is the size of one such
// registration.
constexpr int kKilledLines = 24;

// The code is taken as Latin-1 and the description as UTF-8. The price passes through the same
// formatting the expected texts rely on, so tests give plain numbers.
QString Line(const char* code, const char* description, double price)
{
    return QuickUnloadLine(QLatin1String(code), QString::fromUtf8(description), QuickUnloadPriceText(price));
}

// The lines of the workstation that is killed: A1 and B&C alternately.
QStringList KilledLines()
{
    // Even positions are A1 and odd ones B&C, so 24 lines make 12 units of each. The size must
    // stay even, because the kill test expects exactly half of the movements on each article.
    QStringList lines;
    for (int i = 0; i < kKilledLines; ++i)
        lines << (i % 2 ? Line("B&C", "BULLONI & DADI", 2.35) : Line("A1", "VITI INOX", 10));
    return lines;
}

// Maps a wait status to one number the way shells do: the exit code after a normal end, or 128
// plus the signal, which gives 137 for SIGKILL.
int ExitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

}  // namespace

TEST(QuickUnloadLines, ColumnsPriceAndCodeReadBack)
{
    // A description of 30 characters is followed by one blank.
    const QString full = Line("ART-13-CHARS1", "DESCRIZIONE DI TRENTA CARATTER", 1234.5);
    // The description fills 30 characters, one blank follows, the price is right-aligned in the
    // next 11 and ends at 42, and the code starts after five more blanks.
    EXPECT_EQ(full, "DESCRIZIONE DI TRENTA CARATTER     1234,50     ART-13-CHARS1");
    EXPECT_EQ(full.indexOf(QLatin1Char(',')), 39);  // column 40
    // The caption ends where the price column ends, so its last word sits flush with the prices.
    EXPECT_EQ(QuickUnloadCaption().size(), 42);
    EXPECT_TRUE(QuickUnloadCaption().endsWith("Prezzo"));

    // An "&" stays one "&", and the line still gives its price and code.
    const QString amp = Line("B&C", "BULLONI & DADI", 2.35);
    EXPECT_EQ(amp, "BULLONI & DADI                        2,35     B&C");
    EXPECT_EQ(QuickUnloadLineItem(amp).code, "B&C");
    EXPECT_EQ(QuickUnloadLineItem(amp).price, Currency::FromCents(235));
    EXPECT_EQ(QuickUnloadLineItem(Line("Z0", "GADGET", 0)).price, Currency());
    EXPECT_EQ(QuickUnloadLineItem(full).price, Currency::FromCents(123450));

    // 1234,50 + 2,35 + 2,35 = 1239,20. The total has a thousands separator, while the price inside
    // a line has none.
    EXPECT_EQ(QuickUnloadTotalText(QuickUnloadTotal({full, amp, amp})), "1.239,20");
    EXPECT_EQ(QuickUnloadTotalText(QuickUnloadTotal({})), "0,00");

    // The price column holds 11 characters: up to 99999999,99.
    EXPECT_FALSE(QuickUnloadPriceRefusal(99999999.99));
    // 100000000,00 would need 12 characters. NaN and a huge negative value must be refused as
    // well, not only prices that are too large.
    EXPECT_TRUE(QuickUnloadPriceRefusal(100000000));
    EXPECT_TRUE(QuickUnloadPriceRefusal(std::nan("")));
    EXPECT_TRUE(QuickUnloadPriceRefusal(-1e300));
}

TEST_F(CounterSummaryTest, RegistrationWritesOneMovementPerLineWithItsTotals)
{
    ArticleRecord a1 = ArticleOf("A1");
    a1.LastSaleDate = "20240320";  // later than today: kept
    Put("ma", "A1", a1);
    // Equal lines are not merged: A1 appears three times, twice at the same price, and must give
    // three movements of quantity 1.
    const QStringList lines = {Line("A1", "VITI INOX", 10), Line("B&C", "BULLONI & DADI", 2.35),
                               Line("A1", "VITI INOX", 10), Line("A1", "VITI INOX", 9.5),
                               Line("Z0", "GADGET", 0)};
    const QuickUnloadResult r = RegisterQuickUnload(lines, QStringLiteral("20240315"));
    ASSERT_TRUE(r.written) << r.refusal.toStdString();
    EXPECT_EQ(r.movements, 5);
    EXPECT_EQ(messages->Count(), 0);
    const auto mm = Movements();
    ASSERT_EQ(mm.size(), 5u);
    const char* codes[] = {"A1", "B&C", "A1", "A1", "Z0"};
    const double values[] = {10, 2.35, 10, 9.5, 0};
    for (std::size_t i = 0; i < mm.size(); ++i) {
        const StockMovementRecord& m = mm[i].second;
        // The keys run from 1 in the order of the lines, and the mm counter ends on the last one
        // used, 5.
        EXPECT_EQ(mm[i].first, EightDigitKey(std::int64_t(i) + 1).toStdString());
        EXPECT_EQ(m.MovementType, "sc");
        EXPECT_EQ(m.MovementDate, "20240315");
        EXPECT_EQ(m.DocumentNumber, "0");
        EXPECT_EQ(m.ArticleCode, codes[i]);
        EXPECT_EQ(m.Quantity, 1);
        EXPECT_DOUBLE_EQ(m.Value, values[i]);
        EXPECT_EQ(m.AccountCode, "");
        EXPECT_EQ(m.Province, "");
    }
    // The line text carries no category, so this value has to come from the article record.
    EXPECT_EQ(mm[1].second.ArticleCategory, "FERR");
    EXPECT_EQ(mm[4].second.ArticleCategory, "VARI");

    const ArticleRecord a = ArticleOf("A1");
    EXPECT_EQ(a.UnloadQuantity, 3);
    // 10 + 10 + 9,50: the value follows the price in each line, not one price for the article.
    EXPECT_DOUBLE_EQ(a.UnloadValue, 29.5);
    EXPECT_EQ(a.StockQuantity, 17);
    EXPECT_EQ(a.AvailableQuantity, 17);
    EXPECT_EQ(a.LastSaleDate, "20240320");  // not moved back
    const ArticleRecord b = ArticleOf("B&C");
    EXPECT_EQ(b.StockQuantity, 4);
    EXPECT_EQ(b.LastSaleDate, "20240315");
    EXPECT_EQ(Counter("mm"), 5);
}

TEST_F(CounterSummaryTest, ALineWhoseArticleIsGoneIsSkippedTheOthersRegister)
{
    // Scanned before its article was deleted by another workstation.
    const QStringList lines = {Line("GONE", "SPARITO", 5), Line("A1", "VITI INOX", 10)};
    const QuickUnloadResult r = RegisterQuickUnload(lines, QStringLiteral("20240315"));
    ASSERT_TRUE(r.written);
    EXPECT_EQ(r.movements, 1);
    // The missing article is reported through the skipped count alone, without a message and
    // without refusing the rest.
    EXPECT_EQ(r.skipped, 1);
    EXPECT_EQ(messages->Count(), 0);
    ASSERT_EQ(Movements().size(), 1u);
    EXPECT_EQ(Movements()[0].second.ArticleCode, "A1");
}

TEST_F(CounterSummaryTest, ADateThatDoesNotExistIsRefusedBeforeAnyWrite)
{
    const QStringList lines = {Line("A1", "VITI INOX", 10)};
    for (const QString& date : testsupport::DatesNeverStored()) {
        SCOPED_TRACE(date.toStdString());
        // The snapshot is taken again for each date, so a write is pinned to the date that caused
        // it.
        const testsupport::ArchiveSnapshot before = testsupport::SnapshotArchives(DataFolder);
        const QuickUnloadResult r = RegisterQuickUnload(lines, testsupport::DateKeyOf(date));
        EXPECT_FALSE(r.written);
        EXPECT_EQ(r.refusal, InvalidDateMessage());
        EXPECT_EQ(testsupport::ChangedArchives(before, testsupport::SnapshotArchives(DataFolder)), "");
    }
    // The same line registers with an existing 29 February, which shows that the date alone caused
    // the refusals above.
    ASSERT_TRUE(RegisterQuickUnload(lines, testsupport::DateKeyOf(testsupport::LeapDay())).written);
    ASSERT_EQ(Movements().size(), 1u);
    EXPECT_EQ(Movements()[0].second.MovementDate, "20240229");
}

TEST_F(CounterSummaryTest, TotalsPastTheirFieldsAreRefusedBeforeAnyWrite)
{
    ArticleRecord b = ArticleOf("B&C");
    // The first line of 0,50 gives 999999999,50, still inside the field; the second gives
    // 1000000000,00. Only adding up the lines of one article before checking catches this.
    b.UnloadValue = 999999999.0;
    Put("ma", "B&C", b);
    const QStringList lines = {Line("A1", "VITI INOX", 10), Line("B&C", "BULLONI & DADI", 0.5),
                               Line("B&C", "BULLONI & DADI", 0.5)};
    const std::int32_t counter = Counter("mm");
    const QuickUnloadResult r = RegisterQuickUnload(lines, QStringLiteral("20240315"));
    EXPECT_FALSE(r.written);
    EXPECT_EQ(r.refusal, QString::fromUtf8("Importo non valido: il valore scaricato dell'articolo B&C è fuori "
                                           "dall'intervallo da -999.999.999,99 a 999.999.999,99."));
    EXPECT_TRUE(Movements().empty());
    // A1 comes first in the list and is valid, yet stays untouched, because the refusal has to
    // come before the first write.
    EXPECT_EQ(ArticleOf("A1").UnloadQuantity, 0);
    EXPECT_EQ(Counter("mm"), counter);
}

// The killed workstation's side: registers the same lines without end.
TEST(QuickUnloadChild, Run)
{
    const char* folder = std::getenv("ZUNDO_QUICK_UNLOAD_FOLDER");
    // In an ordinary run the variable is not set and the test skips itself; without this it would
    // loop forever on the last line of its body.
    if (!folder) GTEST_SKIP() << "started by the kill test only";
    DataFolder = QString::fromUtf8(folder);
    CompanyCode = QStringLiteral("AB");
    SetWorkingYear(QStringLiteral("2024"));
    ScriptedMessages quiet;
    SetArchiveErrorBeep([] {});
    OpenArchive(HandlePr, "pr", 1);
    // The exit codes 2 and 10 tell the parent whether opening or registering failed. _exit ends
    // the process at once, without running destructors or exit handlers.
    if (ArchiveStatus != 0) _exit(2);
    // The mark s comes before the first registration and w after each written one, so the parent
    // can time its kill against real progress.
    testsupport::TellParent('s');
    const QStringList lines = KilledLines();
    for (;;) {
        if (!RegisterQuickUnload(lines, QStringLiteral("20240315")).written) _exit(10);
        testsupport::TellParent('w');
    }
}

TEST_F(CounterSummaryTest, AKilledRegistrationLeavesAllItsLinesOrNone)
{
    const std::vector<int> delays{40, 110, 190, 300};
    for (int delayMs : delays) {
        // The parent gives up its own handles before the child starts and opens pr again only once
        // the child is dead.
        CloseHandles();
        auto child = testsupport::Workstation::Spawn("QuickUnloadChild.Run", {"ZUNDO_QUICK_UNLOAD_FOLDER=" + folder});
        ASSERT_TRUE(child.started());
        EXPECT_TRUE(child.WaitForMark('s'));
        // The last round also waits for one finished registration, so the check for movements
        // after the loop does not depend on the speed of the machine.
        if (delayMs == delays.back()) EXPECT_TRUE(child.WaitForMark('w'));
        // Status 137 proves that the kill ended the child. An exit code of 2 or 10 would mean it
        // gave up earlier and the round tested nothing.
        EXPECT_EQ(ExitCodeOf(child.KillAfter(std::chrono::milliseconds(delayMs))), 128 + SIGKILL)
            << "the workstation stopped by itself";
        OpenArchive(HandlePr, "pr", 1);

        const auto mm = Movements();
        // Movements pile up over the rounds in the same folder, so the count is checked as a
        // multiple of 24 and not against a fixed number.
        EXPECT_EQ(mm.size() % kKilledLines, 0u) << "a registration cut in the middle: " << mm.size();
        const ArticleRecord a1 = ArticleOf("A1");
        const ArticleRecord bc = ArticleOf("B&C");
        EXPECT_EQ(a1.UnloadQuantity, double(mm.size() / 2));
        EXPECT_EQ(bc.UnloadQuantity, double(mm.size() / 2));
        // The articles were read before this call. The rebuild gives a second set of totals to
        // hold against those the registrations kept up step by step.
        ASSERT_TRUE(RebuildArticleTotals().written);
        const ArticleRecord a1Rebuilt = ArticleOf("A1");
        const ArticleRecord bcRebuilt = ArticleOf("B&C");
        for (const auto& [before, after] : {std::pair{a1, a1Rebuilt}, std::pair{bc, bcRebuilt}}) {
            EXPECT_EQ(before.UnloadQuantity, after.UnloadQuantity) << before.Code;
            // The values are compared exactly, without a tolerance, so repeated additions of 2,35
            // must end on the same double both ways.
            EXPECT_EQ(before.UnloadValue, after.UnloadValue) << before.Code;
            EXPECT_EQ(before.StockQuantity, after.StockQuantity) << before.Code;
            EXPECT_EQ(before.AvailableQuantity, after.AvailableQuantity) << before.Code;
        }
    }
    EXPECT_FALSE(Movements().empty());
    // The locks died with the workstation: a registration goes through.
    EXPECT_TRUE(RegisterQuickUnload({Line("Z0", "GADGET", 0)}, QStringLiteral("20240315")).written);
}

TEST_F(CounterSummaryTest, RegvelFromItsMenuKeyWithTheKeyboard)
{
    QWidget* w = OpenFromMenu("p7", "REGVEL");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Registrazione veloce scarico");
    auto* barcode = Field<QLineEdit>(w, "text1");
    auto* list = Field<QListWidget>(w, "List1");
    auto* combo = Field<QComboBox>(w, "combo1");
    auto* total = Field<QLabel>(w, "Label4");
    ASSERT_TRUE(barcode && list && combo && total);
    EXPECT_EQ(combo->count(), 50);
    EXPECT_EQ(combo->currentText(), " 1");
    // Pending events have to run before the focus is checked, since showing the window may still
    // be delivering it.
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), barcode);

    // Acts like a barcode reader: the digits typed into the field, then Enter.
    auto scan = [&](const char* code) {
        QTest::keyClicks(barcode, QLatin1String(code));
        QTest::keyClick(barcode, Qt::Key_Return);
    };
    // Enter on an empty field does nothing; an unknown barcode keeps its text.
    QTest::keyClick(barcode, Qt::Key_Return);
    EXPECT_EQ(list->count(), 0);
    scan("9999");
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(barcode->text(), "9999");
    EXPECT_EQ(messages->Count(), 0);
    // The refused text stays in the field, so without clearing it the next scan would be typed
    // after 9999.
    barcode->clear();

    scan("8001");
    scan("8001");
    scan("8002");
    scan("8003");
    ASSERT_EQ(list->count(), 4);
    EXPECT_EQ(list->item(2)->text(), "BULLONI & DADI                        2,35     B&C");
    EXPECT_EQ(list->currentRow(), 3);
    EXPECT_EQ(barcode->text(), "");
    // 10 + 10 + 2,35 + 0 = 22,35; the gadget without a price still gets its own line.
    EXPECT_EQ(total->text(), "22,35");
    EXPECT_EQ(Field<QLabel>(w, "Label10")->text(), "Z0");
    EXPECT_FALSE(Field<QLabel>(w, "Label10")->isVisible());

    // List 2 chosen with the keyboard: A1 at 9,50.
    combo->setFocus(Qt::TabFocusReason);
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(combo->currentText(), " 2");
    QTest::keyClick(combo, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), barcode) << QApplication::focusWidget()->objectName().toStdString() << " " << QApplication::focusWidget()->metaObject()->className();
    scan("8001");
    EXPECT_TRUE(list->item(4)->text().contains("   9,50     A1"));
    // Only the new line uses list 2: 22,35 + 9,50 = 31,85, and the two earlier A1 lines keep their
    // 10,00.
    EXPECT_EQ(total->text(), "31,85");

    // "&Elimina" without a selected line changes nothing; with one it
    // removes it and the total follows.
    list->clearSelection();
    // Clearing the selection leaves the current item in place in a QListWidget, so both are reset
    // to get a list with nothing chosen.
    list->setCurrentItem(nullptr);
    Field<QPushButton>(w, "Command3")->click();
    EXPECT_EQ(list->count(), 5);
    list->setCurrentRow(3);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::AltModifier);
    // The access key clicks the button after its pressed look has shown.
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->count() != 5; }, 10000));
    EXPECT_EQ(list->count(), 4);
    EXPECT_EQ(total->text(), "31,85");  // the removed line was the gadget at 0,00
    // Row 0 is an A1 line at 10,00, so 31,85 drops to 21,85 and three lines remain.
    list->setCurrentRow(0);
    Field<QPushButton>(w, "Command3")->click();
    EXPECT_EQ(total->text(), "21,85");

    // "&Registra": one movement per line, the list and the total emptied.
    Focus(barcode);
    QTest::keyClick(barcode, Qt::Key_R, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->count() != 4; }, 10000));
    EXPECT_EQ(list->count(), 0);
    // After registration the total is blank, not 0,00.
    EXPECT_EQ(total->text(), "");
    EXPECT_EQ(QApplication::focusWidget(), barcode);
    const auto mm = Movements();
    ASSERT_EQ(mm.size(), 3u);
    EXPECT_EQ(mm[0].second.ArticleCode, "A1");
    EXPECT_DOUBLE_EQ(mm[0].second.Value, 10);
    EXPECT_EQ(mm[1].second.ArticleCode, "B&C");
    // The movements keep the prices of the lines, so the two A1 units carry 10,00 and 9,50.
    EXPECT_DOUBLE_EQ(mm[2].second.Value, 9.5);
    EXPECT_EQ(ArticleOf("A1").UnloadQuantity, 2);

    // "A&zzera" asks first; "NO" keeps the lines.
    scan("8002");
    // The answer is set before the click, because the question is asked and answered while click()
    // runs.
    messages->Answer(7);
    Field<QPushButton>(w, "Command2")->click();
    EXPECT_EQ(messages->Last().text, "Azzerare tutto  ?");
    EXPECT_EQ(messages->Last().style, 292);
    EXPECT_EQ(messages->Last().title, "Zundo");
    EXPECT_EQ(list->count(), 1);
    messages->Answer(6);
    Field<QPushButton>(w, "Command2")->click();
    EXPECT_EQ(list->count(), 0);
    // Emptying the list only drops lines not yet registered; the three movements stay.
    EXPECT_EQ(Movements().size(), 3u);

    // An empty list registers nothing.
    Field<QPushButton>(w, "OK")->click();
    EXPECT_EQ(Movements().size(), 3u);
}

TEST_F(CounterSummaryTest, RegvelRefusesAListPriceItsColumnCannotHold)
{
    ArticleRecord a1 = ArticleOf("A1");
    // As text this is 123456789,00, 12 characters for a column of 11. The record is stored before
    // the window opens, and the scan uses list 1, which is preselected.
    a1.ListPrices[1] = 123456789;
    Put("ma", "A1", a1);
    QWidget* w = OpenFromMenu("p7", "REGVEL");
    ASSERT_NE(w, nullptr);
    auto* barcode = Field<QLineEdit>(w, "text1");
    QTest::keyClicks(barcode, "8001");
    QTest::keyClick(barcode, Qt::Key_Return);
    // The refused unit must not reach the list, where its line could no longer be read back by
    // columns.
    EXPECT_EQ(Field<QListWidget>(w, "List1")->count(), 0);
    EXPECT_TRUE(messages->Last().text.startsWith("Importo non valido: il prezzo dell'articolo"))
        << messages->Last().text.toStdString();
}
