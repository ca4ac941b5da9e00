// What tests set up of a world that the game leaves to ResetWorld and the
// level context: a particle system of the case's own (or none), the
// context the world answers to, the lists and the level settings a map
// would give.
#pragma once

#include <memory>

#include "game/world/world.hpp"

struct WorldTestAccess {
    static std::unique_ptr<cWorldParticles>& Particles(cWorld& world) { return world.particles; }
    static cContext*& Owner(cWorld& world) { return world.owner; }
    // The lists a case fills by hand where the map reader or the world's
    // list keeping would.
    static cPtrList& ObjectList(cWorld& world) { return world.objectList; }
    static cPtrList& ActiveList(cWorld& world) { return world.activeList; }
    static cPtrList& Layers(cWorld& world) { return world.layers; }
    static cPtrList& SpawnQueue(cWorld& world) { return world.spawnQueue; }
    static cPtrList& Lights(cWorld& world) { return world.lights; }
    // The level settings bytes a case gives its level without a map.
    static uint8_t (&Settings(cWorld& world))[kLevelSettingsSize] { return world.settings; }
};
