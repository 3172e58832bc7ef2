/*
 * Finds the articles that contain a typed text and stores the operator's choices for that search
 * in two small text files. RunArticleSearch turns the text into a wildcard pattern, walks the
 * article archive and passes matching records to ArticleSearchRow, which lays out the cells in the
 * order ArticleSearchHeading names them. The walk reports through ArchiveStatus, which it shares
 * with OpenMa and puts back to Ok before it closes the archive. Reading the settings starts from
 * the defaults and overwrites what the files supply.
 */
#include "warehouse/ArticleSearch.h"

#include "accounts/AccountPatternSearch.h"
#include "archive/Archives.h"
#include "archive/ArticleRecord.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"
#include "isam/vmx_record.h"
#include "platform/WholeFile.h"

#include <QFile>
#include <QTextStream>

namespace {

// No separator is put between the two parts, so DataFolder has to end with one.
QString SearchSettingsPath(const char* name) { return DataFolder + QLatin1String(name); }

// The first line of a settings file; "" when it cannot be read.
QStringList SearchSettingsLines(const char* name)
{
    const std::optional<QByteArray> bytes = ReadSmallPlainFile(SearchSettingsPath(name));
    if (!bytes) return {};
    // All lines are kept, because ricm2.dat carries its price lists after the switches. The final
    // CRLF leaves an empty last line, which ReadPriceList ignores: Val gives 0 for it, below the
    // lowest list.
    QStringList lines = QString::fromLatin1(*bytes).split(QLatin1Char('\n'));
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    return lines;
}

// A switch read from one character: "1" ticks it; "0", a blank or any other
// character clears it, as the numeric value of that character; a value the
// switch cannot take (3 to 9) leaves it as it was.
void ReadSwitchDigit(const QString& line, int position, bool& value)
{
    // A position past the end reads as a null character, which clears the switch: in the line
    // "11", position 2 gives false.
    const QChar c = position < line.size() ? line.at(position) : QChar();
    if (c == QLatin1Char('1')) value = true;
    else if (c >= QLatin1Char('3') && c <= QLatin1Char('9')) return;
    else value = false;
}

// A line that is absent or outside 1 to 50 leaves `list` as it was. Fractions are cut after the
// range test: "2.7" gives 2, while "50.5" is refused.
void ReadPriceList(const QStringList& lines, int index, int& list)
{
    if (index >= lines.size()) return;
    const double n = Val(lines.at(index));
    if (n >= 1 && n <= 50) list = static_cast<int>(n);
}

QString WriteSearchSettingsFile(const char* name, const QString& text)
{
    return SaveWholeFile(SearchSettingsPath(name), text.toLatin1());
}

QString SearchFieldText(const std::string& s) { return QString::fromStdString(s); }

// Keeps the decimals between 2 and 5: 0 gives "###,###,##0.00", 3 gives "###,###,##0.000" and 7
// gives five zeros.
QString SearchPriceMask(int decimals)
{
    const int d = decimals <= 2 ? 2 : (decimals > 5 ? 5 : decimals);
    return QStringLiteral("###,###,##0.") + QString(d, QLatin1Char('0'));
}

const char* const kSearchQuantityMask = "###,##0.00";

// A pattern with an opening bracket and no closing one is no pattern at all:
// it matches nothing (the shared matcher would take the bracket literally).
bool IsSearchPattern(const QString& pattern)
{
    for (int i = 0; i < pattern.size(); ++i) {
        if (pattern.at(i) != QLatin1Char('[')) continue;
        const int close = pattern.indexOf(QLatin1Char(']'), i + 1);
        if (close < 0) return false;
        // The scan resumes after the closing bracket: "[AB]C[1" passes its first group and fails
        // at the second, which has no end.
        i = close;
    }
    return true;
}

}  // namespace

ArticleSearchSettings ReadArticleSearchSettings()
{
    ArticleSearchSettings s;
    const QStringList fields = SearchSettingsLines("ricm.dat");
    if (!fields.isEmpty() && !fields.first().isEmpty()) {
        const QString& line = fields.first();
        for (int i = 0; i < 5; ++i) ReadSwitchDigit(line, i, s.fields[i]);
        // The sixth switch comes from the last character of the line, not from position 5. In a
        // full line such as "111110" the two are the same digit, here clearing FreeField2.
        ReadSwitchDigit(line, line.size() - 1, s.fields[5]);
    }
    const QStringList columns = SearchSettingsLines("ricm2.dat");
    if (!columns.isEmpty() && !columns.first().isEmpty())
        for (int i = 0; i < 13; ++i) ReadSwitchDigit(columns.first(), i, s.columns[i]);
    for (int i = 0; i < 3; ++i) ReadPriceList(columns, i + 1, s.priceLists[i]);
    return s;
}

