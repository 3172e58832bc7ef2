// The archive error reporter: its boxes, beeps and the operations log.
#include "archive_fixture.h"

#include "event_loop_gaps.h"
#include "test_support.h"

#include <QElapsedTimer>
#include <QTest>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>


namespace {

class ErrorReportTest : public ArchiveFixture {
protected:
    bool CreateSet() const override { return false; }

    void SetUp() override
    {
        ArchiveFixture::SetUp();
        SetLogClock([this] { return now; });
    }
    void TearDown() override
    {
        SetLogClock({});
        ArchiveFixture::TearDown();
    }

    QDateTime now{QDate(2024, 2, 1), QTime(10, 20, 30)};

    QString Log() const
    {
        QFile f(LogFileName());
        if (!f.open(QIODevice::ReadOnly)) return QString();
        return QString::fromUtf8(f.readAll());
    }
};

TEST_F(ErrorReportTest, StatusZeroIsSilent)
{
    ArchiveStatus = 0;
    ReportArchiveError(2, 12, 37);
    EXPECT_EQ(messages->Count(), 0);
    EXPECT_EQ(beeps, 0);
    EXPECT_FALSE(QFile::exists(LogFileName()));
}

// A wait given up, then an archive its operation could not open answering
// "not open": nothing said or logged for either within the operation; once
// the event loop turns, such a failure is told again.
TEST_F(ErrorReportTest, AWaitGivenUpIsNoFailureNorIsTheArchiveItLeftUnopened)
{
    ArchiveStatus = VmxStat::WaitCancelled;
    ReportArchiveError(2, 14, 26);
    EXPECT_TRUE(ArchiveWaitGivenUp());
    ArchiveStatus = VmxStat::BadHandle;
    ReportArchiveError(5, 14, 27);
    EXPECT_TRUE(ArchiveWaitGivenUp());
    EXPECT_EQ(messages->Count(), 0);
    EXPECT_EQ(beeps, 0);
    EXPECT_FALSE(QFile::exists(LogFileName()));

    QCoreApplication::processEvents();
    ArchiveStatus = VmxStat::BadHandle;
    ReportArchiveError(5, 14, 27);
    EXPECT_EQ(messages->Count(), 1);
    EXPECT_EQ(beeps, 1);
}

TEST_F(ErrorReportTest, MissingFileShowsDosErrorThenDetailThenLogs)
{
    ArchiveStatus = 13;
    ReportArchiveError(2, 12, 37);

    EXPECT_EQ(beeps, 1);
    ASSERT_EQ(messages->Count(), 2);
    EXPECT_EQ(messages->All()[0].text, "ERRORE DOS");
    EXPECT_EQ(messages->All()[0].style, 16);
    EXPECT_EQ(messages->All()[0].title, "Errore");
    EXPECT_EQ(messages->All()[1].text,
              "Errore:  13\rOperazione: apertura file\rArchivio: documenti\rPosizione:  37");
    EXPECT_EQ(messages->All()[1].style, 48);
    EXPECT_EQ(messages->All()[1].title, "Errore durante operazione sugli archivi");

    EXPECT_EQ(LogFileName(), DataFolder + "2024AB--.isx");
    const QStringList lines = Log().split("\r\n");
    ASSERT_EQ(lines.size(), 5);  // four lines, each ended by CR LF
    EXPECT_EQ(lines[0], "---------------");
    EXPECT_EQ(lines[1], "01/02/2024 10:20:30");
    EXPECT_EQ(lines[2], "Errore:  13 Operazione: apertura file Archivio: documenti Posizione:  37");
    EXPECT_EQ(lines[3], "---------------");
    EXPECT_EQ(lines[4], "");
}

TEST_F(ErrorReportTest, SpecialStatusesHaveTheirOwnBoxAlsoOnAClose)
{
    struct Case {
        int status;
        const char* text;
        const char* title;
    };
    const Case cases[] = {{12, "OUT OF MEMORY", "Zundo"},
                          {11, "DISCO PIENO", "Errore"},
                          {13, "ERRORE DOS", "Errore"},
                          {14, "ERRORE DISCO", "Errore"},
                          {18, "TROPPI FILE APERTI", "Errore"}};
    for (const Case& c : cases) {
        messages->Clear();
        ArchiveStatus = c.status;
        ReportArchiveError(3, 4, 40);  // a close: no detail box
        ASSERT_EQ(messages->Count(), 1) << c.status;
        EXPECT_EQ(messages->Last().text, c.text);
        EXPECT_EQ(messages->Last().style, 16);
        EXPECT_EQ(messages->Last().title, c.title);
    }
}

TEST_F(ErrorReportTest, FailedCloseWithPlainStatusOnlyBeepsAndLogs)
{
    ArchiveStatus = 5;
    ReportArchiveError(3, 5, 44);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(messages->Count(), 0);
    EXPECT_TRUE(Log().contains("\r\nErrore:  5 Operazione: chiusura file Archivio: iva vendite Posizione:  44\r\n"));
}

TEST_F(ErrorReportTest, UnknownNamesStayEmpty)
{
    // Archive 51 (nx), 38 (modulo2c), an unknown operation, a negative position.
    EXPECT_EQ(ArchiveErrorDetail(2, 2, 51, 9721), "Errore:  2\rOperazione: apertura file\rArchivio: \rPosizione:  9721");
    EXPECT_EQ(ArchiveErrorLogLine(7, 9, 38, -5), "Errore:  7 Operazione:  Archivio:  Posizione: -5");
    EXPECT_EQ(ArchiveNameOf(33), "");
    EXPECT_EQ(ArchiveNameOf(37), "offerta vendita");
    EXPECT_EQ(ArchiveNameOf(36), "mov. cassa");
    EXPECT_EQ(ArchiveOperationName(7), "cancellazione archivi");
}

TEST_F(ErrorReportTest, EntriesAreAppendedAndGoToTheBareLogBeforeACompanyIsChosen)
{
    CompanyCode.clear();
    WorkingYear.clear();
    LogExitWithoutBackup();
    LogMessage = "Effettuato backup ";
    AppendToLog();
    EXPECT_EQ(LogFileName(), DataFolder + "--.isx");
    const QStringList lines = Log().split("\r\n");
    ASSERT_EQ(lines.size(), 9);
    EXPECT_EQ(lines[2], "Uscita dal programma senza fare backup");
    EXPECT_EQ(lines[4], "---------------");
    EXPECT_EQ(lines[6], "Effettuato backup ");
}

// The date of an entry is the day it is written, not the day the run
// started: a run that goes on past midnight logs the new date.
TEST_F(ErrorReportTest, EntriesAcrossMidnightCarryTheirOwnDate)
{
    Today = "14/03/2024";
    now = QDateTime(QDate(2024, 3, 14), QTime(23, 59, 58));
    LogMessage = "Effettuato backup ";
    AppendToLog();
    now = QDateTime(QDate(2024, 3, 15), QTime(0, 0, 1));
    ArchiveStatus = 5;
    ReportArchiveError(3, 12, 40);

    const QStringList lines = Log().split("\r\n");
    ASSERT_EQ(lines.size(), 9);
    EXPECT_EQ(lines[1], "14/03/2024 23:59:58");
    EXPECT_EQ(lines[2], "Effettuato backup ");
    EXPECT_EQ(lines[5], "15/03/2024 00:00:01");
    EXPECT_EQ(lines[6], "Errore:  5 Operazione: chiusura file Archivio: documenti Posizione:  40");
}

// A log that cannot be written loses the entry with a word: the error is
// told, then that it was not logged, with the reason.
TEST_F(ErrorReportTest, AnUnwritableLogIsToldWithTheReason)
{
    DataFolder = QString::fromStdString(folder) + "missing/folder/";
    ArchiveStatus = 2;
    ReportArchiveError(4, 12, 84);
    ASSERT_EQ(messages->Count(), 2) << messages->Texts().join(" | ").toStdString();
    EXPECT_TRUE(messages->All()[0].text.startsWith("Errore:  2\r"));
    EXPECT_TRUE(messages->All()[1].text.startsWith(
        "L'errore non è stato annotato nel registro delle operazioni (Errore:  2 Operazione: registrazione dati "
        "Archivio: documenti Posizione:  84): "))
        << messages->All()[1].text.toStdString();
    EXPECT_FALSE(QFile::exists(LogFileName()));
    EXPECT_FALSE(LogEntriesKept());
}

// The log's turn held by another workstation for longer than the ten
// seconds an append waits (15 s: the time itself is what is tested): the
// error is told at once, the window's loop never stands still a second,
// and the entry is written once the turn is given, in its place and with
// the time of the error.
TEST_F(ErrorReportTest, AnEntryMeetingTheLogsTurnHeldLongIsWrittenAtTheNextTurn)
{
    LogMessage = "Prima riga";
    ASSERT_EQ(AppendToLog(), "");
    const std::string letGo = folder + "let-go";
    const std::string log = LogFileName().toStdString();
    auto holder = testsupport::Workstation::Fork([log, letGo] {
        const int fd = ::open(log.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) return 2;
        struct flock turn {};
        turn.l_type = F_WRLCK;
        turn.l_whence = SEEK_SET;
        if (::fcntl(fd, F_OFD_SETLK, &turn) != 0) return 3;
        testsupport::TellParent('h');
        // Until the parent lets go (a minute at most).
        const bool told = testsupport::WaitForFile(letGo, std::chrono::seconds(60));
        ::close(fd);
        return told ? 0 : 4;
    });
    ASSERT_TRUE(holder.WaitForMark('h'));

    testsupport::EventLoopGaps gaps;
    bool written = false;
    gaps.Measure([&] {
        ArchiveStatus = 5;
        ReportArchiveError(4, 12, 91);
        EXPECT_EQ(messages->Count(), 1) << messages->Texts().join(" | ").toStdString();
        EXPECT_TRUE(LogEntriesKept());
        // Past the ten seconds an append waits for the turn.
        QElapsedTimer held;
        held.start();
        EXPECT_TRUE(QTest::qWaitFor([&] { return held.elapsed() >= 15000; }, 20000));
        EXPECT_FALSE(Log().contains("Posizione:  91")) << "written without the turn";
        EXPECT_TRUE(LogEntriesKept());
        LogMessage = "Seconda riga";
        EXPECT_EQ(AppendToLog(), "");  // kept after the first
        std::ofstream(letGo).put('x');
        written = QTest::qWaitFor([&] { return !LogEntriesKept(); }, 10000);
    });
    EXPECT_TRUE(written) << "the entry was never written";
    EXPECT_EQ(testsupport::ExitCode(holder.Wait()), 0);
    const QString text = Log();
    EXPECT_TRUE(text.contains("Errore:  5 Operazione: registrazione dati Archivio: documenti Posizione:  91"))
        << text.toStdString();
    EXPECT_LT(text.indexOf("Prima riga"), text.indexOf("Posizione:  91"));
    EXPECT_LT(text.indexOf("Posizione:  91"), text.indexOf("Seconda riga"));
    EXPECT_EQ(messages->Count(), 1) << messages->Texts().join(" | ").toStdString();
    EXPECT_LT(gaps.LongestMs(), 1000) << "the window stood still";
}

}  // namespace
