// cWarrior: the kind table, the preset reader, the state machine, the moves,
// the hit, the throws and drawing.
#include "game/objects/warrior.hpp"

#include <algorithm>
#include <cmath>

#include "framework/base/debug_printf.hpp"
#include "framework/graphics/image.hpp"
#include "game/hero/hero.hpp"
#include "game/objects/bullet.hpp"
#include "game/objects/launch_stone.hpp"
#include "game/world/image_cache.hpp"
#include "game/world/ini_reader.hpp"
#include "game/world/math_helpers.hpp"
#include "game/world/object_factory.hpp"
#include "game/world/sprite_quad.hpp"
#include "game/world/world.hpp"

// Drives ground enemies that idle, patrol, chase, strike, throw and sleep, through one state
// machine tuned by a preset for the warrior's kind. Init picks the preset, and Reset sets the
// patrol range and first state, so Init must come first. On a tick, Update takes the animation's
// end from the player, StepState acts on it, and the timers, gravity and contact flags follow. The
// functions that start a phase pass straight on when its animation is absent, so one call can run
// through several phases. TryEngage decides between attack, throw and chase for most states. The
// names here are INI sections in action order.
const char* const kWarriorActionNames[kWarriorActionCount] = {
    "idle0",     "idle1",      "idle2",       "idle3",     "move",         "run",
    "attack_intro", "hit_prefix", "hit_start", "hit_process", "hit_postfix", "hit_delay",
    "attack_outro", "throw_in",  "throw_out",   "throw_delay", "sleep",      "sleep_out",
};

// Indexed by the kind byte of the map property, so moving a row turns warriors already placed into
// another kind. The last column is the scale Init sets.
const WarriorKind kWarriorKinds[kWarriorKindCount] = {
    {"w_dog", "data\\objects\\dog\\dog.ini", 1.2f},
    {"w_panda", "data\\objects\\panda\\panda.ini", 1.0f},
    {"w_hiena", "data\\objects\\hiena\\hiena.ini", 1.3f},
    {"w_archer", "data\\objects\\archer\\archer.ini", 1.0f},
    {"w_hippo", "data\\objects\\hippo\\hippo.ini", 1.0f},
    {"w_beaver", "data\\objects\\beaver\\beaver.ini", 1.0f},
    {"w_hedgehog", "data\\objects\\hedgehog\\hedgehog.ini", 1.0f},
    {"w_turtle", "data\\objects\\turtle\\turtle.ini", 1.0f},
    {"w_jaguar", "data\\objects\\bars\\bars.ini", 1.0f},
};

namespace {

// An activity once started holds out to this share beyond its reach.
constexpr float kKeepReach = 1.2f;
// Below this a watch distance means the warrior always sees the hero.
constexpr float kAlwaysWatching = 0.01f;
// The skip mask of TryEngage.
constexpr uint8_t kSkipChase = 1, kSkipThrow = 2, kSkipAttack = 4;
// Where a warrior on its way back to the spawn point looks for the ground.
constexpr float kGroundSearch = 150.0f;
// The sound names are kept in 32-byte fields.
constexpr size_t kSoundNameLength = 31;

constexpr const char* kArrowImage = "DATA\\OBJECTS\\OTHER\\arrow.tga";
constexpr const char* kStoneImage = "DATA\\DESIGN4\\stone1.tga";
// Thrown things leave the world a quarter second after leaving the view.
constexpr uint16_t kThrownOutOfRangeLimit = 25;
constexpr float kArrowSpeed = 10.0f;
constexpr float kArrowHeight = 0.4f;  // share of the box height below its top
// Y grows downwards, so the negative speed throws the stone upwards.
constexpr float kStoneSpeedX = 5.0f, kStoneSpeedY = -7.0f;
constexpr float kStoneHeight = 0.5f;
constexpr float kDeathJump = -10.0f;

// A missing key reads as 0, which switches a feature off where the preset is tested with "> 0", as
// for attack_dist, run_dist and throw_dist.
float ParamFloat(const std::string& file, const char* key)
{
    return IniGetFloat(file, "param", key) ? gIniFloat : 0.0f;
}

int32_t ParamInt(const std::string& file, const char* key)
{
    return IniGetInt(file, "param", key) ? gIniInt : 0;
}

// A missing key gives an empty name. A longer name is cut to 31 characters, so one of 40 loses its
// last nine.
std::string SoundName(const std::string& file, const char* key)
{
    char text[513] = {};
    if (!IniGetString(file, "sound", key, text, 512))
        return {};
    std::string name = text;
    if (name.size() > kSoundNameLength)
        name.resize(kSoundNameLength);
    return name;
}

// Returns null without a cache or when the image can't be had. The row count is written to the
// cached image itself, so others who get the same entry see it too.
Orvo::Image* SingleFrameImage(const char* name)
{
    if (gImageCache == nullptr)
        return nullptr;
    cImageCacheEntry* entry = FindOrLoadImage(gImageCache, name, 0);
    Orvo::Image* image = entry != nullptr ? entry->image : nullptr;
    if (image != nullptr)
        image->celRows = 1;
    return image;
}

// Compares by enum order: a state inserted between the prefix and the delay joins the hit phase
// and advances the spin.
bool InHitPhase(int32_t state) { return state >= WARRIOR_STATE_HIT_PREFIX && state <= WARRIOR_STATE_HIT_DELAY; }

}  // namespace

// ---- the preset

