// The world map's objects on the generated looks: level points read from a
// map built here and the hero's token spawned into it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/graphics/font.hpp"
#include "game/effects/particle_system.hpp"
#include "game/objects/map_hero.hpp"
#include "game/objects/map_point.hpp"
#include "game/world/folder.hpp"
#include "game/world/res_ids.hpp"
#include "game/world/object_factory.hpp"
#include "tests/game/objects/objects_level_fixture.hpp"
#include "tests/support/particle_test_access.hpp"
#include "tests/support/world_draw.hpp"
#include "tests/support/instance_test_access.hpp"
#include "tests/support/map_hero_test_access.hpp"

namespace {

// These tests check how map points choose their look, size, sort order and star row, and how the
// hero's token appears, walks, turns and leaves. SetUp builds a small map in memory with one
// folder holding two points, then loads it, so each test starts from fresh objects. Point tests
// change lock, progress or hover state through setters and read back the look, the layout or the
// recorded quads. Token tests spawn a token into the loaded world and advance it with Tick, one
// update at a time, because its modes and steps are counted in updates.
struct MapObjects : ObjectsTest::LevelFixture {
    void SetUp() override
    {
        using namespace MapWriter;
        map.width = 1600;
        map.height = 600;
        const int32_t player = AddLayer(map, "player");
        const uint16_t folder = AddProto(map, kTypeFolder);
        const uint16_t point = AddProto(map, kTypeMapPoint, {Byte(PROP_DYNAMIC, 1), Byte(PROP_UPDATED, 1)});
        // The folder has to be added before the points, since its returned index becomes their
        // parent.
        const uint16_t points = AddObject(map, folder, -1, 0, 0, 0, 0, {Byte(PROP_FOLDER_SORT, 3)});
        // A bonus point for 5 stars, and a priced point without the bonus flag.
        AddObject(map, point, player, 100, 0, 10, 10,
                  {Byte(PROP_MAP_POINT_STAGE, 2), Byte(PROP_MAP_POINT_LEVEL, 4), Byte(PROP_MAP_POINT_STAR_COST, 5),
                   Byte(PROP_MAP_POINT_BONUS, 1), String(PROP_MAP_POINT_TIP_NAME, "tu_stars")});
        // The parent is patched into the object added last, so this line must directly follow its
        // AddObject; another object added in between would get the parent instead.
        map.objects.back().header.parent = int16_t(points);
        AddObject(map, point, player, -100, 0, 10, 10,
                  {Byte(PROP_MAP_POINT_STAGE, 0), Byte(PROP_MAP_POINT_LEVEL, 1), Byte(PROP_MAP_POINT_STAR_COST, 3)});
        map.objects.back().header.parent = int16_t(points);
        Load();
        // A fatal failure here makes gtest skip the test body, so the tests can use both points
        // without checking them for null.
        ASSERT_NE(Bonus(), nullptr);
        ASSERT_NE(Priced(), nullptr);
    }
    // Objects are numbered from 1 in the order SetUp adds them: folder, bonus point, priced point.
    // Adding another one ahead of these would shift the numbers used here.
    cFolder* Folder() { return Object<cFolder>(1); }
    cMapPoint* Bonus() { return Object<cMapPoint>(2); }
    cMapPoint* Priced() { return Object<cMapPoint>(3); }
    cMapPointPreset* Preset() { return GetMapPointPreset(context.GetPresets()); }
    // This returns an address inside the preset's table, so the tests compare which entry a body
    // uses and not merely whether two descriptions are alike.
    const cAnimDesc* Look(int look) { return &Preset()->looks[look]; }
    int ActiveEmitters()
    {
        cParticleSystem* system = WorldParticleSystem(context.GetWorld());
        int active = 0;
        // Without a particle system the loop ends at once and the count is 0.
        for (int i = 0; system != nullptr && i < ParticleTestAccess::EmitterCount(*system); ++i)
            active += ParticleTestAccess::Emitters(*system)[size_t(i)].IsActive() ? 1 : 0;
        return active;
    }
    // A token spawned at the point and taken in by one update.
    cMapHero* SpawnToken(float px, float py)
    {
        auto* token = dynamic_cast<cMapHero*>(SpawnObject(kTypeMapHero, context.GetWorld()));
        // The ASSERT macros return without a value, so they can't be used in a function that
        // returns a pointer. A failure is recorded here instead, and callers stop on the null.
        EXPECT_NE(token, nullptr);
        if (token == nullptr)
            return nullptr;
        // Layer and position are set by hand before the first Tick, so that the update taking the
        // token in already finds it in place.
        InstanceFields(token).layer = FindPlayerLayer(context.GetWorld());
        token->SetPosition(px, py);
        Tick();
        return token;
    }
    // A token at (0, 0), appeared, on its way to (x, 0).
    cMapHero* WalkingToken(float x)
    {
        cMapHero* token = SpawnToken(0, 0);
        if (token != nullptr) {
            // Setting the mode directly skips the appearing phase, so the ticks a test counts
            // afterwards are all walking steps.
            TokenOf(token).mode = MAP_HERO_WALKING;
            token->WalkTo(vec2{x, 0.0f});
        }
        return token;
    }
};

// The bonus point is added first but has to come second among the folder's children. Its key 204
// matches stage 2 and level 4 as 2 * 100 + 4, which puts it behind the point of stage 0.
TEST_F(MapObjects, PointsReadTheirPropertiesAndSortByStageAndLevel)
{
    EXPECT_EQ(Bonus()->Stage(), 2);
    EXPECT_EQ(Bonus()->Level(), 4);
    EXPECT_EQ(Bonus()->StarCost(), 5);
    EXPECT_TRUE(Bonus()->IsBonus());
    EXPECT_EQ(Bonus()->TipName(), "tu_stars");
    EXPECT_EQ(Bonus()->GetSortKey(), 204u);
    ASSERT_EQ(Folder()->GetChildren().count, 2u);
    EXPECT_EQ(Folder()->GetChildren().At<cInstance>(0), Priced());
    EXPECT_EQ(Folder()->GetChildren().At<cInstance>(1), Bonus());
    // The look's frame gives the point its size (48 x 48 about its position).
    EXPECT_FLOAT_EQ(Bonus()->GetWidth(), 48.0f);
    EXPECT_FLOAT_EQ(Bonus()->GetOffsetX(), -24.0f);
}

TEST_F(MapObjects, TheFirstLookFollowsTheCostAndEveryLaterOneTheLockAndThePurchase)
{
    // Before any setter has run, both points show the star look because both have a cost, bonus
    // flag or not. The first SetLocked picks again, and the priced point without the flag then
    // drops to the plain look.
    EXPECT_EQ(Bonus()->Body().GetDesc(), Look(MAP_LOOK_STAR_ENABLE));
    EXPECT_EQ(Priced()->Body().GetDesc(), Look(MAP_LOOK_STAR_ENABLE));
    Priced()->SetLocked(false);
    EXPECT_EQ(Priced()->Body().GetDesc(), Look(MAP_LOOK_ENABLE));
    struct Case {
        bool locked;
        uint8_t bought;
        int look;
    };
    const Case cases[] = {{false, 0, MAP_LOOK_STAR_ENABLE},
                          {true, 0, MAP_LOOK_STAR_DISABLE},
                          {false, 1, MAP_LOOK_ENABLE},
                          {true, 1, MAP_LOOK_DISABLE}};
    // Each row sets both purchase and lock, so no row depends on what the one before it left
    // behind.
    for (const Case& c : cases) {
        Bonus()->SetProgress(0, c.bought != 0);
        Bonus()->SetLocked(c.locked);
        EXPECT_EQ(Bonus()->IsLocked(), c.locked);
        EXPECT_EQ(Bonus()->Body().GetDesc(), Look(c.look)) << c.locked << " " << int(c.bought);
    }
}

TEST_F(MapObjects, TheStarRowShowsThreeSlotsOrABonusCountAndNothingWhenLockedOrForSale)
{
    Priced()->SetLocked(false);
    const float slot = float(Look(MAP_LOOK_FULL_STAR)->bbxs);
    ASSERT_GT(slot, 0.0f);
    // Four stars go past the three slots on purpose: 0 to 3 taken give three icons, while 4 taken
    // give four, all full.
    for (int taken = 0; taken <= 4; ++taken) {
        Priced()->SetProgress(uint8_t(taken), false);
        const std::vector<cStarRowIcon> icons = Priced()->StarRowLayout(400.0f, 0);
        ASSERT_EQ(icons.size(), size_t(taken > 3 ? taken : 3)) << taken;
        // The row is centred on x = 400, so three icons start one and a half slots to its left.
        EXPECT_FLOAT_EQ(icons[0].left, 400.0f - slot * float(icons.size()) / 2.0f);
        for (size_t i = 0; i < icons.size(); ++i)
            EXPECT_EQ(icons[i].look, int(i) < taken ? MAP_LOOK_FULL_STAR : MAP_LOOK_EMPTY_STAR) << taken;
    }
    // A bonus point for sale has no row; bought, one icon beside its count.
    Bonus()->SetLocked(false);
    EXPECT_TRUE(Bonus()->StarRowLayout(400.0f, 30).empty());
    Bonus()->SetProgress(0, true);
    float textLeft = 0.0f;
    std::vector<cStarRowIcon> icons = Bonus()->StarRowLayout(400.0f, 30, &textLeft);
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].look, MAP_LOOK_EMPTY_STAR);
    // The star and its text, 30 wide, are centred as one block: with a slot of 20 the block is 50
    // wide and would start at 375, its text at 395.
    EXPECT_FLOAT_EQ(icons[0].left, 400.0f - (30.0f + slot) / 2.0f);
    EXPECT_FLOAT_EQ(textLeft, icons[0].left + slot);
    // A single star is enough to turn the icon full; the number itself is left to the text.
    Bonus()->SetProgress(1, true);
    EXPECT_EQ(Bonus()->StarRowLayout(400.0f, 30)[0].look, MAP_LOOK_FULL_STAR);
    Bonus()->SetLocked(true);
    EXPECT_TRUE(Bonus()->StarRowLayout(400.0f, 30).empty());
}

