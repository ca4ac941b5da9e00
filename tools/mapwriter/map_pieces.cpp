// Levels made of the pieces of other levels.
#include "tools/mapwriter/map_pieces.hpp"

#include <cstring>

namespace MapWriter {

namespace {

// Shifts maps and merges one into another while keeping their cross references valid. Positions of
// objects live in encoded property bytes and are decoded, moved and encoded again, while segments
// hold plain floats. AppendPiece copies the piece and translates its proto indices, layer indices
// and object numbers into those of the receiving map.
void MoveFloat(Property& property, float by)
{
    // A position stored with another type code or size stays as it is, as its bytes cannot be read
    // as a float.
    if (property.typeCode != TYPE_FLOAT || property.value.size() != sizeof(float))
        return;
    float value = 0;
    std::memcpy(&value, property.value.data(), sizeof value);
    property = Float(property.id, value + by);
}

}  // namespace

void MoveObject(Object& object, float dx, float dy)
{
    for (Property& property : object.properties) {
        if (property.id == PROP_X)
            MoveFloat(property, dx);
        else if (property.id == PROP_Y)
            MoveFloat(property, dy);
    }
}

void MoveMap(Map& map, float dx, float dy)
{
    for (Object& object : map.objects)
        MoveObject(object, dx, dy);
    for (cCollisionSegment& segment : map.segments) {
        segment.x0 += dx;
        segment.x1 += dx;
        segment.y0 += dy;
        segment.y1 += dy;
    }
}

std::vector<uint16_t> ObjectsOfType(const Map& map, int16_t type)
{
    std::vector<uint16_t> numbers;
    // An object whose proto index is out of range has no type and is passed over.
    for (size_t i = 0; i < map.objects.size(); ++i)
        if (map.objects[i].proto < map.protos.size() && map.protos[map.objects[i].proto].type == type)
            numbers.push_back(uint16_t(i + 1));
    return numbers;
}

void AppendPiece(Map& map, const Map& piece, const PieceOptions& o)
{
    // Taken before the insertion, so it is the offset of the piece's protos: with 5 protos in the
    // map, the piece's proto 2 becomes 7.
    const auto protoBase = uint16_t(map.protos.size());
    map.protos.insert(map.protos.end(), piece.protos.begin(), piece.protos.end());

    std::vector<int32_t> layers;
    for (const Layer& layer : piece.layers) {
        int32_t found = -1;
        // A layer already in the map keeps its own parallax; the piece's is used only for a layer
        // added here.
        for (size_t i = 0; i < map.layers.size() && found < 0; ++i)
            if (map.layers[i].name == layer.name)
                found = int32_t(i);
        if (found < 0)
            found = AddLayer(map, layer.name, layer.parallaxX, layer.parallaxY);
        layers.push_back(found);
    }

    // The numbers the kept objects take in the map, 0 for those left out.
    std::vector<int16_t> numbers(piece.objects.size() + 1, 0);
    int16_t next = int16_t(map.objects.size());
    // All numbers are settled before any object is copied, because a parent may come later in the
    // list than its child. With 10 objects in the map and the second of three dropped, numbers
    // becomes 0, 11, 0, 12.
    for (size_t i = 0; i < piece.objects.size(); ++i) {
        const Object& object = piece.objects[i];
        const bool dropped = o.dropTypeObjects && object.proto < piece.protos.size() &&
                             piece.protos[object.proto].type == o.dropType;
        numbers[i + 1] = dropped ? 0 : ++next;
    }
    for (size_t i = 0; i < piece.objects.size(); ++i) {
        if (numbers[i + 1] == 0)
            continue;
        Object object = piece.objects[i];
        object.proto = uint16_t(object.proto + protoBase);
        if (object.layer >= 0 && size_t(object.layer) < layers.size())
            object.layer = layers[size_t(object.layer)];
        // A child of a dropped object gets parent 0.
        if (object.header.parent > 0 && size_t(object.header.parent) < numbers.size())
            object.header.parent = numbers[size_t(object.header.parent)];
        MoveObject(object, o.dx, o.dy);
        map.objects.push_back(std::move(object));
    }

    for (cCollisionSegment segment : piece.segments) {
        // The exact comparison drops only truly vertical segments; a steep slope stays.
        if (o.dropWalls && segment.x0 == segment.x1)
            continue;
        segment.x0 += o.dx;
        segment.x1 += o.dx;
        segment.y0 += o.dy;
        segment.y1 += o.dy;
        map.segments.push_back(segment);
    }
}

}  // namespace MapWriter
