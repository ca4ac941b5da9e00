// The level context: owns the world of one map and its camera, keeps the
// counters the play screen shows (score, lives, health, air, coins, secrets,
// lucky stars), the 19 bonus kind records and the level's preset registry,
// and hears the reports of the level's objects through its virtual
// operations. The play screen and the world-map screen each hold one (the
// play screen's own kind, cPlayLevel, passes the reports on to it).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/world/bonus_type.hpp"
#include "game/world/camera.hpp"
#include "game/world/math_helpers.hpp"
#include "game/world/ptr_list.hpp"

class cInstance;
class cWorld;
class cLevelHero;

// Data shared by every object of one kind, loaded from an INI file once per
// level and kept in the context's registry under a short key.
class cPreset {
public:
    cPreset() = default;
    cPreset(const cPreset&) = delete;
    cPreset& operator=(const cPreset&) = delete;
    virtual ~cPreset() = default;
    // The base keeps the name; each kind reads its own section as well.
    virtual void Load(const std::string& presetName, const std::string& iniPath);

    std::string name;
};

// The registry: owned presets in insertion order.
using cPresetList = std::vector<std::unique_ptr<cPreset>>;

// The first preset whose name is exactly the key (length and case), or null.
cPreset* FindPreset(const cPresetList& list, const std::string& key);
// Deletes every preset; the list is left empty.
void ClearPresetList(cPresetList& list);

class cContext;
// The level context of the play screen while one exists, else null; the
// play screen sets and clears it. Ambient sounds run on its play time.
extern cContext* gPlayScreen;

class cContext {
public:
    cContext();
    virtual ~cContext();
    // Objects report to their context by address.
    cContext(const cContext&) = delete;
    cContext& operator=(const cContext&) = delete;

    // The virtual operations, in slot order.
    virtual void Reset();                           // 0
    virtual void SetScore(int32_t value);           // 1
    virtual void SetLives(int32_t value);           // 2
    virtual void SetHealth(float value);            // 3
    virtual void SetAir(float value);               // 4
    virtual bool HasBoots();                        // 5
    virtual bool IsFreezeActive();                  // 6
    virtual bool IsSleepActive();                   // 7
    virtual void SetReachedExit(cInstance* gate);   // 8
    virtual void OnLifeLost();                      // 9
    virtual void OnLevelWon();                      // 10
    virtual void OnGameOver();                      // 11
    virtual void OnTimeOut();                       // 12
    virtual void OnItemsGathered();                 // 13
    virtual void OnSecretFound();                   // 14
    virtual void RequestTutorialTip(const char* tipKey);  // 15
    virtual bool IsTutorialMessageShown();          // 16
    virtual void OnItemCollected(cInstance* item);  // 17
    virtual bool IsPlayStopped();                   // 18
    virtual void ShowFloatingText(const vec2& worldPosition, const char* text, const vec2& viewFactor);  // 19
    virtual int32_t GetFreezeTime();                // 20
    virtual int32_t GetSleepTime();                 // 21
    virtual bool IsStoryActive();                   // 22

    // Drops the presets and the world, purges the unlocked images, makes a
    // new empty world, re-reads the bonus kinds and clears the counters.
    void ResetLevel();
    // Loads the map into the world, finds the hero, resets, counts the
    // coins and collectibles and starts the camera on the hero. False, with
    // the reader's error in *error, when the map did not load (the level is
    // then empty).
    bool LoadLevel(const char* mapPath, std::string* error = nullptr);
    // One tick: camera and view, coin rain, the world update.
    void UpdateLevel();
    // The level statistics: secrets, coin score, lucky stars, enemies and
    // the score range of drops and boxes.
    void CountCollectibles();

    void AddHealth(float delta);
    // The level is won by taking all static coins and they are all taken.
    bool AreAllItemsTaken() const;
    // The hero touched the exit gate and the gate has opened.
    bool IsExitOpen() const;
    void ForwardInputToHero(int32_t x, int32_t y, int32_t source);
    void SetHeroControl(int32_t slot, bool pressed, uint32_t time);

    // The hero's camera point: the centre of its "stand" collision box; (0,
    // 0) without a hero.
    vec2 HeroCameraPoint() const;
    // One rain of coins when the level asks for one.
    void RainCoins();

    // Deletes the presets and the world with everything pointing into it.
    void DropLevel();

    // The level's world; null until the first ResetLevel.
    cWorld* GetWorld() const { return world.get(); }
    cCamera& GetCamera() { return camera; }
    // The first hero of the world, or null.
    cInstance* GetHero() const { return hero; }
    cInstance* GetReachedExit() const { return reachedExit; }
    cPresetList& GetPresets() { return presets; }
    // A bonus kind record; kind must be below kBonusKindCount.
    cBonusType& GetBonusKind(int kind) { return bonusKinds[kind]; }
    // The state of the context's own linear generator, which the generator
    // functions step.
    int32_t& RandomSeed() { return randomSeed; }

