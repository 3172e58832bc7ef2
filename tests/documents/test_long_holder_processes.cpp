// Registrations of several workstations meeting each other's locks: one
// held for a long step (as the VAT table's save holds a code while it walks
// its users) is waited for holding nothing, with the wait window; a true
// cycle is broken and both go through; a failure inside a registration's
// group writes its log entry only once its locks are let go; a document
// under revision on another workstation is not cancelled. The other
// workstations are this test program started again.
#include "registration_fixture.h"
#include "test_watchdog.h"

#include "archive/ErrorReport.h"
#include "archive/LockSet.h"
#include "archive/VatCodeRecord.h"
#include "common/LockWaitWindow.h"
#include "documents/DocumentRevision.h"
#include "shell/Startup.h"
#include "warehouse/StockMovementWrite.h"

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <sqlite3.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <set>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kHeldRevisedInvoice = 7;

testsupport::Workstation StartHolderChild(const std::string& role, const std::string& folder)
{
    return testsupport::Workstation::Spawn("LongHolderChild.Run",
                                           {"ZUNDO_LONG_HOLDER_ROLE=" + role, "ZUNDO_LONG_HOLDER_FOLDER=" + folder});
}

QString LetGoFile()
{
    return DataFolder + QStringLiteral("let-go");
}

// What the wait window of the child "code22" said.
QString WaitTextFile()
{
    return DataFolder + QStringLiteral("wait-text");
}

// Until the test makes LetGoFile() (a minute at most).
void WaitToLetGo()
{
    testsupport::WaitForFile(LetGoFile().toStdString(), std::chrono::seconds(60));
}

DocumentDraft InvoiceOf(int number, const char* article, const char* vat)
{
    DocumentDraft d = RegistrationTest::Draft(DocumentKind::AccompanyingInvoice, number, "ROSSI MARIO SRL");
    RegistrationTest::Line(d, 1, article, 2, 10, vat);
    RegistrationTest::Summarise(d);
    return d;
}

// A load of one A1, registered as the warehouse registers it.
bool MoveA1()
{
    StockMovementRecord m;
    m.ArticleCode = "A1";
    m.MovementDate = "20240310";
    m.MovementType = "ca";
    m.Quantity = 1;
    m.Value = 10;
    return RegisterStockMovement(m).written;
}

}  // namespace

