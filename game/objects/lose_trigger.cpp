// cLoseTrigger: set-up.
#include "game/objects/lose_trigger.hpp"

cLoseTrigger::cLoseTrigger() = default;

std::unique_ptr<cInstance> cLoseTrigger::Create() { return std::make_unique<cLoseTrigger>(); }

// Sets only bounds and category; contact handling stays with the base class.
void cLoseTrigger::Init()
{
    UpdateBounds();
    collisionCategory = 128;
}
