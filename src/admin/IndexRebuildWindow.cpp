#include "admin/IndexRebuildWindow.h"

#include "admin/Backup.h"
#include "admin/Compaction.h"
#include "admin/WindowParts.h"
#include "archive/Archives.h"
#include "archive/CompanyUse.h"
#include "archive/ErrorReport.h"
#include "common/Messages.h"
#include "common/WindowKit.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const StandingArchivePositions kRebuildArchivePositions = {{3701, 3702, 3703, 3704, 3705},
                                                           {3707, 3708, 3709, 3710, 3711}};

}  // namespace

// --- the window ------------------------------------------------------------------------

VALL2::VALL2(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("VALL2"));
    setWindowTitle(QStringLiteral("Ricostruzione indici archivi"));

    auto* layout = new QVBoxLayout(this);
    list1_ = new QListWidget(this);
    list1_->setObjectName(QStringLiteral("List1"));
    list1_->setFont(ListFont());
    list1_->setMinimumSize(560, 300);
    layout->addWidget(list1_);
    progress_ = NewPercentBar(this);
    layout->addWidget(progress_);
    layout->addLayout(NewOkCancelRow(this, ok_, cancel_));

    connect(ok_, &QPushButton::clicked, this, [this] { RunRebuild(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { close(); });
}

void VALL2::RunRebuild()
{
    if (running_) return;
    // The compaction puts new files in place of the year's archives: no
    // other workstation may be in the year meanwhile, and none enters it
    // until the archives are open again. The installation's archives are
    // rebuilt inside their own files, beside the others.
    CompanyUseAlone alone({{CompanyCode, WorkingYear}});
    if (!GrantedOrShown(alone))
        return;
    running_ = true;
    ok_->setEnabled(false);
    cancel_->setEnabled(false);
    const int steps = int(RebuildSequence().size());

    list1_->clear();
    progress_->setRange(0, steps + 1);
    progress_->setValue(0);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    CreateCcCxIfMissing();
    CreateFxIfMissing();
    // The archives kept open during the work are rebuilt too: they stay
    // closed until every rebuild and the compaction are done.
    CloseStandingArchives(kRebuildArchivePositions);

    int done = 0;
    const RebuildOutcome outcome = RebuildIndexes([&](const RebuildOutcome& sofar) {
        while (list1_->count() < sofar.lines.size()) list1_->addItem(sofar.lines.at(list1_->count()));
        progress_->setValue(++done);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    CompactArchives();
    progress_->setValue(steps + 1);
    QApplication::restoreOverrideCursor();
    OpenStandingArchives(kRebuildArchivePositions);
    alone.Release();  // the work is done: the others may come in while the outcome is read

    if (outcome.errors == 0) {
        ShowMessage(QStringLiteral("La ricostruzione degli indici è stata effettuata"), MsgInformation, QString());
    } else {
        MaintenanceBeep();
        ShowMessage(QStringLiteral("Ci sono errori negli archivi. Rilanciare di nuovo la ricostruzione degli "
                                   "indici e verificare se il problema si risolve."),
                    MsgInformation, QStringLiteral("Attenzione"));
    }
    LogMessage = QStringLiteral("Effettuata ricostruzione indici ");
    if (outcome.errors > 0) LogMessage += QStringLiteral("(errori)");
    AppendToLog();

    progress_->setValue(0);
    ok_->setEnabled(true);
    cancel_->setEnabled(true);
    running_ = false;
    if (outcome.errors == 0) close();
}

void VALL2::closeEvent(QCloseEvent* event)
{
    if (running_) {
        event->ignore();
        return;
    }
    WorkWindow::closeEvent(event);
}
