/*
 * Collects the filtered stock movements, sets them as fixed-width text and sends them to a
 * ReportPrint, adding up quantity and value on the way. PrintStockMovements drives the run: the
 * heading comes from a callback that takes the page number, and the closing totals follow the last
 * movement. The builders of the rule, heading, line and closing get what they print as arguments
 * and read no archive.
 */
#include "pricelists/MovementPrint.h"

#include "archive/Archives.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"
#include "print/PrintFormat.h"
#include "print/ReportPrint.h"

namespace movement_print {
namespace {

const QString kNumberMask = QStringLiteral("###,###,##0.00");

// The mask spells out 14 characters at most, the full width of a movement column, so a figure with
// nine whole digits touches the column before it. With the last argument true, a figure that does
// not fit fills the column with "*" instead of being cut.
QString Figure(double value, int width)
{
    return AmountTextField(Format(value, kNumberMask), width, true);
}

}  // namespace
}  // namespace movement_print

QString StockMovementPrintRule()
{
    return QString(95, QChar(0x00AF));
}

QStringList StockMovementPrintHeading(const QString& company, const QString& today, int page)
{
    return {StockMovementPrintRule(),
            QStringLiteral("Data: ") + today + QString(18, QLatin1Char(' ')) + QStringLiteral("MOVIMENTI DI MAGAZZINO") +
                QString(31, QLatin1Char(' ')) + QStringLiteral("Pag. ") + Str(page),
            company, StockMovementPrintRule(),
            QStringLiteral("   Data       N.doc. Cliente/Fornitore              Articolo            Quantità        Valore")};
}

QString StockMovementPrintLine(const QString& type, const QString& date, const QString& documentNumber,
                          const QString& accountName, const QString& articleCode, double quantity, double value)
{
    // A number longer than its column keeps its leftmost characters.
    const QString number = Format(documentNumber, QStringLiteral("######"));
    // The widths add up to 94 (2+1+10+1+6+1+31+14+14+14). The captions in the heading are spaced
    // by hand to these columns, so a width changed here must be changed there too.
    return TextField(type, 2) + QLatin1Char(' ') + TextField(date, 10) + QLatin1Char(' ') +
           number.rightJustified(6, QLatin1Char(' '), true) + QLatin1Char(' ') + TextField(accountName, 31) +
           TextField(articleCode, 14) + movement_print::Figure(quantity, 14) + movement_print::Figure(value, 14);
}

QStringList StockMovementPrintClosing(double quantityTotal, double valueTotal)
{
    // Both captions are 16 characters long, the second padded with two blanks, so the two totals
    // line up.
    return {StockMovementPrintRule(), QStringLiteral("Totale quantità:") + movement_print::Figure(quantityTotal, 15),
            QStringLiteral("Totale valore:  ") + movement_print::Figure(valueTotal, 15), StockMovementPrintRule()};
}

void PrintStockMovements(const MovementSheetFilter& filter, bool preview)
{
    const QString company = QString::fromStdString(ReadBufferDataz.Name);
    const QString today = Today;
    const std::vector<MovementSheetRow> rows = CollectSheetMovements(filter);
    ReportPrint report(preview, [company, today](int page) { return StockMovementPrintHeading(company, today, page); },
                       {StockMovementPrintRule()});
    double quantityTotal = 0, valueTotal = 0;
    for (const MovementSheetRow& row : rows) {
        // Number 0 is passed as empty text to leave its column blank. Format 'f' without decimals
        // keeps a large number in plain digits: 1234567 would otherwise become 1.23457e+06.
        const QString number =
            row.documentNumber == 0 ? QString() : QString::number(row.documentNumber, 'f', 0);
        report.AddRow(StockMovementPrintLine(row.type, row.date, number, row.accountName, row.articleCode, row.quantity,
                                        row.value));
        quantityTotal += row.quantity;
        valueTotal += row.value;
    }
    // The closing lines follow the page check of the last line.
    report.AddRows(StockMovementPrintClosing(quantityTotal, valueTotal));
    report.Finish();
}
