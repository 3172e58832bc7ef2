// The archive error reporter: its boxes, beeps and the operations log.
#include "archive_fixture.h"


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

TEST_F(ErrorReportTest, UnwritableLogLosesTheEntrySilently)
{
    DataFolder = QString::fromStdString(folder) + "missing/folder/";
    ArchiveStatus = 2;
    ReportArchiveError(4, 12, 84);
    EXPECT_EQ(messages->Count(), 1);  // the detail box only
    EXPECT_FALSE(QFile::exists(LogFileName()));
}

}  // namespace
