/*
 * Reads due dates from an archive and composes them into a flat sequence of steps, each a text
 * line or a page break. Reading and composing are separate: the composing functions work only on
 * the records and the frame they are given, and open no archive. Both layouts share a page object
 * that repeats the heading, counts the lines and breaks when the page is full. The closing rule
 * and total are added straight to the steps, outside that count.
 */
#include "duedates/DueDatePrints.h"

#include "archive/AccountRecord.h"
#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "common/Dates.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"
#include "isam/vmx_record.h"


namespace {

QString PrintRule(int width) { return QString(width, QChar(0x00AF)); }

QString PrintDate(const QString& key) { return ConvertKeyToDate(key); }

// An open due date gets ten blanks, the width of dd/mm/yyyy, so that the type after it stays in
// its column.
QString PaidColumn(const QString& paymentDate)
{
    return paymentDate.isEmpty() ? QString(10, QLatin1Char(' ')) : PrintDate(paymentDate);
}

// Drops the leading zeros of a customer's document number: 000123 prints as 123. Supplier numbers
// are printed as stored.
QString CustomerNumber(const QString& number) { return Format(number, QStringLiteral("######")); }

// Pads on the left to align the amounts. A text longer than 14 characters is not cut and pushes
// the rest of its line to the right.
QString Amount14(const Currency& amount) { return FormatAmount(amount).rightJustified(14, QLatin1Char(' ')); }

// Looks the account up for each record read, through HandlePc, which this code does not open
// itself. A code that is not found gives an empty name and the due date is still printed.
QString PrintAccountName(const std::string& code)
{
    const ArchiveRead<AccountRecord> read = AccountByCode(HandlePc, QString::fromStdString(code));
    return read.found() ? QString::fromStdString(read.record->AccountName) : QString();
}

// One walk serves both archives because the customer and supplier records have the same field
// names. It has no upper bound and goes on until a read does not return Ok.
template <class R>
void ReadForPrint(VmxHandle h, const std::string& start, std::vector<DueDatePrintRecord>& out)
{
    auto add = [&](const R& r) {
        out.push_back({QString::fromStdString(r.DocumentNumber), QString::fromStdString(r.DocumentDate),
                       QString::fromStdString(r.AccountCode), PrintAccountName(r.AccountCode),
                       Currency::FromDouble(r.Amount), QString::fromStdString(r.DueDate),
                       QString::fromStdString(r.PaymentDate), QString::fromStdString(r.PaymentType)});
    };
    std::string k = start, k2, pk;
    R r;
    // Find contributes a record only when it succeeds. The walk with Next follows in either case,
    // so a range still prints when no due date falls on its first day.
    if (VmxGet(h, 5, VmxOp::Find, k, k2, pk, r) == VmxStat::Ok) add(r);
    while (VmxGet(h, 5, VmxOp::Next, k, k2, pk, r) == VmxStat::Ok) add(r);
}

// The pages of a print: the heading at the top of each, the rule before each
// break.
class DueDatePage {
public:
    // Writes the first heading at once. The heading callback is kept and called again at each
    // break with the new page number, so whatever it captures by reference must outlive this
    // object.
    DueDatePage(std::function<QStringList(int)> heading, const QString& rule, int rows)
        : heading_(std::move(heading)), rule_(rule), rows_(rows)
    {
        for (const QString& l : heading_(page_)) steps.push_back({false, l});
        // The heading callbacks here return five lines, which already take up the page. A heading
        // of another length needs this number changed, here and in breakIfDue.
        counter = 5;
    }
    void line(const QString& text)
    {
        steps.push_back({false, text});
        ++counter;
    }
    // Called after a record's lines are added, never between them. With 60 rows the count starts
    // at 5 and reaches 61 after 56 lines, which is when the break comes; the closing rule is added
    // beyond that.
    void breakIfDue()
    {
        if (counter <= rows_) return;
        steps.push_back({false, rule_});
        steps.push_back({true, QString()});
        ++page_;
        for (const QString& l : heading_(page_)) steps.push_back({false, l});
        counter = 5;
    }
    std::vector<DueDatePrintStep> steps;
    int counter = 0;

private:
    std::function<QStringList(int)> heading_;
    QString rule_;
    int rows_;
    int page_ = 1;
};

}  // namespace

