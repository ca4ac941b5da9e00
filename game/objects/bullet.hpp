// The projectile: bombs, cones, icicles, lava and acid blobs, stones, arrows
// and cannon shots. A launcher spawns it, gives it an image, a size, a
// position, a velocity and its tuning, and lets it fly; it bounces, hurts
// what it touches, explodes as its flags and times say, and tells its
// launcher when it is done.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "game/effects/particle_system.hpp"
#include "game/hero/hero_links.hpp"
#include "game/world/kinematic.hpp"
#include "game/world/map_types.hpp"
#include "game/world/object_handle.hpp"
#include "game/world/sound_table.hpp"

// The flag word of a projectile.
enum BulletFlag : uint16_t {
    BULLET_BOUNCE_DECAY = 0x1,        // every terrain contact multiplies the bounce by the decay
    BULLET_EXPLODE_ON_LAND = 0x2,     // the first terrain contact makes it explode
    BULLET_SPIN = 0x4,                // turns by spin x bounce per update while the bounce is above 0.1
    BULLET_KICKED = kBulletKicked,    // 0x10: kicked by the hero; through terrain, gone once out of view
    BULLET_THROUGH_TERRAIN = 0x20,    // passes through terrain
    BULLET_SURFACING = 0x40,          // with 0x20: collides again once clear of terrain
    BULLET_KEEP_OUT_OF_RANGE = 0x80,  // leaving the active range does not remove it
    BULLET_TIMED = 0x100,             // explodes when its age passes the explode time
    BULLET_STEP_ON = kBulletKickableFromAbove,  // 0x200: spares what stands above it; kickable
};

// The collision category of projectiles.
constexpr uint16_t kBulletCategory = 128;
// Contact and collision masks of a projectile in flight (terrain,
// elevators, enemies / terrain, elevators) and of one passing through
// terrain (enemies only, no collision).
constexpr uint16_t kBulletContactMask = 102;
constexpr uint16_t kBulletCollisionMask = 98;
constexpr uint16_t kBulletThroughContactMask = 4;

class cBullet : public cKinematic, public cHeroKickable {
public:
    // Category 128, masks 102 and 98, no mass, bounce 1, no friction.
    cBullet();
    ~cBullet() override;
    // The factory's maker: a new object, not yet set up.
    static std::unique_ptr<cInstance> Create();

    // Spawned at run time: enables and activates itself. Then the bounds
    // and the spawn position (the launcher's colours are kept).
    void Init() override;
    // The prototype's image, frame 0, over the rectangle; turned by the
    // angle about the position, or tiled.
    void Draw() override;
    void Update() override;
    // The position; owners and a launcher that went away are forgotten.
    void Advance() override;
    // Hurts the touched object unless it is an owner (or, with 0x200,
    // stands above it).
    void OnContact(cInstance* other) override;
    // The corrected position and velocity; the bounce decays; counts the
    // contact; with 0x2 the projectile explodes.
    void OnCollide(cContact* contact, vec2* position, vec2* velocity) override;
    // The current rectangle.
    void GetBounds(vec2& min, vec2& max) override;
    // Out of range: removed (unless 0x80) with its flight loop silenced.
    void Deactivate() override;
    // A projectile never returns to a start state.
    void Reset() override;

    // Stores the flag word and sets the masks it implies.
    static void SetFlags(cBullet* bullet, uint16_t flags);
    void SetFlags(uint16_t flags) { SetFlags(this, flags); }
    // Size from the image size (taken from the prototype's image on first
    // use) times the scale, the rectangle around the pivot; the box follows.
    void SetScale(float scaleX, float scaleY);
    // Starts a looping sound from the game sound table at the projectile;
    // it stops at the first terrain contact.
    void SetLoopSound(const std::string& soundName);
    // Plays the sound, starts the hit explosion, removes the projectile and
    // tells the launcher; only once.
    void Explode();

    // What the hero's kick reads and sets.
    uint16_t GetBulletFlags() override { return bulletFlags; }
    void SetBulletFlags(uint16_t flags) override { SetFlags(this, flags); }
    bool IsOwnedBy(const cInstance* object) override;
    float GetVerticalAcceleration() override { return accelerationY; }

