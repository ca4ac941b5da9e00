// cStaticCoin: loading, the glow clock, drawing and collection.
#include "game/objects/static_coin.hpp"

#include "framework/base/debug_printf.hpp"
#include "game/objects/bonus_glow.hpp"
#include "game/objects/dynamic_coin.hpp"
#include "game/world/context.hpp"
#include "game/world/layer.hpp"
#include "game/world/sound_table.hpp"

// Runs a level bonus from loading to pick-up. Init looks up the record of the loaded kind; a null
// kindRecord then marks a refused coin, which Update switches off and Draw and OnContact ignore.
// For an accepted coin Update advances the animation and the ticks that drive the glow, and
// contact with the hero reports the coin to the context and retires it.
cStaticCoin::cStaticCoin()
{
    collisionCategory = kCoinCategory;
}

std::unique_ptr<cInstance> cStaticCoin::Create() { return std::make_unique<cStaticCoin>(); }

uint16_t cStaticCoin::OrderOf(cInstance* coin)
{
    const auto* staticCoin = dynamic_cast<const cStaticCoin*>(coin);
    return staticCoin != nullptr ? staticCoin->orderNumber : 0;
}

bool cStaticCoin::Transfer(uint16_t propertyId, bool read, bool text, cTransferBuffer* buffer, uint8_t typeCode)
{
    switch (propertyId) {
    case PROP_STATIC_COIN_KIND:
        TransferByte(read, text, buffer, kind);
        // The value is stored and loading goes on; the coin is refused later, when Init finds no
        // record.
        if (read && kind >= kBonusKindCount)
            OutputDebugPrintf("static coin: kind %u is not a bonus kind; the coin is left out\n", unsigned(kind));
        return true;
    case PROP_STATIC_COIN_LUCKY_STAR_NUMBER: TransferU16(read, text, buffer, orderNumber); return true;
    default: return cActionUnit::Transfer(propertyId, read, text, buffer, typeCode);
    }
}

void cStaticCoin::Init()
{
    cActionUnit::Init();
    kindRecord = LevelBonusKind(world, kind);
    if (kindRecord == nullptr) {
        collisionCategory = 0;
        return;
    }
    // SetAnimTable gets the address of this member, so the copy must be filled before the action
    // starts.
    animation = kindRecord->animation;
    SetAnimTable(&animation);
    SetAction(0, true, false, true);
}

void cStaticCoin::Update()
{
    if (kindRecord == nullptr) {
        flags &= uint16_t(~INSTANCE_ENABLED);
        return;
    }
    cActionUnit::Update();
    ++ticks;
}

void cStaticCoin::Draw()
{
    if (kindRecord == nullptr)
        return;
    const vec2 parallax = layer != nullptr ? vec2{layer->GetParallaxX(), layer->GetParallaxY()} : vec2{1.0f, 1.0f};
    for (int n = 0; n < 2; ++n)
        DrawBonusGlow(n, kindRecord->glows[n], vec2{x, y}, ticks, parallax);
    cActionUnit::Draw();
}

void cStaticCoin::OnContact(cInstance* other)
{
    if (kindRecord == nullptr || other == nullptr || other->GetProto() == nullptr || other->GetProto()->type != kTypeHero)
        return;
    if (kindRecord->sound[0] != '\0')
        PlayObjectSound(this, kindRecord->sound, 1.0f);
    // The context is told while the coin is still enabled and keeps its kind and number.
    if (world != nullptr && world->GetOwner() != nullptr)
        world->GetOwner()->OnItemCollected(this);
    // Category 0 is also what a refused coin gets, so that it touches nothing.
    flags &= uint16_t(~INSTANCE_ENABLED);
    collisionCategory = 0;
}
