/*
 * Checks the performance timer, the CPU speed readings and the profiler against a virtual clock
 * that moves only when a test advances it, which makes the durations exact. The fixture switches
 * the clock on before a test and back afterwards. Profiler tests start a run, record starts and
 * ends by name, stop it, and then read the entries or the text report. Events carry their own time
 * when passed to ProfilerRecordEvent and otherwise follow the clock.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/app/perf_timer.hpp"
#include "framework/app/profiler.hpp"
#include "platform/system/clock.hpp"

namespace {

// Every test here runs on the virtual clock: the timer and the profiler's
// cycle counter then read virtual time, at HighResFrequency ticks a second.
class VirtualTime : public testing::Test {
protected:
    void SetUp() override
    {
        // The clock is switched first, so that the timer is reset on virtual time.
        Platform::UseVirtualClock(true, 1000);
        PerformanceTimer::Reset();
    }
    void TearDown() override
    {
        // A failed ASSERT leaves the test body early and may leave the profiler running. It is
        // stopped here while the virtual clock is still in use, so the next test starts from a
        // stopped profiler.
        if (ProfilerIsRunning())
            ProfilerStop();
        Platform::UseVirtualClock(false);
    }
    static uint64_t Now() { return ReadCycleCounter(); }
    // Divides before multiplying, so the result is a whole multiple of the ticks in one
    // millisecond.
    static uint64_t Ms(uint64_t ms) { return Platform::HighResFrequency() / 1000 * ms; }
};

}  // namespace

TEST_F(VirtualTime, TimerMeasuresUntilStopped)
{
    EXPECT_EQ(PerformanceTimer::GetDurationMs(), 0) << "never started";
    PerformanceTimer::Start();
    Platform::AdvanceVirtualClock(25);
    EXPECT_DOUBLE_EQ(PerformanceTimer::GetDurationMs(), 25) << "running: measured up to now";
    Platform::AdvanceVirtualClock(5);
    PerformanceTimer::Stop();
    Platform::AdvanceVirtualClock(100);
    // 25 ms plus 5 ms; the 100 ms that pass after Stop do not count.
    EXPECT_DOUBLE_EQ(PerformanceTimer::GetDurationMs(), 30);
    EXPECT_FALSE(PerformanceTimer::IsRunning());
    PerformanceTimer::Stop();  // stopping again changes nothing
    EXPECT_DOUBLE_EQ(PerformanceTimer::GetDurationMs(), 30);
}

TEST_F(VirtualTime, CpuSpeedIsTheCounterRate)
{
    EXPECT_EQ(GetCpuSpeed(), Platform::HighResFrequency());
    EXPECT_EQ(MeasureCpuSpeed(), Platform::HighResFrequency());
}

TEST_F(VirtualTime, NestedSpansOfOneNameCountCallsButOneSpan)
{
    ProfilerStart();
    uint64_t t = Now();
    // The times are given as offsets from t and the clock stands still meanwhile, so the spans do
    // not depend on how fast the test runs.
    ProfilerRecordEvent("Update", true, t);
    ProfilerRecordEvent("update", true, t + Ms(2));  // the same name in another case
    // This end closes the nested start, and the next one closes the outer. Only the outer span
    // from 0 to 8 ms adds time; counting the nested 2 to 5 ms as well would give 11.
    ProfilerRecordEvent("Update", false, t + Ms(5));
    ProfilerRecordEvent("Update", false, t + Ms(8));
    ProfilerRecordEvent("Draw", true, t + Ms(8));
    ProfilerRecordEvent("Draw", false, t + Ms(9));
    ProfilerRecordEvent("Draw", true, t + Ms(10));
    ProfilerRecordEvent("Draw", false, t + Ms(13));
    ProfilerRecordEvent("Missing", false, t + Ms(13));  // an end without a start is ignored
    // Moves the clock past the last event, so the run lasts 20 ms and the shares in the report are
    // taken from that.
    Platform::AdvanceVirtualClock(20);
    ProfilerStop();

    const ProfileEntryMap& entries = ProfilerGetEntries();
    ASSERT_EQ(entries.size(), 2u);
    // Keys ignore case, so "UPDATE" finds the entry recorded as "Update" and "update".
    const ProfileEntry& update = entries.at("UPDATE");
    EXPECT_EQ(update.calls, 2);
    EXPECT_EQ(update.depth, 0);
    EXPECT_DOUBLE_EQ(update.totalMs, 8);
    EXPECT_DOUBLE_EQ(update.longest, 8);
    const ProfileEntry& draw = entries.at("Draw");
    EXPECT_EQ(draw.calls, 2);
    // Two separate spans of 1 ms and 3 ms add up, and the longest is 3.
    EXPECT_DOUBLE_EQ(draw.totalMs, 4);
    EXPECT_DOUBLE_EQ(draw.longest, 3);
    EXPECT_DOUBLE_EQ(ProfilerGetTotalMs(), 20);

    // The percentage is the share of the total time: 4 / 20 is 20 and 8 / 20 is 40. Draw comes
    // first although it was recorded later, and Update keeps the spelling of its first event.
    EXPECT_EQ(ProfilerGetReport(),
              "Total Time: 20.00\n"
              "Draw (2 calls, %20.00 time): 4.00 (2.00 avg, 3.00 longest)\n"
              "Update (2 calls, %40.00 time): 8.00 (4.00 avg, 8.00 longest)\n");
}

TEST_F(VirtualTime, RecordingOnlyWhileRunningAndStartClearsEntries)
{
    ProfilerRecordStart("Idle");
    ProfilerRecordEnd("Idle");
    ProfilerStart();
    {
        // The scope records its end when the block closes, before the clock moves one more
        // millisecond: 3 ms for the entry, 4 ms for the run.
        ProfileScope scope("Scoped");
        Platform::AdvanceVirtualClock(3);
    }
    Platform::AdvanceVirtualClock(1);
    ProfilerStop();
    EXPECT_FALSE(ProfilerIsRunning());
    ASSERT_EQ(ProfilerGetEntries().size(), 1u);
    EXPECT_DOUBLE_EQ(ProfilerGetEntries().at("Scoped").totalMs, 3);
    EXPECT_DOUBLE_EQ(ProfilerGetTotalMs(), 4);

    ProfilerStart();
    EXPECT_TRUE(ProfilerGetEntries().empty());
    ProfilerStop();
    EXPECT_EQ(ProfilerGetReport(), "Total Time: 0.00\n");
}

TEST_F(VirtualTime, LongRunsKeepTheirEventsAndCutOverlongNames)
{
    ProfilerStart();
    for (int i = 0; i < 20000; ++i) {  // more than one batch of pending events
        ProfilerRecordStart("Tick");
        Platform::AdvanceVirtualClock(1);
        ProfilerRecordEnd("Tick");
    }
    std::string longName(600, 'x');
    ProfilerRecordStart(longName.c_str());
    ProfilerRecordEnd(longName.c_str());
    ProfilerStop();
    EXPECT_EQ(ProfilerGetEntries().at("Tick").calls, 20000);
    EXPECT_DOUBLE_EQ(ProfilerGetEntries().at("Tick").totalMs, 20000);
    std::string report = ProfilerGetReport();
    // The long name sorts after "Tick", so its line is the last of the report.
    size_t line = report.find("xxx");
    ASSERT_NE(line, std::string::npos);
    EXPECT_EQ(report.find('\n', line), std::string::npos) << "the cut line is the last, without its end";
    // The name alone has 600 characters, so the cut falls inside it and the counts and times of
    // that line are lost too.
    EXPECT_EQ(report.size() - line, 511u);
}
