/*
 * Draws the pictures of the bonuses, the entrance gate and the checkpoint creature in code and
 * writes the ini files that describe them. AddLevelObjectData is the entry: it adds the texts of
 * the Build...Ini functions and the images of the Draw... functions to ctx.files, passing the
 * images through AddImage. Animated images are vertical strips made by DrawStrip from a function
 * that colours one pixel of one frame. The ini texts and the drawings are tied by repeated
 * literals: file names, frame counts, sizes and offsets stand in both, so a change on one side
 * needs the same change on the other.
 */
#include "tools/datagen/content/level_objects_data.hpp"

#include <algorithm>
#include <cmath>

#include "tools/datagen/content/painting.hpp"
#include "tools/datagen/formats/ini_writer.hpp"
#include "tools/datagen/formats/png_writer.hpp"

namespace DataGen {

namespace {

// A key with an integer value.
void KeyInt(IniWriter& ini, const std::string& name, int value) { ini.Key(name, std::to_string(value)); }

// One row feeds both halves of the output: BuildBonusIni writes its section, score, sound and
// glow, and DrawBonusStrip takes its shape and colour. Shape 0 is a disc, 1 a rhombus, and other
// values fall to the star.
struct BonusKind {
    const char* section;
    const char* strip;  // image file in data/objects/bonus, without extension
    int score;
    const char* sound;
    int shape;
    uint32_t rgb;
    int glow;  // 0 none, 1 one soft glow, 2 a soft glow and turning rays
};

// The strip name goes into the ini text and also names the drawn file, so renaming it here keeps
// the two in step. The rgb colours the picture and, when glow is at least 1, the soft glow too.
const BonusKind kBonusKinds[] = {
    {"coin_small", "coin_small", 10, "BONUS_COIN_SMALL", 0, 0xE8C030, 0},
    {"coin_big", "coin_big", 50, "BONUS_COIN_BIG", 0, 0xF0D050, 1},
    {"diamond1", "diamond1", 100, "BONUS_DIAMOND", 1, 0x40A0F0, 1},
    {"diamond2", "diamond2", 150, "BONUS_DIAMOND", 1, 0x40E080, 1},
    {"diamond3", "diamond3", 200, "BONUS_DIAMOND", 1, 0xF04060, 1},
    {"diamond4", "diamond4", 250, "BONUS_DIAMOND", 1, 0xC060F0, 2},
    {"eye", "eye", 300, "BONUS_STUFF", 0, 0x30C0C0, 1},
    {"ring", "ring", 400, "BONUS_STUFF", 0, 0xD0D0D0, 1},
    {"crown", "crown", 500, "BONUS_STUFF", 2, 0xF0C000, 2},
    {"goblet", "goblet", 600, "BONUS_STUFF", 1, 0xC08030, 1},
    {"star1", "star1", 1000, "BONUS_STAR", 2, 0xFFF080, 2},
    {"star2", "star2", 2000, "BONUS_STAR", 2, 0xFF9040, 2},
    {"life", "life", 0, "BONUS_LIFE", 0, 0xF05050, 1},
    {"armor", "armor", 0, "BONUS_ARMOR", 1, 0x9090A0, 1},
    {"freeze", "freeze", 0, "BONUS_FREEZE", 2, 0x80E0FF, 1},
    {"sleep", "sleep", 0, "BONUS_SLEEP", 0, 0x8080FF, 1},
    {"lava_boots", "lava_boots", 0, "BONUS_LAVA_BOOTS", 1, 0xFF6020, 1},
    {"ice_boots", "ice_boots", 0, "BONUS_ICE_BOOTS", 1, 0xA0F0FF, 1},
    {"lucky_star", "lucky_star", 1000, "BONUS_STAR", 2, 0xFFE040, 2},
};

// The proto property that moves the contact shape flag (0x1).

constexpr int kBonusSize = 24;
// Used for the ini's frame count and for the drawn strip, so the two agree. The size above is not
// shared that way: BuildBonusIni writes 24 and its half, -12, as literals, which must follow a
// change of kBonusSize.
constexpr int kBonusFrames = 6;

// Packs alpha into the top byte over red, green and blue; whatever lies above the low 24 bits of
// rgb is masked off so that it can't disturb the alpha.
uint32_t Argb(uint32_t alpha, uint32_t rgb) { return alpha << 24 | (rgb & 0xFFFFFFu); }

// Scales each colour channel by f (0 to 1).
uint32_t Shade(uint32_t rgb, float f)
{
    // Channels are joined with OR and not clamped, so a product above 255 would spill into the
    // next channel. A factor slightly above 1 is fine while the colour leaves room: 0xA0 at 1.2
    // gives 192.
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8)
        out |= uint32_t(std::lround(float(rgb >> shift & 255) * f)) << shift;
    return out;
}

// All pixels start at 0, which is fully transparent, so the painters can simply skip what should
// stay clear.
GeneratedImage Blank(int w, int h)
{
    GeneratedImage image;
    image.width = w;
    image.height = h;
    image.pixels.assign(size_t(w * h), 0);
    return image;
}

// Writes outside the image are dropped, and the pixel is replaced, not blended.
void Put(GeneratedImage& image, int x, int y, uint32_t argb)
{
    if (x >= 0 && y >= 0 && x < image.width && y < image.height)
        image.pixels[size_t(y * image.width + x)] = argb;
}

// A soft round spot of the colour, opaque in the middle and clear at the rim.
GeneratedImage DrawSoftSpot(int size, uint32_t rgb)
{
    GeneratedImage image = Blank(size, size);
    const float r = float(size) / 2.0f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = float(x) + 0.5f - r, dy = float(y) + 0.5f - r;
            // The distance is measured from the pixel's centre and falls from 1 in the middle to 0
            // at the radius; the max keeps the corners, which lie beyond it, at 0. Squaring fades
            // the rim gently: halfway out, t is 0.5 and the alpha 64.
            const float t = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy) / r);
            Put(image, x, y, Argb(uint32_t(std::lround(255.0f * t * t)), rgb));
        }
    return image;
}

