// Drawing and preset helpers of the rider and swimmer sample data.
#include "tools/datagen/content/rider_art.hpp"

#include <cmath>

#include "tools/datagen/formats/png_writer.hpp"

namespace DataGen::RiderArt {

// Calls the painter once per pixel with the cel number and the pixel's centre, and stacks the cels
// downward into one PNG. With cels of 48 by 32, cel 1 starts at index 1536.
void AddStrip(GeneratorContext& ctx, const std::string& name, int w, int h, int frames,
              const CelPainter& paint)
{
    std::vector<uint32_t> pixels(size_t(w) * size_t(h) * size_t(frames));
    for (int f = 0; f < frames; ++f)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixels[(size_t(f) * size_t(h) + size_t(y)) * size_t(w) + size_t(x)] =
                    paint(f, float(x) + 0.5f, float(y) + 0.5f);
    // Works on a copy in which backslashes become slashes, so a name written in the style of the
    // INI texts can be passed as it is.
    std::string path = name;
    for (char& c : path)
        if (c == '\\')
            c = '/';
    ctx.files.Add(path + ".png", EncodePng(w, h * frames, pixels));
}

CelPainter Flyer(uint32_t body, uint32_t wing, bool carriesBomb)
{
    // Captures by value because the painter is called after Flyer has returned. The first test
    // that hits decides the colour, so the eye has to come before the head and the body before the
    // wing.
    return [=](int f, float x, float y) -> uint32_t {
        const float bx = (x - 34.0f) / 18.0f, by = (y - 26.0f) / 9.0f;
        const float hx = (x - 14.0f) / 7.0f, hy = (y - 22.0f) / 7.0f;
        // Gives 10, 0, -10 and 0 over four cels: one full beat of the wing.
        const float lift = 10.0f * std::cos(float(f) * kPi / 2.0f);
        const bool eye = std::fabs(x - 11.0f) < 1.5f && std::fabs(y - 20.0f) < 1.5f;
        if (eye)
            return Opaque(0x101010);
        if (x < 8.0f && std::fabs(y - 23.0f) < 1.5f + (8.0f - x) / 4.0f)
            return Opaque(0xE0A020);  // the beak
        if (hx * hx + hy * hy < 1.0f || bx * bx + by * by < 1.0f)
            return Opaque(body);
        // The wing is hinged at (26, 20); its far end at x = 46 stands at height 10 in cel 0 and
        // 30 in cel 2.
        if (x > 26.0f && x < 46.0f && std::fabs(y - (20.0f - lift * (x - 26.0f) / 20.0f)) < 3.0f)
            return Opaque(wing);
        if (carriesBomb && std::fabs(x - 32.0f) < 1.0f && y > 34.0f && y < 42.0f)
            return Opaque(0x606060);  // the claw holding the bomb
        return 0;
    };
}

CelPainter Fish(uint32_t body, bool biting, bool sleeping)
{
    return [=](int f, float x, float y) -> uint32_t {
        const float bx = (x - 22.0f) / 16.0f, by = (y - 16.0f) / 10.0f;
        // 0, 3, 0 and -3 over four cels; a strip of two cels shows only the first two positions.
        const float swing = 3.0f * std::sin(float(f) * kPi / 2.0f);
        const bool tail = x > 36.0f && std::fabs(y - 16.0f - swing) < (x - 34.0f) * 0.8f;
        if (std::fabs(x - 12.0f) < 2.0f && std::fabs(y - 13.0f) < (sleeping ? 0.5f : 2.0f))
            return Opaque(0x101010);
        // Cuts the open mouth out as a clear wedge closing at x = 14. It has to come before the
        // body test, which would fill it.
        if (biting && x < 14.0f && std::fabs(y - 18.0f) < (14.0f - x) / 3.0f)
            return 0;
        if (bx * bx + by * by < 1.0f || tail)
            return Opaque(body);
        return 0;
    };
}

void KeyInt(IniWriter& ini, const char* key, int value) { ini.Key(key, std::to_string(value)); }

void Anim(IniWriter& ini, const char* section, const std::string& image, int frames, int timeMs, int w, int h,
          int boxW, int boxH)
{
    ini.Section(section);
    ini.Key("name", image);
    KeyInt(ini, "frames", frames);
    KeyInt(ini, "time", timeMs);
    // Half the size, negated, puts the picture's middle on the origin, and the box below is
    // centred on the same point. A width of 48 gives -24; an odd 45 gives -22, as the division
    // drops the half.
    KeyInt(ini, "sprx", -w / 2);
    KeyInt(ini, "spry", -h / 2);
    KeyInt(ini, "bbx", -boxW / 2);
    KeyInt(ini, "bby", -boxH / 2);
    KeyInt(ini, "bbxs", boxW);
    KeyInt(ini, "bbys", boxH);
}

// Writes the five animations with one size and one box for all. The cel counts are fixed here, so
// the strips have to be drawn with 4 cels for idle and swim and 2 for the rest. The "attack"
// section takes the "_bite" picture.
void SwimmerAnims(IniWriter& ini, const std::string& prefix, const SwimmerTiming& timing, int w, int h, int boxW,
                  int boxH)
{
    Anim(ini, "idle", prefix + "_idle", 4, timing.idle, w, h, boxW, boxH);
    Anim(ini, "swim", prefix + "_swim", 4, timing.swim, w, h, boxW, boxH);
    Anim(ini, "turn", prefix + "_turn", 2, timing.turn, w, h, boxW, boxH);
    Anim(ini, "attack", prefix + "_bite", 2, timing.bite, w, h, boxW, boxH);
    Anim(ini, "sleep", prefix + "_sleep", 2, timing.sleep, w, h, boxW, boxH);
}

// Writes two sections, "damage" and then "drop_item". Only the collision damage and the drop's min
// and delta vary; the impulse, the velocities and the two angles are the same for each caller.
void Damage(IniWriter& ini, const char* collDamage, int dropMin, int dropDelta)
{
    ini.Section("damage");
    ini.Key("coll_damage", collDamage);
    ini.Key("impulse_vel", "4");
    ini.Key("impulse_time", "250");
    ini.Key("damage_vel_x", "6");
    ini.Key("damage_vel_y", "5");
    ini.Section("drop_item");
    KeyInt(ini, "min", dropMin);
    KeyInt(ini, "delta", dropDelta);
    KeyInt(ini, "a0", 60);
    KeyInt(ini, "a1", 120);
}

// Opens "param" itself, so whatever the caller writes next without a new section lands there too.
void Params(IniWriter& ini, const std::vector<std::pair<const char*, const char*>>& values)
{
    ini.Section("param");
    for (const auto& [key, value] : values)
        ini.Key(key, value);
}

void Sounds(IniWriter& ini, const std::vector<std::pair<const char*, const char*>>& names)
{
    ini.Section("sound");
    for (const auto& [key, value] : names)
        ini.Key(key, value);
}

// The pairs point at string literals, which live as long as the program, so the list may be kept,
// copied or extended before it goes to Params.
std::vector<std::pair<const char*, const char*>> FishParams()
{
    return {{"move_damp_x", "0.95"},   {"delay_damp_x", "0.9"}, {"velocity_x", "0.1"},  {"velocity_y", "0.1"},
            {"max_velocity_x", "1.5"}, {"max_velocity_y", "2"}, {"boost_x", "0.2"},     {"max_boost_x", "3"},
            {"damp_y", "1"},           {"attack_dist", "20"}};
}

}  // namespace DataGen::RiderArt
