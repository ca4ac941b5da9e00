// The type-id table of the object factory and run-time spawning.
#include "game/world/object_factory.hpp"

#include <map>

#include "game/world/folder.hpp"
#include "game/world/layer.hpp"
#include "game/world/lights.hpp"
#include "game/world/world.hpp"

namespace {

using Maker = std::unique_ptr<cInstance> (*)();

std::map<int16_t, Maker>& InstalledClasses()
{
    static std::map<int16_t, Maker> classes;
    return classes;
}

}  // namespace

void InstallObjectFactory(const ObjectFactoryEntry* table, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        InstalledClasses()[table[i].type] = table[i].create;
}

void ResetObjectFactory() { InstalledClasses().clear(); }

std::unique_ptr<cInstance> CreateWorldObject(int16_t type)
{
    if (type == kTypeLayer)
        return std::make_unique<cLayer>();
    if (type == kTypeFolder)
        return std::make_unique<cFolder>();
    if (type == kTypeOmni)
        return std::make_unique<cOmni>();
    const auto& classes = InstalledClasses();
    const auto found = classes.find(type);
    if (found != classes.end() && found->second != nullptr)
        return found->second();
    return std::make_unique<cDynamic>();
}

cInstance* SpawnObject(int16_t type, cWorld* world)
{
    std::unique_ptr<cInstance> made = CreateWorldObject(type);
    cProto fresh(type);
    made->Setup(world, &fresh);
    made->SetFlag(INSTANCE_SPAWNED);
    cInstance* object = made.release();  // the world's spawn queue takes it
    if (world != nullptr)
        world->QueueSpawned(object);
    return object;
}
