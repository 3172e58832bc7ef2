#include "shell/Beside.h"

#include "shell/DeferredIconStyle.h"
#include "shell/StartTimes.h"

#include <QThreadPool>

#include <fontconfig/fontconfig.h>

#include <thread>
#include <utility>

namespace {

std::mutex workMutex;
std::condition_variable workEnded;
int working = 0;

// The fontconfig start of the FontsBeside standing, if any, on a thread
// left to end alone: a program may end by exit() with the start not
// waited for. Never destroyed, its lock and condition included, so that a
// start still running as the program ends tells a condition that stands.
struct FontsStart {
    std::mutex mutex;
    std::condition_variable started;
    bool underWay = false;
    bool standing = false;  // begun and not yet waited for
};
FontsStart& Fonts()
{
    static auto* const start = new FontsStart;
    return *start;
}
constexpr std::chrono::seconds kLongestFontsWait{10};

// Waits for the fontconfig start, for at most a few seconds (one that has
// not ended then holds no one up any more); nothing when none stands.
void JoinFonts()
{
    std::unique_lock<std::mutex> lock(Fonts().mutex);
    if (!Fonts().standing)
        return;
    Fonts().started.wait_for(lock, kLongestFontsWait, [] { return !Fonts().underWay; });
    Fonts().standing = false;
    Fonts().underWay = false;
    lock.unlock();
    Fonts().started.notify_all();
}

}  // namespace

namespace beside {

void Begin()
{
    const std::lock_guard<std::mutex> lock(workMutex);
    ++working;
}

void End()
{
    {
        const std::lock_guard<std::mutex> lock(workMutex);
        --working;
    }
    workEnded.notify_all();
}

}  // namespace beside

void WaitWorkBeside()
{
    JoinFonts();
    WaitImageFormatsBeside();
    std::unique_lock<std::mutex> lock(workMutex);
    workEnded.wait_for(lock, std::chrono::seconds(10), [] { return working == 0; });
}

FontsBeside::FontsBeside()
{
    const std::lock_guard<std::mutex> lock(Fonts().mutex);
    if (Fonts().standing)
        return;
    Fonts().standing = true;
    Fonts().underWay = true;
    std::thread([] {
        FcInit();
        StartMark("fonts started");
        {
            const std::lock_guard<std::mutex> done(Fonts().mutex);
            Fonts().underWay = false;
        }
        Fonts().started.notify_all();
    }).detach();
}

FontsBeside::~FontsBeside()
{
    JoinFonts();
}

void FontsBeside::Join()
{
    JoinFonts();
}

void WaitFontsBeside()
{
    std::unique_lock<std::mutex> lock(Fonts().mutex);
    Fonts().started.wait_for(lock, kLongestFontsWait, [] { return !Fonts().underWay; });
}

StartPoolThreads::StartPoolThreads() : m_expiry(QThreadPool::globalInstance()->expiryTimeout())
{
    QThreadPool::globalInstance()->setExpiryTimeout(0);
}

StartPoolThreads::~StartPoolThreads()
{
    End();
}

void StartPoolThreads::End()
{
    if (const std::optional<int> expiry = std::exchange(m_expiry, std::nullopt))
        QThreadPool::globalInstance()->setExpiryTimeout(*expiry);
}
