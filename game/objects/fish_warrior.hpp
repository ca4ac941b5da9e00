// An enemy that keeps to a band around its placed height on a sine wave,
// idles or patrols, turns to the hero, bites it, and leaps at it or by
// itself: the fish, the shark, the flying bird, the jumping fish and the
// kamikaze bird that explodes on the terrain. Beside it the fish preset.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "game/objects/enemy_unit.hpp"
#include "game/world/anim_desc.hpp"
#include "game/world/map_types.hpp"
#include "game/world/sound_table.hpp"

// The fish's actions, in the order of its animation table.
enum FishAction : uint8_t { FISH_IDLE = 0, FISH_SWIM = 1, FISH_TURN = 2, FISH_ATTACK = 3, FISH_SLEEP = 4 };

// The tuning and art of one fish kind, shared by every fish of the kind.
class cFishPreset : public cEnemyPreset {
public:
    // The damage and drop sections, the five animations, "param" and
    // "sound".
    void Load(const std::string& presetName, const std::string& iniPath) override;

    bool Has(FishAction a) const { return anims[a].image != nullptr; }

    cAnimDesc anims[5];  // idle, swim, turn, attack, sleep
    std::string stun, attack, jump, fly;  // defeat, bite, leap and flight loop sounds
    float moveDampX = 0.0f;   // horizontal speed factor while patrolling
    float delayDampX = 0.0f;  // speed factor while asleep, idle or resting
    float velocityX = 0.0f, maxVelocityX = 0.0f;  // patrol acceleration and cap
    float velocityY = 0.0f, maxVelocityY = 0.0f;  // back into the band
    float boostX = 0.0f, maxBoostX = 0.0f;        // patrol while the hero is near
    float dampY = 0.0f;        // vertical speed factor
    float attackDist = 0.0f;   // reach of the bite
    float impulseJumpX = 0.0f, impulseJumpY = 0.0f;  // the leap's start
    float jumpDampX = 0.0f, jumpDampY = 0.0f;
    float startJump = 0.0f, finishJump = 0.0f;  // the leap's acceleration out and back
    uint8_t canJumpAttack = 0;     // leaps only at the hero
    uint8_t canJumpRotate = 0;     // tilts along its path while leaping
    uint16_t deltaJumpAttack = 0;  // horizontal margin of the leap test
    uint8_t damageOnContact = 0;   // armoured always
    uint8_t damageOnJump = 0;      // armoured while leaping
    uint8_t terrainExpl = 0;       // collides with the terrain and explodes there
};

cFishPreset* GetFishPreset(const std::string& key, cPresetList& list, const std::string& iniPath);

// One row of the fish kinds.
struct FishKind {
    const char* key;
    const char* iniPath;
    float scale;  // 0: the sprite keeps its size
    bool vulnerable;
};
constexpr int kFishKindCount = 5;
extern const FishKind kFishKinds[kFishKindCount];

enum FishState : int32_t {
    FISH_ASLEEP = 0,
    FISH_IDLING = 1,
    FISH_START_DELAY = 2,
    FISH_RESTING = 3,
    FISH_PATROLLING = 4,
    FISH_LEAPING_OUT = 5,
    FISH_LEAPING_BACK = 6,
    FISH_DEFEATED = 7,
};

// The tilt moves toward its target by this many degrees per update.
constexpr float kFishTiltStep = 5.0f;

// The fish warrior's own map properties.
enum FishWarriorProperty : uint16_t {
    PROP_FISH_WARRIOR_JUMP_STRENGTH = 67,
    PROP_FISH_WARRIOR_KIND = 139,
    PROP_FISH_WARRIOR_WAIT = 140,
    PROP_FISH_WARRIOR_HALF_PERIOD = 141,
    PROP_FISH_WARRIOR_CHASE_REACH = 142,
    PROP_FISH_WARRIOR_JUMP_REACH = 146,
};

class cFishWarrior : public cEnemyUnit {
public:
    cFishWarrior();
    ~cFishWarrior() override;
    // The factory's maker: a new object, not yet set up.
    static std::unique_ptr<cInstance> Create();

    // 67, 140, 141, 142 (16-bit), 139 kind, 146 jump reach; the rest to the
    // enemy base.
    bool Transfer(uint16_t id, bool read, bool text, cTransferBuffer* buffer, uint8_t typeCode) override;
    // The kind's preset, scale and art; a kind outside the table is logged
    // and the fish left out (it touches nothing and switches itself off).
    void Init() override;
    // The start state, the masks, the patrol stretch and the wave's phase.
    void Reset() override;
    void Update() override;
    // As every enemy draws, turned about its position by the tilt.
    void Draw() override;
    // A kamikaze explodes on the terrain.
    void OnCollide(cContact* contact, vec2* position, vec2* velocity) override;
    bool OnImpact(float force, cInstance* source, const vec2& point, uint8_t flag) override;
    void Deactivate() override;
    bool IsVulnerable() override;
    void Freeze() override;
    void FallAsleep() override;
    void LoadPreset(const std::string& key, const std::string& iniPath) override;

    // The state entries.
    void StartSwim(bool force);
    void StartIdle(bool force);
    void StartRest(bool force);
    void StartSleep();
    void StartJump();
    void TurnAround();
    void ResumeState();

    bool CanSwim() const;
    bool JumpsByItself() const;
    bool CanJumpAttack();
    bool NearHome();
    // Keeps it in its band and on its wave.
    void SwimVertical();
    // The tilt's target for the current state and speed, in degrees.
    float TiltTarget() const;

private:
    friend struct FishWarriorTestAccess;

    uint8_t kind = 0;
    int32_t state = FISH_IDLING;
    float direction = 1.0f;
    uint8_t resync = 0;         // the wave picks up its phase from the height
    uint32_t phase = 0;         // ms
    float jumpStartY = 0.0f;
    float tilt = 0.0f;          // degrees, the drawn rotation
    cFishPreset* fishPreset = nullptr;  // the same object as the enemy preset

    void Fall();
    void UpdateState(int side);
    void EndActions(int side);
    void Damp(float factor);
    bool Turning() const { return action == FISH_TURN; }
    bool Leaping() const { return state == FISH_LEAPING_OUT || state == FISH_LEAPING_BACK; }
    uint8_t IdleAction() const;
    void ApplyMasks();

    uint16_t wait = 0;          // ms before a leap and at the patrol ends
    uint16_t halfPeriod = 0;    // ms; 0 no wave
    uint16_t chaseReach = 0;    // the patrol uses the boost while the hero is this near
    int16_t jumpReach = 0;      // negative leaps up, positive down, 0 never
    uint16_t jumpStrength = 100;  // percent of impulse_jump_y
    uint32_t stateTimer = 0;    // ms
    float patrolLeft = 0.0f, patrolRight = 0.0f;
    SoundLoop flightLoop;
};
