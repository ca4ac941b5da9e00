/*
 * Tests the animated UI sprites: an image with a texture scrolling over it, a quad that sways on
 * one side, and the caustic and wave meshes. Each test builds a sprite from string properties,
 * steps it with Update and then reads its state, often through UiTestAccess. Drawing is observed
 * by making a recording image the target of a Graphics, so each overridden blit becomes an entry
 * in draws, in call order. That list keeps growing, so a test that draws again on the same
 * recorder clears it first. The skew and mesh tests reset the shared random state before building
 * their sprites.
 */
#include "game/ui/sprite_water.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "framework/graphics/graphics.hpp"
#include "framework/graphics/memory_image.hpp"
#include "game/world/math_helpers.hpp"
#include "tests/game/effects/effects_test_support.hpp"
#include "tests/game/ui/ui_test_support.hpp"
#include "tests/support/ui_test_access.hpp"
#include "tests/support/water_mesh_test_access.hpp"

using DataGen::DtmProperties;
using EffectsTest::RecordingImage;
using UiTest::MakeSprite;
using WorldTest::SizedImage;

namespace {

// Also records the plain, dual-texture and UV draws, with their texture
// rectangle in the draw's matrix row 0 (u0, v0, u1) and centre (v1).
class WaterRecorder : public RecordingImage {
public:
    void Blt(Orvo::Image* s, int x, int y, const Orvo::Rect& src, const Orvo::Color& c, int mode) override
    {
        draws.push_back(EffectsTest::MakeDraw("Blt", s, float(x), float(y), src, c, mode));
    }
    void BltDualTexture(Orvo::Image* s, float x, float y, float, float, const Orvo::Rect& src, const Orvo::Color& c,
                        int mode, Orvo::Image* second, float u0, float v0, float u1, float v1, int) override
    {
        Add("Dual", s, x, y, src, c, mode, u0, v0, u1, v1);
        // Grows only on dual-texture draws, so its index counts those and not the entries of
        // draws: the first second texture is seconds[0] although its draw is draws[1].
        seconds.push_back(second);
    }
    void StretchBltUV(Orvo::Image* s, float x, float y, float, float, const Orvo::Color& c, int mode, bool, float u0,
                      float v0, float u1, float v1) override
    {
        // This call has no source rectangle, so an empty one is recorded in its place.
        Add("UV", s, x, y, Orvo::Rect(), c, mode, u0, v0, u1, v1);
    }
    std::vector<Orvo::Image*> seconds;

private:
    void Add(const char* op, Orvo::Image* s, float x, float y, const Orvo::Rect& src, const Orvo::Color& c, int mode,
             float u0, float v0, float u1, float v1)
    {
        EffectsTest::Draw d = EffectsTest::MakeDraw(op, s, x, y, src, c, mode);
        d.matrix.m[0][0] = u0, d.matrix.m[0][1] = v0, d.matrix.m[0][2] = u1;
        d.centerX = v1;
        draws.push_back(d);
    }
};

// Builds a w x h image row by row, with pixel (x, y) at index y * w + x. The callback is a plain
// function pointer, so only lambdas without captures can be passed.
std::unique_ptr<Orvo::MemoryImage> Pixels(int w, int h, uint32_t (*pixel)(int, int))
{
    auto image = std::make_unique<Orvo::MemoryImage>();
    image->Create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image->GetBits()[y * w + x] = pixel(x, y);
    return image;
}

}  // namespace

