// Jump pads on the hero's test level, with the generated pad files: the
// kind presets, throws of plain, turning and sphere pads, the wobble and
// its timer, backdrops, removal and reset.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/objects/jumpad.hpp"
#include "game/objects/jumpad_back.hpp"
#include "tests/game/objects/platforms_fixture.hpp"
#include "tests/support/hero_test_access.hpp"
#include "tests/support/world_draw.hpp"
#include "tests/support/instance_test_access.hpp"
#include "tests/support/jumpad_test_access.hpp"

using PlatformsTest::PlatformLevel;

namespace {

using Strings = std::vector<std::string>;
constexpr float kPi = 3.1415927f;

struct PadLevel : PlatformLevel {
    uint16_t padProto = 0;

    // Pads meet the hero with their whole box.
    PadLevel() { padProto = Proto(kTypeJumpad, {MapWriter::Byte(PROP_CONTACT_SHAPE, 1)}); }
    // A pad of the kind, 64 x 32, with more properties.
    uint16_t Pad(uint8_t kind, float x, float y, std::vector<MapWriter::Property> properties = {},
                 uint16_t folder = 0)
    {
        properties.push_back(MapWriter::Byte(PROP_JUMPAD_KIND, kind));
        return Add(padProto, x, y, 64, 32, properties, folder);
    }
    // Loads and lets the hero's spawn phase pass (a spawning hero takes no
    // impulse).
    void Start()
    {
        Load();
        level.SkipSpawn();
        sound.sounds->plays.clear();
    }
    cJumpad* PadAt(uint16_t number) { return Object<cJumpad>(number); }
    // The kind's preset, read and registered before the pads look for
    // theirs, for the test to change.
    cJumpadPreset& RegisterPreset(uint8_t kind)
    {
        return *GetJumpadPreset(kJumpadKinds[kind].presetKey, level.harness.context.GetPresets(),
                                kJumpadKinds[kind].iniPath);
    }
    // Puts the hero's box centre at the point.
    void CentreHeroAt(float cx, float cy)
    {
        cHero& hero = Hero();
        const vec2 centre = hero.GetCenter();
        InstanceFields(hero).x += cx - centre.x;
        InstanceFields(hero).y += cy - centre.y;
    }
};

}  // namespace

TEST(Jumpad, KindsFindTheirPresetsAndFourShareOneFile)
{
    PadLevel p;
    for (uint8_t kind : {3, 6, 7, 11, 0, 0})
        p.Pad(kind, 200, 168);
    p.Load();
    Strings names;
    for (const auto& preset : p.level.harness.context.GetPresets())
        if (dynamic_cast<cJumpadPreset*>(preset.get()) != nullptr)
            names.push_back(preset->name);
    EXPECT_EQ(names, (Strings{"j_explode", "j_forest_explode", "j_ice_explode", "j_desert_explode", "j_ground"}));
    auto* explode = dynamic_cast<cJumpadPreset*>(FindPreset(p.level.harness.context.GetPresets(), "j_explode"));
    auto* ice = dynamic_cast<cJumpadPreset*>(FindPreset(p.level.harness.context.GetPresets(), "j_ice_explode"));
    ASSERT_NE(explode, nullptr);
    ASSERT_NE(ice, nullptr);
    EXPECT_NE(explode, ice);
    EXPECT_EQ(explode->destroy, 1);
    EXPECT_EQ(ice->destroy, 1);
    EXPECT_EQ(explode->time, ice->time);
    EXPECT_EQ(explode->sound, "JUMPAD_EXPLODE");
    // The generated island pad: its strips, options and deformation.
    auto* ground = dynamic_cast<cJumpadPreset*>(FindPreset(p.level.harness.context.GetPresets(), "j_ground"));
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(ground->idle.frames, 4);
    EXPECT_EQ(ground->active.time, 40);
    EXPECT_NE(ground->idle.image, nullptr);
    EXPECT_EQ(ground->time, 600u);
    EXPECT_EQ(ground->animate, 1);
    EXPECT_EQ(ground->deformPeriod, 200u);
    EXPECT_FLOAT_EQ(ground->deformDelta, 0.3f);
    EXPECT_EQ(ground->sound, "JUMPAD_1");
    EXPECT_EQ(p.PadAt(6)->GetCollisionCategory(), 0x800);
}

