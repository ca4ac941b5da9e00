// cFishWarrior: the band and its wave, the state machine of idling,
// patrolling, biting and leaping, the tilt, the kamikaze's explosion, the
// defeat and the power-ups; cFishPreset loading.
#include "game/objects/fish_warrior.hpp"

#include <algorithm>
#include <cmath>

#include "framework/base/debug_printf.hpp"
#include "game/effects/explosion.hpp"
#include "game/effects/particle_system.hpp"
#include "game/objects/preset_ini.hpp"
#include "game/world/math_helpers.hpp"
#include "game/world/sprite_quad.hpp"
#include "game/world/world.hpp"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kRadiansToDegrees = 180.0f / 3.14159265f;
constexpr float kDegreesToRadians = 3.14159265f / 180.0f;
constexpr uint16_t kFishCategory = 4;
// Mines report every fish; a kamikaze also meets solid and one-way terrain.
constexpr uint16_t kFishContactMask = 1024;
// 1120 is 1024 + 96: the contact bit that other fish use plus the two terrain bits of
// kKamikazeCollisionMask.
constexpr uint16_t kKamikazeContactMask = 1120;
// Goes into responseMask, so it leaves out the 1024 bit that the contact mask carries.
constexpr uint16_t kKamikazeCollisionMask = 96;
constexpr float kFallSpeed = 5.0f;
constexpr uint8_t kKamikazeExplosion = 4;

}  // namespace

// The map's kind byte indexes this table directly, so rows must keep their places: inserting one
// in the middle would turn placed fish into other kinds.
const FishKind kFishKinds[kFishKindCount] = {
    {"f_fish", "data\\objects\\fish\\fish.ini", 0.9f, true},
    {"f_shark", "data\\objects\\shark\\shark.ini", 0.0f, true},
    {"f_bird", "data\\objects\\fly_bird\\fly_bird.ini", 0.0f, false},
    {"f_jump_fish", "data\\objects\\fish\\jump_fish.ini", 1.0f, true},
    {"f_kamkadze", "data\\objects\\fly_bird\\kamikaze.ini", 0.65f, false},
};

// ---- the preset

void cFishPreset::Load(const std::string& presetName, const std::string& iniPath)
{
    cEnemyPreset::Load(presetName, iniPath);
    // Section order has to follow FishAction, because Has() and the animation table index anims by
    // action: "turn" is entry 2, which is FISH_TURN.
    const char* sections[5] = {"idle", "swim", "turn", "attack", "sleep"};
    for (int i = 0; i < 5; ++i)
        ReadAnimDesc(iniPath, sections[i], anims[i]);
    const auto param = [&](const char* key) { return PresetIniFloat(iniPath, "param", key); };
    moveDampX = param("move_damp_x");
    delayDampX = param("delay_damp_x");
    velocityX = param("velocity_x");
    velocityY = param("velocity_y");
    maxVelocityX = param("max_velocity_x");
    maxVelocityY = param("max_velocity_y");
    boostX = param("boost_x");
    maxBoostX = param("max_boost_x");
    dampY = param("damp_y");
    attackDist = param("attack_dist");
    impulseJumpX = param("impulse_jump_x");
    impulseJumpY = param("impulse_jump_y");
    startJump = param("start_jump");
    finishJump = param("finish_jump");
    jumpDampX = param("jump_damp_x");
    jumpDampY = param("jump_damp_y");
    // Flags are narrowed to their field's width after reading, so an 8-bit flag written as 256 in
    // the file ends up as 0.
    const auto flag = [&](const char* key) { return PresetIniInt(iniPath, "param", key); };
    damageOnContact = uint8_t(flag("damage_on_contact"));
    damageOnJump = uint8_t(flag("damage_on_jump"));
    terrainExpl = uint8_t(flag("terrain_expl"));
    deltaJumpAttack = uint16_t(flag("delta_jump_attack"));
    canJumpAttack = uint8_t(flag("can_jump_attack"));
    canJumpRotate = uint8_t(flag("can_jump_rotate"));
    stun = PresetIniName(iniPath, "sound", "stun");
    attack = PresetIniName(iniPath, "sound", "attack");
    jump = PresetIniName(iniPath, "sound", "jump");
    fly = PresetIniName(iniPath, "sound", "fly");
}

