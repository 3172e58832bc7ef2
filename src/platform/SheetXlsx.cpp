/*
 * Saves a sheet as a workbook through libxlsxwriter and loads one back with libzip and Qt's XML
 * stream reader. Saving builds the workbook under a temporary name: the cells come first, each
 * with a format shared through a cache, then sizes and page settings, and closing the book writes
 * it out. Loading finds the first sheet through the workbook's relations, reads the styles and
 * shared texts, and then walks the sheet's XML, since cells refer to both by number. Everything
 * loaded goes into a separate sheet that replaces the caller's at the very end, so a failed load
 * changes nothing. Inside the program rows and columns count from 1 and sizes are in twips; each
 * direction converts them at the edge.
 */
#include "platform/SheetXlsx.h"
#include "platform/WorkbookLibrary.h"
#include "platform/ZipLibrary.h"
#include "platform/CNumbers.h"
#include "platform/NamedFile.h"
#include "platform/SheetData.h"
#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <xlsxwriter.h>
#include <zip.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <unistd.h>
#include <vector>

// Turns any text into a name the workbook accepts for a sheet: "Q1/Q2" becomes "Q1_Q2", and a name
// with nothing left becomes "Foglio1".
QString WorksheetName(const QString& name)
{
    QString out;
    for (QChar ch : name) {
        if (QStringLiteral("[]:*?/\\").contains(ch) || ch.unicode() < 32)
            out += QLatin1Char('_');
        else
            out += ch;
    }
    out = out.trimmed();
    while (out.startsWith(QLatin1Char('\'')))
        out.remove(0, 1);
    // A sheet name holds at most 31 characters. The cut comes before the closing apostrophes are
    // removed, because it can itself leave one at the end.
    out = out.left(31);
    while (out.endsWith(QLatin1Char('\'')))
        out.chop(1);
    out = out.trimmed();
    return out.isEmpty() ? QStringLiteral("Foglio1") : out;
}

namespace {

// Twips <-> the workbook's units: column widths in characters of the
// default font (7 pixels each; the writer takes the width without the 5
// pixels of padding, the file stores it with them), row heights in points.
double TwipsToCharWidth(int twips)
{
    // 15 twips make a pixel: 960 twips are 64 pixels, 59 without the padding, and 59 / 7 gives
    // 8.43 characters. A column of 5 pixels or fewer has no room beyond the padding and gets 0
    // instead of a negative width.
    const double px = twips / 15.0;
    return px <= 5 ? 0 : (px - 5) / 7.0;
}

// Twips from a size read from a file, checked against the sheet's range
// before it is cast (a file may hold any number, or none).
int TwipsOfSize(double twips)
{
    // Written as a negation so that NaN, which fails every comparison, also ends as 0; casting it
    // to an integer would have no defined result.
    if (!(twips > 0)) return 0;
    if (twips > 32000) return 32000;
    return int(std::lround(twips));
}

// The file's width already includes the padding, so nothing is added here, unlike in
// TwipsToCharWidth: 9.14 characters are 959.7 twips, rounded to 960.
int CharWidthToTwips(double chars)
{
    return TwipsOfSize(chars * 7.0 * 15.0);
}

// Packs the colour as 0xRRGGBB, so red 255, green 128, blue 0 gives 0xFF8000. Transparency is
// dropped; callers test isValid() first, since an unset colour would come out as a real one.
lxw_color_t ToLxw(const QColor& c)
{
    return lxw_color_t((c.red() << 16) | (c.green() << 8) | c.blue());
}

// BorderFromName is the counterpart for reading: a style added to one needs its case in the other
// to survive a save and a load.
uint8_t BorderToLxw(int style)
{
    switch (style) {
    case BorderThin: return LXW_BORDER_THIN;
    case BorderMedium: return LXW_BORDER_MEDIUM;
    case BorderDashed: return LXW_BORDER_DASHED;
    case BorderDotted: return LXW_BORDER_DOTTED;
    case BorderThick: return LXW_BORDER_THICK;
    case BorderDouble: return LXW_BORDER_DOUBLE;
    case BorderHair: return LXW_BORDER_HAIR;
    default: return LXW_BORDER_NONE;
    }
}

uint8_t HAlignToLxw(int align)
{
    switch (align) {
    case HAlignLeft: return LXW_ALIGN_LEFT;
    case HAlignCenter: return LXW_ALIGN_CENTER;
    case HAlignRight: return LXW_ALIGN_RIGHT;
    case HAlignFill: return LXW_ALIGN_FILL;
    case HAlignJustify: return LXW_ALIGN_JUSTIFY;
    case HAlignCenterAcross: return LXW_ALIGN_CENTER_ACROSS;
    default: return LXW_ALIGN_NONE;
    }
}

uint8_t VAlignToLxw(int align)
{
    switch (align) {
    case VAlignTop: return LXW_ALIGN_VERTICAL_TOP;
    case VAlignCenter: return LXW_ALIGN_VERTICAL_CENTER;
    default: return LXW_ALIGN_VERTICAL_BOTTOM;
    }
}

// The formula in the workbook's notation: upper case outside quotes, "," as
// argument separator, SUM for SOMMA (the one function the sheet computes).
// A formula the sheet computes holds nothing else to translate: numbers with
// a decimal point, references, + - * / and parentheses.
QString WorkbookFormula(const QString& formula)
{
    // Each character is changed in a copy while the quote state is followed; a doubled quote
    // inside a text flips the state twice and so leaves it as it was. "somma(a1:a3;b2)" becomes
    // "=SUM(A1:A3,B2)".
    QString out;
    bool quoted = false;
    for (QChar ch : formula) {
        if (ch == QLatin1Char('"'))
            quoted = !quoted;
        if (!quoted) {
            if (ch == QLatin1Char(';'))
                ch = QLatin1Char(',');
            ch = ch.toUpper();
        }
        out += ch;
    }
    // Matched after the upper-casing, so "somma(" is found too. The word boundary keeps a longer
    // name that merely ends in SOMMA from being changed.
    static const QRegularExpression somma(QStringLiteral("\\bSOMMA\\s*\\("));
    out.replace(somma, QStringLiteral("SUM("));
    return QLatin1Char('=') + out;
}

// Builds the text under which FormatFor caches a format. Every property FormatFor applies has to
// be in it: with one left out, two cells differing only there would share the format of whichever
// was written first.
QString FormatKey(const SheetCellFormat& f, const SheetFont& font)
{
    // The four font switches are packed as bits, so bold with underline is 1 + 4 = 5. An unset
    // colour adds an empty piece and a set one its "#rrggbb" name, which keeps explicit black
    // apart from no colour.
    QString key = f.numberFormat + QLatin1Char('|') + font.name + QLatin1Char('|') + QString::number(font.size)
        + QLatin1Char('|') + QString::number(int(font.bold) | int(font.italic) << 1 | int(font.underline) << 2
                                             | int(font.strikeout) << 3)
        + QLatin1Char('|') + (font.color.isValid() ? font.color.name() : QString())
        + QLatin1Char('|') + (f.fill.isValid() ? f.fill.name() : QString())
        + QLatin1Char('|') + QString::number(f.hAlign) + QLatin1Char('|') + QString::number(f.vAlign)
        + QLatin1Char('|') + QString::number(int(f.wrap)) + QLatin1Char('|') + QString::number(f.orientation);
    for (int i = 0; i < 4; ++i)
        key += QLatin1Char('|') + QString::number(f.border[i]) + QLatin1Char('/')
            + (f.borderColor[i].isValid() ? f.borderColor[i].name() : QString());
    return key;
}

// Makes the formats for the cells of one workbook. It holds the sheet by reference, and the
// formats in its cache belong to the book, so it must not be used once the book is closed.
class WorkbookWriter {
public:
    WorkbookWriter(const SheetData& sheet, lxw_workbook* book) : sheet_(sheet), book_(book) {}

