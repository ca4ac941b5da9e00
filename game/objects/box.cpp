// cBox: breaking open.
#include "game/objects/box.hpp"

#include "game/hero/hero.hpp"
#include "game/objects/dynamic_coin.hpp"
#include "game/world/sound_table.hpp"
#include "game/world/world.hpp"

namespace {

constexpr float kPi = 3.14159265358979f;
// Categories that break a box besides the hero.
constexpr uint16_t kProjectileCategory = 128;
constexpr uint16_t kRollingItemCategory = 16;

}  // namespace

cBox::cBox()
{
    collisionCategory = 256;
}

std::unique_ptr<cInstance> cBox::Create() { return std::make_unique<cBox>(); }

void cBox::Init() { InitAtPosition(); }

bool cBox::Transfer(uint16_t propertyId, bool read, bool text, cTransferBuffer* buffer, uint8_t typeCode)
{
    if (propertyId != PROP_BOX_KIND)
        return cUnit::Transfer(propertyId, read, text, buffer, typeCode);
    TransferByte(read, text, buffer, boxByte);
    return true;
}

void cBox::OnContact(cInstance* other)
{
    if (other == nullptr || !HasFlag(INSTANCE_ENABLED))
        return;
    // The hero is recognised by prototype type, because the other two kinds of breaker are told
    // apart by collision category alone.
    const bool hero = other->GetProto() != nullptr && other->GetProto()->type == kTypeHero;
    if (!hero && other->GetCollisionCategory() != kProjectileCategory && other->GetCollisionCategory() != kRollingItemCategory)
        return;
    // Y grows downwards, so the negative components push the hero up. A projectile or rolling item
    // fails the cast and gets no impulse.
    if (auto* heroUnit = dynamic_cast<cHero*>(other))
        heroUnit->ApplyImpulse(vec2{0.0f, -1.7f}, vec2{0.0f, -1.0f}, 200);
    // 5 + r x 5 / 32768: five to nine coins.
    const uint8_t count = uint8_t(5 + NextRandom(gRandomState, 5));
    SpawnCoins(count, vec2{x, y}, world, vec2{1.0f, 3.0f}, vec2{2.0f, 5.0f}, other, layer, 0.0f, kPi);
    PlayObjectSound(this, "BOX", 1.0f);
    // Disabling the box is what makes it break only once: a further contact stops at the flag test
    // above, so no second batch of coins is thrown. The coins and the sound come first, while the
    // box is still enabled.
    flags &= uint16_t(~INSTANCE_ENABLED);
}