void cWarriorPreset::Load(const std::string& presetName, const std::string& iniPath)
{
    cEnemyPreset::Load(presetName, iniPath);
    for (int i = 0; i < kWarriorActionCount; ++i)
        ReadAnimDesc(iniPath, kWarriorActionNames[i], animations[i]);
    gravity = ParamFloat(iniPath, "gravity");
    accel = ParamFloat(iniPath, "accel");
    maxVelocity = ParamFloat(iniPath, "max_velocity");
    damp = ParamFloat(iniPath, "damp");
    runDist = ParamFloat(iniPath, "run_dist");
    runAccel = ParamFloat(iniPath, "run_accel");
    maxRunVelocity = ParamFloat(iniPath, "max_run_velocity");
    runDamp = ParamFloat(iniPath, "run_damp");
    attackDist = ParamFloat(iniPath, "attack_dist");
    attackDelta = ParamFloat(iniPath, "attack_delta");
    attackAccel = ParamFloat(iniPath, "attack_accel");
    maxAttackVelocity = ParamFloat(iniPath, "max_attack_velocity");
    attackDamp = ParamFloat(iniPath, "attack_damp");
    attackRotate = ParamFloat(iniPath, "attack_rotate");
    attackImpX = ParamFloat(iniPath, "attack_imp_x");
    attackImpY = ParamFloat(iniPath, "attack_imp_y");
    attackImpTime = uint32_t(ParamInt(iniPath, "attack_imp_time"));
    damagePower = ParamFloat(iniPath, "damage_power");
    hitDist = ParamFloat(iniPath, "hit_dist");
    damageOnContact = ParamInt(iniPath, "damage_on_contact") != 0;
    damageOnAttack = ParamInt(iniPath, "damage_on_attack") != 0;
    idleDamp = ParamFloat(iniPath, "idle_damp");
    throwDelay = uint32_t(ParamInt(iniPath, "throw_delay"));
    hitDelay = uint32_t(ParamInt(iniPath, "hit_delay"));
    watchDist = ParamFloat(iniPath, "watch_dist");
    throwId = ParamInt(iniPath, "throw_id");
    throwDist = ParamFloat(iniPath, "throw_dist");
    throwRapid = uint8_t(ParamInt(iniPath, "throw_rapid"));
    stunSound = SoundName(iniPath, "stun");
    fireSound = SoundName(iniPath, "fire");
    attackSound = SoundName(iniPath, "attack");
    sleepSound = SoundName(iniPath, "sleep");
    LoadAmbientSound(stepSound, "snd_step", iniPath);
    LoadAmbientSound(runSound, "snd_run", iniPath);
    // Only reported, not refused: PickIdleAction falls back to the move animation for such a kind.
    if (!Has(WARRIOR_IDLE0) && !Has(WARRIOR_IDLE1) && !Has(WARRIOR_IDLE2) && !Has(WARRIOR_IDLE3))
        OutputDebugPrintf("warrior %s: no idle0 to idle3 in %s; its idles play \"move\"\n", presetName.c_str(),
                          iniPath.c_str());
}

// Warriors of one kind share the preset found under their key, so code that runs a warrior must
// not write to it.
cWarriorPreset* GetWarriorPreset(const std::string& key, const std::string& iniPath, cPresetList& list)
{
    return FindOrLoadPreset<cWarriorPreset>(list, key, iniPath);
}

// ---- set-up

cWarrior::cWarrior() = default;

// The rolling sound loops until it is stopped, so it must end with the object.
cWarrior::~cWarrior() { StopLoopSound(rollLoop); }

std::unique_ptr<cInstance> cWarrior::Create() { return std::make_unique<cWarrior>(); }

bool cWarrior::Transfer(uint16_t propertyId, bool read, bool text, cTransferBuffer* buffer, uint8_t typeCode)
{
    switch (propertyId) {
    case PROP_WARRIOR_IDLE_TIME: TransferU32(read, text, buffer, idleTime); return true;
    // Must be in place before Init, which chooses the preset and scale by it.
    case PROP_WARRIOR_KIND: TransferByte(read, text, buffer, kind); return true;
    default: return cEnemyUnit::Transfer(propertyId, read, text, buffer, typeCode);
    }
}

void cWarrior::LoadPreset(const std::string& key, const std::string& iniPath)
{
    cContext* context = Context();
    // Both pointers are set together and are null together when there is no context.
    warriorPreset = context != nullptr ? GetWarriorPreset(key, iniPath, context->GetPresets()) : nullptr;
    preset = warriorPreset;
}

void cWarrior::Init()
{
    cEnemyUnit::Init();
    mapFlipped = (protoCopy.flags & PROTO_FLIP_X) != 0;
    // The bound keeps a kind byte of 9 or more from reading past the table; such a warrior stays
    // without a preset.
    if (kind < kWarriorKindCount)
        LoadPreset(kWarriorKinds[kind].presetKey, kWarriorKinds[kind].iniPath);
    if (warriorPreset == nullptr) {
        // Nothing to play or tune it by: it takes part in nothing and the
        // world drops it at its first update.
        if (kind >= kWarriorKindCount)
            OutputDebugPrintf("warrior %d: kind %u is not a warrior kind (0-%d); the warrior is left out\n", GetId(),
                              unsigned(kind), kWarriorKindCount - 1);
        collisionCategory = mask = responseMask = 0;
        alive = 0;
        return;
    }
    SetScale(kWarriorKinds[kind].scale);
    SetAnimTable(warriorPreset->animations);
    stepSound = warriorPreset->stepSound;
    runSound = warriorPreset->runSound;
    // The hedgehog's run sound serves as its rolling loop instead of a step-by-step sound. The
    // variant is picked once here, so a hedgehog keeps the same one for every roll until the next
    // Init.
    if (IsHedgehog() && !runSound.name.empty()) {
        SoundEntry* entry = FindSound(gGameSoundTable.get(), runSound.name);
        rollLoop.entry = entry != nullptr ? PickSoundVariant(entry) : nullptr;
    }
}

