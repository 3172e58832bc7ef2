/*
 * Walks the article archive once and prints a line for each article that passes the filters and is
 * short of its minimum stock. For each record read, the filter test runs first, then the shortage
 * is worked out, and only a real shortage becomes a row and is added to the total. The line
 * builders only format text; the printing function alone touches the archive and the shared read
 * buffers.
 */
#include "warehouse/BelowMinimumStock.h"

#include "archive/Archives.h"
#include "archive/ArticleRecord.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"
#include "isam/vmx_record.h"
#include "print/ReportPrint.h"

#include <QDate>

namespace {

constexpr int kBelowMinimumRuleWidth = 65;
const char* const kMissingMask = "###,###,##0.00";

// An empty filter accepts every article, so leaving all three empty lists all the shortages.
bool SameFilterText(const QString& filter, const std::string& field)
{
    return filter.isEmpty() || filter.toUpper() == QString::fromStdString(field).toUpper();
}

}  // namespace

bool PassesBelowMinimumFilters(const ArticleRecord& a, const BelowMinimumFilters& f)
{
    return SameFilterText(f.category, a.Category) && SameFilterText(f.freeField1, a.FreeField1) &&
           SameFilterText(f.freeField2, a.FreeField2);
}

std::optional<double> MissingToMinimum(const ArticleRecord& a)
{
    if (a.MinimumStock == 0) return std::nullopt;
    // With a minimum of 10 and 4 available the difference is -6 and the result 6; with 10
    // available it is 0 and the article is left out.
    const double difference = a.AvailableQuantity - a.MinimumStock;
    if (difference >= 0) return std::nullopt;
    return -difference;
}

QString BelowMinimumRule() { return QString(kBelowMinimumRuleWidth, QChar(0x00AF)); }

QStringList BelowMinimumHeading(const QString& company, const QString& today)
{
    return {BelowMinimumRule(),
            QStringLiteral("Data: ") + today + QString(8, QLatin1Char(' ')) +
                QStringLiteral("ARTICOLI FUORI SCORTA  Magazzino: "),
            company, BelowMinimumRule(),
            QStringLiteral("Codice        Descrizione                          Quantità")};
}

QString BelowMinimumLine(const QString& code, const QString& description, double missing)
{
    // Cutting the code at 13 and the description at 30 leaves at least one blank before the next
    // column. The quantity is padded but not cut, so a very long one widens the line.
    return code.left(13).leftJustified(14) + description.left(30).leftJustified(31) +
           Format(missing, QLatin1String(kMissingMask)).rightJustified(14);
}

QString BelowMinimumTotalLine(double total)
{
    return QStringLiteral("Totale: ") + Format(total, QLatin1String(kMissingMask));
}

void PrintBelowMinimumStock(const BelowMinimumFilters& filters, bool preview)
{
    // Built once and copied into the page callback, so every page carries the same date even if
    // the print runs past midnight.
    const QStringList heading = BelowMinimumHeading(QString::fromStdString(ReadBufferDataz.Name),
                                                    QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    OpenMa();
    // Kept in a local because ArchiveStatus is reset before the end, where the choice to close
    // still depends on how the open went.
    const bool open = ArchiveStatus == VmxStat::Ok;
    ReportPrint report(preview, [heading](int) { return heading; }, {BelowMinimumRule()});
    double total = 0;
    if (open) {
        std::string key, key2, primary;
        // Every read that does not answer 0 ends the walk: a failing read is
        // never repeated.
        while (VmxGet(HandleMa, 0, VmxOp::Next, key, key2, primary, ReadBufferMa) == VmxStat::Ok) {
            // A reference to the shared buffer, which the next read overwrites; the row must take
            // its texts before the loop goes on.
            const ArticleRecord& a = ReadBufferMa;
            if (!PassesBelowMinimumFilters(a, filters)) continue;
            const std::optional<double> missing = MissingToMinimum(a);
            if (!missing) continue;
            report.AddRow(BelowMinimumLine(QString::fromStdString(a.Code), QString::fromStdString(a.Description),
                                           *missing));
            total += *missing;
        }
    }
    ArchiveStatus = VmxStat::Ok;
    report.Finish({BelowMinimumRule(), BelowMinimumTotalLine(total)});
    if (open) CloseMa();
}
