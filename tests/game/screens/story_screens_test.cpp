// The slide, final and win screens on the sample data: the change after
// the slides (with the shop offer), skipping, the diamond shows after the
// level before each stage's last is won, the final story after the map's
// last level, the final screen's phases between the epilogues, and the win
// screen's rockets, bursts and flash.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/graphics/graphics.hpp"
#include "framework/graphics/memory_image.hpp"
#include "game/effects/particle_system.hpp"
#include "game/objects/entrance.hpp"
#include "game/world/world.hpp"
#include "game/profile/highscores.hpp"
#include "game/screens/fade.hpp"
#include "game/screens/game_dialogs.hpp"
#include "game/screens/level_up.hpp"
#include "game/screens/load_level.hpp"
#include "game/screens/map_menu.hpp"
#include "game/screens/pending_level.hpp"
#include "game/screens/play_screen.hpp"
#include "game/screens/slide_menu.hpp"
#include "game/screens/story_dialogue.hpp"
#include "game/screens/story_scene.hpp"
#include "game/screens/win_menu.hpp"
#include "game/ui/sprite.hpp"
#include "game/world/math_helpers.hpp"
#include "platform/system/clock.hpp"
#include "tests/game/screens/screens_test_support.hpp"
#include "tests/support/instance_test_access.hpp"
#include "tests/support/screens_test_access.hpp"

namespace {

using namespace Orvo;

class StoryScreensTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A windowed player, so that the frames are the game's own 800 x 600.
        gOptionFullScreen = 0;
        ASSERT_TRUE(AddProfile("Reader"));
        app.Init();
        ASSERT_TRUE(app.exitCodes.empty());
        // The loading procedure makes the cast, the image cache and the
        // particle presets these screens use.
        app.StartLoadingThread();
        app.WaitForLoadingThread();
        app.TickUntilIdle();
        ASSERT_NE(gStoryCharacters, nullptr);
        ASSERT_NE(gCurrentProfile, nullptr);
        gRandomState = kRandomSeed;
    }
    template <typename Screen>
    Screen* Show(int id)
    {
        return app.ShowScreen<Screen>(id);
    }
    int RequestedTo() const { return app.RequestedTo(); }
    // From the world map with the profile at the level (stage and level
    // from 0), the level `file` is loaded and played to its results, the
    // hero put down just before its exit gate with `nearGate`, else running
    // right from his start; Next on the results leads to the screen `next`.
    void PlayFromTheMap(uint32_t stage, uint32_t level, const std::string& file, bool nearGate, int next)
    {
        constexpr int kResultsDialogId = 108;
        PlayerProfile& p = *gCurrentProfile;
        p.newGame = 0;
        p.currentStage = p.furthestStage = stage;
        p.currentLevel = p.furthestLevel = level;
        p.shopOfferState = 2;  // the shop was offered before
        auto* map = Show<CMapMenu>(SCREEN_WORLD_MAP);
        ASSERT_NE(map, nullptr);
        map->StartMapLevel();
        EXPECT_EQ(gPendingMapFile, "DATA\\MAPS\\" + file + ".map");
        ASSERT_EQ(RequestedTo(), SCREEN_LOAD_LEVEL);

        // The loading screen builds the level; its continue starts the play.
        ASSERT_TRUE(TickUntil([&] {
            auto* loading = dynamic_cast<CLoadLevel*>(app.Screen(SCREEN_LOAD_LEVEL));
            return loading != nullptr && loading->State() == LOAD_DONE && GetFadeState() == FADE_IDLE;
        }));
        app.Screen(SCREEN_LOAD_LEVEL)->KeyDown(13);
        app.Screen(SCREEN_LOAD_LEVEL)->KeyUp(13);
        ASSERT_TRUE(TickUntil([&] { return app.Screen(SCREEN_LOAD_LEVEL) == nullptr && GetFadeState() == FADE_IDLE; }));
        auto* game = dynamic_cast<cGame*>(app.Screen(SCREEN_PLAY));
        ASSERT_NE(game, nullptr);
        if (nearGate) {
            ASSERT_NE(game->Level().GetWorld(), nullptr);
            ASSERT_NE(game->Level().GetHero(), nullptr);
            cEntrance* gate = nullptr;
            for (uint32_t i = 0; i < game->Level().GetWorld()->GetObjectList().count && gate == nullptr; ++i)
                gate = dynamic_cast<cEntrance*>(game->Level().GetWorld()->GetObjectList().At<cInstance>(i));
            ASSERT_NE(gate, nullptr) << file;
            // On the ground the gate stands on: the hero's box ends where
            // the gate's does (a level need not end as high as it starts).
            cInstance* hero = game->Level().GetHero();
            vec2 gateOrigin, gateSize, heroOrigin, heroSize;
            gate->GetLocalBox(gateOrigin, gateSize);
            hero->GetLocalBox(heroOrigin, heroSize);
            InstanceFields(hero).x = gate->GetX() - 200.0f;
            InstanceFields(hero).y = gate->GetY() + gateOrigin.y + gateSize.y - heroOrigin.y - heroSize.y - 1.0f;
        }

        // The map's last level shows no results: its win leads on by itself.
        int held = 0;
        ASSERT_TRUE(TickUntil(
            [&] {
                if (app.Screen(SCREEN_PLAY) == game && held++ % 50 == 0)
                    game->KeyDown(39);
                return app.GetDialog(kResultsDialogId) != nullptr || app.Screen(next) != nullptr;
            },
            8000))
            << file;
        ASSERT_TRUE(TickUntil([&] {
            if (auto* results = dynamic_cast<CLevelUp*>(app.GetDialog(kResultsDialogId))) {
                results->KeyDown(13);
                results->KeyUp(13);
            }
            return app.Screen(next) != nullptr && GetFadeState() == FADE_IDLE;
        }))
            << file;
    }
    // Runs the application's updates until the condition holds; false when
    // it does not within the limit.
    template <typename Condition>
    bool TickUntil(Condition done, int limit = 1000)
    {
        for (int i = 0; i < limit; ++i) {
            if (done())
                return true;
            app.Tick();
        }
        return done();
    }

    ScreensTest::DataFolder folder;
    Orvo::AppInstance<ScreensTest::TestGameApp> app{folder};
};