    // Returns the workbook format for a cell, creating it the first time its combination of
    // properties appears. Cells that look alike share one, which keeps the style table small. Null
    // means the library could not create it; the cell is then written without a format.
    lxw_format* FormatFor(int row, int col)
    {
        // The font is taken from EffectiveFont and not from the cell's format, whose own font is
        // optional and may be unset.
        const SheetCellFormat f = sheet_.Format(row, col);
        const SheetFont font = sheet_.EffectiveFont(row, col);
        const QString key = FormatKey(f, font);
        if (auto it = cache_.find(key); it != cache_.end())
            return it.value();
        lxw_format* format = workbook_add_format(book_);
        if (!format)
            return nullptr;
        if (!f.numberFormat.isEmpty())
            format_set_num_format(format, WorkbookNumberFormat(f.numberFormat).toUtf8().constData());
        format_set_font_name(format, font.name.toUtf8().constData());
        format_set_font_size(format, font.size);
        if (font.bold)
            format_set_bold(format);
        if (font.italic)
            format_set_italic(format);
        if (font.underline)
            format_set_underline(format, LXW_UNDERLINE_SINGLE);
        if (font.strikeout)
            format_set_font_strikeout(format);
        if (font.color.isValid())
            format_set_font_color(format, ToLxw(font.color));
        if (f.fill.isValid()) {
            // The background colour shows only through a pattern, so the solid one is set along
            // with it.
            format_set_pattern(format, LXW_PATTERN_SOLID);
            format_set_bg_color(format, ToLxw(f.fill));
        }
        if (f.hAlign != HAlignGeneral)
            format_set_align(format, HAlignToLxw(f.hAlign));
        if (f.vAlign != VAlignBottom)
            format_set_align(format, VAlignToLxw(f.vAlign));
        if (f.wrap)
            format_set_text_wrap(format);
        // The library counts rotation in degrees from -90 to 90; an angle outside that range is
        // left out and the text stays horizontal.
        if (f.orientation != 0 && f.orientation >= -90 && f.orientation <= 90)
            format_set_rotation(format, int16_t(f.orientation));
        // The four sides go left, right, top, bottom. ReadStyles and the SetBorders call of the
        // loading code use the same order, so a change here must be made there as well.
        format_set_left(format, BorderToLxw(f.border[0]));
        format_set_right(format, BorderToLxw(f.border[1]));
        format_set_top(format, BorderToLxw(f.border[2]));
        format_set_bottom(format, BorderToLxw(f.border[3]));
        // A colour is passed on only for a side that has a line, since a side without a style has
        // nothing to colour.
        if (f.borderColor[0].isValid() && f.border[0] != BorderNone)
            format_set_left_color(format, ToLxw(f.borderColor[0]));
        if (f.borderColor[1].isValid() && f.border[1] != BorderNone)
            format_set_right_color(format, ToLxw(f.borderColor[1]));
        if (f.borderColor[2].isValid() && f.border[2] != BorderNone)
            format_set_top_color(format, ToLxw(f.borderColor[2]));
        if (f.borderColor[3].isValid() && f.border[3] != BorderNone)
            format_set_bottom_color(format, ToLxw(f.borderColor[3]));
        cache_.insert(key, format);
        return format;
    }

private:
    const SheetData& sheet_;
    lxw_workbook* book_;
    QHash<QString, lxw_format*> cache_;
};

} // namespace

