// The print of a written communication file: the file read back as written,
// the checks of its first records, the pages composed for every record, the
// values at their places, and the frontispiece as a PDF's text.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "communication_file_fixture.h"
#include "platform/Rtf.h"
#include "print/PageRenderer.h"
#include "print/PrintHooks.h"
#include "vatlists/CommunicationFile.h"
#include "vatlists/CommunicationPrint.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

namespace communication_print_test {

using namespace communication_file_fixture;

namespace {

// Writes the data as a communication file in the folder, which is passed with its closing slash,
// and returns the path chosen by the writer. A failed write is recorded with its error and the
// test goes on.
QString Written(const QTemporaryDir& dir, const CommunicationData& data)
{
    const CommunicationWriteResult result = WriteCommunicationFile(data, dir.path() + QLatin1Char('/'));
    EXPECT_TRUE(result.written) << result.error.toStdString();
    return result.path;
}

// Writes the bytes as they are, without text mode, so line ends stay exactly as the case gives
// them. The file closes when the function returns, so its contents are complete before the path is
// used.
QString WriteText(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.path() + QLatin1Char('/') + name;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

// The texts of a page with their positions, "x,y:text".
QStringList Placed(const Page& page)
{
    // Empty texts are left out, but texts made of blanks are kept, so a test can tell an amount
    // printed as blanks from a cell with nothing in it.
    QStringList out;
    // The text is filled in after both coordinates, so a percent sign inside it cannot be taken
    // for a place still to be filled.
    for (const PageItem& item : page.items)
        if (const auto* t = std::get_if<PageTextItem>(&item))
            if (!t->text.isEmpty()) out << QStringLiteral("%1,%2:%3").arg(t->x).arg(t->y).arg(t->text);
    return out;
}

int Pictures(const Page& page)
{
    int n = 0;
    for (const PageItem& item : page.items)
        if (std::holds_alternative<PagePictureItem>(item)) ++n;
    return n;
}

}  // namespace

TEST(CommunicationPrintLayout, SpreadOverBoxes)
{
    // The gaps between characters are uneven and the eight blanks after the last digit belong to
    // the result. The VAT number on the FE page below is compared with the same tail.
    EXPECT_EQ(SpreadCodeOverBoxes(QStringLiteral("01234567890")),
              QStringLiteral("0  1  2 3 4  5 6  7  8  9 0") + QString(8, QLatin1Char(' ')));
    EXPECT_EQ(SpreadModuleNumber(QStringLiteral("00000003")), QStringLiteral("0  0  0 0 0  0 0  3"));
    // The two date forms differ in the gaps only: four blanks for the wide boxes, as on the FE, FN
    // and SE pages, and three for the narrow ones of DF.
    EXPECT_EQ(SpreadDateOverBoxes(QStringLiteral("05032013")), QStringLiteral("05    03    2013"));
    EXPECT_EQ(SpreadDateOverNarrowBoxes(QStringLiteral("05032013")), QStringLiteral("05   03   2013"));
}

TEST(CommunicationPrintRead, ReadsBackExactlyWhatWasWritten)
{
    QTemporaryDir dir;
    const CommunicationData data = FixtureYear();
    const QString path = Written(dir, data);
    const CommunicationFileLines read = ReadCommunicationFileLines(path);
    ASSERT_TRUE(read.exists);
    EXPECT_TRUE(read.error.isEmpty());
    const std::vector<QByteArray> records = BuildCommunicationRecords(data);
    ASSERT_EQ(read.lines.size(), records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        // A record is 1900 bytes and the reader drops the two of the line end. Windows-1252 uses
        // one byte per character, so characters and bytes agree in number.
        EXPECT_EQ(read.lines[i].size(), 1898);
        EXPECT_EQ(read.lines[i], DecodeWindows1252(records[i].left(1898)));
        // The way back: encoding the line again and adding the line end must give the written
        // bytes, so no character was lost or replaced in reading.
        EXPECT_EQ(EncodeWindows1252(read.lines[i]) + "\r\n", records[i]);
    }
    EXPECT_TRUE(CommunicationHeaderValid(read.lines[0]));
    // A missing file is told by exists being false, which sets it apart from a path that is there
    // but cannot be read.
    EXPECT_FALSE(ReadCommunicationFileLines(dir.path() + QStringLiteral("/none.spe")).exists);
}

// A FIFO or a folder exchanged under the file's name: answered at once,
// told, nothing waited on.
TEST(CommunicationPrintRead, AFifoUnderTheNameIsAnsweredAtOnce)
{
    QTemporaryDir dir;
    const QString fifo = dir.path() + QStringLiteral("/fifo.spe");
    // Opening a FIFO for reading normally waits until somebody opens it for writing. Nobody does
    // here, so a reader that opened it in the usual way would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0666), 0);
    const CommunicationFileLines read = ReadCommunicationFileLines(fifo);
    EXPECT_TRUE(read.exists);
    EXPECT_FALSE(read.error.isEmpty());
    EXPECT_TRUE(read.lines.empty());
    ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/cartella.spe")));
    EXPECT_FALSE(ReadCommunicationFileLines(dir.path() + QStringLiteral("/cartella.spe")).error.isEmpty());
}

TEST(CommunicationPrintCompose, EveryRecordGetsItsPagesWithTheValuesInPlace)
{
    QTemporaryDir dir;
    CommunicationData data = FixtureYear();
    // Ten issued credit notes: the tenth goes on the second NE page.
    while (data.ne.size() < 10) data.ne.push_back(data.ne.front());
    // The added notes are copies of the first, so the tenth gets an amount of its own by which it
    // can be recognised on the second page.
    data.ne[9].taxable = QStringLiteral("-2500");
    const QString path = Written(dir, data);

    PrintSurface surface;
    // With true the composed document stays in the surface for the preview; false, as used in the
    // test of the unprintable files, sends it to the print hook.
    const CommunicationPrintOutcome outcome = ComposeCommunicationPrint(surface, path, true);
    ASSERT_EQ(outcome.kind, CommunicationPrintOutcome::Composed);
    const PageDocument& doc = surface.Document();
    // Opening page, frontispiece, FE x2, FR, NE x2, NR, DF, FN, SE, TA.
    ASSERT_EQ(doc.pages.size(), 12u);
    // Every page, the opening one included, has exactly one picture; the values are separate text
    // items with their own positions. The opening page has no text at all.
    for (const Page& page : doc.pages) EXPECT_EQ(Pictures(page), 1);
    EXPECT_TRUE(Placed(doc.pages[0]).isEmpty());
    EXPECT_EQ(doc.font(0).family, QStringLiteral("COURIER NEW"));
    EXPECT_EQ(doc.font(0).pointSize, 9.0);

    // FE: the heading, the boxed VAT number, the dates, the amounts
    // right-aligned in 18 characters; the amount-limit flag is not printed.
    const QStringList fe = Placed(doc.pages[2]);
    // Page items keep the order in which they were placed: the first two texts are the heading,
    // the declarant's code filled with blanks to 16 characters and the spread module number.
    EXPECT_EQ(fe.mid(0, 2), (QStringList{QStringLiteral("40,10:01234567890     "),
                                         QStringLiteral("153,10:0  0  0 0 0  0 0  1")}));
    EXPECT_TRUE(fe.contains(QStringLiteral("47,21:0  2  3 4 5  6 7  8  9  0 1        ")));
    EXPECT_TRUE(fe.contains(QStringLiteral("153,33:15    01    2024")));
    // Amounts are grouped with points and filled with blanks on the left to a fixed width. The
    // position belongs to the start of the padded text, so the blanks are part of what is
    // compared.
    EXPECT_TRUE(fe.contains(QStringLiteral("105,40:") + QStringLiteral("1.000").rightJustified(18)));
    EXPECT_TRUE(fe.contains(QStringLiteral("105,98:") + QStringLiteral("1.234.567").rightJustified(18)));
    EXPECT_TRUE(fe.contains(QStringLiteral("46,70:2")));    // row 2, number on line C at 70
    EXPECT_TRUE(fe.contains(QStringLiteral("105,69:") + QStringLiteral("250").rightJustified(18)));
    EXPECT_TRUE(fe.contains(QStringLiteral("80,119:B")));   // rental letter of row 4
    EXPECT_TRUE(fe.contains(QStringLiteral("64,147:X")));   // VAT not shown, row 5
    EXPECT_TRUE(fe.contains(QStringLiteral("150,155:") + QString(18, QLatin1Char(' '))));  // VAT 0: an empty amount
    const QStringList fe2 = Placed(doc.pages[3]);
    EXPECT_TRUE(fe2.contains(QStringLiteral("153,10:0  0  0 0 0  0 0  2")));
    // This is the place of row 1's number, so the rows of a second page start again from the top
    // positions.
    EXPECT_TRUE(fe2.contains(QStringLiteral("46,40:7")));

    // FR: reverse charge and summary flags.
    const QStringList fr = Placed(doc.pages[4]);
    EXPECT_TRUE(fr.contains(QStringLiteral("75,36:X")));
    EXPECT_TRUE(fr.contains(QStringLiteral("103,50:X")));

    // NE: nine rows on the first page, the tenth at row 1's place on the second.
    const QStringList ne1 = Placed(doc.pages[5]);
    // Nine notes fill a page, so the one at index 9 opens the next, which is pages[6] after the
    // opening page, the frontispiece, two FE, one FR and the first NE page.
    const QStringList ne2 = Placed(doc.pages[6]);
    EXPECT_TRUE(ne1.contains(QStringLiteral("48,40:") + QStringLiteral("-100").rightJustified(18)));
    EXPECT_TRUE(ne1.contains(QStringLiteral("48,70:") + QString(18, QLatin1Char(' '))));  // the 0 of the note
    EXPECT_EQ(ne2.mid(0, 2), fe.mid(0, 1) + QStringList{QStringLiteral("153,10:0  0  0 0 0  0 0  4")});
    EXPECT_TRUE(ne2.contains(QStringLiteral("48,40:") + QStringLiteral("-2.500").rightJustified(18)));
    // Two heading texts and the five of the single note. Placed also lists texts made of blanks,
    // so this proves that the eight unused rows put nothing on the page.
    EXPECT_EQ(ne2.size(), 2 + 5);

    // DF: narrow date, amount in 13 characters, the vehicle letter.
    const QStringList df = Placed(doc.pages[8]);
    EXPECT_TRUE(df.contains(QStringLiteral("127,25:14   06   2024")));
    // Thirteen characters here against the eighteen of the FE and NE pages: the width of an amount
    // depends on the page.
    EXPECT_TRUE(df.contains(QStringLiteral("155,25:") + QStringLiteral("3.600").rightJustified(13)));
    EXPECT_TRUE(df.contains(QStringLiteral("185,25:A")));

    // FN and SE: long texts joined with their continuation.
    const QStringList fn = Placed(doc.pages[9]);
    // On paper the ampersand is single, while the cells of the lists hold names with it doubled.
    EXPECT_TRUE(fn.contains(QStringLiteral("46,45:ALFA & BETA COSTRUZIONI GENERAL")));
    EXPECT_TRUE(fn.contains(QStringLiteral("50,52:71")));
    EXPECT_TRUE(fn.contains(QStringLiteral("91,65:03    10    2024")));
    const QStringList se = Placed(doc.pages[10]);
    // The umlauts show that the file's bytes are decoded as Windows-1252 on the way to the page.
    EXPECT_TRUE(se.contains(QStringLiteral("47,25:MÜLLER-LÜDENSCHEIDT")));
    EXPECT_TRUE(se.contains(QStringLiteral("152,25:05    03    1965")));
    EXPECT_TRUE(se.contains(QStringLiteral("47,63:DE123456789")));

    // TA: the counts.
    const QStringList ta = Placed(doc.pages[11]);
    EXPECT_TRUE(ta.contains(QStringLiteral("50,78:") + QStringLiteral("7").rightJustified(16)));
    // The totals count rows, not pages or records: the ten notes spread over two pages give 10.
    EXPECT_TRUE(ta.contains(QStringLiteral("50,110:") + QStringLiteral("10").rightJustified(16)));
    EXPECT_TRUE(ta.contains(QStringLiteral("101,93:") + QStringLiteral("1").rightJustified(16)));
}

TEST(CommunicationPrintCompose, FilesThatCannotBePrinted)
{
    QTemporaryDir dir;
    const QString path = Written(dir, FixtureYear());
    const CommunicationFileLines lines = ReadCommunicationFileLines(path);
    // The reader strips the line ends, so they are put back to get whole records again. The cases
    // below combine these: the first two records, the first D record and the last record.
    const QByteArray a = EncodeWindows1252(lines.lines[0]) + "\r\n";
    const QByteArray b = EncodeWindows1252(lines.lines[1]) + "\r\n";
    const QByteArray z = EncodeWindows1252(lines.lines.back()) + "\r\n";
    QByteArray d = EncodeWindows1252(lines.lines[2]) + "\r\n";
    QByteArray unknown = d;
    // Offset 89 is where the first field code of a D record starts. Two letters replace two, so
    // the length stays right and only the quadro is unknown.
    unknown.replace(89, 2, "TU");

    struct Case {
        QString path;
        CommunicationPrintOutcome::Kind kind;
        QString message;
        int pages;
    };
    QByteArray wrongSupply = a;
    // Five characters replace five, here and three for three in the model below, so the record
    // keeps its length and only the changed code can make it invalid.
    wrongSupply.replace(15, 5, "NSP01");
    QByteArray wrongModel = a;
    wrongModel.replace(529, 3, "F11");
    // The page count tells how far composing went. A wrong first record is refused before any page
    // is made, while a missing B, or an end of file after A, is noticed with two pages already
    // there. An empty path and a missing file give Nothing, without a message. In the last case
    // the good D record adds one page to the three of A, B and Z.
    const std::vector<Case> cases = {
        {QString(), CommunicationPrintOutcome::Nothing, QString(), 0},
        {dir.path() + QStringLiteral("/missing.spe"), CommunicationPrintOutcome::Nothing, QString(), 0},
        {WriteText(dir, QStringLiteral("short.spe"), a.left(500) + "\r\n" + b), CommunicationPrintOutcome::Invalid,
         QStringLiteral("Il file non è valido"), 0},
        {WriteText(dir, QStringLiteral("supply.spe"), wrongSupply + b), CommunicationPrintOutcome::Invalid,
         QStringLiteral("Il file non è valido"), 0},
        {WriteText(dir, QStringLiteral("model.spe"), wrongModel + b), CommunicationPrintOutcome::Invalid,
         QStringLiteral("Il file non è valido"), 0},
        {WriteText(dir, QStringLiteral("nob.spe"), a + d), CommunicationPrintOutcome::Invalid,
         QStringLiteral("Il file non è valido, manca record B"), 2},
        {WriteText(dir, QStringLiteral("onlya.spe"), a), CommunicationPrintOutcome::Failure,
         QStringLiteral("Lettura oltre la fine del file"), 2},
        // A, B and Z: the opening page, the frontispiece and the empty page
        // its page break opens.
        {WriteText(dir, QStringLiteral("abz.spe"), a + b + z), CommunicationPrintOutcome::Composed, QString(), 3},
        // A record of an unknown quadro and a short one are passed over.
        {WriteText(dir, QStringLiteral("tu.spe"), a + b + unknown + "D12\r\n" + d + z),
         CommunicationPrintOutcome::Composed, QString(), 4},
    };
    // Without the preview a composed document goes to the printer.
    int printed = 0;
    // Counts the documents sent and reports success, so no printer is needed.
    PrintOutputHooks().print = [&](const PageDocument&, QPrinter*) {
        ++printed;
        return true;
    };
    for (const Case& c : cases) {
        // A new surface for each case, so that the page count starts from zero.
        PrintSurface surface;
        const CommunicationPrintOutcome outcome = ComposeCommunicationPrint(surface, c.path, false);
        EXPECT_EQ(outcome.kind, c.kind) << c.path.toStdString();
        EXPECT_EQ(outcome.message, c.message) << c.path.toStdString();
        EXPECT_EQ(surface.PageCount(), c.pages) << c.path.toStdString();
    }
    // The hook refers to the local counter and has to be removed before the test ends. The checks
    // in the loop are not fatal, so this line is reached even when a case fails.
    PrintOutputHooks().print = nullptr;
    // Only the two composed cases are printed. Those that stop with two pages already made send
    // nothing.
    EXPECT_EQ(printed, 2);
}

TEST(CommunicationPrintCompose, FrontispieceAsPdfText)
{
    QTemporaryDir dir;
    CommunicationData data = FixtureYear();
    // The declarant's fields are filled in on top of the fixture, so that this part of the
    // frontispiece appears in the compared text as well.
    data.form.declarantPresent = true;
    data.form.declarantTaxCode = QStringLiteral("VRDLGU55C03G337K");
    data.form.declarantRole = kDeclarantRoleItems[1];
    data.form.declarantSurname = QStringLiteral("Verdi");
    data.form.declarantFirstName = QStringLiteral("Luigi");
    data.form.declarantBirthDate = QStringLiteral("03/03/1955");
    data.form.declarantBirthPlace = QStringLiteral("Parma");
    data.form.declarantBirthProvince = QStringLiteral("pr");
    const QString path = Written(dir, data);
    PrintSurface surface;
    ASSERT_EQ(ComposeCommunicationPrint(surface, path, true).kind, CommunicationPrintOutcome::Composed);
    const QString pdf = dir.path() + QStringLiteral("/frontispiece.pdf");
    ASSERT_TRUE(WriteDocumentPdf(surface.Document(), pdf));
    QProcess p;
    // Only page 2, the frontispiece, is extracted, with its layout kept, and the closing "-" sends
    // the text to standard output. The test needs the pdftotext program on the machine.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-f"), QStringLiteral("2"),
                                          QStringLiteral("-l"), QStringLiteral("2"), pdf, QStringLiteral("-")});
    // False if the program could not be started or is still running after 30 seconds; the test
    // then stops before comparing an incomplete text.
    ASSERT_TRUE(p.waitForFinished(30000));
    const QByteArray text = p.readAllStandardOutput();
    EXPECT_EQ(QString::fromUtf8(text), QString::fromUtf8(Golden(QStringLiteral("frontispiece.txt"), text)));
}

}  // namespace communication_print_test