// "code22": an invoice of A1 at VAT code 22, shown as the program shows a
// wait (the wait window of LockWaitHookScope): tells 's' before, then 'v'
// once the wait window is up while it holds nothing (its text written to
// WaitTextFile; ends with 30 when it holds something then); 0 when stored.
// "stopped22": holds code 22 for a step it never marks, tells 's' and stops
// (its process frozen) until killed. "stoppedReading": holds a read of the
// articles' archive ('s') and stops until continued. "code10": an invoice of A2 at code
// 10. "counterFirst"/"articleFirst": the counter "mm" and the article A1
// taken in one set, in that order (the second against the order, a cycle
// with the first), then a stock movement of A1; 's' once the first is held,
// then the second is asked once the test lets go. "failing": an invoice
// whose document write fails inside its group ('s' before; 'h' at that
// write, which fails once the test lets go; 0 when not stored). "revise": holds invoice 7 in revision ('s') until let go.
TEST(LongHolderChild, Run)
{
    const char* role = std::getenv("ZUNDO_LONG_HOLDER_ROLE");
    const char* folder = std::getenv("ZUNDO_LONG_HOLDER_FOLDER");
    if (!role || !folder) GTEST_SKIP() << "started by the long holder tests only";
    ScriptedMessages quiet;
    RegistrationTest::OpenChildCompany(folder);
    const std::string r = role;
    if (r == "code22") {
        LockWaitHookScope waits;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&look] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (!qobject_cast<LockWaitWindow*>(w) || !w->isVisible()) continue;
                if (VmxHoldsAnything()) _exit(30);
                QFile text(WaitTextFile());
                if (!text.open(QIODevice::WriteOnly) ||
                    text.write(static_cast<LockWaitWindow*>(w)->findChild<QLabel*>()->text().toUtf8()) < 0)
                    _exit(31);
                text.close();
                testsupport::TellParent('v');
                look.stop();
            }
        });
        look.start(20);
        testsupport::TellParent('s');
        _exit(RegisterDocument(InvoiceOf(1, "A1", "22"), [](int, int) { return true; }).written ? 0 : 10);
    }
    if (r == "stopped22") {
        VmxHandle civa = 0;
        if (VmxOpen(testsupport::ArchiveName("civa"), 0, 3, civa, ArchivePassword) != VmxStat::Ok ||
            VmxLock(civa, VatCodeLockKey("22")) != VmxStat::Ok)
            _exit(17);
        testsupport::TellParent('s');
        ::raise(SIGSTOP);
        _exit(18);
    }
    if (r == "stoppedInCommit") {
        // The articles' archive written and its transaction held at its
        // commit's lock (every other process's reads and writes of it wait),
        // then the process frozen until the test lets it go on.
        sqlite3* db = nullptr;
        const std::string file = testsupport::ArchiveName("ma") + ".ISD";
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
            sqlite3_exec(db, "BEGIN EXCLUSIVE; UPDATE meta SET v = v", nullptr, nullptr, nullptr) != SQLITE_OK)
            _exit(19);
        testsupport::TellParent('s');
        ::raise(SIGSTOP);
        _exit(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK && sqlite3_close(db) == SQLITE_OK
                  ? 0
                  : 20);
    }
    if (r == "stoppedReading") {
        // A read transaction of the articles' archive held (its shared
        // lock: another's commit of it waits), then the process frozen
        // until the test lets it go on.
        sqlite3* db = nullptr;
        const std::string file = testsupport::ArchiveName("ma") + ".ISD";
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
            sqlite3_exec(db, "BEGIN; SELECT count(*) FROM r", nullptr, nullptr, nullptr) != SQLITE_OK)
            _exit(21);
        testsupport::TellParent('s');
        ::raise(SIGSTOP);
        _exit(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK && sqlite3_close(db) == SQLITE_OK
                  ? 0
                  : 22);
    }
    if (r == "code10") _exit(RegisterDocument(InvoiceOf(1, "A2", "10"), [](int, int) { return true; }).written ? 0 : 11);
    if (r == "counterFirst" || r == "articleFirst") {
        OpenMa();
        OpenMm();
        LockSet locks;
        const bool counterFirst = r == "counterFirst";
        if (counterFirst)
            locks.add(HandlePr, LockRank::Counter, "mm");
        else
            locks.add(HandleMa, LockRank::Article, "A1");
        if (locks.take() != VmxStat::Ok) _exit(12);
        testsupport::TellParent('s');
        WaitToLetGo();
        if (counterFirst)
            locks.add(HandleMa, LockRank::Article, "A1");
        else
            locks.add(HandlePr, LockRank::Counter, "mm");
        VmxTakeLockOrderFaults();  // the second asks against the order on purpose
        if (locks.take() != VmxStat::Ok) _exit(13);
        _exit(MoveA1() ? 0 : 14);
    }
    if (r == "failing") {
        VmxSetWriteFaultHook([](const std::string& archive, const std::string&) {
            if (archive.size() < 2 || archive.compare(archive.size() - 2, 2, "xx") != 0) return VmxStat::Ok;
            testsupport::TellParent('h');  // inside the group, its counter held
            WaitToLetGo();
            return VmxStat::DiskError;
        });
        testsupport::TellParent('s');
        const bool written = RegisterDocument(InvoiceOf(1, "A1", "22"), [](int, int) { return true; }).written;
        // As the program does as it ends: the entry that met the log's turn
        // held is written once the turn is given.
        WriteKeptLogEntriesAtEnd(std::chrono::seconds(30));
        _exit(written ? 15 : 0);
    }
    if (r == "revise") {
        DocumentRevisionLock hold;
        if (TakeDocumentForRevision(hold, DocumentKind::AccompanyingInvoice, kHeldRevisedInvoice).refusal !=
            RevisionRefusalKind::None)
            _exit(16);
        testsupport::TellParent('s');
        WaitToLetGo();
        _exit(0);
    }
    _exit(3);
}

