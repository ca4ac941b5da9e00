// The exit gate's drawing: what each state puts on the screen, in order,
// and a frame of the crumbling wall through the software 3D device.
#include <cstdlib>
#include <vector>

#include "framework/resources/image_lib.hpp"
#include "game/objects/entrance.hpp"
#include "tests/game/objects/objects_level_fixture.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/entrance_test_access.hpp"
#include "tests/support/world_draw.hpp"

using ObjectsTest::LevelFixture;

namespace {

constexpr uint32_t kGate = 14;

struct GateDrawing : LevelFixture {
    cEntrance* gate = nullptr;
    void SetUp() override
    {
        Load(std::string(TestSupport::GameDataDir()) + "/data/maps/objects_test.map");
        ASSERT_NE(Hero(), nullptr);
        context.GetCamera().SetSnap(true);
        Tick();
        gate = Object<cEntrance>(kGate);
        ASSERT_NE(gate, nullptr);
        const vec2 centre = gate->GetCenter();
        Hero()->MoveTo(centre.x - 80.0f, centre.y + 64.0f);
        Tick();
    }
    void TouchGate()
    {
        const vec2 centre = gate->GetCenter();
        Hero()->MoveTo(centre.x, centre.y + 20.0f);
        Tick();
    }
    void TickUntil(int32_t state)
    {
        for (int i = 0; i < 1000 && gate->GetGateState() != state; ++i)
            Tick();
        ASSERT_EQ(gate->GetGateState(), state);
    }
    // The images of the quads the gate draws, in order.
    std::vector<Orvo::Image*> DrawnImages()
    {
        WorldTest::RecordingPass pass;
        gViewCenterX = context.GetWorld()->GetViewCenterX();
        gViewCenterY = context.GetWorld()->GetViewCenterY();
        gate->Draw();
        std::vector<Orvo::Image*> images;
        for (const WorldTest::RecordedQuad& quad : pass.dest.quads)
            images.push_back(quad.image);
        if (!pass.dest.dual.empty())
            images.push_back(pass.dest.dualSecond);
        return images;
    }
};

}  // namespace

TEST_F(GateDrawing, EachStateDrawsItsOwnImagesInOrder)
{
    Orvo::Image* wall = gate->GetProto()->image;
    ASSERT_NE(EntranceOf(*gate).pupilImage, nullptr);
    ASSERT_NE(EntranceOf(*gate).eyePlateImage, nullptr);
    const EntranceState face = EntranceOf(*gate);
    EXPECT_EQ(DrawnImages(),
              (std::vector<Orvo::Image*>{wall, face.pupilImage, face.pupilImage, face.eyePlateImage}));
    TouchGate();
    TickUntil(ENTRANCE_CRUMBLING);
    // The wall now goes out as crumble pieces, not as a quad.
    EXPECT_EQ(DrawnImages(), (std::vector<Orvo::Image*>{EntranceOf(*gate).crystalImage, EntranceOf(*gate).gateImage}));
    TickUntil(ENTRANCE_OPEN);
    Tick();  // the first open tick starts a blink at time 0: no sheen yet
    EXPECT_EQ(EntranceOf(*gate).blinkTime, 0.0f);
    EXPECT_EQ(DrawnImages(), (std::vector<Orvo::Image*>{EntranceOf(*gate).crystalImage, EntranceOf(*gate).gateImage}));
    Tick();
    EXPECT_EQ(EntranceOf(*gate).blinkTime, 10.0f);
    EXPECT_EQ(DrawnImages(), (std::vector<Orvo::Image*>{EntranceOf(*gate).crystalImage, EntranceOf(*gate).blinkImage}));
}

TEST_F(GateDrawing, TheOpenCrystalPulsesAndTheSheenSlidesAcrossTheGate)
{
    TouchGate();
    TickUntil(ENTRANCE_OPEN);
    const struct {
        uint32_t openTime;
        uint32_t added;
    } pulses[] = {{0, 0x101010}, {500, 0x202020}, {1500, 0x000000}};
    for (const auto& pulse : pulses) {
        EntranceOf(*gate).openTime = pulse.openTime;
        WorldTest::RecordingPass pass;
        gate->Draw();
        ASSERT_FALSE(pass.dest.quads.empty());
        EXPECT_EQ(pass.dest.quads[0].image, EntranceOf(*gate).crystalImage);
        for (const SpriteVertex& v : pass.dest.quads[0].vertices)
            EXPECT_EQ(v.specular, pulse.added) << pulse.openTime;
    }
    EntranceOf(*gate).blinkTime = 500.0f;
    WorldTest::RecordingPass pass;
    gate->Draw();
    ASSERT_EQ(pass.dest.dual.size(), 6u);
    EXPECT_EQ(pass.dest.dualSecond, EntranceOf(*gate).blinkImage);
    EXPECT_EQ(pass.dest.dualMode, 1);
    // s = 1 - 500 / 2000: the window from (0.75, 0.75) to (1.25, 1.25).
    float minU = 10, maxU = -10;
    for (const DualSpriteVertex& v : pass.dest.dual) {
        minU = std::min(minU, v.u2);
        maxU = std::max(maxU, v.u2);
    }
    EXPECT_FLOAT_EQ(minU, 0.75f);
    EXPECT_FLOAT_EQ(maxU, 1.25f);
}

