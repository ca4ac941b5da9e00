// cSecretTrigger: construction.
#include "game/objects/secret_trigger.hpp"

cSecretTrigger::cSecretTrigger() = default;

cInstance* cSecretTrigger::Create() { return new cSecretTrigger(); }
