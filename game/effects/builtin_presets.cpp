// The built-in particle preset table.
#include "game/effects/builtin_presets.hpp"

#include <cstdint>
#include <memory>

// Builds the particle presets from a constant table and publishes them by slot number. Each row of
// the table describes one or more neighbouring slots that share everything but the image; creation
// walks the rows, makes one preset per image key and stores it twice, as an owning pointer private
// to this code and as a plain pointer in the public array. Creation begins by destroying what was
// there, so it can be repeated, and slots that no row names stay null. Users of the public array
// must not delete what they find in it.
cParticlePreset* gBuiltinParticlePresets[kBuiltinParticlePresetCount] = {};

// The keys stand in the order in which the rows first use them. The presets are built from the
// names in the rows, not from this list, so a new image key in a row has to be added here as well
// and the count in the header raised. Too many entries for the count would not compile, but too
// few would leave null pointers at the end.
const char* const kBuiltinPresetImageKeys[kBuiltinPresetImageKeyCount] = {
    "bubble_big", "bubble_small", "bomb_dust", "bomb_spark", "rocks1",     "rocks2",         "rocks3",
    "rocks4",     "rocks5",       "dark_bomb_spark", "ray", "firework_spark", "rocket_spark", "wood1",
    "wood2",      "wood3",        "bomb_cloud", "glow_spot", "fall_star", "bonus_glow",
};