void cWarrior::Reset()
{
    cEnemyUnit::Reset();
    if (warriorPreset == nullptr) {
        alive = 0;
        return;
    }
    // With a start delay the warrior stands idle first, even if its kind can sleep; StepIdle may
    // send it to sleep once the delay is over.
    if (CanSleep() && startDelay == 0) {
        SetAction(WARRIOR_SLEEP, true, false, true);
        state = WARRIOR_STATE_ASLEEP;
    } else {
        SetAction(PickIdleAction(), false, false, true);
        state = WARRIOR_STATE_IDLE;
    }
    mask = kWarriorContactMask;
    responseMask = kWarriorMask;
    stateTimer = 0;
    collisionCategory = kWarriorCategory;
    const float dx = float(patrolExtentX);
    // With spawn 500, an extent of 200 gives the range 500 to 700 and -200 gives 300 to 500, so
    // the spawn point is one end of it. The heading starts opposite to the facing, towards home,
    // so that IsAtHome can hold before the first walk. A zero extent puts both ends on the spawn
    // point.
    if (patrolExtentX > 0) {
        facing = 1;
        headingRight = 0;
        patrolLeft = spawn.x;
        patrolRight = spawn.x + dx;
    } else {
        facing = -1;
        headingRight = 1;
        patrolLeft = spawn.x + dx;
        patrolRight = spawn.x;
    }
    // Turning the heading as well means a flipped warrior with a patrol range is not counted as at
    // home until ChooseHeading points it back there.
    if (mapFlipped) {
        facing = -facing;
        headingRight ^= 1;
    }
    SetFlip(facing > 0);
    velocity = vec2{0, 0};
    SweepUnitVertically(*this, vec2{0, kGroundSearch}, kWarriorMask);
    armoured = warriorPreset->damageOnContact;
    // Makes StepIdle wait for the start delay once instead of the idle time.
    firstIdle = startDelay != 0;
    noChase = 0;
    burstLeft = 0;
    hitTimer = 0;
}

void cWarrior::Deactivate()
{
    // A body deactivated before it has left the view is switched off here, not by StepState.
    if (state == WARRIOR_STATE_DEAD)
        flags &= uint16_t(~INSTANCE_ENABLED);
    if (IsHedgehog())
        StopLoopSound(rollLoop);
}

// ---- small steps

cInstance* cWarrior::Hero()
{
    cContext* context = Context();
    return context != nullptr ? context->GetHero() : nullptr;
}

void cWarrior::Face(int side)
{
    facing = side;
    // The sprites look left as drawn, so facing right needs the flip.
    SetFlip(facing > 0);
}

void cWarrior::FaceHero()
{
    // Side 0 gives no direction, so the old facing stays.
    if (const int side = HeroSide(Hero()); side != 0)
        Face(side);
}

void cWarrior::TurnRound() { Face(-facing); }

// Applied once a tick: with idle_damp 0.8 a speed of 10 falls to 8, then 6.4. With the key missing
// the warrior stops at once.
void cWarrior::Damp() { velocity.x *= warriorPreset->idleDamp; }

float cWarrior::GetMaxVelocity()
{
    // ChooseHeading probes the path with this speed, so the result depends on the state it is
    // called in.
    return state == WARRIOR_STATE_CHASE ? warriorPreset->maxRunVelocity : warriorPreset->maxVelocity;
}

// Kinds without a watch distance see the hero at any time, so sleep of their own accord is barred
// to them.
bool cWarrior::CanSleep() { return warriorPreset->watchDist > 0.0f && warriorPreset->Has(WARRIOR_SLEEP); }

bool cWarrior::IsAtHome()
{
    if (patrolExtentX == 0)
        return true;
    // Home lies at the left end for a positive extent and at the right end for a negative one, so
    // only a warrior heading to that end counts. With spawn 500 and extent 200, a box from 480 to
    // 540 is at home when it heads left, but not when it sets out to the right.
    const bool headsHome = patrolExtentX > 0 ? headingRight == 0 : headingRight == 1;
    if (!headsHome)
        return false;
    const float left = x + boxX;
    return left <= spawn.x && spawn.x <= left + boxWidth;
}

uint8_t cWarrior::PickIdleAction()
{
    int count = 0;
    for (int a = WARRIOR_IDLE0; a <= WARRIOR_IDLE3; ++a)
        count += warriorPreset->Has(a) ? 1 : 0;
    // A kind without idles walks on the spot (logged when its preset loaded).
    if (count == 0)
        return WARRIOR_MOVE;
    // Picks the n-th idle the kind has, skipping gaps. With idle0 and idle2 and n = 1, idle0
    // lowers n to 0, idle1 leaves it alone because the Has test fails first, and idle2 is
    // returned.
    int n = NextRandom(gRandomState, count);
    for (uint8_t a = WARRIOR_IDLE0; a <= WARRIOR_IDLE3; ++a)
        if (warriorPreset->Has(a) && n-- == 0)
            return a;
    return WARRIOR_IDLE0;
}

// ---- hero tests

bool cWarrior::SeesHero()
{
    // Holds even when there is no hero at all.
    if (warriorPreset->watchDist < kAlwaysWatching)
        return true;
    cInstance* hero = Hero();
    if (hero == nullptr)
        return false;
    // Crouching only keeps a sleeper from waking: the attack, throw and chase tests do not ask for
    // it.
    if (auto* cat = dynamic_cast<cHero*>(hero); cat != nullptr && cat->IsCrouching())
        return false;
    return HeroInRange(hero, warriorPreset->watchDist, 0.0f) != 0;
}

// With eitherSide false the hero must be on the side the warrior faces. With keep the reach grows
// by a fifth, so attack_dist 100 holds to 120 and a hero at the edge does not make the attack
// start and stop.
bool cWarrior::CanAttack(bool eitherSide, bool keep)
{
    const cWarriorPreset& p = *warriorPreset;
    // A prefix, postfix or delay animation alone is not enough to make a kind an attacker.
    if (!(p.attackDist > 0.0f) || !(p.Has(WARRIOR_ATTACK_INTRO) || p.Has(WARRIOR_HIT_START) ||
                                    p.Has(WARRIOR_HIT_PROCESS) || p.Has(WARRIOR_ATTACK_OUTRO)))
        return false;
    const int side = HeroInRange(Hero(), p.attackDist * (keep ? kKeepReach : 1.0f), p.attackDelta);
    return side != 0 && (eitherSide || side == facing);
}

