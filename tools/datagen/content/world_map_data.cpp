/*
 * Builds the sample world map: the map file, its painted land, the trail, the level points, the
 * walking token, and the menu, dialogs and texts that go with them. One table of points drives the
 * geometry: it fixes where the countries change, where the trail runs, which ground stays free of
 * trees and where the level objects sit. Pictures are functions from a pixel or point to a colour,
 * stacked by helpers into vertical strips and then encoded. AddWorldMapData runs everything and
 * puts the results into the context's file list and the dialog writer. Image names, frame counts
 * and tile positions are written once into map or INI data and again when the pictures are made,
 * so both sides must change together.
 */
#include "tools/datagen/content/world_map_data.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "game/objects/map_point.hpp"
#include "tools/datagen/content/dialog_data.hpp"
#include "tools/datagen/content/front_end_data.hpp"
#include "tools/datagen/content/level_objects_data.hpp"
#include "tools/datagen/content/painting.hpp"
#include "tools/datagen/formats/ini_writer.hpp"
#include "tools/datagen/formats/png_writer.hpp"

namespace DataGen {

// Each row gives stage and level (both from 0), the world position, the star cost, the bonus flag
// and the tip key. Rows must run by stage and with rising x: WorldLand sets a country border at
// each change of stage and counts borders from left to right, and WayDistance takes the first
// point of a stretch as its left end. The trail joins neighbouring rows, so a swapped pair would
// make it double back.
const MapPointSpec kSampleMapPointSpecs[kSampleMapPoints] = {
    {0, 0, -2904, 100, 0, false, "tu_jump"}, {0, 1, -2684, 20, 0, false, "tu_run"}, {0, 2, -2464, 80, 0, false, "tu_stomp"},
    {0, 3, -2244, -40, 5, true, "tu_stars"}, {0, 4, -2024, 60, 0, false, "tu_checkpoint"}, {0, 5, -1834, -50, 0, false, "tu_jump"},
    {0, 6, -1694, 70, 0, false, "tu_swim"}, {1, 0, -1574, -80, 0, false, "tu_run"}, {1, 1, -1444, -60, 0, false, "tu_stomp"},
    {1, 2, -1314, 70, 0, false, "tu_checkpoint"}, {1, 3, -1184, -10, 0, false, "tu_swim"}, {1, 4, -1054, 110, 0, false, "tu_jump"},
    {1, 5, -924, -80, 0, false, "tu_stars"}, {1, 6, -794, 30, 0, false, "tu_run"}, {1, 7, -664, -60, 0, false, "tu_stomp"},
    {2, 0, -474, 70, 0, false, "tu_checkpoint"}, {2, 1, -344, -10, 0, false, "tu_swim"}, {2, 2, -214, 110, 0, false, "tu_jump"},
    {2, 3, -84, -80, 0, false, "tu_stars"}, {2, 4, 46, 30, 15, true, "tu_stars"}, {2, 5, 176, -60, 0, false, "tu_stomp"},
    {2, 6, 306, 70, 0, false, "tu_checkpoint"}, {2, 7, 436, -10, 0, false, "tu_swim"}, {2, 8, 566, 110, 0, false, "tu_jump"},
    {3, 0, 756, -80, 0, false, "tu_stars"}, {3, 1, 886, 30, 0, false, "tu_run"}, {3, 2, 1016, -60, 0, false, "tu_stomp"},
    {3, 3, 1146, 70, 0, false, "tu_checkpoint"}, {3, 4, 1276, -10, 25, true, "tu_stars"}, {3, 5, 1406, 110, 0, false, "tu_jump"},
    {3, 6, 1536, -80, 0, false, "tu_stars"}, {3, 7, 1666, 30, 0, false, "tu_run"}, {4, 0, 1856, -60, 0, false, "tu_stomp"},
    {4, 1, 1986, 70, 0, false, "tu_checkpoint"}, {4, 2, 2116, -10, 0, false, "tu_swim"}, {4, 3, 2246, 110, 35, true, "tu_stars"},
    {4, 4, 2376, -80, 0, false, "tu_stars"}, {4, 5, 2506, 30, 0, false, "tu_run"}, {4, 6, 2636, -60, 0, false, "tu_stomp"},
};

namespace {

using Painter = std::function<uint32_t(int frame, int x, int y)>;

// World coordinates have their origin in the middle of the map, so x runs from -3456 to 3456 and y
// from -300 at the top to 300 at the bottom.
constexpr int kMapWidth = 6912, kMapHeight = 600;
constexpr int kLandTile = 256;
// The frame count is used both by the INI sections and by the strips of the enabled points; the
// two must agree, or the cels would be cut at the wrong heights.
constexpr int kPointSize = 48, kPointFrames = 4;
constexpr int kStarSize = 16;
constexpr int kTokenWidth = 40, kTokenHeight = 48;

// The alpha must lie between 0 and 255, since higher bits are shifted out: 256 would come out as
// 0, fully clear. The colour is masked so that stray high bits can't leak into the alpha.
uint32_t Argb(uint32_t alpha, uint32_t rgb) { return alpha << 24 | (rgb & 0xFFFFFFu); }

// `frames` cels of w x h stacked vertically.
std::vector<uint32_t> Strip(int w, int h, int frames, const Painter& paint)
{
    // The product is computed in int before the cast, so width times height times frames has to
    // fit in an int.
    std::vector<uint32_t> pixels(size_t(w * h * frames));
    for (int f = 0; f < frames; ++f)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixels[size_t((f * h + y) * w + x)] = paint(f, x, y);
    // Row y of frame f lands in row f * h + y. With cels 48 high, row 5 of frame 2 is row 101 of
    // the picture.
    return pixels;
}

// The path comes without an extension, as the INI files name their images, and the encoded picture
// is frames times as high as one cel.
void AddPicture(GeneratorContext& ctx, const std::string& path, int w, int h, int frames, const Painter& paint)
{
    ctx.files.Add(path + ".png", EncodePng(w, h * frames, Strip(w, h, frames, paint)));
}

// A painter of frames that samples `fn` 3 x 3 times per pixel.
Painter Smooth(std::function<Rgba(int frame, float x, float y)> fn)
{
    // The samples sit at 1/6, 1/2 and 5/6 of the pixel in both directions. The painter owns the
    // moved-in function, so it stays usable after Smooth has returned.
    return [fn = std::move(fn)](int f, int x, int y) -> uint32_t {
        float r = 0, g = 0, b = 0, a = 0;
        for (int sy = 0; sy < 3; ++sy)
            for (int sx = 0; sx < 3; ++sx) {
                const Rgba p = fn(f, float(x) + (float(sx) + 0.5f) / 3.0f, float(y) + (float(sy) + 0.5f) / 3.0f);
                // Colours are summed weighted by their alpha, so clear samples don't darken a
                // shape's edge. If 3 of 9 samples are opaque red, the sum divided by the summed
                // alpha is still pure red, while the alpha divided by 9 becomes one third. The
                // test on the sum keeps a fully clear pixel from dividing by zero.
                r += p.r * p.a;
                g += p.g * p.a;
                b += p.b * p.a;
                a += p.a;
            }
        return a > 0.0f ? ToArgb({r / a, g / a, b / a, a / 9.0f}) : 0u;
    };
}

// A round plate in the colour inside a stone rim and a dark outline, lit
// from the upper left; a light ring round it pulses with the frame. A
// priced point carries a gold band across its middle.
Painter PointDisc(uint32_t rgb, bool priced)
{
    // Works from the outside in, each smaller disc covering the middle of the last. With r at 24
    // the radii are 23 for the light ring, 20 for the dark outline, 18 for the stone rim and 15
    // for the coloured plate.
    return Smooth([rgb, priced](int f, float x, float y) {
        const float r = kPointSize / 2.0f, dx = x - r, dy = y - r;
        const float d = std::hypot(dx, dy);
        // The ring's inner edge moves inwards with the frame, but the dark disc of radius 20
        // covers that part. What pulses to the eye is the opacity, falling from 0.55 in frame 0 to
        // 0.19 in frame 3.
        Rgba c = Over(Rgba{}, Hex(0xFFFFE0, 0.55f - 0.12f * float(f)), Coverage(d - (r - 1.0f)) * Coverage(r - 4.0f - float(f) - d));
        c = Over(c, Hex(0x2A1C10), Coverage(d - (r - 4.0f)));
        c = Over(c, Lit(Hex(0xD8D0C0), 1.0f - 0.25f * dy / r), Coverage(d - (r - 6.0f)));
        // dx + dy is negative towards the upper left, so the negated sum brightens that side. The
        // clamp holds the factor between 0.7 and 1.3.
        Rgba plate = Lit(Hex(rgb), 1.0f + 0.3f * std::clamp(-(dx + dy) / (1.4f * r), -1.0f, 1.0f));
        if (priced)
            plate = Over(plate, Lit(Hex(0xF0C030), dy < 0.0f ? 1.15f : 0.9f), Coverage(std::fabs(dy) - 4.5f));
        // The band was painted onto the plate's colour first, so this one disc shape trims plate
        // and band together and the band can't run across the rim.
        c = Over(c, plate, Coverage(d - (r - 9.0f)));
        return Over(c, Hex(0xFFFFFF, 0.5f), Coverage(EllipseDistance(x, y, r - 5.0f, r - 6.0f, 5.0f, 3.0f)));
    });
}

// A five-pointed star, filled or only outlined.
uint32_t StarPixel(int x, int y, int size, bool filled, uint32_t rgb)
{
    // Measures from the pixel's centre, hence the half pixel. Each pixel is either opaque or
    // clear, with no soft edge.
    const float r = size / 2.0f, dx = float(x) + 0.5f - r, dy = float(y) + 0.5f - r;
    const float d = std::sqrt(dx * dx + dy * dy);
    const float a = std::atan2(dy, dx);
    // The edge's distance from the centre depends on the angle. The absolute cosine of 2.5 times
    // the angle repeats every 72 degrees, which makes five arms, and its absolute value also joins
    // up where atan2 jumps from pi to -pi. For a size of 16 the tips lie at 8 pixels and the
    // notches at 4.4; the third power narrows the arms.
    const float edge = r * (0.55f + 0.45f * std::pow(std::fabs(std::cos(2.5f * a + 1.5708f)), 3.0f));
    if (d > edge)
        return 0u;
    // Leaves a band 2 pixels wide, measured along the line to the centre, so the outlined star has
    // the same outer shape as the filled one.
    if (!filled && d < edge - 2.0f)
        return 0u;
    return Argb(255, rgb);
}

// The width is an exact multiple of the tile size, so plain division loses nothing; a width that
// isn't would leave a bare strip on the right.
constexpr int kLandColumns = kMapWidth / kLandTile;                 // 27
// Rounded up: (600 + 255) / 256 gives 3. Three rows are 768 high, so the last one runs 168 pixels
// past the map's bottom edge, down to y = 468.
constexpr int kLandRows = (kMapHeight + kLandTile - 1) / kLandTile;  // 3

// Gives the name without its extension. Both the map's tile prototypes and the files added later
// take their names from here, which keeps the two matched.
std::string LandTileImage(int column, int row)
{
    return "data/maps/world_land_" + std::to_string(column) + "_" + std::to_string(row);
}

// The land of the world map, by world point: five countries from left to
// right, one for each stage (the meadow with its lake, the coast under the
// sea, the forest, the desert under red mesas, the snow under its peaks),
// blending into one another between their points; the way between the
// points trodden darker; trees, bushes, rocks and cacti beside it, each
// with its shadow, kept off the way.
class WorldLand {
public:
    // The order of the steps matters. PlaceThing asks WayDistance and CountryAt, which read mWay
    // and mBorders, so both lists must be complete before the grid is filled. The things are
    // decided here once, so every tile painted later sees the same ones.
    WorldLand()
    {
        for (const MapPointSpec& p : kSampleMapPointSpecs)
            mWay.push_back({p.x, p.y});
        // The borders lie half way between the stages' last and first points.
        for (int i = 0; i + 1 < kSampleMapPoints; ++i)
            if (kSampleMapPointSpecs[i].stage != kSampleMapPointSpecs[i + 1].stage)
                mBorders.push_back((kSampleMapPointSpecs[i].x + kSampleMapPointSpecs[i + 1].x) / 2.0f);
        // The grid covers the map with spare cells round it. Columns start at floor(-3456 / 44) -
        // 1 = -80 and number 158 + 3 = 161, so they run to 80; rows run from -8 to 8.
        mFirstColumn = int(std::floor(-float(kMapWidth) / 2.0f / kCell)) - 1;
        mFirstRow = int(std::floor(-float(kMapHeight) / 2.0f / kCell)) - 1;
        mColumns = int(std::ceil(float(kMapWidth) / kCell)) + 3;
        mRows = int(std::ceil(float(kMapHeight) / kCell)) + 3;
        for (int row = 0; row < mRows; ++row)
            for (int column = 0; column < mColumns; ++column)
                mThings.push_back(PlaceThing(mFirstColumn + column, mFirstRow + row));
    }

