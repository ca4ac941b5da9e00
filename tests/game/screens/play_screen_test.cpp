// The play screen on the sample data, with a map written by the test and a
// stand-in hero that records what the screen tells it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/graphics/font.hpp"
#include "game/effects/flying_pickups.hpp"
#include "game/hero/hero.hpp"
#include "game/objects/static_coin.hpp"
#include "game/screens/load_level.hpp"
#include "game/ui/object_bar.hpp"
#include "game/screens/pending_level.hpp"
#include "game/screens/play_screen.hpp"
#include "game/ui/dtm_database.hpp"
#include "game/world/anim_desc.hpp"
#include "game/world/level_links.hpp"
#include "game/world/world.hpp"
#include "tests/game/screens/screens_test_support.hpp"
#include "tests/support/anim_test_access.hpp"
#include "tests/support/hero_test_access.hpp"
#include "tests/support/world_draw.hpp"
#include "tests/support/screens_test_access.hpp"
#include "tests/support/world_test_access.hpp"
#include "tools/mapwriter/sample_level.hpp"
#include "tests/support/instance_test_access.hpp"
#include "tests/support/level_objects_test_access.hpp"

namespace {

using namespace Orvo;
using ScreensTest::DataFolder;
using ScreensTest::TestGameApp;

// Records the controls and pointer input the play screen passes on.
class RecordingHero : public cInstance, public cLevelHero {
public:
    // One SetControl call. The call's third argument is dropped, so tests can check the slots and
    // the order of presses and releases, but not when they came.
    struct Control {
        int32_t slot;
        bool pressed;
    };
    void ResetHero() override { resets += 1; }
    const cAnimDesc& GetStandAnimDesc() override { return stand; }
    vec2 GetCameraLook() override { return {}; }
    void GetCameraHold(int32_t& holdX, int32_t& holdY) override { holdX = holdY = 0; }
    // Keeps the source and drops the two coordinates. A test that cares where the pointer is asks
    // the screen through PointerX and PointerY instead.
    void TrackMouse(int32_t source, int32_t, int32_t) override { sources.push_back(source); }
    void SetControl(int32_t slot, bool pressed, uint32_t) override { controls.push_back({slot, pressed}); }

    // GetStandAnimDesc hands out a reference to this, so it has to be a member that lives as long
    // as the hero.
    cAnimDesc stand;
    int resets = 0;
    std::vector<int32_t> sources;
    std::vector<Control> controls;
};

// A font that keeps each text drawn with it and where.
class RecordingFont : public Orvo::Font {
public:
    struct Drawn {
        std::string text;
        int x, y;
    };
    void DrawText(Orvo::Graphics*, int x, int y, const std::string& text, const Orvo::Color&,
                  const Orvo::Rect&) override
    {
        // Nothing is painted or passed on. The order of the entries is the order of the calls, and
        // the HUD tests index them by it.
        drawn.push_back({text, x, y});
    }
    // The copy starts with the texts recorded so far and then keeps its own list. Texts drawn
    // through a clone do not reach this font's list, so the tests put the font itself into the HUD
    // layout.
    Orvo::Font* Clone() override { return new RecordingFont(*this); }

    std::vector<Drawn> drawn;
};

// A recording target that also keeps each plain blit: its source, where,
// the source width and the colour's alpha.
class BlitRecordingImage : public WorldTest::RecordingImage {
public:
    struct Blit {
        Orvo::Image* source;
        int x, width, alpha;
    };
    void Blt(Orvo::Image* source, int x, int, const Orvo::Rect& srcRect, const Orvo::Color& color, int) override
    {
        // The blit is only noted and not forwarded to RecordingImage. The target's y is left out,
        // so tests can compare horizontal places and widths only.
        blits.push_back({source, x, srcRect.mWidth, color.GetAlpha()});
    }

    std::vector<Blit> blits;
};

// Fixture for one play screen over a map written to a temporary folder. Tests change the profile
// or globals first, then call Build or BuildWithHero, since the constructor already reads them.
// They then drive the screen with keys, pointer calls and Update, and look at the screen, the
// profile and the requested screen switch.
class PlayScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScreensTest::StartWithPlayer(app, "Mia");
        // A fatal failure inside a helper only leaves the helper. Without this check the lines
        // below would go on to use gCurrentProfile after a start that did not work.
        if (HasFatalFailure())
            return;
        gCurrentProfile->lives = 5;
        // Stage and level count from 0 here, so this profile stands on the level the HUD writes as
        // "2-3".
        gCurrentProfile->currentStage = 1;
        gCurrentProfile->currentLevel = 2;
    }
    void TearDown() override
    {
        // The recording hero belongs to the fixture, not to the level, so the level lets go of it
        // before the screen is destroyed. The comparison leaves a level that has its own cHero
        // untouched.
        if (game != nullptr && game->Level().GetHero() == &hero)
            game->Level().SetHero(nullptr);
        game.reset();
        // The name is a global and outlives the test. Left set, it would put the next test's play
        // screen into test-map mode.
        gTestMapName.clear();
    }

    // A level with a floor and four static coins in the player layer, and
    // when asked the game's hero standing on the floor.
    std::string WriteLevel(int coins = 4, bool withHero = false)
    {
        MapWriter::SampleLevelOptions options;
        options.sprites = 3;
        MapWriter::Map map = MapWriter::MakeSampleLevel(options);
        // The hero is 64 high and placed at floorY - 64, so its lower edge is on the floor line.
        // At x = -300 it stands left of the coins, which start at x = 0.
        if (withHero)
            MapWriter::AddObject(map, MapWriter::AddProto(map, kTypeHero), 1, -300, options.floorY - 64, 48, 64);
        const uint16_t coin = MapWriter::AddProto(map, kTypeStaticCoin);
        // The coins share one prototype and stand at x = 0, 100, 200 and 300 by default. Tests
        // turn them into other pickups later by changing their kind.
        for (int i = 0; i < coins; ++i)
            MapWriter::AddObject(map, coin, 1, float(100 * i), 400, 32, 32);
        const std::string path = folder.dir.File("level.map");
        std::string error;
        // This is EXPECT because gtest's ASSERT macros need a function that returns void. A failed
        // write is reported here, and the path is returned all the same.
        EXPECT_TRUE(MapWriter::WriteMap(map, path, &error)) << error;
        return path;
    }
    // The arguments are not in the constructor's order: the bonus flag comes first here and last
    // there. Build(0, 1, 1) is thus a regular level that is the last of its stage and of the map.
    void Build(uint8_t bonus = 0, uint8_t lastOfMap = 0, uint8_t lastOfStage = 0)
    {
        // If a screen already exists, the new one is fully constructed before the assignment
        // destroys the old one. A test that needs the old one gone first has to reset game itself.
        game = std::make_unique<cGame>("mnGame", lastOfMap, lastOfStage, WriteLevel(), bonus);
        ASSERT_FALSE(game->LoadFailed()) << game->LoadError();
    }
    // The level with the game's own hero, past its spawn phase.
    cHero* BuildWithHero()
    {
        game = std::make_unique<cGame>("mnGame", 0, 0, WriteLevel(4, true), 0);
        EXPECT_FALSE(game->LoadFailed()) << game->LoadError();
        cHero* cat = game->Hero();
        EXPECT_NE(cat, nullptr);
        // The loop includes its upper bound, so it makes kHeroSpawnTicks + 1 updates, one past the
        // spawn phase. A null hero skips it, and callers check the returned pointer. That pointer
        // is only good while game lives.
        for (int i = 0; cat != nullptr && i <= kHeroSpawnTicks; ++i)
            game->Update();
        return cat;
    }
    std::vector<cStaticCoin*> Coins()
    {
        std::vector<cStaticCoin*> coins;
        // Walks the world's whole object list and keeps what really is a static coin, so the floor
        // and a hero in the same list do not matter. The pointers are borrowed from the level.
        for (uint32_t i = 0; i < game->Level().GetWorld()->GetObjectList().count; ++i)
            if (auto* coin = dynamic_cast<cStaticCoin*>(game->Level().GetWorld()->GetObjectList().At<cInstance>(i)))
                coins.push_back(coin);
        return coins;
    }
    // Puts the recording hero in place of the level's own, if there was one. Do this after Build,
    // because each new screen has a new level.
    void UseHero() { game->Level().SetHero(&hero); }
    // The fade's target counts only while the screen is darkening, so -1 stands both for no
    // request and for a switch whose darkening is over. Read it before the app's fade is run
    // further.
    int RequestedTo() const { return app.Fade()->State() == FADE_DARKENING ? app.Fade()->To() : -1; }
    // Lets the banners come in, then confirms them with a fresh press.
    void Confirm()
    {
        for (int i = 0; i < 200; ++i)
            game->Update();
        // Update is what acts on a press, so it has to run while the key is down: a KeyDown and
        // KeyUp with no Update between them confirm nothing. The closing KeyUp leaves the key
        // released, so that a later Confirm is a fresh press again.
        game->KeyDown(13);
        game->Update();
        game->KeyDown(13);
        game->KeyUp(13);
    }
    void Press(int key)
    {
        // No Update runs between the two calls, so this reaches what the key handlers do at once,
        // not what depends on a key being held during an update.
        game->KeyDown(key);
        game->KeyUp(key);
    }
    // Draws a frame and gives the quad of the animation's frame drawn at the
    // first power-up plate's icon point (the plate point (10, 90) plus the
    // icon offset), if one was.
    std::optional<WorldTest::RecordedQuad> DrawFirstPlateIcon(const cAnimDesc& desc)
    {
        WorldTest::RecordingPass pass;
        game->Draw(&pass.graphics);
        std::optional<WorldTest::RecordedQuad> icon;
        // A quad matches by its image and by its first corner at (14, 94), which is the plate
        // point (10, 90) plus 4 each way. The image is compared as it is now, so a test must put
        // its strip into desc before calling. If several quads match, the last one drawn is
        // returned.
        for (const WorldTest::RecordedQuad& quad : pass.dest.quads)
            if (quad.image == desc.image && quad.vertices[0].x == 14.0f && quad.vertices[0].y == 94.0f)
                icon = quad;
        return icon;
    }

    // Members are built in the order written, and app takes folder, so folder has to stay first.
    // They are destroyed in reverse, hero before game, which is why TearDown detaches the hero and
    // resets game itself.
    DataFolder folder;
    TestGameApp app{folder};
    std::unique_ptr<cGame> game;
    RecordingHero hero;
};