TEST(UiWater, TextureScrollsOneRepeatPerVelocityUpdatesAlongTheAngle)
{
    // The velocity is the number of updates one repeat takes, so 100 gives 0.01 an update and 150
    // updates give 1.5, which wraps to 0.5. A negative scroll keeps its sign: angle 180 at
    // velocity 50 gives 10 x -1/50 = -0.2. Velocity 0 means no movement.
    auto image = SizedImage(64, 32);
    struct Case {
        const char* angle;
        const char* velocity;
        int updates;
        float u, v;
    } cases[] = {
        {"0", "100", 1, 0.01f, 0.0f},   {"0", "100", 150, 0.5f, 0.0f},  {"0", "100", 100, 0.0f, 0.0f},
        {"90", "100", 30, 0.0f, 0.3f},  {"90", "100", 200, 0.0f, 0.0f}, {"180", "50", 10, -0.2f, 0.0f},
        {"45", "0", 30, 0.0f, 0.0f},    {"0", "-100", 30, -0.3f, 0.0f},
    };
    for (const Case& c : cases) {
        auto water = MakeSprite<sSpriteWater>(0, 0, 64, 32, image.get(),
                                              {{"_floatAngle", c.angle}, {"_intVelocity", c.velocity}});
        for (int i = 0; i < c.updates; ++i)
            water->Update(0);
        // The scroll is built up over as many as 200 updates and goes through sine and cosine, so
        // it is compared with a tolerance and not exactly.
        EXPECT_NEAR(water->ScrollU(), c.u, 1e-5f) << c.angle << " " << c.velocity << " " << c.updates;
        EXPECT_NEAR(water->ScrollV(), c.v, 1e-5f) << c.angle << " " << c.velocity << " " << c.updates;
        // Matters for velocity 0, where a step of 1 / velocity would be infinite or not a number.
        EXPECT_TRUE(std::isfinite(water->ScrollU()) && std::isfinite(water->ScrollV()));
    }
}

