/*
 * Tests of the bubble stream and of the single bubble. The source tests count the particles its
 * emitters put into the world's system and check where the emitters aim. The bubble tests run
 * Update tick by tick, each tick adding 10 ms to the age, and compare the scale, size, glints and
 * speed with the formulas worked out here. Others cover contact, the set-up of a bubble spawned at
 * run time, its shrinking at the end time and the order of its quads. Images and fields are put in
 * after Init, so that they replace what Init has set.
 */
#include "game/effects/bubble.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>

#include "decor_test_support.hpp"
#include "game/effects/builtin_presets.hpp"
#include "game/objects/level_objects.hpp"
#include "tests/support/emitter_area_test_access.hpp"
#include "tests/support/layer_test_access.hpp"
#include "tests/support/world_draw.hpp"
#include "tests/support/bubble_test_access.hpp"
#include "tests/support/instance_test_access.hpp"
#include "tests/support/world_test_access.hpp"

using DecorTest::Level;

namespace {

// An object that records the impacts it takes.
struct Target : cDynamic {
    int impacts = 0;
    float force = 0;
    cInstance* source = nullptr;
    vec2 point;
    uint8_t flag = 0;
    // The arguments of the latest impact overwrite those before; the count shows whether there was
    // more than one.
    bool OnImpact(float f, cInstance* s, const vec2& p, uint8_t fl) override
    {
        ++impacts;
        force = f;
        source = s;
        point = p;
        flag = fl;
        return true;
    }
};

// A bubble placed at the origin and started, drawn with a 128 x 128 body.
struct PlacedBubble {
    Level level;
    // Declared before the bubble and so destroyed after it, since the prototype copy is given only
    // the raw pointer.
    std::unique_ptr<Orvo::Image> body = WorldTest::SizedImage(128, 128);
    cBubble bubble;
    PlacedBubble()
    {
        level.Place(bubble, 0, 0, 0, 0);
        bubble.Init();
        // The bubble's width is the image's width times the scale, so the 128 pixels here are
        // behind every size the tests expect.
        InstanceTestAccess::ProtoCopy(bubble).image = body.get();
    }
};

}  // namespace

TEST(BubbleSource, EmitsSixtyBubblesASecondTwoBigOnesForEachSmallOne)
{
    Level level;
    DecorTest::BuiltinPresetPair presets(29, 30);
    cBubbleSource source;
    level.Place(source, 0, 0, 64, 64);
    source.UpdateBox();
    source.Init();
    EXPECT_EQ(source.GetCollisionCategory(), kBubbleCategory);
    // A hundred ticks of 10 ms make up the second.
    for (int tick = 0; tick < 100; ++tick)
        source.Update();
    // The world's system holds the particles but was never run: all are alive.
    std::map<const cParticlePreset*, int> byPreset;
    // The particles form a linked list; counting them by preset pointer tells the big bubbles from
    // the small ones.
    for (cParticle* p = level.particles.Head(); p != nullptr; p = p->next) {
        ++byPreset[p->preset];
        EXPECT_GE(p->lifetime, 700);
        EXPECT_LT(p->lifetime, 1200);
    }
    EXPECT_EQ(level.particles.LiveCount(), 60);
    EXPECT_EQ(byPreset[&presets.first], 40);
    EXPECT_EQ(byPreset[&presets.second], 20);

    // Resetting the world's system does not stop the stream.
    level.particles.Reset();
    // The rate is unchanged after the reset: a tenth of the ticks gives a tenth of the 60 bubbles.
    for (int tick = 0; tick < 10; ++tick)
        source.Update();
    EXPECT_EQ(level.particles.LiveCount(), 6);
}

