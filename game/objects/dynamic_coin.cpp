// cDynamicCoin: flight, collection, expiry and drawing; dropping coins.
#include "game/objects/dynamic_coin.hpp"

#include <algorithm>

#include "framework/base/debug_printf.hpp"
#include "game/world/context.hpp"
#include "game/world/object_factory.hpp"
#include "game/world/sound_table.hpp"
#include "game/world/world.hpp"

namespace {

// Solid and one-way terrain and elevators.
constexpr uint16_t kCoinMask = MASK_SOLID_TERRAIN | MASK_ONE_WAY_TERRAIN | 0x2;
// Level flags: 2 water level, 1 its surface at height 0.
constexpr uint8_t kLevelWater = 0x2;
constexpr uint8_t kLevelWaterSurface = 0x1;
// A dropped coin whose kind gives no out-of-view time stays 500 ticks.
constexpr uint16_t kDefaultOutOfRangeLimit = 500;
// While a coin still touches its owner it ignores it for this many ticks.
constexpr uint32_t kOwnerGraceTicks = 20;

bool IsHero(const cInstance* object)
{
    return object != nullptr && object->GetProto() != nullptr && object->GetProto()->type == kTypeHero;
}

cContext* ContextOf(cWorld* world) { return world != nullptr ? world->GetOwner() : nullptr; }

}  // namespace

cBonusType* LevelBonusKind(cWorld* world, uint8_t kind)
{
    cContext* context = ContextOf(world);
    return context != nullptr && kind < kBonusKindCount ? &context->GetBonusKind(kind) : nullptr;
}

cDynamicCoin::cDynamicCoin()
{
    collisionCategory = kCoinCategory;
    mask = kCoinMask;
    responseMask = kCoinMask;
    mass = 0.0f;
    bounce = 1.0f;
    friction = 0.5f;
}

std::unique_ptr<cInstance> cDynamicCoin::Create() { return std::make_unique<cDynamicCoin>(); }

bool cDynamicCoin::Transfer(uint16_t propertyId, bool read, bool text, cTransferBuffer* buffer, uint8_t typeCode)
{
    if (propertyId != PROP_DYNAMIC_COIN_KIND)
        return cKinematic::Transfer(propertyId, read, text, buffer, typeCode);
    TransferByte(read, text, buffer, kind);
    // A bad kind is still stored and the property still counts as handled; the refusal itself
    // happens in Init, when TakeKind finds no record for it.
    if (read && kind >= kBonusKindCount)
        OutputDebugPrintf("dynamic coin: kind %u is not a bonus kind; the coin is left out\n", unsigned(kind));
    return true;
}

void cDynamicCoin::TakeKind(uint8_t newKind)
{
    kind = newKind;
    kindRecord = LevelBonusKind(world, kind);
    if (kindRecord == nullptr) {
        animTable = nullptr;
        return;
    }
    animation = kindRecord->animation;
    // The table handed over is the coin's own copied entry, a table of one, so 0 is the one valid
    // action.
    SetAnimTable(&animation);
    SetAction(0, true, false, true);
}

void cDynamicCoin::Init()
{
    cActionUnit::Init();
    TakeKind(kind);
    age = 0;
    if (kindRecord == nullptr) {
        // Refused: nothing to show or take; the world drops it.
        collisionCategory = mask = responseMask = 0;
        flags &= uint16_t(~INSTANCE_ENABLED);
        return;
    }
    if (HasFlag(INSTANCE_SPAWNED)) {
        protoCopy.flags |= 0xF;
        flags |= INSTANCE_ENABLED | INSTANCE_ACTIVE;
        const uint16_t destroyMs = uint16_t(kindRecord->destroyTime);
        // Milliseconds become ticks at 100 ticks a second: 5000 ms gives 500. The product is
        // formed in 32 bits because 5000 * 100 no longer fits in 16.
        outOfRangeLimit = kindRecord->destroyTime > 0 ? uint16_t(uint32_t(destroyMs) * 100 / 1000)
                                                      : kDefaultOutOfRangeLimit;
    }
}

void cDynamicCoin::SetCoinType(uint8_t newKind, const vec2& newVelocity)
{
    // Age and lifetime stay as they are, so changing the kind restarts the animation but not the
    // coin's time. With an unknown kind the velocity is still set, while the record and the table
    // become null.
    TakeKind(newKind);
    velocity = newVelocity;
}

