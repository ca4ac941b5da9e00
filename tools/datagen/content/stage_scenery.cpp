#include "tools/datagen/content/stage_scenery.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tools/datagen/content/painting.hpp"
#include "tools/datagen/formats/png_writer.hpp"

namespace DataGen {

const StageScenery kStageScenery[kSceneryStages] = {
    // The meadow: a day sky, green grass on brown earth, grey rock, rolling
    // green hills.
    {"meadow", 0x285AB4, 0xAAD2F0, 0x4CAF3C, 0x3A8A2E, 0x7A5230, 0x5A3C22, 4, 0, -6, Horizon::kHills, 0x7DB873,
     0x5A9A52},
    // The coast: a bright sky over the open sea, pale sand over wet sand,
    // sandstone.
    {"coast", 0x3C8CD2, 0xD2ECF8, 0xEEDCA0, 0xCDB478, 0xC2A26C, 0xA38652, 8, 4, -8, Horizon::kSea, 0x6FB2D8,
     0x2C7EB4},
    // The forest: a green-grey sky behind rows of pines, moss on dark loam,
    // mossy rock.
    {"forest", 0x3C6E78, 0xB4CCB0, 0x3C7A30, 0x2A5A22, 0x4A3424, 0x33241A, -6, 4, -6, Horizon::kPines, 0x3F6E4E,
     0x244C30},
    // The desert: a hazy warm sky, mesas, orange sand over red sandstone.
    {"desert", 0x2C6CC8, 0xE4E8D8, 0xE6B466, 0xC8964A, 0xB46A3E, 0x94522E, 40, 0, -30, Horizon::kMesas, 0xD89A6A,
     0xB8703E},
    // The snow: a pale cold sky, snowy peaks, snow over frozen earth,
    // cold grey rock.
    {"snow", 0x6A8CBE, 0xE2ECF6, 0xF6FAFF, 0xCCDCEC, 0x6E625A, 0x544840, -6, 0, 8, Horizon::kPeaks, 0xA8B8D4,
     0x7C8CAE},
};

namespace {

constexpr int kWide = MapWriter::kGroundImageWidth;
constexpr int kTop = int(MapWriter::kGroundTopHeight), kFill = MapWriter::kGroundFillImageHeight, kSky = 64;
constexpr int kBand = MapWriter::kHorizonImageHeight;
constexpr double kTau = 6.283185307179586;

constexpr uint32_t Opaque(uint32_t rgb) { return 0xFF000000u | (rgb & 0xFFFFFFu); }

int Channel(uint32_t rgb, int shift) { return int(rgb >> shift & 255); }

// a + (b - a) t in each channel, opaque.
uint32_t Mix(uint32_t a, uint32_t b, float t)
{
    uint32_t c = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const float v = float(Channel(a, shift)) + (float(Channel(b, shift)) - float(Channel(a, shift))) * t;
        c |= uint32_t(std::clamp(int(v), 0, 255)) << shift;
    }
    return c;
}

std::string ImagePath(const StageScenery& s, const char* image)
{
    return std::string("data/images/scenery/") + s.name + "/" + image + ".png";
}

// Smooth value noise over cells `cell` pixels wide that repeats every
// `period` cells sideways (and every `periodY` cells down, when not 0), so
// that a tile drawn with it joins its neighbours without a seam.
float TiledNoise(float x, float y, float cell, int period, uint32_t seed, int periodY = 0)
{
    const float fx = x / cell, fy = y / cell;
    const int ix = int(std::floor(fx)), iy = int(std::floor(fy));
    const auto smooth = [](float t) { return t * t * (3.0f - 2.0f * t); };
    const float tx = smooth(fx - float(ix)), ty = smooth(fy - float(iy));
    const auto at = [&](int cx, int cy) {
        cx = (cx % period + period) % period;
        if (periodY > 0)
            cy = (cy % periodY + periodY) % periodY;
        return Hash(cx, cy, seed);
    };
    const float top = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * tx;
    const float bottom = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * tx;
    return top + (bottom - top) * ty;
}

// Two octaves of the tiled noise, in [0, 1).
float Texture(float x, float y, float cell, uint32_t seed, int heightPx = 0)
{
    const int period = kWide / int(cell), periodY = heightPx > 0 ? heightPx / int(cell) : 0;
    const int period2 = kWide / int(cell / 4), periodY2 = heightPx > 0 ? heightPx / int(cell / 4) : 0;
    return 0.7f * TiledNoise(x, y, cell, period, seed, periodY) +
           0.3f * TiledNoise(x, y, cell / 4, period2, seed ^ 0x5bd1e995u, periodY2);
}

// The earth at a point of a tile `heightPx` high: the stage's earth,
// mottled, with layers (the desert's sandstone, the coast's wet sand) and
// pebbles of the speck colour, each with a lit top and a shadow below.
Rgba EarthAt(const StageScenery& s, float x, float y, int heightPx)
{
    const Rgba earth = Hex(s.earth), speck = Hex(s.earthSpeck);
    Rgba c = Mix(earth, speck, 0.55f * Texture(x, y, 32.0f, 0x1234567u, heightPx));
    // Layers: a wavy band every 32 pixels, seamless down the tile.
    const float wave = 3.0f * std::sin(float(kTau) * x / 256.0f) + 2.0f * std::sin(float(kTau) * x / 128.0f);
    const float layer = std::fmod(y + wave + 64.0f, 32.0f);
    if (layer < 3.0f)
        c = Lit(c, s.horizon == Horizon::kMesas ? 0.78f : 0.9f);
    else if (layer < 5.0f)
        c = Lit(c, 1.08f);
    // Pebbles: at most one in each 32-pixel cell, placed and sized by its hash.
    const int cx = int(std::floor(x / 32.0f)), cy = int(std::floor(y / 32.0f));
    const int wrapX = (cx % (kWide / 32) + kWide / 32) % (kWide / 32);
    const int wrapY = heightPx > 0 ? (cy % (heightPx / 32) + heightPx / 32) % (heightPx / 32) : cy;
    if (Hash(wrapX, wrapY, 0xABCDEFu) < 0.45f) {
        const float px = float(cx) * 32.0f + 6.0f + 20.0f * Hash(wrapX, wrapY, 0x1111u);
        const float py = float(cy) * 32.0f + 6.0f + 20.0f * Hash(wrapX, wrapY, 0x2222u);
        const float r = 2.0f + 3.0f * Hash(wrapX, wrapY, 0x3333u);
        const float d = EllipseDistance(x, y, px, py, r * 1.4f, r);
        if (d < 0.0f) {
            const Rgba stone = Mix(Hex(0x8A8078), speck, 0.4f);
            c = Over(c, Lit(stone, y < py - r * 0.3f ? 1.25f : 0.85f), Coverage(d));
        } else if (EllipseDistance(x, y, px + 1.0f, py + 2.0f, r * 1.4f, r) < 0.0f) {
            c = Lit(c, 0.75f);  // the pebble's shadow
        }
    }
    return c;
}

std::vector<uint32_t> DrawTop(const StageScenery& s)
{
    // The cover (grass, sand, moss, snow) over the earth: blades or drifts
    // standing up into the clear top rows, a textured body, and its lower
    // rim a wavy line with tufts hanging into the earth under a shadow.
    const bool blades = s.horizon == Horizon::kHills || s.horizon == Horizon::kPines;
    const Rgba cover = Hex(s.surface), rim = Hex(s.surfaceEdge);
    return Painted(kWide, kTop, [&](float x, float y) {
        const float fx = x, t = Texture(fx, 0.0f, 16.0f, 0x77u);
        // The cover's top: blades (1 to 5 pixels tall) or a smooth drift.
        float top;
        if (blades) {
            const int blade = int(std::floor(fx / 3.0f));
            const float h = 1.0f + 5.0f * Hash((blade % (kWide / 3) + kWide / 3) % (kWide / 3), 0, 0x99u);
            const float across = std::fabs(std::fmod(fx, 3.0f) - 1.5f) / 1.5f;
            top = 6.0f - h * (1.0f - across * across);
        } else {
            top = 4.0f - 3.0f * t;
        }
        const float bottom = 13.0f + 5.0f * Texture(fx, 7.0f, 32.0f, 0x55u) +
                             (blades ? 4.0f * std::max(0.0f, Hash(int(fx / 4.0f) % (kWide / 4), 1, 0x44u) - 0.7f) / 0.3f
                                     : 0.0f);
        if (y < top)
            return Rgba{};
        if (y < bottom) {
            // The body: lighter at the top, streaked.
            Rgba c = Mix(cover, rim, std::clamp((y - top) / (bottom - top), 0.0f, 1.0f) * 0.7f);
            c = Lit(c, 0.88f + 0.24f * Texture(fx, y, 8.0f, 0x31u, 0));
            if (y < top + 1.5f)
                c = Lit(c, 1.12f);
            return c;
        }
        Rgba c = EarthAt(s, x, y, 0);
        // The cover's shadow on the earth just under its rim.
        return Lit(c, 0.6f + 0.4f * std::clamp((y - bottom) / 6.0f, 0.0f, 1.0f));
    });
}

std::vector<uint32_t> DrawFill(const StageScenery& s)
{
    return Painted(kWide, kFill, [&](float x, float y) { return EarthAt(s, x, y, kFill); });
}

// Rock: rough stones of different sizes and shades packed together (the
// cells of jittered points, the nearest point's stone), dark joints where
// two stones meet, each stone lit along its upper edge, grit over all; in
// the stage's tint, with roots through the forest's. Seamless both ways.
std::vector<uint32_t> DrawRock(const StageScenery& s)
{
    constexpr int kCell = 64;
    const int h = MapWriter::kGroundRockImageHeight;
    const int across = kWide / kCell, down = h / kCell;
    const auto point = [&](int cx, int cy, float& px, float& py) {
        const int wx = (cx % across + across) % across, wy = (cy % down + down) % down;
        px = (float(cx) + 0.15f + 0.7f * Hash(wx, wy, 0x51u)) * kCell;
        py = (float(cy) + 0.15f + 0.7f * Hash(wx, wy, 0x52u)) * kCell;
    };
    const bool roots = s.horizon == Horizon::kPines;
    std::vector<uint32_t> pixels(size_t(kWide * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < kWide; ++x) {
            const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            const int cx = x / kCell, cy = y / kCell;
            float best = 1e9f, second = 1e9f, by = 0;
            int bestX = 0, bestY = 0;
            for (int j = cy - 1; j <= cy + 1; ++j)
                for (int i = cx - 1; i <= cx + 1; ++i) {
                    float px, py;
                    point(i, j, px, py);
                    // Stones a little wider than high.
                    const float d = std::hypot((fx - px) * 0.8f, fy - py);
                    if (d < best) {
                        second = best;
                        best = d;
                        by = py;
                        bestX = i;
                        bestY = j;
                    } else if (d < second) {
                        second = d;
                    }
                }
            const int wx = (bestX % across + across) % across, wy = (bestY % down + down) % down;
            float v = 122.0f + 30.0f * (Hash(wx, wy, 0x53u) - 0.5f);
            const float edge = second - best;
            if (edge < 2.0f)
                v = 62.0f;  // the joint
            else if (edge < 5.0f && fy < by)
                v += 20.0f;  // the lit upper rim
            else if (edge < 5.0f)
                v -= 14.0f;  // the shaded lower rim
            v += 16.0f * (Texture(fx, fy, 16.0f, 0x54u, h) - 0.5f);
            uint32_t r = uint32_t(std::clamp(int(v) + s.rockRed, 0, 255)), g = uint32_t(std::clamp(int(v) + s.rockGreen, 0, 255)),
                     b = uint32_t(std::clamp(int(v) + s.rockBlue, 0, 255));
            if (roots) {
                // Three roots winding across, seamless sideways.
                for (int k = 0; k < 3; ++k) {
                    const float ry = float(40 + k * 80) + 14.0f * std::sin(fx * float(kTau) / 512.0f * float(k + 1) + float(k)) +
                                     6.0f * std::sin(fx * float(kTau) / 128.0f + float(k * 2));
                    if (std::fabs(fy - ry) < 2.5f - float(k) * 0.5f) {
                        r = 0x5A;
                        g = 0x3E;
                        b = 0x26;
                    }
                }
            }
            pixels[size_t(y * kWide + x)] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    return pixels;
}

// The sky: the stage's colour at the top to its horizon colour.
std::vector<uint32_t> DrawSky(const StageScenery& s)
{
    std::vector<uint32_t> pixels(size_t(kWide * kSky));
    for (int y = 0; y < kSky; ++y) {
        const uint32_t c = Mix(s.skyTop, s.skyHorizon, float(y) / float(kSky - 1));
        std::fill_n(pixels.begin() + y * kWide, kWide, c);
    }
    return pixels;
}

// A smooth ridge: the sum of sines whose periods divide the image width,
// so that it repeats seamlessly; between 0 and 1.
float Ridge(int x, int first, int second, float phase)
{
    const double t = double(x) / kWide * kTau;
    return float(0.5 + 0.3 * std::sin(t * first + phase) + 0.2 * std::sin(t * second + 2.0 * phase));
}

// How far down from the band's top the scenery starts in column x, for
// the far row and the near row; the scenery is solid below.
struct Skyline {
    float far, near;
};

// A saw of pointed crowns `spacing` apart (the spacing divides the width),
// each of its own height from the seed.
float Crowns(int x, int spacing, float low, float high, uint32_t seed)
{
    const int index = x / spacing;
    uint32_t h = uint32_t(index) * 2654435761u ^ seed;
    h ^= h >> 13;
    const float height = low + (high - low) * float(h % 1000) / 1000.0f;
    const float across = std::fabs(float(x % spacing) + 0.5f - float(spacing) / 2.0f) / (float(spacing) / 2.0f);
    return height * (1.0f - across);
}

Skyline SkylineAt(Horizon horizon, int x)
{
    const float band = float(kBand);
    switch (horizon) {
    case Horizon::kHills:
        return {band - 120.0f - 70.0f * Ridge(x, 2, 5, 0.7f), band - 50.0f - 50.0f * Ridge(x, 3, 7, 2.1f)};
    case Horizon::kSea: {
        // The open sea to a straight horizon, one island far out.
        const float island = std::max(0.0f, 1.0f - std::fabs(float(x) - 700.0f) / 90.0f);
        return {band - 96.0f - 26.0f * std::sqrt(island), band - 96.0f};
    }
    case Horizon::kPines:
        return {band - 110.0f - Crowns(x, 32, 40.0f, 90.0f, 0x9E3779B9u),
                band - 40.0f - Crowns((x + 13) % kWide, 64, 70.0f, 150.0f, 0x7F4A7C15u)};
    case Horizon::kMesas: {
        // Flat-topped mesas with steep sides far off (left end, right end
        // and height of each top), low dunes near.
        struct Mesa {
            float left, right, height;
        };
        static constexpr Mesa kMesas[] = {{40, 250, 90}, {430, 520, 60}, {640, 860, 110}};
        constexpr float kSide = 24;
        float rise = 0;
        for (const Mesa& m : kMesas) {
            const float fx = float(x) + 0.5f;
            const float inside = std::min(fx - (m.left - kSide), (m.right + kSide) - fx) / kSide;
            rise = std::max(rise, m.height * std::clamp(inside, 0.0f, 1.0f));
        }
        return {band - 90.0f - rise, band - 40.0f - 30.0f * Ridge(x, 5, 9, 0.4f)};
    }
    case Horizon::kPeaks:
        return {band - 70.0f - Crowns(x, 128, 90.0f, 170.0f, 0x51ED270Bu) - 10.0f * Ridge(x, 8, 16, 0.0f),
                band - 40.0f - Crowns((x + 37) % kWide, 256, 40.0f, 90.0f, 0x2545F491u)};
    }
    return {band, band};
}

std::vector<uint32_t> DrawHorizon(const StageScenery& s)
{
    std::vector<uint32_t> pixels(size_t(kWide * kBand));
    for (int x = 0; x < kWide; ++x) {
        const Skyline line = SkylineAt(s.horizon, x);
        for (int y = 0; y < kBand; ++y) {
            const float fy = float(y) + 0.5f;
            uint32_t c = 0;
            if (fy >= line.near) {
                c = Opaque(s.nearColor);
                // The sea's waves: lighter streaks; the near hills, pines,
                // dunes and slopes darken toward their foot.
                if (s.horizon == Horizon::kSea)
                    c = y % 6 == 0 && (x + y * 37) % 89 < 14 ? Mix(s.nearColor, 0xFFFFFF, 0.3f) : c;
                else
                    c = Mix(s.nearColor, 0x000000, 0.25f * (fy - line.near) / (float(kBand) - line.near + 1.0f));
            } else if (fy >= line.far) {
                c = Opaque(s.farColor);
                // Snow on the peaks above the snow line.
                if (s.horizon == Horizon::kPeaks && fy < float(kBand) - 165.0f)
                    c = Opaque(0xF4F8FF);
            }
            pixels[size_t(y * kWide + x)] = c;
        }
    }
    return pixels;
}

// The colour under the band: the near row's colour at the band's foot.
std::vector<uint32_t> DrawHorizonBase(const StageScenery& s)
{
    const std::vector<uint32_t> band = DrawHorizon(s);
    return std::vector<uint32_t>(band.end() - kWide, band.end());
}

}  // namespace

MapWriter::GroundLook StageGroundLook(int stage)
{
    stage = std::clamp(stage, 0, kSceneryStages - 1);
    const StageScenery& s = kStageScenery[stage];
    MapWriter::GroundLook look;
    if (stage == 0) {
        // The first stage's ground is the map writer's default look, which
        // the levels made elsewhere (and the tests' levels) show too.
        look.horizon = ImagePath(s, "horizon");
        look.horizonBase = ImagePath(s, "horizon_base");
        return look;
    }
    look.top = ImagePath(s, "ground_top");
    look.fill = ImagePath(s, "ground_fill");
    look.rock = ImagePath(s, "ground_rock");
    look.sky = ImagePath(s, "sky");
    look.horizon = ImagePath(s, "horizon");
    look.horizonBase = ImagePath(s, "horizon_base");
    return look;
}

bool AddStageSceneryImages(GeneratorContext& ctx)
{
    for (int stage = 0; stage < kSceneryStages; ++stage) {
        const StageScenery& s = kStageScenery[stage];
        const MapWriter::GroundLook look = StageGroundLook(stage);
        ctx.files.Add(look.top, EncodePng(kWide, kTop, DrawTop(s)));
        ctx.files.Add(look.fill, EncodePng(kWide, kFill, DrawFill(s)));
        ctx.files.Add(look.rock, EncodePng(kWide, MapWriter::kGroundRockImageHeight, DrawRock(s)));
        ctx.files.Add(look.sky, EncodePng(kWide, kSky, DrawSky(s)));
        ctx.files.Add(look.horizon, EncodePng(kWide, kBand, DrawHorizon(s)));
        ctx.files.Add(look.horizonBase, EncodePng(kWide, 1, DrawHorizonBase(s)));
    }
    return true;
}

}  // namespace DataGen
