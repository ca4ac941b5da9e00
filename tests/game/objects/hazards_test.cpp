// Mines, crushers and spikes on the hero's test level with the real hero:
// the mine's path and its blast (who triggers it, who feels it, how hard),
// the crusher's eased cycle with phase offsets and zero stroke times, and
// the spikes' pushes, jets and warrior kills.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "game/effects/builtin_presets.hpp"
#include "game/objects/mine.hpp"
#include "game/objects/press_unit.hpp"
#include "game/objects/spike.hpp"
#include "game/objects/warrior.hpp"
#include "game/world/res_ids.hpp"
#include "tests/support/emitter_area_test_access.hpp"
#include "tests/support/game_test_app.hpp"
#include "tests/game/objects/hero_map_fixture.hpp"
#include "tests/support/fake_sound_manager.hpp"
#include "tests/support/hazard_test_access.hpp"
#include "tests/support/hero_test_access.hpp"
#include "tests/support/instance_test_access.hpp"
#include "tests/support/warrior_test_access.hpp"

namespace {

// Single precision, matching the float arithmetic of the expected paths below, which are compared
// to about a thousandth of a pixel.
constexpr float kPi = 3.14159265f;

// A fish warrior or bomb bird as the mine sees it: a body of its type with
// a 20 x 20 box around its position, touching mines, recording its impacts.
class ImpactRecorder : public cKinematic {
public:
    ImpactRecorder()
    {
        // The mask names the mine category alone, so a mine is what this body looks for when
        // contacts are checked.
        mask = kMineCategory;
        boxFollowsAnimation = 0;
    }
    // The factory table stores a plain function pointer, so creation goes through this static
    // function, which hands ownership to the caller as a cInstance.
    static std::unique_ptr<cInstance> Create() { return std::make_unique<ImpactRecorder>(); }
    void Init() override
    {
        InitAtPosition();
        // The box runs from -10 to +10 on both axes, so its centre is the position itself. The
        // tests rely on this when they set x and y to place a recorder at an exact distance from a
        // mine's centre.
        boxX = boxY = -10;
        boxWidth = boxHeight = 20;
    }
    // Keeps the arguments and reports the impact as taken, without changing health, velocity or
    // state. One blast can therefore be counted and measured afterwards, and two impacts would
    // show as two entries.
    bool OnImpact(float force, cInstance* source, const vec2& point, uint8_t flag) override
    {
        impacts.push_back({force, point, flag});
        lastSource = source;
        return true;
    }
    struct Impact {
        float force;
        // Receives the argument called point; the blast test reads it as the vector that pushes
        // the body away, not as a place.
        vec2 push;
        uint8_t flag;
    };
    std::vector<Impact> impacts;
    // Not owned; it is only compared with the mine's address to prove who dealt the impact.
    cInstance* lastSource = nullptr;
};

// Both types share one recorder class, so a fish or a bird put on the map comes back from Object
// as an ImpactRecorder. The warrior type is not in this table, which lets the same tests use real
// dogs.
const ObjectFactoryEntry kRecorders[] = {{kTypeFishWarrior, &ImpactRecorder::Create}, {kTypeBombBird, &ImpactRecorder::Create}};

// Adds the recorders and the built-in particle presets to the hero's level. The base classes are
// built first, so each test body finds a level that it fills with Put and then brings to life with
// Load; objects can be looked up by number only after that.
struct HazardLevel : ::testing::Test, ObjectsTest::HeroMapLevel {
    HazardLevel()
    {
        // The count must match the length of kRecorders.
        InstallObjectFactory(kRecorders, 2);
        // Fills gBuiltinParticlePresets, which the spike tests index directly; the destructor
        // releases them again so that no preset outlives its test.
        CreateBuiltinParticlePresets(nullptr);
    }
    ~HazardLevel() override { DestroyBuiltinParticlePresets(); }
};

}  // namespace

