// The fish school of the menus: squads of fish that steer towards targets
// wandering inside the sprite's rectangle, keep apart from each other,
// sometimes follow the squad before them, turn away from the pointer and
// flash a glint when they head right. All randomness comes from the shared
// generator gRandomState.
#pragma once

#include <vector>

#include "game/ui/sprite.hpp"

struct UiTestAccess;
#include "game/world/math_helpers.hpp"

// More squads, fish of a squad or fish of an area than these are not made:
// the counts come from the data, and steering compares every fish with every
// other fish of its squad (200 fish take about 70 us an update).
constexpr int kMaxHordeSquads = 100;
constexpr int kMaxSquadFish = 200;
constexpr int kMaxAreaFish = 1000;

struct FishHorde;
struct FishSquad;

struct HordeFish {
    float width = 0.0f;   // the image's size x scale; 0 without an image
    float height = 0.0f;
    float radius = 0.0f;  // the box's whole diagonal
    float heading = 0.0f;  // 0 to 2 pi; 0 swims towards +x, pi/2 down the screen
    float turn = 0.0f;     // added to the heading each update
    float x = 0.0f, y = 0.0f;  // the box's top-left corner
    float vx = 0.0f, vy = 0.0f;  // pixels per update
    float phase = 0.0f;  // 0 to 2 pi: the swim pulse
    Orvo::Image* image = nullptr;  // owned by the UI database
    Orvo::Image* gloss = nullptr;  // owned by the UI database
    uint8_t alpha = 255;
    float scale = 1.0f;
    FishSquad* squad = nullptr;
};

struct FishSquad {
    std::vector<HordeFish> fish;
    // What the fish steer to: the own target, or while following, what the
    // followed squad's target points at.
    const vec2* target = nullptr;
    vec2 ownTarget;
    int wanderCountdown = 0;  // updates
    int index = 0;
    int retargetTimer = 0;  // updates
    int followIndex = 0;    // 0: not following
    FishHorde* horde = nullptr;
    float centreX = 0.0f, centreY = 0.0f;
    float spread = 0.0f;  // the largest squared distance of a fish from the centre
};

struct FishHorde {
    FishHorde() = default;
    FishHorde(const FishHorde&) = delete;
    FishHorde& operator=(const FishHorde&) = delete;

    // Made once; the targets point into it, so it never grows afterwards.
    std::vector<FishSquad> squads;
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
    int fewestFish = 10;
    int mostFish = 10;
};

class sSpriteHorde : public sSprite {
public:
    // The keys, then the squads and their fish.
    void ReadOwnProperties() override;
    void Update(int updateCount) override;
    void Draw(Orvo::Graphics* g) override;

private:
    friend struct UiTestAccess;
    friend void InitFishHorde(sSpriteHorde& sprite);
    friend void InitFishSquad(sSpriteHorde& sprite, FishSquad& squad, int index, float startX, float startY, int count);
    friend void ScareFishHorde(sSpriteHorde* sprite, float pointerX, float pointerY);

    Orvo::Image* gloss = nullptr;  // owned by the UI database
    int squadCount = 1;
    float fishScale = 1.0f;
    FishHorde horde;
};

// Builds the squads of the horde from the sprite's rectangle and counts.
void InitFishHorde(sSpriteHorde& sprite);
void InitFishSquad(sSpriteHorde& sprite, FishSquad& squad, int index, float startX, float startY, int count);
void PickSquadTarget(FishSquad& squad);
void ComputeSquadCentre(FishSquad& squad);
void UpdateFishHorde(FishHorde& horde);
void UpdateFishSquad(FishSquad& squad);
// One steering step of a fish towards its squad's target.
void UpdateHordeFish(HordeFish& fish);
// Every fish of every squad turns away from a pointer within 50 pixels.
void ScareFishHorde(sSpriteHorde* sprite, float pointerX, float pointerY);
void TurnFishFromPointer(float pointerX, float pointerY, HordeFish& fish);
void DrawFishHorde(const FishHorde& horde, float offsetX, float offsetY, Orvo::Graphics* g);
void DrawHordeFish(const HordeFish& fish, float offsetX, float offsetY, Orvo::Graphics* g);

// The shared generator's draws as the fish use them: the next value 0 to
// 32767; a random part of n, (n x v) / 32768 truncated; a random fraction,
// v / 32768.
int FishRandomValue();
int FishRandomPart(int n);
float FishRandomFraction();
