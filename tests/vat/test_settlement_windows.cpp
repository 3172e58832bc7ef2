// The settlement windows from their menu keys: a final run and the balance
// it stores, the window reactions, the alternative window, the yearly
// summary, the previous-year credit and the change of a stored balance.
#include "lock_wait_driving.h"
#include "print_server.h"
#include "register_workstation_fixture.h"
#include "settlement_archive_fixture.h"

#include "shell/Dispatcher.h"
#include "shell/MainWindow.h"
#include "shell/ShellParameters.h"
#include "shell/Startup.h"
#include "vat/SettlementRun.h"
#include "vat/SettlementWindows.h"
#include "print/PendingFinalPrints.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimer>
#include <QFile>
#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <sys/wait.h>

#include <functional>
#include <optional>

void RegisterVatSettlementWindows();

namespace {

class SettlementWindowsTest : public SettlementArchiveTest {
protected:
    void SetUp() override
    {
        SettlementArchiveTest::SetUp();
        SetOwnNotesFolder(DataFolder + QStringLiteral("proprio/"));
        Dispatcher::ClearRegistrations();
        main = new MDIForm1(false);
        main->show();
        RegisterVatSettlementWindows();
    }
    void TearDown() override
    {
        SettlementArchiveTest::TearDown();
        CurrentShellParameters().AlternativeVatSettlement = 0;
        delete main;
        Dispatcher::ClearRegistrations();
    }

    template <class W>
    W* Opened(const char* key, const char* name)
    {
        // A window closed before is gone, as it is by the time the operator
        // opens it again.
        QPointer<QWidget> closed = Dispatcher::Instance(QLatin1String(name));
        EXPECT_TRUE(QTest::qWaitFor([&closed] { return !closed || closed->isVisible(); }, 10000))
            << name << " closed and never deleted";
        // A modal window is taken out of its wait as soon as it shows, and
        // shown again without the wait, so that the test can drive it.
        QPointer<W> modal;
        QTimer::singleShot(0, [&modal, name] {
            auto* w = qobject_cast<W*>(Dispatcher::Instance(QLatin1String(name)));
            if (w && w->isVisible() && w->windowModality() != Qt::NonModal) {
                modal = w;
                w->hide();
            }
        });
        EXPECT_TRUE(Dispatcher::Open(QLatin1String(key)));
        if (modal) {
            modal->setWindowModality(Qt::NonModal);
            modal->show();
        }
        return qobject_cast<W*>(Dispatcher::Instance(QLatin1String(name)));
    }