TEST_F(HazardLevel, AMineDriftsOnItsCurveAndStandsStillWithoutHalfPeriods)
{
    const uint16_t mine = Body(kTypeMine);
    // The half periods are in milliseconds: 2000 for x means a full swing of 4000, and 1000 for y
    // one of 2000. The start time of 500 puts the mine at an eighth of its x swing and a quarter
    // of its y swing.
    const uint16_t moving =
        Put(mine, -200, 50, 32, 32,
            {MapWriter::U32(PROP_MINE_START_TIME, 500), MapWriter::I16(PROP_MINE_AMPLITUDE_X, 40),
             MapWriter::I16(PROP_MINE_AMPLITUDE_Y, -30), MapWriter::I16(PROP_MINE_HALF_PERIOD_X, 2000),
             MapWriter::I16(PROP_MINE_HALF_PERIOD_Y, 1000)});
    // Amplitudes without half periods: a path computed from these would divide by zero, so the
    // mine has to stay on its spawn point.
    const uint16_t still = Put(mine, 200, 50, 32, 32,
                               {MapWriter::I16(PROP_MINE_AMPLITUDE_X, 40), MapWriter::I16(PROP_MINE_AMPLITUDE_Y, 30)});
    Load();
    ParkHero(-700);
    auto* m = Object<cMine>(moving);
    auto* s = Object<cMine>(still);
    ASSERT_NE(m, nullptr);
    ASSERT_NE(s, nullptr);
    // Puts the mine back to its start time, so that the ticks counted below begin at 500 ms
    // whatever ran before.
    m->Reset();
    // x follows a cosine and y a sine about the spawn point. At 500 ms, x is -200 + cos(pi / 4) x
    // 40, about -171.7, and y is 50 + sin(pi / 2) x -30 = 20.
    EXPECT_FLOAT_EQ(m->GetX(), -200 + std::cos(500 * kPi / 2000) * 40);
    EXPECT_FLOAT_EQ(m->GetY(), 50 + std::sin(500 * kPi / 1000) * -30);
    for (int i = 1; i <= 30; ++i) {
        Tick();
        // One tick advances the mine's clock by 10 ms, so thirty ticks cover 510 to 800 ms.
        const float t = float(500 + 10 * i);
        EXPECT_NEAR(m->GetX(), -200 + std::cos(t * kPi / 2000) * 40, 1e-3f) << i;
        EXPECT_NEAR(m->GetY(), 50 + std::sin(t * kPi / 1000) * -30, 1e-3f) << i;
        EXPECT_FLOAT_EQ(s->GetX(), 200);
        EXPECT_FLOAT_EQ(s->GetY(), 50);
    }
    // Active while any part of its path is: the spawn point +- the amplitudes.
    vec2 min, max;
    m->GetBounds(min, max);
    // The lower x is -200 - 40 = -240 and the upper y is 50 + 30 = 80. The y amplitude is -30, so
    // the bounds have to use its size and not its sign; otherwise the range would be turned inside
    // out.
    EXPECT_FLOAT_EQ(min.x, -240 + InstanceFields(m).boundsMinX);
    EXPECT_FLOAT_EQ(max.y, 80 + InstanceFields(m).boundsMaxY);
    ASSERT_NE(PresetOf(m), nullptr);
    EXPECT_EQ(PresetOf(m), PresetOf(s));  // one preset per level
    EXPECT_NE(PresetOf(m)->idle.image, nullptr);
}

TEST_F(HazardLevel, AMineBlastPushesAndHurtsOnlyHeroesFishAndBirdsWithin150Pixels)
{
    const uint16_t mine = Body(kTypeMine);
    const uint16_t fish = Body(kTypeFishWarrior);
    const uint16_t bird = Body(kTypeBombBird);
    const uint16_t warrior = Body(kTypeWarrior);
    // The mine at (300, 180) with a dog overlapping it; a fish far above;
    // a bird 100 to the left, another 160 to the left.
    const uint16_t theMine = Put(mine, 300, 180, 32, 32);
    // The fish starts 330 pixels above the mine, out of reach, and is moved onto it later so that
    // the tick of the explosion is known.
    const uint16_t touching = Put(fish, 300, -150, 20, 20);
    const uint16_t near = Put(bird, 200, 180, 20, 20);
    const uint16_t far = Put(bird, 140, 180, 20, 20);
    // The dog overlaps the mine from the start, which checks both that a warrior does not trigger
    // it and, after the blast, that it is not hurt by it.
    const uint16_t dog = Put(warrior, 310, 200, 48, 48, {MapWriter::Byte(PROP_WARRIOR_KIND, 0)});
    Load();
    auto* m = Object<cMine>(theMine);
    ASSERT_NE(m, nullptr);
    ParkHero(-400);
    Tick(3);
    EXPECT_TRUE(m->HasFlag(INSTANCE_ENABLED)) << "a warrior does not set it off";

    // The hero steps up to 120 to the right of the mine's centre; the fish
    // touches the mine on the next tick.
    const vec2 centre = m->GetCenter();
    // ParkHero takes the hero's position, not its box centre, so the centre's offset within the
    // box is subtracted to bring the centre to exactly 120 right of the mine's.
    ParkHero(centre.x + 120 - (InstanceTestAccess::BoxX(*level.hero) + InstanceTestAccess::BoxWidth(*level.hero) / 2.0f));
    const vec2 heroCentre = level.hero->GetCenter();
    const float heroDistance = std::hypot(heroCentre.x - centre.x, heroCentre.y - centre.y);
    // The reach is measured between centres in both directions. With 120 across, the hero is
    // inside 150 only while its centre is less than 90 above or below the mine's.
    ASSERT_LT(heroDistance, 150.0f);
    auto* toucher = Object<ImpactRecorder>(touching);
    // Eight pixels off centre, the 20 pixel box overlaps the mine for certain, and the distance is
    // not zero, so the push has a direction.
    InstanceFields(toucher).x = centre.x + 8;
    InstanceFields(toucher).y = centre.y;
    Tick();
    EXPECT_FALSE(m->HasFlag(INSTANCE_ENABLED));
    // The body that sets off the mine is struck once, by the blast, and not a second time for the
    // contact.
    ASSERT_EQ(toucher->impacts.size(), 1u);
    EXPECT_EQ(toucher->impacts[0].force, -1.0f);
    EXPECT_EQ(toucher->impacts[0].flag, 1);
    EXPECT_EQ(toucher->lastSource, m);
    auto* nearBird = Object<ImpactRecorder>(near);
    ASSERT_EQ(nearBird->impacts.size(), 1u);
    // Pushed away by 5 x (150² / r² - 1).
    const vec2 push = nearBird->impacts[0].push;
    const vec2 birdCentre = nearBird->GetCenter();
    const float r = std::hypot(birdCentre.x - centre.x, birdCentre.y - centre.y);
    // At 100 pixels the push is 5 x (22500 / 10000 - 1) = 6.25. It falls to zero at 150, so there
    // is no jump in strength at the edge of the reach.
    EXPECT_NEAR(std::hypot(push.x, push.y), 5.0f * (22500.0f / (r * r) - 1.0f), 0.05f);
    EXPECT_LT(push.x, 0.0f);
    EXPECT_TRUE(Object<ImpactRecorder>(far)->impacts.empty());
    // The hero starts with 4 health and loses the same 1 that the recorders see as a force of -1.
    // Standing to the right, it is thrown to the right.
    EXPECT_FLOAT_EQ(context.GetHealth(), 3.0f);
    EXPECT_GT(level.hero->velocity.x, 0.0f);
    EXPECT_NE(Object<cWarrior>(dog)->State(), WARRIOR_STATE_DEAD);
    // A warrior killed by the blast would have counted as a defeated enemy, so this backs up the
    // state check on the dog.
    EXPECT_EQ(context.GetEnemiesDefeated(), 0);
}