class LongHolderProcessesTest : public RegistrationTest {
protected:
    void SetUp() override
    {
        RegistrationTest::SetUp();
        if (HasFatalFailure()) return;
        for (const auto& [code, rate] : {std::pair{"22", 22}, {"10", 10}}) {
            VatCodeRecord vat;
            vat.Code = code;
            vat.Rate = rate;
            vat.Description = std::string("Iva ") + code + "%";
            ASSERT_EQ(WriteRecord("civa", code, vat), VmxStat::Ok);
        }
        QFile::remove(LetGoFile());
    }

    static void LetGo()
    {
        QFile f(LetGoFile());
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    }
};

// Code 22 held elsewhere for a long step (the VAT table's save walking its
// users): the invoice naming it lets go of its counters and articles and
// waits with the wait window, holding nothing, the window naming the save;
// meanwhile an invoice of code 10 goes through within seconds; let go, the
// first is stored too, each under its own number.
TEST_F(LongHolderProcessesTest, ARegistrationWaitsForALongStepHoldingNothingWhileAnotherCodeGoesThrough)
{
    VmxHandle civa = 0;
    ASSERT_EQ(VmxOpen(testsupport::ArchiveName("civa"), 0, 3, civa, ArchivePassword), VmxStat::Ok);
    ASSERT_EQ(VmxLock(civa, VatCodeLockKey("22")), VmxStat::Ok);
    VmxMarkLongStep(civa, true, int(LongStepKind::VatTableSave));
    ReleaseCompany();

    auto waiting = StartHolderChild("code22", folder);
    ASSERT_TRUE(waiting.WaitForMark('s'));
    ASSERT_TRUE(waiting.WaitForMark('v')) << "no wait window, or one shown holding locks";
    {
        QFile text(WaitTextFile());
        ASSERT_TRUE(text.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(text.readAll()),
                  "In attesa: un'altra postazione sta registrando la tabella dei codici IVA\u2026");
    }
    const auto start = std::chrono::steady_clock::now();
    auto other = StartHolderChild("code10", folder);
    EXPECT_EQ(testsupport::ExitCode(other.Wait(std::chrono::seconds(30))), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8))
        << "the other code's invoice queued behind the waiting one";
    VmxUnlock(civa, VatCodeLockKey("22"));
    EXPECT_EQ(testsupport::ExitCode(waiting.Wait(std::chrono::seconds(30))), 0);
    VmxClose(civa);
    ReopenCompany();

    const auto docs = Documents();
    ASSERT_EQ(docs.size(), 2u);
    std::set<std::string> numbers, codes;
    for (const auto& [key, x] : docs) {
        EXPECT_TRUE(numbers.insert(x.NumberSlot6).second) << x.NumberSlot6;
        codes.insert(x.LineVatCodes[1]);
    }
    EXPECT_EQ(codes, (std::set<std::string>{"10", "22"}));
    EXPECT_EQ(VatRows().size(), 2u);
}

