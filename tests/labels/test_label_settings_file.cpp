// The label settings file: the exact bytes written (against golden files
// written here, CR LF line ends, Windows-1252), the round trip, and what a
// short or malformed file does to the settings.
#include <gtest/gtest.h>

#include "labels/LabelSettingsFile.h"
#include "qt_printers.h"
#include "test_support.h"

#include <QDir>
#include <QFile>

namespace {

// Every line gets CR LF, the last one too, so 22 entries give a file that ends in a line end. The
// literals are appended byte for byte, so "\xE8" stays the single byte E8.
QByteArray Lines(std::initializer_list<const char*> lines)
{
    QByteArray out;
    for (const char* line : lines) {
        out += line;
        out += "\r\n";
    }
    return out;
}

// Sets just the sheet size; the other fields keep the values LabelSheetSettings starts with, which
// the first golden file spells out (font "Courier New", size 10, text alignment 6).
LabelSheetSettings Defaults()
{
    LabelSheetSettings s;
    s.columnsText = "3";
    s.rowsText = "8";
    s.labelWidthMm = 70;
    s.labelHeightMm = 36;
    return s;
}

// The golden file of a sheet, as written to disk and read back.
QByteArray WrittenThroughDisk(const QByteArray& golden, const std::string& name)
{
    const std::string folder = testsupport::FreshFolder(name);
    const QString path = QString::fromStdString(folder) + "/golden.eti";
    QFile out(path);
    // EXPECT and not ASSERT: a fatal gtest assertion needs a function returning void, and this one
    // returns the bytes.
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(golden);
    // Closing flushes the buffered bytes; without it the second QFile could read a short file.
    out.close();
    QFile in(path);
    EXPECT_TRUE(in.open(QIODevice::ReadOnly));
    return in.readAll();
}

bool NoImage(const QString&) { return true; }

}  // namespace

TEST(LabelSettingsFile, DefaultsOnA4ByteForByte)
{
    // Label sizes and margins are stored in tenths of a millimetre between blanks: 70 becomes "
    // 700 ", 36 becomes " 360 ". Columns and rows are stored as the typed text, without blanks,
    // and empty fields still take a line, which keeps the count at 22.
    const QByteArray golden = WrittenThroughDisk(
        Lines({"1", " 0", "3", "8", " 700 ", " 360 ", " 0 ", " 0 ", "Courier New", " 10 ", "False", "False", "False",
               "False", " 6 ", "", " 0 ", "", "", "", "", ""}),
        "eti_defaults");
    EXPECT_EQ(WriteLabelSettings(Defaults()), golden);

    LabelSheetSettings back;
    // The reader is given the golden bytes, not the writer's output, so a mistake made alike by
    // both would still show.
    const LabelSettingsReadResult r = ReadLabelSettings(golden, back, NoImage);
    EXPECT_TRUE(r.complete());
    EXPECT_TRUE(r.message.isEmpty());
    EXPECT_EQ(back, Defaults());
}

TEST(LabelSettingsFile, EveryFieldRoundTripsInWindows1252)
{
    LabelSheetSettings s;
    s.paperOption = 4;
    // Unlike the label sizes, this height is written in whole millimetres and with a leading blank
    // alone: " 150".
    s.customHeightMm = 150;
    s.columnsText = "10";
    s.rowsText = "11";
    s.labelWidthMm = 70.5;
    s.labelHeightMm = 25.4;
    s.leftMarginMm = 4.5;
    s.topMarginMm = 12.3;
    s.fontName = "Arial";
    s.fontSize = 12;
    s.bold = true;
    s.underline = true;
    s.strikeout = true;
    s.textAlignment = 7;
    s.imagePath = "/home/negozio/logo è.jpg";
    s.imageAlignment = 8;
    // The texts go out unquoted, commas included. The empty third text must hold its place, or the
    // two after it would move up on reading.
    s.lines = {"Ferramenta Bianchi, S.n.c.", "Via Garibaldi, 12", "", "Città € 5", "ultima riga"};

    // A hex escape swallows every hex digit that follows it. Here a dot or a blank ends each one;
    // a letter from a to f or a digit straight after would change the byte.
    const QByteArray golden = WrittenThroughDisk(
        Lines({"4", " 150", "10", "11", " 705 ", " 254 ", " 45 ", " 123 ", "Arial", " 12 ", "True", "False", "True",
               "True", " 7 ", "/home/negozio/logo \xE8.jpg", " 8 ", "Ferramenta Bianchi, S.n.c.", "Via Garibaldi, 12",
               "", "Citt\xE0 \x80 5", "ultima riga"}),
        "eti_every_field");
    EXPECT_EQ(WriteLabelSettings(s), golden);

    LabelSheetSettings back;
    QString loaded;
    const LabelSettingsReadResult r = ReadLabelSettings(golden, back, [&](const QString& p) {
        loaded = p;
        return true;
    });
    EXPECT_TRUE(r.complete());
    EXPECT_EQ(back, s);
    EXPECT_EQ(loaded, s.imagePath);
    EXPECT_DOUBLE_EQ(back.labelWidthMm, 70.5);  // " 705 " reads back as 70.5
}

TEST(LabelSettingsFile, FieldConversions)
{
    // Comma and dot are both read as the decimal sign, but a comma is shown, so "70.5" comes back
    // as "70,5" and an empty field as "0".
    struct Case {
        const char* text;
        double value;
        const char* shown;
    } cases[] = {{"70,5", 70.5, "70,5"}, {"70.5", 70.5, "70,5"}, {"12", 12, "12"}, {"", 0, "0"}, {"0,3", 0.3, "0,3"}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(LabelFieldNumber(c.text), c.value) << c.text;
        EXPECT_EQ(LabelFieldText(c.value), c.shown) << c.text;
    }
}

