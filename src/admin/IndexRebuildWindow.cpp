#include "admin/IndexRebuildWindow.h"

#include "admin/Backup.h"
#include "admin/Compaction.h"
#include "admin/WindowParts.h"
#include "archive/Archives.h"
#include "archive/CompanyUse.h"
#include "archive/ErrorReport.h"
#include "common/DataFolderDoor.h"
#include "common/Messages.h"
#include "common/StayAlive.h"
#include "common/WindowKit.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFont>
#include <QHBoxLayout>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <map>
#include <vector>

namespace {

const StandingArchivePositions kRebuildArchivePositions = {{3701, 3702, 3703, 3704, 3705},
                                                           {3707, 3708, 3709, 3710, 3711}};

// The size of an archive's data file in KiB, at least 1.
qint64 DataKib(const QString& dataFile)
{
    QString name = dataFile;
    if (name.endsWith(QLatin1String(".isd"), Qt::CaseInsensitive)) name.chop(4);
    return std::max<qint64>(1, QFileInfo(name + QStringLiteral(".ISD")).size() / 1024);
}

// The bar of a run, moving with the work done: each archive rebuilt weighs
// its data file's size, moving inside it with the share of its rebuild done;
// each archive compacted weighs twice its size (its records copied into the
// temporary archive, then the engine's check of the copy before it takes the
// archive's place), counted in records. It never moves back.
class RunBar {
public:
    explicit RunBar(QProgressBar* bar) : bar_(bar)
    {
        qint64 total = 0;
        for (const RebuildStep& step : RebuildSequence()) {
            rebuildEnds_.push_back(total += DataKib(RebuildDataFileName(step)));
        }
        for (const QString& suffix : CompactedArchives()) {
            compactionStarts_[suffix] = total;
            const qint64 weight = DataKib(ArchiveFileName(suffix));
            compactionWeights_[suffix] = weight;
            total += 2 * weight;
        }
        bar_->setRange(0, int(std::min<qint64>(total, INT_MAX)));
        bar_->setValue(0);
    }

    void rebuilt(int steps)
    {
        if (steps > 0 && steps <= int(rebuildEnds_.size())) show(rebuildEnds_[std::size_t(steps - 1)]);
    }

    // The archive after the first `steps` is being rebuilt, `share` of it done.
    void rebuilding(int steps, double share)
    {
        if (steps < 0 || steps >= int(rebuildEnds_.size())) return;
        const qint64 start = steps > 0 ? rebuildEnds_[std::size_t(steps - 1)] : 0;
        const qint64 weight = rebuildEnds_[std::size_t(steps)] - start;
        show(start + qint64(double(weight) * std::clamp(share, 0.0, 1.0)));
    }

    void compacting(const CompactionStep& step)
    {
        const auto start = compactionStarts_.find(step.suffix);
        if (start == compactionStarts_.end()) return;
        const qint64 weight = compactionWeights_[step.suffix];
        const qint64 within = step.total > 0 ? weight * std::min(step.done, step.total) / step.total : 0;
        show(start->second + step.phase * weight + within);
    }

    void finished() { show(bar_->maximum()); }

private:
    void show(qint64 value)
    {
        const int v = int(std::min<qint64>(value, bar_->maximum()));
        if (v > bar_->value()) bar_->setValue(v);
    }

    QProgressBar* bar_;
    std::vector<qint64> rebuildEnds_;
    std::map<QString, qint64> compactionStarts_;
    std::map<QString, qint64> compactionWeights_;
};

}  // namespace

QString RebuildNotCompletedMessage()
{
    return QStringLiteral("La ricostruzione degli indici non è stata completata: un archivio non è stato sostituito "
                          "dalla copia compattata (vedere il messaggio precedente). Rilanciare la ricostruzione "
                          "degli indici.");
}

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
    CompanyUseAlone alone({{CompanyCode, WorkingYear}}, AloneStep::IndexRebuild);
    if (!GrantedOrShown(alone))
        return;
    running_ = true;
    ok_->setEnabled(false);
    cancel_->setEnabled(false);

    list1_->clear();
    RebuildOutcome outcome;
    int notCompacted = 0;
    {
        // The window stays alive throughout (it repaints, its list and bar
        // follow the work), no window taking a key or a click.
        AliveWhileWorking alive;
        CreateCcCxIfMissing();
        CreateFxIfMissing();
        // The archives kept open during the work are rebuilt too: they stay
        // closed until every rebuild and the compaction are done.
        CloseStandingArchives(kRebuildArchivePositions);

        RunBar bar(progress_);
        int done = 0;
        StayAlive(true);
        outcome = RebuildIndexes(
            [&](const RebuildOutcome& sofar) {
                while (list1_->count() < sofar.lines.size()) list1_->addItem(sofar.lines.at(list1_->count()));
                bar.rebuilt(++done);
                StayAlive(true);
            },
            [&](double share) { bar.rebuilding(done, share); });
        notCompacted = CompactArchives([&](const CompactionStep& step) { bar.compacting(step); });
        bar.finished();
    }
    OpenStandingArchives(kRebuildArchivePositions);
    alone.Release();  // the work is done: the others may come in while the outcome is read
    TellUnkeptFiles();

    // A compaction that could not put its copy in place (told as it
    // failed) leaves the rebuild unfinished: said so, never as done.
    const bool done = outcome.errors == 0 && notCompacted == 0;
    if (done) {
        ShowMessage(QStringLiteral("La ricostruzione degli indici è stata effettuata"), MsgInformation, QString());
    } else if (outcome.errors == 0) {
        MaintenanceBeep();
        ShowMessage(RebuildNotCompletedMessage(), MsgWarning, QStringLiteral("Attenzione"));
    } else {
        MaintenanceBeep();
        ShowMessage(QStringLiteral("Ci sono errori negli archivi. Rilanciare di nuovo la ricostruzione degli "
                                   "indici e verificare se il problema si risolve."),
                    MsgInformation, QStringLiteral("Attenzione"));
    }
    if (notCompacted > 0) {
        LogMessage = QStringLiteral("Ricostruzione indici non completata (archivi non compattati: %1)").arg(notCompacted);
    } else {
        LogMessage = QStringLiteral("Effettuata ricostruzione indici ");
        if (outcome.errors > 0) LogMessage += QStringLiteral("(errori)");
    }
    AppendToLog();

    progress_->setValue(0);
    ok_->setEnabled(true);
    cancel_->setEnabled(true);
    running_ = false;
    if (done) close();
}

void VALL2::closeEvent(QCloseEvent* event)
{
    if (running_) {
        event->ignore();
        return;
    }
    WorkWindow::closeEvent(event);
}
