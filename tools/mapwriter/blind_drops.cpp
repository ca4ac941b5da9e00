// Blind drops: falls off the last ground into a lose area the cat cannot
// see from there.
#include "tools/mapwriter/blind_drops.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <limits>

#include "game/hero/hero.hpp"
#include "game/world/world.hpp"
#include "tools/mapwriter/level_edges.hpp"

namespace MapWriter {

namespace {

// Ends of ground pieces this close are one floor going on.
constexpr float kJoin = 3;
// Columns of a fall are looked at this far apart.
constexpr float kColumnStep = 8;
// A bank of solid ground this far above the ledge (or any higher, up to
// this much) ends the gap: a cat falls no further out than its face.
constexpr float kBankAbove = 400;
// A one-way plank ends the gap only at about the ledge's height: one
// higher is jumped under.
constexpr float kPlankAbove = 48;
// A floor no further than this below the ledge is the same ground going on
// (a step down, a slope).
constexpr float kSameGround = 8;

struct Rect {
    float left, top, right, bottom;
};

bool IsFloor(const cCollisionSegment& s)
{
    // Ground that a moving object switches on and off (a plate's, a
    // crusher's edge) is no ground to count on.
    if (s.flags & (SEGMENT_SWITCHABLE | SEGMENT_OFF))
        return false;
    // Drawn going right and no steeper than 45 degrees: the ground lies
    // under it.
    return s.x1 > s.x0 && std::fabs(s.y1 - s.y0) <= s.x1 - s.x0;
}

// The edge of an object that gives way (a falling plate, a cracked floor):
// ground until the cat stands on it.
bool IsPlate(const cCollisionSegment& s)
{
    return (s.flags & SEGMENT_SWITCHABLE) != 0 && (s.flags & SEGMENT_OFF) == 0 && s.x1 > s.x0 &&
           std::fabs(s.y1 - s.y0) <= s.x1 - s.x0;
}

bool IsSolid(const cCollisionSegment& s) { return (s.flags & SEGMENT_SOLID) != 0; }

// The floor's y at x, when x lies over it.
bool FloorAt(const cCollisionSegment& s, float x, float* y)
{
    if (x < s.x0 || x > s.x1)
        return false;
    *y = s.y0 + (s.y1 - s.y0) * (x - s.x0) / (s.x1 - s.x0);
    return true;
}

float FloatOf(const std::vector<Property>& own, const std::vector<Property>& shared, uint16_t id)
{
    for (const auto* records : {&own, &shared})
        for (const Property& p : *records)
            if (p.id == id && p.typeCode == TYPE_FLOAT && p.value.size() == sizeof(float)) {
                float v = 0;
                std::memcpy(&v, p.value.data(), sizeof v);
                return v;
            }
    return 0;
}

// The lose areas of the level as the converter leaves it: the map's own
// and the one across its bottom (last).
std::vector<Rect> LoseAreas(const TmxLevel& level, bool* withBottom)
{
    Map map = level.map;
    const size_t own = map.objects.size();
    AddLevelEdges(map);
    std::vector<Rect> areas;
    for (size_t i = 0; i < map.objects.size(); ++i) {
        const Object& object = map.objects[i];
        const Proto& proto = map.protos[object.proto];
        if (proto.type != kTypeLoseTrigger)
            continue;
        const float x = FloatOf(object.properties, proto.properties, PROP_X);
        const float y = FloatOf(object.properties, proto.properties, PROP_Y);
        const float w = FloatOf(object.properties, proto.properties, PROP_WIDTH);
        const float h = FloatOf(object.properties, proto.properties, PROP_HEIGHT);
        areas.push_back({x, y, x + w, y + h});
        *withBottom = i >= own;
    }
    return areas;
}

// The ledges: a floor's end where no floor goes on and no wall rises.
struct Ledge {
    float x, y;
    int direction;  // +1 off a right end, -1 off a left end
};

std::vector<Ledge> Ledges(const std::vector<cCollisionSegment>& segments)
{
    std::vector<Ledge> ledges;
    for (const cCollisionSegment& s : segments) {
        if (!IsFloor(s))
            continue;
        for (int direction : {-1, 1}) {
            const float x = direction > 0 ? s.x1 : s.x0, y = direction > 0 ? s.y1 : s.y0;
            bool goesOn = false;
            for (const cCollisionSegment& t : segments) {
                if (&t == &s || (t.flags & SEGMENT_OFF))
                    continue;
                for (int end : {0, 1}) {
                    const float tx = end ? t.x1 : t.x0, ty = end ? t.y1 : t.y0;
                    const float ox = end ? t.x0 : t.x1, oy = end ? t.y0 : t.y1;
                    if (std::fabs(tx - x) > kJoin || std::fabs(ty - y) > kJoin)
                        continue;
                    // Another floor going on, or a wall rising from the end.
                    if ((IsFloor(t) && (ox - x) * float(direction) > 0) || oy < y - kJoin)
                        goesOn = true;
                }
                // A wall rising through the end (the end meets its middle).
                if (!goesOn && !IsFloor(t) && std::fabs(t.x1 - t.x0) < std::fabs(t.y1 - t.y0)) {
                    const float low = std::min(t.x0, t.x1), high = std::max(t.x0, t.x1);
                    if (x >= low - kJoin && x <= high + kJoin && std::min(t.y0, t.y1) < y - kJoin &&
                        std::max(t.y0, t.y1) >= y - kJoin)
                        goesOn = true;
                }
                // Ground going on under the end (pieces that overlap).
                float ty = 0;
                if (!goesOn && IsFloor(t) && FloorAt(t, x + float(direction) * kJoin, &ty) && ty >= y - kJoin &&
                    ty <= y + kJoin)
                    goesOn = true;
            }
            if (!goesOn)
                ledges.push_back({x, y, direction});
        }
    }
    return ledges;
}

// What a fall down the column at x from the ledge's height meets first:
// ground or water (false), or the top of a lose area (true, its y, and the
// y of the last thing stood on above it: the ledge, or a plate that gives
// way under the cat on his way down).
bool FallKills(const TmxLevel& level, const std::vector<Rect>& areas, float x, float fromY, float* loseY,
               float* standY)
{
    float ground = std::numeric_limits<float>::infinity();
    float plate = std::numeric_limits<float>::infinity();
    for (const cCollisionSegment& s : level.map.segments) {
        float y = 0;
        if (IsFloor(s) && FloorAt(s, x, &y) && y > fromY)
            ground = std::min(ground, y);
        else if (IsPlate(s) && FloorAt(s, x, &y) && y > fromY)
            plate = std::min(plate, y);
    }
    // Water (or lava) in the level: everywhere, or below its y 0.
    const uint8_t flags = level.map.settings[SETTING_FLAGS];
    if ((flags & LEVEL_HAS_WATER) || (flags & LEVEL_LAVA))
        ground = std::min(ground, (flags & (LEVEL_WATER_SURFACE | LEVEL_LAVA)) ? std::max(0.0f, fromY) : fromY);
    float lose = std::numeric_limits<float>::infinity();
    for (const Rect& area : areas)
        if (x >= area.left && x <= area.right && area.bottom > fromY)
            lose = std::min(lose, std::max(area.top, fromY));
    if (lose >= ground)
        return false;
    *loseY = lose;
    *standY = plate < lose ? plate : fromY;
    return true;
}

// Whether the gap goes on at x: no bank of ground at about the ledge's
// height or above it.
bool GapAt(const TmxLevel& level, float x, float ledgeY)
{
    for (const cCollisionSegment& s : level.map.segments) {
        float y = 0;
        if (!IsFloor(s) || !FloorAt(s, x, &y))
            continue;
        const float above = IsSolid(s) ? kBankAbove : kPlankAbove;
        if (y >= ledgeY - above && y <= ledgeY + kSameGround)
            return false;
    }
    return true;
}

struct Span {
    double from, to;
};

// The map property "blind_drops": x's and spans "a-b", separated by commas.
bool ReadMarks(const std::string& text, std::vector<Span>* spans)
{
    size_t at = 0;
    while (at < text.size()) {
        size_t comma = text.find(',', at);
        if (comma == std::string::npos)
            comma = text.size();
        std::string item = text.substr(at, comma - at);
        at = comma + 1;
        item.erase(0, item.find_first_not_of(" \t"));
        item.erase(item.find_last_not_of(" \t") + 1);
        if (item.empty())
            return false;
        const size_t dash = item.find('-', 1);
        auto number = [](const std::string& t, double* v) {
            if (t.empty() || t.find_first_not_of("0123456789. ") != std::string::npos)
                return false;
            char* end = nullptr;
            *v = std::strtod(t.c_str(), &end);
            return end != t.c_str();
        };
        Span span{};
        if (!number(item.substr(0, dash), &span.from))
            return false;
        span.to = span.from;
        if (dash != std::string::npos && !number(item.substr(dash + 1), &span.to))
            return false;
        if (span.to < span.from)
            return false;
        spans->push_back(span);
    }
    return true;
}

// An x alone marks the ledge within this many pixels of it.
constexpr double kMarkSlack = 16;

std::vector<BlindDrop> AllBlindDrops(const TmxLevel& level)
{
    bool withBottom = false;
    const std::vector<Rect> areas = LoseAreas(level, &withBottom);
    const float bottomTop = withBottom && !areas.empty() ? areas.back().top : std::numeric_limits<float>::infinity();
    const double halfWidth = level.map.width / 2.0;
    std::vector<BlindDrop> drops;
    for (const Ledge& ledge : Ledges(level.map.segments)) {
        float deepest = -std::numeric_limits<float>::infinity();
        for (float out = kColumnStep / 2; out <= kFallReach; out += kColumnStep) {
            const float x = ledge.x + float(ledge.direction) * out;
            // Past the end walls no cat comes.
            if (std::fabs(x) >= float(halfWidth) - kEndWallInset || !GapAt(level, x, ledge.y))
                break;
            // A fall that lands on ground right past the ledge is a step
            // down: the gap beyond is that ground's own ledge's.
            float loseY = 0, standY = 0;
            if (!FallKills(level, areas, x, ledge.y, &loseY, &standY))
                break;
            if (loseY - standY > kSeenBelowLedge)
                deepest = std::max(deepest, loseY);
        }
        if (deepest == -std::numeric_limits<float>::infinity())
            continue;
        drops.push_back(
            {ledge.x + halfWidth, ledge.y + level.middleY, ledge.direction, deepest + level.middleY, deepest == bottomTop});
    }
    std::sort(drops.begin(), drops.end(), [](const BlindDrop& a, const BlindDrop& b) {
        return a.ledgeX != b.ledgeX ? a.ledgeX < b.ledgeX : a.ledgeY < b.ledgeY;
    });
    return drops;
}

bool Marked(const std::vector<Span>& marks, double x)
{
    for (const Span& span : marks) {
        const double slack = span.from == span.to ? kMarkSlack : 0;
        if (x >= span.from - slack && x <= span.to + slack)
            return true;
    }
    return false;
}

std::string Whole(double v) { return std::to_string(long(std::lround(v))); }

}  // namespace

std::vector<BlindDrop> FindBlindDrops(const TmxLevel& level)
{
    std::vector<Span> marks;
    ReadMarks(level.blindDrops, &marks);
    std::vector<BlindDrop> drops = AllBlindDrops(level);
    drops.erase(std::remove_if(drops.begin(), drops.end(), [&](const BlindDrop& d) { return Marked(marks, d.ledgeX); }),
                drops.end());
    return drops;
}

bool CheckBlindDrops(const TmxLevel& level, const std::string& path, std::string* error)
{
    const std::string name = path.substr(path.find_last_of('/') + 1);
    std::vector<Span> marks;
    if (!ReadMarks(level.blindDrops, &marks)) {
        *error = name + ": the map property 'blind_drops' must list ledges' x's or spans (\"1200, 3400-3900\"): '" +
                 level.blindDrops + "'";
        return false;
    }
    const std::vector<BlindDrop> drops = FindBlindDrops(level);
    if (drops.empty())
        return true;
    const BlindDrop& d = drops.front();
    *error = name + ": a blind drop off the " + (d.direction > 0 ? "right" : "left") + " end of the ground at (" +
             Whole(d.ledgeX) + ", " + Whole(d.ledgeY) + "): the fall kills at y " + Whole(d.loseY) + (d.mapBottom ? " (the map's bottom)" : " (a LoseTrigger)") +
             ", " + Whole(d.loseY - d.ledgeY) + " px below, where the view from the ledge reaches " +
             Whole(kSeenBelowLedge) +
             ": show what kills within that (spikes over a LoseTrigger, water, a floor), or list the ledge's x in "
             "the map property 'blind_drops' when the fall is meant";
    if (drops.size() > 1)
        *error += " (" + std::to_string(drops.size() - 1) + " more)";
    return false;
}

}  // namespace MapWriter
