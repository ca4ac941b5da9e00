// The drawn ground of a level made of collision segments alone: plain
// sprites under its floors and platforms and beside its walls and ceilings
// in a layer behind the hero's, and a sky backdrop in a slow layer at the
// back.
#pragma once

#include <string>

#include "tools/mapwriter/map_writer.hpp"

namespace MapWriter {

// The images the ground sprites show (the sample-data generator draws them):
// a grass-topped strip along each floor, an earth tile repeated below it,
// a rock tile repeated beside walls and above ceilings, and a sky gradient
// stretched over the backdrop.
constexpr const char* kGroundTopImage = "data/images/ground_top.png";
constexpr const char* kGroundFillImage = "data/images/ground_fill.png";
constexpr const char* kGroundRockImage = "data/images/ground_rock.png";
constexpr const char* kBackdropSkyImage = "data/images/backdrop_sky.png";
// Translucent water, repeated over a pond's body behind the ground.
constexpr const char* kWaterBodyImage = "data/images/water_body.png";
constexpr const char* kWaterBodyLayerName = "water";
constexpr int kWaterBodyImageHeight = 256;

// Layer names and sizes of the drawn ground.
constexpr const char* kGroundLayerName = "ground";
constexpr const char* kSkyLayerName = "sky";
constexpr float kSkyParallax = 0.25f;
constexpr float kGroundTopHeight = 32;   // the grass strip along a floor
constexpr float kPlatformHeight = 24;    // a one-way platform's plank
constexpr float kMinFillDepth = 256;     // earth below a floor at least this deep
constexpr float kSlopeStep = 16;         // sloped floors are drawn in columns this wide
// The images are this wide and the sprites are cut where world x is a
// multiple of it: each sprite then shows its image one texel to a pixel
// across without wrapping, which the software device draws as straight runs
// of texels (a wrapped or stretched texture costs it several times as much).
constexpr int kGroundImageWidth = 1024;
// The earth and the rock repeat down in pieces this high, cut where world
// y is a multiple of it, so that each piece shows its image once. The
// grass strip and the sky are stretched over their rectangles.
constexpr int kGroundFillImageHeight = 256;
constexpr int kGroundRockImageHeight = 256;
// A wall whose solid side runs on further than this before other terrain
// or the map's edge stands free: it gets a band of rock this thick.
constexpr float kFreeWallReach = 1024;
constexpr float kWallThickness = 64;
// The rock's face (beside a wall, above a ceiling) is a band this wide of
// the rock tinted darker by this shade (of 255 in each colour channel).
constexpr float kRockFaceWidth = 6;
constexpr uint8_t kRockFaceShade = 140;

// The far scenery along the horizon (hills, the sea, a wood...) is a band
// this high, its upper part clear; its base stands this far below the
// level's floor as the view first shows it, hidden by the ground.
constexpr int kHorizonImageHeight = 256;
constexpr float kHorizonBaseDepth = 24;

// The images one level's ground is drawn with (the meadow's by default).
struct GroundLook {
    std::string top = kGroundTopImage, fill = kGroundFillImage, rock = kGroundRockImage;
    std::string sky = kBackdropSkyImage;
    // The band of far scenery in the sky's layer and the image stretched
    // below it (the colour of the band's foot); none when empty.
    std::string horizon, horizonBase;
};

// Adds the drawn ground to the map: a layer "ground" (parallax 1) just
// before the layer "player" (or last when there is none) holding, for every
// floor segment (drawn left to right, not steeper than 45 degrees), a strip
// of the top tile along it and the fill tile below it down to the map's
// bottom (or to the depth of the block when walls hang from both its ends,
// or to a ceiling under it), and for every one-way platform a plank of the
// top tile; then rock over the solid side of every part of a solid wall
// (steeper than 45 degrees) or ceiling (drawn right to left, its solid
// above) that the grass and earth do not already cover, as far as the next
// terrain or the map's edge, its face a darker band. A straight wall's
// solid side is that of the ground it continues, else the one where the
// next terrain or the edge is nearer; a slope's is on the right going from
// its first point to its second. A layer "sky" comes first with one
// backdrop sprite covering every view. Segments that lie on an object's edge (switchable or off) are
// left out: their objects draw themselves. Objects keep their numbers: the
// sprites come after them. With a horizon the sky layer also holds that
// band across the level, placed by the hero's start so that its foot lies
// just under the floor he stands on when the level starts, and its base
// image below it down to the sky's bottom.
void AddGroundSprites(Map& map, const GroundLook& look = {});

// Inserts a layer at the index; the objects of that layer and later ones
// move one on. Returns the index.
int32_t InsertLayer(Map& map, size_t at, const std::string& name, float parallax);
// Sprites of the proto over [left, right) x [top, bottom), cut where x
// crosses a multiple of the image width and, with a row height, where y
// crosses a multiple of that.
void AddPieces(Map& map, uint16_t proto, int32_t layer, float left, float right, float top, float bottom,
               float rowHeight = 0);
// The body of a pond over the rectangle: the translucent water image in a
// layer of its own just before the layer "player", so that the drawn ground
// (added later, just before "player" too) covers it where the pond's banks
// and bottom are, and the hero and the fish swim in front of it.
void AddWaterBody(Map& map, float left, float right, float top, float bottom);

}  // namespace MapWriter
