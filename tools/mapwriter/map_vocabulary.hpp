// The map's vocabulary by name, made from the kinds' table
// (game/objects/object_kinds.cpp): every object type the object factory
// makes and every property id its class (with its bases) and its proto
// read, each with a name, the type code its value is written with and its
// default. The level converter reads names against it and writes ids; the
// editor's object-types file is made from it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/world/object_factory.hpp"
#include "tools/mapwriter/map_writer.hpp"

namespace MapWriter {

// A property by name, as the kinds' table declares it.
using PropertyName = KindProperty;

struct ObjectKind {
    int16_t type = kTypePlain;
    const char* name = "";
    // Every property an object or a proto of this kind may hold: the
    // proto's, the instance's, then the class's own.
    std::vector<PropertyName> properties;
    // What an object of this kind placed in the editor by its type alone
    // (no proto, no tile) stands on: the proto's records every such
    // object shares, and its size where the editor gives none. A kind
    // without them (placeable false) needs a proto.
    bool placeable = false;
    std::vector<Property> proto;
    float width = 0, height = 0;
    // Where the game's place lies on the object's rectangle.
    uint8_t anchor = ANCHOR_CORNER;
};

// Every kind of object, in the order of their type ids.
const std::vector<ObjectKind>& ObjectKinds();
const ObjectKind* FindKind(int16_t type);
const ObjectKind* FindKind(std::string_view name);
// The kind's property of that id or name, or null.
const PropertyName* FindProperty(const ObjectKind& kind, uint16_t id);
const PropertyName* FindProperty(const ObjectKind& kind, std::string_view name);

// The editor's object-types file: one type per kind with the properties a
// designer sets (raw fields and the instance's place and size left out: the
// editor's own geometry holds those), each with its editor type and its
// class's default.
std::string ObjectTypesXml();

}  // namespace MapWriter
