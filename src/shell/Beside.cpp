#include "shell/Beside.h"

#include "shell/DeferredIconStyle.h"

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
    WaitImageFormatsBeside();
    std::unique_lock<std::mutex> lock(workMutex);
    workEnded.wait_for(lock, std::chrono::seconds(10), [] { return working == 0; });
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
