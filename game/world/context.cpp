// The level context's counters, reports, level set-up and per-tick update.
#include "game/world/context.hpp"

#include <algorithm>

#include "game/world/image_cache.hpp"
#include "game/world/instance.hpp"
#include "game/world/level_links.hpp"
#include "game/world/map_file.hpp"
#include "game/world/map_types.hpp"
#include "game/world/object_factory.hpp"
#include "game/world/proto.hpp"
#include "game/world/world.hpp"

cContext* gPlayScreen = nullptr;

namespace {

// Gives -1 for an object without a prototype, so callers can compare types without that check. The
// object itself must not be null.
int16_t TypeOf(const cInstance* object)
{
    return object->GetProto() != nullptr ? object->GetProto()->type : int16_t(-1);
}

}  // namespace

void cPreset::Load(const std::string& presetName, const std::string&) { name = presetName; }

// The list keeps ownership, so the pointer is dead once ClearPresetList has run. With duplicate
// names the first preset wins.
cPreset* FindPreset(const cPresetList& list, const std::string& key)
{
    for (const auto& preset : list)
        if (preset->name == key)
            return preset.get();
    return nullptr;
}

void ClearPresetList(cPresetList& list) { list.clear(); }

cContext::cContext()
{
    for (cBonusType& kind : bonusKinds)
        ClearBonusType(kind);
}

cContext::~cContext() { DropLevel(); }

void cContext::DropLevel()
{
    ClearPresetList(presets);
    // The hero, the gate and the rain sources are objects of the world.
    hero = nullptr;
    // These raw pointers are cleared before the world goes, so none is left pointing at a
    // destroyed object.
    reachedExit = nullptr;
    ReleaseObjectList(rainSources);
    world.reset();
}

// --- The virtual operations -------------------------------------------------

void cContext::Reset()
{
    playEnded = 0;
    // Without a hero, as after a failed load, only playEnded is reset.
    if (cLevelHero* link = HeroLink())
        link->ResetHero();
}

void cContext::SetScore(int32_t value) { score = value; }

void cContext::SetLives(int32_t value)
{
    // Only a drop is reported, and before lives is stored, so the handlers still see the old
    // count. Going from 3 to 2 reports a lost life, from 1 to 0 the end of the game; a negative
    // value is stored as 0.
    if (value < lives) {
        // Reported through the world's owner, which is this context.
        cContext* owner = world != nullptr && world->GetOwner() != nullptr ? world->GetOwner() : this;
        if (value >= 1)
            owner->OnLifeLost();
        else
            owner->OnGameOver();
    }
    lives = std::max(value, 0);
}

// The inner max keeps the upper bound from falling below 0, since std::clamp requires ordered
// bounds.
void cContext::SetHealth(float value) { health = std::clamp(value, 0.0f, std::max(maxHealth, 0.0f)); }

void cContext::SetAir(float value) { air = std::clamp(value, 0.0f, std::max(maxAir, 0.0f)); }

bool cContext::HasBoots() { return false; }
bool cContext::IsFreezeActive() { return false; }
bool cContext::IsSleepActive() { return false; }
void cContext::SetReachedExit(cInstance* gate) { reachedExit = gate; }
void cContext::OnLifeLost() {}
void cContext::OnLevelWon() {}
void cContext::OnGameOver() {}
void cContext::OnTimeOut() {}
void cContext::OnItemsGathered() {}
void cContext::OnSecretFound() { secretsFound += 1; }
void cContext::RequestTutorialTip(const char*) {}
bool cContext::IsTutorialMessageShown() { return false; }

void cContext::OnItemCollected(cInstance* item)
{
    if (item == nullptr)
        return;
    auto* collectible = dynamic_cast<cCollectible*>(item);
    const int16_t type = TypeOf(item);
    if (collectible == nullptr || (type != kTypeStaticCoin && type != kTypeDynamicCoin))
        return;
    const uint8_t kind = collectible->GetBonusKind();
    // A kind outside the table has no record: nothing is counted.
    if (kind >= kBonusKindCount)
        return;
    const cBonusType& bonus = bonusKinds[kind];
    // A static coin counts without condition, a dynamic one only when it says so. AreAllItemsTaken
    // compares this counter with coinsTotal, which holds static coins alone.
    if (type == kTypeStaticCoin || collectible->CountsAsCoinTaken())
        coinsTaken += 1;
    SetScore(score + bonus.score);
    // The effect follows the index in the bonus record, not the coin's kind, and comes on top of
    // the score.
    switch (bonus.index) {
    case BONUS_LIFE: SetLives(lives + 1); break;
    // SetHealth clamps, so armor taken at full health adds nothing.
    case BONUS_ARMOR: SetHealth(health + 1.0f); break;
    case BONUS_LUCKY_STAR: luckyStarsTaken += 1; break;
    default: break;
    }
}

bool cContext::IsPlayStopped() { return false; }
void cContext::ShowFloatingText(const vec2&, const char*, const vec2&) {}
int32_t cContext::GetFreezeTime() { return 0; }
int32_t cContext::GetSleepTime() { return 0; }
bool cContext::IsStoryActive() { return false; }

