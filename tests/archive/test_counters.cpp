// Counters and numbering: stock movements, the duplicate-key recovery, the
// document routines, and numbering by two processes at once.
#include "archive_fixture.h"

#include "archive/Counters.h"

#include <QTextStream>
#include <set>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Exercises the routines that take the next number from a "pr" counter and store a record under
// the key built from it. A test sets the counter and fills a global write buffer, calls the
// routine, then reads the outcome from ArchiveStatus, WorkKey, the counter and the stored records.
// The counters are reached through HandlePr, so tests that alter the counter file directly or fork
// processes close that handle first.
class CountersTest : public ArchiveFixture {};

TEST_F(CountersTest, KeysFromCounterValues)
{
    // Numbers are padded with zeros to the key length, so 152 becomes 00000152. The text form puts
    // one blank before the digits instead, which is the shape of the tt keys used below.
    EXPECT_EQ(EightDigitKey(152), "00000152");
    EXPECT_EQ(FiveDigitKey(51), "00051");
    EXPECT_EQ(NumberTextKey(152), " 152");
}

TEST_F(CountersTest, StockMovementSkipsTakenNumbersAndTrimsTheArticle)
{
    StockMovementRecord existing;
    existing.MovementType = "ca";
    ASSERT_EQ(WriteRecord("mm", "00000101", existing), VmxStat::Ok);
    ASSERT_EQ(WriteRecord("mm", "00000102", existing), VmxStat::Ok);
    // With the counter at 100 the next numbers are 101 and 102, both taken above, so the movement
    // must land on 103 and leave the counter there.
    SetCounter("mm", 100);

    WriteBufferMm = {};
    WriteBufferMm.MovementType = "sc";
    // Blanks on both sides check that the article code is trimmed at both ends before it is
    // stored.
    WriteBufferMm.ArticleCode = "  ART-7   ";
    WriteBufferMm.Quantity = 2;
    WriteStockMovement();

    EXPECT_EQ(ArchiveStatus, 0);
    EXPECT_EQ(WorkKey, "00000103");
    EXPECT_EQ(Counter("mm"), 103);
    EXPECT_EQ(messages->Count(), 0);
    StockMovementRecord stored;
    ASSERT_EQ(ReadRecord("mm", "00000103", stored), VmxStat::Ok);
    EXPECT_EQ(stored.ArticleCode, "ART-7");
    EXPECT_EQ(stored.MovementType, "sc");
}

