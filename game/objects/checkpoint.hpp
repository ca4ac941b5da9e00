// A sleeping creature the hero restarts from: the first touch of the hero
// wakes it, plays "CHECKPOINT" and moves the hero's spawn position to it;
// from then on it idles with random animations. Its eight animations are
// shared by every checkpoint of the level through one preset.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "game/world/action_unit.hpp"
#include "game/world/context.hpp"
#include "game/world/map_types.hpp"

constexpr const char* kCheckpointIniPath = "DATA\\OBJECTS\\CHECKPOINT\\checkpoint.ini";
constexpr const char* kCheckpointPresetKey = "o_checkpoint";

// The actions of a checkpoint, in table order.
enum eCheckpointAction : uint8_t {
    CHECKPOINT_SLEEP = 0,
    CHECKPOINT_WAKE_UP = 1,
    CHECKPOINT_IDLE1 = 2,  // to CHECKPOINT_IDLE1 + 5
};
constexpr int kCheckpointActionCount = 8;

class cCheckpointPreset : public cPreset {
public:
    // Keeps the name, then reads "sleep", "wake_up" and "idle1" to "idle6"
    // in action order.
    void Load(const std::string& presetName, const std::string& iniPath) override;

    cAnimDesc animations[kCheckpointActionCount];
};

// The level's checkpoint preset: the one registered under "o_checkpoint",
// else a new one loaded from the checkpoint INI file and appended.
cCheckpointPreset* GetCheckpointPreset(cPresetList& presets);

class cCheckpoint : public cActionUnit {
public:
    cCheckpoint();
    // The factory's maker: a new object, not yet set up.
    static std::unique_ptr<cInstance> Create();

    // The base set-up, the shared preset's table, "sleep" looping.
    void Init() override;
    // The animation; at each end or wrap the next action: "sleep" again
    // while asleep, a random idle once awake.
    void Update() override;
    // The hero's first touch wakes it and makes it the hero's spawn point.
    void OnContact(cInstance* other) override;

private:
    friend struct LevelObjectsTestAccess;

    uint8_t activated = 0;
    cCheckpointPreset* preset = nullptr;  // the level context's; not owned
};
