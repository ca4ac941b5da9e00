#include "tools/datagen/content/stage_scenery.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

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

// The fill: the earth colour with darker specks, so that the repeat shows.
uint32_t Earth(const StageScenery& s, int x, int y)
{
    return Opaque(((x * 7 + y * 13) % 23) == 0 || ((x * 5 + y * 3) % 41) == 0 ? s.earthSpeck : s.earth);
}

std::vector<uint32_t> DrawTop(const StageScenery& s)
{
    std::vector<uint32_t> pixels(size_t(kWide * kTop));
    for (int y = 0; y < kTop; ++y)
        for (int x = 0; x < kWide; ++x) {
            // A wavy rim of the cover over the earth.
            const int edge = 10 + (x * 3 % 7) - 3;
            pixels[size_t(y * kWide + x)] =
                y < edge - 2 ? Opaque(s.surface) : y < edge ? Opaque(s.surfaceEdge) : Earth(s, x, y);
        }
    return pixels;
}

std::vector<uint32_t> DrawFill(const StageScenery& s)
{
    std::vector<uint32_t> pixels(size_t(kWide * kFill));
    for (int y = 0; y < kFill; ++y)
        for (int x = 0; x < kWide; ++x)
            pixels[size_t(y * kWide + x)] = Earth(s, x, y);
    return pixels;
}

// Rock: courses of stone blocks of different lengths and shades with dark
// joints and a lit upper edge, seamless both ways, in the stage's tint.
std::vector<uint32_t> DrawRock(const StageScenery& s)
{
    constexpr int kCourse = 32, kJoint = 2;
    const int h = MapWriter::kGroundRockImageHeight;
    std::vector<uint32_t> pixels(size_t(kWide * h));
    uint32_t seed = 0x2F6B1D35u;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    const auto clamp = [](int v) { return uint32_t(std::clamp(v, 0, 255)); };
    for (int course = 0; course < h / kCourse; ++course) {
        // The course's joints: blocks 40 to 143 wide around the image, the
        // course turned by its own shift so that the joints of the courses
        // do not line up at the image's edge.
        std::vector<int> joints{0};
        while (kWide - joints.back() >= 144)
            joints.push_back(joints.back() + 40 + int(next() % 64));
        joints.push_back(kWide);
        const int shift = int(next() % kWide);
        for (size_t b = 0; b + 1 < joints.size(); ++b) {
            const int shade = int(next() % 25) - 12;
            for (int y = course * kCourse; y < (course + 1) * kCourse; ++y)
                for (int j = joints[b]; j < joints[b + 1]; ++j) {
                    const int x = (j + shift) % kWide;
                    const int inY = y - course * kCourse, inX = j - joints[b];
                    int v = 128 + shade;
                    if (inY < kJoint || inX < kJoint)
                        v = 70;  // the joint above and left of the block
                    else if (inY < kJoint + 2 || inX < kJoint + 2)
                        v += 22;  // lit edge
                    else if (((x * 7 + y * 13) % 29) == 0 || ((x * 11 + y * 5) % 37) == 0)
                        v -= 26;  // grit
                    pixels[size_t(y * kWide + x)] = 0xFF000000u | clamp(v + s.rockRed) << 16 |
                                                    clamp(v + s.rockGreen) << 8 | clamp(v + s.rockBlue);
                }
        }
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