TEST_F(StoryScreensTest, TheOpeningSlidesPlayBothScenesAndLeadToTheLevelLoading)
{
    auto* slides = Show<CSlideMenu>(SCREEN_STORY);
    ASSERT_NE(slides, nullptr);
    ASSERT_EQ(slides->Slides()->scenes.size(), 2u);
    // Scene 0 lasts 5000 ms and hands over 1000 ms early; scene 1 lasts
    // 3000 ms: the show finishes after 7000 ms.
    for (int i = 0; i < 699; ++i)
        slides->Update();
    EXPECT_FALSE(slides->Done());
    EXPECT_EQ(RequestedTo(), -1);
    slides->Update();
    EXPECT_TRUE(slides->Done());
    EXPECT_EQ(RequestedTo(), SCREEN_LOAD_LEVEL);
    EXPECT_EQ(app.Fade()->From(), SCREEN_STORY);
}

TEST_F(StoryScreensTest, SkippingRequestsTheChangeOnceAndTheGamesPauseHoldsTheSlides)
{
    auto* slides = Show<CSlideMenu>(SCREEN_STORY);
    ASSERT_NE(slides, nullptr);
    gGamePaused = 1;
    slides->Update();
    EXPECT_EQ(slides->Slides()->scenes[0]->time, 0u);
    gGamePaused = 0;
    slides->OnButton("btnSkip");
    EXPECT_EQ(RequestedTo(), SCREEN_LOAD_LEVEL);
    ScreensTestAccess::SetFadeState(*app.Fade(), FADE_IDLE);
    slides->Slides()->finished = 1;
    slides->Update();
    EXPECT_EQ(RequestedTo(), -1);
}

TEST_F(StoryScreensTest, TheMenuButtonOpensTheGameMenuOverTheSlides)
{
    auto* slides = Show<CSlideMenu>(SCREEN_STORY);
    ASSERT_NE(slides, nullptr);
    slides->OnButton("btnMenu");
    EXPECT_NE(dynamic_cast<CDialogGameMenu*>(app.GetDialog(107)), nullptr);
    EXPECT_EQ(RequestedTo(), -1);
}