// --- Level set-up -----------------------------------------------------------

void cContext::ResetLevel()
{
    DropLevel();
    stage = 0;
    PurgeUnlockedImages();
    // LoadLevel makes a world only when there is none, so the next map is loaded into this empty
    // one.
    world = std::make_unique<cWorld>(this);
    coinsTotal = 0;
    coinsTaken = 0;
    playTimeMs = 0;
    playEnded = 0;
    livesKept = 0;
    for (int i = 0; i < kBonusKindCount; ++i) {
        // Cleared first: a glow missing from the file must not keep an
        // image of the previous level, which the purge may have freed.
        ClearBonusType(bonusKinds[i]);
        // The records have to be in place before CountCollectibles runs, because it takes the coin
        // scores from them.
        LoadBonusType(uint8_t(i), kBonusKindSections[i], bonusKinds[i]);
    }
    // CountCollectibles adds to the star, enemy and secret totals without clearing them, so they
    // must be zeroed here before each load or they would pile up.
    luckyStarsTaken = luckyStarsTotal = levelStarCount = 0;
    enemiesDefeated = enemiesTotal = 0;
    secretsFound = secretsTotal = 0;
}

void cContext::CountCollectibles()
{
    // Unlike the totals cleared in ResetLevel, these sums start afresh on every call.
    coinScoreTotal = 0;
    dropScoreMin = dropScoreMax = 0;
    boxScoreMin = boxScoreMax = 0;
    if (world == nullptr)
        return;
    for (uint32_t i = 0; i < world->GetObjectList().count; ++i) {
        cInstance* object = world->GetObjectList().At<cInstance>(i);
        if (object == nullptr)
            continue;
        // Every kind of enemy counts, by its trait, and with the coins it
        // may drop when beaten.
        if (KindHas(object, KIND_ENEMY)) {
            enemiesTotal += 1;
            // Enemy drops enter the score range only while livesKept is 0; the enemy itself is
            // counted either way.
            if (auto* dropper = dynamic_cast<cCoinDropper*>(object); dropper != nullptr && livesKept == 0) {
                int32_t minimum = 0, delta = 0;
                dropper->GetDropRange(minimum, delta);
                // Up to the end of the loop these are numbers of coins, not scores: a minimum of 2
                // with a delta of 3 adds 2 and 5.
                dropScoreMin += minimum;
                dropScoreMax += minimum + delta;
            }
        }
        switch (TypeOf(object)) {
        case kTypeSecretTrigger: secretsTotal += 1; break;
        case kTypeStaticCoin:
            if (auto* coin = dynamic_cast<cCollectible*>(object)) {
                const uint8_t kind = coin->GetBonusKind();
                // A kind outside the table has no record to read a score from.
                if (kind < kBonusKindCount)
                    coinScoreTotal += bonusKinds[kind].score;
                if (kind == BONUS_LUCKY_STAR)
                    luckyStarsTotal += 1;
            }
            break;
        case kTypeBox:
            // A box stands for 5 to 10 coins.
            boxScoreMin += 5;
            boxScoreMax += 10;
            break;
        default: break;
        }
    }
    // Turns coin numbers into scores, taking all coins as small for the minimum and all as big for
    // the maximum. If they were worth 10 and 50, a single box would give 50 to 500.
    dropScoreMin *= bonusKinds[BONUS_COIN_SMALL].score;
    boxScoreMin *= bonusKinds[BONUS_COIN_SMALL].score;
    dropScoreMax *= bonusKinds[BONUS_COIN_BIG].score;
    boxScoreMax *= bonusKinds[BONUS_COIN_BIG].score;
}

// --- Loading and updating a level ------------------------------------------

bool cContext::LoadLevel(const char* mapPath, std::string* error)
{
    if (world == nullptr)
        world = std::make_unique<cWorld>(this);
    // A map that does not load leaves the world without objects: no hero,
    // nothing counted, the camera at (0, 0).
    const bool loaded = LoadMap(world.get(), mapPath != nullptr ? mapPath : "", error);
    // The hero must be found before Reset, which reaches him through this pointer.
    hero = FindHero(world.get());
    Reset();
    rainIndex = 0;
    rainCoinsAlive = 0;
    coinsTaken = 0;
    ReleaseObjectList(rainSources);
    rainSources.count = 0;
    coinsTotal = 0;
    // This count comes first because it gives the capacity reserved for rainSources.
    for (uint32_t i = 0; i < world->GetObjectList().count; ++i) {
        cInstance* object = world->GetObjectList().At<cInstance>(i);
        if (object != nullptr && TypeOf(object) == kTypeStaticCoin)
            coinsTotal += 1;
    }
    if (LevelSetting(SETTING_COINS_PER_RAIN) > 0) {
        ReserveObjectList(rainSources, uint32_t(coinsTotal), 0);
        CollectStaticCoins(rainSources, world.get());
    }
    CountCollectibles();
    EnableAllObjects(world.get());
    InitCamera(HeroCameraPoint(), this, &camera);
    // The set-up above runs for a failed load too, so the context is in a defined state whatever
    // is returned.
    return loaded;
}

