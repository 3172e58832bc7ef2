// The VAT code table: its slots, the check on repeated codes, the entry
// window rtiva (load, save, refusals, a save that fails, a save killed
// half-way) and the view vistiva.
#include "vat_table_fixture.h"

#include "shell/MainWindow.h"
#include "vat/VatCodeTableWindows.h"

#include "archive/ArticleRecord.h"
#include "archive/CompanyUse.h"
#include "archive/RestoreJournal.h"
#include "common/LockWaitWindow.h"

#include "full_disk.h"
#include "lock_wait_driving.h"
#include "message_probe.h"

#include <QValidator>
#include <map>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

void RegisterVatTableWindows();

namespace {

using VatCodeTable = VatTableTest;

VatTable TableOfCodes(std::initializer_list<const char*> codes)
{
    VatTable rows;
    int i = 0;
    for (const char* c : codes) rows[i++].code = QString::fromUtf8(c);
    return rows;
}

TEST(VatCodeTableSlots, KeysAreZeroThenTwoDigits)
{
    const struct {
        int slot;
        const char* key;
    } cases[] = {{0, "0"}, {1, "01"}, {9, "09"}, {10, "10"}, {24, "24"}};
    for (const auto& c : cases) EXPECT_EQ(VatSlotKey(c.slot), c.key) << c.slot;
}

TEST(VatCodeTableSlots, RepeatedCodesIgnoreLetterCaseOnly)
{
    const struct {
        VatTable rows;
        int row;    // -1: no repeat
        int count;
    } cases[] = {
        {TableOfCodes({"22", "esE", "10", "ESE"}), 1, 2},   // the upper row, named as typed there
        {TableOfCodes({"4", "10", "10", "x", "10"}), 1, 3}, // refused once, with the count of all three
        {TableOfCodes({"1", "01"}), -1, 0},
        {TableOfCodes({"1", "1 "}), -1, 0},
        {TableOfCodes({"", "", "", "22"}), -1, 0},           // empty codes never repeat
        {VatTable{}, -1, 0},
        {TableOfCodes({"a", "b", "B", "A"}), 0, 2},          // the first row from the top decides
    };
    for (const auto& c : cases) {
        const auto repeat = FindRepeatedVatCode(c.rows);
        if (c.row < 0) {
            EXPECT_FALSE(repeat.has_value()) << repeat->row;
            continue;
        }
        ASSERT_TRUE(repeat.has_value()) << c.row;
        EXPECT_EQ(repeat->row, c.row);
        EXPECT_EQ(repeat->count, c.count);
    }
    EXPECT_EQ(RepeatedVatCodeMessage("esE", 2), "Il codice esE è stato inserito  2 volte");
}

TEST_F(VatCodeTable, LoadShowsRowsWithACodeAndTicksOnlyAMarkOf100)
{
    PutSlot(6, Vat("M50", 10, 50, "Mark 50"));
    PutSlot(7, Vat("", 22, 100, "Senza codice"));  // no code: shown empty
    rtiva window;
    EXPECT_EQ(window.windowTitle(), "Registrazione tabella Iva");
    EXPECT_EQ(window.codeField(0)->text(), "22");
    EXPECT_EQ(window.rateField(0)->text(), "22,0");
    EXPECT_EQ(window.descriptionField(0)->text(), "Iva 22%");
    EXPECT_EQ(window.rateField(5)->text(), "5,5");
    EXPECT_TRUE(window.markBox(4)->isChecked());
    EXPECT_FALSE(window.markBox(0)->isChecked());
    EXPECT_EQ(window.codeField(6)->text(), "M50");
    EXPECT_FALSE(window.markBox(6)->isChecked());
    EXPECT_EQ(window.codeField(7)->text(), "");
    EXPECT_EQ(window.rateField(7)->text(), "0,0");
    EXPECT_FALSE(window.markBox(7)->isChecked());
    EXPECT_EQ(window.descriptionField(7)->text(), "");
    EXPECT_EQ(window.descriptionField(0)->maxLength(), 15);
    EXPECT_EQ(messages->Count(), 0);
}

TEST_F(VatCodeTable, MissingSlotIsReportedAtItsPositionAndShownEmpty)
{
    ASSERT_EQ(VmxDelete(HandleCiva, "05"), VmxStat::Ok);
    {
        rtiva window;
        ASSERT_EQ(messages->Count(), 1);
        EXPECT_EQ(messages->Last().title, "Errore durante operazione sugli archivi");
        EXPECT_TRUE(messages->Last().text.contains("lettura dati"));
        EXPECT_TRUE(messages->Last().text.contains("169")) << messages->Last().text.toStdString();
        EXPECT_EQ(window.codeField(5)->text(), "");  // not the slot read before it
        EXPECT_EQ(window.codeField(6)->text(), "");
        EXPECT_EQ(window.codeField(4)->text(), "I22");
    }
    messages->Clear();
    vistiva view;
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_TRUE(messages->Last().text.contains("119")) << messages->Last().text.toStdString();
    EXPECT_EQ(view.codeLabel(5)->text(), "");
    EXPECT_EQ(view.codeLabel(4)->text(), "I22");
}

TEST_F(VatCodeTable, SaveRewritesAllSlotsAndCloses)
{
    PutSlot(6, Vat("M50", 10, 50, "Mark 50"));
    auto* window = new rtiva;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    QPointer<rtiva> alive(window);

    // A new code typed in a free row, a row emptied but left ticked.
    window->codeField(10)->setText("n4");
    window->rateField(10)->setText("4,5");
    window->descriptionField(10)->setText("Nuovo");
    window->codeField(2)->clear();
    window->markBox(2)->setChecked(true);
    QTest::mouseClick(window->findChild<QPushButton*>("command1"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(messages->Count(), 0);

    const auto stored = StoredTable();
    ASSERT_EQ(stored.size(), 25u);
    EXPECT_EQ(stored[0].first, "0");
    EXPECT_EQ(stored[10].first, "10");
    EXPECT_EQ(stored[24].first, "24");
    EXPECT_EQ(stored[0].second, Vat("22", 22, 0, "Iva 22%"));
    EXPECT_EQ(stored[4].second, Vat("I22", 22, 100, "Indetraibile"));
    EXPECT_EQ(stored[5].second, Vat("5", 5.5, 0, "Iva 5,5%"));
    EXPECT_EQ(stored[6].second, Vat("M50", 10, 0, "Mark 50"));     // a mark of 50 goes back as 0
    EXPECT_EQ(stored[2].second, Vat("", 4, 100, "Iva 4%"));       // empty code, other fields as they stood
    EXPECT_EQ(stored[10].second, Vat("n4", 4.5, 0, "Nuovo"));
    EXPECT_EQ(stored[11].second, Vat("", 0, 0, ""));

    // The row saved with an empty code loads empty and is saved back cleared.
    rtiva again;
    EXPECT_EQ(again.codeField(2)->text(), "");
    EXPECT_FALSE(again.markBox(2)->isChecked());
    again.registra();
    EXPECT_EQ(StoredTable()[2].second, Vat("", 0, 0, ""));
}

// A rate changed while a register row names the code: refused naming the
// use, nothing stored, and the operator is back on that code's rate.
TEST_F(VatCodeTable, ARateRefusedForACodeInUsePutsTheOperatorBackOnThatRate)
{
    SalesVatRecord row;
    row.Month = "03";
    row.InvoiceNumber = "00012";
    row.Taxable = 100;
    row.VatCode = "5";
    row.VatAmount = 5.5;
    row.RegistrationId = "00000001";
    ASSERT_EQ(WriteRecord("iv", "00000001", row), VmxStat::Ok);

    auto* window = new rtiva;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const QSize shown = window->size();
    QPointer<rtiva> alive(window);
    window->rateField(5)->setText("6,0");
    window->codeField(0)->setFocus();
    QTest::mouseClick(window->findChild<QPushButton*>("command1"), Qt::LeftButton);
    QCoreApplication::processEvents();

    ASSERT_FALSE(alive.isNull());
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_TRUE(messages->Texts().join("").contains(QStringLiteral("Il codice IVA «5» è usato dalla fattura n. 12")))
        << messages->Texts().join(" | ").toStdString();
    EXPECT_EQ(window->focusWidget(), window->rateField(5));
    EXPECT_EQ(window->rateField(5)->text(), "6,0");
    EXPECT_EQ(StoredTable()[5].second, Vat("5", 5.5, 0, "Iva 5,5%"));
    // The walk's line gone, the window is as it was: no blank band.
    EXPECT_EQ(window->size(), shown);
    window->close();
}

// A slot changed on another workstation after the window loaded the table
// keeps that change where the window left its row alone; what the window
// changed is stored over it, field by field.
TEST_F(VatCodeTable, SaveKeepsWhatAnotherWorkstationChangedInTheRowsLeftAlone)
{
    rtiva window;
    PutSlot(1, Vat("10", 10, 0, "Iva 10% ridotta"));
    PutSlot(3, Vat("E10", 0, 100, "Esente art.10"));
    PutSlot(7, Vat("N7", 7, 0, "Altrove"));
    window.rateField(1)->setText("9");
    window.descriptionField(0)->setText("Ordinaria");
    window.registra();
    EXPECT_EQ(messages->Count(), 0);
    const auto stored = StoredTable();
    EXPECT_EQ(stored[0].second, Vat("22", 22, 0, "Ordinaria"));
    EXPECT_EQ(stored[1].second, Vat("10", 9, 0, "Iva 10% ridotta"));
    EXPECT_EQ(stored[3].second, Vat("E10", 0, 100, "Esente art.10"));
    EXPECT_EQ(stored[7].second, Vat("N7", 7, 0, "Altrove"));
    EXPECT_EQ(stored[4].second, Vat("I22", 22, 100, "Indetraibile"));
}

// The same new code typed in row 16 here and in row 17 on another
// workstation: the rows are known by their code, so the save here asks
// before writing, naming the other's row; "NO" leaves the other's table and
// shows it, "SI" stores this window's row over the other's. Either way the
// code is stored once.
TEST_F(VatCodeTable, OneNewCodeInTwoRowsOnTwoWorkstationsIsAskedAndStoredOnce)
{
    for (const bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite ? "overwrite" : "keep");
        PutSlot(15, VatCodeRecord{});
        PutSlot(16, VatCodeRecord{});
        messages->Clear();
        rtiva window;

        VmxClose(HandleCiva);
        HandleCiva = 0;
        auto other = testsupport::Workstation::Fork([] {
            if (VmxOpen(Name("civa"), 0, 3, HandleCiva, ArchivePassword) != VmxStat::Ok) return 2;
            const VatLoadedTable loaded = ReadVatCodeTable(1);
            VatTable rows;
            for (int s = 0; s < kVatSlotCount; ++s) rows[s] = VatTableRowOf(loaded[s]);
            rows[16] = {QStringLiteral("W1"), 7, false, QStringLiteral("Altrove")};
            return WriteVatCodeTable(loaded, rows, AskOverwriteChangedElsewhere).written() ? 0 : 4;
        });
        ASSERT_EQ(testsupport::ExitCode(other.Wait()), 0);
        ASSERT_EQ(VmxOpen(Name("civa"), 0, 3, HandleCiva, ArchivePassword), VmxStat::Ok);
        const auto theirs = StoredTable();
        ASSERT_EQ(theirs[16].second, Vat("W1", 7, 0, "Altrove"));

        window.codeField(15)->setText("W1");
        window.rateField(15)->setText("8");
        window.descriptionField(15)->setText("Qui");
        messages->Answer(overwrite ? MsgYes : MsgNo);
        window.registra();
        ASSERT_EQ(messages->Count(), 1);
        EXPECT_TRUE(messages->Last().text.contains("la tabella dei codici IVA")) << messages->Last().text.toStdString();
        EXPECT_TRUE(messages->Last().text.contains("Codice IVA: «W1» aliquota 7,00, «Altrove»"))
            << messages->Last().text.toStdString();
        EXPECT_EQ(messages->Last().style, MsgWarningDefaultNo);
        const auto stored = StoredTable();
        if (overwrite) {
            EXPECT_EQ(stored[15].second, VatCodeRecord{});
            EXPECT_EQ(stored[16].second, Vat("W1", 8, 0, "Qui"));
        } else {
            EXPECT_EQ(stored, theirs);
            EXPECT_EQ(window.codeField(15)->text(), "");
            EXPECT_EQ(window.codeField(16)->text(), "W1");
            EXPECT_EQ(window.descriptionField(16)->text(), "Altrove");
        }
        int w1 = 0;
        for (const auto& [key, record] : stored) w1 += record.Code == "W1";
        EXPECT_EQ(w1, 1);
    }
}

// Two workstations each add a new code in the first empty row, and each
// changes a different row: both codes are kept (the one saved second moves
// to the next empty row) and both changes, with no question (merged by row
// number, one addition was lost whichever the answer). A code deleted on
// both is gone; one deleted there and changed here is asked about.
TEST_F(VatCodeTable, TwoNewCodesOnTwoWorkstationsAreBothKept)
{
    struct Case {
        const char* what;
        std::function<void(VatTable&)> theirs;
        std::function<void(rtiva&)> mine;
        int answer;  // -1: no question
        const char* named;
        std::vector<std::pair<int, VatCodeRecord>> stored;  // slots checked
    };
    const Case cases[] = {
        {"a new code on each",
         [](VatTable& rows) {
             rows[15] = {QStringLiteral("W1"), 7, false, QStringLiteral("Altrove")};
             rows[1].description = QStringLiteral("Ridotta altrove");
         },
         [](rtiva& w) {
             w.codeField(15)->setText("W2");
             w.rateField(15)->setText("8");
             w.descriptionField(15)->setText("Qui");
             w.descriptionField(0)->setText("Ordinaria qui");
         },
         -1, nullptr,
         {{15, Vat("W1", 7, 0, "Altrove")}, {16, Vat("W2", 8, 0, "Qui")}, {0, Vat("22", 22, 0, "Ordinaria qui")},
          {1, Vat("10", 10, 0, "Ridotta altrove")}}},
        {"a code deleted on both", [](VatTable& rows) { rows[4] = {}; }, [](rtiva& w) { w.codeField(4)->clear(); w.rateField(4)->clear(); w.descriptionField(4)->clear(); w.markBox(4)->setChecked(false); },
         -1, nullptr, {{4, VatCodeRecord{}}}},
        {"a code deleted there, changed here", [](VatTable& rows) { rows[4] = {}; },
         [](rtiva& w) { w.descriptionField(4)->setText("Indetraibile qui"); }, MsgNo, "Codice IVA: cancellato, era «I22»",
         {{4, VatCodeRecord{}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int slot : {15, 16}) PutSlot(slot, VatCodeRecord{});
        PutSlot(1, Vat("10", 10, 0, "Iva 10%"));
        PutSlot(4, Vat("I22", 22, 100, "Indetraibile"));
        messages->Clear();
        rtiva window;

        VmxClose(HandleCiva);
        HandleCiva = 0;
        auto other = testsupport::Workstation::Fork([&] {
            if (VmxOpen(Name("civa"), 0, 3, HandleCiva, ArchivePassword) != VmxStat::Ok) return 2;
            const VatLoadedTable loaded = ReadVatCodeTable(1);
            VatTable rows;
            for (int s = 0; s < kVatSlotCount; ++s) rows[s] = VatTableRowOf(loaded[s]);
            c.theirs(rows);
            return WriteVatCodeTable(loaded, rows, AskOverwriteChangedElsewhere).written() ? 0 : 4;
        });
        ASSERT_EQ(testsupport::ExitCode(other.Wait()), 0);
        ASSERT_EQ(VmxOpen(Name("civa"), 0, 3, HandleCiva, ArchivePassword), VmxStat::Ok);
        const auto theirs = StoredTable();

        c.mine(window);
        if (c.answer >= 0) messages->Answer(c.answer);
        window.registra();
        const auto stored = StoredTable();
        if (c.answer < 0) {
            EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
        } else {
            ASSERT_EQ(messages->Count(), 1);
            EXPECT_TRUE(messages->Last().text.contains(QString::fromUtf8(c.named))) << messages->Last().text.toStdString();
            EXPECT_EQ(stored, theirs);
        }
        for (const auto& [slot, record] : c.stored) EXPECT_EQ(stored[size_t(slot)].second, record) << slot;
    }
}

// The table as it would be stored is checked after the merge: a code that
// repeats there (stored twice meanwhile in rows this window left alone) is
// refused naming the code and both rows, and nothing is written.
TEST_F(VatCodeTable, ACodeRepeatedInTheMergedTableIsRefused)
{
    rtiva window;
    PutSlot(15, Vat("W1", 7, 0, "Uno"));
    PutSlot(16, Vat("w1", 8, 0, "Due"));
    const auto before = StoredTable();
    window.descriptionField(0)->setText("Ordinaria");
    window.registra();
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->Last().text, "Il codice W1 risulterebbe nella riga 16 e nella riga 17 della tabella: un codice "
                                     "non può ripetersi, la tabella non è stata registrata.");
    EXPECT_EQ(StoredTable(), before);
    EXPECT_EQ(window.descriptionField(0)->text(), "Ordinaria");
}

// The rows of the window set as the operator types them.
void TypeRow(rtiva& w, int s, const VatTableRow& row)
{
    w.codeField(s)->setText(row.code);
    w.rateField(s)->setRate(row.rate);
    w.markBox(s)->setChecked(row.nonDeductible);
    w.descriptionField(s)->setText(row.description);
}

// Every arrangement of the rows the window allows is saved as the window
// shows it: a code moved is a move (never a removal and an addition, never
// a change elsewhere), with no question and no refusal. Beside another
// workstation that meanwhile added a code and changed the description of
// "22", the save keeps both of its changes, wherever "22" now stands.
TEST_F(VatCodeTable, EveryArrangementIsSavedAsTheWindowShowsIt)
{
    using Rows = std::vector<VatTableRow>;  // rows 0 to n-1 of the window, the rest as loaded
    const VatTableRow r22{"22", 22, false, "Iva 22%"}, r10{"10", 10, false, "Iva 10%"}, r04{"04", 4, false, "Iva 4%"},
        e10{"E10", 0, false, "Esente art.10"}, i22{"I22", 22, true, "Indetraibile"}, r5{"5", 5.5, false, "Iva 5,5%"};
    const struct {
        const char* what;
        std::map<int, VatTableRow> rows;  // the rows the operator changed
    } cases[] = {
        {"a code moved up", {{0, r5}, {1, r22}, {2, r10}, {3, r04}, {4, e10}, {5, i22}}},
        {"a code moved down", {{0, r10}, {1, r04}, {2, e10}, {3, r22}}},
        {"a code moved to the last row", {{1, {}}, {24, r10}}},
        {"two codes swapped", {{2, i22}, {4, r04}}},
        {"a code moved and its rate changed", {{3, {}}, {10, {"E10", 5, false, "Ora al 5"}}}},
        {"a row emptied and a code added in its place", {{2, {"N8", 8, false, "Nuovo"}}}},
        {"a row emptied and another code moved into it", {{3, r04}, {2, {}}}},
        {"the first row moved to the end and back in", {{0, {}}, {6, r22}}},
    };
    for (const bool beside : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (beside ? ", beside another workstation" : ""));
            SetUpTable();
            messages->Clear();
            auto* window = new rtiva;
            window->setAttribute(Qt::WA_DeleteOnClose);
            window->show();
            QPointer<rtiva> alive(window);
            VatTable expected = window->rows();
            for (const auto& [s, row] : c.rows) {
                TypeRow(*window, s, row);
                expected[size_t(s)] = window->rows()[size_t(s)];
            }
            if (beside) {
                OtherWorkstationSaves([](VatTable& rows) {
                    rows[15] = {QStringLiteral("W1"), 7, false, QStringLiteral("Altrove")};
                    rows[0].description = QStringLiteral("Ordinaria");
                });
                expected[15] = {QStringLiteral("W1"), 7, false, QStringLiteral("Altrove")};
                for (VatTableRow& row : expected)
                    if (row.code == "22") row.description = QStringLiteral("Ordinaria");
            }
            QTest::mouseClick(window->findChild<QPushButton*>("command1"), Qt::LeftButton);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
            EXPECT_TRUE(alive.isNull());
            delete alive.data();
            const auto stored = StoredTable();
            ASSERT_EQ(stored.size(), 25u);
            for (int s = 0; s < kVatSlotCount; ++s) {
                EXPECT_EQ(VatTableRowOf(stored[size_t(s)].second).code, expected[size_t(s)].code) << "row " << s;
                EXPECT_EQ(VatTableRowOf(stored[size_t(s)].second), expected[size_t(s)]) << "row " << s;
            }
        }
    }
}

// A code moved here into the row where another workstation meanwhile
// added a code goes to the next empty row, both kept; a code the other
// moved stands where the other put it, with the change made here.
TEST_F(VatCodeTable, AMoveHereMeetsAMoveOrAnAdditionThere)
{
    rtiva window;
    TypeRow(window, 1, {});
    TypeRow(window, 10, {"10", 10, false, "Iva 10%"});
    window.rateField(3)->setRate(0);
    window.descriptionField(3)->setText("Esente qui");
    OtherWorkstationSaves([](VatTable& rows) {
        rows[10] = {QStringLiteral("W1"), 7, false, QStringLiteral("Altrove")};
        rows[20] = rows[3];
        rows[3] = {};
    });
    window.registra();
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    const auto stored = StoredTable();
    EXPECT_EQ(stored[1].second.Code, "");
    EXPECT_EQ(stored[10].second, Vat("W1", 7, 0, "Altrove"));
    EXPECT_EQ(stored[11].second, Vat("10", 10, 0, "Iva 10%"));
    EXPECT_EQ(stored[3].second.Code, "");
    EXPECT_EQ(stored[20].second, Vat("E10", 0, 0, "Esente qui"));
}

// A slot the window could not load is stored as the window has it; a save
// with no slot loaded stores every row as given, over a table holding other
// codes.
TEST_F(VatCodeTable, ASlotNotLoadedIsStoredAsTheWindowHasIt)
{
    VatTable rows;
    rows[0] = {QStringLiteral("A"), 1, false, QStringLiteral("Prima")};
    rows[3] = {QStringLiteral("10"), 10, false, QStringLiteral("Spostato")};
    ASSERT_TRUE(WriteVatCodeTable({}, rows, AskOverwriteChangedElsewhere).written());
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    auto stored = StoredTable();
    for (int s = 0; s < kVatSlotCount; ++s) EXPECT_EQ(VatTableRowOf(stored[size_t(s)].second), rows[size_t(s)]) << s;

    SetUpTable();
    ASSERT_EQ(VmxDelete(HandleCiva, "06"), VmxStat::Ok);
    messages->Clear();
    rtiva window;
    messages->Clear();  // the slot that could not be read, told at the load
    TypeRow(window, 6, {"N6", 6, false, "Sesta"});
    TypeRow(window, 1, {});
    TypeRow(window, 7, {"10", 10, false, "Iva 10%"});
    window.registra();
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    stored = StoredTable();
    ASSERT_EQ(stored.size(), 25u);
    EXPECT_EQ(stored[6].second, Vat("N6", 6, 0, "Sesta"));
    EXPECT_EQ(stored[7].second, Vat("10", 10, 0, "Iva 10%"));
    EXPECT_EQ(stored[1].second.Code, "");
}

// Another workstation that holds company "CD", year 2024, alone for its
// index rebuild until the test lets go (a file); then it puts a compacted
// copy in place of the company's articles archive, as the rebuild does,
// and ends with 0 when it could.
testsupport::Workstation RebuildElsewhere(const QString& release)
{
    const std::string target = EngineName(ArchiveFileNameFor("ma", "2024", "CD"));
    const std::string copy = EngineName(DataFolder + "2024CDma.compact");
    auto other = testsupport::Workstation::Fork([=] {
        CompanyUseAlone alone({{QStringLiteral("CD"), QStringLiteral("2024")}}, AloneStep::IndexRebuild);
        if (!alone.granted()) return 3;
        testsupport::TellParent('h');
        if (!testsupport::WaitForFile(release.toStdString(), std::chrono::seconds(60))) return 4;
        if (CreateArchiveFile(*FindArchiveSpec(QStringLiteral("ma")), QString::fromStdString(copy)) != VmxStat::Ok)
            return 5;
        return VmxPutArchiveInPlace(copy, target, 0) == VmxStat::Ok ? 0 : 6;
    });
    EXPECT_TRUE(other.WaitForMark('h')) << "the other workstation did not take the company";
    return other;
}

// The VAT table's save that removes a code walks every company and year:
// one held alone by another workstation's index rebuild is not entered.
// The save waits with the wait window naming the company and the rebuild,
// the rebuild puts its copy in place and ends, and then the save is made;
// given up with "Annulla", nothing is written and nothing said.
TEST_F(VatCodeTable, ASaveWaitsForACompanyHeldAloneByAnotherWorkstationsRebuild)
{
    ASSERT_EQ(CreateArchiveFile(*FindArchiveSpec(QStringLiteral("ma")), ArchiveFileNameFor("ma", "2024", "CD")),
              VmxStat::Ok);
    for (const bool giveUp : {true, false}) {
        SCOPED_TRACE(giveUp ? "given up" : "waited");
        messages->Clear();
        const QString release = DataFolder + QStringLiteral("release-rebuild");
        QFile::remove(release);
        auto other = RebuildElsewhere(release);
        auto* window = new rtiva;
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        QPointer<rtiva> alive(window);
        TypeRow(*window, 5, {});
        const testsupport::LockWaitSeen seen =
            testsupport::ClickWhileLockHeld(window->findChild<QPushButton*>("command1"), [&](LockWaitWindow* w) {
                if (giveUp) QTest::mouseClick(w->cancelButton(), Qt::LeftButton);
                else QFile(release).open(QIODevice::WriteOnly);
            });
        EXPECT_GE(seen.shownAfterMs, 0);
        EXPECT_TRUE(seen.text.contains("CD")) << seen.text.toStdString();
        EXPECT_TRUE(seen.text.endsWith(", anno 2024, è in uso esclusivo su un'altra postazione (ricostruzione "
                                       "indici): attendere o annullare."))
            << seen.text.toStdString();
        EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (giveUp) {
            EXPECT_FALSE(alive.isNull());
            EXPECT_EQ(StoredTable()[5].second.Code, "5");
            QFile(release).open(QIODevice::WriteOnly);
        } else {
            EXPECT_TRUE(alive.isNull());
            EXPECT_EQ(StoredTable()[5].second.Code, "");
        }
        EXPECT_EQ(testsupport::ExitCode(other.Wait()), 0) << "the rebuild could not put its copy in place";
        delete alive.data();
        SetUpTable();
    }
}

// The words the save's window shows during its walk of every company and year.
TEST(VatTableWalkWords, SayHowFarTheWalkHasGone)
{
    EXPECT_EQ(VatTableWalkWords(120, 800),
              "Ricerca dei codici IVA in uso in tutte le aziende e gli anni: archivio 120 di 800…");
    EXPECT_EQ(VatTableWalkWords(0, 0), "Ricerca dei codici IVA in uso in tutte le aziende e gli anni…");
    EXPECT_EQ(VatTableWalkWords(9, 5),
              "Ricerca dei codici IVA in uso in tutte le aziende e gli anni: archivio 5 di 5…");
}

// A company and year a restore on another workstation holds alone is named
// with the restore by whoever waits for it.
TEST_F(VatCodeTable, ACompanyHeldByARestoreElsewhereIsNamedWithTheRestore)
{
    const QString release = DataFolder + QStringLiteral("release-restore");
    QFile::remove(release);
    auto other = testsupport::Workstation::Fork([=] {
        const CompanyUseAlone alone = TakeRestoreScope(RestoreScope{{{QStringLiteral("CD"), QStringLiteral("2024")}}});
        if (!alone.granted()) return 3;
        testsupport::TellParent('h');
        return testsupport::WaitForFile(release.toStdString(), std::chrono::seconds(60)) ? 0 : 4;
    });
    ASSERT_TRUE(other.WaitForMark('h')) << "the other workstation did not take the company";
    const QString text = CompanyHeldAloneText({QStringLiteral("CD"), QStringLiteral("2024")});
    QFile(release).open(QIODevice::WriteOnly);
    EXPECT_EQ(testsupport::ExitCode(other.Wait()), 0);
    EXPECT_TRUE(text.endsWith(", anno 2024, è in uso esclusivo su un'altra postazione (ripristino)")) << text.toStdString();
}

// A save that only adds a code, after another workstation added another:
// neither code is walked for or locked, so a company held alone elsewhere
// does not hold it up; both codes are kept.
TEST_F(VatCodeTable, ASaveThatOnlyAddsACodeWalksNothing)
{
    ASSERT_EQ(CreateArchiveFile(*FindArchiveSpec(QStringLiteral("ma")), ArchiveFileNameFor("ma", "2024", "CD")),
              VmxStat::Ok);
    rtiva window;
    OtherWorkstationSaves([](VatTable& rows) { rows[15] = {QStringLiteral("W1"), 7, false, QStringLiteral("Altrove")}; });
    // The other's code already named: a save taking it for a removal would
    // be refused.
    ArticleRecord article;
    article.Code = "A001";
    article.VatCode = "W1";
    AddRow("ma", "A001", article);
    const QString release = DataFolder + QStringLiteral("release-rebuild");
    auto other = RebuildElsewhere(release);
    TypeRow(window, 10, {"W2", 8, false, "Qui"});
    window.show();
    // A walk would meet the company held alone and wait: given up at once.
    const testsupport::LockWaitSeen seen = testsupport::ClickWhileLockHeld(
        window.findChild<QPushButton*>("command1"),
        [](LockWaitWindow* w) { QTest::mouseClick(w->cancelButton(), Qt::LeftButton); });
    EXPECT_LT(seen.shownAfterMs, 0) << seen.text.toStdString();
    QFile(release).open(QIODevice::WriteOnly);
    EXPECT_EQ(testsupport::ExitCode(other.Wait()), 0);
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    const auto stored = StoredTable();
    EXPECT_EQ(stored[15].second, Vat("W1", 7, 0, "Altrove"));
    EXPECT_EQ(stored[10].second, Vat("W2", 8, 0, "Qui"));
    EXPECT_EQ(stored[5].second, Vat("5", 5.5, 0, "Iva 5,5%"));
}

TEST_F(VatCodeTable, AllRowsEmptyIsSaved)
{
    rtiva window;
    for (int s = 0; s < kVatSlotCount; ++s) window.codeField(s)->clear();
    window.registra();
    EXPECT_EQ(messages->Count(), 0);
    const auto stored = StoredTable();
    ASSERT_EQ(stored.size(), 25u);
    for (const auto& [key, record] : stored) EXPECT_EQ(record.Code, "") << key;
}

TEST_F(VatCodeTable, RepeatedCodeIsRefusedAndNothingIsWritten)
{
    const auto before = StoredTable();
    auto* window = new rtiva;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    QPointer<rtiva> alive(window);
    window->codeField(8)->setText("i22");
    window->descriptionField(8)->setText("typed");
    window->registra();
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->Last().text, "Il codice I22 è stato inserito  2 volte");
    EXPECT_EQ(messages->Last().style, 48);
    EXPECT_EQ(messages->Last().title, "Errore");
    EXPECT_FALSE(alive.isNull());
    EXPECT_EQ(window->codeField(8)->text(), "i22");
    EXPECT_EQ(window->descriptionField(8)->text(), "typed");
    EXPECT_EQ(StoredTable(), before);

