#include "tools/datagen/content/platforms_data.hpp"

#include <algorithm>
#include <cmath>

#include "tools/datagen/formats/ini_writer.hpp"
#include "tools/datagen/formats/tga_writer.hpp"

namespace DataGen {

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

constexpr int kPadWidth = 64, kPadHeight = 32, kPadFrames = 4;
constexpr int kCrackSize = 64, kCrackCels = 9;

uint32_t Argb(uint32_t alpha, uint32_t rgb) { return alpha << 24 | (rgb & 0xFFFFFFu); }

uint32_t Shade(uint32_t rgb, float f)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8)
        out |= uint32_t(std::lround(std::min(255.0f, float(rgb >> shift & 255) * f))) << shift;
    return out;
}

void KeyInt(IniWriter& ini, const std::string& name, int value) { ini.Key(name, std::to_string(value)); }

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
        const float squash = active ? 1.0f - 0.15f * float(f) : 1.0f;
        const float cx = float(x) + 0.5f - kPadWidth / 2.0f;
        const float cy = float(y) + 0.5f - kPadHeight / 2.0f;
        if (file.sphere != 0) {
            const float r = kPadHeight / 2.0f;
            const float d = std::sqrt(cx * cx / 4.0f + cy * cy / (squash * squash)) / r;
            return d <= 1.0f ? Argb(255, Shade(file.rgb, 1.2f - 0.5f * d)) : 0u;
        }
        const float top = kPadHeight * (1.0f - 0.5f * squash);
        if (float(y) < top)
            return 0u;
        const bool rim = y < int(top) + 3 || x < 2 || x > kPadWidth - 3;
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

}  // namespace

std::string BuildJumpadIni(const JumpadFile& file)
{
    IniWriter ini;
    for (const char* section : {"idle", "active"}) {
        ini.Section(section);
        ini.Key("name", GameName(kJumpadFolder, std::string(file.name) + "_" + section));
        KeyInt(ini, "frames", kPadFrames);
        KeyInt(ini, "time", std::string(section) == "idle" ? 800 : 400);
    }
    ini.Section("offset");
    KeyInt(ini, "skew", file.skew);
    KeyInt(ini, "period", file.offsetPeriod);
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
    AddImage(ctx, kPlatformsFolder + "wall", DrawBlock(64, 64, 0x807060));
    AddImage(ctx, kPlatformsFolder + "plate", DrawBlock(96, 24, 0x907048));
    AddImage(ctx, kPlatformsFolder + "elevator", DrawBlock(96, 24, 0x5070A0));
    return true;
}

}  // namespace DataGen
