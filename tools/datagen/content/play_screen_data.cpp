#include "tools/datagen/content/play_screen_data.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tools/datagen/content/front_end_data.hpp"
#include "tools/datagen/formats/ini_writer.hpp"

namespace DataGen {

namespace {

uint32_t Argb(int a, int r, int g, int b)
{
    return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

// A picture of the given size from a function of the pixel.
template <typename Shade>
std::vector<uint32_t> Paint(int w, int h, Shade shade)
{
    std::vector<uint32_t> pixels(size_t(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[size_t(y * w + x)] = shade(x, y);
    return pixels;
}

// A red heart: two discs over a triangle.
uint32_t HeartPixel(int x, int y)
{
    const double fx = (x + 0.5) / 20.0, fy = (y + 0.5) / 18.0;
    const auto disc = [&](double cx) { return (fx - cx) * (fx - cx) + (fy - 0.3) * (fy - 0.3) < 0.07; };
    const bool body = fy >= 0.3 && fy <= 0.95 && std::abs(fx - 0.5) < (0.95 - fy) * 0.78;
    return disc(0.28) || disc(0.72) || body ? Argb(255, 220, 30, 50) : 0u;
}

// A round badge of one colour with a light rim.
std::vector<uint32_t> Badge(int size, uint32_t rgb)
{
    return Paint(size, size, [&](int x, int y) {
        const double dx = x + 0.5 - size / 2.0, dy = y + 0.5 - size / 2.0, r = std::sqrt(dx * dx + dy * dy);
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

}  // namespace

std::string GameMenuIni()
{
    IniWriter ini;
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
    section("oxygen", {{"bar_x", "304"}, {"bar_y", "40"}, {"bar_image", "IMG_HUD_OXYGEN"}, {"back_x", "300"},
                       {"back_y", "36"}, {"back_image", "IMG_HUD_OXYGEN_BACK"}});
    section("bonus", {{"x", "10"}, {"y", "90"}, {"step", "40"}, {"plate_x", "0"}, {"plate_y", "0"},
                      {"plate_image", "IMG_HUD_PLATE"}, {"font_x", "40"}, {"font_y", "24"}, {"font", "FONT_GENERAL"},
                      {"icon_x", "4"}, {"icon_y", "4"}, {"icon_sx", "24"}, {"icon_sy", "24"}});
    return ini.Text();
}

void AddPlayScreenData(GeneratorContext& ctx, DtmWriter& writer)
{
    const UiImage images[] = {
        {"IMG_HUD_SCORE", "hud_score", 1, 32, 32, Badge(32, 0xF0C030)},
        {"IMG_HUD_LIFE", "hud_life", 1, 32, 32, Badge(32, 0xF08030)},
        {"IMG_HUD_LEVEL", "hud_level", 1, 32, 32, Badge(32, 0x40A0F0)},
        {"IMG_HUD_HEART", "hud_heart", 1, 20, 18, Paint(20, 18, HeartPixel)},
        {"IMG_HUD_PLATE", "hud_plate", 1, 110, 34, Plate(110, 34)},
        {"IMG_HUD_OXYGEN", "hud_oxygen", 1, 120, 8, Paint(120, 8, [](int, int) { return Argb(255, 90, 200, 255); })},
        {"IMG_HUD_OXYGEN_BACK", "hud_oxygen_back", 1, 128, 16, Plate(128, 16)},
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
    game.children.push_back(Button("btnMenu", 690, 548, 100, "TXT_MENU"));
    game.children.push_back(Node("sprMenu", 3, 0, With(Rect(680, 540, 120, 60), {{"_keyImg", "IMG_HUD_PLATE"}})));
    game.children.push_back(Button("btnSkip", 690, 548, 100, "TXT_SKIP"));
    writer.AddTree(std::move(game));

    DtmNode load = Node("mnLoadLevel", 1, 0, {});
    load.children.push_back(Node("sprBack", 3, 0, With(Rect(0, 0, 800, 600), {{"_keyImg", "IMG_MENU_BACK"}})));
    for (int i = 1; i <= 5; ++i)
        load.children.push_back(Node("sprLoading" + std::to_string(i), 3, 0,
                                     With(Rect(336, 150, 128, 128), {{"_keyImg", i == 1 ? "IMG_HUD_SCORE" : "IMG_HUD_LEVEL"}})));
    load.children.push_back(Text("txtLoading", 0, 340, 800, 40, "TXT_LOADING", "FONT_GENERAL", kWhite));
    load.children.push_back(Node("sprBar", 3, 1,
                                 With(Rect(200, 400, 400, 24), {{"_keyImg", "IMG_LOAD_FILL"}, {"_keyImgBackBar", "IMG_LOAD_GROOVE"},
                                                         {"_strTypeBar", "HOR_LEFT"}, {"_floatDelta", "1"}})));
    load.children.push_back(Button("btnClickHere", 300, 460, 200, "TXT_CLICK_HERE"));
    writer.AddTree(std::move(load));

    const std::string ini = GameMenuIni();
    ctx.files.Add("data/game_menu.ini", Bytes(ini.begin(), ini.end()));
}

}  // namespace DataGen
