/*
 * Draws the images of the menu effects and the shop from per-pixel functions and builds the
 * control trees that use them. AddUiEffectsAndShop writes the images first, then the texts, then
 * the trees for the effects, the shop and its tutorial dialog. Images, texts and controls are tied
 * together by string keys alone, so the keys that ShopTree builds must come out the same as those
 * in ShopImages and AddUiEffectsAndShop. AddMainMenuEffects and AddTitleScreenEffects instead
 * append their sprites to a tree the caller owns.
 */
#include "tools/datagen/content/ui_effects_data.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/datagen/content/front_end_data.hpp"
#include "tools/datagen/formats/png_writer.hpp"

namespace DataGen {

namespace {

using Pixel = std::function<uint32_t(int x, int y)>;

// Alpha is a fraction that is clamped after scaling, so a caller may pass 1.5 to get a wider
// opaque middle; 0.85 becomes 217. The colours are packed as they come and must lie in 0..255, or
// they run into the next channel.
uint32_t Argb(double a, int r, int g, int b)
{
    const uint32_t alpha = uint32_t(std::clamp(std::lround(a * 255.0), 0l, 255l));
    return alpha << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

// 1 at the centre of an ellipse filling the box, falling to 0 at its rim.
double Falloff(int x, int y, int w, int h)
{
    // Scales the pixel's centre so that the rim lies at distance 1 for any box. The corners lie
    // farther out and are cut to 0. In a box of even size no pixel sits exactly on the centre: in
    // 8 x 8 the middle ones reach about 0.82.
    const double dx = (x + 0.5 - w / 2.0) / (w / 2.0), dy = (y + 0.5 - h / 2.0) / (h / 2.0);
    return std::max(0.0, 1.0 - std::sqrt(dx * dx + dy * dy));
}

// The rim counts as inside. The radii are divisors and must not be 0.
bool InEllipse(double x, double y, double cx, double cy, double rx, double ry)
{
    const double dx = (x - cx) / rx, dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1.0;
}

// One image to draw. The height covers all cel rows together: fx_anim is 256 high with 8 rows, so
// a cel is 32 high.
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
    // Runs the pixel function over the whole image before returning and keeps no reference to it,
    // so a function may refer to the caller's locals.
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
    // The order is fixed: rectangle, image, then the extra keys. Extra keys are appended without a
    // check for duplicates.
    DtmProperties properties = {{"_intX", std::to_string(x)},
                                {"_intY", std::to_string(y)},
                                {"_intWidth", std::to_string(w)},
                                {"_intHeight", std::to_string(h)}};
    // A sprite without a picture, such as fxParticles, gets no image key at all rather than an
    // empty one.
    if (!image.empty())
        properties.push_back({"_keyImg", image});
    properties.insert(properties.end(), more.begin(), more.end());
    return DtmNode{name, 3, subtype, std::move(properties), {}};
}

// ------------------------------------------------------------ effect images

std::vector<UiImageSpec> EffectImages()
{
    // Many functions repeat the size given in front of them, as in Falloff(x, y, 128, 64), so the
    // two have to change together. A returned 0 is a fully transparent pixel.
    return {
        {"fx_background", "fx/background", 200, 150, 1,
         [](int, int y) { return Argb(1, 10, 30 + y / 3, 70 + y / 2); }},
        {"fx_cloud", "fx/cloud", 128, 64, 1,
         [](int x, int y) { return Argb(std::min(1.0, Falloff(x, y, 128, 64) * 2.5), 245, 248, 255); }},
        {"fx_leaf", "fx/leaf", 48, 24, 1,
         [](int x, int y) {
             if (!InEllipse(x + 0.5, y + 0.5, 24, 12, 23, 10))
                 return 0u;
             // Row 12 is the darker vein; elsewhere the green rises with x, to at most 207 at the
             // right.
             return y == 12 ? Argb(1, 30, 90, 20) : Argb(1, 60, 160 + x, 40);
         }},
        {"fx_eyes", "fx/eyes", 32, 12, 1,
         [](int x, int y) {
             for (double cx : {8.0, 24.0}) {
                 // The pupil lies within the eye, so it has to be tested first or the pale colour
                 // would cover it.
                 if (InEllipse(x + 0.5, y + 0.5, cx, 6, 2, 2))
                     return Argb(1, 0, 0, 0);
                 if (InEllipse(x + 0.5, y + 0.5, cx, 6, 6, 5))
                     return Argb(1, 255, 250, 200);
             }
             return 0u;
         }},
        {"fx_arrow", "fx/arrow", 32, 32, 1,
         [](int x, int y) {
             // The head widens by a pixel on each side per row, from one column at the top to 31
             // at row 15; the shaft below is 11 wide.
             const bool head = y < 16 && std::abs(x - 16) <= y;
             const bool shaft = y >= 16 && std::abs(x - 16) <= 5;
             return head || shaft ? Argb(1, 250, 200, 40) : 0u;
         }},
        {"fx_glow", "fx/glow", 64, 64, 1,
         [](int x, int y) { return Argb(Falloff(x, y, 64, 64), 255, 230, 120); }},
        {"fx_anim", "fx/anim", 32, 256, 8,
         [](int x, int y) {
             // The cel number comes from the row, and y % 32 is the row within the cel. The dot's
             // centre moves from 4 to 25 over the eight cels, so with its radius of 4 it stays
             // inside the 32 pixels.
             const int frame = y / 32;
             return InEllipse(x + 0.5, (y % 32) + 0.5, 4 + frame * 3, 16, 4, 4) ? Argb(1, 255, 80 + frame * 20, 80)
                                                                               : Argb(0.3, 20, 20, 40);
         }},
        {"fx_spark", "fx/spark", 8, 8, 1, [](int x, int y) { return Argb(Falloff(x, y, 8, 8), 255, 255, 255); }},
        // The fish faces left: head at x 0, tail at the right.
        {"fx_fish", "fx/fish", 40, 16, 1,
         [](int x, int y) {
             const bool body = InEllipse(x + 0.5, y + 0.5, 15, 8, 14, 6);
             // The tail opens to the right: half a height of 1 row at x 28 and of 6 at x 39. It
             // starts inside the body's end, which leaves no gap.
             const bool tail = x >= 28 && std::abs(y - 8) <= (x - 26) / 2;
             // The eye comes before the body, which would otherwise hide it.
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
             // The radii 96 and 36 leave a margin of 4 pixels on each side of the 200 x 80 mask.
             const int r = InEllipse(x + 0.5, y + 0.5, 100, 40, 96, 36) ? 255 : 0;
             return Argb(1, r, 0, 0);
         }},
        {"fx_water_texture", "fx/water_texture", 64, 64, 1,
         [](int x, int y) {
             // Upright stripes whose columns are shifted by up to two pixels from row to row,
             // which makes them waver. The wave runs from 0 to 1, so red stays in 60..140 and
             // green in 140..220.
             const double wave = 0.5 + 0.5 * std::sin((x + 2.0 * std::sin(y * 0.3)) * 0.4);
             return Argb(1, 60 + int(wave * 80), 140 + int(wave * 80), 230);
         }},
        {"fx_caustic", "fx/caustic", 64, 64, 1,
         [](int x, int y) {
             // The pattern is brightest where the two sines cancel out. Their sum can reach 2, so
             // 1 - a would turn negative and is held at 0.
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

// Used for the menu itself and, through EffectsTree, for the effects screen. It only appends, so
// children already in the tree stay in front of these in the list.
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
    // Has no picture or area of its own; fxSparkles below refers to it by name.
    add(Sprite("fxParticles", 6, 0, 0, 0, 0, "", {{"_intMaxParticles", "300"}, {"_intMaxEmitters", "4"}}));
    // _strOwnerName must repeat the name of the particle sprite exactly.
    add(Sprite("fxSparkles", 5, 380, 520, 80, 20, "fx_spark",
               {{"_strOwnerName", "fxParticles"}, {"_floatRate", "40"}, {"_intMinTime", "800"},
                {"_intDeltaTime", "400"}, {"_intPosType", "2"}, {"_floatVelY", "-1.5"}, {"_floatVelRadius1", "0.2"},
                {"_floatVelRadius2", "0.6"}, {"_intAdd", "1"}, {"_floatCenterScale", "2"},
                {"_intFinishOpacity", "0"}, {"_colorItemFinish", "65535"}}));
    // Takes two images, the fish and a gloss of the same 40 x 16 size, whose highlight is drawn to
    // lie on the fish's back.
    add(Sprite("fxHorde", 7, 100, 250, 300, 150, "fx_fish",
               {{"_intNumSquad", "2"}, {"_intNumFish0", "6"}, {"_intNumFish1", "10"}, {"_floatScale", "0.8"},
                {"_keyImgGlossItem", "fx_gloss"}}));
    add(Sprite("fxFishArea", 12, 0, 470, 800, 80, "fx_fish", {{"_intNumFish", "5"}, {"_keyImgShadow", "fx_shadow"}}));
    // The rectangle has the size of fx_water and its mask, 200 x 80, while the texture is a
    // smaller 64 x 64 image.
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

// A calmer set for the title: slower clouds, longer glow periods, fewer particles. The names are
// the same as in AddMainMenuEffects, so calling both on one tree would give it two children of
// each such name.
void AddTitleScreenEffects(DtmNode& menu)
{
    auto add = [&](DtmNode node) { menu.children.push_back(std::move(node)); };
    add(Sprite("fxCloudLeft", 3, 40, 60, 220, 90, "fx_cloud", {{"_floatVelocity", "-0.3"}}));
    add(Sprite("fxCloudRight", 3, 560, 110, 180, 70, "fx_cloud", {{"_floatVelocity", "0.2"}}));
    add(Sprite("fxGlow", 14, 520, 270, 160, 160, "fx_glow",
               {{"_intRotatePeriod", "6000"}, {"_intOpacityPeriod", "900"}, {"_intOpacityMin", "90"},
                {"_intScalePeriod", "700"}, {"_floatScaleMin", "0.9"}, {"_floatScaleMax", "1.0"}}));
    // The lake's surface along the whole shore; the rock is drawn over it.
    add(Sprite("fxWave", 9, 0, 426, 800, 24, "fx_wave"));
    add(Sprite("fxFishArea", 12, 0, 480, 800, 100, "fx_fish", {{"_intNumFish", "6"}, {"_keyImgShadow", "fx_shadow"}}));
    add(Sprite("fxEyes", 11, 716, 404, 32, 12, "fx_eyes",
               {{"_intShowBaseDelay", "600"}, {"_intShowNoiseDelay", "400"}, {"_intHideBaseDelay", "300"},
                {"_intHideNoiseDelay", "200"}}));
    add(Sprite("fxParticles", 6, 0, 0, 0, 0, "", {{"_intMaxParticles", "200"}, {"_intMaxEmitters", "2"}}));
    // Tied to the fxParticles of this tree by name, as in the main menu, with a lower rate to suit
    // the smaller limits.
    add(Sprite("fxSparkles", 5, 570, 440, 60, 30, "fx_spark",
               {{"_strOwnerName", "fxParticles"}, {"_floatRate", "12"}, {"_intMinTime", "700"},
                {"_intDeltaTime", "400"}, {"_intPosType", "2"}, {"_floatVelY", "-0.6"}, {"_floatVelRadius1", "0.1"},
                {"_floatVelRadius2", "0.3"}, {"_intAdd", "1"}, {"_floatCenterScale", "1.5"},
                {"_intFinishOpacity", "0"}, {"_colorItemFinish", "65535"}}));
}

namespace {

// The background goes in first, ahead of the effects that are appended behind it in the list.
DtmNode EffectsTree()
{
    DtmNode screen{kEffectsTreeName, 1, 0, {}, {}};
    screen.children.push_back(Sprite("fxBackground", 0, 0, 0, 800, 600, "fx_background"));
    AddMainMenuEffects(screen);
    return screen;
}

// -------------------------------------------------------------------- shop

const char* const kShopItems[] = {"home", "land", "ship", "veran"};
// The price of stages 1 to 5, the same for each place. Each stage costs 6000 more than the one
// before; a whole place comes to 75000 and all four to 300000.
const int kShopPrices[] = {3000, 9000, 15000, 21000, 27000};
// Names and descriptions run parallel to kShopItems, and the same index selects the case in
// PlacePixel. Reordering one means reordering all of them.
const char* const kShopNames[] = {"Cottage", "Orchard", "Boat", "Veranda"};
const char* const kShopAbout[] = {
    "A home of its own for the cat, from the first stones to the chimney.",
    "Fruit trees and flower beds around the cottage.",
    "A boat to sail down the river to the sea.",
    "A shady veranda by the water, with lanterns for the evenings.",
};

// The shop's layout: four cards side by side, each with its place's name,
// picture, a line about it, the stage on offer with its price, and the buy
// button.
constexpr int kCardTop = 66, kCardWidth = 180, kCardHeight = 428, kCardGap = 15, kCardsLeft = 20;
// Also the grid on which PlacePixel places its shapes. Their coordinates are plain numbers, so
// another size here would need them redrawn.
constexpr int kPictureWidth = 160, kPictureHeight = 120;
// Shared by the drawn button images and the sprites that show them, which keeps the faces
// unscaled.
constexpr int kShopButtonWidth = 132, kShopButtonHeight = 44;

// Gives keys and file names alike: "shop_", "home" and 1 make "shop_home01". Images and controls
// both use it, which keeps their keys equal.
std::string Numbered(const std::string& prefix, const std::string& item, int n)
{
    char digits[8];
    std::snprintf(digits, sizeof digits, "%02d", n);
    return prefix + item + digits;
}

// Multiplies before dividing, since y / h alone would be 0 in whole numbers. Red runs from 150 to
// 210 and green from 200 to 230 down the height.
uint32_t Sky(int y, int h) { return Argb(1, 150 + 60 * y / h, 200 + 30 * y / h, 245); }

// Left and top are inside, right and bottom outside, so boxes that share an edge neither overlap
// nor leave a gap.
bool InRect(int x, int y, int left, int top, int right, int bottom)
{
    return x >= left && x < right && y >= top && y < bottom;
}

// One stage of a place, on a w x h picture drawn on a 160 x 120 grid; each
// stage adds to the ones before. A stage of 0 is the empty site.
uint32_t PlacePixel(int item, int stage, int px, int py, int w, int h)
{
    // Maps the output pixel onto the grid. At 160 x 120 nothing changes; in the 50 wide icon
    // column 49 reads grid column 156, so the icon is the same drawing with columns skipped.
    const int x = px * kPictureWidth / w, y = py * kPictureHeight / h;
    const int ground = 92;
    uint32_t sky = Sky(y, kPictureHeight);
    // The first matching shape wins, so each case lists its parts from front to back, not in the
    // order of the stages. The >= tests keep the parts of earlier stages.
    switch (item) {
    case 0: {  // the cottage: stones, walls, roof, door and windows, chimney and fence
        // The chimney stands in front of the roof and is therefore tested before it, although it
        // comes two stages later.
        if (stage >= 5 && InRect(x, y, 100, 22, 112, 50))
            return Argb(1, 150, 70, 50);
        // The half width grows by three columns every two rows, from 4 at row 22 to 47 at row 51.
        // There the roof covers columns 33 to 127 and overhangs the walls, 42 to 117.
        if (stage >= 3 && y >= 22 && y < 52 && std::abs(x - 80) <= (y - 22) * 3 / 2 + 4)
            return Argb(1, 180, 60, 40);
        // Door and windows lie within the walls and have to come before them.
        if (stage >= 4 && (InRect(x, y, 72, 66, 88, ground) || InRect(x, y, 50, 60, 62, 72) || InRect(x, y, 98, 60, 110, 72)))
            return InRect(x, y, 72, 66, 88, ground) ? Argb(1, 110, 70, 30) : Argb(1, 250, 230, 130);
        if (stage >= 2 && InRect(x, y, 42, 52, 118, ground))
            return Argb(1, 235, 215, 170);
        // The stones reach six columns beyond the walls on each side; once the walls stand, only
        // those ends remain visible.
        if (stage >= 1 && InRect(x, y, 36, ground - 6, 124, ground))
            return Argb(1, 140, 140, 150);
        // Two columns in eight are posts, and row 80 is the rail that joins them.
        if (stage >= 5 && y >= 76 && y < ground && (x < 30 || x > 130) && (x % 8 < 2 || y == 80))
            return Argb(1, 240, 240, 240);
        break;
    }
    case 1: {  // the orchard: rows of trees and beds, more with each stage
        // One tree per stage, 32 columns apart. Crowns are at most 28 wide, so they do not touch,
        // and the fifth, centred on 144, still ends before column 160.
        for (int t = 0; t < stage; ++t) {
            const int cx = 16 + t * 32, cy = 50;
            const int dx = x - cx, dy = y - cy;
            // The crown is tested before the trunk, whose box starts at the crown's centre, so the
            // trunk shows only below the leaves. From stage 3 every ninth diagonal is coloured as
            // fruit.
            if (dx * dx + dy * dy < 14 * 14)
                return (x + y) % 9 == 0 && stage >= 3 ? Argb(1, 230, 60, 50) : Argb(1, 50, 140 + t * 10, 50);
            if (InRect(x, y, cx - 2, cy, cx + 3, ground))
                return Argb(1, 110, 70, 30);
        }
        // A pattern of 20 columns: seven pink, seven yellow and six left as grass.
        if (stage >= 4 && y >= ground && y < ground + 8 && x % 20 < 14)
            return x % 20 < 7 ? Argb(1, 240, 120, 180) : Argb(1, 250, 220, 80);
        break;
    }
    case 2: {  // the boat: keel, hull, mast, sail, flag, on the water
        // The water takes all rows from 88 down before any other test, so the boat's parts must
        // end above it, and the grass at the end of the function is not reached for this place.
        if (y >= ground - 4)
            return Argb(1, 60, 120, 190);
        if (stage >= 5 && InRect(x, y, 82, 8, 100, 18))
            return Argb(1, 230, 50, 50);
        // A triangle with its upright edge at the mast: no width at row 18, 38 columns at row 69.
        if (stage >= 4 && x >= 84 && x < 84 + (y - 18) * 3 / 4 && y >= 18 && y < 70)
            return Argb(1, 250, 250, 240);
        if (stage >= 3 && InRect(x, y, 78, 8, 83, 74))
            return Argb(1, 120, 80, 40);
        // The hull loses a column on each side per row, from 100 wide at row 70 to 66 at row 87.
        if (stage >= 2 && y >= 70 && y < ground - 4 && x >= 30 + (y - 70) && x < 130 - (y - 70))
            return Argb(1, 150, 90, 40);
        // Visible at stage 1 only; from stage 2 the hull covers these rows completely. The tall
        // box passed to InRect limits just the columns.
        if (stage >= 1 && y >= ground - 8 && y < ground - 4 && InRect(x, y, 50, 0, 110, 200))
            return Argb(1, 90, 60, 30);
        break;
    }
    default: {  // the veranda: floor, posts, roof, lanterns, chairs
        if (stage >= 4 && (x - 50) * (x - 50) + (y - 44) * (y - 44) < 25)
            return Argb(1, 255, 200, 80);
        if (stage >= 4 && (x - 110) * (x - 110) + (y - 44) * (y - 44) < 25)
            return Argb(1, 255, 200, 80);
        if (stage >= 3 && y >= 22 && y < 34 && x >= 20 - (34 - y) && x < 140 + (34 - y))
            return Argb(1, 120, 70, 40);
        // The chairs stand between the posts, touching none of them, and come before the floor.
        if (stage >= 5 && (InRect(x, y, 60, 66, 74, 86) || InRect(x, y, 88, 66, 102, 86)))
            return Argb(1, 200, 120, 60);
        // The posts run down to the ground line and are tested before the floor, so they appear to
        // stand in front of it.
        if (stage >= 2 && (InRect(x, y, 24, 34, 30, ground) || InRect(x, y, 130, 34, 136, ground) || InRect(x, y, 77, 34, 83, ground)))
            return Argb(1, 160, 110, 60);
        if (stage >= 1 && InRect(x, y, 16, ground - 6, 144, ground))
            return Argb(1, 190, 140, 80);
        break;
    }
    }
    // Reached where no part of the place covers the pixel. At stage 0 this is the whole picture,
    // except for the boat's water.
    if (y >= ground)
        return Argb(1, 80, 150, 60);
    return sky;
}

// Captures by value, because the function is stored in a UiImageSpec and called after this one has
// returned.
Pixel StagePicture(int item, int stage, int w, int h)
{
    return [=](int x, int y) { return PlacePixel(item, stage, x, y, w, h); };
}

// The empty site with the finished place sketched faintly on it: what the
// five stages build up to.
Pixel PlotPicture(int item)
{
    return [=](int x, int y) {
        const uint32_t site = PlacePixel(item, 0, x, y, kPictureWidth, kPictureHeight);
        const uint32_t done = PlacePixel(item, 5, x, y, kPictureWidth, kPictureHeight);
        // Where the finished place adds nothing, the site's colour is returned unchanged.
        if (done == site)
            return site;
        // Three parts site to one part finished place, for each channel: 200 and 100 give 175.
        auto mix = [&](int shift) { return (int(site >> shift & 255) * 3 + int(done >> shift & 255)) / 4; };
        return 0xFF000000u | uint32_t(mix(16)) << 16 | uint32_t(mix(8)) << 8 | uint32_t(mix(0));
    };
}

// A shop button face in the menu buttons' style (a rounded plate with a
// lighter upper half and a pale rim), in its colour, with its caption.
std::vector<uint32_t> DrawShopButton(int w, int h, uint32_t upper, uint32_t lower, const Lettering& caption)
{
    // Starts fully transparent; pixels outside the rounded corners are skipped below and stay so.
    std::vector<uint32_t> pixels(size_t(w * h), 0);
    const double radius = h * 0.45;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The distance to an inner box set in by the radius, 0 within its columns or rows.
            // Only in the corners are dx and dy both above 0, and there the radius test rounds
            // them off. For h = 44 the radius is 19.8.
            const double dx = std::max({radius - x, x - (w - 1 - radius), 0.0});
            const double dy = std::max({radius - y, y - (h - 1 - radius), 0.0});
            if (dx * dx + dy * dy > radius * radius)
                continue;
            // The rim is two pixels wide; the first and last two rows are named as well, so it
            // closes along the straight edges.
            const bool rim = dx * dx + dy * dy > (radius - 2) * (radius - 2) || y < 2 || y > h - 3;
            pixels[size_t(y * w + x)] = rim ? 0xFFFFF5DCu : y < h / 2 ? upper : lower;
        }
    // The caption comes last so that the plate does not paint over it.
    StampLettering(pixels, w, h, caption, w / 2, h / 2, 0xFFFFFF);
    return pixels;
}

// Returns 46 images: the back, the coin, and eleven for each of the four places.
std::vector<UiImageSpec> ShopImages()
{
    std::vector<UiImageSpec> images = {
        {"shop_back", "shop/back", 800, 600, 1,
         [](int x, int y) {
             // Two waves of different length make an uneven ridge between rows 340 and 460. The
             // green below stays in range down to row 599, where it is 96.
             const double hill = 400 + 40 * std::sin(x * 0.0125) + 20 * std::sin(x * 0.0325);
             return y > hill ? Argb(1, 70, 150 - (y - 380) / 4, 60) : Sky(y, 600);
         }},
        {"shop_coin", "shop/coin", 24, 24, 1,
         [](int x, int y) {
             if (!InEllipse(x + 0.5, y + 0.5, 12, 12, 11, 11))
                 return 0u;
             return InEllipse(x + 0.5, y + 0.5, 12, 12, 8, 8) ? Argb(1, 255, 215, 60) : Argb(1, 200, 140, 20);
         }},
    };
    for (int item = 0; item < 4; ++item) {
        const std::string name = kShopItems[item];
        images.push_back({std::string("shop_plot_") + name, std::string("shop/plot_") + name, kPictureWidth, kPictureHeight, 1, PlotPicture(item)});
        for (int n = 1; n <= 5; ++n) {
            images.push_back({Numbered("shop_", name, n), Numbered("shop/", name, n), kPictureWidth, kPictureHeight, 1,
                              StagePicture(item, n, kPictureWidth, kPictureHeight)});
            // The icon is drawn anew from the same shapes at 50 x 36 rather than scaled from the
            // large picture.
            images.push_back({Numbered("small_", name, n), Numbered("shop/small_", name, n), 50, 36, 1,
                              StagePicture(item, n, 50, 36)});
        }
    }
    return images;
}

// A text box of the shop written from the left edge of its box.
DtmNode LeftText(const std::string& name, int x, int y, int w, int h, const std::string& key, const char* color)
{
    return Node(name, 4, 0,
                With(Rect(x, y, w, h), {{"_keyText", key},
                                        {"_intAlign", "2"},
                                        {"_strFontName", "FONT_GENERAL"},
                                        {"_intLineSpacing", "-1"},
                                        {"_colorItem", color}}));
}

// Lays out the screen in absolute coordinates of 800 x 600. The parts of each card carry the
// place's name as in kShopItems, so a control can be found from the place alone.
DtmNode ShopTree()
{
    DtmNode screen{"mnShop", 1, 0, {}, {}};
    auto add = [&](DtmNode node) { screen.children.push_back(std::move(node)); };
    add(Sprite("spr_back", 0, 0, 0, 800, 600, "shop_back"));
    add(DataGen::Text("txtTitle", 0, 12, 800, 40, "shop_title", "FONT_STAGE", kCream));
    // The score counter where the flying coins land, (42, 26).
    add(Sprite("spr_coin", 0, 30, 14, 24, 24, "shop_coin"));
    add(LeftText("txt_scores", 62, 12, 160, 28, "shop_score", kWhite));
    for (int item = 0; item < 4; ++item) {
        const std::string name = kShopItems[item];
        // The cards start at 20, 215, 410 and 605, and the last one ends at 785, within the 800 of
        // the screen.
        const int left = kCardsLeft + item * (kCardWidth + kCardGap), middle = left + kCardWidth / 2;
        // The picture is centred in the card, with 10 pixels on each side, and starts at row 114.
        const int pictureLeft = middle - kPictureWidth / 2, pictureTop = kCardTop + 48;
        add(Sprite(std::string("spr_card_") + name, 0, left, kCardTop, kCardWidth, kCardHeight, "IMG_DLG_PANEL"));
        add(DataGen::Text(std::string("txt_name_") + name, left, kCardTop + 10, kCardWidth, 30, std::string("shop_name_") + name,
                          "FONT_STAGE_NAME", kCream));
        add(Sprite("spr_plot_" + name, 0, pictureLeft, pictureTop, kPictureWidth, kPictureHeight, std::string("shop_plot_") + name));
        // The plot and all five stages share one rectangle. Each stage carries its own price in
        // _iCost, with n - 1 because stages count from 1 and the array from 0.
        for (int n = 1; n <= 5; ++n)
            add(Sprite(Numbered("spr_", name, n), 0, pictureLeft, pictureTop, kPictureWidth, kPictureHeight,
                       Numbered("shop_", name, n), {{"_iCost", std::to_string(kShopPrices[n - 1])}}));
        // Runs from row 242 to 312, which leaves 20 rows before the offer line at 332. A longer
        // description has to fit these 70 rows.
        add(DataGen::Text(std::string("txt_about_") + name, left + 10, pictureTop + kPictureHeight + 8, kCardWidth - 20, 70,
                          std::string("shop_about_") + name, "FONT_TUTORIAL", kWhite));
        add(DataGen::Text(std::string("txt_offer_") + name, left, kCardTop + 266, kCardWidth, 22, "shop_offer", "FONT_TUTORIAL",
                          kCream));
        // Starts with the picture of stage 1, the first one on offer.
        add(Sprite(std::string("spr_icon_") + name, 0, left + 18, kCardTop + 294, 50, 36, Numbered("small_", name, 1)));
        add(LeftText(std::string("txt_") + name + "_icon", left + 74, kCardTop + 300, kCardWidth - 84, 24, "", kCream));
        // The tree names the green face only; the red and the grey one are loaded as images of the
        // same size, so they fit this rectangle too.
        add(Sprite(std::string("spr_btn_") + name, 0, middle - kShopButtonWidth / 2, kCardTop + 356, kShopButtonWidth,
                   kShopButtonHeight, "shop_green"));
    }
    add(DataGen::Button("button_menu", 40, 532, 160, "shop_menu"));
    add(DataGen::Button("button_next", 600, 532, 160, "shop_next"));
    return screen;
}

// A 400 x 300 dialog centred on the screen. Its children use screen coordinates, not offsets from
// the dialog: the panel repeats 200, 150, so moving the dialog means moving each child.
DtmNode ShopTutorialTree()
{
    DtmNode dialog{"dlgShopTutorial", 2, 0,
                   {{"_intX", "200"}, {"_intY", "150"}, {"_intWidth", "400"}, {"_intHeight", "300"}},
                   {}};
    dialog.children.push_back(Sprite("spr_panel", 0, 200, 150, 400, 300, "IMG_DLG_PANEL"));
    dialog.children.push_back(DataGen::Text("txt_title", 200, 165, 400, 36, "shop_title", "FONT_STAGE", kCream));
    dialog.children.push_back(DataGen::Text("txt_tutorial", 230, 215, 340, 140, "shop_tutorial", "FONT_GENERAL", kWhite));
    dialog.children.push_back(DataGen::Button("button_ok", 300, 380, 200, "TXT_OK"));
    return dialog;
}

}  // namespace

// Fails only when a caption cannot be lettered. By then the effect and shop images have been
// added, but none of the texts or trees.
bool AddUiEffectsAndShop(GeneratorContext& ctx, DtmWriter& writer)
{
    for (const UiImageSpec& spec : EffectImages())
        AddImage(ctx, writer, spec);
    for (const UiImageSpec& spec : ShopImages())
        AddImage(ctx, writer, spec);
    // The buy button: green when the score pays the next stage, red when it
    // does not, grey when the place is complete.
    const struct {
        const char* key;
        const char* file;
        const char* caption;
        uint32_t upper, lower;
    } buttons[] = {
        {"shop_green", "shop/btn_green", "Buy", 0xFF50B450u, 0xFF2E8A36u},
        {"shop_red", "shop/btn_red", "Need more", 0xFFC85040u, 0xFF983228u},
        {"shop_gray", "shop/btn_gray", "Complete", 0xFF8C8C8Cu, 0xFF6A6A6Au},
    };
    for (const auto& button : buttons) {
        Lettering caption;
        if (!Letter(ctx, button.caption, 16, caption))
            return false;
        // The face is drawn as a whole first because the lettering spans many pixels; the pixel
        // function below then merely copies from it. Holding it by reference works because
        // AddImage finishes with it inside this iteration.
        const std::vector<uint32_t> pixels =
            DrawShopButton(kShopButtonWidth, kShopButtonHeight, button.upper, button.lower, caption);
        AddImage(ctx, writer, {button.key, button.file, kShopButtonWidth, kShopButtonHeight, 1,
                               [&](int x, int y) { return pixels[size_t(y * kShopButtonWidth + x)]; }});
    }
    writer.AddText("shop_complete", "Complete");
    writer.AddText("shop_score", "0000000");
    writer.AddText("shop_title", "Shop");
    writer.AddText("shop_offer", "Next stage:");
    writer.AddText("shop_menu", "Menu");
    writer.AddText("shop_next", "World map");
    // Builds the same keys that ShopTree gives to the name and description of each card.
    for (int item = 0; item < 4; ++item) {
        writer.AddText(std::string("shop_name_") + kShopItems[item], kShopNames[item]);
        writer.AddText(std::string("shop_about_") + kShopItems[item], kShopAbout[item]);
    }
    writer.AddText("shop_tutorial",
                   "Spend your score on the four places of the valley. Each one grows in five stages: "
                   "press a green Buy button to build the next stage. A red button needs more score.");
    writer.AddTree(EffectsTree());
    writer.AddTree(ShopTree());
    writer.AddTree(ShopTutorialTree());
    return true;
}

}  // namespace DataGen
