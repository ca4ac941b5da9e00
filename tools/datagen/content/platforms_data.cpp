/*
 * Paints the pictures of jump pads, breakable blocks, plates and lifts in code and puts them, with
 * one INI text per pad, into the generated data set. AddPlatformsData drives it: it adds the crack
 * strip, then walks the pad table, where each row yields an INI text, an idle strip and an active
 * strip. The INI refers to its strips by folder, pad name and section name, so those have to match
 * the names under which the strips are added. The single images for the pads' back, the wall, the
 * plate and the elevator come last.
 */
#include "tools/datagen/content/platforms_data.hpp"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "tools/datagen/content/painting.hpp"
#include "tools/datagen/formats/ini_writer.hpp"
#include "tools/datagen/formats/tga_writer.hpp"

namespace DataGen {

// Each row fills a JumpadFile in the order of its fields. The header declares the same length of
// 12, so a new row needs both numbers raised. A period of 0 means that motion is absent:
// "lava_air" has no deform, a breath of 1600 ms and an offset of 250 ms.
const JumpadFile kJumpadFiles[12] = {
    // name, sound, colour, sphere, destroy, animate, time, deform, breath, offset, skew
    {"island_ground", "JUMPAD_1", 0x50A040, 0, 0, 1, 600, 200, 0, 0, 0},
    {"lava_ground", "JUMPAD_2", 0xC04020, 0, 0, 1, 600, 200, 2000, 0, 0},
    {"lava_air", "JUMPAD_2", 0xE06030, 0, 0, 1, 500, 0, 1600, 250, 0},
    {"explode", "JUMPAD_EXPLODE", 0x806050, 0, 1, 1, 300, 0, 0, 0, 0},
    {"forest_ground", "JUMPAD_3_GROUND", 0x307030, 0, 0, 1, 600, 250, 0, 0, 0},
    {"forest_air", "JUMPAD_3_AIR", 0x60A060, 0, 0, 0, 500, 0, 1800, 250, 1},
    {"ice_ground", "JUMPAD_4", 0x80C0F0, 0, 0, 1, 600, 200, 0, 0, 0},
    {"ice_air", "JUMPAD_4", 0xA0E0FF, 0, 0, 0, 500, 0, 2200, 300, 0},
    {"ice_sphere", "JUMPAD_4_SPHERE", 0xC0F0FF, 1, 0, 0, 800, 200, 2400, 0, 0},
    {"desert_ground", "JUMPAD_5_GROUND", 0xD0B060, 0, 0, 1, 600, 200, 0, 0, 0},
    {"desert_sphere", "JUMPAD_5_SPHERE", 0xE0C080, 1, 0, 0, 800, 200, 2400, 0, 0},
    {"desert_rotate", "JUMPAD_5_ROTATE", 0xB09050, 0, 0, 1, 400, 200, 0, 0, 0},
};

namespace {

// kPadFrames sizes the strips and is also written as "frames" in the INI, so the two stay in step.
constexpr int kPadWidth = 64, kPadHeight = 32, kPadFrames = 4;
// The last branch starts at cel 7 and is full at cel 8, so nine cels are just enough for the crack
// to finish.
constexpr int kCrackSize = 64, kCrackCels = 9;

uint32_t Argb(uint32_t alpha, uint32_t rgb) { return alpha << 24 | (rgb & 0xFFFFFFu); }

// Scales each channel by f, rounds it and caps it at 255, so that a bright channel can't spill
// into the next one. Shade(0x50A040, 1.3) turns 80, 160 and 64 into 104, 208 and 83, which is
// 0x68D053. f must not be negative.
uint32_t Shade(uint32_t rgb, float f)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8)
        out |= uint32_t(std::lround(std::min(255.0f, float(rgb >> shift & 255) * f))) << shift;
    return out;
}

void KeyInt(IniWriter& ini, const std::string& name, int value) { ini.Key(name, std::to_string(value)); }

