// The warrior and hazard sample data.
#include "tools/datagen/warrior_data.hpp"

#include <cmath>
#include <functional>
#include <utility>

#include "tools/datagen/ground_data.hpp"
#include "tools/datagen/ini_writer.hpp"
#include "tools/datagen/tga_writer.hpp"

namespace DataGen {

namespace {

using MapWriter::Byte;
using MapWriter::I16;
using MapWriter::Property;
using MapWriter::String;
using MapWriter::U16;
using MapWriter::U32;

using KeyList = std::vector<std::pair<const char*, const char*>>;

// Opens the section and then writes its keys in list order. Values are text already, so a number
// appears in the file just as it is spelt in the table.
void Keys(IniWriter& ini, const char* section, const KeyList& keys)
{
    ini.Section(section);
    for (const auto& [name, value] : keys)
        ini.Key(name, value);
}

// One animation section: the strip, its cel count and one pass in ms.
void Animation(IniWriter& ini, const char* section, const std::string& strip, int frames, int time)
{
    // The section is still the current one on return, so a caller can add further keys to it with
    // plain Key calls, as BuildMineIni does.
    ini.Section(section);
    ini.Key("name", strip);
    ini.Key("frames", std::to_string(frames));
    ini.Key("time", std::to_string(time));
}

// The geometry every animation of a warrior shares: a 48 x 48 sprite
// standing on the position, a box of 36 x 36 above it.
void WarriorGeometry(IniWriter& ini)
{
    // Offsets are from the object's position, with y growing downward. The sprite spans x -24 to
    // 24 and y -48 to 0, so its bottom edge is at the position; the box spans x -18 to 18 and y
    // -36 to 0.
    Keys(ini, "default", {{"sprx", "-24"}, {"spry", "-48"}, {"bbx", "-18"}, {"bby", "-36"}, {"bbxs", "36"},
                          {"bbys", "36"}});
}

// Tied to the 48 x 48 sprite offsets in WarriorGeometry and to the fixed coordinates in
// PaintAnimal: a new size means changing all three.
constexpr int kCel = 48;
constexpr uint32_t kTransparent = 0;

// Pixels carry alpha in the top byte. The colour constants have none, so a colour that skips this
// call stays fully transparent.
uint32_t Opaque(uint32_t rgb) { return 0xFF000000u | rgb; }

// Halves the three channels at once. The shift drops each channel's lowest bit into the top of its
// neighbour and the mask clears it: 0xB07840 becomes 0x583C20. The result has no alpha, so it
// still has to go through Opaque.
uint32_t Darker(uint32_t rgb)
{
    return ((rgb >> 1) & 0x7F7F7Fu);
}

// The poses of a warrior strip.
enum Pose { POSE_IDLE, POSE_WALK, POSE_ATTACK, POSE_THROW, POSE_SLEEP };

// Points on the edge count as inside. Both radii are divisors and must not be zero.
bool InEllipse(float x, float y, float cx, float cy, float rx, float ry)
{
    const float dx = (x - cx) / rx, dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1.0f;
}

// One cel of an animal facing left: body, head with an eye, four legs; the
// pose moves them by the cel number.
uint32_t PaintAnimal(float x, float y, int cel, Pose pose, uint32_t rgb)
{
    // A quarter turn per cel, so the sine runs 0, 1, 0, -1 over four cels and the strip loops
    // without a jump.
    const float phase = float(cel) * 1.5707963f;
    const float bob = pose == POSE_IDLE ? std::sin(phase) : 0.0f;
    // The head moves left by 0, 1.5, 3 and 4.5 pixels over the four attack cels; the body stays
    // where it is.
    const float lunge = pose == POSE_ATTACK ? 1.5f * float(cel) : 0.0f;
    const bool lying = pose == POSE_SLEEP;
    const float bodyY = lying ? 38.0f : 28.0f + bob;
    const float headX = 11.0f - lunge, headY = lying ? 39.0f : 21.0f + bob;
    // The eye: a dot awake, a line asleep.
    if (lying ? (std::fabs(y - headY) < 0.7f && x > headX - 5.0f && x < headX - 1.0f)
              : InEllipse(x, y, headX - 3.0f, headY - 1.0f, 1.5f, 1.5f))
        return Opaque(0x101010);
    // The first shape that holds the point wins, so the order of the tests is the drawing order
    // from front to back: eye, head, body, bow, legs. The slightly smaller inner ellipse takes the
    // full colour and leaves a darker rim about 1.5 pixels wide.
    if (InEllipse(x, y, headX, headY, 7.5f, 7.0f))
        return Opaque(InEllipse(x, y, headX, headY, 6.0f, 5.5f) ? rgb : Darker(rgb));
    if (InEllipse(x, y, 27.0f, bodyY, 15.0f, lying ? 7.0f : 9.5f))
        return Opaque(InEllipse(x, y, 27.0f, bodyY, 13.5f, lying ? 5.5f : 8.0f) ? rgb : Darker(rgb));
    // A bow held up while throwing.
    if (pose == POSE_THROW && std::fabs(std::hypot(x - 18.0f, y - 16.0f) - 9.0f) < 1.0f && x < 18.0f)
        return Opaque(0x6B3E1A);
    // Legs begin inside the body's ellipse, which has been tested already and hides their tops.
    // When walking, the first and third swing against the second and fourth: cel 1 puts them at x
    // 20, 20, 34, 34 and cel 3 at 14, 26, 28, 40.
    if (!lying && y > bodyY + 6.0f && y < 46.0f) {
        const float swing = pose == POSE_WALK ? 3.0f * std::sin(phase) : 0.0f;
        const float legs[4] = {17.0f + swing, 23.0f - swing, 31.0f + swing, 37.0f - swing};
        for (float leg : legs)
            if (std::fabs(x - leg) < 1.8f)
                return Opaque(Darker(rgb));
    }
    return kTransparent;
}

// An image of `frames` cels of width x height stacked vertically, each
// pixel painted at its centre.
EnemySprite Paint(const std::string& path, int width, int height,
                  const std::function<uint32_t(float x, float y, int cel)>& paint, int frames = 1)
{
    // The stored height is that of the whole strip, not of one cel, and the pixels are sized for
    // it before the loops write by index.
    EnemySprite image{path, width, height * frames, std::vector<uint32_t>(size_t(width) * size_t(height * frames))};
    // The painter sees y start again at 0.5 in each cel, while the row in the image goes on: in a
    // 48 x 48 strip the first pixel of cel 1 has index 48 * 48 = 2304.
    for (int cel = 0; cel < frames; ++cel)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.pixels[size_t(cel * height + y) * size_t(width) + size_t(x)] =
                    paint(float(x) + 0.5f, float(y) + 0.5f, cel);
    return image;
}

EnemySprite Strip(const std::string& path, int frames, Pose pose, uint32_t rgb)
{
    return Paint(
        path, kCel, kCel, [pose, rgb](float x, float y, int cel) { return PaintAnimal(x, y, cel, pose, rgb); }, frames);
}

constexpr uint32_t kDogColour = 0xB07840;
constexpr uint32_t kArcherColour = 0x6E8C3A;

// The game names of the strips ("data\objects\...") and their files.
std::string GameName(const std::string& file)
{
    // Expects a path ending in a dot and three letters. "data/objects/dog/dog_idle.tga" gives
    // "data\objects\dog\dog_idle".
    std::string name = file.substr(0, file.size() - 4);  // without ".tga"
    for (char& c : name)
        if (c == '/')
            c = '\\';
    return name;
}

// The INI builders and DrawWarriorImages both take the strip paths from these constants, which
// keeps the names in the INI text and the image files in step. They are built at program start, so
// nothing that runs during another file's static initialisation may use them.
const std::string kDogIdle = "data/objects/dog/dog_idle.tga";
const std::string kDogMove = "data/objects/dog/dog_move.tga";
const std::string kDogBite = "data/objects/dog/dog_bite.tga";
const std::string kArcherIdle = "data/objects/archer/archer_idle.tga";
const std::string kArcherMove = "data/objects/archer/archer_move.tga";
const std::string kArcherAttack = "data/objects/archer/archer_attack.tga";
const std::string kArcherThrow = "data/objects/archer/archer_throw.tga";
const std::string kArcherSleep = "data/objects/archer/archer_sleep.tga";
const std::string kMineStrip = "data/objects/mine/mine.tga";

// Proto properties: the contact shape flag and the tiled flag.
constexpr uint16_t kPropContactShape = 4;
constexpr uint16_t kPropTiled = 71;

}  // namespace

// The frame counts given here must equal those passed to Strip in DrawWarriorImages for the same
// path. With four cels, a pass of 800 ms comes to 200 ms a cel.
std::string BuildDogIni()
{
    IniWriter ini;
    WarriorGeometry(ini);
    Animation(ini, "idle0", GameName(kDogIdle), 4, 800);
    Animation(ini, "move", GameName(kDogMove), 4, 400);
    Animation(ini, "hit_start", GameName(kDogBite), 4, 300);
    Keys(ini, "param",
         {{"gravity", "0.5"}, {"accel", "0.3"}, {"max_velocity", "1.5"}, {"damp", "0.9"}, {"idle_damp", "0.8"},
          {"attack_dist", "30"}, {"attack_delta", "10"}, {"attack_accel", "0.6"}, {"max_attack_velocity", "3"},
          {"attack_damp", "0.9"}, {"attack_imp_x", "2"}, {"attack_imp_y", "0"}, {"attack_imp_time", "100"},
          {"damage_power", "1"}, {"hit_dist", "20"}, {"hit_delay", "300"}});
    Keys(ini, "sound", {{"stun", "DOG_STUN"}, {"attack", "DOG_ATTACK"}});
    Keys(ini, "snd_step", {{"name", "SMALL_MONSTER_STEP"}, {"period", "350"}, {"offset", "0"}});
    Keys(ini, "damage",
         {{"coll_damage", "1"}, {"impulse_vel", "6"}, {"impulse_time", "200"}, {"damage_vel_x", "5"},
          {"damage_vel_y", "5"}});
    Keys(ini, "drop_item", {{"min", "2"}, {"delta", "3"}, {"a0", "30"}, {"a1", "150"}});
    return ini.Text();
}

std::string BuildArcherIni()
{
    IniWriter ini;
    WarriorGeometry(ini);
    // The table below holds references to these five names, so they must live until its loop has
    // run. Several sections share a strip and differ only in timing: the attack strip alone serves
    // seven of them.
    const std::string idle = GameName(kArcherIdle), move = GameName(kArcherMove);
    const std::string attack = GameName(kArcherAttack), shoot = GameName(kArcherThrow);
    const std::string sleep = GameName(kArcherSleep);
    const struct {
        const char* section;
        const std::string& strip;
        int frames, time;
    } animations[] = {
        {"idle0", idle, 4, 800},         {"idle1", idle, 4, 1200},        {"idle2", idle, 4, 600},
        {"idle3", idle, 4, 1000},        {"move", move, 4, 500},          {"run", move, 4, 300},
        {"attack_intro", attack, 4, 200}, {"hit_prefix", attack, 4, 150}, {"hit_start", attack, 4, 200},
        {"hit_process", attack, 4, 200}, {"hit_postfix", attack, 4, 150}, {"hit_delay", attack, 4, 200},
        {"attack_outro", attack, 4, 200}, {"throw_in", shoot, 4, 400},    {"throw_out", shoot, 4, 200},
        {"throw_delay", shoot, 4, 300},  {"sleep", sleep, 2, 1600},       {"sleep_out", sleep, 2, 400},
    };
    for (const auto& a : animations)
        Animation(ini, a.section, a.strip, a.frames, a.time);
    // The keys "hit_delay" and "throw_delay" are separate from the animation sections of the same
    // names: 400 and 600 here, against passes of 200 and 300 ms there.
    Keys(ini, "param",
         {{"gravity", "0.5"}, {"accel", "0.25"}, {"max_velocity", "1.2"}, {"damp", "0.9"}, {"idle_damp", "0.8"},
          {"run_dist", "120"}, {"run_accel", "0.4"}, {"max_run_velocity", "2.5"}, {"run_damp", "0.9"},
          {"attack_dist", "25"}, {"attack_delta", "10"}, {"attack_accel", "0.3"}, {"max_attack_velocity", "1"},
          {"attack_damp", "0.9"}, {"damage_power", "1"}, {"hit_dist", "20"}, {"hit_delay", "400"},
          {"throw_id", "2"}, {"throw_dist", "300"}, {"throw_delay", "600"}, {"watch_dist", "250"}});
    Keys(ini, "sound", {{"stun", "ARCHER_STUN"}, {"fire", "ARCHER_FIRE"}, {"sleep", "DOG_SLEEP"}});
    Keys(ini, "snd_step", {{"name", "MEDIUM_MONSTER_STEP"}, {"period", "400"}, {"offset", "0"}});
    Keys(ini, "snd_run", {{"name", "MEDIUM_MONSTER_STEP"}, {"period", "250"}, {"offset", "100"}});
    Keys(ini, "damage",
         {{"coll_damage", "1"}, {"impulse_vel", "6"}, {"impulse_time", "200"}, {"damage_vel_x", "5"},
          {"damage_vel_y", "5"}});
    Keys(ini, "drop_item", {{"min", "1"}, {"delta", "2"}, {"a0", "45"}, {"a1", "135"}});
    return ini.Text();
}

std::string BuildMineIni()
{
    IniWriter ini;
    // The geometry keys that follow land in this "idle" section because no other section is opened
    // in between; a Section call before them would move them.
    Animation(ini, "idle", GameName(kMineStrip), 4, 600);
    // Unlike a warrior, the mine is centred on its position: the 32 x 32 sprite starts at -16 and
    // the 24 x 24 box at -12 on both axes.
    ini.Key("sprx", "-16");
    ini.Key("spry", "-16");
    ini.Key("bbx", "-12");
    ini.Key("bby", "-12");
    ini.Key("bbxs", "24");
    ini.Key("bbys", "24");
    return ini.Text();
}

std::vector<EnemySprite> DrawWarriorImages()
{
    std::vector<EnemySprite> images;
    images.push_back(Strip(kDogIdle, 4, POSE_IDLE, kDogColour));
    images.push_back(Strip(kDogMove, 4, POSE_WALK, kDogColour));
    images.push_back(Strip(kDogBite, 4, POSE_ATTACK, kDogColour));
    images.push_back(Strip(kArcherIdle, 4, POSE_IDLE, kArcherColour));
    images.push_back(Strip(kArcherMove, 4, POSE_WALK, kArcherColour));
    images.push_back(Strip(kArcherAttack, 4, POSE_ATTACK, kArcherColour));
    images.push_back(Strip(kArcherThrow, 4, POSE_THROW, kArcherColour));
    // Two cels, matching the count in the archer's "sleep" and "sleep_out" sections.
    images.push_back(Strip(kArcherSleep, 2, POSE_SLEEP, kArcherColour));
    // The mine: a dark ball with eight spikes and a light that blinks on
    // the first two cels.
    images.push_back(Paint(kMineStrip, 32, 32, [](float x, float y, int cel) -> uint32_t {
        const float dx = x - 16.0f, dy = y - 16.0f, r = std::hypot(dx, dy);
        // On the last two cels the centre falls through to the dark ball below. Over the 600 ms
        // pass the light is on for half the time.
        if (r < 3.0f && cel < 2)
            return Opaque(0xFF3020);
        if (r < 10.0f)
            return Opaque(r < 8.5f ? 0x3A3F48 : 0x1E2228);
        // The angle is measured in eighths of a turn, from -4 to 4, so each spike's axis is a
        // whole number and the distance to the nearest one is 0 on a spike and 0.5 midway between
        // two. The seam at the left is harmless, since -4 and 4 are both whole.
        const float angle = std::atan2(dy, dx) * 8.0f / 6.2831853f;
        const float toSpike = std::fabs(angle - std::round(angle));
        // Spikes narrow towards the tip: half a width is 0.12 of an eighth turn (5.4 degrees) at
        // radius 10, 0.06 at 12.5 and nothing at 15.
        return r < 15.0f && toSpike < 0.12f * (15.0f - r) / 5.0f ? Opaque(0x5A606A) : kTransparent;
    }, 4));
    // The crusher: a steel block with four bolts and a toothed bottom edge.
    images.push_back(Paint(kPressImage, 64, 64, [](float x, float y, int) -> uint32_t {
        // The remainders fold the block so that one circle test draws all four bolts, at x 8 and
        // 56 and y 10 and 50, each with radius 3.
        const float bx = std::fmod(x, 48.0f) - 8.0f, by = std::fmod(y, 40.0f) - 10.0f;
        // The bottom eight rows are teeth eight pixels wide, centred on x 4, 12, 20 and so on.
        // Their half width shrinks from 3.75 at y 56.5 to 0.25 at y 63.5, so they point down, with
        // clear pixels between.
        if (y > 56.0f)
            return std::fabs(std::fmod(x, 8.0f) - 4.0f) < (64.0f - y) / 2.0f ? Opaque(0x505860) : kTransparent;
        if (bx * bx + by * by < 9.0f)
            return Opaque(0x30343A);
        return Opaque(x < 2.0f || y < 2.0f || x > 62.0f ? 0x9098A0 : 0x70787F);
    }));
    // The spikes: a row of eight grey points on a dark base.
    images.push_back(Paint(kSpikeImage, 64, 16, [](float x, float y, int) -> uint32_t {
        if (y > 13.0f)
            return Opaque(0x403830);
        // Distance from the axis of the nearest point. The allowed half width grows with y, so the
        // points face up, and the two columns next to the axis are lighter. The pattern repeats
        // every 8 pixels and the image is 64 wide, so copies laid side by side join without a
        // seam.
        const float half = std::fabs(std::fmod(x, 8.0f) - 4.0f);
        return half < y / 3.5f ? Opaque(half < 1.0f ? 0xD0D4D8 : 0x8C9096) : kTransparent;
    }));
    return images;
}

// Builds the level in dependency order: layers and protos first, because each object refers to
// them by the index their Add call returned, then the objects and the ground lines. Positions are
// taken from the layout; x runs from -1600 to 1600 around the middle of the map and y grows
// downward.
MapWriter::Map MakeHazardLevel(const HazardLevelLayout& l)
{
    using MapWriter::AddLayer;
    using MapWriter::AddObject;
    using MapWriter::AddProto;
    MapWriter::Map map;
    map.width = 3200;
    map.height = 1200;
    AddLayer(map, "back", 0.5f, 0.5f);
    const int32_t player = AddLayer(map, "player");

    // Every object here is updated and touches with its whole box.
    const auto moving = [](std::vector<Property> extra) {
        // The shared flags come first and the caller's own properties are appended after them.
        std::vector<Property> properties{Byte(MapWriter::PROP_DYNAMIC, 1), Byte(MapWriter::PROP_UPDATED, 1),
                                         Byte(kPropContactShape, 1)};
        properties.insert(properties.end(), extra.begin(), extra.end());
        return properties;
    };
    const uint16_t hero = AddProto(map, 1001, moving({}));
    // The dog and the archer share this proto; property 145 on each object tells them apart, 0 for
    // the dog and 3 for the archer.
    const uint16_t warrior = AddProto(map, 1107, moving({}));
    const uint16_t mine = AddProto(map, 1124, moving({}));
    // Both crushers use this proto. Their properties 106 to 109 add up to 800 + 1500 + 300 + 1000
    // = 3600, so the 1800 the second one gets in property 110 is the half cycle between them;
    // change one of those times and that offset must follow.
    const uint16_t press = AddProto(map, 1110, moving({String(MapWriter::PROP_IMAGE, kPressImage)}));
    const uint16_t spikes =
        AddProto(map, 206, moving({String(MapWriter::PROP_IMAGE, kSpikeImage), Byte(kPropTiled, 1)}));
    // Same type as the spikes but a proto of its own, as the jet must not inherit their image and
    // tiled flag. On the objects, property 145 is 0 for the spikes and 1 for the jet.
    const uint16_t jet = AddProto(map, 206, moving({}));

    AddObject(map, hero, player, l.heroX, l.floorY - 4.0f, 40, 60);
    AddObject(map, warrior, player, l.dogX, l.floorY, 48, 48,
              {Byte(145, 0), I16(54, l.dogPatrol), U32(140, l.dogIdleTime)});
    AddObject(map, warrior, player, l.archerX, l.floorY, 48, 48, {Byte(145, 3), I16(54, -150), U32(140, 1500)});
    AddObject(map, mine, player, l.mineX, l.mineY, 32, 32,
              {I16(54, 40), I16(55, 30), I16(158, 2000), I16(159, 2000)});
    // Two crushers side by side, half a cycle apart.
    for (int i = 0; i < 2; ++i)
        AddObject(map, press, player, l.pressX + 64.0f * float(i), l.pressY, 64, 64,
                  {I16(105, 150), U16(106, 800), U16(107, 1500), U16(108, 300), U16(109, 1000),
                   U16(110, uint16_t(1800 * i)), Byte(111, 0)});
    // The offset of 16 is the height of the spikes, and of the jet below, so both move with the
    // floor line when the layout changes it.
    AddObject(map, spikes, player, l.spikeX, l.floorY - 16.0f, 64, 16, {Byte(145, 0)});
    AddObject(map, jet, player, l.jetX, l.floorY - 16.0f, 48, 16, {Byte(145, 1)});

    // The floor runs left to right, the direction IsFloor in blind_drops.cpp expects of ground.
    // The two walls, 600 high, start and end exactly on the floor's end points, so there is no gap
    // at the corners; moving the floor line moves all three.
    const float half = float(map.width) / 2.0f;
    map.segments.push_back({-half, l.floorY, half, l.floorY, 0, 1, 0});
    map.segments.push_back({-half, l.floorY, -half, l.floorY - 600.0f, 1, 1, 0});
    map.segments.push_back({half, l.floorY - 600.0f, half, l.floorY, 2, 1, 0});
    return map;
}

// Adds the images, the three INI texts and the test level to the data set. It returns true on
// every path and sets no error text itself.
bool AddWarriorData(GeneratorContext& ctx)
{
    for (const EnemySprite& image : DrawWarriorImages())
        ctx.files.Add(image.path, EncodeTga(image.width, image.height, image.pixels));
    ctx.files.Add(kDogIniPath, BuildDogIni());
    ctx.files.Add(kArcherIniPath, BuildArcherIni());
    ctx.files.Add(kMineIniFile, BuildMineIni());
    const MapWriter::Map level = MakeHazardLevel();
    std::string path = kHazardLevelPath;
    // Passes the level's path without its last four characters, so kHazardLevelPath has to end in
    // a dot and a three-letter extension.
    AddLevelWithGround(ctx, path.substr(0, path.size() - 4), level);
    return true;
}

}  // namespace DataGen
