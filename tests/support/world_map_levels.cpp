/*
 * Collects level names from the map's points by walking its objects and nested folders, then drops
 * repeats and sorts.
 */
#include "tests/support/world_map_levels.hpp"

#include <algorithm>
#include <cstdio>

#include "game/objects/map_point.hpp"
#include "game/world/folder.hpp"
#include "game/world/world.hpp"

namespace TestSupport {

std::vector<std::string> WorldMapLevels(const cWorld& map)
{
    std::vector<std::string> levels;
    std::vector<cInstance*> pending;
    for (uint32_t i = 0; i < map.GetObjectList().count; ++i)
        pending.push_back(map.GetObjectList().At<cInstance>(i));
    // The pending list serves as a stack, so folders at any depth are opened without recursion;
    // the order of visits doesn't matter, as the names are sorted at the end.
    while (!pending.empty()) {
        cInstance* object = pending.back();
        pending.pop_back();
        if (cFolder* folder = object->AsFolder()) {
            for (uint32_t k = 0; k < folder->GetChildren().count; ++k)
                pending.push_back(folder->GetChildren().At<cInstance>(k));
        } else if (auto* point = dynamic_cast<cMapPoint*>(object)) {
            char name[32];
            // Stage 0 with level 4 gives "map1-5".
            std::snprintf(name, sizeof name, "map%d-%d", int(point->Stage()) + 1, int(point->Level()) + 1);
            if (std::find(levels.begin(), levels.end(), name) == levels.end())
                levels.push_back(name);
        }
    }
    // The order is that of text, not numbers: "map1-10" comes before "map1-2".
    std::sort(levels.begin(), levels.end());
    return levels;
}

}  // namespace TestSupport
