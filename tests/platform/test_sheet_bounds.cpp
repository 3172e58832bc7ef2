// The sheet's readers of files from elsewhere hold no more than the sheet
// does: a CSV file is read piece by piece, the fields past the sheet's edges
// counted and never kept; what is left out is told, never cut silently.
#include <gtest/gtest.h>

#include "platform/ItalianCount.h"
#include "platform/SheetCsv.h"
#include "platform/SheetData.h"
#include "platform/SheetXlsx.h"
#include "test_support.h"

#include <QFile>
#include <QTemporaryDir>

#include <zip.h>

#include <fstream>
#include <limits>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

void WriteBytes(const QString& path, const std::string& bytes)
{
    std::ofstream out(QFile::encodeName(path).constData(), std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Runs `body` in a child whose address space may grow by `extraMb` at most
// from what the process has now; the child's exit status (0: body true, 128
// and more: ended by a signal, or killed when it ran past two minutes).
int InBoundedChild(int extraMb, const std::function<bool()>& body)
{
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        long long vmKb = 0;
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmSize:", 0) == 0) vmKb = std::atoll(line.c_str() + 7);
        struct rlimit bound {};
        bound.rlim_cur = bound.rlim_max = rlim_t(vmKb + extraMb * 1024LL) * 1024;
        if (vmKb <= 0 || ::setrlimit(RLIMIT_AS, &bound) != 0) ::_exit(3);
        ::_exit(body() ? 0 : 1);
    }
    return testsupport::ExitCode(testsupport::WaitForChild(child));
}

// AddressSanitizer keeps the memory freed lately mapped, out of use, in its
// quarantine (256 MB unless told otherwise): under it a bound on the address
// space is that much larger.
#ifdef ZUNDO_SANITIZE
constexpr int kFreedKeptMb = 256;
#else
constexpr int kFreedKeptMb = 0;
#endif

// One line of 100 million fields (100 MB, a few hundred KB zipped as it
// comes by mail): read in a child whose memory may grow by 64 MB, far less
// than the fields would take; the first 256 kept, the others counted.
TEST(SheetBounds, ALineOfAHundredMillionFieldsIsReadWithinABoundOfMemory)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("larga.csv");
    {
        std::ofstream out(QFile::encodeName(path).constData(), std::ios::binary | std::ios::trunc);
        out << "primo";
        const std::string separators(1 << 20, ';');
        long long written = 0;
        const long long fields = 100000000;
        while (written < fields - 1) {
            const long long n = std::min<long long>(separators.size(), fields - 1 - written);
            out.write(separators.data(), std::streamsize(n));
            written += n;
        }
        out << "ultimo\r\n";
    }
    const int status = InBoundedChild(64 + kFreedKeptMb, [&] {
        SheetData sheet;
        SheetFileCut cut;
        QString error;
        if (!ReadSheetCsv(sheet, path, &error, &cut)) return false;
        SheetData refused;
        return sheet.Text(1, 1) == "primo" && sheet.LastCol() == 1 && cut.rows == 1 && cut.cols == 100000000 &&
               cut.rowsLeftOut == 0 && cut.colsLeftOut == 100000000 - 256 && !ReadSheetCsv(refused, path);
    });
    EXPECT_EQ(status, 0) << "3: no bound set; 1: read wrong; past 128: ended by a signal";
}

// The file is read in pieces of a megabyte: a doubled quote, a character of
// two bytes and a CRLF line end fall across the end of a piece at every
// place, and read as they would whole.
TEST(SheetBounds, WhatFallsAcrossTheEndOfAPieceIsReadWhole)
{
    QTemporaryDir dir;
    const int piece = 1 << 20;
    for (int pad = piece - 14; pad <= piece + 1; ++pad) {
        SCOPED_TRACE(pad);
        const std::string x(std::size_t(pad), 'x');
        const QString path = dir.filePath("pezzi.csv");
        WriteBytes(path, "\"" + x + "\"\"q\";\xC3\xA8\r\nsecondo;\"r\"\"\"\r\n");
        SheetData sheet;
        QString error;
        ASSERT_TRUE(ReadSheetCsv(sheet, path, &error)) << error.toStdString();
        EXPECT_EQ(sheet.Text(1, 1), QString::fromStdString(x) + "\"q");
        EXPECT_EQ(sheet.Text(1, 2), QString::fromUtf8("è"));
        EXPECT_EQ(sheet.Text(2, 1), "secondo");
        EXPECT_EQ(sheet.Text(2, 2), "r\"");
        EXPECT_EQ(sheet.LastRow(), 2);
    }
}

