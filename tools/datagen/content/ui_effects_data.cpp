#include "tools/datagen/content/ui_effects_data.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/datagen/formats/png_writer.hpp"

namespace DataGen {

namespace {

using Pixel = std::function<uint32_t(int x, int y)>;

uint32_t Argb(double a, int r, int g, int b)
{
    const uint32_t alpha = uint32_t(std::clamp(std::lround(a * 255.0), 0l, 255l));
    return alpha << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

// 1 at the centre of an ellipse filling the box, falling to 0 at its rim.
double Falloff(int x, int y, int w, int h)
{
    const double dx = (x + 0.5 - w / 2.0) / (w / 2.0), dy = (y + 0.5 - h / 2.0) / (h / 2.0);
    return std::max(0.0, 1.0 - std::sqrt(dx * dx + dy * dy));
}

bool InEllipse(double x, double y, double cx, double cy, double rx, double ry)
{
    const double dx = (x - cx) / rx, dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1.0;
}

struct UiImageSpec {
    std::string key;
    std::string file;  // under data/ui, without extension
    int width, height;
    int rows;  // cel rows
    Pixel pixel;
};

// Writes the image file and its table entry.
void AddImage(GeneratorContext& ctx, DtmWriter& writer, const UiImageSpec& spec)
{
    std::vector<uint32_t> pixels(size_t(spec.width * spec.height));
    for (int y = 0; y < spec.height; ++y)
        for (int x = 0; x < spec.width; ++x)
            pixels[size_t(y * spec.width + x)] = spec.pixel(x, y);
    ctx.files.Add("data/ui/" + spec.file + ".png", EncodePng(spec.width, spec.height, pixels));
    std::string path = "data\\ui\\" + spec.file + ".png";
    std::replace(path.begin(), path.end(), '/', '\\');
    writer.AddImage({{"key", spec.key},
                     {"path", path},
                     {"preload", "0"},
                     {"column", "1"},
                     {"row", std::to_string(spec.rows)}});
}

// A sprite record: the rectangle and image, then its own keys.
DtmNode Sprite(const std::string& name, uint32_t subtype, int x, int y, int w, int h, const std::string& image,
               DtmProperties more = {})
{
    DtmProperties properties = {{"_intX", std::to_string(x)},
                                {"_intY", std::to_string(y)},
                                {"_intWidth", std::to_string(w)},
                                {"_intHeight", std::to_string(h)}};
    if (!image.empty())
        properties.push_back({"_keyImg", image});
    properties.insert(properties.end(), more.begin(), more.end());
    return DtmNode{name, 3, subtype, std::move(properties), {}};
}

DtmNode Text(const std::string& name, int x, int y, int w, int h, const std::string& textKey)
{
    return DtmNode{name, 4, 0,
                   {{"_intX", std::to_string(x)}, {"_intY", std::to_string(y)}, {"_intWidth", std::to_string(w)},
                    {"_intHeight", std::to_string(h)}, {"_keyText", textKey}, {"_intAlign", "0"},
                    {"_strFontName", "FONT_GENERAL"}, {"_colorItem", "16777215"}},
                   {}};
}

DtmNode Button(const std::string& name, int x, int y, const std::string& textKey)
{
    return DtmNode{name, 5, 0,
                   {{"_intX", std::to_string(x)}, {"_intY", std::to_string(y)}, {"_intWidth", "80"},
                    {"_intHeight", "40"}, {"_keyImg", "IMG_BUTTON"}, {"_keyText", textKey},
                    {"_strFontName", "FONT_GENERAL"}, {"_colorItem", "16777215"}},
                   {}};
}

// ------------------------------------------------------------ effect images

std::vector<UiImageSpec> EffectImages()
{
    return {
        {"fx_background", "fx/background", 200, 150, 1,
         [](int, int y) { return Argb(1, 10, 30 + y / 3, 70 + y / 2); }},
        {"fx_cloud", "fx/cloud", 128, 64, 1,
         [](int x, int y) { return Argb(std::min(1.0, Falloff(x, y, 128, 64) * 2.5), 245, 248, 255); }},
        {"fx_leaf", "fx/leaf", 48, 24, 1,
         [](int x, int y) {
             if (!InEllipse(x + 0.5, y + 0.5, 24, 12, 23, 10))
                 return 0u;
             return y == 12 ? Argb(1, 30, 90, 20) : Argb(1, 60, 160 + x, 40);
         }},
        {"fx_eyes", "fx/eyes", 32, 12, 1,
         [](int x, int y) {
             for (double cx : {8.0, 24.0}) {
                 if (InEllipse(x + 0.5, y + 0.5, cx, 6, 2, 2))
                     return Argb(1, 0, 0, 0);
                 if (InEllipse(x + 0.5, y + 0.5, cx, 6, 6, 5))
                     return Argb(1, 255, 250, 200);
             }
             return 0u;
         }},
        {"fx_arrow", "fx/arrow", 32, 32, 1,
         [](int x, int y) {
             const bool head = y < 16 && std::abs(x - 16) <= y;
             const bool shaft = y >= 16 && std::abs(x - 16) <= 5;
             return head || shaft ? Argb(1, 250, 200, 40) : 0u;
         }},
        {"fx_glow", "fx/glow", 64, 64, 1,
         [](int x, int y) { return Argb(Falloff(x, y, 64, 64), 255, 230, 120); }},
        {"fx_anim", "fx/anim", 32, 256, 8,
         [](int x, int y) {
             const int frame = y / 32;
             return InEllipse(x + 0.5, (y % 32) + 0.5, 4 + frame * 3, 16, 4, 4) ? Argb(1, 255, 80 + frame * 20, 80)
                                                                               : Argb(0.3, 20, 20, 40);
         }},
        {"fx_spark", "fx/spark", 8, 8, 1, [](int x, int y) { return Argb(Falloff(x, y, 8, 8), 255, 255, 255); }},
        // The fish faces left: head at x 0, tail at the right.
        {"fx_fish", "fx/fish", 40, 16, 1,
         [](int x, int y) {
             const bool body = InEllipse(x + 0.5, y + 0.5, 15, 8, 14, 6);
             const bool tail = x >= 28 && std::abs(y - 8) <= (x - 26) / 2;
             if (InEllipse(x + 0.5, y + 0.5, 6, 6, 1.5, 1.5))
                 return Argb(1, 0, 0, 0);
             return body || tail ? Argb(1, 250, 130 + y * 4, 30) : 0u;
         }},
        {"fx_gloss", "fx/gloss", 40, 16, 1,
         [](int x, int y) { return InEllipse(x + 0.5, y + 0.5, 15, 6, 10, 2) ? Argb(0.8, 255, 255, 255) : 0u; }},
        {"fx_shadow", "fx/shadow", 40, 10, 1,
         [](int x, int y) { return Argb(Falloff(x, y, 40, 10) * 1.5, 0, 0, 20); }},
        {"fx_water", "fx/water", 200, 80, 1, [](int, int y) { return Argb(1, 20, 60 + y / 2, 140 + y); }},
        // The mask's red channel is the water's alpha: a rounded pool.
        {"fx_water_mask", "fx/water_mask", 200, 80, 1,
         [](int x, int y) {
             const int r = InEllipse(x + 0.5, y + 0.5, 100, 40, 96, 36) ? 255 : 0;
             return Argb(1, r, 0, 0);
         }},
        {"fx_water_texture", "fx/water_texture", 64, 64, 1,
         [](int x, int y) {
             const double wave = 0.5 + 0.5 * std::sin((x + 2.0 * std::sin(y * 0.3)) * 0.4);
             return Argb(1, 60 + int(wave * 80), 140 + int(wave * 80), 230);
         }},
        {"fx_caustic", "fx/caustic", 64, 64, 1,
         [](int x, int y) {
             const double a = std::fabs(std::sin(x * 0.2) + std::sin(y * 0.25 + x * 0.1));
             return Argb(std::max(0.0, 1.0 - a), 200, 240, 255);
         }},
        {"fx_wave", "fx/wave", 128, 32, 1,
         [](int, int y) { return y < 4 ? Argb(1, 230, 245, 255) : Argb(0.85, 30, 90, 170 + y); }},
        {"fx_skew", "fx/skew", 100, 100, 1,
         [](int x, int) { return (x / 10) % 2 ? Argb(1, 200, 40, 50) : Argb(1, 240, 200, 60); }},
    };
}

}  // namespace

void AddMainMenuEffects(DtmNode& menu)
{
    auto add = [&](DtmNode node) { menu.children.push_back(std::move(node)); };
    add(Sprite("fxCloudLeft", 3, 100, 30, 200, 100, "fx_cloud", {{"_floatVelocity", "-0.5"}}));
    add(Sprite("fxCloudRight", 3, 500, 60, 160, 80, "fx_cloud", {{"_floatVelocity", "0.3"}}));
    add(Sprite("fxLeaf", 2, 650, 80, 96, 48, "fx_leaf",
               {{"_floatAngleBase", "5"}, {"_floatAngleDelta", "20"}, {"_intCenterX", "-40"}, {"_intCenterY", "0"},
                {"_intPeriod", "2000"}}));
    add(Sprite("fxEyes", 11, 60, 400, 32, 12, "fx_eyes",
               {{"_intShowBaseDelay", "600"}, {"_intShowNoiseDelay", "400"}, {"_intHideBaseDelay", "300"},
                {"_intHideNoiseDelay", "200"}}));
    add(Sprite("fxArrow", 13, 720, 420, 32, 32, "fx_arrow"));
    add(Sprite("fxGlow", 14, 340, 250, 120, 120, "fx_glow",
               {{"_intRotatePeriod", "3000"}, {"_intOpacityPeriod", "500"}, {"_intOpacityMin", "60"},
                {"_intScalePeriod", "400"}, {"_floatScaleMin", "0.8"}, {"_floatScaleMax", "1.0"}}));
    add(Sprite("fxAnim", 15, 520, 420, 64, 64, "fx_anim", {{"_intPeriod", "800"}}));
    add(Sprite("fxParticles", 6, 0, 0, 0, 0, "", {{"_intMaxParticles", "300"}, {"_intMaxEmitters", "4"}}));
    add(Sprite("fxSparkles", 5, 380, 520, 80, 20, "fx_spark",
               {{"_strOwnerName", "fxParticles"}, {"_floatRate", "40"}, {"_intMinTime", "800"},
                {"_intDeltaTime", "400"}, {"_intPosType", "2"}, {"_floatVelY", "-1.5"}, {"_floatVelRadius1", "0.2"},
                {"_floatVelRadius2", "0.6"}, {"_intAdd", "1"}, {"_floatCenterScale", "2"},
                {"_intFinishOpacity", "0"}, {"_colorItemFinish", "65535"}}));
    add(Sprite("fxHorde", 7, 100, 250, 300, 150, "fx_fish",
               {{"_intNumSquad", "2"}, {"_intNumFish0", "6"}, {"_intNumFish1", "10"}, {"_floatScale", "0.8"},
                {"_keyImgGlossItem", "fx_gloss"}}));
    add(Sprite("fxFishArea", 12, 0, 470, 800, 80, "fx_fish", {{"_intNumFish", "5"}, {"_keyImgShadow", "fx_shadow"}}));
    add(Sprite("fxWater", 4, 480, 160, 200, 80, "fx_water",
               {{"_keyImgMask", "fx_water_mask"}, {"_keyImgTexture", "fx_water_texture"}, {"_floatTexScaleX", "2"},
                {"_floatTexScaleY", "1"}, {"_intVelocity", "300"}, {"_colorItemWater", "16777215"},
                {"_intAlphaColor", "160"}, {"_floatAngle", "30"}}));
    add(Sprite("fxCaustic", 8, 40, 160, 200, 80, "fx_caustic", {{"_intAlphaSpr", "140"}}));
    add(Sprite("fxWave", 9, 0, 560, 800, 40, "fx_wave"));
    add(Sprite("fxSkew", 10, 560, 300, 100, 100, "fx_skew",
               {{"_intSide", "3"}, {"_floatNoiseX", "6"}, {"_floatNoiseY", "3"}, {"_intNoisePeriodX", "2000"},
                {"_intNoisePeriodY", "1300"}}));
}

namespace {

DtmNode EffectsTree()
{
    DtmNode screen{kEffectsTreeName, 1, 0, {}, {}};
    screen.children.push_back(Sprite("fxBackground", 0, 0, 0, 800, 600, "fx_background"));
    AddMainMenuEffects(screen);
    return screen;
}

// -------------------------------------------------------------------- shop

const char* const kShopItems[] = {"home", "land", "ship", "veran"};
const int kShopPrices[] = {3000, 9000, 15000, 21000, 27000};

std::string Numbered(const std::string& prefix, const std::string& item, int n)
{
    char digits[8];
    std::snprintf(digits, sizeof digits, "%02d", n);
    return prefix + item + digits;
}

// One stage of an item: a ground line with as many buildings as the stage
// number, each in the item's colour.
Pixel StagePicture(int item, int stage, int w, int h)
{
    return [=](int x, int y) {
        const int ground = h * 3 / 4;
        if (y >= ground)
            return Argb(1, 60, 120, 50);
        const int slot = x * 5 / w;
        const int top = ground - (h / 2) * (slot + 1) / 5;
        if (slot < stage && y >= top && x % (w / 5) > 2)
            return Argb(1, 120 + item * 40, 90 + stage * 25, 200 - item * 40);
        return 0u;
    };
}

std::vector<UiImageSpec> ShopImages()
{
    std::vector<UiImageSpec> images = {
        {"shop_green", "shop/btn_green", 80, 30, 1, [](int, int y) { return Argb(1, 40, 170 - y, 60); }},
        {"shop_red", "shop/btn_red", 80, 30, 1, [](int, int y) { return Argb(1, 190 - y, 40, 40); }},
        {"shop_gray", "shop/btn_gray", 80, 30, 1, [](int, int y) { return Argb(1, 130 - y, 130 - y, 130 - y); }},
        {"shop_back", "shop/back", 200, 150, 1, [](int, int y) { return Argb(1, 40 + y / 4, 30, 60 + y / 3); }},
        // The two built-in particle kinds of the purchase sparkles.
        {"rocket_spark", "shop/rocket_spark", 8, 8, 1,
         [](int x, int y) { return Argb(Falloff(x, y, 8, 8) * 1.5, 255, 240, 200); }},
        {"firework_spark", "shop/firework_spark", 6, 6, 1,
         [](int x, int y) { return Argb(Falloff(x, y, 6, 6) * 2.0, 255, 255, 255); }},
    };
    for (int item = 0; item < 4; ++item) {
        for (int n = 1; n <= 5; ++n) {
            const std::string name = kShopItems[item];
            images.push_back({Numbered("shop_", name, n), Numbered("shop/", name, n), 160, 120, 1,
                              StagePicture(item, n, 160, 120)});
            images.push_back({Numbered("small_", name, n), Numbered("shop/small_", name, n), 50, 36, 1,
                              StagePicture(item, n, 50, 36)});
        }
    }
    return images;
}

DtmNode ShopTree()
{
    DtmNode screen{"mnShop", 1, 0, {}, {}};
    auto add = [&](DtmNode node) { screen.children.push_back(std::move(node)); };
    add(Sprite("spr_back", 0, 0, 0, 800, 600, "shop_back"));
    add(Text("txt_scores", 20, 16, 200, 24, "shop_score"));
    for (int item = 0; item < 4; ++item) {
        const std::string name = kShopItems[item];
        const int left = item * 200;
        for (int n = 1; n <= 5; ++n)
            add(Sprite(Numbered("spr_", name, n), 0, left + 20, 100, 160, 120, Numbered("shop_", name, n),
                       {{"_iCost", std::to_string(kShopPrices[n - 1])}}));
        add(Sprite("spr_icon_" + name, 0, left + 30, 260, 50, 36, Numbered("small_", name, 1)));
        add(Text("txt_" + name + "_icon", left + 90, 268, 100, 20, ""));
        add(Sprite("spr_btn_" + name, 0, left + 60, 320, 80, 30, "shop_green"));
    }
    add(Button("button_menu", 40, 520, "shop_menu"));
    add(Button("button_next", 680, 520, "shop_next"));
    return screen;
}

DtmNode ShopTutorialTree()
{
    DtmNode dialog{"dlgShopTutorial", 2, 0,
                   {{"_intX", "200"}, {"_intY", "150"}, {"_intWidth", "400"}, {"_intHeight", "300"}},
                   {}};
    dialog.children.push_back(Sprite("spr_panel", 0, 200, 150, 400, 300, "IMG_PANEL"));
    dialog.children.push_back(Text("txt_tutorial", 220, 170, 360, 200, "shop_tutorial"));
    dialog.children.push_back(Button("button_ok", 360, 390, "TXT_OK"));
    return dialog;
}

}  // namespace

bool AddUiEffectsAndShop(GeneratorContext& ctx, DtmWriter& writer)
{
    for (const UiImageSpec& spec : EffectImages())
        AddImage(ctx, writer, spec);
    for (const UiImageSpec& spec : ShopImages())
        AddImage(ctx, writer, spec);
    writer.AddText("shop_complete", "Complete");
    writer.AddText("shop_score", "0000000");
    writer.AddText("shop_menu", "Menu");
    writer.AddText("shop_next", "Map");
    writer.AddText("shop_tutorial",
                   "Spend your score on the four places of the valley. Each one grows in five stages; "
                   "click an item whose button is green to buy its next stage.");
    writer.AddTree(EffectsTree());
    writer.AddTree(ShopTree());
    writer.AddTree(ShopTutorialTree());
    return true;
}

}  // namespace DataGen