TEST(Jumpad, APadOfAnUnknownKindIsLeftOut)
{
    PadLevel p;
    const uint16_t number = p.Pad(15, 200, 168);
    p.Start();
    cJumpad* pad = p.PadAt(number);
    EXPECT_EQ(JumpadOf(pad).preset, nullptr);
    EXPECT_EQ(pad->GetCollisionCategory(), 0);
    const vec2 before = p.Hero().velocity;
    pad->Launch(&p.Hero());
    pad->OnContact(&p.Hero());
    EXPECT_FLOAT_EQ(p.Hero().velocity.y, before.y);
    p.TickHeld(10);
    WorldTest::RecordingPass pass;
    pad->Draw();
    EXPECT_TRUE(pass.dest.quads.empty());
}

TEST(Jumpad, AFixedPadTurnedBy90ThrowsAlongItsTurnOnceAtATime)
{
    PadLevel p;
    const uint16_t number = p.Pad(0, 200, 168,
                                  {MapWriter::Float(PROP_ROTATION, 90.0f), MapWriter::I16(PROP_JUMPAD_BOOST_X, 0),
                                   MapWriter::I16(PROP_JUMPAD_BOOST_Y, -500), MapWriter::I16(PROP_JUMPAD_KICK_X, 900),
                                   MapWriter::I16(PROP_JUMPAD_KICK_Y, 900)});
    const uint16_t other = p.Pad(0, 300, 168);
    p.Start();
    cJumpad* pad = p.PadAt(number);
    cHero& hero = p.Hero();
    const vec2 before = hero.velocity;
    // Nothing but the hero sets it off.
    pad->OnContact(p.PadAt(other));
    EXPECT_EQ(JumpadOf(pad).state, JUMPAD_IDLE);

    pad->OnContact(&hero);
    // The kick is the boost unturned (the kick properties are not used);
    // the per-tick boost is turned: R(90) (0, -5) = (-5, 0).
    EXPECT_FLOAT_EQ(hero.velocity.x - before.x, 0.0f);
    EXPECT_FLOAT_EQ(hero.velocity.y - before.y, -5.0f);
    EXPECT_NEAR(HeroTestAccess::Land(hero).boost.x, -5.0f, 1e-5f);
    EXPECT_NEAR(HeroTestAccess::Land(hero).boost.y, 0.0f, 1e-5f);
    EXPECT_EQ(HeroTestAccess::Land(hero).boostTicksTotal, 29u);  // 300 ms, less the tick of the kick
    EXPECT_EQ(JumpadOf(pad).state, JUMPAD_ACTIVE);
    EXPECT_EQ(JumpadOf(pad).launchTimer, 600u);
    EXPECT_EQ(JumpadOf(pad).player.GetDesc(), &JumpadOf(pad).preset->active);
    EXPECT_EQ(p.sound.Played(), (Strings{"JUMPAD_1"}));
    // Touched again while active: nothing.
    const vec2 thrown = hero.velocity;
    pad->OnContact(&hero);
    EXPECT_FLOAT_EQ(hero.velocity.y, thrown.y);
    EXPECT_EQ(p.sound.Played().size(), 1u);

    // The wobble: the top corners spring with sin(pi t / P) x delta x
    // height x t / T.
    p.TickHeld();
    EXPECT_EQ(JumpadOf(pad).launchTimer, 590u);
    const float h = std::sin(kPi * 590.0f / 200.0f) * 0.3f * 32.0f * 590.0f / 600.0f;
    EXPECT_FLOAT_EQ(JumpadOf(pad).deformation[1], h);
    EXPECT_FLOAT_EQ(JumpadOf(pad).deformation[3], h);
    EXPECT_FLOAT_EQ(JumpadOf(pad).deformation[5], 0.0f);
    // Active until its animation ends (400 ms), then idle again.
    p.TickHeld(38);
    EXPECT_EQ(JumpadOf(pad).state, JUMPAD_ACTIVE);
    p.TickHeld(2);
    EXPECT_EQ(JumpadOf(pad).state, JUMPAD_IDLE);
    EXPECT_EQ(JumpadOf(pad).player.GetDesc(), &JumpadOf(pad).preset->idle);
    p.TickHeld(60);
    EXPECT_EQ(JumpadOf(pad).launchTimer, 0u);
    EXPECT_FLOAT_EQ(JumpadOf(pad).deformation[1], 0.0f);
}

