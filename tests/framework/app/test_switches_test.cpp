/*
 * Checks how input scripts are read and how the test command-line switches are taken.
 * ParseInputScript gets a whole text and either fills a list of events or returns false with an
 * error that begins with the faulty line's number. TestSwitches gets a switch and its value
 * through Handle, and DrawsFrame then answers from the switches handled so far.
 */
#include "framework/app/test_switches.hpp"

#include <gtest/gtest.h>

#include "framework/app/orvo_app_base.hpp"

namespace {

using Orvo::ParseInputScript;
using Orvo::ScriptEvent;

TEST(InputScript, ParsesEveryCommandInUpdateOrder)
{
    // Twelve lines give ten events, since the comment and the blank line yield none. The click at
    // update 20 is written first but expected last: events are ordered by update, and those that
    // share one (5 and 10 here) keep their written order.
    const std::string text =
        "# comment\n"
        "\n"
        "20 click 400 482\r\n"
        "5 keydown 13\n"
        "5 keyup 13\n"
        "  7 key 32\n"
        "8 char hello world\n"
        "9 move -3 600\n"
        "10 down 2 1 2\n"
        "10 up 3 4 5\n"
        "11 wheel -2 30 40\n"
        "12 wait-loading\n";
    std::vector<ScriptEvent> events;
    std::string error;
    ASSERT_TRUE(ParseInputScript(text, events, error)) << error;
    ASSERT_EQ(events.size(), 10u);
    const ScriptEvent::Kind kinds[] = {ScriptEvent::KeyDown, ScriptEvent::KeyUp, ScriptEvent::Key,
                                       ScriptEvent::Text,    ScriptEvent::Move,  ScriptEvent::Down,
                                       ScriptEvent::Up,      ScriptEvent::Wheel, ScriptEvent::WaitLoading,
                                       ScriptEvent::Click};
    for (size_t i = 0; i < events.size(); ++i)
        EXPECT_EQ(events[i].kind, kinds[i]) << i;
    EXPECT_EQ(events[0].update, 5);
    EXPECT_EQ(events[0].args[0], 13);
    EXPECT_EQ(events[3].text, "hello world");
    EXPECT_EQ(events[4].args[0], -3);
    EXPECT_EQ(events[5].args[0], 2);
    EXPECT_EQ(events[5].args[2], 2);
    EXPECT_EQ(events[7].args[0], -2);
    EXPECT_EQ(events[9].update, 20);
    EXPECT_EQ(events[9].args[1], 482);
}

TEST(InputScript, RefusesBadLinesWithTheirNumber)
{
    const std::pair<const char*, const char*> cases[] = {
        {"click 1 2\n", "line 1: an update number"},
        {"1 jump\n", "line 1: unknown command"},
        {"\n2 key 256\n", "line 2: key takes"},
        {"1 key 0\n", "line 1: key takes"},
        {"1 down 4 1 1\n", "line 1: down takes"},
        {"1 move 1\n", "line 1: move takes"},
        {"1 move 1 2 3\n", "line 1: unexpected"},
        {"1 move 1x 2\n", "line 1: move takes"},
        {"1 char\n", "line 1: char takes"},
        {"-1 key 13\n", "line 1: an update number"},
        {"99999999999999 key 13\n", "line 1: an update number"},
        {"1 move 1 ", "line 1: move takes"},  // cut short
    };
    for (const auto& [text, message] : cases) {
        std::vector<ScriptEvent> events;
        std::string error;
        EXPECT_FALSE(ParseInputScript(text, events, error)) << text;
        // rfind from position 0 can match only at the very start, which makes this a prefix test.
        EXPECT_EQ(error.rfind(message, 0), 0u) << text << " gave " << error;
    }
}

TEST(TestSwitches, EveryFrameIsDrawnUnlessOnlyTheScreenshotsAreAskedFor)
{
    Orvo::TestSwitches plain;
    EXPECT_TRUE(plain.Handle("--virtual-clock", ""));
    EXPECT_TRUE(plain.DrawsFrame());
    Orvo::TestSwitches shotsOnly;
    EXPECT_TRUE(shotsOnly.Handle("--draw-only-shots", ""));
    EXPECT_FALSE(shotsOnly.DrawsFrame());
    // A switch is matched by its whole name, so the beginning of a known one is refused.
    EXPECT_FALSE(shotsOnly.Handle("--draw-only", ""));
}

TEST(TestSwitchesDeathTest, AQuitAfterThatIsNoNumberOfUpdatesIsRefused)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const char* value : {"", "abc", "0", "-5", "12x", "1e3", " 7", "999999999999"}) {
        // The exit with 0 is reached only if Handle returns; the child then ends without the
        // message and the expectation fails.
        EXPECT_EXIT(
            {
                Orvo::TestSwitches switches;
                switches.Handle("--quit-after", value);
                std::exit(0);
            },
            ::testing::ExitedWithCode(Orvo::OrvoAppBase::kExitUsage), "--quit-after takes a number of updates")
            << "\"" << value << "\"";
    }
    Orvo::TestSwitches accepted;
    EXPECT_TRUE(accepted.Handle("--quit-after", "420"));
}

}  // namespace
