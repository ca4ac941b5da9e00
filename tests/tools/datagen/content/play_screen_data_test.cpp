/*
 * Tests the play screen's generated data by handing it to the game's own readers. The HUD ini goes
 * through a temporary folder into the layout structures, and the object trees go through a written
 * database that is opened, searched by name and closed again. The stage pictures are checked apart
 * from that, directly on their pixels.
 */
#include "tools/datagen/content/play_screen_data.hpp"

#include <gtest/gtest.h>

#include "game/screens/play_screen.hpp"
#include "game/ui/dtm_database.hpp"
#include "game/ui/object.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/tools/datagen/datagen_test_support.hpp"

namespace {

TEST(DataGenPlayScreen, TheHudLayoutIsByteExactAndReadsBack)
{
    const std::string ini = DataGen::GameMenuIni();
    const std::string start = "[scores]\r\nicon_x=10\r\nicon_y=8\r\nicon_image=IMG_HUD_SCORE\r\ntext_x=48\r\ntext_y=30\r\n"
              "text_font=FONT_GENERAL\r\n[life]\r\n";
    // Only the opening bytes are compared; later sections are covered by the values read back
    // below, such as heartX and the bonus step.
    EXPECT_EQ(ini.substr(0, start.size()), start);
    TestSupport::TempDir dir;
    dir.Write("game_menu.ini", ini);
    Orvo::HudLayout hud;
    Orvo::BonusLayout bonus;
    Orvo::ReadHudLayout(dir.File("game_menu.ini"), hud, bonus);
    EXPECT_EQ(hud.score.textX, 48);
    EXPECT_EQ(hud.heartX, 300);
    EXPECT_EQ(hud.heartSpace, 4);
    EXPECT_EQ(hud.level.textX, 740);
    EXPECT_FLOAT_EQ(hud.plateX, 570.0f);
    EXPECT_EQ(bonus.step, 40);
    EXPECT_EQ(bonus.iconSizeY, 24);
}

TEST(DataGenPlayScreen, TheTreesHoldTheObjectsTheScreensLookFor)
{
    DataGen::GeneratorContext ctx;
    DataGen::DtmWriter writer;
    DataGen::AddPlayScreenData(ctx, writer);
    TestSupport::TempDir dir;
    ASSERT_TRUE(DataGenTest::OpenWrittenDatabase(writer, dir));
    const std::pair<const char*, std::vector<const char*>> trees[] = {
        {"mnGame", {"btnMenu", "sprMenu", "btnSkip"}},
        {"mnLoadLevel", {"sprBar", "txtLoading", "btnClickHere", "sprLoading1", "sprLoading5"}},
    };
    // Lookups go by name, so renaming an object in the generator fails here. Each tree gets a
    // fresh list, destroyed before the next one loads.
    for (const auto& [tree, names] : trees) {
        ObjectList objects;
        ASSERT_TRUE(LoadObjectTree(tree, objects)) << tree;
        for (const char* name : names)
            EXPECT_NE(FindObjectByName(name, objects), nullptr) << tree << " " << name;
        DestroyObjectList(objects);
    }
    for (const char* key : {"lost_life", "try_again", "level_up", "game_win", "secret2"})
        EXPECT_FALSE(GetDtmText(key).empty()) << key;
    EXPECT_NE(ctx.files.Find("data/game_menu.ini"), nullptr);
    // File names count stages from 1 to 5, while DrawStageEmblem below takes 0 to 4.
    for (int stage = 1; stage <= 5; ++stage)
        EXPECT_NE(ctx.files.Find("data/ui/loading_stage" + std::to_string(stage) + ".png"), nullptr) << stage;
    // Closing comes last because the trees and the texts above are read from the open database.
    CloseResourceDatabase();
}

}  // namespace

namespace {

// Each stage's picture on the level loading screen is its own, round, and
// smooth at its rim: pixels along the edge are partly covered, not cut in
// steps from a small picture stretched up.
TEST(DataGenPlayScreen, TheStagePicturesAreRoundSmoothAndTheirOwn)
{
    const int size = DataGen::kEmblemSize;
    std::vector<std::vector<uint32_t>> emblems;
    for (int stage = 0; stage < 5; ++stage) {
        const std::vector<uint32_t> emblem = DataGen::DrawStageEmblem(stage);
        ASSERT_EQ(emblem.size(), size_t(size * size));
        const auto alpha = [&](int x, int y) { return int(emblem[size_t(y * size + x)] >> 24); };
        EXPECT_EQ(alpha(0, 0), 0) << stage;
        EXPECT_EQ(alpha(size - 1, size - 1), 0) << stage;
        EXPECT_EQ(alpha(size / 2, size / 2), 255) << stage;
        int partial = 0;
        // A rim cut hard would leave only alpha 0 and 255 and a count of zero, so more than 100
        // values in between show a smooth edge.
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                partial += alpha(x, y) > 0 && alpha(x, y) < 255 ? 1 : 0;
        EXPECT_GT(partial, 100) << stage;
        // Comparing with the earlier pictures alone covers each pair once, 10 pairs for five
        // stages.
        for (const std::vector<uint32_t>& other : emblems)
            EXPECT_NE(emblem, other) << stage;
        emblems.push_back(emblem);
    }
}

}  // namespace