TEST_F(PlayScreenTest, ConstructionLoadsTheLevelAndTakesTheProfilesLives)
{
    Build();
    EXPECT_EQ(GetPlayScreen(), game.get());
    EXPECT_EQ(gPlayScreen, &game->Level());
    EXPECT_EQ(game->Level().GetCoinsTotal(), 4);
    EXPECT_EQ(game->Level().GetLives(), 5);
    EXPECT_EQ(game->Level().GetScore(), 0);
    EXPECT_EQ(game->Level().GetStage(), 1);
    EXPECT_FLOAT_EQ(game->Level().GetHealth(), 4.0f);
    EXPECT_FLOAT_EQ(game->Level().GetMaxAir(), 40000.0f);
    EXPECT_EQ(game->GetEndState(), END_NONE);
    // Destroying the screen has to clear both globals, or code that asks for the current play
    // screen afterwards would reach a dead object.
    game.reset();
    EXPECT_EQ(GetPlayScreen(), nullptr);
    EXPECT_EQ(gPlayScreen, nullptr);
}

// Stage 0, level 0 begins a new game: the 777 points are wiped from the profile itself, and the
// level has 3 lives although SetUp gave the profile 5.
TEST_F(PlayScreenTest, TheFirstLevelStartsWithAFreshScoreAndThreeLives)
{
    gCurrentProfile->currentStage = 0;
    gCurrentProfile->currentLevel = 0;
    gCurrentProfile->score = 777;
    Build();
    EXPECT_EQ(gCurrentProfile->score, 0u);
    EXPECT_EQ(game->Level().GetLives(), 3);
}

TEST_F(PlayScreenTest, AMapThatDoesNotLoadIsReportedAndLeadsBackToTheWorldMap)
{
    gCurrentProfile->currentStage = 0;
    gCurrentProfile->currentLevel = 2;
    gCurrentProfile->score = 4200;
    gCurrentProfile->lives = 2;
    // Build is not used because it asserts that loading worked. The constructor does not throw on
    // the missing file: it sets the failure state, and the first Update reports it.
    game = std::make_unique<cGame>("mnGame", 0, 0, folder.dir.File("missing.map"), 0);
    EXPECT_TRUE(game->LoadFailed());
    EXPECT_FALSE(game->LoadError().empty());
    // The count is taken after construction and before the first Update, so the check below shows
    // that this one Update adds exactly one box.
    const size_t boxesBefore = app.headless->MessageBoxLog().size();
    game->Update();
    // The player is told which level and which file, in the game's words.
    ASSERT_EQ(app.headless->MessageBoxLog().size(), boxesBefore + 1);
    const Platform::MessageBoxRecord& box = app.headless->MessageBoxLog().back();
    EXPECT_EQ(box.text, "Level 1-3 cannot be played: its file \"" + folder.dir.File("missing.map") +
                            "\" is missing. Back to the world map.");
    EXPECT_EQ(box.caption, app.title);
    // A data path in the game's own spelling is shown to the player with forward slashes and in
    // lower case.
    EXPECT_EQ(PlayerDataPath("DATA\\MAPS\\map1-2.map"), "data/maps/map1-2.map");
    EXPECT_EQ(RequestedTo(), SCREEN_WORLD_MAP);
    EXPECT_EQ(app.Fade()->From(), SCREEN_PLAY);
    EXPECT_TRUE(game->Level().IsPlayStopped());
    // Until the switch the screen goes on updating: the player loses
    // nothing and is not sent to the game over screen instead.
    for (int i = 0; i < 300; ++i)
        game->Update();
    // Only the play screen is updated here, not the app, so the fade is still darkening after 300
    // updates and its target can still be read. A second request in the meantime would show up as
    // another target.
    EXPECT_EQ(RequestedTo(), SCREEN_WORLD_MAP);
    EXPECT_EQ(gCurrentProfile->score, 4200u);
    EXPECT_EQ(gCurrentProfile->lives, 2u);
}

TEST_F(PlayScreenTest, TestMapModeWithoutPlayersPlaysOnATemporaryProfile)
{
    // The profiles have to be gone before Build, because the constructor is what picks the profile
    // to play on.
    DataFolder::ForgetProfiles();
    gTestMapName = "test.map";
    Build();
    EXPECT_EQ(game->Level().GetLives(), 3);
    EXPECT_EQ(game->Profile().keys[1], 39u);
    game->Level().SetScore(500);
    // The results go to the profile the screen plays on. The list of profiles stays empty and
    // gCurrentProfile stays null, so a test play leaves no player behind.
    game->CommitLevelResults();
    EXPECT_EQ(game->Profile().score, 500u);
    EXPECT_TRUE(gProfiles.empty());
    EXPECT_EQ(gCurrentProfile, nullptr);
}

// A test map stands for the level "test.level" beside it names (as
// scripts/play_level.sh writes it): the HUD names that level and the play
// takes its stage. Without the file, or with a line naming no level, the
// HUD names the profile's level, as outside test-map mode.
TEST_F(PlayScreenTest, TestMapModeNamesTheLevelItsMapStandsFor)
{
    // The file counts stage and level from 1 and the expected values from 0, so "map3-9" gives 2
    // and 8. The "map" prefix and the line end are both optional, as "5-6" shows. Rows expecting 1
    // and 2 fall back to SetUp's profile: no file, a stage of 0, a letter after the number, a
    // plain word, a stage out of range.
    struct Case {
        const char* file;  // nullptr: no file
        uint32_t stage, level;
    };
    const Case cases[] = {
        {"map3-9\n", 2, 8},   {"5-6", 4, 5},         {nullptr, 1, 2},    {"map0-3\n", 1, 2},
        {"map3-9x\n", 1, 2}, {"meadow\n", 1, 2}, {"map99-1", 1, 2},
    };
    gTestMapName = "test.map";
    for (const Case& c : cases) {
        const std::string path = folder.dir.File("test.level");
        // The folder is shared by all cases, so the file of the case before has to go. Otherwise
        // the case without a file would read the "5-6" left there.
        std::remove(path.c_str());
        if (c.file != nullptr)
            folder.dir.Write("test.level", c.file);
        Build();
        const HudView view = game->BuildHudView();
        EXPECT_EQ(view.stage, c.stage) << (c.file ? c.file : "no file");
        EXPECT_EQ(view.level, c.level) << (c.file ? c.file : "no file");
        EXPECT_EQ(game->Level().GetStage(), c.stage) << (c.file ? c.file : "no file");
    }
}

TEST_F(PlayScreenTest, EachEventShowsItsBannersAndEndState)
{
    struct Case {
        // The level event to raise, as a member pointer, so one loop can run them all. A hold of
        // -1 marks lines that stay until the player confirms, and other holds are in milliseconds.
        void (cContext::*event)();
        uint8_t lastOfMap, lastOfStage;
        int endState;
        std::vector<std::string> keys;
        int hold;
    };
    const Case cases[] = {
        {&cContext::OnLifeLost, 0, 0, END_LIFE_LOST, {"lost_life", "try_again"}, -1},
        {&cContext::OnTimeOut, 0, 0, END_TIME_OUT, {"game_timeout", "try_again"}, -1},
        {&cContext::OnItemsGathered, 0, 0, END_ITEMS_GATHERED, {"game_item_gather0", "game_item_gather1", "try_again"}, -1},
        {&cContext::OnGameOver, 0, 0, END_GAME_OVER, {"game_over", "try_again"}, 5000},
        {&cContext::OnLevelWon, 0, 1, END_LEVEL_WON, {"level_up", "try_again"}, 5000},
        {&cContext::OnLevelWon, 1, 1, END_GAME_WON, {"game_win", "try_again"}, 5000},
    };
    for (const Case& c : cases) {
        Build(0, c.lastOfMap, c.lastOfStage);
        EXPECT_FALSE(game->Level().IsPlayStopped());
        (game->Level().*c.event)();
        EXPECT_EQ(game->GetEndState(), c.endState) << c.keys[0];
        EXPECT_TRUE(game->Level().IsPlayStopped());
        // All three banner lines are checked, not only the ones in use: a line without a key must
        // have no letters, so nothing of another message can remain under a two-line one.
        for (size_t i = 0; i < 3; ++i) {
            const int letters = i < c.keys.size() ? int(GetDtmText(c.keys[i]).size()) : 0;
            EXPECT_EQ(game->Banners()[i].count, letters) << c.keys[0] << " line " << i;
            if (i < c.keys.size()) {
                // Without this a key missing from the text database could pass unnoticed, as an
                // empty text and an empty banner would both count 0 letters.
                EXPECT_GT(letters, 0) << c.keys[i];
                EXPECT_EQ(game->Banners()[i].holdTime, c.hold);
            }
        }
    }
}

