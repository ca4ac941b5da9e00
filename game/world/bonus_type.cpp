// Reading the bonus kinds.
#include "game/world/bonus_type.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "game/world/image_cache.hpp"
#include "game/world/ini_reader.hpp"

// The position in this list is the kind number, so it has to agree with eBonusKind: "life" sits at
// 12 and "lucky_star" at 18. A name inserted in the middle would shift the kinds after it.
const char* const kBonusKindSections[kBonusKindCount] = {
    "coin_small", "coin_big", "diamond1", "diamond2", "diamond3", "diamond4", "eye",
    "ring",       "crown",    "goblet",   "star1",    "star2",    "life",     "armor",
    "freeze",     "sleep",    "lava_boots", "ice_boots", "lucky_star",
};

namespace {

// The pattern must hold one %d and no other conversion: "glow_r%d" with n = 1 gives "glow_r1".
std::string LayerKey(const char* pattern, int n)
{
    char key[64];
    std::snprintf(key, sizeof key, pattern, n);
    return key;
}

// The key's integer, 0 when missing.
int32_t ReadInt(const std::string& section, const std::string& key)
{
    // The reader leaves its value in a global, so gIniInt is looked at only right after a
    // successful call.
    return IniGetInt(kBonusIniPath, section, key) ? gIniInt : 0;
}

float ReadFloat(const std::string& section, const std::string& key)
{
    return IniGetFloat(kBonusIniPath, section, key) ? gIniFloat : 0.0f;
}

}  // namespace

bool LoadBonusGlow(cBonusGlow& glow, const std::string& section, int n)
{
    char name[513];
    if (!IniGetString(kBonusIniPath, section, LayerKey("glow%d", n), name, 512))
        return false;
    // A key that is present but empty means a layer without a picture. It counts as found, yet the
    // layer is left as it was.
    if (name[0] == '\0')
        return true;
    // Without an image cache the layer stays undrawn, but its numbers are still read.
    glow.image = gImageCache != nullptr ? FindOrLoadImage(gImageCache, name, 0)->image : nullptr;
    // A tenth of the file's value, truncated: 2500 becomes 250 ticks. Multiplying before dividing
    // matters, as 250 / 1000 would already be 0.
    glow.rotatePeriod = ReadInt(section, LayerKey("glow_rotate_period%d", n)) * 100 / 1000;
    glow.baseRed = ReadInt(section, LayerKey("glow_r%d", n));
    glow.baseGreen = ReadInt(section, LayerKey("glow_g%d", n));
    glow.baseBlue = ReadInt(section, LayerKey("glow_b%d", n));
    glow.baseAlpha = ReadInt(section, LayerKey("glow_a%d", n));
    // Deltas are written as reals and truncated toward zero.
    glow.deltaRed = int32_t(ReadFloat(section, LayerKey("glow_delta_r%d", n)));
    glow.deltaGreen = int32_t(ReadFloat(section, LayerKey("glow_delta_g%d", n)));
    glow.deltaBlue = int32_t(ReadFloat(section, LayerKey("glow_delta_b%d", n)));
    glow.deltaAlpha = int32_t(ReadFloat(section, LayerKey("glow_delta_a%d", n)));
    glow.colorPeriod = ReadInt(section, LayerKey("glow_color_period%d", n)) * 100 / 1000;
    glow.size = ReadFloat(section, LayerKey("glow_size%d", n));
    return true;
}

void LoadBonusType(uint8_t index, const std::string& section, cBonusType& record)
{
    record.index = index;
    // Only the low 16 bits are kept, so a score has to stay within 32767 to come through
    // unchanged.
    record.score = int16_t(uint16_t(uint32_t(ReadInt(section, "score"))));
    char sound[513];
    IniGetString(kBonusIniPath, section, "sound", sound, 512);
    // The first 127 characters are kept.
    std::memset(record.sound, 0, sizeof record.sound);
    // The copy stops one byte short of the array, so the zero written above always ends the name.
    std::memcpy(record.sound, sound, std::min(std::strlen(sound), sizeof record.sound - 1));
    ReadAnimDesc(kBonusIniPath, section, record.animation);
    record.destroyTime = ReadInt(section, "destroy_time");
    // A missing layer is no error: the result is ignored and the layer keeps the null image of a
    // fresh record.
    LoadBonusGlow(record.glows[0], section, 0);
    LoadBonusGlow(record.glows[1], section, 1);
}

// Index, score, sound, destroy time and the glow numbers stay; a null image is enough to stop a
// layer being drawn.
void ClearBonusType(cBonusType& record)
{
    record.animation = cAnimDesc{};
    record.glows[0].DropImage();
    record.glows[1].DropImage();
}
