/*
 * Builds and prints four statistics from one code path, with a table of shapes holding what
 * differs between them: titles, widths, movement choice and subject. PrintMovementStatistics opens
 * the archives, GatherMovementStatistics turns the movements into lines and totals, and
 * PrintStatisticsReport lays the result on pages. The gathering relies on archives that are
 * already open, so it must run between the opens and the closes. Success of an open is read from
 * the shared ArchiveStatus, which the next archive call may overwrite.
 */
#include "pricelists/MovementStatistics.h"

#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "common/RunState.h"
#include "archive/StockMovementRecord.h"
#include "common/Dates.h"
#include "common/VbFunctions.h"
#include "print/PrintFormat.h"
#include "print/ReportPrint.h"

#include <QDate>

#include <algorithm>
#include <map>
#include <vector>

namespace movement_statistics {
namespace {

// Indexed by the value of MovementStatisticsKind, so the rows must keep the order of the
// enumerators. The column titles are spaced to match ArticleMovementLine and AccountMovementLine,
// and a changed width there needs new titles here.
const MovementStatisticsShape kShapes[] = {
    {"STVXART", "Venduto per articolo", "Codice:", StatisticsChoice::Sold, "VENDUTO: ", 18,
     "Data       Cliente                         Città                         Quantità       Valore", 95, true,
     "c"},
    {"STAQXART", "Acquistato per articolo", "Codice:", StatisticsChoice::Bought, "ACQUISTATO: ", 20,
     "Data       Fornitore                       Città                         Quantità       Valore", 95, true,
     "f"},
    {"STVXclix", "Venduto per cliente", "Cliente:", StatisticsChoice::Sold, "VENDUTO CLIENTE: ", 13,
     "Data       Codice        Descrizione                         Quantità        Valore", 83, false, "c"},
    {"STAQXFOR", "Acquistato per fornitore", "Fornitore:", StatisticsChoice::Bought, "ACQUISTATO FORNITORE: ", 10,
     "Data       Codice        Descrizione                         Quantità        Valore", 83, false, "f"},
};

// The masks are as long as their columns allow: 13 characters for both figures by article, 14 for
// the quantity by account. The total mask is 14 long and is set in 15.
const char* const kArticleQuantityMask = "##,###,##0.00";
const char* const kAccountQuantityMask = "###,###,##0.00";
const char* const kValueMask = "##,###,##0.00";
const char* const kTotalMask = "##,###,###0.00";

// The keys of `mm` the reports read by: the article code and the account code.
constexpr int kArticleKey = 4;
constexpr int kAccountKey = 7;

}  // namespace
}  // namespace movement_statistics

const MovementStatisticsShape& MovementStatisticsShapeOf(MovementStatisticsKind kind)
{
    // There is no range check: a kind added to the enum without a row in the table would read past
    // its end.
    return movement_statistics::kShapes[static_cast<int>(kind)];
}

int MovementStatisticsSign(MovementStatisticsKind kind, const std::string& type)
{
    return StatisticsMovementSign(MovementStatisticsShapeOf(kind).choice, type);
}

QString StatisticsRule(int width) { return QString(width, QChar(0x00AF)); }

QString StatisticsNumber(Currency value, const char* mask, int width)
{
    return AmountTextField(Format(value, QLatin1String(mask)), width, true);
}

QStringList StatisticsTotalLines(Currency quantity, Currency value)
{
    using namespace movement_statistics;
    return {QStringLiteral("Totale quantità:") + StatisticsNumber(quantity, kTotalMask, 15),
            QStringLiteral("Totale valore:  ") + StatisticsNumber(value, kTotalMask, 15)};
}

QString StatisticsDateText(const QString& today) { return QStringLiteral("Data: ") + today; }

void PrintStatisticsReport(const StatisticsReport& report, bool preview)
{
    const QString rule = StatisticsRule(report.ruleWidth);
    const QStringList heading = report.heading;
    // The heading is captured by value and ignores the page number, so every page starts with the
    // same lines.
    ReportPrint print(preview, [heading](int) { return heading; }, {rule});
    for (const QString& line : report.lines) print.AddRow(line);
    // The closing block stays together, after a page break when the last
    // line filled the page.
    QStringList closing{rule};
    closing << StatisticsTotalLines(report.quantity, report.value) << rule;
    print.AddRows(closing);
    print.Finish();
}