TEST_F(HazardLevel, AMineBlastReachesOnlyStrictlyWithin150Pixels)
{
    const uint16_t bird = Body(kTypeBombBird);
    const uint16_t theMine = Put(Body(kTypeMine), 300, 180, 32, 32);
    const struct {
        float distance;
        bool struck;
    } cases[] = {{149.5f, true}, {150.0f, false}, {150.5f, false}};
    std::vector<uint16_t> birds;
    // The birds wait 200 pixels to the left of the mine, beyond its reach and not touching it,
    // until they are placed one by one below.
    for (size_t i = 0; i < std::size(cases); ++i)
        birds.push_back(Put(bird, 100, 180, 20, 20));
    Load();
    auto* m = Object<cMine>(theMine);
    ASSERT_NE(m, nullptr);
    ParkHero(-400);
    Tick();
    // The birds on a line through the mine's centre, to its left and right
    // and below it.
    const vec2 centre = m->GetCenter();
    const vec2 directions[] = {{-1, 0}, {1, 0}, {0, 1}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        auto* b = Object<ImpactRecorder>(birds[i]);
        ASSERT_NE(b, nullptr);
        const vec2 d = directions[i];
        // Set after the last tick and directly before the blast, so nothing moves the birds off
        // the distances under test.
        InstanceFields(b).x = centre.x + d.x * cases[i].distance;
        InstanceFields(b).y = centre.y + d.y * cases[i].distance;
    }
    // Called directly, so no body has to touch the mine; a trigger would have to stand close by
    // and would add an impact of its own.
    m->Blast();
    // The bird at exactly 150 is the case that tells a strict comparison from one that includes
    // the edge.
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(Object<ImpactRecorder>(birds[i])->impacts.size(), cases[i].struck ? 1u : 0u) << cases[i].distance;
}

