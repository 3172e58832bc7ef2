// Files of this folder on a disk that fills up: the log loses the entry
// whole, the point-of-sale tables stay as they were, a step's file keeps its
// earlier bytes; no temporary file is left.
#include <gtest/gtest.h>

#include "archive/ErrorReport.h"
#include "archive/FileSteps.h"
#include "archive/PosHandOff.h"
#include "common/RunState.h"
#include "full_disk.h"
#include "test_support.h"

#include <QFile>
#include <sqlite3.h>

namespace {

// Returns nothing because the ASSERT_ macros need a void function. The file is closed, and its
// bytes flushed, when f goes out of scope, so they are in place once Put returns.
void Put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Despite its .MDB name in the test, this is a SQLite file, which sqlite3_open creates if absent.
// It starts with one header row, document 12, and no detail rows.
void MakePosDatabase(const QString& path)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE DocumentiIntestazione (\"Dati azienda\" TEXT, \"Numero documento\" TEXT, "
                           "\"Data documento\" TEXT, \"Totale\" TEXT, \"Imponibile\" TEXT, \"Totale imposta\" TEXT);"
                           "CREATE TABLE DocumentiDettagli (\"Codice\" TEXT, \"Descrizione\" TEXT, "
                           "\"Quantità\" TEXT, \"Prezzo unitario\" TEXT, \"Importo\" TEXT);"
                           "INSERT INTO DocumentiIntestazione VALUES ('Bottega', '12', '15/03/2024', '12,20', "
                           "'10,00', '2,20');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
}

}  // namespace

TEST(FullDisk, EverySaveOfThisFolderKeepsTheEarlierFile)
{
    const QString folder = QString::fromStdString(testsupport::FreshFolder("archive-full-disk"));
    // AppendToLog() takes no arguments, so what it works on is set through globals: these and
    // LogMessage.
    DataFolder = folder;
    WorkingYear = "2024";
    CompanyCode = "AB";
    const QByteArray earlierLog = "---------------\r\n01/02/2024 10:00:00\r\nprima\r\n---------------\r\n";
    Put(LogFileName(), earlierLog);
    Put(folder + "journal.dat", "earlier\r\n");
    MakePosDatabase(folder + "RPTDATA.MDB");

    PosHandOffData pos;
    // Document 13 differs from the stored 12, so a partly replaced table would show.
    pos.header = {"Bottega", "13", "16/03/2024", "1,00", "0,82", "0,18"};
    // 200 rows of 200-character descriptions make at least 40,000 characters, far over the 1000
    // given to the last case.
    for (int i = 0; i < 200; ++i)
        pos.lines.push_back({QString("A%1").arg(i), QString(200, QChar('x')), "1", "1,00", "1,00"});

    // Each number must be smaller than what its save writes. The earlier log is 62 bytes, so 62 +
    // 20 = 82 falls inside the 500-character entry; the step's 4 falls inside its 100 bytes.
    const testsupport::FullDiskCase cases[] = {
        {"log entry cut after a part", folder, earlierLog.size() + 20,
         [] {
             LogMessage = QString(500, QChar('e'));
             return AppendToLog();
         }},
        {"file of a step", folder, 4,
         [&] {
             // StepWriteFile answers only true or false, so the result is turned into text to fit
             // the other cases.
             return StepWriteFile(folder + "journal.dat", QByteArray(100, 'n')) ? QStringLiteral("scritto")
                                                                               : QStringLiteral("non scritto");
         },
         "non scritto"},
        {"point-of-sale tables", folder, 1000,
         [&] {
             QString error;
             return WritePosDatabase(folder + "RPTDATA.MDB", pos, error) ? QStringLiteral("scritto") : error;
         }},
    };
    for (const testsupport::FullDiskCase& c : cases) testsupport::ExpectSaveFailsWhole(c);
}
