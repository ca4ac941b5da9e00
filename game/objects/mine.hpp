// A floating mine: it drifts on a closed curve around its placed position
// and explodes when the hero, a fish warrior or a bomb bird touches it,
// pushing and hurting everything of those kinds within 150 pixels.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "game/world/action_unit.hpp"
#include "game/world/anim_desc.hpp"
#include "game/world/context.hpp"
#include "game/world/map_types.hpp"

constexpr uint16_t kMineCategory = 1024;
constexpr const char* kMinePresetKey = "o_mine";
constexpr const char* kMineIniPath = "DATA\\OBJECTS\\MINE\\mine.ini";
// The blast reaches this far (pixels) and pushes with this strength at the
// centre's edge of a pixel, none at the rim.
constexpr float kMineBlastRadius = 150.0f;
constexpr float kMineBlastPush = 5.0f;

// The animation every mine of a level shares.
class cMinePreset : public cPreset {
public:
    // The section "idle".
    void Load(const std::string& presetName, const std::string& iniPath) override;

    cAnimDesc idle;
};

// The level's mine preset, loaded on first use.
cMinePreset* GetMinePreset(cPresetList& list);

// The mine's own map properties.
enum MineProperty : uint16_t {
    PROP_MINE_START_TIME = 53,
    PROP_MINE_AMPLITUDE_X = 54,
    PROP_MINE_AMPLITUDE_Y = 55,
    PROP_MINE_HALF_PERIOD_X = 158,
    PROP_MINE_HALF_PERIOD_Y = 159,
};

class cMine : public cActionUnit {
public:
    cMine();
    // The factory's maker: a new object, not yet set up.
    static std::unique_ptr<cInstance> Create();

    // The start time, the amplitudes and the half periods; others to the
    // base.
    bool Transfer(uint16_t id, bool read, bool text, cTransferBuffer* buffer, uint8_t typeCode) override;
    // Bounds, spawn position, the shared animation, looping.
    void Init() override;
    // The animation; the velocity that takes it to the next point of its path.
    void Update() override;
    // Position += velocity: exactly onto the path (no terrain collision).
    void Advance() override;
    // Explodes on the hero, a fish warrior or a bomb bird.
    void OnContact(cInstance* other) override;
    // The whole path, widened by the sprite's bounds.
    void GetBounds(vec2& min, vec2& max) override;
    // Back to the start time's point of the path.
    void Reset() override;

    // Pushes and hurts the hero, fish warriors and bomb birds within reach.
    void Blast();
    // Where the path is at a time.
    vec2 PathPosition(uint32_t time) const;

private:
    friend struct HazardTestAccess;

    cMinePreset* preset = nullptr;             // the level's
    int16_t amplitudeX = 0, amplitudeY = 0;    // pixels
    int16_t halfPeriodX = 0, halfPeriodY = 0;  // ms; 0 no motion on that axis
    uint32_t startTime = 0;                    // ms: the path time at reset
    uint32_t pathTime = 0;                     // ms
};

// The types a mine reacts to: the hero, fish warriors and bomb birds.
bool IsMineTarget(const cInstance* object);