TEST_F(HazardLevel, CrushersKeepTheirPhaseOffsetAndEaseAlongTheStroke)
{
    const uint16_t press = Body(kTypePressUnit);
    // Wait 100, press 200, hold 50, return 300; 100 down; offsets 0 and 150.
    const auto cycle = [](uint16_t offset, uint8_t start, uint16_t pressMs, uint16_t returnMs) {
        // The stroke, hold and wait are the same for every unit. Only the offset, the start state
        // and the two moving times vary, so differences between the units come from these alone.
        return std::vector<MapWriter::Property>{MapWriter::I16(PROP_PRESS_UNIT_STROKE_Y, 100),
                                                MapWriter::U16(PROP_PRESS_UNIT_PRESS_TIME, pressMs),
                                                MapWriter::U16(PROP_PRESS_UNIT_RETURN_TIME, returnMs),
                                                MapWriter::U16(PROP_PRESS_UNIT_HOLD_TIME, 50),
                                                MapWriter::U16(PROP_PRESS_UNIT_WAIT_TIME, 100),
                                                MapWriter::U16(PROP_PRESS_UNIT_PHASE_OFFSET, offset),
                                                MapWriter::Byte(PROP_PRESS_UNIT_START_STATE, start)};
    };
    const uint16_t first = Put(press, -300, -200, 64, 64, cycle(0, PRESS_WAIT, 200, 300));
    const uint16_t second = Put(press, -200, -200, 64, 64, cycle(150, PRESS_WAIT, 200, 300));
    // A press time of zero, and a return time of zero for the next unit, would divide by zero in
    // the eased fraction; these two check that the unit jumps to the end of its stroke instead.
    const uint16_t instantPress = Put(press, -100, -200, 64, 64, cycle(0, PRESS_PRESS, 0, 300));
    const uint16_t instantReturn = Put(press, 0, -200, 64, 64, cycle(0, PRESS_RETURN, 200, 0));
    const uint16_t heldFirst = Put(press, 100, -200, 64, 64, cycle(70, PRESS_HOLD, 200, 300));
    Load();
    ParkHero(-700);
    cPressUnit* units[5] = {Object<cPressUnit>(first), Object<cPressUnit>(second), Object<cPressUnit>(instantPress),
                            Object<cPressUnit>(instantReturn), Object<cPressUnit>(heldFirst)};
    for (cPressUnit* unit : units) {
        ASSERT_NE(unit, nullptr);
        // Restarts each unit in its start state with its timer at minus the phase offset, so tick
        // 1 below is the first tick of every cycle.
        unit->Reset();
    }
    // The offset is a delay held as a negative timer, so the timer must be signed: an offset of
    // 150 needs 15 ticks of 10 ms to climb back to 0.
    EXPECT_EQ(PressOf(units[1]).stateTimer, -150);
    EXPECT_EQ(PressOf(units[2]).stateTimer, 0);
    EXPECT_EQ(PressOf(units[4]).stateTimer, -70);

    // The first tick: a zero press arrives at once, a zero return is home.
    Tick();
    // The end of the stroke is the spawn y plus the stroke, -200 + 100 = -100; home is -200.
    EXPECT_FLOAT_EQ(units[2]->GetY(), -100.0f);
    EXPECT_FLOAT_EQ(units[3]->GetY(), -200.0f);
    Tick();
    EXPECT_EQ(PressOf(units[2]).state, PRESS_HOLD);  // left on the next tick without moving
    EXPECT_FLOAT_EQ(units[2]->GetY(), -100.0f);
    EXPECT_EQ(PressOf(units[3]).state, PRESS_WAIT);

    // Record when each of the first two starts its press and how it moves.
    int pressStart[2] = {-1, -1};
    int returnStart = -1, returnSteps = 0;
    for (int tick = 3; tick <= 80; ++tick) {
        // Read before the tick, because a tick places the unit by the timer it finds and only then
        // moves the timer on.
        const int32_t timers[2] = {PressOf(units[0]).stateTimer, PressOf(units[1]).stateTimer};
        const int32_t returnTimer = PressOf(units[4]).stateTimer;
        const bool returning = PressOf(units[4]).state == PRESS_RETURN;
        Tick();
        if (returnStart < 0 && PressOf(units[4]).state == PRESS_RETURN)
            returnStart = tick;
        // Only ticks that both begin and end in the return are checked. On the tick that enters it
        // the timer read above still belongs to the hold, and on the tick that leaves it the unit
        // is already waiting.
        if (returning && PressOf(units[4]).state == PRESS_RETURN) {
            // The return runs the eased stroke backwards: fraction
            // (300 - timer) / 300 from the spawn position.
            const float f = float(300 - returnTimer) / 300.0f;
            EXPECT_NEAR(units[4]->GetY(), -200.0f + (1.0f - std::cos(f * kPi / 2.0f)) * 100.0f, 1e-3f) << tick;
            ++returnSteps;
        }
        for (int k = 0; k < 2; ++k) {
            if (PressOf(units[k]).state != PRESS_PRESS)
                continue;
            // The tick that starts the press is only noted, since its timer was still the wait's.
            // This holds for a unit's first press; a later one would be compared with a wait
            // timer, so the loop must end before a second press begins.
            if (pressStart[k] < 0)
                pressStart[k] = tick;
            else if (timers[k] <= 200) {
                // Eased by 1 - cos(f x pi / 2) of the timer before the step.
                const float f = float(timers[k]) / 200.0f;
                EXPECT_NEAR(units[k]->GetY(), -200.0f + (1.0f - std::cos(f * kPi / 2.0f)) * 100.0f, 1e-3f) << tick;
            }
        }
    }
    // The wait ends once the timer is above 100: 11 ticks after the start,
    // and 15 ticks later for the offset one.
    EXPECT_EQ(pressStart[0], 12);
    EXPECT_EQ(pressStart[1] - pressStart[0], 15);
    // Started in hold 70 ms behind: the hold ends once the timer is above 50.
    EXPECT_EQ(returnStart, 14);
    // The return's 300 ms at 10 ms a tick.
    EXPECT_EQ(returnSteps, 30);
}

