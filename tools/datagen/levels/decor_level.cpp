// The sample level's decor objects and their images.
#include "tools/datagen/levels/decor_level.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "framework/resources/image_lib.hpp"
#include "game/effects/blink_light.hpp"
#include "game/effects/cloud.hpp"
#include "game/effects/effect_source.hpp"
#include "game/effects/skew_tile.hpp"
#include "game/effects/water_objects.hpp"
#include "platform/files/files.hpp"
#include "tools/datagen/formats/png_writer.hpp"

namespace DataGen {

namespace {

using namespace MapWriter;

// ---- images

struct Canvas {
    // Pixels lie row by row from the top left, each as Argb packs it, and start as `fill`, whose
    // default 0 is fully transparent black.
    int width, height;
    std::vector<uint32_t> pixels;
    Canvas(int w, int h, uint32_t fill = 0) : width(w), height(h), pixels(size_t(w) * size_t(h), fill) {}
    // Does no range check: x must be in 0..width-1 and y in 0..height-1. An x past the right edge
    // would land in the next row.
    uint32_t& At(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Packs alpha into the top byte, then red, green and blue down to the lowest byte. GlowOnBlack
// reads the alpha back with a shift by 24, so the two must agree.
uint32_t Argb(int a, int r, int g, int b)
{
    // Clamping keeps a value out of range from spilling into the neighbouring channel: 300 becomes
    // 255, -5 becomes 0. The result is unsigned so that shifting 255 up by 24 does not overflow an
    // int.
    auto c = [](int v) { return uint32_t(std::clamp(v, 0, 255)); };
    return c(a) << 24 | c(r) << 16 | c(g) << 8 | c(b);
}

// A soft round blob: colour at full alpha in the middle fading to 0 at the
// ellipse's edge.
Canvas Blob(int w, int h, int r, int g, int b)
{
    Canvas c(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Measured from the pixel's centre, hence the 0.5, so the blob is symmetric: with a
            // width of 64, dx runs from -0.984 at x = 0 to 0.984 at x = 63.
            const double dx = (x + 0.5 - w / 2.0) / (w / 2.0), dy = (y + 0.5 - h / 2.0) / (h / 2.0);
            const double d = std::sqrt(dx * dx + dy * dy);
            // The fade is 1 - d², so halfway out (d = 0.5) the alpha is still 191. In the corners
            // d exceeds 1 and the max holds the alpha at 0.
            c.At(x, y) = Argb(int(std::lround(255 * std::max(0.0, 1 - d * d))), r, g, b);
        }
    }
    return c;
}

// A cloud: three overlapping white blobs.
Canvas Cloud()
{
    Canvas c(128, 48);
    // Each row is a blob's centre x, centre y and radius.
    const int centres[3][3] = {{36, 30, 26}, {64, 22, 22}, {94, 30, 24}};
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            double alpha = 0;
            for (const auto& k : centres) {
                // The factor 1.2 flattens the blobs: the first, of radius 26, reaches only about
                // 21.7 pixels up and down.
                const double d = std::hypot(x - k[0], (y - k[1]) * 1.2) / k[2];
                // Takes the strongest blob and not the sum, so the overlaps blend into one shape
                // and the alpha never passes 1.
                alpha = std::max(alpha, 1 - d * d);
            }
            c.At(x, y) = Argb(int(std::lround(255 * std::max(0.0, alpha))), 250, 250, 255);
        }
    }
    return c;
}

// A tuft of grass blades, green on transparent.
Canvas Grass()
{
    Canvas c(64, 96);
    for (int blade = 0; blade < 7; ++blade) {
        const int root = 6 + blade * 9;
        for (int y = 0; y < c.height; ++y) {
            // Each blade bends up to 3 pixels either way along its height, and adding `blade` to
            // the angle starts every one at a different point of the wave.
            const int x = root + int(std::lround(std::sin(y * 0.05 + blade) * 3));
            for (int dx = -2; dx <= 2; ++dx) {
                // The last blade is rooted at x = 60, so a bend of 3 and a half width of 2 can
                // reach 65 on a canvas 64 wide; without the check those pixels would wrap into the
                // next row. The y test sets the tips at rows 9, 19 or 29 in turn.
                if (x + dx >= 0 && x + dx < c.width && y > 8 + (blade % 3) * 10)
                    c.At(x + dx, y) = Argb(255, 40 + blade * 10, 150 + y, 40);
            }
        }
    }
    return c;
}

// A waterfall's sheet, stretched over it: deep blue at its sides, lighter
// towards its middle, with faint streaks down it.
Canvas FallSheet()
{
    Canvas c(32, 32);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            // 15.5 is the middle of columns 0..31, so `across` is the same for both sides and
            // reaches 0.97 at the outer columns, where the light falls to about half.
            const double across = std::fabs(x - 15.5) / 16.0;
            const double light = 1.0 - 0.5 * across * across + 0.08 * std::sin(x * 2.3);
            c.At(x, y) = Argb(235, int(40 * light), int(120 * light + 10), int(200 * light + 30));
        }
    return c;
}