TEST(Jumpad, TheThrowsOffsetMovesEveryCornerOrWithSkewTheSideAwayFromItsFacing)
{
    // d = cos(pi t / Q) x delta x t / T on the y offsets of the corners
    // top-left, top-right, bottom-right, bottom-left.
    const struct {
        uint8_t skew;
        bool flipped;
        float corners[4];
    } cases[] = {{0, false, {1, 1, 1, 1}}, {0, true, {1, 1, 1, 1}}, {1, false, {1, 0, 0, 1}}, {1, true, {0, 1, 1, 0}}};
    for (const auto& c : cases) {
        PadLevel p;
        cJumpadPreset& preset = p.RegisterPreset(0);
        preset.deformPeriod = 0;
        preset.breathPeriod = 0;
        preset.time = 600;
        preset.offsetPeriod = 400;
        preset.offsetDelta = 5.0f;
        preset.offsetSkew = c.skew;
        const uint16_t number = p.Pad(0, 200, 168, {MapWriter::I16(PROP_JUMPAD_BOOST_Y, -500)});
        p.Start();
        cJumpad* pad = p.PadAt(number);
        ASSERT_NE(pad, nullptr);
        if (c.flipped)
            InstanceTestAccess::ProtoCopy(pad).flags |= PROTO_FLIP_X;
        else
            InstanceTestAccess::ProtoCopy(pad).flags &= uint16_t(~PROTO_FLIP_X);
        pad->Launch(&p.Hero());
        ASSERT_EQ(JumpadOf(pad).launchTimer, 600u);
        p.TickHeld(3);
        const float d = std::cos(kPi * 570.0f / 400.0f) * 5.0f * 570.0f / 600.0f;
        ASSERT_GT(std::fabs(d), 0.5f);
        for (int corner = 0; corner < 4; ++corner) {
            EXPECT_FLOAT_EQ(JumpadOf(pad).deformation[2 * corner], 0.0f) << int(c.skew) << c.flipped << corner;
            EXPECT_FLOAT_EQ(JumpadOf(pad).deformation[2 * corner + 1], c.corners[corner] * d)
                << int(c.skew) << c.flipped << corner;
        }
    }
}

TEST(Jumpad, ALaunchTimerOffTheTenMillisecondGridStillEnds)
{
    PadLevel p;
    cJumpadPreset& preset = p.RegisterPreset(0);
    preset.time = 15;
    const uint16_t number = p.Pad(0, 200, 168, {MapWriter::I16(PROP_JUMPAD_BOOST_Y, -500)});
    p.Start();
    cJumpad* pad = p.PadAt(number);
    EXPECT_EQ(JumpadOf(pad).preset->time, 15u);
    pad->Launch(&p.Hero());
    EXPECT_EQ(JumpadOf(pad).launchTimer, 15u);
    p.TickHeld();
    EXPECT_EQ(JumpadOf(pad).launchTimer, 5u);
    p.TickHeld();
    EXPECT_EQ(JumpadOf(pad).launchTimer, 0u);
    EXPECT_FLOAT_EQ(JumpadOf(pad).deformation[1], 0.0f);
}