namespace {

// Writes the workbook into the file `temporary`; `path` names the file in the
// reasons. Empty, else the reason.
QString WriteWorkbookFile(const SheetData& sheet, const QString& temporary, const QString& path)
{
    // The writer prints every number of the file (values, widths, margins)
    // through the C library: with the decimal point, whatever the desktop.
    const CNumbersScope cNumbers;
    // Checked before any call into the library. Nothing has been created yet, so returning here
    // leaves nothing to release.
    QString missing;
    if (!WorkbookLibraryLoaded(&missing))
        return QStringLiteral("La scrittura delle cartelle di lavoro non è disponibile (%1): ").arg(missing) + path;
    lxw_workbook* book = workbook_new(QFile::encodeName(temporary).constData());
    if (!book)
        return QStringLiteral("Impossibile creare il file ") + path;
    QString failure;
    // Should the library refuse the cleaned name, the sheet is still created under a fixed one;
    // only when both attempts fail is the save given up, with the general reason set near the end.
    lxw_worksheet* ws = workbook_add_worksheet(book, WorksheetName(sheet.sheetName).toUtf8().constData());
    if (!ws)
        ws = workbook_add_worksheet(book, "Foglio1");
    bool ok = ws != nullptr;
    if (ok) {
        WorkbookWriter writer(sheet, book);
        for (const auto& [pos, cell] : sheet.Cells()) {
            // The sheet counts from 1 and the library from 0, so B3 (row 3, column 2) is written
            // at 2, 1. FormatFor still takes the sheet's own numbers.
            const lxw_row_t row = lxw_row_t(pos.first - 1);
            const lxw_col_t col = lxw_col_t(pos.second - 1);
            lxw_format* format = writer.FormatFor(pos.first, pos.second);
            lxw_error result = LXW_NO_ERROR;
            switch (cell.kind) {
            case SheetCell::Empty:
                // An empty cell is still written so that its format, such as a fill or a border,
                // reaches the file.
                result = worksheet_write_blank(ws, row, col, format);
                break;
            case SheetCell::Text:
                // A cell of the file holds at most 32,767 characters. Plain text is cut to that
                // length, while a formula saved as text is refused below, because a shortened
                // formula would mean something else.
                result = worksheet_write_string(ws, row, col, cell.text.left(32767).toUtf8().constData(), format);
                break;
            case SheetCell::Number:
                result = worksheet_write_number(ws, row, col, cell.number, format);
                break;
            case SheetCell::Formula: {
                // A formula the sheet computes goes in the file's notation
                // with the value it showed. One it cannot compute (a function
                // other than SOMMA, a decimal comma, a division by zero) is
                // no formula of the file: a reader would compute it its own
                // way (MEDIA is no function there, "1,22" two arguments) or
                // show a stored 0. It goes as the text the operator typed,
                // "=" included, which the reading below takes back as the
                // formula, as the sheet takes a typed "=...".
                double value = 0;
                if (sheet.NumberAt(pos.first, pos.second, value)) {
                    const QByteArray formula = WorkbookFormula(cell.formula).toUtf8();
                    result = worksheet_write_formula_num(ws, row, col, formula.constData(), format, value);
                    break;
                }
                const QString typed = QLatin1Char('=') + cell.formula;
                result = worksheet_write_string(ws, row, col, typed.toUtf8().constData(), format);
                if (result == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED) {
                    // Longer than a text of the file holds: cut, it would
                    // come back as another formula; kept as a formula, a
                    // reader could compute what the sheet did not.
                    ok = false;
                    failure = QStringLiteral("Il file %1 non è stato scritto: la formula della cella %2%3, che "
                                             "il foglio non calcola, è più lunga dei 32.767 caratteri di un "
                                             "testo della cartella di lavoro")
                                  .arg(path, ColumnLetters(pos.second), QString::number(pos.first));
                }
                break;
            }
            }
            // The break inside the switch only leaves the switch. This test ends the loop, and
            // coming before the check of the result it keeps the detailed reason from being
            // replaced by the library's own message.
            if (!ok)
                break;
            if (result != LXW_NO_ERROR) {
                ok = false;
                failure = QString::fromUtf8(lxw_strerror(result));
                break;
            }
        }
        // A changed default width is written out column by column, but only up to the last column
        // in use: with four columns used, columns 1 to 4 get an entry, and column 9 gets one only
        // if it has a width of its own.
        const int lastCol = std::max(sheet.LastCol(), 1);
        for (int col = 1; ok && col <= SheetData::MaxCols; ++col) {
            if (sheet.HasOwnColWidth(col) || (col <= lastCol && sheet.DefaultColWidthNow() != SheetData::DefaultColWidth))
                worksheet_set_column(ws, lxw_col_t(col - 1), lxw_col_t(col - 1), TwipsToCharWidth(sheet.ColWidth(col)), nullptr);
        }
        for (int row = 1; ok && row <= SheetData::MaxRows; ++row) {
            // Heights go to the file in points, 20 twips each: 300 twips are 15 points. Only rows
            // with a height of their own get an entry; the others follow the default set below.
            if (sheet.HasOwnRowHeight(row))
                worksheet_set_row(ws, lxw_row_t(row - 1), sheet.RowHeight(row) / 20.0, nullptr);
        }
        // The last argument keeps rows without content visible; the call only changes their
        // height.
        if (sheet.DefaultRowHeightNow() != SheetData::DefaultRowHeight)
            worksheet_set_default_row(ws, sheet.DefaultRowHeightNow() / 20.0, LXW_FALSE);
        // The workbook allows 255 characters for a header or footer, so longer ones are cut.
        worksheet_set_header(ws, sheet.printHeader.left(255).toUtf8().constData());
        worksheet_set_footer(ws, sheet.printFooter.left(255).toUtf8().constData());
        if (sheet.landscape)
            worksheet_set_landscape(ws);
        else
            worksheet_set_portrait(ws);
        // The library takes one value for both places, so the two switches of the sheet, screen
        // and print, are combined into one of four cases.
        uint8_t grid = LXW_HIDE_ALL_GRIDLINES;
        if (sheet.gridShown && sheet.gridPrinted)
            grid = LXW_SHOW_ALL_GRIDLINES;
        else if (sheet.gridShown)
            grid = LXW_SHOW_SCREEN_GRIDLINES;
        else if (sheet.gridPrinted)
            grid = LXW_SHOW_PRINT_GRIDLINES;
        worksheet_gridlines(ws, grid);
        // The workbook accepts a zoom from 10 to 400 percent; outside that range the library's
        // default stays.
        if (sheet.zoom >= 10 && sheet.zoom <= 400)
            worksheet_set_zoom(ws, uint16_t(sheet.zoom));
    }
    // Cleared first so that an error left by an earlier call is not taken for one of this step,
    // and copied right after closing, before another call can change it.
    errno = 0;
    // Closing is what assembles and writes the file, and it also frees the book with its sheet and
    // formats. It therefore runs after a failure too, and must stay within the lifetime of the
    // number scope opened at the top.
    const lxw_error closed = workbook_close(book);
    const int closeError = errno;
    // An error met earlier keeps its own reason; the result of closing counts only when everything
    // before it went well.
    if (ok && closed != LXW_NO_ERROR) {
        ok = false;
        // A full disk is told as such, whatever step of the writer met it.
        failure = (closeError == ENOSPC || closeError == EFBIG || closeError == EDQUOT)
                      ? DiskWriteFailure(closeError, path)
                      : QString::fromUtf8(lxw_strerror(closed));
    }
    // An empty text means success to the caller, so a failure must never leave without a reason.
    // This covers the case where no sheet could be created.
    if (!ok && failure.isEmpty())
        failure = QStringLiteral("Impossibile scrivere il file ") + path;
    return ok ? QString() : failure;
}

} // namespace

