/*
 * Checks the demo playback controls without an application, a window or a demo file.
 * HandleDemoKeyChar changes a DemoControlState in place and returns an action for keys that need a
 * dialog or the sound switched. The other helpers turn a typed time or a list of markers into the
 * update count to jump to, and keep the volume across a sound toggle.
 */
#include "framework/app/demo_controls.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Orvo;

TEST(DemoControlsTest, SpeedPauseAndStepKeys)
{
    DemoControlState s;
    s.updateCount = 300;
    // Each '+' multiplies the speed by 1.5, so two give 2.25; '-' divides by the same factor and
    // '=' returns to exactly 1.
    HandleDemoKeyChar('+', s, 0);
    HandleDemoKeyChar('+', s, 0);
    EXPECT_DOUBLE_EQ(s.updateSpeed, 2.25);
    HandleDemoKeyChar('-', s, 0);
    EXPECT_DOUBLE_EQ(s.updateSpeed, 1.5);
    HandleDemoKeyChar('=', s, 0);
    EXPECT_EQ(s.updateSpeed, 1.0);

    // Pausing drops the time still pending and takes the passed tick as the new reference.
    s.pendingTime = 7.5;
    HandleDemoKeyChar('p', s, 1234);
    EXPECT_TRUE(s.paused);
    EXPECT_EQ(s.pendingTime, 0.0);
    EXPECT_EQ(s.lastPendingTick, 1234u);
    HandleDemoKeyChar('P', s, 1300);
    EXPECT_FALSE(s.paused);

    // The target is the update after the current one, 300 + 1.
    HandleDemoKeyChar('n', s, 0);
    EXPECT_EQ(s.demoJumpTarget, 301);
    EXPECT_TRUE(s.demoAdvanceOne);
    HandleDemoKeyChar('M', s, 0);
    EXPECT_TRUE(s.demoFastForward);

    EXPECT_EQ(HandleDemoKeyChar('L', s, 0), DemoKeyAction::ShowJumpPointList);
    EXPECT_EQ(HandleDemoKeyChar('j', s, 0), DemoKeyAction::ShowJumpToTime);
    EXPECT_EQ(HandleDemoKeyChar('s', s, 0), DemoKeyAction::ToggleSound);
}

TEST(DemoControlsTest, DigitsJumpToTimesBeforeTheEnd)
{
    struct Case {
        int key;
        int32_t target;
    };
    // Digits 4 to 9 stand for 120, 90, 60, 30, 10 and 5 seconds before the end; at 10 ms an
    // update, '4' gives 50000 - 12000. The -7 marks keys that must leave the target alone.
    for (const Case& c : std::vector<Case>{{'0', 50000}, {'4', 38000}, {'5', 41000}, {'6', 44000}, {'7', 47000},
                                           {'8', 49000}, {'9', 49500}, {'1', -7}, {'3', -7}, {'x', -7}}) {
        DemoControlState s;
        s.demoEndTick = 50000;
        s.demoJumpTarget = -7;
        EXPECT_EQ(HandleDemoKeyChar(c.key, s, 0), DemoKeyAction::None);
        EXPECT_EQ(s.demoJumpTarget, c.target) << char(c.key);
    }
    DemoControlState odd;
    odd.demoEndTick = 1000;
    odd.frameTime = 7;  // integer division: 5000 / 7 = 714
    HandleDemoKeyChar('9', odd, 0);
    EXPECT_EQ(odd.demoJumpTarget, 286);
}

TEST(DemoControlsTest, TypedTimeCountsBackFromTheEnd)
{
    struct Case {
        std::string text;
        int32_t target;
    };
    // One extra second is taken off: "2:00" is 121 seconds or 12100 updates, hence 37900. Text
    // that is no number counts as zero, and a huge time stops at INT32_MIN instead of overflowing.
    for (const Case& c : std::vector<Case>{{"2:00", 37900},
                                           {"1:30", 40900},
                                           {"0", 49900},
                                           {"", 49900},
                                           {"abc:10", 48900},
                                           {"1:0:0", 50000 - 3601 * 100},
                                           {"99999999999:99999999999", INT32_MIN}}) {
        EXPECT_EQ(DemoJumpTargetForTime(c.text, 50000, 10), c.target) << c.text;
    }
    EXPECT_EQ(LimitStoredJumpTime(std::string(1000, '1')).size(), kMaxStoredJumpTime);
    // The explicit length 9 keeps the embedded null in the string; the result has to end before
    // it.
    EXPECT_EQ(LimitStoredJumpTime(std::string("1:30\0junk", 9)), "1:30");
}

TEST(DemoControlsTest, JumpListShowsPointsAheadWithTheTimeLeft)
{
    const std::vector<DemoJumpPoint> points = {{"past", 100}, {"now", 200}, {"boss", 300}, {"end", 400000}};
    // A marker at the current update, 200, is left out like those behind it, so "boss" becomes
    // entry 0.
    const std::vector<DemoJumpListEntry> entries = BuildDemoJumpList(points, 200, 400000, 10);
    ASSERT_EQ(entries.size(), 2u);
    // (400000 - 300) * 10 ms = 3997000 ms = 1:06:37
    EXPECT_EQ(entries[0].text, "boss (01:06:37)");
    EXPECT_EQ(entries[0].updateCount, 300);
    EXPECT_EQ(entries[1].text, "end (00:00:00)");

    EXPECT_EQ(DemoJumpListTarget(entries, 0, 200), 300);
    EXPECT_EQ(DemoJumpListTarget(entries, -1, 200), std::nullopt);  // nothing selected
    EXPECT_EQ(DemoJumpListTarget(entries, 2, 200), std::nullopt);
    EXPECT_EQ(DemoJumpListTarget(entries, 0, 300), std::nullopt);  // playback has passed it meanwhile
}

TEST(DemoControlsTest, SoundToggleKeepsTheVolume)
{
    DemoVolume music{0.5, 0.5, 0.0};
    // The struct carries the state between calls: the first toggle keeps 0.5 in saved, and the
    // second brings it back.
    EXPECT_EQ(ToggleDemoVolume(music), 0.0);
    EXPECT_EQ(music.saved, 0.5);
    EXPECT_EQ(ToggleDemoVolume(music), 0.5);
    DemoVolume silent{0.0, 0.8, 0.0};
    EXPECT_EQ(ToggleDemoVolume(silent), 0.0);  // nothing was kept: stays silent
}