TEST(BubbleSource, VentIsAtTheBottomOrWhenFlippedAtTheTop)
{
    struct Case {
        uint16_t flags;
        float ventY, speedY;
    };
    // Box 40 wide and 100 high at (10, 20): vent x 30.
    for (const Case& c : {Case{0, 104, -0.7f}, Case{PROTO_FLIP_Y, 36, 1.7f}}) {
        Level level;
        cProto proto;
        proto.flags = c.flags;
        cBubbleSource source;
        level.Place(source, 10, 20, 40, 100, &proto);
        // The vent is checked against the box, so the box is brought up to date before Init starts
        // the emitters.
        source.UpdateBox();
        source.Init();
        for (int i = 0; i < cBubbleSource::kEmitterCount; ++i) {
            const cParticleEmitter& e = EmittersOf(source)[i];
            EXPECT_TRUE(e.IsActive());
            EXPECT_EQ(e.System(), &level.particles);
            EXPECT_EQ(e.Duration(), -1);
            EXPECT_EQ(AreaOf(e.PositionArea()).kind, kAreaRing);
            EXPECT_FLOAT_EQ(AreaOf(e.PositionArea()).x, 30) << c.flags;
            EXPECT_FLOAT_EQ(AreaOf(e.PositionArea()).y, c.ventY) << c.flags;
            EXPECT_FLOAT_EQ(AreaOf(e.PositionArea()).outerRadius, 24);
            EXPECT_EQ(AreaOf(e.VelocityArea()).kind, kAreaRing);
            EXPECT_FLOAT_EQ(AreaOf(e.VelocityArea()).y, c.speedY) << c.flags;
            EXPECT_FLOAT_EQ(AreaOf(e.VelocityArea()).outerRadius, 0.5f);
            // The first two emitters spread their speed half as far sideways as the rest.
            EXPECT_FLOAT_EQ(AreaOf(e.VelocityArea()).e1x, i < 2 ? 0.5f : 1.0f);
        }
    }
}

TEST(BubbleSource, WithoutAParticleSystemItEmitsNothing)
{
    Level level;
    // The system is taken away before Init, so both Init and Update have to cope with a world that
    // has none.
    WorldTestAccess::Particles(level.world).reset();
    cBubbleSource source;
    level.Place(source, 0, 0, 64, 64);
    source.Init();
    source.Update();
    EXPECT_EQ(EmittersOf(source)[0].EmittedCount(), 0);
}

TEST(Bubble, GrowsInOverTwoSecondsWhilePulsing)
{
    PlacedBubble rig;
    cBubble& bubble = rig.bubble;
    for (int tick = 0; tick < 100; ++tick)
        bubble.Update();
    EXPECT_EQ(BubbleOf(bubble).age, 1000);
    // 0.5 + 0.05 sin(pi) grown by sin(pi/4); the wobble's factor is 0 here.
    EXPECT_NEAR(BubbleOf(bubble).scaleX, 0.5f * std::sin(3.14159265f / 4), 1e-4f);
    EXPECT_NEAR(BubbleOf(bubble).scaleY, 0.35355f, 1e-4f);
    // 128 * 0.35355 is 45.25, and the width is kept in whole pixels. The offset is minus half of
    // it, which centres the bubble on its position.
    EXPECT_EQ(bubble.GetWidth(), 45.0f);
    EXPECT_EQ(bubble.GetOffsetX(), -22.5f);
    // The collision box is narrower than the picture: 27 is six tenths of 45.
    EXPECT_EQ(InstanceTestAccess::BoxWidth(bubble), 27.0f);
    EXPECT_EQ(BubbleOf(bubble).wobble, 100);
    // It rises ever faster.
    EXPECT_NEAR(bubble.velocity.y, -0.5f, 1e-4f);
    // Update only builds up the speed; the position changes in Advance, by one tick's velocity.
    bubble.Advance();
    EXPECT_NEAR(bubble.GetY(), -0.5f, 1e-4f);
    // The glints circle at 32 units times the scale, dimmed from their base.
    const sBubbleGlint& g = BubbleOf(bubble).glints[0];
    // The distance is a plain circle's only because both scales are equal at this tick; a wobbling
    // bubble would give an ellipse.
    EXPECT_NEAR(std::hypot(g.offsetX, g.offsetY), 32 * BubbleOf(bubble).scaleX, 1e-3f);
    // The product is cut to a whole number, so a base of 128 would become 127. The alpha stays
    // full.
    EXPECT_EQ(g.color & 0xFF, (g.baseColor & 0xFF) * 255 / 256);
    EXPECT_EQ(g.color >> 24, 0xFFu);
    EXPECT_NEAR(g.width, 64 * BubbleOf(bubble).scaleX, 1e-4f);

    // Age 3000 now: the growth is over, the wobble spent, and only the slow pulse is left.
    for (int tick = 0; tick < 200; ++tick)
        bubble.Update();
    EXPECT_EQ(BubbleOf(bubble).wobble, 0);
    EXPECT_NEAR(BubbleOf(bubble).scaleX, 0.5f + 0.05f * std::sin(3.14159265f * 3), 1e-4f);
}