// Saves the sheet at `path`. On failure it returns false and puts the reason in `error`, if given;
// on success `error` is left untouched.
bool WriteSheetWorkbook(const SheetData& sheet, const QString& path, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const QFileInfo target(path);
    // Tested first so that a missing folder is reported as such, and not as a failure to create
    // the temporary file.
    if (!target.dir().exists())
        return fail(QStringLiteral("Cartella inesistente: ") + target.absolutePath());
    // Written under a temporary name in the same folder, renamed over the
    // target once whole on the disk.
    const QString reason = SaveWholeFileWith(
        path, [&](const QString& temporary) { return WriteWorkbookFile(sheet, temporary, path); });
    if (!reason.isEmpty())
        return fail(reason);
    return true;
}

// ---------------------------------------------------------------------------
// Reading

namespace {

// A number of the workbook's XML. Workbooks this program wrote on an Italian
// desktop before its numbers were kept in "C" hold a decimal comma
// ("1234,56", "12,5"): they are read as the numbers they stand for.
double XmlNumber(const QString& text, bool* ok = nullptr)
{
    bool read = false;
    double number = text.toDouble(&read);
    // The point is tried first, so a normal number is never reinterpreted. A comma is accepted
    // only when it is alone: "1234,56" gives 1234.56, while "1,234.5" and "1,2,3" stay unreadable
    // and give 0 with `ok` false.
    if (!read && text.count(QLatin1Char(',')) == 1 && !text.contains(QLatin1Char('.')))
        number = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&read);
    if (ok)
        *ok = read;
    return read ? number : 0.0;
}