cFishPreset* GetFishPreset(const std::string& key, cPresetList& list, const std::string& iniPath)
{
    return FindOrLoadPreset<cFishPreset>(list, key, iniPath);
}

// ---- set-up

cFishWarrior::cFishWarrior() = default;

// Ends the flight loop with the object, for a fish destroyed without passing through Deactivate or
// a defeat.
cFishWarrior::~cFishWarrior() { StopLoopSound(flightLoop); }

std::unique_ptr<cInstance> cFishWarrior::Create() { return std::make_unique<cFishWarrior>(); }

// One switch serves loading and saving, in binary or text. The kind byte is taken as it comes;
// Init rejects one outside the table.
bool cFishWarrior::Transfer(uint16_t propertyId, bool read, bool text, cTransferBuffer* buffer, uint8_t typeCode)
{
    switch (propertyId) {
    case PROP_FISH_WARRIOR_JUMP_STRENGTH: TransferU16(read, text, buffer, jumpStrength); return true;
    case PROP_FISH_WARRIOR_WAIT: TransferU16(read, text, buffer, wait); return true;
    case PROP_FISH_WARRIOR_HALF_PERIOD: TransferU16(read, text, buffer, halfPeriod); return true;
    case PROP_FISH_WARRIOR_CHASE_REACH: TransferU16(read, text, buffer, chaseReach); return true;
    case PROP_FISH_WARRIOR_KIND: TransferByte(read, text, buffer, kind); return true;
    case PROP_FISH_WARRIOR_JUMP_REACH: TransferI16(read, text, buffer, jumpReach); return true;
    default: return cEnemyUnit::Transfer(propertyId, read, text, buffer, typeCode);
    }
}

// Sets the base's preset and the typed fishPreset together, so both point at one object or both
// are null. Without a context there is nothing to load into, and the null then makes Reset and
// Update retire the fish.
void cFishWarrior::LoadPreset(const std::string& key, const std::string& iniPath)
{
    cContext* context = Context();
    fishPreset = context != nullptr ? GetFishPreset(key, context->GetPresets(), iniPath) : nullptr;
    preset = fishPreset;
}

void cFishWarrior::Init()
{
    cEnemyUnit::Init();
    // Returning here leaves fishPreset unset. With kind 7, for example, Reset then keeps alive at
    // 0 and the first Update clears INSTANCE_ENABLED, which is how the fish switches itself off.
    if (kind >= kFishKindCount) {
        OutputDebugPrintf("fish warrior: kind %u is not a fish kind; the fish is left out\n", unsigned(kind));
        collisionCategory = 0;
        mask = responseMask = 0;
        alive = 0;
        return;
    }
    const FishKind& row = kFishKinds[kind];
    LoadPreset(row.key, row.iniPath);
    if (fishPreset == nullptr)
        return;
    // The scale is applied for a fish (0.9) and skipped for a shark (0.0).
    if (row.scale > 0.0f)
        SetScale(row.scale);
    SetAnimTable(fishPreset->anims);
    SetAction(IdleAction(), true, false, true);
    SoundEntry* entry = fishPreset->fly.empty() ? nullptr : FindSound(gGameSoundTable.get(), fishPreset->fly);
    // The variant is picked once here, so the fish keeps the same flight sound until the next
    // Init. A null entry stands for a kind with no flight sound.
    flightLoop.entry = entry != nullptr ? PickSoundVariant(entry) : nullptr;
}

// Falls back to the swim picture for a kind without idle art. Needs a loaded preset, as do the
// state entries that call it.
uint8_t cFishWarrior::IdleAction() const { return fishPreset->Has(FISH_IDLE) ? FISH_IDLE : FISH_SWIM; }

void cFishWarrior::ApplyMasks()
{
    collisionCategory = kFishCategory;
    mask = fishPreset->terrainExpl ? kKamikazeContactMask : kFishContactMask;
    responseMask = fishPreset->terrainExpl ? kKamikazeCollisionMask : 0;
}