// A workstation stopped (its process frozen) while it held code 22 for a
// short step it never marked: the invoice naming the code claims no cycle
// with it; past the bound it lets go of everything and waits, the wait
// window saying that the code is in use elsewhere and for how long, well
// past the time the tries of a cycle would have refused it; "Annulla" ends
// the wait with nothing stored and nothing said.
TEST_F(LongHolderProcessesTest, ACodeHeldByAStoppedWorkstationIsToldAsHeldAndAnnullaStoresNothing)
{
    ReleaseCompany();
    auto holder = StartHolderChild("stopped22", folder);
    ASSERT_TRUE(holder.WaitForMark('s'));
    ReopenCompany();
    // A short bound: five tries of a cycle end within two seconds.
    VmxSetHeldLockWaitBound(300);
    struct Restore {
        ~Restore() { VmxSetHeldLockWaitBound(3000); }
    } restore;
    const LockWaitHookScope waits;
    QStringList told;
    bool heldSomething = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        LockWaitWindow* shown = ShownLockWaitWindow();
        if (!shown) return;
        const QString text = shown->findChild<QLabel*>()->text();
        if (told.isEmpty() || told.back() != text) told.append(text);
        if (!text.contains(QStringLiteral(" da 5 secondi"))) return;
        heldSomething = VmxHoldsAnything();
        QTest::mouseClick(shown->cancelButton(), Qt::LeftButton);
    });
    look.start(20);
    const DocumentRegistrationResult r = RegisterDocument(InvoiceOf(1, "A1", "22"), [](int, int) { return true; });
    look.stop();

    EXPECT_FALSE(r.written);
    EXPECT_TRUE(told.contains(QStringLiteral("In attesa: il codice IVA «22» è in uso su un'altra postazione da 5 secondi.")))
        << told.join(QStringLiteral(" | ")).toStdString();
    EXPECT_FALSE(heldSomething) << "the wait went on holding the registration's locks";
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(ShownLockWaitWindow(), nullptr);
    EXPECT_TRUE(Documents().empty());
    EXPECT_TRUE(VatRows().empty());
    EXPECT_EQ(testsupport::ExitCode(holder.KillAfter(std::chrono::milliseconds(0))), 128 + SIGKILL);
}

// Another workstation frozen inside its commit of the articles' archive:
// the invoice waits as for any lock, the hourglass and then the wait window
// naming the archive, its seconds going on past the half minute after
// which the engine used to answer an archive error; "Annulla" gives it up
// with nothing stored and nothing said; waited for again, it is stored
// once the other goes on, without an archive error.
TEST_F(LongHolderProcessesTest, AWorkstationFrozenInItsCommitIsWaitedForAndToldNeverAnArchiveError)
{
    testsupport::AllowTestTime(std::chrono::seconds(240));
    ReleaseCompany();
    auto holder = StartHolderChild("stoppedInCommit", folder);
    ASSERT_TRUE(holder.WaitForMark('s'));
    ReopenCompany();
    const LockWaitHookScope waits;

    // Given up at the first wait window.
    bool hourglass = false;
    QStringList told;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor)
            hourglass = true;
        LockWaitWindow* shown = ShownLockWaitWindow();
        if (!shown) return;
        told.append(shown->findChild<QLabel*>()->text());
        QTest::mouseClick(shown->cancelButton(), Qt::LeftButton);
    });
    look.start(10);
    const DocumentRegistrationResult given = RegisterDocument(InvoiceOf(1, "A1", "22"), [](int, int) { return true; });
    look.stop();
    EXPECT_FALSE(given.written);
    EXPECT_TRUE(hourglass);
    ASSERT_FALSE(told.isEmpty()) << "no wait window";
    EXPECT_EQ(told.front(), QStringLiteral("In attesa: un'altra postazione sta registrando nell'archivio «magazzino»\u2026"));
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(ShownLockWaitWindow(), nullptr);

    // Waited for past the half minute, then the other goes on (the
    // operator's next try comes from the event loop).
    QCoreApplication::processEvents();
    told.clear();
    bool resumed = false;
    QObject::disconnect(&look, &QTimer::timeout, nullptr, nullptr);
    QObject::connect(&look, &QTimer::timeout, [&] {
        LockWaitWindow* shown = ShownLockWaitWindow();
        if (!shown || resumed) return;
        const QString text = shown->findChild<QLabel*>()->text();
        if (told.isEmpty() || told.back() != text) told.append(text);
        if (!text.contains(QStringLiteral(" da 35 secondi"))) return;
        resumed = true;
        ::kill(holder.pid(), SIGCONT);
    });
    look.start(10);
    const DocumentRegistrationResult stored = RegisterDocument(InvoiceOf(1, "A1", "22"), [](int, int) { return true; });
    look.stop();
    EXPECT_TRUE(resumed) << told.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(stored.written);
    EXPECT_TRUE(told.contains(QStringLiteral("In attesa: l'archivio «magazzino» è in uso su un'altra postazione da 35 secondi.")))
        << told.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(ShownLockWaitWindow(), nullptr);
    EXPECT_EQ(testsupport::ExitCode(holder.Wait(std::chrono::seconds(30))), 0);
    EXPECT_EQ(Documents().size(), 1u);
    EXPECT_EQ(VatRows().size(), 1u);
}