// Eight soft rays from the middle.
GeneratedImage DrawRays(int size)
{
    GeneratedImage image = Blank(size, size);
    const float r = float(size) / 2.0f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = float(x) + 0.5f - r, dy = float(y) + 0.5f - r;
            const float d = std::sqrt(dx * dx + dy * dy) / r;
            // The absolute cosine of four times the angle peaks every 45 degrees, which gives the
            // eight rays, and is 0 midway between them. The eighth power narrows the peaks into
            // beams.
            const float ray = std::pow(std::fabs(std::cos(4.0f * std::atan2(dy, dx))), 8.0f);
            const float a = std::max(0.0f, 1.0f - d) * ray;
            Put(image, x, y, Argb(uint32_t(std::lround(255.0f * a)), 0xFFFFFF));
        }
    return image;
}

}  // namespace

// Frames are stacked downward: frame f starts at row f * h, so six frames of 24 x 24 make an image
// 24 wide and 144 high. The paint function receives the frame, then x and y within that frame, and
// returns ARGB, with 0 for clear.
GeneratedImage DrawStrip(int w, int h, int frames, const std::function<uint32_t(int, int, int)>& paint)
{
    GeneratedImage image = Blank(w, h * frames);
    for (int f = 0; f < frames; ++f)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                Put(image, x, f * h + y, paint(f, x, y));
    return image;
}

// Takes the path without its extension and appends .png. Callers pass forward slashes here, while
// the ini texts name the same images with backslashes, also without extension.
void AddImage(GeneratorContext& ctx, const std::string& path, const GeneratedImage& image)
{
    ctx.files.Add(path + ".png", EncodePng(image.width, image.height, image.pixels));
}