TEST(UiWater, DrawsTheImageThenTheTextureThroughTheMaskOrStretched)
{
    // The column is added to the lowest byte, so a copied pixel shows which x it came from.
    auto image = Pixels(4, 2, [](int x, int) { return 0xFF102030u + uint32_t(x); });
    // Red holds x * 60 + y, different for each pixel and at most 3 * 60 + 1 = 181, so it never
    // spills out of its byte.
    auto mask = Pixels(4, 2, [](int x, int y) { return 0xFF000000u | uint32_t(x * 60 + y) << 16; });
    auto texture = SizedImage(16, 8);
    auto zeroTexture = SizedImage(0, 8);
    DtmProperties keys = {{"_floatTexScaleX", "2"}, {"_floatTexScaleY", "4"}, {"_intVelocity", "10"},
                          {"_colorItemWater", "255"}, {"_intAlphaColor", "100"}};
    auto water = MakeSprite<sSpriteWater>(5, 6, 4, 2, image.get(), keys);
    UiTestAccess::Of(*water).texture = texture.get();
    UiTestAccess::Of(*water).mask = mask.get();
    // The masked copy is put in place by hand because the texture and mask were set directly. Draw
    // picks the dual-texture path by this copy, as the reset further down shows.
    UiTestAccess::Of(*water).combined = MakeMaskedImage(image.get(), mask.get());
    ASSERT_NE(UiTestAccess::Of(*water).combined, nullptr);
    auto* combined = dynamic_cast<Orvo::MemoryImage*>(UiTestAccess::Of(*water).combined.get());
    ASSERT_NE(combined, nullptr);
    EXPECT_EQ(combined->GetBits()[1], 0x3C102031u);   // alpha = the mask's red (60)
    EXPECT_EQ(combined->GetBits()[6], 0x79102032u);   // x 2, y 1: 121
    // The colour property 255 is pure red, with red in the low byte; the alpha of 100 comes from
    // its own property.
    EXPECT_EQ(UiTestAccess::Of(*water).waterColor, Orvo::Color(255, 0, 0, 100));

    // One update at velocity 10 scrolls by a tenth of a repeat, the du used in the numbers below.
    water->Update(0);
    WaterRecorder dest;
    Orvo::Graphics g(&dest);
    water->Draw(&g);
    ASSERT_EQ(dest.draws.size(), 2u);
    EXPECT_EQ(dest.draws[0].op, "Blt");
    EXPECT_EQ(dest.draws[0].color, 0xFFFFFFFFu);  // untinted
    EXPECT_EQ(dest.draws[1].op, "Dual");
    EXPECT_EQ(dest.draws[1].source, UiTestAccess::Of(*water).combined.get());
    EXPECT_EQ(dest.seconds[0], texture.get());
    EXPECT_EQ(dest.draws[1].color, Orvo::Color(255, 0, 0, 100).ToInt());
    // uS = 4 x 2 / 16 = 0.5, vS = 2 x 4 / 8 = 1, du = 1 / 10.
    EXPECT_FLOAT_EQ(dest.draws[1].matrix.m[0][0], 0.6f);
    // The rectangle starts one span in and is one span long: u runs from 0.5 + 0.1 = 0.6 to 0.6 +
    // 0.5 = 1.1. Only u scrolls here, so v runs from 1 to 2.
    EXPECT_FLOAT_EQ(dest.draws[1].matrix.m[0][1], 1.0f);
    EXPECT_FLOAT_EQ(dest.draws[1].matrix.m[0][2], 1.1f);
    EXPECT_FLOAT_EQ(dest.draws[1].centerX, 2.0f);
    // The tint must not stay on after Draw, or it would colour whatever is drawn next with the
    // same Graphics.
    EXPECT_FALSE(g.GetTintImages());

    // Without a mask the texture is stretched over the image.
    UiTestAccess::Of(*water).combined.reset();
    dest.draws.clear();
    water->Draw(&g);
    ASSERT_EQ(dest.draws.size(), 2u);
    EXPECT_EQ(dest.draws[1].op, "UV");
    EXPECT_EQ(dest.draws[1].source, texture.get());

    // Without a texture, or with one without width, only the image.
    for (Orvo::Image* none : {static_cast<Orvo::Image*>(nullptr), static_cast<Orvo::Image*>(zeroTexture.get())}) {
        // The u span divides by the texture's width, so a width of 0 has to be treated like no
        // texture at all.
        UiTestAccess::Of(*water).texture = none;
        dest.draws.clear();
        water->Draw(&g);
        ASSERT_EQ(dest.draws.size(), 1u);
        EXPECT_EQ(dest.draws[0].op, "Blt");
    }

    // A mask of another size keeps the image's own alpha.
    auto other = Pixels(3, 2, [](int, int) { return 0xFF000000u; });
    auto kept = MakeMaskedImage(image.get(), other.get());
    EXPECT_EQ(dynamic_cast<Orvo::MemoryImage*>(kept.get())->GetBits()[1], 0xFF102031u);
    EXPECT_EQ(MakeMaskedImage(texture.get(), mask.get()), nullptr);  // no pixels to copy
}