    template <class T>
    static T* Child(QWidget* w, const char* name)
    {
        T* c = w->findChild<T*>(QLatin1String(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    static void Click(QWidget* w, const char* name) { QTest::mouseClick(Child<QAbstractButton>(w, name), Qt::LeftButton); }
    static void Tick(QWidget* w, const char* name, bool on) { Child<QAbstractButton>(w, name)->setChecked(on); }
    static void Type(QWidget* w, const char* name, const QString& text)
    {
        QLineEdit* e = Child<QLineEdit>(w, name);
        e->setText(text);
    }

    // Turns the event loop until `done` holds (bounded).
    static bool TurnUntil(const std::function<bool()>& done, int limitMs = 20000)
    {
        QElapsedTimer waited;
        waited.start();
        while (!done()) {
            if (waited.elapsed() > limitMs) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(20);  // between two looks at `done`
        }
        return true;
    }

    // Whether a printed line holds the text.
    bool Printed(const QString& text) const { return printed.join('\n').contains(text); }

    MDIForm1* main = nullptr;
};

TEST_F(SettlementWindowsTest, FinalMonthlyRunStoresTheBalance)
{
    Purchase("03", 1000, "22", 220);
    Purchase("02", 1000, "22", 220);
    Sale("03", 500, "22", 110);
    Takings("03", 100, "10", 10);
    VatBalanceRecord b;
    b.PeriodBalance[2] = 40;
    b.PeriodBalance[5] = 7;
    b.PreviousYearCredit = 300;
    SetBalances(b);

    LIQIVA* w = Opened<LIQIVA>("e6", "LIQIVA");
    ASSERT_NE(w, nullptr);
    // Opened in August: "Agosto", the third quarter, monthly, only the
    // company heading ticked.
    EXPECT_TRUE(Child<QRadioButton>(w, "mese8")->isChecked());
    EXPECT_TRUE(Child<QRadioButton>(w, "trim3")->isChecked());
    EXPECT_TRUE(Child<QRadioButton>(w, "Option1")->isChecked());
    for (const char* box : {"Check1", "Check2", "Check3", "Check5", "Check6", "Check7", "Check20"})
        EXPECT_FALSE(Child<QCheckBox>(w, box)->isChecked()) << box;
    EXPECT_TRUE(Child<QCheckBox>(w, "Check4")->isChecked());

    Tick(w, "mese3", true);
    Tick(w, "Check1", true);
    Type(w, "Text1", QStringLiteral("Versamento F24"));
    Click(w, "command1");
    EXPECT_EQ(prints, 1);
    EXPECT_TRUE(Printed(QStringLiteral("LIQUIDAZIONE IVA  Mese: Marzo  Anno: 2024")));
    EXPECT_TRUE(Printed(QStringLiteral("Credito precedente:          40,00")));
    EXPECT_TRUE(Printed(QStringLiteral("Iva a credito:              140,00")));
    EXPECT_TRUE(Printed(QStringLiteral("Versamento F24")));
    VatBalanceRecord after = Balances();
    EXPECT_DOUBLE_EQ(after.PeriodBalance[3], 140);
    VatBalanceRecord expected = b;
    expected.PeriodBalance[3] = 140;
    EXPECT_EQ(after, expected);
    EXPECT_TRUE(w->isVisible());  // stays open for another run

    // Run again after more sales: a payable debt clears the credit stored.
    Sale("03", 10000, "22", 2200);
    Click(w, "command1");
    EXPECT_TRUE(Printed(QStringLiteral("Iva a debito:             2.060,00")));
    EXPECT_DOUBLE_EQ(Balances().PeriodBalance[3], 0);

    // Not final: nothing written.
    SetBalances(expected);
    Tick(w, "Check1", false);
    Click(w, "command1");
    EXPECT_EQ(Balances(), expected);
    EXPECT_EQ(messages->Count(), 0);
}

// A final run is recorded only when its print reached paper (or a PDF file):
// one the print system refused has been told by the print layer and stores
// nothing, with no question, so that it is run again; one the print system
// left without an answer, or a preview closed unprinted, asks first ("NO"
// stores nothing). The job is named after the period.
TEST_F(SettlementWindowsTest, FinalRunRecordedOnlyWhenThePrintSystemTookIt)
{
    Purchase("03", 1000, "22", 220);
    Sale("03", 500, "22", 110);
    const struct {
        const char* name;
        PrintHandOff answer;
        bool preview;  // the preview closed without printing
        int reply;
        bool asked;
        bool stored;
    } cases[] = {
        {"accepted", PrintHandOff::Delivered, false, MsgNo, false, true},
        {"refused", PrintHandOff::Refused, false, MsgYes, false, false},
        {"no answer, NO", PrintHandOff::NoAnswer, false, MsgNo, true, false},
        {"no answer, SI", PrintHandOff::NoAnswer, false, MsgYes, true, true},
        {"preview closed, NO", PrintHandOff::Cancelled, true, MsgNo, true, false},
        {"preview closed, SI", PrintHandOff::Cancelled, true, MsgYes, true, true},
    };
    LIQIVA* w = Opened<LIQIVA>("e6", "LIQIVA");
    ASSERT_NE(w, nullptr);
    Tick(w, "mese3", true);
    Tick(w, "Check1", true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetBalances(VatBalanceRecord{});
        messages->Clear();
        messages->Answer(c.reply);
        QString title;
        PrintOutputHooks().print = [&](const PageDocument& doc, QPrinter*) {
            title = doc.title;
            if (c.answer == PrintHandOff::Delivered) return true;
            NoteHandOff(c.answer);
            return false;
        };
        Tick(w, "Check3", c.preview);
        Click(w, "command1");
        if (!c.preview) EXPECT_EQ(title, "Liquidazione IVA marzo 2024");
        EXPECT_EQ(messages->Count(), c.asked ? 1 : 0);
        if (c.asked)
            EXPECT_EQ(messages->Last().text, "La liquidazione non risulta stampata né salvata in PDF.\nRegistrare "
                                             "comunque la liquidazione definitiva del mese di Marzo?");
        EXPECT_DOUBLE_EQ(Balances().PeriodBalance[3], c.stored ? 110 : 0);
    }
}

// The same on the test's own print server: a final run to a queue that gives
// its job up (the device failing under the policy that aborts the job, or
// the job cancelled at the printer) is told with the printer's reason, asks
// nothing and stores nothing; on a working queue the balance is stored once
// the job is printed.
TEST_F(SettlementWindowsTest, FinalRunStoredOnlyOnceItsJobIsPrinted)
{
    Purchase("03", 1000, "22", 220);
    Sale("03", 500, "22", 110);
    PrintOutputHooks().print = nullptr;
    const QString queue = QStringLiteral("Ufficio");
    const std::vector<HeldQueueCase> cases = HeldAndWorkingQueues();
    LIQIVA* w = Opened<LIQIVA>("e6", "LIQIVA");
    ASSERT_NE(w, nullptr);
    Tick(w, "mese3", true);
    Tick(w, "Check1", true);
    Tick(w, "Check3", false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestPrintServer server("settlement-job-followed");
        ASSERT_TRUE(server.ok()) << server.failure().toStdString();
        ASSERT_TRUE(server.addQueue(queue, true)) << server.failure().toStdString();
        ASSERT_TRUE(c.spoil(server, queue)) << server.failure().toStdString();
        server.pointHere();
        SetBalances(VatBalanceRecord{});
        messages->Clear();
        messages->Answer(MsgYes);  // a question would store: none may come

        Click(w, "command1");
        const QString texts = messages->Texts().join(QStringLiteral(" | "));
        if (!c.reason) {
            EXPECT_EQ(messages->Count(), 0) << texts.toStdString();
            EXPECT_DOUBLE_EQ(Balances().PeriodBalance[3], 110);
            ASSERT_EQ(server.jobs().size(), 1u);
            // A final print's job carries its own mark in its name.
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^Liquidazione IVA marzo 2024 \\[Z8-[0-9A-F]{16}\\]$"))
                            .match(server.jobs().front().title)
                            .hasMatch())
                << server.jobs().front().title.toStdString();
            continue;
        }
        ASSERT_EQ(messages->Count(), 1) << texts.toStdString();
        // A job somebody cancelled is never told as stopped by the printer.
        EXPECT_TRUE(texts.startsWith(
            QString::fromUtf8(c.reason) == QLatin1String("annullato")
                ? QStringLiteral("Il lavoro «Liquidazione IVA marzo 2024» su «Ufficio» è stato annullato")
                : QStringLiteral("La stampante «Ufficio» ha interrotto il lavoro «Liquidazione IVA marzo 2024»: ")))
            << texts.toStdString();
        EXPECT_TRUE(texts.contains(QString::fromUtf8(c.reason))) << texts.toStdString();
        EXPECT_DOUBLE_EQ(Balances().PeriodBalance[3], 0);
        EXPECT_TRUE(server.jobs().empty());
    }
}

// The other program: opens the company of ZUNDO_FINAL_SETTLEMENT_FOLDER,
// runs March's final settlement on the default printer and, once it follows
// the job ("PrintJobWait" shown), tells 'w'; the test kills it there.
TEST_F(SettlementWindowsTest, FinalSettlementChildFollowing)
{
    const char* parentFolder = std::getenv("ZUNDO_FINAL_SETTLEMENT_FOLDER");
    if (!parentFolder) GTEST_SKIP() << "started by the killed final settlement's test only";
    CloseHandles();
    DataFolder = QString::fromLocal8Bit(parentFolder);
    Open(HandleCiva, "civa");
    Open(HandlePr, "pr");
    PrintOutputHooks().print = nullptr;
    TellParentWhileFollowing('w');
    LIQIVA* w = Opened<LIQIVA>("e6", "LIQIVA");
    ASSERT_NE(w, nullptr);
    Tick(w, "mese3", true);
    Tick(w, "Check1", true);
    Tick(w, "Check3", false);
    Click(w, "command1");
    _exit(5);  // the follow ended before the kill: the test fails
}

// A program killed while it follows a final settlement's print leaves the
// job in the data folder; the next entry into the company (or the opening
// of a settlement window) asks the print system for it: a job still at the
// printer is asked about naming the printer, the job and the period, and NO
// cancels it; a job printed since the kill stores the balance with no
// question.
TEST_F(SettlementWindowsTest, FinalSettlementOfAKilledProgramSettledLater)
{
    Purchase("03", 1000, "22", 220);
    Sale("03", 500, "22", 110);
    TestPrintServer server("settlement-killed");
    ASSERT_TRUE(server.ok()) << server.failure().toStdString();
    ASSERT_TRUE(server.addQueue(QStringLiteral("Ufficio"), true)) << server.failure().toStdString();
    // Prints each job only once released at the printer: the job stands
    // while the other program follows it.
    ASSERT_TRUE(server.reportingDevice(QStringLiteral("Ufficio"), QStringLiteral("media-low-report"), true))
        << server.failure().toStdString();
    server.pointHere();
    const QString title = QStringLiteral("Liquidazione IVA marzo 2024");
    const QString kind = QStringLiteral("liqiva");

    const struct {
        const char* name;
        bool releasedAfterTheKill;
        bool byTheWindow;  // settled as a settlement window opens, else at the company's entry
        bool stored;
    } cases[] = {
        {"still at the printer, cancelled", false, false, false},
        {"printed after the kill", true, false, true},
        {"printed after the kill, the window opened", true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetBalances(VatBalanceRecord{});
        // The printer holds the next job until released again.
        QFile::remove(server.folder() + QStringLiteral("/out/release"));
        auto child = testsupport::Workstation::Spawn("SettlementWindowsTest.FinalSettlementChildFollowing",
                                                     {"ZUNDO_FINAL_SETTLEMENT_FOLDER=" + folder});
        ASSERT_TRUE(child.WaitForMark('w', std::chrono::seconds(50)));
        const int status = child.KillAfter(std::chrono::milliseconds(0));
        ASSERT_TRUE(WIFSIGNALED(status)) << status;

        const std::vector<PendingFinalPrint> left = PendingFinalPrints(kind);
        ASSERT_EQ(left.size(), 1u);
        const HandedJob job = left.front().job;
        EXPECT_EQ(job.queue, QStringLiteral("Ufficio"));
        EXPECT_EQ(job.title, title);
        EXPECT_DOUBLE_EQ(Balances().PeriodBalance[3], 0);
        if (c.releasedAfterTheKill) {
            server.release();
            ASSERT_TRUE(TurnUntil([&] { return server.jobState(job.id) == 9; })) << server.jobState(job.id);
        }

        messages->Clear();
        messages->Answer(MsgYes);  // asked about a job still at the printer: cancelled
        if (c.byTheWindow) {
            LIQIVA* w = Opened<LIQIVA>("e6", "LIQIVA");
            ASSERT_NE(w, nullptr);
            EXPECT_TRUE(TurnUntil([&] { return PendingFinalPrints(kind).empty(); }));
            Click(w, "Command2");
        } else {
            SettleCompanyPendingFinalPrints();
        }
        EXPECT_TRUE(PendingFinalPrints(kind).empty());
        EXPECT_DOUBLE_EQ(Balances().PeriodBalance[3], c.stored ? 110 : 0);
        if (c.stored) {
            EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(QStringLiteral(" | ")).toStdString();
            continue;
        }
        ASSERT_EQ(messages->Count(), 2) << messages->Texts().join(QStringLiteral(" | ")).toStdString();
        const QString asked = messages->All().front().text;
        EXPECT_TRUE(asked.startsWith(QStringLiteral("Il lavoro «") + title +
                                     QStringLiteral("» (la liquidazione definitiva del mese di Marzo), inviato dalla "
                                                    "postazione «")))
            << asked.toStdString();
        EXPECT_TRUE(asked.contains(QStringLiteral("è ancora in stampa su «Ufficio»"))) << asked.toStdString();
        EXPECT_TRUE(asked.contains(QStringLiteral("Annullare il lavoro?"))) << asked.toStdString();
        EXPECT_TRUE(messages->Last().text.contains(QStringLiteral("è stato annullato"))) << messages->Last().text.toStdString();
        EXPECT_TRUE(TurnUntil([&] { return server.jobState(job.id) == 7; })) << server.jobState(job.id);
    }
}

// A pending final settlement planted in the data folder with options the
// window never allows (two thousand million lines to skip, a takings amount
// past any field): told as unreadable before anything of it is used, left
// where it is; nothing asked, nothing stored, the program goes on. Its
// options within the limits are this program's words.
TEST_F(SettlementWindowsTest, APlantedSettlementOutOfTheWindowsLimitsIsLeftAndTold)
{
    Purchase("03", 1000, "22", 220);
    Sale("03", 500, "22", 110);
    SetBalances(VatBalanceRecord{});
    SettlementOptions options;
    options.month = 3;
    options.workingYear = QStringLiteral("2024");
    options.definitive = true;
    const QString words = FinalSettlementPendingData(options, SettlementResult{});
    EXPECT_TRUE(IsPendingFinalSettlementData(words));
    const struct {
        const char* key;
        QJsonValue value;
    } planted[] = {{"skip", 2000000000}, {"skip", -1}, {"takings", 1e300}, {"proRataPercent", 101},
                   {"month", 13},        {"skip", 1.5}, {"note1", QStringLiteral("a\nb")}};
    for (const auto& p : planted) {
        SCOPED_TRACE(p.key);
        QJsonObject o = QJsonDocument::fromJson(words.toUtf8()).object();
        QJsonObject opts = o.value(QStringLiteral("options")).toObject();
        opts.insert(QLatin1String(p.key), p.value);
        o.insert(QStringLiteral("options"), opts);
        const QString data = QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
        EXPECT_FALSE(IsPendingFinalSettlementData(data));
        // Sent here to another server: were it read, its sender would be
        // asked, and SI would compute with its options.
        const HandedJob job{QStringLiteral("Ufficio"), 5, QStringLiteral("Liquidazione IVA marzo 2024"), {},
                            QStringLiteral("altro-server:631"), QDateTime::currentSecsSinceEpoch()};
        PendingFinalPrint pending{QStringLiteral("liqiva"), job,
                                  QStringLiteral("la liquidazione definitiva del mese di Marzo"), data,
                                  ThisWorkstationName()};
        ASSERT_EQ(KeepPendingFinalPrint(pending), QString());
        messages->Clear();
        messages->Answer(MsgYes);
        SettleCompanyPendingFinalPrints();
        ASSERT_EQ(messages->Count(), 1) << messages->Texts().join(QStringLiteral(" | ")).toStdString();
        EXPECT_NE(messages->Last().style, MsgConfirmDefaultNo);
        EXPECT_TRUE(messages->Last().text.contains(QStringLiteral("non è leggibile"))) << messages->Last().text.toStdString();
        EXPECT_TRUE(QFile::exists(PendingFinalPrintPath(pending)));
        EXPECT_DOUBLE_EQ(Balances().PeriodBalance[3], 0);
        ASSERT_EQ(DropPendingFinalPrint(pending), QString());
    }
}

// A final settlement printed while another workstation takes the
// registrations' lock: its record waits for it, and the wait is given up
// with "Annulla". Nothing is stored, the operator is told when it will be,
// and the pending entry stays; the next entry into the company stores it.
TEST_F(SettlementWindowsTest, AFinalSettlementWhoseLockWaitIsGivenUpIsKeptAndTold)
{
    Purchase("03", 1000, "22", 220);
    Sale("03", 500, "22", 110);
    TestPrintServer server("settlement-lockwait");
    ASSERT_TRUE(server.ok()) << server.failure().toStdString();
    ASSERT_TRUE(server.addQueue(QStringLiteral("Ufficio"), true)) << server.failure().toStdString();
    // The job stands at the printer until released.
    ASSERT_TRUE(server.reportingDevice(QStringLiteral("Ufficio"), QStringLiteral("media-low-report"), true));
    server.pointHere();
    PrintOutputHooks().print = nullptr;
    const QString kind = QStringLiteral("liqiva");
    LIQIVA* w = Opened<LIQIVA>("e6", "LIQIVA");
    ASSERT_NE(w, nullptr);
    Tick(w, "mese3", true);
    Tick(w, "Check1", true);
    Tick(w, "Check3", false);
    messages->Clear();
    const LockWaitHookScope lockWaits;  // the program's wait, with its window
    // Once the job is followed, the other workstation takes the lock and the
    // printer prints.
    std::optional<testsupport::Workstation> other;
    auto* poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [&, poll] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QLatin1String("PrintJobWait") && top->isVisible()) {
                poll->stop();
                poll->deleteLater();
                other.emplace(testsupport::HoldCounterElsewhere("iv"));
                server.release();
                return;
            }
    });
    poll->start();
    bool cancelled = false;
    QTimer waitWatch;
    waitWatch.setInterval(20);
    QObject::connect(&waitWatch, &QTimer::timeout, [&] {
        if (LockWaitWindow* shown = ShownLockWaitWindow(); shown && !cancelled) {
            cancelled = true;
            QTest::mouseClick(shown->cancelButton(), Qt::LeftButton);
        }
    });
    waitWatch.start();
    Click(w, "command1");
    waitWatch.stop();
    ASSERT_TRUE(other.has_value());
    testsupport::LetTheLockGo();
    EXPECT_EQ(testsupport::ExitCode(other->Wait(std::chrono::seconds(60))), 0);
    EXPECT_TRUE(cancelled);