// Chooses the start state, then derives masks, patrol stretch and wave from the preset and map
// properties. The state comes first because the armour test further down reads it through
// Leaping().
void cFishWarrior::Reset()
{
    cEnemyUnit::Reset();
    if (fishPreset == nullptr) {
        alive = 0;
        return;
    }
    // A start delay outranks both other starts; UpdateState picks between leaping, patrolling and
    // idling once it has run out.
    if (startDelay > 0) {
        state = FISH_START_DELAY;
        SetAction(IdleAction(), true, false, true);
    } else if (patrolExtentX == 0 || !fishPreset->Has(FISH_SWIM)) {
        stateTimer = 0;
        state = FISH_IDLING;
        SetAction(IdleAction(), true, false, true);
    } else {
        state = FISH_PATROLLING;
        SetAction(FISH_SWIM, true, false, true);
    }
    stateTimer = 0;
    ApplyMasks();
    armoured = fishPreset->damageOnContact || (fishPreset->damageOnJump && Leaping());
    // The extent may be negative. With spawn.x 500 and extent -120 the stretch is 380 to 500 and
    // the direction -1, so the fish sets off from its spawn toward the far end.
    patrolLeft = std::min(spawn.x, spawn.x + float(patrolExtentX));
    patrolRight = std::max(spawn.x, spawn.x + float(patrolExtentX));
    direction = patrolExtentX >= 0 ? 1.0f : -1.0f;
    SetFlip(direction > 0.0f);
    velocity = vec2{0, 0};
    jumpStartY = 0.0f;
    resync = 0;
    // A negative vertical extent starts the wave half a period later, which mirrors it. The start
    // delay shifts the phase too, so fish with different delays swim out of step.
    phase = startDelay + (patrolExtentY < 0 ? halfPeriod : 0u);
    // Places the fish on its wave at once, so the first SwimVertical makes no jump. With half
    // period 1000, delay 250 and extent 40 it starts about 28 pixels below the spawn height.
    if (halfPeriod != 0)
        y = spawn.y + SinF(float(phase) * kPi / float(halfPeriod)) * float(std::abs(patrolExtentY));
    tilt = 0.0f;
    PlayObjectLoopSound(this, flightLoop, 1.0f);
}

// ---- state entries

void cFishWarrior::StartSwim(bool force)
{
    state = FISH_PATROLLING;
    SetAction(fishPreset->Has(FISH_SWIM) ? FISH_SWIM : FISH_IDLE, true, false, force);
}

// Zeroes the timer, so the wait before a leap counts from each entry into idling, also after a
// bite or a turn.
void cFishWarrior::StartIdle(bool force)
{
    stateTimer = 0;
    state = FISH_IDLING;
    SetAction(IdleAction(), true, false, force);
}

// Leaves stateTimer alone on purpose: the rest is timed from the patrol's end, where the timer was
// cleared, so a turn counts toward it. With wait 500 and a turn of 300 ms, about 200 ms are left.
void cFishWarrior::StartRest(bool force)
{
    state = FISH_RESTING;
    SetAction(IdleAction(), true, false, force);
}

// A running turn is not cut off. When it ends, EndActions calls ResumeState, which comes back here
// and sets the sleeping picture.
void cFishWarrior::StartSleep()
{
    state = FISH_ASLEEP;
    if (!Turning())
        SetAction(FISH_SLEEP, true, false, false);
}

// Callers have checked that jumpReach is not 0, so s is the leap's vertical sign. With
// impulse_jump_y 6, strength 150 and reach -200, velocity.y changes by 6 * 1.5 * -1 = -9.
void cFishWarrior::StartJump()
{
    state = FISH_LEAPING_OUT;
    SetAction(fishPreset->Has(FISH_SWIM) ? FISH_SWIM : FISH_IDLE, true, false, false);
    const float s = SignF(float(jumpReach));
    velocity.x += fishPreset->impulseJumpX * direction;
    velocity.y += fishPreset->impulseJumpY * float(jumpStrength) * 0.01f * s;
    // Both leap states measure from this height: the way out against jumpReach, the way back to
    // find where the leap ends.
    jumpStartY = y;
    PlayObjectSound(this, fishPreset->jump, 1.0f);
}

// The direction changes at once, so a patrol already accelerates the other way during the turn.
// The sprite is mirrored only when the turn animation ends, in EndActions, or right here for a
// kind without one.
void cFishWarrior::TurnAround()
{
    direction = -direction;
    if (fishPreset->Has(FISH_TURN))
        SetAction(FISH_TURN, false, false, false);
    else
        SetFlip(direction > 0.0f);
}

