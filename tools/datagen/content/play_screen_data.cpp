/*
 * Builds the pictures, texts, layout and screen trees that the play and loading screens need.
 * AddPlayScreenData drives it: it paints the images into a table and registers them, adds the
 * texts, builds the two trees, and finally stores the INI text from GameMenuIni as a file. Layout
 * and trees refer to images and texts by key, so a key has to be spelled the same in each place.
 * The stage emblems are layered from back to front, with StageScene supplying the landscape inside
 * the rim that DrawStageEmblem paints.
 */
#include "tools/datagen/content/play_screen_data.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <tuple>
#include <vector>

#include "tools/datagen/content/front_end_data.hpp"
#include "tools/datagen/content/painting.hpp"
#include "tools/datagen/formats/ini_writer.hpp"

namespace DataGen {

namespace {

// The channels are not masked, so each has to lie in 0 to 255; a larger value would run into the
// channel above it.
uint32_t Argb(int a, int r, int g, int b)
{
    return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

// A picture of the given size from a function of the pixel.
template <typename Shade>
std::vector<uint32_t> Paint(int w, int h, Shade shade)
{
    // Rows follow one another from y = 0, so pixel (x, y) sits at y * w + x.
    std::vector<uint32_t> pixels(size_t(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[size_t(y * w + x)] = shade(x, y);
    return pixels;
}

// A red heart: two discs over a triangle.
uint32_t HeartPixel(int x, int y)
{
    // Brings the pixel's centre into the range 0 to 1. The 20 and 18 are the size of the heart
    // image, so they must change together with its row in AddPlayScreenData.
    const double fx = (x + 0.5) / 20.0, fy = (y + 0.5) / 18.0;
    // 0.07 is the squared radius, so each disc reaches about 0.26 from its centre.
    const auto disc = [&](double cx) { return (fx - cx) * (fx - cx) + (fy - 0.3) * (fy - 0.3) < 0.07; };
    // The triangle is widest at 0.3, the height of the discs' centres, and closes to a point at
    // 0.95.
    const bool body = fy >= 0.3 && fy <= 0.95 && std::abs(fx - 0.5) < (0.95 - fy) * 0.78;
    return disc(0.28) || disc(0.72) || body ? Argb(255, 220, 30, 50) : 0u;
}

// A round badge of one colour with a light rim.
std::vector<uint32_t> Badge(int size, uint32_t rgb)
{
    return Paint(size, size, [&](int x, int y) {
        const double dx = x + 0.5 - size / 2.0, dy = y + 0.5 - size / 2.0, r = std::sqrt(dx * dx + dy * dy);
        // The unsigned 0u matters: the lambda's return type is deduced, and a plain 0 would clash
        // with the uint32_t of the other return. For size 32 the badge ends at radius 16 and the
        // rim starts beyond 14.
        if (r > size / 2.0)
            return 0u;
        return r > size / 2.0 - 2 ? Argb(255, 250, 245, 230) : (0xFF000000u | rgb);
    });
}

// A translucent rounded plate.
std::vector<uint32_t> Plate(int w, int h)
{
    return Paint(w, h, [&](int x, int y) {
        const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
        return edge ? Argb(255, 240, 240, 240) : Argb(160, 20, 30, 60);
    });
}

// The middle of a stage's emblem: its landscape in a window of radius 54
// about (0, 0), lit from the upper left.
Rgba StageScene(int stage, float x, float y)
{
    // The level of the sea in the coast scene; the sky gradient, the sun and the waves there are
    // measured from it.
    const float horizon = 8.0f;
    // Each scene paints its background first and lets later layers cover earlier ones, so the
    // order of the Over calls is the depth order. A stage outside 0 to 3 falls to the snow scene.
    switch (stage) {
    case 0: {  // the meadow: a smooth sun over green hills with flowers
        Rgba c = Mix(Hex(0x78B8F0), Hex(0xD8EEFF), std::clamp((y + 54.0f) / 70.0f, 0.0f, 1.0f));
        // Negative inside the sun and growing outward, so one distance serves the glow, the rays
        // and the disc. The glow fades to nothing 22 pixels beyond the edge.
        const float sun = CircleDistance(x, y, -10.0f, -12.0f, 20.0f);
        c = Over(c, Hex(0xFFF0B0), 0.45f * std::clamp(1.0f - sun / 22.0f, 0.0f, 1.0f));
        // The absolute cosine of six times the angle peaks twelve times per turn, and the sixth
        // power narrows the peaks to rays. Coverage(-sun) then keeps them outside the disc.
        const float rays = std::pow(std::fabs(std::cos(6.0f * std::atan2(y + 12.0f, x + 10.0f))), 6.0f);
        c = Over(c, Hex(0xFFE890), 0.35f * rays * std::clamp(1.0f - sun / 26.0f, 0.0f, 1.0f) * Coverage(-sun));
        c = Over(c, Mix(Hex(0xFFD040), Hex(0xFFF4B0), std::clamp((-y - 2.0f) / 30.0f + (-x) / 60.0f, 0.0f, 1.0f)),
                 Coverage(sun));
        // far - y is negative below the wavy line, so Coverage fills everything under it. The far
        // hill's edge lies between 6 and 22, the near one's between 21 and 35, and the flowers
        // from 40 down stand on the near hill.
        const float far = 14.0f + 8.0f * std::sin(x * 0.06f + 1.0f);
        c = Over(c, Hex(0x6CB860), Coverage(far - y));
        const float near = 28.0f + 7.0f * std::sin(x * 0.045f + 3.0f);
        c = Over(c, Hex(0x3F9A44), Coverage(near - y));
        for (const auto& [fx, fy, rgb] : {std::tuple{-30.0f, 40.0f, 0xFFF070u}, std::tuple{-14.0f, 46.0f, 0xF0A0C0u},
                                          std::tuple{8.0f, 42.0f, 0xFFFFFFu}, std::tuple{26.0f, 47.0f, 0xFFF070u}})
            c = Over(c, Hex(rgb), Coverage(CircleDistance(x, y, fx, fy, 2.2f)));
        return c;
    }
    case 1: {  // the coast: the sea under a low sun, a sail on the water
        Rgba c = Mix(Hex(0xF0C890), Hex(0x80B0E0), std::clamp((horizon - y) / 50.0f, 0.0f, 1.0f));
        // The sun reaches from -10 to 18, and the sea painted next hides what lies below the
        // horizon at 8.
        const float sun = CircleDistance(x, y, 14.0f, horizon - 4.0f, 14.0f);
        c = Over(c, Hex(0xFFE8A0), Coverage(sun));
        if (y > horizon) {
            c = Mix(Hex(0x3878C0), Hex(0x205090), std::clamp((y - horizon) / 40.0f, 0.0f, 1.0f));
            const float wave = std::sin(x * 0.25f + y * 0.9f);
            if (wave > 0.8f)
                c = Over(c, Hex(0xC0E0FF), 0.5f);
            // The sun's glitter: a column 10 pixels to each side at the horizon, narrowing to 6 at
            // twenty pixels below it, and broken into bars by the sine of y.
            if (std::fabs(x - 14.0f) < 10.0f - (y - horizon) * 0.2f && std::sin(y * 1.3f) > 0.2f)
                c = Over(c, Hex(0xFFE8A0), 0.6f);
        }
        c = Over(c, Hex(0xE8D098), Coverage(38.0f + 6.0f * std::sin(x * 0.05f) - y));
        // Hull, mast and sail in that order. The hull starts at 6, just above the horizon, and
        // ends at 14 in the water.
        c = Over(c, Hex(0x7A4A28), Coverage(TriangleDistance(x, y, -40, 6, -10, 6, -16, 14)));
        c = Over(c, Hex(0x604030), Coverage(LineDistance(x, y, -26, 6, -26, -30, 2.0f)));
        c = Over(c, Hex(0xFFFFFF), Coverage(TriangleDistance(x, y, -24, -30, -24, 3, -6, 3)));
        return c;
    }
    case 2: {  // the forest: three pines on a green floor
        Rgba c = Mix(Hex(0xA8D8C8), Hex(0xE8F4E0), std::clamp((y + 54.0f) / 80.0f, 0.0f, 1.0f));
        c = Over(c, Hex(0x5A9A60), Coverage(20.0f + 5.0f * std::sin(x * 0.08f) - y));
        // The two dimmer pines come first so that the tall, bright one in the middle stands in
        // front of them.
        for (const auto& [px, height, shade] : {std::tuple{-24.0f, 58.0f, 0.8f}, std::tuple{22.0f, 64.0f, 0.85f},
                                                std::tuple{-2.0f, 80.0f, 1.0f}}) {
            const float base = 34.0f, top = base - height;
            c = Over(c, Hex(0x5A3820), Coverage(BoxDistance(x, y, px - 3.0f, base - 10.0f, px + 3.0f, base + 4.0f)));
            for (int tier = 0; tier < 3; ++tier) {
                // Tiers start 0.28 of the height apart but are 0.45 high, so they overlap without
                // gaps. For the pine of height 80 they run from -46 to -10, -23.6 to 12.4 and -1.2
                // to 34.8, each wider than the last.
                const float t0 = top + height * 0.28f * float(tier), t1 = t0 + height * 0.45f;
                const float half = height * (0.16f + 0.06f * float(tier));
                const float d = TriangleDistance(x, y, px, t0, px - half, t1, px + half, t1);
                const Rgba green = Lit(Hex(0x2E7A3C), shade * (x < px ? 1.15f : 0.85f));
                c = Over(c, green, Coverage(d));
            }
        }
        // The front grass starts at 36 and hides the feet of the trunks, which reach down to 38.
        return Over(c, Hex(0x3C7A34), Coverage(36.0f - y));
    }
    case 3: {  // the desert: a great sun over the dunes and a cactus
        Rgba c = Mix(Hex(0xF08040), Hex(0xFFD890), std::clamp((y + 54.0f) / 70.0f, 0.0f, 1.0f));
        c = Over(c, Hex(0xFFF0C0), Coverage(CircleDistance(x, y, 12.0f, -8.0f, 24.0f)));
        c = Over(c, Hex(0xC07840), Coverage(12.0f + 10.0f * std::sin(x * 0.05f + 2.0f) - y));
        c = Over(c, Hex(0xE0A860), Coverage(26.0f + 8.0f * std::sin(x * 0.07f) - y));
        const Rgba cactus = Hex(0x3C8A40);
        // The trunk; each arm then adds an upright and a link to the trunk. The smallest distance
        // merges all five lines, so the cactus is painted once and shows no seams at the joints.
        float d = LineDistance(x, y, -22, 40, -22, -4, 9.0f);
        d = std::min(d, LineDistance(x, y, -34, 18, -34, 4, 6.0f));
        d = std::min(d, LineDistance(x, y, -34, 18, -24, 18, 6.0f));
        d = std::min(d, LineDistance(x, y, -10, 10, -10, -2, 6.0f));
        d = std::min(d, LineDistance(x, y, -20, 14, -10, 14, 6.0f));
        c = Over(c, cactus, Coverage(d));
        return Over(c, Lit(cactus, 1.25f), Coverage(LineDistance(x, y, -24, 36, -24, 0, 2.0f)));
    }
    default: {  // the snow: white peaks over a frozen field
        Rgba c = Mix(Hex(0x6890D0), Hex(0xD8E8F8), std::clamp((y + 54.0f) / 80.0f, 0.0f, 1.0f));
        for (const auto& [px, py, half, shade] : {std::tuple{-22.0f, -26.0f, 34.0f, 0.85f},
                                                  std::tuple{20.0f, -34.0f, 40.0f, 1.0f}}) {
            const float d = TriangleDistance(x, y, px, py, px - half, 30.0f, px + half, 30.0f);
            const Rgba rock = Lit(Hex(0x7888A8), shade * (x < px ? 1.1f : 0.8f));
            c = Over(c, rock, Coverage(d));
            // The snow line lies halfway down the peak's half width, at about -9 and -14, with a
            // ragged edge of 3 pixels. The cap reuses the peak's own coverage, so snow never
            // spills past the rock.
            const float cap = py + half * 0.5f + 3.0f * std::sin(x * 0.7f);
            if (y < cap)
                c = Over(c, Lit(Hex(0xF4F8FF), x < px ? 1.0f : 0.92f), Coverage(d));
        }
        c = Over(c, Hex(0xE8F0FA), Coverage(24.0f + 4.0f * std::sin(x * 0.06f) - y));
        // Multiplying by 5 modulo 7 scatters the heights as 0, 5, 3, 1, 6, 4, 2, 0, 5 without
        // random numbers, so the flakes stay put between runs.
        for (int i = 0; i < 9; ++i) {
            const float fx = -40.0f + 10.0f * float(i), fy = -44.0f + 9.0f * float((i * 5) % 7);
            c = Over(c, Hex(0xFFFFFF), 0.9f * Coverage(CircleDistance(x, y, fx, fy, 1.3f)));
        }
        return c;
    }
    }
}

}  // namespace

// Lays discs over one another, each leaving a ring of the one below: a shadow, a dark disc of
// radius 62, a light one of 60 and the scene in 54. Adding to d shrinks a disc and subtracting
// widens it. The offset shadow reaches 128 at the bottom, so a larger radius would be cut off.
std::vector<uint32_t> DrawStageEmblem(int stage)
{
    const float c = kEmblemSize / 2.0f;
    return Sampled(kEmblemSize, kEmblemSize, 4, [stage, c](float x, float y) {
        const float d = CircleDistance(x, y, c, c, 60.0f);
        Rgba out;
        out = Over(out, Hex(0x000000, 0.35f), Coverage(CircleDistance(x, y, c + 2.0f, c + 3.0f, 61.0f)));
        out = Over(out, Hex(0x4A2A10), Coverage(d - 2.0f));
        out = Over(out, Mix(Hex(0xFFF4D8), Hex(0xE0B870), std::clamp((y - 8.0f) / 110.0f, 0.0f, 1.0f)), Coverage(d));
        return Over(out, StageScene(stage, x - c, y - c), Coverage(d + 6.0f));
    });
}

std::string GameMenuIni()
{
    IniWriter ini;
    // Opens a section and writes its keys in the order given. All values are text, numbers
    // included.
    const auto section = [&](const char* name, std::initializer_list<std::pair<const char*, const char*>> keys) {
        ini.Section(name);
        for (const auto& [key, value] : keys)
            ini.Key(key, value);
    };
    section("scores", {{"icon_x", "10"}, {"icon_y", "8"}, {"icon_image", "IMG_HUD_SCORE"}, {"text_x", "48"},
                       {"text_y", "30"}, {"text_font", "FONT_GENERAL"}});
    section("life", {{"icon_x", "10"}, {"icon_y", "44"}, {"icon_image", "IMG_HUD_LIFE"}, {"text_x", "48"},
                     {"text_y", "66"}, {"text_font", "FONT_GENERAL"}});
    section("hit", {{"x", "300"}, {"y", "12"}, {"space", "4"}, {"image", "IMG_HUD_HEART"}});
    section("level", {{"icon_x", "752"}, {"icon_y", "8"}, {"icon_image", "IMG_HUD_LEVEL"}, {"text_x", "740"},
                      {"text_y", "30"}, {"text_font", "FONT_GENERAL"}});
    section("star", {{"plate_x", "680"}, {"plate_y", "44"}, {"plate", "IMG_HUD_PLATE"}, {"font", "FONT_GENERAL"},
                     {"text_x", "780"}, {"text_y", "66"}});
    section("condition", {{"text_x", "580"}, {"text_y", "574"}, {"time_x", "480"}, {"time_y", "574"},
                          {"item_x", "660"}, {"item_y", "574"}, {"text_font", "FONT_GENERAL"},
                          {"time_plate_x", "470"}, {"time_plate_y", "550"}, {"item_plate_x", "650"},
                          {"item_plate_y", "550"}, {"plate_x", "570"}, {"plate_y", "550"},
                          {"time_plate", "IMG_HUD_PLATE"}, {"item_plate", "IMG_HUD_PLATE"}});
    // The bar is 120 by 8 and its back 128 by 16, so the offset of 4 in both directions leaves an
    // even border. Resizing either image means moving one of them.
    section("oxygen", {{"bar_x", "304"}, {"bar_y", "40"}, {"bar_image", "IMG_HUD_OXYGEN"}, {"back_x", "300"},
                       {"back_y", "36"}, {"back_image", "IMG_HUD_OXYGEN_BACK"}});
    section("bonus", {{"x", "10"}, {"y", "90"}, {"step", "40"}, {"plate_x", "0"}, {"plate_y", "0"},
                      {"plate_image", "IMG_HUD_PLATE"}, {"font_x", "40"}, {"font_y", "24"}, {"font", "FONT_GENERAL"},
                      {"icon_x", "4"}, {"icon_y", "4"}, {"icon_sx", "24"}, {"icon_sy", "24"}});
    return ini.Text();
}

void AddPlayScreenData(GeneratorContext& ctx, DtmWriter& writer)
{
    // The sizes in a row must match those passed to its painter, since the pixels carry no size of
    // their own. Stage keys count from 1 while DrawStageEmblem counts from 0.
    const UiImage images[] = {
        {"IMG_HUD_SCORE", "hud_score", 1, 32, 32, Badge(32, 0xF0C030)},
        {"IMG_HUD_LIFE", "hud_life", 1, 32, 32, Badge(32, 0xF08030)},
        {"IMG_HUD_LEVEL", "hud_level", 1, 32, 32, Badge(32, 0x40A0F0)},
        {"IMG_HUD_HEART", "hud_heart", 1, 20, 18, Paint(20, 18, HeartPixel)},
        {"IMG_HUD_PLATE", "hud_plate", 1, 110, 34, Plate(110, 34)},
        {"IMG_HUD_OXYGEN", "hud_oxygen", 1, 120, 8, Paint(120, 8, [](int, int) { return Argb(255, 90, 200, 255); })},
        {"IMG_HUD_OXYGEN_BACK", "hud_oxygen_back", 1, 128, 16, Plate(128, 16)},
        {"IMG_LOADING_STAGE1", "loading_stage1", 1, kEmblemSize, kEmblemSize, DrawStageEmblem(0)},
        {"IMG_LOADING_STAGE2", "loading_stage2", 1, kEmblemSize, kEmblemSize, DrawStageEmblem(1)},
        {"IMG_LOADING_STAGE3", "loading_stage3", 1, kEmblemSize, kEmblemSize, DrawStageEmblem(2)},
        {"IMG_LOADING_STAGE4", "loading_stage4", 1, kEmblemSize, kEmblemSize, DrawStageEmblem(3)},
        {"IMG_LOADING_STAGE5", "loading_stage5", 1, kEmblemSize, kEmblemSize, DrawStageEmblem(4)},
    };
    for (const UiImage& image : images)
        AddUiImage(ctx, writer, image);
    const std::pair<const char*, const char*> texts[] = {
        {"lost_life", "Ouch!"},           {"try_again", "Press a key"},       {"game_timeout", "Time is up"},
        {"game_item_gather0", "All items"}, {"game_item_gather1", "gathered"}, {"game_over", "Game over"},
        {"level_up", "Level complete"},   {"game_win", "You made it!"},      {"secret1", "Secret"},
        {"secret2", "found"},             {"TXT_MENU", "Menu"},              {"TXT_SKIP", "Skip"},
    };
    for (const auto& [key, text] : texts)
        writer.AddText(key, text);

    DtmNode game = Node("mnGame", 1, 0, {});
    // The plate lies under the Menu button: drawn over it, its dimming
    // made the button look disabled.
    game.children.push_back(Node("sprMenu", 3, 0, With(Rect(680, 540, 120, 60), {{"_keyImg", "IMG_HUD_PLATE"}})));
    // Both buttons share one place, 10 pixels inside the plate's left edge, so the plate and both
    // of them have to be moved together.
    game.children.push_back(Button("btnMenu", 690, 548, 100, "TXT_MENU"));
    game.children.push_back(Button("btnSkip", 690, 548, 100, "TXT_SKIP"));
    writer.AddTree(std::move(game));

    DtmNode load = Node("mnLoadLevel", 1, 0, {});
    load.children.push_back(Node("sprBack", 3, 0, With(Rect(0, 0, 800, 600), {{"_keyImg", "IMG_MENU_BACK"}})));
    // The five pictures lie on the same spot, centred on the 800 wide screen: (800 - 128) / 2 is
    // 336. The number links sprite and image, so sprLoading1 shows the picture of stage 0.
    for (int i = 1; i <= 5; ++i)
        load.children.push_back(Node("sprLoading" + std::to_string(i), 3, 0,
                                     With(Rect(336, 150, kEmblemSize, kEmblemSize),
                                          {{"_keyImg", "IMG_LOADING_STAGE" + std::to_string(i)}})));
    load.children.push_back(Text("txtLoading", 0, 340, 800, 40, "TXT_LOADING", "FONT_GENERAL", kWhite));
    load.children.push_back(Node("sprBar", 3, 1,
                                 With(Rect(200, 400, 400, 24), {{"_keyImg", "IMG_LOAD_FILL"}, {"_keyImgBackBar", "IMG_LOAD_GROOVE"},
                                                         {"_strTypeBar", "HOR_LEFT"}, {"_floatDelta", "1"}})));
    load.children.push_back(Button("btnClickHere", 300, 460, 200, "TXT_CLICK_HERE"));
    writer.AddTree(std::move(load));

    // Kept in a variable because begin and end must come from the same string; two calls would
    // give iterators of two different ones.
    const std::string ini = GameMenuIni();
    ctx.files.Add("data/game_menu.ini", Bytes(ini.begin(), ini.end()));
}

}  // namespace DataGen
