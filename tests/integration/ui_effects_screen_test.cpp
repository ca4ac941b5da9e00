// The effect sprites of the sample data drawn as a screen draws them:
// the tree of every effect subtype loaded from the generated UI database,
// updated and drawn through the software 3D device.
#include <gtest/gtest.h>

#include <vector>

#include "framework/app/rand.hpp"
#include "framework/graphics/graphics.hpp"
#include "game/ui/dtm_database.hpp"
#include "game/ui/fish_area.hpp"
#include "game/ui/sprite_horde.hpp"
#include "game/ui/sprite_water.hpp"
#include "game/world/math_helpers.hpp"
#include "platform/files/files.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/dtm_image_host.hpp"
#include "tests/support/world_draw.hpp"
#include "tests/support/working_folder.hpp"
#include "tests/support/ui_test_access.hpp"

namespace {

constexpr int kWidth = 800, kHeight = 600;

// The effects screen in the generated data's folder, on an 800 x 600
// software 3D display, with both random generators seeded.
class EffectsScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mFolder.Enter(TestSupport::GameDataDir()));
        host = std::make_unique<TestSupport::DtmDisplayImages>(&pass.rig.registry);
        ASSERT_TRUE(OpenResourceDatabase()) << GetResourceDatabaseError();
    }
    void TearDown() override
    {
        DestroyObjectList(list);
        CloseResourceDatabase();
        host.reset();
    }
    void Load()
    {
        DestroyObjectList(list);
        gRandomState = kRandomSeed;
        SeedRand(1);
        ASSERT_TRUE(LoadObjectTree("mnEffects", list));
        AttachObjectList(list, &listener);
    }
    std::vector<uint32_t> DrawFrame()
    {
        pass.graphics->SetColor(Orvo::Color::Black);
        pass.graphics->FillRect(0, 0, kWidth, kHeight);
        DrawObjectList(list, pass.graphics.get());
        return pass.Frame();
    }
    void Update(int times)
    {
        for (int i = 0; i < times; ++i)
            UpdateObjectList(list, i);
    }
    template <typename T>
    T* Get(const std::string& name)
    {
        auto* object = dynamic_cast<T*>(FindObjectByName(name, list));
        EXPECT_NE(object, nullptr) << name;
        return object;
    }

    WorldTest::SoftwarePass pass{kWidth, kHeight};
    std::unique_ptr<TestSupport::DtmDisplayImages> host;
    ObjectList list;
    sListener listener;

private:
    TestSupport::WorkingFolder mFolder;
};

// Pixels that differ between two frames inside a rectangle.
int Changed(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int x, int y, int w, int h)
{
    int count = 0;
    for (int row = y; row < y + h; ++row)
        for (int column = x; column < x + w; ++column)
            count += a[size_t(row * kWidth + column)] != b[size_t(row * kWidth + column)];
    return count;
}

}  // namespace

TEST_F(EffectsScreen, HundredUpdatesApartTheFramesDifferWhereTheEffectsMove)
{
    Load();
    const std::vector<uint32_t> before = DrawFrame();
    Update(100);
    const std::vector<uint32_t> after = DrawFrame();

    struct Region {
        const char* effect;
        int x, y, w, h;
    } moving[] = {
        {"clouds", 100, 20, 200, 100},  {"leaf", 650, 80, 96, 48},   {"glow", 340, 250, 120, 120},
        {"animation", 520, 420, 64, 64}, {"sparkles", 360, 420, 120, 120}, {"horde", 60, 210, 380, 230},
        {"fish area", 0, 470, 800, 80},  {"water", 480, 160, 200, 80}, {"caustic", 40, 160, 200, 80},
        {"wave", 0, 560, 800, 40},       {"skew", 560, 300, 100, 110},
    };
    for (const Region& r : moving)
        EXPECT_GT(Changed(before, after, r.x, r.y, r.w, r.h), 20) << r.effect;
    // The arrow and the background beside it do not move.
    EXPECT_EQ(Changed(before, after, 720, 420, 32, 32), 0);
    EXPECT_EQ(Changed(before, after, 420, 120, 50, 30), 0);
    // The water's texture shows only through its mask's pool: the image's
    // corner outside the pool stays still.
    EXPECT_NE(UiTestAccess::Of(*Get<sSpriteWater>("fxWater")).combined, nullptr);
    EXPECT_EQ(Changed(before, after, 481, 161, 6, 6), 0);
    EXPECT_GT(Changed(before, after, 560, 190, 40, 20), 20);

    // The same seeds give the same frames.
    Load();
    EXPECT_EQ(DrawFrame(), before);
    Update(100);
    EXPECT_EQ(DrawFrame(), after);
}

TEST_F(EffectsScreen, PointerMovesScareTheFishAndPushTheSkew)
{
    Load();
    Update(10);
    auto* area = Get<cFishArea>("fxFishArea");
    auto* horde = Get<sSpriteHorde>("fxHorde");
    auto* skew = Get<sSpriteSkew>("fxSkew");
    ASSERT_FALSE(UiTestAccess::Of(*area).fish.empty());
    ASSERT_FALSE(UiTestAccess::Of(*horde).horde.squads.empty());

    // A pointer over a living area fish sends it off.
    AreaFish* target = nullptr;
    for (AreaFish& fish : UiTestAccess::Of(*area).fish)
        if (fish.alive && fish.x > 20 && fish.x < 780)
            target = &fish;
    ASSERT_NE(target, nullptr);
    const float x = target->x;
    ScareFishArea(area, target->x + 1.0f, target->y);
    EXPECT_EQ(target->scareTimer, 1500);
    EXPECT_EQ(target->direction, -1);  // the pointer was on its right
    Update(1);
    EXPECT_LT(target->x, x);

    // A pointer next to a horde fish turns it.
    HordeFish& fish = UiTestAccess::Of(*horde).horde.squads[0].fish[0];
    const float turn = fish.turn;
    ScareFishHorde(horde, fish.x + 10.0f, fish.y + 10.0f);
    EXPECT_NE(fish.turn, turn);

    // A pointer moving over the skew pushes its side out.
    PushSkew(skew, 610.0f, 350.0f, 0.0f, 40.0f);
    Update(20);
    EXPECT_GT(UiTestAccess::Of(*skew).displacementY, 0.0f);
}
