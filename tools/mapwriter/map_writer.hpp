// The map writer: builds "MAP_V3.0" level maps and their ".wrf" segment
// files from a description in memory (protos, objects, plain sprites,
// layers with parallax and members, typed property records, terrain).
// Tests and the sample-data generator make their levels with it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/world/collision_grid.hpp"
#include "game/world/map_types.hpp"
#include "game/world/property_ids.hpp"

namespace MapWriter {

using Bytes = std::vector<uint8_t>;

// Type codes of property records, by the width of their value: the map's
// own (game/world/map_types.hpp).
using ::TypeCode;
using ::TYPE_I32;
using ::TYPE_I16;
using ::TYPE_I8;
using ::TYPE_U32;
using ::TYPE_U16;
using ::TYPE_U8;
using ::TYPE_FLOAT;
using ::TYPE_STRING;

// One property record: id, type code, value bytes.
struct Property {
    uint16_t id = 0;
    uint8_t typeCode = 0;
    Bytes value;
};

Property Byte(uint16_t id, uint8_t value);
Property U16(uint16_t id, uint16_t value);
Property I16(uint16_t id, int16_t value);
Property U32(uint16_t id, uint32_t value);
Property I32(uint16_t id, int32_t value);
Property Float(uint16_t id, float value);
Property String(uint16_t id, const std::string& value);

// The proto properties of a level object updated every tick, the extra
// ones after them.
std::vector<Property> Updated(std::vector<Property> extra = {});
// The same for an object a run meets: it also meets the hero with its whole
// box (the contact shape flag).
std::vector<Property> Touched(std::vector<Property> extra = {});

// The 30-byte object header: parent number and per corner R, G, B, A of
// the colour and R, G, B of the second colour (default opaque white, black).
struct ObjectHeader {
    int16_t parent = 0;
    std::array<std::array<uint8_t, 7>, 4> corners{{{255, 255, 255, 255, 0, 0, 0},
                                                   {255, 255, 255, 255, 0, 0, 0},
                                                   {255, 255, 255, 255, 0, 0, 0},
                                                   {255, 255, 255, 255, 0, 0, 0}}};
};

struct Proto {
    int16_t type = kTypePlain;
    std::vector<Property> properties;
};

struct Object {
    uint16_t proto = 0;     // index into the proto table
    ObjectHeader header;
    std::vector<Property> properties;
    int32_t layer = -1;     // index of the layer it is a member of, -1 for none
};

struct Layer {
    int16_t type = kTypeLayer;
    std::vector<Property> protoProperties;
    ObjectHeader header;
    std::string name;
    float parallaxX = 1.0f, parallaxY = 1.0f;
    std::vector<uint16_t> extraMembers;  // numbers listed beyond the objects that name this layer
    std::vector<Property> properties;    // after the parallax pair
};

struct Map {
    uint8_t version = 4;                          // above 3: the settings block is written
    std::array<uint8_t, 64> settings{{1}};
    std::array<uint8_t, 128> rawHeader{};
    int32_t width = 0, height = 0;
    std::vector<Proto> protos;
    std::vector<Object> objects;                   // numbered from 1 in this order
    std::vector<Layer> layers;
    std::vector<cCollisionSegment> segments;       // the ".wrf" file
};

// Convenience: a proto appended, returning its index.
uint16_t AddProto(Map& map, int16_t type, std::vector<Property> properties = {});
// An object at (x, y) of the given size in a layer, returning its number
// (1-based).
uint16_t AddObject(Map& map, uint16_t proto, int32_t layer, float x, float y, float width, float height,
                   std::vector<Property> properties = {});
// A layer appended, returning its index.
int32_t AddLayer(Map& map, const std::string& name, float parallaxX = 1.0f, float parallaxY = 1.0f);
// The index of the first layer of that name, or -1 when there is none.
int32_t FindLayer(const Map& map, const std::string& name);

// The start every level shares: its size and the layers "back" (at half
// speed) and "player", then "front" unless it is left out.
enum class LevelLayers { kBackAndPlayer, kWithFront };
struct LevelStart {
    Map map;
    int32_t back = 0, player = 1;
};
LevelStart StartLevel(int32_t width, int32_t height, LevelLayers layers = LevelLayers::kWithFront);

// The map file's bytes. The plain count is the number of objects whose
// proto is of type kTypePlain; each layer lists the objects that name it, then its
// extra members.
Bytes EncodeMap(const Map& map);
// The ".wrf" file's bytes.
Bytes EncodeSegments(const Map& map);
// Writes the map and its ".wrf" file beside it (the map path must end in
// ".map"), each atomically. False with the error text otherwise.
bool WriteMap(const Map& map, const std::string& mapPath, std::string* error = nullptr);

}  // namespace MapWriter
