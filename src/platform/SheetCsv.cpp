#include "platform/SheetCsv.h"
#include "platform/SheetData.h"
#include "platform/WholeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringConverter>
#include <QStringDecoder>
#include <QStringList>
#include <vector>

namespace sheet_csv {
namespace {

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

QChar SeparatorOf(const QString& text)
{
    // The first line, outside quotes.
    int semicolons = 0, tabs = 0, commas = 0;
    bool quoted = false;
    for (QChar ch : text) {
        if (ch == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && (ch == QLatin1Char('\n') || ch == QLatin1Char('\r')))
            break;
        else if (!quoted && ch == QLatin1Char(';'))
            ++semicolons;
        else if (!quoted && ch == QLatin1Char('\t'))
            ++tabs;
        else if (!quoted && ch == QLatin1Char(','))
            ++commas;
    }
    if (semicolons > 0)
        return QLatin1Char(';');
    if (tabs > 0)
        return QLatin1Char('\t');
    if (commas > 0)
        return QLatin1Char(',');
    return QLatin1Char(';');
}

// Splits the text into rows of fields. False on an unclosed quote.
bool SplitRecords(const QString& text, QChar separator, std::vector<QStringList>& rows)
{
    QStringList row;
    QString field;
    bool quoted = false;
    bool fieldStarted = false;
    const int n = int(text.size());
    for (int i = 0; i < n; ++i) {
        const QChar ch = text[i];
        if (quoted) {
            if (ch == QLatin1Char('"')) {
                if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                    field += QLatin1Char('"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += ch;
            }
            continue;
        }
        if (ch == QLatin1Char('"') && !fieldStarted) {
            quoted = true;
            fieldStarted = true;
        } else if (ch == separator) {
            row << field;
            field.clear();
            fieldStarted = false;
        } else if (ch == QLatin1Char('\r') || ch == QLatin1Char('\n')) {
            if (ch == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                ++i;
            row << field;
            rows.push_back(row);
            row.clear();
            field.clear();
            fieldStarted = false;
        } else {
            field += ch;
            fieldStarted = true;
        }
    }
    if (quoted)
        return false;
    if (fieldStarted || !row.isEmpty()) {
        row << field;
        rows.push_back(row);
    }
    return true;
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
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    text.replace(QLatin1Char('.'), QLatin1Char(','));
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

bool WriteSheetCsv(const SheetData& sheet, const QString& path, QString* error)
{
    using namespace sheet_csv;
    const QChar separator = QLatin1Char(';');
    QString text;
    const int lastRow = sheet.LastRow();
    const int lastCol = sheet.LastCol();
    for (int row = 1; row <= lastRow; ++row) {
        QStringList fields;
        for (int col = 1; col <= lastCol; ++col)
            fields << QuotedField(FieldOf(sheet, row, col), separator);
        text += fields.join(separator);
        text += QLatin1String("\r\n");
    }
    QByteArray bytes("\xEF\xBB\xBF");
    bytes += text.toUtf8();
    const QString reason = SaveWholeFile(path, bytes);
    if (!reason.isEmpty()) {
        SetError(error, reason);
        return false;
    }
    return true;
}

bool ReadSheetCsv(SheetData& sheet, const QString& path, QString* error)
{
    using namespace sheet_csv;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        SetError(error, file.errorString());
        return false;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        SetError(error, file.errorString());
        return false;
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder utf8(QStringConverter::Utf8);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        QStringDecoder windows("windows-1252");
        text = windows.isValid() ? QString(windows.decode(bytes)) : QString::fromLatin1(bytes);
    }
    std::vector<QStringList> rows;
    if (!SplitRecords(text, SeparatorOf(text), rows)) {
        SetError(error, QStringLiteral("Virgolette non chiuse nel file"));
        return false;
    }
    // Trailing empty lines hold nothing.
    while (!rows.empty() && rows.back().size() == 1 && rows.back().front().isEmpty())
        rows.pop_back();
    if (int(rows.size()) > SheetData::MaxRows) {
        SetError(error, QStringLiteral("Il file ha più righe di quante il foglio ne contenga"));
        return false;
    }
    for (const QStringList& row : rows)
        if (row.size() > SheetData::MaxCols) {
            bool extraEmpty = true;
            for (int c = SheetData::MaxCols; c < row.size(); ++c)
                extraEmpty = extraEmpty && row[c].isEmpty();
            if (!extraEmpty) {
                SetError(error, QStringLiteral("Il file ha più colonne di quante il foglio ne contenga"));
                return false;
            }
        }
    SheetData read;
    read.defaultFont = sheet.defaultFont;
    for (int r = 0; r < int(rows.size()); ++r)
        for (int c = 0; c < int(rows[r].size()) && c < SheetData::MaxCols; ++c)
            if (!rows[r][c].isEmpty())
                read.SetEntry(r + 1, c + 1, rows[r][c]);
    const QString name = QFileInfo(path).completeBaseName();
    read.sheetName = name.isEmpty() ? QStringLiteral("Foglio1") : name.left(31);
    sheet = std::move(read);
    return true;
}
