#include "tools/datagen/content/platforms_data.hpp"

#include <algorithm>
#include <cmath>

#include "game/world/collision_grid.hpp"
#include "tools/datagen/content/ground_data.hpp"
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
// Proto property ids: the whole-box contact (0x1), the crack flag (0x40) and
// the switchable edges (0x8000).
constexpr uint16_t kPropCrack = 7, kPropSwitchableEdges = 98;
const std::string kJumpadFolder = "data/objects/jumpad/";
const std::string kPlatformsFolder = "data/objects/platforms/";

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

// The level's edges of a rectangle that the hero meets: top, left and
// right, switchable.
void AddEdges(MapWriter::Map& map, float left, float top, float w, float h, bool sides, int32_t& tag)
{
    const uint8_t flags = SEGMENT_SOLID | SEGMENT_SWITCHABLE;
    map.segments.push_back({left, top, left + w, top, tag++, flags, 0});
    if (sides) {
        map.segments.push_back({left, top + h, left, top, tag++, flags, 0});
        map.segments.push_back({left + w, top, left + w, top + h, tag++, flags, 0});
    }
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

MapWriter::Map MakePlatformsLevel(const PlatformsLevelLayout& l)
{
    using namespace MapWriter;
    LevelStart start = StartLevel(4000, 1200, LevelLayers::kBackAndPlayer);
    Map& map = start.map;
    const int32_t player = start.player;

    const auto image = [](const char* name) { return String(PROP_IMAGE, kPlatformsFolder + name + ".png"); };
    const uint16_t hero = AddProto(map, 1001, Touched());
    const uint16_t folder = AddProto(map, 100);
    const uint16_t surface =
        AddProto(map, 208, Updated({image("wall"), Byte(kPropCrack, 1), Byte(kPropSwitchableEdges, 1)}));
    const uint16_t plate = AddProto(map, 1117, Updated({image("plate"), Byte(kPropSwitchableEdges, 1)}));
    const uint16_t elevator = AddProto(map, 1101, Updated({image("elevator")}));
    const uint16_t wayPoint = AddProto(map, 1108);
    // Pads meet the hero with their whole box.
    const uint16_t pad = AddProto(map, 1102, Touched());
    const uint16_t padBack = AddProto(map, 209, Updated({String(PROP_IMAGE, kJumpadFolder + "back.png")}));
    int32_t tag = 100;

    AddObject(map, hero, player, l.heroX, l.heroY, 40, 60);

    const uint16_t wall = AddObject(map, folder, -1, 0, 0, 0, 0);
    for (int i = 0; i < 2; ++i) {
        const float top = l.wallTop + 64.0f * float(i);
        AddObject(map, surface, player, l.wallX, top, 64, 64);
        map.objects.back().header.parent = int16_t(wall);
        AddEdges(map, l.wallX, top, 64, 64, true, tag);
    }

    AddObject(map, plate, player, l.plateX, l.plateY, 96, 24, {I16(126, 300), I16(127, 200), U32(137, 1000)});
    AddEdges(map, l.plateX, l.plateY, 96, 24, false, tag);

    AddObject(map, elevator, player, l.elevatorX, l.elevatorY, 96, 24,
              {I16(54, 0), I16(55, -200), I32(56, 2000), I32(61, 1000), I16(58, 6), I32(59, 200)});

    const uint16_t route = AddObject(map, folder, -1, 0, 0, 0, 0);
    AddObject(map, elevator, player, l.pathElevatorX, l.pathElevatorY, 96, 24,
              {Byte(65, 1), I32(56, 3000), I32(61, 800), I16(60, 200), Byte(66, 1)});
    map.objects.back().header.parent = int16_t(route);
    const float points[3][2] = {{120, -80}, {240, -40}, {300, -160}};
    for (const auto& p : points) {
        AddObject(map, wayPoint, player, l.pathElevatorX + p[0], l.pathElevatorY + p[1], 8, 8);
        map.objects.back().header.parent = int16_t(route);
    }

    AddObject(map, elevator, player, l.vanishingX, l.vanishingY, 96, 24,
              {I32(56, 1000), I32(61, 1500), I16(62, -96), Byte(64, 1)});

    // Kinds 0 (a ground pad), 10 (a sphere), 3 (one that bursts) and, with
    // a backdrop, 14 (a turning pad).
    const uint8_t kinds[3] = {0, 10, 3};
    for (int i = 0; i < 3; ++i)
        AddObject(map, pad, player, l.padsX + l.padStep * float(i), l.floorY - 32.0f, 64, 32,
                  {Byte(70, kinds[i]), I16(102, 0), I16(103, -1200), I16(67, 0), I16(68, -900), U16(69, 300)});
    const uint16_t turning = AddObject(map, folder, -1, 0, 0, 0, 0);
    const float turnX = l.padsX + l.padStep * 3.0f, turnY = l.floorY - 120.0f;
    AddObject(map, padBack, player, turnX, turnY, 64, 32);
    map.objects.back().header.parent = int16_t(turning);
    AddObject(map, pad, player, turnX, turnY, 64, 32,
              {Byte(70, 14), I16(103, -1000), U16(69, 300), U16(136, 150)});
    map.objects.back().header.parent = int16_t(turning);

    const float half = float(map.width) / 2.0f;
    map.segments.push_back({-half, l.floorY, half, l.floorY, 0, SEGMENT_SOLID, 0});
    return start.map;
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
    const MapWriter::Map level = MakePlatformsLevel();
    AddLevelWithGround(ctx, "data/maps/platforms", level);
    return true;
}

}  // namespace DataGen