TEST(Jumpad, ASpherePadThrowsFromAboveAndTheSidesAndOnlyWobblesFromBelow)
{
    PadLevel p;
    const uint16_t number = p.Pad(10, 200, 60,
                                  {MapWriter::I16(PROP_JUMPAD_BOOST_X, 0), MapWriter::I16(PROP_JUMPAD_BOOST_Y, -600),
                                   MapWriter::I16(PROP_JUMPAD_KICK_Y, -800)});
    p.Start();
    cJumpad* pad = p.PadAt(number);
    cHero& hero = p.Hero();
    const vec2 centre = pad->GetCenter();

    // From below: no throw, no sound, the wobble straight up and down.
    p.CentreHeroAt(centre.x, centre.y + 100.0f);
    vec2 before = hero.velocity;
    pad->Launch(&hero);
    EXPECT_FLOAT_EQ(hero.velocity.y, before.y);
    EXPECT_EQ(JumpadOf(pad).state, JUMPAD_IDLE);
    EXPECT_EQ(JumpadOf(pad).launchTimer, 800u);
    EXPECT_NEAR(JumpadOf(pad).wobbleX, 0.0f, 1e-6f);
    EXPECT_NEAR(JumpadOf(pad).wobbleY, 1.0f, 1e-6f);
    EXPECT_TRUE(p.sound.Played().empty());
    // A second touch from below while it wobbles changes nothing.
    p.TickHeld();
    p.CentreHeroAt(centre.x + 30.0f, centre.y + 30.0f);
    pad->Launch(&hero);
    EXPECT_EQ(JumpadOf(pad).launchTimer, 790u);
    EXPECT_NEAR(JumpadOf(pad).wobbleX, 0.0f, 1e-6f);
    pad->Reset();
    EXPECT_EQ(JumpadOf(pad).launchTimer, 0u);

    // Exactly from either side: thrown sideways.
    for (const float side : {1.0f, -1.0f}) {
        pad->Reset();
        p.CentreHeroAt(centre.x + side * 50.0f, centre.y);
        before = hero.velocity;
        pad->Launch(&hero);
        EXPECT_EQ(JumpadOf(pad).state, JUMPAD_ACTIVE) << side;
        // R(-+pi/2) (0, -8) = (+-8, 0).
        EXPECT_NEAR(hero.velocity.x - before.x, side * 8.0f, 1e-4f) << side;
        EXPECT_NEAR(hero.velocity.y - before.y, 0.0f, 1e-4f) << side;
        EXPECT_NEAR(JumpadOf(pad).wobbleX, 1.0f, 1e-6f);
        EXPECT_NEAR(JumpadOf(pad).wobbleY, 0.0f, 1e-6f);
    }
    EXPECT_EQ(p.sound.Played().size(), 2u);

    // From above: the kick straight up, and the mirrored wobble of the
    // four corners.
    pad->Reset();
    p.CentreHeroAt(centre.x, centre.y - 40.0f);
    before = hero.velocity;
    pad->Launch(&hero);
    EXPECT_NEAR(hero.velocity.y - before.y, -8.0f, 1e-4f);
    EXPECT_NEAR(HeroTestAccess::Land(hero).boost.y, -6.0f, 1e-4f);
    p.TickHeld();
    const float t = 790.0f;
    const float hy = std::sin(kPi * t / 200.0f + kPi) * 1.0f * 32.0f * 0.3f * t / 800.0f;
    const float breath = std::sin(2.0f * kPi * 10.0f / 2400.0f) * 32.0f * 0.03f;
    EXPECT_NEAR(JumpadOf(pad).deformation[1], hy + breath, 1e-4f);
    EXPECT_NEAR(JumpadOf(pad).deformation[7], -hy - breath, 1e-4f);
}

