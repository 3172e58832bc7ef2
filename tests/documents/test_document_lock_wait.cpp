// "&Registra" of a document while another workstation holds counter "xx"
// (it registers a document itself), or is in the middle of its commit of the
// documents' archive: the wait window shows after about a second, and one
// "Annulla" gives the registration up with nothing stored and nothing said,
// the document staying in the window as typed.
#include "document_entry_fixture.h"
#include "lock_wait_driving.h"

#include "shell/Startup.h"

TEST_F(DocumentEntryTest, AnnullaOfTheWaitForAnotherWorkstationLeavesNothingStoredAndTheDocumentAsTyped)
{
    const LockWaitHookScope lockWaits;
    EMDOC* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    StartDocument(w, 9);  // "Fattura accomp."
    TypeLine(w, 1, "ART1", "2");
    ASSERT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    const std::int32_t documentsBefore = Counter("xx");
    const std::int32_t movementsBefore = Counter("mm");
    auto other = testsupport::HoldCounterElsewhere("xx");

    const testsupport::LockWaitSeen seen =
        testsupport::ClickWhileLockHeld(Field<QPushButton>(w, "Command1"),
                                        [](LockWaitWindow* shown) { QTest::keyClick(shown, Qt::Key_Escape); });

    EXPECT_GE(seen.shownAfterMs, 800) << "shown before a second of waiting";
    EXPECT_LE(seen.shownAfterMs, 10000) << "the wait was never shown";
    EXPECT_LT(seen.returnedAfterMs, 15000) << "Esc did not end the wait";
    EXPECT_EQ(ShownLockWaitWindow(), nullptr);
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    EXPECT_EQ(archiveBeeps, 0);
    EXPECT_FALSE(QFile::exists(LogFileName()));
    EXPECT_TRUE(Rows<DocumentRecord>("xx").empty());
    EXPECT_TRUE(Rows<StockMovementRecord>("mm").empty());
    EXPECT_TRUE(Rows<SalesVatRecord>("iv").empty());
    EXPECT_EQ(Counter("fv1"), 0);
    EXPECT_EQ(w->draft().Lines[1].Code, "ART1");
    EXPECT_EQ(w->draft().Lines[1].Amount, 20);
    EXPECT_EQ(Field<QLineEdit>(w, "text7")->text(), "ROSSI MARIO SRL");

    testsupport::LetTheLockGo();
    EXPECT_EQ(testsupport::ExitCode(other.Wait(std::chrono::seconds(30))), 0);
    EXPECT_EQ(Counter("xx"), documentsBefore);
    EXPECT_EQ(Counter("mm"), movementsBefore);
    EXPECT_EQ(Counter("iv"), 0);

    // The other gone, the same document is registered as typed.
    QTest::mouseClick(Field<QPushButton>(w, "Command1"), Qt::LeftButton);
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    EXPECT_EQ(Rows<DocumentRecord>("xx").size(), 1u);
    EXPECT_EQ(Counter("fv1"), 1);
}

TEST_F(DocumentEntryTest, OneAnnullaOfTheEnginesWaitLeavesNothingStoredAndNothingMoreSaid)
{
    const LockWaitHookScope lockWaits;
    EMDOC* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    StartDocument(w, 9);  // "Fattura accomp."
    TypeLine(w, 1, "ART1", "2");
    ASSERT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();

    auto other = testsupport::HoldArchiveElsewhere("xx");
    EXPECT_EQ(testsupport::ClickAndAnnullaOnce(Field<QPushButton>(w, "Command1")), 1);
    EXPECT_EQ(ShownLockWaitWindow(), nullptr);
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    EXPECT_EQ(archiveBeeps, 0);
    EXPECT_EQ(w->draft().Lines[1].Code, "ART1");
    testsupport::LetTheLockGo();
    EXPECT_EQ(testsupport::ExitCode(other.Wait(std::chrono::seconds(30))), 0);
    EXPECT_TRUE(Rows<DocumentRecord>("xx").empty());
    EXPECT_TRUE(Rows<StockMovementRecord>("mm").empty());
    EXPECT_EQ(Counter("fv1"), 0);

    QTest::mouseClick(Field<QPushButton>(w, "Command1"), Qt::LeftButton);
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    EXPECT_EQ(Rows<DocumentRecord>("xx").size(), 1u);
    EXPECT_EQ(Counter("fv1"), 1);
}

// The customer and the number left while a wait processes events (their
// look-ups would answer InWait there): looked up once the wait ends. The
// customer is found, not taken for unknown: no beep, its address shown.
TEST_F(DocumentEntryTest, TheCustomerLeftDuringAWaitIsLookedUpOnceItEnds)
{
    EMDOC* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    Element<QRadioButton>(w, "Option1", 9)->click();  // "Fattura accomp."
    Enter(Field(w, "Text1"));
    const int beepsBefore = SoundedBeepCount();
    {
        const VmxInsideWait waiting;
        Type(Field(w, "text7"), QStringLiteral("ROSSI MARIO SRL"));
        Enter(Field(w, "text2"));
        EXPECT_EQ(SoundedBeepCount(), beepsBefore);
        EXPECT_EQ(Field<QLabel>(w, "Label35")->text(), "");  // not looked up yet
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return Field<QLabel>(w, "Label35")->text() == "VIA VERDI 7"; }, 10000));
    EXPECT_EQ(SoundedBeepCount(), beepsBefore);
    EXPECT_EQ(Field<QLineEdit>(w, "text7")->text(), "ROSSI MARIO SRL");
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
}