// The streaks that run down a waterfall, seamless both ways: white foam
// threads of different lengths over light water.
Canvas FallStreaks()
{
    Canvas c(32, 32);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            // Gives each column a shift of its own within one turn (6.283 is about two pi), so
            // that neighbouring threads do not line up.
            const double phase = std::fmod(x * 7.31, 6.283);
            // A column holds one, two or three whole waves over the 32 rows, so its bottom row
            // runs on into its top one. A fractional number of waves would show a seam as the
            // streaks move.
            const double wave = std::sin(6.283 * y / 32.0 * (1 + x % 3) + phase);
            const int white = wave > 0.55 ? 255 : wave > 0.1 ? 200 : 150;
            c.At(x, y) = Argb(255, white * 3 / 4, white * 9 / 10, 255);
        }
    return c;
}

// Water: a blue gradient with lighter wave lines.
Canvas Water()
{
    Canvas c(64, 64);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            // A crest comes every 16 rows, shifted up or down by as much as 3 along x. The 64 rows
            // are a multiple of 16, so the spacing also holds from one tile to the next below.
            const bool crest = (y + int(std::lround(std::sin(x * 0.2) * 3))) % 16 == 0;
            c.At(x, y) = crest ? Argb(255, 140, 200, 255) : Argb(230, 20, 70 + y, 160 + y);
        }
    return c;
}

// Caustic light: a mesh of bright cells around grey (the neutral of the
// double multiply).
Canvas Caustic()
{
    Canvas c(64, 64);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            // The three sines sum to between -3 and 3, so the grey stays within 128 ± 45, that is
            // 83 to 173.
            const double v = std::sin(x * 0.3) + std::sin(y * 0.25) + std::sin((x + y) * 0.15);
            const int level = 128 + int(std::lround(v * 15));
            c.At(x, y) = Argb(255, level, level, level);
        }
    return c;
}

// A dark stone vent or brazier.
Canvas Block(int w, int h, int r, int g, int b)
{
    Canvas c(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
            c.At(x, y) = edge ? Argb(255, r / 2, g / 2, b / 2) : Argb(255, r, g, b);
        }
    return c;
}

void AddPng(GeneratorContext& ctx, const std::string& path, const Canvas& c)
{
    ctx.files.Add(path, EncodePng(c.width, c.height, c.pixels));
}

// A JPEG through the image library's writer (the bubble images are named
// as JPEG and TGA files; the image loader always tries JPEG).
bool AddJpeg(GeneratorContext& ctx, const std::string& path, const Canvas& c)
{
    // SaveJpeg writes to a path, so the encoded bytes go through a scratch file in the work
    // folder. Each call writes the same file, so it must be read back before the next image is
    // saved.
    ImageLib::Image image;
    image.mWidth = c.width;
    image.mHeight = c.height;
    image.mBits = const_cast<uint32_t*>(c.pixels.data());
    const std::string scratch = ctx.workFolder + "/decor_scratch.jpg";
    const bool saved = ImageLib::SaveJpeg(scratch, image);
    // Cleared before either return, so that the image does not go out of scope still pointing at
    // pixels the canvas owns.
    image.mBits = nullptr;  // borrowed
    Bytes bytes;
    if (!saved || !Platform::ReadWholeFile(scratch, bytes)) {
        ctx.error = "cannot write the JPEG image " + path;
        return false;
    }
    ctx.files.Add(path, std::move(bytes));
    return true;
}