bool cWarrior::CanThrow(bool eitherSide, bool keep)
{
    const cWarriorPreset& p = *warriorPreset;
    // Burst throwers are left out here: they throw when their idle time runs out, not on sight of
    // the hero.
    if (p.throwRapid != 0 || !(p.throwDist > 0.0f) || p.throwId == 0 ||
        !(p.Has(WARRIOR_THROW_IN) || p.Has(WARRIOR_THROW_OUT)))
        return false;
    const int side = HeroInRange(Hero(), p.throwDist * (keep ? kKeepReach : 1.0f), 0.0f);
    return side != 0 && (eitherSide || side == facing);
}

// Holds no test of the hero, so bursts are thrown even when nobody is near.
bool cWarrior::CanRapidThrow()
{
    const cWarriorPreset& p = *warriorPreset;
    return p.throwRapid > 0 && p.throwDist > 0.0f && p.throwId != 0 &&
           (p.Has(WARRIOR_THROW_IN) || p.Has(WARRIOR_THROW_OUT));
}

bool cWarrior::CanChase(bool eitherSide, bool keep, bool probe)
{
    const cWarriorPreset& p = *warriorPreset;
    if (!(p.runDist > 0.0f) || !p.Has(WARRIOR_RUN))
        return false;
    const int side = HeroInRange(Hero(), p.runDist * (keep ? kKeepReach : 1.0f), 0.0f);
    if (side == 0 || (!eitherSide && side != facing))
        return false;
    // Probes towards the hero's side rather than the facing, since the warrior may not have turned
    // yet.
    return !(probe && IsPathBlocked(float(side), p.maxRunVelocity));
}

// In these states TryEngage tests the longer reach. The hit delay is not among them, so an attack
// that ends from its pause starts anew only within the plain reach.
bool cWarrior::KeepsAttack() const
{
    switch (state) {
    case WARRIOR_STATE_ATTACK_INTRO:
    case WARRIOR_STATE_HIT_PREFIX:
    case WARRIOR_STATE_HIT_START:
    case WARRIOR_STATE_HIT_PROCESS:
    case WARRIOR_STATE_HIT_POSTFIX:
    case WARRIOR_STATE_ATTACK_OUTRO: return true;
    default: return false;
    }
}

bool cWarrior::KeepsThrow() const
{
    return state == WARRIOR_STATE_THROW_IN || state == WARRIOR_STATE_THROW_OUT || state == WARRIOR_STATE_THROW_DELAY;
}

// Attack goes before throw and throw before chase, so a hero within all three reaches is struck.
// On true a new state has been entered, and the caller must not start one of its own.
bool cWarrior::TryEngage(bool eitherSide, uint8_t skipMask, bool probe)
{
    if (!(skipMask & kSkipAttack) && CanAttack(eitherSide, KeepsAttack())) {
        StartAttack();
        return true;
    }
    if (!(skipMask & kSkipThrow) && CanThrow(eitherSide, KeepsThrow())) {
        StartThrow();
        return true;
    }
    if (!(skipMask & kSkipChase) && CanChase(eitherSide, state == WARRIOR_STATE_CHASE, probe)) {
        StartChase();
        return true;
    }
    return false;
}

// ---- state changes

void cWarrior::EnterIdle(bool noChaseAfter)
{
    state = WARRIOR_STATE_IDLE;
    SetAction(PickIdleAction(), true, false, false);
    stateTimer = 0;
    // Set after a wall, a patrol end or a lost hero: StepIdle then bars the chase until the idle
    // time is over, or the warrior would run at the same wall again at once. Attacks and throws
    // stay allowed.
    noChase = noChaseAfter;
}

void cWarrior::EnterSleep()
{
    state = WARRIOR_STATE_ASLEEP;
    SetAction(WARRIOR_SLEEP, true, false, false);
    stateTimer = 0;
    // The first sound of the sleep; StepState repeats it when the sleep animation wraps.
    PlayObjectSound(this, warriorPreset->sleepSound, 1.0f);
}

void cWarrior::GoToSleep()
{
    // Falling asleep and waking use the same sleep_out animation with a different second flag. A
    // kind without it changes state at once.
    if (!warriorPreset->Has(WARRIOR_SLEEP_OUT)) {
        EnterSleep();
        return;
    }
    state = WARRIOR_STATE_FALLING_ASLEEP;
    SetAction(WARRIOR_SLEEP_OUT, false, true, false);
    stateTimer = 0;
}

void cWarrior::WakeFromSleep()
{
    if (!warriorPreset->Has(WARRIOR_SLEEP_OUT)) {
        EnterIdle(false);
        return;
    }
    state = WARRIOR_STATE_WAKING;
    SetAction(WARRIOR_SLEEP_OUT, false, false, false);
    stateTimer = 0;
}

void cWarrior::StartPatrol()
{
    // A warrior with no patrol range or no walk animation goes back to idling, which also restarts
    // its timer.
    if (patrolExtentX != 0 && warriorPreset->Has(WARRIOR_MOVE)) {
        state = WARRIOR_STATE_PATROL;
        SetAction(WARRIOR_MOVE, true, false, false);
        return;
    }
    EnterIdle(true);
}

void cWarrior::ChooseHeading()
{
    if (patrolExtentX == 0)
        return;
    // Heads for the farther end. In a range of 500 to 700, x = 520 is 20 from the left and 180
    // from the right, so it goes right; x = 690 goes left; an equal distance goes right.
    headingRight = std::fabs(x - patrolLeft) > std::fabs(x - patrolRight) ? 0 : 1;
    // If that way is blocked the other is taken without a probe; PatrolMove finds out if it is
    // blocked too.
    if (IsPathBlocked(headingRight ? 1.0f : -1.0f, GetMaxVelocity()))
        headingRight ^= 1;
    Face(headingRight ? 1 : -1);
}

