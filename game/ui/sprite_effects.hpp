// The small animated sprites that decorate the menus and the world map:
// drifting clouds that wrap round the screen, swinging leaves, blinking eyes,
// the map arrow, pulsing button glows and frame animations. Each reads its
// own keys after the common sprite keys and draws itself.
#pragma once

#include "game/ui/sprite.hpp"

struct UiTestAccess;

// Degrees to radians as the UI keys are converted.
constexpr float kUiDegreesToRadians = 3.1415927f / 180.0f;

// An image that has pixels: the effect sprites' size ratios divide by the
// image's size, so a sprite without one is left unscaled and not drawn.
bool UiImageHasPixels(const Orvo::Image* image);

// The application's drawing width (from the game services), which the
// clouds wrap by; 800 (the game's configured width) without game services.
int UiApplicationWidth();

// A cloud drifting sideways at a constant speed; the part that leaves one
// edge of the screen comes in at the other.
class sSpriteOblako : public sSprite {
public:
    void ReadOwnProperties() override;
    void Update(int updateCount) override;
    void Draw(Orvo::Graphics* g) override;

private:
    friend struct UiTestAccess;

    float velocity = 0.0f;  // pixels per update; a cloud without the key stands still
    float scaleX = 0.0f;
    float scaleY = 0.0f;
    float centreX = 0.0f;
    float centreY = 0.0f;
    bool wrapped = false;
};

// A leaf swinging to and fro about a pivot near its centre.
class sSpriteLeaf : public sSprite {
public:
    void ReadOwnProperties() override;
    void Update(int updateCount) override;
    void Draw(Orvo::Graphics* g) override;

private:
    friend struct UiTestAccess;

    float pivotX = 0.0f;
    float pivotY = 0.0f;
    float baseAngle = 0.0f;             // radians
    float amplitude = 3.14159265f;      // radians
    float centreX = 0.0f;
    float centreY = 0.0f;
    float scaleX = 0.0f;
    float scaleY = 0.0f;
    float phaseStep = 0.0f;  // radians per update; 0 keeps the leaf still
    float angle = 0.0f;      // radians
    float phase = 0.0f;      // radians
};

// Eyes that show for a while, then hide for a while, at random lengths.
class sSpriteEyes : public sSprite {
public:
    void ReadOwnProperties() override;
    void Update(int updateCount) override;
    void Draw(Orvo::Graphics* g) override;

private:
    friend struct UiTestAccess;

    int shown = 0;  // 0 hidden, 1 shown
    int timer = 0;  // ms
    int hideBaseDelay = 0;
    int hideNoiseDelay = 0;
    int showBaseDelay = 0;
    int showNoiseDelay = 0;
};

// The arrow of the world map: its image stretched into its rectangle at full
// opacity.
class cMapArrow : public sSprite {
public:
    void ReadOwnProperties() override {}
    void Update(int updateCount) override { (void)updateCount; }
    void Draw(Orvo::Graphics* g) override;
};

// An additive glow that turns, pulses in size and fades in and out.
class cButtonGlow : public sSprite {
public:
    void ReadOwnProperties() override;
    void Update(int updateCount) override;
    void Draw(Orvo::Graphics* g) override;

    // The scale factor at the current time: 1 without a scale period.
    float CurrentScale() const;
    // The alpha at the current time.
    int CurrentAlpha() const;

private:
    friend struct UiTestAccess;

    int rotatePeriod = 0;  // ms; the sign gives the direction
    int rotatePhase = 0;
    int opacityPeriod = 0;
    int opacityPhase = 0;
    int opacityMin = 255;
    int scalePeriod = 0;
    int scalePhase = 0;
    float scaleMax = 1.0f;
    float scaleMin = 1.0f;
    int time = 0;  // ms
};

// A picture whose cel rows play as frames, one run per period.
class cAnimSprite : public sSprite {
public:
    void ReadOwnProperties() override;
    void Update(int updateCount) override;
    void Draw(Orvo::Graphics* g) override;

    // The cel row shown now: 0 without a period.
    int CurrentFrame() const;

private:
    friend struct UiTestAccess;

    int period = 0;  // ms; 0 or less shows frame 0 for ever
    int time = 0;    // ms
};
