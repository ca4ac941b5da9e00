// The rolling items' test level "data/maps/rolling_test.map": the hero, a
// barrel, a boulder and a cannon on a dusty floor between two walls.
#pragma once

#include <cstdint>

#include "tools/datagen/sample_data.hpp"
#include "tools/mapwriter/map_writer.hpp"

namespace DataGen {

// Where the rolling test level puts its objects (feet or top-left, y down).
struct RollingLevelLayout {
    float floorY = 200;
    float heroX = -300;
    float barrelX = -600;           // behind the hero; its box rests on the floor
    float stoneX = 200;
    int16_t stonePushX = -30;       // hundredths of a pixel per tick
    uint32_t stoneDelayMs = 500, stonePushMs = 300;
    float cannonX = 450, cannonY = 170;  // the barrel's pivot
};

// "data/maps/rolling_test.map": layers "back" and "player"; a dusty floor
// between two walls; the hero, a barrel, a boulder that starts rolling
// towards the hero after its delay and a cannon, all made by the factory
// from protos that meet others with their whole box (none owns terrain
// edges).
MapWriter::Map MakeRollingLevel(const RollingLevelLayout& layout = {});
constexpr const char* kRollingLevelPath = "data/maps/rolling_test.map";

// Adds the level with its ".wrf" file to the data set.
bool AddRollingLevel(GeneratorContext& ctx);

}  // namespace DataGen
