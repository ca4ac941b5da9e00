// Generated sample levels.
#include "tools/mapwriter/sample_level.hpp"

namespace MapWriter {

namespace {

// The same linear generator as the game's, so that a seed always gives the
// same level.
struct Lcg {
    uint32_t state;
    // Steps the state once and returns a number from 0 to n - 1, taken from 15 of its upper bits,
    // so a result never exceeds 32767 whatever n is. An n of 0 counts as 1 and gives 0, which
    // avoids a division by zero.
    uint32_t Next(uint32_t n)
    {
        state = state * 214013u + 2531011u;
        return ((state >> 16) & 0x7fff) % (n == 0 ? 1 : n);
    }
};

}  // namespace

Map MakeSampleLevel(const SampleLevelOptions& o)
{
    LevelStart start = StartLevel(o.width, o.height);
    Map& map = start.map;
    const int32_t back = start.back, player = start.player;
    const uint16_t sprite = AddProto(map, kTypePlain, {String(PROP_IMAGE, o.spriteImage)});
    const uint16_t box = AddProto(map, o.boxType, Updated());
    // Sprites, boxes and steps draw from this one generator in turn, so a draw added to an earlier
    // loop changes everything placed after it.
    Lcg random{o.seed};
    const uint32_t w = uint32_t(o.width), h = uint32_t(o.height);
    for (int32_t i = 0; i < o.sprites; ++i)
        AddObject(map, sprite, back, float(random.Next(w)) - float(w / 2), float(random.Next(h)) - float(h / 2), 64,
                  64);
    const uint32_t span = o.boxSpan > 0 ? uint32_t(o.boxSpan) : w;
    for (int32_t i = 0; i < o.boxes; ++i)
        AddObject(map, box, player, float(random.Next(span)) - float(span / 2), o.floorY - 200.0f, 32, 32);

    const float half = float(o.width) / 2;
    map.segments.push_back({-half, o.floorY, half, o.floorY, 0, 1, 0});
    for (int32_t i = 0; i < o.segments; ++i) {
        const float x = float(random.Next(w)) - half;
        // With the default height of 2000 and floor at 500, y lies between 460 and -539.
        const float y = o.floorY - 40.0f - float(random.Next(h / 2));
        map.segments.push_back({x, y, x + 48.0f, y, i, 0, 0});
    }
    return start.map;
}

}  // namespace MapWriter
