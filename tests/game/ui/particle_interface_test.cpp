/*
 * Builds particle pools and emitters as sprites of an object list and checks what their string
 * properties become: preset flags and keys, birth and velocity areas, and the number of live
 * particles. SpriteList makes each sprite and reads its properties, so most results can be looked
 * at as soon as Add returns; the rest need list updates, which count as 10 ms each. An emitter
 * finds its pool by name in the same list and emits into that pool's system, which several
 * emitters can share. Tests that emit particles seed the random numbers first, so a run can be
 * repeated.
 */
#include "game/ui/particle_interface.hpp"

#include <gtest/gtest.h>

#include "framework/app/rand.hpp"
#include "tests/game/ui/ui_test_support.hpp"
#include "tests/support/emitter_area_test_access.hpp"
#include "tests/support/particle_test_access.hpp"
#include "tests/support/world_draw.hpp"
#include "tests/support/ui_test_access.hpp"

using DataGen::DtmProperties;
using WorldTest::SizedImage;

namespace {

// An object list holding sprites made by the test, as a screen's list does.
struct SpriteList {
    ObjectList list;
    // Sprites get this as a plain pointer, so the struct has to stay alive for as long as a test
    // updates them.
    std::unique_ptr<Orvo::Image> image = SizedImage(8, 8);

    // Makes a sprite the way a loaded screen would have it and hands it to the list. The returned
    // pointer is not owned by the caller; it stays good while the list holds the sprite, even when
    // the list grows, since the object itself does not move.
    template <typename T>
    T* Add(const std::string& name, const DtmProperties& keys, int x = 0, int y = 0, int w = 0, int h = 0)
    {
        auto sprite = std::make_unique<T>();
        T* raw = sprite.get();
        raw->name = name;
        // The list has to be known before the properties are read: an emitter whose owner is
        // already listed is bound to it by the time Add returns.
        raw->PlaceInTree(nullptr, &list);
        // The rectangle also comes before the properties, because an emitter's birth area is
        // worked out from it.
        raw->x = x, raw->y = y, raw->width = w, raw->height = h;
        raw->SetImage(image.get());
        UiTestAccess::SpriteOf(*raw).color = Orvo::Color(255, 255, 255, 255);
        raw->SetVisible(true);
        for (const auto& [key, value] : keys)
            raw->properties.push_back({key, value});
        // Has to follow the loop above, or the sprite would be set up from an empty property list.
        raw->ReadOwnProperties();
        list.push_back(std::move(sprite));
        return raw;
    }
    // Time in these tests is counted in updates: at 10 ms each, a rate of 100 per second gives one
    // particle per update.
    void Update(int times)
    {
        for (int i = 0; i < times; ++i)
            UpdateObjectList(list, 0);
    }
};

}  // namespace

TEST(UiParticles, EndlessEmitterKeepsRateTimesLifetimeParticlesAlive)
{
    SeedRand(5);
    SpriteList s;
    auto* host = s.Add<cParticleInterface>("sparks", {{"_intMaxParticles", "200"}, {"_intMaxEmitters", "2"}});
    auto* emitter = s.Add<cEmitterInterface>(
        "emit", {{"_strOwnerName", "sparks"}, {"_floatRate", "20"}, {"_intMinTime", "1000"}, {"_intDeltaTime", "500"}},
        10, 10, 50, 50);
    EXPECT_EQ(ParticleTestAccess::ParticleCount(host->system), 200);
    EXPECT_EQ(ParticleTestAccess::EmitterCount(host->system), 2);
    // -1 stands for an emitter without an end, which is what leaving out a duration key gives.
    EXPECT_EQ(emitter->emitter.Duration(), -1);
    EXPECT_EQ(emitter->emitter.System(), &host->system);
    // 150 updates are 1500 ms, the longest lifetime (1000 + 500), so by now births and deaths
    // balance.
    s.Update(150);
    for (int i = 0; i < 300; ++i) {
        // Rate times lifetime: 20 per second x 1.0 s = 20 at the least, 20 x 1.5 s = 30 at the
        // most. The pool of 200 is far from full and does not limit the count.
        EXPECT_GE(host->system.LiveCount(), 20) << i;
        EXPECT_LE(host->system.LiveCount(), 30) << i;
        s.Update(1);
    }
    // Born inside the rectangle (the default shape).
    for (cParticle* p = host->system.Head(); p != nullptr; p = p->next) {
        // No velocity keys are given, so a particle's place still shows where it was born: x from
        // 10 to 10 + 50.
        EXPECT_GE(p->x, 10.0f);
        EXPECT_LE(p->x, 60.0f);
    }
}