QString ArticleMovementLine(const QString& dateKey, const QString& accountName, const QString& city,
                            Currency quantity, Currency value)
{
    using namespace movement_statistics;
    // The widths give 94 characters: 10+1+31+1+25+13+13.
    return ConvertKeyToDate(dateKey) + QLatin1Char(' ') + TextField(accountName, 31) + QLatin1Char(' ') +
           TextField(city, 25) + StatisticsNumber(quantity, kArticleQuantityMask, 13) +
           StatisticsNumber(value, kValueMask, 13);
}

QString AccountMovementLine(const QString& dateKey, const QString& articleCode, const QString& description,
                            Currency quantity, Currency value)
{
    using namespace movement_statistics;
    // The widths give 83 characters: 10+1+14+30+14+14. No blank is added between code and
    // description, so a code of 14 characters runs into the text after it.
    return ConvertKeyToDate(dateKey) + QLatin1Char(' ') + TextField(articleCode, 14) + TextField(description, 30) +
           StatisticsNumber(quantity, kAccountQuantityMask, 14) + StatisticsNumber(value, kValueMask, 14);
}

QStringList MovementStatisticsHeading(MovementStatisticsKind kind, const MovementStatisticsSubject& subject,
                                      const QString& company, const QString& today)
{
    const MovementStatisticsShape& shape = MovementStatisticsShapeOf(kind);
    const QString rule = StatisticsRule(shape.ruleWidth);
    // An article is titled by code and description, an account by its name alone; its code is not
    // printed.
    const QString subjectText = shape.byArticle ? subject.code + QLatin1Char(' ') + subject.name : subject.name;
    // The texts of the shape hold accented letters such as those of "Città", hence the conversion
    // from UTF-8.
    return {rule,
            StatisticsDateText(today) + QString(shape.titleBlanks, QLatin1Char(' ')) +
                QString::fromUtf8(shape.titleLabel) + subjectText,
            company, rule, QString::fromUtf8(shape.columnTitles)};
}

namespace movement_statistics {
namespace {

// A movement of the report, as far as its line needs it.
struct Taken {
    std::string date, key, subjectOf;  // the date, the movement number, the other side's code
    Currency quantity, value;
};

// The movements of `code` in the order of key `keyNumber` of `mm` (the
// article or the account), those of the report's types and of the period,
// in date order and, within a date, by movement number: the order of the
// date index.
std::vector<Taken> TakeMovements(MovementStatisticsKind kind, int keyNumber, const std::string& code,
                                 const std::string& fromKey, const std::string& toKey)
{
    std::vector<Taken> out;
    // The date keys are yyyymmdd texts, so comparing them as strings compares the dates; a
    // reversed period gives an empty report.
    if (fromKey > toKey) return out;
    const bool byArticle = MovementStatisticsShapeOf(kind).byArticle;
    std::string key = code, key2, primaryKey;
    StockMovementRecord m;
    for (int op = VmxOp::Find; VmxGet(HandleMm, keyNumber, op, key, key2, primaryKey, m) == VmxStat::Ok;
         op = VmxOp::Next) {
        // The records of one code lie together in this key, so the first different code ends the
        // walk. The comparison is exact: the code must be passed as the archive stores it.
        if ((byArticle ? m.ArticleCode : m.AccountCode) != code) break;
        // Dates are not in order along this key, so a movement outside the period is skipped and
        // the walk goes on.
        if (m.MovementDate < fromKey || m.MovementDate > toKey) continue;
        const int sign = MovementStatisticsSign(kind, m.MovementType);
        if (sign == 0) continue;
        // The sign is applied after the conversion to Currency. A customer return of 2 pieces
        // worth 20 enters a sales report as -2 and -20. The other side's code is kept for looking
        // up the names later.
        out.push_back({m.MovementDate, primaryKey, byArticle ? m.AccountCode : m.ArticleCode,
                       Currency::FromDouble(m.Quantity) * sign, Currency::FromDouble(m.Value) * sign});
    }
    // The key walk gives each code's movements by number already.
    std::stable_sort(out.begin(), out.end(), [](const Taken& a, const Taken& b) { return a.date < b.date; });
    return out;
}

}  // namespace
}  // namespace movement_statistics

