// Alt+Enter switches the window between full screen and a window, through
// the application's own message handling: the Enter key it holds is no press
// of Enter for the screens that go on when Enter is released.
#include <gtest/gtest.h>

#include <memory>

#include "game/objects/map_hero.hpp"
#include "game/screens/fade.hpp"
#include "game/screens/main_menu.hpp"
#include "game/screens/map_menu.hpp"
#include "platform/window/keys.hpp"
#include "tests/game/screens/screens_test_support.hpp"

namespace {

using namespace Orvo;
namespace Vk = Platform::Vk;

class AltEnterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScreensTest::StartWithPlayer(app, "Mia");
        cache = std::make_unique<ScreensTest::InstalledImageCache>();
    }
    void TearDown() override { cache.reset(); }

    // Switches to the screen and gives it the keys, as the fade's end does.
    template <typename Screen>
    Screen* Show(int id)
    {
        Screen* screen = app.ShowScreen<Screen>(id);
        if (screen != nullptr)
            app.widgetManager->SetFocus(screen);
        return screen;
    }

    // Alt+Enter, Alt let go last or first.
    void AltEnter(bool altFirst)
    {
        app.headless->InjectKeyDown(Vk::Menu);
        app.headless->InjectKeyDown(Vk::Return);
        // Held long enough to repeat.
        app.headless->InjectKeyDown(Vk::Return, false, true);
        if (altFirst) {
            app.headless->InjectKeyUp(Vk::Menu);
            app.headless->InjectKeyDown(Vk::Return, false, true);
            app.headless->InjectKeyUp(Vk::Return);
        } else {
            app.headless->InjectKeyUp(Vk::Return);
            app.headless->InjectKeyUp(Vk::Menu);
        }
        app.PumpMessages();
    }
    void Enter()
    {
        app.headless->InjectKeyPress(Vk::Return);
        app.PumpMessages();
    }

    ScreensTest::DataFolder folder;
    ScreensTest::TestGameApp app{folder};
    std::unique_ptr<ScreensTest::InstalledImageCache> cache;
};

TEST_F(AltEnterTest, OnTheMainMenuAltEnterSwitchesTheWindowAndStartsNothing)
{
    ASSERT_NE(Show<CMainMenu>(SCREEN_MAIN_MENU), nullptr);
    for (bool altFirst : {false, true}) {
        const bool windowed = app.windowed;
        AltEnter(altFirst);
        EXPECT_NE(app.windowed, windowed) << "Alt+Enter switches the window mode";
        EXPECT_EQ(app.RequestedTo(), -1) << "Alt let go " << (altFirst ? "first" : "last");
    }
    Enter();
    EXPECT_EQ(app.RequestedTo(), SCREEN_STORY) << "Enter alone starts the game";
}

TEST_F(AltEnterTest, OnTheWorldMapAltEnterSwitchesTheWindowAndStartsNoLevel)
{
    gCurrentProfile->currentLevel = 1;
    gCurrentProfile->furthestLevel = 1;
    gCurrentProfile->newGame = 0;
    auto* map = Show<CMapMenu>(SCREEN_WORLD_MAP);
    ASSERT_NE(map, nullptr);
    for (int i = 0; i < 400; ++i)
        map->Update();
    cMapHero* token = map->Token();
    ASSERT_NE(token, nullptr);
    ASSERT_TRUE(token->Arrived());
    for (bool altFirst : {false, true}) {
        const bool windowed = app.windowed;
        AltEnter(altFirst);
        EXPECT_NE(app.windowed, windowed);
        EXPECT_NE(token->Mode(), MAP_HERO_LEAVING) << "Alt let go " << (altFirst ? "first" : "last");
    }
    Enter();
    EXPECT_EQ(token->Mode(), MAP_HERO_LEAVING) << "Enter alone plays the level";
}

}  // namespace
