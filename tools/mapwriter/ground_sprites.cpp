// Plain sprites drawing a level's terrain and sky.
#include "tools/mapwriter/ground_sprites.hpp"

#include <algorithm>
#include <cmath>

namespace MapWriter {

namespace {

// Proto property of the tiled flag: the image repeats over the rectangle.
constexpr uint16_t kPropTiled = 71;

bool Vertical(const cCollisionSegment& s) { return std::fabs(s.x1 - s.x0) < std::fabs(s.y1 - s.y0); }

bool Drawn(const cCollisionSegment& s)
{
    return (s.flags & (SEGMENT_SWITCHABLE | SEGMENT_OFF)) == 0 && (s.x0 != s.x1 || s.y0 != s.y1);
}

// The length of a solid wall hanging down from (x, y), 0 when there is none.
float WallBelow(const std::vector<cCollisionSegment>& segments, float x, float y)
{
    float depth = 0;
    for (const cCollisionSegment& s : segments) {
        if (!Drawn(s) || !(s.flags & SEGMENT_SOLID) || s.x0 != s.x1 || s.x0 != x)
            continue;
        const float top = std::min(s.y0, s.y1), bottom = std::max(s.y0, s.y1);
        if (top == y)
            depth = std::max(depth, bottom - top);
    }
    return depth;
}

// The highest ceiling (a segment drawn right to left) below y over [left, right].
float CeilingBelow(const std::vector<cCollisionSegment>& segments, float left, float right, float y, float bottom)
{
    for (const cCollisionSegment& s : segments) {
        if (!Drawn(s) || Vertical(s) || s.x1 >= s.x0)
            continue;
        if (s.x1 >= right || s.x0 <= left)
            continue;
        const float top = std::min(s.y0, s.y1);
        if (top > y)
            bottom = std::min(bottom, top);
    }
    return bottom;
}

int32_t InsertLayer(Map& map, size_t at, const std::string& name, float parallax)
{
    Layer layer;
    layer.name = name;
    layer.parallaxX = layer.parallaxY = parallax;
    map.layers.insert(map.layers.begin() + std::ptrdiff_t(at), layer);
    for (Object& object : map.objects)
        if (object.layer >= int32_t(at))
            ++object.layer;
    return int32_t(at);
}

// Sprites of the proto over [left, right) x [top, bottom), cut where x
// crosses a multiple of the image width and, with a row height, where y
// crosses a multiple of that.
void AddPieces(Map& map, uint16_t proto, int32_t layer, float left, float right, float top, float bottom,
               float rowHeight = 0)
{
    const float width = float(kGroundImageWidth);
    for (float y = top; y < bottom;) {
        const float nextY = rowHeight > 0 ? std::min(bottom, (std::floor(y / rowHeight) + 1.0f) * rowHeight) : bottom;
        for (float x = left; x < right;) {
            const float nextX = std::min(right, (std::floor(x / width) + 1.0f) * width);
            AddObject(map, proto, layer, x, y, nextX - x, nextY - y);
            x = nextX;
        }
        y = nextY;
    }
}

}  // namespace

void AddGroundSprites(Map& map)
{
    const int32_t sky = InsertLayer(map, 0, kSkyLayerName, kSkyParallax);
    size_t playerAt = map.layers.size();
    for (size_t i = 0; i < map.layers.size(); ++i)
        if (map.layers[i].name == "player") {
            playerAt = i;
            break;
        }
    const int32_t ground = InsertLayer(map, playerAt, kGroundLayerName, 1.0f);

    // The backdrop covers the slow layer's whole travel and a full-screen
    // view around it, in pieces as wide as its image (stretched only down).
    const float width = float(kGroundImageWidth);
    const float halfW = std::ceil((float(map.width) * kSkyParallax * 0.5f + 1200.0f) / width) * width;
    const float halfH = float(map.height) * 0.5f * kSkyParallax + 800.0f;
    const uint16_t backdrop = AddProto(map, 200, {String(PROP_IMAGE, kBackdropSkyImage)});
    AddPieces(map, backdrop, sky, -halfW, halfW, -halfH, halfH);

    const uint16_t top = AddProto(map, 200, {String(PROP_IMAGE, kGroundTopImage)});
    const uint16_t fill = AddProto(map, 200, {String(PROP_IMAGE, kGroundFillImage), Byte(kPropTiled, 1)});
    const float mapBottom = float(map.height) * 0.5f;
    const std::vector<cCollisionSegment> segments = map.segments;
    for (const cCollisionSegment& s : segments) {
        if (!Drawn(s) || Vertical(s) || s.x1 <= s.x0)
            continue;
        if (!(s.flags & SEGMENT_SOLID)) {
            const float y = std::min(s.y0, s.y1);
            AddPieces(map, top, ground, s.x0, s.x1, y, y + kPlatformHeight + std::fabs(s.y1 - s.y0));
            continue;
        }
        // The earth reaches the block's depth when walls hang from both
        // ends, else the map's bottom (or a ceiling under the floor).
        const float wallL = WallBelow(segments, s.x0, s.y0), wallR = WallBelow(segments, s.x1, s.y1);
        const float blockDepth = wallL > 0 && wallR > 0 ? std::min(wallL, wallR) : 0;
        const auto bottomAt = [&](float left, float right, float y) {
            return blockDepth > 0 ? y + blockDepth
                                  : CeilingBelow(segments, left, right, y, std::max(mapBottom, y + kMinFillDepth));
        };
        const auto addEarth = [&](float left, float right, float y, float bottom) {
            if (bottom > y)
                AddPieces(map, fill, ground, left, right, y, bottom, float(kGroundFillImageHeight));
        };
        if (s.y0 == s.y1) {
            const float bottom = bottomAt(s.x0, s.x1, s.y0);
            const float strip = std::min(kGroundTopHeight, bottom - s.y0);
            AddPieces(map, top, ground, s.x0, s.x1, s.y0, s.y0 + strip);
            addEarth(s.x0, s.x1, s.y0 + strip, bottom);
            continue;
        }
        // A slope goes in columns, each as high as the slope at its middle,
        // down to its lower end's grass; the earth below that is one piece.
        const float low = std::max(s.y0, s.y1) + kGroundTopHeight;
        const int columns = std::max(1, int(std::ceil((s.x1 - s.x0) / kSlopeStep)));
        const float step = (s.x1 - s.x0) / float(columns);
        for (int c = 0; c < columns; ++c) {
            const float left = s.x0 + step * float(c);
            const float y = s.y0 + (s.y1 - s.y0) * (left + step * 0.5f - s.x0) / (s.x1 - s.x0);
            const float bottom = std::min(low, bottomAt(left, left + step, y));
            const float strip = std::min(kGroundTopHeight, bottom - y);
            AddPieces(map, top, ground, left, left + step, y, y + strip);
            addEarth(left, left + step, y + strip, bottom);
        }
        addEarth(s.x0, s.x1, low, bottomAt(s.x0, s.x1, low));
    }
}

}  // namespace MapWriter