// Gives access to the parts of an open zip archive by name. It owns the descriptor from the
// constructor on, even when opening fails.
class ZipReader {
public:
    // `fd` is the zip's from then on, closed with it.
    explicit ZipReader(int fd)
    {
        int err = 0;
        // On failure libzip leaves the descriptor open, hence the close below; on success it must
        // not be closed here, because the archive has taken it over.
        zip_ = zip_fdopen(fd, ZIP_RDONLY, &err);
        if (!zip_)
            ::close(fd);
    }
    ~ZipReader()
    {
        // Releases the archive without trying to write anything back, as it was opened only for
        // reading.
        if (zip_)
            zip_discard(zip_);
    }
    bool IsOpen() const { return zip_ != nullptr; }
    // Reads one part whole. False covers a missing part, one of unknown or excessive size and a
    // short read; after the last, `out` may hold partial data, so its content counts only when the
    // result is true.
    bool Read(const QString& name, QByteArray& out)
    {
        if (!zip_)
            return false;
        const zip_int64_t index = zip_name_locate(zip_, name.toUtf8().constData(), 0);
        if (index < 0)
            return false;
        zip_stat_t st;
        // The size is checked before the buffer is allocated, so a part declaring a huge size
        // cannot claim the memory for it.
        if (zip_stat_index(zip_, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)
            || st.size > zip_uint64_t(MaxWorkbookPartBytes))
            return false;
        zip_file_t* file = zip_fopen_index(zip_, zip_uint64_t(index), 0);
        if (!file)
            return false;
        out.resize(qsizetype(st.size));
        const zip_int64_t got = zip_fread(file, out.data(), st.size);
        zip_fclose(file);
        // Both a short read and the -1 of an error differ from the declared size. An empty part
        // gives 0 for 0 and counts as read.
        return got == zip_int64_t(st.size);
    }

private:
    zip_t* zip_ = nullptr;
};

// The file puts the transparency first, and it is dropped: "FFFF8000" becomes "#FF8000". A text of
// any length other than 8 or 6 gives an invalid colour, which the rest of the code takes as no
// colour.
QColor ColorFromArgb(const QString& argb)
{
    if (argb.size() == 8)
        return QColor(QLatin1Char('#') + argb.mid(2));
    if (argb.size() == 6)
        return QColor(QLatin1Char('#') + argb);
    return QColor();
}

// The standard lets a file use these numbers without spelling out their codes. They are in the
// workbook's notation, and ReadStyles translates them: 4 is "#,##0.00" here and "#.##0,00" in the
// sheet. Other numbers give an empty code, treated as the general format.
QString BuiltinNumberFormat(int id)
{
    switch (id) {
    case 1: return QStringLiteral("0");
    case 2: return QStringLiteral("0.00");
    case 3: return QStringLiteral("#,##0");
    case 4: return QStringLiteral("#,##0.00");
    case 9: return QStringLiteral("0%");
    case 10: return QStringLiteral("0.00%");
    default: return QString();
    }
}

int BorderFromName(const QString& name)
{
    if (name == QLatin1String("thin")) return BorderThin;
    if (name == QLatin1String("medium")) return BorderMedium;
    if (name == QLatin1String("dashed")) return BorderDashed;
    if (name == QLatin1String("dotted")) return BorderDotted;
    if (name == QLatin1String("thick")) return BorderThick;
    if (name == QLatin1String("double")) return BorderDouble;
    if (name == QLatin1String("hair")) return BorderHair;
    return BorderNone;
}

// The tables of the style part, in file order. Entries are referred to by position, so even an
// empty element has to take its place or all later numbers would point to the wrong entry.
struct Styles {
    std::vector<SheetFont> fonts;
    std::vector<QColor> fills;
    std::vector<std::array<int, 4>> borders;
    std::vector<SheetCellFormat> xfs;
};