// Opens the archive of the chosen side, walks it and closes it. When the open fails the result is
// empty, the same as when there are no due dates, and ArchiveStatus tells the two apart.
std::vector<DueDatePrintRecord> ReadDueDatesForPrint(bool supplier, const QString& startKey)
{
    std::vector<DueDatePrintRecord> out;
    if (supplier) {
        OpenSf();
        if (ArchiveStatus != VmxStat::Ok) return out;
        ReadForPrint<SupplierDueDateRecord>(HandleSf, startKey.toStdString(), out);
        CloseSf();
    } else {
        OpenSd();
        if (ArchiveStatus != VmxStat::Ok) return out;
        ReadForPrint<CustomerDueDateRecord>(HandleSd, startKey.toStdString(), out);
        CloseSd();
    }
    return out;
}

// Composes the general list. With no matching record it still gives the heading, the closing rule
// and a zero total.
std::vector<DueDatePrintStep> DueDateListSteps(bool supplier, DueDateListFilter filter,
                                               const std::vector<DueDatePrintRecord>& records,
                                               const DueDatePrintFrame& frame)
{
    const QString rule = PrintRule(supplier ? 100 : 92);
    const QString title = supplier ? QStringLiteral("SCADENZARIO FORNITORI") + QString(40, QLatin1Char(' '))
                                   : QStringLiteral("     SCADENZARIO CLIENTI           ") + QString(15, QLatin1Char(' '));
    const QString columns =
        supplier ? QStringLiteral("N. fatt.         Data fatt.  Fornitore                            Importo  Scadenza   "
                                  "Data pag.  Tipo")
                 : QStringLiteral(" N. e data fatt.   Cliente                              Importo  Scadenza   Data pag.   "
                                  "Tipo");
    DueDatePage page(
        [&](int n) {
            return QStringList{rule,
                               QStringLiteral("Data: ") + frame.printDate + QString(10, QLatin1Char(' ')) + title +
                                   QStringLiteral("Pag.  ") + QString::number(n),
                               frame.companyName, rule, columns};
        },
        rule, frame.rowsPerPage);
    Currency total;
    // Only the end of the range is tested here, since the records are expected to begin at the
    // start key. An empty payment date is what marks a due date as unpaid.
    auto wanted = [&](const DueDatePrintRecord& r) {
        if (filter == DueDateListFilter::Unpaid && !r.paymentDate.isEmpty()) return false;
        if (filter == DueDateListFilter::Paid && r.paymentDate.isEmpty()) return false;
        return r.dueDate <= frame.endKey;
    };
    auto list = [&](const DueDatePrintRecord& r) {
        QString line;
        if (supplier)
            line = r.documentNumber.leftJustified(16, QLatin1Char(' ')) + QLatin1Char(' ') + PrintDate(r.documentDate) +
                   QStringLiteral("  ") + r.accountName.leftJustified(30, QLatin1Char(' ')) + Amount14(r.amount) +
                   QStringLiteral("  ") + PrintDate(r.dueDate) + QLatin1Char(' ') + PaidColumn(r.paymentDate) +
                   QStringLiteral("  ") + r.type;
        else
            line = CustomerNumber(r.documentNumber).leftJustified(6, QLatin1Char(' ')) + QLatin1Char(' ') +
                   PrintDate(r.documentDate) + QStringLiteral("  ") + r.accountName.leftJustified(30, QLatin1Char(' ')) +
                   Amount14(r.amount) + QStringLiteral("  ") + PrintDate(r.dueDate) + QLatin1Char(' ') +
                   PaidColumn(r.paymentDate) + QStringLiteral("   ") + r.type;
        page.line(line);
        // The total grows only with the lines printed, so it follows the filter.
        total += r.amount;
    };
    for (std::size_t i = 0; i < records.size(); ++i) {
        const DueDatePrintRecord& r = records[i];
        // A first record that falls exactly on the start key is listed without a page check after
        // it. The check comes with the next record, so its line is counted all the same.
        const bool found = i == 0 && r.dueDate == frame.startKey;
        if (wanted(r)) list(r);
        if (!found) page.breakIfDue();
    }
    page.steps.push_back({false, rule});
    page.steps.push_back({false, QStringLiteral("Totale importo: ") + FormatAmount(total)});
    return page.steps;
}

