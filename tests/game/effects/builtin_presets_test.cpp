/*
 * Tests of the table of built-in particle presets: which slots are filled, the image each one
 * gets, its values, and what happens when an image or the whole lookup is absent. PresetTable
 * fills the image map, creates the presets through LookUp and takes both down again when the test
 * ends. The presets live in a global array and the images in file-scope maps, so only one
 * PresetTable may be alive at a time. One test sends particles of two presets through a real
 * system and looks at what is drawn; the last one creates and destroys the table by hand.
 */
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

// The rotations in the table are given as multiples of this, in radians.
constexpr float kPi = 3.14159265358979f;

// The images a test hands out by key, and the keys it was asked for.
std::map<std::string, std::unique_ptr<Orvo::Image>> gImages;
// LookUp is a plain function without an object to keep its state in, so the maps stand at file
// scope and each PresetTable empties them first.
std::map<std::string, int> gAsked;

// Hands out a raw pointer and keeps the ownership in gImages, so an image must stay in the map for
// as long as a preset refers to it.
Orvo::Image* LookUp(const std::string& key)
{
    // Counted before the search, so a key without an image shows up in gAsked too.
    ++gAsked[key];
    const auto found = gImages.find(key);
    return found != gImages.end() ? found->second.get() : nullptr;
}

// One generated image per key, except the keys left out.
struct PresetTable {
    // leftOut is a key whose image is not made, so that LookUp answers null for it.
    explicit PresetTable(const std::string& leftOut = "")
    {
        gImages.clear();
        gAsked.clear();
        // The keys come from the code under test, so a key added there gets its image here without
        // a change to the fixture.
        for (const char* key : kBuiltinPresetImageKeys)
            if (key != leftOut)
                gImages[key] = SizedImage(8, 8);
        // Has to follow the loop: the presets ask for their images while they are being created.
        CreateBuiltinParticlePresets(LookUp);
    }
    ~PresetTable()
    {
        // The presets point at the images, so they go first and the images after them.
        DestroyBuiltinParticlePresets();
        gImages.clear();
    }
    // at throws for a key that is not in the map, so do not ask for the one that was left out.
    Orvo::Image* Image(const char* key) { return gImages.at(key).get(); }
};

}  // namespace