// Picks the action again after a turn or bite has ended, from the state that went on underneath. A
// defeated fish has no case here, so a late turn or bite cannot bring it back to swimming.
void cFishWarrior::ResumeState()
{
    switch (state) {
    case FISH_ASLEEP: StartSleep(); break;
    case FISH_IDLING: StartIdle(false); break;
    // A turn or bite that ends during the start delay leads into resting or swimming, so from then
    // on startDelay no longer counts.
    case FISH_START_DELAY:
    case FISH_RESTING:
        if (fishPreset->Has(FISH_IDLE))
            StartRest(false);
        else
            StartSwim(false);
        break;
    case FISH_PATROLLING:
    case FISH_LEAPING_OUT:
    case FISH_LEAPING_BACK:
        if (CanSwim())
            StartSwim(false);
        else
            StartIdle(false);
        break;
    default: break;
    }
}

// ---- tests

bool cFishWarrior::CanSwim() const { return patrolExtentX != 0 && fishPreset->Has(FISH_SWIM); }

// Excludes CanJumpAttack through the same preset flag: a kind leaps either on its own or only at
// the hero.
bool cFishWarrior::JumpsByItself() const { return jumpReach != 0 && fishPreset->canJumpAttack == 0; }

bool cFishWarrior::CanJumpAttack()
{
    if (!fishPreset->canJumpAttack || jumpReach == 0)
        return false;
    cContext* context = Context();
    const int side = HeroInRangeVertical(context != nullptr ? context->GetHero() : nullptr, std::fabs(float(jumpReach)),
                                         float(fishPreset->deltaJumpAttack));
    // The hero must be on the side the leap accelerates to. With start_jump 0.4 and reach -200 the
    // product is -1, so a hero on side 1 does not trigger it.
    return float(side) == SignF(fishPreset->startJump) * (jumpReach > 0 ? 1.0f : -1.0f);
}

bool cFishWarrior::NearHome()
{
    vec2 min, max;
    WorldBox(min, max);
    // The tolerance grows with the vertical speed, so a fast fish is not missed between two
    // updates: with a box height of 40 and a speed of -3, the box middle must be less than 43 from
    // the spawn height.
    return std::fabs(spawn.y - (min.y + max.y) / 2.0f) < std::fabs(velocity.y) + boxHeight;
}

// ---- per tick

void cFishWarrior::Damp(float factor)
{
    velocity.x *= factor;
    velocity.y *= factor;
}

// Steers through velocity.y alone. Outside the band it pushes the fish back; inside, it sets the
// speed that lands on the next point of the wave. Any stretch off the wave raises resync, so the
// phase is fitted to the height before the wave goes on.
void cFishWarrior::SwimVertical()
{
    const float a = float(std::abs(patrolExtentY));
    const float top = spawn.y - a, bottom = spawn.y + a;
    velocity.y *= fishPreset->dampY;
    // Pushes only while the next step would still end outside. With the top at 100 and y at 90, a
    // speed of 4 is raised, but a speed of 12 already reaches 102 and is left to coast.
    if (y < top) {
        if (y + velocity.y < top)
            AccelerateClamped(velocity.y, fishPreset->velocityY, fishPreset->maxVelocityY);
        resync = 1;
        return;
    }
    if (y > bottom) {
        if (y + velocity.y > bottom)
            AccelerateClamped(velocity.y, -fishPreset->velocityY, fishPreset->maxVelocityY);
        resync = 1;
        return;
    }
    // The phase stands still here while the fish may drift, so it must be fitted again afterwards.
    if (frozen || asleep) {
        resync = 1;
        return;
    }
    const int64_t period = 2 * int64_t(halfPeriod);
    if (resync) {
        int64_t picked = 0;
        if (a != 0.0f) {
            // Inverts the wave: 20 below the middle with amplitude 40 and half period 1000 gives
            // asin(0.5), phase 167. Twenty above gives -167, wrapped to 1833. The clamp keeps
            // rounding from taking asin out of its domain. Since asin yields the rising quarter
            // waves, the fish resumes with y growing.
            const float ratio = std::clamp((y - spawn.y) / a, -1.0f, 1.0f);
            picked = std::llround(std::asin(ratio) * float(halfPeriod) / kPi);
            if (period > 0)
                picked = ((picked % period) + period) % period;
        }
        phase = uint32_t(picked);
        resync = 0;
    }
    if (halfPeriod != 0) {
        // The speed is the whole distance to the wave's point, so one step reaches it. The phase
        // then advances by the update's 10 ms and wraps after two half periods; halfPeriod is not
        // 0 here, so the remainder is defined.
        velocity.y = spawn.y + SinF(float(phase) * kPi / float(halfPeriod)) * a - y;
        phase = uint32_t((int64_t(phase) + 10) % period);
    }
}