TEST(UiParticles, PresetTakesOnlyTheKeysThatDifferFromItsDefaults)
{
    SpriteList s;
    auto* plain = s.Add<cEmitterInterface>("plain", {});
    EXPECT_EQ(plain->preset.flags, kParticleInUse);
    // Without an owner name there is no pool to bind to, and the emitter is left without a system.
    EXPECT_EQ(plain->emitter.System(), nullptr);

    auto* grown = s.Add<cEmitterInterface>("grown", {{"_floatCenterScale", "2"}});
    EXPECT_EQ(grown->preset.flags, kParticleInUse | kParticleTransform);
    // The three keys are the start, the centre and the finish of a particle's life; changing the
    // centre scale leaves the outer two at 1.
    EXPECT_EQ(grown->preset.keys[0].size, 1.0f);
    EXPECT_EQ(grown->preset.keys[1].size, 2.0f);
    EXPECT_EQ(grown->preset.keys[2].size, 1.0f);

    // Only the channels that differ from 255 become keys.
    auto* tinted = s.Add<cEmitterInterface>(
        "tinted", {{"_colorItemCenter", "65535"}, {"_intFinishOpacity", "0"}, {"_intAdd", "1"},
                   {"_floatStartAngle", "90"}, {"_intExternalForce", "1"}, {"_floatFloorY", "300"},
                   {"_intSinPeriod", "400"}, {"_floatSinAmpl", "3"}, {"_floatCenterX", "0.25"}});
    const uint16_t expected = kParticleInUse | kParticleRotated | kParticleAdditive | 0x100 | kParticleColorize |
                              kParticleBounce | kParticleSway | kParticleMatrix;
    EXPECT_EQ(tinted->preset.flags, expected);
    // 65535 is 0x00FFFF with red in the lowest byte, so red and green are 255 and blue is 0.
    EXPECT_EQ(tinted->preset.keys[1].blue, 0.0f);
    EXPECT_EQ(tinted->preset.keys[1].red, 255.0f);
    // The finish opacity changes the alpha of the last key alone; its blue keeps the default 255.
    EXPECT_EQ(tinted->preset.keys[2].alpha, 0.0f);
    EXPECT_EQ(tinted->preset.keys[2].blue, 255.0f);
    EXPECT_EQ(tinted->preset.floorLine, 300.0f);
    EXPECT_EQ(tinted->preset.swayPeriod, 400);
    EXPECT_EQ(tinted->preset.pivotX, 0.25f);
    // The angle key is in degrees and the emitter keeps radians: 90 becomes pi / 2.
    EXPECT_FLOAT_EQ(ParticleTestAccess::RotationBase(tinted->emitter), 3.1415927f / 2.0f);
}

// Each optional flag at the bound of the keys that set it: a start angle or
// its random range alone turns the particles, a channel one short of 255 at
// any key tints them, a floor line on either side of 0 bounces them.
TEST(UiParticles, EachFlagIsSetByItsKeysOnEitherSideOfTheirDefault)
{
    SpriteList s;
    struct Case {
        DtmProperties keys;
        uint16_t flags;
    };
    // Each row sits at a default or just beside it. Writing a default out in full must give the
    // same flags as leaving the key away, and 0 for the floor means no floor at all, while -20 and
    // 0.5 are both real floor lines.
    const Case cases[] = {
        {{{"_floatStartAngle", "0"}, {"_floatStartDeltaAngle", "0"}}, kParticleInUse},
        {{{"_floatStartDeltaAngle", "30"}}, kParticleInUse | kParticleRotated},
        {{{"_floatStartAngle", "-1"}}, kParticleInUse | kParticleRotated},
        {{{"_intCenterOpacity", "255"}, {"_intFinishOpacity", "255"}}, kParticleInUse},
        {{{"_intFinishOpacity", "254"}}, kParticleInUse | kParticleColorize},
        {{{"_intCenterOpacity", "250"}}, kParticleInUse | kParticleColorize},
        {{{"_colorItemFinish", "16711679"}}, kParticleInUse | kParticleColorize},  // blue 254
        {{{"_floatFloorY", "0"}}, kParticleInUse},
        {{{"_floatFloorY", "-20"}}, kParticleInUse | kParticleBounce},
        {{{"_floatFloorY", "0.5"}}, kParticleInUse | kParticleBounce},
        {{{"_floatStartScale", "1"}, {"_floatCenterScale", "1"}, {"_floatFinishScale", "1"}}, kParticleInUse},
        {{{"_floatCenterScale", "0.99"}}, kParticleInUse | kParticleTransform},
    };
    for (const Case& c : cases) {
        // The same name is used again for each row, which does no harm here: results are read
        // through the returned pointer, not looked up by name.
        const auto* e = s.Add<cEmitterInterface>("e", c.keys);
        std::string keys;
        for (const auto& [key, value] : c.keys)
            keys += key + "=" + value + " ";
        EXPECT_EQ(e->preset.flags, c.flags) << keys;
    }
    // A centre opacity of 254 must reach the middle key and leave its neighbours at 255.
    const auto* tinted = s.Add<cEmitterInterface>("e", {{"_intCenterOpacity", "254"}});
    EXPECT_EQ(tinted->preset.keys[0].alpha, 255.0f);
    EXPECT_EQ(tinted->preset.keys[1].alpha, 254.0f);
    EXPECT_EQ(tinted->preset.keys[2].alpha, 255.0f);
    const auto* below = s.Add<cEmitterInterface>("e", {{"_floatFloorY", "-20"}});
    // The floor keeps its sign; it is not cut off at 0.
    EXPECT_EQ(below->preset.floorLine, -20.0f);
}

