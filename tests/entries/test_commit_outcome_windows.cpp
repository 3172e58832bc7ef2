// What the sales invoice window tells of what happened: an invoice the disk
// failed after the group's commit point stands, and is told registered
// (the disk's error and the folder named, logged), never "nessun dato è
// stato scritto", and the same number is refused as registered; an
// invoice whose VAT table cannot be read is told so, not as a code deleted
// elsewhere; a customer left while a wait processes events is checked once
// the wait ends, not taken for unknown.
#include "archive/ErrorReport.h"
#include "entries/SalesRegistration.h"
#include "entries/SalesWindows.h"
#include "entry_form_fixture.h"
#include "entries_fixture.h"
#include "sqlite_disk_faults.h"

#include "common/Messages.h"
#include "shell/Dispatcher.h"
#include "shell/MainWindow.h"

#include <QFile>
#include <QPointer>
#include <QPushButton>


void RegisterEntriesSalesWindows();

namespace {

class SalesOutcomeTest : public EntryFormDriving<EntriesTest> {
protected:
    void SetUp() override
    {
        EntriesTest::SetUp();
        ReadBufferParam.AutoCompleteNames = 0;
        Dispatcher::ClearRegistrations();
        main = new MDIForm1(false);
        main->show();
        RegisterEntriesSalesWindows();
    }
    void TearDown() override
    {
        testsupport::SqliteDiskFaults::Disarm();
        EntriesTest::TearDown();
        delete main.data();
        Dispatcher::ClearRegistrations();
    }

    mcfv* TypedInvoice(const char* number)
    {
        auto* w = OpenFromMenu<mcfv>("b1", "mcfv");
        if (!w) return nullptr;
        w->registrationDateField()->setValue(QStringLiteral("15/03/2024"));
        Leave(w->registrationDateField());
        Type(w->numberField(), QString::fromUtf8(number));
        Type(w->partyField(), QStringLiteral("VERDI LUIGI"));
        TypeRow(w, 0, "VENDITE MERCI", "100,00", "22");
        return w;
    }

    QPointer<MDIForm1> main;
};

TEST_F(SalesOutcomeTest, AnInvoiceStoredDespiteTheDisksErrorIsToldRegisteredAndNotRegisteredTwice)
{
    testsupport::SqliteDiskFaults faults;
    ASSERT_TRUE(faults.installed());
    mcfv* w = TypedInvoice("7");
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();

    testsupport::g_failFolderSyncAfterCommit = true;
    QTest::mouseClick(w->registerButton(), Qt::LeftButton);
    testsupport::g_failFolderSyncAfterCommit = false;
    ASSERT_GT(testsupport::g_folderSyncsFailed.load(), 0) << "the folder's sync was never failed";

    ASSERT_EQ(messages->Count(), 1) << messages->Texts().join(" | ").toStdString();
    const QString told = messages->Last().text;
    EXPECT_TRUE(told.startsWith(QStringLiteral("Registrata, ma il disco ha segnalato un errore: "))) << told.toStdString();
    EXPECT_TRUE(told.contains(QDir(DataFolder).absolutePath())) << told.toStdString();
    EXPECT_FALSE(told.contains(QStringLiteral("nessun dato")));
    QFile log(LogFileName());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QStringLiteral("Registrata, ma il disco")));

    // Stored once, the window emptied as after any registration.
    EXPECT_EQ(All<SalesVatRecord>("iv").size(), 1u);
    EXPECT_EQ(w->numberField()->text(), "");
    // The same number again: refused as registered.
    Type(w->numberField(), QStringLiteral("7"));
    EXPECT_EQ(messages->Last().text, "Fattura già registrata");
}

// The VAT table that cannot be opened: the registration is refused naming
// the failure and the table, never as a code deleted on another
// workstation; nothing is stored and the invoice stays as typed.
TEST_F(SalesOutcomeTest, AVatTableThatCannotBeOpenedIsToldAsTheFailure)
{
    mcfv* w = TypedInvoice("8");
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    // The table's data file gone from under it (a share that lost it).
    const QString civa = QString::fromStdString(Name("civa")) + QStringLiteral(".ISD");
    const QString aside = civa + QStringLiteral(".aside");
    ASSERT_TRUE(QFile::rename(civa, aside));
    QTest::mouseClick(w->registerButton(), Qt::LeftButton);
    ASSERT_TRUE(QFile::rename(aside, civa));

    ASSERT_GE(messages->Count(), 1);
    const QString told = messages->Texts().join(QStringLiteral(" | "));
    EXPECT_FALSE(told.contains(QStringLiteral("cancellato su un'altra postazione"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("Il codice IVA «22» della riga 1 non si legge"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("archivio codici iva, errore 13"))) << told.toStdString();
    EXPECT_TRUE(All<SalesVatRecord>("iv").empty());
    EXPECT_EQ(w->numberField()->text(), "8");
}

// The customer left while a wait processes events (its look-up would answer
// InWait there): checked once the wait ends. A known one is taken without a
// beep (the next invoice starts from the first row of the last one); an
// unknown one is refused then, not before.
TEST_F(SalesOutcomeTest, ACustomerLeftDuringAWaitIsCheckedOnceItEnds)
{
    mcfv* w = TypedInvoice("7");
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w->registerButton(), Qt::LeftButton);
    ASSERT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    ASSERT_EQ(w->accountField(0)->text(), "");
    const int beepsBefore = beeps;
    {
        const VmxInsideWait waiting;
        Type(w->partyField(), QStringLiteral("VERDI LUIGI"));
        QCoreApplication::processEvents();
        EXPECT_EQ(beeps, beepsBefore);
        EXPECT_EQ(w->accountField(0)->text(), "");  // not looked up yet
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->accountField(0)->text() == "VENDITE MERCI"; }, 10000));
    EXPECT_EQ(beeps, beepsBefore);

    {
        const VmxInsideWait waiting;
        Type(w->partyField(), QStringLiteral("NESSUNO"));
        QCoreApplication::processEvents();
        EXPECT_EQ(beeps, beepsBefore);  // not checked yet
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return beeps == beepsBefore + 1; }, 10000));
}

}  // namespace
