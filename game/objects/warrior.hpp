// A ground warrior: a walking animal enemy that may sleep until the hero
// comes near, idles, patrols between two ends, chases the hero, attacks in a
// chain of up to seven phases, throws stones or arrows and dies when hit.
// Nine kinds share the behaviour and differ only in their preset.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "game/objects/enemy_unit.hpp"
#include "game/world/anim_desc.hpp"
#include "game/world/map_types.hpp"
#include "game/world/sound_table.hpp"

// The actions of a warrior's animation table; the INI section of each is
// its name.
enum WarriorAction : uint8_t {
    WARRIOR_IDLE0 = 0,
    WARRIOR_IDLE1 = 1,
    WARRIOR_IDLE2 = 2,
    WARRIOR_IDLE3 = 3,
    WARRIOR_MOVE = 4,
    WARRIOR_RUN = 5,
    WARRIOR_ATTACK_INTRO = 6,
    WARRIOR_HIT_PREFIX = 7,
    WARRIOR_HIT_START = 8,
    WARRIOR_HIT_PROCESS = 9,
    WARRIOR_HIT_POSTFIX = 10,
    WARRIOR_HIT_DELAY_ACTION = 11,
    WARRIOR_ATTACK_OUTRO = 12,
    WARRIOR_THROW_IN = 13,
    WARRIOR_THROW_OUT = 14,
    WARRIOR_THROW_DELAY_ACTION = 15,
    WARRIOR_SLEEP = 16,
    WARRIOR_SLEEP_OUT = 17,
};
constexpr int kWarriorActionCount = 18;
extern const char* const kWarriorActionNames[kWarriorActionCount];

// The states of a warrior.
enum WarriorState : int32_t {
    WARRIOR_STATE_ASLEEP = 0,
    WARRIOR_STATE_FALLING_ASLEEP = 1,
    WARRIOR_STATE_WAKING = 2,
    WARRIOR_STATE_IDLE = 3,
    WARRIOR_STATE_PATROL = 4,
    WARRIOR_STATE_CHASE = 5,
    WARRIOR_STATE_ATTACK_INTRO = 6,
    WARRIOR_STATE_HIT_PREFIX = 7,
    WARRIOR_STATE_HIT_START = 8,
    WARRIOR_STATE_HIT_PROCESS = 9,
    WARRIOR_STATE_HIT_POSTFIX = 10,
    WARRIOR_STATE_HIT_DELAY = 11,
    WARRIOR_STATE_ATTACK_OUTRO = 12,
    WARRIOR_STATE_THROW_IN = 13,
    WARRIOR_STATE_THROW_OUT = 14,
    WARRIOR_STATE_THROW_DELAY = 15,
    WARRIOR_STATE_DEAD = 16,
};

// The projectiles a warrior throws (the INI's "throw_id").
enum WarriorThrow : int32_t {
    WARRIOR_THROW_STONE = 1,
    WARRIOR_THROW_ARROW = 2,
};

// One kind: its preset key, INI file and sprite scale (by PROP_WARRIOR_KIND).
struct WarriorKind {
    const char* presetKey;
    const char* iniPath;
    float scale;
};
constexpr int kWarriorKindCount = 9;
extern const WarriorKind kWarriorKinds[kWarriorKindCount];
// The hedgehog rolls: its run sound is a loop during attacks.
constexpr uint8_t kWarriorHedgehog = 6;

// Collision category of warriors, and the masks they walk with (terrain,
// rolling items and elevators).
constexpr uint16_t kWarriorCategory = 4;
constexpr uint16_t kWarriorMask = 114;
// What a warrior touches: the same, and spikes (category 128), which are
// passive and would otherwise never meet it.
constexpr uint16_t kWarriorContactMask = kWarriorMask | 128;

// The tuning of one kind, shared by its warriors.
class cWarriorPreset : public cEnemyPreset {
public:
    // The enemy part, then the 18 animations, "param", "sound", "snd_step"
    // and "snd_run"; a missing key reads as 0 or empty.
    void Load(const std::string& presetName, const std::string& iniPath) override;
    // The action's animation names an image.
    bool Has(int action) const { return animations[action].image != nullptr; }

    cAnimDesc animations[kWarriorActionCount];
    float gravity = 0, accel = 0, maxVelocity = 0, damp = 0;
    float runDist = 0, runAccel = 0, maxRunVelocity = 0, runDamp = 0;
    float attackDist = 0, attackDelta = 0, attackAccel = 0, maxAttackVelocity = 0, attackDamp = 0;
    float attackRotate = 0;  // degrees per second of the hit timer
    float attackImpX = 0, attackImpY = 0;
    uint32_t attackImpTime = 0;  // ms
    float damagePower = 0, hitDist = 0;
    uint8_t damageOnContact = 0, damageOnAttack = 0;
    float idleDamp = 0;
    uint32_t throwDelay = 0, hitDelay = 0;  // ms
    float watchDist = 0;
    int32_t throwId = 0;
    float throwDist = 0;
    uint8_t throwRapid = 0;  // throws per burst; 0 no bursts
    // Sound table names, at most 31 characters each.
    std::string stunSound, fireSound, attackSound, sleepSound;
    AmbientSound stepSound, runSound;
};