// The frame count, timing and boxes are written once under "default"; the sections of the kinds
// carry only what differs between them.
std::string BuildBonusIni()
{
    IniWriter ini;
    ini.Section("default");
    KeyInt(ini, "frames", kBonusFrames);
    KeyInt(ini, "time", 600);
    KeyInt(ini, "bbx", -12);
    KeyInt(ini, "bby", -12);
    KeyInt(ini, "bbxs", 24);
    KeyInt(ini, "bbys", 24);
    KeyInt(ini, "sprx", -12);
    KeyInt(ini, "spry", -12);
    for (const BonusKind& kind : kBonusKinds) {
        ini.Section(kind.section);
        ini.Key("name", std::string("data\\objects\\bonus\\") + kind.strip);
        KeyInt(ini, "score", kind.score);
        ini.Key("sound", kind.sound);
        KeyInt(ini, "destroy_time", 8000);
        // The two glow tests build on each other, so a kind with glow 2 gets both layers. The spot
        // image is white and the kind's colour is written beside it as separate channels: 0xF0D050
        // becomes 240, 208 and 80.
        if (kind.glow >= 1) {
            ini.Key("glow0", "data\\objects\\bonus\\glow_soft");
            KeyInt(ini, "glow_rotate_period0", 0);
            KeyInt(ini, "glow_r0", int(kind.rgb >> 16 & 255));
            KeyInt(ini, "glow_g0", int(kind.rgb >> 8 & 255));
            KeyInt(ini, "glow_b0", int(kind.rgb & 255));
            KeyInt(ini, "glow_a0", 120);
            ini.Key("glow_delta_a0", "80.0");
            KeyInt(ini, "glow_color_period0", 700);
            ini.Key("glow_size0", "40.0");
        }
        if (kind.glow >= 2) {
            ini.Key("glow1", "data\\objects\\bonus\\glow_rays");
            KeyInt(ini, "glow_rotate_period1", 4000);
            KeyInt(ini, "glow_r1", 255);
            KeyInt(ini, "glow_g1", 255);
            KeyInt(ini, "glow_b1", 255);
            KeyInt(ini, "glow_a1", 60);
            ini.Key("glow_delta_a1", "60.0");
            KeyInt(ini, "glow_color_period1", 1000);
            ini.Key("glow_size1", "56.0");
        }
    }
    return ini.Text();
}

// The positions fit the 128 x 128 gate and the images drawn in AddLevelObjectData. The plate at
// (24, 30) has holes centred at (22, 14) and (58, 14), which gives the eyes' (46, 44) and (82,
// 44). The crystal, 40 wide at x 44, is centred on 64. Moving the plate means moving both eyes by
// the same amount.
std::string BuildEntranceIni()
{
    IniWriter ini;
    ini.Section("flag");
    ini.Key("name", "data\\objects\\entrance\\flag");
    KeyInt(ini, "frames", 4);
    KeyInt(ini, "time", 400);
    KeyInt(ini, "sprx", -16);
    KeyInt(ini, "spry", 0);
    ini.Section("eye_plate");
    KeyInt(ini, "x", 24);
    KeyInt(ini, "y", 30);
    ini.Key("image", "data\\objects\\entrance\\eye_plate");
    ini.Section("eye");
    KeyInt(ini, "radius", 4);
    KeyInt(ini, "x0", 46);
    KeyInt(ini, "y0", 44);
    KeyInt(ini, "x1", 82);
    KeyInt(ini, "y1", 44);
    ini.Key("image", "data\\objects\\entrance\\pupil");
    ini.Section("crystal");
    KeyInt(ini, "x", 44);
    KeyInt(ini, "y", 56);
    ini.Key("image", "data\\objects\\entrance\\crystal");
    ini.Section("gate");
    KeyInt(ini, "x", 0);
    KeyInt(ini, "y", 0);
    ini.Key("image", "data\\objects\\entrance\\gate");
    ini.Key("blink", "data\\objects\\entrance\\blink");
    return ini.Text();
}

// The three arrays run in parallel, one entry per section. The six idle sections share two strips
// and differ in their times, so no more than four images are needed. The 4 frames and the size of
// 48 repeat those of the drawn strips.
std::string BuildCheckpointIni()
{
    IniWriter ini;
    const char* sections[] = {"sleep", "wake_up", "idle1", "idle2", "idle3", "idle4", "idle5", "idle6"};
    const char* images[] = {"sleep", "wake_up", "idle_a", "idle_b", "idle_a", "idle_b", "idle_a", "idle_b"};
    const int times[] = {1200, 600, 800, 800, 1000, 1000, 600, 600};
    for (int i = 0; i < 8; ++i) {
        ini.Section(sections[i]);
        ini.Key("name", std::string("data\\objects\\checkpoint\\") + images[i]);
        KeyInt(ini, "frames", 4);
        KeyInt(ini, "time", times[i]);
        KeyInt(ini, "sprx", 0);
        KeyInt(ini, "spry", 0);
        KeyInt(ini, "bbx", 0);
        KeyInt(ini, "bby", 0);
        KeyInt(ini, "bbxs", 48);
        KeyInt(ini, "bbys", 48);
    }
    return ini.Text();
}