// The end banners are white: over a white gate they would vanish. They sit
// on a dark, mostly opaque plate that covers every letter with a margin,
// and the plate goes with them. A secret's lines, shown during play, are
// drawn as letters only.
TEST_F(PlayScreenTest, TheEndBannersSitOnADarkPlateThatGoesWithThem)
{
    Build();
    // The alpha the dark fills of a pass give over the box of the banners'
    // letters (the plate's fills, not the screen's black background).
    const auto plateAlpha = [&]() {
        // The box starts inside out, so the first letter sets all four edges. It is built from the
        // places the letters are heading for, not from where they are now. If no banner has
        // letters it stays inside out, and the check on left and right fails.
        float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
        for (const LetterText& line : game->Banners())
            for (int i = 0; i < line.count; ++i) {
                const LetterGlyph& letter = line.letters[size_t(i)];
                left = std::min(left, letter.anchorX + letter.targetX);
                top = std::min(top, letter.anchorY + letter.targetY);
                right = std::max(right, letter.anchorX + letter.targetX + float(letter.glyphRect.mWidth));
                bottom = std::max(bottom, letter.anchorY + letter.targetY + float(letter.glyphRect.mHeight));
            }
        EXPECT_LT(left, right);
        WorldTest::RecordingPass pass;
        game->Draw(&pass.graphics);
        int alpha = 0;
        for (size_t i = 0; i < pass.dest.fills.size(); ++i) {
            const Rect& r = pass.dest.fills[i];
            const uint32_t color = pass.dest.fillColors[i];
            // A fill counts as the plate if it reaches 8 pixels past the letters at the sides and
            // 4 above and below, is narrower than the 800-pixel screen and is pure black. The
            // width test keeps the full-screen background out.
            const bool covers = float(r.mX) <= left - 8 && float(r.mY) <= top - 4 &&
                                float(r.mX + r.mWidth) >= right + 8 && float(r.mY + r.mHeight) >= bottom + 4;
            // Stacked fills are combined as they would look on screen: each one covers its share
            // of what still shows through. Two fills of alpha 128 give 128 after the first and 255
            // - 127 * 127 / 255 = 192 after the second.
            if (covers && r.mWidth < 800 && (color & 0xffffffu) == 0)
                alpha = 255 - (255 - alpha) * (255 - int(color >> 24)) / 255;
        }
        return alpha;
    };
    const auto showAll = [&]() {
        // The limit of 300 keeps a banner that never finishes coming in from hanging the test. The
        // ASSERT after the loop then leaves only this lambda, and the test goes on with the
        // failure recorded.
        for (int i = 0; i < 300 && !game->BannersAllShown(); ++i)
            game->Update();
        ASSERT_TRUE(game->BannersAllShown());
    };

    game->Level().OnSecretFound();
    showAll();
    EXPECT_EQ(plateAlpha(), 0) << "a secret's lines have no plate";
    game->HideBanners();

    game->Level().OnLevelWon();
    showAll();
    EXPECT_GE(plateAlpha(), 140) << "the letters' box is covered by dark fills";
    game->HideBanners();
    // The letters keep their target places after HideBanners, so the box can still be measured.
    // What has gone is the plate, not the thing it is measured against.
    EXPECT_EQ(plateAlpha(), 0);
}

TEST_F(PlayScreenTest, ASecretShowsItsTwoLinesWithoutStoppingThePlay)
{
    Build();
    game->Level().OnSecretFound();
    EXPECT_EQ(game->Level().GetSecretsFound(), 1);
    EXPECT_EQ(game->GetEndState(), END_NONE);
    EXPECT_EQ(game->Banners()[0].holdTime, 1300);
    EXPECT_EQ(game->Banners()[1].holdTime, 1500);
    EXPECT_EQ(game->Banners()[2].count, 0);
    // An update is 10 ms, so 300 of them are 3 seconds. That covers the longer hold of 1500 ms and
    // leaves time for the letters to come in and leave.
    for (int i = 0; i < 300; ++i)
        game->Update();
    EXPECT_TRUE(game->BannersAllDone()) << "both lines leave by themselves";
}


TEST_F(PlayScreenTest, TheLifeLostBannersWaitForAFreshPress)
{
    Build();
    UseHero();
    // The key goes down before the banners exist and is never released before the first check,
    // like a player still holding jump while dying.
    game->KeyDown(32);  // held from before the life was lost
    game->Update();
    game->Level().OnLifeLost();
    for (int i = 0; i < 300; ++i)
        game->Update();
    EXPECT_EQ(game->GetEndState(), END_LIFE_LOST) << "a held key does not confirm, and the lines never finish";
    game->KeyDown(32);  // a repeat of the held key
    game->Update();
    EXPECT_EQ(game->GetEndState(), END_LIFE_LOST);
    // The release is what makes the next press count as fresh. This down and up have no Update
    // between them, so they confirm nothing themselves.
    game->KeyDown(32);
    game->KeyUp(32);
    game->Update();
    EXPECT_EQ(game->GetEndState(), END_LIFE_LOST);
    // Health is lowered so that the refill to 4 on confirming can be seen. The reset count is read
    // after this, so only resets caused by the confirming press are compared.
    game->Level().SetHealthState(1.0f, game->Level().GetMaxHealth());
    const int resets = hero.resets;
    game->KeyDown(32);
    game->Update();
    EXPECT_EQ(game->GetEndState(), END_NONE);
    EXPECT_FLOAT_EQ(game->Level().GetHealth(), 4.0f);
    EXPECT_EQ(hero.resets, resets + 1);
    for (const LetterText& line : game->Banners())
        for (int i = 0; i < line.count; ++i)
            EXPECT_EQ(line.letters[size_t(i)].state, LETTER_IDLE) << "the banners vanish at once";
}

TEST_F(PlayScreenTest, GameOverResetsTheProfileWhenItsBannersHaveFinished)
{
    Build();
    gCurrentProfile->score = 4000;
    game->Level().OnGameOver();
    int updates = 0;
    // Runs until the fade is asked for a screen, with 2000 updates as a stop in case it never is.
    // The 5000 ms hold alone is 500 updates of 10 ms, and the letters' coming and going has to fit
    // into fewer than 100 more.
    while (RequestedTo() == -1 && updates < 2000) {
        game->Update();
        ++updates;
    }
    EXPECT_EQ(RequestedTo(), SCREEN_GAME_OVER);
    EXPECT_GT(updates, 500) << "the lines are held for five seconds";
    EXPECT_LT(updates, 600);
    EXPECT_EQ(gCurrentProfile->score, 0u);
    EXPECT_EQ(gCurrentProfile->lives, 3);
}

TEST_F(PlayScreenTest, AWonLevelCommitsItsResultsOnce)
{
    Build();
    game->Level().SetScore(1200);
    game->Level().SetLuckyStars(2, game->Level().GetLuckyStarsTotal());
    // The level's results are added to the profile: 100 + 1200 gives 1300 points, and 7 + 2 gives
    // 9 stars.
    gCurrentProfile->score = 100;
    gCurrentProfile->stars = 7;
    game->Level().OnLevelWon();
    game->KeyDown(13);
    game->Update();
    EXPECT_EQ(game->ResultsCommitted(), 0) << "a press before the lines are in does not confirm";
    // Releases the key pressed too early. Otherwise the press in Confirm would be a repeat of a
    // held key and would not count.
    game->KeyDown(13);
    game->KeyUp(13);
    Confirm();
    EXPECT_EQ(game->ResultsCommitted(), 1);
    EXPECT_EQ(gCurrentProfile->score, 1300u);
    EXPECT_EQ(gCurrentProfile->stars, 9);
    EXPECT_EQ(gCurrentProfile->lives, 5);
    game->Level().SetScore(50);
    // The end of the level has already committed the results. If a second call counted, the score
    // would become 1350.
    game->CommitLevelResults();
    EXPECT_EQ(gCurrentProfile->score, 1300u) << "results are committed at most once";
}

TEST_F(PlayScreenTest, WinningTheLastLevelOfTheMapAdvancesToTheStartAndTheFinalScreen)
{
    Build(0, 1, 1);
    game->Level().OnLevelWon();
    Confirm();
    EXPECT_EQ(RequestedTo(), SCREEN_FINAL);
    EXPECT_EQ(gCurrentProfile->currentStage, 0u);
    EXPECT_EQ(gCurrentProfile->currentLevel, 0u);
}