// Reading stops at the first line it cannot apply: the lines before it stay
// applied, the others keep their values, and the operator is told where.
TEST(LabelSettingsFile, ShortAndMalformedFiles)
{
    // These values differ from those in the files read below, so a field that kept its value can
    // be told from one that was read.
    LabelSheetSettings before;
    before.paperOption = 2;
    before.columnsText = "2";
    before.italic = true;
    before.textAlignment = 3;
    before.imagePath = "vecchia.jpg";
    before.imageAlignment = 5;
    before.lines = {"a", "b", "c", "d", "e"};

    const QByteArray full = WriteLabelSettings(Defaults());
    // The file ends in '\n', so the split gives 23 pieces: the 22 lines at indexes 0 to 21 and an
    // empty one.
    const QList<QByteArray> lines = full.split('\n');  // each but the last ends in '\r'
    auto firstLines = [&](int n) {
        QByteArray out;
        for (int i = 0; i < n; ++i) out += lines[i] + '\n';
        return out;
    };
    // `number` counts from 1, as the messages do: withLine(5, "abc") replaces lines[4], the label
    // width. The '\r' is added back because the replaced piece carried one.
    auto withLine = [&](int number, const char* text) {
        QByteArray out;
        for (int i = 0; i < 22; ++i) out += (i == number - 1 ? QByteArray(text) + '\r' : lines[i]) + '\n';
        return out;
    };

    struct Case {
        const char* what;
        QByteArray file;
        int applied;
        const char* messagePart;  // "" for a complete read
    } cases[] = {
        {"paper option 5 is passed over", withLine(1, "5"), 22, ""},
        {"ten lines", firstLines(10), 10, "ha 10 righe invece di 22"},
        {"empty file", QByteArray(), 0, "ha 0 righe"},
        {"width without a number", withLine(5, "abc"), 4, "riga 5: manca il numero"},
        {"width too large", withLine(6, " 10000 "), 5, "riga 6"},
        {"columns not a number", withLine(3, "tre"), 2, "riga 3"},
        {"font size missing", withLine(10, ""), 9, "riga 10"},
        {"flag neither True nor False", withLine(12, "Forse"), 11, "riga 12: è atteso True o False"},
        {"alignment 9", withLine(15, " 9 "), 14, "riga 15"},
        {"typed line too long", withLine(20, "1234567890123456789012345678901"), 19, "riga 20"},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy, since a partial read changes the settings it is
        // given.
        LabelSheetSettings s = before;
        const LabelSettingsReadResult r = ReadLabelSettings(c.file, s, NoImage);
        EXPECT_EQ(r.linesApplied, c.applied) << c.what;
        if (*c.messagePart) {
            EXPECT_TRUE(r.message.contains(QString::fromUtf8(c.messagePart))) << c.what << ": " << r.message.toStdString();
            EXPECT_TRUE(r.message.contains("non sono state lette")) << c.what;
        } else {
            EXPECT_TRUE(r.message.isEmpty()) << c.what;
        }
    }

    // Paper option 5: the paper stays as it was, everything else is read.
    LabelSheetSettings s = before;
    ReadLabelSettings(withLine(1, "5"), s, NoImage);
    EXPECT_EQ(s.paperOption, 2);
    EXPECT_EQ(s.columnsText, "3");

    // Ten lines: paper, sizes, font name and size; the rest as before.
    s = before;
    ReadLabelSettings(firstLines(10), s, NoImage);
    EXPECT_EQ(s.paperOption, 1);
    EXPECT_EQ(s.columnsText, "3");
    EXPECT_DOUBLE_EQ(s.labelHeightMm, 36);
    EXPECT_EQ(s.fontName, "Courier New");
    EXPECT_TRUE(s.italic);
    EXPECT_EQ(s.textAlignment, 3);
    EXPECT_EQ(s.imagePath, "vecchia.jpg");
    EXPECT_EQ(s.lines[0], "a");
}

TEST(LabelSettingsFile, MissingImageStopsAfterThePath)
{
    LabelSheetSettings s;
    s.imageAlignment = 5;
    s.lines = {"a", "b", "c", "d", "e"};
    LabelSheetSettings written = Defaults();
    written.imagePath = "/non/esiste.jpg";
    written.imageAlignment = 2;
    written.lines = {"x", "y", "z", "w", "v"};
    const LabelSettingsReadResult r =
        ReadLabelSettings(WriteLabelSettings(written), s, [](const QString&) { return false; });
    EXPECT_EQ(r.linesApplied, 16);
    EXPECT_EQ(s.imagePath, "/non/esiste.jpg");
    EXPECT_EQ(s.imageAlignment, 5);
    EXPECT_EQ(s.lines[0], "a");
    EXPECT_TRUE(r.message.contains("Impossibile caricare l'immagine \"/non/esiste.jpg\""));
}

TEST(LabelSettingsFile, LineEndsOtherThanCrLfAreRead)
{
    // Turning each CR LF into a bare LF must change nothing in what is read: no line is lost and
    // no text gains or loses a character.
    QByteArray unix = WriteLabelSettings(Defaults());
    unix.replace("\r\n", "\n");
    LabelSheetSettings s;
    EXPECT_TRUE(ReadLabelSettings(unix, s, NoImage).complete());
    EXPECT_EQ(s, Defaults());
}
