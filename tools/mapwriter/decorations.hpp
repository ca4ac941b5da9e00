// Decorations a designer places in a map: the editor's object layer
// "decor" holds points (or boxes) named after a piece ("fern", "sign",
// ...); the data generator draws each piece in the level's stage colours
// and time of day, standing on its place, behind the hero. They are art
// only: no object of the level, no collision.
#pragma once

#include <cstdint>
#include <string>

namespace MapWriter {

constexpr const char* kDecorLayer = "decor";

// The pieces, by the names a designer gives them.
constexpr int kDecorationPieces = 14;
extern const char* const kDecorationPieceNames[kDecorationPieces];

// The piece's usual size, for a point.
constexpr float kDecorationSize = 64;

struct Decoration {
    int64_t id = 0;                          // the editor's object id: pieces are drawn in its order
    int piece = 0;                           // index into kDecorationPieceNames
    float x = 0, y = 0, width = 0, height = 0;  // its box in the level's coordinates, standing on y + height
};

// The decoration of the editor object named `name` at (x, y) of size (w, h)
// in the editor's pixels (a point's place is where the piece stands, a
// box's is its top left), in the level centred by the halves. False with
// the reason when the name is no piece's.
bool MakeDecoration(const std::string& name, double x, double y, double w, double h, double halfWidth,
                    double halfHeight, Decoration* decoration, std::string* why);

}  // namespace MapWriter
