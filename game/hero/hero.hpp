// The hero: the cat the player steers, a kinematic action unit carrying its
// input record, with its configuration from "data\objects\hero\cat.ini",
// the per-tick state machine (spawn, win, death, time out, land and air
// movement, jumps and impulses, idle animations) and its contacts, terrain
// collisions and damage.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>

#include "game/effects/particle_system.hpp"
#include "game/hero/hero_controls.hpp"
#include "game/world/anim_desc.hpp"
#include "game/world/kinematic.hpp"
#include "game/world/level_links.hpp"
#include "game/world/object_handle.hpp"
#include "game/world/sound_table.hpp"

namespace Orvo {
class Image;
}
class cContext;
class cHeroStair;

constexpr const char* kHeroIniPath = "data\\objects\\hero\\cat.ini";

// Actions: the sections of cat.ini in table order.
enum HeroAction : uint8_t {
    HERO_RUN = 0,
    HERO_STAND = 1,
    HERO_WALK = 2,
    HERO_CROUCH = 3,
    HERO_BRAKE = 4,
    HERO_IDLE2 = 5,
    HERO_IDLE3 = 6,
    HERO_IDLE3_IN = 7,
    HERO_JUMP_UP = 8,
    HERO_JUMP_DOWN = 9,
    HERO_JUMP_DOUBLE = 10,
    HERO_SWIM = 11,
    HERO_SWIM_IDLE = 12,
    HERO_SWIM_IDLE_IN = 13,
    HERO_TUNNEL = 14,
    HERO_TUNNEL_IN = 15,
    HERO_STAIR = 16,
    HERO_H_ROPE = 17,
    HERO_V_ROPE = 18,
    HERO_D_ROPE = 19,
    HERO_KICK = 20,
    HERO_DAMAGE = 21,
    HERO_DIE = 22,
    HERO_WIN = 23,
};
constexpr int kHeroActionCount = 24;
extern const char* const kHeroActionNames[kHeroActionCount];

// The ambient sound sections of cat.ini, in record order.
enum HeroAmbient : int {
    AMBIENT_RUN = 0,
    AMBIENT_WALK = 1,
    AMBIENT_CROUCH = 2,
    AMBIENT_STAIR = 3,
    AMBIENT_ROPE = 4,
    AMBIENT_SWIM = 5,
    AMBIENT_CLIME = 6,
    AMBIENT_AIR_WARNING = 7,
};
constexpr int kHeroAmbientCount = 8;
extern const char* const kHeroAmbientSections[kHeroAmbientCount];

// The hero's emitters, in record order.
enum HeroEmitter : int {
    EMITTER_RUN_DUST = 0,
    EMITTER_WALK_DUST = 1,
    EMITTER_SWIM_TRAIL_1 = 2,
    EMITTER_SWIM_TRAIL_2 = 3,
    EMITTER_IDLE_BUBBLES_1 = 4,
    EMITTER_IDLE_BUBBLES_2 = 5,
    EMITTER_DASH_BUBBLES_1 = 6,
    EMITTER_DASH_BUBBLES_2 = 7,
    EMITTER_DASH_BUBBLES_3 = 8,
};
constexpr int kHeroEmitterCount = 9;

// Win states: playing, waiting to land and for the exit, the win animation,
// cheering, reported.
enum HeroWinState : int32_t { WIN_NONE = 0, WIN_WAITING = 1, WIN_ANIMATION = 2, WIN_CHEERING = 3, WIN_REPORTED = 4 };
// Death states: alive, dying, dead (reported), out of time, lost through a
// lose trigger.
enum HeroDeathState : int32_t { DEATH_NONE = 0, DEATH_DYING = 1, DEATH_DEAD = 2, DEATH_TIME_OUT = 3, DEATH_LOST = 4 };

// Level flag bits the hero reads.
enum HeroLevelFlag : uint8_t {
    LEVEL_WATER_SURFACE = 0x1,  // water only below y = 0
    LEVEL_HAS_WATER = 0x2,
    LEVEL_LAVA = 0x4,           // lava below y = -1
};

// Collision masks after a reset: every terrain kind, and the object
// categories the hero touches and is pushed by.
constexpr uint16_t kHeroTerrainMask = 0xFFFF;
constexpr uint16_t kHeroObjectMask = 0x0B72;