    // The colour depends on the world point alone, not on the tile being painted, so neighbouring
    // tiles meet without a seam. The way is darkened before the things are drawn, which leaves
    // their colours untouched.
    Rgba At(float x, float y) const
    {
        Rgba c = Ground(x, y);
        // The trodden way: the trail's patches cover its middle; its edges
        // show darker.
        const float way = WayDistance(x, y);
        // The factor is 0.78 up to 12 pixels from the way's middle line and 1 from 20 pixels on;
        // at 16 pixels it is 0.89.
        c = Lit(c, 0.78f + 0.22f * std::clamp((way - 12.0f) / 8.0f, 0.0f, 1.0f));
        // Things standing on the land, nearer (lower) ones over farther.
        const int cx = int(std::floor(x / kCell)), cy = int(std::floor(y / kCell));
        // A thing can reach out of its own cell, so the cells around the point are tried too. One
        // row further down is enough: the tallest pine rises 2.4 * 17 = 40.8 pixels above its
        // foot, while feet two rows down are more than 52.8 pixels away because they keep off
        // their cell's edge. Larger things or a smaller kCell need a wider search. Rising j gives
        // the drawing order.
        for (int j = cy - 2; j <= cy + 1; ++j)
            for (int i = cx - 1; i <= cx + 1; ++i)
                c = DrawThing(c, i, j, x, y);
        return c;
    }

private:
    // kBlend is half the width of the blending zone: two countries mix from 90 pixels left of a
    // border to 90 pixels right of it.
    static constexpr float kCell = 44.0f, kBlend = 90.0f;
    // The values must follow the order of the stages in the point table, because CountryAt gets
    // the country by counting the borders it has passed, and Ground takes the next value as the
    // right-hand neighbour.
    enum Country { MEADOW, COAST, FOREST, DESERT, SNOW };