TEST_F(StoryScreensTest, AfterTheDiamondSlidesAPlayerWith3000PointsIsOfferedTheShopOnce)
{
    gCurrentProfile->score = 3000;
    gCurrentProfile->shopOfferState = 0;
    // Each diamond show is skipped.
    auto* red = Show<CSlideMenu>(SCREEN_DIAMOND_FIRST);
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->Slides()->finished, 0);
    red->OnButton("btnSkip");
    EXPECT_EQ(RequestedTo(), SCREEN_SHOP);
    EXPECT_EQ(gCurrentProfile->shopOfferState, 1);
    ScreensTestAccess::SetFadeState(*app.Fade(), FADE_IDLE);
    auto* yellow = Show<CSlideMenu>(SCREEN_DIAMOND_FIRST + 1);
    yellow->OnButton("btnSkip");
    EXPECT_EQ(RequestedTo(), SCREEN_WORLD_MAP);
    EXPECT_EQ(app.Fade()->From(), SCREEN_DIAMOND_FIRST + 1);
    EXPECT_EQ(gCurrentProfile->shopOfferState, 2);
    // Below 3000 points the map follows at once and the state stays.
    ScreensTestAccess::SetFadeState(*app.Fade(), FADE_IDLE);
    gCurrentProfile->shopOfferState = 0;
    gCurrentProfile->score = 2999;
    auto* green = Show<CSlideMenu>(SCREEN_DIAMOND_FIRST + 2);
    green->OnButton("btnSkip");
    EXPECT_EQ(RequestedTo(), SCREEN_WORLD_MAP);
    EXPECT_EQ(gCurrentProfile->shopOfferState, 0);
}

TEST_F(StoryScreensTest, WinningTheSixthLevelPlaysTheRedDiamondShowThenTheWorldMap)
{
    PlayerProfile& p = *gCurrentProfile;
    // Held right from near the gate, the hero runs into it: the results
    // follow, and their Next leads to the red diamond's show.
    ASSERT_NO_FATAL_FAILURE(PlayFromTheMap(0, 5, "map1-6", true, SCREEN_DIAMOND_FIRST));
    EXPECT_EQ(gPendingLastOfStage, 0);
    EXPECT_EQ(p.currentStage, 0u);
    EXPECT_EQ(p.currentLevel, 6u);

    // The show plays its two generated scenes, the second after the first,
    // for over six seconds, and then the world map follows.
    auto* show = dynamic_cast<CSlideMenu*>(app.Screen(SCREEN_DIAMOND_FIRST));
    ASSERT_NE(show, nullptr);
    ASSERT_EQ(show->Slides()->scenes.size(), 2u);
    for (const auto& scene : show->Slides()->scenes)
        for (const auto& element : scene->elements)
            EXPECT_TRUE(element->image != nullptr || element->font != nullptr);
    int updates = 0;
    bool secondShown = false;
    ASSERT_TRUE(TickUntil(
        [&] {
            if (app.Screen(SCREEN_DIAMOND_FIRST) == show) {
                secondShown = secondShown || show->Slides()->scenes[1]->active != 0;
                ++updates;
            }
            return RequestedTo() == SCREEN_WORLD_MAP;
        },
        2000));
    EXPECT_TRUE(secondShown);
    EXPECT_GT(updates, 600);
    EXPECT_EQ(app.Fade()->From(), SCREEN_DIAMOND_FIRST);
    ASSERT_TRUE(TickUntil([&] { return app.Screen(SCREEN_WORLD_MAP) != nullptr && GetFadeState() == FADE_IDLE; }));
    EXPECT_EQ(app.Screen(SCREEN_DIAMOND_FIRST), nullptr);
}

TEST_F(StoryScreensTest, TheLaterStagesLevelsBeforeTheirLastLeadToTheirDiamondShows)
{
    struct Case {
        uint32_t stage, level;
        const char* file;
        int show;
    };
    const Case cases[] = {
        {1, 6, "map2-7", SCREEN_DIAMOND_FIRST + 1},
        {2, 7, "map3-8", SCREEN_DIAMOND_FIRST + 2},
        {3, 6, "map4-7", SCREEN_DIAMOND_FIRST + 3},
        {4, 5, "map5-6", SCREEN_DIAMOND_LAST},
    };
    for (const Case& c : cases) {
        gCurrentProfile->score = 0;  // no shop offer between
        ASSERT_NO_FATAL_FAILURE(PlayFromTheMap(c.stage, c.level, c.file, true, c.show));
        EXPECT_EQ(gPendingLastOfStage, 0);
        EXPECT_EQ(gCurrentProfile->currentStage, c.stage) << c.file;
        EXPECT_EQ(gCurrentProfile->currentLevel, c.level + 1) << c.file;
        auto* show = dynamic_cast<CSlideMenu*>(app.Screen(c.show));
        ASSERT_NE(show, nullptr) << c.file;
        show->OnButton("btnSkip");
        ASSERT_TRUE(TickUntil([&] { return app.Screen(SCREEN_WORLD_MAP) != nullptr && GetFadeState() == FADE_IDLE; }));
    }
}