// The invoice's commit waits for another workstation frozen inside a read
// of the articles' archive. Meanwhile a timer of the window reads an
// article: refused, nothing of the waiting registration touched. One
// "Annulla", at the first or a later tick of the wait window, ends it with
// nothing stored, nothing said and no second wait; waited for, it is stored
// once when the other goes on.
TEST_F(LongHolderProcessesTest, ACommitWaitingForAnotherWorkstationIsGivenUpWholeOrStoredOnce)
{
    testsupport::AllowTestTime(std::chrono::seconds(120));
    ReleaseCompany();
    auto holder = StartHolderChild("stoppedReading", folder);
    ASSERT_TRUE(holder.WaitForMark('s'));
    ReopenCompany();
    VmxHandle ma = 0;
    ASSERT_EQ(VmxOpen(testsupport::ArchiveName("ma"), 0, 3, ma, ArchivePassword), VmxStat::Ok);
    const LockWaitHookScope waits;

    for (const int cancelAt : {1, 4}) {
        SCOPED_TRACE(cancelAt);
        int ticks = 0;
        int windows = 0;
        QPointer<LockWaitWindow> last;
        std::set<VmxStatus> reads;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            std::string key = "A1", key2, pk, record;
            reads.insert(VmxGetEncoded(ma, 0, VmxOp::Find, key, key2, pk, record));
            LockWaitWindow* shown = ShownLockWaitWindow();
            if (!shown) return;
            if (!last) ++windows;
            last = shown;
            if (++ticks == cancelAt) QTest::mouseClick(shown->cancelButton(), Qt::LeftButton);
        });
        look.start(10);
        const DocumentRegistrationResult given =
            RegisterDocument(InvoiceOf(1, "A1", "22"), [](int, int) { return true; });
        look.stop();
        EXPECT_FALSE(given.written);
        EXPECT_EQ(windows, 1);
        EXPECT_EQ(reads, std::set<VmxStatus>{VmxStat::InWait});
        EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(ShownLockWaitWindow(), nullptr);
        EXPECT_FALSE(VmxHoldsAnything());
        // The operator's next try comes from the event loop.
        QCoreApplication::processEvents();
    }
    // Nothing of the two given up was stored.
    std::string key = "A1", key2, pk, record;
    EXPECT_EQ(VmxGetEncoded(ma, 0, VmxOp::Find, key, key2, pk, record), VmxStat::Ok);
    EXPECT_TRUE(Documents().empty());
    EXPECT_TRUE(VatRows().empty());

    // Waited for: the other goes on, the invoice is stored once.
    bool resumed = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (resumed || !ShownLockWaitWindow()) return;
        resumed = true;
        ::kill(holder.pid(), SIGCONT);
    });
    look.start(10);
    const DocumentRegistrationResult stored = RegisterDocument(InvoiceOf(1, "A1", "22"), [](int, int) { return true; });
    look.stop();
    EXPECT_TRUE(resumed);
    EXPECT_TRUE(stored.written);
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(testsupport::ExitCode(holder.Wait(std::chrono::seconds(30))), 0);
    VmxClose(ma);
    EXPECT_EQ(Documents().size(), 1u);
    EXPECT_EQ(VatRows().size(), 1u);
}

