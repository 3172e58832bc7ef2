#include "shell/Beside.h"

#include "shell/DeferredIconStyle.h"
#include "shell/StartTimes.h"

#include <fontconfig/fontconfig.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

std::mutex workMutex;
std::condition_variable workEnded;
int working = 0;

// The fontconfig start of the FontsBeside standing, if any. Its thread is
// never destroyed: a program that ends by exit() with it not joined would
// be stopped by its destructor.
std::mutex fontsMutex;
std::condition_variable fontsStarted;
bool fontsUnderWay = false;
std::thread& FontsThread()
{
    static auto* thread = new std::thread;
    return *thread;
}
constexpr std::chrono::seconds kLongestFontsWait{10};

// Waits for the fontconfig start, for at most a few seconds, and joins its
// thread (left to end alone when it has not); nothing when none stands.
void JoinFonts()
{
    std::unique_lock<std::mutex> lock(fontsMutex);
    if (!FontsThread().joinable())
        return;
    const bool ended = fontsStarted.wait_for(lock, kLongestFontsWait, [] { return !fontsUnderWay; });
    std::thread thread = std::move(FontsThread());
    // One that has not ended holds no one up any more.
    fontsUnderWay = false;
    lock.unlock();
    fontsStarted.notify_all();
    if (ended)
        thread.join();
    else
        thread.detach();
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
    const std::lock_guard<std::mutex> lock(fontsMutex);
    if (FontsThread().joinable())
        return;
    fontsUnderWay = true;
    FontsThread() = std::thread([] {
        FcInit();
        StartMark("fonts started");
        {
            const std::lock_guard<std::mutex> done(fontsMutex);
            fontsUnderWay = false;
        }
        fontsStarted.notify_all();
    });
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
    std::unique_lock<std::mutex> lock(fontsMutex);
    fontsStarted.wait_for(lock, kLongestFontsWait, [] { return !fontsUnderWay; });
}

void PrepareHeapBeside(std::size_t bytes)
{
    // Kept beyond what the heap needs when it grows, and when it shrinks
    // (it shrinks only past the heap policy's kKeptFreedHeap, far above).
    mallopt(M_TOP_PAD, int(bytes));
    // Blocks taken from the heap until it grows, then given back: it keeps
    // the pad, its pages not yet touched.
    char* const before = static_cast<char*>(sbrk(0));
    std::vector<void*> blocks;
    while (static_cast<char*>(sbrk(0)) == before && blocks.size() < 64)
        blocks.push_back(std::malloc(100 * 1024));
    for (void* block : blocks)
        std::free(block);
    char* const after = static_cast<char*>(sbrk(0));
    if (before == reinterpret_cast<char*>(-1) || after <= before)
        return;
    const std::uintptr_t pageMask = std::uintptr_t(sysconf(_SC_PAGESIZE)) - 1;
    const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(before) + pageMask) & ~pageMask;
    const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(after) & ~pageMask;
    if (to <= from)
        return;
    // Pages made present as if written, their contents untouched: the heap
    // may already be handing them out. Refused by a system older than the
    // request (nothing is lost then).
    std::thread([from, to] {
        madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
    }).detach();
}