TEST(Bubble, WobblesWiderThenTallerFadingOutOverTwoSeconds)
{
    // At tick n the counter has come down to c = 200 - n, and the wobble
    // stretches the grown, pulsing scale by 1 + f across and 1 - f up, with
    // f = c sin(c pi / 20) * 0.1 / 200.
    struct Case {
        int tick;
        float f;
    };
    const float kPi = 3.14159265f;
    const Case cases[] = {
        {1, 199 * std::sin(199 * kPi / 20) * 0.1f / 200},  // the first tick already wobbles
        {10, -0.095f},                                     // c 190: sin(9.5 pi) = -1, narrower and taller
        {30, 0.085f},                                      // c 170: sin(8.5 pi) = 1, wider and flatter
        {100, 0},                                          // c 100: between two swings
        {190, 0.005f},                                     // c 10: the last swing is small
        {199, 0.1f / 200 * std::sin(kPi / 20)},            // c 1
        {200, 0},                                          // c 0: still
        {201, 0},                                          // the counter is spent
        {260, 0},
    };
    PlacedBubble rig;
    cBubble& bubble = rig.bubble;
    int tick = 0;
    for (const Case& c : cases) {
        // The bubble is only ever run forwards, so the cases must be in rising tick order.
        while (tick < c.tick) {
            bubble.Update();
            ++tick;
        }
        const float age = float(BubbleOf(bubble).age);
        // The expected scale below is computed from the age, so a wrong age has to stop the test
        // here.
        ASSERT_EQ(age, 10.0f * float(c.tick));
        // Both branches meet at 1 when the age reaches 2000, so the size does not jump.
        const float grown = age < 2000 ? std::sin(age * (kPi / 2) / 2000) : 1.0f;
        const float plain = (0.5f + 0.05f * std::sin(age * kPi / 1000)) * grown;
        // At tick 10 the age is 100, grown 0.0785 and plain 0.0404; with f = -0.095 the bubble is
        // 0.0366 across and 0.0443 up.
        EXPECT_NEAR(BubbleOf(bubble).scaleX, plain * (1 + c.f), 1e-5f) << "tick " << c.tick;
        EXPECT_NEAR(BubbleOf(bubble).scaleY, plain * (1 - c.f), 1e-5f) << "tick " << c.tick;
        EXPECT_EQ(BubbleOf(bubble).wobble, std::max(0, 200 - c.tick)) << "tick " << c.tick;
    }
}

TEST(Bubble, GlintsCircleFiveAtEvenAnglesTurningEachTick)
{
    PlacedBubble rig;
    cBubble& bubble = rig.bubble;
    for (int tick = 0; tick < 250; ++tick)  // grown in, wobble spent
        bubble.Update();
    // Just below a full turn: the next tick wraps the base round.
    BubbleOf(bubble).glintAngleBase = 6.28f;
    // The glints' own angles are noted first, as only their change over one tick is checked.
    float spin[cBubble::kGlintCount];
    for (int k = 0; k < cBubble::kGlintCount; ++k)
        spin[k] = BubbleOf(bubble).glints[k].angle;
    bubble.Update();
    // 6.28 + 0.009424779 is 6.289425, past the full turn of 6.2831855, so the base comes out at
    // about 0.00624.
    const double base = std::fmod(6.28 + 0.009424779, 6.2831855);
    EXPECT_NEAR(BubbleOf(bubble).glintAngleBase, base, 1e-5);
    for (int k = 0; k < cBubble::kGlintCount; ++k) {
        const double a = base + k * 6.2831855 / 5;
        const sBubbleGlint& g = BubbleOf(bubble).glints[k];
        // Neighbours are a fifth of a turn apart. Each axis takes its own scale, so the ring of
        // glints stretches with the bubble.
        EXPECT_NEAR(g.offsetX, std::cos(a) * 32 * BubbleOf(bubble).scaleX, 1e-3) << k;
        EXPECT_NEAR(g.offsetY, std::sin(a) * 32 * BubbleOf(bubble).scaleY, 1e-3) << k;
        // Besides circling, each glint turns about itself, at a third of the circling speed.
        EXPECT_NEAR(g.angle, spin[k] + 0.003141593f, 1e-5f) << k;
    }
}

