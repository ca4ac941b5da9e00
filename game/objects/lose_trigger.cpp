// cLoseTrigger: construction.
#include "game/objects/lose_trigger.hpp"

cLoseTrigger::cLoseTrigger() = default;

cInstance* cLoseTrigger::Create() { return new cLoseTrigger(); }

void cLoseTrigger::Init()
{
    cInstance::Init();
    collisionCategory = 128;
}
