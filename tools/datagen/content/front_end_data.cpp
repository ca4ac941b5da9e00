#include "tools/datagen/content/front_end_data.hpp"

#include <algorithm>
#include <cmath>

#include "framework/resources/image_lib.hpp"
#include "platform/files.hpp"
#include "tools/datagen/content/ui_effects_data.hpp"
#include "tools/datagen/formats/png_writer.hpp"

namespace DataGen {

namespace {

uint32_t Rgb(int r, int g, int b)
{
    return 0xFF000000u | uint32_t(std::clamp(r, 0, 255)) << 16 | uint32_t(std::clamp(g, 0, 255)) << 8 |
           uint32_t(std::clamp(b, 0, 255));
}

// A dusk sky over two rows of rolling hills.
std::vector<uint32_t> DrawMenuBackdrop(int w, int h)
{
    std::vector<uint32_t> pixels(size_t(w * h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double t = double(y) / h;
            const double far = h * 0.62 + 28 * std::sin(x * 0.011) + 12 * std::sin(x * 0.031 + 1.0);
            const double near = h * 0.78 + 22 * std::sin(x * 0.017 + 2.0);
            uint32_t c = Rgb(int(30 + 90 * t), int(40 + 60 * t), int(110 + 40 * t));
            if (y > near)
                c = Rgb(34, 92 + int(20 * std::sin(x * 0.05)), 44);
            else if (y > far)
                c = Rgb(52, 120, 70);
            pixels[size_t(y * w + x)] = c;
        }
    }
    return pixels;
}

// Four button faces side by side (disabled, normal, hover, pressed): a
// rounded plate with a lighter upper half.
std::vector<uint32_t> DrawButtonFaces(int cellW, int h)
{
    const uint32_t faces[4][2] = {
        {Rgb(96, 96, 96), Rgb(70, 70, 70)},
        {Rgb(230, 150, 40), Rgb(190, 100, 20)},
        {Rgb(255, 200, 90), Rgb(230, 150, 40)},
        {Rgb(150, 80, 10), Rgb(120, 60, 10)},
    };
    const int w = cellW * 4;
    std::vector<uint32_t> pixels(size_t(w * h), 0);
    const double radius = h * 0.45;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int cell = x / cellW, cx = x % cellW;
            // Distance outside the rounded rectangle's straight part.
            const double dx = std::max({radius - cx, cx - (cellW - 1 - radius), 0.0});
            const double dy = std::max({radius - y, y - (h - 1 - radius), 0.0});
            if (dx * dx + dy * dy > radius * radius)
                continue;
            const bool rim = dx * dx + dy * dy > (radius - 2) * (radius - 2) || y < 2 || y > h - 3;
            pixels[size_t(y * w + x)] = rim ? Rgb(255, 245, 220) : faces[cell][y < h / 2 ? 0 : 1];
        }
    }
    return pixels;
}

// A horizontal bar: a dark groove or a lit fill with a highlight line.
std::vector<uint32_t> DrawBar(int w, int h, bool lit)
{
    std::vector<uint32_t> pixels(size_t(w * h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool edge = y == 0 || y == h - 1 || x == 0 || x == w - 1;
            uint32_t c = lit ? Rgb(80 + x * 150 / w, 200, 90) : Rgb(25, 30, 40);
            if (lit && y == 3)
                c = Rgb(220, 255, 220);
            pixels[size_t(y * w + x)] = edge ? Rgb(240, 240, 240) : c;
        }
    }
    return pixels;
}

// A 32 x 32 pointer: a white triangle with a dark outline, tip at (0, 0).
std::vector<uint32_t> DrawPointer()
{
    std::vector<uint32_t> pixels(32 * 32, 0);
    for (int y = 0; y < 24; ++y) {
        const int span = y * 2 / 3;
        for (int x = 0; x <= span; ++x)
            pixels[size_t(y * 32 + x)] = x == 0 || x == span || y == 23 ? 0xFF202020u : 0xFFFFFFFFu;
    }
    return pixels;
}

