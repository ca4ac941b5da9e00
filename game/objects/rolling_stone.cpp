// cRollingStone: its map properties and its delayed push.
#include "game/objects/rolling_stone.hpp"

cRollingStone::cRollingStone() = default;

std::unique_ptr<cInstance> cRollingStone::Create() { return std::make_unique<cRollingStone>(); }

bool cRollingStone::Transfer(uint16_t propertyId, bool read, bool text, cTransferBuffer* buffer, uint8_t typeCode)
{
    switch (propertyId) {
    case PROP_ROLLING_STONE_START_DELAY: TransferU32(read, text, buffer, startDelay); return true;
    case PROP_ROLLING_STONE_PUSH_DURATION: TransferU32(read, text, buffer, pushTime); return true;
    case PROP_ROLLING_STONE_PUSH_X: TransferI16(read, text, buffer, pushX); return true;
    case PROP_ROLLING_STONE_PUSH_Y: TransferI16(read, text, buffer, pushY); return true;
    default: return cBaseStone::Transfer(propertyId, read, text, buffer, typeCode);
    }
}

void cRollingStone::Update()
{
    cBaseStone::Update();
    stoneTimer += 10;
    // The timer has already grown by 10, so a delay of 0 pushes on the first update and a delay of
    // 500 on the 51st. The rolling test keeps the push from being repeated on each tick. A pushX
    // of 150 becomes 1.5; as the base's tick has already run, a timed push starts to act on the
    // next one.
    if ((pushX != 0 || pushY != 0) && stoneTimer > startDelay && !IsRolling())
        ApplyImpulse(vec2{float(pushX) / 100.0f, float(pushY) / 100.0f}, pushTime);
}

void cRollingStone::OnContact(cInstance* other) { HitWhileRolling(other); }