// A centre of 63.5 makes columns 0 and 127 equally far from the middle, so the arch is
// symmetrical. DrawOpenGate reuses this picture's clear pixels as its mask, so a change of outline
// or size here affects the gate as well.
GeneratedImage DrawGateWall()
{
    const int size = 128;
    GeneratedImage image = Blank(size, size);
    const float cx = 63.5f, cy = 64.0f, radius = 64.0f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = float(x) - cx, dy = float(y) - cy;
            // Above the arch's centre line only the round top is wall.
            if (float(y) < cy && dx * dx + dy * dy > radius * radius)
                continue;
            // Bricks of 16 x 8 with mortar lines, every other row shifted.
            const int row = y / 8;
            // Odd rows are shifted by 8, half a brick, so that the upright joints of neighbouring
            // rows don't line up.
            const int bx = (x + (row % 2) * 8) % 16;
            const bool mortar = y % 8 == 7 || bx == 15;
            // The remainder of 0, 1 or 2 picks a brightness of 0.75, 0.875 or 1, which varies the
            // stones in a fixed pattern without random numbers.
            const uint32_t stone = Shade(0xA09078, 0.75f + 0.25f * float((x / 16 + row) % 3) / 2.0f);
            Put(image, x, y, Argb(255, mortar ? 0x504840 : stone));
        }
    return image;
}

// Works from the outside in: points beyond the silhouette are clear, points in the doorway return
// early with their light and shadow, and the rest is stone of the arch, a pillar or the threshold.
// The result is then cut to the wall's outline.
GeneratedImage DrawOpenGate()
{
    constexpr int kSize = 128;
    constexpr float kCx = 64.0f, kSpring = 64.0f;  // the arches' centre: where they spring from the pillars
    constexpr float kOuter = 64.0f, kInner = 45.0f;
    GeneratedImage image = Blank(kSize, kSize);
    image.pixels = Sampled(kSize, kSize, 3, [&](float x, float y) {
        const float r = std::hypot(x - kCx, y - kSpring);
        // The silhouette is the wall's: a round top over straight sides.
        const float outside = y < kSpring ? r - kOuter : std::fabs(x - kCx) - kOuter;
        // The half pixel of slack leaves room for the soft edge that Coverage gives the stone at
        // the end.
        if (outside > 0.5f)
            return Rgba{};
        // The opening is a half circle of radius 45 continued by straight sides; it stops at y
        // 116, where the threshold begins.
        const bool door = y < kSpring ? r < kInner : std::fabs(x - kCx) < kInner && y < 116.0f;
        Rgba c;
        if (door) {
            // The doorway: clear, with a faint blue light that brightens
            // toward the threshold, so that the crystal behind shows.
            const float glow = std::clamp((y - 30.0f) / 90.0f, 0.0f, 1.0f);
            // The light's opacity grows with the square of the height fraction: 0.10 down to y 30,
            // about 0.23 at y 90, and close to 0.40 at the threshold.
            c = Hex(0xA8D8FF, 0.10f + 0.30f * glow * glow);
            // The door's inner edge in shadow.
            const float edge = y < kSpring ? kInner - r : kInner - std::fabs(x - kCx);
            // The shadow is full at the stone and gone 5 pixels into the opening.
            return Over(c, Hex(0x201828, 0.7f), std::clamp(1.0f - edge / 5.0f, 0.0f, 1.0f));
        }
        Rgba stone;
        if (y < kSpring) {
            // The arch: nine wedge stones between the radii, the middle one
            // (the keystone) standing out; mortar between them.
            const float a = std::atan2(kSpring - y, x - kCx);  // 0 right, pi left
            const float wedge = a / 3.1415927f * 9.0f;
            // At the far left the angle can reach pi, which gives a wedge of 9; the clamp keeps it
            // in the last stone, 8.
            const int n = std::clamp(int(wedge), 0, 8);
            // The distance to the nearest joint is turned from a fraction of a wedge into pixels
            // along the arc at this radius, so the mortar keeps its width while the wedges widen
            // outward. At radius 54 one wedge is about 19 pixels long.
            const float joint = std::fabs(wedge - std::round(wedge)) * (r * 3.1415927f / 9.0f);
            const bool key = n == 4;
            const float ring = (r - kInner) / (kOuter - kInner);
            // Three slightly different tones tell neighbouring stones apart, and the ring term
            // lightens the stone toward the opening.
            stone = Lit(Hex(key ? 0xC8B088 : 0xB0A084), 0.85f + 0.1f * float(n % 3) / 2.0f + 0.2f * (1.0f - ring));
            if (joint < 1.2f && r > kInner + 1.0f)
                stone = Hex(0x4A4038);
            if (std::fabs(r - kOuter) < 1.5f || std::fabs(r - kInner) < 1.5f)
                stone = Lit(stone, 0.7f);
        } else {
            // The pillars: courses of blocks 12 high, every other course
            // shifted, lighter on their faces' upper left.
            const float px = x < kCx ? x - (kCx - kOuter) : (kCx + kOuter) - x;  // 0 at the outer side
            // Since px counts inward from the outer side on both pillars, the joints mirror each
            // other. Courses count from the spring line: y 90 is 26 below it, so course 2, an even
            // one with an upright joint at 9. Rows from 116 down pass through here across the full
            // width, and the threshold then replaces their colour, so that test must stay last.
            const int course = int((y - kSpring) / 12.0f);
            const float cy = std::fmod(y - kSpring, 12.0f);
            const bool mortar = cy < 1.2f || (course % 2 == 0 ? std::fabs(px - 9.0f) < 0.8f : false);
            stone = Lit(Hex(0xA89878), 0.85f + 0.1f * float((course + (x < kCx ? 0 : 1)) % 3) / 2.0f +
                                          (cy < 3.0f ? 0.15f : 0.0f));
            if (mortar)
                stone = Hex(0x4A4038);
            if (px < 1.5f || px > kOuter - kInner - 1.5f)
                stone = Lit(stone, 0.7f);
        }
        // The threshold: a worn step across the bottom.
        if (y >= 116.0f)
            stone = Lit(Hex(0x8C8070), y < 118.0f ? 1.25f : 1.0f);
        return Over(Rgba{}, stone, Coverage(outside));
    });
    // Clear wherever the wall is clear: the gate is what the crumbling uncovers.
    const GeneratedImage wall = DrawGateWall();
    // Both images are 128 x 128, so one index serves both. Without this cut, the gate's softened
    // rim could show where the wall has no pixel.
    for (size_t i = 0; i < image.pixels.size(); ++i)
        if (wall.pixels[i] >> 24 == 0)
            image.pixels[i] = 0;
    return image;
}

