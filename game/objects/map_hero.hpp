// The hero's token on the world map: spawned by the map screen, it fades in
// under falling sparks, walks one unit per step to the point the screen
// names, and fades out over rising sparks when a level starts.
#pragma once

#include <cstdint>
#include <memory>

#include "game/world/action_unit.hpp"
#include "game/world/map_types.hpp"

constexpr const char* kMapHeroIniPath = "DATA\\OBJECTS\\MAP_HERO\\map_hero.ini";

enum eMapHeroMode : int {
    MAP_HERO_WALKING = 0,
    MAP_HERO_APPEARING = 1,
    MAP_HERO_LEAVING = 2,
    MAP_HERO_GONE = 3,
};
// The steps of an appearance or a departure; each half of the wipe takes
// half of them.
constexpr int kMapHeroFadeSteps = 150;

enum eMapHeroAction : uint8_t { MAP_HERO_IDLE = 0, MAP_HERO_MOVE = 1 };

class cMapHero : public cActionUnit {
public:
    cMapHero() = default;
    static std::unique_ptr<cInstance> Create();

    // The base set-up, the two animations, spawned flags, the appear burst
    // and the appearing mode.
    void Init() override;
    void Draw() override;
    void Update() override;
    // The velocity added to the position once per step.
    void Advance() override;
    // Units move by their own rules: the token has none.
    void Move() override {}

    // The corner alphas of the wipe of a fading mode at its step count.
    static void WipeAlphas(int mode, int ticks, uint8_t alphas[4]);

    // Walks to a point, one unit a step from the next one.
    void WalkTo(const vec2& point)
    {
        target = point;
        arrived = 0;
    }
    // Sparks rise from its feet and it fades out, unless it is leaving or
    // gone already.
    void Leave();

    const vec2& Target() const { return target; }
    bool Arrived() const { return arrived != 0; }
    int Mode() const { return mode; }

private:
    friend struct MapHeroTestAccess;

    vec2 target;
    uint8_t arrived = 1;
    int mode = MAP_HERO_WALKING;
    int modeTicks = 0;
    cAnimDesc animations[2];  // idle, move
};

