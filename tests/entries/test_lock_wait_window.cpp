// "Registra" of a sales invoice while another workstation holds the
// registration's lock: after about a second the wait shows itself (the
// hourglass, then the wait window with "Annulla"), the rest of the program
// takes no key and no click; "Annulla" gives the registration up with nothing
// stored and nothing said, the window keeping what was typed; a lock let go
// while the wait window shows lets the registration complete and the wait
// window close by itself.
#include "entries/SalesRegistration.h"
#include "entries/SalesWindows.h"
#include "entries_fixture.h"
#include "entry_form_fixture.h"
#include "lock_wait_driving.h"

#include "common/LockWaitWindow.h"
#include "common/Messages.h"
#include "shell/Dispatcher.h"
#include "shell/MainWindow.h"
#include "shell/Startup.h"

#include <QFile>
#include <QTimer>
#include <QElapsedTimer>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <memory>

void RegisterEntriesSalesWindows();

namespace {

class LockWaitWindowTest : public EntryFormDriving<EntriesTest> {
protected:
    void SetUp() override
    {
        EntriesTest::SetUp();
        if (HasFatalFailure()) return;
        ReadBufferParam.AutoCompleteNames = 0;
        Dispatcher::ClearRegistrations();
        main = new MDIForm1(false);
        main->show();
        RegisterEntriesSalesWindows();
        hook = std::make_unique<LockWaitHookScope>();
    }
    void TearDown() override
    {
        hook.reset();
        EntriesTest::TearDown();
        delete main.data();
        Dispatcher::ClearRegistrations();
    }

    mcfv* TypedInvoice()
    {
        auto* w = OpenFromMenu<mcfv>("b1", "mcfv");
        if (!w) return nullptr;
        w->registrationDateField()->setValue(QStringLiteral("15/03/2024"));
        Leave(w->registrationDateField());
        Type(w->numberField(), QStringLiteral("7"));
        Type(w->partyField(), QStringLiteral("VERDI LUIGI"));
        TypeRow(w, 0, "VENDITE MERCI", "100,00", "22");
        return w;
    }

    QPointer<MDIForm1> main;
    std::unique_ptr<LockWaitHookScope> hook;
};

TEST_F(LockWaitWindowTest, AnnullaGivesTheRegistrationUpWithNothingStoredAndTheWindowAsTyped)
{
    auto* w = TypedInvoice();
    ASSERT_NE(w, nullptr);
    const std::int32_t ivBefore = Counter("iv");
    const std::int32_t daysBefore = Counter("scaclird");
    auto other = testsupport::HoldCounterElsewhere("iv");

    QString numberDuringWait;
    bool entryWindowOpen = true;
    const testsupport::LockWaitSeen seen = testsupport::ClickWhileLockHeld(w->registerButton(), [&](LockWaitWindow* shown) {
        // The window the registration came from takes no key and no click.
        QTest::keyClicks(w->numberField(), "99");
        numberDuringWait = w->numberField()->text();
        QTest::mouseClick(w->cancelButton(), Qt::LeftButton);
        entryWindowOpen = w->isVisible();
        QTest::mouseClick(shown->cancelButton(), Qt::LeftButton);
    });

    EXPECT_TRUE(seen.hourglassBeforeWindow);
    EXPECT_GE(seen.shownAfterMs, 800) << "shown before a second of waiting";
    EXPECT_LE(seen.shownAfterMs, 10000) << "the wait was never shown";
    EXPECT_EQ(seen.text, "In attesa: un'altra postazione sta registrando\u2026");
    EXPECT_LT(seen.returnedAfterMs, 15000) << "Annulla did not end the wait";
    EXPECT_EQ(numberDuringWait, "7");
    EXPECT_TRUE(entryWindowOpen);

    // Nothing said, nothing stored, nothing logged; the window as typed, the
    // focus where it was, the pointer back.
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    EXPECT_EQ(archiveBeeps, 0);
    EXPECT_FALSE(QFile::exists(LogFileName()));
    EXPECT_EQ(ShownLockWaitWindow(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(All<SalesVatRecord>("iv").empty());
    EXPECT_TRUE(All<EntryRowRecord>("tt").empty());
    EXPECT_TRUE(All<CustomerDueDateRecord>("sd").empty());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->numberField()->text(), "7");
    EXPECT_EQ(w->partyField()->text(), "VERDI LUIGI");
    EXPECT_EQ(w->accountField(0)->text(), "VENDITE MERCI");
    EXPECT_EQ(w->taxableField(0)->text(), "100,00");
    EXPECT_EQ(w->totalField()->text(), "122,00");
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == w->registerButton(); }, 2000))
        << "the focus is not back where the operator was";

    testsupport::LetTheLockGo();
    EXPECT_EQ(testsupport::ExitCode(other.Wait(std::chrono::seconds(30))), 0);
    EXPECT_EQ(Counter("iv"), ivBefore);
    EXPECT_EQ(Counter("scaclird"), daysBefore);

    // Once the other has let go, "Registra" stores it at once.
    QTest::mouseClick(w->registerButton(), Qt::LeftButton);
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    EXPECT_EQ(All<SalesVatRecord>("iv").size(), 1u);
    EXPECT_EQ(w->numberField()->text(), "");
}