    ASSERT_EQ(messages->Count(), 1) << messages->Texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(messages->Last().text,
              QStringLiteral("La liquidazione definitiva del mese di Marzo non è stata registrata: sarà registrata al "
                             "prossimo ingresso nell'azienda o alla prossima apertura della sua finestra."));
    EXPECT_DOUBLE_EQ(Balances().PeriodBalance[3], 0);
    ASSERT_EQ(PendingFinalPrints(kind).size(), 1u);

    messages->Clear();
    SettleCompanyPendingFinalPrints();
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_DOUBLE_EQ(Balances().PeriodBalance[3], 110);
    EXPECT_TRUE(PendingFinalPrints(kind).empty());
}

TEST_F(SettlementWindowsTest, WindowReactionsAndVentilationRefusal)
{
    LIQIVA* w = Opened<LIQIVA>("e6", "LIQIVA");
    ASSERT_NE(w, nullptr);
    auto* interest = Child<QCheckBox>(w, "Check5");
    auto* rate = Child<QLineEdit>(w, "text600");
    EXPECT_FALSE(interest->isEnabled());
    Tick(w, "Option2", true);
    EXPECT_TRUE(interest->isEnabled());
    EXPECT_FALSE(rate->isEnabled());
    interest->setChecked(true);
    EXPECT_TRUE(rate->isEnabled());
    rate->setText(QStringLiteral("1,50"));
    Tick(w, "Option1", true);
    EXPECT_FALSE(interest->isChecked());
    EXPECT_FALSE(interest->isEnabled());
    EXPECT_EQ(rate->text(), QStringLiteral("0,00"));

    auto* vent = Child<QCheckBox>(w, "Check2");
    auto* amount = Child<QLineEdit>(w, "text3");
    vent->setChecked(true);
    EXPECT_FALSE(amount->isHidden());
    amount->setText(QStringLiteral("100,00"));
    Type(w, "Text4", QStringLiteral("10"));
    Tick(w, "Check7", true);
    EXPECT_FALSE(vent->isChecked());
    EXPECT_FALSE(vent->isEnabled());
    EXPECT_TRUE(amount->isHidden());
    Tick(w, "Check7", false);
    EXPECT_TRUE(vent->isEnabled());
    EXPECT_FALSE(vent->isChecked());
    vent->setChecked(true);
    EXPECT_EQ(amount->text(), QStringLiteral("100,00"));
    EXPECT_EQ(Child<QLineEdit>(w, "Text4")->text(), QStringLiteral("10"));

    amount->setText(QString());
    Click(w, "command1");
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->Last().text, QStringLiteral("Non è stato inserito l'importo"));
    EXPECT_EQ(messages->Last().style, 48);
    EXPECT_EQ(messages->Last().title, QStringLiteral("Errore"));
    EXPECT_EQ(prints, 0);
}