// The birth velocity is a ring about ("_floatVelX", "_floatVelY") from the
// smaller radius to the larger, squashed vertically by "_floatVelScale".
TEST(UiParticles, TheVelocityRingIsSquashedVerticallyByTheVelocityScale)
{
    SpriteList s;
    const auto* e = s.Add<cEmitterInterface>("e", {{"_floatVelX", "2"}, {"_floatVelY", "-3"},
                                                   {"_floatVelRadius1", "4"}, {"_floatVelRadius2", "1"},
                                                   {"_floatVelScale", "0.25"}});
    const cEmitterArea& v = e->emitter.VelocityArea();
    EXPECT_EQ(AreaOf(v).kind, kAreaRing);
    EXPECT_EQ(AreaOf(v).x, 2.0f);
    EXPECT_EQ(AreaOf(v).y, -3.0f);
    // The radii are given as 4 and then 1, so they have to be put in order: the smaller becomes
    // the inner one whichever key it came from.
    EXPECT_EQ(AreaOf(v).innerRadius, 1.0f);
    EXPECT_EQ(AreaOf(v).outerRadius, 4.0f);
    // The scale squashes the vertical axis alone, so x stays at 1 while y becomes 0.25.
    EXPECT_EQ(AreaOf(v).e1x, 1.0f);
    EXPECT_EQ(AreaOf(v).e1y, 0.25f);
    const auto* round = s.Add<cEmitterInterface>("e", {{"_floatVelRadius2", "3"}});
    EXPECT_EQ(AreaOf(round->emitter.VelocityArea()).e1x, 1.0f);
    EXPECT_EQ(AreaOf(round->emitter.VelocityArea()).e1y, 1.0f);
}

TEST(UiParticles, BirthShapesFollowThePositionType)
{
    SpriteList s;
    // Returns a copy of the area, which is then independent of the emitter. A null type leaves the
    // key out, to test the default.
    auto area = [&](const char* type) {
        DtmProperties keys = {{"_floatPosRadius2", "60"}};
        if (type != nullptr)
            keys.push_back({"_intPosType", type});
        return s.Add<cEmitterInterface>("e", keys, 100, 50, 200, 100)->emitter.PositionArea();
    };
    const cEmitterArea ring = area("5");
    EXPECT_EQ(AreaOf(ring).kind, kAreaRing);
    // The ring is fitted to the rectangle (100, 50, 200 x 100): centre 100 + 200 / 2 and 50 + 100
    // / 2, outer radius half the width, and a vertical scale of 100 / 200 = 0.5 so that it reaches
    // the top and bottom edges.
    EXPECT_EQ(AreaOf(ring).x, 200.0f);
    EXPECT_EQ(AreaOf(ring).y, 100.0f);
    EXPECT_EQ(AreaOf(ring).outerRadius, 100.0f);
    EXPECT_EQ(AreaOf(ring).innerRadius, 60.0f);
    EXPECT_EQ(AreaOf(ring).e1x, 1.0f);
    EXPECT_EQ(AreaOf(ring).e1y, 0.5f);
    const cEmitterArea segment = area("1");
    EXPECT_EQ(AreaOf(segment).kind, kAreaSegment);
    // For a segment dx and dy equal the rectangle's width and height, unlike the rectangle shape
    // below, where they hold the far corner.
    EXPECT_EQ(AreaOf(segment).dx, 200.0f);
    EXPECT_EQ(AreaOf(segment).dy, 100.0f);
    EXPECT_EQ(AreaOf(area("0")).kind, kAreaPoint);
    // Type 2, an unknown number and a missing key all end up as the rectangle. The cast is needed
    // because a bare nullptr has another type than the strings, and the list's element type could
    // not be deduced.
    for (const char* type : {"2", "9", static_cast<const char*>(nullptr)}) {
        const cEmitterArea rect = area(type);
        EXPECT_EQ(AreaOf(rect).kind, kAreaRect);
        // The far corner: 100 + 200 and 50 + 100.
        EXPECT_EQ(AreaOf(rect).dx, 300.0f);
        EXPECT_EQ(AreaOf(rect).dy, 150.0f);
    }
    // A ring fitted to a rectangle without width stays round.
    auto* flat = s.Add<cEmitterInterface>("flat", {{"_intPosType", "5"}}, 0, 0, 0, 40);
    // Height over width would be 40 / 0 here, so the vertical scale has to stay at 1.
    EXPECT_EQ(AreaOf(flat->emitter.PositionArea()).e1y, 1.0f);
}