// Ticks of the spawn phase; the hero takes control on the update after.
constexpr int32_t kHeroSpawnTicks = 150;
// Ticks of invulnerability after a hit.
constexpr int32_t kHeroInvulnerableTicks = 100;
// Ticks between two bullet kicks.
constexpr int32_t kHeroKickCooldown = 15;
// Ticks of the boost of a jump.
constexpr uint32_t kHeroJumpBoostTicks = 50;
// The longest velocity.
constexpr float kHeroMaxSpeed = 50.0f;

// Set by the play screen's typed code: damage counts as 0.
extern bool gGodMode;

// The hero's state on land and in the air: the contacts of the tick, the
// jumps and the impulse boost.
struct cHeroLand {
    uint32_t airtimeTicks = 0;
    int32_t facing = 0;  // 0 right, 1 left
    int8_t usedHorizontal = 0;
    vec2 previousVelocity;
    uint8_t airborne = 0;
    uint8_t onElevator = 0, onWideElevator = 0;
    uint8_t wasAirborne = 0;
    uint8_t onDustySurface = 0;
    uint8_t settlePending = 0;
    uint8_t running = 0;
    uint8_t doubleJumpUsed = 0;
    uint8_t onIce = 0;
    uint8_t crouching = 0;
    uint32_t boostTicksLeft = 0, boostTicksTotal = 0;
    vec2 boost;
    int32_t impulseState = 0;
};

// The hero in water: swimming, the air refill, the attack and the dash.
struct cHeroSwim {
    uint8_t inWater = 0, wasInWater = 0;
    uint8_t swimming = 0;
    uint32_t waterAttackTimer = 0;
    uint8_t airRefilled = 0;
    int32_t kickCooldown = 0;
    float dashAngle = 0;  // degrees
};

// The hero climbing a tunnel.
struct cHeroTunnel {
    uint8_t inTunnel = 0;
    uint32_t rampTicks = 0;
    int32_t direction = 0;  // -1 up, 0, +1 down
    float centerX = 0;
};

// What the hero is bound to: a path's link, a jump pad or a cannon, the
// cannon's aim, and the path it last left.
struct cHeroRide {
    uint8_t attached = 0;
    cObjectHandle attachedObject;
    float attachDistance = 0;
    uint8_t riding = 0;  // arrived on the point of the attached object
    cObjectHandle lastHungObject;
    cObjectHandle touchedLastObject;
    float aimAngle = 0;  // radians
};

// The hero's place on a ladder or rope and the rope's swing.
struct cHeroRope {
    float angle = 0, swing = 0, drive = 0;
    float pathPosition = 0, pathLength = 0, handOffset = 0;
};

// Spawning, winning, dying, the damage taken and the blink after it.
struct cHeroLife {
    uint8_t hurt = 0;
    int32_t invulnerableTicks = 0;
    int32_t blinkPhase = 0;
    int32_t spawning = 0;
    int32_t stateTicks = 0;
    int32_t deathState = DEATH_NONE;
    int32_t winState = WIN_NONE;
    // A lose area met while winning caught the hero: he stays where it
    // caught him and the win goes on, landed or not.
    uint8_t caughtWinning = 0;
    float pendingDamage = 0;
    cObjectHandle pendingDamageSource;
};

// The idle animations' timing.
struct cHeroIdle {
    uint32_t timeMs = 0, delayMs = 0, loops = 0;
};

// The camera's look and hold and the pointer's place about the hero.
struct cHeroView {
    int32_t cameraLookX = 0, cameraLookY = 0;
    int32_t cameraHoldX = 0, cameraHoldY = 0;
    int16_t pointerOffsetX = 0, pointerOffsetY = 0;
    // The pointer's screen y at the last tracking; a standing hero looks up
    // or down when it is far from the middle of the screen.
    int16_t screenMouseY = 300;
};

class cHero : public cKinematic, public cHeroControls, public cLevelHero {
public:
    cHero();
    ~cHero() override;

    // The factory's maker: a new hero, not yet set up.
    static std::unique_ptr<cInstance> Create();

