// Plain sprites drawing a level's terrain and sky.
#include "tools/mapwriter/ground_sprites.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tools/mapwriter/map_pieces.hpp"

namespace MapWriter {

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

void AddPieces(Map& map, uint16_t proto, int32_t layer, float left, float right, float top, float bottom,
               float rowHeight)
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

namespace {

// The index of the layer "player", or the layer count when there is none.
size_t PlayerLayerAt(const Map& map)
{
    const int32_t player = FindLayer(map, "player");
    return player < 0 ? map.layers.size() : size_t(player);
}

// Steeper than 45 degrees.
bool Vertical(const cCollisionSegment& s) { return std::fabs(s.x1 - s.x0) < std::fabs(s.y1 - s.y0); }

bool Drawn(const cCollisionSegment& s)
{
    return (s.flags & (SEGMENT_SWITCHABLE | SEGMENT_OFF)) == 0 && (s.x0 != s.x1 || s.y0 != s.y1);
}

bool DrawnSolid(const cCollisionSegment& s) { return Drawn(s) && (s.flags & SEGMENT_SOLID); }

// The side of a wall its solid lies on by the terrain's winding (solid on
// the right going from the first point to the second, as below a floor
// drawn left to right): +1 right for a wall drawn upwards, -1 left.
int WindingSide(const cCollisionSegment& s) { return s.y1 < s.y0 ? 1 : -1; }

// The length of a solid wall hanging down from (x, y), 0 when there is none.
float WallBelow(const std::vector<cCollisionSegment>& segments, float x, float y)
{
    float depth = 0;
    for (const cCollisionSegment& s : segments) {
        if (!DrawnSolid(s) || s.x0 != s.x1 || s.x0 != x)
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

struct Box {
    float left, top, right, bottom;
    bool surface = false;  // its top is a floor's surface, open above
    bool Holds(float x, float y) const { return x > left && x < right && y > top && y < bottom; }
};

// An interval of [from, to) less the given intervals: what is left of it,
// in order.
std::vector<std::pair<float, float>> Uncovered(float from, float to, std::vector<std::pair<float, float>> covers)
{
    std::sort(covers.begin(), covers.end());
    std::vector<std::pair<float, float>> left;
    float at = from;
    for (const auto& [a, b] : covers) {
        if (a > at)
            left.push_back({at, std::min(a, to)});
        at = std::max(at, b);
        if (at >= to)
            break;
    }
    if (at < to)
        left.push_back({at, to});
    // Slivers of less than a pixel are rounding, not terrain.
    std::erase_if(left, [](const auto& p) { return p.second - p.first < 1.0f; });
    return left;
}

// Draws the ground of one map: the floors first (recording the solid area
// their grass and earth cover), then the walls and ceilings whose solid is
// not covered yet, in rock.
class GroundBuilder {
public:
    GroundBuilder(Map& map, int32_t layer, const GroundLook& look)
        : mMap(map), mLayer(layer), mLook(look), mSegments(map.segments), mHalfWidth(float(map.width) * 0.5f),
          mHalfHeight(float(map.height) * 0.5f)
    {
        mTop = AddProto(map, kTypePlain, {String(PROP_IMAGE, look.top)});
        mFill = AddProto(map, kTypePlain, {String(PROP_IMAGE, look.fill), Byte(PROP_TILED, 1)});
    }

    void AddFloors();
    void AddWalls();
    void AddCeilings();

private:
    void AddFloor(const cCollisionSegment& s);
    // Solid ground over the box: the proto's pieces, and the box recorded
    // as covered.
    void AddSolid(uint16_t proto, const Box& box, float rowHeight = 0)
    {
        if (box.right <= box.left || box.bottom <= box.top)
            return;
        AddPieces(mMap, proto, mLayer, box.left, box.right, box.top, box.bottom, rowHeight);
        mCovered.push_back(box);
    }
    // Rock over the box, its face (the edge facing the open side: -1 left,
    // +1 right, 0 the bottom) a band of darker rock, so that the edge the
    // hero meets shows.
    void AddRock(const Box& box, int face)
    {
        if (mRock == 0)
            mRock = AddProto(mMap, kTypePlain, {String(PROP_IMAGE, mLook.rock), Byte(PROP_TILED, 1)});
        if (box.right <= box.left || box.bottom <= box.top)
            return;
        Box band = box, rest = box;
        if (face < 0)
            band.right = rest.left = std::min(box.right, box.left + kRockFaceWidth);
        else if (face > 0)
            band.left = rest.right = std::max(box.left, box.right - kRockFaceWidth);
        else
            band.top = rest.bottom = std::max(box.top, box.bottom - kRockFaceWidth);
        const float row = float(kGroundRockImageHeight);
        AddPieces(mMap, mRock, mLayer, rest.left, rest.right, rest.top, rest.bottom, row);
        const size_t firstBand = mMap.objects.size();
        AddPieces(mMap, mRock, mLayer, band.left, band.right, band.top, band.bottom, row);
        for (size_t i = firstBand; i < mMap.objects.size(); ++i)
            for (auto& corner : mMap.objects[i].header.corners)
                corner[0] = corner[1] = corner[2] = kRockFaceShade;
        mCovered.push_back(box);
    }
    // The distance from (x, y) along a ray in direction (dx, dy) (one of
    // them 0, the other 1 or -1) to the first solid segment crossing it, the
    // first covered box, or the map's edge. Crossings nearer than half a
    // pixel are the segment the ray starts on.
    float Reach(float x, float y, int dx, int dy) const;
    // The side of the wall at x that the covered ground meeting the part
    // of it over [top, bottom) puts its solid on: the side of ground ending
    // at its top or starting at its bottom, but the other side of a floor
    // at its foot (open above). -1 left, +1 right, 0 none or both.
    int CoveredSide(float x, float top, float bottom) const
    {
        bool left = false, right = false;
        for (const Box& b : mCovered) {
            const bool above = std::fabs(b.bottom - top) <= 0.5f, below = std::fabs(b.top - bottom) <= 0.5f;
            if (!above && !below)
                continue;
            const bool onLeft = b.left < x - 0.5f && b.right >= x - 0.5f;
            const bool onRight = b.right > x + 0.5f && b.left <= x + 0.5f;
            const bool flip = below && b.surface;
            left = left || (flip ? onRight : onLeft);
            right = right || (flip ? onLeft : onRight);
        }
        return left == right ? 0 : left ? -1 : 1;
    }
    bool IsCovered(float x, float y) const
    {
        return std::any_of(mCovered.begin(), mCovered.end(), [&](const Box& b) { return b.Holds(x, y); });
    }
    void AddWallRock(float top, float bottom, float faceX, int side);

    Map& mMap;
    int32_t mLayer;
    const GroundLook& mLook;
    const std::vector<cCollisionSegment> mSegments;  // a copy: the sprites are added to the map
    float mHalfWidth, mHalfHeight;
    uint16_t mTop = 0, mFill = 0, mRock = 0;
    std::vector<Box> mCovered;
};

float GroundBuilder::Reach(float x, float y, int dx, int dy) const
{
    float reach = dx > 0 ? mHalfWidth - x : dx < 0 ? x + mHalfWidth : dy > 0 ? mHalfHeight - y : y + mHalfHeight;
    reach = std::max(reach, 0.0f);
    const auto take = [&](float d) {
        if (d > 0.5f)
            reach = std::min(reach, d);
    };
    for (const cCollisionSegment& s : mSegments) {
        if (!DrawnSolid(s))
            continue;
        if (dx != 0) {
            if (s.y0 == s.y1 || y < std::min(s.y0, s.y1) || y > std::max(s.y0, s.y1))
                continue;
            take((s.x0 + (s.x1 - s.x0) * (y - s.y0) / (s.y1 - s.y0) - x) * float(dx));
        } else {
            if (s.x0 == s.x1 || x < std::min(s.x0, s.x1) || x > std::max(s.x0, s.x1))
                continue;
            take((s.y0 + (s.y1 - s.y0) * (x - s.x0) / (s.x1 - s.x0) - y) * float(dy));
        }
    }
    for (const Box& b : mCovered) {
        if (dx != 0 && y > b.top && y < b.bottom)
            take(dx > 0 ? b.left - x : x - b.right);
        else if (dy != 0 && x > b.left && x < b.right)
            take(dy > 0 ? b.top - y : y - b.bottom);
    }
    return reach;
}

void GroundBuilder::AddFloors()
{
    for (const cCollisionSegment& s : mSegments)
        if (Drawn(s) && !Vertical(s) && s.x1 > s.x0)
            AddFloor(s);
}

void GroundBuilder::AddFloor(const cCollisionSegment& s)
{
    if (!(s.flags & SEGMENT_SOLID)) {
        const float y = std::min(s.y0, s.y1);
        AddPieces(mMap, mTop, mLayer, s.x0, s.x1, y, y + kPlatformHeight + std::fabs(s.y1 - s.y0));
        return;
    }
    // The earth reaches the block's depth when walls hang from both
    // ends, else the map's bottom (or a ceiling under the floor).
    const float mapBottom = mHalfHeight;
    const float wallL = WallBelow(mSegments, s.x0, s.y0), wallR = WallBelow(mSegments, s.x1, s.y1);
    const float blockDepth = wallL > 0 && wallR > 0 ? std::min(wallL, wallR) : 0;
    const auto bottomAt = [&](float left, float right, float y) {
        return blockDepth > 0 ? y + blockDepth
                              : CeilingBelow(mSegments, left, right, y, std::max(mapBottom, y + kMinFillDepth));
    };
    const auto addEarth = [&](float left, float right, float y, float bottom) {
        AddSolid(mFill, {left, y, right, bottom}, float(kGroundFillImageHeight));
    };
    if (s.y0 == s.y1) {
        const float bottom = bottomAt(s.x0, s.x1, s.y0);
        const float strip = std::min(kGroundTopHeight, bottom - s.y0);
        AddSolid(mTop, {s.x0, s.y0, s.x1, s.y0 + strip, true});
        addEarth(s.x0, s.x1, s.y0 + strip, bottom);
        return;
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
        AddSolid(mTop, {left, y, left + step, y + strip, true});
        addEarth(left, left + step, y + strip, bottom);
    }
    addEarth(s.x0, s.x1, low, bottomAt(s.x0, s.x1, low));
}

void GroundBuilder::AddWalls()
{
    for (const cCollisionSegment& s : mSegments) {
        if (!DrawnSolid(s) || !Vertical(s))
            continue;
        const float top = std::min(s.y0, s.y1), bottom = std::max(s.y0, s.y1);
        if (s.x0 == s.x1) {
            // A straight wall: its parts that no ground touches yet. A
            // part goes on the solid of the ground it continues, when that
            // lies on one side only; else its solid side is the one where
            // the next terrain or the map's edge is nearer (the side facing
            // the open level reaches further), the winding deciding a tie.
            // (Levels draw their walls either way round, so the winding
            // alone cannot tell.)
            std::vector<std::pair<float, float>> covers;
            for (const Box& b : mCovered)
                if (b.left <= s.x0 + 0.5f && b.right >= s.x0 - 0.5f)
                    covers.push_back({b.top, b.bottom});
            for (const auto& [a, b] : Uncovered(top, bottom, covers)) {
                int side = CoveredSide(s.x0, a, b);
                if (side == 0) {
                    const float middle = (a + b) * 0.5f;
                    const float leftReach = Reach(s.x0, middle, -1, 0), rightReach = Reach(s.x0, middle, 1, 0);
                    side = std::fabs(leftReach - rightReach) < 1.0f ? WindingSide(s) : leftReach < rightReach ? -1 : 1;
                }
                AddWallRock(a, b, s.x0, side);
            }
            continue;
        }
        // A steep slope goes in rows, each from the slope at its middle
        // towards its solid side by the winding.
        const int rows = std::max(1, int(std::ceil((bottom - top) / kSlopeStep)));
        const float step = (bottom - top) / float(rows);
        for (int r = 0; r < rows; ++r) {
            const float y = top + step * float(r);
            const float x = s.x0 + (s.x1 - s.x0) * (y + step * 0.5f - s.y0) / (s.y1 - s.y0);
            AddWallRock(y, y + step, x, WindingSide(s));
        }
    }
}

// Rock from the face at faceX over [top, bottom) towards the side, as far
// as the next terrain or the map's edge (a wall standing free in the open
// gets a band of the wall thickness).
void GroundBuilder::AddWallRock(float top, float bottom, float faceX, int side)
{
    const float middle = (top + bottom) * 0.5f;
    if (IsCovered(faceX + float(side), middle))
        return;
    float reach = Reach(faceX, middle, side, 0);
    if (reach > kFreeWallReach)
        reach = kWallThickness;
    AddRock(side > 0 ? Box{faceX, top, faceX + reach, bottom} : Box{faceX - reach, top, faceX, bottom}, -side);
}

void GroundBuilder::AddCeilings()
{
    for (const cCollisionSegment& s : mSegments) {
        if (!DrawnSolid(s) || Vertical(s) || s.x1 >= s.x0)
            continue;
        // Rock above the ceiling as far as the next terrain or the map's
        // top, over the parts that no ground covers yet.
        const auto addAbove = [&](float left, float right, float y) {
            const float middle = (left + right) * 0.5f;
            if (IsCovered(middle, y - 1.0f))
                return;
            AddRock({left, y - Reach(middle, y, 0, -1), right, y}, 0);
        };
        if (s.y0 == s.y1) {
            std::vector<std::pair<float, float>> covers;
            for (const Box& b : mCovered)
                if (b.top < s.y0 && b.bottom >= s.y0 - 0.5f)
                    covers.push_back({b.left, b.right});
            for (const auto& [a, b] : Uncovered(s.x1, s.x0, covers))
                addAbove(a, b, s.y0);
            continue;
        }
        // A sloped ceiling goes in columns, each from the slope at its
        // middle up.
        const int columns = std::max(1, int(std::ceil((s.x0 - s.x1) / kSlopeStep)));
        const float step = (s.x0 - s.x1) / float(columns);
        for (int c = 0; c < columns; ++c) {
            const float left = s.x1 + step * float(c);
            const float y = s.y1 + (s.y0 - s.y1) * (left + step * 0.5f - s.x1) / (s.x0 - s.x1);
            addAbove(left, left + step, y);
        }
    }
}

}  // namespace

void AddWaterBody(Map& map, float left, float right, float top, float bottom)
{
    const size_t playerAt = PlayerLayerAt(map);
    const int32_t water = InsertLayer(map, playerAt, kWaterBodyLayerName, 1.0f);
    const uint16_t body = AddProto(map, kTypePlain, {String(PROP_IMAGE, kWaterBodyImage), Byte(PROP_TILED, 1)});
    AddPieces(map, body, water, left, right, top, bottom, float(kWaterBodyImageHeight));
}

namespace {

// The height of the feet of the level's first hero, 0 without one.
float HeroFeetY(const Map& map)
{
    const std::vector<uint16_t> heroes = ObjectsOfType(map, kTypeHero);
    float y = 0;
    if (heroes.empty())
        return y;
    for (const Property& p : map.objects[size_t(heroes.front() - 1)].properties)
        if (p.id == PROP_Y && p.value.size() == sizeof y)
            std::memcpy(&y, p.value.data(), sizeof y);
    return y;
}

}  // namespace

void AddGroundSprites(Map& map, const GroundLook& look)
{
    const int32_t sky = InsertLayer(map, 0, kSkyLayerName, kSkyParallax);
    const size_t playerAt = PlayerLayerAt(map);
    const int32_t ground = InsertLayer(map, playerAt, kGroundLayerName, 1.0f);

    // The backdrop covers the slow layer's whole travel and a full-screen
    // view around it, in pieces as wide as its image (stretched only down).
    const float width = float(kGroundImageWidth);
    const float halfW = std::ceil((float(map.width) * kSkyParallax * 0.5f + 1200.0f) / width) * width;
    const float halfH = float(map.height) * 0.5f * kSkyParallax + 800.0f;
    const uint16_t backdrop = AddProto(map, kTypePlain, {String(PROP_IMAGE, look.sky)});
    AddPieces(map, backdrop, sky, -halfW, halfW, -halfH, halfH);

    if (!look.horizon.empty()) {
        // The view's centre when the level starts: on the hero's middle,
        // kept inside the level. A point of the sky layer shows at its y
        // less a quarter of that, one of the hero's layer at its y less all
        // of it: the band's foot goes where the floor shows, a little lower.
        const float feetY = HeroFeetY(map);
        const float limit = std::max(0.0f, float(map.height / 2 - 300));
        const float centerY = std::clamp(feetY - 30.0f, -limit, limit);
        const float foot = feetY - (1.0f - kSkyParallax) * centerY + kHorizonBaseDepth;
        const float bandTop = foot - float(kHorizonImageHeight);
        const uint16_t band = AddProto(map, kTypePlain, {String(PROP_IMAGE, look.horizon)});
        AddPieces(map, band, sky, -halfW, halfW, bandTop, foot);
        if (!look.horizonBase.empty() && foot < halfH) {
            const uint16_t base = AddProto(map, kTypePlain, {String(PROP_IMAGE, look.horizonBase)});
            AddPieces(map, base, sky, -halfW, halfW, foot, halfH);
        }
    }

    GroundBuilder builder(map, ground, look);
    builder.AddFloors();
    builder.AddWalls();
    builder.AddCeilings();
}

}  // namespace MapWriter