    uint32_t GetPlayTimeMs() const { return playTimeMs; }
    void AddPlayTime(uint32_t ms) { playTimeMs += ms; }
    // Play must stop; the camera stays. The next Reset clears it.
    bool IsPlayEnded() const { return playEnded != 0; }
    void SetPlayEnded(bool ended) { playEnded = ended ? 1 : 0; }
    // A new level's score (0) and lives, with nothing reported.
    void StartCount(int32_t startLives)
    {
        score = 0;
        lives = startLives;
    }
    // The 0-based stage, and whether a death costs no life (bonus levels):
    // set before the level loads.
    uint8_t GetStage() const { return stage; }
    void SetStage(uint8_t value) { stage = value; }
    bool AreLivesKept() const { return livesKept != 0; }
    void SetLivesKept(bool kept) { livesKept = kept ? 1 : 0; }

    int32_t GetScore() const { return score; }
    int32_t GetLives() const { return lives; }
    float GetHealth() const { return health; }
    float GetMaxHealth() const { return maxHealth; }
    float GetAir() const { return air; }
    float GetMaxAir() const { return maxAir; }
    int32_t GetCoinsTaken() const { return coinsTaken; }
    int32_t GetCoinsTotal() const { return coinsTotal; }
    const cPtrList& GetRainSources() const { return rainSources; }
    int32_t GetRainCoinsAlive() const { return rainCoinsAlive; }
    uint32_t GetRainIndex() const { return rainIndex; }
    // A rain coin was taken or expired.
    void CountRainCoinGone() { rainCoinsAlive -= 1; }
    int32_t GetLuckyStarsTaken() const { return luckyStarsTaken; }
    int32_t GetLuckyStarsTotal() const { return luckyStarsTotal; }
    // The lucky stars counted for the level's results (a bonus level's award).
    void SetLuckyStars(int32_t taken, int32_t total)
    {
        luckyStarsTaken = taken;
        luckyStarsTotal = total;
    }
    int32_t GetEnemiesDefeated() const { return enemiesDefeated; }
    int32_t GetEnemiesTotal() const { return enemiesTotal; }
    void CountEnemyDefeated() { enemiesDefeated += 1; }
    int32_t GetSecretsFound() const { return secretsFound; }
    int32_t GetSecretsTotal() const { return secretsTotal; }
    int32_t GetCoinScoreTotal() const { return coinScoreTotal; }
    int32_t GetDropScoreMin() const { return dropScoreMin; }
    int32_t GetDropScoreMax() const { return dropScoreMax; }
    int32_t GetBoxScoreMin() const { return boxScoreMin; }
    int32_t GetBoxScoreMax() const { return boxScoreMax; }

    // The state a run starts from where no play screen sets it (tests and
    // benches): stored as given, nothing clamped or reported.
    void SetHero(cInstance* levelHero) { hero = levelHero; }
    void SetHealthState(float value, float maximum)
    {
        health = value;
        maxHealth = maximum;
    }
    void SetAirState(float value, float maximum)
    {
        air = value;
        maxAir = maximum;
    }
    void SetLivesLeft(int32_t value) { lives = value; }
    void SetPlayTime(uint32_t ms) { playTimeMs = ms; }
    void SetCoinCount(int32_t taken, int32_t total)
    {
        coinsTaken = taken;
        coinsTotal = total;
    }
    void SetCoinScoreTotal(int32_t total) { coinScoreTotal = total; }
    void SetRainCoinsAlive(int32_t count) { rainCoinsAlive = count; }

protected:
    // The level's world (the next ResetLevel and the destructor delete it).
    std::unique_ptr<cWorld> world;
    float health = 0.0f, maxHealth = 0.0f;
    float air = 0.0f, maxAir = 0.0f;

private:
    // The first hero of the world; the world owns it and keeps it until the
    // world is deleted (with this pointer cleared at the same time).
    cInstance* hero = nullptr;
    int32_t coinsTaken = 0;
    int32_t coinsTotal = 0;          // static coins in the level
    uint32_t playTimeMs = 0;         // the play screen adds 10 per tick
    cCamera camera;
    int32_t randomSeed = kRandomSeed;  // the context's own linear generator
    // The gate the hero touched; a loaded map object, kept as long as the hero.
    cInstance* reachedExit = nullptr;
    int32_t score = 0;
    int32_t lives = 0;
    uint32_t rainIndex = 0;          // cyclic index into the rain sources
    int32_t rainCoinsAlive = 0;      // rain coins not yet taken or expired
    cPtrList rainSources;            // the static coins, for levels with rain
    cBonusType bonusKinds[kBonusKindCount];
    int32_t luckyStarsTaken = 0;
    int32_t luckyStarsTotal = 0;
    int32_t levelStarCount = 0;
    int32_t enemiesDefeated = 0;
    int32_t enemiesTotal = 0;
    int32_t secretsFound = 0;
    int32_t secretsTotal = 0;
    int32_t coinScoreTotal = 0;
    int32_t dropScoreMin = 0, dropScoreMax = 0;
    int32_t boxScoreMin = 0, boxScoreMax = 0;
    uint8_t playEnded = 0;   // play must stop; the camera stays
    uint8_t livesKept = 0;   // a death costs no life (bonus levels)
    uint8_t stage = 0;       // 0-based stage of the level
    cPresetList presets;

    cLevelHero* HeroLink() const;
    uint8_t LevelSetting(int index) const;
};
