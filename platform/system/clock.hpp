// Time services of the platform layer: the wrapping millisecond tick count,
// the high-resolution counter and sleeping. A virtual clock lets tests and
// headless runs advance time by hand: while it is on, sleeping advances it
// instead of waiting.
#pragma once

#include <cstdint>

namespace Platform {

// Milliseconds from an arbitrary start, wrapping at 2^32 like the system
// tick count the game's timing code was written against.
uint32_t TickCount();

// A monotonic counter and its ticks per second.
uint64_t HighResCounter();
uint64_t HighResFrequency();

void SleepMs(uint32_t ms);

// Switches the virtual clock on or off. On, every clock reads the virtual
// time, which starts at the given milliseconds and moves only through
// AdvanceVirtualClock or SleepMs.
void UseVirtualClock(bool on, uint64_t startMs = 0);
bool IsVirtualClock();
void AdvanceVirtualClock(uint64_t ms);

}  // namespace Platform
