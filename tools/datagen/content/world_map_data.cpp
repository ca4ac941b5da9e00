#include "tools/datagen/content/world_map_data.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "game/objects/map_point.hpp"
#include "tools/datagen/content/dialog_data.hpp"
#include "tools/datagen/content/front_end_data.hpp"
#include "tools/datagen/content/level_objects_data.hpp"
#include "tools/datagen/formats/ini_writer.hpp"
#include "tools/datagen/formats/png_writer.hpp"

namespace DataGen {

const MapPointSpec kSampleMapPointSpecs[kSampleMapPoints] = {
    {0, 0, -2904, 100, 0, false, "tu_jump"}, {0, 1, -2684, 20, 0, false, "tu_run"}, {0, 2, -2464, 80, 0, false, "tu_stomp"},
    {0, 3, -2244, -40, 5, true, "tu_stars"}, {0, 4, -2024, 60, 0, false, "tu_checkpoint"}, {0, 5, -1834, -50, 0, false, "tu_jump"},
    {0, 6, -1694, 70, 0, false, "tu_swim"}, {1, 0, -1574, -80, 0, false, "tu_run"}, {1, 1, -1444, -60, 0, false, "tu_stomp"},
    {1, 2, -1314, 70, 0, false, "tu_checkpoint"}, {1, 3, -1184, -10, 0, false, "tu_swim"}, {1, 4, -1054, 110, 0, false, "tu_jump"},
    {1, 5, -924, -80, 0, false, "tu_stars"}, {1, 6, -794, 30, 0, false, "tu_run"}, {1, 7, -664, -60, 0, false, "tu_stomp"},
    {2, 0, -474, 70, 0, false, "tu_checkpoint"}, {2, 1, -344, -10, 0, false, "tu_swim"}, {2, 2, -214, 110, 0, false, "tu_jump"},
    {2, 3, -84, -80, 0, false, "tu_stars"}, {2, 4, 46, 30, 0, false, "tu_run"}, {2, 5, 176, -60, 0, false, "tu_stomp"},
    {2, 6, 306, 70, 0, false, "tu_checkpoint"}, {2, 7, 436, -10, 0, false, "tu_swim"}, {2, 8, 566, 110, 0, false, "tu_jump"},
    {3, 0, 756, -80, 0, false, "tu_stars"}, {3, 1, 886, 30, 0, false, "tu_run"}, {3, 2, 1016, -60, 0, false, "tu_stomp"},
    {3, 3, 1146, 70, 0, false, "tu_checkpoint"}, {3, 4, 1276, -10, 0, false, "tu_swim"}, {3, 5, 1406, 110, 0, false, "tu_jump"},
    {3, 6, 1536, -80, 0, false, "tu_stars"}, {3, 7, 1666, 30, 0, false, "tu_run"}, {4, 0, 1856, -60, 0, false, "tu_stomp"},
    {4, 1, 1986, 70, 0, false, "tu_checkpoint"}, {4, 2, 2116, -10, 0, false, "tu_swim"}, {4, 3, 2246, 110, 0, false, "tu_jump"},
    {4, 4, 2376, -80, 0, false, "tu_stars"}, {4, 5, 2506, 30, 0, false, "tu_run"}, {4, 6, 2636, -60, 0, false, "tu_stomp"},
};

namespace {

using Painter = std::function<uint32_t(int frame, int x, int y)>;

constexpr int kMapWidth = 6912, kMapHeight = 600;
constexpr int kLandTile = 256;
constexpr int kPointSize = 48, kPointFrames = 4;
constexpr int kStarSize = 16;
constexpr int kTokenWidth = 40, kTokenHeight = 48;

uint32_t Argb(uint32_t alpha, uint32_t rgb) { return alpha << 24 | (rgb & 0xFFFFFFu); }

// `frames` cels of w x h stacked vertically.
std::vector<uint32_t> Strip(int w, int h, int frames, const Painter& paint)
{
    std::vector<uint32_t> pixels(size_t(w * h * frames));
    for (int f = 0; f < frames; ++f)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixels[size_t((f * h + y) * w + x)] = paint(f, x, y);
    return pixels;
}

void AddPicture(GeneratorContext& ctx, const std::string& path, int w, int h, int frames, const Painter& paint)
{
    ctx.files.Add(path + ".png", EncodePng(w, h * frames, Strip(w, h, frames, paint)));
}

// A disc whose rim pulses with the frame; dark outside the rim.
Painter PointDisc(uint32_t rgb, bool priced)
{
    return [rgb, priced](int f, int x, int y) -> uint32_t {
        const float r = kPointSize / 2.0f, dx = float(x) + 0.5f - r, dy = float(y) + 0.5f - r;
        const float d = std::sqrt(dx * dx + dy * dy);
        const float rim = r - 3.0f - float(f);
        if (d > rim + 3.0f)
            return 0u;
        if (d > rim)
            return Argb(255, 0x302010);
        // A priced point carries a gold band across its middle.
        if (priced && std::fabs(dy) < 4.0f)
            return Argb(255, 0xF0C030);
        return Argb(255, rgb);
    };
}

// A five-pointed star, filled or only outlined.
uint32_t StarPixel(int x, int y, int size, bool filled, uint32_t rgb)
{
    const float r = size / 2.0f, dx = float(x) + 0.5f - r, dy = float(y) + 0.5f - r;
    const float d = std::sqrt(dx * dx + dy * dy);
    const float a = std::atan2(dy, dx);
    const float edge = r * (0.55f + 0.45f * std::pow(std::fabs(std::cos(2.5f * a + 1.5708f)), 3.0f));
    if (d > edge)
        return 0u;
    if (!filled && d < edge - 2.0f)
        return 0u;
    return Argb(255, rgb);
}

void KeyInt(IniWriter& ini, const char* name, int value) { ini.Key(name, std::to_string(value)); }

void Look(IniWriter& ini, const char* section, const char* image, int frames, int time, int sprx, int spry,
          int slotW = 0, int slotH = 0)
{
    ini.Section(section);
    ini.Key("name", std::string("data\\objects\\map_point\\") + image);
    KeyInt(ini, "frames", frames);
    KeyInt(ini, "time", time);
    KeyInt(ini, "sprx", sprx);
    KeyInt(ini, "spry", spry);
    KeyInt(ini, "bbx", 0);
    KeyInt(ini, "bby", 0);
    KeyInt(ini, "bbxs", slotW);
    KeyInt(ini, "bbys", slotH);
}

// The results of a level: labels left, values right, three buttons.
DtmNode ResultsDialog(const std::string& name, const std::string& titleKey)
{
    DtmNode dialog = Node(name, 2, 0, {});
    dialog.children.push_back(Node("sprPanel", 3, 0, With(Rect(200, 110, 400, 380), {{"_keyImg", "IMG_DLG_PANEL"}})));
    dialog.children.push_back(Text("txtTitle", 200, 125, 400, 40, titleKey, "FONT_STAGE", kCream));
    const std::pair<const char*, const char*> rows[] = {{"txtScoresVal", "TXT_RES_SCORE"},
                                                        {"txtStarsVal", "TXT_RES_STARS"},
                                                        {"txtSecretsVal", "TXT_RES_SECRETS"},
                                                        {"txtMonstersVal", "TXT_RES_MONSTERS"},
                                                        {"txtTimeVal", "TXT_RES_TIME"}};
    int y = 185;
    for (const auto& [value, label] : rows) {
        dialog.children.push_back(Text(std::string("lbl") + (value + 3), 230, y, 170, 26, label, "FONT_GENERAL",
                                       kWhite));
        dialog.children.push_back(Text(value, 410, y, 160, 26, "TXT_EMPTY", "FONT_GENERAL", kCream));
        y += 32;
    }
    dialog.children.push_back(Button("btnReplay", 215, 420, 115, "TXT_REPLAY"));
    dialog.children.push_back(Button("btnMenu", 342, 420, 115, "TXT_RES_MENU"));
    dialog.children.push_back(Button("btnNextLevel", 470, 420, 115, "TXT_NEXT"));
    return dialog;
}

DtmNode MapMenuTree()
{
    DtmNode screen = Node("mnMapMenu", 1, 0, {});
    screen.children.push_back(Node("sprScoreIcon", 3, 0, With(Rect(12, 8, 16, 16), {{"_keyImg", "stats-star"}})));
    screen.children.push_back(Text("txt_scores", 36, 4, 140, 26, "TXT_EMPTY", "FONT_GENERAL", kWhite));
    screen.children.push_back(Node("sprStarIcon", 3, 0, With(Rect(690, 8, 16, 16), {{"_keyImg", "stats-star"}})));
    screen.children.push_back(Text("txt_stars", 713, 4, 70, 26, "TXT_EMPTY", "FONT_GENERAL", kCream));
    screen.children.push_back(Node("sprTips", 3, 0, With(Rect(180, 60, 440, 60), {{"_keyImg", "IMG_DLG_PANEL"}})));
    screen.children.push_back(Text("txtTips", 190, 75, 420, 30, "map_shop_tip", "FONT_GENERAL", kWhite));
    screen.children.push_back(Node("shopGlow0", 3, 0,
                                   With(Rect(166, 534, 148, 56), {{"_keyImg", "IMG_MAP_GLOW"}, {"_strModeDraw", "ADD"}})));
    screen.children.push_back(Node("shopGlow1", 3, 0,
                                   With(Rect(176, 540, 128, 44), {{"_keyImg", "IMG_MAP_GLOW"}, {"_strModeDraw", "ADD"}})));
    screen.children.push_back(Button("btnMenu", 20, 540, 130, "map_btn_menu"));
    screen.children.push_back(Button("btnTrophy", 170, 540, 140, "map_btn_shop"));
    screen.children.push_back(Text("txtLevel0", 330, 538, 270, 26, "TXT_EMPTY", "FONT_GENERAL", kWhite));
    screen.children.push_back(Text("txtLevel1", 330, 564, 270, 26, "TXT_EMPTY", "FONT_GENERAL", kCream));
    screen.children.push_back(Button("btnPlay", 620, 540, 160, "map_btn_play"));
    return screen;
}

}  // namespace

std::vector<TrailPatch> WorldMapTrail()
{
    std::vector<TrailPatch> patches;
    for (int i = 0; i + 1 < kSampleMapPoints; ++i) {
        const MapPointSpec& from = kSampleMapPointSpecs[i];
        const MapPointSpec& to = kSampleMapPointSpecs[i + 1];
        const float dx = to.x - from.x, dy = to.y - from.y;
        const int steps = std::max(1, int(std::ceil(std::sqrt(dx * dx + dy * dy) / kTrailSpacing)));
        // The last patch of a stretch is the first of the next one.
        const int last = i + 2 == kSampleMapPoints ? steps : steps - 1;
        for (int k = 0; k <= last; ++k)
            patches.push_back({from.x + dx * float(k) / float(steps), from.y + dy * float(k) / float(steps)});
    }
    return patches;
}

MapWriter::Map MakeWorldMap()
{
    using namespace MapWriter;
    Map map;
    map.width = kMapWidth;
    map.height = kMapHeight;
    const int32_t back = AddLayer(map, "back");
    const int32_t player = AddLayer(map, "player");
    // The land in tiles of 256 x 256 from the top-left corner.
    const uint16_t land = AddProto(map, kTypePlain, {String(PROP_IMAGE, "data/maps/world_land.png")});
    for (int y = -kMapHeight / 2; y < kMapHeight / 2; y += kLandTile)
        for (int x = -kMapWidth / 2; x < kMapWidth / 2; x += kLandTile)
            AddObject(map, land, back, float(x), float(y), kLandTile, kLandTile);
    // The trail: overlapping dirt patches along the straight line from each
    // point to the next, the way the token walks, so every point sits on it.
    const uint16_t trail = AddProto(map, kTypePlain, {String(PROP_IMAGE, "data/maps/world_trail.png")});
    for (const TrailPatch& patch : WorldMapTrail())
        AddObject(map, trail, back, patch.x - kTrailPatch / 2.0f, patch.y - kTrailPatch / 2.0f, kTrailPatch,
                  kTrailPatch);
    const uint16_t folder = AddProto(map, kTypeFolder);
    const uint16_t point = AddProto(map, kTypeMapPoint, Updated());
    const uint16_t points = AddObject(map, folder, -1, 0, 0, 0, 0, {Byte(PROP_FOLDER_SORT, 3)});
    // Written out of order: the folder sorts them by stage and level.
    for (int i = kSampleMapPoints; i-- > 0;) {
        const MapPointSpec& p = kSampleMapPointSpecs[i];
        AddObject(map, point, player, p.x, p.y, kPointSize, kPointSize,
                  {Byte(PROP_MAP_POINT_STAGE, uint8_t(p.stage)), Byte(PROP_MAP_POINT_LEVEL, uint8_t(p.level)),
                   Byte(PROP_MAP_POINT_STAR_COST, uint8_t(p.starCost)), String(PROP_MAP_POINT_TIP_NAME, p.tip),
                   Byte(PROP_MAP_POINT_BONUS, p.bonus ? 1 : 0)});
        map.objects.back().header.parent = int16_t(points);
    }
    return map;
}

std::string BuildMapPointIni()
{
    IniWriter ini;
    const int half = kPointSize / 2;
    Look(ini, "enable", "enable", kPointFrames, 800, -half, -half);
    Look(ini, "star_enable", "star_enable", kPointFrames, 800, -half, -half);
    Look(ini, "disable", "disable", 1, 100, -half, -half);
    Look(ini, "star_disable", "star_disable", 1, 100, -half, -half);
    Look(ini, "empty_star", "empty_star", 1, 100, 0, 0, kStarSize, kStarSize);
    Look(ini, "full_star", "full_star", 1, 100, 0, 0, kStarSize, kStarSize);
    Look(ini, "flag_stock", "flag_stock", 1, 100, 8, -64);
    Look(ini, "flag", "flag", 4, 600, 12, -64);
    return ini.Text();
}

std::string BuildMapHeroIni()
{
    IniWriter ini;
    const std::pair<const char*, int> actions[] = {{"idle", 2}, {"move", 4}};
    for (const auto& [name, frames] : actions) {
        ini.Section(name);
        ini.Key("name", std::string("data\\objects\\map_hero\\") + name);
        KeyInt(ini, "frames", frames);
        KeyInt(ini, "time", name == std::string("idle") ? 800 : 400);
        KeyInt(ini, "sprx", -kTokenWidth / 2);
        KeyInt(ini, "spry", -kTokenHeight + 4);
        KeyInt(ini, "bbx", -kTokenWidth / 2);
        KeyInt(ini, "bby", -kTokenHeight + 4);
        KeyInt(ini, "bbxs", kTokenWidth);
        KeyInt(ini, "bbys", kTokenHeight);
    }
    return ini.Text();
}

void AddWorldMapData(GeneratorContext& ctx, DtmWriter& writer)
{
    const MapWriter::Map worldMap = MakeWorldMap();
    ctx.files.Add("data/maps/map.map", MapWriter::EncodeMap(worldMap));
    ctx.files.Add("data/maps/map.wrf", MapWriter::EncodeSegments(worldMap));

    // The land: meadow green with darker waves and a few flowers, repeating
    // within a tile; the trail is drawn over it.
    AddPicture(ctx, "data/maps/world_land", kLandTile, kLandTile, 1, [](int, int x, int y) -> uint32_t {
        constexpr float kTurn = 6.2831853f / float(kLandTile);
        const float wave = std::sin(float(x) * kTurn * 2.0f) * 12.0f + std::sin(float(y) * kTurn) * 8.0f;
        const int fx = x % 64 - 32 + (y / 64 % 2) * 16, fy = y % 64 - 20;
        if (fx * fx + fy * fy < 5)
            return Argb(255, (x / 64 + y / 64) % 2 ? 0xF0E060 : 0xF0A0C0);
        return Argb(255, (int(wave + 20.0f) & 8) != 0 ? 0x3C8C3C : 0x48A048);
    });
    // A patch of the trail: packed dirt, soft at the rim so that the
    // overlapping patches read as one path.
    AddPicture(ctx, "data/maps/world_trail", kTrailPatch, kTrailPatch, 1, [](int, int x, int y) -> uint32_t {
        const float r = kTrailPatch / 2.0f, dx = float(x) + 0.5f - r, dy = float(y) + 0.5f - r;
        const float d = std::sqrt(dx * dx + dy * dy) / r;
        if (d >= 1.0f)
            return 0u;
        const uint32_t alpha = d < 0.75f ? 255u : uint32_t(std::lround(255.0f * (1.0f - d) / 0.25f));
        return Argb(alpha, (x * 7 + y * 13) % 11 == 0 ? 0xA88850 : 0xD0B078);
    });

    ctx.files.Add("data/objects/map_point/map_point.ini", BuildMapPointIni());
    const std::string points = "data/objects/map_point/";
    AddPicture(ctx, points + "enable", kPointSize, kPointSize, kPointFrames, PointDisc(0x40B0F0, false));
    AddPicture(ctx, points + "star_enable", kPointSize, kPointSize, kPointFrames, PointDisc(0x40B0F0, true));
    AddPicture(ctx, points + "disable", kPointSize, kPointSize, 1, PointDisc(0x707070, false));
    AddPicture(ctx, points + "star_disable", kPointSize, kPointSize, 1, PointDisc(0x707070, true));
    AddPicture(ctx, points + "empty_star", kStarSize, kStarSize, 1,
               [](int, int x, int y) { return StarPixel(x, y, kStarSize, false, 0xB0B0B0); });
    AddPicture(ctx, points + "full_star", kStarSize, kStarSize, 1,
               [](int, int x, int y) { return StarPixel(x, y, kStarSize, true, 0xFFE040); });
    AddPicture(ctx, points + "flag_stock", 4, 64, 1, [](int, int, int) { return Argb(255, 0x604020); });
    AddPicture(ctx, points + "flag", 24, 16, 4, [](int f, int x, int y) -> uint32_t {
        const float ripple = std::sin(float(x) * 0.5f + float(f) * 1.57f) * 2.0f;
        return float(y) > 1.0f + ripple && float(y) < 14.0f + ripple ? Argb(255, 0xE03030) : 0u;
    });

    ctx.files.Add("data/objects/map_hero/map_hero.ini", BuildMapHeroIni());
    // The token: an orange cat's head with ears, bobbing with the frame.
    const auto token = [](int f, int x, int y) -> uint32_t {
        const float bob = float(f % 2) * 2.0f;
        const float cx = kTokenWidth / 2.0f, cy = 28.0f - bob;
        const float dx = float(x) + 0.5f - cx, dy = float(y) + 0.5f - cy;
        const bool head = dx * dx + dy * dy < 16.0f * 16.0f;
        const bool ear = float(y) < cy - 8.0f && float(y) > cy - 22.0f &&
                         std::fabs(std::fabs(dx) - 10.0f) < (float(y) - (cy - 22.0f)) * 0.4f;
        const bool eye = std::fabs(std::fabs(dx) - 6.0f) < 2.0f && std::fabs(dy + 2.0f) < 2.5f;
        if (eye)
            return Argb(255, 0x203010);
        return head || ear ? Argb(255, 0xF09030) : 0u;
    };
    AddPicture(ctx, "data/objects/map_hero/idle", kTokenWidth, kTokenHeight, 2, token);
    AddPicture(ctx, "data/objects/map_hero/move", kTokenWidth, kTokenHeight, 4, token);

    AddUiImage(ctx, writer, {"stats-star", "stats_star", 1, kStarSize, kStarSize,
                             Strip(kStarSize, kStarSize, 1, [](int, int x, int y) {
                                 return StarPixel(x, y, kStarSize, true, 0xFFE040);
                             })});
    AddUiImage(ctx, writer, {"IMG_MAP_GLOW", "map_glow", 1, 64, 32, Strip(64, 32, 1, [](int, int x, int y) {
                                 const float dx = (float(x) + 0.5f - 32.0f) / 32.0f, dy = (float(y) + 0.5f - 16.0f) / 16.0f;
                                 const float t = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
                                 return Argb(uint32_t(std::lround(200.0f * t)), 0xFFD060);
                             })});

    const std::pair<const char*, const char*> texts[] = {
        {"map_stage", "Stage"},
        {"map_level", "Level"},
        {"map_click_for_play", "Click to play"},
        {"map_not_available", "Not open yet"},
        {"map_bonus_level", "Bonus level"},
        {"map_bonus_cost1", "Opens for"},
        {"map_bonus_cost2", "stars"},
        {"map_not_enought", "Not enough stars"},
        {"map_shop_tip", "The shop has something new for you!"},
        {"map_btn_play", "Play"},
        {"map_btn_menu", "Menu"},
        {"map_btn_shop", "Shop"},
        {"map1-1", "Green Meadow"},
        {"map1-2", "Stone Gate"},
        {"map1-3", "Long Run"},
        {"map1-4", "Star Cave"},
        {"map1-5", "Windy Hill"},
        {"map1-6", "Lantern Pier"},
        {"map1-7", "Beast Woods"},
        {"map2-1", "Blue Coast"},
        {"map2-2", "Salt Marsh"},
        {"map2-3", "Reed Bay"},
        {"map2-4", "Gull Rocks"},
        {"map2-5", "Driftwood Beach"},
        {"map2-6", "Crab Hollow"},
        {"map2-7", "Tide Caves"},
        {"map2-8", "Lighthouse Cliff"},
        {"map3-1", "Pine Slope"},
        {"map3-2", "Fox Trail"},
        {"map3-3", "Mossy Steps"},
        {"map3-4", "Old Mill"},
        {"map3-5", "Hollow Oak"},
        {"map3-6", "Misty Ford"},
        {"map3-7", "Bramble Pass"},
        {"map3-8", "Owl Ridge"},
        {"map3-9", "Deep Forest"},
        {"map4-1", "Dusty Road"},
        {"map4-2", "Red Canyon"},
        {"map4-3", "Sunstone Mesa"},
        {"map4-4", "Dry Well"},
        {"map4-5", "Cactus Row"},
        {"map4-6", "Windmill Flats"},
        {"map4-7", "Copper Hills"},
        {"map4-8", "Sand Gate"},
        {"map5-1", "Snow Field"},
        {"map5-2", "Frozen Lake"},
        {"map5-3", "Ice Bridge"},
        {"map5-4", "Crystal Cave"},
        {"map5-5", "Summit Path"},
        {"map5-6", "Cloud Steps"},
        {"map5-7", "High Peak"},
        {"TXT_NOT_STAR", "Collect more lucky stars to open this bonus level."},
        {"TXT_LEVEL_DONE", "Level complete"},
        {"TXT_BONUS_DONE", "Bonus level complete"},
        {"TXT_RES_SCORE", "Score"},
        {"TXT_RES_STARS", "Stars"},
        {"TXT_RES_SECRETS", "Secrets"},
        {"TXT_RES_MONSTERS", "Monsters"},
        {"TXT_RES_TIME", "Time"},
        {"TXT_REPLAY", "Replay"},
        {"TXT_RES_MENU", "Menu"},
        {"TXT_NEXT", "Next"},
    };
    for (const auto& [key, text] : texts)
        writer.AddText(key, text);
    writer.AddTree(MapMenuTree());
    writer.AddTree(ResultsDialog("dlgLevelUp", "TXT_LEVEL_DONE"));
    writer.AddTree(ResultsDialog("dlgBonusComplete", "TXT_BONUS_DONE"));
    writer.AddTree(Message("dlgNotStar", "TXT_NOT_STAR", false));
}

}  // namespace DataGen