// Shows that finishing the map sends the profile from stage 1, level 2 back to 0 and 0, so the
// next play begins at the start of the map.
TEST_F(PlayScreenTest, TheBonusAwardScalesTheScoreToTheLimit)
{
    struct Case {
        int endState, total, score, stars;
    };
    // The award is the score's share of the coin total, at most the whole, times a limit: 30 stars
    // for a won level or gathered items, 20 for a lost life or a time-out. So 1500 of 2000 gives
    // 15 after a time-out and, won, 22.5 rounded to 23. With 500 of 100 the share stops at 1, and
    // a total of 0 gives 0 instead of a division.
    const Case cases[] = {
        {END_TIME_OUT, 2000, 1500, 15}, {END_LEVEL_WON, 2000, 1500, 23}, {END_LIFE_LOST, 100, 500, 20},
        {END_ITEMS_GATHERED, 100, 500, 30}, {END_TIME_OUT, 0, 0, 0},     {END_LEVEL_WON, 2000, 0, 0},
    };
    Build(1);
    for (const Case& c : cases) {
        game->SetEndState(c.endState);
        game->Level().SetCoinScoreTotal(c.total);
        game->Level().SetScore(c.score);
        EXPECT_EQ(game->BonusStarAward(), c.stars) << c.total << " " << c.score;
    }
}

// The bonus results set the level's star bits 0 to award - 1 (none for no
// award) and add the award to the profile's stars.
TEST_F(PlayScreenTest, TheBonusResultsSetOneStarBitPerStarAwarded)
{
    Build(1);
    struct Case {
        int endState, total, score, stars;
        uint32_t mask;
    };
    // The masks have as many low bits set as stars awarded: 0x7fff is 15 bits, 0xfffff is 20 and
    // 0x3fffffff is 30. The smallest award comes from 67 / 2000 * 30, about 1.005, which gives one
    // star.
    const Case cases[] = {
        {END_LEVEL_WON, 2000, 0, 0, 0u},           {END_LEVEL_WON, 2000, 67, 1, 0x1u},
        {END_LEVEL_WON, 2000, 1000, 15, 0x7fffu}, {END_LIFE_LOST, 100, 500, 20, 0xfffffu},
        {END_LEVEL_WON, 100, 500, 30, 0x3fffffffu},
    };
    for (const Case& c : cases) {
        // One screen serves all cases, so the mark that results are committed has to be taken back
        // each time, or the cases after the first would change nothing. The mask is cleared too,
        // because new bits are added to those already there.
        game->SetResultsCommitted(false);
        game->CurrentStarMask() = 0;
        gCurrentProfile->stars = 5;
        game->SetEndState(c.endState);
        game->Level().SetCoinScoreTotal(c.total);
        game->Level().SetScore(c.score);
        game->ShowBonusResults();
        EXPECT_EQ(game->CurrentStarMask(), c.mask) << c.total << " " << c.score;
        EXPECT_EQ(game->Level().GetLuckyStarsTaken(), c.stars) << c.total << " " << c.score;
        EXPECT_EQ(gCurrentProfile->stars, 5 + c.stars) << c.total << " " << c.score;
    }
}

TEST_F(PlayScreenTest, ABonusLevelTakesItsEarlierStarsBackWhenItStarts)
{
    gCurrentProfile->levels[1][2].starMask = 0x3ff;  // 10 stars of an earlier play
    gCurrentProfile->stars = 12;
    // The mask 0x3ff has 10 bits, so starting the level takes 10 of the 12 stars away and clears
    // the mask. Both happen in the profile as the screen is constructed, not when the level ends.
    Build(1);
    EXPECT_EQ(gCurrentProfile->stars, 2);
    EXPECT_EQ(gCurrentProfile->levels[1][2].starMask, 0u);
    game.reset();
    EXPECT_EQ(gCurrentProfile->stars, 2) << "an abandoned play has given them back";

    // The mask is already empty from the first start, so a second start has nothing to take back
    // and the total stays at 2.
    Build(1);
    EXPECT_EQ(gCurrentProfile->stars, 2);
    // A star taken in play is recorded at once; the award's bits join it.
    cStaticCoin* star = Coins().front();
    StaticCoinOf(star).kind = BONUS_LUCKY_STAR;
    // Bit 20 lies above the bits 0 to 14 that the coming award of 15 sets, so the final mask shows
    // whether the star taken in play was kept.
    StaticCoinOf(star).orderNumber = 20;
    game->Level().OnItemCollected(star);
    EXPECT_EQ(gCurrentProfile->levels[1][2].starMask, 1u << 20);
    game->Level().SetCoinScoreTotal(2000);
    game->Level().SetScore(1500);
    // A time-out has the limit of 20 stars, so 1500 of 2000 points gives 15.
    game->Level().OnTimeOut();
    Confirm();
    EXPECT_EQ(gCurrentProfile->levels[1][2].starMask, 0x7fffu | (1u << 20));
    EXPECT_EQ(gCurrentProfile->stars, 2 + 15);
    EXPECT_EQ(game->Level().GetLuckyStarsTotal(), 30);

    // A total spent in the shop meanwhile never goes below 0.
    gCurrentProfile->stars = 3;
    // The mask now has 16 bits set while the total is only 3, so taking them all back would give
    // -13. The total stops at 0.
    Build(1);
    EXPECT_EQ(gCurrentProfile->stars, 0);
    game->Level().OnLifeLost();
    Confirm();
    EXPECT_EQ(gCurrentProfile->stars, 0);
    EXPECT_EQ(gCurrentProfile->levels[1][2].starMask, 0u);
}

TEST_F(PlayScreenTest, ARegularLevelHidesTheStarsTakenBefore)
{
    gCurrentProfile->levels[1][2].starMask = (1u << 1) | (1u << 3);
    game = std::make_unique<cGame>("mnGame", 0, 0, WriteLevel(), 0);
    std::vector<cStaticCoin*> coins = Coins();
    ASSERT_EQ(coins.size(), 4u);
    for (size_t i = 0; i < coins.size(); ++i) {
        StaticCoinOf(coins[i]).kind = BONUS_LUCKY_STAR;
        // The stars get the numbers 0, 1, 2 and 31. Number 1 is in the mask of earlier stars, 0
        // and 2 are not, and 31 has no place in it.
        StaticCoinOf(coins[i]).orderNumber = uint16_t(i == 3 ? 31 : i);
        InstanceFields(coins[i]).flags |= INSTANCE_ENABLED;
    }
    // The constructor saw ordinary coins, as the kinds were changed only afterwards, so the masks
    // have to be applied again. The enabled flag was set on all four coins before, so a cleared
    // flag is this call's doing.
    game->ApplyStarMasks();
    // This counts the bits of the mask, 1 and 3, not the coins hidden: no coin here has the number
    // 3, yet it counts.
    EXPECT_EQ(game->StarsTakenBefore(), 2);
    EXPECT_TRUE(coins[0]->HasFlag(INSTANCE_ENABLED));
    EXPECT_FALSE(coins[1]->HasFlag(INSTANCE_ENABLED));
    EXPECT_TRUE(coins[2]->HasFlag(INSTANCE_ENABLED));
    EXPECT_FALSE(coins[3]->HasFlag(INSTANCE_ENABLED)) << "star number 31 lies outside the mask";

    // A star taken is recorded at once.
    game->Level().OnItemCollected(coins[2]);
    // Bits 1 and 3 were set before and star 2 joins them, which gives binary 1110.
    EXPECT_EQ(gCurrentProfile->levels[1][2].starMask, 0xeu);
    EXPECT_EQ(game->Level().GetLuckyStarsTaken(), 1);
    EXPECT_EQ(game->FlyingPickups()->Flying().size(), 1u);
}

TEST_F(PlayScreenTest, AdvanceLevelMovesThroughStagesAndTheMap)
{
    struct Case {
        uint8_t lastOfMap, lastOfStage;
        uint32_t stage, level, furthestStage, furthestLevel;
        // The values after AdvanceLevel. The furthest pair moves only when the new place lies
        // beyond it, comparing the stage first: 0-3 is behind 1-5 and leaves it, 2-0 is ahead of
        // 1-6 and replaces it. After the last level of the map the current place wraps to 0-0 and
        // the furthest stays.
        uint32_t wantStage, wantLevel, wantFurthestStage, wantFurthestLevel;
    };
    const Case cases[] = {
        {0, 0, 1, 2, 1, 2, 1, 3, 1, 3},  // the furthest level follows
        {0, 0, 0, 2, 1, 5, 0, 3, 1, 5},  // a replayed earlier stage leaves it
        {0, 1, 1, 6, 1, 6, 2, 0, 2, 0},  // the last level of a stage
        {0, 1, 0, 6, 3, 4, 1, 0, 3, 4},
        {1, 1, 4, 9, 4, 9, 0, 0, 4, 9},  // the last level of the map
    };
    Build();
    for (const Case& c : cases) {
        game->SetLastOf(c.lastOfMap, c.lastOfStage);
        PlayerProfile& p = *gCurrentProfile;
        p.currentStage = c.stage;
        p.currentLevel = c.level;
        p.furthestStage = c.furthestStage;
        p.furthestLevel = c.furthestLevel;
        game->AdvanceLevel();
        EXPECT_EQ(p.currentStage, c.wantStage);
        EXPECT_EQ(p.currentLevel, c.wantLevel);
        EXPECT_EQ(p.furthestStage, c.wantFurthestStage);
        EXPECT_EQ(p.furthestLevel, c.wantFurthestLevel);
        // The progress is on disk at once.
        EXPECT_TRUE(ScreensTest::ProfilesOnDiskMatchMemory());
    }
}