    // A plain position in world coordinates.
    struct Point {
        float x, y;
    };
    // The level points in table order; each neighbouring pair is one straight stretch of the way.
    std::vector<Point> mWay;
    // The x of each change of country, rising. The table yields -1634, -569, 661 and 1761, four
    // borders between five countries.
    std::vector<float> mBorders;
    int mFirstColumn = 0, mFirstRow = 0, mColumns = 0, mRows = 0;

    // The country at x (from 0 to 4, with the next one's share near a border).
    void CountryAt(float x, float y, int& country, float& next) const
    {
        // The noise changes mainly with y, so a border wavers down the map instead of being a
        // straight vertical line.
        const float shifted = x + 50.0f * (Noise(y / 70.0f, x / 400.0f, 41) - 0.5f);
        country = 0;
        next = 0.0f;
        // Borders passed by more than kBlend are counted; the first one that isn't ends the
        // search, which is why the list must be rising. Past the last border the loop runs out
        // with next still 0, so a share is only ever given when a country to the right exists.
        for (float border : mBorders) {
            if (shifted > border + kBlend) {
                ++country;
                continue;
            }
            if (shifted > border - kBlend) {
                const float t = (shifted - border + kBlend) / (2.0f * kBlend);
                // Smooths the share so that the blend starts and ends without a visible line. On
                // the border t is 0.5 and so is the share; 45 pixels further right t is 0.75 and
                // the share about 0.84.
                next = t * t * (3.0f - 2.0f * t);
            }
            break;
        }
    }

    // Stretches more than 60 pixels away in x are passed over, so a result below 60 is exact and a
    // larger one may be too large, up to 1e9 when no stretch is near. The callers need no more: At
    // compares up to 20 pixels, PlaceThing up to 19 + 24 = 43. A caller with a wider reach would
    // need a wider window.
    float WayDistance(float x, float y) const
    {
        // The points run left to right: only the stretches near x matter.
        float best = 1e9f;
        for (size_t i = 0; i + 1 < mWay.size(); ++i) {
            if (mWay[i + 1].x < x - 60.0f || mWay[i].x > x + 60.0f)
                continue;
            best = std::min(best, LineDistance(x, y, mWay[i].x, mWay[i].y, mWay[i + 1].x, mWay[i + 1].y, 0.0f));
        }
        return best;
    }

    // The coast line as a y for each x, between -181 and -119; the sea lies above it. Painting and
    // planting share this function, so bushes and rocks keep off the water if the line is changed.
    static float Shore(float x) { return -150.0f + 22.0f * std::sin(x * 0.013f) + 9.0f * std::sin(x * 0.041f); }
    // The lower edge of the red rock, shared in the same way by the desert's painting and its
    // planting.
    static float MesaFoot(float x) { return -175.0f + 40.0f * Noise(x / 120.0f, 3.5f, 43); }

    // Paints one country as if it filled the whole map, which lets Ground mix two of them at the
    // same point. The seeds differ by country, so the patterns of neighbours don't coincide in the
    // blend.
    static Rgba CountryGround(int country, float x, float y)
    {
        // Two scales of noise: broad patches over some 90 pixels choose between the colours, and a
        // fine grain over 9 pixels varies the brightness.
        const float n = Noise(x / 90.0f, y / 90.0f, 50 + uint32_t(country));
        const float fine = Noise(x / 9.0f, y / 9.0f, 60 + uint32_t(country));
        switch (country) {
        case MEADOW: {
            Rgba c = Lit(Mix(Hex(0x66B24E), Hex(0x4E9C42), n), 0.96f + 0.08f * fine);
            // Flowers: small round dots here and there.
            const int fx = int(std::floor(x / 7.0f)), fy = int(std::floor(y / 7.0f));
            // The cell's own hash decides whether it has a flower and in which colour. A dot of
            // radius 1.5 in the middle of a 7 pixel cell stays inside it, so no neighbouring cells
            // have to be looked at.
            if (Hash(fx, fy, 71) > 0.93f) {
                const float flower = CircleDistance(x, y, (float(fx) + 0.5f) * 7.0f, (float(fy) + 0.5f) * 7.0f, 1.5f);
                c = Over(c, Hex(Hash(fx, fy, 72) > 0.5f ? 0xFFF080 : 0xF8B8D0), 0.9f * Coverage(flower));
            }
            // Below zero inside the ellipse and above zero outside. PlaceThing repeats the same
            // numbers to keep trees off the water, so the lake can only be moved in both places at
            // once.
            const float lake = EllipseDistance(x, y, -2480.0f, -205.0f, 210.0f, 58.0f);
            // The sand goes 6 pixels beyond the water and is painted first; the water then covers
            // all but that rim.
            if (lake < 6.0f) {
                c = Over(c, Hex(0xD8C890), Coverage(lake - 6.0f));
                // The water darkens over the first 50 pixels from the bank and keeps the deep
                // colour beyond.
                Rgba water = Mix(Hex(0x5AA8E0), Hex(0x2E78C0), std::clamp(-lake / 50.0f, 0.0f, 1.0f));
                // Only the crests of the wave pass the threshold, which leaves thin bright lines
                // about 14 pixels apart, bent by the inner sine.
                if (std::sin((y + 4.0f * std::sin(x * 0.05f)) * 0.45f) > 0.94f)
                    water = Over(water, Hex(0xE0F4FF), 0.5f);
                c = Over(c, water, Coverage(lake));
            }
            return c;
        }
        case COAST: {
            const float shore = Shore(x);
            Rgba land = Lit(Mix(Hex(0x98BC62), Hex(0xCDC184), n), 0.96f + 0.08f * fine);
            land = Over(land, Hex(0xEEDCA4), Coverage(y - (shore + 16.0f)));
            Rgba sea = Mix(Hex(0x4A9ADA), Hex(0x22609E), std::clamp((shore - y) / 120.0f, 0.0f, 1.0f));
            if (std::sin((y + 5.0f * std::sin(x * 0.04f)) * 0.32f) > 0.93f)
                sea = Over(sea, Hex(0xD8EEFF), 0.45f);
            // The foam is a band about 4 pixels wide centred 3 pixels on the sea's side of the
            // shore. It belongs to the sea's colour, so the final cut along the shore trims it as
            // well.
            sea = Over(sea, Hex(0xF4FAFF), Coverage(std::fabs(y - shore + 3.0f) - 2.0f) * 0.8f);
            return Over(land, sea, Coverage(y - shore));
        }
        case FOREST:
            return Lit(Mix(Hex(0x3E7E3A), Hex(0x2E6A30), n), 0.95f + 0.1f * fine);
        case DESERT: {
            // The broad noise shifts the wave's phase, so the dune lines wander instead of running
            // straight.
            const float dune = std::sin(x * 0.028f + y * 0.05f + 3.0f * n);
            Rgba c = Lit(Hex(0xE4C27C), 0.92f + 0.1f * dune + 0.05f * fine);
            const float foot = MesaFoot(x);
            if (y < foot) {
                // The mesas: red rock in strata, lit on the top edge.
                Rgba rock = Lit(Hex(0xB8603A), 0.9f + 0.12f * std::sin(y * 0.35f + n * 4.0f));
                if (y < -262.0f + 20.0f * n)
                    rock = Hex(0xE08E58);
                c = Over(c, Hex(0x000000, 0.25f), Coverage(y - foot - 8.0f));
                c = Over(c, rock, Coverage(y - foot));
            }
            return c;
        }
        default: {
            Rgba c = Lit(Mix(Hex(0xF2F6FC), Hex(0xD4E0F0), n), 0.98f + 0.04f * fine);
            // The peaks along the top: rock in shade and light under caps.
            const float period = 190.0f;
            // Peaks stand one to a period of 190 pixels. For a hash from 0 to 1 a peak is up to
            // 170 high and 161.5 wide to each side, more than half a period, so the peaks to the
            // left and right can cover this point too and are tried as well.
            const float k = std::floor(x / period);
            for (float peak = k - 1.0f; peak <= k + 1.0f; peak += 1.0f) {
                // The shift and the height come from the peak's number, so each point that meets a
                // peak sees the same one. All stand on y = -120, just above the limit of -110
                // below which PlaceThing sets the snow's trees and rocks.
                const float px = peak * period + period / 2.0f + 40.0f * (Hash(int(peak), 0, 81) - 0.5f);
                const float height = 110.0f + 60.0f * Hash(int(peak), 1, 81);
                const float base = -120.0f, top = base - height, half = height * 0.95f;
                const float d = TriangleDistance(x, y, px, top, px - half, base, px + half, base);
                if (d > 1.0f)
                    continue;
                Rgba rock = Lit(Hex(0x7E8CA8), x < px ? 1.1f : 0.78f);
                // The snow cap takes the upper 42 percent of the peak, with a small wave along its
                // lower edge.
                const float cap = top + height * 0.42f + 6.0f * std::sin(x * 0.3f);
                if (y < cap)
                    rock = Lit(Hex(0xFAFCFF), x < px ? 1.0f : 0.86f);
                c = Over(c, rock, Coverage(d));
            }
            return c;
        }
        }
    }