TEST(Bubble, PopsOnlyOnFishAndBirdsAndNeverOnItsOwner)
{
    // The kinds' traits tell what a bubble strikes.
    InstallLevelObjects();
    struct Case {
        int16_t type;
        bool owner;
        bool pops;
    };
    // The last two cases repeat kinds that do pop the bubble, now as its owner, so only the
    // ownership can hold the pop back.
    for (const Case& c : {Case{kTypeFishWarrior, false, true}, Case{kTypeBombBird, false, true}, Case{kTypeHero, false, false},
                          Case{kTypeBubble, false, false}, Case{kTypeFishWarrior, true, false}, Case{kTypeBombBird, true, false}}) {
        Level level;
        cProto proto(c.type);
        Target other;
        level.Place(other, 0, 0, 10, 10, &proto);
        cBubble bubble;
        level.Place(bubble, 0, 0, 0, 0);
        // Both flags are set by hand, because the cleared enabled flag is the sign of a popped
        // bubble.
        InstanceFields(bubble).flags = INSTANCE_ENABLED | INSTANCE_ACTIVE;
        bubble.velocity = {0.25f, -1};
        if (c.owner)
            bubble.SetOwner(&other);
        bubble.OnContact(&other);
        EXPECT_EQ(other.impacts, c.pops ? 1 : 0) << c.type << " " << c.owner;
        EXPECT_EQ(bubble.HasFlag(INSTANCE_ENABLED), !c.pops) << c.type << " " << c.owner;
        if (c.pops) {
            EXPECT_EQ(other.force, -1.0f);
            EXPECT_EQ(other.source, &bubble);
            // The point handed over is the bubble's velocity, not a place: the bubble itself sits
            // at 0, 0.
            EXPECT_EQ(other.point.x, 0.25f);
            EXPECT_EQ(other.point.y, -1.0f);
            EXPECT_EQ(other.flag, 1);
        }
    }
    // Undoes the installation at the top, so that later tests do not find these kinds installed.
    ResetObjectFactory();
}

TEST(Bubble, MadeAtRunTimeItJoinsThePlayerLayerSwitchedOn)
{
    Level level;
    auto* player = new cLayer();  // the world owns its layers
    player->Setup(&level.world, nullptr);
    std::strcpy(LayerTestAccess::Name(*player), "player");
    LayerTestAccess::ParallaxX(*player) = 0.75f;
    PushObject(WorldTestAccess::Layers(level.world), player);
    cBubble bubble;
    level.Place(bubble, 5, 6, 30, 30);
    // Place came first, so these two lines decide the state Init sees: no layer, and the spawned
    // flag alone.
    InstanceFields(bubble).layer = nullptr;
    InstanceFields(bubble).flags = INSTANCE_SPAWNED;
    bubble.Init();
    EXPECT_EQ(bubble.GetDrawLayer(), player);
    EXPECT_TRUE(bubble.HasFlag(INSTANCE_ENABLED));
    EXPECT_TRUE(bubble.HasFlag(INSTANCE_ACTIVE));
    EXPECT_EQ(bubble.GetProtoCopy().flags & 0x1F, 0x1F);
    // The 30 by 30 of the placement is gone: a bubble starts at nothing and grows.
    EXPECT_EQ(bubble.GetWidth(), 0.0f);
    EXPECT_EQ(bubble.GetSpawn().x, 5.0f);
    EXPECT_EQ(BubbleOf(bubble).wobble, 200);
    // The last glint stands for the others: it has to move with the layer the bubble has just
    // joined.
    EXPECT_EQ(BubbleOf(bubble).glints[4].parallaxX, 0.75f);
}