// The preset of the key in the list, else a new one loaded from the INI
// file and appended.
cWarriorPreset* GetWarriorPreset(const std::string& key, const std::string& iniPath, cPresetList& list);

// The ground warrior's own map properties.
enum WarriorProperty : uint16_t {
    PROP_WARRIOR_IDLE_TIME = 140,
    PROP_WARRIOR_KIND = 145,
};

class cWarrior : public cEnemyUnit {
public:
    cWarrior();
    // Releases the roll loop.
    ~cWarrior() override;
    // The factory's maker: a new object, not yet set up.
    static std::unique_ptr<cInstance> Create();

    // The idle time and the kind; others to the enemy.
    bool Transfer(uint16_t id, bool read, bool text, cTransferBuffer* buffer, uint8_t typeCode) override;
    // The enemy's set-up, the map's flip, the kind's preset, scale,
    // animations and sounds. A kind outside the table is refused: logged,
    // it touches nothing and leaves the world at its first update.
    void Init() override;
    // As the enemy draws; turned by the attack spin in hit start and process.
    void Draw() override;
    // The state machine.
    void Update() override;
    // A dead warrior leaves the world; the roll loop is silenced.
    void Deactivate() override;
    // Any impact kills a living warrior: counted, the stun sound played.
    bool OnImpact(float force, cInstance* source, const vec2& point, uint8_t flag) override;
    // Back to the spawn position, asleep or idle, set down on the ground.
    void Reset() override;
    // The sleep bonus started: asleep whatever the state (a rolling
    // hedgehog's roll stops).
    void FallAsleep() override;
    // The sleep bonus ended: only warriors that cannot sleep by themselves wake.
    void WakeUp() override;
    void LoadPreset(const std::string& key, const std::string& iniPath) override;

    // Hero tests.
    bool SeesHero();
    bool CanAttack(bool eitherSide, bool keep);
    bool CanThrow(bool eitherSide, bool keep);
    bool CanChase(bool eitherSide, bool keep, bool probe);
    bool CanRapidThrow();
    // Attack, throw or chase, skipping what the mask names (4 attack, 2
    // throw, 1 chase); true when one started.
    bool TryEngage(bool eitherSide, uint8_t skipMask, bool probe);
    bool IsAtHome();
    bool CanSleep();
    float GetMaxVelocity();
    // An idle action among the present idle0 to idle3 (move when none is).
    uint8_t PickIdleAction();

    // State changes.
    void EnterIdle(bool noChaseAfter);
    void EnterSleep();
    void GoToSleep();
    void WakeFromSleep();
    void StartPatrol();
    void TurnAndPatrol();
    void StartChase();
    void StartAttack();
    void StartHitPrefix();
    void StartHitStart();
    void StartHitProcess();
    void StartHitPostfix();
    void StartHitDelay();
    void EndAttack();
    void StartThrow();
    void ReleaseThrow();
    void AfterThrow();
    // The next throw of a burst, else another activity, else a patrol.
    void ThrowAgainOrMoveOn();
    // Another hit while the hero is in reach, else the attack's end.
    void HitAgainOrEndAttack();
    void Die();

    // Movement and actions.
    void PatrolMove();
    void ChaseMove();
    void AttackMove();
    void DealHit();
    void Throw();

    uint8_t Kind() const { return kind; }
    int32_t State() const { return state; }
    // +1 right, -1 left.
    int32_t Facing() const { return facing; }

private:
    // Tests and benches put a warrior in the state, heading and timing a
    // step starts from.
    friend struct WarriorTestAccess;

    uint8_t kind = 0;
    int32_t state = WARRIOR_STATE_IDLE;
    SoundLoop rollLoop;                // the hedgehog's
    uint32_t idleTime = 0;    // ms
    uint32_t stateTimer = 0;  // ms
    int32_t facing = -1;      // +1 right, -1 left
    uint8_t firstIdle = 0;    // the idle lasts the start delay
    int32_t headingRight = 0;  // 1 the right end, 0 the left end
    uint32_t hitTimer = 0;      // ms since the attack started
    uint32_t hitStartTime = 0;  // the state timer when hit start began
    cWarriorPreset* warriorPreset = nullptr;  // the same as the enemy's preset

    void Face(int side);
    void FaceHero();
    void TurnRound();
    void ChooseHeading();
    void Damp();
    cInstance* Hero();
    bool IsHedgehog() const { return kind == kWarriorHedgehog; }
    // The hero tests' keep flags for the current state.
    bool KeepsAttack() const;
    bool KeepsThrow() const;
    void StepState(bool animationEnded);
    void StepIdle(bool animationEnded);
    void ThrowArrow();
    void ThrowStone();

    AmbientSound stepSound, runSound;  // copies: each warrior keeps its own last play
    uint8_t mapFlipped = 0;
    float patrolLeft = 0, patrolRight = 0;  // world x of the pivot
    uint8_t burstLeft = 0;
    uint8_t noChase = 0;
};
