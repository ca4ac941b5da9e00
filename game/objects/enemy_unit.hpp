// The base of every enemy: a kinematic body with a patrol area, a start delay
// and the alive, armoured, harmless, frozen and asleep flags; the meeting
// with the hero (stomp, water attack, knock-back), the freeze and sleep
// hooks, the icy tint, the death drop and the probes the kinds steer by.
// Beside it the preset all enemies of one kind share.
#pragma once

#include <cstdint>
#include <string>

#include "game/world/context.hpp"
#include "game/world/kinematic.hpp"

class cHero;

// The damage and drop tuning of one enemy kind, read from the kind's INI
// file; one per preset key in the level context's preset list.
class cEnemyPreset : public cPreset {
public:
    // The name, then the "damage" and "drop_item" sections; a missing key
    // reads as 0, not as the constructor's value.
    void Load(const std::string& presetName, const std::string& iniPath) override;

    float collDamage = 1.0f;      // health the hero loses when hurt
    float impulseVel = 3.0f;      // the stomp bounce
    int32_t impulseTime = 250;    // ms the stomp bounce keeps pushing
    float damageVelX = 8.0f;      // the knock-back of a hurt hero
    float damageVelY = 8.0f;
    int32_t dropMin = 0;          // coins dropped: min + a random part of delta
    int32_t dropDelta = 0;
    int32_t dropA0 = 0, dropA1 = 0;  // degrees over which the coins fly out
};

// The preset of that key and class in the list; else a new one loaded from
// the INI file and appended. The list owns it until the level is reset.
template <typename PresetClass>
PresetClass* FindOrLoadPreset(cPresetList& list, const std::string& key, const std::string& iniPath)
{
    for (const auto& preset : list)
        if (preset->name == key)
            if (auto* found = dynamic_cast<PresetClass*>(preset.get()))
                return found;
    auto made = std::make_unique<PresetClass>();
    PresetClass* result = made.get();
    result->Load(key, iniPath);
    list.push_back(std::move(made));
    return result;
}

// The shared plain enemy preset of a key.
cEnemyPreset* GetEnemyPreset(const std::string& key, cPresetList& list, const std::string& iniPath);

// What a meeting with the hero came to.
enum EnemyHeroContact : int {
    ENEMY_CONTACT_NONE = 0,
    ENEMY_CONTACT_DEFEATED = 1,
    ENEMY_CONTACT_HERO_HURT = 2,
};

// The freeze power-up lasts this long; the tint blends in over its first
// 200 ms and blinks in 80 ms steps during its last second.
constexpr int32_t kFreezeTimeMs = 10000;
// The tint of a frozen enemy: ice for the colour, glow for the second colour
// (packed ARGB).
constexpr uint32_t kFreezeIceColor = 0xFF8080FFu;
constexpr uint32_t kFreezeGlowColor = 0x00181820u;

// Map properties of every enemy.
enum EnemyUnitProperty : uint16_t {
    PROP_ENEMY_START_DELAY = 53,
    PROP_ENEMY_PATROL_EXTENT_X = 54,
    PROP_ENEMY_PATROL_EXTENT_Y = 55,
};

class cEnemyUnit : public cKinematic {
public:
    // Alive; mass 10; no category or masks until the kind sets them.
    cEnemyUnit();

    // The start delay and the patrol extents; others to the base.
    bool Transfer(uint16_t id, bool read, bool text, cTransferBuffer* buffer, uint8_t typeCode) override;
    // The action unit's set-up, a range grace of 700 ticks, not frozen or
    // asleep.
    void Init() override;
    // The current frame; frozen, with the icy tint on every corner.
    void Draw() override;
    // The animation step, then the freeze and sleep hooks.
    void Update() override;
    // The hero meets the enemy (OnHeroContact); others are ignored.
    void OnContact(cInstance* other) override;
    // The patrol area widened by the sprite, joined with the unit's bounds.
    void GetBounds(vec2& min, vec2& max) override;
    // Counts the defeat; the kinds do their death here.
    bool OnImpact(float force, cInstance* source, const vec2& point, uint8_t flag) override;
    // Back to the spawn position, alive, with every other flag cleared.
    void Reset() override;

    // The meeting with the hero: ENEMY_CONTACT_NONE, _DEFEATED or _HERO_HURT.
    virtual int OnHeroContact(cHero* hero);
    // Whether the hero's water attack can defeat the enemy.
    virtual bool IsVulnerable();
    // Called after the enemy has hurt the hero.
    virtual void OnHeroHurt();
    // The freeze power-up started: the animation stops.
    virtual void Freeze();
    virtual void FallAsleep();
    virtual void WakeUp();
    // Finds or loads the kind's preset and keeps it.
    virtual void LoadPreset(const std::string& key, const std::string& iniPath);

    // The death drop: coins of random kinds over the preset's angle range;
    // none in a bonus level.
    void DropItems();
    // The number of coins the death drop throws for a random value 0-32767:
    // min + delta x r / 32768, kept within 0 to 32.
    int32_t DropCount(int32_t random) const;
    // +1 or -1 (the sign of the gap) when the hero's box lies within the
    // reach horizontally and overlaps the enemy's box (widened by the margin)
    // vertically; else 0.
    int HeroInRange(cInstance* hero, float reach, float margin);
    // The same with the axes swapped.
    int HeroInRangeVertical(cInstance* hero, float reach, float margin);
    // +1 when the hero's centre is right of the enemy's, else -1; 0 without
    // a hero.
    int HeroSide(cInstance* hero);
    // The way ahead is walled or the ground ahead is not level.
    bool IsPathBlocked(float directionX, float speed);
    // The leading edge swept along the direction meets nothing.
    bool IsWayFree(const vec2& direction, float distance);
    // Two probes down from under the pivot and from ahead of the box both
    // meet ground at fractions within the tolerance.
    bool HasGroundAhead(const vec2& direction, const vec2& down, float length, float ahead, float tolerance);
    // The frozen look of one corner for the freeze time left.
    void ApplyFreezeTint(uint32_t& color, uint32_t& second);
    // The corner colours to draw with: the own ones, tinted while frozen.
    void DrawnCornerColors(uint32_t colors[4], uint32_t seconds[4]);

    // The preset's tuning, or the constructor's values without a preset.
    const cEnemyPreset& Tuning() const;
    cContext* Context() const;
    // The world box.
    void WorldBox(vec2& min, vec2& max);

protected:
    friend struct EnemyUnitTestAccess;

    int16_t patrolExtentX = 0;  // the patrol area reaches from the spawn x to spawn x + extent
    int16_t patrolExtentY = 0;
    uint32_t startDelay = 0;    // ms
    uint8_t armoured = 0;       // a stomp hurts the hero (unless harmless)
    uint8_t alive = 1;          // only an alive enemy reacts to the hero
    uint8_t harmless = 0;       // neither hurts the hero nor resists a stomp
    uint8_t frozen = 0;         // told of the running freeze power-up
    uint8_t asleep = 0;         // told of the running sleep power-up
    cEnemyPreset* preset = nullptr;  // owned by the level context's preset list

private:
    int MeetInWater(cHero* hero);
    int HurtHero(cHero* hero, const vec2& knock);
};