TEST_F(HazardLevel, ACrusherPressingOntoTheHeroHurtsIt)
{
    const uint16_t press = Body(kTypePressUnit);
    // The 64 pixel crusher spans x 268 to 332, centred on the hero's 300. Its lower edge goes from
    // 84 down to 194, which is just above the hero's feet at 196 and so well into its body.
    Put(press, 268, 20, 64, 64,
        {MapWriter::I16(PROP_PRESS_UNIT_STROKE_Y, 110), MapWriter::U16(PROP_PRESS_UNIT_PRESS_TIME, 300),
         MapWriter::U16(PROP_PRESS_UNIT_WAIT_TIME, 0), MapWriter::Byte(PROP_PRESS_UNIT_START_STATE, 0)});
    Load();
    ParkHero(300 - (InstanceTestAccess::BoxX(*level.hero) + InstanceTestAccess::BoxWidth(*level.hero) / 2.0f));
    // Stops at the first loss of health. The limit of 60 ticks, 600 ms, covers the whole 300 ms
    // press and keeps a crusher that never hurts from looping forever.
    for (int i = 0; i < 60 && context.GetHealth() == 4.0f; ++i)
        Tick();
    EXPECT_FLOAT_EQ(context.GetHealth(), 3.0f);
}

TEST_F(HazardLevel, SpikesPushTheHeroAwayJetsDoNotAndWarriorsWalkingInDie)
{
    const uint16_t spike = Body(kTypeSpike);
    const uint16_t warrior = Body(kTypeWarrior);
    const uint16_t plain = Put(spike, -500, 184, 64, 16, {MapWriter::Byte(PROP_SPIKE_KIND, 0)});
    const uint16_t jet = Put(spike, -300, 184, 64, 16, {MapWriter::Byte(PROP_SPIKE_KIND, 1)});
    const uint16_t ring = Put(spike, -100, 184, 64, 16, {MapWriter::Byte(PROP_SPIKE_KIND, 2)});
    // A dog patrolling from 200 towards spikes at 330.
    Put(spike, 330, 184, 64, 16, {MapWriter::Byte(PROP_SPIKE_KIND, 0)});
    // The patrol runs from 200 to 400 and so has to cross the spikes, which begin at 330.
    const uint16_t dog = Put(warrior, 200, 200, 48, 48,
                             {MapWriter::Byte(PROP_WARRIOR_KIND, 0), MapWriter::I16(PROP_ENEMY_PATROL_EXTENT_X, 200),
                              MapWriter::U32(PROP_WARRIOR_IDLE_TIME, 100)});
    Load();
    ParkHero(-700);
    auto* p = Object<cSpike>(plain);
    auto* j = Object<cSpike>(jet);
    auto* g = Object<cSpike>(ring);
    // The kind decides how many emitters run: none for plain spikes, two for kind 1 and three for
    // kind 2.
    EXPECT_EQ(SpikeOf(p).runningCount, 0);
    EXPECT_EQ(SpikeOf(j).runningCount, 2);
    EXPECT_EQ(SpikeOf(g).runningCount, 3);
    EXPECT_EQ(SpikeOf(j).emitters[0].Preset(0), gBuiltinParticlePresets[60]);
    EXPECT_EQ(SpikeOf(j).emitters[1].LifetimeBase(), 400);
    EXPECT_EQ(SpikeOf(g).emitters[2].Preset(0), gBuiltinParticlePresets[64]);
    EXPECT_TRUE(j->IsFlame());

    // One contact: where the hero stands relative to the spikes, and the velocity it must have
    // afterwards.
    struct Case {
        cSpike* spike;
        float heroDx;  // the hero's box centre from the spike's
        vec2 push;
    };
    // The spike's box centre is at y 192; the hero's feet at 196 are below it.
    const Case cases[] = {{p, 20, {10, 10}}, {p, -20, {-10, 10}}, {p, 0, {0, 10}}, {j, 20, {0, 0}}, {g, -5, {-10, 10}}};
    for (const Case& c : cases) {
        const vec2 centre = c.spike->GetCenter();
        ParkHero(centre.x + c.heroDx - (InstanceTestAccess::BoxX(*level.hero) + InstanceTestAccess::BoxWidth(*level.hero) / 2.0f));
        // Every case starts vulnerable and with 4 health. Without this, protection left from the
        // previous hit could hide the next one, and the expected 3 would not hold for each case.
        HeroTestAccess::Life(*level.hero).invulnerableTicks = 0;
        context.SetHealthState(4.0f, context.GetMaxHealth());
        // Called directly, so the result depends on the positions alone and not on whether a tick
        // finds the boxes overlapping.
        c.spike->OnContact(level.hero);
        EXPECT_FLOAT_EQ(level.hero->velocity.x, c.push.x) << c.heroDx;
        EXPECT_FLOAT_EQ(level.hero->velocity.y, c.push.y) << c.heroDx;
        EXPECT_FLOAT_EQ(context.GetHealth(), 3.0f) << c.heroDx;
    }
    // Takes the hero far from the dog, so that the dog's death below can come only from the
    // spikes.
    ParkHero(-700);
    HeroTestAccess::Life(*level.hero).invulnerableTicks = 0;

    auto* w = Object<cWarrior>(dog);
    ASSERT_NE(w, nullptr);
    for (int i = 0; i < 400 && w->State() != WARRIOR_STATE_DEAD; ++i)
        Tick();
    EXPECT_EQ(w->State(), WARRIOR_STATE_DEAD);
    // A death on spikes counts as a defeated enemy.
    EXPECT_EQ(context.GetEnemiesDefeated(), 1);
    auto* system = WorldParticleSystem(&level.harness.World());
    ASSERT_NE(system, nullptr);
    EXPECT_GT(system->LiveCount(), 0);  // the jets spray
}