void cDynamicCoin::MakeRainCoin(uint32_t lifetimeTicks)
{
    fadeIn = 25;
    lifetime = lifetimeTicks;
    gravityX = gravityY = 0.0f;
    rainCoin = 1;
}

void cDynamicCoin::LeaveRain()
{
    // Only the rain counts its coins: a dropped coin leaving must not let
    // the next rain start early.
    cContext* context = ContextOf(world);
    if (rainCoin != 0 && context != nullptr)
        context->CountRainCoinGone();
}

void cDynamicCoin::Update()
{
    cActionUnit::Update();
    // Drag acts before gravity is added below, which caps a free fall: with gravityY 0.3 the speed
    // settles where the 2% loss equals the gain, at 0.3 / 0.02 = 15 a tick.
    velocity.x *= 0.98f;
    velocity.y *= 0.98f;
    // touchingOwner holds what OnContact reported since the last Update, which cleared it at its
    // end. One tick without contact therefore forgets the owner, and from then on it is treated
    // like any other object. ReleaseFrom sets the flag in advance so that the first Update does
    // not drop the owner at once.
    if (touchingOwner == 0 || age > kOwnerGraceTicks)
        owner.Clear();
    ++age;
    // The age has already been raised here, so a lifetime of 1000 ends the coin on its 1001st
    // Update.
    if (lifetime != 0 && age > lifetime) {
        LeaveRain();
        flags &= uint16_t(~INSTANCE_ENABLED);
        return;
    }
    // Cuts off the endless small hops: 1.0 shrinks by 0.92 per terrain contact and falls below 0.1
    // after 28 of them (about 0.097).
    if (bounce < 0.1f)
        bounce = 0.0f;
    const uint8_t levelFlags = world != nullptr ? world->GetSettings()[SETTING_FLAGS] : 0;
    // Heights grow downwards. With both flags set, a coin at y = -5 is above the surface and
    // falls, while one at y = 5 is in the water and gets no gravity. With the water flag alone the
    // whole level counts as water.
    const bool inWater = (levelFlags & kLevelWater) != 0 && !((levelFlags & kLevelWaterSurface) != 0 && y <= 0.0f);
    if (!inWater) {
        velocity.x += gravityX;
        velocity.y += gravityY;
    }
    touchingOwner = 0;
}

void cDynamicCoin::OnCollide(cContact* contact, vec2* position, vec2* newVelocity)
{
    cKinematic::OnCollide(contact, position, newVelocity);
    // The decay follows the base call, so this contact is still handled with the old bounce and
    // the loss shows from the next one on.
    bounce *= 0.92f;
}

void cDynamicCoin::OnContact(cInstance* other)
{
    if (other == nullptr)
        return;
    // Tested before the hero check, so a hero who released the coin himself cannot collect it
    // while he is still its owner.
    if (other == owner.Get()) {
        touchingOwner = 1;
        return;
    }
    if (!IsHero(other) || kindRecord == nullptr || !HasFlag(INSTANCE_ENABLED))
        return;
    if (kindRecord->sound[0] != '\0')
        PlayObjectSound(this, kindRecord->sound, 1.0f);
    if (cContext* context = ContextOf(world))
        context->OnItemCollected(this);
    LeaveRain();
    // With the flag cleared, a further contact fails the enabled test above, so a coin is neither
    // paid out nor taken off the rain's count twice.
    flags &= uint16_t(~INSTANCE_ENABLED);
    collisionCategory = mask = responseMask = 0;
}

bool cDynamicCoin::IsInRange() { return rainCoin != 0 || cKinematic::IsInRange(); }

void cDynamicCoin::Deactivate() { flags &= uint16_t(~INSTANCE_ENABLED); }

void cDynamicCoin::Reset()
{
    cKinematic::Reset();
    velocity = vec2{};
}

// With fadeIn 25, age 5 gives 5 * 255 / 25 = 51 and age 24 gives 244. A fadeIn of 0 fails the
// comparison at once, which also keeps the division from being reached.
int32_t cDynamicCoin::FadeInAlpha() const { return age < fadeIn ? int32_t(age * 255 / fadeIn) : -1; }

