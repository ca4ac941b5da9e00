// cRollingBarell: the barrel's loop, its hits on warriors and its break.
#include "game/objects/rolling_barell.hpp"

#include "game/effects/explosion.hpp"

namespace {

// Warriors: the only category a barrel hurts.
constexpr uint16_t kWarriorCategory = 4;
constexpr uint8_t kWoodExplosion = 1;

}  // namespace

cRollingBarell::cRollingBarell() { TakeLoopSound("BAREL_MOVE"); }

std::unique_ptr<cInstance> cRollingBarell::Create() { return std::make_unique<cRollingBarell>(); }

void cRollingBarell::OnContact(cInstance* other)
{
    if (IsRolling() && other != nullptr && other->GetCollisionCategory() == kWarriorCategory)
        other->OnImpact(-1.0f, this, vec2{0, 0}, 1);
}

void cRollingBarell::Destroy()
{
    cRollingItem::Destroy();
    SpawnExplosion(kWoodExplosion, this, WorldParticles());
    PlayObjectSound(this, "BAREL_DESTROY", 1.0f);
}
