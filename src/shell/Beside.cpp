#include "shell/Beside.h"

#include "shell/DeferredIconStyle.h"

namespace {

std::mutex paintingMutex;
std::condition_variable paintingEnded;
int painting = 0;

}  // namespace

namespace beside {

void Begin()
{
    const std::lock_guard<std::mutex> lock(paintingMutex);
    ++painting;
}

void End()
{
    {
        const std::lock_guard<std::mutex> lock(paintingMutex);
        --painting;
    }
    paintingEnded.notify_all();
}

}  // namespace beside

void WaitWorkBeside()
{
    WaitImageFormatsBeside();
    std::unique_lock<std::mutex> lock(paintingMutex);
    paintingEnded.wait_for(lock, std::chrono::seconds(10), [] { return painting == 0; });
}