TEST(UiSkew, PushSwaysTheSideAndDecays)
{
    // A fixed seed makes the random numbers used from here on the same in each run.
    gRandomState = kRandomSeed;
    auto image = SizedImage(16, 16);
    auto skew = MakeSprite<sSpriteSkew>(100, 100, 50, 40, image.get(), {{"_intSide", "1"}});
    // The quad covers x 100 to 150 and y 100 to 140, so x = 400 misses it and x = 120, y = 120
    // hits it.
    PushSkew(skew.get(), 400.0f, 120.0f, 50.0f, 0.0f);  // outside: nothing
    EXPECT_EQ(UiTestAccess::Of(*skew).pushX, 0.0f);
    PushSkew(skew.get(), 120.0f, 120.0f, 50.0f, 0.0f);
    EXPECT_EQ(UiTestAccess::Of(*skew).pushX, 50.0f);
    // One step adds the push to the velocity and the velocity to the displacement before the
    // decay, which is why both end at the same value after a start from rest.
    skew->Update(0);
    // 50 x 0.00025 = 0.0125, then everything decays by 2 %.
    EXPECT_FLOAT_EQ(UiTestAccess::Of(*skew).velocityX, 0.0125f * 0.98f);
    EXPECT_FLOAT_EQ(UiTestAccess::Of(*skew).displacementX, 0.0125f * 0.98f);
    EXPECT_FLOAT_EQ(UiTestAccess::Of(*skew).pushX, 49.0f);
    // The spring is the negated displacement after its decay. It was still zero during this first
    // step, so it starts pulling back with the next one.
    EXPECT_FLOAT_EQ(UiTestAccess::Of(*skew).springX, -UiTestAccess::Of(*skew).displacementX);
    float largest = 0.0f, smallest = 0.0f;
    // 3000 steps are enough for the push to fade and the swing to die out; the extremes on the way
    // prove that it overshot its rest position.
    for (int i = 0; i < 3000; ++i) {
        skew->Update(0);
        largest = std::max(largest, UiTestAccess::Of(*skew).displacementX);
        smallest = std::min(smallest, UiTestAccess::Of(*skew).displacementX);
    }
    EXPECT_GT(largest, 1.0f);   // it swings out ...
    EXPECT_LT(smallest, 0.0f);  // ... and back past its rest
    EXPECT_NEAR(UiTestAccess::Of(*skew).displacementX, 0.0f, 1e-3f);  // and settles

    // Only the right side's vertices move.
    UiTestAccess::Of(*skew).displacementX = 5.0f;
    // Two triangles: 0, 1, 2 are top left, top right, bottom right, and 3, 4, 5 are bottom right,
    // bottom left, top left. The right side is therefore 1, 2 and 3, which move from 150 to 155.
    Orvo::TexturedVertex v[6];
    skew->DisplacedVertices(v);
    EXPECT_EQ(v[0].x, 100.0f);
    EXPECT_EQ(v[1].x, 155.0f);
    EXPECT_EQ(v[2].x, 155.0f);
    EXPECT_EQ(v[3].x, 155.0f);
    EXPECT_EQ(v[4].x, 100.0f);
    // A push lands inside the quad as it is drawn.
    const float before = UiTestAccess::Of(*skew).pushX;
    // 152 is past the resting edge at 150 but inside the displaced one at 155. The push is added
    // to what is left of the earlier one.
    PushSkew(skew.get(), 152.0f, 120.0f, 1.0f, 0.0f);
    EXPECT_EQ(UiTestAccess::Of(*skew).pushX, before + 1.0f);
}

TEST(UiSkew, NoiseMovesTheChosenSideAndOtherSidesStayPut)
{
    gRandomState = kRandomSeed;
    auto image = SizedImage(16, 16);
    struct Case {
        const char* side;
        // The three vertices on the chosen side: 0 is left, 1 right, 2 top and 3 bottom. One
        // corner of each side belongs to both triangles and so counts twice. Side 7 does not
        // exist, and -1 matches no index, so nothing may move.
        int moved[3];
    } cases[] = {{"0", {0, 5, 4}}, {"1", {1, 2, 3}}, {"2", {0, 5, 1}}, {"3", {2, 3, 4}}, {"7", {-1, -1, -1}}};
    for (const Case& c : cases) {
        auto skew = MakeSprite<sSpriteSkew>(0, 0, 10, 10, image.get(),
                                            {{"_intSide", c.side}, {"_floatNoiseX", "3"}, {"_intNoisePeriodX", "400"}});
        // Sets a known starting phase. From 0, one update gives the full noise of 3 and moves the
        // phase on by 10 of its 400.
        UiTestAccess::Of(*skew).noisePhaseX = 0;
        skew->Update(0);
        EXPECT_EQ(UiTestAccess::Of(*skew).noiseOffsetX, 3.0f);
        EXPECT_EQ(UiTestAccess::Of(*skew).noisePhaseX, 10);
        Orvo::TexturedVertex v[6];
        skew->DisplacedVertices(v);
        for (int i = 0; i < 6; ++i) {
            const bool moved = i == c.moved[0] || i == c.moved[1] || i == c.moved[2];
            // Left and right take the x noise on y, top and bottom on x.
            const bool crosswise = c.side[0] == '0' || c.side[0] == '1';
            const float dx = moved && !crosswise ? 3.0f : 0.0f, dy = moved && crosswise ? 3.0f : 0.0f;
            // The stored vertices are the resting shape. With no push the displacement is zero, so
            // the noise is the only difference.
            EXPECT_EQ(v[i].x, UiTestAccess::Of(*skew).vertices[i].x + dx) << c.side << " " << i;
            EXPECT_EQ(v[i].y, UiTestAccess::Of(*skew).vertices[i].y + dy) << c.side << " " << i;
        }
    }
}