    // Spawn position, colours, flags and category, the configuration, the
    // emitters and the shadow and wave images.
    void Init() override;
    void Update() override;
    // Airtime, the per-tick contact flags and the lights.
    void PostUpdate() override;
    // The settle sweep when pending, then the terrain collision.
    void Move() override;
    // Position, pending damage, arrival at an attached object, the last hung
    // object.
    void Advance() override;
    void OnContact(cInstance* other) override;
    void OnCollide(cContact* contact, vec2* position, vec2* velocity) override;
    // A push (amount 0 or more) or damage (below 0) from a source; false when
    // refused, with nothing changed.
    bool OnImpact(float amount, cInstance* source, const vec2& impulse, uint8_t flag) override;
    // The hero is always in range.
    bool IsInRange() override;
    // The shadow, the body in its placement and the wave ring; reads the
    // hero only.
    void Draw() override;
    // Back to the spawn point in its starting state.
    void Reset() override;

    // cLevelHero: what the level context asks of the hero.
    void ResetHero() override;
    const cAnimDesc& GetStandAnimDesc() override;
    vec2 GetCameraLook() override;
    void GetCameraHold(int32_t& holdX, int32_t& holdY) override;
    void TrackMouse(int32_t source, int32_t x, int32_t y) override;
    void SetControl(int32_t slot, bool pressed, uint32_t time) override;

    // Adds the impulse and runs the boost for the duration; false while
    // winning, dying or spawning.
    bool ApplyImpulse(const vec2& boostPerTick, const vec2& impulse, uint32_t durationMs);
    // The level-complete command: the win animation and the level won now.
    void ForceWin();

    // Steps of the tick, public for the tests that check them one by one.
    void UpdateGroundState();
    void UpdateGround();
    void Jump(bool isDouble);
    // The in-water tests: bottom, and half the box, below the surface.
    bool IsInWater() const;
    bool IsFeetInWater() const;
    bool IsHalfSubmerged() const;
    // Swimming: the water's mode of the update, air spent and refilled.
    void EnterWater();
    void RefillAir();
    void ConsumeAir();
    void UpdateSwim();
    // The splash on entering the water, the trail, idle and dash bubbles,
    // and the tail's choice among them while in water.
    void WaterSplash();
    void EmitSwimTrail();
    void EmitIdleBubbles();
    void EmitDashBubbles();
    void UpdateWaterEffects();
    // Riding an active jump pad: the body tilts with the pad.
    bool IsOnJumpad();
    // Hanging on a path's link, and riding a cannon.
    bool IsOnStair();
    bool IsOnCannon();
    // Paths: the candidate of a contact (true when the object is a path
    // link, jump pad or cannon at all), the grab, the point on the path that
    // the hand goes to (false when it is off the path), the attachment, and
    // the swing a swinging rope takes from the hero's speed.
    bool OfferGrabCandidate(cInstance* other);
    bool CanGrabPath();
    bool FindAttachPoint(vec2& out);
    void Attach();
    void SwingFromMomentum();
    // The hang mode (false ends the hang) and the leaving of a path.
    bool UpdateHanging();
    bool LeavePath();
    // Rides: the grab of a jump pad or cannon, their modes and leaving them.
    bool CanGrabRide();
    void RideJumpad();
    void RideCannon();
    bool LeaveRide();
    bool LeaveCannon();
    // Tunnels: a shaft of solid terrain at most 100 wide around the box's
    // middle (its centre in tunnel.centerX), entering it and climbing it.
    bool IsInTunnelShaft();
    void EnterTunnel();
    void UpdateTunnel();
    // Applies a hit on the owner of a terrain segment lying on an object edge.
    void HitSegmentOwner(const cContact& contact);
    // A rope the hero hangs on swings (or slides) back off the terrain.
    void BounceRope();

    // The configuration of cat.ini: animations, ambient sounds, sound loops.
    void LoadHeroIni();
    void ReleaseHeroLoops();

    // The configuration read from cat.ini, the emitters and the sound loops.
    const cAnimDesc& GetAnimation(HeroAction action) const { return animations[action]; }
    const cParticleEmitter& GetEmitter(HeroEmitter which) const { return emitters[which]; }
    const AmbientSound& GetAmbientSound(HeroAmbient which) const { return ambientSounds[which]; }
    const SoundLoop& GetAirChargeLoop() const { return airChargeLoop; }
    const SoundLoop& GetWaterIdleLoop() const { return waterIdleLoop; }
    // The ambient sound counts as never played, so it is due at once.
    void ForgetAmbientSound(HeroAmbient which) { ambientSounds[which].last = 0; }
    // The shadow's and the wave ring's images (Init takes the image
    // cache's; a test may give its own, or none).
    void SetGroundImages(Orvo::Image* shadow, Orvo::Image* wave)
    {
        shadowImage = shadow;
        waveImage = wave;
    }
    const cHeroTunnel& GetTunnel() const { return tunnel; }
    const cHeroIdle& GetIdle() const { return idle; }
    const cHeroView& GetView() const { return view; }
    // The pointer's place as tracking leaves it, for tests that steer by
    // pointer without tracking it: its offset from the hero and its screen y.
    void SetPointerOffset(int16_t offsetX, int16_t offsetY)
    {
        view.pointerOffsetX = offsetX;
        view.pointerOffsetY = offsetY;
    }
    void SetPointerScreenY(int16_t y) { view.screenMouseY = y; }

