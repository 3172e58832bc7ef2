/*
 * Turns a sheet into semicolon-separated text and back. Writing builds the whole text in memory,
 * encodes it and hands it to the file saver in one piece. Reading goes twice over one open
 * descriptor: the first pass finds the separator and tests the encoding, the second decodes the
 * bytes and cuts them into fields. Both passes get the bytes in pieces that may end anywhere, so
 * the helpers carry their state from one piece to the next, and an empty piece marks the end. The
 * fields go into a separate sheet, which replaces the caller's after the last check has passed.
 */
#include "platform/SheetCsv.h"
#include "platform/SheetData.h"
#include "platform/NamedFile.h"
#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringConverter>
#include <QStringDecoder>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace sheet_csv {
namespace {

// Inner quotes are doubled before the outer pair goes on: the text 6" x 4 is written as "6"" x 4".
// A number such as 1,5 stays bare, since its comma is not the separator in use.
QString QuotedField(const QString& text, QChar separator)
{
    const bool needsQuotes = text.contains(separator) || text.contains(QLatin1Char('"'))
        || text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))
        || (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace()));
    if (!needsQuotes)
        return text;
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString FieldOf(const SheetData& sheet, int row, int col)
{
    const SheetCell* cell = sheet.Cell(row, col);
    if (!cell)
        return QString();
    switch (cell->kind) {
    case SheetCell::Empty: return QString();
    case SheetCell::Text: return cell->text;
    case SheetCell::Number: return CsvNumberText(cell->number);
    case SheetCell::Formula: {
        // The value the sheet computes, as a number is written; a formula
        // that cannot be computed is written as the sheet shows it.
        double value = 0;
        if (!sheet.NumberAt(row, col, value))
            return sheet.Text(row, col);
        return CsvNumberText(value);
    }
    }
    return QString();
}

// Splits text, given piece by piece, into rows of fields: the fields
// inside the sheet are handed to `take`, those past its edges only counted
// (a field past the last column counts when it holds something).
class CsvSplitter {
public:
    // The extent is held by reference and grows while text is fed, so it must outlive the
    // splitter.
    CsvSplitter(QChar separator, SheetFileCut& extent) : separator_(separator), extent_(extent) {}

    // The result does not depend on where the pieces are cut. The call with `last` set closes a
    // final row that has no line break after it.
    template <class Take>
    void Feed(QStringView text, bool last, Take&& take)
    {
        const qsizetype n = text.size();
        for (qsizetype i = 0; i < n; ++i) {
            const QChar ch = text[i];
            if (pendingQuote_) {
                // A quote inside a quoted field, the character after it
                // in the next piece.
                pendingQuote_ = false;
                if (ch == QLatin1Char('"')) {
                    Add(ch);
                    continue;
                }
                quoted_ = false;
            }
            // CR LF is one line break: the row ended at the CR, so an LF right after it is
            // dropped, even when it opens the next piece.
            if (pendingCr_) {
                pendingCr_ = false;
                if (ch == QLatin1Char('\n'))
                    continue;
            }
            if (quoted_) {
                if (ch == QLatin1Char('"')) {
                    if (i + 1 < n) {
                        // Of two quotes in a row one is kept and the second skipped, so "a""b"
                        // gives a"b. A single quote ends the quoted part, and characters after it
                        // up to the separator still join the field.
                        if (text[i + 1] == QLatin1Char('"')) {
                            Add(ch);
                            ++i;
                        } else {
                            quoted_ = false;
                        }
                    } else {
                        pendingQuote_ = true;
                    }
                } else {
                    Add(ch);
                }
                continue;
            }
            // A quote opens a quoted part just at the start of a field. In 5" pipe the field has
            // already started, so the quote is kept as a character.
            if (ch == QLatin1Char('"') && !fieldStarted_) {
                quoted_ = true;
                fieldStarted_ = true;
            } else if (ch == separator_) {
                EndField(take);
            } else if (ch == QLatin1Char('\r') || ch == QLatin1Char('\n')) {
                pendingCr_ = ch == QLatin1Char('\r');
                EndField(take);
                EndRow();
            } else {
                Add(ch);
                fieldStarted_ = true;
            }
        }
        if (last) {
            if (pendingQuote_) {
                pendingQuote_ = false;
                quoted_ = false;
            }
            // After a final line break no field has started and the column is 0, so no extra row
            // is made. An open quote keeps the row from ending and is reported by Unclosed().
            if (!quoted_ && (fieldStarted_ || col_ > 0)) {
                EndField(take);
                EndRow();
            }
        }
    }
    // Meaningful after the last piece; before that an open quote may still be closed.
    bool Unclosed() const { return quoted_; }

private:
    // Rows and columns count from 0 here, and from 1 when handed to `take`.
    bool Kept() const { return row_ < SheetData::MaxRows && col_ < SheetData::MaxCols; }
    void Add(QChar ch)
    {
        // Past the edges a flag replaces the text, so an oversized field there takes no memory.
        if (Kept())
            field_ += ch;
        else
            outsideHolds_ = true;
    }
    template <class Take>
    void EndField(Take&& take)
    {
        // Empty fields are not handed on, but they still advance the column, so a;;b puts b in
        // column 3.
        const bool holds = Kept() ? !field_.isEmpty() : outsideHolds_;
        if (holds) {
            rowHolds_ = true;
            extent_.cols = std::max<long long>(extent_.cols, col_ + 1);
            if (Kept())
                take(int(row_) + 1, int(col_) + 1, field_);
        }
        field_.clear();
        outsideHolds_ = false;
        fieldStarted_ = false;
        ++col_;
    }
    void EndRow()
    {
        // Trailing empty lines hold nothing; an empty line between rows
        // keeps its place.
        ++row_;
        // The row was counted just above, so this is the 1-based number of the last row that holds
        // something: the lines a, empty, b, empty give 3.
        if (rowHolds_)
            extent_.rows = row_;
        rowHolds_ = false;
        col_ = 0;
    }

