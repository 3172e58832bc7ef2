/*
 * Two report windows pass the period in their date fields to one shared routine, which makes the
 * report of articles sold and then prints it. STAXCLI first resolves the typed customer name to an
 * account and passes its key; STAXper passes an empty account code, which selects every customer.
 */
#include "pricelists/ArticleSalesTotalsWindows.h"

#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "common/EntryWidgets.h"
#include "common/StayAlive.h"
#include "common/WindowSupport.h"
#include "pricelists/ArticleSalesTotals.h"

#include <QLineEdit>

namespace {

// A year of a busy shop's movements is read for seconds: the window kept
// alive meanwhile, its buttons drawn disabled; the print (and its preview)
// once the report is made.
void PrintSoldTotalsAlive(QWidget* window, const QString& title, const QString& fromDate, const QString& toDate,
                          const QString& accountCode, bool preview)
{
    StatisticsReport report;
    {
        // Both guards end with this inner block, so the window is usable again before the print or
        // its preview starts. The report is declared outside the block to outlast them.
        AliveWhileWorking alive;
        ButtonsDisabledWhileWorking disabled(window);
        report = ArticleSoldTotalsReport(title, fromDate, toDate, accountCode, [] { StayAlive(); });
    }
    PrintStatisticsReport(report, preview);
}

}  // namespace

STAXCLI::STAXCLI(QWidget* parent)
    : StatisticsReportWindow("STAXCLI", QStringLiteral("Venduto articoli per cliente"),
                             StatisticsSubjectField::CustomerName, QStringLiteral("Cliente:"), parent)
{
}

void STAXCLI::runReport(const QString&, const QString&)
{
    // A name without a match ends the run with a beep, before anything is gathered. The title
    // takes the name stored in the account, not the text as typed.
    const ArchiveRead<AccountRecord> account = AccountByName(HandlePc, subjectField()->text());
    if (!account.found()) {
        Beep();
        return;
    }
    PrintSoldTotalsAlive(this, ArticleSoldCustomerTitle(QString::fromStdString(account.record->AccountName)),
                         fromField()->value(), toField()->value(), QString::fromStdString(account.key),
                         previewWanted());
}

STAXper::STAXper(QWidget* parent)
    : StatisticsReportWindow("STAXper", QStringLiteral("Venduto articoli per periodo"), StatisticsSubjectField::None,
                             QString(), parent)
{
}

void STAXper::runReport(const QString&, const QString&)
{
    PrintSoldTotalsAlive(this, ArticleSoldPeriodTitle(), fromField()->value(), toField()->value(), QString(),
                         previewWanted());
}