// Two workstations each hold what the other asks next: both are cut at the
// bound, let go of everything, and take all again in order; both stored.
TEST_F(LongHolderProcessesTest, ATrueCycleIsBrokenAndBothAreStoredAfterTheRetry)
{
    const std::size_t movements = Movements().size();
    ReleaseCompany();
    auto first = StartHolderChild("counterFirst", folder);
    ASSERT_TRUE(first.WaitForMark('s'));
    auto second = StartHolderChild("articleFirst", folder);
    ASSERT_TRUE(second.WaitForMark('s'));
    const auto start = std::chrono::steady_clock::now();
    LetGo();
    EXPECT_EQ(testsupport::ExitCode(first.Wait(std::chrono::seconds(40))), 0);
    EXPECT_EQ(testsupport::ExitCode(second.Wait(std::chrono::seconds(40))), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    ReopenCompany();
    EXPECT_EQ(Movements().size(), movements + 2);
}

// The log's turn held by another workstation: the registration that failed
// inside its group lets go of its locks (counter "xx" free) with its log
// entry kept, and writes it once the turn is given.
TEST_F(LongHolderProcessesTest, AFailureInsideTheGroupLetsGoOfTheLocksBeforeItsLogEntryWaits)
{
    const QString log = LogFileName();
    const int fd = ::open(log.toLocal8Bit().constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    struct flock turn {};
    turn.l_type = F_WRLCK;
    turn.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &turn), 0);
    ReleaseCompany();

    auto failing = StartHolderChild("failing", folder);
    ASSERT_TRUE(failing.WaitForMark('s'));
    VmxHandle pr = 0;
    ASSERT_EQ(VmxOpen(testsupport::ArchiveName("pr"), 0, 3, pr, ArchivePassword), VmxStat::Ok);
    // The counter is held by the child at its failing write, then let go
    // with the group while the log's turn is still held here.
    ASSERT_TRUE(failing.WaitForMark('h')) << "the document write never came";
    const VmxStatus held = VmxLock(pr, "xx");
    if (held == VmxStat::Ok) VmxUnlock(pr, "xx");
    EXPECT_EQ(held, VmxStat::RecordLocked) << "the counter was not held at the write";
    LetGo();
    bool seenFree = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!seenFree && std::chrono::steady_clock::now() < until) {
        seenFree = VmxLock(pr, "xx") == VmxStat::Ok;
        if (seenFree)
            VmxUnlock(pr, "xx");
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(2));  // between two looks at the lock
    }
    VmxClose(pr);
    EXPECT_TRUE(seenFree) << "the counter stayed held while the log's turn was waited for";
    QFile before(log);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    EXPECT_FALSE(before.readAll().contains("Errore:")) << "written without the turn";
    turn.l_type = F_UNLCK;
    ::fcntl(fd, F_OFD_SETLK, &turn);
    ::close(fd);
    EXPECT_EQ(testsupport::ExitCode(failing.Wait(std::chrono::seconds(30))), 0);
    ReopenCompany();
    QFile after(log);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    const QByteArray written = after.readAll();
    EXPECT_TRUE(written.contains("Archivio: documenti Posizione:")) << "the failure's log entry was lost: " << written.toStdString();
    EXPECT_TRUE(Documents().empty());
}

// Invoice 7 held in revision on another workstation: its cancellation is
// refused naming the revision, nothing written; let go, it is cancelled.
TEST_F(LongHolderProcessesTest, ADocumentUnderRevisionElsewhereIsNotCancelled)
{
    const DocumentRegistrationResult r = Register(InvoiceOf(kHeldRevisedInvoice, "A1", "22"));
    ASSERT_TRUE(r.written);
    ReleaseCompany();
    auto reviser = StartHolderChild("revise", folder);
    ASSERT_TRUE(reviser.WaitForMark('s'));
    ReopenCompany();

    const DocumentCancellationResult refused = CancelDocument(r.documentKey, QStringLiteral("fv"), kHeldRevisedInvoice);
    EXPECT_FALSE(refused.written);
    ASSERT_TRUE(refused.refusal);
    EXPECT_EQ(refused.refusal->text, DocumentUnderRevisionMessage());
    EXPECT_EQ(Documents().size(), 1u);
    EXPECT_EQ(VatRows().size(), 1u);

    LetGo();
    EXPECT_EQ(testsupport::ExitCode(reviser.Wait(std::chrono::seconds(30))), 0);
    EXPECT_TRUE(CancelDocument(r.documentKey, QStringLiteral("fv"), kHeldRevisedInvoice).written);
    EXPECT_TRUE(VatRows().empty());
}
