/*
 * Checks the virtual and real clocks, a re-entrant lock and the main-thread mark. The virtual
 * clock is switched on for one test and back off at its end; the lock and thread tests ask from a
 * second thread and join it before reading its answer.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/system/clock.hpp"
#include "platform/system/threads.hpp"

using namespace Platform;

TEST(Clock, VirtualClockMovesOnlyWhenAdvanced)
{
    UseVirtualClock(true, 0xFFFFFFF0ull);
    EXPECT_EQ(TickCount(), 0xFFFFFFF0u);
    SleepMs(0x20);  // sleeping advances virtual time instead of waiting
    EXPECT_EQ(TickCount(), 0x10u) << "the tick count wraps at 32 bits";
    AdvanceVirtualClock(5);
    // 0xFFFFFFF0 + 0x20 + 5 = 0x100000015: the high-resolution counter keeps the carry that the
    // 32-bit tick count drops.
    EXPECT_EQ(HighResCounter() / (HighResFrequency() / 1000), 0x100000015ull);
    UseVirtualClock(false);
    EXPECT_FALSE(IsVirtualClock());
}

TEST(Clock, RealClockIsMonotonic)
{
    uint64_t a = HighResCounter();
    SleepMs(2);
    uint64_t b = HighResCounter();
    EXPECT_GE(b - a, HighResFrequency() / 1000);
}

TEST(Threads, RecursiveLockIsReentrantAndExclusive)
{
    RecursiveLock lock;
    lock.Lock();
    EXPECT_TRUE(lock.TryLock());
    bool otherGot = true;
    // Only another thread can show exclusion, since the owner's own TryLock succeeds.
    std::thread([&] { otherGot = lock.TryLock(); }).join();
    EXPECT_FALSE(otherGot);
    lock.Unlock();
    lock.Unlock();
    std::thread([&] {
        otherGot = lock.TryLock();
        if (otherGot)
            lock.Unlock();
    }).join();
    EXPECT_TRUE(otherGot);
}

TEST(Threads, MainThreadIsTheMarkedOne)
{
    MarkMainThread();
    EXPECT_TRUE(IsMainThread());
    bool other = true;
    std::thread([&] { other = IsMainThread(); }).join();
    EXPECT_FALSE(other);
}