// A picture for the splash: a disc of warm light on a cool field, with
// concentric rings; the seed shifts its colours.
ImageLib::Image* DrawSplashPicture(int w, int h, int seed)
{
    ImageLib::Image* image = ImageLib::AllocateImage(w, h);
    if (image == nullptr)
        return nullptr;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double dx = x - w / 2.0, dy = y - h / 2.0;
            const double r = std::sqrt(dx * dx + dy * dy) / (h / 2.0);
            const double glow = std::max(0.0, 1.0 - r);
            const bool ring = std::fmod(r * 6.0, 1.0) < 0.08 && r < 1.0;
            int red = int(40 + 200 * glow) + seed * 30, green = int(60 + 150 * glow), blue = int(120 - 60 * glow);
            if (ring)
                red = green = blue = 250;
            image->mBits[size_t(y * w + x)] = Rgb(red, green, blue);
        }
    }
    return image;
}

DtmNode Backdrop() { return Node("sprBack", 3, 0, With(Rect(0, 0, 800, 600), {{"_keyImg", "IMG_MENU_BACK"}})); }

}  // namespace

DtmNode Node(const std::string& name, uint32_t kind, uint32_t subtype, DtmProperties properties)
{
    return DtmNode{name, kind, subtype, std::move(properties), {}};
}

DtmProperties Rect(int x, int y, int w, int h)
{
    return {{"_intX", std::to_string(x)}, {"_intY", std::to_string(y)}, {"_intWidth", std::to_string(w)},
            {"_intHeight", std::to_string(h)}};
}