TEST(UiParticles, OwnerFoundLaterAndSharedByTwoEmitters)
{
    SeedRand(9);
    SpriteList s;
    const DtmProperties keys = {{"_strOwnerName", "pool"}, {"_floatRate", "100"}, {"_intMinTime", "5000"}};
    auto* first = s.Add<cEmitterInterface>("a", keys);
    auto* second = s.Add<cEmitterInterface>("b", keys);
    s.Update(5);  // no owner yet: nothing is emitted anywhere
    EXPECT_EQ(first->host, nullptr);
    auto* pool = s.Add<cParticleInterface>("pool", {{"_intMaxParticles", "50"}, {"_intMaxEmitters", "1"}});
    // Both emitters stand before the pool in the list. This update binds them but emits nothing
    // yet, hence the count of 0 below.
    s.Update(1);  // the emitters find it
    EXPECT_EQ(first->host, &pool->system);
    EXPECT_EQ(second->host, &pool->system);
    EXPECT_EQ(pool->system.LiveCount(), 0);
    s.Update(10);
    // The pool's limit of one emitter does not keep the second from emitting into it.
    EXPECT_EQ(pool->system.LiveCount(), 20);  // one each per update
    s.Update(100);
    // 200 more births were due, but the pool has 50 places. With a lifetime of 5000 ms none has
    // died yet to free one.
    EXPECT_EQ(pool->system.LiveCount(), 50);  // a full pool stops the emission

    // A hidden particle interface neither ages nor draws its particles.
    pool->SetVisible(false);
    // 600 updates are 6000 ms, longer than the 5000 ms lifetime, so the particles would be gone if
    // a hidden pool aged them.
    s.Update(600);
    EXPECT_EQ(pool->system.LiveCount(), 50);
    pool->SetVisible(true);
    first->SetVisible(false);
    second->SetVisible(false);
    // The same 600 updates with the pool visible: now the particles age and die, and no births
    // replace them.
    s.Update(600);
    EXPECT_EQ(pool->system.LiveCount(), 0);  // hidden emitters emit nothing
}

TEST(UiParticles, ExtremeValuesFromTheDataAreHeldToWhatTheEngineCounts)
{
    SeedRand(2);
    SpriteList s;
    auto* pool = s.Add<cParticleInterface>("pool", {{"_intMaxParticles", "2000000000"}, {"_intMaxEmitters", "-4"}});
    // Too large a count is cut to the maximum and a negative one becomes 0.
    EXPECT_EQ(ParticleTestAccess::ParticleCount(pool->system), kMaxUiParticles);
    EXPECT_EQ(ParticleTestAccess::EmitterCount(pool->system), 0);
    auto* emitter = s.Add<cEmitterInterface>("e", {{"_strOwnerName", "pool"}, {"_floatRate", "1e30"},
                                                   {"_intMinTime", "2147483647"}, {"_intDeltaTime", "2147483647"},
                                                   {"_intStartDelay", "-50"}});
    EXPECT_EQ(emitter->emitter.Rate(), 100000.0f);
    EXPECT_EQ(emitter->emitter.LifetimeBase(), 10000000);
    EXPECT_EQ(emitter->emitter.Delay(), 0);
    s.Update(3);
    // The pool was there before the emitter, so no update is spent on finding it: 100000 per
    // second is 1000 per 10 ms, times 3.
    EXPECT_EQ(pool->system.LiveCount(), 3000);  // 1,000 per update
}