void cContext::UpdateLevel()
{
    if (world == nullptr)
        return;
    cLevelHero* link = HeroLink();
    // Once playEnded is set the camera stands still, while the world goes on updating.
    if (link != nullptr && playEnded == 0) {
        const vec2 view = UpdateCamera(&camera, HeroCameraPoint());
        SetViewCenter(view.x, view.y, world.get());
        // Stored after the camera step: they act from the next tick.
        const vec2 look = link->GetCameraLook();
        int32_t holdX = 0, holdY = 0;
        link->GetCameraHold(holdX, holdY);
        camera.SetLook(vec2{look.x * kCameraLookDistance, look.y * kCameraLookDistance}, holdX, holdY);
    }
    if (!IsPlayStopped())
        RainCoins();
    UpdateWorld(world.get());
}

void cContext::RainCoins()
{
    int32_t n = LevelSetting(SETTING_COINS_PER_RAIN);
    // A new rain waits until no coin of the last one is counted as alive.
    if (n <= 0 || rainCoinsAlive > 0)
        return;
    // With an items goal, a rain brings no more than is still missing: 5 per rain with 18 of 20
    // taken gives 2, and with all taken the loop does not run.
    if (LevelSetting(SETTING_ITEMS_GOAL) != 0)
        n = std::min(n, coinsTotal - coinsTaken);
    // A level without static coins has nowhere to rain.
    if (rainSources.count == 0)
        return;
    // The setting is a byte, so the result is at most 25500.
    const uint32_t lifetime = uint32_t(LevelSetting(SETTING_COIN_LIFETIME)) * 100u;
    for (int32_t i = 0; i < n; ++i) {
        cInstance* coin = SpawnObject(kTypeDynamicCoin, world.get());
        // rainIndex is kept between rains, so the sources take turns: with three sources and two
        // coins a rain, the first uses 0 and 1, the next 2 and 0. The empty list was turned away
        // above, so the remainder is defined.
        cInstance* source = rainSources.At<cInstance>(rainIndex % rainSources.count);
        const vec2 at = source->GetPosition();
        coin->SetDrawLayer(source->GetDrawLayer());
        auto* kind = dynamic_cast<cCollectible*>(source);
        auto* rain = dynamic_cast<cRainCoin*>(coin);
        if (rain != nullptr)
            rain->SetCoinType(kind != nullptr ? kind->GetBonusKind() : 0, vec2{});
        coin->SetPosition(at.x, at.y);
        if (rain != nullptr)
            rain->MakeRainCoin(lifetime);
        if (world->GetParticles() != nullptr)
            world->GetParticles()->SpawnRainSparkle(at.x, at.y);
        rainIndex += 1;
        rainCoinsAlive += 1;
    }
}

// --- Helpers ----------------------------------------------------------------

void cContext::AddHealth(float delta) { SetHealth(health + delta); }

// With the goal set, a level without static coins counts as complete at once, since 0 >= 0.
bool cContext::AreAllItemsTaken() const { return LevelSetting(SETTING_ITEMS_GOAL) != 0 && coinsTaken >= coinsTotal; }

bool cContext::IsExitOpen() const
{
    // The cast gives null both for no gate and for an object of another class, so either reads as
    // closed.
    auto* gate = dynamic_cast<cExitGate*>(reachedExit);
    return gate != nullptr && gate->GetGateState() == kExitGateOpen;
}

// The narrowing keeps the sign of the low half: an x of 65535 reaches the hero as -1.
void cContext::ForwardInputToHero(int32_t x, int32_t y, int32_t source)
{
    // Only the low 16 bits of each coordinate are meaningful.
    if (cLevelHero* link = HeroLink())
        link->TrackMouse(source, int16_t(uint16_t(uint32_t(x))), int16_t(uint16_t(uint32_t(y))));
}

void cContext::SetHeroControl(int32_t slot, bool pressed, uint32_t time)
{
    // Slots 0 to 8 are accepted; others are dropped without a report.
    if (slot < 0 || slot > 8)
        return;
    if (cLevelHero* link = HeroLink())
        link->SetControl(slot, pressed, time);
}

vec2 cContext::HeroCameraPoint() const
{
    cLevelHero* link = HeroLink();
    if (link == nullptr)
        return vec2{};
    // Taking the standing box, whatever animation is playing, keeps the point from jumping as the
    // hero's box changes. The point is the box's centre: x = 100, bbx = -20 and bbxs = 40 give
    // 100.
    const cAnimDesc& stand = link->GetStandAnimDesc();
    return vec2{hero->GetX() + float(stand.bbx) + float(stand.bbxs) / 2.0f, hero->GetY() + float(stand.bby) + float(stand.bbys) / 2.0f};
}

// Null also when the object is not a cLevelHero, so callers need just one test.
cLevelHero* cContext::HeroLink() const { return hero != nullptr ? dynamic_cast<cLevelHero*>(hero) : nullptr; }

// Without a world every setting reads 0, which turns off coin rain and the items goal. The index
// is not checked here.
uint8_t cContext::LevelSetting(int index) const { return world != nullptr ? world->GetSettings()[index] : 0; }