TEST(UiCausticAndWave, MeshesFollowTheSpriteAndTheCausticMirrors)
{
    gRandomState = kRandomSeed;
    auto image = SizedImage(32, 32);
    auto caustic = MakeSprite<sSpriteCaustic>(10, 20, 100, 50, image.get());
    // These count vertices, not cells: 6 columns make 5 cells across, and the last vertex is (5,
    // 5).
    EXPECT_EQ(UiTestAccess::Of(*caustic).meshA.Columns(), 6);
    EXPECT_EQ(UiTestAccess::Of(*caustic).meshA.Rows(), 6);
    // Mesh B runs from the far corner back.
    EXPECT_EQ(UiTestAccess::Of(*caustic).meshA.Vertex(0, 0).x, 10.0f);
    // Starts at 10 + 100 = 110 and 20 + 50 = 70, the sprite's bottom right corner, so its last
    // vertex is back at x = 10.
    EXPECT_EQ(UiTestAccess::Of(*caustic).meshB.Vertex(0, 0).x, 110.0f);
    EXPECT_EQ(UiTestAccess::Of(*caustic).meshB.Vertex(0, 0).y, 70.0f);
    EXPECT_EQ(UiTestAccess::Of(*caustic).meshB.Vertex(5, 5).x, 10.0f);
    caustic->Update(0);
    WaterRecorder dest;
    Orvo::Graphics g(&dest);
    caustic->Draw(&g);
    // One draw for each of the two meshes, with three vertices for each triangle.
    ASSERT_EQ(dest.draws.size(), 2u);
    EXPECT_EQ(dest.draws[0].mode, Orvo::DRAWMODE_ADDITIVE);
    EXPECT_EQ(dest.draws[0].vertices.size(), size_t(3 * UiTestAccess::Of(*caustic).meshA.TriangleCount()));
    // Additive mode has to be undone after drawing; the wave below uses the same Graphics and is
    // expected to draw in normal mode.
    EXPECT_EQ(g.GetDrawMode(), Orvo::DRAWMODE_NORMAL);

    auto wave = MakeSprite<sSpriteWave>(0, 100, 200, 40, image.get());
    EXPECT_EQ(UiTestAccess::Of(*wave).mesh.Columns(), 6);
    EXPECT_EQ(UiTestAccess::Of(*wave).mesh.Rows(), 2);
    wave->Update(0);
    // One sprite update moves the mesh's time on by 20.
    EXPECT_EQ(WaterMeshTestAccess::Time(UiTestAccess::Of(*wave).mesh), 20);
    dest.draws.clear();
    wave->Draw(&g);
    ASSERT_EQ(dest.draws.size(), 1u);
    EXPECT_EQ(dest.draws[0].mode, Orvo::DRAWMODE_NORMAL);

    // Without an image the meshes hold no triangles and nothing is drawn.
    dest.draws.clear();
    // Each temporary sprite lives until the end of its statement, so it outlasts its Draw call.
    // Drawing must also work with no Update before it.
    MakeSprite<sSpriteCaustic>(0, 0, 10, 10, nullptr)->Draw(&g);
    MakeSprite<sSpriteWave>(0, 0, 10, 10, nullptr)->Draw(&g);
    MakeSprite<sSpriteSkew>(0, 0, 10, 10, nullptr)->Draw(&g);
    EXPECT_TRUE(dest.draws.empty());
}
