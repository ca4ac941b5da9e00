// The map writer's encoding of protos, objects and layers.
#include "tools/mapwriter/map_writer.hpp"

#include <cstring>
#include <utility>

#include "platform/files/atomic_file.hpp"

namespace MapWriter {

namespace {

// Builds a map in memory and encodes it as the level file and its collision file. The Add
// functions append to the map and return the index or number that later calls refer to, so protos
// and layers come before the objects that use them. EncodeMap then writes the header, protos,
// objects and layers in that order, each as size-prefixed records. References are written as they
// stand, without a check, so callers must pass on the values they were given.
template <typename T>
void Put(Bytes& out, T value)
{
    // The value's bytes go out lowest first: a 16-bit 0x1234 becomes 34 12. T may be at most eight
    // bytes wide to fit in bits.
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof value);
    for (size_t i = 0; i < sizeof value; ++i)
        out.push_back(uint8_t(bits >> (8 * i)));
}

// The number of bytes written follows from T alone, so the type code must name a type of the same
// width; the functions below pair the two.
template <typename T>
Property Make(uint16_t id, uint8_t code, T value)
{
    Property p{id, code, {}};
    Put(p.value, value);
    return p;
}

// Neither a count nor a length is written for the list: the type code tells a value's extent, and
// the enclosing record's size tells where the list ends.
void PutProperties(Bytes& out, const std::vector<Property>& properties)
{
    for (const Property& p : properties) {
        Put(out, p.id);
        out.push_back(p.typeCode);
        out.insert(out.end(), p.value.begin(), p.value.end());
    }
}

void PutHeader(Bytes& out, const ObjectHeader& header)
{
    Put(out, header.parent);
    for (const auto& corner : header.corners)
        out.insert(out.end(), corner.begin(), corner.end());
}

// Starts a record: a size placeholder, filled in by EndRecord.
size_t BeginRecord(Bytes& out)
{
    // An offset is kept, not a pointer, because the buffer may move as it grows.
    const size_t start = out.size();
    Put(out, int32_t(0));
    return start;
}

void EndRecord(Bytes& out, size_t start)
{
    // The size counts its own four bytes: a record begun at 100 with the buffer now ending at 110
    // gets 10.
    const int32_t size = int32_t(out.size() - start);
    std::memcpy(out.data() + start, &size, sizeof size);
}

// An object with a proto index out of range counts as not plain.
bool IsPlain(const Map& map, const Object& object)
{
    return object.proto < map.protos.size() && map.protos[object.proto].type == kTypePlain;
}

}  // namespace

Property Byte(uint16_t id, uint8_t value) { return Make(id, TYPE_U8, value); }
Property U16(uint16_t id, uint16_t value) { return Make(id, TYPE_U16, value); }
Property I16(uint16_t id, int16_t value) { return Make(id, TYPE_I16, value); }
Property U32(uint16_t id, uint32_t value) { return Make(id, TYPE_U32, value); }
Property I32(uint16_t id, int32_t value) { return Make(id, TYPE_I32, value); }
Property Float(uint16_t id, float value) { return Make(id, TYPE_FLOAT, value); }

Property String(uint16_t id, const std::string& value)
{
    Property p{id, TYPE_STRING, Bytes(value.begin(), value.end())};
    // The closing zero marks the string's end, as no length is stored: "ab" takes three bytes.
    p.value.push_back(0);
    return p;
}

std::vector<Property> Updated(std::vector<Property> extra)
{
    std::vector<Property> properties{Byte(PROP_DYNAMIC, 1), Byte(PROP_UPDATED, 1)};
    properties.insert(properties.end(), extra.begin(), extra.end());
    return properties;
}

std::vector<Property> Touched(std::vector<Property> extra)
{
    // The contact flag goes in front of the extras, and Updated puts its two flags before that.
    extra.insert(extra.begin(), Byte(PROP_CONTACT_SHAPE, 1));
    return Updated(std::move(extra));
}

uint16_t AddProto(Map& map, int16_t type, std::vector<Property> properties)
{
    map.protos.push_back({type, std::move(properties)});
    return uint16_t(map.protos.size() - 1);
}

uint16_t AddObject(Map& map, uint16_t proto, int32_t layer, float x, float y, float width, float height,
                   std::vector<Property> properties)
{
    Object object;
    object.proto = proto;
    object.layer = layer;
    object.properties = {Float(PROP_X, x), Float(PROP_Y, y), Float(PROP_WIDTH, width), Float(PROP_HEIGHT, height)};
    object.properties.insert(object.properties.end(), properties.begin(), properties.end());
    map.objects.push_back(std::move(object));
    // Object numbers start at 1, unlike proto and layer indices: the first object added returns 1,
    // which leaves 0 free to mean no object.
    return uint16_t(map.objects.size());
}