TEST(Jumpad, ATurningPadTurnsItsBackdropAndThrowsOnlyWhenRidden)
{
    PadLevel p;
    const uint16_t folder = p.Folder();
    const uint16_t back =
        p.Add(p.Proto(kTypeJumpadBack, {MapWriter::String(PROP_IMAGE, MapWriter::kHeroLevelWallImage)}),
              200, 60, 64, 32, {}, folder);
    const uint16_t number =
        p.Pad(14, 200, 60, {MapWriter::U16(PROP_JUMPAD_TURN_SPEED, 15000), MapWriter::I16(PROP_JUMPAD_BOOST_Y, -500)},
              folder);
    p.Start();
    cJumpad* pad = p.PadAt(number);
    auto* backdrop = p.Object<cJumpadBack>(back);
    ASSERT_NE(backdrop, nullptr);
    EXPECT_EQ(pad->GetCollisionCategory(), 8);
    EXPECT_TRUE(pad->IsJumpadActive());
    InstanceFields(pad).rotation = 0;
    for (int i = 0; i < 7; ++i) {
        p.TickHeld();
        EXPECT_GE(pad->GetRotation(), 0.0f);
        EXPECT_LT(pad->GetRotation(), 360.0f);
        EXPECT_EQ(backdrop->GetRotation(), pad->GetRotation());
    }
    EXPECT_FLOAT_EQ(pad->GetRotation(), std::fmod(7 * 150.0f, 360.0f));
    // A touch does nothing; the rider's jump throws, also while active.
    const vec2 before = p.Hero().velocity;
    pad->OnContact(&p.Hero());
    EXPECT_FLOAT_EQ(p.Hero().velocity.y, before.y);
    pad->Launch(&p.Hero());
    EXPECT_EQ(JumpadOf(pad).state, JUMPAD_ACTIVE);
    pad->Launch(&p.Hero());
    EXPECT_EQ(p.sound.Played(), (Strings{"JUMPAD_5_ROTATE", "JUMPAD_5_ROTATE"}));
    EXPECT_FLOAT_EQ(p.Hero().velocity.y, before.y - 10.0f);
    p.TickHeld();
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(BackdropDeformationOf(backdrop)[i], JumpadOf(pad).deformation[i]) << i;
    EXPECT_NE(BackdropDeformationOf(backdrop)[1], 0.0f);
    // The backdrop draws its own image with the pad's corners.
    WorldTest::RecordingPass pass;
    backdrop->Draw();
    pad->Draw();
    ASSERT_EQ(pass.dest.quads.size(), 2u);
    for (int v = 0; v < 6; ++v) {
        EXPECT_NEAR(pass.dest.quads[0].vertices[v].x, pass.dest.quads[1].vertices[v].x, 1e-3f);
        EXPECT_NEAR(pass.dest.quads[0].vertices[v].y, pass.dest.quads[1].vertices[v].y, 1e-3f);
    }
}

TEST(Jumpad, ABurstingPadRemovesItselfOnceItsAnimationAndWobbleHaveEnded)
{
    PadLevel p;
    const uint16_t number = p.Pad(3, 200, 168, {MapWriter::I16(PROP_JUMPAD_BOOST_Y, -500)});
    p.Start();
    cJumpad* pad = p.PadAt(number);
    pad->OnContact(&p.Hero());
    EXPECT_EQ(JumpadOf(pad).launchTimer, 300u);
    int ticks = 0;
    while (pad->HasFlag(INSTANCE_ENABLED) && ticks < 100) {
        p.TickHeld();
        ++ticks;
        EXPECT_EQ(JumpadOf(pad).state, JUMPAD_ACTIVE);
    }
    // The active strip (4 frames in 40 ticks: 102/1024 of a frame a tick)
    // passes its end on the 41st step; the wobble ended 11 ticks before.
    EXPECT_EQ(ticks, 41);
    EXPECT_EQ(JumpadOf(pad).launchTimer, 0u);
}

TEST(Jumpad, ABurstingPadStaysWhileItsWobbleOutlastsItsAnimation)
{
    PadLevel p;
    p.RegisterPreset(3).time = 600;
    const uint16_t number = p.Pad(3, 200, 168, {MapWriter::I16(PROP_JUMPAD_BOOST_Y, -500)});
    p.Start();
    cJumpad* pad = p.PadAt(number);
    pad->OnContact(&p.Hero());
    ASSERT_EQ(JumpadOf(pad).launchTimer, 600u);
    // The active strip ends on the 41st step, 190 ms before the wobble; the
    // pad goes on the step that ends the wobble.
    bool ended = false;
    for (int tick = 1; tick < 60; ++tick) {
        p.TickHeld();
        ended = ended || JumpadOf(pad).player.GetLoops() != JumpadOf(pad).player.GetPreviousLoops();
        EXPECT_TRUE(pad->HasFlag(INSTANCE_ENABLED)) << tick;
        EXPECT_EQ(JumpadOf(pad).state, JUMPAD_ACTIVE) << tick;
    }
    EXPECT_TRUE(ended);
    EXPECT_EQ(JumpadOf(pad).launchTimer, 10u);
    p.TickHeld();
    EXPECT_FALSE(pad->HasFlag(INSTANCE_ENABLED));
}

