/*
 * Prints the chart of accounts and holds the small window that asks for its order and for a
 * preview. PrintChartOfAccounts builds the heading, hands the counting of rows and the page breaks
 * to a ChartPages object, and then runs one alphabetical pass or two ledger passes over HandlePc.
 * For an ordinary account a pass gets the total through RegisterTotalOf, which exchanges values
 * with ReadVatTotalsOfAccount by way of the run-wide AccountKey and AccountRegisterTotal.
 * ArchiveStatus is run-wide too, so it is kept before the passes and put back after them.
 */
#include "accounts/ChartPrint.h"

#include "archive/AccountRecord.h"
#include "archive/Archives.h"
#include "archive/CompanyRecord.h"
#include "archive/SharedArchiveRoutines.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"
#include "print/ReportPrint.h"
#include "print/PrintSettings.h"
#include "print/PrintSurface.h"

#include <QCheckBox>
#include <QDate>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

QString ChartSeparator()
{
    return QString(95, QChar(0x00AF));
}

QString ChartHeading(const QString& date, int page)
{
    return QStringLiteral("Data: ") + date + QString(26, QLatin1Char(' ')) + QStringLiteral("PIANO DEI CONTI") +
           QString(31, QLatin1Char(' ')) + QStringLiteral("Pag. ") + Str(page);
}

QString ChartColumnHeadings()
{
    return QStringLiteral("Descrizione") + QString(25, QLatin1Char(' ')) + QStringLiteral("Totale importi registrati");
}

QString ChartAccountLineAlphabetical(const QString& name, const QString& total)
{
    // leftJustified pads but never cuts. "CASSA" becomes a blank, 5 letters and 24 blanks, then
    // the total in 21 columns, 51 characters in all; a name over 29 characters pushes the total to
    // the right.
    return (QLatin1Char(' ') + name).leftJustified(30) + total.rightJustified(21);
}

QString ChartAccountLineByLedger(const QString& name, const QString& total)
{
    return (QLatin1Char(' ') + name + QLatin1Char(' ')).leftJustified(31) + total.rightJustified(21);
}

QString ChartTotal(double total)
{
    return Format(total, QStringLiteral("####,###,##0.00"));
}

QString CurrentCompanyName()
{
    if (!HandleDataz) return QString();
    std::string key = CompanyCode.toStdString(), key2, primary;
    CompanyRecord company;
    // The same empty text stands for a registry that is not open and for a company code that is
    // not found, so the heading then has an empty line and still keeps its five rows.
    if (VmxGet(HandleDataz, 0, VmxOp::Find, key, key2, primary, company) != VmxStat::Ok) return QString();
    return QString::fromStdString(company.Name);
}

namespace {

double RegisterTotalOf(const std::string& code)
{
    // AccountKey is the input and AccountRegisterTotal the output of the routine called below. The
    // total is zeroed first so that an account for which nothing is stored gives 0 and not the
    // figure of the account before.
    AccountKey = QString::fromStdString(code);
    AccountRegisterTotal = 0;
    ReadVatTotalsOfAccount();
    return AccountRegisterTotal;
}

// The pages of the report. A printed line counts one; as soon as the count
// passes the rows per page, the page is closed with the separator and the
// next one starts with the header block. The blank line before a ledger
// counts without that test, so it and the ledger line after it stay on the
// page they begin on.
class ChartPages {
public:
    ChartPages(ReportPrint& report, ReportPrint::Heading heading, QString separator)
        : m_report(report), m_heading(std::move(heading)), m_separator(std::move(separator)),
          m_rows(EffectivePrintRowsPerPage())
    {
    }

    void line(const QString& text)
    {
        m_report.Surface().AppendLine(text);
        // The line is printed before the test. With 60 rows per page the count goes from 5 to 60
        // over 55 lines; the 56th makes it 61, still lands on this page, and then the separator
        // and the new page follow.
        if (++m_count <= m_rows) return;
        PrintSurface& surface = m_report.Surface();
        surface.AppendLine(m_separator);
        surface.DocumentAction(PrintSurface::NewPageAction);
        ++m_page;
        for (const QString& h : m_heading(m_page)) surface.AppendLine(h);
        m_count = kHeaderLines;
    }
    void blankBeforeLedger()
    {
        m_report.Surface().AppendLine(QStringLiteral(" "));
        ++m_count;
    }
    void uncounted(const QString& text) { m_report.Surface().AppendLine(text); }