float cFishWarrior::TiltTarget() const
{
    if (!Leaping() || !fishPreset->canJumpRotate)
        return 0.0f;
    // Uses the preset's top speed rather than the actual velocity.x, so the tilt follows the
    // vertical speed alone. With a top speed of 4 and velocity.y -4 the angle is -45: tilt 45
    // heading right, -45 heading left.
    const float angle = std::atan2(velocity.y, fishPreset->maxVelocityX) * kRadiansToDegrees;
    // The sprite is mirrored when it heads the other way, so its tilt is
    // the mirror image: the same angle with the opposite sign.
    return direction > 0.0f ? -angle : angle;
}

// Closes a finished turn or bite and starts new bites. It runs before UpdateState, so the state
// machine sees the action already settled for this update.
void cFishWarrior::EndActions(int side)
{
    const bool cycled = player.GetLoops() != player.GetPreviousLoops();
    if (action == FISH_TURN) {
        if (cycled) {
            SetFlip(direction > 0.0f);
            ResumeState();
            // Reached when wait is 0: the patrol end then keeps the state at patrolling through
            // the turn, and a fish that leaps by itself goes from there. With a wait the state is
            // resting, and the leap comes at the end of the rest.
            if (state == FISH_PATROLLING && JumpsByItself())
                StartJump();
        }
    } else if (action == FISH_ATTACK) {
        // The bite is decided once per animation cycle: with the hero in reach on either side it
        // repeats with its sound, otherwise the fish returns to its state.
        if (cycled) {
            if (side != 0)
                PlayObjectSound(this, fishPreset->attack, 1.0f);
            else
                ResumeState();
        }
    } else if (float(side) == direction && fishPreset->Has(FISH_ATTACK) && !Leaping() && !frozen && !asleep) {
        SetAction(FISH_ATTACK, true, false, false);
        PlayObjectSound(this, fishPreset->attack, 1.0f);
    }
}

// The order matters: EndActions settles the animation, SwimVertical sets the wave's speed, then
// UpdateState may change the state. alive and armoured are derived last, so they match the new
// state within the same update.
void cFishWarrior::Update()
{
    if (fishPreset == nullptr) {
        flags &= uint16_t(~INSTANCE_ENABLED);
        return;
    }
    cEnemyUnit::Update();
    stateTimer += 10;
    cContext* context = Context();
    const int side = HeroInRange(context != nullptr ? context->GetHero() : nullptr, fishPreset->attackDist, 0.0f);
    EndActions(side);

    const float target = TiltTarget();
    // Snapping once closer than a step keeps the tilt from swinging around its target. From 0 to
    // 45 takes nine updates.
    if (std::fabs(target - tilt) < kFishTiltStep)
        tilt = target;
    else
        tilt += target > tilt ? kFishTiltStep : -kFishTiltStep;

    // Leaping and falling fish set their own vertical speed, which the wave would overwrite.
    if (!Leaping() && state != FISH_DEFEATED)
        SwimVertical();
    UpdateState(side);

    alive = state != FISH_DEFEATED;
    armoured = fishPreset->damageOnContact || (fishPreset->damageOnJump && Leaping());
    UpdateObjectLoopSound(this, flightLoop, 1.0f);
}

