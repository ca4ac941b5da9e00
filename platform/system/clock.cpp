/*
 * Serves ticks, the counter and sleeping from the steady clock, or from one shared atomic
 * millisecond value while the virtual flag is set.
 */
#include "platform/system/clock.hpp"

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/web/browser_page.hpp"

namespace Platform {

namespace {

std::atomic<bool> gVirtual{false};
std::atomic<uint64_t> gVirtualMs{0};

uint64_t RealNanoseconds()
{
    using namespace std::chrono;
    return uint64_t(duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

uint32_t TickCount()
{
    if (gVirtual.load())
        return uint32_t(gVirtualMs.load());
    return uint32_t(RealNanoseconds() / 1000000u);
}

uint64_t HighResCounter()
{
    // Virtual milliseconds become nanoseconds to match HighResFrequency, so 5 ms reads as 5000000.
    if (gVirtual.load())
        return gVirtualMs.load() * 1000000u;
    return RealNanoseconds();
}

uint64_t HighResFrequency() { return 1000000000u; }

void SleepMs(uint32_t ms)
{
    if (gVirtual.load()) {
        gVirtualMs.fetch_add(ms);
        return;
    }
    // On the browser's main thread the wait is the browser's turn.
    if (Web::WaitOnPage(ms))
        return;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void UseVirtualClock(bool on, uint64_t startMs)
{
    // The time is stored before the flag, so a thread that sees the clock switched on does not
    // read a time from before this call.
    gVirtualMs.store(startMs);
    gVirtual.store(on);
}

bool IsVirtualClock() { return gVirtual.load(); }

void AdvanceVirtualClock(uint64_t ms) { gVirtualMs.fetch_add(ms); }

}  // namespace Platform
