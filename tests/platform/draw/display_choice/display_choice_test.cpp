// The display chooser: the switches as parsed, and the device and present
// way chosen for tables of capability sets and switch values.
#include "platform/draw/display_choice/display_choice.hpp"

#include <gtest/gtest.h>

#include "platform/draw/device3d.hpp"

namespace Platform {
namespace {

using Kind = Device3DKind;

// The two switches are parsed independently, so a bad or missing value in one leaves the other in
// force. An empty optional means that nothing was asked and the choosers decide; unset, empty and
// unknown values all end there.
TEST(DisplayChoiceTest, SwitchesAreParsedAndUnknownValuesIgnored)
{
    const struct {
        const char* device3d;
        const char* present;
        std::optional<Kind> device;
        std::optional<WindowPresent> way;
    } cases[] = {
        {"off", nullptr, Kind::Off, std::nullopt},
        {"2d", "renderer", Kind::Off, WindowPresent::Renderer},
        {"soft", "surface", Kind::Soft, WindowPresent::Surface},
        {"gl", "", Kind::Gl, std::nullopt},
        {"GL", "Surface", std::nullopt, std::nullopt},  // the values are lower case
        {"bogus", "bogus", std::nullopt, std::nullopt},
        {"", nullptr, std::nullopt, std::nullopt},
        {nullptr, nullptr, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // A null pointer stands for an unset switch and cannot be made into a std::string, hence
        // the substitute text.
        SCOPED_TRACE(std::string(c.device3d ? c.device3d : "unset") + " / " + (c.present ? c.present : "unset"));
        const DisplaySwitches s = DisplaySwitches::Parse(c.device3d, c.present);
        EXPECT_EQ(s.device, c.device);
        EXPECT_EQ(s.present, c.way);
    }
}

// A switch settles the choice at once. Without one, software is taken if there is no real display,
// no GL device, or a GL device that draws on the processor. What remains is a graphics card, and
// the test draw decides whether it beats software.
TEST(DisplayChoiceTest, TheDeviceFollowsTheSwitchThenTheDisplayThenWhatTheDevicesCanDo)
{
    // The two differ in their first flag alone, which is enough to turn the choice from Gl to Soft
    // without a test draw.
    const DeviceAbilities card{false, false, false};
    const DeviceAbilities rasterizer{true, false, false};
    const struct {
        const char* name;
        std::optional<Kind> asked;
        bool realDisplay;
        // Empty when there is no GL device to offer. Asking for gl still yields Gl then, so the
        // choice does not promise that such a device can be made.
        std::optional<DeviceAbilities> gl;
        bool softFaster;
        Kind expected;
        bool measures;  // the test draw is asked for
    } cases[] = {
        {"graphics card", std::nullopt, true, card, false, Kind::Gl, true},
        {"graphics card slower than software", std::nullopt, true, card, true, Kind::Soft, true},
        {"rasterizer on the processor", std::nullopt, true, rasterizer, false, Kind::Soft, false},
        {"no graphics-card device", std::nullopt, true, std::nullopt, false, Kind::Soft, false},
        {"no display", std::nullopt, false, card, false, Kind::Soft, false},
        {"asked soft behind a card", Kind::Soft, true, card, false, Kind::Soft, false},
        {"asked gl without a display", Kind::Gl, false, std::nullopt, true, Kind::Gl, false},
        {"asked off", Kind::Off, true, card, false, Kind::Off, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DisplaySwitches switches;
        switches.device = c.asked;
        WindowAbilities window;
        window.realDisplay = c.realDisplay;
        // Counts the runs of the test draw, which is passed as a callable so that it can be
        // skipped: one run where the card's speed matters, none where the answer is already
        // settled.
        int measured = 0;
        std::string why;
        EXPECT_EQ(ChooseDevice3D(switches, window, c.gl, [&] { ++measured; return c.softFaster; }, &why),
                  c.expected);
        EXPECT_EQ(measured, c.measures ? 1 : 0);
        EXPECT_FALSE(why.empty());
        if (c.asked) {
            EXPECT_EQ(why, "asked by ORVO_3D");
        }
    }
}

// Without a switch the renderer is used if it exists and is not on the processor. A switch
// overrides the second condition but not the first, unlike the device choice, where gl is granted
// even with no device.
TEST(DisplayChoiceTest, ThePresentWayFollowsTheRendererUnlessASwitchNamesOne)
{
    const struct {
        const char* name;
        std::optional<WindowPresent> asked;
        // The first flag says that a renderer exists, the second that it draws on the processor.
        RendererAbilities renderer;
        WindowPresent expected;
    } cases[] = {
        {"renderer on the graphics card", std::nullopt, {true, false}, WindowPresent::Renderer},
        {"renderer on the processor", std::nullopt, {true, true}, WindowPresent::Surface},
        {"no renderer", std::nullopt, {false, false}, WindowPresent::Surface},
        {"asked renderer on the processor", WindowPresent::Renderer, {true, true}, WindowPresent::Renderer},
        {"asked pixels behind a card", WindowPresent::Surface, {true, false}, WindowPresent::Surface},
        // Without a renderer only the window's pixels can show frames.
        {"asked renderer, none made", WindowPresent::Renderer, {false, false}, WindowPresent::Surface},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DisplaySwitches switches;
        switches.present = c.asked;
        EXPECT_EQ(ChooseWindowPresent(switches, c.renderer), c.expected);
    }
}

TEST(DisplayChoiceTest, TheChoiceIsOneLine)
{
    WindowAbilities window;
    window.present = "window pixels (no renderer)";
    const std::string with3D = DescribeDisplayChoice(window, true, Kind::Soft, "no display: exact pictures");
    EXPECT_EQ(with3D,
              "display choice: present window pixels (no renderer); 3D device software (no display: exact "
              "pictures)\n");
    // The false argument means no 3D at all: the kind and the reason passed along are left out of
    // the line. An empty present text reads as "in memory".
    EXPECT_EQ(DescribeDisplayChoice(WindowAbilities{false, {}}, false, Kind::Soft, "no display: exact pictures"),
              "display choice: present in memory; 3D device none (2D)\n");
    // With 3D but no kind, the device is named as the program's own, and the empty reason drops
    // its parentheses.
    EXPECT_EQ(DescribeDisplayChoice(window, true, std::nullopt, {}),
              "display choice: present window pixels (no renderer); 3D device of the program's own\n");
}

TEST(DisplayChoiceTest, DevicesSayWhereTheyDraw)
{
    Device3DCaps caps;
    // Untouched caps describe a software device, with all three abilities true.
    const DeviceAbilities soft = DeviceAbilities::Of(caps);
    EXPECT_TRUE(soft.onProcessor && soft.deterministic && soft.exactReadBack);
    // Two flags are cleared and deterministic is left set, so a mix-up between the copied fields
    // would show.
    caps.onProcessor = false;
    caps.exactReadBack = false;
    const DeviceAbilities card = DeviceAbilities::Of(caps);
    EXPECT_FALSE(card.onProcessor);
    EXPECT_TRUE(card.deterministic);
    EXPECT_FALSE(card.exactReadBack);
}

}  // namespace
}  // namespace Platform
