// A jump pad: throws the hero into the air. A pad that does not turn throws
// him as soon as he touches it; a turning pad carries him round and throws
// him when the player presses jump. After a throw the pad plays its active
// animation and wobbles for its preset's time, and may remove itself. Each
// of the 15 kinds reads its animations, wobbles, options and sound from a
// preset shared by the level's pads of that kind.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "game/hero/hero_links.hpp"
#include "game/world/anim_desc.hpp"
#include "game/world/context.hpp"
#include "game/world/map_types.hpp"
#include "game/world/unit.hpp"

constexpr uint8_t kJumpadKindCount = 15;

// One kind: its preset key and INI file.
struct JumpadKind {
    const char* presetKey;
    const char* iniPath;
};
// Kinds 0 to 14, by the kind byte.
extern const JumpadKind kJumpadKinds[kJumpadKindCount];

class cJumpadPreset : public cPreset {
public:
    // Keeps the name, then reads the sections "idle", "active", "offset",
    // "deform", "breath" and "options"; missing keys read 0 or empty.
    void Load(const std::string& presetName, const std::string& iniPath) override;

    cAnimDesc idle;
    cAnimDesc active;
    uint8_t offsetSkew = 0;
    uint32_t offsetPeriod = 0;  // ms
    float offsetDelta = 0;
    uint32_t time = 0;  // ms of wobble after a throw
    uint32_t deformPeriod = 0;
    float deformDelta = 0;
    uint32_t breathPeriod = 0;
    float breathDelta = 0;
    uint8_t animate = 0;
    uint8_t sphere = 0;
    uint8_t destroy = 0;
    std::string sound;  // at most 127 characters
};

// The preset of that key in the list, else a new one loaded from the file
// and appended.
cJumpadPreset* GetJumpadPreset(const std::string& key, cPresetList& presets, const std::string& iniPath);

enum eJumpadState : int32_t {
    JUMPAD_IDLE = 0,
    JUMPAD_ACTIVE = 1,
};

// The jump pad's own map properties.
enum JumpadProperty : uint16_t {
    PROP_JUMPAD_KICK_X = 67,
    PROP_JUMPAD_KICK_Y = 68,
    PROP_JUMPAD_BOOST_DURATION = 69,
    PROP_JUMPAD_KIND = 70,
    PROP_JUMPAD_BOOST_X = 102,
    PROP_JUMPAD_BOOST_Y = 103,
    PROP_JUMPAD_TURN_SPEED = 136,
};

class cJumpad : public cUnit, public cHeroJumpad {
public:
    cJumpad();
    // The factory's maker: a new object, not yet set up.
    static std::unique_ptr<cInstance> Create();

    // The pad's own properties; others to the base. A kind outside the table is
    // reported here; the pad then stays inert.
    bool Transfer(uint16_t id, bool read, bool text, cTransferBuffer* buffer, uint8_t typeCode) override;
    // The kind's preset, the idle animation and the category: 8 for a
    // turning pad (the hero grabs it), else 0x800 (the hero stands on it).
    void Init() override;
    // Turning, animation, wobble, breath, backdrops and removal.
    void Update() override;
    // The animation's cel with the corners moved by the deformation.
    void Draw() override;
    // The hero's touch throws him off a pad that does not turn.
    void OnContact(cInstance* other) override;
    // Idle again at the spawn position.
    void Reset() override;

    // The hero rides only turning pads.
    bool IsJumpadActive() override { return turnSpeed != 0; }
    // Throws the hero: along the pad's turn, or for a sphere pad away from
    // its centre (a touch from below only wobbles it).
    void Launch(cHero* hero) override;
    // Plays the active animation once (with the preset's animate flag).
    void EnterActive();

private:
    friend struct JumpadTestAccess;

    int32_t state = JUMPAD_IDLE;
    cAnimPlayer player;
    uint8_t kind = 0;
    uint32_t launchTimer = 0;  // ms; 0 = not running
    // Corner offsets x, y of top-left, top-right, bottom-right, bottom-left
    // in the pad's unturned frame; rebuilt every tick.
    float deformation[8] = {};
    float wobbleX = 0, wobbleY = 0;
    cJumpadPreset* preset = nullptr;  // the level context's; not owned

    void StartIdle();
    // The launch timer counts down; the wobble of a throw fades with it.
    void Wobble();
    void Breathe();
    void PassToBackdrops();
    // (hx, hy) on top-left, (-hx, hy) top-right, (-hx, -hy) bottom-right,
    // (hx, -hy) bottom-left.
    void AddMirrored(float hx, float hy);

    int16_t kickX = 0, kickY = 0;    // hundredths of a pixel per tick
    int16_t boostX = 0, boostY = 0;  // hundredths of a pixel per tick
    uint16_t boostDuration = 300;    // ms
    uint16_t turnSpeed = 0;    // hundredths of a degree per tick
    uint32_t breathPhase = 0;  // ms
};