    // What the level's objects and the play screen read of the state: the
    // tick's water test, the water attack's time, the crouch, and whether
    // the hero is dying or winning.
    bool InWaterThisTick() const { return swim.inWater != 0; }
    uint32_t GetWaterAttackTimer() const { return swim.waterAttackTimer; }
    bool IsCrouching() const { return land.crouching != 0; }
    int32_t GetDeathState() const { return life.deathState; }
    int32_t GetWinState() const { return life.winState; }

private:
    // Tests put the hero in the state a case starts from through it.
    friend struct HeroTestAccess;

    // The state by mode.
    cHeroLand land;
    cHeroSwim swim;
    cHeroRide ride;
    cHeroRope rope;
    cHeroLife life;
    cAnimDesc animations[kHeroActionCount] = {};
    cParticleEmitter emitters[kHeroEmitterCount];
    Orvo::Image* shadowImage = nullptr;  // the image cache's
    Orvo::Image* waveImage = nullptr;    // the image cache's
    AmbientSound ambientSounds[kHeroAmbientCount];
    SoundLoop airChargeLoop, waterIdleLoop;
    cHeroTunnel tunnel;
    cHeroIdle idle;
    cHeroView view;

    // The attached object as a link of a path with points, else null.
    cHeroStair* AttachedStair();
    // (x, y + box y + hand offset).
    vec2 HandPoint() const;
    // Dying, winning or spawning.
    bool IsHelpless() const;
    bool NewJumpPress() const;
    bool DownHeld() const;
    bool UpHeld() const;
    // The swinging rope's pendulum step: the hand's target about the anchor.
    vec2 SwingPendulum(const vec2& anchor);
    // Bends the rope's points to the hand.
    void BendPath();
    void DropRide();
    cContext* Context() const;
    uint8_t LevelFlags() const;
    // Plays a sound table entry once at the hero's centre.
    void PlaySound(const char* name);
    void PlayAction(HeroAction a, bool loop, bool backwards = false, bool force = false);
    // The animation wrapped or ended in this tick's step.
    bool AnimationEnded() const;
    void FaceRight();
    void FaceLeft();
    // Turns to the direction key held, else (steering by pointer) to the
    // pointer's side.
    void FaceByInput();
    // Scale and animation speed back to 1.
    void ResetScale();
    void StartEmitters();
    // The spawn and win sparkle over the bottom of the box.
    void SpawnHeroSparkle();
    void EmitRunDust();
    void EmitLandingPuff();
    // The modes and states of one tick.
    void UpdateSpawning();
    void UpdateWin();
    bool UpdateDeath();
    void CheckTimeLimit();
    void UpdateIdle(uint32_t keptIdleTime);
    // The mode of the tick: water, a path, a ride, a tunnel or land.
    void UpdateMode();
    void UpdateSharedTail();
    void KickBullet(cInstance* other);
    // A life lost: only reported where deaths are free, else taken.
    void ReportLifeLost();
    cParticleSystem* WorldParticles() const;
    // The draw's steps: the spawn and win fade colours (top corners first),
    // the frame about a pivot (false without an image), the shadow under a
    // foot point and the wave ring.
    // The box in world coordinates, its top cut at the effects' water line
    // under a surface; false when it lies wholly above that line.
    bool WaterBox(float& left, float& top, float& right, float& bottom) const;
    void EmitInBox(std::initializer_list<HeroEmitter> which);
    void FadeColors(uint32_t out[4]) const;
    bool DrawBody(const vec2& pivot, const vec2& topLeft, const uint32_t colors[4]);
    void DrawShadowFrom(float footX, float footY);
    void DrawWaveRing();
};