// Reads the style part in one pass. Each cell format looks up its number format, font, fill and
// border as soon as its element opens, which works because the workbook standard places those
// tables before the cell formats. A number outside its table leaves that property at its default.
Styles ReadStyles(const QByteArray& xml, const SheetFont& defaultFont)
{
    Styles st;
    QHash<int, QString> numFmts;
    QXmlStreamReader r(xml);
    // The table being read. Names such as "font", "color" and "xf" also occur in other places of
    // the part, for instance in conditional formats, and must not add entries here.
    QString section;
    SheetFont font;
    QColor fill;
    std::array<int, 4> border{0, 0, 0, 0};
    SheetCellFormat xf;
    bool inXf = false;
    while (!r.atEnd()) {
        r.readNext();
        const QStringView name = r.name();
        if (r.isStartElement()) {
            const auto a = r.attributes();
            // In the font branches below, a switch without a "val" attribute is on: the missing
            // value reads as empty, which differs from "0". A fill is taken from fgColor, because
            // a solid pattern keeps its visible colour in the foreground.
            if (name == u"numFmt")
                numFmts.insert(a.value(QLatin1String("numFmtId")).toInt(), a.value(QLatin1String("formatCode")).toString());
            else if (name == u"fonts" || name == u"fills" || name == u"borders" || name == u"cellXfs"
                     || name == u"cellStyleXfs")
                section = name.toString();
            else if (section == u"fonts" && name == u"font")
                font = SheetFont{};
            else if (section == u"fonts" && name == u"b")
                font.bold = a.value(QLatin1String("val")) != u"0";
            else if (section == u"fonts" && name == u"i")
                font.italic = a.value(QLatin1String("val")) != u"0";
            else if (section == u"fonts" && name == u"u")
                font.underline = a.value(QLatin1String("val")) != u"none";
            else if (section == u"fonts" && name == u"strike")
                font.strikeout = a.value(QLatin1String("val")) != u"0";
            else if (section == u"fonts" && name == u"sz")
                font.size = XmlNumber(a.value(QLatin1String("val")).toString());
            else if (section == u"fonts" && name == u"name")
                font.name = a.value(QLatin1String("val")).toString();
            else if (section == u"fonts" && name == u"color" && a.hasAttribute(QLatin1String("rgb")))
                font.color = ColorFromArgb(a.value(QLatin1String("rgb")).toString());
            else if (section == u"fills" && name == u"fill")
                fill = QColor();
            else if (section == u"fills" && name == u"fgColor" && a.hasAttribute(QLatin1String("rgb")))
                fill = ColorFromArgb(a.value(QLatin1String("rgb")).toString());
            else if (section == u"borders" && name == u"border")
                border = {0, 0, 0, 0};
            else if (section == u"borders" && (name == u"left" || name == u"right" || name == u"top" || name == u"bottom")) {
                const int side = name == u"left" ? 0 : name == u"right" ? 1 : name == u"top" ? 2 : 3;
                border[side] = BorderFromName(a.value(QLatin1String("style")).toString());
            } else if (section == u"cellXfs" && name == u"xf") {
                inXf = true;
                xf = SheetCellFormat{};
                const int numFmtId = a.value(QLatin1String("numFmtId")).toInt();
                // A code defined in the file comes before the built-in one with the same number.
                const QString code = numFmts.contains(numFmtId) ? numFmts.value(numFmtId) : BuiltinNumberFormat(numFmtId);
                if (!code.isEmpty())
                    xf.numberFormat = ItalianNumberFormat(code);
                // The general format is kept as an empty code, so the loading code sets no number
                // format on such cells.
                if (IsGeneralFormat(xf.numberFormat))
                    xf.numberFormat.clear();
                const int fontId = a.value(QLatin1String("fontId")).toInt();
                // A font equal to the sheet's default stays unset, so that the cell has no font of
                // its own.
                if (fontId >= 0 && fontId < int(st.fonts.size()) && !(st.fonts[fontId] == defaultFont))
                    xf.font = st.fonts[fontId];
                const int fillId = a.value(QLatin1String("fillId")).toInt();
                if (fillId >= 0 && fillId < int(st.fills.size()))
                    xf.fill = st.fills[fillId];
                const int borderId = a.value(QLatin1String("borderId")).toInt();
                if (borderId >= 0 && borderId < int(st.borders.size()))
                    for (int i = 0; i < 4; ++i)
                        xf.border[i] = st.borders[borderId][i];
            } else if (inXf && name == u"alignment") {
                const QStringView h = a.value(QLatin1String("horizontal"));
                if (h == u"left") xf.hAlign = HAlignLeft;
                else if (h == u"center") xf.hAlign = HAlignCenter;
                else if (h == u"right") xf.hAlign = HAlignRight;
                else if (h == u"fill") xf.hAlign = HAlignFill;
                else if (h == u"justify") xf.hAlign = HAlignJustify;
                else if (h == u"centerContinuous") xf.hAlign = HAlignCenterAcross;
                const QStringView v = a.value(QLatin1String("vertical"));
                if (v == u"top") xf.vAlign = VAlignTop;
                else if (v == u"center") xf.vAlign = VAlignCenter;
                xf.wrap = a.value(QLatin1String("wrapText")) == u"1";
                xf.orientation = a.value(QLatin1String("textRotation")).toInt();
            }
        } else if (r.isEndElement()) {
            // Entries are added when their element closes, once the children have filled them in.
            // The reader reports a closing for self-closed elements too, so those also take their
            // place.
            if (section == u"fonts" && name == u"font")
                st.fonts.push_back(font);
            else if (section == u"fills" && name == u"fill")
                st.fills.push_back(fill);
            else if (section == u"borders" && name == u"border")
                st.borders.push_back(border);
            else if (section == u"cellXfs" && name == u"xf") {
                st.xfs.push_back(xf);
                inXf = false;
            } else if (name == section)
                section.clear();
        }
    }
    return st;
}

// The shared texts, at most as many as the sheet has cells (a cell refers
// to one by its number); false past that.
bool ReadSharedStrings(const QByteArray& xml, QStringList& strings)
{
    strings.clear();
    // An entry may be split into runs with different formatting; their texts are joined, so "Tot"
    // and "ale" give "Totale". Phonetic hints (rPh) are skipped, since they repeat the text as
    // pronunciation.
    QXmlStreamReader r(xml);
    QString current;
    bool inSi = false;
    bool inPhonetic = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            if (r.name() == u"si") {
                inSi = true;
                current.clear();
            } else if (r.name() == u"rPh") {
                inPhonetic = true;
            } else if (inSi && !inPhonetic && r.name() == u"t") {
                current += r.readElementText();
            }
        } else if (r.isEndElement()) {
            if (r.name() == u"si") {
                // Tested before adding, so a table of exactly that many texts passes. The product
                // is computed in the wider type to keep it from overflowing an int. Empty entries
                // are added as well, to keep the numbering.
                if (strings.size() >= qsizetype(SheetData::MaxRows) * SheetData::MaxCols)
                    return false;
                strings << current;
                inSi = false;
            } else if (r.name() == u"rPh") {
                inPhonetic = false;
            }
        }
    }
    return true;
}

// A text cell of the file. One beginning with "=" is read as its formula,
// as the sheet takes such a text typed or pasted: a formula the sheet
// cannot compute is saved so, and no text beginning with "=" is typed in.
void SetTextOrFormula(SheetData& sheet, int row, int col, const QString& text)
{
    // A lone "=" has nothing to compute and stays text.
    if (text.size() > 1 && text.startsWith(QLatin1Char('=')))
        sheet.SetFormula(row, col, text);
    else
        sheet.SetText(row, col, text);
}