TEST_F(SettlementWindowsTest, QuarterlyVentilationWithPreview)
{
    Purchase("01", 1000, "22", 220);
    Purchase("05", 500, "10", 50);
    Purchase("05", 100, "77", 22);  // a code the table lacks
    Takings("05", 999, "22", 99);   // not read with the ventilation
    LIQIVA* w = Opened<LIQIVA>("e6", "LIQIVA");
    ASSERT_NE(w, nullptr);
    Tick(w, "Option2", true);
    Tick(w, "trim2", true);
    Tick(w, "Check3", true);
    Tick(w, "Check2", true);
    Type(w, "text3", QStringLiteral("1000,00"));
    Click(w, "command1");
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(prints, 0);
    EXPECT_TRUE(Printed(QStringLiteral("LIQUIDAZIONE IVA  2° Trimestre  Anno: 2024")));
    EXPECT_TRUE(Printed(QStringLiteral("10                        28,25")));
    EXPECT_TRUE(Printed(QStringLiteral("22                       124,29")));
    EXPECT_TRUE(Printed(QStringLiteral("Iva corrispettivi:          152,54")));
    // The unknown code was reported as a failed lookup.
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_TRUE(messages->Last().text.contains(QStringLiteral("997")) ||
                messages->All()[0].title.contains(QStringLiteral("archivi")));
}