TEST_F(StoryScreensTest, WinningTheMapsLastLevelLeadsToTheFinalStory)
{
    ASSERT_NO_FATAL_FAILURE(PlayFromTheMap(4, 6, "map5-7", true, SCREEN_FINAL));
    EXPECT_EQ(gPendingLastOfMap, 1);
    EXPECT_EQ(gPendingLastOfStage, 1);
    // The game starts over from the first stage.
    EXPECT_EQ(gCurrentProfile->currentStage, 0u);
    EXPECT_EQ(gCurrentProfile->currentLevel, 0u);
}

TEST_F(StoryScreensTest, TheFinalSlidesStandStillForEachEpilogueThenLeadToTheWinScreen)
{
    auto* final = Show<CFinalMenu>(SCREEN_FINAL);
    ASSERT_NE(final, nullptr);
    SceneSequence& show = *final->Slides();
    ASSERT_EQ(show.scenes.size(), 3u);
    EXPECT_EQ(show.paused, 1);
    EXPECT_FALSE(IsStoryIdle(*gStoryCharacters));
    // Each phase change with the update it happened in and the scene shown.
    struct Step {
        int update, phase;
        uint32_t scene;
        uint8_t paused;
    };
    std::vector<Step> steps;
    int update = 0;
    for (; update < 5000 && RequestedTo() == -1; ++update) {
        const int phase = final->Phase();
        final->Update();
        if (final->Phase() != phase)
            steps.push_back({update, final->Phase(), show.current, show.paused});
    }
    ASSERT_EQ(RequestedTo(), SCREEN_WIN);
    EXPECT_EQ(app.Fade()->From(), SCREEN_FINAL);
    ASSERT_EQ(steps.size(), 5u);
    // Epilogue 0 (one line) on scene 0, then 200 steps of play on scene 1.
    EXPECT_EQ(steps[0].phase, FINAL_PLAY_ON);
    EXPECT_EQ(steps[0].scene, 1u);
    EXPECT_EQ(steps[0].paused, 0);
    EXPECT_EQ(steps[1].phase, FINAL_EPILOGUE);
    EXPECT_EQ(steps[1].update - steps[0].update, 201);
    EXPECT_EQ(steps[1].paused, 1);
    // Epilogue 1, then 300 steps of play on scene 2, then epilogue 2.
    EXPECT_EQ(steps[2].phase, FINAL_PLAY_ON_LAST);
    EXPECT_EQ(steps[2].scene, 2u);
    EXPECT_EQ(steps[3].phase, FINAL_EPILOGUE);
    EXPECT_EQ(steps[3].update - steps[2].update, 301);
    // The third skip passes the last scene: finished, the win screen next.
    EXPECT_EQ(steps[4].phase, FINAL_PLAY_ON_LAST);
    EXPECT_EQ(steps[4].scene, 3u);
    EXPECT_EQ(show.finished, 1);
    EXPECT_EQ(update, steps[4].update + 2);
    EXPECT_TRUE(final->Done());
}

TEST_F(StoryScreensTest, KeysAndClicksAdvanceTheEpilogueAndSkipLeadsToTheWinScreen)
{
    auto* final = Show<CFinalMenu>(SCREEN_FINAL);
    ASSERT_NE(final, nullptr);
    for (int i = 0; i < 60; ++i)
        final->Update();
    ASSERT_EQ(gStoryCharacters->state, STORY_LINE_SHOWN);
    final->KeyDown(65);
    final->KeyUp(65);
    EXPECT_EQ(gStoryCharacters->state, STORY_CHANGE);
    EXPECT_EQ(gStoryCharacters->currentLine, 1u);
    final->OnButton("btnSkip");
    EXPECT_EQ(RequestedTo(), SCREEN_WIN);
    ScreensTestAccess::SetFadeState(*app.Fade(), FADE_IDLE);
    final->Slides()->finished = 1;
    final->Update();
    EXPECT_EQ(RequestedTo(), -1);
}

