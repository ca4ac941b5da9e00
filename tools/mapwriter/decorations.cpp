// Decorations placed in a map by name.
#include "tools/mapwriter/decorations.hpp"

namespace MapWriter {

// A name's position here becomes Decoration::piece, so reordering the names renumbers the pieces.
const char* const kDecorationPieceNames[kDecorationPieces] = {
    "flowers", "bush",  "rock", "fence",   "sign",    "mushroom", "shell",
    "tuft",    "stump", "cactus", "pot", "snowman", "crystal", "fern",
};

// On failure only *why is written; on success every field but id is set, which stays as the caller
// had it.
bool MakeDecoration(const std::string& name, double x, double y, double w, double h, double halfWidth,
                    double halfHeight, Decoration* decoration, std::string* why)
{
    int piece = -1;
    for (int i = 0; i < kDecorationPieces; ++i)
        if (name == kDecorationPieceNames[i])
            piece = i;
    if (piece < 0) {
        *why = "a decoration is named after its piece (";
        for (int i = 0; i < kDecorationPieces; ++i)
            *why += std::string(i == 0 ? "" : ", ") + kDecorationPieceNames[i];
        *why += "), not '" + name + "'";
        return false;
    }
    // One missing dimension is enough to count as a point: (500, 300) gives a 64-pixel box from
    // (468, 236), its bottom still at 300.
    if (w <= 0 || h <= 0) {
        // A point: the piece's foot stands on it.
        w = h = kDecorationSize;
        x -= w / 2;
        y -= h;
    }
    decoration->piece = piece;
    // Subtracting the halves moves the origin from the map's corner to its centre: 468 with a half
    // of 1000 becomes -532.
    decoration->x = float(x - halfWidth);
    decoration->y = float(y - halfHeight);
    decoration->width = float(w);
    decoration->height = float(h);
    return true;
}

}  // namespace MapWriter