void cWarrior::TurnAndPatrol()
{
    ChooseHeading();
    StartPatrol();
}

void cWarrior::StartChase()
{
    FaceHero();
    const cWarriorPreset& p = *warriorPreset;
    // A warrior without a patrol range keeps its place: it turns to the hero and idles, with the
    // chase barred until its idle time has passed.
    if (patrolExtentX != 0 && (p.Has(WARRIOR_RUN) || p.Has(WARRIOR_MOVE))) {
        state = WARRIOR_STATE_CHASE;
        SetAction(p.Has(WARRIOR_RUN) ? WARRIOR_RUN : WARRIOR_MOVE, true, false, false);
        return;
    }
    EnterIdle(true);
}

void cWarrior::StartAttack()
{
    // Cleared once for the whole attack and not for each hit, so the spin in Draw runs on through
    // repeated hits.
    hitTimer = 0;
    if (IsHedgehog())
        PlayObjectLoopSound(this, rollLoop, 1.0f);
    if (!warriorPreset->Has(WARRIOR_ATTACK_INTRO)) {
        StartHitPrefix();
        return;
    }
    state = WARRIOR_STATE_ATTACK_INTRO;
    FaceHero();
    SetAction(WARRIOR_ATTACK_INTRO, false, false, true);
    stateTimer = 0;
}

void cWarrior::StartHitPrefix()
{
    // Runs for repeated hits too, so a hero who slipped behind the warrior is faced again before
    // the next blow.
    FaceHero();
    if (!warriorPreset->Has(WARRIOR_HIT_PREFIX)) {
        StartHitStart();
        return;
    }
    state = WARRIOR_STATE_HIT_PREFIX;
    SetAction(WARRIOR_HIT_PREFIX, false, false, false);
}

void cWarrior::StartHitStart()
{
    // stateTimer has been running since before this phase, so AttackMove needs the starting value
    // to time the lunge: with 350 kept here, a timer of 400 means 50 elapsed.
    hitStartTime = stateTimer;
    PlayObjectSound(this, warriorPreset->attackSound, 1.0f);
    if (!warriorPreset->Has(WARRIOR_HIT_START)) {
        StartHitProcess();
        return;
    }
    state = WARRIOR_STATE_HIT_START;
    SetAction(WARRIOR_HIT_START, true, false, false);
}

void cWarrior::StartHitProcess()
{
    // The blow lands once, on entry, and before the animation test, so a kind without hit_process
    // still strikes.
    DealHit();
    if (warriorPreset->Has(WARRIOR_HIT_PROCESS)) {
        state = WARRIOR_STATE_HIT_PROCESS;
        SetAction(WARRIOR_HIT_PROCESS, true, false, false);
        return;
    }
    StartHitPostfix();
}

void cWarrior::StartHitPostfix()
{
    if (!warriorPreset->Has(WARRIOR_HIT_POSTFIX)) {
        StartHitDelay();
        return;
    }
    state = WARRIOR_STATE_HIT_POSTFIX;
    SetAction(WARRIOR_HIT_POSTFIX, false, false, false);
}

void cWarrior::StartHitDelay()
{
    const cWarriorPreset& p = *warriorPreset;
    if (p.Has(WARRIOR_HIT_DELAY_ACTION)) {
        state = WARRIOR_STATE_HIT_DELAY;
        SetAction(WARRIOR_HIT_DELAY_ACTION, true, false, false);
        // hit_delay counts from here, not from the start of the attack.
        stateTimer = 0;
        return;
    }
    // A chain without a single hit phase to stop in would come straight back
    // here within the same tick, for ever while the hero stays in reach: such
    // a kind ends its attack after one hit.
    const bool hasHitPhase = p.Has(WARRIOR_HIT_PREFIX) || p.Has(WARRIOR_HIT_START) || p.Has(WARRIOR_HIT_PROCESS) ||
                             p.Has(WARRIOR_HIT_POSTFIX);
    if (hasHitPhase && CanAttack(true, true))
        StartHitPrefix();
    else
        EndAttack();
    stateTimer = 0;
}

void cWarrior::EndAttack()
{
    // Must come before TryEngage, which may start a new attack and with it the roll.
    if (IsHedgehog())
        StopLoopSound(rollLoop);
    if (warriorPreset->Has(WARRIOR_ATTACK_OUTRO)) {
        state = WARRIOR_STATE_ATTACK_OUTRO;
        SetAction(WARRIOR_ATTACK_OUTRO, false, false, true);
        stateTimer = 0;
        return;
    }
    if (!TryEngage(false, 0, false))
        EnterIdle(false);
}

void cWarrior::StartThrow()
{
    // A burst flies the way ChooseHeading turned the warrior, wherever the hero is.
    if (warriorPreset->throwRapid == 0)
        FaceHero();
    if (!warriorPreset->Has(WARRIOR_THROW_IN)) {
        ReleaseThrow();
        return;
    }
    state = WARRIOR_STATE_THROW_IN;
    SetAction(WARRIOR_THROW_IN, true, false, false);
    stateTimer = 0;
}

void cWarrior::ReleaseThrow()
{
    // The missile leaves once throw_in has ended, before throw_out begins.
    Throw();
    if (!warriorPreset->Has(WARRIOR_THROW_OUT)) {
        AfterThrow();
        return;
    }
    state = WARRIOR_STATE_THROW_OUT;
    SetAction(WARRIOR_THROW_OUT, false, false, false);
}

