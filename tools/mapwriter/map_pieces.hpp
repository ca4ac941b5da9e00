// Building levels out of other levels: objects moved, and one map's
// objects, protos and terrain copied into another at an offset.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/mapwriter/map_writer.hpp"

namespace MapWriter {

// The object's position properties moved by (dx, dy).
void MoveObject(Object& object, float dx, float dy);
// Every object and terrain segment of the map moved by (dx, dy).
void MoveMap(Map& map, float dx, float dy);
// The numbers (1-based) of the objects whose proto has the type.
std::vector<uint16_t> ObjectsOfType(const Map& map, int16_t type);

struct PieceOptions {
    float dx = 0, dy = 0;
    bool dropTypeObjects = false;  // objects of dropType are left out (a second hero, say)
    int16_t dropType = 0;
    bool dropWalls = false;        // vertical segments are left out
};

// The piece's protos, objects (in layers of the same name, added where the
// map has none; folders keep their children) and segments appended to the
// map, moved by the offset.
void AppendPiece(Map& map, const Map& piece, const PieceOptions& options);

}  // namespace MapWriter
