#include "tools/datagen/content/diamond_slides_data.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "tools/datagen/content/level_objects_data.hpp"
#include "tools/datagen/formats/scene_writer.hpp"

namespace DataGen {

namespace {

// The shows' names, in stage order.
constexpr const char* kDiamondShows[5] = {"diamond_red", "diamond_yellow", "diamond_green", "diamond_blue",
                                          "diamond_magenta"};
constexpr int kDiamondScenes = 2;
constexpr int kGemSize = 128, kGemFrames = 4;
constexpr int kFoundDuration = 4500, kFoundOverlap = 700, kHomeDuration = 3800;

struct Diamond {
    const char* name;  // the colour word of the texts' keys
    uint32_t rgb;
    const char* found;
    const char* home;
};

const Diamond kDiamonds[5] = {
    {"RED", 0xE02838, "The red diamond!", "One diamond home. Four more are hidden out there."},
    {"YELLOW", 0xF0C820, "The yellow diamond!", "Two diamonds home. Three more to find."},
    {"GREEN", 0x30C050, "The green diamond!", "Three diamonds home. Two more to find."},
    {"BLUE", 0x3070F0, "The blue diamond!", "Four diamonds home. Only one is still missing."},
    {"MAGENTA", 0xD030D0, "The magenta diamond!", "All five diamonds are home at last!"},
};

std::string TextKey(int stage, int scene)
{
    return std::string("DIAMOND_") + kDiamonds[stage].name + "_" + std::to_string(scene);
}

// The sections of the gems already home in a show's second scene.
constexpr const char* kHomeGemSections[4] = {"home_gem0", "home_gem1", "home_gem2", "home_gem3"};

std::string GemImage(int stage) { return std::string(kDiamondShows[stage]) + "_gem"; }

uint32_t Argb(int a, int r, int g, int b)
{
    const auto c = [](int v) { return uint32_t(std::clamp(v, 0, 255)); };
    return c(a) << 24 | c(r) << 16 | c(g) << 8 | c(b);
}

uint32_t Shade(uint32_t rgb, double light, int alpha = 255)
{
    const auto channel = [&](int shift) {
        const double c = double(rgb >> shift & 255);
        return int(light >= 1.0 ? c + (255.0 - c) * (light - 1.0) : c * light);
    };
    return Argb(alpha, channel(16), channel(8), channel(0));
}

// A cut gem in its colour seen from the side: a crown of three facets over
// a pavilion narrowing to a point, lighter on the left, in a soft halo; a
// four-pointed sparkle moves over its facets from frame to frame.
uint32_t GemPixel(int frame, int x, int y, uint32_t rgb)
{
    const double px = x + 0.5 - kGemSize / 2.0, py = y + 0.5;
    constexpr double kTop = 36, kGirdle = 56, kTip = 106, kTable = 26, kWidth = 46;
    // The sparkle: thin crossed rays around a point that walks round the
    // crown and down the pavilion.
    static constexpr double kSparks[kGemFrames][2] = {{-22, 44}, {14, 40}, {30, 60}, {-8, 80}};
    const double sx = px - kSparks[frame][0], sy = py - kSparks[frame][1];
    const double ray = std::min(std::fabs(sx), std::fabs(sy)), reach = std::max(std::fabs(sx), std::fabs(sy));
    if (ray < 1.2 && reach < 14)
        return Argb(255, 255, 255, 255);
    if (py >= kTop && py < kGirdle) {
        const double half = kTable + (kWidth - kTable) * (py - kTop) / (kGirdle - kTop);
        if (std::fabs(px) < half) {
            const double facet = px / half;  // -1 .. 1
            const double light = facet < -0.35 ? 1.45 : facet < 0.35 ? 1.15 : 0.8;
            return Shade(rgb, py < kTop + 3 ? 1.7 : light);
        }
    } else if (py >= kGirdle && py < kTip) {
        const double half = kWidth * (kTip - py) / (kTip - kGirdle);
        if (std::fabs(px) < half) {
            const double facet = px / half;
            const double light = facet < -0.5 ? 1.25 : facet < 0.0 ? 0.95 : facet < 0.5 ? 0.7 : 0.5;
            return Shade(rgb, py < kGirdle + 2 ? 1.6 : light);
        }
    }
    // The halo.
    const double dx = px, dy = py - 68.0;
    const double t = std::max(0.0, 1.0 - std::sqrt(dx * dx + dy * dy) / 64.0);
    return t > 0 ? Shade(rgb, 1.5, int(140.0 * t * t)) : 0u;
}

// The cave: dark rock with glints, a lighter opening at the top.
uint32_t CavePixel(int, int x, int y)
{
    const double opening = std::exp(-((x - 400.0) * (x - 400.0)) / 40000.0 - (y * y) / 60000.0);
    const bool glint = (x * 37 + y * 91) % 997 == 0 || (x * 53 + y * 17) % 1499 == 0;
    if (glint)
        return Argb(255, 230, 230, 255);
    const double rock = 0.5 + 0.5 * std::sin(x * 0.021 + std::sin(y * 0.017) * 2.0);
    return Argb(255, int(30 + 20 * rock + 90 * opening), int(26 + 16 * rock + 90 * opening),
                int(40 + 20 * rock + 110 * opening));
}

// The text of scene `scene` of the show of stage `stage` (0-4).
std::string DiamondSceneIni(int stage, int scene)
{
    IniWriter ini;
    const std::string gem = GemImage(stage);
    if (scene == 0) {
        // Found: the gem rises out of the cave's dark, grows and turns once
        // while it sparkles; the next scene starts as this one fades.
        WriteSceneMain(ini, kFoundOverlap);
        WriteSceneCamera(ini, kFoundDuration / 2, 1.08);
        WriteSceneElement(ini, {"back", "diamond_cave", 1, 0, kFoundDuration, 0, 0, 0, -6, 1, 1, 255, 255, 0, 0,
                                "linear"});
        WriteSceneElement(ini, {"gem", gem, kGemFrames, 300, kFoundDuration, 336, 300, 336, 180, 0.3, 1.6, 0, 255,
                                360, 11, "sin"});
        WriteSceneText(ini, "title", TextKey(stage, 0), 600, kFoundDuration);
    } else {
        // Home: the cat walks across the night with the gem over its head;
        // the gems of the stages before wait in a row over the house, so
        // that the scene shows as many gems as its text counts.
        WriteSceneMain(ini, 0);
        WriteSceneCamera(ini, kHomeDuration / 2, 1.03);
        WriteSceneElement(ini, {"back", "scene_night", 1, 0, kHomeDuration, 0, 0, 0, 0, 1, 1, 255, 255, 0, 0,
                                "linear"});
        for (int earlier = 0; earlier < stage; ++earlier) {
            const double x = 496 + 44 * earlier, y = 125;
            WriteSceneElement(ini, {kHomeGemSections[earlier], GemImage(earlier), kGemFrames, 0, kHomeDuration, x, y, x,
                                    y, 0.35, 0.35, 255, 255, 0, 9, "linear"});
        }
        WriteSceneElement(ini, {"cat", "cat_walk", 4, 200, kHomeDuration, 60, 330, 480, 330, 1, 1, 255, 255, 0, 8,
                                "linear"});
        WriteSceneElement(ini, {"gem", gem, kGemFrames, 200, kHomeDuration, 44, 200, 464, 190, 0.5, 0.5, 255, 255, 0,
                                9, "linear"});
        WriteSceneText(ini, "title", TextKey(stage, 1), 300, kHomeDuration);
    }
    return ini.Text();
}

}  // namespace

void AddDiamondSlides(GeneratorContext& ctx, DtmWriter& writer)
{
    AddImage(ctx, "data/story/diamond_cave", DrawStrip(800, 600, 1, CavePixel));
    for (int stage = 0; stage < 5; ++stage) {
        const uint32_t rgb = kDiamonds[stage].rgb;
        const auto paint = [rgb](int f, int x, int y) { return GemPixel(f, x, y, rgb); };
        AddImage(ctx, "data/story/" + GemImage(stage), DrawStrip(kGemSize, kGemSize, kGemFrames, paint));
        for (int scene = 0; scene < kDiamondScenes; ++scene) {
            const std::string text = DiamondSceneIni(stage, scene);
            ctx.files.Add("data/story/" + std::string(kDiamondShows[stage]) + "_" + std::to_string(scene) + ".ini",
                          Bytes(text.begin(), text.end()));
        }
        writer.AddText(TextKey(stage, 0), kDiamonds[stage].found);
        writer.AddText(TextKey(stage, 1), kDiamonds[stage].home);
    }
}

}  // namespace DataGen