    QChar separator_;
    SheetFileCut& extent_;
    QString field_;
    long long row_ = 0;
    long long col_ = 0;
    bool quoted_ = false;
    bool fieldStarted_ = false;
    bool pendingQuote_ = false;
    bool pendingCr_ = false;
    bool outsideHolds_ = false;
    bool rowHolds_ = false;
};

// The separator from the first line's bytes, outside quotes (the
// separators and the quote are the same bytes in UTF-8 and Windows-1252).
class SeparatorFinder {
public:
    void Feed(const char* bytes, qsizetype n)
    {
        for (qsizetype i = 0; i < n && !done_; ++i) {
            const char ch = bytes[i];
            // A doubled quote flips the state twice and leaves it as it was, so it needs no case
            // of its own.
            if (ch == '"')
                quoted_ = !quoted_;
            else if (!quoted_ && (ch == '\n' || ch == '\r'))
                done_ = true;
            else if (!quoted_ && ch == ';')
                ++semicolons_;
            else if (!quoted_ && ch == '\t')
                ++tabs_;
            else if (!quoted_ && ch == ',')
                ++commas_;
        }
    }
    QChar Separator() const
    {
        // The order decides, not the counts: 1,5;2,5 has more commas than semicolons, yet the
        // commas are decimal ones.
        if (semicolons_ > 0)
            return QLatin1Char(';');
        if (tabs_ > 0)
            return QLatin1Char('\t');
        if (commas_ > 0)
            return QLatin1Char(',');
        return QLatin1Char(';');
    }

private:
    bool quoted_ = false;
    bool done_ = false;
    long long semicolons_ = 0, tabs_ = 0, commas_ = 0;
};

// Reads the file of `fd` piece by piece from its start, handing each piece
// to `take`; false on a read error.
template <class Take>
bool ReadPieces(int fd, Take&& take)
{
    // Both passes share the descriptor, so the second has to go back to the start.
    if (::lseek(fd, 0, SEEK_SET) != 0)
        return false;
    QByteArray piece(1 << 20, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ::read(fd, piece.data(), std::size_t(piece.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        // The empty piece at the end of the file is handed over too; both passes rely on it to
        // finish. A read error returns without it.
        take(piece.constData(), qsizetype(got));
        if (got == 0)
            return true;
    }
}

void SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

}  // namespace
}  // namespace sheet_csv

