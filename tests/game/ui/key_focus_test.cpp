// The focus of the keys on a UI object list: where the arrows take it, what
// it presses, when it shows and what it draws.
#include "game/ui/key_focus.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/graphics.hpp"
#include "framework/graphics/memory_image.hpp"
#include "game/ui/obj_button.hpp"
#include "game/ui/object_bar.hpp"
#include "tests/support/ui_test_access.hpp"

namespace {

// Hears the buttons, check boxes and bars.
struct Heard : sListener {
    void OnButton(std::string name) override { got.push_back(name); }
    void OnCheckbox(std::string name, bool checked) override { got.push_back(name + (checked ? " on" : " off")); }
    void OnBarChanged(std::string name, float value) override { got.push_back(name + " " + std::to_string(value)); }
    std::vector<std::string> got;
};

template <typename T>
T* Add(ObjectList& list, const std::string& name, int x, int y, int w, int h, Heard& heard)
{
    auto object = std::make_unique<T>();
    object->name = name;
    object->x = x;
    object->y = y;
    object->width = w;
    object->height = h;
    object->SetVisible(true);
    object->SetListener(&heard);
    if constexpr (std::is_base_of_v<sObjButton, T>)
        UiTestAccess::Of(*object).hitRect = Orvo::Rect(x, y, w, h);
    T* raw = object.get();
    list.push_back(std::move(object));
    return raw;
}

// A dialog's layout: two bars in a column, a check box under them on the
// left, a row of two wide buttons, OK centred below; "off" hidden and
// "gray" disabled.
class KeyFocusLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        list.push_back(std::make_unique<sObject>());  // the root: takes no focus
        Add<sObjectBar>(list, "sound", 360, 150, 240, 24, heard)->SetInteractive(true);
        Add<sObjectBar>(list, "music", 360, 200, 240, 24, heard)->SetInteractive(true);
        Add<sObjCheckbox>(list, "window", 360, 250, 32, 32, heard);
        Add<sObjButton>(list, "left", 170, 360, 220, 44, heard);
        Add<sObjButton>(list, "right", 410, 360, 220, 44, heard);
        Add<sObjButton>(list, "ok", 300, 440, 200, 44, heard);
        Add<sObjButton>(list, "off", 300, 500, 200, 44, heard)->SetVisible(false);
        UiTestAccess::Of(*Add<sObjButton>(list, "gray", 640, 440, 100, 44, heard)).state = sObjButton::STATE_DISABLED;
    }
    std::string Focused() const
    {
        const sObject* at = focus.Current(list);
        return at != nullptr ? at->name : "-";
    }

    Heard heard;
    ObjectList list;
    KeyFocus focus;
};

TEST_F(KeyFocusLayout, TheArrowsTakeItToTheNearestControlThatWayInItsRowOrColumnFirst)
{
    struct Case {
        const char* from;
        int dx, dy;
        const char* to;
    };
    const Case cases[] = {
        {"music", 0, 1, "window"},   // the box under the bar, not the nearer-looking button row
        {"window", 0, 1, "left"},    // the button its column reaches, not the nearer "ok"
        {"left", 1, 0, "right"},
        {"right", 1, 0, "right"},    // nothing further right ("gray" is disabled)
        {"right", 0, 1, "ok"},
        {"ok", 0, 1, "ok"},          // "off" is hidden
        {"ok", 0, -1, "left"},       // both overlap OK's column and lie as near: the first
        {"left", 0, -1, "window"},
        {"sound", 0, -1, "sound"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " " + std::to_string(c.dx) + "," + std::to_string(c.dy));
        focus.Hide();
        focus.Move(list, 0, 1, c.from);
        ASSERT_EQ(Focused(), c.from);
        focus.Move(list, c.dx, c.dy, nullptr);
        EXPECT_EQ(Focused(), c.to);
    }
}

TEST_F(KeyFocusLayout, ItShowsOnTheNamedOrFirstControlAndHidesWhenThePointerMoves)
{
    EXPECT_FALSE(focus.Press(list)) << "nothing pressed while hidden";
    focus.Move(list, 0, 1, "no such control");
    EXPECT_EQ(Focused(), "sound") << "the first that takes it";
    focus.Hide();
    focus.Move(list, 0, 1, "gray");
    EXPECT_EQ(Focused(), "sound") << "a disabled control takes no focus";
    focus.PointerAt(10, 10);
    EXPECT_EQ(Focused(), "sound") << "the first place is only noted";
    focus.PointerAt(10, 10);
    EXPECT_EQ(Focused(), "sound") << "the same place is no move";
    focus.PointerAt(11, 10);
    EXPECT_EQ(Focused(), "-");
    EXPECT_TRUE(heard.got.empty());
}

TEST_F(KeyFocusLayout, ItPressesButtonsTogglesBoxesAndStepsBars)
{
    focus.Move(list, 0, 1, "sound");
    focus.Move(list, 1, 0, nullptr);
    focus.Move(list, -1, 0, nullptr);
    focus.Move(list, -1, 0, nullptr);
    EXPECT_FALSE(focus.Press(list)) << "a bar has nothing to press";
    focus.Move(list, 0, 1, nullptr);
    focus.Move(list, 0, 1, nullptr);
    EXPECT_TRUE(focus.Press(list));
    EXPECT_TRUE(focus.Press(list));
    focus.Move(list, 0, 1, nullptr);
    EXPECT_TRUE(focus.Press(list));
    const std::vector<std::string> expected = {"sound 0.100000", "sound 0.000000", "sound 0.000000",
                                               "window on",      "window off",     "left"};
    EXPECT_EQ(heard.got, expected);
}

TEST_F(KeyFocusLayout, TheFrameIsDrawnRoundTheFocusedControlOnly)
{
    Orvo::MemoryImage image;
    image.Create(800, 600);
    Orvo::Graphics g(&image);
    const auto framePixels = [&] {
        std::fill(image.GetBits(), image.GetBits() + 800 * 600, 0xFF000000u);
        image.BitsChanged();
        focus.Draw(list, &g);
        int lit = 0;
        for (int i = 0; i < 800 * 600; ++i)
            lit += image.GetBits()[i] != 0xFF000000u;
        return lit;
    };
    EXPECT_EQ(framePixels(), 0) << "hidden";
    focus.Move(list, 0, 1, "ok");
    EXPECT_GT(framePixels(), 0);
    // Round OK (300, 440, 200 x 44), four pixels out: the light frame.
    const uint32_t* bits = image.GetBits();
    for (const auto& [x, y] : {std::pair{296, 436}, std::pair{503, 487}, std::pair{400, 436}, std::pair{296, 460}})
        EXPECT_EQ(bits[y * 800 + x] & 0xFFFFFFu, 0xFFFAAAu) << x << "," << y;
    EXPECT_EQ(bits[460 * 800 + 400], 0xFF000000u) << "the button itself is not covered";
}

}  // namespace
