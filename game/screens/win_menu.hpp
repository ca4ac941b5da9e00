// The win screen Orvo::CWinMenu (screen 11): rockets rise from the middle of
// the screen and burst into coloured fireworks while the screen flashes,
// until the player continues to the highscore table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/base/color.hpp"
#include "game/screens/base_menu.hpp"

class cParticleEmitter;
class cParticleSystem;
class sSprite;

namespace Orvo {

// The rocket colours.
extern const Color gFireworkColors[6];

// One of a rocket's three trails.
struct RocketTrail {
    int colorIndex = 0;    // into gFireworkColors
    int trail = 0;         // 0-2; trail 0 bursts
    cParticleEmitter* emitter = nullptr;  // the firework system's
};

constexpr int kRocketLaunchPeriod = 150;  // updates between launches
constexpr int kMaxFlash = 50;

class CWinMenu : public CBaseMenu {
public:
    explicit CWinMenu(const std::string& uiName);

    void Update() override;
    void OnButton(std::string name) override;

    // count rockets, alternating left and right of straight up, leaving
    // 500 / count ms apart.
    void LaunchRockets(int count);
    void LaunchRocket(float x, float y, int colorIndex, float angle, int delay);
    void ExplodeRocket(int colorIndex, float px, float py);

    // The fireworks, the flash and the rockets in flight, for those who look.
    const cParticleSystem* Fireworks() const { return fireworks; }
    sSprite* FlashSprite() const { return flashSprite; }
    int Flash() const { return flash; }
    const std::vector<RocketTrail>& Rockets() const { return rockets; }
    // The updates until the next launch of rockets.
    void SetLaunchTimer(uint32_t updates) { launchTimer = updates; }

private:
    cParticleSystem* fireworks = nullptr;  // the "firework" object's; none without it
    uint32_t launchTimer = 0;
    int flash = 0;
    sSprite* flashSprite = nullptr;  // "sprAddPlane"; the flash only counts without it
    std::vector<RocketTrail> rockets;
};

}  // namespace Orvo
