/*
 * Paints the pictures that dress a generated level (skies, suns, hills, landmarks, supports, small
 * decorations) and places them in a finished map. The pictures are made once for each stage or
 * time of day, whereas placing works on one map at a time and refers to them by path; the same
 * path functions serve both sides. A level's name and stage give its scenery choice, and the
 * Dresser then adds the sun and the hills behind the ground and puts supports, lips and
 * decorations on the ground layer, reading the terrain segments to find where they fit. It expects
 * the sky and ground layers to exist already, and tints what it adds after adding it.
 */
#include "tools/datagen/content/level_dressing.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "game/objects/elevator.hpp"
#include "tools/datagen/content/painting.hpp"
#include "tools/datagen/content/stage_scenery.hpp"
#include "tools/datagen/formats/png_writer.hpp"
#include "tools/mapwriter/map_pieces.hpp"

namespace DataGen {

// The dressing's own pieces, named so that they meet no other file's when
// the build joins sources into one unit.
namespace Dressing {

using namespace MapWriter;

constexpr int kWide = kGroundImageWidth;
constexpr int kBand = 160;  // the nearer hills' band
// A short image suffices since the sky is a plain vertical gradient that gets stretched.
constexpr int kSkyHigh = 32;
// The nearer hills pass at half the speed of the level sideways, and up and
// down at less than a third (as the far scenery, at a quarter), so that
// their foot stays near the floor as the level climbs and falls.
constexpr float kHillsParallax = 0.5f, kHillsParallaxY = 0.3f;
constexpr float kTau = 6.2831853f;
constexpr int kDecorKinds = 6;
// Landmarks are painted on a canvas of 192 x 224 and stored at two
// thirds of that (they stand far off, stretched back to their size).
constexpr int kLandmarkW = 192, kLandmarkH = 224, kLandmarkImageW = 128, kLandmarkImageH = 150;
// Decorations are stored at canvas size, unlike the landmarks.
constexpr int kDecorSize = 64, kSunSize = 128;

// A time of day: its sky (blended half with the stage's own), the tint
// laid over the far scenery and the ground, where the sun (or moon)
// stands in the first view (fractions of the view) and its colour.
struct DayTime {
    const char* name;
    // Colours in these tables are 0xRRGGBB without alpha; Hex turns them into an Rgba.
    uint32_t skyTop, skyHorizon;
    // Each channel is a factor out of 255, so 255 leaves it as it is; noon tints nothing.
    std::array<int, 3> tint;
    // From 0 at the view's left or top to 1 at its right or bottom. AddSun turns them into a place
    // in the sky layer.
    float sunX, sunY;
    uint32_t sun;
    bool moon;
};

// LevelScenery::time indexes this table, and the names become part of the sky and sun file names.
const DayTime kTimes[kDayTimes] = {
    {"morning", 0x4A7CC8, 0xF4D8B0, {255, 238, 220}, 0.16f, 0.30f, 0xFFF0C0, false},
    {"noon", 0x2E6AC8, 0xC0E0F8, {255, 255, 255}, 0.70f, 0.10f, 0xFFFCE8, false},
    {"afternoon", 0x3C78C0, 0xE8E4C8, {248, 244, 228}, 0.84f, 0.20f, 0xFFF4D0, false},
    {"golden", 0x4868B0, 0xF8C080, {255, 212, 160}, 0.78f, 0.34f, 0xFFD890, false},
    {"dusk", 0x34408C, 0xE89870, {204, 168, 196}, 0.22f, 0.40f, 0xFF9A60, false},
    {"overcast", 0x7088A8, 0xC8D0D8, {200, 208, 216}, 0.50f, 0.16f, 0xF0F0F0, false},
    {"moonlit", 0x283C84, 0x6A80B8, {168, 176, 198}, 0.66f, 0.16f, 0xF0F4FF, true},
};

// The kinds of landmark and of small decoration drawn here.
enum class Mark { kWindmill, kHouse, kCastle, kOak, kTower, kLighthouse, kShip, kArch, kPine, kRuin, kPyramid, kCactus, kTent };
// Values are made from plain numbers and index kDecorationPieceNames, so the order must match that
// list. The assertion below compares the counts only; two swapped entries would pass it.
enum class Decor { kFlowers, kBush, kRock, kFence, kSign, kMushroom, kShell, kTuft, kStump, kCactus, kPot, kSnowman, kCrystal, kFern };
static_assert(int(Decor::kFern) + 1 == MapWriter::kDecorationPieces, "a name for every piece");

struct LandmarkKind {
    Mark mark;
    // Two free colours whose use depends on the mark: the oak takes its trunk from the second, the
    // ship its hull, the arch its top cover and the snowy pine its snow.
    uint32_t body, roof;
    // Multiplies the 192 x 224 size when a landmark is placed; the stored image does not change
    // with it.
    float scale;
};

// Each stage's nine landmarks and six decorations, and its dressing colours:
// the supports' wood or stone, the fringe under overhangs, the nearer
// hills and their shade.
struct StageDressing {
    LandmarkKind landmarks[kLandmarks];
    Decor decor[kDecorKinds];
    uint32_t post, chain, fringe, hills, hillsShade;
    // Turns posts to ice, hangs icicles as the fringe, caps some pieces with snow and makes
    // ShowIcicles swap the cone images.
    bool icy;
};

// The position is the stage number, and the drawing code compares against it directly: 1 is the
// coast, 2 the forest, 3 the desert, 4 the snow. Reordering the rows means changing those tests
// too.
const StageDressing kDressing[kSceneryStages] = {
    // The meadow.
    {{{Mark::kWindmill, 0xE8DCC8, 0x9A4A30, 1.0f},
      {Mark::kHouse, 0xF0E4CC, 0xB04A34, 0.8f},
      {Mark::kCastle, 0xB8B4AC, 0x5A5AA0, 1.1f},
      {Mark::kOak, 0x3E7A34, 0x5A3C22, 1.1f},
      {Mark::kTower, 0xC8C0B0, 0x8A3A2A, 1.0f},
      {Mark::kHouse, 0xB04A34, 0x5A3424, 0.9f},
      {Mark::kRuin, 0xA8A498, 0x6A8A50, 0.9f},
      {Mark::kWindmill, 0xD8C8A8, 0x6A5A4A, 0.8f},
      {Mark::kArch, 0x9A968C, 0x5A8A44, 0.9f}},
     {Decor::kFlowers, Decor::kBush, Decor::kRock, Decor::kFence, Decor::kSign, Decor::kMushroom},
     0x7A5634, 0x6A6A72, 0x4A3020, 0x6AAA5C, 0x4E8A48, false},
    // The coast.
    {{{Mark::kLighthouse, 0xF4F0E8, 0xC03A30, 1.1f},
      {Mark::kShip, 0xF0ECE0, 0x7A4E30, 0.9f},
      {Mark::kHouse, 0xE8F0F4, 0x3A6EA8, 0.8f},
      {Mark::kArch, 0xC4A478, 0x8AA060, 1.1f},
      {Mark::kTower, 0xD8C8A8, 0x3A6EA8, 1.0f},
      {Mark::kCastle, 0xD0C0A0, 0xB05030, 1.0f},
      {Mark::kLighthouse, 0xF4F0E8, 0x2A5A9A, 0.8f},
      {Mark::kShip, 0xE0D8C8, 0xA03A30, 0.7f},
      {Mark::kWindmill, 0xF0E8D8, 0x4A6A9A, 0.9f}},
     {Decor::kShell, Decor::kTuft, Decor::kRock, Decor::kFence, Decor::kSign, Decor::kPot},
     0x6A4A30, 0x5A5A62, 0x8A7050, 0xD8C890, 0xB8A470, false},
    // The forest.
    {{{Mark::kPine, 0x2E5A36, 0x4A3424, 1.2f},
      {Mark::kTower, 0x7A5A3A, 0x3A5A3A, 1.0f},
      {Mark::kHouse, 0x8A6440, 0x4A3A2A, 0.8f},
      {Mark::kRuin, 0x8A8A7A, 0x4A7A3A, 1.0f},
      {Mark::kCastle, 0x8A8478, 0x3A4A5A, 1.1f},
      {Mark::kOak, 0x36603A, 0x4A3424, 1.2f},
      {Mark::kArch, 0x7A7A6A, 0x3A6A3A, 1.0f},
      {Mark::kWindmill, 0x9A7A58, 0x4A3A2A, 0.9f},
      {Mark::kPine, 0x244A30, 0x3A2A1E, 0.9f}},
     {Decor::kFern, Decor::kMushroom, Decor::kStump, Decor::kRock, Decor::kSign, Decor::kBush},
     0x5A3E26, 0x4A5A34, 0x3A2A1C, 0x4A7A52, 0x30583A, false},
    // The desert.
    {{{Mark::kPyramid, 0xE0B070, 0xB88450, 1.2f},
      {Mark::kArch, 0xC07848, 0x9A5A34, 1.1f},
      {Mark::kCactus, 0x5A8A48, 0x3A6A34, 1.0f},
      {Mark::kTent, 0xE8D8B8, 0xB04A34, 0.9f},
      {Mark::kCastle, 0xD8A870, 0xA06A3A, 1.0f},
      {Mark::kTower, 0xE0C090, 0x4A8AB0, 1.0f},
      {Mark::kRuin, 0xD0A070, 0xA87848, 1.0f},
      {Mark::kPyramid, 0xD8A060, 0xA87440, 0.8f},
      {Mark::kWindmill, 0xC8A478, 0x7A5A3A, 0.8f}},
     {Decor::kCactus, Decor::kRock, Decor::kPot, Decor::kSign, Decor::kTuft, Decor::kFence},
     0x8A6440, 0x6A625A, 0x8A5A3A, 0xE0A878, 0xC08858, false},
    // The snow.
    {{{Mark::kPine, 0x3A5A50, 0xF4F8FF, 1.2f},
      {Mark::kCastle, 0xC8D0DC, 0x5A6A9A, 1.1f},
      {Mark::kTower, 0xB8C0CC, 0x4A5A8A, 1.0f},
      {Mark::kHouse, 0x8A5A3A, 0xF4F8FF, 0.8f},
      {Mark::kArch, 0xC8E0F0, 0xF4F8FF, 1.0f},
      {Mark::kTent, 0xD0A060, 0xF4F8FF, 0.9f},
      {Mark::kRuin, 0xA8B0BC, 0xF4F8FF, 1.0f},
      {Mark::kLighthouse, 0xE8ECF4, 0x3A5A9A, 0.9f},
      {Mark::kPine, 0x2E4A44, 0xF4F8FF, 0.8f}},
     {Decor::kSnowman, Decor::kRock, Decor::kCrystal, Decor::kFence, Decor::kSign, Decor::kBush},
     0x6A5040, 0x7A8090, 0xDCEBFA, 0xC8D4E8, 0x98A8C8, true},
};

// The path functions are used both to store an image and to name it in a map, so a changed folder
// or name stays consistent.
std::string StageFolder(int stage) { return std::string("data/images/scenery/") + kStageScenery[stage].name + "/"; }
std::string SkyPath(int time) { return std::string("data/images/scenery/sky_") + kTimes[time].name + ".png"; }
std::string SunPath(int time) { return std::string("data/images/scenery/sun_") + kTimes[time].name + ".png"; }
std::string HillsPath(int stage) { return StageFolder(stage) + "hills.png"; }
std::string HillsBasePath(int stage) { return StageFolder(stage) + "hills_base.png"; }
std::string LandmarkPath(int stage, int i) { return StageFolder(stage) + "landmark_" + std::to_string(i) + ".png"; }
// Every piece is drawn for every stage, so that a designer may place any
// of them (MapWriter::kDecorationPieceNames, in the order of Decor).
std::string PiecePath(int stage, Decor piece)
{
    return StageFolder(stage) + "piece_" + MapWriter::kDecorationPieceNames[int(piece)] + ".png";
}
std::string PostPath(int stage) { return StageFolder(stage) + "post.png"; }
std::string ChainPath(int stage) { return StageFolder(stage) + "chain.png"; }
std::string LipPath(int stage) { return StageFolder(stage) + "lip.png"; }
std::string FringePath(int stage) { return StageFolder(stage) + "fringe.png"; }

// ---------------------------------------------------------------- images

// The sky of a time of day, from its top colour to its horizon's; the
// gradient is stretched over the sky layer's height.
std::vector<uint32_t> DrawSky(int time)
{
    const DayTime& t = kTimes[time];
    const Rgba top = Hex(t.skyTop), low = Hex(t.skyHorizon);
    return Painted(kWide, kSkyHigh, [&](float, float y) {
        const float f = std::clamp(y / float(kSkyHigh - 1), 0.0f, 1.0f);
        // Squaring keeps the top colour longer: half way down only a quarter of the horizon's
        // colour is mixed in.
        return Mix(top, low, f * f);
    });
}

// A disc in the middle of the image with a glow around it that ends at the image's edge; the
// moon's disc is smaller and has spots.
std::vector<uint32_t> DrawSun(int time)
{
    const DayTime& t = kTimes[time];
    const float c = kSunSize / 2.0f;
    return Sampled(kSunSize, kSunSize, 2, [&](float x, float y) {
        const float r = std::hypot(x - c, y - c);
        const float disc = t.moon ? 18.0f : 22.0f;
        // The glow's alpha is 0.45 at the disc's rim and falls to 0 at c, 64 pixels out. The clamp
        // holds it at 0.45 under the disc.
        Rgba glow = Hex(t.sun, std::clamp(0.45f * (1.0f - (r - disc) / (c - disc)), 0.0f, 0.45f));
        // Makes the fall steeper: 0.45 becomes 0.405, but 0.225 only about 0.10.
        glow.a *= glow.a * 2.0f;
        Rgba body = Hex(t.sun);
        if (t.moon) {
            // Grey seas on the moon's face.
            const float sea = std::min(CircleDistance(x, y, c - 6, c - 4, 6), CircleDistance(x, y, c + 7, c + 5, 4));
            body = Over(body, Hex(0xB8C0D0), Coverage(sea));
        }
        // The distance to the disc's rim, negative inside, goes through Coverage, which gives the
        // disc its edge over the glow.
        return Over(glow, body, Coverage(r - disc));
    });
}

// The nearer hills' top, down from the band's top, at x (seamless).
float HillsTop(int stage, float x)
{
    // One image width is one full turn. Only whole multiples of it (3 and 7) are used below, so
    // the crest meets itself where the image repeats.
    const float t = x / float(kWide) * kTau;
    // Stays between 0 and 1, as 0.3 and 0.2 add up to the 0.5 in the middle. The stage shifts the
    // slow wave, so the stages' crests differ.
    const float rolling = 0.5f + 0.3f * std::sin(t * 3.0f + 0.4f * float(stage)) + 0.2f * std::sin(t * 7.0f + 1.3f);
    switch (stage) {
    case 1:  // dunes, low and long
        return float(kBand) - 40.0f - 50.0f * rolling;
    case 3:  // rock shelves with flat tops
        // Rounding to thirds leaves four levels: the tops lie 110, about 97, about 83 or 70 pixels
        // below the band's top.
        return float(kBand) - 50.0f - 40.0f * std::round(rolling * 3.0f) / 3.0f;
    default:
        return float(kBand) - 46.0f - 64.0f * rolling;
    }
}

// The land below the nearer hills' band, seamless both ways (kWide x
// kBaseHigh): the band's shade, mottled at two scales, with the stage's
// far small pieces scattered over it (bushes and trees, dune ripples, rock
// strata, snow drifts), so that a level's middle, where the view looks
// down past the band, shows land rather than flat colour.
constexpr int kBaseHigh = 128;

// Value noise of the cell size, repeating every period (multiples of the
// cell) sideways and kBaseHigh down.
float PeriodicNoise(float x, float y, float cell, uint32_t seed)
{
    // The number of cells in one period. The cell size must divide both kWide and kBaseHigh, or
    // the last cell would be cut and a seam would show.
    const int nx = int(float(kWide) / cell), ny = int(float(kBaseHigh) / cell);
    const float fx = x / cell, fy = y / cell;
    const int ix = int(std::floor(fx)), iy = int(std::floor(fy));
    const float tx = fx - float(ix), ty = fy - float(iy);
    // Wraps the lattice indices. The second modulo is needed since % keeps the sign in C++, and
    // DrawHills asks for rows above 0, as far up as -48.
    auto at = [&](int i, int j) { return Hash(((i % nx) + nx) % nx, ((j % ny) + ny) % ny, seed); };
    // Smooth weights with zero slope at the cell borders, so the lattice does not show as creases.
    const float sx = tx * tx * (3.0f - 2.0f * tx), sy = ty * ty * (3.0f - 2.0f * ty);
    const float top = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * sx;
    const float bottom = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * sx;
    return top + (bottom - top) * sy;
}

// The colour of the land at a point, defined for any x and y and repeating with kWide and
// kBaseHigh. DrawHillsBase paints the image with it, and DrawHills blends the band's foot into it.
Rgba BaseColour(int stage, float x, float y)
{
    const Rgba shade = Hex(kDressing[stage].hillsShade);
    // The weights add up to 1, so for noise between 0 and 1 the shade is lit by 0.93 to 1.07.
    const float mottle = 0.6f * PeriodicNoise(x, y, 64.0f, 0x5a11u) + 0.4f * PeriodicNoise(x, y, 16.0f, 0x5a12u);
    Rgba c = Lit(shade, 0.93f + 0.14f * mottle);
    switch (stage) {
    case 1: {  // dune ripples
        // Ripples 16 rows apart: eight fit into the 128 rows, so the image still repeats
        // downwards. The noise bends them by up to 10 rows.
        const float ripple = std::sin((y + 10.0f * PeriodicNoise(x, y, 64.0f, 0x5a13u)) * 6.2831853f / 16.0f);
        c = Lit(c, 1.0f + 0.04f * ripple);
        break;
    }
    case 3: {  // rock strata
        // Strata 32 rows apart, four to the image height. The noise is read at y = 0, so a layer
        // is shifted as a whole in each column and keeps its thickness.
        const float band = std::sin((y + 6.0f * PeriodicNoise(x, 0, 128.0f, 0x5a14u)) * 6.2831853f / 32.0f);
        // The crest of the wave becomes a dark line, the rest a faint shading.
        c = Lit(c, band > 0.8f ? 0.9f : 1.0f + 0.03f * band);
        break;
    }
    default:
        break;
    }
    // Far small pieces in a grid of 32, one in most cells, lit on
    // their left: crowns of trees and bushes (rocks in the desert,
    // drifts in the snow).
    const int cx = int(std::floor(x / 32.0f)), cy = int(std::floor(y / 32.0f));
    // A piece can reach beyond its own cell, up to 12.6 pixels sideways in the snow, so the
    // neighbouring cells are tested as well. Without them pieces would be cut at cell borders.
    for (int i = cx - 1; i <= cx + 1; ++i)
        for (int j = cy - 1; j <= cy + 1; ++j) {
            // The hash gets the wrapped cell and the position below the unwrapped one. A piece on
            // the image's edge is therefore the same piece on both sides and continues across the
            // seam.
            const int wi = ((i % (kWide / 32)) + kWide / 32) % (kWide / 32), wj = ((j % (kBaseHigh / 32)) + kBaseHigh / 32) % (kBaseHigh / 32);
            // The stage enters this seed only: it decides which cells are empty, while place and
            // size in a cell are common to all stages.
            if (Hash(wi, wj, 0x5a15u + uint32_t(stage)) < 0.35f)
                continue;
            // For hashes between 0 and 1 the centre stays 6 to 26 pixels into the cell of 32.
            const float px = float(i) * 32.0f + 6.0f + 20.0f * Hash(wi, wj, 0x5a16u);
            const float py = float(j) * 32.0f + 6.0f + 20.0f * Hash(wj, wi, 0x5a17u);
            const float r = 3.0f + 4.0f * Hash(wi + 7, wj, 0x5a18u);
            const float dist = stage == 4 ? EllipseDistance(x, y, px, py, r * 1.8f, r * 0.6f)
                                          : EllipseDistance(x, y, px, py, r, r * (stage == 3 ? 0.6f : 0.85f));
            // Skips the colour work for pixels well outside the piece; the half pixel leaves room
            // for the soft edge.
            if (dist < 0.5f) {
                const Rgba piece = stage == 4 ? Lit(shade, 1.12f) : Lit(shade, stage == 3 ? 0.86f : 0.8f);
                c = Over(c, x < px ? Lit(piece, 1.08f) : piece, Coverage(dist) * 0.9f);
            }
        }
    return c;
}

std::vector<uint32_t> DrawHillsBase(int stage)
{
    return Sampled(kWide, kBaseHigh, 1, [&](float x, float y) { return BaseColour(stage, x, y); });
}

// The band of nearer hills: the stage's hill colour, lit along its crest,
// with rows of small trees (fir or round; the desert has rocks, the coast
// dune grass) along it, its foot turning into the land below.
std::vector<uint32_t> DrawHills(int stage)
{
    const StageDressing& d = kDressing[stage];
    const Rgba hill = Hex(d.hills), shade = Hex(d.hillsShade);
    return Sampled(kWide, kBand, 1, [&](float x, float y) {
        const float top = HillsTop(stage, x);
        Rgba c{};
        // Trees on the crest, every 24 to 48 pixels by the hash.
        const int slot = int(x / 32.0f);
        const int n = kWide / 32;
        // The neighbouring slots too, since a crown can be up to 16 pixels to each side and reach
        // out of its slot.
        for (int k = slot - 1; k <= slot + 1; ++k) {
            // The hash sees the wrapped slot, so a tree at the right edge continues on the left
            // edge of the image.
            const int wrapped = (k % n + n) % n;
            // The coast gets no trees; elsewhere the hash leaves slots empty.
            if (Hash(wrapped, stage, 0x7117u) > 0.55f || stage == 1)
                continue;
            const float tx = float(k) * 32.0f + 16.0f + 10.0f * (Hash(wrapped, 1, 0x7118u) - 0.5f);
            // Six pixels below the crest at the tree's own x, so that the ground painted
            // afterwards hides its foot. Adding kWide before the modulo keeps x positive for the
            // slot left of the image.
            const float base = HillsTop(stage, std::fmod(tx + float(kWide), float(kWide))) + 6.0f;
            // Between 18 and 40 pixels high for hashes from 0 to 1; the shapes below scale with
            // it.
            const float h = 18.0f + 22.0f * Hash(wrapped, 2, 0x7119u);
            float dist;
            if (stage == 2 || stage == 4)
                dist = TriangleDistance(x, y, tx - h * 0.3f, base, tx + h * 0.3f, base, tx, base - h);
            else if (stage == 3)
                dist = EllipseDistance(x, y, tx, base - 3.0f, h * 0.35f, h * 0.25f);
            else
                dist = std::min(CircleDistance(x, y, tx, base - h * 0.6f, h * 0.4f),
                                LineDistance(x, y, tx, base, tx, base - h * 0.4f, 3.0f));
            if (dist < 0.5f) {
                Rgba tree = Lit(shade, stage == 3 ? 1.05f : 0.85f);
                // Snow on the upper 45 % of a fir.
                if (stage == 4 && y < base - h * 0.55f)
                    tree = Hex(0xF0F6FF);
                c = Over(c, x < tx ? Lit(tree, 1.1f) : tree, Coverage(dist));
            }
        }
        // The ground is painted after the trees and covers their feet. Above the crest the pixel
        // stays transparent, so the sky shows through.
        if (y >= top) {
            // Lit along the crest, mottled, and plain shade at the foot,
            // where the band's base goes on below it.
            const float down = std::clamp((y - top) / 100.0f, 0.0f, 1.0f);
            Rgba ground = Mix(hill, shade, down);
            // The mottling fades out with the way down, so only the plain shade is left to blend
            // into the land.
            ground = Lit(ground, 1.0f + (1.0f - down) * 0.12f * (Noise(x / 24.0f, y / 12.0f, 0x4411u) - 0.5f));
            if (y < top + 2.0f)
                ground = Lit(ground, 1.12f);
            c = Over(c, ground);
            // Strips 3 pixels wide in the top 8 rows, chosen by a hash of the strip alone, so a
            // blade is dark over its whole height.
            if (stage == 1 && y < top + 8.0f && Hash(int(x / 3.0f) % (kWide / 3), 0, 0x7120u) > 0.7f)
                c = Lit(c, 0.8f);  // dune grass
            // The band's foot turns into the land below it, which goes on
            // from the band's bottom row without a seam.
            const float below = std::clamp((y - float(kBand - 48)) / 48.0f, 0.0f, 1.0f);
            // Over the last 48 rows the band turns into the land. Its row 159 reads the land at
            // row -1, which wraps to row 127, the row that precedes row 0 when the land's image
            // repeats; so the image placed below joins on.
            if (below > 0)
                c = Mix(c, BaseColour(stage, x, y - float(kBand)), below);
        }
        return c;
    });
}

// A landmark standing on the bottom middle of a 192 x 224 canvas.
std::function<Rgba(float, float)> LandmarkPainter(const LandmarkKind& k, bool icy)
{
    // The painters below capture by value, since they are called after this function has returned.
    // They build shapes from signed distances, negative inside: min joins two shapes, max cuts one
    // by the other, and a minus sign takes a shape away. Later Over calls lie in front.
    const Rgba body = Hex(k.body), roof = Hex(k.roof), dark = Lit(Hex(k.body), 0.45f), win = Hex(0x2A2A38);
    const Rgba snow = Hex(0xF4F8FF);
    // Heights are written as g minus a number, counted up from the canvas's bottom edge where the
    // landmark stands.
    const float cx = kLandmarkW / 2.0f, g = float(kLandmarkH);
    // The light comes from the left: everything right of cx0 is darkened to 0.82.
    const auto shaded = [](Rgba c, float x, float cx0) { return x > cx0 ? Lit(c, 0.82f) : c; };
    switch (k.mark) {
    case Mark::kWindmill:
        return [=](float x, float y) {
            Rgba c{};
            const float tower = TriangleDistance(x, y, cx - 34, g, cx + 34, g, cx, g - 170);
            const float cut = y < g - 130 ? 1.0f : -1.0f;
            c = Over(c, shaded(body, x, cx), Coverage(std::max(tower, cut > 0 ? tower : tower)));
            // The cap covers the tower's top from 128 to 160 above the ground.
            c = Over(c, roof, Coverage(TriangleDistance(x, y, cx - 22, g - 128, cx + 22, g - 128, cx, g - 160)));
            c = Over(c, win, Coverage(BoxDistance(x, y, cx - 7, g - 30, cx + 7, g)));
            // Four sails a quarter turn apart, the first turned by 0.5 radians so that they do not
            // stand upright.
            for (int i = 0; i < 4; ++i) {
                const float a = 0.5f + float(i) * kTau / 4.0f;
                const float ex = cx + 80 * std::cos(a), ey = g - 138 + 80 * std::sin(a);
                c = Over(c, dark, Coverage(LineDistance(x, y, cx, g - 138, ex, ey, 3.0f)));
                // A point 50 along the arm and 8 to its side, so the cloth hangs on one side of
                // the arm.
                const float mx = cx + 50 * std::cos(a) - 8 * std::sin(a), my = g - 138 + 50 * std::sin(a) + 8 * std::cos(a);
                // The cloth runs from 20 along the arm to 70 along and 8 beside it.
                c = Over(c, Lit(body, 0.95f), Coverage(LineDistance(x, y, cx + 20 * std::cos(a), g - 138 + 20 * std::sin(a), mx + 20 * std::cos(a), my + 20 * std::sin(a), 12.0f)));
            }
            // The hub comes last and covers the inner ends of the arms.
            c = Over(c, dark, Coverage(CircleDistance(x, y, cx, g - 138, 6)));
            return c;
        };
    case Mark::kHouse:
        return [=](float x, float y) {
            Rgba c{};
            c = Over(c, shaded(body, x, cx + 10), Coverage(BoxDistance(x, y, cx - 60, g - 80, cx + 60, g)));
            c = Over(c, icy ? snow : roof, Coverage(TriangleDistance(x, y, cx - 74, g - 76, cx + 74, g - 76, cx, g - 140)));
            // After the roof, so that the chimney stands in front of its slope.
            c = Over(c, dark, Coverage(BoxDistance(x, y, cx + 28, g - 150, cx + 42, g - 110)));
            c = Over(c, win, Coverage(BoxDistance(x, y, cx - 10, g - 44, cx + 10, g)));
            c = Over(c, Hex(0xF0D070), Coverage(std::min(BoxDistance(x, y, cx - 46, g - 60, cx - 26, g - 40),
                                                        BoxDistance(x, y, cx + 26, g - 60, cx + 46, g - 40))));
            return c;
        };
    case Mark::kCastle:
        return [=](float x, float y) {
            Rgba c{};
            float wall = BoxDistance(x, y, cx - 80, g - 90, cx + 80, g);
            wall = std::min({wall, BoxDistance(x, y, cx - 90, g - 150, cx - 56, g), BoxDistance(x, y, cx + 56, g - 150, cx + 90, g),
                             BoxDistance(x, y, cx - 22, g - 190, cx + 22, g)});
            // Nine merlons 10 wide every 18 pixels, which leaves gaps of 8. They overlap the
            // wall's top by 2 pixels and are part of the same shape, so no seam shows.
            for (int i = -4; i <= 4; ++i)
                wall = std::min(wall, BoxDistance(x, y, cx + float(i) * 18 - 5, g - 100, cx + float(i) * 18 + 5, g - 88));
            c = Over(c, shaded(body, x, cx + 30), Coverage(wall));
            c = Over(c, roof, Coverage(std::min({TriangleDistance(x, y, cx - 96, g - 150, cx - 50, g - 150, cx - 73, g - 196),
                                                 TriangleDistance(x, y, cx + 50, g - 150, cx + 96, g - 150, cx + 73, g - 196),
                                                 TriangleDistance(x, y, cx - 28, g - 190, cx + 28, g - 190, cx, g - 222)})));
            // The gate is an ellipse centred on the bottom edge: only its upper half is on the
            // canvas, giving a round arch without a separate cut.
            c = Over(c, win, Coverage(std::min({EllipseDistance(x, y, cx, g, 18, 40), BoxDistance(x, y, cx - 76, g - 128, cx - 70, g - 112),
                                                BoxDistance(x, y, cx + 70, g - 128, cx + 76, g - 112), BoxDistance(x, y, cx - 3, g - 170, cx + 3, g - 152)})));
            return c;
        };
    case Mark::kOak:
        return [=](float x, float y) {
            Rgba c{};
            // The trunk and two boughs go first, so the crown covers their upper ends.
            c = Over(c, Hex(k.roof), Coverage(std::min({LineDistance(x, y, cx, g, cx, g - 100, 20.0f),
                                                        LineDistance(x, y, cx, g - 70, cx - 40, g - 120, 8.0f),
                                                        LineDistance(x, y, cx, g - 80, cx + 44, g - 126, 8.0f)})));
            const float crown = std::min({CircleDistance(x, y, cx, g - 150, 58), CircleDistance(x, y, cx - 50, g - 120, 40),
                                          CircleDistance(x, y, cx + 52, g - 124, 42), CircleDistance(x, y, cx + 10, g - 190, 34)});
            Rgba leaf = Lit(body, 0.85f + 0.3f * Noise(x / 10.0f, y / 10.0f, 0x0Au));
            if (y < g - 150 && x < cx)
                leaf = Lit(leaf, 1.12f);
            c = Over(c, leaf, Coverage(crown));
            return c;
        };
    case Mark::kTower:
        return [=](float x, float y) {
            Rgba c{};
            // The box's half width depends on the row: 26 at the foot and 26 + 170 x 0.04 = 32.8
            // at the top, so the tower widens upwards.
            c = Over(c, shaded(body, x, cx + 6), Coverage(BoxDistance(x, y, cx - 26 - (g - y) * 0.04f, g - 170, cx + 26 + (g - y) * 0.04f, g)));
            for (int i = -2; i <= 2; ++i)
                c = Over(c, shaded(body, x, cx + 6), Coverage(BoxDistance(x, y, cx + float(i) * 14 - 4, g - 182, cx + float(i) * 14 + 4, g - 168)));
            c = Over(c, roof, Coverage(TriangleDistance(x, y, cx - 36, g - 176, cx + 36, g - 176, cx, g - 222)));
            c = Over(c, win, Coverage(std::min({BoxDistance(x, y, cx - 6, g - 150, cx + 6, g - 130), BoxDistance(x, y, cx - 6, g - 100, cx + 6, g - 82),
                                                EllipseDistance(x, y, cx, g, 12, 28)})));
            return c;
        };
    case Mark::kLighthouse:
        return [=](float x, float y) {
            Rgba c{};
            // The opposite of the tower: 16 at the top of the shaft and 16 + 180 x 0.07 = 28.6 at
            // its foot.
            const float half = 16.0f + (y - (g - 180)) * 0.07f;
            const float shaft = BoxDistance(x, y, cx - half, g - 180, cx + half, g);
            // Bands 30 pixels high counted from the ground, the odd ones in the roof colour.
            const bool stripe = int((g - y) / 30.0f) % 2 == 1;
            c = Over(c, shaded(stripe ? roof : body, x, cx + 4), Coverage(shaft));
            c = Over(c, dark, Coverage(BoxDistance(x, y, cx - 24, g - 186, cx + 24, g - 178)));
            c = Over(c, Hex(0xFFF0A0), Coverage(BoxDistance(x, y, cx - 12, g - 204, cx + 12, g - 186)));
            c = Over(c, roof, Coverage(TriangleDistance(x, y, cx - 18, g - 204, cx + 18, g - 204, cx, g - 222)));
            // The beam.
            const float beam = std::fabs(y - (g - 195)) - 2.0f - std::fabs(x - cx) * 0.06f;
            // Leaves out the lamp's own columns. The beam widens outwards, by 0.06 pixels to each
            // side for every pixel of distance, and is translucent.
            if (std::fabs(x - cx) > 12)
                c = Over(c, Hex(0xFFF4C0, 0.35f), Coverage(beam));
            return c;
        };
    case Mark::kShip:
        return [=](float x, float y) {
            Rgba c{};
            // A box with its lower left corner cut off by subtracting a triangle; the next line
            // cuts the right one, so the hull narrows to its keel.
            const float hull = std::max(BoxDistance(x, y, cx - 80, g - 40, cx + 80, g - 10),
                                        -TriangleDistance(x, y, cx - 80, g - 10, cx - 60, g - 10, cx - 80, g - 40));
            c = Over(c, shaded(roof, x, cx + 20), Coverage(std::max(hull, -TriangleDistance(x, y, cx + 80, g - 10, cx + 60, g - 10, cx + 80, g - 40))));
            c = Over(c, dark, Coverage(LineDistance(x, y, cx, g - 40, cx, g - 200, 4.0f)));
            c = Over(c, body, Coverage(TriangleDistance(x, y, cx + 4, g - 196, cx + 4, g - 52, cx + 74, g - 52)));
            c = Over(c, Lit(body, 0.9f), Coverage(TriangleDistance(x, y, cx - 4, g - 170, cx - 4, g - 52, cx - 60, g - 52)));
            // Waves at its waterline.
            const float wave = g - 8.0f + 3.0f * std::sin(x * 0.2f);
            // The value is negative below the wavy line, so everything from there to the canvas's
            // bottom is filled and the lowest part of the hull is under water.
            c = Over(c, Hex(0x4A8AC0), Coverage(wave - y));
            return c;
        };
    case Mark::kArch:
        return [=](float x, float y) {
            Rgba c{};
            // Two half ellipses on the bottom edge; the rock is what lies between them, 46 thick
            // at the foot and 60 at the crown.
            const float outer = EllipseDistance(x, y, cx, g, 90, 170), inner = EllipseDistance(x, y, cx, g, 44, 110);
            Rgba rock = Lit(body, 0.85f + 0.3f * Noise(x / 14.0f, y / 9.0f, 0x0Bu));
            c = Over(c, shaded(rock, x, cx + 40), Coverage(std::max(outer, -inner)));
            // The cover is the arch's own outline limited to the rows above g - 160, its top 10
            // pixels.
            c = Over(c, roof, Coverage(std::max(outer, y - (g - 160))));
            return c;
        };
    case Mark::kPine:
        return [=](float x, float y) {
            Rgba c{};
            c = Over(c, Hex(0x4A3424), Coverage(BoxDistance(x, y, cx - 8, g - 40, cx + 8, g)));
            // Four tiers from the bottom up, each 44 higher and 14 narrower on each side. A tier
            // is 80 high, so it overlaps the one below and is drawn in front of it.
            for (int i = 0; i < 4; ++i) {
                const float base = g - 30 - float(i) * 44, w = 70 - float(i) * 14;
                const float tier = TriangleDistance(x, y, cx - w, base, cx + w, base, cx, base - 80);
                Rgba needle = shaded(body, x, cx);
                // The snow's lower limit rises away from the trunk, so it lies like a cap on each
                // tier.
                if (icy && y < base - 20 - (std::fabs(x - cx)) * 0.6f)
                    needle = roof;
                c = Over(c, needle, Coverage(tier));
            }
            return c;
        };
    case Mark::kRuin:
        return [=](float x, float y) {
            Rgba c{};
            float stone = std::min({BoxDistance(x, y, cx - 80, g - 150, cx - 54, g), BoxDistance(x, y, cx - 20, g - 110, cx + 6, g),
                                    BoxDistance(x, y, cx + 44, g - 170, cx + 70, g), BoxDistance(x, y, cx - 86, g - 162, cx - 2, g - 148)});
            // Bites a piece out of the tallest column's top right corner.
            stone = std::max(stone, -EllipseDistance(x, y, cx + 80, g - 170, 20, 24));
            Rgba cut = Lit(body, 0.9f + 0.2f * Noise(x / 8.0f, y / 8.0f, 0x0Cu));
            // A dark joint every 20 rows makes the courses of stone.
            if (std::fmod(y, 20.0f) < 1.5f)
                cut = Lit(cut, 0.7f);
            c = Over(c, shaded(cut, x, cx + 60), Coverage(stone));
            // The growth covers what lies above g - 150 and reaches up to 8 pixels lower, as the
            // noise of the column decides, which gives it a ragged edge.
            c = Over(c, roof, Coverage(std::max(stone, y - (g - 150) - 8.0f * Noise(x / 6.0f, 0, 0x0Du))));
            return c;
        };
    case Mark::kPyramid:
        return [=](float x, float y) {
            Rgba c{};
            const float p = TriangleDistance(x, y, cx - 96, g, cx + 96, g, cx, g - 150);
            // The edge between the lit and the shaded face leans: it is at the middle on the
            // ground and 22.5 pixels to the right at the tip's height.
            Rgba side = x < cx + (g - y) * 0.15f ? body : roof;
            if (std::fmod(g - y, 14.0f) < 1.2f)
                side = Lit(side, 0.8f);
            c = Over(c, side, Coverage(p));
            c = Over(c, win, Coverage(BoxDistance(x, y, cx - 6, g - 26, cx + 6, g)));
            return c;
        };
    case Mark::kCactus:
        return [=](float x, float y) {
            const float d = std::min({LineDistance(x, y, cx, g, cx, g - 180, 30.0f), LineDistance(x, y, cx - 15, g - 80, cx - 50, g - 80, 20.0f),
                                      LineDistance(x, y, cx - 50, g - 80, cx - 50, g - 140, 20.0f), LineDistance(x, y, cx + 15, g - 110, cx + 46, g - 110, 18.0f),
                                      LineDistance(x, y, cx + 46, g - 110, cx + 46, g - 160, 18.0f)});
            Rgba c = body;
            // Every seventh column is darker, as ribs.
            if (int(x) % 7 == 0)
                c = roof;
            return Over(Rgba{}, shaded(c, x, cx + 6), Coverage(d));
        };
    case Mark::kTent:
        return [=](float x, float y) {
            Rgba c{};
            c = Over(c, shaded(body, x, cx), Coverage(TriangleDistance(x, y, cx - 80, g, cx + 80, g, cx, g - 120)));
            // The same triangle again, limited to its top 30 rows, gives a coloured peak that fits
            // the tent exactly.
            if (y > g - 120 && y < g - 90)
                c = Over(c, roof, Coverage(TriangleDistance(x, y, cx - 80, g, cx + 80, g, cx, g - 120)));
            c = Over(c, win, Coverage(TriangleDistance(x, y, cx - 22, g, cx + 22, g, cx, g - 60)));
            c = Over(c, Hex(0x4A3424), Coverage(std::min(LineDistance(x, y, cx, g - 118, cx - 14, g - 150, 3.0f),
                                                          LineDistance(x, y, cx, g - 118, cx + 14, g - 150, 3.0f))));
            return c;
        };
    }
    // Reached only by a value that is not in the enum; it paints nothing.
    return [](float, float) { return Rgba{}; };
}

// A small decoration standing on the bottom middle of a 64 x 64 canvas.
std::function<Rgba(float, float)> DecorPainter(Decor kind, int stage)
{
    const StageScenery& s = kStageScenery[stage];
    const StageDressing& d = kDressing[stage];
    const float cx = kDecorSize / 2.0f, g = float(kDecorSize);
    // Wood, leaf and stone come from the stage's own colours, the stone a quarter earth, so one
    // shape fits in every stage.
    const Rgba wood = Hex(d.post), leaf = Lit(Hex(s.surface), 0.8f), stone = Mix(Hex(0x9A948A), Hex(s.earth), 0.25f);
    const bool icy = d.icy;
    switch (kind) {
    case Decor::kFlowers:
        return [=](float x, float y) {
            Rgba c{};
            for (int i = 0; i < 5; ++i) {
                // The stems rise by 14 plus 0, 7, 3, 10 and 6 pixels: an uneven row without a
                // random number.
                const float fx = cx - 20 + float(i) * 10, fy = g - 14 - float((i * 7) % 11);
                c = Over(c, Lit(leaf, 0.8f), Coverage(LineDistance(x, y, fx, g, fx, fy, 1.5f)));
                // One colour per flower; the loop's count of five must not exceed this list.
                const uint32_t petals[] = {0xF04A5A, 0xF8E048, 0xFFFFFF, 0xB070E0, 0xF08A30};
                c = Over(c, Hex(petals[i]), Coverage(CircleDistance(x, y, fx, fy, 3.5f)));
                c = Over(c, Hex(0xF8D030), Coverage(CircleDistance(x, y, fx, fy, 1.2f)));
            }
            return c;
        };
    case Decor::kBush:
        return [=](float x, float y) {
            const float b = std::min({CircleDistance(x, y, cx - 12, g - 10, 12), CircleDistance(x, y, cx + 12, g - 10, 12), CircleDistance(x, y, cx, g - 20, 15)});
            // The snow stage uses a fixed green, as its hill shade is a pale blue.
            Rgba c = Lit(Hex(icy ? 0x4A6A5A : d.hillsShade), 0.8f + 0.35f * Noise(x / 4.0f, y / 4.0f, 0x0Eu));
            if (icy && y < g - 24 + std::fabs(x - cx) * 0.3f)
                c = Hex(0xF4F8FF);
            return Over(Rgba{}, c, Coverage(std::max(b, y - g)));
        };
    case Decor::kRock:
        return [=](float x, float y) {
            const float r = std::min(EllipseDistance(x, y, cx - 4, g - 2, 20, 16), EllipseDistance(x, y, cx + 12, g, 12, 9));
            Rgba c = Lit(stone, 0.8f + 0.3f * Noise(x / 5.0f, y / 5.0f, 0x0Fu));
            c = y < g - 10 ? Lit(c, 1.15f) : c;
            if (icy && y < g - 12)
                c = Hex(0xF4F8FF);
            return Over(Rgba{}, c, Coverage(std::max(r, y - g)));
        };
    case Decor::kFence:
        return [=](float x, float y) {
            float f = std::min({BoxDistance(x, y, 6, g - 30, 12, g), BoxDistance(x, y, 52, g - 30, 58, g), BoxDistance(x, y, 2, g - 26, 62, g - 21),
                                BoxDistance(x, y, 2, g - 14, 62, g - 9)});
            Rgba c = wood;
            if (icy && y < g - 24)
                c = Hex(0xF4F8FF);
            return Over(Rgba{}, c, Coverage(f));
        };
    case Decor::kSign:
        return [=](float x, float y) {
            Rgba c{};
            c = Over(c, Lit(wood, 0.8f), Coverage(BoxDistance(x, y, cx - 3, g - 34, cx + 3, g)));
            // A board with a triangle at its right end, an arrow pointing right; the mirrored
            // proto makes it point left.
            const float board = std::min(BoxDistance(x, y, cx - 18, g - 44, cx + 12, g - 28),
                                         TriangleDistance(x, y, cx + 12, g - 46, cx + 12, g - 26, cx + 22, g - 36));
            c = Over(c, Lit(wood, 1.3f), Coverage(board));
            c = Over(c, Lit(wood, 0.5f), Coverage(LineDistance(x, y, cx - 12, g - 36, cx + 10, g - 36, 2.0f)));
            return c;
        };
    case Decor::kMushroom:
        return [=](float x, float y) {
            Rgba c{};
            c = Over(c, Hex(0xF0E8D8), Coverage(BoxDistance(x, y, cx - 4, g - 14, cx + 4, g)));
            // The ellipse is cut at its middle by the second term and leaves a dome. The forest's
            // caps are brown instead of red.
            c = Over(c, Hex(stage == 2 ? 0xC8702A : 0xD83A30), Coverage(std::max(EllipseDistance(x, y, cx, g - 14, 13, 10), y - (g - 14))));
            c = Over(c, Hex(0xFFFFFF), Coverage(std::min(CircleDistance(x, y, cx - 5, g - 19, 2), CircleDistance(x, y, cx + 4, g - 21, 2))));
            return c;
        };
    case Decor::kShell:
        return [=](float x, float y) {
            const float r = std::hypot(x - cx, y - g);
            Rgba c = Hex(0xF4C8B8);
            // Ribs from the angle around the base: it is cut into steps of an eighth of a radian,
            // alternately light and dark.
            if (int(std::atan2(g - y, x - cx) * 8.0f) % 2 == 0)
                c = Hex(0xE0A898);
            return Over(Rgba{}, c, Coverage(std::max(r - 12.0f, y - g)));
        };
    case Decor::kTuft:
        return [=](float x, float y) {
            // Starts far outside, so the first blade's distance replaces it.
            float t = 1e9f;
            for (int i = 0; i < 7; ++i) {
                // Seven blades fan out from -0.9 to 0.9 radians; their roots are only 2 pixels
                // apart.
                const float a = -0.9f + float(i) * 0.3f;
                t = std::min(t, LineDistance(x, y, cx + float(i - 3) * 2, g, cx + std::sin(a) * 26, g - std::cos(a) * 26 - 4, 1.6f));
            }
            return Over(Rgba{}, Lit(Hex(stage == 3 ? 0xA89050 : 0x8AA050), 0.9f), Coverage(t));
        };
    case Decor::kStump:
        return [=](float x, float y) {
            Rgba c{};
            c = Over(c, wood, Coverage(BoxDistance(x, y, cx - 14, g - 22, cx + 14, g)));
            c = Over(c, Hex(0xC8A070), Coverage(EllipseDistance(x, y, cx, g - 22, 14, 4)));
            c = Over(c, Lit(wood, 0.7f), Coverage(LineDistance(x, y, cx + 14, g - 4, cx + 22, g, 3.0f)));
            return c;
        };
    case Decor::kCactus:
        return [=](float x, float y) {
            const float t = std::min({LineDistance(x, y, cx, g, cx, g - 44, 10.0f), LineDistance(x, y, cx - 4, g - 22, cx - 14, g - 22, 7.0f),
                                      LineDistance(x, y, cx - 14, g - 22, cx - 14, g - 34, 7.0f)});
            return Over(Rgba{}, x > cx + 1 ? Hex(0x3A6A34) : Hex(0x5A8A48), Coverage(t));
        };
    case Decor::kPot:
        return [=](float x, float y) {
            Rgba c{};
            c = Over(c, Hex(0xB8683A), Coverage(std::max(EllipseDistance(x, y, cx, g - 12, 12, 12), y - g)));
            c = Over(c, Hex(0x8A4A2A), Coverage(BoxDistance(x, y, cx - 6, g - 28, cx + 6, g - 20)));
            c = Over(c, Hex(0xE0A070), Coverage(LineDistance(x, y, cx - 10, g - 12, cx + 10, g - 12, 1.5f)));
            return c;
        };
    case Decor::kSnowman:
        return [=](float x, float y) {
            Rgba c{};
            // Three balls in one shape, so no edge shows where they overlap.
            c = Over(c, Hex(0xF4F8FF), Coverage(std::min({CircleDistance(x, y, cx, g - 12, 12), CircleDistance(x, y, cx, g - 30, 9),
                                                           CircleDistance(x, y, cx, g - 44, 7)})));
            c = Over(c, Hex(0xE87A20), Coverage(TriangleDistance(x, y, cx + 2, g - 46, cx + 2, g - 42, cx + 10, g - 44)));
            c = Over(c, Hex(0x202020), Coverage(std::min({CircleDistance(x, y, cx - 2, g - 47, 1.2f), CircleDistance(x, y, cx, g - 32, 1.2f),
                                                           CircleDistance(x, y, cx, g - 26, 1.2f)})));
            c = Over(c, Hex(0xB03030), Coverage(BoxDistance(x, y, cx - 8, g - 38, cx + 8, g - 35)));
            return c;
        };
    case Decor::kCrystal:
        return [=](float x, float y) {
            const float t = std::min({TriangleDistance(x, y, cx - 6, g, cx + 6, g, cx, g - 34), TriangleDistance(x, y, cx - 16, g, cx - 6, g, cx - 14, g - 20),
                                      TriangleDistance(x, y, cx + 6, g, cx + 16, g, cx + 14, g - 24)});
            return Over(Rgba{}, x < cx ? Hex(0xC8ECFF, 0.9f) : Hex(0x88C0E8, 0.9f), Coverage(t));
        };
    case Decor::kFern:
        return [=](float x, float y) {
            float t = 1e9f;
            for (int side : {-1, 1})
                for (int i = 0; i < 3; ++i) {
                    // On each side three fronds ending 10, 18 and 26 pixels out and 20, 26 and 32
                    // up, each thinner than the last.
                    const float ex = cx + float(side) * (10 + float(i) * 8), ey = g - 20 - float(i) * 6;
                    t = std::min(t, LineDistance(x, y, cx, g, ex, ey, 2.5f - float(i) * 0.4f));
                }
            return Over(Rgba{}, Lit(Hex(0x3A7A34), 0.9f + 0.2f * Noise(x / 3.0f, y / 3.0f, 0x10u)), Coverage(t));
        };
    }
    return [](float, float) { return Rgba{}; };
}

// A post 16 wide, seamless downwards: wood with grain (stone courses in
// the desert, clear ice in the snow).
std::vector<uint32_t> DrawPost(int stage)
{
    const StageDressing& d = kDressing[stage];
    return Painted(16, 64, [&](float x, float y) {
        // The outer 2 pixels on each side stay clear, so a post placed 16 wide shows 12.
        if (x < 2.0f || x > 14.0f)
            return Rgba{};
        Rgba c = Hex(d.post);
        if (d.icy)
            c = Hex(0xB8DCF0, 0.85f);
        // Brightest at x = 6, left of the middle, and darker to both sides, which makes the flat
        // strip look round.
        c = Lit(c, 0.8f + 0.35f * (1.0f - std::fabs(x - 6.0f) / 8.0f));
        // Joints every 32 rows fit twice into the 64, so the courses go on evenly from tile to
        // tile.
        if (stage == 3 && std::fmod(y, 32.0f) < 2.0f)
            c = Lit(c, 0.6f);
        else if (!d.icy && std::fmod(x * 3.0f + std::sin(y * 0.2f) * 2.0f, 5.0f) < 0.8f)
            c = Lit(c, 0.8f);
        if (x < 3.0f || x > 13.0f)
            c = Lit(c, 0.6f);
        return c;
    });
}

// A chain 12 wide, seamless downwards (a vine in the forest).
std::vector<uint32_t> DrawChain(int stage)
{
    const StageDressing& d = kDressing[stage];
    return Sampled(12, 32, 2, [&](float x, float y) {
        if (stage == 2) {
            // The vine swings one full turn in 32 rows and so meets itself at the tile's end. Each
            // pixel measures its distance to the short bit of curve at its own row, from one row
            // above to one below.
            const float vine = LineDistance(x, y, 6.0f + 2.0f * std::sin(y * kTau / 32.0f), y - 1, 6.0f + 2.0f * std::sin((y + 1) * kTau / 32.0f), y + 1, 3.0f);
            const float leaf = EllipseDistance(x, y, 9, 12, 3, 2);
            return Over(Rgba{}, Hex(0x3A6A2A), Coverage(std::min(vine, leaf)));
        }
        // Taking the absolute distance to the ellipse's rim leaves a hollow ring 2.6 thick.
        const float ring = std::fabs(EllipseDistance(x, y, 6, 8, 4, 7)) - 1.3f;
        // The next link seen from its edge: a bar in rows 17 to 31. Elsewhere 100 is added, which
        // puts those rows far outside the shape.
        const float side = std::fabs(x - 6.0f) - 1.2f + (std::fabs(y - 24.0f) < 7.0f ? 0.0f : 100.0f);
        Rgba c = Lit(Hex(d.chain), y < 8 || (y > 16 && y < 24) ? 1.2f : 0.9f);
        return Over(Rgba{}, c, Coverage(std::min(ring, side)));
    });
}

// The lip of the cover over a cliff's left edge (mirrored for the right):
// the cover curls down over the edge with a few blades (drifts, sand).
std::vector<uint32_t> DrawLip(int stage)
{
    const StageScenery& s = kStageScenery[stage];
    return Sampled(24, 40, 2, [&](float x, float y) {
        // The curl: from the top's right down the left, at most 30 deep.
        const float depth = 30.0f * std::clamp((16.0f - x) / 16.0f, 0.0f, 1.0f);
        const float hang = std::fabs(std::sin(x * 1.7f)) * 6.0f;
        // The cover's lower limit is about 8 rows where x is 16 or more and about 21 at x = 4,
        // plus up to 6 for the blades. The first 4 columns stay empty.
        if (y < 2.0f || y > 8.0f + depth * 0.6f + hang || x < 4.0f)
            return Rgba{};
        Rgba c = Mix(Hex(s.surface), Hex(s.surfaceEdge), std::clamp((y - 2.0f) / 30.0f, 0.0f, 1.0f));
        return x < 6.0f ? Lit(c, 0.8f) : c;
    });
}

// The fringe under an overhang, seamless sideways: roots, dripstone or
// icicles hanging 24 pixels at most.
std::vector<uint32_t> DrawFringe(int stage)
{
    const StageDressing& d = kDressing[stage];
    return Sampled(256, 24, 2, [&](float x, float y) {
        Rgba c{};
        // A closed strip along the top, so that the roots hang from something and the single
        // pieces do not seem to float.
        if (y < 3.0f)
            return Lit(Hex(d.fringe), 0.7f);
        for (int i = 0; i < 24; ++i) {
            // Evenly spaced by 10.7 pixels, each moved by up to 4. The hash takes the stage, so
            // the stages' fringes differ.
            const float px = float(i) * 256.0f / 24.0f + 4.0f * Hash(i, stage, 0x2020u);
            // Between 6 and 23 for hashes from 0 to 1, within the image's 24 rows.
            const float len = 6.0f + 17.0f * Hash(i, stage, 0x2021u);
            float dist;
            // Pointed cones for ice, coast and desert; thin roots, each leaning by up to 3 pixels,
            // for the others.
            if (d.icy || stage == 1 || stage == 3)
                dist = TriangleDistance(x, y, px - 3.5f, 0, px + 3.5f, 0, px, len);
            else
                dist = LineDistance(x, y, px, 0, px + 3.0f * std::sin(float(i)), len, 1.4f);
            Rgba paint = d.icy ? Hex(x < px ? 0xF0FAFF : 0xB8DCF0, 0.9f) : Lit(Hex(d.fringe), x < px ? 1.1f : 0.85f);
            c = Over(c, paint, Coverage(dist));
        }
        return c;
    });
}

// ---------------------------------------------------------------- placing

// The first hero's position, (0, 0) without one.
void HeroAt(const Map& map, float& x, float& y)
{
    // Set first, so the caller gets (0, 0) when there is no hero or a coordinate is not recorded.
    x = y = 0;
    const std::vector<uint16_t> heroes = ObjectsOfType(map, kTypeHero);
    if (heroes.empty())
        return;
    // The numbers from ObjectsOfType count from 1, hence the minus 1. Only the object's own
    // records are read, not its proto's.
    for (const Property& p : map.objects[size_t(heroes.front() - 1)].properties) {
        // The size is tested before the raw bytes are copied into a float.
        if (p.value.size() != sizeof(float))
            continue;
        if (p.id == PROP_X)
            std::memcpy(&x, p.value.data(), sizeof x);
        else if (p.id == PROP_Y)
            std::memcpy(&y, p.value.data(), sizeof y);
    }
}

// Leaves out terrain that can be switched or is off, and segments without length, so nothing is
// hung on ground that may be absent.
bool Drawn(const cCollisionSegment& s)
{
    return (s.flags & (SEGMENT_SWITCHABLE | SEGMENT_OFF)) == 0 && (s.x0 != s.x1 || s.y0 != s.y1);
}
// A slope of exactly 45 degrees does not count as steep.
bool Steep(const cCollisionSegment& s) { return std::fabs(s.x1 - s.x0) < std::fabs(s.y1 - s.y0); }

// The height of the nearest terrain (solid, or a plank's top when `planks`)
// crossing x below y (dir +1) or above it (dir -1), within `reach`; NAN
// when there is none. `floor` tells whether it is a floor or a plank
// (drawn left to right, open above) rather than a ceiling.
float TerrainAcross(const std::vector<cCollisionSegment>& segments, float x, float y, int dir, float reach, bool planks,
                    bool* floor = nullptr)
{
    // NAN stands for nothing found yet and is also the answer then; callers must test it with
    // isnan, since comparing with it is false.
    float best = NAN;
    for (const cCollisionSegment& s : segments) {
        if (!Drawn(s) || Steep(s) || (!(s.flags & SEGMENT_SOLID) && !planks))
            continue;
        const float lo = std::min(s.x0, s.x1), hi = std::max(s.x0, s.x1);
        if (x < lo || x > hi || lo == hi)
            continue;
        // The height of the segment's line at x; the test above rules out a zero width.
        const float at = s.y0 + (s.y1 - s.y0) * (x - s.x0) / (s.x1 - s.x0);
        // Distance in the direction asked for. From y = 100 a line at 130 has d = 30 for dir +1
        // and -30 for dir -1.
        const float d = (at - y) * float(dir);
        // The half pixel skips a surface lying at y itself, so a search that starts on one finds
        // the next.
        if (d > 0.5f && d <= reach && (std::isnan(best) || d < (best - y) * float(dir))) {
            best = at;
            // Written only on a hit, so without one the caller's initial value stays; AddSupportAt
            // relies on that.
            if (floor != nullptr)
                *floor = s.x1 > s.x0;
        }
    }
    return best;
}

// How deep a solid vertical wall goes down from the point, 0 without one. Its upper end (the
// smaller y) must be within half a pixel of the point; of several the longest counts.
float WallDown(const std::vector<cCollisionSegment>& segments, float x, float y)
{
    float depth = 0;
    for (const cCollisionSegment& s : segments) {
        if (!Drawn(s) || !(s.flags & SEGMENT_SOLID) || s.x0 != s.x1 || std::fabs(s.x0 - x) > 0.5f)
            continue;
        if (std::fabs(std::min(s.y0, s.y1) - y) <= 0.5f)
            depth = std::max(depth, std::fabs(s.y1 - s.y0));
    }
    return depth;
}

// Dresses one map. The pieces find their places from the terrain segments and the first view's
// centre, and share protos through Cached. Run sets the fields the other methods read, so it must
// be what starts them.
class Dresser {
public:
    // The map, the scenery and the placed decorations are kept as references and must outlive this
    // object; the segments are copied.
    Dresser(Map& map, const LevelScenery& sc, const std::vector<MapWriter::Decoration>& placed)
        : mMap(map), mSc(sc), mSegments(map.segments), mPlaced(placed)
    {
    }
    void Run();

private:
    uint16_t MakeProto(const std::string& image, bool tiled, bool flip)
    {
        // The tiled and flip records are added only when wanted.
        std::vector<Property> props = {String(PROP_IMAGE, image)};
        if (tiled)
            props.push_back(Byte(PROP_TILED, 1));
        if (flip)
            props.push_back(Byte(PROP_FLIP_X, 1));
        return AddProto(mMap, kTypePlain, props);
    }
    uint16_t Cached(const std::string& image, bool tiled = false, bool flip = false)
    {
        // The flags are part of the key: a tiled and a plain use of one image, or a mirrored one,
        // need protos of their own.
        const std::string key = image + (tiled ? "|t" : "") + (flip ? "|f" : "");
        for (const auto& [k, proto] : mProtos)
            if (k == key)
                return proto;
        // Many objects share one proto, so a level with hundreds of posts adds a single one.
        mProtos.push_back({key, MakeProto(image, tiled, flip)});
        return mProtos.back().second;
    }
    void Tint(size_t first, size_t last, const std::array<int, 3>& tint);
    void AddSun();
    void AddHills();
    void AddLips();
    void AddFringes();
    void AddSupports();
    // A support of the plank or block whose underside is at `top` and top
    // surface just below `hangAt`.
    void AddSupportAt(float x, float top, float hangAt);
    void AddDecorations();
    void AddPlacedDecorations();
    // Piers under a lift's two stops (rails beside one going up and down),
    // posts under falling plates and under a ladder's foot in the air.
    void AddLiftSupports();
    void AddPlateSupports();
    void AddLadderFeet();
    void ShowIcicles();