    // The second country is only painted inside a blending zone, which saves work elsewhere and
    // keeps country + 1 within the five.
    Rgba Ground(float x, float y) const
    {
        int country;
        float next;
        CountryAt(x, y, country, next);
        Rgba c = CountryGround(country, x, y);
        if (next > 0.0f)
            c = Mix(c, CountryGround(country + 1, x, y), next);
        return c;
    }

    // What stands in grid cell (i, j): its foot, its reach, its kind (-1:
    // nothing; 0 round tree, 1 bush, 2 pine, 3 rock, 4 cactus) and country.
    struct Thing {
        float x = 0, y = 0, reach = 0;
        int kind = -1, country = 0;
    };

    // Decides everything from hashes of the cell's numbers, with a seed of its own for each
    // question, so the same cell gives the same thing on each run. Each early return leaves the
    // kind at -1, which DrawThing takes as an empty cell, whatever the other fields hold.
    Thing PlaceThing(int i, int j) const
    {
        Thing t;
        if (Hash(i, j, 90) < 0.25f)
            return t;
        // For a hash from 0 to 1 the foot lies between 0.2 and 0.8 of the cell. This breaks up the
        // grid yet keeps feet away from the cell's edges, which the search in At relies on.
        t.x = (float(i) + 0.2f + 0.6f * Hash(i, j, 91)) * kCell;
        t.y = (float(j) + 0.2f + 0.6f * Hash(i, j, 92)) * kCell;
        // Feet keep 20 pixels from the left and right edges of the map and 10 from the top and
        // bottom.
        if (std::fabs(t.x) > float(kMapWidth) / 2.0f - 20.0f || t.y < -float(kMapHeight) / 2.0f + 10.0f ||
            t.y > float(kMapHeight) / 2.0f - 10.0f)
            return t;
        float next;
        CountryAt(t.x, t.y, t.country, next);
        // In a blending zone the thing belongs to the country with the larger share, so a pine
        // doesn't stand on ground that looks mostly like desert.
        if (next > 0.5f)
            ++t.country;
        // One number picks the kind and another the size, so the size doesn't depend on the kind
        // chosen.
        const float pick = Hash(i, j, 93), size = Hash(i, j, 94);
        int kind = -1;
        // The thresholds add up along each chain. In the forest a pick of 0.4 gives a round tree,
        // 0.6 a pine and 0.95 a bush; in the meadow 0.3 gives a bush and 0.6 nothing.
        switch (t.country) {
        case MEADOW:
            kind = pick < 0.22f ? 0 : pick < 0.42f ? 1 : -1;
            if (EllipseDistance(t.x, t.y, -2480.0f, -205.0f, 210.0f, 58.0f) < 20.0f)
                kind = -1;
            break;
        case COAST:
            // Nothing grows higher than 30 pixels below the shore, which also leaves the 16 pixel
            // beach bare.
            kind = t.y < Shore(t.x) + 30.0f ? -1 : pick < 0.2f ? 1 : pick < 0.3f ? 3 : -1;
            break;
        case FOREST:
            kind = pick < 0.55f ? 0 : pick < 0.9f ? 2 : 1;
            break;
        case DESERT:
            kind = t.y < MesaFoot(t.x) + 24.0f ? -1 : pick < 0.16f ? 4 : pick < 0.3f ? 3 : -1;
            break;
        default:
            kind = t.y > -110.0f && pick < 0.45f ? 2 : pick < 0.55f && t.y > -110.0f ? 3 : -1;
            break;
        }
        if (kind < 0)
            return t;
        // The reach scales both the drawing and the distance kept from the way. The cactus has a
        // fixed 10 because its shape is drawn with fixed offsets.
        t.reach = kind == 0 ? 13.0f + 6.0f * size : kind == 1 ? 7.0f + 3.0f * size : kind == 2 ? 12.0f + 5.0f * size
                  : kind == 3 ? 6.0f + 4.0f * size : 10.0f;
        // Off the way, and off the points with their star rows below them.
        bool clear = WayDistance(t.x, t.y) >= t.reach + 24.0f;
        // The test circle is centred 24 pixels below the point so that it takes in the stars
        // there. A tree with a reach of 16 must stay 56 pixels from that centre and 40 from the
        // way.
        for (const Point& p : mWay)
            clear = clear && std::hypot(t.x - p.x, t.y - (p.y + 24.0f)) >= t.reach + 40.0f;
        if (clear)
            t.kind = kind;
        return t;
    }

