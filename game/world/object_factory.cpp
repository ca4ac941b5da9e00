// The type-id table of the object factory and run-time spawning.
#include "game/world/object_factory.hpp"

#include <map>

#include "game/world/folder.hpp"
#include "game/world/layer.hpp"
#include "game/world/lights.hpp"
#include "game/world/world.hpp"

namespace {

template <typename T>
cInstance* Make()
{
    return new T();
}

std::map<int16_t, cInstance* (*)()>& InstalledClasses()
{
    static std::map<int16_t, cInstance* (*)()> classes;
    return classes;
}

}  // namespace

void InstallObjectFactory(const ObjectFactoryEntry* table, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        InstalledClasses()[table[i].type] = table[i].create;
}

void ResetObjectFactory() { InstalledClasses().clear(); }

cInstance* CreateWorldObject(int16_t type)
{
    if (type == kTypeLayer)
        return Make<cLayer>();
    if (type == kTypeFolder)
        return Make<cFolder>();
    if (type == kTypeOmni)
        return Make<cOmni>();
    const auto& classes = InstalledClasses();
    const auto found = classes.find(type);
    if (found != classes.end() && found->second != nullptr)
        return found->second();
    return Make<cDynamic>();
}

cInstance* SpawnObject(int16_t type, cWorld* world)
{
    cInstance* object = CreateWorldObject(type);
    cProto fresh(type);
    object->Setup(world, &fresh);
    object->flags |= INSTANCE_SPAWNED;
    if (world != nullptr)
        PushObject(world->spawnQueue, object);
    return object;
}
