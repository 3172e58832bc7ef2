#include "shell/Beside.h"

#include "shell/DeferredIconStyle.h"
#include "shell/StartTimes.h"

#include <fontconfig/fontconfig.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

// The heap's pages PrepareHeapBeside left to be asked for, [from, to).
std::atomic<std::uintptr_t> preparedFrom{0};
std::atomic<std::uintptr_t> preparedTo{0};

// Reads the byte at `at` from this thread, by the processor alone: the heap
// may be handing the page out meanwhile, the value is not used, and the
// read stands outside the program's memory (no compiled access, checked by
// no sanitizer). Nothing where no such read is written for the processor.
void ReadThroughMapping(std::uintptr_t at)
{
#if defined(__x86_64__)
    asm volatile("movb (%0), %%al" : : "r"(at) : "al");
#elif defined(__aarch64__)
    asm volatile("ldrb w16, [%0]" : : "r"(at) : "x16");
#else
    (void)at;
#endif
}

// Asks the system for the prepared pages, present as if written, their
// contents untouched (the heap may already be handing them out); a piece
// at a time, so that the window thread's own mappings, which wait for
// each piece, are not held up. Then reads a byte of each page through the
// process's mapping: on a virtual machine whose hypervisor keeps its own
// copy of the page tables, the first access to a page through it costs
// again (5 microseconds a page on the machines measured, the backing
// store's 560 pages 3 ms at the first paint), paid by whichever thread
// comes first, any later access of any thread being free. Refused by a
// system older than the request: nothing is lost then.
void MakePreparedHeapPresent()
{
    constexpr std::uintptr_t piece = 64 * 1024;
    const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const std::uintptr_t from = preparedFrom.exchange(0);
    const std::uintptr_t to = preparedTo.exchange(0);
    for (std::uintptr_t at = from; at < to; at += piece) {
        const std::uintptr_t end = std::min(at + piece, to);
        if (madvise(reinterpret_cast<void*>(at), end - at, MADV_POPULATE_WRITE) != 0)
            return;
        for (std::uintptr_t read = at; read < end; read += page)
            ReadThroughMapping(read);
    }
}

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
        // Then, waited for by no one, the heap's pages the start will fill.
        MakePreparedHeapPresent();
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
    // Where the system gives the heap's memory in large pages (2 MB), each
    // is faulted in, and mapped by a hypervisor, at once instead of page by
    // page: asked for where the grown heap holds whole ones.
    const std::uintptr_t largeMask = (std::uintptr_t(2) << 20) - 1;
    const std::uintptr_t largeFrom = (from + largeMask) & ~largeMask;
    const std::uintptr_t largeTo = to & ~largeMask;
    if (largeTo > largeFrom)
        madvise(reinterpret_cast<void*>(largeFrom), largeTo - largeFrom, MADV_HUGEPAGE);
    preparedFrom = from;
    preparedTo = to;
}

CanvasMadeHere::CanvasMadeHere(const QSize& size, QImage::Format format)
    : m_size(size), m_format(format), m_image(size, format)
{
}

QImage CanvasMadeHere::Take()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    QImage taken;
    taken.swap(m_image);
    return taken.isNull() ? QImage(m_size, m_format) : taken;
}