    // "&Annulla" after changes writes nothing either.
    QTest::mouseClick(window->findChild<QPushButton*>("Command2"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(StoredTable(), before);
}

TEST_F(VatCodeTable, RateFieldTakesZeroToNinetyNineWithOneDecimal)
{
    VatRateField field;
    auto state = [&field](const char* text) {
        QString t = QString::fromLatin1(text);
        int pos = 0;
        return field.validator()->validate(t, pos);
    };
    for (const char* good : {"", "0", "9", "22", "22,5", "98,9", "99", "99,0", ",5"})
        EXPECT_EQ(state(good), QValidator::Acceptable) << good;
    for (const char* bad : {"100", "99,5", "22,55", "-1", "2.5", "a"})
        EXPECT_NE(state(bad), QValidator::Acceptable) << bad;
    const struct {
        const char* text;
        double rate;
        const char* shown;  // after leaving the field
    } values[] = {{"", 0, "0,0"}, {"4,5", 4.5, "4,5"}, {"22", 22, "22,0"}, {",5", 0.5, "0,5"}};
    for (const auto& v : values) {
        field.setText(QString::fromLatin1(v.text));
        EXPECT_EQ(field.rate(), v.rate) << v.text;
        field.setRate(field.rate());
        EXPECT_EQ(field.text(), v.shown) << v.text;
    }
}

TEST_F(VatCodeTable, FailedSaveIsReportedAndLeavesTheTableAndTheWindow)
{
    auto* window = new rtiva;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    QPointer<rtiva> alive(window);
    window->codeField(12)->setText("N");
    // The shared handle is gone: nothing can be written.
    const VmxHandle saved = HandleCiva;
    VmxClose(HandleCiva);
    HandleCiva = 0;
    window->registra();
    EXPECT_EQ(archiveBeeps, 1);
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->Last().title, "Errore durante operazione sugli archivi");
    EXPECT_TRUE(messages->Last().text.contains("registrazione dati")) << messages->Last().text.toStdString();
    EXPECT_TRUE(messages->Last().text.contains("139")) << messages->Last().text.toStdString();
    EXPECT_FALSE(alive.isNull());
    EXPECT_EQ(window->codeField(12)->text(), "N");
    (void)saved;
    ASSERT_EQ(VmxOpen(Name("civa"), 0, 3, HandleCiva, ArchivePassword), VmxStat::Ok);
    EXPECT_EQ(StoredTable()[12].second.Code, "");
}

// A save that fails is told once its locks and group are let go: while the
// message stands, another workstation can lock the whole table and write.
TEST_F(VatCodeTable, AFailedSaveIsToldWithTheTableFreeForTheOtherWorkstations)
{
    const std::string civa = Name("civa");
    const testsupport::FullDiskRun run = testsupport::RunWithDiskFullAt(64, [&] {
        // The child has no archive of its parent open.
        if (VmxOpen(civa, 0, 3, HandleCiva, ArchivePassword) != VmxStat::Ok) return QStringLiteral("no table");
        QString seen = QStringLiteral("nothing told");
        bool probed = false;
        testsupport::MessageProbe probe([&](const QString&, int) {
            if (std::exchange(probed, true)) return;
            // Another workstation asks for the lock on every code.
            const pid_t other = fork();
            if (other == 0) {
                VmxHandle h = 0;
                if (VmxOpen(civa, 0, 3, h, ArchivePassword) != VmxStat::Ok) _exit(90);
                _exit(VmxLockArchive(h));
            }
            const int status = testsupport::WaitForChild(other, std::chrono::seconds(10));
            seen = QStringLiteral("lock %1").arg(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        });
        const VatLoadedTable loaded = ReadVatCodeTable(1);
        VatTable rows;
        for (int s = 0; s < kVatSlotCount; ++s) rows[s] = VatTableRowOf(loaded[s]);
        rows[12].code = QStringLiteral("N");
        rows[12].rate = 8;
        const VatTableWrite w = WriteVatCodeTable(loaded, rows, [](const ChangedElsewhere&) { return false; });
        return QStringLiteral("%1, %2").arg(int(w.outcome)).arg(seen);
    });
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.answer, QStringLiteral("%1, lock 0").arg(int(VatTableWrite::Outcome::Failed)));
    EXPECT_EQ(StoredTable()[12].second.Code, "");
}

// A save killed at any moment leaves the whole old table or the whole new one.
TEST_F(VatCodeTable, SaveKilledHalfWayLeavesTheOldTableOrTheNew)
{
    VatTable a, b;
    for (int s = 0; s < kVatSlotCount; ++s) {
        a[s] = {QStringLiteral("A%1").arg(s), double(s), false, QStringLiteral("tabella A")};
        b[s] = {QStringLiteral("B%1").arg(s), double(s) + 0.5, true, QStringLiteral("tabella B")};
    }
    ASSERT_TRUE(WriteVatCodeTable({}, a, AskOverwriteChangedElsewhere).written());
    VmxClose(HandleCiva);
    HandleCiva = 0;
    int seenA = 0, seenB = 0;
    for (int delayMs : {5, 15, 30, 45, 70, 100, 140}) {
        auto child = testsupport::Workstation::Fork([&a, &b] {
            SetMessageResponder([](const QString&, int, const QString&) { return 1; });
            if (VmxOpen(Name("civa"), 0, 3, HandleCiva, ArchivePassword) != VmxStat::Ok) return 2;
            alarm(30);
            testsupport::TellParent('s');
            for (int n = 0;; ++n) WriteVatCodeTable({}, n % 2 ? a : b, AskOverwriteChangedElsewhere);
            return 0;
        });
        ASSERT_TRUE(child.started());
        // The delay counts from the start of the child's writing, however busy
        // the machine.
        EXPECT_TRUE(child.WaitForMark('s'));
        const int status = child.KillAfter(std::chrono::milliseconds(delayMs));
        ASSERT_TRUE(WIFSIGNALED(status));

        ASSERT_EQ(VmxOpen(Name("civa"), 0, 3, HandleCiva, ArchivePassword), VmxStat::Ok);
        const auto stored = StoredTable();
        ASSERT_EQ(stored.size(), 25u) << delayMs;
        VatTable now;
        for (int s = 0; s < kVatSlotCount; ++s) now[s] = VatTableRowOf(stored[s].second);
        // VatTableRowOf drops a mark other than 100; both tables use 0 or 100.
        const bool isA = now == a, isB = now == b;
        EXPECT_TRUE(isA || isB) << "killed after " << delayMs << " ms: a mixed table";
        seenA += isA;
        seenB += isB;
        VmxClose(HandleCiva);
        HandleCiva = 0;
    }
    EXPECT_GT(seenA + seenB, 0);
    ASSERT_EQ(VmxOpen(Name("civa"), 0, 3, HandleCiva, ArchivePassword), VmxStat::Ok);
    EXPECT_TRUE(WriteVatCodeTable({}, a, AskOverwriteChangedElsewhere).written());
}

TEST_F(VatCodeTable, ViewShowsEachSlotInItsRow)
{
    PutSlot(7, Vat("S7", 0, 0, "Slot sette"));
    PutSlot(8, Vat("", 10, 100, "Senza codice"));
    PutSlot(9, Vat("M50", 10, 50, "Mark 50"));
    vistiva view;
    view.show();
    EXPECT_EQ(view.windowTitle(), "Tabella Iva");
    const struct {
        int row;
        const char* code;
        const char* rate;
        bool mark;
        const char* description;
    } rows[] = {
        {0, "22", "22", false, "Iva 22%"},
        {4, "I22", "22", true, "Indetraibile"},
        {5, "5", "5,5", false, "Iva 5,5%"},
        {3, "E10", "0", false, "Esente art.10"},
        {7, "S7", "0", false, "Slot sette"},  // the key "07" is the eighth row whatever its code
        {8, "", "", false, ""},               // no code: a blank row
        {9, "M50", "10", false, "Mark 50"},
        {24, "", "", false, ""},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(view.codeLabel(r.row)->text(), r.code) << r.row;
        EXPECT_EQ(view.rateLabel(r.row)->text(), r.rate) << r.row;
        EXPECT_EQ(view.markLabel(r.row)->isVisible(), r.mark) << r.row;
        EXPECT_EQ(view.markLabel(r.row)->text(), "X");
        EXPECT_EQ(view.descriptionLabel(r.row)->text(), r.description) << r.row;
    }
    EXPECT_EQ(vistiva::RateText(4.5), "4,5");
    EXPECT_EQ(messages->Count(), 0);
}

TEST_F(VatCodeTable, ViewClosesOnEscapeOnly)
{
    auto* view = new vistiva;
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->show();
    QPointer<vistiva> alive(view);
    QTest::keyClick(view, Qt::Key_Return);
    QTest::keyClick(view, Qt::Key_A);
    QCoreApplication::processEvents();
    EXPECT_FALSE(alive.isNull());
    QTest::keyClick(view, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_TRUE(alive.isNull());
}

TEST_F(VatCodeTable, MenuKeysOpenTheEntryOnlyWithNoOtherWindowAndTheViewAlways)
{
    Dispatcher::ClearRegistrations();
    RegisterVatTableWindows();
    auto* main = new MDIForm1(false);
    main->show();

    bool seenModal = false;
    QTimer::singleShot(0, [&] {
        QWidget* w = Dispatcher::Instance("rtiva");
        seenModal = w && w->isVisible() && w->isModal();
        if (auto* table = qobject_cast<rtiva*>(w)) {
            table->codeField(20)->setText("NUOVO");
            table->registra();
        }
    });
    EXPECT_TRUE(Dispatcher::Open("e1"));
    EXPECT_TRUE(seenModal);
    EXPECT_EQ(StoredTable()[20].second.Code, "NUOVO");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Dispatcher::Instance("rtiva"), nullptr);

    ASSERT_TRUE(Dispatcher::Open("e2"));
    auto* view = qobject_cast<vistiva*>(Dispatcher::Instance("vistiva"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->codeLabel(20)->text(), "NUOVO");

    // With the view open the entry window refuses to open.
    messages->Clear();
    EXPECT_FALSE(Dispatcher::Open("e1"));
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->Last().text,
              "Tutte le finestre devono essere chiuse prima di effettuare l'operazione richiesta");
    EXPECT_EQ(Dispatcher::Instance("rtiva"), nullptr);

    delete main;
    QCoreApplication::processEvents();
}

}  // namespace