TEST(Bubble, WithAnEndTimeItShrinksAwayIn200Ms)
{
    Level level;
    cBubble bubble;
    level.Place(bubble, 0, 0, 0, 0);
    bubble.Init();
    InstanceFields(bubble).flags = INSTANCE_ENABLED;
    BubbleOf(bubble).endTime = 3000;
    BubbleOf(bubble).age = 3090;
    // With the wobble spent, the scale below needs no stretch factor.
    BubbleOf(bubble).wobble = 0;
    bubble.Update();  // age 3100: halfway
    // 100 of the 200 ms have passed since the end time, so the shrink factor is 1 - sin(pi / 4) =
    // 0.293 and the scale about 0.142.
    EXPECT_NEAR(BubbleOf(bubble).scaleX, (0.5f + 0.05f * std::sin(3.14159265f * 3.1f)) * (1 - std::sin(3.14159265f / 4)),
                1e-4f);
    EXPECT_TRUE(bubble.HasFlag(INSTANCE_ENABLED));
    // Ten more ticks reach age 3200, where the factor is 0 and the bubble switches itself off.
    for (int tick = 0; tick < 10; ++tick)
        bubble.Update();
    EXPECT_FALSE(bubble.HasFlag(INSTANCE_ENABLED));
}

TEST(Bubble, DrawsBodyFiveGlintsAndTheGlow)
{
    Level level;
    auto body = WorldTest::SizedImage(128, 128);
    auto dust = WorldTest::SizedImage(16, 16);
    auto glow = WorldTest::SizedImage(64, 64);
    cBubble bubble;
    level.Place(bubble, 0, 0, 0, 0);
    bubble.Init();
    InstanceTestAccess::ProtoCopy(bubble).image = body.get();
    BubbleOf(bubble).glowImage = glow.get();
    for (sBubbleGlint& g : BubbleOf(bubble).glints)
        g.image = dust.get();
    for (int tick = 0; tick < 300; ++tick)
        bubble.Update();
    WorldTest::RecordingPass pass;
    bubble.Draw();
    // The loops below index the quads, so a wrong count must end the test here.
    ASSERT_EQ(pass.dest.quads.size(), 7u);
    EXPECT_EQ(pass.dest.quads[0].image, body.get());
    for (int i = 1; i < 6; ++i)
        EXPECT_EQ(pass.dest.quads[i].image, dust.get());
    const auto& glowQuad = pass.dest.quads[6];
    EXPECT_EQ(glowQuad.image, glow.get());
    // The glow's brightness follows the sine of the age in seconds: at 3.0 s it is 0.5706 * 255 =
    // 145.5, rounded to 145, the same in red, green and blue.
    const uint32_t grey = uint32_t(std::lround((std::sin(3.0) + 1) / 2 * 255));
    EXPECT_EQ(glowQuad.vertices[0].color, 0xFF000000u | grey << 16 | grey << 8 | grey);
    // Twice the bubble's size about its position (the view centre is at 400, 300).
    float minX = 1e9f, maxX = -1e9f;
    for (const SpriteVertex& v : glowQuad.vertices) {
        minX = std::min(minX, v.x);
        maxX = std::max(maxX, v.x);
    }
    EXPECT_FLOAT_EQ(maxX - minX, 2 * bubble.GetWidth());
    // The offset is minus half the width, so twice the offset puts the left edge one whole width
    // left of the centre.
    EXPECT_FLOAT_EQ(minX, 400 + 2 * bubble.GetOffsetX());

    // The glow is square, twice the width high even on a flatter bubble.
    InstanceFields(bubble).height = bubble.GetWidth() / 2;
    // A second pass records from empty, so the seven quads are counted afresh.
    WorldTest::RecordingPass flat;
    bubble.Draw();
    ASSERT_EQ(flat.dest.quads.size(), 7u);
    float minY = 1e9f, maxY = -1e9f;
    for (const SpriteVertex& v : flat.dest.quads[6].vertices) {
        minY = std::min(minY, v.y);
        maxY = std::max(maxY, v.y);
    }
    EXPECT_FLOAT_EQ(maxY - minY, 2 * bubble.GetWidth());
}