// The names inside the INI text use backslashes, while the files themselves are added under
// forward slashes; only the separators differ.
std::string GameName(const std::string& folder, const std::string& name)
{
    std::string path = folder + name;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// A pad cel: a slab (or a ball for sphere pads) that squashes over the
// frames of the active strip.
GeneratedImage DrawPadStrip(const JumpadFile& file, bool active)
{
    return DrawStrip(kPadWidth, kPadHeight, kPadFrames, [&](int f, int x, int y) -> uint32_t {
        // Active cels 0 to 3 get 1.0, 0.85, 0.70 and 0.55; idle cels keep the full height.
        const float squash = active ? 1.0f - 0.15f * float(f) : 1.0f;
        const float cx = float(x) + 0.5f - kPadWidth / 2.0f;
        const float cy = float(y) + 0.5f - kPadHeight / 2.0f;
        if (file.sphere != 0) {
            const float r = kPadHeight / 2.0f;
            // Dividing the square of cx by 4 makes the ball twice as wide as high, so at rest it
            // fills the 64 by 32 cel. squash shortens only the height, to 8.8 pixels either side
            // of the middle in active cel 3.
            const float d = std::sqrt(cx * cx / 4.0f + cy * cy / (squash * squash)) / r;
            return d <= 1.0f ? Argb(255, Shade(file.rgb, 1.2f - 0.5f * d)) : 0u;
        }
        // The foot stays at the bottom of the cel and the top edge sinks, from 16 at rest to 23.2
        // in active cel 3.
        const float top = kPadHeight * (1.0f - 0.5f * squash);
        if (float(y) < top)
            return 0u;
        const bool rim = y < int(top) + 3 || x < 2 || x > kPadWidth - 3;
        // Odd cels have a slightly brighter face, which is the only change between the cels of an
        // idle slab.
        return Argb(255, rim ? Shade(file.rgb, 1.3f) : Shade(file.rgb, 0.8f + 0.1f * float(f % 2)));
    });
}

// A plain block in one colour with a lighter frame.
GeneratedImage DrawBlock(int w, int h, uint32_t rgb)
{
    return DrawStrip(w, h, 1, [=](int, int x, int y) -> uint32_t {
        const bool frame = x < 3 || y < 3 || x >= w - 3 || y >= h - 3;
        return Argb(255, frame ? Shade(rgb, 1.3f) : rgb);
    });
}

// A breakable block of the hill's rock: a slab of sandstone of the wall's
// size, bevelled, its face worn and split by old cracks, so that it reads
// as a loose block (the crack strip grows over it as it breaks).
GeneratedImage DrawBreakableBlock(int size)
{
    const float s = float(size);
    GeneratedImage image;
    image.width = image.height = size;
    image.pixels = Sampled(size, size, 3, [s](float x, float y) {
        Rgba c = Lit(Hex(0xB89A70), 0.9f + 0.2f * Noise(x / 9.0f, y / 9.0f, 7) - 0.1f * Noise(x / 3.0f, y / 3.0f, 8));
        // A bevel: light on the top and left, shade on the bottom and right.
        const float bevel = 5.0f;
        // Comparing x with y and with s - y cuts the bands along the diagonals, so the corners are
        // mitred. At (3, 2) the left test fails because 3 is not below 2, and the pixel takes the
        // light of the top band.
        if (x < bevel && x < y && x < s - y)
            c = Lit(c, 1.25f);
        else if (y < bevel && y < s - x)
            c = Lit(c, 1.35f);
        else if (x > s - bevel && s - x < s - y)
            c = Lit(c, 0.7f);
        else if (y > s - bevel)
            c = Lit(c, 0.6f);
        // Old cracks and chips in the face.
        float crack = LineDistance(x, y, s * 0.18f, s * 0.30f, s * 0.42f, s * 0.46f, 1.4f);
        // The next two lines start where the first one ended and the fourth goes on from the
        // third, so the crack forks once. Taking the smallest distance joins them into one shape
        // that is painted in a single pass.
        crack = std::min(crack, LineDistance(x, y, s * 0.42f, s * 0.46f, s * 0.52f, s * 0.72f, 1.2f));
        crack = std::min(crack, LineDistance(x, y, s * 0.42f, s * 0.46f, s * 0.74f, s * 0.38f, 1.0f));
        crack = std::min(crack, LineDistance(x, y, s * 0.74f, s * 0.38f, s * 0.88f, s * 0.20f, 0.9f));
        c = Over(c, Hex(0x3A2A1C), Coverage(crack));
        c = Over(c, Hex(0xFFF0D0, 0.5f), Coverage(crack + 1.2f) * (1.0f - Coverage(crack)) * (x < s * 0.42f ? 1.0f : 0.0f));
        // The centres are parts of the block's size but the radii are pixels: at size 64 the first
        // chip lies at (19.2, 48) with radius 2.2.
        for (const auto& [cx, cy, r] : {std::tuple{0.3f, 0.75f, 2.2f}, std::tuple{0.7f, 0.7f, 1.6f},
                                        std::tuple{0.6f, 0.2f, 1.4f}})
            c = Over(c, Hex(0x6A5038), 0.8f * Coverage(CircleDistance(x, y, cx * s, cy * s, r)));
        // A dark outline.
        c = Over(c, Hex(0x30241A), Coverage(std::min({x, y, s - x, s - y}) - 1.2f));
        return c;
    });
    return image;
}

// A falling plate: a plank of wood with its grain, two nails at each end
// and a dark rim.
GeneratedImage DrawPlank(int w, int h)
{
    const float fw = float(w), fh = float(h);
    GeneratedImage image;
    image.width = w;
    image.height = h;
    image.pixels = Sampled(w, h, 3, [fw, fh](float x, float y) {
        // The noise bends the sine's phase and is stretched along x, so the grain runs lengthwise
        // in wavy lines about 4.8 pixels apart.
        const float grain = std::sin(y * 1.3f + 3.0f * Noise(x / 14.0f, y / 4.0f, 21));
        Rgba c = Lit(Hex(0xA87040), 0.95f + 0.08f * grain + (y < 4.0f ? 0.2f : 0.0f) - (y > fh - 5.0f ? 0.25f : 0.0f));
        // One nail per pass, 7 pixels in from each end at half height: x is 7 and 89 on a plate 96
        // wide.
        for (float nx : {7.0f, fw - 7.0f})
            c = Over(c, Hex(0x504848), Coverage(CircleDistance(x, y, nx, fh / 2.0f, 2.2f)));
        const float board = std::fabs(x - fw / 2.0f);
        if (board < 0.8f)
            c = Lit(c, 0.6f);
        // The smallest of the four edge distances less 1.2 is negative only close to the border,
        // which is where the rim colour lands. It goes on last to cover the grain.
        return Over(c, Hex(0x3A2410), Coverage(std::min({x, y, fw - x, fh - y}) - 1.2f));
    });
    return image;
}

// A lift: a steel platform with a yellow and black stripe along its face
// and rivets.
GeneratedImage DrawLift(int w, int h)
{
    const float fw = float(w), fh = float(h);
    GeneratedImage image;
    image.width = w;
    image.height = h;
    image.pixels = Sampled(w, h, 3, [fw, fh](float x, float y) {
        Rgba c = Lit(Hex(0x8090A8), y < 5.0f ? 1.3f : 1.0f - 0.3f * (y / fh));
        // The stripes replace the steel between the lit top and the foot. x - y slants them, 8
        // pixels yellow and 8 dark; the added 100 keeps the fmod argument positive for heights up
        // to 100.
        if (y > 8.0f && y < fh - 5.0f)
            c = std::fmod(x - y + 100.0f, 16.0f) < 8.0f ? Hex(0xF0C020) : Hex(0x282828);
        // At width 96 the rivets fall at 6, 27, 48, 69 and 90, inside the lit top edge.
        for (float rx = 6.0f; rx < fw; rx += 21.0f)
            c = Over(c, Hex(0xD0D8E0), Coverage(CircleDistance(x, y, rx, 3.5f, 1.5f)));
        return Over(c, Hex(0x202830), Coverage(std::min({x, y, fw - x, fh - y}) - 1.2f));
    });
    return image;
}

}  // namespace

