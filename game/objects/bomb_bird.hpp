// A rider that crosses the view on a gentle wave, drops the bomb it carries
// on a hero below it, leaves at the far edge and comes back after a pause:
// the bomber, the bird, the fish and the shark. Beside it the rider preset.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "game/objects/enemy_unit.hpp"
#include "game/world/anim_desc.hpp"
#include "game/world/image_cache.hpp"
#include "game/world/map_types.hpp"
#include "game/world/sound_table.hpp"

// The rider's actions, in the order of its animation table.
enum BirdAction : uint8_t { BIRD_FLY_EMPTY = 0, BIRD_FLY_BOMB = 1, BIRD_SLEEP = 2 };

// The tuning and art of one rider kind, shared by every rider of the kind.
class cBirdPreset : public cEnemyPreset {
public:
    // The damage and drop sections, the three animations, "param" and
    // "sound".
    void Load(const std::string& presetName, const std::string& iniPath) override;

    bool HasSleep() const { return anims[BIRD_SLEEP].image != nullptr; }
    bool HasBomb() const { return bomb != nullptr && bomb->image != nullptr; }

    cAnimDesc anims[3];          // fly_empty, fly_bomb, sleep
    float startVelocity = 0.0f;  // cruising speed
    float startAccel = 0.0f;     // horizontal acceleration per update
    float idleDamp = 0.0f;       // horizontal speed factor while frozen or asleep
    cImageCacheEntry* bomb = nullptr;  // the bomb image; none without the key
    std::string stun, attack, fly;     // defeat, bomb drop and flight loop sounds
};

// The preset of a key; made and loaded from the file when not listed yet.
cBirdPreset* GetBirdPreset(const std::string& key, cPresetList& list, const std::string& iniPath);

// One row of the rider kinds.
struct BirdKind {
    const char* key;
    const char* iniPath;
    float scale;  // 0: the sprite keeps its size
};
constexpr int kBirdKindCount = 4;
extern const BirdKind kBirdKinds[kBirdKindCount];

enum BirdState : int32_t { BIRD_WITH_BOMB = 0, BIRD_WITHOUT_BOMB = 1, BIRD_DEFEATED = 2 };

// The bomb bird's own map properties.
enum BombBirdProperty : uint16_t {
    PROP_BOMB_BIRD_KIND = 139,
    PROP_BOMB_BIRD_WAIT = 140,
    PROP_BOMB_BIRD_HALF_PERIOD = 141,
};

class cBombBird : public cEnemyUnit {
public:
    cBombBird();
    ~cBombBird() override;
    // The factory's maker: a new object, not yet set up.
    static std::unique_ptr<cInstance> Create();

    // 139 kind, 140 wait, 141 half period; the rest to the enemy base.
    bool Transfer(uint16_t id, bool read, bool text, cTransferBuffer* buffer, uint8_t typeCode) override;
    // The kind's preset and art; a kind outside the table is logged and the
    // rider left out (it touches nothing and switches itself off).
    void Init() override;
    // The base flags, then a new pass from the view's edge.
    void Reset() override;
    void Update() override;
    // While crossing: the rider (icy when frozen) and the bomb under it.
    void Draw() override;
    // The defeat: counted, coins, a fall through everything; false when
    // already defeated.
    bool OnImpact(float force, cInstance* source, const vec2& point, uint8_t flag) override;
    // A defeated rider is removed; the flight loop is silenced.
    void Deactivate() override;
    // Always while crossing; else while its spawn rectangle is in view.
    bool IsInRange() override;
    // Crossing: its rectangle; waiting: the rectangle at its spawn position.
    void GetBounds(vec2& min, vec2& max) override;
    bool IsVulnerable() override;
    // Without a sleep animation the rider falls at once.
    void Freeze() override;
    void FallAsleep() override;
    void LoadPreset(const std::string& key, const std::string& iniPath) override;

    // A pass from the edge it flies away from.
    void StartFlight();
    // Its box has passed the view's edge it heads to.
    bool HasLeftView();
    // The hero's box overlaps it horizontally and lies wholly below it.
    bool HeroBelow();
    // Lets the bomb go: a projectile that explodes on the ground.
    void DropBomb();

private:
    friend struct BombBirdTestAccess;

    uint8_t kind = 0;
    int32_t state = BIRD_WITH_BOMB;
    uint8_t flying = 0;       // crossing the view
    uint8_t hasBomb = 0;
    float direction = 1.0f;   // +1 right, -1 left
    uint32_t phase = 0;       // ms on the wave
    cBirdPreset* birdPreset = nullptr;  // the same object as the enemy preset

    // Falls as defeated: coins, speed 5 down, no category or masks.
    void Fall();
    // The vertical speed that puts it on the wave at the next Advance, and
    // the phase moved on by the step.
    void FollowWave(uint32_t step);
    bool ShowsBomb() const;
    void BombPlace(float& centerX, float& centerY) const;

    uint16_t halfPeriod = 0;  // ms; 0 flies straight
    uint16_t wait = 0;        // ms out of view before the next pass; 0 none
    uint32_t waitTimer = 0;   // ms
    SoundLoop flightLoop;
};