TEST_F(SettlementWindowsTest, AlternativeWindowClosesAfterItsRun)
{
    CurrentShellParameters().AlternativeVatSettlement = 1;
    Sale("08", 100, "22", 22);
    LIQIVAXX* w = Opened<LIQIVAXX>("e6", "LIQIVAXX");
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(Child<QCheckBox>(w, "Check4")->isChecked());
    EXPECT_TRUE(Child<QRadioButton>(w, "trim3")->isChecked());
    EXPECT_FALSE(Child<QRadioButton>(w, "trim3")->parentWidget()->isEnabled());
    Tick(w, "Option2", true);
    EXPECT_TRUE(Child<QLineEdit>(w, "text600")->isEnabled());
    Tick(w, "Option1", true);
    Tick(w, "Check1", true);
    QPointer<QWidget> alive(w);
    Click(w, "command1");
    QCoreApplication::processEvents();
    EXPECT_TRUE(Printed(QStringLiteral("Iva a debito:                22,00")));
    EXPECT_TRUE(alive.isNull() || !alive->isVisible());
    EXPECT_DOUBLE_EQ(Balances().PeriodBalance[8], -22);  // below the minimum: carried
}

TEST_F(SettlementWindowsTest, YearlySummaryReadsOnly)
{
    Purchase("01", 1000, "22", 220);
    Sale("12", 100, "22", 22);
    VatBalanceRecord b;
    b.PreviousYearCredit = 50;
    b.PeriodBalance[1] = 999;
    SetBalances(b);
    EXPECT_TRUE(Dispatcher::IsAvailable(QStringLiteral("e7")));
    LIQIVA1 w;
    EXPECT_EQ(Child<QLabel>(&w, "Label1")->text(), QStringLiteral("Dati riepilogativi iva 2024"));
    EXPECT_TRUE(Child<QCheckBox>(&w, "Check3")->isChecked());
    Tick(&w, "Check1", true);
    Click(&w, "command1");
    EXPECT_EQ(previews, 1);
    EXPECT_TRUE(Printed(QStringLiteral("LIQUIDAZIONE IVA Anno: 2024")));
    EXPECT_TRUE(Printed(QStringLiteral("Credito precedente:          50,00")));
    EXPECT_TRUE(Printed(QStringLiteral("Iva a credito:              248,00")));
    EXPECT_EQ(Balances(), b);
}