bool cDynamicCoin::IsBlinkedOut() const
{
    // Unsigned on purpose: a lifetime below 100 never blinks.
    if (lifetime == 0 || age <= lifetime - 100u)
        return false;
    // Counts the last 100 ticks in blocks of ten and hides the odd blocks. For a lifetime of 1000
    // the coin is shown at ages 901 to 909, hidden from 910 to 919, shown from 920 to 929 and so
    // on.
    return ((age - lifetime + 100u) / 10u) % 2u == 1u;
}

void cDynamicCoin::Draw()
{
    const int32_t alpha = FadeInAlpha();
    if (alpha >= 0) {
        uint32_t saved[4];
        std::copy(std::begin(cornerColor), std::end(cornerColor), saved);
        // Replaces just the alpha byte. The corner colours are put back after drawing, so the fade
        // leaves no trace in the coin's own colours.
        for (uint32_t& color : cornerColor)
            color = (color & 0x00FFFFFFu) | uint32_t(alpha) << 24;
        cActionUnit::Draw();
        std::copy(std::begin(saved), std::end(saved), cornerColor);
        return;
    }
    if (IsBlinkedOut())
        return;
    cActionUnit::Draw();
}

// ---- dropping coins

uint8_t DropKindForRoll(int32_t lives, float health, int32_t roll)
{
    const bool enoughLives = lives >= 3;
    // Gives 21, 14 and 7 for 0, 1 and 2 lives.
    const int32_t lifeWeight = enoughLives ? 5 : (3 - lives) * 21 / 3;
    int32_t armorWeight;
    if (health < 4.0f)
        armorWeight = int32_t((4.0f - health) * (enoughLives ? 50.0f : 80.0f) * 0.25f);
    else
        armorWeight = enoughLives ? 20 : 45;
    const struct {
        uint8_t kind;
        int32_t weight;
    } weights[] = {{12, lifeWeight}, {13, armorWeight}, {1, 100}, {0, 500}};
    // Walks the running sum until it passes the roll. With 3 lives and health 4 the sums are 5,
    // 25, 125 and 625: rolls 0-4 give kind 12, 5-24 kind 13, 25-124 kind 1, and the others kind 0.
    // Rolls beyond the total reach the return below, which is kind 0 too. An entry of weight 0 is
    // never chosen.
    int32_t sum = 0;
    for (const auto& entry : weights) {
        sum += entry.weight;
        if (sum > roll)
            return entry.kind;
    }
    return 0;
}

uint8_t PickDropType(cWorld* world)
{
    cContext* context = ContextOf(world);
    if (context == nullptr)
        return 0;
    // r x 1000 / 32768 of the next 15-bit value.
    const int32_t roll = NextRandom(context->RandomSeed(), 1000);
    return DropKindForRoll(context->GetLives(), context->GetHealth(), roll);
}

void SpawnCoins(uint8_t count, const vec2& position, cWorld* world, const vec2& baseSpeed, const vec2& randomSpeed,
                cInstance* owner, cLayer* layer, float firstAngle, float lastAngle)
{
    if (count == 0 || world == nullptr)
        return;
    // Divides by count, not count - 1, so the last angle itself is not used: four coins from 0 to
    // 2 leave at 0, 0.5, 1 and 1.5. Over a full circle this keeps the last coin off the first
    // one's direction. The angle advances in the loop header, so a skipped coin leaves its gap.
    const float step = (lastAngle - firstAngle) / float(count);
    float angle = firstAngle;
    for (int i = 0; i < count; ++i, angle += step) {
        const uint8_t kind = PickDropType(world);
        if (kind >= kBonusKindCount)
            continue;
        auto* coin = dynamic_cast<cDynamicCoin*>(SpawnObject(kTypeDynamicCoin, world));
        if (coin == nullptr)
            continue;
        const int32_t r1 = NextRandom(gRandomState, 32768);
        const int32_t r2 = NextRandom(gRandomState, 32768);
        // The sine is negated because heights grow downwards: an angle of pi / 2 with a positive
        // speed has to give a negative y velocity.
        const vec2 velocity{CosF(angle) * (baseSpeed.x + float(r1) * randomSpeed.x / 32768.0f),
                            -SinF(angle) * (baseSpeed.y + float(r2) * randomSpeed.y / 32768.0f)};
        coin->SetDrawLayer(layer);
        coin->SetCoinType(kind, velocity);
        coin->SetPosition(position.x, position.y);
        coin->ReleaseFrom(owner);
        if (kind == 12 || kind == 13)
            coin->DisableGravity();
    }
}