GeneratedImage DrawGateSheen()
{
    // Added to the gate's colour: black adds nothing, so the band's light
    // is in its colour, and the edges (which a clamped texture repeats)
    // are black.
    constexpr int kSize = 64;
    GeneratedImage image = Blank(kSize, kSize);
    image.pixels = Painted(kSize, kSize, [](float x, float y) {
        // The band follows the diagonal x + y = 64 and fades to nothing where the sum is 12 away
        // from it.
        const float band = std::max(0.0f, 1.0f - std::fabs(x + y - 64.0f) / 12.0f);
        // Pixel centres lie half a pixel in: the outermost ones are black.
        const float edge = std::clamp((std::min({x, y, 64.0f - x, 64.0f - y}) - 0.5f) / 8.0f, 0.0f, 1.0f);
        const float light = 0.75f * band * band * edge;
        // Blue has a part that falls off linearly while the rest falls off with the square, so the
        // band turns bluer at its sides: where band is 0.5, away from the border, red is about
        // 0.19 and blue about 0.22.
        return Rgba{light, light, light * 0.9f + 0.1f * band * edge, 1.0f};
    });
    return image;
}

// Draws a square strip whose motion comes from phase, which runs from 0 up to but not including 1,
// so the last frame doesn't repeat the first. The shape decides inside and light for a pixel; the
// colour is worked out once at the end.
GeneratedImage DrawBonusStrip(int size, int frames, int shape, uint32_t rgb)
{
    const float r = float(size) / 2.0f;
    return DrawStrip(size, size, frames, [&](int f, int x, int y) -> uint32_t {
        const float dx = float(x) + 0.5f - r, dy = float(y) + 0.5f - r;
        const float phase = float(f) / float(frames);
        bool inside = false;
        float light = 1.0f;
        switch (shape) {
        case 0: {  // a disc turning about its vertical axis
            // The strip covers half a turn, enough because both faces look alike. At phase 0.5 the
            // disc is edge-on and the cosine about 0; the floor of 0.15 keeps a thin sliver
            // visible and the division below well defined.
            const float squeeze = std::max(0.15f, std::fabs(std::cos(phase * 3.14159265f)));
            const float ex = dx / (r * squeeze), ey = dy / r;
            inside = ex * ex + ey * ey <= 0.9f;
            light = ex * ex + ey * ey > 0.55f ? 0.7f : 1.0f;
            break;
        }
        case 1:  // a rhombus with a moving shine
            inside = std::fabs(dx) / r + std::fabs(dy) / r <= 0.95f;
            // The shine is a diagonal stripe that starts at the upper left and moves toward the
            // lower right; with six frames of 24 pixels it is centred at -12 first, at 0 in frame
            // 3 and at 8 in the last.
            light = std::fabs(dx + dy - (phase * 2.0f - 1.0f) * r) < 2.5f ? 1.4f : 0.9f;
            break;
        default: {  // a five-pointed star whose points breathe
            // The quarter turn puts one point straight up, where a becomes 0. The squared cosine
            // of 2.5 * a then repeats every 72 degrees, giving five points. Their tips reach 0.80
            // to 0.90 of the radius and the notches stay at 0.55, so the star fits its frame.
            const float a = std::atan2(dy, dx) + 1.5707963f;
            const float d = std::sqrt(dx * dx + dy * dy) / r;
            const float edge = 0.55f + (0.3f + 0.05f * std::sin(phase * 6.2831853f)) *
                                           std::pow(std::fabs(std::cos(2.5f * a)), 2.0f);
            inside = d <= edge;
            light = d < edge * 0.5f ? 1.2f : 0.95f;
            break;
        }
        }
        // Light above 1 is not multiplied in, as that could overflow a channel. The colour stays
        // whole and bit 0x40 is set in each channel instead: 0x40A0F0 becomes 0x40E0F0.
        return inside ? Argb(255, Shade(rgb, std::min(light, 1.0f)) | (light > 1.0f ? 0x404040u : 0u)) : 0u;
    });
}