TEST(BuiltinPresets, EverySlotButTwoIsFilledWithTheImageOfItsKey)
{
    PresetTable table;
    for (int slot = 0; slot < kBuiltinParticlePresetCount; ++slot) {
        // Slots 49 and 50 are gaps in the table and must stay null; code that walks the array has
        // to check for them.
        if (slot == 49 || slot == 50) {
            EXPECT_EQ(gBuiltinParticlePresets[slot], nullptr) << slot;
            continue;
        }
        // Ends the test on a null slot, as the next lines read through the pointer.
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
    // Pointers are compared, so each preset must refer to the very image that LookUp returned for
    // its key, not to another one of the same size.
    for (const Case& c : {Case{0, "bubble_big"}, Case{1, "bubble_small"}, Case{22, "wood2"}, Case{26, "bubble_small"},
                          Case{37, "bomb_spark"}, Case{81, "rocket_spark"}, Case{82, "firework_spark"},
                          Case{83, "bonus_glow"}, Case{52, "fall_star"}})
        EXPECT_EQ(gBuiltinParticlePresets[c.slot]->image, table.Image(c.key)) << c.slot;
}

TEST(BuiltinPresets, RowsCarryTheirMotionKeysFloorAndSway)
{
    PresetTable table;
    // A sample read field by field. Slot 2 gives the floor line, a middle size below both outer
    // ones, and a colour that runs from white to blue.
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

    // Slot 53 stands for the rows that repeat their keys and sway: three cycles, each with one
    // full turn.
    const cParticlePreset& spark = *gBuiltinParticlePresets[53];
    EXPECT_EQ(spark.cycles, 3);
    EXPECT_EQ(spark.damping, 0.99f);
    EXPECT_EQ(spark.swayPeriod, 500);
    EXPECT_EQ(spark.swayAmplitude, 0.02f);
    EXPECT_FLOAT_EQ(spark.keys[2].rotation, 2 * kPi);

    // The rest are single values from rows that stand out, so that a mix-up of neighbouring rows
    // or columns shows by slot number.
    EXPECT_EQ(gBuiltinParticlePresets[39]->floorLine, 32.0f);
    EXPECT_EQ(gBuiltinParticlePresets[27]->swayPeriod, 200);
    EXPECT_EQ(gBuiltinParticlePresets[27]->keys[2].size, 1.3f);
    // A negative angle turns the other way: slot 5 mirrors slot 4.
    EXPECT_FLOAT_EQ(gBuiltinParticlePresets[5]->keys[2].rotation, -2 * kPi);
    // Slot 31 runs from large to nothing, the reverse of the growing rows.
    EXPECT_EQ(gBuiltinParticlePresets[31]->keys[0].size, 5.0f);
    EXPECT_EQ(gBuiltinParticlePresets[31]->keys[2].blue, 128.0f);
    // Slot 67 is still fully opaque at its last key, while slot 66 has faded to 0 there.
    EXPECT_EQ(gBuiltinParticlePresets[67]->keys[2].alpha, 255.0f);
}

TEST(BuiltinPresets, EveryRowHasItsTableValues)
{
    // The preset table by slot range: flags, damping, gravity y, middle
    // key, cycles, the three keys (size, rotation, red, green, blue,
    // alpha), floor line, sway period and amplitude.
    struct Key {
        // The order must match the braces of the rows. All are floats, so swapped columns would
        // compile without an error.
        float size, rotation, red, green, blue, alpha;
    };
    // One row covers a run of slots with equal values. Such slots can still differ in their image,
    // which this test leaves aside: slot 81 has rocket_spark, slot 82 firework_spark.
    struct Row {
        // Both ends are included, so a row for a single slot names it twice.
        int first, last;
        // Compared as a whole, so a flag too many fails as well as one missing. In these rows bit
        // 0x80 is set exactly where a sway period is given.
        uint16_t flags;
        // In many rows the middle key lies on the straight line between the outer two: for slot
        // 27, 0.7 * 1.3 gives its size 0.91, and for slot 4, 0.95 * 2 pi gives its rotation 1.9
        // pi.
        float damping, gravityY, middle;
        // 1 in nearly all rows; slots 53, 57, 58 and 79 have 3.
        int32_t cycles;
        // First, middle and last key, in the order of the preset's own keys array.
        Key keys[3];
        // 0 except in slots 2 and 3, with 40, and slot 39, with 32.
        float floor;
        // Period and amplitude go together: a row has both or has 0 for both.
        int32_t swayPeriod;
        float swayAmplitude;
    } rows[] = {
        {0, 1, 0x895, 1, -0.02f, 0.7f, 1, {{0, 0, 255, 255, 255, 255}, {0.7f, 0, 255, 255, 255, 255}, {1, 0, 255, 255, 255, 0}}, 0, 500, 0.05f},
        {2, 2, 0x101f, 1, 0.1f, 0.3f, 1, {{0.5f, 0, 255, 255, 255, 0}, {0.45f, 0.3f * kPi, 255, 255, 255, 64}, {1.5f, kPi, 0, 0, 255, 0}}, 40, 0, 0},
        {3, 3, 0x101f, 1, 0.1f, 0.3f, 1, {{0.5f, 0, 255, 255, 255, 0}, {0.3f, 0, 255, 255, 255, 255}, {1, 0, 0, 0, 255, 0}}, 40, 0, 0},
        {4, 4, 0x1d, 1, 0, 0.95f, 1, {{0.5f, 0, 255, 255, 255, 255}, {0.5f, 1.9f * kPi, 255, 255, 255, 255}, {0, 2 * kPi, 255, 255, 255, 0}}, 0, 0, 0},
        {5, 5, 0x1d, 1, 0, 0.95f, 1, {{0.5f, 0, 255, 255, 255, 255}, {0.5f, -1.9f * kPi, 255, 255, 255, 255}, {0, -2 * kPi, 255, 255, 255, 0}}, 0, 0, 0},
        {6, 6, 0x1d, 1, 0, 0.95f, 1, {{0.5f, 0, 255, 255, 255, 255}, {0.5f, 1.9f * kPi, 255, 255, 255, 255}, {0, 2 * kPi, 255, 255, 255, 0}}, 0, 0, 0},
        {7, 7, 0x1d, 1, 0, 0.95f, 1, {{0.5f, 0, 255, 255, 255, 255}, {0.5f, -1.9f * kPi, 255, 255, 255, 255}, {0, -2 * kPi, 255, 255, 255, 0}}, 0, 0, 0},
        {8, 8, 0x1d, 1, 0, 0.95f, 1, {{0.5f, 0, 255, 255, 255, 255}, {0.5f, 1.9f * kPi, 255, 255, 255, 255}, {0, 2 * kPi, 255, 255, 255, 0}}, 0, 0, 0},
        {9, 9, 0x1d, 1, 0.1f, 0.3f, 1, {{0.5f, 0, 200, 180, 100, 0}, {0.3f, 0, 200, 180, 100, 255}, {1, 0, 200, 180, 100, 0}}, 0, 0, 0},
        {10, 10, 0x1d, 1, 0.1f, 0.3f, 1, {{0.5f, 0, 200, 180, 100, 0}, {0.45f, 0.3f * kPi, 200, 180, 100, 64}, {1.5f, kPi, 200, 180, 100, 0}}, 0, 0, 0},
        {11, 11, 0x17, 1, 0, 0.2f, 1, {{0, 0, 100, 100, 255, 255}, {0.6f, 0, 100, 100, 255, 200}, {3, 0, 100, 100, 255, 0}}, 0, 0, 0},
        {12, 12, 0x17, 1, -0.01f, 0.5f, 1, {{0, 0, 255, 200, 128, 0}, {0.3f, 0, 255, 200, 128, 128}, {0, 0, 255, 200, 128, 0}}, 0, 0, 0},
        {13, 13, 0x1f, 1, 0, 0.5f, 1, {{0, 0, 255, 200, 128, 255}, {1, 0.5f * kPi, 255, 200, 128, 255}, {1, kPi, 255, 200, 128, 0}}, 0, 0, 0},
        {14, 14, 0x1d, 1, 0.1f, 0.95f, 1, {{0.5f, 0, 255, 255, 255, 255}, {0.5f, 1.9f * kPi, 255, 255, 255, 255}, {0, 2 * kPi, 255, 255, 255, 0}}, 0, 0, 0},
        {15, 15, 0x1d, 1, 0.1f, 0.95f, 1, {{0.5f, 0, 255, 255, 255, 255}, {0.5f, -1.9f * kPi, 255, 255, 255, 255}, {0, -2 * kPi, 255, 255, 255, 0}}, 0, 0, 0},
        {16, 16, 0x1d, 1, 0.1f, 0.95f, 1, {{0.5f, 0, 255, 255, 255, 255}, {0.5f, 1.9f * kPi, 255, 255, 255, 255}, {0, 2 * kPi, 255, 255, 255, 0}}, 0, 0, 0},
        {17, 17, 0x1d, 1, 0.1f, 0.95f, 1, {{0.5f, 0, 255, 255, 255, 255}, {0.5f, -1.9f * kPi, 255, 255, 255, 255}, {0, -2 * kPi, 255, 255, 255, 0}}, 0, 0, 0},
        {18, 18, 0x1d, 1, 0.1f, 0.95f, 1, {{0.5f, 0, 255, 255, 255, 255}, {0.5f, 1.9f * kPi, 255, 255, 255, 255}, {0, 2 * kPi, 255, 255, 255, 0}}, 0, 0, 0},
        {19, 19, 0x1d, 0.98f, 0, 0.2f, 1, {{0, 0, 128, 128, 128, 0}, {0.5f, 0.2f * kPi, 128, 128, 128, 128}, {1, kPi, 128, 128, 128, 0}}, 0, 0, 0},
        {20, 20, 0x1f, 1, 0.1f, 0.2f, 1, {{0, 0, 255, 255, 255, 0}, {1, 0, 255, 255, 255, 128}, {1, 0, 255, 255, 255, 0}}, 0, 0, 0},
        {21, 23, 0x1d, 1, 0.1f, 0.95f, 1, {{0.5f, 0, 255, 255, 255, 255}, {0.5f, 1.9f * kPi, 255, 255, 255, 255}, {0, 2 * kPi, 255, 255, 255, 0}}, 0, 0, 0},
        {24, 24, 0x1d, 0.98f, 0, 0.2f, 1, {{0, 0, 255, 230, 180, 0}, {0.5f, 0.2f * kPi, 255, 230, 180, 128}, {1, kPi, 255, 230, 180, 0}}, 0, 0, 0},
        {25, 26, 0x95, 1, -0.02f, 0.7f, 1, {{0, 0, 255, 255, 255, 255}, {0.7f, 0, 255, 255, 255, 255}, {1, 0, 255, 255, 255, 0}}, 0, 500, 0.05f},
        {27, 28, 0x895, 1, -0.02f, 0.7f, 1, {{0, 0, 255, 255, 255, 255}, {0.91f, 0, 255, 255, 255, 255}, {1.3f, 0, 255, 255, 255, 0}}, 0, 200, 0.05f},
        {29, 30, 0x95, 1, -0.02f, 0.7f, 1, {{0, 0, 255, 255, 255, 255}, {2.1f, 0, 255, 255, 255, 255}, {3, 0, 255, 255, 255, 0}}, 0, 200, 0.05f},
        {31, 31, 0x1f, 1, 0, 0.3f, 1, {{5, 0, 255, 200, 180, 0}, {2.5f, 0, 255, 200, 180, 255}, {0, 0, 255, 200, 128, 0}}, 0, 0, 0},
        {32, 32, 0x1f, 1, 0, 0.3f, 1, {{0.2f, 0, 180, 140, 80, 0}, {1, 0, 180, 140, 80, 255}, {2, 0, 180, 140, 80, 0}}, 0, 0, 0},
        {33, 33, 0x1b, 1, 0, 1, 1, {{1, 0, 255, 200, 0, 255}, {1, 0, 255, 0, 0, 0}, {1, 0, 255, 200, 0, 0}}, 0, 0, 0},
        {34, 34, 0x1d, 0.98f, 0, 0.3f, 1, {{0, 0, 255, 180, 0, 255}, {1, 0, 180, 128, 0, 255}, {2, 0, 0, 0, 0, 0}}, 0, 0, 0},
        {35, 35, 0x17, 1, 0, 0.3f, 1, {{5, 0, 255, 255, 255, 0}, {2.5f, 0, 255, 255, 255, 64}, {0, 0, 255, 255, 255, 128}}, 0, 0, 0},
        {36, 37, 0x13, 1, 0.01f, 0.1f, 1, {{1, 0, 255, 255, 255, 0}, {1, 0, 255, 255, 255, 128}, {1, 0, 255, 255, 255, 0}}, 0, 0, 0},
        {38, 38, 0x1f, 1, -0.02f, 0.3f, 1, {{0.5f, 0, 255, 255, 255, 0}, {0.3f, 0, 255, 255, 255, 255}, {1, 0, 0, 0, 255, 0}}, 0, 0, 0},
        {39, 39, 0x81f, 1, -0.02f, 0.3f, 1, {{0.5f, 0, 255, 255, 255, 0}, {0.3f, 0, 255, 255, 255, 255}, {1, 0, 0, 0, 255, 0}}, 32, 0, 0},
        {40, 40, 0x1d, 0.98f, 0, 0.5f, 1, {{0, 0, 255, 230, 180, 0}, {0.5f, 0.5f * kPi, 255, 230, 180, 100}, {1, kPi, 255, 230, 180, 0}}, 0, 0, 0},
        {41, 41, 0x1d, 0.98f, 0, 0.2f, 1, {{0, 0, 255, 230, 180, 0}, {0.5f, 0.2f * kPi, 255, 230, 180, 64}, {1, kPi, 255, 230, 180, 0}}, 0, 0, 0},
        {42, 42, 0x1d, 0.98f, -0.01f, 0.2f, 1, {{1, 0, 255, 230, 180, 0}, {1.1f, 0.5f * kPi, 255, 230, 180, 128}, {2, kPi, 255, 230, 180, 0}}, 0, 0, 0},
        {43, 43, 0x1d, 0.98f, 0, 0.5f, 1, {{0, 0, 180, 140, 100, 0}, {0.5f, 0.5f * kPi, 180, 140, 100, 100}, {1, kPi, 180, 140, 100, 0}}, 0, 0, 0},
        {44, 44, 0x1d, 0.98f, 0, 0.2f, 1, {{0, 0, 180, 140, 100, 0}, {0.5f, 0.2f * kPi, 180, 140, 100, 64}, {1, kPi, 180, 140, 100, 0}}, 0, 0, 0},
        {45, 45, 0x1d, 0.98f, -0.01f, 0.2f, 1, {{1, 0, 180, 140, 100, 0}, {1.1f, 0.5f * kPi, 180, 140, 100, 128}, {2, kPi, 180, 140, 100, 0}}, 0, 0, 0},
        {46, 46, 0x1d, 0.98f, 0, 0.5f, 1, {{0, 0, 255, 255, 240, 0}, {0.5f, 0.5f * kPi, 255, 255, 240, 100}, {1, kPi, 255, 255, 240, 0}}, 0, 0, 0},
        {47, 47, 0x1d, 0.98f, 0, 0.2f, 1, {{0, 0, 255, 255, 240, 0}, {0.5f, 0.2f * kPi, 255, 255, 240, 64}, {1, kPi, 255, 255, 240, 0}}, 0, 0, 0},
        {48, 48, 0x1d, 0.98f, -0.01f, 0.2f, 1, {{1, 0, 255, 255, 240, 0}, {1.1f, 0.5f * kPi, 255, 255, 240, 128}, {2, kPi, 255, 255, 240, 0}}, 0, 0, 0},
        {51, 51, 0x1b, 1, 0, 0.9f, 1, {{1, 0, 255, 255, 255, 0}, {1, 1.8f * kPi, 255, 255, 255, 80}, {1, 2 * kPi, 255, 255, 255, 0}}, 0, 0, 0},
        {52, 52, 0x1f, 0.98f, 0, 0.1f, 1, {{1.5f, 0, 255, 255, 255, 0}, {0.3f, 0, 255, 255, 255, 255}, {0.01f, 0, 255, 255, 255, 0}}, 0, 0, 0},
        {53, 53, 0x9f, 0.99f, 0, 0.5f, 3, {{0.5f, 0, 255, 255, 255, 0}, {0.5f, kPi, 255, 255, 255, 255}, {0.5f, 2 * kPi, 255, 255, 255, 0}}, 0, 500, 0.02f},
        {54, 54, 0x9b, 0.99f, 0, 0.5f, 1, {{1, 0, 255, 255, 255, 0}, {1, kPi, 255, 255, 255, 128}, {1, 2 * kPi, 255, 255, 255, 0}}, 0, 500, 0.02f},
        {55, 55, 0x1f, 0.99f, 0, 0.5f, 1, {{0.5f, 0, 255, 200, 100, 0}, {0.5f, kPi, 255, 200, 100, 255}, {0.5f, 2 * kPi, 255, 200, 100, 0}}, 0, 0, 0},
        {56, 56, 0x1b, 0.99f, 0, 0.5f, 1, {{1, 0, 255, 200, 100, 0}, {1, kPi, 255, 200, 100, 128}, {1, 2 * kPi, 255, 200, 100, 0}}, 0, 0, 0},
        {57, 57, 0x17, 1, 0.01f, 0.5f, 3, {{0.25f, 0, 255, 255, 255, 255}, {0.5f, 0, 255, 255, 255, 255}, {1, 0, 255, 255, 255, 0}}, 0, 0, 0},
        {58, 58, 0x1f, 1, 0.01f, 0.5f, 3, {{0.25f, 0, 255, 255, 255, 255}, {1, 0, 255, 255, 255, 255}, {0.1f, 0, 255, 255, 255, 0}}, 0, 0, 0},
        {59, 59, 0x17, 1, 0, 1, 1, {{5, 0, 255, 255, 255, 128}, {1, 0, 255, 255, 255, 0}, {3, 0, 255, 255, 255, 0}}, 0, 0, 0},
        {60, 60, 0x17, 1, 0, 0.1f, 1, {{0, 0, 255, 200, 32, 0}, {0.1f, 0, 255, 200, 32, 255}, {1, 0, 255, 0, 0, 0}}, 0, 0, 0},
        {61, 61, 0x1f, 1, 0, 0.5f, 1, {{0.3f, 0, 255, 200, 32, 0}, {0.5f, 0, 255, 200, 32, 150}, {0.7f, 0, 255, 0, 0, 0}}, 0, 0, 0},
        {62, 62, 0x1f, 1, 0, 0.5f, 1, {{0, 0, 255, 200, 32, 0}, {0.5f, 0, 255, 200, 32, 255}, {1, 0, 255, 0, 0, 0}}, 0, 0, 0},
        {63, 63, 0x1f, 1, 0, 0.5f, 1, {{0, 0, 255, 200, 32, 0}, {0.25f, 0, 255, 200, 32, 128}, {0.5f, 0, 255, 0, 0, 0}}, 0, 0, 0},
        {64, 64, 0x1d, 0.98f, 0, 0.3f, 1, {{0, 0, 255, 180, 0, 255}, {0.5f, 0, 180, 128, 0, 255}, {1, 0, 0, 0, 0, 0}}, 0, 0, 0},
        {65, 65, 0x1f, 0.98f, 0, 0.2f, 1, {{0.4f, 0, 255, 200, 32, 0}, {0.48f, 0, 255, 200, 32, 64}, {0.8f, 0, 255, 0, 0, 0}}, 0, 0, 0},
        {66, 66, 0x1d, 1, 0, 0.2f, 1, {{0.5f, 0, 128, 64, 0, 0}, {0.7f, 0, 128, 96, 64, 128}, {1.5f, 0, 64, 64, 64, 0}}, 0, 0, 0},
        {67, 67, 0x1f, 0.99f, 0, 0.1f, 1, {{0.25f, 0, 255, 128, 0, 255}, {0.5f, 0, 128, 64, 32, 255}, {0.2f, 0, 0, 0, 0, 255}}, 0, 0, 0},
        {68, 68, 0x1f, 0.99f, 0, 0.5f, 1, {{0.1f, 0, 255, 255, 255, 255}, {0.4f, 0, 255, 255, 0, 255}, {0.8f, 0, 255, 0, 0, 0}}, 0, 0, 0},
        {69, 69, 0x1d, 0.98f, 0, 0.3f, 1, {{0, 0, 255, 180, 0, 255}, {0.5f, 0, 180, 128, 0, 255}, {1, 0, 0, 0, 0, 0}}, 0, 0, 0},
        {70, 70, 0x1f, 0.99f, 0, 0.5f, 1, {{0, 0, 255, 200, 255, 255}, {0.5f, 0, 255, 200, 255, 255}, {1, 0, 255, 200, 255, 0}}, 0, 0, 0},
        {71, 71, 0x1f, 1, 0, 0.2f, 1, {{0.2f, 0, 200, 200, 255, 0}, {0.5f, 0.2f * kPi, 200, 200, 255, 255}, {0.8f, kPi, 200, 200, 255, 0}}, 0, 0, 0},
        {72, 72, 0x1d, 1, 0, 0.2f, 1, {{0.5f, 0, 180, 140, 100, 0}, {0.7f, 0.2f * kPi, 180, 140, 100, 255}, {0.9f, kPi, 180, 140, 100, 0}}, 0, 0, 0},
        {73, 73, 0x1d, 1, 0, 0.2f, 1, {{0.5f, 0, 180, 140, 100, 0}, {0.7f, -0.2f * kPi, 180, 140, 100, 255}, {0.9f, -kPi, 180, 140, 100, 0}}, 0, 0, 0},
        {74, 74, 0x1d, 0.99f, 0, 0.5f, 1, {{0, 0, 255, 180, 100, 255}, {0.5f, 0, 255, 180, 100, 255}, {1, 0, 255, 180, 100, 0}}, 0, 0, 0},
        {75, 75, 0x1d, 1, 0, 0.2f, 1, {{0.5f, 0, 255, 180, 100, 0}, {0.7f, 0.2f * kPi, 255, 180, 100, 255}, {0.9f, kPi, 255, 180, 100, 0}}, 0, 0, 0},
        {76, 76, 0x1d, 1, 0, 0.2f, 1, {{0.5f, 0, 255, 180, 100, 0}, {0.7f, -0.2f * kPi, 255, 180, 100, 255}, {0.9f, -kPi, 255, 180, 100, 0}}, 0, 0, 0},
        {77, 77, 0x1d, 1, 0.1f, 0.1f, 1, {{0.3f, 0, 0, 255, 0, 255}, {0.8f, 0, 0, 255, 0, 255}, {1.3f, 0, 0, 255, 0, 0}}, 0, 0, 0},
        {78, 78, 0x1d, 0.99f, 0, 0.1f, 1, {{0.25f, 0, 0, 255, 0, 128}, {0.5f, 0, 0, 255, 0, 255}, {0.2f, 0, 0, 255, 0, 0}}, 0, 0, 0},
        {79, 79, 0x1f, 0.99f, 0, 0.5f, 3, {{0.5f, 0, 0, 255, 0, 0}, {0.5f, 0, 64, 255, 0, 255}, {0.5f, 0, 0, 128, 0, 0}}, 0, 0, 0},
        {80, 80, 0x1f, 1, 0.1f, 0.1f, 1, {{0.2f, 0, 80, 180, 0, 255}, {0.4f, 0, 80, 180, 0, 255}, {0.8f, 0, 80, 180, 32, 0}}, 0, 0, 0},
        {81, 82, 0x1b, 0.98f, 0, 0.5f, 1, {{1, 0, 140, 160, 255, 0}, {1, kPi, 140, 160, 255, 255}, {1, 2 * kPi, 140, 160, 255, 0}}, 0, 0, 0},
        {83, 83, 0x1f, 1, 0, 0.5f, 1, {{0.1f, 0, 255, 200, 100, 0}, {1, kPi, 255, 200, 100, 128}, {1.5f, 2 * kPi, 255, 200, 100, 0}}, 0, 0, 0},
    };
    // Created with every image, though only the numbers are read here; the destructor clears the
    // global table even when an ASSERT below leaves the test early.
    PresetTable table;
    // Counts the slots compared, not the rows, for the check at the end.
    int checked = 0;
    for (const Row& row : rows) {
        for (int slot = row.first; slot <= row.last; ++slot, ++checked) {
            // A row that names an empty slot stops the test here, before the dereference.
            ASSERT_NE(gBuiltinParticlePresets[slot], nullptr) << slot;
            const cParticlePreset& p = *gBuiltinParticlePresets[slot];
            EXPECT_EQ(p.flags, row.flags) << slot;
            // The fractions are compared with a tolerance of a few float steps, while flags,
            // cycles and the zeros must match exactly.
            EXPECT_FLOAT_EQ(p.damping, row.damping) << slot;
            // No row has a column for the sideways pull, as it is 0 in every slot checked; the
            // pivot further down is treated the same way.
            EXPECT_EQ(p.gravityX, 0.0f) << slot;
            EXPECT_FLOAT_EQ(p.gravityY, row.gravityY) << slot;
            EXPECT_FLOAT_EQ(p.middleKey, row.middle) << slot;
            EXPECT_EQ(p.cycles, row.cycles) << slot;
            for (int k = 0; k < 3; ++k) {
                EXPECT_FLOAT_EQ(p.keys[k].size, row.keys[k].size) << slot << " key " << k;
                // Angles are products with pi and may differ in the last bits according to how
                // they were computed, hence a fixed tolerance.
                EXPECT_NEAR(p.keys[k].rotation, row.keys[k].rotation, 1e-5f) << slot << " key " << k;
                // The colours are whole numbers up to 255, which a float holds exactly, so they
                // can be compared without a tolerance.
                EXPECT_EQ(p.keys[k].red, row.keys[k].red) << slot << " key " << k;
                EXPECT_EQ(p.keys[k].green, row.keys[k].green) << slot << " key " << k;
                EXPECT_EQ(p.keys[k].blue, row.keys[k].blue) << slot << " key " << k;
                EXPECT_EQ(p.keys[k].alpha, row.keys[k].alpha) << slot << " key " << k;
            }
            EXPECT_EQ(p.floorLine, row.floor) << slot;
            EXPECT_EQ(p.swayPeriod, row.swayPeriod) << slot;
            EXPECT_FLOAT_EQ(p.swayAmplitude, row.swayAmplitude) << slot;
            EXPECT_EQ(p.pivotX, 0.0f) << slot;
            EXPECT_EQ(p.pivotY, 0.0f) << slot;
        }
    }
    // The rows cover 0 to 48 and 51 to 83, that is 49 + 33 = 82 slots. A preset added to the table
    // without a row here makes this fail.
    EXPECT_EQ(checked, kBuiltinParticlePresetCount - 2);  // every slot but 49 and 50
}

TEST(BuiltinPresets, MissingImageLeavesThePresetWithoutAnImageAndItsParticlesUndrawn)
{
    // Slot 11 is the one that uses ray; slot 12 has another image and serves as the control.
    PresetTable table("ray");
    ASSERT_NE(gBuiltinParticlePresets[11], nullptr);
    // A failed lookup costs the preset only its image. The preset itself exists, so an emitter can
    // still be started with it.
    EXPECT_EQ(gBuiltinParticlePresets[11]->image, nullptr);
    EXPECT_NE(gBuiltinParticlePresets[12]->image, nullptr);

    // A fixed seed makes the run the same each time.
    SeedRand(5);
    cParticleSystem system;
    system.Init(4, 20);
    // The first area is a ring about 100, 100 and gives the places; the second is left as
    // constructed and gives the velocities.
    cEmitterArea at;
    at.SetRing(100, 100, 0, 0, 1, 1);
    cEmitterArea still;
    // Three particles without an image and two with one: the unequal numbers show below which of
    // the two kinds was drawn.
    system.FindFreeEmitter()->Start(0, at, still, 3, gBuiltinParticlePresets[11], 500, 0, 0);
    system.FindFreeEmitter()->Start(0, at, still, 2, gBuiltinParticlePresets[12], 500, 0, 0);
    for (int i = 0; i < 3; ++i)
        system.Update();
    // All five live, so the missing image does not keep particles from being emitted or updated;
    // it matters only when they are drawn.
    EXPECT_EQ(system.LiveCount(), 5);
    // Stands in for the screen and keeps a list of the draws with their source image.
    RecordingImage dest;
    Orvo::Graphics g(&dest);
    system.Draw(g);
    // Checked before the loop, which would pass without looking at anything if the list were
    // empty.
    ASSERT_EQ(dest.draws.size(), 2u);  // only the particles with an image
    for (const auto& draw : dest.draws)
        EXPECT_EQ(draw.source, table.Image("firework_spark"));
}

TEST(BuiltinPresets, WithoutALookupNoPresetHasAnImageAndRecreatingReplacesThem)
{
    // No PresetTable here: this test passes a null lookup and has to clean up for itself.
    CreateBuiltinParticlePresets(nullptr);
    EXPECT_EQ(gBuiltinParticlePresets[0]->image, nullptr);
    cParticlePreset* first = gBuiltinParticlePresets[3];
    // Creating twice without a destroy in between is allowed: the second call frees the old
    // presets before their pointers are lost.
    CreateBuiltinParticlePresets(nullptr);
    // Not compared with the old pointer, since the allocator may hand out the freed address again
    // and equal pointers would prove nothing.
    EXPECT_NE(gBuiltinParticlePresets[3], nullptr);
    (void)first;  // freed by the second creation (the leak check sees it)
    // Every slot must be null afterwards, not merely freed, so that nothing finds a stale pointer
    // in the global array.
    DestroyBuiltinParticlePresets();
    for (cParticlePreset* preset : gBuiltinParticlePresets)
        EXPECT_EQ(preset, nullptr);
}