// What a CSV file holds past the sheet's edges (its first line as wide as
// the case, its other lines one field): counted in rows and columns
// holding something (empty fields at a line's end and empty lines at the
// file's end hold nothing); without the caller's leave, refused.
TEST(SheetBounds, RowsAndColumnsLeftOutAreCounted)
{
    struct Case {
        const char* what;
        int rows;
        int cols;
        int emptyTail;   // empty fields after each line's last
        long long rowsLeftOut;
        long long colsLeftOut;
        const char* refusal;
    };
    const Case cases[] = {
        {"the sheet's size", 16384, 256, 0, 0, 0, nullptr},
        {"empty fields past the last column", 10, 256, 300, 0, 0, nullptr},
        {"rows past the last", 16390, 3, 0, 6, 0, "Il file ha più righe di quante il foglio ne contenga"},
        {"columns past the last", 2, 300, 0, 0, 44, "Il file ha più colonne di quante il foglio ne contenga"},
        {"both", 20000, 257, 0, 3616, 1, "Il file ha più righe di quante il foglio ne contenga"},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text;
        // The first line as wide as the case, the others one field.
        for (int r = 1; r <= c.rows; ++r) {
            for (int col = 1; col <= (r == 1 ? c.cols : 1); ++col) text += (col > 1 ? ";" : "") + std::to_string(col);
            text += std::string(std::size_t(c.emptyTail), ';') + "\n";
        }
        text += "\n\n";
        const QString path = dir.filePath("righe.csv");
        WriteBytes(path, text);
        SheetData sheet;
        SheetFileCut cut;
        QString error;
        ASSERT_TRUE(ReadSheetCsv(sheet, path, &error, &cut)) << error.toStdString();
        EXPECT_EQ(cut.rowsLeftOut, c.rowsLeftOut);
        EXPECT_EQ(cut.colsLeftOut, c.colsLeftOut);
        EXPECT_EQ(sheet.LastRow(), std::min(c.rows, SheetData::MaxRows));
        EXPECT_EQ(sheet.LastCol(), std::min(c.cols, SheetData::MaxCols));
        SheetData whole;
        whole.SetText(1, 1, "prima");
        EXPECT_EQ(ReadSheetCsv(whole, path, &error), c.refusal == nullptr);
        if (c.refusal) {
            EXPECT_EQ(error, QString::fromUtf8(c.refusal));
            EXPECT_EQ(whole.Text(1, 1), "prima");
        }
    }
}

// A CSV file past the size the sheet opens is refused before it is read.
TEST(SheetBounds, ACsvFileTooLargeIsRefusedUnread)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("enorme.csv");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(MaxCsvBytes + 1));   // a sparse file: no disk taken
    }
    SheetData sheet;
    SheetFileCut cut;
    QString error;
    EXPECT_FALSE(ReadSheetCsv(sheet, path, &error, &cut));
    EXPECT_TRUE(error.startsWith("Il file ")) << error.toStdString();
    EXPECT_TRUE(error.contains("è troppo grande per il foglio elettronico (129 MB, al massimo 128 MB)"))
        << error.toStdString();
}

// A workbook whose shared texts outnumber the sheet's cells is refused (a
// few KB zipped would otherwise take gigabytes of texts).
TEST(SheetBounds, AWorkbookWithMoreTextsThanCellsIsRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("testi.xlsx");
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    auto add = [&](const char* name, const std::string& text) {
        auto* copy = static_cast<char*>(std::malloc(text.size()));
        std::memcpy(copy, text.data(), text.size());
        zip_source_t* source = zip_source_buffer(zip, copy, text.size(), 1);
        ASSERT_NE(source, nullptr);
        ASSERT_GE(zip_file_add(zip, name, source, ZIP_FL_OVERWRITE), 0);
    };
    add("xl/workbook.xml", "<workbook><sheets><sheet name=\"Testi\"/></sheets></workbook>");
    add("xl/worksheets/sheet1.xml",
        "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row></sheetData></worksheet>");
    std::string strings = "<sst>";
    for (long long i = 0; i <= 16384LL * 256; ++i) strings += "<si/>";
    add("xl/sharedStrings.xml", strings + "</sst>");
    ASSERT_EQ(zip_close(zip), 0);
    SheetData sheet;
    sheet.SetText(1, 1, "prima");
    SheetFileCut cut;
    QString why;
    EXPECT_FALSE(ReadSheetWorkbook(sheet, path, &why, &cut));
    EXPECT_TRUE(why.startsWith("La cartella di lavoro contiene più testi")) << why.toStdString();
    EXPECT_EQ(sheet.Text(1, 1), "prima");
}

}  // namespace

// The counts the messages about what is left out give group their thousands
// from four digits up, whatever the Qt release's own Italian locale does.
TEST(SheetBounds, CountsInTheMessagesGroupTheirThousands)
{
    const struct {
        qint64 n;
        const char* text;
    } cases[] = {{0, "0"},          {999, "999"},           {1000, "1.000"},
                 {3616, "3.616"},   {16384, "16.384"},      {-1234, "-1.234"},
                 {-123, "-123"},    {1234567, "1.234.567"},
                 {std::numeric_limits<qint64>::min(), "-9.223.372.036.854.775.808"}};
    for (const auto& c : cases) EXPECT_EQ(ItalianCount(c.n), QString::fromLatin1(c.text)) << c.n;
}