TEST_F(SettlementWindowsTest, PreviousYearCreditKeepsOtherSlots)
{
    VatBalanceRecord b;
    b.PeriodBalance[4] = 12;
    b.PreviousYearCredit = 300;
    SetBalances(b);
    REGCRED* w = Opened<REGCRED>("e10", "REGCRED");
    ASSERT_NE(w, nullptr);
    // The field opens with the stored credit: "OK" keeps it.
    EXPECT_EQ(Child<QLineEdit>(w, "text1")->text(), QStringLiteral("300,00"));
    Click(w, "command1");
    EXPECT_EQ(Balances(), b);

    w = Opened<REGCRED>("e10", "REGCRED");
    ASSERT_NE(w, nullptr);
    b.PeriodBalance[6] = 77;  // written by another workstation meanwhile
    SetBalances(b);
    Type(w, "text1", QStringLiteral("1.234,56"));
    Click(w, "command1");
    VatBalanceRecord expected = b;
    expected.PreviousYearCredit = 1234.56;
    EXPECT_EQ(Balances(), expected);

    w = Opened<REGCRED>("e10", "REGCRED");
    ASSERT_NE(w, nullptr);
    Type(w, "text1", QStringLiteral("-5,00"));
    Click(w, "command1");
    EXPECT_EQ(messages->Count(), 1);
    EXPECT_EQ(Balances(), expected);
    Type(w, "text1", QString());
    Click(w, "command1");
    expected.PreviousYearCredit = 0;
    EXPECT_EQ(Balances(), expected);
}

TEST_F(SettlementWindowsTest, PreviousYearCreditChangedElsewhereIsAskedNamingTheOthersValue)
{
    VatBalanceRecord b;
    b.PreviousYearCredit = 300;
    SetBalances(b);
    REGCRED* w = Opened<REGCRED>("e10", "REGCRED");
    ASSERT_NE(w, nullptr);
    b.PreviousYearCredit = 450;  // stored by another workstation meanwhile
    SetBalances(b);

    // "NO": the other's credit stays and is shown; the window stays open.
    Type(w, "text1", QStringLiteral("500,00"));
    messages->Answer(MsgNo);
    Click(w, "command1");
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_TRUE(messages->Last().text.contains(QStringLiteral("il credito dell'anno precedente")));
    EXPECT_TRUE(messages->Last().text.contains(QStringLiteral("Credito: 450,00"))) << messages->Last().text.toStdString();
    EXPECT_EQ(Balances(), b);
    EXPECT_EQ(Child<QLineEdit>(w, "text1")->text(), QStringLiteral("450,00"));
    EXPECT_TRUE(w->isVisible());

    // Typed again over what it shows now: no question, stored.
    Type(w, "text1", QStringLiteral("500,00"));
    Click(w, "command1");
    EXPECT_EQ(messages->Count(), 1);
    VatBalanceRecord expected = b;
    expected.PreviousYearCredit = 500;
    EXPECT_EQ(Balances(), expected);

    // "SI": the window's credit over the other's.
    w = Opened<REGCRED>("e10", "REGCRED");
    ASSERT_NE(w, nullptr);
    b.PreviousYearCredit = 600;
    SetBalances(b);
    Type(w, "text1", QStringLiteral("700,00"));
    messages->Answer(MsgYes);
    Click(w, "command1");
    EXPECT_EQ(messages->Count(), 2);
    expected.PreviousYearCredit = 700;
    EXPECT_EQ(Balances(), expected);

    // The same credit typed on both: nothing to ask.
    w = Opened<REGCRED>("e10", "REGCRED");
    ASSERT_NE(w, nullptr);
    b.PreviousYearCredit = 800;
    SetBalances(b);
    Type(w, "text1", QStringLiteral("800,00"));
    Click(w, "command1");
    EXPECT_EQ(messages->Count(), 2);
    EXPECT_EQ(Balances(), b);
}

TEST_F(SettlementWindowsTest, BalanceChangeAfterConfirmation)
{
    VatBalanceRecord b;
    b.PeriodBalance[1] = 5;
    b.PreviousYearCredit = 300;
    SetBalances(b);
    varsi* w = Opened<varsi>("e14", "varsi");
    ASSERT_NE(w, nullptr);
    Tick(w, "Option2", true);
    Tick(w, "trim2", true);
    Type(w, "TEXT1", QStringLiteral("-300,50"));
    messages->Answer(7);  // "No"
    Click(w, "command1");
    EXPECT_EQ(messages->Last().text, QStringLiteral("Variare il saldo iva con il valore inserito?"));
    EXPECT_EQ(messages->Last().style, 292);
    EXPECT_EQ(Balances(), b);
    EXPECT_TRUE(w->isVisible());
    messages->Answer(6);
    Click(w, "command1");
    VatBalanceRecord expected = b;
    expected.PeriodBalance[2] = -300.5;
    EXPECT_EQ(Balances(), expected);
}

