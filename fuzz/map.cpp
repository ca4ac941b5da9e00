// Fuzzes the map reader: the input is a whole map file image, read into a
// fresh world with the level objects installed, whose lists are then built
// and which then runs a few ticks and is cleared. The bytes sit in a buffer
// of exactly their size, so any read past the end shows.
#include <cstdint>
#include <cstring>
#include <memory>

#include "game/objects/level_objects.hpp"
#include "game/world/instance.hpp"
#include "game/world/map_file.hpp"
#include "game/world/math_helpers.hpp"
#include "game/world/world.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool installed = [] {
        BuildSinCosTables();
        InstallLevelObjects();
        return true;
    }();
    (void)installed;
    if (size > (1 << 20))
        return 0;
    auto bytes = std::make_unique<uint8_t[]>(size);
    if (size != 0)
        std::memcpy(bytes.get(), data, size);

    cWorld world;
    ResetWorld(&world);
    const bool ok = ReadMapImage(&world, bytes.get(), int32_t(size));
    if (!ok && world.GetObjectList().count != 0)
        __builtin_trap();
    BuildWorldLists(&world);
    EnableAllObjects(&world);
    SetView(800, 600, &world, 0, 0);
    for (int i = 0; i < 3; ++i)
        UpdateWorld(&world);
    return 0;
}
