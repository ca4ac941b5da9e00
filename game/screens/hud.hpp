// The play screen's HUD: its layout read from "DATA\game_menu.ini" through
// the UI database, and the drawing of one frame of it from a small value
// (HudView) that the play screen builds from the level once a frame.
#pragma once

#include <cstdint>
#include <string>

#include "game/world/animated_sprite.hpp"

namespace Orvo {

class Font;
class Graphics;
class Image;

// An icon with a counter beside it: the score, the lives, the level.
struct HudCounter {
    int iconX = 0, iconY = 0;
    Image* icon = nullptr;
    int textX = 0, textY = 0;
    Font* font = nullptr;
};

// The HUD's places, images and fonts from "DATA\game_menu.ini". A missing
// key gives 0, no image or no font; what is missing is not drawn.
struct HudLayout {
    int conditionTextX = 0, conditionTextY = 0;
    int timeTextX = 0, timeTextY = 0, itemTextX = 0, itemTextY = 0;
    Font* conditionFont = nullptr;
    int timePlateX = 0, timePlateY = 0, itemPlateX = 0, itemPlateY = 0;
    float plateX = 0, plateY = 0;
    Image* timePlate = nullptr;
    Image* itemPlate = nullptr;
    int starPlateX = 0, starPlateY = 0;
    Image* starPlate = nullptr;
    Font* starFont = nullptr;
    int starTextX = 0, starTextY = 0;
    HudCounter life, score;
    int heartX = 0, heartY = 0, heartSpace = 0;
    Image* heart = nullptr;
    HudCounter level;
    int oxygenBarX = 0, oxygenBarY = 0;
    Image* oxygenBar = nullptr;
    int oxygenBackX = 0, oxygenBackY = 0;
    Image* oxygenBack = nullptr;
};

// Where the power-up plates sit and how their parts lie on a plate.
struct BonusLayout {
    int x = 0, y = 0, step = 0;
    int plateX = 0, plateY = 0;
    Image* plateImage = nullptr;
    int fontX = 0, fontY = 0;
    Font* font = nullptr;
    int iconX = 0, iconY = 0, iconSizeX = 0, iconSizeY = 0;
};

// Reads the HUD and the bonus layout from the file; the image keys are
// looked up in the UI database, the font names among the font resources.
void ReadHudLayout(const std::string& iniPath, HudLayout& hud, BonusLayout& bonus);

// One timed power-up shown on the HUD: its times, and its plate with the
// kind's animated icon.
struct PowerUpPlate {
    int timeLeft = 0;   // ms
    int totalTime = 0;  // ms; 0 before the first collection
    int bonusKind = 0;
    cAnimatedSprite icon;
};

enum PowerUpSlot : int { POWER_FREEZE = 0, POWER_SLEEP = 1, POWER_LAVA_BOOTS = 2, POWER_ICE_BOOTS = 3, POWER_COUNT = 4 };

// What the HUD shows in one frame.
struct HudView {
    int64_t score = 0;  // the level's and the profile's
    uint32_t stage = 0, level = 0;  // counted from 0
    int32_t lives = 0;
    float health = 0.0f;
    float air = 0.0f, maxAir = 0.0f;
    int oxygenFade = 0;  // 0-20: the air gauge's alpha in twentieths
    // The power-up plates in collection order, the first count of them.
    const PowerUpPlate* powerUps[POWER_COUNT] = {};
    int powerUpCount = 0;
    // A bonus level shows its time and item plates in place of the stars.
    bool bonusLevel = false;
    int timeLimitSeconds = 0;  // 0: none
    int timeLeftMs = 0;        // may be below 0 once the time is up
    bool itemsGoal = false;    // the level is won by taking all its items
    bool coinRain = false;
    int32_t coinsTaken = 0, coinsTotal = 0;
    int32_t stars = 0;  // a regular level's lucky stars, earlier plays' included
};

// Draws the HUD over what the graphics hold: images untinted, draw mode 0
// and the colour white first, and so again at the end.
void DrawHud(Graphics& g, const HudLayout& hud, const BonusLayout& bonus, const HudView& view);

}  // namespace Orvo