TEST_F(LockWaitWindowTest, LockLetGoWhileTheWaitShowsCompletesTheRegistrationAndClosesTheWaitWindow)
{
    auto* w = TypedInvoice();
    ASSERT_NE(w, nullptr);
    auto other = testsupport::HoldCounterElsewhere("iv");

    QPointer<LockWaitWindow> window;
    const testsupport::LockWaitSeen seen = testsupport::ClickWhileLockHeld(w->registerButton(), [&](LockWaitWindow* shown) {
        window = shown;
        testsupport::LetTheLockGo();
    });

    EXPECT_GE(seen.shownAfterMs, 800);
    EXPECT_LE(seen.shownAfterMs, 10000) << "the wait was never shown";
    EXPECT_LT(seen.returnedAfterMs, 15000) << "the registration did not go on once the lock was let go";
    EXPECT_TRUE(window.isNull()) << "the wait window stayed";
    EXPECT_EQ(ShownLockWaitWindow(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    const auto iv = All<SalesVatRecord>("iv");
    ASSERT_EQ(iv.size(), 1u);
    EXPECT_EQ(iv[0].second.InvoiceNumber, "00007");
    EXPECT_EQ(w->numberField()->text(), "");  // emptied for the next invoice
    EXPECT_EQ(testsupport::ExitCode(other.Wait(std::chrono::seconds(30))), 0);
}

TEST_F(LockWaitWindowTest, AnnullaWhileTheLastUsedArchiveIsBeingMadeElsewhereSaysNothing)
{
    // The company's first registration makes the archive of the last used
    // accounts under a lock of its own: given up there, the registration
    // stops as at the counter's lock, without a word and without a second
    // wait.
    QFile::remove(ArchiveFileName(QStringLiteral("nx")) + QStringLiteral(".ISD"));
    auto* w = TypedInvoice();
    ASSERT_NE(w, nullptr);
    auto other = testsupport::HoldCounterElsewhere("nx-create");

    int waitsShown = 0;
    const testsupport::LockWaitSeen seen = testsupport::ClickWhileLockHeld(w->registerButton(), [&](LockWaitWindow* shown) {
        ++waitsShown;
        QTest::mouseClick(shown->cancelButton(), Qt::LeftButton);
    });

    EXPECT_LE(seen.shownAfterMs, 10000) << "the wait was never shown";
    EXPECT_LT(seen.returnedAfterMs, 15000) << "Annulla did not end the wait";
    EXPECT_EQ(waitsShown, 1);
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    EXPECT_EQ(archiveBeeps, 0);
    EXPECT_FALSE(QFile::exists(LogFileName()));
    EXPECT_TRUE(All<SalesVatRecord>("iv").empty());
    EXPECT_EQ(w->numberField()->text(), "7");
    EXPECT_EQ(w->accountField(0)->text(), "VENDITE MERCI");

    testsupport::LetTheLockGo();
    EXPECT_EQ(testsupport::ExitCode(other.Wait(std::chrono::seconds(30))), 0);
    QTest::mouseClick(w->registerButton(), Qt::LeftButton);
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    EXPECT_EQ(All<SalesVatRecord>("iv").size(), 1u);
    EXPECT_TRUE(QFile::exists(ArchiveFileName(QStringLiteral("nx")) + QStringLiteral(".ISD")));
}

// A share whose lock service is down refuses every lock (ENOLCK, as the
// file layer's switch stands for it): "Registra" is told at once, once,
// that the data folder's locks do not work, naming the folder, and never
// as another workstation's use; no wait window, nothing stored, the window
// as typed. Once the locks work, "Registra" stores it.
TEST_F(LockWaitWindowTest, EveryLockRefusedIsToldAtOnceAndOnceWithNothingStored)
{
    auto* w = TypedInvoice();
    ASSERT_NE(w, nullptr);
    bool waitShown = false;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (LockWaitWindow* shown = ShownLockWaitWindow()) {
            waitShown = true;
            QTest::mouseClick(shown->cancelButton(), Qt::LeftButton);
        }
    });
    watch.start();
    QElapsedTimer clock;
    clock.start();
    {
        const testsupport::EveryLockRefused refused;
        QTest::mouseClick(w->registerButton(), Qt::LeftButton);
    }
    const qint64 took = clock.elapsed();
    watch.stop();

    EXPECT_LT(took, 5000) << "the refused lock was waited on";
    EXPECT_FALSE(waitShown);
    ASSERT_EQ(messages->Count(), 1) << messages->Texts().join(" | ").toStdString();
    const QString text = messages->Texts().constFirst();
    QString folder = DataFolder;
    if (folder.endsWith(QLatin1Char('/'))) folder.chop(1);
    EXPECT_TRUE(text.startsWith(QStringLiteral("La cartella ") + QDir::toNativeSeparators(folder) +
                                QStringLiteral(" non offre i blocchi dei file (lock) tra postazioni")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("l'operazione non è stata eseguita"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("in uso"))) << text.toStdString();
    EXPECT_TRUE(All<SalesVatRecord>("iv").empty());
    EXPECT_TRUE(All<EntryRowRecord>("tt").empty());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->numberField()->text(), "7");
    EXPECT_EQ(w->totalField()->text(), "122,00");

    // The operator's next turn: the locks work again.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    messages->Clear();
    QTest::mouseClick(w->registerButton(), Qt::LeftButton);
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    EXPECT_EQ(All<SalesVatRecord>("iv").size(), 1u);
}

}  // namespace