// Adds each group's ini text and then its images; the names given here must match those the ini
// builders write. It has no failing path of its own and returns true.
bool AddLevelObjectData(GeneratorContext& ctx)
{
    const std::string bonus = "data/objects/bonus/";
    ctx.files.Add(bonus + "bonus.ini", BuildBonusIni());
    for (const BonusKind& kind : kBonusKinds)
        AddImage(ctx, bonus + kind.strip, DrawBonusStrip(kBonusSize, kBonusFrames, kind.shape, kind.rgb));
    AddImage(ctx, bonus + "glow_soft", DrawSoftSpot(64, 0xFFFFFF));
    AddImage(ctx, bonus + "glow_rays", DrawRays(64));
    AddImage(ctx, bonus + "box", DrawStrip(32, 32, 1, [](int, int x, int y) {
                 const bool edge = x < 2 || y < 2 || x > 29 || y > 29 || x == y || x == 31 - y;
                 return Argb(255, edge ? 0x603810 : 0xB07838);
             }));

    const std::string entrance = "data/objects/entrance/";
    ctx.files.Add(entrance + "entrance.ini", BuildEntranceIni());
    AddImage(ctx, entrance + "wall", DrawGateWall());
    AddImage(ctx, entrance + "gate", DrawOpenGate());
    AddImage(ctx, entrance + "crystal", DrawStrip(40, 56, 1, [](int, int x, int y) -> uint32_t {
                 // Halves of the size less one, 19.5 and 27.5, centre the rhombus between pixels
                 // so both sides match. It darkens sideways from the middle, to 0.6 near the left
                 // and right tips.
                 const float dx = std::fabs(float(x) - 19.5f) / 20.0f, dy = std::fabs(float(y) - 27.5f) / 28.0f;
                 return dx + dy <= 1.0f ? Argb(255, Shade(0x60C0FF, 1.0f - 0.4f * dx)) : 0u;
             }));
    AddImage(ctx, entrance + "eye_plate", DrawStrip(80, 28, 1, [](int, int x, int y) -> uint32_t {
                 // These centres, plus the plate's offset in BuildEntranceIni, are the eye
                 // positions written there. The holes have a radius of 9, the pupils one of 4.
                 for (float cx : {22.0f, 58.0f}) {
                     const float dx = float(x) - cx, dy = float(y) - 14.0f;
                     if (dx * dx + dy * dy < 81.0f)
                         return 0u;  // a hole the pupil shows through
                 }
                 return Argb(255, 0x807060);
             }));
    AddImage(ctx, entrance + "pupil", DrawStrip(8, 8, 1, [](int, int x, int y) -> uint32_t {
                 const float dx = float(x) - 3.5f, dy = float(y) - 3.5f;
                 return dx * dx + dy * dy <= 16.0f ? Argb(255, 0x101010) : 0u;
             }));
    AddImage(ctx, entrance + "blink", DrawGateSheen());
    AddImage(ctx, entrance + "flag", DrawStrip(32, 24, 4, [](int f, int x, int y) -> uint32_t {
                 // Each frame advances the wave by a quarter turn, so the four frames make one
                 // full cycle and loop without a jump. The cloth moves up and down by at most 2
                 // pixels, which its margins of 2 allow for.
                 const float wave = 2.0f * std::sin(float(x) / 5.0f + float(f) * 1.5707963f);
                 const float top = 2.0f + wave, bottom = 22.0f + wave;
                 if (x < 2)
                     return Argb(255, 0x605040);  // the pole
                 return float(y) >= top && float(y) <= bottom ? Argb(255, 0xD03030) : 0u;
             }));

    const std::string checkpoint = "data/objects/checkpoint/";
    ctx.files.Add(checkpoint + "checkpoint.ini", BuildCheckpointIni());
    // The names are the image names used in BuildCheckpointIni. An open of 1 with a sway of 0
    // marks the waking strip below, whose eyes open frame by frame; another row with that pair
    // would be animated the same way.
    const struct {
        const char* name;
        float open;   // how far the eyes are open, 0 to 1
        float sway;   // how far the body leans over the frames
    } creatures[] = {{"sleep", 0.0f, 0.0f}, {"wake_up", 1.0f, 0.0f}, {"idle_a", 1.0f, 2.0f}, {"idle_b", 0.6f, -2.0f}};
    for (const auto& c : creatures) {
        AddImage(ctx, checkpoint + c.name, DrawStrip(48, 48, 4, [&](int f, int x, int y) -> uint32_t {
                     // Dividing by 3 makes t reach 1 in the last of the four frames, so waking
                     // ends with open eyes. The lean is 0 in the first and last frames and about
                     // 1.7 pixels in the middle two for a sway of 2, so idle strips join up at
                     // rest.
                     const float t = float(f) / 3.0f;
                     const float lean = c.sway * std::sin(t * 3.14159265f);
                     const float dx = (float(x) - 23.5f - lean) / 20.0f, dy = (float(y) - 30.0f) / 17.0f;
                     if (dx * dx + dy * dy > 1.0f)
                         return 0u;
                     // The eyes: closed lines when asleep, opening while waking.
                     const float open = c.open == 1.0f && c.sway == 0.0f ? t : c.open;
                     for (float ex : {16.0f, 31.0f}) {
                         // The eyes shift with the lean so they stay in place on the body. Their
                         // half-height goes from 0.5, a thin line, to 3 when fully open.
                         const float ey = float(y) - 26.0f, exd = float(x) - ex - lean;
                         if (std::fabs(exd) < 3.0f && std::fabs(ey) <= 0.5f + 2.5f * open)
                             return Argb(255, 0x202020);
                     }
                     // Lighter at the top: the factor runs from 1.2 at the crown to 0.8 at the
                     // foot. The brightest channel, 0xA0, reaches 192 at most, so Shade doesn't
                     // spill over; a much lighter body colour could.
                     return Argb(255, Shade(0x70A050, 0.8f + 0.2f * (1.0f - dy)));
                 }));
    }

    return true;
}

}  // namespace DataGen