    // What a launcher sets before the flight: the pull added to the
    // velocity every update, the velocity's factors every update and after
    // an update with terrain contacts, the speed cap (above 0), the image
    // size in pixels (-1: taken from the image), the pivot's offset from
    // the image centre and the drawn turn in degrees with its spin per
    // update at full bounce.
    void SetAcceleration(float x, float y)
    {
        accelerationX = x;
        accelerationY = y;
    }
    void SetDamping(float x, float y)
    {
        dampingX = x;
        dampingY = y;
    }
    void SetLandingDamping(float x, float y)
    {
        landingDampingX = x;
        landingDampingY = y;
    }
    void SetMaxSpeed(float speed) { maxSpeed = speed; }
    void SetImageSize(float width, float height)
    {
        imageWidth = width;
        imageHeight = height;
    }
    void SetPivot(float x, float y)
    {
        pivotX = x;
        pivotY = y;
    }
    void SetAngle(float degrees) { angle = degrees; }
    void SetSpin(float degrees) { spin = degrees; }
    // The sound of bounces and of the explosion.
    void SetSoundName(const std::string& name) { soundName = name; }
    // The objects it never hits (the second one optional).
    void SetOwner(cInstance* object) { owner1.Set(object); }
    void SetSecondOwner(cInstance* object) { owner2.Set(object); }
    // Told when the projectile explodes.
    void SetLauncher(cInstance* object) { launcher.Set(object); }
    // ms of flight (0x100) or of terrain contact before it explodes; 0 never.
    void SetExplodeTime(int32_t ms) { explodeTime = ms; }
    // The explosion kinds of hard landings and of its own explosion.
    void SetLandingExplosion(uint8_t kind) { landingExplosion = kind; }
    void SetHitExplosion(uint8_t kind) { hitExplosion = kind; }
    // The scale of the push given to what it hits.
    void SetKnockBack(float x, float y)
    {
        knockBackX = x;
        knockBackY = y;
    }
    // The one trail emitter, counted as taken; none when already taken.
    cParticleEmitter* TakeTrail();
    // A terrain contact counted for the next update, as a collision
    // counts it.
    void CountTerrainContact() { contacts = uint8_t(contacts + 1); }
    // Ages the projectile (ms), as updates with 0x100 set do.
    void AddAge(uint32_t ms) { age += ms; }

    vec2 GetDamping() const { return vec2{dampingX, dampingY}; }
    vec2 GetLandingDamping() const { return vec2{landingDampingX, landingDampingY}; }
    float GetAngle() const { return angle; }
    float GetSpin() const { return spin; }
    cInstance* GetOwner() const { return owner1.Get(); }
    cInstance* GetLauncher() const { return launcher.Get(); }
    int32_t GetExplodeTime() const { return explodeTime; }
    uint8_t GetLandingExplosion() const { return landingExplosion; }
    uint8_t GetHitExplosion() const { return hitExplosion; }
    uint8_t GetContacts() const { return contacts; }
    int32_t GetContactTime() const { return contactTime; }
    // The trail emitter once taken, else none.
    const cParticleEmitter* GetTrail() const { return trailCount != 0 ? &trail : nullptr; }

private:
    cParticleSystem* WorldParticles() const;
    void StopFlightLoop();

    float accelerationX = 0.0f, accelerationY = 2.0f;  // added to the velocity every update
    float dampingX = 1.0f, dampingY = 1.0f;            // the velocity is multiplied by them every update
    float landingDampingX = 0.5f, landingDampingY = 0.5f;  // and after an update with terrain contacts
    float spin = 0.0f;   // degrees per update at full bounce
    float angle = 0.0f;  // degrees, the drawn sprite's turn about the position
    std::string soundName;  // played at bounces and at the explosion
    uint16_t bulletFlags = 0;
    uint8_t contacts = 0;   // terrain contacts since the last update
    cObjectHandle owner1;   // objects it never hits
    cObjectHandle owner2;
    uint32_t age = 0;       // ms, advanced while 0x100 is set
    float knockBackX = 0.0f, knockBackY = 0.0f;  // scale of the push given to what it hits
    float maxSpeed = -1.0f;                      // above 0: the speed is capped to it
    float imageWidth = -1.0f, imageHeight = -1.0f;  // pixels; -1 until taken from the image
    float pivotX = 0.0f, pivotY = 0.0f;          // offset of the pivot from the image centre
    // Told when the projectile explodes; a checked handle, so a launcher
    // removed while the projectile flies is never called.
    cObjectHandle launcher;
    int32_t explodeTime = 0;  // ms; 0 never
    int32_t contactTime = 0;  // ms spent in updates with terrain contacts
    uint8_t landingExplosion = 0;  // explosion kind of hard landings
    uint8_t hitExplosion = 0;      // explosion kind of the explosion
    uint8_t trailCount = 0;        // 1 when the trail emitter is used
    cParticleEmitter trail;        // follows the projectile

    float bounceDecay = 0.75f;
    SoundLoop flightLoop;   // sounds until the first terrain contact
    uint8_t exploded = 0;
};