// Every slide show of the sample data played through, a frame of the
// game every tenth of a second with the scenes at full opacity: the places
// fill the picture between the cinema bars to both edges however the camera
// pans and zooms (no black strip), and no figure drawn alone reaches the
// first row under the top bar (the owl's ears).
TEST_F(StoryScreensTest, TheShowsPlacesFillTheFrameAndTheirFiguresStayBelowTheTopBar)
{
    const auto sum = [](uint32_t pixel) { return (pixel >> 16 & 255) + (pixel >> 8 & 255) + (pixel & 255); };
    const auto dark = [&](uint32_t pixel) { return sum(pixel) < 12; };
    const auto bright = [&](uint32_t pixel) { return sum(pixel) > 60; };
    MemoryImage alone;
    alone.Create(800, 600);
    Graphics g(&alone);
    std::vector<uint32_t> frame;
    for (int id = SCREEN_STORY; id <= SCREEN_FINAL; ++id) {
        SceneSequence* show = nullptr;
        CBaseMenu* screen = nullptr;
        if (id == SCREEN_FINAL) {
            auto* final = Show<CFinalMenu>(id);
            ASSERT_NE(final, nullptr);
            show = final->Slides();
            screen = final;
        } else {
            auto* slides = Show<CSlideMenu>(id);
            ASSERT_NE(slides, nullptr);
            show = slides->Slides();
            screen = slides;
        }
        ASSERT_FALSE(show->scenes.empty()) << id;
        // The final screen holds its show for the epilogues: here it plays.
        show->paused = 0;
        int frames = 0;
        for (int step = 0; show->finished == 0 && step < 2000; ++step) {
            UpdateSceneSequence(*show);
            if (step % 10 != 0)
                continue;
            ++frames;
            for (const auto& scene : show->scenes)
                scene->camera.alpha = 255.0f;
            screen->MarkDirty();
            app.drawPending = true;
            app.nextDrawTick = Platform::TickCount();
            app.Redraw();
            int w = 0, h = 0;
            ASSERT_TRUE(app.headless->CaptureFrame(frame, w, h));
            ASSERT_EQ(w, 800);
            // The dark rows of the edge columns, left and right.
            std::vector<int> open;
            for (int x : {0, 1, 798, 799}) {
                int rows = 0;
                for (int y = 150; y < 450; ++y)
                    rows += dark(frame[size_t(y * w + x)]) ? 1 : 0;
                open.push_back(rows);
            }
            EXPECT_EQ(open, std::vector<int>(4, 0)) << "screen " << id << " at " << show->counter << " ms";
            for (const auto& scene : show->scenes) {
                if (scene->active == 0)
                    continue;
                for (const auto& element : scene->elements) {
                    if (element->image == nullptr || element->frameWidth >= 800)
                        continue;
                    alone.Clear();
                    DrawSceneElement(scene->time, *element, g, scene->camera);
                    int touching = 0;
                    for (int x = 0; x < 800; ++x)
                        touching += bright(alone.GetBits()[150 * 800 + x]) ? 1 : 0;
                    EXPECT_EQ(touching, 0) << "screen " << id << " at " << show->counter << " ms: a "
                                           << element->frameWidth << " px figure";
                }
            }
        }
        EXPECT_EQ(show->finished, 1) << id;
        EXPECT_GT(frames, 20) << id;
    }
}

class WinScreenTest : public StoryScreensTest {
protected:
    CWinMenu* Win()
    {
        auto* win = Show<CWinMenu>(SCREEN_WIN);
        EXPECT_NE(win, nullptr);
        EXPECT_NE(win->Fireworks(), nullptr);
        EXPECT_NE(win->FlashSprite(), nullptr);
        return win;
    }
};

TEST_F(WinScreenTest, ContinuingEntersTheScoreAndShowsItHighlightedInTheTable)
{
    CWinMenu* win = Win();
    ASSERT_NE(win, nullptr);
    gCurrentProfile->score = 12345;
    win->OnButton("btnContinue");
    auto* table = dynamic_cast<CDialogHighscore*>(app.GetDialog(102));
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(table->Highlighted());
    EXPECT_EQ(table->HighlightRank(), 1);
    EXPECT_EQ(gHighscores[0].score, 12345u);
}

TEST_F(WinScreenTest, RocketsOfThreeTrailsLeaveHalfASecondApartInAll)
{
    CWinMenu* win = Win();
    ASSERT_NE(win, nullptr);
    win->LaunchRockets(2);
    ASSERT_EQ(win->Rockets().size(), 6u);
    std::vector<int> delays;
    for (const RocketTrail& rocket : win->Rockets())
        delays.push_back(rocket.emitter->Delay());
    EXPECT_EQ(delays, (std::vector<int>{0, 0, 0, 250, 250, 250}));
    EXPECT_EQ(win->Rockets()[4].trail, 1);
    // The first rocket leans left of straight up, the second right.
    EXPECT_LT(win->Rockets()[1].emitter->VelocityX(), 0.0f);
    EXPECT_GT(win->Rockets()[4].emitter->VelocityX(), 0.0f);
    EXPECT_LT(win->Rockets()[0].emitter->VelocityY(), -4.0f);
    const size_t three = win->Rockets().size();
    win->LaunchRockets(3);
    EXPECT_EQ(win->Rockets()[three + 3].emitter->Delay(), 166);
    EXPECT_EQ(win->Rockets()[three + 8].emitter->Delay(), 332);
    const size_t none = win->Rockets().size();
    win->LaunchRockets(0);
    EXPECT_EQ(win->Rockets().size(), none);
}

