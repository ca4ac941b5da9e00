// Every object a loaded world holds, for tests that look through a level.
#pragma once

#include <cstdint>
#include <vector>

#include "game/world/folder.hpp"
#include "game/world/proto.hpp"
#include "game/world/world.hpp"

namespace TestSupport {

// Calls visit with each of the world's objects that has a proto, the
// folders' children included (a folder is visited before its children).
template <typename Visit>
void ForEachWorldObject(cWorld& world, Visit visit)
{
    std::vector<cInstance*> pending;
    for (uint32_t i = 0; i < world.GetObjectList().count; ++i)
        pending.push_back(world.GetObjectList().At<cInstance>(i));
    while (!pending.empty()) {
        cInstance* object = pending.back();
        pending.pop_back();
        if (object == nullptr || object->GetProto() == nullptr)
            continue;
        visit(object);
        if (cFolder* folder = object->AsFolder())
            for (uint32_t k = 0; k < folder->GetChildren().count; ++k)
                pending.push_back(folder->GetChildren().At<cInstance>(k));
    }
}

}  // namespace TestSupport
