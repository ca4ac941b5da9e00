// cBaseStone: the stones' loop, their hits and their break.
#include "game/objects/base_stone.hpp"

#include "game/effects/explosion.hpp"
#include "game/world/world.hpp"

namespace {

// cBombBird::Init gives its riders the same category, so the test below matches them too.
constexpr uint16_t kWarriorCategory = 4;
constexpr uint8_t kStoneExplosion = 2;

}  // namespace

cBaseStone::cBaseStone() { TakeLoopSound("STONE_MOVE"); }

void cBaseStone::Destroy()
{
    cRollingItem::Destroy();
    SpawnExplosion(kStoneExplosion, this, WorldParticles());
    PlayObjectSound(this, "STONE_DESTROY", 1.0f);
}

void cBaseStone::HitWhileRolling(cInstance* other)
{
    // The enabled test also stops a stone that has just broken on the hero from hitting again.
    if (!IsRolling() || other == nullptr || !HasFlag(INSTANCE_ENABLED))
        return;
    // The hero is hurt whichever way the stone rolls; the category 4 case also needs movement
    // towards the target.
    if (other->GetProto() != nullptr && other->GetProto()->type == kTypeHero) {
        other->OnImpact(-1.0f, this, vec2{0, 0}, 1);
        Destroy();
        flags &= uint16_t(~INSTANCE_ENABLED);
        return;
    }
    if (other->GetCollisionCategory() == kWarriorCategory && IsMovingTowards(other))
        other->OnImpact(-1.0f, this, vec2{0, 0}, 1);
}
