// The resource id table and the extraction of the loaded fonts and sounds.
#include "game/world/res_ids.hpp"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/app/resource_manager.hpp"

// Expands one resource list several ways, into the globals, a table of their addresses and a table
// of their names, so that an id indexes both tables. The extract functions fetch each resource by
// name from the manager and store it through its slot. Until then a font is null and a sound is
// -1. The lookup by name answers RESOURCE_ID_MAX for an unknown name, which is also the index of
// the extra null slot.
#define ORVO_DEFINE_FONT(name) Orvo::Font* name = nullptr;
#define ORVO_DEFINE_SOUND(name) int name = -1;
ORVO_RESOURCE_IDS(ORVO_DEFINE_FONT, ORVO_DEFINE_SOUND)
#undef ORVO_DEFINE_FONT
#undef ORVO_DEFINE_SOUND

#define ORVO_SLOT(name) static_cast<void*>(&name),
void* const gResourceSlots[RESOURCE_ID_MAX + 1] = {ORVO_RESOURCE_IDS(ORVO_SLOT, ORVO_SLOT) nullptr};
#undef ORVO_SLOT

namespace {

#define ORVO_NAME(name) #name,
const char* const kResourceNames[RESOURCE_ID_MAX] = {ORVO_RESOURCE_IDS(ORVO_NAME, ORVO_NAME)};
#undef ORVO_NAME

// The order in which the fonts are fetched.
constexpr ResourceId kFontFetchOrder[] = {FONT_GENERAL_ID,    FONT_MESSAGE_ID,    FONT_STAGE_ID, FONT_STAGE_NAME_ID,
                                          FONT_STAT_DARK_ID, FONT_STAT_LIGHT_ID, FONT_STORY_ID, FONT_TUTORIAL_ID};

}  // namespace

// Callers can index gResourceSlots with the result unchecked, since a failed lookup lands on the
// closing null slot.
int GetResourceIdByName(const char* name)
{
    // Built on first use and kept for the life of the process.
    static const std::unordered_map<std::string, int> names = [] {
        std::unordered_map<std::string, int> map;
        for (int id = 0; id < RESOURCE_ID_MAX; ++id)
            map.emplace(GetResourceNameById(id), id);
        return map;
    }();
    // Must come before the find, which would build a std::string from the null pointer.
    if (name == nullptr)
        return RESOURCE_ID_MAX;
    auto it = names.find(name);
    return it == names.end() ? RESOURCE_ID_MAX : it->second;
}

const char* GetResourceNameById(int id)
{
    if (id < 0 || id >= RESOURCE_ID_MAX)
        return "";
    return kResourceNames[id];
}

// Stops at the first font that throws; the globals filled before it keep their fonts.
bool ExtractFontResources(Orvo::ResourceManager* manager)
{
    try {
        for (ResourceId id : kFontFetchOrder)
            *static_cast<Orvo::Font**>(gResourceSlots[id]) = manager->RequireFont(kResourceNames[id]);
    } catch (const Orvo::ResourceManagerException&) {
        return false;
    }
    return true;
}

bool ExtractSoundResources(Orvo::ResourceManager* manager)
{
    // Fetched in ascending byte order of the names.
    std::vector<int> order;
    // Relies on the sounds filling the id range from kFirstSoundResourceId to the end, because the
    // slots are written as int below.
    for (int id = kFirstSoundResourceId; id < RESOURCE_ID_MAX; ++id)
        order.push_back(id);
    // Sorts the ids by their names, leaving the name table itself in id order.
    std::sort(order.begin(), order.end(),
              [](int a, int b) { return strcmp(kResourceNames[a], kResourceNames[b]) < 0; });
    try {
        for (int id : order)
            *static_cast<int*>(gResourceSlots[id]) = manager->RequireSound(kResourceNames[id]);
    } catch (const Orvo::ResourceManagerException&) {
        return false;
    }
    return true;
}
