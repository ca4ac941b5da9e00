#include "framework/app/perf_timer.hpp"

#include <atomic>

#include "platform/system/clock.hpp"

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#define ORVO_HAVE_TSC 1
#else
#define ORVO_HAVE_TSC 0
#endif

namespace {

struct TimerState {
    uint64_t startCount = 0;
    double durationMs = 0;
    bool running = false;
};

TimerState gTimer;

void UpdateDuration()
{
    // The elapsed count is scaled to milliseconds in exact integer arithmetic
    // before the one division by the frequency.
    uint64_t elapsed = (Platform::HighResCounter() - gTimer.startCount) * 1000;
    gTimer.durationMs = double(elapsed) / double(Platform::HighResFrequency());
}

bool CycleCounterIsHighResCounter() { return !ORVO_HAVE_TSC || Platform::IsVirtualClock(); }

}  // namespace

void PerformanceTimer::Start()
{
    gTimer.running = true;
    gTimer.startCount = Platform::HighResCounter();
}

void PerformanceTimer::Stop()
{
    if (gTimer.running) {
        UpdateDuration();
        gTimer.running = false;
    }
}

double PerformanceTimer::GetDurationMs()
{
    if (gTimer.running)
        UpdateDuration();
    return gTimer.durationMs;
}

bool PerformanceTimer::IsRunning() { return gTimer.running; }

void PerformanceTimer::Reset() { gTimer = TimerState(); }

uint64_t ReadCycleCounter()
{
#if ORVO_HAVE_TSC
    if (!Platform::IsVirtualClock())
        return __rdtsc();
#endif
    return Platform::HighResCounter();
}

uint64_t MeasureCpuSpeed()
{
    uint64_t frequency = Platform::HighResFrequency();
    if (frequency == 0)
        return 0;
    // Counting the high-resolution counter against itself needs no wait (and
    // a virtual clock would never get there).
    if (CycleCounterIsHighResCounter())
        return frequency;
    // The thread's priority is left as it is: raising it needs privileges a
    // normal process does not have here.
    uint64_t target = Platform::HighResCounter() + frequency / 100;
    uint64_t c0 = ReadCycleCounter();
    while (Platform::HighResCounter() < target) {
    }
    uint64_t cycles = ReadCycleCounter() - c0;
    return cycles * 100;
}

uint64_t GetCpuSpeed()
{
    // The virtual clock's rate is known and must not be cached for the real
    // counter (or the other way round).
    if (Platform::IsVirtualClock())
        return Platform::HighResFrequency();
    static std::atomic<int64_t> cached{0};
    int64_t speed = cached.load();
    if (speed > 0)
        return uint64_t(speed);
    speed = int64_t(MeasureCpuSpeed());
    if (speed <= 0)
        speed = 1;
    cached.store(speed);
    return uint64_t(speed);
}