TEST_F(SettlementWindowsTest, UnreadableBalanceRecordStoresNothing)
{
    {
        VmxHandle h = 0;
        ASSERT_EQ(VmxOpen(Name("si"), 0, 3, h, ArchivePassword), VmxStat::Ok);
        ASSERT_EQ(VmxDelete(h, "1"), VmxStat::Ok);
        VmxClose(h);
    }
    Purchase("08", 1000, "22", 220);
    LIQIVA* w = Opened<LIQIVA>("e6", "LIQIVA");
    ASSERT_NE(w, nullptr);
    Tick(w, "Check1", true);
    Click(w, "command1");
    EXPECT_TRUE(Printed(QStringLiteral("Credito precedente:           0,00")));
    EXPECT_GE(messages->Count(), 1);  // the failed read was reported
    EXPECT_DOUBLE_EQ(Balances().PreviousYearCredit, -999999);  // still no record
}

// ---------------------------------------------------------------- a final
// run beside a registration of its month on another workstation

class FinalRunBesideRegistrationTest : public SettlementWindowsTest {
protected:
    void SetUp() override
    {
        SettlementWindowsTest::SetUp();
        if (HasFatalFailure()) return;
        SetCounter("iv", 100);
        Purchase("03", 1000, "22", 220);
        Sale("03", 500, "22", 110);
    }
    void TearDown() override
    {
        SetSettlementStoreHook({});
        SettlementWindowsTest::TearDown();
    }

    // March, final, in the settlement window.
    LIQIVA* MarchFinal()
    {
        LIQIVA* w = Opened<LIQIVA>("e6", "LIQIVA");
        if (!w) return nullptr;
        Tick(w, "mese3", true);
        Tick(w, "Check1", true);
        return w;
    }

    // The invoice the other workstation registers: 100 + 22 % in March.
    // The credit of March is 220 - 110 = 110 without it, 88 with it.
    static SalesVatRecord Invoice() { return registerworkstation::RegisteredRow<SalesVatRecord>("03", 100, "22", 22); }
    static constexpr double kWithout = 110;
    static constexpr double kWith = 88;

    // The child's answer, once its registration is committed (still under
    // its lock): whether March's balance was stored already.
    static constexpr int kLandedBeforeStore = 10;
    static constexpr int kLandedAfterStore = 20;
    static int WhenLanded()
    {
        const VatBalanceRecord b = Balances();
        if (b.PreviousYearCredit == -999999) return 97;
        return b.PeriodBalance[3] == 0 ? kLandedBeforeStore : kLandedAfterStore;
    }

    // March settled again from what the registers hold now.
    static double Recomputed()
    {
        SettlementOptions o;
        o.kind = SettlementPeriodKind::Monthly;
        o.month = 3;
        return ComputeSettlementFromArchives(o).balance;
    }

    // The stored balance counts the invoice exactly when the invoice landed
    // before the store, and the registers keep it either way.
    void ExpectWholeBeforeOrAfter(int landed)
    {
        ASSERT_TRUE(landed == kLandedBeforeStore || landed == kLandedAfterStore) << landed;
        EXPECT_DOUBLE_EQ(Balances().PeriodBalance[3], landed == kLandedBeforeStore ? kWith : kWithout);
        EXPECT_DOUBLE_EQ(Recomputed(), kWith);
    }