std::string BuildJumpadIni(const JumpadFile& file)
{
    IniWriter ini;
    // The section name is also the suffix of the strip's name, so renaming a section here means
    // renaming the strip in AddPlatformsData.
    for (const char* section : {"idle", "active"}) {
        ini.Section(section);
        ini.Key("name", GameName(kJumpadFolder, std::string(file.name) + "_" + section));
        KeyInt(ini, "frames", kPadFrames);
        // The std::string makes this a comparison of text; two char pointers would compare
        // addresses.
        KeyInt(ini, "time", std::string(section) == "idle" ? 800 : 400);
    }
    ini.Section("offset");
    KeyInt(ini, "skew", file.skew);
    KeyInt(ini, "period", file.offsetPeriod);
    // The delta follows the period, so a pad without this motion gets 0 for both. The same holds
    // for deform and breath below.
    ini.Key("delta", file.offsetPeriod != 0 ? "6.0" : "0");
    ini.Section("deform");
    KeyInt(ini, "period", file.deformPeriod);
    ini.Key("delta", file.deformPeriod != 0 ? "0.3" : "0");
    ini.Section("breath");
    KeyInt(ini, "period", file.breathPeriod);
    ini.Key("delta", file.breathPeriod != 0 ? "0.03" : "0");
    ini.Section("options");
    KeyInt(ini, "destroy", file.destroy);
    KeyInt(ini, "animate", file.animate);
    KeyInt(ini, "sphere", file.sphere);
    KeyInt(ini, "time", file.timeMs);
    ini.Key("sound", file.sound);
    return ini.Text();
}

