#include "print/JobFollowBeside.h"

#include "print/PrintJobJudge.h"
#include "print/PrintJobWatch.h"

#include "common/Messages.h"
#include "common/LockWaitWindow.h"
#include "common/StayAlive.h"
#include "isam/vmx.h"
#include "platform/PoolWork.h"
#include "platform/PrintSystem.h"
#include "platform/OperatorWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace {

constexpr int kEveryMs = 1500;
int g_everyMs = 0;

struct BesideFollow {
    HandedJob job;
    PrintJobJudge judge;  // used by one reading at a time
    std::atomic<bool> ended{false};
    bool reading = false;
    QElapsedTimer still;  // since the job last moved
    QString failure;      // the reason, once it failed: told when the program may speak

    explicit BesideFollow(const HandedJob& j) : job(j), judge(j.printerReasonsBefore) { still.start(); }
};

struct Reading {
    PrintSystemReach reach = PrintSystemReach::NoServer;
    JobJudgement judgement;
};

// What the readings on the pool's threads share with the follows on the
// window's thread, held by both sides (it outlives whichever goes first):
// the readings under way, and those ended, handed back here under the
// mutex. The window's thread takes them at its next tick; no reading
// touches the follows' object, which lives and goes on the window's thread.
struct FollowsLink {
    std::mutex mutex;
    std::condition_variable done;
    int underWay = 0;
    std::vector<std::pair<std::shared_ptr<BesideFollow>, Reading>> read;
};

class Follows : public QObject {
public:
    Follows() : QObject(qApp), link_(std::make_shared<FollowsLink>())
    {
        timer_.setParent(this);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
    }

    ~Follows() override { endAll(); }

    void add(const HandedJob& job)
    {
        for (const auto& f : follows_)
            if (f->job.server == job.server && f->job.queue == job.queue && f->job.id == job.id)
                return;
        follows_.push_back(std::make_shared<BesideFollow>(job));
        timer_.start(g_everyMs > 0 ? g_everyMs : kEveryMs);
    }

    int count() const { return int(follows_.size()); }
    int failed() const
    {
        return int(std::count_if(follows_.begin(), follows_.end(), [](const auto& f) { return !f->failure.isEmpty(); }));
    }

    void end(const HandedJob& job)
    {
        for (const auto& f : std::vector<std::shared_ptr<BesideFollow>>(follows_))
            if (f->job.server == job.server && f->job.queue == job.queue && f->job.id == job.id)
                drop(f);
    }

    // Ends every follow and waits, bounded, for the readings under way: a
    // reading gives up at the word ended, a cancellation under way within
    // the print system's call deadline.
    void endAll()
    {
        for (const auto& f : follows_)
            f->ended.store(true);
        follows_.clear();
        timer_.stop();
        std::unique_lock lock(link_->mutex);
        const auto bound = std::chrono::milliseconds(2 * PrintSystemAnswerBoundMs() + 1000);
        link_->done.wait_for(lock, bound, [this] { return link_->underWay == 0; });
        link_->read.clear();
    }

    void setEvery(int ms)
    {
        if (timer_.isActive())
            timer_.start(ms > 0 ? ms : kEveryMs);
    }

private:
    void drop(const std::shared_ptr<BesideFollow>& f)
    {
        f->ended.store(true);
        std::erase(follows_, f);
        if (follows_.empty())
            timer_.stop();
    }

    void tick()
    {
        takeReadings();
        // Copied: a word told turns the event loop, and a print meanwhile
        // adds a follow.
        const std::vector<std::shared_ptr<BesideFollow>> now = follows_;
        for (const auto& f : now) {
            if (f->ended.load())
                continue;
            if (!f->failure.isEmpty()) {
                tellWhenFree(f);
                continue;
            }
            if (f->reading)
                continue;
            f->reading = true;
            {
                const std::lock_guard lock(link_->mutex);
                ++link_->underWay;
            }
            StartOnPool([f, link = link_] {
                const WaitedForByNoOne beside;
                Reading r;
                const PrintJobState state = ReadPrintJob(f->job.queue, f->job.id, &f->ended);
                r.reach = state.reach;
                if (state.reach == PrintSystemReach::Answered) {
                    r.judgement = f->judge.judge(state);
                    if (r.judgement.verdict == JobVerdict::Failed && r.judgement.cancel && !f->ended.load())
                        CancelPrintJob(f->job.queue, f->job.id);
                }
                // Handed back for the window's thread to take at its next
                // tick.
                const std::lock_guard lock(link->mutex);
                link->read.emplace_back(f, r);
                --link->underWay;
                link->done.notify_all();
            });
        }
    }

    // The readings ended since the last tick, each taken once.
    void takeReadings()
    {
        std::vector<std::pair<std::shared_ptr<BesideFollow>, Reading>> taken;
        {
            const std::lock_guard lock(link_->mutex);
            taken.swap(link_->read);
        }
        for (const auto& [f, r] : taken)
            read(f, r);
    }

    void read(const std::shared_ptr<BesideFollow>& f, const Reading& r)
    {
        f->reading = false;
        if (f->ended.load())
            return;
        if (r.reach == PrintSystemReach::Answered) {
            switch (r.judgement.verdict) {
            case JobVerdict::Printed:
            case JobVerdict::Gone:
                drop(f);
                return;
            case JobVerdict::Failed:
                f->failure = r.judgement.words.trimmed();
                while (f->failure.endsWith(QLatin1Char('.')))
                    f->failure.chop(1);
                if (f->failure.isEmpty())
                    f->failure = QStringLiteral("nessuna spiegazione");
                tellWhenFree(f);
                return;
            case JobVerdict::Waiting:
                if (r.judgement.moved)
                    f->still.restart();
                break;
            }
        }
        // A job that does not move (or a print system that does not answer)
        // is left to the print system at the limit.
        if (f->still.elapsed() >= PrintJobWaitLimitMs())
            drop(f);
    }

    // Told once the window's thread is free: not in the middle of a long
    // operation nor of a wait for another workstation, nor under a lock,
    // and no watch alive that may follow the job itself.
    void tellWhenFree(const std::shared_ptr<BesideFollow>& f)
    {
        if (WorkingNow() || LockWaitInProgress() || VmxHoldsAnything() || PrintJobWatched())
            return;
        const HandedJob job = f->job;
        const QString why = f->failure;
        drop(f);
        ShowMessage(FailedJobSentence(job.queue, job.title, why) + QStringLiteral(". Il documento non è stato stampato."),
                    MsgWarning, QStringLiteral("Stampa"));
    }

    std::shared_ptr<FollowsLink> link_;
    QTimer timer_;
    std::vector<std::shared_ptr<BesideFollow>> follows_;
};

Follows* TheFollows(bool make)
{
    static QPointer<Follows> follows;
    if (!follows && make && qApp)
        follows = new Follows;
    return follows.data();
}

}  // namespace

void FollowJobBeside(const HandedJob& job)
{
    if (Follows* f = TheFollows(true))
        f->add(job);
}

void EndFollowBeside(const HandedJob& job)
{
    if (Follows* f = TheFollows(false))
        f->end(job);
}

int JobsFollowedBeside()
{
    const Follows* f = TheFollows(false);
    return f ? f->count() : 0;
}

int JobFailuresWaitingBeside()
{
    const Follows* f = TheFollows(false);
    return f ? f->failed() : 0;
}

void EndFollowsBeside()
{
    if (Follows* f = TheFollows(false))
        f->endAll();
}

void SetJobFollowBesideEveryMs(int ms)
{
    g_everyMs = ms;
    if (Follows* f = TheFollows(false))
        f->setEvery(ms);
}