QString CsvNumberText(double value)
{
    // Gives the fewest digits that read back as the same double, without an exponent. The text has
    // a decimal point whatever the locale, so replacing it is enough: 1234.5 becomes 1234,5.
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    text.replace(QLatin1Char('.'), QLatin1Char(','));
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

bool WriteSheetCsv(const SheetData& sheet, const QString& path, QString* error, QString* notice)
{
    using namespace sheet_csv;
    const QChar separator = QLatin1Char(';');
    QString text;
    const int lastRow = sheet.LastRow();
    const int lastCol = sheet.LastCol();
    for (int row = 1; row <= lastRow; ++row) {
        QStringList fields;
        // Empty cells give empty fields, so later columns keep their place: with three columns and
        // x in the second, the line is ;x;. An empty sheet has last row 0 and leaves just the
        // byte-order mark.
        for (int col = 1; col <= lastCol; ++col)
            fields << QuotedField(FieldOf(sheet, row, col), separator);
        text += fields.join(separator);
        text += QLatin1String("\r\n");
    }
    QByteArray bytes("\xEF\xBB\xBF");
    bytes += text.toUtf8();
    const QString reason = SaveWholeFile(path, bytes, {}, notice);
    if (!reason.isEmpty()) {
        SetError(error, reason);
        return false;
    }
    return true;
}

bool ReadSheetCsv(SheetData& sheet, const QString& path, QString* error, SheetFileCut* cut)
{
    using namespace sheet_csv;
    qint64 size = 0;
    QString reason;
    const int fd = OpenNamedPlainFile(path, MaxCsvBytes, size, reason);
    if (fd < 0) {
        SetError(error, reason);
        return false;
    }
    // Closes the descriptor on every return below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    const auto readFailed = [&] {
        SetError(error, QStringLiteral("Impossibile leggere il file %1: %2")
                            .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    };

    // First pass: the separator and whether the whole file is UTF-8 (a byte
    // order mark skipped).
    SeparatorFinder finder;
    QStringDecoder check(QStringConverter::Utf8);
    bool first = true;
    const bool read = ReadPieces(fd, [&](const char* bytes, qsizetype n) {
        if (first && n >= 3 && std::memcmp(bytes, "\xEF\xBB\xBF", 3) == 0) {
            bytes += 3;
            n -= 3;
        }
        first = false;
        finder.Feed(bytes, n);
        // At the end, a line break after the last byte finds a sequence
        // left unfinished there.
        if (!check.hasError()) {
            // The decoder returns a lazy result; turning it into a QString is what runs the
            // decoding and updates hasError().
            const QString decoded = check.decode(n > 0 ? QByteArrayView(bytes, n) : QByteArrayView("\n", 1));
            Q_UNUSED(decoded);
        }
    });
    if (!read)
        return readFailed();
    const bool utf8 = !check.hasError();

    // Second pass: the fields the sheet holds, decoded piece by piece.
    SheetFileCut extent;
    CsvSplitter splitter(finder.Separator(), extent);
    SheetData loaded;
    // The default font is all that is carried over from the old sheet.
    loaded.defaultFont = sheet.defaultFont;
    const auto take = [&](int row, int col, const QString& field) { loaded.SetEntry(row, col, field); };
    QStringDecoder decoder = utf8 ? QStringDecoder(QStringConverter::Utf8) : QStringDecoder("windows-1252");
    // Windows-1252 may be missing from the Qt build. Latin-1 differs from it in the bytes 0x80 to
    // 0x9F.
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringConverter::Latin1);
    first = true;
    const bool again = ReadPieces(fd, [&](const char* bytes, qsizetype n) {
        if (first && n >= 3 && std::memcmp(bytes, "\xEF\xBB\xBF", 3) == 0) {
            bytes += 3;
            n -= 3;
        }
        first = false;
        // The decoder keeps a multi-byte character cut by the end of a piece and completes it with
        // the next.
        const QString text = decoder.decode(QByteArrayView(bytes, n));
        splitter.Feed(text, n == 0, take);
    });
    if (!again)
        return readFailed();
    if (splitter.Unclosed()) {
        SetError(error, QStringLiteral("Virgolette non chiuse nel file"));
        return false;
    }
    // With 16,384 rows in the sheet, a file whose last filled row is 16,390 leaves 6 out; a
    // smaller file gives 0 rather than a negative count.
    extent.rowsLeftOut = std::max(0LL, extent.rows - SheetData::MaxRows);
    extent.colsLeftOut = std::max(0LL, extent.cols - SheetData::MaxCols);
    if (extent.Any() && !cut) {
        SetError(error, extent.rowsLeftOut > 0 ? QStringLiteral("Il file ha più righe di quante il foglio ne contenga")
                                               : QStringLiteral("Il file ha più colonne di quante il foglio ne contenga"));
        return false;
    }
    // Written on success even when nothing was left out, and left alone on failure.
    if (cut)
        *cut = extent;
    // Cuts at the last dot, so a.b.csv gives a.b; a file named just .csv gives an empty name and
    // gets the default one.
    const QString name = QFileInfo(path).completeBaseName();
    loaded.sheetName = name.isEmpty() ? QStringLiteral("Foglio1") : name.left(31);
    sheet = std::move(loaded);
    return true;
}
