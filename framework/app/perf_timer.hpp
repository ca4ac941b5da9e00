// The process-wide performance timer and the processor clock-rate estimate
// that the profiler converts its cycle counts with.
#pragma once

#include <cstdint>

// One process-wide stopwatch over the high-resolution counter. A timer that
// was never started reads 0 ms.
class PerformanceTimer {
public:
    PerformanceTimer() = delete;

    static void Start();
    // Takes the duration when running and stops.
    static void Stop();
    // Milliseconds from Start to Stop, or to now while running.
    static double GetDurationMs();
    static bool IsRunning();
    // Back to the never-started state.
    static void Reset();
};

// The counter the profiler timestamps its events with: the processor's
// time-stamp counter where there is one. Under the platform's virtual clock it
// is the (virtual) high-resolution counter, so that timed runs replay exactly.
uint64_t ReadCycleCounter();

// Cycles per second of ReadCycleCounter, measured over 10 ms of the
// high-resolution counter; 0 when there is no such counter.
uint64_t MeasureCpuSpeed();
// The rate measured on first use and kept; never below 1.
uint64_t GetCpuSpeed();