void cWarrior::AfterThrow()
{
    if (warriorPreset->Has(WARRIOR_THROW_DELAY_ACTION)) {
        state = WARRIOR_STATE_THROW_DELAY;
        SetAction(WARRIOR_THROW_DELAY_ACTION, true, false, false);
        stateTimer = 0;
        return;
    }
    // The next throw may start within this same tick. That can't go round for ever, because
    // CanThrow and CanRapidThrow demand throw_in or throw_out, and either gives the chain a state
    // to stop in.
    ThrowAgainOrMoveOn();
    stateTimer = 0;
}

void cWarrior::ThrowAgainOrMoveOn()
{
    // The rest of a burst goes first, whatever the hero does; only then may the warrior engage him
    // or walk on.
    if (burstLeft > 0) {
        --burstLeft;
        StartThrow();
    } else if (!TryEngage(false, 0, false)) {
        TurnAndPatrol();
    }
}

void cWarrior::HitAgainOrEndAttack()
{
    // Asks with the longer reach and on either side, since StartHitPrefix turns to the hero
    // anyway.
    if (CanAttack(true, true))
        StartHitPrefix();
    else
        EndAttack();
}

void cWarrior::Die()
{
    // The body hops up, then gravity pulls it down. With its collision masks cleared it is meant
    // to drop out of the view, where StepState switches it off.
    velocity.y = kDeathJump;
    state = WARRIOR_STATE_DEAD;
    collisionCategory = 0;
    mask = responseMask = 0;
    DropItems();
    if (IsHedgehog())
        StopLoopSound(rollLoop);
}

// ---- bonus hooks and impacts

void cWarrior::FallAsleep()
{
    if (warriorPreset == nullptr || state == WARRIOR_STATE_DEAD)
        return;
    // A hedgehog put to sleep mid-roll leaves its attack without passing
    // its end: the roll stops here, or it would loop on through the sleep.
    if (IsHedgehog())
        StopLoopSound(rollLoop);
    GoToSleep();
}

void cWarrior::WakeUp()
{
    // Kinds that sleep of their own accord are left alone: they wake when they see the hero. The
    // others have no other way out of a sleep brought on by FallAsleep.
    if (warriorPreset == nullptr || CanSleep())
        return;
    if (state == WARRIOR_STATE_ASLEEP || state == WARRIOR_STATE_FALLING_ASLEEP)
        WakeFromSleep();
}

// One impact kills, whatever its strength, sender or direction. The test for the dead state keeps
// a second one from counting the defeat or dropping the items again.
bool cWarrior::OnImpact(float, cInstance*, const vec2&, uint8_t)
{
    if (warriorPreset == nullptr || state == WARRIOR_STATE_DEAD)
        return false;
    if (cContext* context = Context())
        context->CountEnemyDefeated();
    Die();
    PlayObjectSound(this, warriorPreset->stunSound, 1.0f);
    return true;
}

// ---- per tick

void cWarrior::Update()
{
    // Comes first because the loop counts and flags read below must be those of this tick.
    cEnemyUnit::Update();
    if (warriorPreset == nullptr) {
        flags &= uint16_t(~INSTANCE_ENABLED);
        return;
    }
    // The tick's step of the animation wrapped or reached its end (every
    // tick from its end on for a one-shot one); nothing to play counts as
    // ended.
    const bool ended = !(player.GetFlags() & ANIM_PLAYING) || player.GetDesc() == nullptr || player.GetDesc()->image == nullptr ||
                       player.GetLoops() != player.GetPreviousLoops();
    // Freezing holds the state, the timers and gravity, and only slows the warrior down. A dead
    // one goes on, or it would hang in the air and never be removed.
    if (frozen && state != WARRIOR_STATE_DEAD) {
        Damp();
        return;
    }
    // Timers count 10 a tick. A throw_delay of 500 is met on the 50th tick at the earliest, while
    // a hit_delay of 500 takes 51, as it must be exceeded.
    stateTimer += 10;
    StepState(ended);
    // Counts in the pause between hits as well, so the next hit's spin goes on from a later angle.
    if (InHitPhase(state))
        hitTimer += 10;
    velocity.y += warriorPreset->gravity;
    alive = state != WARRIOR_STATE_DEAD;
    // Falling asleep and waking do not count: only the sleep itself sets it.
    harmless = state == WARRIOR_STATE_ASLEEP;
    // Worked out anew each tick from the state. The range goes by enum order and leaves out the
    // intro and the prefix, so a state added inside it becomes armoured too.
    armoured = warriorPreset->damageOnContact ||
               (warriorPreset->damageOnAttack && state >= WARRIOR_STATE_HIT_START &&
                state <= WARRIOR_STATE_ATTACK_OUTRO);
}