TEST_F(PlayScreenTest, KeysDriveTheHerosSlotsByProfileOrder)
{
    Build();
    UseHero();
    Press(39);  // right
    Press(32);  // jump
    Press(16);  // walk
    // Each Press gives two entries, down then up, so the presses are at 0, 2 and 4. The slot is
    // the key's index in the profile's key list.
    ASSERT_EQ(hero.controls.size(), 6u);
    EXPECT_EQ(hero.controls[0].slot, 1);
    EXPECT_TRUE(hero.controls[0].pressed);
    EXPECT_FALSE(hero.controls[1].pressed);
    EXPECT_EQ(hero.controls[2].slot, 4);
    EXPECT_EQ(hero.controls[4].slot, 8);
    EXPECT_EQ(hero.sources[hero.sources.size() - 1], 0);

    // Jump rebound to the right arrow: the movement binding comes first.
    gCurrentProfile->keys[4] = 39;
    hero.controls.clear();
    Press(39);
    ASSERT_EQ(hero.controls.size(), 2u);
    EXPECT_EQ(hero.controls[0].slot, 1);

    hero.controls.clear();
    // The sign of the last argument picks the button: 1 drives slot 5 and -1 drives slot 7. The
    // pointer source told to the hero is -1 after these calls, while it was 0 after the key
    // presses.
    game->ScreenMouseDown(10, 20, 1);
    game->ScreenMouseUp(10, 20, 1);
    game->ScreenMouseDown(10, 20, -1);
    ASSERT_EQ(hero.controls.size(), 3u);
    EXPECT_EQ(hero.controls[0].slot, 5);
    EXPECT_EQ(hero.controls[2].slot, 7);
    EXPECT_EQ(game->PointerX(), 10);
    EXPECT_EQ(hero.sources.back(), -1);
}

TEST_F(PlayScreenTest, EscapeOpensTheGameMenuOnlyWhenNotBound)
{
    Build();
    // While Escape is bound to a control it acts as that control and the menu stays shut. Binding
    // the slot to another key sets Escape free for the menu.
    gCurrentProfile->keys[5] = 27;
    Press(27);
    EXPECT_EQ(gGamePaused, 0);
    gCurrentProfile->keys[5] = 17;
    Press(27);
    EXPECT_EQ(gGamePaused, 1) << "the game menu pauses the play";
    const uint32_t before = game->Level().GetPlayTimeMs();
    UseHero();
    game->Update();
    EXPECT_EQ(game->Level().GetPlayTimeMs(), before) << "the play stands still while the menu is open";
    // The pause flag is a global that TearDown does not touch. Left at 1, it would hold still the
    // play of the tests that follow.
    gGamePaused = 0;
}

TEST_F(PlayScreenTest, TypedCodesMatchAtTheEndOfABoundedBuffer)
{
    Build();
    auto type = [&](const std::string& text) {
        for (char c : text)
            game->KeyChar(c);
    };
    // The code counts although other text stands before it, since only the end of what was typed
    // is compared. A match empties the buffer, so the same code can be typed again for another
    // 100000 points. Capitals do not match.
    type("hello qubrem");
    EXPECT_EQ(game->Level().GetScore(), 100000);
    EXPECT_TRUE(game->TypedCode().empty());
    type("qubrem");
    EXPECT_EQ(game->Level().GetScore(), 200000);
    type("QUBREM");
    EXPECT_EQ(game->Level().GetScore(), 200000);
    type(std::string(1000, 'x'));
    // After 1000 characters only the last nine are kept, as many as the longest code typed in
    // these tests has. The code typed next still matches with a full buffer before it.
    EXPECT_EQ(game->TypedCode().size(), 9u);
    type("qufree");
    EXPECT_EQ(gCurrentProfile->furthestStage, 5u);
    EXPECT_EQ(gCurrentProfile->furthestLevel, 10u);
    EXPECT_EQ(gCurrentProfile->levels[4][6].starMask, 7u);
    EXPECT_EQ(gCurrentProfile->levels[5][0].starMask, 0u);
    EXPECT_EQ(game->Level().GetLuckyStarsTaken(), 60);
}

TEST_F(PlayScreenTest, PowerUpsRunTheirTimeAndRestartInPlace)
{
    Build();
    std::vector<cStaticCoin*> coins = Coins();
    StaticCoinOf(coins[0]).kind = 14;  // freeze
    StaticCoinOf(coins[1]).kind = 16;  // lava boots
    StaticCoinOf(coins[2]).kind = 14;
    game->Level().OnItemCollected(coins[0]);
    game->Level().OnItemCollected(coins[1]);
    for (int i = 0; i < 100; ++i)
        game->Update();
    // 100 updates of 10 ms have used 1000 of the freeze's 10000 ms.
    EXPECT_EQ(game->Level().GetFreezeTime(), 9000);
    game->Level().OnItemCollected(coins[2]);
    // A second freeze sets the time back to its full length and does not add to the 9000 left. It
    // also takes no new place: two power-ups stay active, with the freeze still first.
    EXPECT_EQ(game->Level().GetFreezeTime(), 10000);
    ASSERT_EQ(game->ActivePowerUpCount(), 2);
    EXPECT_EQ(game->ActivePowerUp(0), POWER_FREEZE);
    EXPECT_TRUE(game->Level().HasBoots());
    game->Level().Reset();
    EXPECT_FALSE(game->Level().HasBoots());
    EXPECT_TRUE(game->Level().IsFreezeActive());
    // 1000 updates are exactly the 10000 ms of the restarted freeze, so it must have ended with
    // the last of them.
    for (int i = 0; i < 1000; ++i)
        game->Update();
    EXPECT_FALSE(game->Level().IsFreezeActive());
    EXPECT_EQ(game->ActivePowerUpCount(), 0);
}

// Each power-up kind starts its slot with its own time: freeze and sleep
// 10 s, either pair of boots 15 s.
TEST_F(PlayScreenTest, EachPowerUpKindRunsItsOwnTime)
{
    Build();
    std::vector<cStaticCoin*> coins = Coins();
    struct Case {
        int kind, slot, time;
    };
    const Case cases[] = {{BONUS_FREEZE, POWER_FREEZE, 10000},
                          {BONUS_SLEEP, POWER_SLEEP, 10000},
                          {BONUS_LAVA_BOOTS, POWER_LAVA_BOOTS, 15000},
                          {BONUS_ICE_BOOTS, POWER_ICE_BOOTS, 15000}};
    ASSERT_GE(coins.size(), std::size(cases));
    // No Update runs between the pickups, so each slot still has its full time when it is read,
    // and all four can run side by side.
    for (size_t i = 0; i < std::size(cases); ++i) {
        StaticCoinOf(coins[i]).kind = cases[i].kind;
        game->Level().OnItemCollected(coins[i]);
        EXPECT_EQ(game->PowerUp(cases[i].slot).timeLeft, cases[i].time) << cases[i].kind;
        EXPECT_EQ(game->PowerUp(cases[i].slot).totalTime, cases[i].time) << cases[i].kind;
    }
    EXPECT_EQ(game->Level().GetSleepTime(), 10000);
    // A lost life ends both boots and leaves the freeze and the sleep running.
    game->Level().Reset();
    for (const int slot : {POWER_LAVA_BOOTS, POWER_ICE_BOOTS}) {
        EXPECT_EQ(game->PowerUp(slot).timeLeft, 0) << slot;
        EXPECT_EQ(game->PowerUp(slot).totalTime, 0) << slot;
    }
    EXPECT_FALSE(game->Level().HasBoots());
    EXPECT_EQ(game->Level().GetFreezeTime(), 10000);
    EXPECT_EQ(game->Level().GetSleepTime(), 10000);
}