TEST_F(HazardLevel, EveryJetStartsEndlessWithItsPresetRiseSpreadPlaceAndLifetime)
{
    const uint16_t spike = Body(kTypeSpike);
    const uint16_t box = Put(spike, -300, 184, 64, 16, {MapWriter::Byte(PROP_SPIKE_KIND, 1)});
    const uint16_t ring = Put(spike, -100, 184, 64, 16, {MapWriter::Byte(PROP_SPIKE_KIND, 2)});
    Load();
    ParkHero(-700);
    const struct {
        uint16_t spike;
        int emitter;
        int preset;
        // y grows downwards, so a rise is a negative y velocity. A rise of 1 with a spread of 0.5
        // gives vertical speeds from -1.5 to -0.5. No spread here exceeds its rise, so no particle
        // starts out moving down.
        float rise, spread;  // velocity ring about (0, -rise), radius 0 to spread
        int32_t lifetime, range;
    } cases[] = {
        {box, 0, 60, 1.0f, 0.5f, 200, 100},  {box, 1, 61, 0.5f, 0.5f, 400, 100},  {ring, 0, 62, 2.0f, 1.0f, 400, 100},
        {ring, 1, 63, 1.0f, 0.5f, 400, 100}, {ring, 2, 64, 2.0f, 1.0f, 400, 100},
    };
    for (const auto& c : cases) {
        auto* s = Object<cSpike>(c.spike);
        ASSERT_NE(s, nullptr);
        const cParticleEmitter& e = SpikeOf(s).emitters[c.emitter];
        const vec2 centre = s->GetCenter();
        // Names the failing case as kind/emitter, for example 1/0 for the first jet of kind 1.
        const std::string which = std::to_string(SpikeOf(s).kind) + "/" + std::to_string(c.emitter);
        EXPECT_TRUE(e.IsActive()) << which;
        EXPECT_EQ(e.Duration(), -1) << which;
        EXPECT_FLOAT_EQ(e.Rate(), 20.0f) << which;
        EXPECT_EQ(e.System(), WorldParticleSystem(&level.harness.World())) << which;
        EXPECT_EQ(e.Preset(0), gBuiltinParticlePresets[c.preset]) << which;
        EXPECT_EQ(e.LifetimeBase(), c.lifetime) << which;
        EXPECT_EQ(e.LifetimeRange(), c.range) << which;
        // An inner radius of 0 makes the ring a full disc, so velocities are drawn from its whole
        // inside.
        EXPECT_EQ(AreaOf(e.VelocityArea()).kind, kAreaRing) << which;
        EXPECT_FLOAT_EQ(AreaOf(e.VelocityArea()).x, 0.0f) << which;
        EXPECT_FLOAT_EQ(AreaOf(e.VelocityArea()).y, -c.rise) << which;
        EXPECT_FLOAT_EQ(AreaOf(e.VelocityArea()).innerRadius, 0.0f) << which;
        EXPECT_FLOAT_EQ(AreaOf(e.VelocityArea()).outerRadius, c.spread) << which;
        if (c.spike == box) {
            // The spikes' whole box.
            EXPECT_EQ(AreaOf(e.PositionArea()).kind, kAreaRect) << which;
            EXPECT_FLOAT_EQ(AreaOf(e.PositionArea()).x, centre.x - 32.0f) << which;
            EXPECT_FLOAT_EQ(AreaOf(e.PositionArea()).y, centre.y - 8.0f) << which;
            // For a rectangle, dx and dy hold the opposite corner and not a width and height: the
            // 64 x 16 box runs from centre - (32, 8) to centre + (32, 8).
            EXPECT_FLOAT_EQ(AreaOf(e.PositionArea()).dx, centre.x + 32.0f) << which;
            EXPECT_FLOAT_EQ(AreaOf(e.PositionArea()).dy, centre.y + 8.0f) << which;
        } else {
            // A ring of radius 24 about the box centre.
            EXPECT_EQ(AreaOf(e.PositionArea()).kind, kAreaRing) << which;
            EXPECT_FLOAT_EQ(AreaOf(e.PositionArea()).x, centre.x) << which;
            EXPECT_FLOAT_EQ(AreaOf(e.PositionArea()).y, centre.y) << which;
            EXPECT_FLOAT_EQ(AreaOf(e.PositionArea()).innerRadius, 0.0f) << which;
            // Unlike the rectangle, this disc reaches beyond the box, which extends only 8 pixels
            // above and below the centre.
            EXPECT_FLOAT_EQ(AreaOf(e.PositionArea()).outerRadius, 24.0f) << which;
        }
    }
}

