/*
 * Checks the front end's generated data: the splash settings as exact text, and the screen trees
 * after a trip through a written database. One call fills both the writer and ctx. The trees and
 * the image table are then read back while the database is open.
 */
#include "tools/datagen/content/front_end_data.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "game/ui/dtm_database.hpp"
#include "game/ui/object.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/tools/datagen/datagen_test_support.hpp"

namespace {

TEST(DataGenFrontEnd, SplashSettingsAreByteExact)
{
    // The colour splits into bytes from the top: 0x10, 0x20 and 0x30 become 16, 32 and 48.
    EXPECT_EQ(DataGen::SplashParamIni(2000, 500, 0x102030),
              "[main]\r\nshow_time=2000\r\nfade_time=500\r\n\r\n[back_color]\r\nred=16\r\ngreen=32\r\nblue=48\r\n");
}

TEST(DataGenFrontEnd, ScreenTreesHoldTheObjectsTheScreensLookFor)
{
    DataGen::GeneratorContext ctx;
    DataGen::DtmWriter writer;
    DataGen::AddFrontEndScreens(ctx, writer);
    TestSupport::TempDir dir;
    ASSERT_TRUE(DataGenTest::OpenWrittenDatabase(writer, dir));
    // mnSplash lists no objects, so that tree only has to load.
    const std::pair<const char*, std::vector<const char*>> trees[] = {
        {"mnSplash", {}},
        {"mnLoading", {"loadingBar", "btnClickHere", "txtLoading"}},
        {"mnMainMenu", {"welcome_txt", "btnStart", "btnOptions", "btnExit", "btnWelcome", "btnScore", "btnShop"}},
        {"mnGameOver", {"btnYes", "btnNo"}},
    };
    for (const auto& [tree, names] : trees) {
        ObjectList objects;
        ASSERT_TRUE(LoadObjectTree(tree, objects)) << tree;
        for (const char* name : names)
            EXPECT_NE(FindObjectByName(name, objects), nullptr) << tree << " " << name;
        // Each tree's objects are released before the next tree loads into a fresh list.
        DestroyObjectList(objects);
    }
    const auto images = GetDtmImageTable();
    EXPECT_TRUE(std::any_of(images.begin(), images.end(), [](const DtmImageEntry& e) { return e.key == "cursor"; }));
    for (const DtmImageEntry& image : images)
        EXPECT_NE(ctx.files.Find("data/ui/" + image.path.substr(8)), nullptr) << image.path;
    CloseResourceDatabase();
}

}  // namespace