StatisticsReport GatherMovementStatistics(MovementStatisticsKind kind, const MovementStatisticsSubject& subject,
                                          const QString& fromKey, const QString& toKey)
{
    using namespace movement_statistics;
    const MovementStatisticsShape& shape = MovementStatisticsShapeOf(kind);
    StatisticsReport report;
    report.ruleWidth = shape.ruleWidth;
    const int keyNumber = shape.byArticle ? kArticleKey : kAccountKey;
    // The two texts each line takes from the other side's record, read once
    // per code.
    std::map<std::string, std::pair<QString, QString>> names;
    // The references handed out stay valid while further codes are added, because a std::map does
    // not move its elements. A code that was not found is stored too, so it is not searched again.
    auto namesOf = [&](const std::string& code) -> const std::pair<QString, QString>& {
        auto it = names.find(code);
        if (it != names.end()) return it->second;
        const QString text = QString::fromStdString(code);
        std::pair<QString, QString> found;
        if (shape.byArticle) {
            const AccountRecord a = AccountByCode(HandlePc, text).record.value_or(AccountRecord{});
            found = {QString::fromStdString(a.AccountName), QString::fromStdString(a.City)};
        } else {
            const ArchiveRead<ArticleRecord> article = ArticleByKey(HandleMa, ArticleKey::Code, text);
            found = article.found() ? std::pair(QString::fromStdString(article.record->Code),
                                                QString::fromStdString(article.record->Description))
                                    : std::pair(text, QString());
        }
        return names.emplace(code, std::move(found)).first->second;
    };
    for (const Taken& t : TakeMovements(kind, keyNumber, subject.code.toStdString(), fromKey.toStdString(),
                                        toKey.toStdString())) {
        const QString date = QString::fromStdString(t.date);
        const auto& [first, second] = namesOf(t.subjectOf);
        report.lines << (shape.byArticle ? ArticleMovementLine(date, first, second, t.quantity, t.value)
                                         : AccountMovementLine(date, first, second, t.quantity, t.value));
        // The totals add the signed figures: a sale of 10 for 100 and a return of 2 for 20 leave 8
        // and 80.
        report.quantity += t.quantity;
        report.value += t.value;
    }
    return report;
}

void PrintMovementStatistics(MovementStatisticsKind kind, const MovementStatisticsSubject& subject,
                             const QString& fromKey, const QString& toKey, bool preview)
{
    const MovementStatisticsShape& shape = MovementStatisticsShapeOf(kind);
    // The date comes from the system clock here, while PrintStockMovements prints the shared
    // Today.
    const QString today = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    StatisticsReport report;
    OpenMm();
    // The outcome is saved at once, since opening `ma` below sets ArchiveStatus again.
    const bool mmOpen = ArchiveStatus == VmxStat::Ok;
    bool maOpen = false;
    if (!shape.byArticle) {
        OpenMa();
        maOpen = ArchiveStatus == VmxStat::Ok;
    }
    // If `mm` did not open, the report keeps no lines and zero totals but is still printed with
    // its heading.
    if (mmOpen) report = GatherMovementStatistics(kind, subject, fromKey, toKey);
    // Set again here because a report that was not gathered has a width of 0, which would give
    // empty rules.
    report.ruleWidth = shape.ruleWidth;
    report.heading = MovementStatisticsHeading(kind, subject, QString::fromStdString(ReadBufferDataz.Name), today);
    PrintStatisticsReport(report, preview);
    if (maOpen) CloseMa();
    if (mmOpen) CloseMm();
    // The status ends as Ok whatever happened above, so a caller cannot tell from it that an open
    // failed.
    ArchiveStatus = VmxStat::Ok;
}