// A point's body is drawn scaled, offset and size alike: 1.2 while hovered,
// 0.7 while pressed (pressing wins over hovering), else 1.
TEST_F(MapObjects, AHoveredPointIsDrawnAtOnePointTwoAndAPressedOneAtZeroPointSeven)
{
    cMapPoint* point = Priced();
    ASSERT_NE(point->Body().GetDesc(), nullptr);
    ASSERT_NE(point->Body().GetDesc()->image, nullptr);
    // The loaded offset is half the size, where scaling about the position and about the centre
    // look the same. An uneven offset tells them apart: at 1.2 the left edge must move from -4 to
    // -4.8 from the position, and different x and y values expose swapped axes.
    InstanceFields(point).offsetX = -4.0f, InstanceFields(point).offsetY = -6.0f;
    struct Box {
        float left, top, right, bottom;
    };
    auto drawnBody = [&](bool hovered, bool pressed) {
        point->SetHovered(hovered);
        point->SetPressed(pressed);
        WorldTest::IdentityView();
        WorldTest::RecordingPass pass;
        point->Draw();
        // The box starts inside out so that the first vertex sets all four sides. If no body quad
        // was drawn its width stays negative, and the check on the plain box fails.
        Box box{1e9f, 1e9f, -1e9f, -1e9f};
        for (const WorldTest::RecordedQuad& quad : pass.dest.quads) {
            // Quads using another image are skipped, so that only the body shapes the box.
            if (quad.image != point->Body().GetDesc()->image)
                continue;
            for (const SpriteVertex& v : quad.vertices) {
                box.left = std::min(box.left, v.x), box.right = std::max(box.right, v.x);
                box.top = std::min(box.top, v.y), box.bottom = std::max(box.bottom, v.y);
            }
        }
        return box;
    };
    const Box plain = drawnBody(false, false);
    ASSERT_FLOAT_EQ(plain.right - plain.left, point->GetWidth());
    // Taking the offset off the unscaled box gives the point's position on screen, the fixed spot
    // that every scaled box is measured from.
    const float originX = plain.left - point->GetOffsetX(), originY = plain.top - point->GetOffsetY();
    struct Case {
        bool hovered, pressed;
        float scale;
    };
    for (const Case& c : {Case{false, false, 1.0f}, Case{true, false, 1.2f}, Case{false, true, 0.7f},
                          Case{true, true, 0.7f}}) {
        const Box box = drawnBody(c.hovered, c.pressed);
        EXPECT_NEAR(box.left, originX + point->GetOffsetX() * c.scale, 1e-3f) << c.hovered << c.pressed;
        EXPECT_NEAR(box.top, originY + point->GetOffsetY() * c.scale, 1e-3f) << c.hovered << c.pressed;
        EXPECT_NEAR(box.right - box.left, point->GetWidth() * c.scale, 1e-3f) << c.hovered << c.pressed;
        EXPECT_NEAR(box.bottom - box.top, point->GetHeight() * c.scale, 1e-3f) << c.hovered << c.pressed;
    }
}