TEST_F(WinScreenTest, EachBurstRaisesTheFlashByTwentyUpToFiftyWhichFadesOverFiftySteps)
{
    CWinMenu* win = Win();
    ASSERT_NE(win, nullptr);
    win->SetLaunchTimer(1000);  // no rockets of its own
    win->ExplodeRocket(0, 300, 200);
    EXPECT_EQ(win->Flash(), 20);
    win->ExplodeRocket(1, 300, 200);
    win->ExplodeRocket(2, 300, 200);
    EXPECT_EQ(win->Flash(), 50);
    win->Update();
    EXPECT_EQ(win->Flash(), 49);
    EXPECT_EQ(win->FlashSprite()->GetColor().GetAlpha(), 249);  // 49 x 255 / 50
    for (int i = 0; i < 49; ++i)
        win->Update();
    EXPECT_EQ(win->Flash(), 0);
    EXPECT_EQ(win->FlashSprite()->GetColor().GetAlpha(), 0);
}

TEST_F(WinScreenTest, FallingRocketsBurstOnceFromTheirFirstTrail)
{
    CWinMenu* win = Win();
    ASSERT_NE(win, nullptr);
    int bursts = 0, launches = 0;
    for (int i = 0; i < 600; ++i) {
        const size_t before = win->Rockets().size();
        const int flash = win->Flash();
        win->Update();
        launches += win->Rockets().size() > before ? 1 : 0;
        bursts += win->Flash() > flash ? 1 : 0;
    }
    // Launches at updates 0, 150, 300 and 450.
    EXPECT_EQ(launches, 4);
    EXPECT_GT(bursts, 0);
    for (const RocketTrail& rocket : win->Rockets())
        EXPECT_LE(rocket.emitter->VelocityY(), 1.5f);
}

// Pixels of a frame that the fireworks lit up against the frame before the
// first launch.
int LitPixels(const std::vector<uint32_t>& frame, const std::vector<uint32_t>& calm)
{
    int count = 0;
    for (size_t i = 0; i < frame.size() && i < calm.size(); ++i)
        for (int shift = 0; shift < 24; shift += 8)
            if (int(frame[i] >> shift & 255) - int(calm[i] >> shift & 255) > 60) {
                ++count;
                break;
            }
    return count;
}

TEST_F(WinScreenTest, AFrameOfTheWinScreenShowsRisingRocketsAndLaterTheirBursts)
{
    CWinMenu* win = Win();
    ASSERT_NE(win, nullptr);
    // Only the rockets and sparks change the picture (the flash is counted
    // above).
    win->FlashSprite()->SetVisible(false);
    std::vector<uint32_t> calm, argb;
    int w = 0, h = 0;
    const auto frame = [&](std::vector<uint32_t>& out) {
        // A frame now, however soon after the last.
        app.drawPending = true;
        app.nextDrawTick = Platform::TickCount();
        app.Redraw();
        return app.headless->CaptureFrame(out, w, h);
    };
    // The screen alone steps: the start-up screens stay as they are.
    const auto step = [&](int n) {
        for (int i = 0; i < n; ++i)
            win->Update();
    };
    ASSERT_TRUE(frame(calm));
    ASSERT_EQ(w, 800);
    // Half a second in: the trails of the first rockets.
    step(50);
    ASSERT_TRUE(frame(argb));
    const int trails = LitPixels(argb, calm);
    EXPECT_GT(trails, 50);
    // The first burst, and a fifth of a second later its sparks all around.
    int flashSeen = 0;
    for (int i = 0; i < 200 && flashSeen == 0; ++i) {
        step(1);
        flashSeen = win->Flash();
    }
    ASSERT_GT(flashSeen, 0);
    step(20);
    ASSERT_TRUE(frame(argb));
    const int bursts = LitPixels(argb, calm);
    EXPECT_GT(bursts, 2 * trails) << trails;
}

}  // namespace