// A blob on black for the additive bubble images (JPEG has no alpha).
Canvas GlowOnBlack(int size, int r, int g, int b)
{
    Canvas c = Blob(size, size, r, g, b);
    for (uint32_t& p : c.pixels) {
        // Turns the blob's alpha into brightness, since black adds nothing when drawn additively.
        // At alpha 191 a blue of 255 becomes 191 and a red of 90 becomes 67.
        const int a = int(p >> 24);
        p = Argb(255, r * a / 255, g * a / 255, b * a / 255);
    }
    return c;
}

// ---- map records

Property Real(uint16_t id, float value) { return Float(id, value); }

uint16_t DecorProto(Map& map, int16_t type, const std::string& image, std::vector<Property> extra = {})
{
    // An empty path leaves the image property out altogether, as for the bubble; otherwise it goes
    // before the extra properties.
    if (!image.empty())
        extra.insert(extra.begin(), String(PROP_IMAGE, image));
    return AddProto(map, type, Updated(std::move(extra)));
}

}  // namespace

// Adds the images first, then looks up the layers, and only then touches the level. On a false
// return the level is therefore unchanged, though images already added stay in the data set.
bool AddDecorObjects(GeneratorContext& ctx, Map& level)
{
    // The protos below name these paths again as strings, and the first level's clouds and grass
    // use the cloud and grass images too, so a renamed path has to change in each place.
    AddPng(ctx, "data/images/decor_cloud.png", Cloud());
    AddPng(ctx, "data/images/decor_grass.png", Grass());
    AddPng(ctx, "data/images/decor_light.png", Blob(64, 64, 255, 220, 120));
    AddPng(ctx, "data/images/decor_vent.png", Block(48, 20, 90, 90, 100));
    AddPng(ctx, "data/images/decor_brazier.png", Block(48, 24, 120, 70, 40));
    AddPng(ctx, "data/images/decor_water.png", Water());
    AddPng(ctx, "data/images/decor_caustic.png", Caustic());
    AddPng(ctx, "data/images/decor_fall.png", FallSheet());
    AddPng(ctx, "data/images/decor_fall_foam.png", FallStreaks());
    // Stops at the first image that fails, with ctx.error already set by AddJpeg. No proto below
    // names these three paths.
    if (!AddJpeg(ctx, "data/fx/bubble_body.jpg", GlowOnBlack(128, 90, 160, 255)) ||
        !AddJpeg(ctx, "data/fx/bubble_dust.jpg", GlowOnBlack(16, 255, 255, 255)) ||
        !AddJpeg(ctx, "data/fx/bubble_glow.jpg", GlowOnBlack(64, 120, 180, 255)))
        return false;

    // The view centre is (0, 200): a player-layer point (x, y) is on the
    // screen at (x + 400, y + 100).
    // The cloud drifts in "back" (parallax 0.5: on the screen at (x + 400,
    // y + 200)); the caustic lies in "front" over the mirror.
    const int32_t sky = FindLayer(level, "back");
    const int32_t player = FindLayer(level, "player");
    const int32_t front = FindLayer(level, "front");
    // A negative index means the layer was not found. All three are checked before the first
    // object is added.
    if (sky < 0 || player < 0 || front < 0) {
        ctx.error = "the sample level has no layers \"back\", \"player\" and \"front\"";
        return false;
    }

    const uint16_t cloud = DecorProto(level, kTypeCloud, "data/images/decor_cloud.png");
    // By the "back" layer's rule above, its corner starts at (40, 20) on the screen.
    AddObject(level, cloud, sky, -360, -180, 160, 60,
              {Real(PROP_CLOUD_SPEED_X, 30), I32(PROP_CLOUD_SWAY_HALF_PERIOD_X, 1500),
               Real(PROP_CLOUD_SWAY_AMPLITUDE_X, 12)});

    const uint16_t tile = DecorProto(level, kTypeSkewTile, "data/images/decor_grass.png");
    AddObject(level, tile, player, -340, 150, 64, 96,
              {Byte(PROP_SKEW_TILE_SIDE, 0), I16(PROP_SKEW_TILE_PERIOD_X, 700), Real(PROP_SKEW_TILE_AMPLITUDE_X, 10),
               Real(PROP_SKEW_TILE_MAX_OFFSET_X, 12), Real(PROP_SKEW_TILE_MAX_OFFSET_Y, 4),
               Real(PROP_SKEW_TILE_PUSH_FACTOR, 0.5f), Real(PROP_SKEW_TILE_PUSH_BIAS, 1),
               Real(PROP_SKEW_TILE_STIFFNESS, 0.2f), Real(PROP_SKEW_TILE_RESPONSE, 0.3f),
               Real(PROP_SKEW_TILE_DAMPING, 0.9f)});

    const uint16_t fire = DecorProto(level, kTypeEffectSource, "data/images/decor_brazier.png");
    AddObject(level, fire, player, -200, 230, 48, 24, {Byte(PROP_EFFECT_SOURCE_KIND, 0)});

    const uint16_t vent = DecorProto(level, kTypeBubbleSource, "data/images/decor_vent.png");
    AddObject(level, vent, player, -100, 280, 48, 20);

    const uint16_t bubble = DecorProto(level, kTypeBubble, "");
    // Placed with no size and no image of its own, at (420, 250) on the screen.
    AddObject(level, bubble, player, 20, 150, 0, 0);

    const uint16_t light = DecorProto(level, kTypeBlinkLight, "data/images/decor_light.png", {Byte(PROP_ADDITIVE, 1)});
    AddObject(level, light, player, 250, -60, 64, 64,
              {U32(PROP_BLINK_LIGHT_PERIOD, 1200), Byte(PROP_BLINK_LIGHT_DARKENING_DEPTH, 96),
               I32(PROP_BLINK_LIGHT_BLUE_AMPLITUDE, -200)});

    const uint16_t fall = DecorProto(level, kTypeWaterfall, "data/images/decor_fall.png",
                                     {String(PROP_IMAGE2, "data/images/decor_fall_foam.png")});
    // The 32 by 32 sheet is stretched over 96 by 250, with the foam image as the second one. It
    // ends at y = 300, above the water that starts at 380.
    AddObject(level, fall, player, 120, 50, 96, 250,
              {Real(PROP_WATERFALL_FLOW_ANGLE, 90), Real(PROP_WATERFALL_U_REPEAT, 1), Real(PROP_WATERFALL_V_REPEAT, 1),
               U16(PROP_WATERFALL_PERIOD, 800), Byte(PROP_WATERFALL_OVERLAY_ALPHA, 140)});

    // The water spans the 800 wide view from x = -400. The plane and the border share the strip
    // from y = 380 to 400, and the mirror and the caustic the 100 rows beneath, which reach the
    // bottom of the view at screen row 600. Moving one means moving the others.
    const uint16_t plane = DecorProto(level, kTypeWaterPlane, "data/images/decor_water.png");
    AddObject(level, plane, player, -400, 380, 800, 20, {Real(PROP_WATER_PLANE_NEAR_PARALLAX, 1.3f)});
    const uint16_t border = DecorProto(level, kTypeWaterBorder, "data/images/decor_water.png");
    AddObject(level, border, player, -400, 380, 800, 20);
    const uint16_t mirror = DecorProto(level, kTypeWaterMirror, "data/images/decor_water.png");
    AddObject(level, mirror, player, -400, 400, 800, 100);
    const uint16_t caustic = DecorProto(level, kTypeWaterCaustic, "data/images/decor_caustic.png");
    AddObject(level, caustic, front, -400, 400, 800, 100,
              {U32(PROP_WATER_CAUSTIC_PERIOD, 2000), U16(PROP_WATER_CAUSTIC_AMPLITUDE, 16),
               Real(PROP_WATER_CAUSTIC_SCALE_X, 1), Real(PROP_WATER_CAUSTIC_SCALE_Y, 1),
               U32(PROP_WATER_CAUSTIC_START_PHASE, 0)});
    return true;
}

}  // namespace DataGen
