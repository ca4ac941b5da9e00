#include "game/effects/builtin_presets.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "effects_test_support.hpp"
#include "framework/app/rand.hpp"
#include "framework/graphics/graphics.hpp"
#include "game/effects/particle_system.hpp"

using EffectsTest::RecordingImage;
using WorldTest::SizedImage;

namespace {

constexpr float kPi = 3.14159265358979f;

// The images a test hands out by key, and the keys it was asked for.
std::map<std::string, std::unique_ptr<Orvo::Image>> gImages;
std::map<std::string, int> gAsked;

Orvo::Image* LookUp(const std::string& key)
{
    ++gAsked[key];
    const auto found = gImages.find(key);
    return found != gImages.end() ? found->second.get() : nullptr;
}

// One generated image per key, except the keys left out.
struct PresetTable {
    explicit PresetTable(const std::string& leftOut = "")
    {
        gImages.clear();
        gAsked.clear();
        for (const char* key : kBuiltinPresetImageKeys)
            if (key != leftOut)
                gImages[key] = SizedImage(8, 8);
        CreateBuiltinParticlePresets(LookUp);
    }
    ~PresetTable()
    {
        DestroyBuiltinParticlePresets();
        gImages.clear();
    }
    Orvo::Image* Image(const char* key) { return gImages.at(key).get(); }
};

}  // namespace

TEST(BuiltinPresets, EverySlotButTwoIsFilledWithTheImageOfItsKey)
{
    PresetTable table;
    for (int slot = 0; slot < kBuiltinParticlePresetCount; ++slot) {
        if (slot == 49 || slot == 50) {
            EXPECT_EQ(gBuiltinParticlePresets[slot], nullptr) << slot;
            continue;
        }
        ASSERT_NE(gBuiltinParticlePresets[slot], nullptr) << slot;
        EXPECT_TRUE(gBuiltinParticlePresets[slot]->flags & kParticleInUse) << slot;
        EXPECT_NE(gBuiltinParticlePresets[slot]->image, nullptr) << slot;
        EXPECT_EQ(gBuiltinParticlePresets[slot]->gravityX, 0.0f) << slot;
    }
    // Only the twenty keys are asked for.
    EXPECT_EQ(gAsked.size(), size_t(kBuiltinPresetImageKeyCount));
    struct Case {
        int slot;
        const char* key;
    };
    for (const Case& c : {Case{0, "bubble_big"}, Case{1, "bubble_small"}, Case{22, "wood2"}, Case{26, "bubble_small"},
                          Case{37, "bomb_spark"}, Case{81, "rocket_spark"}, Case{82, "firework_spark"},
                          Case{83, "bonus_glow"}, Case{52, "fall_star"}})
        EXPECT_EQ(gBuiltinParticlePresets[c.slot]->image, table.Image(c.key)) << c.slot;
}

TEST(BuiltinPresets, RowsCarryTheirMotionKeysFloorAndSway)
{
    PresetTable table;
    const cParticlePreset& dust = *gBuiltinParticlePresets[2];
    EXPECT_EQ(dust.flags, 0x101f);
    EXPECT_EQ(dust.gravityY, 0.1f);
    EXPECT_EQ(dust.middleKey, 0.3f);
    EXPECT_EQ(dust.floorLine, 40.0f);
    EXPECT_EQ(dust.keys[1].size, 0.45f);
    EXPECT_FLOAT_EQ(dust.keys[1].rotation, 0.3f * kPi);
    EXPECT_EQ(dust.keys[1].alpha, 64.0f);
    EXPECT_EQ(dust.keys[2].red, 0.0f);
    EXPECT_EQ(dust.keys[2].blue, 255.0f);

    const cParticlePreset& spark = *gBuiltinParticlePresets[53];
    EXPECT_EQ(spark.cycles, 3);
    EXPECT_EQ(spark.damping, 0.99f);
    EXPECT_EQ(spark.swayPeriod, 500);
    EXPECT_EQ(spark.swayAmplitude, 0.02f);
    EXPECT_FLOAT_EQ(spark.keys[2].rotation, 2 * kPi);

    EXPECT_EQ(gBuiltinParticlePresets[39]->floorLine, 32.0f);
    EXPECT_EQ(gBuiltinParticlePresets[27]->swayPeriod, 200);
    EXPECT_EQ(gBuiltinParticlePresets[27]->keys[2].size, 1.3f);
    EXPECT_FLOAT_EQ(gBuiltinParticlePresets[5]->keys[2].rotation, -2 * kPi);
    EXPECT_EQ(gBuiltinParticlePresets[31]->keys[0].size, 5.0f);
    EXPECT_EQ(gBuiltinParticlePresets[31]->keys[2].blue, 128.0f);
    EXPECT_EQ(gBuiltinParticlePresets[67]->keys[2].alpha, 255.0f);
}

TEST(BuiltinPresets, MissingImageLeavesThePresetWithoutAnImageAndItsParticlesUndrawn)
{
    PresetTable table("ray");
    ASSERT_NE(gBuiltinParticlePresets[11], nullptr);
    EXPECT_EQ(gBuiltinParticlePresets[11]->image, nullptr);
    EXPECT_NE(gBuiltinParticlePresets[12]->image, nullptr);

    SeedRand(5);
    cParticleSystem system;
    system.Init(4, 20);
    cEmitterArea at;
    at.SetRing(100, 100, 0, 0, 1, 1);
    cEmitterArea still;
    system.FindFreeEmitter()->Start(0, at, still, 3, gBuiltinParticlePresets[11], 500, 0, 0);
    system.FindFreeEmitter()->Start(0, at, still, 2, gBuiltinParticlePresets[12], 500, 0, 0);
    for (int i = 0; i < 3; ++i)
        system.Update();
    EXPECT_EQ(system.LiveCount(), 5);
    RecordingImage dest;
    Orvo::Graphics g(&dest);
    system.Draw(g);
    ASSERT_EQ(dest.draws.size(), 2u);  // only the particles with an image
    for (const auto& draw : dest.draws)
        EXPECT_EQ(draw.source, table.Image("firework_spark"));
}

TEST(BuiltinPresets, WithoutALookupNoPresetHasAnImageAndRecreatingReplacesThem)
{
    CreateBuiltinParticlePresets(nullptr);
    EXPECT_EQ(gBuiltinParticlePresets[0]->image, nullptr);
    cParticlePreset* first = gBuiltinParticlePresets[3];
    CreateBuiltinParticlePresets(nullptr);
    EXPECT_NE(gBuiltinParticlePresets[3], nullptr);
    (void)first;  // freed by the second creation (the leak check sees it)
    DestroyBuiltinParticlePresets();
    for (cParticlePreset* preset : gBuiltinParticlePresets)
        EXPECT_EQ(preset, nullptr);
}
