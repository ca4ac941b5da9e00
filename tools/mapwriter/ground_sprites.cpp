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

// Sprites of the proto over [left, right) x [top, top + height), cut where x
// crosses a multiple of the image width.
void AddRow(Map& map, uint16_t proto, int32_t layer, float left, float right, float top, float height)
{
    const float width = float(kGroundImageWidth);
    while (left < right) {
        const float cut = std::min(right, (std::floor(left / width) + 1.0f) * width);
        AddObject(map, proto, layer, left, top, cut - left, height);
        left = cut;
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
    AddRow(map, backdrop, sky, -halfW, halfW, -halfH, 2 * halfH);

    const uint16_t top = AddProto(map, 200, {String(PROP_IMAGE, kGroundTopImage), Byte(kPropTiled, 1)});
    const uint16_t fill = AddProto(map, 200, {String(PROP_IMAGE, kGroundFillImage), Byte(kPropTiled, 1)});
    const float mapBottom = float(map.height) * 0.5f;
    const std::vector<cCollisionSegment> segments = map.segments;
    for (const cCollisionSegment& s : segments) {
        if (!Drawn(s) || Vertical(s) || s.x1 <= s.x0)
            continue;
        if (!(s.flags & SEGMENT_SOLID)) {
            const float y = std::min(s.y0, s.y1);
            AddRow(map, top, ground, s.x0, s.x1, y, kPlatformHeight + std::fabs(s.y1 - s.y0));
            continue;
        }
        // The earth reaches the block's depth when walls hang from both
        // ends, else the map's bottom (or a ceiling under the floor).
        const float wallL = WallBelow(segments, s.x0, s.y0), wallR = WallBelow(segments, s.x1, s.y1);
        const float blockDepth = wallL > 0 && wallR > 0 ? std::min(wallL, wallR) : 0;
        // A sloped floor goes in columns, each as high as the slope at its middle.
        const int columns = s.y0 == s.y1 ? 1 : std::max(1, int(std::ceil((s.x1 - s.x0) / kSlopeStep)));
        const float step = (s.x1 - s.x0) / float(columns);
        for (int c = 0; c < columns; ++c) {
            const float left = s.x0 + step * float(c);
            const float middle = left + step * 0.5f;
            const float y = s.y0 + (s.y1 - s.y0) * (middle - s.x0) / (s.x1 - s.x0);
            float bottom = blockDepth > 0 ? y + blockDepth
                                          : CeilingBelow(segments, left, left + step, y,
                                                         std::max(mapBottom, y + kMinFillDepth));
            const float strip = std::min(kGroundTopHeight, bottom - y);
            AddRow(map, top, ground, left, left + step, y, strip);
            if (bottom > y + strip)
                AddRow(map, fill, ground, left, left + step, y + strip, bottom - y - strip);
        }
    }
}

}  // namespace MapWriter
