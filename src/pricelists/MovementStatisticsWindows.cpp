/*
 * Gives the four statistics windows their common behaviour: the kind chosen by each small subclass
 * selects the window's texts, the sort of subject field and the report to run. When the base
 * window asks for the report, runReport resolves the field's text to an article or an account and
 * passes its code and name to PrintMovementStatistics. A subject that is not found ends in a beep
 * and no print.
 */
#include "pricelists/MovementStatisticsWindows.h"

#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "common/RunState.h"
#include "common/WindowSupport.h"
#include "pricelists/MovementStatistics.h"
#include "warehouse/Articles.h"

#include <QLineEdit>

namespace movement_statistics_windows {
namespace {

StatisticsSubjectField SubjectFieldOf(MovementStatisticsKind kind)
{
    switch (kind) {
    case MovementStatisticsKind::SoldByArticle:
    case MovementStatisticsKind::BoughtByArticle:
        return StatisticsSubjectField::ArticleCode;
    case MovementStatisticsKind::SoldToCustomer:
        return StatisticsSubjectField::CustomerName;
    case MovementStatisticsKind::BoughtFromSupplier:
        return StatisticsSubjectField::SupplierName;
    }
    // Reached only by a value outside the four enumerators.
    return StatisticsSubjectField::None;
}

}  // namespace
}  // namespace movement_statistics_windows

// The base class is built before m_kind is set, so its arguments are worked out from the parameter
// `kind`, not from the member.
MovementStatisticsWindow::MovementStatisticsWindow(MovementStatisticsKind kind, QWidget* parent)
    : StatisticsReportWindow(MovementStatisticsShapeOf(kind).windowName,
                             QString::fromUtf8(MovementStatisticsShapeOf(kind).caption),
                             movement_statistics_windows::SubjectFieldOf(kind),
                             QString::fromUtf8(MovementStatisticsShapeOf(kind).subjectLabel), parent),
      m_kind(kind)
{
}

void MovementStatisticsWindow::runReport(const QString& fromKey, const QString& toKey)
{
    const QString text = subjectField()->text();
    MovementStatisticsSubject subject;
    if (MovementStatisticsShapeOf(m_kind).byArticle) {
        const std::optional<ArticleRecord> article = FindArticle(ArticleKey::Code, text);
        // The optional alone tells whether the article was found; the status left by the search is
        // cleared so that it does not reach later code.
        ArchiveStatus = 0;
        if (!article) {
            Beep();
            return;
        }
        // The code is taken from the record, not from the typed text, because TakeMovements
        // compares it exactly with the code in the movements.
        subject = {QString::fromStdString(article->Code), QString::fromStdString(article->Description)};
    } else {
        const ArchiveRead<AccountRecord> account = AccountByName(HandlePc, text);
        if (!account.found()) {
            Beep();
            return;
        }
        // The user gives a name, but movements are read by account code, which is the key of the
        // account found.
        subject = {QString::fromStdString(account.key), QString::fromStdString(account.record->AccountName)};
    }
    PrintMovementStatistics(m_kind, subject, fromKey, toKey, previewWanted());
}

// The four classes differ only in the kind they pass; everything else follows from its row in the
// shape table.
STVXART::STVXART(QWidget* parent) : MovementStatisticsWindow(MovementStatisticsKind::SoldByArticle, parent) {}
STAQXART::STAQXART(QWidget* parent) : MovementStatisticsWindow(MovementStatisticsKind::BoughtByArticle, parent) {}
STVXclix::STVXclix(QWidget* parent) : MovementStatisticsWindow(MovementStatisticsKind::SoldToCustomer, parent) {}
STAQXFOR::STAQXFOR(QWidget* parent) : MovementStatisticsWindow(MovementStatisticsKind::BoughtFromSupplier, parent) {}
