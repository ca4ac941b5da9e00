// A trap that holds a projectile at its centre, grows it, waits for the hero
// to come near (or for a timer), shakes it and lets it go: acid drops,
// cones, lava and snow bombs, icicles, bullets and cactus spines. It
// reloads after a pause, in bursts, or shoots once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "game/world/map_types.hpp"
#include "game/world/object_handle.hpp"
#include "game/world/unit.hpp"

class cBullet;

enum TrapState : int32_t {
    TRAP_LONG_PAUSE = 0,
    TRAP_RELOAD_PAUSE = 1,
    TRAP_CHARGE = 2,
    TRAP_ARMED = 3,
    TRAP_SHAKE = 4,
    TRAP_FIRED = 5,
    TRAP_DONE = 6,
};

// The kinds, by PROP_TRAP_KIND: the sections of the trap INI file.
constexpr int kTrapKindCount = 8;
extern const char* const kTrapKindSections[kTrapKindCount];
constexpr const char* kTrapIniPath = "DATA\\OBJECTS\\TRAP\\trap.ini";

// The trap's own map properties.
enum TrapProperty : uint16_t {
    PROP_TRAP_ACCELERATION_X = 112,
    PROP_TRAP_ACCELERATION_Y = 113,
    PROP_TRAP_SPIN = 115,
    PROP_TRAP_BOUNCE = 116,
    PROP_TRAP_MAX_SPEED = 117,
    PROP_TRAP_AUTO_FIRE_TIME = 119,
    PROP_TRAP_RELOAD_TIME = 120,
    PROP_TRAP_CHARGE_TIME = 121,
    PROP_TRAP_EXPLODE_TIME = 122,
    PROP_TRAP_SHAKE_TIME = 123,
    PROP_TRAP_LAUNCH_VELOCITY_X = 124,
    PROP_TRAP_LAUNCH_VELOCITY_Y = 125,
    PROP_TRAP_SHAKE_AMPLITUDE_X = 126,
    PROP_TRAP_SHAKE_AMPLITUDE_Y = 127,
    PROP_TRAP_TRIGGER_DISTANCE_X = 128,
    PROP_TRAP_TRIGGER_DISTANCE_Y = 129,
    PROP_TRAP_KEEP = 130,
    PROP_TRAP_BURST_COUNT = 131,
    PROP_TRAP_LONG_PAUSE = 132,
    PROP_TRAP_LAUNCH_RANDOM_X = 133,
    PROP_TRAP_LAUNCH_RANDOM_Y = 134,
    PROP_TRAP_KICKABLE = 135,
    PROP_TRAP_KIND = 145,
};

class cTrap : public cUnit {
public:
    cTrap();
    // The factory's maker: a new object, not yet set up.
    static std::unique_ptr<cInstance> Create();

    bool Transfer(uint16_t id, bool read, bool text, cTransferBuffer* buffer, uint8_t typeCode) override;
    // Armed with a full-size projectile.
    void Init() override;
    // A projectile the trap launched has exploded.
    void OnProjectileDone(cInstance* projectile) override;
    void Update() override;
    // The projectile spawned in this tick becomes the held one.
    void Advance() override;
    // The trigger area around the spawn position, widened by the box.
    void GetBounds(vec2& min, vec2& max) override;
    // Charging: the charge completes; shaking: the projectile is taken
    // away and the trap reloads or ends.
    void Deactivate() override;

    // The kind's sound names; kinds beyond the table keep empty names.
    void ReadSounds();
    // A new projectile at the centre, passing through terrain, kept when out
    // of range, full size or (with a charge time) none yet.
    void SpawnProjectile();
    bool IsTriggered();
    // Launches the held projectile.
    void Fire();
    // The next pause: a reload pause, or the long one after a burst.
    void Reload();
    void StartCharge();

    cBullet* NewProjectile() const;
    cBullet* HeldProjectile() const;

    uint8_t Kind() const { return kind; }
    int32_t State() const { return state; }

private:
    // Tests set the clocks and the held projectile a step starts from and
    // read the sounds a kind loaded.
    friend struct TrapTestAccess;

    std::string shakeSound, chargeSound, fallSound, landSound, startSound;
    uint8_t kind = 0;
    int32_t state = TRAP_ARMED;
    uint32_t stateTimer = 0;  // ms
    int32_t autoFireTime = -1;  // ms; above 0 an armed trap fires by itself
    // Checked handles: a projectile removed by the world reads null.
    cObjectHandle heldProjectile;  // controlled by the trap

    vec2 BoxCenter();
    // The held projectile went away without exploding: the trap reloads
    // or ends as if it had exploded.
    void CheckHeldProjectile();
    void ForgetHeldAndReload();
    void StartTrail(cBullet* bullet);
    uint8_t heldTracked = 0;  // a held projectile was taken over and not yet let go

    int16_t triggerX = 0, triggerY = 0;  // pixels
    int16_t shakeX = 0, shakeY = 0;      // pixels
    uint8_t spinFlag = 0, bounceFlag = 0, keepFlag = 0, kickableFlag = 0;
    int32_t reloadTime = -1;    // ms; above 0 reloads after that pause, else shoots once
    int32_t chargeTime = -1;    // ms; above 0 a new projectile grows over it
    int32_t shakeTime = 2000;   // ms
    int16_t launchX = 0, launchY = 0;    // hundredths
    int16_t randomX = 0, randomY = 0;    // hundredths of spread
    int16_t accelerationX = 0, accelerationY = 0;  // hundredths
    int16_t maxSpeed = 0;       // hundredths
    int32_t explodeTime = -1;   // ms
    uint16_t burstCount = 0;
    uint16_t burstCountdown = 0;
    uint32_t longPause = 0;     // ms
    cObjectHandle newProjectile;   // spawned in this tick
};