TEST_F(PlayScreenTest, APowerUpPlateShowsItsKindsIconAnimated)
{
    Build();
    const PowerUpPlate& freeze = game->PowerUp(POWER_FREEZE);
    const cAnimDesc& desc = game->Level().GetBonusKind(14).animation;
    // The addresses are compared: the icon plays the kind's own description, not a copy. That is
    // why the image put into the kind further down is the one the plate draws.
    EXPECT_EQ(freeze.icon.GetPlayer().GetDesc(), &desc);
    EXPECT_EQ(freeze.icon.GetPlayer().GetFlags() & (ANIM_PLAYING | ANIM_LOOP), ANIM_PLAYING | ANIM_LOOP);
    EXPECT_EQ(AnimTestAccess::IconX(freeze.icon), 4);
    EXPECT_EQ(AnimTestAccess::IconSizeX(freeze.icon), 24);
    EXPECT_EQ(freeze.icon.GetTextX(), 40);
    // With a step of 0 the position would stay at 0 and the check after the seven updates would
    // hold without anything being animated.
    ASSERT_GT(freeze.icon.GetPlayer().GetStep(), 0);
    // A stand-in strip for the kind's picture, which the test draws nowhere.
    std::unique_ptr<Orvo::Image> strip = WorldTest::SizedImage(24, 24 * desc.frames, desc.frames);
    game->Level().GetBonusKind(14).animation.image = strip.get();

    std::vector<cStaticCoin*> coins = Coins();
    StaticCoinOf(coins[0]).kind = 14;
    game->Level().OnItemCollected(coins[0]);
    for (int i = 0; i < 7; ++i)
        game->Update();
    EXPECT_EQ(freeze.icon.GetPlayer().GetPosition(), (7 * freeze.icon.GetPlayer().GetStep()) % freeze.icon.GetPlayer().GetEnd());
    EXPECT_EQ(game->PowerUp(POWER_SLEEP).icon.GetPlayer().GetPosition(), 0) << "a plate not shown stands still";

    // The frame on a 24-pixel quad at the first plate point (10, 90) plus
    // the icon offset, faded in for 70 of its 200 ms.
    const std::optional<WorldTest::RecordedQuad> icon = DrawFirstPlateIcon(desc);
    ASSERT_TRUE(icon.has_value());
    // Seven updates are 70 ms of the 200 ms fade, so the alpha is 70 * 255 / 200 = 89 over plain
    // white.
    EXPECT_EQ(icon->vertices[0].color, uint32_t(70 * 255 / 200) << 24 | 0xffffffu);
    float right = 0, bottom = 0;
    for (const SpriteVertex& v : icon->vertices) {
        right = std::max(right, v.x);
        bottom = std::max(bottom, v.y);
    }
    // The far corner is the icon point plus its size: 14 + 24 = 38 across and 94 + 24 = 118 down.
    EXPECT_EQ(right, 38.0f);
    EXPECT_EQ(bottom, 118.0f);
}

// The HUD's counters: the score (the level's and the profile's) in seven
// digits, the stage and level counted from 1, the lives; the hearts whole
// and the last one cut to its share of the heart's width.
TEST_F(PlayScreenTest, TheHudWritesTheScoreTheLevelAndTheLivesAndCutsTheLastHeart)
{
    Build();
    RecordingFont font;
    HudLayout hud = game->Hud();
    // All three texts share one recording font. The text places 1, 2 and 3 serve as labels that
    // tell them apart in the recorded list.
    hud.score.font = hud.level.font = hud.life.font = &font;
    hud.score.textX = 1;
    hud.level.textX = 2;
    hud.life.textX = 3;
    std::unique_ptr<Orvo::Image> heart = WorldTest::SizedImage(20, 16);
    hud.heart = heart.get();
    hud.heartX = 100;
    hud.heartSpace = 4;
    game->SetHud(hud);
    gCurrentProfile->score = 4000;
    game->Level().SetScore(123);
    struct Case {
        float health;
        int whole, part;  // the last heart's width, 0 for none
    };
    // The heart picture is 20 wide and the part is cut down to whole pixels: 0.5 gives 10, 0.25
    // gives 5, and 0.97 gives 19.4, drawn as 19. At exactly 3.0 there is no fourth heart, not even
    // one of width 0.
    for (const Case& c : {Case{2.5f, 2, 10}, Case{3.0f, 3, 0}, Case{0.25f, 0, 5}, Case{1.97f, 1, 19}}) {
        game->Level().SetHealthState(c.health, game->Level().GetMaxHealth());
        font.drawn.clear();
        BlitRecordingImage dest;
        Orvo::Graphics graphics{&dest};
        // The global has to point at this case's graphics while the screen draws, and is cleared
        // afterwards because the object ends with the loop pass.
        Orvo::gCurrentGraphics = &graphics;
        game->Draw(&graphics);
        Orvo::gCurrentGraphics = nullptr;
        ASSERT_EQ(font.drawn.size(), 3u);
        // The score shown is the profile's 4000 plus the level's 123, filled up with zeros to
        // seven digits.
        EXPECT_EQ(font.drawn[0].text, "0004123");
        EXPECT_EQ(font.drawn[0].x, 1);
        EXPECT_EQ(font.drawn[1].text, "2-3");
        EXPECT_EQ(font.drawn[2].text, "x 5");
        std::vector<BlitRecordingImage::Blit> hearts;
        for (const BlitRecordingImage::Blit& blit : dest.blits)
            if (blit.source == heart.get())
                hearts.push_back(blit);
        ASSERT_EQ(hearts.size(), size_t(c.whole + (c.part > 0 ? 1 : 0))) << c.health;
        for (size_t i = 0; i < hearts.size(); ++i) {
            // Hearts follow each other at the picture's width plus the space, 20 + 4, so they
            // start at 100, 124 and 148.
            EXPECT_EQ(hearts[i].x, 100 + 24 * int(i)) << c.health;
            EXPECT_EQ(hearts[i].width, int(i) < c.whole ? 20 : c.part) << c.health;
        }
    }
}

// The air gauge's back is drawn at alpha fade x 255 / 20 from the first
// step of its fade on, and not at all at 0.
TEST_F(PlayScreenTest, TheAirGaugeIsDrawnAtItsFadesShareOfFullAlpha)
{
    Build();
    std::unique_ptr<Orvo::Image> back = WorldTest::SizedImage(40, 10);
    HudLayout hud = game->Hud();
    hud.oxygenBack = back.get();
    hud.oxygenBackX = 300;
    game->SetHud(hud);
    struct Case {
        int fade, alpha;  // -1: not drawn
    };
    // The division drops the fraction: 1 * 255 / 20 is 12.75 and gives 12, 10 gives 127, 19 gives
    // 242, and 20 reaches the full 255.
    for (const Case& c : {Case{0, -1}, Case{1, 12}, Case{10, 127}, Case{19, 242}, Case{20, 255}}) {
        game->SetOxygenFade(c.fade);
        BlitRecordingImage dest;
        Orvo::Graphics graphics{&dest};
        Orvo::gCurrentGraphics = &graphics;
        game->Draw(&graphics);
        Orvo::gCurrentGraphics = nullptr;
        int alpha = -1;
        for (const BlitRecordingImage::Blit& blit : dest.blits)
            if (blit.source == back.get())
                alpha = blit.alpha;
        EXPECT_EQ(alpha, c.alpha) << c.fade;
    }
}

// A bonus level's plates: the time left in minutes and seconds on the time
// plate alone, or beside the items taken when the level has an item goal or
// a coin rain.
TEST_F(PlayScreenTest, TheBonusPlatesShowTheTimeLeftAndTheItemsWhenTheLevelHasAGoal)
{
    Build(1);
    RecordingFont font;
    HudLayout hud = game->Hud();
    hud.conditionFont = &font;
    hud.conditionTextX = 1;
    hud.timeTextX = 2;
    hud.itemTextX = 3;
    game->SetHud(hud);
    // The limit takes two setting bytes, the low one first: 125 and 0 make 125 seconds, shown as
    // 02:05.
    WorldTestAccess::Settings(*(game->Level().GetWorld()))[SETTING_TIME_LIMIT] = 125;
    WorldTestAccess::Settings(*(game->Level().GetWorld()))[SETTING_TIME_LIMIT + 1] = 0;
    game->Level().SetCoinCount(7, game->Level().GetCoinsTotal());
    struct Case {
        uint32_t playTimeMs;
        int itemsGoal, coinsPerRain;
        std::vector<std::pair<std::string, int>> texts;
    };
    // The time left drops its fraction: after 61500 ms 63.5 seconds remain, written 01:03. The
    // number beside each text is the place it was drawn at: 1 for the time alone, 2 for the time
    // beside the items, 3 for the items.
    const Case cases[] = {
        {0, 0, 0, {{"02:05", 1}}},
        {61500, 0, 0, {{"01:03", 1}}},
        {125000, 0, 0, {{"00:00", 1}}},
        {0, 0, 3, {{"02:05", 2}, {"07", 3}}},
        {0, 1, 0, {{"02:05", 2}, {"07/", 3}}},
    };
    for (const Case& c : cases) {
        game->Level().SetPlayTime(c.playTimeMs);
        WorldTestAccess::Settings(*(game->Level().GetWorld()))[SETTING_ITEMS_GOAL] = uint8_t(c.itemsGoal);
        WorldTestAccess::Settings(*(game->Level().GetWorld()))[SETTING_COINS_PER_RAIN] = uint8_t(c.coinsPerRain);
        font.drawn.clear();
        WorldTest::RecordingPass pass;
        game->Draw(&pass.graphics);
        ASSERT_EQ(font.drawn.size(), c.texts.size()) << c.playTimeMs << " " << c.itemsGoal << " " << c.coinsPerRain;
        for (size_t i = 0; i < c.texts.size(); ++i) {
            // Only the start of the text is compared, so for "07/" the amount after the slash is
            // left open.
            EXPECT_EQ(font.drawn[i].text.substr(0, c.texts[i].first.size()), c.texts[i].first) << c.playTimeMs;
            EXPECT_EQ(font.drawn[i].x, c.texts[i].second) << c.playTimeMs;
        }
    }
}