// Composes one account's statement. Each due date is a debit line, and a paid one gets a second
// line for the same amount in the credit column.
std::vector<DueDatePrintStep> DueDateStatementSteps(bool supplier, const QString& accountCode,
                                                    const QString& accountName,
                                                    const std::vector<DueDatePrintRecord>& records,
                                                    const DueDatePrintFrame& frame)
{
    const QString rule = PrintRule(87);
    const QString title = supplier ? QStringLiteral("SCADENZARIO FORNITORI") + QString(20, QLatin1Char(' '))
                                   : QStringLiteral("     SCADENZARIO CLIENTI           ") + QString(15, QLatin1Char(' '));
    const QString columns =
        supplier ? QStringLiteral("N. fatt.         Data fatt.           Dare         Avere  Scadenza    Data pag.    Tipo")
                 : QStringLiteral("N. e data fatt.             Dare         Avere  Scadenza    Data pag.    Tipo");
    DueDatePage page(
        [&](int n) {
            const QString head = QStringLiteral("Data: ") + frame.printDate + QString(10, QLatin1Char(' '));
            // The first page names the account and has no page number; later pages carry the title
            // and the number.
            return QStringList{rule,
                               n == 1 ? head + (supplier ? QStringLiteral("Fornitore: ") : QStringLiteral("CLIENTE: ")) +
                                            accountName
                                      : head + title + QStringLiteral("Pag.  ") + QString::number(n),
                               frame.companyName, rule, columns};
        },
        rule, frame.rowsPerPage);
    Currency debit, credit;
    const QString blank14(14, QLatin1Char(' '));
    auto detail = [&](const DueDatePrintRecord& r, bool asCredit) {
        const QString number = supplier ? r.documentNumber.leftJustified(16, QLatin1Char(' '))
                                        : CustomerNumber(r.documentNumber).leftJustified(6, QLatin1Char(' '));
        return number + QLatin1Char(' ') + PrintDate(r.documentDate) + QLatin1Char(' ') +
               (asCredit ? blank14 + Amount14(r.amount) : Amount14(r.amount) + blank14) + QStringLiteral("  ") +
               PrintDate(r.dueDate) + QStringLiteral("  ") + PaidColumn(r.paymentDate) + QStringLiteral("   ") + r.type;
    };
    for (std::size_t i = 0; i < records.size(); ++i) {
        const DueDatePrintRecord& r = records[i];
        // Records of other accounts are skipped, not taken as the end, because the walk is in
        // due-date order and mixes the accounts.
        if (r.accountCode != accountCode || r.dueDate > frame.endKey) continue;
        page.line(detail(r, false));
        debit += r.amount;
        // Both lines are added before the page check, so a due date and its payment are not split
        // across pages; the count may pass the limit by two.
        if (!r.paymentDate.isEmpty()) {
            page.line(detail(r, true));
            credit += r.amount;
        }
        const bool found = i == 0 && r.dueDate == frame.startKey;
        if (!found) page.breakIfDue();
    }
    // Paid amounts cancel out and the balance is what remains open: 100 paid and 50 open give a
    // debit of 150, a credit of 100 and a balance of 50.
    const Currency balance = debit - credit;
    page.steps.push_back({false, rule});
    // A negative balance, which takes negative open amounts, is printed with its sign reversed
    // under the credit caption: -30 becomes a credit of 30.
    page.steps.push_back({false, balance < Currency()
                                     ? QStringLiteral("Totale a credito: ") + FormatAmount(Currency() - balance)
                                     : QStringLiteral("Totale a debito: ") + FormatAmount(balance)});
    return page.steps;
}
