// Two-pixel bevelled edges of the framework's own controls and dialog frames.
#pragma once

#include "framework/base/color.hpp"

namespace Orvo {

class Graphics;

// The colours of the outer ring's top and left sides, the outer ring's bottom
// and right sides, then the same for the ring one pixel inside it.
struct BevelColors {
    Color outerTopLeft;
    Color outerBottomRight;
    Color innerTopLeft;
    Color innerBottomRight;
};

constexpr Color kBevelFace(212, 212, 212, 255);
constexpr Color kBevelLight(255, 255, 255, 255);
constexpr Color kBevelShadow(128, 128, 128, 255);
constexpr Color kBevelDark(64, 64, 64, 255);

// The edge of a text field or list: the box looks pressed in.
constexpr BevelColors kSunkenBevel{kBevelShadow, kBevelLight, kBevelDark, kBevelFace};
// The frame of a dialog window: lit from inside its outer ring.
constexpr BevelColors kWindowBevel{kBevelFace, kBevelDark, kBevelLight, kBevelShadow};

// Draws the two rings along the inside of the box; nothing when it is empty.
void DrawBevel(Graphics* g, int x, int y, int w, int h, const BevelColors& colors);

}  // namespace Orvo