GeneratedImage DrawCrackStrip(int size)
{
    // Branches from the middle: (angle in turns, length as a part of the
    // half size, the cel from which it grows).
    struct Branch {
        float turn, length;
        int from;
    };
    // No branch starts at cel 0, so the first cel is fully clear. Later starts are spread one per
    // cel, which makes every cel differ from the one before.
    const Branch branches[] = {{0.05f, 0.9f, 1}, {0.4f, 0.8f, 2}, {0.62f, 0.95f, 3}, {0.85f, 0.7f, 4},
                               {0.22f, 0.6f, 5}, {0.5f, 0.5f, 6},  {0.75f, 0.55f, 7}};
    const float half = float(size) / 2.0f;
    return DrawStrip(size, size, kCrackCels, [&](int cel, int x, int y) -> uint32_t {
        const float px = float(x) + 0.5f - half, py = float(y) + 0.5f - half;
        for (const Branch& b : branches) {
            if (cel < b.from)
                continue;
            // Each branch reaches its full length two cels after it starts.
            const float grown = std::min(1.0f, float(cel - b.from + 1) / 2.0f);
            const float a = b.turn * 6.2831853f;
            const float dx = std::cos(a), dy = std::sin(a);
            // Turns the pixel into the branch's own axes: along is the distance from the middle in
            // its direction, across the distance from its line. The test along >= 0 keeps a branch
            // from also growing out of the opposite side. At size 64 the first branch reaches 14.4
            // pixels in cel 1 and 28.8 from cel 2.
            const float along = px * dx + py * dy;
            const float across = std::fabs(-px * dy + py * dx);
            if (along >= 0.0f && along <= b.length * half * grown && across < 1.2f)
                return Argb(230, 0x201810);
        }
        return 0u;
    });
}

bool AddPlatformsData(GeneratorContext& ctx)
{
    const GeneratedImage crack = DrawCrackStrip(kCrackSize);
    ctx.files.Add("data/objects/crack/crack.tga", EncodeTga(crack.width, crack.height, crack.pixels));
    for (const JumpadFile& file : kJumpadFiles) {
        ctx.files.Add(kJumpadFolder + file.name + ".ini", BuildJumpadIni(file));
        AddImage(ctx, kJumpadFolder + file.name + "_idle", DrawPadStrip(file, false));
        AddImage(ctx, kJumpadFolder + file.name + "_active", DrawPadStrip(file, true));
    }
    AddImage(ctx, kJumpadFolder + "back", DrawBlock(kPadWidth, kPadHeight, 0x404858));
    AddImage(ctx, kPlatformsFolder + "wall", DrawBreakableBlock(64));
    AddImage(ctx, kPlatformsFolder + "plate", DrawPlank(96, 24));
    AddImage(ctx, kPlatformsFolder + "elevator", DrawLift(96, 24));
    return true;
}

}  // namespace DataGen