QString WriteArticleSearchSettings(const ArticleSearchSettings& s)
{
    const QString crlf = QStringLiteral("\r\n");
    QString fields;
    for (bool b : s.fields) fields += b ? QLatin1Char('1') : QLatin1Char('0');
    const QString first = WriteSearchSettingsFile("ricm.dat", fields + crlf);
    QString columns;
    for (bool b : s.columns) columns += b ? QLatin1Char('1') : QLatin1Char('0');
    columns += crlf;
    for (int list : s.priceLists) columns += QString::number(list) + crlf;
    // Written even when ricm.dat failed; if both fail, the first reason is the one returned.
    const QString second = WriteSearchSettingsFile("ricm2.dat", columns);
    return first.isEmpty() ? second : first;
}

QString ArticleSearchHeading(int column, const ArticleSearchSettings& settings)
{
    switch (column) {
    case 1: return QStringLiteral("Codice");
    case 2: return QStringLiteral("Descrizione");
    case 3: return QStringLiteral("Descriz.agg.");
    case 4: return QStringLiteral("Descriz.agg. 2");
    case 5: return QStringLiteral("Categoria");
    case 6: return QStringLiteral("Libero 1");
    case 7: return QStringLiteral("Libero 2");
    case 8:
    case 9:
    case 10: return QStringLiteral("Listino ") + QString::number(settings.priceLists[column - 8]);
    case 11: return QStringLiteral("Esistenza");
    case 12: return QStringLiteral("Ordinato");
    case 13: return QStringLiteral("Impegnato");
    case 14: return QStringLiteral("Disponibilità");
    default: return QString();
    }
}

QString ArticleSearchPattern(const QString& typed)
{
    // Wildcards within the typed text stay active: " ab*12 " becomes "*AB*12*". A text of blanks
    // becomes "**".
    return QLatin1Char('*') + typed.toUpper().trimmed() + QLatin1Char('*');
}

// Tries the ticked fields in turn and stops at the first match; with none ticked, nothing matches.
// The pattern is not upper-cased here, so it should come from ArticleSearchPattern.
bool ArticleMatchesSearch(const ArticleRecord& a, const QString& pattern, const std::array<bool, 6>& fields)
{
    if (!IsSearchPattern(pattern)) return false;
    const std::string* texts[6] = {&a.Code, &a.Description, &a.AlternativeDescription,
                                   &a.Category, &a.FreeField1, &a.FreeField2};
    for (int i = 0; i < 6; ++i)
        if (fields[i] && LikeMatch(SearchFieldText(*texts[i]).toUpper(), pattern)) return true;
    return false;
}

// Fills the cells whatever s.columns says, since hiding is the window's work. Cell n, counted from
// 0, belongs to heading n + 1, so empty texts hold the places of columns 4 and 15; without the
// first, the later cells would slide under the wrong headings.
QStringList ArticleSearchRow(const ArticleRecord& a, const ArticleSearchSettings& s, int unitPriceDecimals)
{
    const QString priceMask = SearchPriceMask(unitPriceDecimals);
    const QString quantityMask = QLatin1String(kSearchQuantityMask);
    QStringList row;
    row << SearchFieldText(a.Code) << SearchFieldText(a.Description) << SearchFieldText(a.AlternativeDescription) << QString()
        << SearchFieldText(a.Category) << SearchFieldText(a.FreeField1) << SearchFieldText(a.FreeField2);
    for (int list : s.priceLists) row << Format(a.ListPrices[list], priceMask);
    row << Format(a.StockQuantity, quantityMask) << Format(a.OrderedQuantity, quantityMask)
        << Format(a.CommittedQuantity, quantityMask) << Format(a.AvailableQuantity, quantityMask) << QString();
    return row;
}

QList<QStringList> RunArticleSearch(const QString& typed, const ArticleSearchSettings& settings, int unitPriceDecimals)
{
    QList<QStringList> rows;
    const QString pattern = ArticleSearchPattern(typed);
    if (!IsSearchPattern(pattern)) return rows;
    OpenMa();
    if (ArchiveStatus != VmxStat::Ok) return rows;  // reported by OpenMa
    std::string key, key2, primary;
    ArticleRecord article;
    while (ArchiveStatus == VmxStat::Ok) {
        ArchiveStatus = VmxGet(HandleMa, 0, VmxOp::Next, key, key2, primary, article);
        if (ArchiveStatus != VmxStat::Ok) break;
        if (ArticleMatchesSearch(article, pattern, settings.fields))
            rows << ArticleSearchRow(article, settings, unitPriceDecimals);
    }
    // The loop ends with the status of the read that stopped it. Ok is put back so that the end of
    // the walk is not taken for an error by code that tests the shared status next.
    ArchiveStatus = VmxStat::Ok;
    CloseMa();
    return rows;
}