// A bought bonus point writes its stars out of the bonus level's 30 beside
// its star, in the tutorial font.
TEST_F(MapObjects, ABoughtBonusPointCountsItsStarsOutOfThirty)
{
    class RecordingFont : public Orvo::Font {
    public:
        // A fixed 8 units per character keeps the text width independent of real glyphs: "0/30" is
        // 32 wide.
        int TextWidth(const std::string& text) override { return 8 * int(text.size()); }
        void DrawText(Orvo::Graphics*, int, int, const std::string& text, const Orvo::Color&,
                      const Orvo::Rect&) override
        {
            drawn.push_back(text);
        }
        Orvo::Font* Clone() override { return new RecordingFont(*this); }
        std::vector<std::string> drawn;
    };
    RecordingFont font;
    Orvo::Font* const kept = FONT_TUTORIAL;
    // The global font pointer is swapped for a local object, so it must be put back before the
    // function ends or it would dangle. The loop therefore uses EXPECT, which carries on after a
    // failure and still reaches the restoring line.
    FONT_TUTORIAL = &font;
    cMapPoint* point = Bonus();
    point->SetLocked(false);
    for (const int taken : {0, 1, 29, 30}) {
        point->SetProgress(uint8_t(taken), true);
        font.drawn.clear();
        WorldTest::IdentityView();
        WorldTest::RecordingPass pass;
        point->Draw();
        // Comparing the whole list also proves that exactly one text was drawn, with nothing
        // before or after it.
        EXPECT_EQ(font.drawn, std::vector<std::string>{std::to_string(taken) + "/30"}) << taken;
    }
    FONT_TUTORIAL = kept;
}