    static int ExitOf(testsupport::Workstation& child)
    {
        const int status = child.Wait(std::chrono::seconds(60));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

// The other workstation is registering (it holds the lock) when "OK" is
// pressed: the settlement waits for it and counts the invoice. The other
// workstation keeps its lock until the settlement's wait has begun (a mark).
TEST_F(FinalRunBesideRegistrationTest, WaitsForARegistrationUnderWayAndCountsIt)
{
    LIQIVA* w = MarchFinal();
    ASSERT_NE(w, nullptr);
    const std::string waited = testsupport::FreshFolder("vat-settlement-wait") + "attesa";
    auto child = testsupport::Workstation::Fork([&waited] {
        return registerworkstation::RegisterRow(Invoice(), &WhenLanded, waited);
    });
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.WaitForMark('l'));
    {
        // Set once the child holds the lock: only the settlement waits.
        const testsupport::LockWaitMark mark(waited);
        Click(w, "command1");
        EXPECT_TRUE(mark.waited()) << "the settlement did not wait for the registration's lock";
    }
    const int landed = ExitOf(child);
    EXPECT_EQ(landed, kLandedBeforeStore) << "98: the registration never saw the settlement wait";
    ExpectWholeBeforeOrAfter(landed);
    EXPECT_TRUE(Printed(QStringLiteral("Iva a credito:               88,00")));
    EXPECT_EQ(prints, 1);
}

// The other workstation registers while the settlement has read the
// registers and not yet stored: the registration waits for the store and
// lands after it, so the stored balance is that of the rows read.
TEST_F(FinalRunBesideRegistrationTest, RegistrationDuringTheRunLandsAfterTheStore)
{
    LIQIVA* w = MarchFinal();
    ASSERT_NE(w, nullptr);
    const std::string waiting = testsupport::FreshFolder("vat-settlement-store") + "attesa";
    std::optional<testsupport::Workstation> child;
    bool sawItWait = false, landedDuringRun = false;
    SetSettlementStoreHook([&] {
        child.emplace(testsupport::Workstation::Fork([&waiting] {
            const testsupport::LockWaitMark mark(waiting);
            return registerworkstation::RegisterRow(Invoice(), &WhenLanded);
        }));
        if (!child->WaitForMark('s')) return;
        // The registration meets the settlement's lock and waits for it.
        sawItWait = testsupport::WaitForFile(waiting);
        landedDuringRun = child->WaitForMark('w', std::chrono::milliseconds(0));
    });
    Click(w, "command1");
    SetSettlementStoreHook({});
    ASSERT_TRUE(child && child->started());
    const int landed = ExitOf(*child);
    EXPECT_TRUE(sawItWait) << "the registration never waited for the settlement's lock";
    EXPECT_FALSE(landedDuringRun);
    EXPECT_EQ(landed, kLandedAfterStore);
    ExpectWholeBeforeOrAfter(landed);
    EXPECT_TRUE(Printed(QStringLiteral("Iva a credito:              110,00")));

    // A run that is not final takes no lock and stores nothing: it counts
    // the invoice now in the registers.
    Tick(w, "Check1", false);
    Click(w, "command1");
    EXPECT_TRUE(Printed(QStringLiteral("Iva a credito:               88,00")));
    EXPECT_DOUBLE_EQ(Balances().PeriodBalance[3], kWithout);
}

// The other workstation registers while the final run is being printed
// (the printer dialog or the preview open): the paper does not show what
// the registers hold, so the run is not recorded and the operator is told
// to repeat it, naming the period. A registration of another month leaves
// the paper right: the run is recorded.
struct PrintedRunCase {
    const char* name;
    bool preview;
    bool quarterly;
    const char* month;  // of the invoice registered meanwhile
    double stored;      // the period's balance after the run
    const char* told;   // the period the message names, or nothing
};

class FinalRunPrintedTest : public FinalRunBesideRegistrationTest,
                            public ::testing::WithParamInterface<PrintedRunCase> {};

TEST_P(FinalRunPrintedTest, ARegistrationDuringThePrintIsToldAndTheRunNotRecorded)
{
    const PrintedRunCase& c = GetParam();
    LIQIVA* w = MarchFinal();
    ASSERT_NE(w, nullptr);
    if (c.quarterly) {
        Tick(w, "Option2", true);
        Tick(w, "trim1", true);
    }
    Tick(w, "Check3", c.preview);
    int landed = -1;
    auto registerMeanwhile = [&landed, month = c.month] {
        auto child = testsupport::Workstation::Fork([month] {
            return registerworkstation::RegisterRow(
                registerworkstation::RegisteredRow<SalesVatRecord>(month, 100, "22", 22), &WhenLanded);
        });
        if (child.started()) landed = ExitOf(child);
    };
    const PrintHooks captured = PrintOutputHooks();
    PrintHooks& hooks = PrintOutputHooks();
    hooks.print = [registerMeanwhile, print = hooks.print](const PageDocument& doc, QPrinter* printer) {
        const bool done = print(doc, printer);
        registerMeanwhile();
        return done;
    };
    // From the preview the operator prints (only a run on paper is
    // recorded); the invoice lands while the print is handed over.
    const auto printFromPreview = [modal = hooks.runModal](ANTEP& preview) {
        modal(preview);
        preview.findChild<QPushButton*>(QStringLiteral("command1"))->click();
    };
    hooks.runModal = printFromPreview;
    Click(w, "command1");
    PrintOutputHooks() = captured;
    PrintOutputHooks().runModal = printFromPreview;

    // The invoice landed while the paper was out, before anything was
    // stored; the paper shows the period without it.
    EXPECT_EQ(landed, kLandedBeforeStore);
    EXPECT_EQ(prints, 1);
    EXPECT_EQ(previews, c.preview ? 1 : 0);
    EXPECT_TRUE(Printed(QStringLiteral("Iva a credito:              110,00")));
    EXPECT_DOUBLE_EQ(Balances().PeriodBalance[c.quarterly ? 1 : 3], c.stored);
    if (!c.told) {
        EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
        return;
    }
    EXPECT_EQ(messages->Texts(),
              QStringList{QStringLiteral("Durante la stampa sono state registrate, variate o annullate registrazioni "
                                         "%1.\nLa liquidazione definitiva non è stata registrata: ripetere la "
                                         "liquidazione.")
                              .arg(QString::fromUtf8(c.told))});
    EXPECT_EQ(messages->Last().style, 48);

    // Repeated, the run counts the invoice and is recorded.
    messages->Clear();
    Click(w, "command1");
    EXPECT_TRUE(Printed(QStringLiteral("Iva a credito:               88,00")));
    EXPECT_DOUBLE_EQ(Balances().PeriodBalance[c.quarterly ? 1 : 3], kWith);
    EXPECT_EQ(messages->Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FinalRunPrintedTest,
    ::testing::Values(PrintedRunCase{"PrintedMarch", false, false, "03", 0, "del mese di Marzo"},
                      PrintedRunCase{"PreviewedMarch", true, false, "03", 0, "del mese di Marzo"},
                      PrintedRunCase{"PrintedApril", false, false, "04", 110, nullptr},
                      PrintedRunCase{"QuarterPrintedFebruary", false, true, "02", 0, "del 1° trimestre"}),
    [](const ::testing::TestParamInfo<PrintedRunCase>& info) { return std::string(info.param.name); });

}  // namespace