namespace {

// The presets that CreateBuiltinParticlePresets made, published in
// gBuiltinParticlePresets.
std::unique_ptr<cParticlePreset> gMadePresets[kBuiltinParticlePresetCount];

// The rotations in the rows are written as multiples of this, so they are in radians: 0.3 * kPi is
// 54 degrees, and 1.9 * kPi is 342 degrees, just short of a full turn.
constexpr float kPi = 3.14159265358979f;

// One point in a particle's course, in the compact form the rows use. Colour and alpha are whole
// bytes from 0 to 255; MakePreset widens them to float without rescaling, so 255 becomes 255.0 and
// not 1.0.
struct Key {
    float size, rotation;
    uint8_t red, green, blue, alpha;
};

// One row of the table: consecutive slots from `slot`, one per image key,
// that differ only in the image.
struct Row {
    // The first slot of the row; image i goes to slot + i. Slot numbers are referred to from
    // elsewhere, so rows can't be renumbered freely: the bubble source asks for 29 and 30, and
    // StageDustPreset steps by 3 or 6 slots, which matches rows 40, 43 and 46, equal except for
    // their colours.
    int slot;
    // Unnamed entries are null and end the list. A row that used all five would have no null at
    // its end, which is why the loop that reads it also stops at 5.
    const char* images[5];
    // Handed to the preset's Init unchanged, as are the next four fields.
    uint16_t flags;
    float damping;
    // Negative values pull upwards, as y shrinks towards the top: the bubble rows have -0.02, the
    // falling wood pieces 0.1.
    float gravityY;
    // Lies between 0.1 and 1 in the rows.
    float middle;
    // 1 in the rows except for slots 53, 57, 58 and 79, which have 3.
    int32_t cycles;
    // Start, middle and end, copied in this order. The last key has alpha 0 in the rows, so that a
    // particle fades out before it goes, except in slot 35, which shrinks to size 0 instead, and
    // slot 67, which ends black at full alpha.
    Key keys[3];
    // 0 except in slots 2 and 3, with 40, and slot 39, with 32.
    float floorLine;
    // Period and amplitude go together: a row has both or has 0 for both. The bubble rows and
    // slots 53 and 54 are the ones that sway.
    int32_t swayPeriod;  // ms
    float swayAmplitude;
};

// A full channel. Being a uint8_t constant, it fits the byte fields of Key inside braces, where a
// value above 255 would be rejected as narrowing.
constexpr uint8_t W = 255;

// clang-format off
const Row kRows[] = {
    {0, {"bubble_big", "bubble_small"}, 0x895, 1, -0.02f, 0.7f, 1,
     {{0, 0, W, W, W, W}, {0.7f, 0, W, W, W, W}, {1, 0, W, W, W, 0}}, 0, 500, 0.05f},
    {2, {"bomb_dust"}, 0x101f, 1, 0.1f, 0.3f, 1,
     {{0.5f, 0, W, W, W, 0}, {0.45f, 0.3f * kPi, W, W, W, 64}, {1.5f, kPi, 0, 0, W, 0}}, 40, 0, 0},
    {3, {"bomb_spark"}, 0x101f, 1, 0.1f, 0.3f, 1,
     {{0.5f, 0, W, W, W, 0}, {0.3f, 0, W, W, W, W}, {1, 0, 0, 0, W, 0}}, 40, 0, 0},
    {4, {"rocks1"}, 0x1d, 1, 0, 0.95f, 1,
     {{0.5f, 0, W, W, W, W}, {0.5f, 1.9f * kPi, W, W, W, W}, {0, 2 * kPi, W, W, W, 0}}, 0, 0, 0},
    {5, {"rocks2"}, 0x1d, 1, 0, 0.95f, 1,
     {{0.5f, 0, W, W, W, W}, {0.5f, -1.9f * kPi, W, W, W, W}, {0, -2 * kPi, W, W, W, 0}}, 0, 0, 0},
    {6, {"rocks3"}, 0x1d, 1, 0, 0.95f, 1,
     {{0.5f, 0, W, W, W, W}, {0.5f, 1.9f * kPi, W, W, W, W}, {0, 2 * kPi, W, W, W, 0}}, 0, 0, 0},
    {7, {"rocks4"}, 0x1d, 1, 0, 0.95f, 1,
     {{0.5f, 0, W, W, W, W}, {0.5f, -1.9f * kPi, W, W, W, W}, {0, -2 * kPi, W, W, W, 0}}, 0, 0, 0},
    {8, {"rocks5"}, 0x1d, 1, 0, 0.95f, 1,
     {{0.5f, 0, W, W, W, W}, {0.5f, 1.9f * kPi, W, W, W, W}, {0, 2 * kPi, W, W, W, 0}}, 0, 0, 0},
    {9, {"dark_bomb_spark"}, 0x1d, 1, 0.1f, 0.3f, 1,
     {{0.5f, 0, 200, 180, 100, 0}, {0.3f, 0, 200, 180, 100, W}, {1, 0, 200, 180, 100, 0}}, 0, 0, 0},
    {10, {"bomb_dust"}, 0x1d, 1, 0.1f, 0.3f, 1,
     {{0.5f, 0, 200, 180, 100, 0}, {0.45f, 0.3f * kPi, 200, 180, 100, 64}, {1.5f, kPi, 200, 180, 100, 0}}, 0, 0, 0},
    {11, {"ray"}, 0x17, 1, 0, 0.2f, 1,
     {{0, 0, 100, 100, W, W}, {0.6f, 0, 100, 100, W, 200}, {3, 0, 100, 100, W, 0}}, 0, 0, 0},
    {12, {"firework_spark"}, 0x17, 1, -0.01f, 0.5f, 1,
     {{0, 0, W, 200, 128, 0}, {0.3f, 0, W, 200, 128, 128}, {0, 0, W, 200, 128, 0}}, 0, 0, 0},
    {13, {"rocket_spark"}, 0x1f, 1, 0, 0.5f, 1,
     {{0, 0, W, 200, 128, W}, {1, 0.5f * kPi, W, 200, 128, W}, {1, kPi, W, 200, 128, 0}}, 0, 0, 0},
    {14, {"rocks1"}, 0x1d, 1, 0.1f, 0.95f, 1,
     {{0.5f, 0, W, W, W, W}, {0.5f, 1.9f * kPi, W, W, W, W}, {0, 2 * kPi, W, W, W, 0}}, 0, 0, 0},
    {15, {"rocks2"}, 0x1d, 1, 0.1f, 0.95f, 1,
     {{0.5f, 0, W, W, W, W}, {0.5f, -1.9f * kPi, W, W, W, W}, {0, -2 * kPi, W, W, W, 0}}, 0, 0, 0},
    {16, {"rocks3"}, 0x1d, 1, 0.1f, 0.95f, 1,
     {{0.5f, 0, W, W, W, W}, {0.5f, 1.9f * kPi, W, W, W, W}, {0, 2 * kPi, W, W, W, 0}}, 0, 0, 0},
    {17, {"rocks4"}, 0x1d, 1, 0.1f, 0.95f, 1,
     {{0.5f, 0, W, W, W, W}, {0.5f, -1.9f * kPi, W, W, W, W}, {0, -2 * kPi, W, W, W, 0}}, 0, 0, 0},
    {18, {"rocks5"}, 0x1d, 1, 0.1f, 0.95f, 1,
     {{0.5f, 0, W, W, W, W}, {0.5f, 1.9f * kPi, W, W, W, W}, {0, 2 * kPi, W, W, W, 0}}, 0, 0, 0},
    {19, {"bomb_dust"}, 0x1d, 0.98f, 0, 0.2f, 1,
     {{0, 0, 128, 128, 128, 0}, {0.5f, 0.2f * kPi, 128, 128, 128, 128}, {1, kPi, 128, 128, 128, 0}}, 0, 0, 0},
    {20, {"bomb_spark"}, 0x1f, 1, 0.1f, 0.2f, 1,
     {{0, 0, W, W, W, 0}, {1, 0, W, W, W, 128}, {1, 0, W, W, W, 0}}, 0, 0, 0},
    {21, {"wood1", "wood2", "wood3"}, 0x1d, 1, 0.1f, 0.95f, 1,
     {{0.5f, 0, W, W, W, W}, {0.5f, 1.9f * kPi, W, W, W, W}, {0, 2 * kPi, W, W, W, 0}}, 0, 0, 0},
    {24, {"bomb_dust"}, 0x1d, 0.98f, 0, 0.2f, 1,
     {{0, 0, W, 230, 180, 0}, {0.5f, 0.2f * kPi, W, 230, 180, 128}, {1, kPi, W, 230, 180, 0}}, 0, 0, 0},
    {25, {"bubble_big", "bubble_small"}, 0x95, 1, -0.02f, 0.7f, 1,
     {{0, 0, W, W, W, W}, {0.7f, 0, W, W, W, W}, {1, 0, W, W, W, 0}}, 0, 500, 0.05f},
    {27, {"bubble_big", "bubble_small"}, 0x895, 1, -0.02f, 0.7f, 1,
     {{0, 0, W, W, W, W}, {0.91f, 0, W, W, W, W}, {1.3f, 0, W, W, W, 0}}, 0, 200, 0.05f},
    {29, {"bubble_big", "bubble_small"}, 0x95, 1, -0.02f, 0.7f, 1,
     {{0, 0, W, W, W, W}, {2.1f, 0, W, W, W, W}, {3, 0, W, W, W, 0}}, 0, 200, 0.05f},
    {31, {"bomb_cloud"}, 0x1f, 1, 0, 0.3f, 1,
     {{5, 0, W, 200, 180, 0}, {2.5f, 0, W, 200, 180, W}, {0, 0, W, 200, 128, 0}}, 0, 0, 0},
    {32, {"bomb_cloud"}, 0x1f, 1, 0, 0.3f, 1,
     {{0.2f, 0, 180, 140, 80, 0}, {1, 0, 180, 140, 80, W}, {2, 0, 180, 140, 80, 0}}, 0, 0, 0},
    {33, {"bomb_spark"}, 0x1b, 1, 0, 1, 1,
     {{1, 0, W, 200, 0, W}, {1, 0, W, 0, 0, 0}, {1, 0, W, 200, 0, 0}}, 0, 0, 0},
    {34, {"bomb_dust"}, 0x1d, 0.98f, 0, 0.3f, 1,
     {{0, 0, W, 180, 0, W}, {1, 0, 180, 128, 0, W}, {2, 0, 0, 0, 0, 0}}, 0, 0, 0},
    {35, {"glow_spot"}, 0x17, 1, 0, 0.3f, 1,
     {{5, 0, W, W, W, 0}, {2.5f, 0, W, W, W, 64}, {0, 0, W, W, W, 128}}, 0, 0, 0},
    {36, {"firework_spark", "bomb_spark"}, 0x13, 1, 0.01f, 0.1f, 1,
     {{1, 0, W, W, W, 0}, {1, 0, W, W, W, 128}, {1, 0, W, W, W, 0}}, 0, 0, 0},
    {38, {"bomb_spark"}, 0x1f, 1, -0.02f, 0.3f, 1,
     {{0.5f, 0, W, W, W, 0}, {0.3f, 0, W, W, W, W}, {1, 0, 0, 0, W, 0}}, 0, 0, 0},
    {39, {"bomb_spark"}, 0x81f, 1, -0.02f, 0.3f, 1,
     {{0.5f, 0, W, W, W, 0}, {0.3f, 0, W, W, W, W}, {1, 0, 0, 0, W, 0}}, 32, 0, 0},
    {40, {"bomb_dust"}, 0x1d, 0.98f, 0, 0.5f, 1,
     {{0, 0, W, 230, 180, 0}, {0.5f, 0.5f * kPi, W, 230, 180, 100}, {1, kPi, W, 230, 180, 0}}, 0, 0, 0},
    {41, {"bomb_dust"}, 0x1d, 0.98f, 0, 0.2f, 1,
     {{0, 0, W, 230, 180, 0}, {0.5f, 0.2f * kPi, W, 230, 180, 64}, {1, kPi, W, 230, 180, 0}}, 0, 0, 0},
    {42, {"bomb_dust"}, 0x1d, 0.98f, -0.01f, 0.2f, 1,
     {{1, 0, W, 230, 180, 0}, {1.1f, 0.5f * kPi, W, 230, 180, 128}, {2, kPi, W, 230, 180, 0}}, 0, 0, 0},
    {43, {"bomb_dust"}, 0x1d, 0.98f, 0, 0.5f, 1,
     {{0, 0, 180, 140, 100, 0}, {0.5f, 0.5f * kPi, 180, 140, 100, 100}, {1, kPi, 180, 140, 100, 0}}, 0, 0, 0},
    {44, {"bomb_dust"}, 0x1d, 0.98f, 0, 0.2f, 1,
     {{0, 0, 180, 140, 100, 0}, {0.5f, 0.2f * kPi, 180, 140, 100, 64}, {1, kPi, 180, 140, 100, 0}}, 0, 0, 0},
    {45, {"bomb_dust"}, 0x1d, 0.98f, -0.01f, 0.2f, 1,
     {{1, 0, 180, 140, 100, 0}, {1.1f, 0.5f * kPi, 180, 140, 100, 128}, {2, kPi, 180, 140, 100, 0}}, 0, 0, 0},
    {46, {"bomb_dust"}, 0x1d, 0.98f, 0, 0.5f, 1,
     {{0, 0, W, W, 240, 0}, {0.5f, 0.5f * kPi, W, W, 240, 100}, {1, kPi, W, W, 240, 0}}, 0, 0, 0},
    {47, {"bomb_dust"}, 0x1d, 0.98f, 0, 0.2f, 1,
     {{0, 0, W, W, 240, 0}, {0.5f, 0.2f * kPi, W, W, 240, 64}, {1, kPi, W, W, 240, 0}}, 0, 0, 0},
    {48, {"bomb_dust"}, 0x1d, 0.98f, -0.01f, 0.2f, 1,
     {{1, 0, W, W, 240, 0}, {1.1f, 0.5f * kPi, W, W, 240, 128}, {2, kPi, W, W, 240, 0}}, 0, 0, 0},
    {51, {"glow_spot"}, 0x1b, 1, 0, 0.9f, 1,
     {{1, 0, W, W, W, 0}, {1, 1.8f * kPi, W, W, W, 80}, {1, 2 * kPi, W, W, W, 0}}, 0, 0, 0},
    {52, {"fall_star"}, 0x1f, 0.98f, 0, 0.1f, 1,
     {{1.5f, 0, W, W, W, 0}, {0.3f, 0, W, W, W, W}, {0.01f, 0, W, W, W, 0}}, 0, 0, 0},
    {53, {"rocket_spark"}, 0x9f, 0.99f, 0, 0.5f, 3,
     {{0.5f, 0, W, W, W, 0}, {0.5f, kPi, W, W, W, W}, {0.5f, 2 * kPi, W, W, W, 0}}, 0, 500, 0.02f},
    {54, {"firework_spark"}, 0x9b, 0.99f, 0, 0.5f, 1,
     {{1, 0, W, W, W, 0}, {1, kPi, W, W, W, 128}, {1, 2 * kPi, W, W, W, 0}}, 0, 500, 0.02f},
    {55, {"rocket_spark"}, 0x1f, 0.99f, 0, 0.5f, 1,
     {{0.5f, 0, W, 200, 100, 0}, {0.5f, kPi, W, 200, 100, W}, {0.5f, 2 * kPi, W, 200, 100, 0}}, 0, 0, 0},
    {56, {"firework_spark"}, 0x1b, 0.99f, 0, 0.5f, 1,
     {{1, 0, W, 200, 100, 0}, {1, kPi, W, 200, 100, 128}, {1, 2 * kPi, W, 200, 100, 0}}, 0, 0, 0},
    {57, {"rocket_spark"}, 0x17, 1, 0.01f, 0.5f, 3,
     {{0.25f, 0, W, W, W, W}, {0.5f, 0, W, W, W, W}, {1, 0, W, W, W, 0}}, 0, 0, 0},
    {58, {"firework_spark"}, 0x1f, 1, 0.01f, 0.5f, 3,
     {{0.25f, 0, W, W, W, W}, {1, 0, W, W, W, W}, {0.1f, 0, W, W, W, 0}}, 0, 0, 0},
    {59, {"glow_spot"}, 0x17, 1, 0, 1, 1,
     {{5, 0, W, W, W, 128}, {1, 0, W, W, W, 0}, {3, 0, W, W, W, 0}}, 0, 0, 0},
    {60, {"bomb_spark"}, 0x17, 1, 0, 0.1f, 1,
     {{0, 0, W, 200, 32, 0}, {0.1f, 0, W, 200, 32, W}, {1, 0, W, 0, 0, 0}}, 0, 0, 0},
    {61, {"bomb_dust"}, 0x1f, 1, 0, 0.5f, 1,
     {{0.3f, 0, W, 200, 32, 0}, {0.5f, 0, W, 200, 32, 150}, {0.7f, 0, W, 0, 0, 0}}, 0, 0, 0},
    {62, {"bomb_spark"}, 0x1f, 1, 0, 0.5f, 1,
     {{0, 0, W, 200, 32, 0}, {0.5f, 0, W, 200, 32, W}, {1, 0, W, 0, 0, 0}}, 0, 0, 0},
    {63, {"bomb_cloud"}, 0x1f, 1, 0, 0.5f, 1,
     {{0, 0, W, 200, 32, 0}, {0.25f, 0, W, 200, 32, 128}, {0.5f, 0, W, 0, 0, 0}}, 0, 0, 0},
    {64, {"bomb_dust"}, 0x1d, 0.98f, 0, 0.3f, 1,
     {{0, 0, W, 180, 0, W}, {0.5f, 0, 180, 128, 0, W}, {1, 0, 0, 0, 0, 0}}, 0, 0, 0},
    {65, {"bomb_dust"}, 0x1f, 0.98f, 0, 0.2f, 1,
     {{0.4f, 0, W, 200, 32, 0}, {0.48f, 0, W, 200, 32, 64}, {0.8f, 0, W, 0, 0, 0}}, 0, 0, 0},
    {66, {"bomb_dust"}, 0x1d, 1, 0, 0.2f, 1,
     {{0.5f, 0, 128, 64, 0, 0}, {0.7f, 0, 128, 96, 64, 128}, {1.5f, 0, 64, 64, 64, 0}}, 0, 0, 0},
    {67, {"bomb_dust"}, 0x1f, 0.99f, 0, 0.1f, 1,
     {{0.25f, 0, W, 128, 0, W}, {0.5f, 0, 128, 64, 32, W}, {0.2f, 0, 0, 0, 0, W}}, 0, 0, 0},
    {68, {"bomb_spark"}, 0x1f, 0.99f, 0, 0.5f, 1,
     {{0.1f, 0, W, W, W, W}, {0.4f, 0, W, W, 0, W}, {0.8f, 0, W, 0, 0, 0}}, 0, 0, 0},
    {69, {"bomb_dust"}, 0x1d, 0.98f, 0, 0.3f, 1,
     {{0, 0, W, 180, 0, W}, {0.5f, 0, 180, 128, 0, W}, {1, 0, 0, 0, 0, 0}}, 0, 0, 0},
    {70, {"bomb_spark"}, 0x1f, 0.99f, 0, 0.5f, 1,
     {{0, 0, W, 200, W, W}, {0.5f, 0, W, 200, W, W}, {1, 0, W, 200, W, 0}}, 0, 0, 0},
    {71, {"bomb_dust"}, 0x1f, 1, 0, 0.2f, 1,
     {{0.2f, 0, 200, 200, W, 0}, {0.5f, 0.2f * kPi, 200, 200, W, W}, {0.8f, kPi, 200, 200, W, 0}}, 0, 0, 0},
    {72, {"bomb_dust"}, 0x1d, 1, 0, 0.2f, 1,
     {{0.5f, 0, 180, 140, 100, 0}, {0.7f, 0.2f * kPi, 180, 140, 100, W}, {0.9f, kPi, 180, 140, 100, 0}}, 0, 0, 0},
    {73, {"bomb_dust"}, 0x1d, 1, 0, 0.2f, 1,
     {{0.5f, 0, 180, 140, 100, 0}, {0.7f, -0.2f * kPi, 180, 140, 100, W}, {0.9f, -kPi, 180, 140, 100, 0}}, 0, 0, 0},
    {74, {"dark_bomb_spark"}, 0x1d, 0.99f, 0, 0.5f, 1,
     {{0, 0, W, 180, 100, W}, {0.5f, 0, W, 180, 100, W}, {1, 0, W, 180, 100, 0}}, 0, 0, 0},
    {75, {"bomb_dust"}, 0x1d, 1, 0, 0.2f, 1,
     {{0.5f, 0, W, 180, 100, 0}, {0.7f, 0.2f * kPi, W, 180, 100, W}, {0.9f, kPi, W, 180, 100, 0}}, 0, 0, 0},
    {76, {"bomb_dust"}, 0x1d, 1, 0, 0.2f, 1,
     {{0.5f, 0, W, 180, 100, 0}, {0.7f, -0.2f * kPi, W, 180, 100, W}, {0.9f, -kPi, W, 180, 100, 0}}, 0, 0, 0},
    {77, {"dark_bomb_spark"}, 0x1d, 1, 0.1f, 0.1f, 1,
     {{0.3f, 0, 0, W, 0, W}, {0.8f, 0, 0, W, 0, W}, {1.3f, 0, 0, W, 0, 0}}, 0, 0, 0},
    {78, {"bomb_dust"}, 0x1d, 0.99f, 0, 0.1f, 1,
     {{0.25f, 0, 0, W, 0, 128}, {0.5f, 0, 0, W, 0, W}, {0.2f, 0, 0, W, 0, 0}}, 0, 0, 0},
    {79, {"dark_bomb_spark"}, 0x1f, 0.99f, 0, 0.5f, 3,
     {{0.5f, 0, 0, W, 0, 0}, {0.5f, 0, 64, W, 0, W}, {0.5f, 0, 0, 128, 0, 0}}, 0, 0, 0},
    {80, {"bomb_dust"}, 0x1f, 1, 0.1f, 0.1f, 1,
     {{0.2f, 0, 80, 180, 0, W}, {0.4f, 0, 80, 180, 0, W}, {0.8f, 0, 80, 180, 32, 0}}, 0, 0, 0},
    {81, {"rocket_spark", "firework_spark"}, 0x1b, 0.98f, 0, 0.5f, 1,
     {{1, 0, 140, 160, W, 0}, {1, kPi, 140, 160, W, W}, {1, 2 * kPi, 140, 160, W, 0}}, 0, 0, 0},
    {83, {"bonus_glow"}, 0x1f, 1, 0, 0.5f, 1,
     {{0.1f, 0, W, 200, 100, 0}, {1, kPi, W, 200, 100, 128}, {1.5f, 2 * kPi, W, 200, 100, 0}}, 0, 0, 0},
};
// clang-format on

std::unique_ptr<cParticlePreset> MakePreset(const Row& row, const char* imageKey, PresetImageLookup lookup)
{
    // Turns one row and one of its image keys into a separate preset object. Slots of the same row
    // therefore share no state, and changing one preset leaves its neighbours as they were.
    auto preset = std::make_unique<cParticlePreset>();
    // The key is converted to a temporary std::string that lives only until the call returns, so a
    // lookup must not keep a reference to it. Without a lookup the preset is still built, with a
    // null image.
    Orvo::Image* image = lookup != nullptr ? lookup(imageKey) : nullptr;
    preset->Init(image, 0.0f, row.gravityY, row.flags, row.damping, row.middle, row.cycles);
    for (int k = 0; k < 3; ++k) {
        const Key& key = row.keys[k];
        preset->keys[k] = sParticleKey{key.size, key.rotation, float(key.red), float(key.green), float(key.blue),
                                       float(key.alpha)};
    }
    // Floor line and sway are not among Init's arguments, so they are stored directly, after it
    // has run.
    preset->floorLine = row.floorLine;
    preset->swayPeriod = row.swayPeriod;
    preset->swayAmplitude = row.swayAmplitude;
    return preset;
}

}  // namespace