// The counter's stored record cannot be read: the numbering stops, the
// counter is not written from whatever the read buffer held, no movement
// is stored.
TEST_F(CountersTest, FailedCounterReadNeverWritesTheCounter)
{
    SetCounter("mm", 50);
    // The archive is closed before its file is changed through a separate SQLite connection, and
    // reopened afterwards.
    VmxClose(HandlePr);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folder + "2024ABpr.ISD").c_str(), &db), SQLITE_OK);
    // The key is cast because SQLite never treats a text value as equal to a blob; without the
    // cast the update would match no row.
    ASSERT_EQ(sqlite3_exec(db, "UPDATE r SET d = x'01' WHERE pk = CAST('mm' AS BLOB)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    // An UPDATE that matches nothing still returns SQLITE_OK, so the row count is what proves the
    // record was damaged.
    ASSERT_EQ(sqlite3_changes(db), 1);
    sqlite3_close(db);
    OpenArchive(HandlePr, "pr", 1);

    // If the failed read were ignored, numbering would go on from this 3 and overwrite the
    // counter.
    ReadBufferPr.Value = 3;  // left by some earlier read
    WriteBufferMm = {};
    WriteBufferMm.ArticleCode = "A";
    WriteStockMovement();

    EXPECT_NE(ArchiveStatus, 0);
    EXPECT_EQ(WorkKey, "");
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_TRUE(messages->Last().text.contains("Operazione: lettura dati\rArchivio: progressivi\rPosizione:  58"));
    EXPECT_TRUE(Keys<StockMovementRecord>("mm").empty());

    VmxClose(HandlePr);
    ASSERT_EQ(sqlite3_open((folder + "2024ABpr.ISD").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT hex(d) FROM r WHERE pk = CAST('mm' AS BLOB)", -1, &s, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    // The stored bytes are still the damaged ones, so nothing was written over them. The text
    // belongs to the statement and has to be compared before it is finalized.
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "01");
    sqlite3_finalize(s);
    sqlite3_close(db);
}

TEST_F(CountersTest, MissingCounterStopsTheNumbering)
{
    ReadBufferPr.Value = 77;
    std::int32_t value = 0;
    EXPECT_FALSE(TakeCounterNumber("nonesiste", 58, 59, value));
    EXPECT_EQ(ArchiveStatus, 1);
    // The failed take must not create the counter as a side effect, so it still reads as absent.
    EXPECT_EQ(Counter("nonesiste"), -1);
    EXPECT_EQ(messages->Count(), 1);
}

TEST_F(CountersTest, RecoveryTakesTheNextFreeNumbers)
{
    // tt: " 6" and " 7" are taken as well; three numbers are taken from "dati".
    OpenTt();
    EntryRowRecord row;
    for (const char* k : {" 5", " 6", " 7"}) ASSERT_EQ(VmxPut(HandleTt, k, row, VmxMode::Insert), VmxStat::Ok);
    SetCounter("dati", 5);
    WriteBufferTt = {};
    WriteBufferTt.RegistrationId = "00000042";
    // The duplicate is provoked first, as the recovery would meet it in use; the write buffer
    // still holds the record to be stored.
    ASSERT_EQ(VmxPut(HandleTt, " 5", WriteBufferTt, VmxMode::Insert), VmxStat::DuplicateKey);
    // From 5 the recovery tries 6 and 7, finds both taken and stores under " 8", which leaves
    // "dati" at 8.
    InsertTtWithNextNumber();
    EXPECT_EQ(ArchiveStatus, 0);
    EXPECT_EQ(Counter("dati"), 8);
    EntryRowRecord stored;
    std::string key = " 8", key2, pk;
    ASSERT_EQ(VmxGet(HandleTt, 0, VmxOp::Find, key, key2, pk, stored), VmxStat::Ok);
    EXPECT_EQ(stored.RegistrationId, "00000042");
    CloseTt();

    // sd: eight-digit keys from "scaclird".
    OpenSd();
    CustomerDueDateRecord due;
    ASSERT_EQ(VmxPut(HandleSd, "00000001", due, VmxMode::Insert), VmxStat::Ok);
    WriteBufferSd = {};
    WriteBufferSd.PaymentType = "rd";
    InsertSdWithNextNumber();
    EXPECT_EQ(ArchiveStatus, 0);
    CloseSd();
    EXPECT_EQ(Keys<CustomerDueDateRecord>("sd"), (std::vector<std::string>{"00000001", "00000002"}));
    EXPECT_EQ(Counter("scaclird"), 2);
    EXPECT_EQ(messages->Count(), 0);
}

TEST_F(CountersTest, DocumentsAreWrittenAndLookedUp)
{
    WriteBufferXx = {};
    WriteBufferXx.NumberSlot12 = "00012";
    WriteDocument(QStringLiteral("00000001"));
    EXPECT_EQ(ArchiveStatus, 0);

    // DocumentKeyField selects the key that ReadDocument searches by, here the one over
    // NumberSlot12, with the value taken from WorkKey.
    DocumentKeyField = 12;
    WorkKey = "00012";
    ReadDocument();
    EXPECT_EQ(DocumentReadStatus, 0);
    EXPECT_EQ(ReadBufferXx.NumberSlot12, "00012");
    WorkKey = "00013";
    // A document that is not found is an ordinary answer: it shows in DocumentReadStatus and
    // raises no message.
    ReadDocument();
    EXPECT_NE(DocumentReadStatus, 0);
    EXPECT_EQ(messages->Count(), 0);

    // A taken key is reported, and the status stays for the caller.
    WriteDocument(QStringLiteral("00000001"));
    EXPECT_EQ(ArchiveStatus, VmxStat::DuplicateKey);
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->Last().text, "Errore:  2\rOperazione: registrazione dati\rArchivio: documenti\rPosizione:  84");

    OpenXx();
    // RereadDocument takes its key from WorkKey2, not WorkKey, and here runs with the archive
    // already opened by the caller.
    WorkKey2 = "00000001";
    RereadDocument();
    EXPECT_EQ(ArchiveStatus, 0);
    CloseXx();
}

// Two processes write 200 stock movements each at the same time: every
// number is given out once, none is lost.
TEST_F(CountersTest, TwoProcessesNumberWithoutCollisions)
{
    constexpr int kPerProcess = 200;
    // An SQLite connection must not be carried across a fork, so the parent closes its handle and
    // each child opens its own.
    VmxClose(HandlePr);
    std::vector<std::function<int()>> processes;
    for (int c = 0; c < 2; ++c)
        processes.push_back([c] {
            OpenArchive(HandlePr, "pr", 1);
            QFile out(DataFolder + QStringLiteral("keys%1.txt").arg(c));
            if (!out.open(QIODevice::WriteOnly)) return 2;
            // A failed open counts as the first failure, so the child cannot exit with 0 after it.
            int failures = ArchiveStatus != 0;
            for (int i = 0; i < kPerProcess; ++i) {
                WriteBufferMm = {};
                WriteBufferMm.MovementType = "ca";
                WriteBufferMm.DocumentNumber = std::to_string(c);
                WriteStockMovement();
                if (ArchiveStatus != 0 || WorkKey.isEmpty()) ++failures;
                out.write((WorkKey + "\n").toUtf8());
            }
            out.close();
            return failures == 0 ? 0 : 1;
        });
    for (int status : testsupport::RunWorkstations(processes))
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    std::set<QString> given;
    int count = 0;
    for (int c = 0; c < 2; ++c) {
        QFile in(DataFolder + QStringLiteral("keys%1.txt").arg(c));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        for (const QString& line : QString::fromUtf8(in.readAll()).split('\n', Qt::SkipEmptyParts)) {
            // The set drops repeats while the counter does not, so a number given out twice makes
            // the two totals differ.
            given.insert(line);
            ++count;
        }
    }
    EXPECT_EQ(count, 2 * kPerProcess);
    EXPECT_EQ(given.size(), std::size_t(2 * kPerProcess));  // none twice
    const auto keys = Keys<StockMovementRecord>("mm");
    ASSERT_EQ(keys.size(), std::size_t(2 * kPerProcess));  // none lost
    // With 400 distinct keys, a first of 1 and a last of 400 leave no room for gaps, so no number
    // was skipped either.
    EXPECT_EQ(keys.front(), "00000001");
    EXPECT_EQ(keys.back(), "00000400");
    EXPECT_EQ(*given.begin(), "00000001");
    EXPECT_EQ(*given.rbegin(), "00000400");
    EXPECT_EQ(Counter("mm"), 2 * kPerProcess);
}

}  // namespace