    Map& mMap;
    const LevelScenery& mSc;
    const std::vector<cCollisionSegment> mSegments;
    const std::vector<MapWriter::Decoration>& mPlaced;
    std::vector<std::pair<std::string, uint16_t>> mProtos;
    float mHeroX = 0, mFeetY = 0, mCenterX = 0, mCenterY = 0;
    // The ground layer's number, -1 until Run has looked it up. The methods that add to the ground
    // use it unchecked.
    int32_t mGround = -1;
};

// The objects [first, last) multiplied by the tint.
void Dresser::Tint(size_t first, size_t last, const std::array<int, 3>& tint)
{
    // Multiplies the first three values of each corner: 200 with a tint of 204 becomes 160. The
    // result is written back, so tinting an object twice darkens it twice; Run lets each one
    // through once.
    for (size_t i = first; i < last && i < mMap.objects.size(); ++i)
        for (auto& corner : mMap.objects[i].header.corners)
            for (int c = 0; c < 3; ++c)
                corner[size_t(c)] = uint8_t(int(corner[size_t(c)]) * tint[size_t(c)] / 255);
}

void Dresser::Run()
{
    HeroAt(mMap, mHeroX, mFeetY);
    // How far the view's centre can move from the map's middle, for a view of 800 x 600: a map
    // 3200 wide gives 1200. A map smaller than the view gives 0, and the centre stays in the
    // middle.
    const float limitX = std::max(0.0f, float(mMap.width / 2 - 400)), limitY = std::max(0.0f, float(mMap.height / 2 - 300));
    mCenterX = std::clamp(mHeroX, -limitX, limitX);
    // The view is centred 30 pixels above the feet, held inside the map.
    mCenterY = std::clamp(mFeetY - 30.0f, -limitY, limitY);
    const DayTime& time = kTimes[mSc.time];

    // The far scenery already in the sky layer takes the time's tint, hazed.
    const std::string horizon = StageGroundLook(mSc.stage).horizon, base = StageGroundLook(mSc.stage).horizonBase;
    std::array<int, 3> farTint;
    // Twelve more than the time's tint in each channel, at most 255, so the far scenery comes out
    // paler than the ground.
    for (int c = 0; c < 3; ++c)
        farTint[size_t(c)] = std::min(255, time.tint[size_t(c)] + 12);
    // Built as encoded records, because the protos hold the image path in that form and the bytes
    // are compared directly.
    const Bytes farImages[] = {String(PROP_IMAGE, horizon).value, String(PROP_IMAGE, base).value};
    for (size_t i = 0; i < mMap.objects.size(); ++i)
        for (const Property& prop : mMap.protos[mMap.objects[i].proto].properties)
            if (prop.id == PROP_IMAGE && (prop.value == farImages[0] || prop.value == farImages[1]))
                Tint(i, i + 1, farTint);
    // After the loop above, and without a tint, so the sun keeps its own colour.
    AddSun();
    // Inserts a layer and so moves the numbers of the layers behind it in the list. The ground
    // layer must be looked up after this.
    AddHills();

    // The ground and everything laid on it take the time's tint.
    mGround = FindLayer(mMap, kGroundLayerName);
    // Without a ground layer there is nothing to stand on, and the rest is left out.
    if (mGround < 0)
        return;
    AddFringes();
    AddSupports();
    AddLiftSupports();
    AddPlateSupports();
    AddLadderFeet();
    AddLips();
    AddDecorations();
    AddPlacedDecorations();
    // Takes the ground that was there before as well as everything just added to its layer, so it
    // must come after the adding steps.
    for (size_t i = 0; i < mMap.objects.size(); ++i)
        if (mMap.objects[i].layer == mGround)
            Tint(i, i + 1, time.tint);
    ShowIcicles();
}

void Dresser::AddSun()
{
    const int32_t sky = FindLayer(mMap, kSkyLayerName);
    if (sky < 0)
        return;
    // In the first view the sun's middle is at its fractions of 800 x 600. At noon (0.70, 0.10)
    // that is 160 right of the centre and 240 above it; half the image is then taken off to get
    // its corner.
    const DayTime& time = kTimes[mSc.time];
    // A point of the sky layer shows at its place less a quarter of the view's centre.
    const float x = kSkyParallax * mCenterX + (time.sunX - 0.5f) * 800.0f - kSunSize / 2.0f;
    const float y = kSkyParallax * mCenterY + (time.sunY - 0.5f) * 600.0f - kSunSize / 2.0f;
    AddObject(mMap, Cached(SunPath(mSc.time)), sky, x, y, kSunSize, kSunSize);
}

void Dresser::AddHills()
{
    const int32_t sky = FindLayer(mMap, kSkyLayerName);
    if (sky < 0)
        return;
    // Right after the sky, so that the hills lie before it and behind all later layers.
    const int32_t hills = InsertLayer(mMap, size_t(sky) + 1, "hills", kHillsParallax);
    // Set apart, as the call above takes a single factor.
    mMap.layers[size_t(hills)].parallaxY = kHillsParallaxY;
    const float width = float(kWide);
    // Half the layer's length, with a margin, rounded up to whole image widths. Because the band
    // then starts on an image border, the landmarks can find the crest below them with a modulo.
    const float halfW = std::ceil((float(mMap.width) * kHillsParallax * 0.5f + 1200.0f) / width) * width;
    const float halfH = float(mMap.height) * 0.5f * kHillsParallaxY + 800.0f;
    // Puts the band's foot 16 pixels below the hero's feet in the first view. With feet at 500 and
    // the centre at 470 it is 500 - 329 + 16 = 187; the layer shows it 187 - 141 = 46 below the
    // centre, where the feet are 30 below.
    const float foot = mFeetY - (1.0f - kHillsParallaxY) * mCenterY + 16.0f;
    const float bandTop = foot - float(kBand);
    // Remembered so that the tint at the end reaches just the objects added from here on.
    const size_t first = mMap.objects.size();
    AddPieces(mMap, Cached(HillsPath(mSc.stage)), hills, -halfW, halfW, bandTop, foot);
    // The land fills the rest of the layer downwards, unless the foot is already at its end.
    if (foot < halfH)
        AddPieces(mMap, Cached(HillsBasePath(mSc.stage), true), hills, -halfW, halfW, foot, halfH);
    // The landmarks: the level's own in the first view, right or left of
    // the hero by the level; the stage's others every 1,600 pixels of the
    // layer along the level.
    const auto place = [&](int index, float screenX) {
        // Places one landmark at a distance from the first view's middle, standing on the crest
        // there.
        const LandmarkKind& k = kDressing[mSc.stage].landmarks[index];
        const float w = float(kLandmarkW) * k.scale, h = float(kLandmarkH) * k.scale;
        const float x = kHillsParallax * mCenterX + screenX;
        // The column of the hills' image at x, counted from the band's start at -halfW; the second
        // fmod turns a negative rest positive.
        const float inBand = std::fmod(std::fmod(x + halfW, width) + width, width);
        // Ten pixels below the crest, so that a wide landmark does not hover where the hill falls
        // away beside its middle.
        const float ground = bandTop + HillsTop(mSc.stage, inBand) + 10.0f;
        AddObject(mMap, Cached(LandmarkPath(mSc.stage, index)), hills, x - w / 2, ground - h, w, h);
    };
    // Odd levels have their landmark on the right, even ones on the left.
    const float side = mSc.level % 2 == 1 ? 1.0f : -1.0f;
    // Between 150 and 210 from the middle: level 3 gives 210 to the right, level 4 gives 150 to
    // the left.
    const float start = side * (150.0f + 20.0f * float(mSc.level % 4));
    place(mSc.landmark, start);
    // To the right the landmarks follow one by one, to the left in steps of two. With the level's
    // own at 0 that is 1, 2, 3 on the right and 2, 4, 6 on the left.
    for (int k = 1; k <= 12; ++k)
        for (int dir : {1, -1}) {
            const float at = start + float(dir * k) * 1600.0f;
            // Leaves out those that would stand within 200 pixels of the layer's ends or beyond.
            if (std::fabs(kHillsParallax * mCenterX + at) < halfW - 200.0f)
                place((mSc.landmark + k * (dir > 0 ? 1 : 2)) % kLandmarks, at);
        }
    const DayTime& time = kTimes[mSc.time];
    Tint(first, mMap.objects.size(), time.tint);
}

void Dresser::AddLips()
{
    for (const cCollisionSegment& s : mSegments) {
        // Keeps solid floors only; segments running right to left are ceilings.
        if (!Drawn(s) || !(s.flags & SEGMENT_SOLID) || Steep(s) || s.x1 <= s.x0)
            continue;
        // A wall of at least 24 below the floor's end makes it a cliff. The image starts 6 pixels
        // outside the edge, and as its first 4 columns are empty the cover shows 2 pixels over it.
        if (WallDown(mSegments, s.x0, s.y0) >= 24.0f)
            AddObject(mMap, Cached(LipPath(mSc.stage)), mGround, s.x0 - 6.0f, s.y0 - 2.0f, 24, 40);
        // The mirrored image ends 6 pixels outside the right edge: 24 wide from x1 - 18.
        if (WallDown(mSegments, s.x1, s.y1) >= 24.0f)
            AddObject(mMap, Cached(LipPath(mSc.stage), false, true), mGround, s.x1 - 18.0f, s.y1 - 2.0f, 24, 40);
    }
}

void Dresser::AddFringes()
{
    for (const cCollisionSegment& s : mSegments) {
        // Keeps level, solid ceilings at least 32 wide, which run from right to left.
        if (!Drawn(s) || !(s.flags & SEGMENT_SOLID) || Steep(s) || s.x1 >= s.x0 || s.y0 != s.y1 || s.x0 - s.x1 < 32.0f)
            continue;
        // Held 4 pixels in from both ends and starting 2 above the ceiling, so the closed strip at
        // the image's top overlaps the rock.
        AddPieces(mMap, Cached(FringePath(mSc.stage), true), mGround, s.x1 + 4.0f, s.x0 - 4.0f, s.y0 - 2.0f, s.y0 + 22.0f);
    }
}

// A post from `top` down to the terrain below when there is some within
// 900 pixels (a floor, a plank), else a chain up to the rock above within
// 900 pixels, else a post down past the view's bottom. Nothing where the
// plank lies inside solid ground (the nearest terrain below is a ceiling,
// or above it a floor): the ground hides it.
void Dresser::AddSupportAt(float x, float top, float hangAt)
{
    // The starting values are the ones that do not forbid a support, since TerrainAcross leaves
    // them alone when it finds nothing.
    bool belowIsFloor = true, aboveIsFloor = false;
    const float below = TerrainAcross(mSegments, x, top, 1, 900.0f, true, &belowIsFloor);
    const float above = TerrainAcross(mSegments, x, hangAt, -1, 900.0f, false, &aboveIsFloor);
    if ((!std::isnan(below) && !belowIsFloor) || (!std::isnan(above) && aboveIsFloor))
        return;
    // A chain is used only with no ground below and rock above; with ground below the post wins.
    if (std::isnan(below) && !std::isnan(above)) {
        // From the rock down to 4 pixels past hangAt, so the chain's end overlaps the piece it
        // carries.
        AddObject(mMap, Cached(ChainPath(mSc.stage), true), mGround, x - 6.0f, above, 12, hangAt - above + 4.0f);
        return;
    }
    // Goes 6 pixels into the ground. With the ground at 500 and the top at 420 the post ends at
    // 506 and is 86 high.
    const float bottom = std::isnan(below) ? top + 900.0f : below + 6.0f;
    AddObject(mMap, Cached(PostPath(mSc.stage), true), mGround, x - 8.0f, top, 16, bottom - top);
}

void Dresser::AddSupports()
{
    for (const cCollisionSegment& s : mSegments) {
        if (!Drawn(s) || Steep(s) || s.x1 <= s.x0)
            continue;
        // Two pixels above the surface, so that the search upwards starts clear of it.
        float top, hangAt = std::min(s.y0, s.y1) - 2.0f;
        if (!(s.flags & SEGMENT_SOLID)) {
            // A plank: its underside.
            top = std::max(s.y0, s.y1) + kPlatformHeight - 2.0f;
        } else {
            // A block hanging free: walls down from both ends, its bottom open.
            const float l = WallDown(mSegments, s.x0, s.y0), r = WallDown(mSegments, s.x1, s.y1);
            // A free block needs a wall at each end and a level top; otherwise the floor belongs
            // to larger terrain.
            if (l <= 0 || r <= 0 || s.y0 != s.y1)
                continue;
            // The shorter wall gives the underside.
            top = s.y0 + std::min(l, r);
            // Its bottom must be a ceiling (rock goes on below one that is
            // not), with no terrain just under it.
            bool bottomIsFloor = true;
            const float middle = (s.x0 + s.x1) / 2;
            // Looks from 1 pixel above the underside to 1 below it. The flag starts as true, and
            // both finding nothing and finding a floor rule the block out.
            if (std::isnan(TerrainAcross(mSegments, middle, top - 1.0f, 1, 2.0f, false, &bottomIsFloor)) || bottomIsFloor)
                continue;
            if (!std::isnan(TerrainAcross(mSegments, middle, top, 1, 4.0f, true)))
                continue;  // it stands on terrain
        }
        const float length = s.x1 - s.x0;
        // At least two supports, and more so that they stand no further than 192 apart: a length
        // of 96 gives 2, one of 400 gives 4. Two as a minimum also keeps count - 1 above zero.
        const int count = std::max(2, int(std::ceil(length / 192.0f)) + 1);
        for (int i = 0; i < count; ++i) {
            // Spread evenly with 14 pixels free at both ends; for a length of 400 they stand at
            // 14, 138, 262 and 386.
            const float x = s.x0 + 14.0f + (length - 28.0f) * float(i) / float(count - 1);
            AddSupportAt(x, top, hangAt);
        }
    }
}

void Dresser::AddDecorations()
{
    // Built from the stage and level, so writing the same level again gives the same decorations.
    const uint32_t seed = uint32_t(mSc.stage * 131 + mSc.level * 17 + 7);
    int index = 0;
    for (const cCollisionSegment& s : mSegments) {
        // Counted before the tests, so the hash of a segment depends on its place in the list and
        // not on which others were passed over.
        ++index;
        // At least 96 wide, which leaves room between the 40 pixels kept free at both ends.
        if (!Drawn(s) || !(s.flags & SEGMENT_SOLID) || Steep(s) || s.x1 - s.x0 < 96.0f)
            continue;
        if (std::fabs(s.y1 - s.y0) > (s.x1 - s.x0) * 0.25f)
            continue;  // steeper than a gentle slope
        // Nothing solid just above: the floor is open to the sky.
        for (float x = s.x0 + 40.0f + 120.0f * Hash(index, 0, seed); x < s.x1 - 40.0f;
             x += 150.0f + 260.0f * Hash(int(x), index, seed)) {
            const float h = Hash(int(x), index + 1, seed);
            // Leaves a part of the places empty. The same value decides the mirroring below, so it
            // is between 0.25 and 0.62 for pieces as drawn.
            if (h < 0.25f)
                continue;
            const float y = s.y0 + (s.y1 - s.y0) * (x - s.x0) / (s.x1 - s.x0);
            // Starts a pixel above the floor and looks up 80; a ceiling or a plank there rules the
            // place out, as the piece would run into it.
            const float above = TerrainAcross(mSegments, x, y - 1.0f, -1, 80.0f, true);
            if (!std::isnan(above))
                continue;
            // The modulo keeps the index in range even if the hash gives exactly 1.
            const int kind = int(Hash(int(x), index + 2, seed) * float(kDecorKinds)) % kDecorKinds;
            const float size = float(kDecorSize) * (0.8f + 0.4f * Hash(int(x), index + 3, seed));
            // The bottom edge goes 5 pixels below the surface, so the piece stands in the ground
            // cover.
            AddObject(mMap, Cached(PiecePath(mSc.stage, kDressing[mSc.stage].decor[kind]), false, h > 0.62f), mGround,
                      x - size / 2, y + 5.0f - size, size, size);
        }
    }
}

void Dresser::AddPlacedDecorations()
{
    // The piece number must be a valid Decor value, as PiecePath uses it to index the names. Place
    // and size are taken as given.
    for (const MapWriter::Decoration& d : mPlaced)
        AddObject(mMap, Cached(PiecePath(mSc.stage, Decor(d.piece))), mGround, d.x, d.y, d.width, d.height);
}

// The value of an object's record (or its proto's), as a number whatever
// its width; the fallback without one.
float NumberOf(const Map& map, const MapWriter::Object& object, uint16_t id, float fallback)
{
    // The object's own records come first and override the proto's. The first record with the id
    // decides.
    for (const auto* records : {&object.properties, &map.protos[object.proto].properties})
        for (const Property& p : *records) {
            if (p.id != id)
                continue;
            if (p.typeCode == MapWriter::TYPE_FLOAT && p.value.size() == 4) {
                float v = 0;
                std::memcpy(&v, p.value.data(), 4);
                return v;
            }
            int64_t v = 0;
            const bool isSigned = p.typeCode == MapWriter::TYPE_I32 || p.typeCode == MapWriter::TYPE_I16 ||
                                  p.typeCode == MapWriter::TYPE_I8;
            // An empty value or one wider than four bytes gives the fallback, without going on to
            // the proto.
            if (p.value.empty() || p.value.size() > 4)
                return fallback;
            // The bytes are joined with the lowest first.
            for (size_t b = 0; b < p.value.size(); ++b)
                v |= int64_t(p.value[b]) << (8 * b);
            const int bits = int(p.value.size()) * 8;
            // Turns the unsigned sum into the signed value when the top bit is set: the 16 bits
            // 0xFFF0 are 65520, minus 65536 is -16.
            if (isSigned && bits < 64 && (v >> (bits - 1)) & 1)
                v -= int64_t(1) << bits;
            return float(v);
        }
    return fallback;
}

void Dresser::AddLiftSupports()
{
    // The supports are added to the objects as they are found: the loop
    // goes by index over the objects there were, and reads each one before
    // adding (an addition may move them all).
    const size_t count = mMap.objects.size();
    for (size_t i = 0; i < count; ++i) {
        // This reference is good only until the first support is added, so all that is needed is
        // read into locals before that.
        const MapWriter::Object& object = mMap.objects[i];
        if (mMap.protos[object.proto].type != kTypeElevator)
            continue;
        // Clouds fade and come back: they float.
        if (NumberOf(mMap, object, PROP_ELEVATOR_FADE, 0) != 0 || NumberOf(mMap, object, PROP_ELEVATOR_FOLLOW_PATH, 0) != 0)
            continue;
        const float x = NumberOf(mMap, object, PROP_X, 0), y = NumberOf(mMap, object, PROP_Y, 0);
        // The fallbacks are the size assumed for a lift that records none.
        const float w = NumberOf(mMap, object, PROP_WIDTH, 96), h = NumberOf(mMap, object, PROP_HEIGHT, 24);
        const float tx = NumberOf(mMap, object, PROP_ELEVATOR_TRAVEL_X, 0);
        const float ty = NumberOf(mMap, object, PROP_ELEVATOR_TRAVEL_Y, 0);
        // Travelling more up and down than across gets rails; equal distances count as across.
        if (std::fabs(tx) < std::fabs(ty)) {
            // Up and down: a rail on each side from above its highest stop
            // down to the ground under its lowest.
            const float top = std::min(y, y + ty) - 12.0f, low = std::max(y, y + ty) + h;
            // Each rail is 16 wide and overlaps the lift by 6 pixels, leaving 10 outside on either
            // side.
            for (float side : {x - 10.0f, x + w - 6.0f}) {
                // Measured at the rail's middle, so on sloping ground the two rails can end at
                // different heights.
                const float below = TerrainAcross(mSegments, side + 8.0f, low, 1, 900.0f, true);
                const float bottom = std::isnan(below) ? low + 900.0f : below + 6.0f;
                AddObject(mMap, Cached(PostPath(mSc.stage), true), mGround, side, top, 16, bottom - top);
            }
            continue;
        }
        // Across: a pier under each stop, down to the ground there.
        for (float stop : {x, x + tx})
            for (float at : {stop + 16.0f, stop + w - 16.0f})
                AddSupportAt(at, y + h - 2.0f, y - 2.0f);
    }
}

void Dresser::AddPlateSupports()
{
    // By index, each plate read before its posts are added (as the lifts').
    const size_t count = mMap.objects.size();
    for (size_t i = 0; i < count; ++i) {
        const MapWriter::Object& object = mMap.objects[i];
        if (mMap.protos[object.proto].type != kTypeFallSurface)
            continue;
        // All four are copied out before AddSupportAt adds objects and may move the one referred
        // to.
        const float x = NumberOf(mMap, object, PROP_X, 0), y = NumberOf(mMap, object, PROP_Y, 0);
        const float w = NumberOf(mMap, object, PROP_WIDTH, 96), h = NumberOf(mMap, object, PROP_HEIGHT, 24);
        for (float at : {x + 14.0f, x + w - 14.0f})
            AddSupportAt(at, y + h - 2.0f, y - 2.0f);
    }
}

void Dresser::AddLadderFeet()
{
    // A ladder's rungs share their folder: its foot is the lowest one's
    // bottom.
    struct Ladder {
        // The rungs' common parent, used as the key that gathers them into one ladder.
        int16_t folder;
        float left, right, foot;
    };
    std::vector<Ladder> ladders;
    // Nothing is added during this loop, so it can go over the objects directly; the posts follow
    // once all ladders are known.
    for (const MapWriter::Object& object : mMap.objects) {
        if (mMap.protos[object.proto].type != kTypeStair)
            continue;
        const float x = NumberOf(mMap, object, PROP_X, 0), y = NumberOf(mMap, object, PROP_Y, 0);
        const float w = NumberOf(mMap, object, PROP_WIDTH, 32), h = NumberOf(mMap, object, PROP_HEIGHT, 32);
        auto it = std::find_if(ladders.begin(), ladders.end(),
                               [&](const Ladder& l) { return l.folder == object.header.parent; });
        if (it == ladders.end())
            ladders.push_back({object.header.parent, x, x + w, y + h});
        else {
            // Each further rung widens the box, whatever order the rungs come in.
            it->left = std::min(it->left, x);
            it->right = std::max(it->right, x + w);
            it->foot = std::max(it->foot, y + h);
        }
    }
    for (const Ladder& l : ladders) {
        // Standing on ground (within a rung's reach below): nothing to add.
        const float middle = (l.left + l.right) / 2;
        bool floor = false;
        // The search starts 12 above the foot, so ground that the lowest rung already dips into is
        // found as well.
        const float below = TerrainAcross(mSegments, middle, l.foot - 12.0f, 1, 900.0f, true, &floor);
        // No posts without ground in reach, with a ceiling below (the foot is inside rock), or
        // when the ground is no more than 12 under the foot.
        if (std::isnan(below) || !floor || below - l.foot <= 12.0f)
            continue;
        // One post under each side of the ladder. It starts 8 above the foot and ends 6 below the
        // ground, which makes the 14 added to the gap.
        for (float at : {l.left + 3.0f, l.right - 3.0f})
            AddObject(mMap, Cached(PostPath(mSc.stage), true), mGround, at - 8.0f, l.foot - 8.0f, 16, below - l.foot + 14.0f);
    }
}

void Dresser::ShowIcicles()
{
    // Leaves all other stages' cones as they are.
    if (!kDressing[mSc.stage].icy)
        return;
    const Bytes cone = String(PROP_IMAGE, kConeImage).value;
    // Works on the protos, so all objects made from one change together. Only the image's path is
    // replaced; everything else about the object remains.
    for (MapWriter::Proto& p : mMap.protos)
        for (Property& prop : p.properties)
            if (prop.id == PROP_IMAGE && prop.value == cone)
                prop.value = String(PROP_IMAGE, kIcicleImage).value;
}

}  // namespace Dressing


// Derives a level's scenery from its name and stage alone, so the same level gets the same time of
// day and landmark each time it is written.
LevelScenery LevelSceneryOf(const std::string& name, int stage)
{
    LevelScenery sc;
    // Keeps a stage out of range from indexing past the stage tables.
    sc.stage = std::clamp(stage, 0, kSceneryStages - 1);
    int s = 0, l = 0;
    // Takes the level from names like "map2-5". The first number is only needed for the match; the
    // stage comes from the parameter.
    if (std::sscanf(name.c_str(), "map%d-%d", &s, &l) == 2 && l >= 1) {
        sc.level = l;
    } else {
        // Other names get a number from 1 to 97 by an FNV-1a hash, which depends on the characters
        // alone and so stays the same between runs.
        uint32_t h = 2166136261u;
        for (char c : name)
            h = (h ^ uint8_t(c)) * 16777619u;
        sc.level = 1 + int(h % 97);
    }
    // Successive levels move on by one time and successive stages by two, so equal levels of
    // neighbouring stages differ. Level 5 of stage 1 gives 4 + 2 = 6, moonlit.
    sc.time = (sc.level - 1 + 2 * sc.stage) % kDayTimes;
    sc.landmark = (sc.level - 1) % kLandmarks;
    return sc;
}

// The stage's own look with its sky replaced by that of the time of day.
MapWriter::GroundLook LevelGroundLook(const LevelScenery& scenery)
{
    MapWriter::GroundLook look = StageGroundLook(scenery.stage);
    look.sky = Dressing::SkyPath(scenery.time);
    return look;
}

// Changes the map in place. It must come after the sky and ground layers have been written,
// because the Dresser looks them up by name.
void DressLevel(MapWriter::Map& map, const LevelScenery& scenery, const std::vector<MapWriter::Decoration>& decorations)
{
    Dressing::Dresser(map, scenery, decorations).Run();
}

// Draws the full set, whether or not a level uses a given image: one sun and sky per time, and per
// stage the hills, landmarks, pieces and supports. Returns true in all cases.
bool AddLevelDressingImages(GeneratorContext& ctx)
{
    for (int time = 0; time < kDayTimes; ++time)
        ctx.files.Add(Dressing::SunPath(time), EncodePng(Dressing::kSunSize, Dressing::kSunSize, Dressing::DrawSun(time)));
    for (int time = 0; time < kDayTimes; ++time)
        ctx.files.Add(Dressing::SkyPath(time), EncodePng(Dressing::kWide, Dressing::kSkyHigh, Dressing::DrawSky(time)));
    for (int stage = 0; stage < kSceneryStages; ++stage) {
        const Dressing::StageDressing& d = Dressing::kDressing[stage];
        const std::vector<uint32_t> hills = Dressing::DrawHills(stage);
        ctx.files.Add(Dressing::HillsPath(stage), EncodePng(Dressing::kWide, Dressing::kBand, hills));
        ctx.files.Add(Dressing::HillsBasePath(stage),
                      EncodePng(Dressing::kWide, Dressing::kBaseHigh, Dressing::DrawHillsBase(stage)));
        for (int i = 0; i < kLandmarks; ++i)
        {
            const auto paint = Dressing::LandmarkPainter(d.landmarks[i], d.icy);
            // The painter works in the 192 x 224 canvas, so each image point is scaled up before
            // it is asked: by 1.5 across and by about 1.49 down, as 150 is not quite two thirds of
            // 224.
            const float sx = float(Dressing::kLandmarkW) / float(Dressing::kLandmarkImageW);
            const float sy = float(Dressing::kLandmarkH) / float(Dressing::kLandmarkImageH);
            ctx.files.Add(Dressing::LandmarkPath(stage, i),
                          EncodePng(Dressing::kLandmarkImageW, Dressing::kLandmarkImageH,
                                    Sampled(Dressing::kLandmarkImageW, Dressing::kLandmarkImageH, 2,
                                            [&](float x, float y) { return paint(x * sx, y * sy); })));
        }
        // Goes over all pieces and not just the six a stage scatters itself, since placed
        // decorations may name any of them.
        for (int i = 0; i < MapWriter::kDecorationPieces; ++i) {
            const auto piece = Dressing::Decor(i);
            ctx.files.Add(Dressing::PiecePath(stage, piece),
                          EncodePng(Dressing::kDecorSize, Dressing::kDecorSize,
                                    Sampled(Dressing::kDecorSize, Dressing::kDecorSize, 2,
                                            Dressing::DecorPainter(piece, stage))));
        }
        ctx.files.Add(Dressing::PostPath(stage), EncodePng(16, 64, Dressing::DrawPost(stage)));
        ctx.files.Add(Dressing::ChainPath(stage), EncodePng(12, 32, Dressing::DrawChain(stage)));
        ctx.files.Add(Dressing::LipPath(stage), EncodePng(24, 40, Dressing::DrawLip(stage)));
        ctx.files.Add(Dressing::FringePath(stage), EncodePng(256, 24, Dressing::DrawFringe(stage)));
    }
    return true;
}

}  // namespace DataGen