void CreateBuiltinParticlePresets(PresetImageLookup lookup)
{
    // Empties both arrays first, so that slots without a row are null after a rebuild too, and no
    // published pointer refers to a preset about to be replaced.
    DestroyBuiltinParticlePresets();
    for (const Row& row : kRows) {
        // The row at slot 21 names three wood images and fills 21, 22 and 23, so the next row
        // starts at 24. Rows must not overlap, or the later one would delete and replace the
        // earlier one's preset, and slot + i must stay below 84; the last row fills 83.
        for (int i = 0; i < 5 && row.images[i] != nullptr; ++i) {
            gMadePresets[row.slot + i] = MakePreset(row, row.images[i], lookup);
            // The public slot only borrows the object; gMadePresets keeps it alive.
            gBuiltinParticlePresets[row.slot + i] = gMadePresets[row.slot + i].get();
        }
    }
}

// Can be called at any time, even before the first creation or twice in a row, since resetting an
// empty pointer does nothing. Pointers copied out of a slot earlier dangle afterwards, and that
// holds for a rebuild as well, because creation calls this first.
void DestroyBuiltinParticlePresets()
{
    for (int i = 0; i < kBuiltinParticlePresetCount; ++i) {
        // The public pointer is cleared before its object is deleted, so a slot does not refer to
        // a deleted preset even while the destructor runs.
        gBuiltinParticlePresets[i] = nullptr;
        gMadePresets[i].reset();
    }
}