    // Must equal the number of lines the heading function returns: separator, heading, company,
    // separator and column headings. A line added there without a change here makes the pages too
    // long.
    static constexpr int kHeaderLines = 5;

private:
    // Held by reference, so the report has to outlive this object; PrintChartOfAccounts declares
    // it first for that reason.
    ReportPrint& m_report;
    ReportPrint::Heading m_heading;
    QString m_separator;
    int m_rows;
    int m_page = 1;
    // Starts as if a header were already printed, because this class writes headings only from
    // page 2 on.
    int m_count = kHeaderLines;
};

void PrintAlphabetical(ChartPages& pages)
{
    std::string key, key2, primary;
    AccountRecord r;
    VmxBOF(HandlePc, 1);
    while (VmxGet(HandlePc, 1, VmxOp::Next, key, key2, primary, r) == VmxStat::Ok) {
        const QString name = QString::fromStdString(r.AccountName);
        // Ledgers get an asterisk and no total. Records of a kind other than "m" and "cc" are
        // passed over and use up no row.
        if (r.AccountKind == "m")
            pages.line(QLatin1Char('*') + name);
        else if (r.AccountKind == "cc")
            pages.line(ChartAccountLineAlphabetical(name, ChartTotal(RegisterTotalOf(primary))));
    }
}

// One pass of the order by ledger over the ledgers and accounts of `nature`.
void PrintLedgerPass(ChartPages& pages, const char* nature)
{
    std::string key, key2, primary;
    AccountRecord r;
    VmxBOF(HandlePc, 13);
    std::string ledger = "0";
    while (VmxGet(HandlePc, 13, VmxOp::Next, key, key2, primary, r) == VmxStat::Ok) {
        // Tested before the change of ledger, so that ledgers of the other nature leave no blank
        // lines behind.
        if (r.Nature != nature) continue;
        // Relies on index 13 keeping the records of one ledger together. The start value "0" makes
        // the first ledger met differ, so it too gets a blank line before it.
        if (r.LedgerCode != ledger) {
            pages.blankBeforeLedger();
            ledger = r.LedgerCode;
        }
        const QString name = QString::fromStdString(r.AccountName);
        if (r.AccountKind == "m")
            pages.line(name);
        else if (r.AccountKind == "cc")
            pages.line(ChartAccountLineByLedger(name, ChartTotal(RegisterTotalOf(primary))));
    }
}

}  // namespace

void PrintChartOfAccounts(bool byLedger, bool preview)
{
    const QString date = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    const QString company = CurrentCompanyName();
    const QString separator = ChartSeparator();
    // Captures by copy, since both the report and the pages object keep the function and call it
    // later with their own page numbers.
    auto heading = [=](int page) {
        return QStringList{separator, ChartHeading(date, page), company, separator, ChartColumnHeadings()};
    };
    // The preview switch is set both ways here, before the document starts.
    ReportPrint report(preview, heading);
    ChartPages pages(report, heading, separator);
    const int status = ArchiveStatus;
    if (byLedger) {
        PrintLedgerPass(pages, "r");
        pages.uncounted(QStringLiteral(" "));
        PrintLedgerPass(pages, "c");
    } else {
        PrintAlphabetical(pages);
    }
    ArchiveStatus = status;
    report.Finish({separator});
}

STPC::STPC(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("STPC"));
    setWindowTitle(QStringLiteral("Stampa Piano dei Conti"));
    m_alphabetical = new QRadioButton(QStringLiteral("Alfabetico"), this);
    m_alphabetical->setObjectName(QStringLiteral("Option1"));
    m_byLedger = new QRadioButton(QStringLiteral("Per mastro"), this);
    m_byLedger->setObjectName(QStringLiteral("Option2"));
    m_byLedger->setChecked(true);
    m_preview = new QCheckBox(QStringLiteral("Anteprima di stampa"), this);
    m_preview->setObjectName(QStringLiteral("Check3"));
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("command1"));
    auto* cancel = new QPushButton(QStringLiteral("&Annulla"), this);
    cancel->setObjectName(QStringLiteral("command2"));
    connect(ok, &QPushButton::clicked, this, &STPC::print);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_alphabetical);
    layout->addWidget(m_byLedger);
    layout->addWidget(m_preview);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    resize(320, 160);
}

void STPC::print()
{
    // Both choices are read and the print is run before the window closes.
    PrintChartOfAccounts(m_byLedger->isChecked(), m_preview->isChecked());
    close();
}