// A power-up plate's alpha by the time left of 10 s: fading in over the
// first 200 ms, steady until its last second, then blinking in 80 ms steps.
TEST_F(PlayScreenTest, APowerUpPlateFadesInThenBlinksThroughItsLastSecond)
{
    Build();
    const cAnimDesc& desc = game->Level().GetBonusKind(14).animation;
    std::unique_ptr<Orvo::Image> strip = WorldTest::SizedImage(24, 24 * desc.frames, desc.frames);
    game->Level().GetBonusKind(14).animation.image = strip.get();
    std::vector<cStaticCoin*> coins = Coins();
    StaticCoinOf(coins[0]).kind = 14;
    game->Level().OnItemCollected(coins[0]);
    const PowerUpPlate& freeze = game->PowerUp(POWER_FREEZE);
    ASSERT_EQ(freeze.totalTime, 10000);
    struct Case {
        int timeLeft;
        uint32_t alpha;
    };
    // Up to 200 ms after the start the alpha is the time shown over 200, so 9801 left gives 199 *
    // 255 / 200 = 253. In the last second the plate shows when the time left divided by 80 is
    // even: 960 gives 12 and shows, 959 gives 11 and is hidden, 79 gives 0 and shows. 1100 would
    // give 13, but blinking has not begun.
    const Case cases[] = {
        {9990, 10 * 255 / 200}, {9801, 199 * 255 / 200}, {9800, 255}, {9799, 255},
        {1100, 255},            {1000, 255},             {999, 255},  {960, 255},
        {959, 0},               {880, 0},                {879, 255},  {80, 0},
        {79, 255},
    };
    for (const Case& c : cases) {
        game->SetPowerUpTimeLeft(POWER_FREEZE, c.timeLeft);
        const std::optional<WorldTest::RecordedQuad> icon = DrawFirstPlateIcon(desc);
        // A hidden plate's icon is still drawn, with alpha 0, so the quad must be found in the
        // dark blink steps as well.
        ASSERT_TRUE(icon.has_value()) << c.timeLeft;
        EXPECT_EQ(icon->vertices[0].color >> 24, c.alpha) << c.timeLeft;
    }
}

TEST_F(PlayScreenTest, AFlightStartsWithTheCoinsFrameAndMirroring)
{
    Build();
    cStaticCoin* coin = Coins()[0];
    ASSERT_GE(StaticCoinOf(coin).animation.frames, 2);
    // A frame is 1024 position units long, so this is 300 units into frame 1. The coin therefore
    // needs at least two frames, which the check above makes sure of.
    AnimTestAccess::Position(AnimTestAccess::Player(*coin)) = 1024 + 300;
    coin->SetFlip(true);
    game->Level().OnItemCollected(coin);
    ASSERT_EQ(game->FlyingPickups()->Flying().size(), 1u);
    const cFlyingPickup& flight = *game->FlyingPickups()->Flying()[0];
    EXPECT_EQ(flight.StartFrame(), 1);
    EXPECT_EQ(flight.Player().GetPosition() / 1024, 1);
    EXPECT_TRUE(flight.FlipX());
    EXPECT_FALSE(flight.FlipY());
    EXPECT_NE(flight.Player().GetFlags() & ANIM_FLIP_X, 0);
}

TEST_F(PlayScreenTest, WinningTheMapOnABonusLevelReplacesItsEarlierStarsWithThisPlays)
{
    gCurrentProfile->levels[1][2].starMask = 0x3ff;  // 10 stars of an earlier play
    gCurrentProfile->stars = 12;
    // Bonus level, last of its stage and last of the map at once, so winning it ends the game
    // instead of showing the level-won lines.
    Build(1, 1, 1);
    std::vector<cStaticCoin*> coins = Coins();
    for (int i = 0; i < 2; ++i) {
        StaticCoinOf(coins[size_t(i)]).kind = BONUS_LUCKY_STAR;
        StaticCoinOf(coins[size_t(i)]).orderNumber = uint16_t(i == 0 ? 4 : 20);
        game->Level().OnItemCollected(coins[size_t(i)]);
    }
    // Recorded at once; the total takes them with the results.
    EXPECT_EQ(gCurrentProfile->levels[1][2].starMask, (1u << 4) | (1u << 20));
    EXPECT_EQ(gCurrentProfile->stars, 2);
    game->Level().OnLevelWon();
    ASSERT_EQ(game->GetEndState(), END_GAME_WON);
    Confirm();
    EXPECT_EQ(RequestedTo(), SCREEN_FINAL);
    EXPECT_EQ(gCurrentProfile->levels[1][2].starMask, (1u << 4) | (1u << 20));
    // The 10 earlier stars went at the start and the two taken now are added once with the
    // results: 4 in the end. The mask likewise has just bits 4 and 20.
    EXPECT_EQ(gCurrentProfile->stars, 12 - 10 + 2);
}

TEST_F(PlayScreenTest, TheTypedCodesReachTheHerosGodModeAndWin)
{
    cHero* cat = BuildWithHero();
    ASSERT_NE(cat, nullptr);
    auto type = [&](const std::string& text) {
        for (char c : text)
            game->KeyChar(c);
    };
    // The flag is a global, so its starting value is set here. The code switches it over each
    // time, and typing it twice leaves it off for the tests that follow.
    gGodMode = false;
    type("qumix");
    EXPECT_TRUE(gGodMode);
    type("qumix");
    EXPECT_FALSE(gGodMode);

    // A dying hero does not win: its death reports the end.
    HeroTestAccess::Life(*cat).deathState = DEATH_DYING;
    type("quhopstar");
    EXPECT_EQ(cat->GetWinState(), WIN_NONE);
    EXPECT_EQ(game->GetEndState(), END_NONE);
    HeroTestAccess::Life(*cat).deathState = DEATH_NONE;
    type("quhopstar");
    EXPECT_EQ(cat->GetWinState(), WIN_ANIMATION);
    EXPECT_EQ(game->GetEndState(), END_LEVEL_WON);
}

TEST_F(PlayScreenTest, TheLevelClockStandsWhileTheHeroDiesOrWins)
{
    cHero* cat = BuildWithHero();
    ASSERT_NE(cat, nullptr);
    struct Case {
        int32_t death, win;
        uint32_t tick;
    };
    // An update adds 10 ms to the clock only if the hero is neither dying nor winning. Both states
    // are written in each case, so none is left over from the one before.
    const Case cases[] = {{DEATH_NONE, WIN_NONE, 10},    {DEATH_DYING, WIN_NONE, 0}, {DEATH_TIME_OUT, WIN_NONE, 0},
                          {DEATH_NONE, WIN_WAITING, 0}, {DEATH_NONE, WIN_CHEERING, 0}};
    for (const Case& c : cases) {
        HeroTestAccess::Life(*cat).deathState = c.death;
        HeroTestAccess::Life(*cat).winState = c.win;
        // The difference is compared because the updates of the spawn phase have already moved the
        // clock.
        const uint32_t before = game->Level().GetPlayTimeMs();
        game->Update();
        EXPECT_EQ(game->Level().GetPlayTimeMs() - before, c.tick) << c.death << " " << c.win;
    }
}

TEST_F(PlayScreenTest, WhileAStoryRunsTheHeroIgnoresTheKeys)
{
    cHero* cat = BuildWithHero();
    ASSERT_NE(cat, nullptr);
    const float x = cat->GetX();
    game->SetStoryActive(true);
    EXPECT_TRUE(game->Level().IsStoryActive());
    // The key is pressed during the story and not released in this test. Once the story ends the
    // hero runs by that same press, so the key's state is kept while the hero is locked.
    game->KeyDown(39);
    for (int i = 0; i < 50; ++i)
        game->Update();
    EXPECT_EQ(HeroTestAccess::Controls(*cat).inputLocked, 1);
    EXPECT_NEAR(cat->GetX(), x, 0.5f);
    game->SetStoryActive(false);
    for (int i = 0; i < 50; ++i)
        game->Update();
    EXPECT_EQ(HeroTestAccess::Controls(*cat).inputLocked, 0);
    EXPECT_GT(cat->GetX(), x + 20.0f) << "the held right arrow runs the hero once the story has ended";
}

// A keyboard player whose pointer rests somewhere in the window: a lost
// life resets the hero, and the pointer that has not moved does not take
// the steering; a real move of the mouse does.
TEST_F(PlayScreenTest, ALostLifeKeepsTheKeysSteeringWhileThePointerRestsFarAway)
{
    cHero* cat = BuildWithHero();
    ASSERT_NE(cat, nullptr);
    game->MouseMove(700, 100);
    game->Update();
    ASSERT_EQ(HeroTestAccess::Controls(*cat).keyboardMode, 0) << "a move of the mouse steers";
    Press(39);
    game->Update();
    ASSERT_EQ(HeroTestAccess::Controls(*cat).keyboardMode, 1) << "a direction key takes the steering back";

    game->Level().Reset();
    // The check runs after each of the 200 updates, not only at the end, so a short spell of mouse
    // steering, or any step the hero takes, would be caught too.
    for (int i = 0; i < 200; ++i) {
        game->Update();
        ASSERT_EQ(HeroTestAccess::Controls(*cat).keyboardMode, 1) << "update " << i;
        ASSERT_EQ(HeroTestAccess::Controls(*cat).steerX, 0);
        ASSERT_EQ(HeroTestAccess::Land(*cat).usedHorizontal, 0) << "update " << i;
    }
    game->MouseMove(730, 100);
    game->Update();
    EXPECT_EQ(HeroTestAccess::Controls(*cat).keyboardMode, 0);
    EXPECT_GT(HeroTestAccess::Controls(*cat).steerX, 0);
}