void cWarrior::StepState(bool ended)
{
    const cWarriorPreset& p = *warriorPreset;
    switch (state) {
    case WARRIOR_STATE_ASLEEP:
        if (ended)
            PlayObjectSound(this, p.sleepSound, 1.0f);
        Damp();
        // While the asleep flag is set, the sight of the hero does not wake it.
        if (!asleep && SeesHero())
            WakeFromSleep();
        break;
    case WARRIOR_STATE_FALLING_ASLEEP:
        Damp();
        if (ended)
            EnterSleep();
        break;
    case WARRIOR_STATE_WAKING:
        Damp();
        if (ended)
            EnterIdle(false);
        break;
    case WARRIOR_STATE_IDLE: StepIdle(ended); break;
    case WARRIOR_STATE_PATROL:
        if (!TryEngage(false, 0, false))
            PatrolMove();
        break;
    case WARRIOR_STATE_CHASE:
        // Moves first, so a wall met here may already have turned the warrior and made it idle.
        // TryEngage then looks only ahead, and a hero now behind does not restart the chase. Once
        // he is out of reach, the run goes on until its animation wraps.
        ChaseMove();
        if (!TryEngage(false, 0, false) && ended)
            EnterIdle(true);
        break;
    case WARRIOR_STATE_ATTACK_INTRO:
        Damp();
        // The reach is tested again after the intro, so a hero who fled meanwhile is not struck.
        if (ended)
            HitAgainOrEndAttack();
        break;
    case WARRIOR_STATE_HIT_PREFIX:
        Damp();
        if (ended)
            StartHitStart();
        break;
    case WARRIOR_STATE_HIT_START:
        AttackMove();
        if (ended)
            StartHitProcess();
        break;
    case WARRIOR_STATE_HIT_PROCESS:
        AttackMove();
        if (ended)
            StartHitPostfix();
        break;
    case WARRIOR_STATE_HIT_POSTFIX:
        Damp();
        if (ended)
            StartHitDelay();
        break;
    case WARRIOR_STATE_HIT_DELAY:
        Damp();
        // The pause lasts strictly longer than hit_delay.
        if (ended && stateTimer > p.hitDelay)
            HitAgainOrEndAttack();
        break;
    case WARRIOR_STATE_ATTACK_OUTRO:
        Damp();
        if (ended && !TryEngage(false, 0, false))
            EnterIdle(false);
        break;
    case WARRIOR_STATE_THROW_IN:
        Damp();
        if (ended)
            ReleaseThrow();
        break;
    case WARRIOR_STATE_THROW_OUT:
        Damp();
        if (ended)
            AfterThrow();
        break;
    case WARRIOR_STATE_THROW_DELAY:
        Damp();
        // The pause lasts at least throw_delay.
        if (ended && stateTimer >= p.throwDelay)
            ThrowAgainOrMoveOn();
        break;
    case WARRIOR_STATE_DEAD: {
        const vec2 min{x + offsetX, y + offsetY};
        const vec2 max{min.x + width, min.y + height};
        // Stays until its whole rectangle has left the view, so the body does not vanish before
        // the player's eyes. Without a world it goes at once.
        if (world == nullptr || !RectIntersectsView(world, min, max))
            flags &= uint16_t(~INSTANCE_ENABLED);
        break;
    }
    default: break;
    }
}

void cWarrior::StepIdle(bool ended)
{
    Damp();
    const uint32_t length = firstIdle ? startDelay : idleTime;
    if (stateTimer > length) {
        noChase = 0;
        firstIdle = 0;
        if (IsAtHome() && CanSleep()) {
            GoToSleep();
        } else {
            ChooseHeading();
            if (CanRapidThrow()) {
                // The first throw starts right here, so throw_rapid 3 leaves two for
                // ThrowAgainOrMoveOn.
                burstLeft = uint8_t(warriorPreset->throwRapid - 1);
                StartThrow();
            } else {
                StartPatrol();
            }
        }
    } else if (ended) {
        // Draws a new idle at each end, so the idles vary while the time runs.
        SetAction(PickIdleAction(), true, false, false);
    }
    // Runs even after a walk, burst or sleep was started just above, and replaces it if the hero
    // is in reach. noChase is 0 or 1, and 1 is the chase bit of the skip mask. A chase must have a
    // free path here.
    if (TryEngage(true, noChase, true))
        firstIdle = 0;
}

// ---- moves

void cWarrior::PatrolMove()
{
    const cWarriorPreset& p = *warriorPreset;
    const bool passed = headingRight ? x - patrolRight > 0.0f : patrolLeft - x > 0.0f;
    if (passed || IsPathBlocked(float(facing), p.maxVelocity)) {
        // Only the facing turns. headingRight keeps the way just walked, which is how IsAtHome
        // knows during the idle that the walk ended at the home end.
        TurnRound();
        EnterIdle(true);
        return;
    }
    // Damping before the push sets a natural top speed: with damp 0.9 and accel 0.5 the speed goes
    // 0.5, 0.95 and on towards 5, unless max_velocity is lower.
    velocity.x *= p.damp;
    AccelerateClamped(velocity.x, p.accel * float(facing), p.maxVelocity);
    UpdateObjectAmbientSound(stepSound, this);
}

void cWarrior::ChaseMove()
{
    const cWarriorPreset& p = *warriorPreset;
    // Only a blocked path ends the run here: the patrol range is not tested, so a chase may leave
    // it.
    if (IsPathBlocked(float(facing), p.maxRunVelocity)) {
        TurnRound();
        EnterIdle(true);
        return;
    }
    velocity.x *= p.runDamp;
    AccelerateClamped(velocity.x, p.runAccel * float(facing), p.maxRunVelocity);
    if (!IsHedgehog())
        UpdateObjectAmbientSound(runSound, this);
}

void cWarrior::AttackMove()
{
    const cWarriorPreset& p = *warriorPreset;
    velocity.x *= p.attackDamp;
    const uint32_t elapsed = stateTimer - hitStartTime;
    // Also guards the division: with attack_imp_time 0 the branch is not entered. With 200 and 50
    // elapsed, k is 150 / 200 = 0.75.
    if (elapsed < p.attackImpTime) {
        // The lunge fades out over its time.
        const float k = float(p.attackImpTime - elapsed) / float(p.attackImpTime);
        velocity.x += float(facing) * p.attackImpX * k;
        velocity.y += p.attackImpY * k;
    }
    // A blocked path withholds only this steady push; the lunge above has been added already.
    if (!IsPathBlocked(float(facing), p.maxAttackVelocity))
        AccelerateClamped(velocity.x, p.attackAccel * float(facing), p.maxAttackVelocity);
    if (IsHedgehog())
        PlayObjectLoopSound(this, rollLoop, 1.0f);
    else if (p.maxAttackVelocity > 0.001f)
        UpdateObjectAmbientSound(runSound, this);
}