TEST_F(MapObjects, TheTokenAppearsUnderFallingSparksForOneHundredFiftySteps)
{
    // Emitters are counted before the spawn, so the check sees only the two that the token adds.
    const int before = ActiveEmitters();
    cMapHero* token = SpawnToken(0, 0);
    ASSERT_NE(token, nullptr);
    EXPECT_EQ(token->Mode(), MAP_HERO_APPEARING);
    EXPECT_TRUE(token->HasFlag(INSTANCE_ENABLED));
    EXPECT_EQ(ActiveEmitters(), before + 2);
    // SpawnToken has already used one update to take the token in. After 150 more it is still
    // appearing, and the next one switches it to walking with its mode counter back at 0.
    Tick(150);
    EXPECT_EQ(token->Mode(), MAP_HERO_APPEARING);
    Tick();
    EXPECT_EQ(token->Mode(), MAP_HERO_WALKING);
    EXPECT_EQ(TokenOf(token).modeTicks, 0);
}

TEST_F(MapObjects, TheTokenWalksOneUnitAStepOvershootsTheLastAndFacesItsWay)
{
    // The target lies between whole steps: after ten steps the token is at 10 with 0.5 left, so it
    // hasn't arrived, and the eleventh full step carries it to 11, where it stays.
    cMapHero* token = WalkingToken(10.5f);
    ASSERT_NE(token, nullptr);
    Tick(10);
    EXPECT_NEAR(token->GetX(), 10.0f, 1e-4f);
    EXPECT_FALSE(token->Arrived());
    EXPECT_EQ(token->GetAction(), MAP_HERO_MOVE);
    EXPECT_EQ(token->GetProtoCopy().flags & PROTO_FLIP_X, 0);
    Tick();
    EXPECT_NEAR(token->GetX(), 11.0f, 1e-4f);
    EXPECT_TRUE(token->Arrived());
    Tick(5);
    EXPECT_NEAR(token->GetX(), 11.0f, 1e-4f);
    EXPECT_EQ(token->GetAction(), MAP_HERO_IDLE);
    // Left, the token is mirrored; the last thousandth is walked as it is.
    token->WalkTo(vec2{5.0f, 0.0f});
    Tick();
    EXPECT_NE(token->GetProtoCopy().flags & PROTO_FLIP_X, 0);
    // With only 0.0005 left, a full step would end at 4.0005. The token must land on 5 instead.
    InstanceFields(token).x = 5.0005f;
    token->WalkTo(token->Target());
    Tick();
    EXPECT_FLOAT_EQ(token->GetX(), 5.0f);
}