    // The thing of grid cell (i, j), if any, over the colour at (x, y).
    Rgba DrawThing(Rgba c, int i, int j, float x, float y) const
    {
        // Turns the cell's numbers into an index from 0. The check is needed: the lowest land
        // tiles go down to y = 468, which is row 10, while the grid ends at row 8, and a column
        // out of range would quietly pick a cell of another row.
        const int column = i - mFirstColumn, row = j - mFirstRow;
        if (column < 0 || row < 0 || column >= mColumns || row >= mRows)
            return c;
        const Thing& t = mThings[size_t(row * mColumns + column)];
        if (t.kind < 0)
            return c;
        const float tx = t.x, ty = t.y, reach = t.reach;
        const int kind = t.kind, country = t.country;
        // The shadow falls to the lower right.
        const float shadow = EllipseDistance(x, y, tx + 5.0f, ty + 3.0f, reach * 0.9f, reach * 0.45f);
        // Drawn before the body, so the body hides the part of the shadow beneath it.
        c = Over(c, Hex(0x000000, 0.28f), Coverage(shadow));
        switch (kind) {
        case 0: {  // a round crown, lit from the upper left
            const float d = CircleDistance(x, y, tx, ty - reach * 0.8f, reach);
            const Rgba crown = country == FOREST ? Hex(0x2F7434) : Hex(0x3E8C3C);
            const float light = std::clamp(((tx - x) + (ty - reach * 0.8f - y)) / (2.0f * reach), -1.0f, 1.0f);
            // All kinds get their outline this way: the shape is laid down a pixel larger in a
            // dark colour, then half a pixel smaller in its own, and the difference stays visible
            // as the line.
            c = Over(c, Hex(0x1E3E1A), Coverage(d - 1.0f));
            return Over(c, Lit(crown, 1.0f + 0.25f * light), Coverage(d + 0.5f));
        }
        case 1: {  // a bush
            // The smaller of two distances is the distance to both shapes joined, so the bush gets
            // one outline round its two circles and no line between them.
            const float d = std::min(CircleDistance(x, y, tx - reach * 0.5f, ty - reach * 0.5f, reach * 0.8f),
                                     CircleDistance(x, y, tx + reach * 0.45f, ty - reach * 0.45f, reach * 0.75f));
            c = Over(c, Hex(0x24461E), Coverage(d - 1.0f));
            return Over(c, Lit(Hex(0x4E9A40), y < ty - reach * 0.7f ? 1.15f : 0.95f), Coverage(d + 0.5f));
        }
        case 2: {  // a pine, snowy in the snow
            // Two overlapping triangles joined in the same way: a narrow top and a wider skirt
            // that ends at the foot.
            const float d = std::min(TriangleDistance(x, y, tx, ty - reach * 2.4f, tx - reach * 0.7f, ty - reach * 0.9f,
                                                      tx + reach * 0.7f, ty - reach * 0.9f),
                                     TriangleDistance(x, y, tx, ty - reach * 1.7f, tx - reach * 0.95f, ty,
                                                      tx + reach * 0.95f, ty));
            c = Over(c, Hex(0x163418), Coverage(d - 1.0f));
            Rgba needles = Lit(Hex(0x2E6E3A), x < tx ? 1.15f : 0.85f);
            // Snow lies in bands 3 pixels high, repeated every 0.8 of the reach. The added 100
            // keeps the value positive just below the foot, where fmod would otherwise return a
            // negative number and pass the test.
            if (country == SNOW && std::fmod(ty - y + 100.0f, reach * 0.8f) < 3.0f)
                needles = Hex(0xF4F8FF);
            return Over(c, needles, Coverage(d + 0.5f));
        }
        case 3: {  // a rock
            const float d = EllipseDistance(x, y, tx, ty - reach * 0.4f, reach, reach * 0.7f);
            // The same shape serves all countries; only the desert gives it a red-brown colour.
            const Rgba stone = country == DESERT ? Hex(0xB07A50) : Hex(0x8E8C88);
            c = Over(c, Lit(stone, 0.5f), Coverage(d - 1.0f));
            return Over(c, Lit(stone, y < ty - reach * 0.5f ? 1.2f : 0.9f), Coverage(d + 0.5f));
        }
        default: {  // a cactus with two arms
            // Trunk and arms are five strokes joined by taking the smallest distance, each arm
            // being an upright piece and a short bar to the trunk.
            float d = LineDistance(x, y, tx, ty, tx, ty - 22.0f, 7.0f);
            d = std::min(d, LineDistance(x, y, tx - 8.0f, ty - 10.0f, tx - 8.0f, ty - 17.0f, 5.0f));
            d = std::min(d, LineDistance(x, y, tx - 8.0f, ty - 10.0f, tx, ty - 10.0f, 5.0f));
            d = std::min(d, LineDistance(x, y, tx + 7.0f, ty - 13.0f, tx + 7.0f, ty - 20.0f, 5.0f));
            d = std::min(d, LineDistance(x, y, tx + 7.0f, ty - 13.0f, tx, ty - 13.0f, 5.0f));
            c = Over(c, Hex(0x1E4A20), Coverage(d - 1.0f));
            return Over(c, Lit(Hex(0x3E8A40), x < tx ? 1.15f : 0.9f), Coverage(d + 0.5f));
        }
        }
    }

