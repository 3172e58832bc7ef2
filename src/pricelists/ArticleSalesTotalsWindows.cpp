#include "pricelists/ArticleSalesTotalsWindows.h"

#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "common/EntryWidgets.h"
#include "common/WindowSupport.h"
#include "pricelists/ArticleSalesTotals.h"

#include <QLineEdit>

STAXCLI::STAXCLI(QWidget* parent)
    : StatisticsReportWindow("STAXCLI", QStringLiteral("Venduto articoli per cliente"),
                             StatisticsSubjectField::CustomerName, QStringLiteral("Cliente:"), parent)
{
}

void STAXCLI::runReport(const QString&, const QString&)
{
    const ArchiveRead<AccountRecord> account = AccountByName(HandlePc, subjectField()->text());
    if (!account.found()) {
        Beep();
        return;
    }
    PrintArticleSoldTotals(ArticleSoldCustomerTitle(QString::fromStdString(account.record->AccountName)),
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
    PrintArticleSoldTotals(ArticleSoldPeriodTitle(), fromField()->value(), toField()->value(), QString(),
                           previewWanted());
}