// The token is mirrored exactly while its step goes left: right, straight
// up or straight down it faces right again, from a mirrored start.
TEST_F(MapObjects, TheTokenIsMirroredExactlyWhileItWalksLeft)
{
    cMapHero* token = WalkingToken(100.0f);
    ASSERT_NE(token, nullptr);
    struct Case {
        float dx, dy;
        bool mirrored;
    };
    for (const Case& c : {Case{50.0f, 0.0f, false}, Case{-50.0f, 0.0f, true}, Case{0.0f, 50.0f, false},
                          Case{0.0f, -50.0f, false}, Case{-0.01f, 50.0f, true}, Case{0.01f, -50.0f, false}}) {
        InstanceFields(token).x = 0.0f, InstanceFields(token).y = 0.0f;
        // Each row first walks left to set the mirror flag, and the ASSERT confirms it. Otherwise
        // a row expecting no mirroring could pass on a flag that was never set.
        token->WalkTo(vec2{-50.0f, 0.0f});
        Tick();
        ASSERT_NE(token->GetProtoCopy().flags & PROTO_FLIP_X, 0);
        InstanceFields(token).x = 0.0f, InstanceFields(token).y = 0.0f;
        token->WalkTo(vec2{c.dx, c.dy});
        Tick();
        EXPECT_EQ((token->GetProtoCopy().flags & PROTO_FLIP_X) != 0, c.mirrored) << c.dx << ", " << c.dy;
    }
}

TEST_F(MapObjects, LeavingStopsTheTokenAndWipesItOutTopFirst)
{
    cMapHero* token = WalkingToken(100.0f);
    ASSERT_NE(token, nullptr);
    // After five steps the target at 100 is still far off, so a token that stands still from here
    // on was stopped by Leave and not by arriving.
    Tick(5);
    const int before = ActiveEmitters();
    token->Leave();
    EXPECT_EQ(ActiveEmitters(), before + 2);
    const float x = token->GetX();
    Tick(150);
    EXPECT_FLOAT_EQ(token->GetX(), x);
    EXPECT_EQ(token->Mode(), MAP_HERO_LEAVING);
    Tick();
    EXPECT_EQ(token->Mode(), MAP_HERO_GONE);

    struct Case {
        int mode, ticks;
        uint8_t top, bottom;
    };
    // Each half of the wipe takes 75 ticks. Appearing brings in the bottom first and then the top;
    // leaving fades the top first and then the bottom. At tick 74 the rising alpha is 74 * 255 /
    // 75, cut to 251, and the falling one is 255 - 251 = 4. Tick 149 of leaving is tick 74 of its
    // second half, so the bottom is at 4.
    const Case cases[] = {
        {MAP_HERO_APPEARING, 0, 0, 0},    {MAP_HERO_APPEARING, 74, 0, 251}, {MAP_HERO_APPEARING, 75, 0, 255},
        {MAP_HERO_APPEARING, 150, 255, 255}, {MAP_HERO_LEAVING, 0, 255, 255}, {MAP_HERO_LEAVING, 74, 4, 255},
        {MAP_HERO_LEAVING, 75, 0, 255},   {MAP_HERO_LEAVING, 149, 0, 4},
    };
    for (const Case& c : cases) {
        // Entries 0 and 1 are the top pair and entries 2 and 3 the bottom pair; both of a pair
        // must match, so the fade runs only from top to bottom.
        uint8_t alphas[4];
        cMapHero::WipeAlphas(c.mode, c.ticks, alphas);
        EXPECT_EQ(alphas[0], c.top) << c.mode << " " << c.ticks;
        EXPECT_EQ(alphas[1], c.top);
        EXPECT_EQ(alphas[2], c.bottom) << c.mode << " " << c.ticks;
        EXPECT_EQ(alphas[3], c.bottom);
    }
}

}  // namespace