void cWarrior::DealHit()
{
    const cWarriorPreset& p = *warriorPreset;
    cInstance* hero = Hero();
    // Tested at the moment of the blow and without regard to the facing, so a hero who got out of
    // hit_dist during the windup is spared.
    if (HeroInRange(hero, p.hitDist, 0.0f) == 0)
        return;
    vec2 heroOrigin, heroSize;
    hero->GetLocalBox(heroOrigin, heroSize);
    const float heroBottom = hero->GetPosition().y + heroOrigin.y + heroSize.y;
    const vec2 own = GetCenter(), theirs = hero->GetCenter();
    // Pushes the hero away from the warrior's centre.
    const float side = SignF(theirs.x - own.x);
    // A hero whose feet are above the warrior's centre, say at 280 against 300, gets the negative
    // speed, which is upwards for a positive damageVelY; otherwise he is pushed down.
    const float up = own.y > heroBottom ? -p.damageVelY : p.damageVelY;
    hero->OnImpact(-p.damagePower, this, vec2{p.damageVelX * side, up}, 1);
}

// ---- throws

void cWarrior::Throw()
{
    switch (warriorPreset->throwId) {
    case WARRIOR_THROW_ARROW: ThrowArrow(); break;
    case WARRIOR_THROW_STONE: ThrowStone(); break;
    default: return;  // the throw animations play, nothing flies
    }
    PlayObjectSound(this, warriorPreset->fireSound, 1.0f);
}

void cWarrior::ThrowArrow()
{
    // A failed spawn gives null and nothing flies, though Throw still plays the fire sound.
    auto* arrow = dynamic_cast<cBullet*>(SpawnObject(kTypeBullet, world));
    if (arrow == nullptr)
        return;
    arrow->SetDrawLayer(layer);
    arrow->SetFlags(BULLET_EXPLODE_ON_LAND);
    arrow->SetOwner(this);
    arrow->SetLauncher(this);
    arrow->SetProtoImage(SingleFrameImage(kArrowImage));
    arrow->SetOutOfRangeLimit(kThrownOutOfRangeLimit);
    arrow->SetAcceleration(0.0f, 0.0f);
    arrow->velocity = vec2{kArrowSpeed * float(facing), 0.0f};
    // Starts at the front edge of the box: with the box from 100 to 140 the arrow appears at 140
    // facing right and at 100 facing left. In a box 50 high it starts 20 below the top.
    arrow->SetPosition(facing > 0 ? x + boxX + boxWidth : x + boxX, y + boxY + kArrowHeight * boxHeight);
    // The arrow image points left.
    if (facing > 0)
        arrow->SetFlip(true);
    arrow->SetScale(1.0f, 1.0f);
}

void cWarrior::ThrowStone()
{
    auto* stone = dynamic_cast<cLaunchStone*>(SpawnObject(kTypeLaunchStone, world));
    if (stone == nullptr)
        return;
    stone->SetDrawLayer(layer);
    stone->SetThrower(this);
    stone->SetProtoImage(SingleFrameImage(kStoneImage));
    stone->SetOutOfRangeLimit(kThrownOutOfRangeLimit);
    // Rolling from the start, with no push of its own.
    stone->ApplyImpulse(vec2{0, 0}, 0);
    // Set after ApplyImpulse, so that the throw speed is what remains.
    stone->velocity = vec2{kStoneSpeedX * float(facing), kStoneSpeedY};
    stone->SetPosition(facing > 0 ? x + boxX + boxWidth : x + boxX, y + boxY + kStoneHeight * boxHeight);
    stone->SetScale(vec2{1.0f, 1.0f});
}

// ---- drawing

void cWarrior::Draw()
{
    if (warriorPreset == nullptr)
        return;
    // Only these two phases are drawn turned; in the others the sprite stands upright, even while
    // hitTimer runs.
    const bool spinning = (state == WARRIOR_STATE_HIT_START || state == WARRIOR_STATE_HIT_PROCESS) &&
                          warriorPreset->attackRotate > 0.0001f;
    if (!spinning) {
        cEnemyUnit::Draw();
        return;
    }
    if (player.GetDesc() == nullptr || player.GetDesc()->image == nullptr)
        return;
    Orvo::Image* image = player.GetDesc()->image;
    // Turned about the sprite's centre by the spin so far, against the facing.
    const float degrees = warriorPreset->attackRotate * float(hitTimer) * 0.001f * float(-facing);
    // attack_rotate is in degrees per 1000 of hitTimer: 360 with hitTimer 250 gives 90 degrees,
    // and -90 when facing right.
    const float a = degrees * 3.14159265f / 180.0f;
    const float c = CosF(a), s = SinF(a);
    const float cx = x + offsetX + width / 2.0f, cy = y + offsetY + height / 2.0f;
    const float hw = width / 2.0f, hh = height / 2.0f;
    const float local[4][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
    vec2 world4[4], quad[4];
    for (int i = 0; i < 4; ++i) {
        const float px = local[i][0], py = local[i][1];
        // At -90 degrees c is 0 and s is -1, so the top left corner (-hw, -hh) goes to (hh, -hw),
        // the top right: a warrior facing right rolls clockwise, one facing left the other way.
        world4[i] = vec2{cx + px * c + py * s, cy - px * s + py * c};
        quad[i] = ToScreen(world4[i].x, world4[i].y);
    }
    uint32_t colors[4], seconds[4];
    DrawnCornerColors(colors, seconds);
    if (protoCopy.flags & PROTO_TILED) {
        // DrawTiled is not handed any colours, so the drawn ones are lent to the object for the
        // call. Both pairs must be swapped back, or the object would keep them as its own.
        std::swap(colors, cornerColor);
        std::swap(seconds, secondColor);
        DrawTiled(image, world4);
        std::swap(colors, cornerColor);
        std::swap(seconds, secondColor);
        return;
    }
    // The shift drops the low ten bits of the animation position, so 2560 gives frame 2.
    DrawSpriteQuad(quad, colors, seconds, image, protoCopy.flags & PROTO_FLIP_X, protoCopy.flags & PROTO_FLIP_Y,
                   protoCopy.flags & PROTO_ADDITIVE, player.GetPosition() >> 10);
}
