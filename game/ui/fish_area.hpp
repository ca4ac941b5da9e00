// A band of fish crossing the screen from side to side with a gentle swing,
// casting a shadow near the bottom of their band, fleeing from the pointer
// and coming back at random after they have left the screen.
#pragma once

#include <vector>

#include "game/ui/sprite.hpp"

struct UiTestAccess;

struct AreaFish {
    bool alive = false;
    float width = 0.0f;   // the image's size x scale
    float height = 0.0f;
    float x = 0.0f, y = 0.0f;  // the fish's centre
    Orvo::Image* image = nullptr;   // owned by the UI database
    Orvo::Image* shadow = nullptr;  // owned by the UI database
    float baseY = 0.0f;  // the middle of the swing
    float speed = 0.0f;  // pixels per update
    int direction = 1;   // +1 swims right, -1 left
    float scale = 1.0f;  // 0.5 to below 1
    float amplitude = 0.0f;  // pixels
    int period = 2000;
    int phase = 0;        // +10 per update
    int scareTimer = 0;   // 1500 right after a scare
    int topLimit = 0;     // the swing is held between the limits
    int bottomLimit = 0;
};

class cFishArea : public sSprite {
public:
    // The keys, then the first spawn of every fish.
    void ReadOwnProperties() override;
    // Moves the living fish; now and then brings gone ones back.
    void Update(int updateCount) override;
    // Every shadow, then every fish.
    void Draw(Orvo::Graphics* g) override;

    // Spawns a fish in the band from top to bottom.
    void InitAreaFish(AreaFish& fish, int top, int bottom, float scale, bool right, bool firstSpawn);

private:
    friend struct UiTestAccess;
    friend void ScareFishArea(cFishArea* area, float pointerX, float pointerY);

    int fishCount = 0;
    std::vector<AreaFish> fish;
    Orvo::Image* shadowImage = nullptr;  // owned by the UI database
};

void UpdateAreaFish(AreaFish& fish);
// A pointer over a living fish sends it off at speed, away from the pointer.
void ScareAreaFish(AreaFish& fish, float pointerX, float pointerY);
void ScareFishArea(cFishArea* area, float pointerX, float pointerY);
void DrawAreaFish(const AreaFish& fish, Orvo::Graphics* g);
void DrawAreaFishShadow(const AreaFish& fish, Orvo::Graphics* g);