void cFishWarrior::UpdateState(int)
{
    cContext* context = Context();
    cInstance* hero = context != nullptr ? context->GetHero() : nullptr;
    const cFishPreset& p = *fishPreset;
    const float s = SignF(float(jumpReach));
    switch (state) {
    // Sleep ends when the context no longer reports it; having no context counts as awake.
    case FISH_ASLEEP:
        Damp(p.delayDampX);
        if (context == nullptr || !context->IsSleepActive()) {
            if (CanSwim())
                StartSwim(false);
            else
                StartIdle(false);
        }
        break;
    case FISH_IDLING: {
        Damp(p.delayDampX);
        if (Turning())
            break;
        const int heroSide = HeroSide(hero);
        // Without a hero there is no side to face.
        if (action != FISH_ATTACK && !JumpsByItself() && heroSide != 0 && float(heroSide) != SignF(direction)) {
            TurnAround();
            break;
        }
        // The comparison is strict and the timer grows by 10, so a wait of 200 lets the fish leap
        // at 210.
        if (stateTimer > wait && (CanJumpAttack() || JumpsByItself()) && !Turning() && NearHome())
            StartJump();
        break;
    }
    case FISH_START_DELAY:
        // The wave already runs during the delay. A fish that leaps by itself stays in this state
        // past the delay until NearHome holds.
        if (stateTimer > startDelay) {
            if (JumpsByItself()) {
                if (NearHome())
                    StartJump();
            } else if (CanSwim()) {
                StartSwim(false);
            } else {
                StartIdle(false);
            }
        }
        break;
    case FISH_RESTING:
        Damp(p.delayDampX);
        // Besides the wait, the animation must have just completed a cycle, so the picture is not
        // cut off in the middle.
        if (stateTimer > wait && player.GetLoops() != player.GetPreviousLoops()) {
            if (JumpsByItself()) {
                if (NearHome())
                    StartJump();
            } else {
                StartSwim(false);
            }
        }
        break;
    case FISH_PATROLLING:
        if (frozen) {
            Damp(p.delayDampX);
            break;
        }
        velocity.x *= p.moveDampX;
        // A near hero on either side only raises the speed; the fish keeps its patrol direction
        // and does not chase past the ends.
        if (!Turning() && HeroInRange(hero, float(chaseReach), 0.0f) != 0)
            AccelerateClamped(velocity.x, p.boostX * direction, p.maxBoostX);
        else
            AccelerateClamped(velocity.x, p.velocityX * direction, p.maxVelocityX);
        // The direction is part of the test so that a fish still beyond the end does not turn
        // again. With the right end at 620 and x at 623 it turns once, then swims back although x
        // is still above 620.
        if ((direction > 0.0f && x > patrolRight) || (direction < 0.0f && x < patrolLeft)) {
            if (wait > 0) {
                stateTimer = 0;
                // Set before TurnAround, because ResumeState reads the state when the turn ends
                // and must find resting there.
                state = FISH_RESTING;
            }
            TurnAround();
        } else if (CanJumpAttack() && !Turning()) {
            StartJump();
        }
        break;
    case FISH_LEAPING_OUT:
        velocity.x *= p.jumpDampX;
        velocity.y *= p.jumpDampY;
        // With a start height of 500 and reach -200 the way out ends once y is below 300.
        if (std::fabs(jumpStartY - y) > std::fabs(float(jumpReach)))
            state = FISH_LEAPING_BACK;
        else
            velocity.y += p.startJump * s;
        break;
    case FISH_LEAPING_BACK: {
        velocity.x *= p.jumpDampX;
        velocity.y *= p.jumpDampY;
        // The leap is over when the fish crosses its start height against the leap. Since s points
        // along the leap, finish_jump has to be negative to pull it back.
        const bool back = jumpReach > 0 ? y < jumpStartY : y > jumpStartY;
        if (!back) {
            velocity.y += p.finishJump * s;
            break;
        }
        // Stops the leap's speed and has SwimVertical fit the phase to this height, since the wave
        // stood still during the leap.
        velocity.y = 0.0f;
        resync = 1;
        // FallAsleep ignores a leaping fish, so sleep that began in mid-air is taken up here.
        if (context != nullptr && context->IsSleepActive()) {
            StartSleep();
        } else if (CanSwim()) {
            StartSwim(false);
        } else {
            StartIdle(false);
            // A fish that cannot patrol faces the other way after each leap, so its leaps
            // alternate left and right.
            if (JumpsByItself())
                TurnAround();
        }
        break;
    }
    case FISH_DEFEATED: {
        vec2 min, max;
        GetRect(min, max);
        if (!RectIntersectsView(world, min, max)) {
            flags &= uint16_t(~INSTANCE_ENABLED);
            StopLoopSound(flightLoop);
        }
        break;
    }
    default: break;
    }
}

