// The tutorial guide: a character that carries the key of one tutorial tip.
// While the hero is near it, it gestures, talks and asks the level context
// every tick to show its tip. Its ten animations and its talk sound are
// shared by every guide of the level through one preset.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "game/world/action_unit.hpp"
#include "game/world/context.hpp"
#include "game/world/map_types.hpp"
#include "game/world/sound_table.hpp"

constexpr const char* kTutorialIniPath = "DATA\\OBJECTS\\TUTORIAL\\tutorial.ini";
constexpr const char* kTutorialPresetKey = "o_tutorial";

// The tutorial guide's own map property: the key of its tip text.
enum TutorialProperty : uint16_t {
    PROP_TUTORIAL_TIP_KEY = 97,
};

// The actions of a guide, in table order: 1 to 9 are the talk animations.
enum eTutorialAction : uint8_t {
    TUTORIAL_IDLE = 0,
    TUTORIAL_SPEAK0 = 1,  // to TUTORIAL_SPEAK0 + 5
    TUTORIAL_DIRECT_LEFT = 7,
    TUTORIAL_DIRECT_RIGHT = 8,
    TUTORIAL_DIRECT_UP = 9,
};
constexpr int kTutorialActionCount = 10;
// How near the hero's box must come to the guide's rectangle: nearer while
// a tip is already shown, so a guide does not flicker at the edge.
constexpr float kTutorialRange = 150.0f;
constexpr float kTutorialRangeShown = 170.0f;

class cTutorialPreset : public cPreset {
public:
    // Keeps the name, reads the ten animation sections in action order and
    // the talk sound of "snd_talk".
    void Load(const std::string& presetName, const std::string& iniPath) override;

    cAnimDesc animations[kTutorialActionCount];
    AmbientSound talk;
};

// The level's guide preset: the one registered under "o_tutorial", else a
// new one loaded from the guide's INI file and appended.
cTutorialPreset* GetTutorialPreset(cPresetList& presets);

class cTutorial : public cActionUnit {
public:
    cTutorial();
    // The factory's maker: a new object, not yet set up.
    static std::unique_ptr<cInstance> Create();

    // The tip key; others to the base.
    bool Transfer(uint16_t id, bool read, bool text, cTransferBuffer* buffer, uint8_t typeCode) override;
    // The base set-up, the shared table, "idle" looping, the talk sound.
    void Init() override;
    // The animation; talking while the hero is in range, else back to idle
    // once the running talk animation has ended.
    void Update() override;

    // Whether the hero's box overlaps the guide's rectangle grown by the
    // margin (touching edges do not count).
    bool HeroInRange(float margin);

    // The key of its tip text.
    const char* TipKey() const { return tipKey; }

private:
    friend struct LevelObjectsTestAccess;

    char tipKey[128] = {};
    AmbientSound talk;
    cTutorialPreset* preset = nullptr;  // the level context's; not owned
};