    std::vector<Thing> mThings;  // by grid cell, row by row
};

// The token's picture at a point of its 40 x 48 cel, the head `bob` pixels
// higher.
Rgba TokenAt(float x, float y, float bob)
{
    // Only the head hangs on cy. The shadow has a fixed height in the cel, so it stays on the
    // ground while the head bobs.
    const float cx = kTokenWidth / 2.0f, cy = 26.0f - bob;
    // The ears are joined to the head's circle before any painting, so rim and outline follow the
    // whole silhouette. The factor of -1 or 1 mirrors each part about the middle.
    float head = CircleDistance(x, y, cx, cy, 14.0f);
    for (float side : {-1.0f, 1.0f})
        head = std::min(head, TriangleDistance(x, y, cx + side * 13.0f, cy - 4.0f, cx + side * 12.0f, cy - 21.0f,
                                                cx + side * 3.0f, cy - 11.0f));
    Rgba c = Over(Rgba{}, Hex(0x000000, 0.35f), Coverage(EllipseDistance(x, y, cx, 44.0f, 13.0f, 3.5f)));
    // The rim reaches 3.5 pixels beyond the head and the outline 1.8, so 1.7 pixels of light stay
    // visible round the dark line.
    c = Over(c, Hex(0xFFF8E0), Coverage(head - 3.5f));  // the light rim
    c = Over(c, Hex(0x3A1C08), Coverage(head - 1.8f));  // the outline
    const float light = std::clamp((cx - x + cy - y) / 28.0f, -1.0f, 1.0f);
    // From here the face is built on a colour that fills the whole cel; the last line cuts it to
    // the head's shape, so no feature can spill over the outline.
    Rgba fur = Lit(Hex(0xF08A2C), 1.0f + 0.25f * light);
    for (float side : {-1.0f, 1.0f}) {
        fur = Over(fur, Hex(0xF8B0A0), Coverage(TriangleDistance(x, y, cx + side * 11.0f, cy - 6.0f, cx + side * 10.5f,
                                                                   cy - 16.5f, cx + side * 5.0f, cy - 10.0f)));
        fur = Over(fur, Hex(0xC05A18), Coverage(LineDistance(x, y, cx + side * 4.0f, cy - 13.0f, cx + side * 3.0f,
                                                              cy - 8.0f, 1.6f)));
    }
    fur = Over(fur, Hex(0xFFF0DC), Coverage(EllipseDistance(x, y, cx, cy + 6.0f, 8.0f, 5.5f)));
    for (float side : {-1.0f, 1.0f}) {
        fur = Over(fur, Hex(0x1E2A10), Coverage(EllipseDistance(x, y, cx + side * 5.5f, cy - 1.0f, 2.2f, 3.0f)));
        fur = Over(fur, Hex(0xFFFFFF), Coverage(CircleDistance(x, y, cx + side * 5.5f - 0.6f, cy - 2.2f, 0.8f)));
    }
    fur = Over(fur, Hex(0xD04858), Coverage(TriangleDistance(x, y, cx - 2.0f, cy + 3.0f, cx + 2.0f, cy + 3.0f, cx, cy + 5.0f)));
    return Over(c, fur, Coverage(head));
}

void KeyInt(IniWriter& ini, const char* name, int value) { ini.Key(name, std::to_string(value)); }

// Writes one picture's section. The image name has no extension and must match a picture that
// AddWorldMapData adds under data/objects/map_point, with the same number of frames. The last two
// values give a box starting at the picture's origin; left out, it is empty.
void Look(IniWriter& ini, const char* section, const char* image, int frames, int time, int sprx, int spry,
          int slotW = 0, int slotH = 0)
{
    ini.Section(section);
    ini.Key("name", std::string("data\\objects\\map_point\\") + image);
    KeyInt(ini, "frames", frames);
    KeyInt(ini, "time", time);
    KeyInt(ini, "sprx", sprx);
    KeyInt(ini, "spry", spry);
    KeyInt(ini, "bbx", 0);
    KeyInt(ini, "bby", 0);
    KeyInt(ini, "bbxs", slotW);
    KeyInt(ini, "bbys", slotH);
}

// The results of a level: labels left, values right, three buttons.
DtmNode ResultsDialog(const std::string& name, const std::string& titleKey)
{
    DtmNode dialog = Node(name, 2, 0, {});
    dialog.children.push_back(Node("sprPanel", 3, 0, With(Rect(200, 110, 400, 380), {{"_keyImg", "IMG_DLG_PANEL"}})));
    dialog.children.push_back(Text("txtTitle", 200, 125, 400, 40, titleKey, "FONT_STAGE", kCream));
    const std::pair<const char*, const char*> rows[] = {{"txtScoresVal", "TXT_RES_SCORE"},
                                                        {"txtStarsVal", "TXT_RES_STARS"},
                                                        {"txtSecretsVal", "TXT_RES_SECRETS"},
                                                        {"txtMonstersVal", "TXT_RES_MONSTERS"},
                                                        {"txtTimeVal", "TXT_RES_TIME"}};
    // Five rows 32 apart start at 185, 217, 249, 281 and 313, so the last ends at 339, well above
    // the buttons at 420.
    int y = 185;
    for (const auto& [value, label] : rows) {
        // value + 3 skips the leading "txt", so "txtScoresVal" gets a label named "lblScoresVal".
        // A name added to the rows must start with three letters to be dropped.
        dialog.children.push_back(Text(std::string("lbl") + (value + 3), 230, y, 170, 26, label, "FONT_GENERAL",
                                       kWhite));
        dialog.children.push_back(Text(value, 410, y, 160, 26, "TXT_EMPTY", "FONT_GENERAL", kCream));
        y += 32;
    }
    // The three buttons run from 215 to 585, inside the panel's span from 200 to 600.
    dialog.children.push_back(Button("btnReplay", 215, 420, 115, "TXT_REPLAY"));
    dialog.children.push_back(Button("btnMenu", 342, 420, 115, "TXT_RES_MENU"));
    dialog.children.push_back(Button("btnNextLevel", 470, 420, 115, "TXT_NEXT"));
    return dialog;
}

DtmNode MapMenuTree()
{
    DtmNode screen = Node("mnMapMenu", 1, 0, {});
    // The score has the coin badge the score has in play; the star icon
    // marks the lucky stars alone.
    screen.children.push_back(Node("sprScoreIcon", 3, 0, With(Rect(10, 6, 20, 20), {{"_keyImg", "IMG_HUD_SCORE"}})));
    screen.children.push_back(Text("txt_scores", 36, 4, 140, 26, "TXT_EMPTY", "FONT_GENERAL", kWhite));
    // The image key must be the one under which AddWorldMapData registers the small star.
    screen.children.push_back(Node("sprStarIcon", 3, 0, With(Rect(690, 8, 16, 16), {{"_keyImg", "stats-star"}})));
    screen.children.push_back(Text("txt_stars", 713, 4, 70, 26, "TXT_EMPTY", "FONT_GENERAL", kCream));
    screen.children.push_back(Node("sprTips", 3, 0, With(Rect(180, 60, 440, 60), {{"_keyImg", "IMG_DLG_PANEL"}})));
    screen.children.push_back(Text("txtTips", 190, 75, 420, 30, "map_shop_tip", "FONT_GENERAL", kWhite));
    // The two glows share the button's middle at x = 240, one wider and one narrower than its 140
    // pixels, and are drawn with the mode "ADD".
    screen.children.push_back(Node("shopGlow0", 3, 0,
                                   With(Rect(166, 534, 148, 56), {{"_keyImg", "IMG_MAP_GLOW"}, {"_strModeDraw", "ADD"}})));
    screen.children.push_back(Node("shopGlow1", 3, 0,
                                   With(Rect(176, 540, 128, 44), {{"_keyImg", "IMG_MAP_GLOW"}, {"_strModeDraw", "ADD"}})));
    screen.children.push_back(Button("btnMenu", 20, 540, 130, "map_btn_menu"));
    screen.children.push_back(Button("btnTrophy", 170, 540, 140, "map_btn_shop"));
    screen.children.push_back(Text("txtLevel0", 330, 538, 270, 26, "TXT_EMPTY", "FONT_GENERAL", kWhite));
    screen.children.push_back(Text("txtLevel1", 330, 564, 270, 26, "TXT_EMPTY", "FONT_GENERAL", kCream));
    screen.children.push_back(Button("btnPlay", 620, 540, 160, "map_btn_play"));
    return screen;
}

}  // namespace

// Walks the table pair by pair and returns the patches' centres in order from the first level to
// the last.
std::vector<TrailPatch> WorldMapTrail()
{
    std::vector<TrailPatch> patches;
    for (int i = 0; i + 1 < kSampleMapPoints; ++i) {
        const MapPointSpec& from = kSampleMapPointSpecs[i];
        const MapPointSpec& to = kSampleMapPointSpecs[i + 1];
        const float dx = to.x - from.x, dy = to.y - from.y;
        // Rounding up keeps neighbouring patches no further apart than kTrailSpacing and evenly
        // spread: a stretch of 100 with a spacing of 30 would get 4 steps of 25. The minimum of 1
        // keeps two points at the same place from causing a division by zero below.
        const int steps = std::max(1, int(std::ceil(std::sqrt(dx * dx + dy * dy) / kTrailSpacing)));
        // The last patch of a stretch is the first of the next one.
        const int last = i + 2 == kSampleMapPoints ? steps : steps - 1;
        for (int k = 0; k <= last; ++k)
            patches.push_back({from.x + dx * float(k) / float(steps), from.y + dy * float(k) / float(steps)});
    }
    return patches;
}

// Builds the map in memory only; the caller encodes it. Layers, prototypes and the folder are
// created before the objects that refer to them, since those need the returned numbers.
MapWriter::Map MakeWorldMap()
{
    using namespace MapWriter;
    Map map;
    map.width = kMapWidth;
    map.height = kMapHeight;
    // The land has a layer of its own under the trail's: a layer draws its
    // objects grouped by image, and each tile has its own.
    const int32_t landLayer = AddLayer(map, "land");
    const int32_t back = AddLayer(map, "back");
    const int32_t player = AddLayer(map, "player");
    // The land in tiles of 256 x 256 from the top-left corner, each drawn
    // for its place.
    for (int row = 0; row < kLandRows; ++row)
        for (int column = 0; column < kLandColumns; ++column) {
            // The image is a property of the prototype, so each tile needs one of its own, whereas
            // all trail patches share a single prototype.
            const uint16_t land = AddProto(map, kTypePlain, {String(PROP_IMAGE, LandTileImage(column, row) + ".jpg")});
            // The first tile's corner is at (-3456, -300); the last column starts at 3200 and ends
            // exactly at the right edge, 3456. AddWorldMapData uses the same formula to paint, so
            // the two must stay equal.
            AddObject(map, land, landLayer, float(column * kLandTile - kMapWidth / 2), float(row * kLandTile - kMapHeight / 2),
                      kLandTile, kLandTile);
        }
    // The trail: overlapping dirt patches along the straight line from each
    // point to the next, the way the token walks, so every point sits on it.
    const uint16_t trail = AddProto(map, kTypePlain, {String(PROP_IMAGE, "data/maps/world_trail.png")});
    // The patch positions are centres, so half a patch is taken off to get the corner.
    for (const TrailPatch& patch : WorldMapTrail())
        AddObject(map, trail, back, patch.x - kTrailPatch / 2.0f, patch.y - kTrailPatch / 2.0f, kTrailPatch,
                  kTrailPatch);
    const uint16_t folder = AddProto(map, kTypeFolder);
    const uint16_t point = AddProto(map, kTypeMapPoint, Updated());
    const uint16_t points = AddObject(map, folder, -1, 0, 0, 0, 0, {Byte(PROP_FOLDER_SORT, 3)});
    // Written out of order: the folder sorts them by stage and level.
    for (int i = kSampleMapPoints; i-- > 0;) {
        const MapPointSpec& p = kSampleMapPointSpecs[i];
        // The position is passed without taking off half the size, unlike the trail's: the offsets
        // of -24 in map_point.ini centre the picture on the point. Stage, level and cost are
        // stored in one byte each and so must stay below 256.
        AddObject(map, point, player, p.x, p.y, kPointSize, kPointSize,
                  {Byte(PROP_MAP_POINT_STAGE, uint8_t(p.stage)), Byte(PROP_MAP_POINT_LEVEL, uint8_t(p.level)),
                   Byte(PROP_MAP_POINT_STAR_COST, uint8_t(p.starCost)), String(PROP_MAP_POINT_TIP_NAME, p.tip),
                   Byte(PROP_MAP_POINT_BONUS, p.bonus ? 1 : 0)});
        // Must come straight after AddObject, because it reaches the new object as the last in the
        // list. The folder's number has to fit in 16 bits with a sign.
        map.objects.back().header.parent = int16_t(points);
    }
    return map;
}

std::string BuildMapPointIni()
{
    IniWriter ini;
    // Shifts the 48 pixel disc by 24 both ways, so its middle lies on the object's position, where
    // the trail passes.
    const int half = kPointSize / 2;
    Look(ini, "enable", "enable", kPointFrames, 800, -half, -half);
    Look(ini, "star_enable", "star_enable", kPointFrames, 800, -half, -half);
    Look(ini, "disable", "disable", 1, 100, -half, -half);
    Look(ini, "star_disable", "star_disable", 1, 100, -half, -half);
    Look(ini, "empty_star", "empty_star", 1, 100, 0, 0, kStarSize, kStarSize);
    Look(ini, "full_star", "full_star", 1, 100, 0, 0, kStarSize, kStarSize);
    // The stock is 64 high and starts 64 above the point, so its foot is level with the point. It
    // is 4 wide from x = 8, which is why the flag starts at 12.
    Look(ini, "flag_stock", "flag_stock", 1, 100, 8, -64);
    Look(ini, "flag", "flag", 4, 600, 12, -64);
    return ini.Text();
}

// The frame counts, 2 for "idle" and 4 for "move", are repeated where the token's strips are
// painted and must match.
std::string BuildMapHeroIni()
{
    IniWriter ini;
    const std::pair<const char*, int> actions[] = {{"idle", 2}, {"move", 4}};
    for (const auto& [name, frames] : actions) {
        ini.Section(name);
        ini.Key("name", std::string("data\\objects\\map_hero\\") + name);
        KeyInt(ini, "frames", frames);
        // Comparing with a std::string compares the letters; two plain char pointers would compare
        // addresses.
        KeyInt(ini, "time", name == std::string("idle") ? 800 : 400);
        KeyInt(ini, "sprx", -kTokenWidth / 2);
        // The cel is centred sideways. Vertically it starts 44 above the position, and TokenAt
        // puts the shadow's middle at row 44, so the shadow falls exactly on the spot where the
        // token stands.
        KeyInt(ini, "spry", -kTokenHeight + 4);
        KeyInt(ini, "bbx", -kTokenWidth / 2);
        KeyInt(ini, "bby", -kTokenHeight + 4);
        KeyInt(ini, "bbxs", kTokenWidth);
        KeyInt(ini, "bbys", kTokenHeight);
    }
    return ini.Text();
}

// Returns false only when a land tile can't be encoded; the message is then in ctx.error, and the
// files added up to that point stay in the list.
bool AddWorldMapData(GeneratorContext& ctx, DtmWriter& writer)
{
    // Both map files are encoded from this one object, so they describe the same layout.
    const MapWriter::Map worldMap = MakeWorldMap();
    ctx.files.Add("data/maps/map.map", MapWriter::EncodeMap(worldMap));
    ctx.files.Add("data/maps/map.wrf", MapWriter::EncodeSegments(worldMap));

    // The land, tile by tile, as JPEG: a painting without clear parts,
    // some twenty times smaller so.
    const WorldLand land;
    for (int row = 0; row < kLandRows; ++row)
        for (int column = 0; column < kLandColumns; ++column) {
            // The painter gets positions within the tile; adding the tile's corner turns them into
            // the world points that WorldLand expects.
            const float left = float(column * kLandTile - kMapWidth / 2), top = float(row * kLandTile - kMapHeight / 2);
            const std::vector<uint32_t> pixels =
                Painted(kLandTile, kLandTile, [&](float x, float y) { return land.At(left + x, top + y); });
            Bytes bytes;
            if (!EncodeJpeg(ctx.workFolder, kLandTile, kLandTile, pixels, bytes)) {
                ctx.error = "cannot write the world map's land";
                return false;
            }
            ctx.files.Add(LandTileImage(column, row) + ".jpg", std::move(bytes));
        }
    // A patch of the trail: packed dirt, soft at the rim so that the
    // overlapping patches read as one path.
    AddPicture(ctx, "data/maps/world_trail", kTrailPatch, kTrailPatch, 1, [](int, int x, int y) -> uint32_t {
        const float r = kTrailPatch / 2.0f, dx = float(x) + 0.5f - r, dy = float(y) + 0.5f - r;
        const float d = std::sqrt(dx * dx + dy * dy) / r;
        if (d >= 1.0f)
            return 0u;
        // Opaque to three quarters of the radius, then fading in a straight line: at 0.875 of the
        // radius the alpha is 255 * 0.125 / 0.25, rounded to 128.
        const uint32_t alpha = d < 0.75f ? 255u : uint32_t(std::lround(255.0f * (1.0f - d) / 0.25f));
        // Darkens one pixel in every eleven along a row, shifted from row to row, as a fixed
        // speckle that needs no random numbers.
        return Argb(alpha, (x * 7 + y * 13) % 11 == 0 ? 0xA88850 : 0xD0B078);
    });

    ctx.files.Add("data/objects/map_point/map_point.ini", BuildMapPointIni());
    const std::string points = "data/objects/map_point/";
    // The four discs differ only in colour and in the band. The enabled ones have kPointFrames
    // cels for the pulse, the disabled ones a single still cel.
    AddPicture(ctx, points + "enable", kPointSize, kPointSize, kPointFrames, PointDisc(0x40B0F0, false));
    AddPicture(ctx, points + "star_enable", kPointSize, kPointSize, kPointFrames, PointDisc(0x40B0F0, true));
    AddPicture(ctx, points + "disable", kPointSize, kPointSize, 1, PointDisc(0x707070, false));
    AddPicture(ctx, points + "star_disable", kPointSize, kPointSize, 1, PointDisc(0x707070, true));
    AddPicture(ctx, points + "empty_star", kStarSize, kStarSize, 1,
               [](int, int x, int y) { return StarPixel(x, y, kStarSize, false, 0xB0B0B0); });
    AddPicture(ctx, points + "full_star", kStarSize, kStarSize, 1,
               [](int, int x, int y) { return StarPixel(x, y, kStarSize, true, 0xFFE040); });
    AddPicture(ctx, points + "flag_stock", 4, 64, 1, [](int, int, int) { return Argb(255, 0x604020); });
    AddPicture(ctx, points + "flag", 24, 16, 4, [](int f, int x, int y) -> uint32_t {
        // Each frame moves the wave on by about a quarter turn, so four frames close the loop. The
        // wave swings 2 pixels either way, and the 13 pixel band still fits the cel's 16 rows.
        const float ripple = std::sin(float(x) * 0.5f + float(f) * 1.57f) * 2.0f;
        return float(y) > 1.0f + ripple && float(y) < 14.0f + ripple ? Argb(255, 0xE03030) : 0u;
    });

    ctx.files.Add("data/objects/map_hero/map_hero.ini", BuildMapHeroIni());
    // The token: an orange cat's head bobbing with the frame, in a dark
    // outline and a light rim, over its shadow: it stands out on every
    // country of the map.
    for (const auto& [name, frames] : {std::pair{"idle", 2}, std::pair{"move", 4}}) {
        // Cels have the full width of the strip, so appending one after the other stacks them from
        // top to bottom.
        std::vector<uint32_t> strip;
        for (int f = 0; f < frames; ++f) {
            // Odd frames lift the head by 2 pixels, so both strips alternate between a low and a
            // high cel.
            const float bob = float(f % 2) * 2.0f;
            const std::vector<uint32_t> cel =
                Sampled(kTokenWidth, kTokenHeight, 4, [bob](float x, float y) { return TokenAt(x, y, bob); });
            strip.insert(strip.end(), cel.begin(), cel.end());
        }
        ctx.files.Add(std::string("data/objects/map_hero/") + name + ".png",
                      EncodePng(kTokenWidth, kTokenHeight * frames, strip));
    }

    // Painted with the same settings as "full_star", so the counter in the menu shows the star
    // seen at the points.
    AddUiImage(ctx, writer, {"stats-star", "stats_star", 1, kStarSize, kStarSize,
                             Strip(kStarSize, kStarSize, 1, [](int, int x, int y) {
                                 return StarPixel(x, y, kStarSize, true, 0xFFE040);
                             })});
    AddUiImage(ctx, writer, {"IMG_MAP_GLOW", "map_glow", 1, 64, 32, Strip(64, 32, 1, [](int, int x, int y) {
                                 // Dividing by half the width and half the height makes the
                                 // distance 1 on an ellipse that touches the picture's edges, so
                                 // the glow fades to nothing before it could be cut off.
                                 const float dx = (float(x) + 0.5f - 32.0f) / 32.0f, dy = (float(y) + 0.5f - 16.0f) / 16.0f;
                                 const float t = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
                                 // The glow is strongest in the middle, with an alpha near 200,
                                 // and is down to 100 half way out.
                                 return Argb(uint32_t(std::lround(200.0f * t)), 0xFFD060);
                             })});

    // The level names count stages and levels from 1, the point table from 0, so "map1-1" names
    // the row with stage 0 and level 0. There is one name for each row: 7, 8, 9, 8 and 7 by stage.
    // A level added to the table needs its name here.
    const std::pair<const char*, const char*> texts[] = {
        {"map_stage", "Stage"},
        {"map_level", "Level"},
        {"map_click_for_play", "Click to play"},
        {"map_not_available", "Not open yet"},
        {"map_bonus_level", "Bonus level"},
        {"map_bonus_cost1", "Opens for"},
        {"map_bonus_cost2", "stars"},
        {"map_not_enought", "Not enough stars"},
        {"map_shop_tip", "The shop has something new for you!"},
        {"map_btn_play", "Play"},
        {"map_btn_menu", "Menu"},
        {"map_btn_shop", "Shop"},
        {"map1-1", "Green Meadow"},
        {"map1-2", "Stone Gate"},
        {"map1-3", "Long Run"},
        {"map1-4", "Star Cave"},
        {"map1-5", "Windy Hill"},
        {"map1-6", "Lantern Pier"},
        {"map1-7", "Beast Woods"},
        {"map2-1", "Blue Coast"},
        {"map2-2", "Salt Marsh"},
        {"map2-3", "Reed Bay"},
        {"map2-4", "Gull Rocks"},
        {"map2-5", "Driftwood Beach"},
        {"map2-6", "Crab Hollow"},
        {"map2-7", "Tide Caves"},
        {"map2-8", "Lighthouse Cliff"},
        {"map3-1", "Pine Slope"},
        {"map3-2", "Fox Trail"},
        {"map3-3", "Mossy Steps"},
        {"map3-4", "Old Mill"},
        {"map3-5", "Hollow Oak"},
        {"map3-6", "Misty Ford"},
        {"map3-7", "Bramble Pass"},
        {"map3-8", "Owl Ridge"},
        {"map3-9", "Deep Forest"},
        {"map4-1", "Dusty Road"},
        {"map4-2", "Red Canyon"},
        {"map4-3", "Sunstone Mesa"},
        {"map4-4", "Dry Well"},
        {"map4-5", "Cactus Row"},
        {"map4-6", "Windmill Flats"},
        {"map4-7", "Copper Hills"},
        {"map4-8", "Sand Gate"},
        {"map5-1", "Snow Field"},
        {"map5-2", "Frozen Lake"},
        {"map5-3", "Ice Bridge"},
        {"map5-4", "Crystal Cave"},
        {"map5-5", "Summit Path"},
        {"map5-6", "Cloud Steps"},
        {"map5-7", "High Peak"},
        {"TXT_NOT_STAR", "This bonus level needs more lucky stars."},
        {"TXT_LEVEL_DONE", "Level complete"},
        {"TXT_BONUS_DONE", "Bonus level complete"},
        {"TXT_RES_SCORE", "Score"},
        {"TXT_RES_STARS", "Stars"},
        {"TXT_RES_SECRETS", "Secrets"},
        {"TXT_RES_MONSTERS", "Monsters"},
        {"TXT_RES_TIME", "Time"},
        {"TXT_REPLAY", "Replay"},
        {"TXT_RES_MENU", "Menu"},
        {"TXT_NEXT", "Next"},
    };
    for (const auto& [key, text] : texts)
        writer.AddText(key, text);
    // These trees refer to texts by key and to images such as "stats-star" and "IMG_MAP_GLOW", all
    // registered with the same writer above.
    writer.AddTree(MapMenuTree());
    writer.AddTree(ResultsDialog("dlgLevelUp", "TXT_LEVEL_DONE"));
    writer.AddTree(ResultsDialog("dlgBonusComplete", "TXT_BONUS_DONE"));
    writer.AddTree(Message("dlgNotStar", "TXT_NOT_STAR", false));
    return true;
}

}  // namespace DataGen
