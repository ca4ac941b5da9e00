// Particles and a water mesh drawn into the screen image of a 3D display on
// the software device: what lands in the frame.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/graphics/graphics.hpp"
#include "game/effects/particle_system.hpp"
#include "game/effects/water_mesh.hpp"
#include "game/world/math_helpers.hpp"
#include "tests/support/particle_test_access.hpp"
#include "tests/support/world_draw.hpp"

namespace {

// A texture of w x h whose columns left of the middle have one colour and
// the others another.
std::unique_ptr<Orvo::MemoryImage> Halves(WorldTest::SoftwarePass& pass, int w, int h, uint32_t left,
                                          uint32_t right)
{
    std::vector<uint32_t> px(size_t(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[size_t(y * w + x)] = x < w / 2 ? left : right;
    return pass.Texture(px, w, h);
}

}  // namespace

TEST(EffectsPixels, ParticlesLandCentredOnTheirPositionInTheirColour)
{
    WorldTest::SoftwarePass screen;
    auto white = Halves(screen, 8, 8, 0xFFFFFFFFu, 0xFFFFFFFFu);
    cParticlePreset plain, tinted;
    plain.Init(white.get(), 0, 0, kParticleInUse, 1, 0.5f, 1);
    tinted.Init(white.get(), 0, 0, kParticleInUse | kParticleColorize | kParticleAdditive, 1, 0.5f, 1);
    for (sParticleKey& k : tinted.keys) {
        k.green = 0;
        k.blue = 0;
    }
    cParticleSystem system;
    system.Init(1, 4);
    ParticleTestAccess::DrawOffsetX(system) = -100;  // the owner's view starts at x 100
    auto put = [&](const cParticlePreset& preset, float x, float y) {
        cParticle& p = *system.TakeParticle();
        p.preset = &preset;
        p.flags = preset.flags;
        p.x = x;
        p.y = y;
        p.lifetime = 100;
    };
    put(plain, 112, 12);
    put(tinted, 148, 30);
    put(tinted, 148, 30);  // additive twice: still red, no other channel
    system.Draw(*screen.graphics);
    const std::vector<uint32_t> frame = screen.Frame();
    auto at = [&](int x, int y) { return frame[size_t(y * screen.width + x)] & 0xFFFFFFu; };
    EXPECT_EQ(at(8, 8), 0xFFFFFFu);
    EXPECT_EQ(at(15, 15), 0xFFFFFFu);
    EXPECT_EQ(at(7, 8), 0u);
    EXPECT_EQ(at(16, 12), 0u);
    EXPECT_EQ(at(44, 26), 0xFF0000u);
    EXPECT_EQ(at(51, 33), 0xFF0000u);
    EXPECT_EQ(at(52, 30), 0u);
    EXPECT_EQ(at(30, 30), 0u);
}

TEST(EffectsPixels, ScrolledWaterMeshWrapsTheTextureInsideTheRectangle)
{
    WorldTest::SoftwarePass screen;
    auto texture = Halves(screen, 32, 32, 0xFFFF0000u, 0xFF0000FFu);
    gRandomState = kRandomSeed;
    cWaterMesh mesh;
    // Scrolled by half the texture: the blue half comes first.
    mesh.BuildPlane(5, 5, texture.get(), 0, 0, 64, 48, 16, 0);
    EXPECT_EQ(mesh.TriangleCount(), 60);
    screen.graphics->SetColor(Orvo::Color::White);
    screen.graphics->DrawTrianglesTex(mesh.Texture(), mesh.Triangles(), mesh.TriangleCount());
    const std::vector<uint32_t> frame = screen.Frame();
    auto at = [&](int x, int y) { return frame[size_t(y * screen.width + x)] & 0xFFFFFFu; };
    for (int y : {2, 24, 45}) {
        EXPECT_EQ(at(2, y), 0x0000FFu) << y;
        EXPECT_EQ(at(29, y), 0x0000FFu) << y;
        EXPECT_EQ(at(34, y), 0xFF0000u) << y;
        EXPECT_EQ(at(61, y), 0xFF0000u) << y;
    }
}