TEST_F(GateDrawing, MidCrumbleTheGateShowsWhereTheWallHasGone)
{
    TouchGate();
    TickUntil(ENTRANCE_CRUMBLING);
    Tick(120);  // more than half the wall has started to fall
    ASSERT_EQ(gate->GetGateState(), ENTRANCE_CRUMBLING);
    WorldTest::SoftwarePass pass(800, 600);
    DrawWorld(0, 0, context.GetWorld());
    std::vector<uint32_t> frame = pass.Frame();
    if (const char* folder = std::getenv("ORVO_SCREENSHOT_DIR")) {
        ImageLib::Image shot;
        shot.mWidth = 800;
        shot.mHeight = 600;
        shot.mBits = frame.data();
        EXPECT_TRUE(ImageLib::SavePng(std::string(folder) + "/gate_crumbling.png", shot));
        shot.mBits = nullptr;
    }
    // The wall's top rows have crumbled away: there the gate's frame shows
    // in front of the crystal's blue; the bottom row still stands as brick.
    const vec2 topLeft = gate->ToScreen(gate->GetX() + gate->GetOffsetX(), gate->GetY() + gate->GetOffsetY());
    const int left = int(topLeft.x), top = int(topLeft.y);
    const auto at = [&](int dx, int dy) { return frame[size_t((top + dy) * 800 + left + dx)]; };
    const auto red = [](uint32_t c) { return int(c >> 16 & 255); };
    const auto blue = [](uint32_t c) { return int(c & 255); };
    // The gate's arch, where the wall is gone, in the gate picture's own
    // colour there (its edge filtering lets a trace of the sky behind
    // through).
    ImageLib::Image* picture =
        ImageLib::LoadImageFile(std::string(TestSupport::GameDataDir()) + "/data/objects/entrance/gate.png", false);
    ASSERT_NE(picture, nullptr);
    const uint32_t arch = picture->GetBits()[4 * picture->mWidth + 64];
    delete picture;
    ASSERT_EQ(arch >> 24, 255u);
    const uint32_t frameColour = at(64, 4);
    EXPECT_NEAR(red(frameColour), red(arch), 2);
    EXPECT_NEAR(int(frameColour >> 8 & 255), int(arch >> 8 & 255), 2);
    EXPECT_NEAR(blue(frameColour), blue(arch), 2);
    EXPECT_GT(blue(at(64, 60)), red(at(64, 60)) + 64);  // the crystal's tip
    EXPECT_GT(red(at(64, 125)), 0x40);  // brick
    EXPECT_GT(red(at(64, 125)), blue(at(64, 125)));
}

TEST_F(GateDrawing, TheFlagClimbsItsBoxOverTheFirstSecond)
{
    auto* flag = Object<cEntranceFlag>(kGate + 1);
    ASSERT_NE(flag, nullptr);
    ASSERT_NE(FlagOf(*flag).flagAnimation.image, nullptr);
    const auto drawnTop = [&]() {
        WorldTest::RecordingPass pass;
        flag->Draw();
        float top = 1e9f;
        for (const WorldTest::RecordedQuad& quad : pass.dest.quads)
            for (const SpriteVertex& v : quad.vertices)
                top = std::min(top, v.y);
        return pass.dest.quads.empty() ? -1.0f : top;
    };
    EXPECT_EQ(drawnTop(), -1.0f);  // not raised: only its own (empty) sprite
    TouchGate();
    Tick(50);
    WorldTest::IdentityView();  // the camera's step moved the view
    vec2 boxOrigin, boxSize;
    flag->GetLocalBox(boxOrigin, boxSize);
    const float boxTop = flag->ToScreen(flag->GetX(), flag->GetY() + boxOrigin.y).y;
    // Half way: the flag's top lies half its free height below the box top.
    const float rise = (boxSize.y - FlagOf(*flag).frameHeight) * float(1000 - flag->RaisedTime()) / 1000.0f;
    EXPECT_GT(rise, 0.0f);
    EXPECT_FLOAT_EQ(drawnTop(), boxTop + rise + FlagOf(*flag).frameY);
    Tick(60);
    WorldTest::IdentityView();
    EXPECT_GT(flag->RaisedTime(), 1000u);
    EXPECT_FLOAT_EQ(drawnTop(), boxTop + FlagOf(*flag).frameY);
    EXPECT_EQ(FlagOf(*flag).player.GetScaleX(), 1.0f);
}