DtmProperties With(DtmProperties a, const DtmProperties& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

DtmNode Text(const std::string& name, int x, int y, int w, int h, const std::string& key, const char* font,
             const char* color)
{
    return Node(name, 4, 0,
                With(Rect(x, y, w, h), {{"_keyText", key},
                                        {"_intAlign", "0"},
                                        {"_strFontName", font},
                                        {"_intLineSpacing", "-1"},
                                        {"_colorItem", color}}));
}

DtmNode Button(const std::string& name, int x, int y, int w, const std::string& textKey)
{
    return Node(name, 5, 0,
                With(Rect(x, y, w, 44), {{"_keyImg", "IMG_MENU_BUTTON"},
                                         {"_keyText", textKey},
                                         {"_intDeltaX", "0"},
                                         {"_intDeltaY", "0"},
                                         {"_strFontName", "FONT_GENERAL"},
                                         {"_colorItem", kWhite}}));
}

void AddUiImage(GeneratorContext& ctx, DtmWriter& writer, const UiImage& image)
{
    ctx.files.Add(std::string("data/ui/") + image.file + ".png", EncodePng(image.width, image.height, image.pixels));
    writer.AddImage({{"key", image.key},
                     {"path", std::string("data\\ui\\") + image.file + ".png"},
                     {"preload", "1"},
                     {"column", std::to_string(image.columns)},
                     {"row", "1"}});
}

std::string SplashParamIni(int showTime, int fadeTime, uint32_t backRgb)
{
    return "[main]\r\nshow_time=" + std::to_string(showTime) + "\r\nfade_time=" + std::to_string(fadeTime) +
           "\r\n\r\n[back_color]\r\nred=" + std::to_string(backRgb >> 16 & 255) +
           "\r\ngreen=" + std::to_string(backRgb >> 8 & 255) + "\r\nblue=" + std::to_string(backRgb & 255) + "\r\n";
}

void AddFrontEndScreens(GeneratorContext& ctx, DtmWriter& writer)
{
    const UiImage images[] = {
        {"IMG_MENU_BACK", "menu_back", 1, 800, 600, DrawMenuBackdrop(800, 600)},
        {"IMG_MENU_BUTTON", "menu_button", 4, 4 * 200, 44, DrawButtonFaces(200, 44)},
        {"IMG_LOAD_GROOVE", "load_groove", 1, 400, 24, DrawBar(400, 24, false)},
        {"IMG_LOAD_FILL", "load_fill", 1, 400, 24, DrawBar(400, 24, true)},
        {"cursor", "cursor", 1, 32, 32, DrawPointer()},
    };
    for (const UiImage& image : images)
        AddUiImage(ctx, writer, image);
    const std::pair<const char*, const char*> texts[] = {
        {"TXT_LOADING", "Loading..."},   {"TXT_CLICK_HERE", "Continue"},  {"TXT_GAME_TITLE", "Orvo Cat"},
        {"TXT_WELCOME", "Welcome,"},     {"TXT_START", "Play"},           {"TXT_PLAYER", "Player"},
        {"TXT_OPTIONS", "Options"},      {"TXT_SCORES", "Highscores"},    {"TXT_SHOP", "Shop"},
        {"TXT_EXIT", "Exit"},            {"TXT_GAME_OVER", "Game over"},  {"TXT_TRY_AGAIN", "Try this level again?"},
        {"TXT_YES", "Yes"},              {"TXT_NO", "No"},
    };
    for (const auto& [key, text] : texts)
        writer.AddText(key, text);

    writer.AddTree(Node("mnSplash", 1, 0, {}));

    DtmNode loading = Node("mnLoading", 1, 0, {});
    loading.children.push_back(Backdrop());
    loading.children.push_back(Text("txtTitle", 0, 150, 800, 60, "TXT_GAME_TITLE", "FONT_STAGE", kCream));
    loading.children.push_back(Text("txtLoading", 0, 340, 800, 40, "TXT_LOADING", "FONT_GENERAL", kWhite));
    loading.children.push_back(Node("loadingBar", 3, 1,
                                    With(Rect(200, 400, 400, 24), {{"_keyImg", "IMG_LOAD_FILL"},
                                                                   {"_keyImgBackBar", "IMG_LOAD_GROOVE"},
                                                                   {"_strTypeBar", "HOR_LEFT"},
                                                                   {"_floatDelta", "0.02"}})));
    loading.children.push_back(Button("btnClickHere", 300, 460, 200, "TXT_CLICK_HERE"));
    writer.AddTree(std::move(loading));

    DtmNode menu = Node("mnMainMenu", 1, 0, {});
    menu.children.push_back(Backdrop());
    AddMainMenuEffects(menu);
    menu.children.push_back(Text("txtTitle", 0, 40, 800, 60, "TXT_GAME_TITLE", "FONT_STAGE", kCream));
    menu.children.push_back(Text("welcome_txt", 0, 120, 800, 30, "TXT_WELCOME", "FONT_GENERAL", kWhite));
    const std::pair<const char*, const char*> buttons[] = {
        {"btnStart", "TXT_START"},  {"btnWelcome", "TXT_PLAYER"}, {"btnOptions", "TXT_OPTIONS"},
        {"btnScore", "TXT_SCORES"}, {"btnShop", "TXT_SHOP"},      {"btnExit", "TXT_EXIT"},
    };
    int y = 170;
    for (const auto& [name, text] : buttons) {
        menu.children.push_back(Button(name, 300, y, 200, text));
        y += 60;
    }
    writer.AddTree(std::move(menu));

    DtmNode over = Node("mnGameOver", 1, 0, {});
    over.children.push_back(Backdrop());
    over.children.push_back(Text("txtGameOver", 0, 160, 800, 60, "TXT_GAME_OVER", "FONT_STAGE", kCream));
    over.children.push_back(Text("txtTryAgain", 0, 260, 800, 30, "TXT_TRY_AGAIN", "FONT_GENERAL", kWhite));
    over.children.push_back(Button("btnYes", 180, 360, 200, "TXT_YES"));
    over.children.push_back(Button("btnNo", 420, 360, 200, "TXT_NO"));
    writer.AddTree(std::move(over));
}

bool AddSplashData(GeneratorContext& ctx)
{
    ctx.files.Add("data/splash/param.ini", SplashParamIni(300, 200, 0x000000));
    const std::pair<const char*, int> pictures[] = {{"dev", 0}, {"splash00", 3}};
    for (const auto& [name, seed] : pictures) {
        ImageLib::Image* picture = DrawSplashPicture(seed ? 800 : 640, seed ? 600 : 360, seed);
        const std::string work = ctx.workFolder + "/" + name + ".jpg";
        std::vector<uint8_t> bytes;
        const bool ok = picture != nullptr && ImageLib::SaveJpeg(work, *picture) && Platform::ReadWholeFile(work, bytes);
        delete picture;
        if (!ok) {
            ctx.error = std::string("cannot write the splash picture ") + name;
            return false;
        }
        ctx.files.Add(std::string("data/splash/") + name + ".jpg", std::move(bytes));
    }
    return true;
}

}  // namespace DataGen