namespace {

// The hazards' and the warriors' sounds recorded: an application whose sound
// manager records every play, and the sounds' ids given out before the
// level reads the sound table.
enum HazardSound { START, STOP, BACK, STUN, STEP, ROLL, SOUND_COUNT };
constexpr int kHazardSoundFirstId = 60;

// The order of the members matters, as they are built from top to bottom: the folder before the
// application that uses it, and the ids before the world whose level reads them.
struct RecordedHazardSounds : ::testing::Test {
    TestSupport::TempDir appFolder;
    TestSupport::GameTestApp app{appFolder};
    TestSupport::FakeSoundManager* sounds = new TestSupport::FakeSoundManager();
    TestSupport::ScopedSoundIds ids{{&SOUND_PRESS_START, &SOUND_PRESS_STOP, &SOUND_PRESS_BACK, &SOUND_DOG_STUN,
                                     &SOUND_SMALL_MONSTER_STEP, &SOUND_HEDGEHOG_ATTACK},
                                    kHazardSoundFirstId};
    ObjectsTest::HeroMapLevel world;
    // Saved before the constructor's body replaces the global.
    cContext* previousPlayScreen = gPlayScreen;

    RecordedHazardSounds()
    {
        app.soundManager = sounds;  // the application deletes it
        // Gives ids 60 to 65 a loaded sound each, so that playing them finds something to record.
        for (int id = kHazardSoundFirstId; id < kHazardSoundFirstId + SOUND_COUNT; ++id)
            sounds->loaded[id] = "sound" + std::to_string(id);
        gPlayScreen = &world.context;  // ambient sounds run on its play time
    }
    // This body runs before the members are destroyed, so the global never points at the context
    // of a world that is gone.
    ~RecordedHazardSounds() override { gPlayScreen = previousPlayScreen; }
    // Counts the plays of one HazardSound since the list was last cleared, looping or not.
    int Played(int which) const
    {
        int n = 0;
        for (const TestSupport::RecordedPlay& play : sounds->plays)
            n += play.id == kHazardSoundFirstId + which;
        return n;
    }
};

}  // namespace

TEST_F(RecordedHazardSounds, TheCrusherStartsStopsAndLoopsItsReturnAndTheDogStepsAndCries)
{
    const uint16_t press = world.Body(kTypePressUnit);
    const uint16_t warrior = world.Body(kTypeWarrior);
    const uint16_t crusher =
        world.Put(press, -200, -100, 64, 64,
                  {MapWriter::I16(PROP_PRESS_UNIT_STROKE_Y, 50), MapWriter::U16(PROP_PRESS_UNIT_PRESS_TIME, 200),
                   MapWriter::U16(PROP_PRESS_UNIT_RETURN_TIME, 300), MapWriter::U16(PROP_PRESS_UNIT_HOLD_TIME, 50),
                   MapWriter::U16(PROP_PRESS_UNIT_WAIT_TIME, 100), MapWriter::Byte(PROP_PRESS_UNIT_START_STATE, 0)});
    const uint16_t dog =
        world.Put(warrior, 100, 200, 48, 48,
                  {MapWriter::Byte(PROP_WARRIOR_KIND, 0), MapWriter::I16(PROP_ENEMY_PATROL_EXTENT_X, 200),
                   MapWriter::U32(PROP_WARRIOR_IDLE_TIME, 100)});
    world.Load();
    world.ParkHero(-600);
    auto* c = world.Object<cPressUnit>(crusher);
    auto* d = world.Object<cWarrior>(dog);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(d, nullptr);
    // The loop can sound only if its entry was found when the level was loaded; checking it here
    // separates a missing sound from a wrong cycle.
    ASSERT_NE(PressOf(c).returnLoop.entry, nullptr);
    // Restarts the cycle and empties the record, so the counts below belong to a single pass
    // through the four states.
    c->Reset();
    sounds->plays.clear();

    // Wait, press and hold; the return loop sounds through the return.
    const auto tickUntil = [&](uint32_t state) {
        for (int i = 0; i < 100 && PressOf(c).state != state; ++i)
            world.Tick();
    };
    tickUntil(PRESS_PRESS);
    EXPECT_EQ(Played(START), 1);
    tickUntil(PRESS_HOLD);
    EXPECT_EQ(Played(STOP), 1);
    EXPECT_EQ(Played(BACK), 0);
    tickUntil(PRESS_RETURN);
    ASSERT_EQ(Played(BACK), 1);
    ASSERT_NE(PressOf(c).returnLoop.instance, nullptr);
    // Shares ownership of the instance, so it can still be asked whether it was released after the
    // crusher has dropped its own pointer.
    auto loop = std::dynamic_pointer_cast<TestSupport::RecordingSoundInstance>(PressOf(c).returnLoop.instance);
    ASSERT_NE(loop, nullptr);
    EXPECT_TRUE(sounds->plays.back().looping);
    tickUntil(PRESS_WAIT);
    EXPECT_TRUE(loop->IsReleased());
    EXPECT_EQ(PressOf(c).returnLoop.instance, nullptr);

    // The dog patrolling: footsteps every 350 ms; its cry when it dies.
    EXPECT_GE(Played(STEP), 1);
    const int steps = Played(STEP);
    // One second holds two or three steps 350 ms apart, depending on where in the interval it
    // begins.
    world.Tick(100);
    EXPECT_GE(Played(STEP) - steps, 2);
    EXPECT_LE(Played(STEP) - steps, 3);
    EXPECT_EQ(Played(STUN), 0);
    // The impact is given directly, so the cry must sound within the call and not on a later tick.
    EXPECT_TRUE(d->OnImpact(-1.0f, world.level.hero, vec2{0, 0}, 1));
    EXPECT_EQ(Played(STUN), 1);
}