// ---- contacts, defeat and power-ups

void cFishWarrior::OnCollide(cContact* contact, vec2* position, vec2* newVelocity)
{
    cEnemyUnit::OnCollide(contact, position, newVelocity);
    // Only contacts with a terrain segment count. The enabled test keeps a second contact from
    // setting off another explosion after the first has switched the bird off.
    if (fishPreset == nullptr || !fishPreset->terrainExpl || contact == nullptr || contact->segment == nullptr ||
        !HasFlag(INSTANCE_ENABLED))
        return;
    SpawnExplosion(kKamikazeExplosion, this,
                   world != nullptr ? dynamic_cast<cParticleSystem*>(world->GetParticles()) : nullptr);
    flags &= uint16_t(~INSTANCE_ENABLED);
    StopLoopSound(flightLoop);
}

// Clears the categories and masks so the fish drops through everything, and keeps its horizontal
// speed. Callers check for FISH_DEFEATED first, so items drop once.
void cFishWarrior::Fall()
{
    state = FISH_DEFEATED;
    alive = 0;
    DropItems();
    velocity.y = kFallSpeed;
    collisionCategory = 0;
    mask = responseMask = 0;
}

// One hit defeats the fish whatever the force or the base's answer. Returns false for one already
// falling, so it is not hit twice.
bool cFishWarrior::OnImpact(float force, cInstance* source, const vec2& point, uint8_t flag)
{
    if (state == FISH_DEFEATED || fishPreset == nullptr)
        return false;
    cEnemyUnit::OnImpact(force, source, point, flag);
    PlayObjectSound(this, fishPreset->stun, 1.0f);
    Fall();
    return true;
}

// A falling fish that is deactivated is switched off here, since the view test in UpdateState may
// not get to run; a living one stays enabled.
void cFishWarrior::Deactivate()
{
    StopLoopSound(flightLoop);
    if (state == FISH_DEFEATED)
        flags &= uint16_t(~INSTANCE_ENABLED);
}

// Checks the range again because Init leaves a fish of an unknown kind in existence.
bool cFishWarrior::IsVulnerable() { return kind < kFishKindCount && kFishKinds[kind].vulnerable; }

void cFishWarrior::Freeze()
{
    cEnemyUnit::Freeze();
    // A fish already falling is not brought down again.
    if (!fishPreset->Has(FISH_SLEEP) && state != FISH_DEFEATED)
        Fall();
}

// A kind without sleeping art is defeated instead. For a leaping fish the sleep is put off until
// it is back at its start height.
void cFishWarrior::FallAsleep()
{
    if (!fishPreset->Has(FISH_SLEEP)) {
        if (state != FISH_DEFEATED)
            Fall();
        return;
    }
    if (Leaping() || state == FISH_DEFEATED)
        return;
    StartSleep();
}

// ---- drawing

void cFishWarrior::Draw()
{
    if (fishPreset == nullptr)
        return;
    // The turned quad is needed only for a tilted picture; tiled sprites and those without an
    // image go the base's way even when tilted.
    if (tilt == 0.0f || (protoCopy.flags & PROTO_TILED) || player.GetDesc() == nullptr || player.GetDesc()->image == nullptr) {
        cEnemyUnit::Draw();
        return;
    }
    uint32_t colors[4], seconds[4];
    DrawnCornerColors(colors, seconds);
    const float local[4][2] = {{offsetX, offsetY},
                               {offsetX + width, offsetY},
                               {offsetX + width, offsetY + height},
                               {offsetX, offsetY + height}};
    const float a = tilt * kDegreesToRadians;
    const float c = CosF(a), s = SinF(a);
    vec2 quad[4];
    for (int i = 0; i < 4; ++i)
        quad[i] = ToScreen(x + local[i][0] * c + local[i][1] * s, y - local[i][0] * s + local[i][1] * c);
    // The animation position counts 1024 per cel, so 2560 shows cel 2.
    DrawSpriteQuad(quad, colors, seconds, player.GetDesc()->image, protoCopy.flags & PROTO_FLIP_X,
                   protoCopy.flags & PROTO_FLIP_Y, protoCopy.flags & PROTO_ADDITIVE, player.GetPosition() >> 10);
}
