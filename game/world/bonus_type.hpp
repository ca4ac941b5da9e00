// The record of one bonus kind (coin, diamond, treasure, star, life, armour,
// power-up, lucky star) as read from the bonus INI file: its score, sound,
// animation, out-of-view time and two glow layers.
#pragma once

#include <cstdint>
#include <string>

#include "game/world/anim_desc.hpp"

namespace Orvo {
class Image;
}

constexpr int kBonusKindCount = 19;
constexpr const char* kBonusIniPath = "data\\objects\\bonus\\bonus.ini";

// The kinds the level context and the play screen treat themselves.
enum eBonusKind : uint8_t {
    BONUS_COIN_SMALL = 0,
    BONUS_COIN_BIG = 1,
    BONUS_LIFE = 12,
    BONUS_ARMOR = 13,
    // The four power-ups, in the order of the play screen's plates.
    BONUS_FREEZE = 14,
    BONUS_SLEEP = 15,
    BONUS_LAVA_BOOTS = 16,
    BONUS_ICE_BOOTS = 17,
    BONUS_LUCKY_STAR = 18,
};

// The section name of kind i, "coin_small" to "lucky_star".
extern const char* const kBonusKindSections[kBonusKindCount];

// One glow layer drawn behind a pickup: LoadBonusGlow fills it from the
// bonus INI file and the glow drawing (game/objects/bonus_glow.hpp) reads it.
class cBonusGlow {
public:
    // The layer is not drawn from now on (its image was the image cache's,
    // which is emptied).
    void DropImage() { image = nullptr; }

private:
    friend bool LoadBonusGlow(cBonusGlow& glow, const std::string& section, int n);
    friend float BonusGlowPulse(const cBonusGlow& glow, int n, uint32_t t);
    friend uint32_t BonusGlowColor(const cBonusGlow& glow, int n, uint32_t t);
    friend int32_t BonusGlowAngle(const cBonusGlow& glow, int n, uint32_t t);
    friend void DrawBonusGlow(int n, const cBonusGlow& glow, const vec2& position, uint32_t t, const vec2& parallax);
    friend struct BonusTestAccess;

    Orvo::Image* image = nullptr;  // the image cache's; null: not drawn
    int32_t rotatePeriod = 0;      // ticks per full turn
    int32_t baseRed = 0, baseGreen = 0, baseBlue = 0, baseAlpha = 0;
    int32_t deltaRed = 0, deltaGreen = 0, deltaBlue = 0, deltaAlpha = 0;
    int32_t colorPeriod = 0;       // ticks: half the pulse cycle
    float size = 0.0f;             // side of the drawn square
};

struct cBonusType {
    uint8_t index = 0;
    int16_t score = 0;
    char sound[128] = {};     // sound table entry played on collection
    cAnimDesc animation;
    int32_t destroyTime = 0;  // ms a dropped pickup may stay out of view
    cBonusGlow glows[2];
};

// Fills a record from its section of the bonus INI file.
void LoadBonusType(uint8_t index, const std::string& section, cBonusType& record);
// Fills glow layer n; false when its image key is missing (the layer keeps
// its null image and nothing else is read).
bool LoadBonusGlow(cBonusGlow& glow, const std::string& section, int n);
// Zeroes the animation and drops both glow images.
void ClearBonusType(cBonusType& record);