int32_t AddLayer(Map& map, const std::string& name, float parallaxX, float parallaxY)
{
    Layer layer;
    layer.name = name;
    layer.parallaxX = parallaxX;
    layer.parallaxY = parallaxY;
    map.layers.push_back(std::move(layer));
    return int32_t(map.layers.size() - 1);
}

int32_t FindLayer(const Map& map, const std::string& name)
{
    // With duplicate names the first layer wins.
    for (size_t i = 0; i < map.layers.size(); ++i)
        if (map.layers[i].name == name)
            return int32_t(i);
    return -1;
}

LevelStart StartLevel(int32_t width, int32_t height, LevelLayers layers)
{
    LevelStart start;
    start.map.width = width;
    start.map.height = height;
    // The order of these calls fixes the indices: "back" is 0, "player" 1 and "front", when asked
    // for, 2.
    start.back = AddLayer(start.map, "back", 0.5f, 0.5f);
    start.player = AddLayer(start.map, "player");
    if (layers == LevelLayers::kWithFront)
        AddLayer(start.map, "front");
    return start;
}

Bytes EncodeMap(const Map& map)
{
    Bytes out(std::begin("MAP_V3.0"), std::begin("MAP_V3.0") + 8);
    out.push_back(map.version);
    // The settings block exists only from version 4 on and sits between the version byte and the
    // raw header.
    if (map.version > 3)
        out.insert(out.end(), map.settings.begin(), map.settings.end());
    out.insert(out.end(), map.rawHeader.begin(), map.rawHeader.end());
    Put(out, map.width);
    Put(out, map.height);

    Put(out, uint16_t(map.protos.size()));
    for (const Proto& proto : map.protos) {
        const size_t start = BeginRecord(out);
        Put(out, proto.type);
        PutProperties(out, proto.properties);
        EndRecord(out, start);
    }

    uint16_t plain = 0;
    // Both counts stand ahead of the object records, so the plain ones are counted in a pass of
    // their own: 5 objects with 2 plain give 3, then 2. The records themselves stay in map order,
    // because an object's number is its position.
    for (const Object& object : map.objects)
        plain += IsPlain(map, object) ? 1 : 0;
    Put(out, uint16_t(map.objects.size() - plain));
    Put(out, plain);
    for (const Object& object : map.objects) {
        const size_t start = BeginRecord(out);
        Put(out, object.proto);
        PutHeader(out, object.header);
        PutProperties(out, object.properties);
        EndRecord(out, start);
    }

    Put(out, uint16_t(map.layers.size()));
    for (size_t index = 0; index < map.layers.size(); ++index) {
        const Layer& layer = map.layers[index];
        // A layer takes two records, one laid out like a proto and one like an object.
        size_t start = BeginRecord(out);
        Put(out, layer.type);
        PutProperties(out, layer.protoProperties);
        EndRecord(out, start);

        start = BeginRecord(out);
        Put(out, uint16_t(0));
        PutHeader(out, layer.header);
        out.insert(out.end(), layer.name.begin(), layer.name.end());
        out.push_back(0);
        std::vector<uint16_t> members;
        // An object's own record does not name its layer; membership is written only here, as
        // 1-based numbers. An object whose layer index matches no layer is still written but
        // appears in no list.
        for (size_t i = 0; i < map.objects.size(); ++i)
            if (map.objects[i].layer == int32_t(index))
                members.push_back(uint16_t(i + 1));
        members.insert(members.end(), layer.extraMembers.begin(), layer.extraMembers.end());
        // Counted after the extra members have joined, so that the count covers them too.
        Put(out, uint16_t(members.size()));
        for (uint16_t number : members)
            Put(out, number);
        PutProperties(out, {Float(PROP_LAYER_PARALLAX_X, layer.parallaxX), Float(PROP_LAYER_PARALLAX_Y, layer.parallaxY)});
        PutProperties(out, layer.properties);
        EndRecord(out, start);
    }
    return out;
}

Bytes EncodeSegments(const Map& map) { return EncodeCollisionFile(map.segments); }

bool WriteMap(const Map& map, const std::string& mapPath, std::string* error)
{
    auto fail = [&](const std::string& text) {
        if (error != nullptr)
            *error = text;
        return false;
    };
    // The second path is worked out first, so a name without the .map ending fails before anything
    // is written.
    const auto wrfPath = MakeCollisionFilePath(mapPath);
    if (!wrfPath)
        return fail("a map path must end in .map: " + mapPath);
    const Bytes mapBytes = EncodeMap(map), wrfBytes = EncodeSegments(map);
    if (!Platform::WriteFileAtomically(mapPath, mapBytes.data(), mapBytes.size()))
        return fail("cannot write " + mapPath);
    if (!Platform::WriteFileAtomically(*wrfPath, wrfBytes.data(), wrfBytes.size()))
        return fail("cannot write " + *wrfPath);
    return true;
}

}  // namespace MapWriter