// Turns the target of a relation into the name of a zip entry. One with a leading slash starts
// from the root of the archive, whose names have no slash; others start from "xl", so
// "worksheets/sheet2.xml" becomes "xl/worksheets/sheet2.xml", and any ".." is folded.
QString ResolveTarget(const QString& target)
{
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    return QDir::cleanPath(QStringLiteral("xl/") + target);
}

} // namespace

// Loads the first sheet of the workbook into `sheet`, which stays unchanged on failure. With `cut`
// given, cells past the sheet's edges are left out and their extent reported there; without it,
// such a file is refused.
bool ReadSheetWorkbook(SheetData& sheet, const QString& path, QString* error, SheetFileCut* cut)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    QString missing;
    if (!ZipLibraryLoaded(&missing))
        return fail(QStringLiteral("La lettura delle cartelle di lavoro non è disponibile (%1): ").arg(missing) + path);
    qint64 size = 0;
    QString reason;
    const int fd = OpenNamedPlainFile(path, MaxWorkbookBytes, size, reason);
    if (fd < 0)
        return fail(reason);
    // The descriptor now belongs to the reader, so the returns below need not close it.
    ZipReader zip(fd);
    if (!zip.IsOpen())
        return fail(QStringLiteral("Il file non è una cartella di lavoro leggibile: ") + path);

    QByteArray workbook;
    if (!zip.Read(QStringLiteral("xl/workbook.xml"), workbook))
        return fail(QStringLiteral("Cartella di lavoro senza fogli: ") + path);
    QString sheetName, sheetRel;
    {
        QXmlStreamReader r(workbook);
        while (!r.atEnd()) {
            r.readNext();
            if (r.isStartElement() && r.name() == u"sheet") {
                sheetName = r.attributes().value(QLatin1String("name")).toString();
                // The name is compared without its namespace prefix, so this finds the relation id
                // whatever prefix the file uses; the "sheetId" attribute has a different name and
                // is not mistaken for it.
                for (const QXmlStreamAttribute& a : r.attributes())
                    if (a.name() == u"id")
                        sheetRel = a.value().toString();
                break;
            }
        }
    }
    // The usual place of the first sheet, used when the workbook names no relation or the relation
    // cannot be found.
    QString sheetPath = QStringLiteral("xl/worksheets/sheet1.xml");
    QByteArray rels;
    if (!sheetRel.isEmpty() && zip.Read(QStringLiteral("xl/_rels/workbook.xml.rels"), rels)) {
        QXmlStreamReader r(rels);
        while (!r.atEnd()) {
            r.readNext();
            if (r.isStartElement() && r.name() == u"Relationship" && r.attributes().value(QLatin1String("Id")) == sheetRel) {
                sheetPath = ResolveTarget(r.attributes().value(QLatin1String("Target")).toString());
                break;
            }
        }
    }
    QByteArray sheetXml;
    if (!zip.Read(sheetPath, sheetXml))
        return fail(QStringLiteral("Cartella di lavoro senza fogli: ") + path);
    QByteArray stylesXml, stringsXml;
    SheetData loaded;
    loaded.defaultFont = sheet.defaultFont;
    // The sheet's default font in the form ReadStyles compares against.
    SheetFont defaultFont;
    defaultFont.name = sheet.defaultFont.family();
    defaultFont.size = sheet.defaultFont.pointSizeF();
    const Styles styles = zip.Read(QStringLiteral("xl/styles.xml"), stylesXml) ? ReadStyles(stylesXml, defaultFont) : Styles{};
    QStringList strings;
    // A workbook without shared texts is valid and goes on with an empty list; only an oversized
    // table ends the load.
    if (zip.Read(QStringLiteral("xl/sharedStrings.xml"), stringsXml) && !ReadSharedStrings(stringsXml, strings))
        return fail(QStringLiteral("La cartella di lavoro contiene più testi di quante celle il foglio contenga: ") + path);
    stringsXml.clear();

    SheetFileCut extent;
    QXmlStreamReader r(sheetXml);
    int row = 0, col = 0, styleIndex = 0;
    QString type, value, formula, inlineText;
    bool inCell = false;
    // Number of the next row if it does not state its own: after row 5, a row without a number is
    // 6.
    int nextRow = 1;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            const auto a = r.attributes();
            if (r.name() == u"row") {
                nextRow = a.hasAttribute(QLatin1String("r")) ? a.value(QLatin1String("r")).toInt() : nextRow;
                // Only heights marked as set by hand are taken; the others were computed by the
                // program that saved the file. They are in points: 15 becomes 300 twips.
                if (a.value(QLatin1String("customHeight")) == u"1" && a.hasAttribute(QLatin1String("ht")))
                    loaded.SetRowHeight(nextRow, nextRow, TwipsOfSize(XmlNumber(a.value(QLatin1String("ht")).toString()) * 20));
                col = 0;
            } else if (r.name() == u"col") {
                const int first = a.value(QLatin1String("min")).toInt();
                // One entry can cover a long run of columns, up to the last one the file format
                // knows, so the end is brought back to the sheet's own last column.
                const int last = std::min(a.value(QLatin1String("max")).toInt(), SheetData::MaxCols);
                if (a.hasAttribute(QLatin1String("width")) && first >= 1)
                    loaded.SetColWidth(first, last, CharWidthToTwips(XmlNumber(a.value(QLatin1String("width")).toString())));
            } else if (r.name() == u"c") {
                inCell = true;
                // The position is first assumed to follow the previous cell, then replaced by the
                // cell's reference if it has one. After "C4", a cell without a reference is taken
                // as D4.
                row = nextRow;
                ++col;
                if (a.hasAttribute(QLatin1String("r")))
                    ParseCellReference(a.value(QLatin1String("r")).toString(), row, col);
                type = a.value(QLatin1String("t")).toString();
                styleIndex = a.value(QLatin1String("s")).toInt();
                // These variables serve all cells in turn; without clearing them, a cell with no
                // value would take over that of the cell before.
                value.clear();
                formula.clear();
                inlineText.clear();
            } else if (inCell && r.name() == u"v") {
                value = r.readElementText();
            } else if (inCell && r.name() == u"f") {
                formula = r.readElementText();
            } else if (inCell && r.name() == u"t") {
                inlineText += r.readElementText();
            } else if (r.name() == u"pageSetup") {
                loaded.landscape = a.value(QLatin1String("orientation")) == u"landscape";
            } else if (r.name() == u"oddHeader") {
                loaded.printHeader = r.readElementText();
            } else if (r.name() == u"oddFooter") {
                loaded.printFooter = r.readElementText();
            }
        } else if (r.isEndElement()) {
            if (r.name() == u"row") {
                ++nextRow;
            } else if (r.name() == u"c" && inCell) {
                inCell = false;
                // A cell past the sheet's edges is counted when it holds
                // something, never kept.
                if (!formula.isEmpty() || !value.isEmpty() || !inlineText.isEmpty()) {
                    // Measured before the edge test, so that cells about to be skipped still
                    // count. A cell with only a format does not, and so cannot make a file look
                    // too large.
                    extent.rows = std::max<long long>(extent.rows, row);
                    extent.cols = std::max<long long>(extent.cols, col);
                }
                if (!SheetData::Inside(row, col))
                    continue;
                // The formula takes precedence over the value stored with it, which is not used.
                if (!formula.isEmpty()) {
                    loaded.SetFormula(row, col, formula);
                } else if (type == u"s") {
                    const int index = value.toInt();
                    // A number outside the table leaves the cell without content, but its format
                    // is still applied below.
                    if (index >= 0 && index < strings.size())
                        SetTextOrFormula(loaded, row, col, strings[index]);
                } else if (type == u"inlineStr") {
                    SetTextOrFormula(loaded, row, col, inlineText);
                } else if (type == u"str") {
                    SetTextOrFormula(loaded, row, col, value);
                } else if (type == u"e") {
                    // An error such as "#DIV/0!" is kept as plain text.
                    loaded.SetText(row, col, value);
                } else if (type == u"b") {
                    // The file stores true and false as 1 and 0, and they are kept as those
                    // numbers.
                    loaded.SetNumber(row, col, value.toDouble());
                } else if (!value.isEmpty()) {
                    bool ok = false;
                    const double number = XmlNumber(value, &ok);
                    // A value that cannot be read as a number is left out, so it does not appear
                    // as 0.
                    if (ok)
                        loaded.SetNumber(row, col, number);
                }
                // Style 0 is the workbook's default and is not applied, leaving the cell with the
                // sheet's own defaults. Cells without content get their format here too.
                if (styleIndex > 0 && styleIndex < int(styles.xfs.size())) {
                    const SheetCellFormat& f = styles.xfs[styleIndex];
                    const SheetRange one{row, col, row, col};
                    if (!f.numberFormat.isEmpty())
                        loaded.SetNumberFormat(one, f.numberFormat);
                    if (f.font)
                        loaded.SetFont(one, *f.font);
                    if (f.fill.isValid())
                        loaded.SetFill(one, f.fill);
                    if (f.hAlign != HAlignGeneral || f.vAlign != VAlignBottom || f.wrap || f.orientation)
                        loaded.SetAlignment(one, f.hAlign, f.wrap, f.vAlign, f.orientation);
                    loaded.SetBorders(one, f.border[0], f.border[1], f.border[2], f.border[3]);
                }
            }
        }
    }
    // A damaged or truncated sheet ends the loop just as a complete one does, so the error must be
    // checked here, before the partial result can replace the caller's sheet.
    if (r.hasError())
        return fail(QStringLiteral("Il foglio del file non è leggibile: ") + r.errorString());
    // A furthest cell three rows past the last one gives 3; one within the sheet gives a negative
    // difference, raised to 0.
    extent.rowsLeftOut = std::max(0LL, extent.rows - SheetData::MaxRows);
    extent.colsLeftOut = std::max(0LL, extent.cols - SheetData::MaxCols);
    // A caller that passes no `cut` could not learn that cells were dropped, so the load fails
    // instead. When both limits are passed, the rows are the ones reported.
    if (extent.Any() && !cut)
        return fail(extent.rowsLeftOut > 0 ? QStringLiteral("Il file ha più righe di quante il foglio ne contenga")
                                           : QStringLiteral("Il file ha più colonne di quante il foglio ne contenga"));
    if (cut)
        *cut = extent;
    if (!sheetName.isEmpty())
        loaded.sheetName = sheetName;
    // Zoom and screen grid are not read from the file, so the current ones are carried over before
    // the sheet is replaced.
    loaded.zoom = sheet.zoom;
    loaded.gridShown = sheet.gridShown;
    sheet = std::move(loaded);
    return true;
}