TEST(Jumpad, WithoutAWobbleTimeABurstingPadGoesAtTheEndOfItsAnimation)
{
    PadLevel p;
    p.RegisterPreset(3).time = 0;
    const uint16_t number = p.Pad(3, 200, 168, {MapWriter::I16(PROP_JUMPAD_BOOST_Y, -500)});
    p.Start();
    cJumpad* pad = p.PadAt(number);
    ASSERT_EQ(JumpadOf(pad).preset->time, 0u);
    pad->OnContact(&p.Hero());
    EXPECT_EQ(JumpadOf(pad).state, JUMPAD_ACTIVE);
    EXPECT_EQ(JumpadOf(pad).launchTimer, 0u);  // no wobble
    p.TickHeld(40);
    EXPECT_TRUE(pad->HasFlag(INSTANCE_ENABLED));
    for (float offset : JumpadOf(pad).deformation)
        EXPECT_FLOAT_EQ(offset, 0.0f);
    p.TickHeld();
    EXPECT_FALSE(pad->HasFlag(INSTANCE_ENABLED));
}

TEST(Jumpad, TheHeroGrabsATurningPadRidesItAndIsThrownWhenHeJumps)
{
    PadLevel p;
    const uint16_t number =
        p.Pad(14, -32, 110,
              {MapWriter::U16(PROP_JUMPAD_TURN_SPEED, 100), MapWriter::I16(PROP_JUMPAD_BOOST_Y, -1000),
               MapWriter::U16(PROP_JUMPAD_BOOST_DURATION, 200)});
    p.Start();
    cJumpad* pad = p.PadAt(number);
    cHero& hero = p.Hero();
    // Dropped onto the pad from above.
    InstanceFields(hero).x = 0;
    InstanceFields(hero).y = 0;
    hero.velocity = {0, 1};
    for (int i = 0; i < 100 && !hero.IsOnJumpad(); ++i)
        p.TickHeld();
    ASSERT_TRUE(hero.IsOnJumpad());
    p.TickHeld(10);
    EXPECT_TRUE(hero.IsOnJumpad());
    // The hero is updated before the pad: he leans by the turn of the tick before.
    EXPECT_NEAR(hero.GetRotation(), pad->GetRotation() - 1.0f, 1e-3f);
    EXPECT_EQ(JumpadOf(pad).state, JUMPAD_IDLE);

    const float turn = pad->GetRotation();
    p.level.Press(CONTROL_JUMP_KEY);
    p.TickHeld();
    EXPECT_FALSE(hero.IsOnJumpad());
    EXPECT_EQ(JumpadOf(pad).state, JUMPAD_ACTIVE);
    EXPECT_EQ(p.sound.Played(), (Strings{"JUMPAD_5_ROTATE"}));
    // The boost follows the pad's turn at the throw.
    const float a = turn * kPi / 180.0f;
    EXPECT_NEAR(HeroTestAccess::Land(hero).boost.x, -10.0f * std::sin(a), 0.05f);
    EXPECT_NEAR(HeroTestAccess::Land(hero).boost.y, -10.0f * std::cos(a), 0.05f);
}

TEST(Jumpad, TheHeroRunningOntoAFixedPadIsThrownOnce)
{
    PadLevel p;
    const uint16_t number = p.Pad(
        0, 100, 168, {MapWriter::I16(PROP_JUMPAD_BOOST_Y, -900), MapWriter::U16(PROP_JUMPAD_BOOST_DURATION, 300)});
    p.Start();
    cJumpad* pad = p.PadAt(number);
    p.level.Press(CONTROL_RIGHT);
    int ticks = 0;
    for (; ticks < 200 && JumpadOf(pad).state == JUMPAD_IDLE; ++ticks)
        p.TickHeld();
    ASSERT_EQ(JumpadOf(pad).state, JUMPAD_ACTIVE);
    EXPECT_LT(p.Hero().velocity.y, -5.0f);
    EXPECT_EQ(p.sound.Played(), (Strings{"JUMPAD_1"}));
    p.TickHeld(30);
    EXPECT_EQ(p.sound.Played().size(), 1u);
}