TEST_F(RecordedHazardSounds, TheHedgehogRollsWithALoopThroughItsAttackInsteadOfFootsteps)
{
    // A hedgehog whose run sound is a sound table entry; it attacks while
    // the hero is within 40.
    world.level.harness.folder.Write(
        "hedgehog.ini",
        "[default]\r\nsprx=-24\r\nspry=-48\r\nbbx=-18\r\nbby=-36\r\nbbxs=36\r\nbbys=36\r\n"
        "[idle0]\r\nname=data\\objects\\dog\\dog_idle\r\nframes=1\r\ntime=10\r\n"
        "[hit_start]\r\nname=data\\objects\\dog\\dog_idle\r\nframes=1\r\ntime=40\r\n"
        "[param]\r\nattack_dist=40\r\nhit_dist=40\r\nmax_attack_velocity=2\r\n"
        "[snd_run]\r\nname=HEDGEHOG_ATTACK\r\nperiod=100\r\n");
    // Read under the hedgehog's own key before Load, so that the warrior made there gets these
    // distances and this run sound.
    GetWarriorPreset(kWarriorKinds[kWarriorHedgehog].presetKey, world.level.harness.folder.File("hedgehog.ini"),
                     world.context.GetPresets());
    const uint16_t proto = world.Body(kTypeWarrior);
    // An idle time of 100 seconds keeps the hedgehog standing where it was put for the whole test,
    // so only the hero's position decides when it attacks.
    const uint16_t number = world.Put(proto, 300, 200, 48, 48,
                                      {MapWriter::Byte(PROP_WARRIOR_KIND, kWarriorHedgehog),
                                       MapWriter::U32(PROP_WARRIOR_IDLE_TIME, 100000)});
    world.Load();
    world.ParkHero(-600);
    auto* h = world.Object<cWarrior>(number);
    ASSERT_NE(h, nullptr);
    ASSERT_NE(WarriorOf(*h).rollLoop.entry, nullptr);
    // Keeps the hero from being hurt while it stands in reach, so the attack goes on undisturbed.
    HeroTestAccess::Life(*world.level.hero).invulnerableTicks = 1000000;
    sounds->plays.clear();
    // The hedgehog's box begins 18 left of its position, at 282. This puts the right edge of the
    // hero's box at 252, a gap of 30 and so inside the attack distance of 40.
    world.ParkHero(300 - 18 - 30 - InstanceTestAccess::BoxX(*world.level.hero) - InstanceTestAccess::BoxWidth(*world.level.hero));
    world.Tick(10);
    EXPECT_EQ(h->State(), WARRIOR_STATE_HIT_START);
    ASSERT_NE(WarriorOf(*h).rollLoop.instance, nullptr);
    auto loop = std::dynamic_pointer_cast<TestSupport::RecordingSoundInstance>(WarriorOf(*h).rollLoop.instance);
    ASSERT_NE(loop, nullptr);
    ASSERT_GE(Played(ROLL), 1);
    // Reads as: a play of the roll's id must be looping. Other sounds are allowed.
    for (const TestSupport::RecordedPlay& play : sounds->plays)
        EXPECT_TRUE(play.id != kHazardSoundFirstId + ROLL || play.looping);  // never as footsteps
    // The hero leaves: the attack ends and the roll stops.
    world.ParkHero(-600);
    world.Tick(10);
    EXPECT_EQ(h->State(), WARRIOR_STATE_IDLE);
    EXPECT_TRUE(loop->IsReleased());
    EXPECT_EQ(WarriorOf(*h).rollLoop.instance, nullptr);
    // Rolling again when the sleep bonus starts: it falls asleep mid-roll,
    // and the roll stops with it.
    world.ParkHero(300 - 18 - 30 - InstanceTestAccess::BoxX(*world.level.hero) - InstanceTestAccess::BoxWidth(*world.level.hero));
    world.Tick(10);
    ASSERT_EQ(h->State(), WARRIOR_STATE_HIT_START);
    // The second roll has a new instance, as the first one was released, so it has to be fetched
    // again.
    auto again = std::dynamic_pointer_cast<TestSupport::RecordingSoundInstance>(WarriorOf(*h).rollLoop.instance);
    ASSERT_NE(again, nullptr);
    // No tick follows, so falling asleep must itself release the loop; otherwise the roll would go
    // on sounding over a sleeping hedgehog.
    h->FallAsleep();
    EXPECT_EQ(h->State(), WARRIOR_STATE_ASLEEP);
    EXPECT_TRUE(again->IsReleased());
    EXPECT_EQ(WarriorOf(*h).rollLoop.instance, nullptr);
}
