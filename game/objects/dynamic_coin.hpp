// A flying coin, dropped by enemies, thrown out of boxes or rained on the
// level: it flies off, falls, bounces and slows down, and vanishes when
// collected, when its time is up or when it stays out of view too long.
// Beside it the two operations that release dropped coins.
#pragma once

#include <cstdint>
#include <memory>

#include "game/world/kinematic.hpp"
#include "game/world/level_links.hpp"
#include "game/world/map_types.hpp"
#include "game/world/object_handle.hpp"

struct cBonusType;
class cWorld;

// The collision category of coins, static and dynamic.
constexpr uint16_t kCoinCategory = 8;

// The level context's record of a bonus kind, or null when the world has
// no context or the kind lies outside the table.
cBonusType* LevelBonusKind(cWorld* world, uint8_t kind);

// The dynamic coin's own map property.
enum DynamicCoinProperty : uint16_t {
    PROP_DYNAMIC_COIN_KIND = 75,
};

class cDynamicCoin : public cKinematic, public cCollectible, public cRainCoin {
public:
    // Category 8; touches and collides with solid and one-way terrain and
    // elevators (98); no mass, bounce 1.0, friction 0.5.
    cDynamicCoin();
    // The factory's maker: a new object, not yet set up.
    static std::unique_ptr<cInstance> Create();

    // The kind; others to the base. A kind outside the table
    // is logged and the coin refused.
    bool Transfer(uint16_t id, bool read, bool text, cTransferBuffer* buffer, uint8_t typeCode) override;
    // The base set-up, the kind and its animation, age 0. A coin made at
    // run time enables and activates itself and takes its kind's
    // out-of-view time.
    void Init() override;
    // Animation, drag, the owner's grace, age and lifetime, bounce decay,
    // gravity outside water.
    void Update() override;
    // The terrain contact's position and velocity; the bounce decays.
    void OnCollide(cContact* contact, vec2* position, vec2* velocity) override;
    // The owner only marks that it still touches; the hero collects.
    void OnContact(cInstance* other) override;
    // A rain coin always; any other by the unit's out-of-view rule.
    bool IsInRange() override;
    // Out of view too long: the coin is switched off.
    void Deactivate() override;
    // Back to the spawn position, standing still.
    void Reset() override;
    // Fading in, blinking in its last 100 ticks, else the animated sprite.
    void Draw() override;

    uint8_t GetBonusKind() override { return kind; }
    bool CountsAsCoinTaken() override { return rainCoin != 0; }
    // The kind, its record and its animation (played looping from the
    // start), and the velocity.
    void SetCoinType(uint8_t kind, const vec2& velocity) override;
    // Fade-in 25 ticks, the lifetime, no gravity, the rain flag.
    void MakeRainCoin(uint32_t lifetimeTicks) override;

    // Whether the coin is hidden in this frame: blinking before it expires.
    bool IsBlinkedOut() const;
    // The alpha of a coin fading in, or -1 once it has.
    int32_t FadeInAlpha() const;
    // Released by an object: the coin ignores it while it still touches it
    // (for a few ticks at most).
    void ReleaseFrom(cInstance* object)
    {
        owner.Set(object);
        touchingOwner = 1;
    }
    // Floats where the world leaves it: no gravity outside water.
    void DisableGravity() { gravityX = gravityY = 0.0f; }

private:
    friend struct DynamicCoinTestAccess;

    uint8_t kind = 0;                   // bonus kind index 0-18 (PROP_DYNAMIC_COIN_KIND)
    cBonusType* kindRecord = nullptr;   // the level context's record of the kind; not owned
    cObjectHandle owner;                // the object that released it; may be none
    uint8_t touchingOwner = 1;          // a contact with the owner this tick
    float gravityX = 0, gravityY = 0.3f;  // added to the velocity every tick outside water
    uint32_t age = 0;                   // ticks since Init
    uint32_t fadeIn = 0;                // ticks to fade in over (the coin rain gives 25)
    uint32_t lifetime = 1000;           // ticks; 0 never expires
    uint8_t rainCoin = 0;               // always in range; taking it counts in the statistics

    // Taken or expired: a rain coin leaves the rain's count.
    void LeaveRain();
    void TakeKind(uint8_t kind);

    cAnimDesc animation;                // the kind's, copied
};

// The kind of one dropped coin for a roll of 0-999: life (12) and armour
// (13) weigh more while lives and health are short; else coin_big (1) or
// coin_small (0).
uint8_t DropKindForRoll(int32_t lives, float health, int32_t roll);
// The kind of one dropped coin, rolled on the level context's generator
// with its lives and health (coin_small without a context).
uint8_t PickDropType(cWorld* world);
// Releases count coins at the position, spread evenly from the first angle
// (radians, 0 to the right, pi / 2 straight up) in steps of (last - first)
// / count; each flies at the base speed plus a random part of the random
// speed, ignores the owner while it keeps touching it, and lives and armour
// glide without gravity.
void SpawnCoins(uint8_t count, const vec2& position, cWorld* world, const vec2& baseSpeed, const vec2& randomSpeed,
                cInstance* owner, cLayer* layer, float firstAngle, float lastAngle);