// A level without a story starts with the pointer where the click that
// started it left it: telling the new screen where the pointer is is no
// move of the mouse.
TEST_F(PlayScreenTest, ThePlayStartsWithThePointerWhereItRestsAndNoMouseSteering)
{
    // The pointer is placed before the screen is built, so the screen can only have its position
    // from the widget manager.
    app.widgetManager->MouseMove(650, 480);
    cHero* cat = BuildWithHero();
    ASSERT_NE(cat, nullptr);
    EXPECT_EQ(game->PointerX(), 650);
    EXPECT_EQ(game->PointerY(), 480);
    // Reports the same place again, a move of no distance, which must not switch the steering to
    // the mouse.
    game->MouseMove(650, 480);
    for (int i = 0; i < 20; ++i)
        game->Update();
    EXPECT_EQ(HeroTestAccess::Controls(*cat).keyboardMode, 1);
    EXPECT_EQ(HeroTestAccess::Controls(*cat).steerX, 0);
}

// The play screen is built behind the level loading screen; the click on
// that screen's continue button leaves the pointer far from the hero. The
// play that then starts takes that place as where the pointer rests, with or
// without being told of it, and the hero keeps still.
TEST_F(PlayScreenTest, AClickOnTheLoadingScreenAfterThePlayWasBuiltIsNoMoveOfTheMouse)
{
    for (bool told : {false, true}) {
        app.widgetManager->MouseMove(120, 100);
        // BuildWithHero is not used because it would run the spawn phase before the click. Here
        // the pointer has to change place after construction and before the first Update.
        game = std::make_unique<cGame>("mnGame", 0, 0, WriteLevel(4, true), 0);
        cHero* cat = game->Hero();
        ASSERT_NE(cat, nullptr);
        app.widgetManager->MouseMove(650, 480);
        app.widgetManager->MouseDown(650, 480, 1);
        app.widgetManager->MouseUp(650, 480, 1);
        if (told)
            game->MouseMove(650, 480);
        const float x = cat->GetX();
        // Covers the whole spawn phase and 100 updates of play, so the old pointer place cannot
        // turn into a move when the hero becomes steerable.
        for (int i = 0; i < kHeroSpawnTicks + 100; ++i) {
            game->Update();
            ASSERT_EQ(HeroTestAccess::Controls(*cat).keyboardMode, 1) << "told " << told << ", update " << i;
            ASSERT_EQ(HeroTestAccess::Controls(*cat).steerX, 0) << "told " << told << ", update " << i;
        }
        EXPECT_FLOAT_EQ(cat->GetX(), x) << "told " << told;
        game->MouseMove(690, 480);
        game->Update();
        EXPECT_EQ(HeroTestAccess::Controls(*cat).keyboardMode, 0) << "a move of the mouse steers";
        game.reset();
    }
}

// Alt+Enter changes how the window's pointer maps onto the game's picture:
// the pointer resting in the window lands somewhere else on the picture.
// That jump is taken as the new reference, not as a move.
TEST_F(PlayScreenTest, AWindowModeChangeInALevelIsNoMoveOfTheMouse)
{
    cHero* cat = BuildWithHero();
    ASSERT_NE(cat, nullptr);
    const int windowX = 700, windowY = 500;
    app.headless->SetPointer(windowX, windowY, true);
    int x = windowX, y = windowY;
    // RemapMouse changes the two variables in place, from window to picture coordinates. The same
    // window point is mapped again after the mode change to see where it lands then.
    app.widgetManager->RemapMouse(x, y);
    game->MouseMove(x, y);
    game->Update();
    Press(39);
    game->Update();
    ASSERT_EQ(HeroTestAccess::Controls(*cat).keyboardMode, 1);

    app.SwitchScreenMode(!app.windowed);
    int newX = windowX, newY = windowY;
    app.widgetManager->RemapMouse(newX, newY);
    // The test needs a jump clearly larger than the 30-pixel move that does steer below. With a
    // small one, ignoring it would prove nothing.
    ASSERT_GT(std::abs(newX - x) + std::abs(newY - y), 60) << "the mode change moves the pointer on the picture";
    // The window reports the pointer at its new place, before or after the
    // next update.
    game->Update();
    game->MouseMove(newX, newY);
    for (int i = 0; i < 20; ++i) {
        game->Update();
        ASSERT_EQ(HeroTestAccess::Controls(*cat).keyboardMode, 1) << "update " << i;
    }
    game->MouseMove(newX + 30, newY);
    game->Update();
    EXPECT_EQ(HeroTestAccess::Controls(*cat).keyboardMode, 0);
}

TEST_F(PlayScreenTest, TheAirGaugeFadesInWhileTheHeroIsInWaterAndOutAfter)
{
    cHero* cat = BuildWithHero();
    ASSERT_NE(cat, nullptr);
    EXPECT_EQ(game->OxygenFade(), 0);
    // Water below y = 0: the whole floor lies under water, until the water
    // is taken away.
    WorldTestAccess::Settings(*(game->Level().GetWorld()))[SETTING_FLAGS] = LEVEL_HAS_WATER | LEVEL_WATER_SURFACE;
    game->Update();
    EXPECT_EQ(game->OxygenFade(), 1);
    for (int i = 0; i < 30; ++i)
        game->Update();
    // The fade moves by one a tick and stops at 20, although 31 updates have run in the water. On
    // the way out it stops at 0 in the same way.
    EXPECT_EQ(game->OxygenFade(), 20);
    WorldTestAccess::Settings(*(game->Level().GetWorld()))[SETTING_FLAGS] = LEVEL_WATER_SURFACE;
    game->Update();
    EXPECT_EQ(game->OxygenFade(), 19);
    for (int i = 0; i < 30; ++i)
        game->Update();
    EXPECT_EQ(game->OxygenFade(), 0);
}

TEST_F(PlayScreenTest, TheLevelLoadingScreenBuildsThePlayScreenAndContinuesOnceItIsBuilt)
{
    gPendingMapFile = WriteLevel();
    // A regular level that ends neither its stage nor the map. These globals and the file name are
    // what the loading screen builds the level from, so they have to be set before the switch.
    gPendingBonusLevel = gPendingLastOfMap = gPendingLastOfStage = 0;
    gCurrentProfile->currentStage = 2;
    SwitchScreen(-1, SCREEN_LOAD_LEVEL);
    auto* loading = dynamic_cast<CLoadLevel*>(app.Screen(SCREEN_LOAD_LEVEL));
    ASSERT_NE(loading, nullptr);
    EXPECT_FALSE(loading->ContinueButton()->IsVisible());
    // The picture shown belongs to the stage counted from 1, so currentStage 2 shows the third.
    EXPECT_TRUE(loading->FindObject("sprLoading3")->IsVisible());
    EXPECT_FALSE(loading->FindObject("sprLoading1")->IsVisible());
    // The fade state is forced here, so that the waiting can be seen without running the app's
    // frames.
    ScreensTestAccess::SetFadeState(*app.Fade(), FADE_DARKENING);
    loading->Update();
    EXPECT_EQ(loading->State(), LOAD_WAITING) << "nothing is built while the fade runs";
    // Enter is pressed before the level is built. It must not be kept for later: after the build
    // no switch has been requested.
    loading->KeyDown(13);
    loading->KeyUp(13);
    ScreensTestAccess::SetFadeState(*app.Fade(), FADE_IDLE);
    // With the fade idle, this one Update builds the whole level and goes to LOAD_DONE. Its
    // progress frames are drawn from inside the call, which is what DirectFrames counts.
    loading->Update();
    EXPECT_EQ(RequestedTo(), -1);
    ASSERT_EQ(loading->State(), LOAD_DONE);
    auto* play = dynamic_cast<cGame*>(app.Screen(SCREEN_PLAY));
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(gPlayScreen, &play->Level());
    EXPECT_EQ(play->Level().GetCoinsTotal(), 4);
    EXPECT_FLOAT_EQ(loading->Bar()->Target(), 1.0f);
    EXPECT_GE(loading->DirectFrames(), 2) << "the progress is drawn while the level loads";
    EXPECT_TRUE(loading->ContinueButton()->IsVisible());
    EXPECT_FALSE(loading->FindObject("txtLoading")->IsVisible());
    loading->KeyDown(13);
    loading->KeyUp(13);
    EXPECT_EQ(RequestedTo(), SCREEN_PLAY);
    EXPECT_EQ(app.Fade()->From(), SCREEN_LOAD_LEVEL);
    app.TickUntilIdle();
    EXPECT_EQ(app.Screen(SCREEN_LOAD_LEVEL), nullptr);
    // After the fade the loading screen is gone, and the play screen is the same object that was
    // built behind it, not a second one.
    EXPECT_EQ(app.Screen(SCREEN_PLAY), play);
}

}  // namespace
