#include "pricelists/MovementStatistics.h"

#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "common/RunState.h"
#include "archive/StockMovementRecord.h"
#include "common/Dates.h"
#include "common/VbFunctions.h"
#include "print/PrintFormat.h"
#include "print/ReportPrint.h"
#include "warehouse/StockMovementList.h"

#include <QDate>

namespace movement_statistics {
namespace {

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

const char* const kArticleQuantityMask = "##,###,##0.00";
const char* const kAccountQuantityMask = "###,###,##0.00";
const char* const kValueMask = "##,###,##0.00";
const char* const kTotalMask = "##,###,###0.00";

}  // namespace
}  // namespace movement_statistics

const MovementStatisticsShape& MovementStatisticsShapeOf(MovementStatisticsKind kind)
{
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
    return ConvertKeyToDate(dateKey) + QLatin1Char(' ') + TextField(accountName, 31) + QLatin1Char(' ') +
           TextField(city, 25) + StatisticsNumber(quantity, kArticleQuantityMask, 13) +
           StatisticsNumber(value, kValueMask, 13);
}

QString AccountMovementLine(const QString& dateKey, const QString& articleCode, const QString& description,
                            Currency quantity, Currency value)
{
    using namespace movement_statistics;
    return ConvertKeyToDate(dateKey) + QLatin1Char(' ') + TextField(articleCode, 14) + TextField(description, 30) +
           StatisticsNumber(quantity, kAccountQuantityMask, 14) + StatisticsNumber(value, kValueMask, 14);
}

QStringList MovementStatisticsHeading(MovementStatisticsKind kind, const MovementStatisticsSubject& subject,
                                      const QString& company, const QString& today)
{
    const MovementStatisticsShape& shape = MovementStatisticsShapeOf(kind);
    const QString rule = StatisticsRule(shape.ruleWidth);
    const QString subjectText = shape.byArticle ? subject.code + QLatin1Char(' ') + subject.name : subject.name;
    return {rule,
            StatisticsDateText(today) + QString(shape.titleBlanks, QLatin1Char(' ')) +
                QString::fromUtf8(shape.titleLabel) + subjectText,
            company, rule, QString::fromUtf8(shape.columnTitles)};
}

StatisticsReport GatherMovementStatistics(MovementStatisticsKind kind, const MovementStatisticsSubject& subject,
                                          const QString& fromKey, const QString& toKey)
{
    const MovementStatisticsShape& shape = MovementStatisticsShapeOf(kind);
    StatisticsReport report;
    report.ruleWidth = shape.ruleWidth;
    const std::string subjectCode = subject.code.toStdString();
    WalkStockMovementsByDate(fromKey.toStdString(), toKey.toStdString(), [&](const StockMovementRecord& m) {
        const int sign = MovementStatisticsSign(kind, m.MovementType);
        if (sign == 0) return;
        if ((shape.byArticle ? m.ArticleCode : m.AccountCode) != subjectCode) return;
        const Currency quantity = Currency::FromDouble(m.Quantity) * sign;
        const Currency value = Currency::FromDouble(m.Value) * sign;
        const QString date = QString::fromStdString(m.MovementDate);
        if (shape.byArticle) {
            const ArchiveRead<AccountRecord> account = AccountByCode(HandlePc, QString::fromStdString(m.AccountCode));
            const AccountRecord a = account.record.value_or(AccountRecord{});
            report.lines << ArticleMovementLine(date, QString::fromStdString(a.AccountName),
                                                QString::fromStdString(a.City), quantity, value);
        } else {
            const ArchiveRead<ArticleRecord> article =
                ArticleByKey(HandleMa, ArticleKey::Code, QString::fromStdString(m.ArticleCode));
            const QString code = article.found() ? QString::fromStdString(article.record->Code)
                                                 : QString::fromStdString(m.ArticleCode);
            const QString description =
                article.found() ? QString::fromStdString(article.record->Description) : QString();
            report.lines << AccountMovementLine(date, code, description, quantity, value);
        }
        report.quantity += quantity;
        report.value += value;
    });
    return report;
}

void PrintMovementStatistics(MovementStatisticsKind kind, const MovementStatisticsSubject& subject,
                             const QString& fromKey, const QString& toKey, bool preview)
{
    const MovementStatisticsShape& shape = MovementStatisticsShapeOf(kind);
    const QString today = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    StatisticsReport report;
    OpenMm();
    const bool mmOpen = ArchiveStatus == VmxStat::Ok;
    bool maOpen = false;
    if (!shape.byArticle) {
        OpenMa();
        maOpen = ArchiveStatus == VmxStat::Ok;
    }
    if (mmOpen) report = GatherMovementStatistics(kind, subject, fromKey, toKey);
    report.ruleWidth = shape.ruleWidth;
    report.heading = MovementStatisticsHeading(kind, subject, QString::fromStdString(ReadBufferDataz.Name), today);
    PrintStatisticsReport(report, preview);
    if (maOpen) CloseMa();
    if (mmOpen) CloseMm();
    ArchiveStatus = VmxStat::Ok;
}
