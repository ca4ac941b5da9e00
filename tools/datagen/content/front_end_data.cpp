/*
 * Paints the pictures of the title, loading and game over screens and of the two splash pictures,
 * and builds the screens' node trees. Drawing functions return rows of 0xAARRGGBB pixels;
 * AddUiImage stores them as PNG files and registers the keys by which the trees name them. Letter
 * turns the title into a coverage mask that DrawTitleLogo colours, so both AddFrontEndScreens and
 * AddSplashData need it before they can lay anything out, and return false if it fails. The small
 * node builders are shared with the dialogs. Most scenes use fixed coordinates for an 800 x 600
 * screen.
 */
#include "tools/datagen/content/front_end_data.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <tuple>

#include "framework/resources/image_lib.hpp"
#include "platform/files/files.hpp"
#include "tools/datagen/content/painting.hpp"
#include "tools/datagen/content/ui_effects_data.hpp"
#include "tools/datagen/formats/font_writer.hpp"
#include "tools/datagen/formats/png_writer.hpp"

namespace DataGen {

namespace {

// The cat's shapes are laid out in fixed coordinates for this size, so changing the number alone
// would crop the cat or leave empty space, not scale it.
constexpr int kTitleCatSize = 180;

// Clamping matters here because callers pass gradients that can leave the byte range, as
// DrawTitleLogo does above and below its letters.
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
            // On a 600-high picture the far hills stay between y 332 and 412 and the near ones
            // between 446 and 490, so the two lines never cross.
            const double far = h * 0.62 + 28 * std::sin(x * 0.011) + 12 * std::sin(x * 0.031 + 1.0);
            const double near = h * 0.78 + 22 * std::sin(x * 0.017 + 2.0);
            uint32_t c = Rgb(int(30 + 90 * t), int(40 + 60 * t), int(110 + 40 * t));
            // The near hills are tested first: a pixel below their line is below the far line too
            // and would otherwise get the far colour.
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
    // Indexed by cell and then by half, 0 for the upper and 1 for the lower. The order of the rows
    // is the order of the cells in the picture.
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
            // Splitting x into cell and column lets the rounding below work per face, so each one
            // gets its own four corners.
            const int cell = x / cellW, cx = x % cellW;
            // Distance outside the rounded rectangle's straight part.
            const double dx = std::max({radius - cx, cx - (cellW - 1 - radius), 0.0});
            const double dy = std::max({radius - y, y - (h - 1 - radius), 0.0});
            // Both distances are measured from an inner box that lies one radius inside the face,
            // so the test cuts only the corners. Skipped pixels keep the transparent 0 they were
            // created with.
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
            // The fill's red rises from 80 at the left to 229 at the right end of a 400-wide bar,
            // turning the green towards yellow. The groove is one flat colour.
            uint32_t c = lit ? Rgb(80 + x * 150 / w, 200, 90) : Rgb(25, 30, 40);
            if (lit && y == 3)
                c = Rgb(220, 255, 220);
            // The pale edge wins over the fill and its highlight, so both bars have the same
            // frame.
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
        // The right edge moves two pixels for every three rows: column 0 in row 0, 8 in row 12 and
        // 15 in row 23. Row 23 is drawn wholly in the outline colour to close the triangle.
        const int span = y * 2 / 3;
        for (int x = 0; x <= span; ++x)
            pixels[size_t(y * 32 + x)] = x == 0 || x == span || y == 23 ? 0xFF202020u : 0xFFFFFFFFu;
    }
    return pixels;
}

// Mixes rgb over the pixel by alpha (0-255); the result is opaque where
// either is.
uint32_t Over(uint32_t dst, uint32_t rgb, int alpha)
{
    alpha = std::clamp(alpha, 0, 255);
    const int da = int(dst >> 24);
    // The new colour's alpha plus what still shows of the old one. Alpha 128 over an opaque pixel
    // gives 128 + 255 * 127 / 255 = 255.
    const int oa = alpha + da * (255 - alpha) / 255;
    // With nothing visible there is no colour to work out, and mix() would divide by zero.
    if (oa == 0)
        return 0;
    // The colours are weighted by their alpha and divided by the result's. Over a clear pixel this
    // returns rgb unchanged, so soft edges on a clear field don't darken.
    auto mix = [&](int shift) {
        const int s = int(rgb >> shift & 255), d = int(dst >> shift & 255);
        return (s * alpha + d * da * (255 - alpha) / 255) / oa;
    };
    return uint32_t(oa) << 24 | uint32_t(mix(16)) << 16 | uint32_t(mix(8)) << 8 | uint32_t(mix(0));
}

// The title "Orvo Cat": warm letters from yellow to orange in a dark brown
// outline over a soft shadow, on a clear field.
std::vector<uint32_t> DrawTitleLogo(const Lettering& text, int w, int h)
{
    std::vector<uint32_t> pixels(size_t(w * h), 0);
    // The letters sit 3 pixels above the centre because the shadow reaches further down than up.
    // With the 24 spare rows the callers add, 9 stay above and 15 below, enough for an outline of
    // 4 and a shadow offset of 6.
    const int left = (w - text.width) / 2, top = (h - text.height) / 2 - 3;
    // Returns 0 outside the mask, so the search around a pixel may run past the letters' edges.
    auto coverage = [&](int x, int y) {
        x -= left;
        y -= top;
        return x < 0 || y < 0 || x >= text.width || y >= text.height ? 0 : int(text.coverage[size_t(y * text.width + x)]);
    };
    constexpr int kOutline = 4, kShadowX = 5, kShadowY = 6;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The outline: the strongest coverage within a disc around.
            int around = 0, shadow = 0;
            // Taking the maximum over a disc of radius 4 thickens the letters evenly in all
            // directions. The shadow uses the same thickened shape, looked up 5 pixels to the left
            // and 6 above, which moves it to the lower right.
            for (int dy = -kOutline; dy <= kOutline; ++dy)
                for (int dx = -kOutline; dx <= kOutline; ++dx)
                    if (dx * dx + dy * dy <= kOutline * kOutline) {
                        around = std::max(around, coverage(x + dx, y + dy));
                        shadow = std::max(shadow, coverage(x + dx - kShadowX, y + dy - kShadowY));
                    }
            // The layers go from bottom to top: shadow, outline, letter. The scaling keeps the
            // shadow's alpha at 110 or less, so it stays soft.
            uint32_t c = Over(0, Rgb(20, 10, 30), shadow * 110 / 255);
            c = Over(c, Rgb(70, 35, 10), around);
            // Runs from 0 at the top of the mask to 1 at its foot, taking the letters from (255,
            // 225, 100) to (255, 115, 30). The max() keeps an empty mask from dividing by zero.
            const double t = double(y - top) / std::max(1, text.height);
            c = Over(c, Rgb(255, int(225 - 110 * t), int(100 - 70 * t)), coverage(x, y));
            pixels[size_t(y * w + x)] = c;
        }
    }
    return pixels;
}

// The rock the cat sits on in the title screen's lake, at screen
// position (x, y): its colour, or 0 (clear) off the rock.
uint32_t TitleRockPixel(int x, int y)
{
    // An ellipse around (130, 470) with radii 120 and 55. DrawTitleRock's bounds follow from these
    // numbers, 130 - 120 = 10 and 470 - 55 = 415, and must change with them.
    const double rx = (x - 130) / 120.0, ry = (y - 470) / 55.0;
    if (rx * rx + ry * ry >= 1)
        return 0;
    // Lighter at the top, where ry is -1 and red is 150, than at the bottom, where it is 90. Rgb()
    // sets full alpha, so a rock pixel is never 0 and the callers can use 0 for "no rock".
    return Rgb(int(120 - 30 * ry), int(110 - 30 * ry), int(100 - 20 * ry));
}

// The rock alone, over the lake's surface band that runs along the whole
// shore: its bounds on the screen.
constexpr int kTitleRockX = 10, kTitleRockY = 415, kTitleRockW = 240, kTitleRockH = 110;

std::vector<uint32_t> DrawTitleRock()
{
    // Samples the same function at screen coordinates, so the picture covers the backdrop's own
    // rock exactly when placed at (kTitleRockX, kTitleRockY).
    std::vector<uint32_t> pixels(size_t(kTitleRockW * kTitleRockH));
    for (int y = 0; y < kTitleRockH; ++y)
        for (int x = 0; x < kTitleRockW; ++x)
            pixels[size_t(y * kTitleRockW + x)] = TitleRockPixel(kTitleRockX + x, kTitleRockY + y);
    return pixels;
}

// The title screen's landscape: an evening sky over far hills and a lake
// that mirrors a low sun, a rock on the left shore and a bush on the right.
std::vector<uint32_t> DrawTitleBackdrop(int w, int h)
{
    std::vector<uint32_t> pixels(size_t(w * h));
    // A fixed row, not a share of h. The water's division by h - horizon is reached only for rows
    // from 430 on, so h is larger than that whenever it runs.
    const int horizon = 430;
    const double sunX = 600, sunY = 350, sunR = 38;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint32_t c;
            if (y < horizon) {
                const double t = double(y) / horizon;
                c = Rgb(int(40 + 215 * t * t), int(60 + 120 * t * t), int(130 - 10 * t));
                const double dx = x - sunX, dy = y - sunY, d = std::sqrt(dx * dx + dy * dy);
                // The glow's alpha falls from 120 at the sun's rim to 0 at three radii: 76 pixels
                // from the centre it is 60.
                if (d < sunR)
                    c = Rgb(255, 240, 190);
                else if (d < sunR * 3)
                    c = Over(c, Rgb(255, 220, 150), int(120 * (1 - (d - sunR) / (sunR * 2))));
                // The hills are painted after the sun, so they hide the part of it that lies below
                // their line.
                const double far = 360 + 22 * std::sin(x * 0.013 + 0.5) + 12 * std::sin(x * 0.041);
                if (y > far)
                    c = Rgb(int(110 + 40 * (y - far) / 70), 80, 120);
            } else {
                const double t = double(y - horizon) / (h - horizon);
                c = Rgb(int(60 - 30 * t), int(100 - 40 * t), int(160 - 50 * t));
                // The sun's broken reflection and light ripples.
                const bool glint = std::fabs(x - sunX) < 30 + 40 * t && std::sin(y * 0.9 + x * 0.05) > 0.3;
                // The reflection widens downwards, from 30 to 70 pixels on each side of the sun's
                // column, while its alpha fades from 200 to 0. The sine in the test breaks it into
                // slanting streaks.
                if (glint)
                    c = Over(c, Rgb(255, 230, 170), int(200 * (1 - t)));
                else if (std::sin(y * 0.5 + std::sin(x * 0.02) * 3) > 0.92)
                    c = Over(c, Rgb(200, 220, 255), 60);
            }
            // The rock the cat sits on.
            if (const uint32_t rock = TitleRockPixel(x, y); rock != 0)
                c = rock;
            // A dark bush on the right shore.
            const double bx = (x - 735) / 80.0, by = (y - 420) / 45.0;
            // The ellipse would reach down to y 465; the cut at 440 gives the bush a flat foot.
            // Its right side runs off the 800-wide screen.
            if (bx * bx + by * by < 1 && y < 440)
                c = Rgb(20, int(62 + 14 * std::sin(x * 0.21 + std::sin(y * 0.17) * 2.0)), 35);
            pixels[size_t(y * w + x)] = c;
        }
    }
    return pixels;
}

// A ginger cat sitting side-on, looking right, its tail curled round its
// feet: outlined shapes with darker stripes.
std::vector<uint32_t> DrawTitleCat(int w, int h)
{
    // The building block of most shapes below; the border counts as inside.
    auto inEllipse = [](double x, double y, double cx, double cy, double rx, double ry) {
        const double dx = (x - cx) / rx, dy = (y - cy) / ry;
        return dx * dx + dy * dy <= 1;
    };
    auto head = [&](double x, double y) { return inEllipse(x, y, 118, 58, 34, 30); };
    auto ear = [&](double x, double y, double tipX) {
        // A triangle from the head's top to a tip above it.
        const double base = 44, top = 14;
        if (y < top || y > base)
            return false;
        // The half width grows from 0 at the tip to 11 at the base, while the middle leans towards
        // the head's centre at x 118. The ear with its tip at 100 is centred on 107.5 at its base,
        // the other, from 136, on 128.5.
        const double half = 11 * (y - top) / (base - top);
        const double mid = tipX + (y - top) * (tipX < 118 ? 0.25 : -0.25);
        return std::fabs(x - mid) <= half;
    };
    auto body = [&](double x, double y) { return inEllipse(x, y, 82, 118, 50, 46) || inEllipse(x, y, 110, 95, 22, 30); };
    auto tail = [&](double x, double y) {
        // Curling up behind the back: a band along an ellipse's left rim.
        const double dx = (x - 40) / 26, dy = (y - 128) / 36;
        const double r = std::sqrt(dx * dx + dy * dy);
        // A ring between 0.7 and 1.0 of the ellipse, kept left of x 40 and, on the right, only
        // below y 150, where it curls under.
        return r > 0.7 && r < 1.0 && (x < 40 || y > 150);
    };
    // The outline of the whole cat as one union, so no dark line is drawn where two parts meet.
    auto cat = [&](double x, double y) {
        return head(x, y) || ear(x, y, 100) || ear(x, y, 136) || body(x, y) || tail(x, y) ||
               inEllipse(x, y, 106, 160, 12, 7) || inEllipse(x, y, 126, 160, 12, 7);
    };
    std::vector<uint32_t> pixels(size_t(w * h), 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            // The outline lies outside the shape: a pixel off the cat is darkened if the cat comes
            // within two pixels in a 5 x 5 square. The search stops at the first hit.
            if (!cat(px, py)) {
                bool rim = false;
                for (int dy = -2; dy <= 2 && !rim; ++dy)
                    for (int dx = -2; dx <= 2 && !rim; ++dx)
                        rim = cat(px + dx, py + dy);
                if (rim)
                    pixels[size_t(y * w + x)] = Rgb(60, 30, 10);
                continue;
            }
            // From here later tests overwrite earlier ones, so the order matters: the nose
            // overlaps the muzzle and must come after it. Stripes are kept off the head.
            uint32_t c = Rgb(240, 150, 50);
            if (body(px, py) && !head(px, py) && std::sin(px * 0.22 + py * 0.05) > 0.55)
                c = Rgb(200, 110, 30);
            if (inEllipse(px, py, 132, 70, 14, 10))
                c = Rgb(255, 225, 180);  // the muzzle
            if (inEllipse(px, py, 128, 52, 4, 6))
                c = Rgb(30, 40, 20);  // the eye
            if (inEllipse(px, py, 145, 66, 3, 2.5))
                c = Rgb(200, 80, 90);  // the nose
            pixels[size_t(y * w + x)] = c;
        }
    }
    return pixels;
}

// The picture laid over the canvas with its top-left corner at (left, top),
// scaled by `scale` (each canvas pixel samples it bilinearly, with
// premultiplied alpha).
void StampPicture(std::vector<uint32_t>& canvas, int w, int h, const std::vector<uint32_t>& picture, int pw, int ph,
                  float left, float top, float scale)
{
    // Positions outside the picture read as clear, so its border blends into the canvas when it is
    // sampled between pixels.
    const auto texel = [&](int x, int y) {
        return x < 0 || y < 0 || x >= pw || y >= ph ? Rgba{} : FromArgb(picture[size_t(y * pw + x)]);
    };
    // The target area is clipped to the canvas, so a picture may hang over any side.
    const int x0 = std::max(0, int(left)), y0 = std::max(0, int(top));
    const int x1 = std::min(w, int(std::ceil(left + float(pw) * scale))), y1 = std::min(h, int(std::ceil(top + float(ph) * scale)));
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            // Maps the canvas pixel's centre back into the picture. At scale 1 and a whole offset
            // this gives whole texels and an exact copy; at scale 2 the first pixel lands at
            // -0.25, a quarter of it outside.
            const float sx = (float(x) + 0.5f - left) / scale - 0.5f, sy = (float(y) + 0.5f - top) / scale - 0.5f;
            // floor() is needed for such negative positions: -0.25 must give texel -1 with a
            // fraction of 0.75, where a plain cast would give 0.
            const int ix = int(std::floor(sx)), iy = int(std::floor(sy));
            const float fx = sx - float(ix), fy = sy - float(iy);
            float r = 0, g = 0, b = 0, a = 0;
            // The four neighbours' weights add up to 1.
            for (const auto& [dx, dy, weight] : {std::tuple{0, 0, (1 - fx) * (1 - fy)}, std::tuple{1, 0, fx * (1 - fy)},
                                                 std::tuple{0, 1, (1 - fx) * fy}, std::tuple{1, 1, fx * fy}}) {
                const Rgba t = texel(ix + dx, iy + dy);
                // Colours are weighted by alpha as well, so the unseen colour of clear texels
                // doesn't tint the edges. The sums are divided by the total alpha further down.
                r += t.r * t.a * weight;
                g += t.g * t.a * weight;
                b += t.b * t.a * weight;
                a += t.a * weight;
            }
            // Skipping fully clear samples also avoids dividing by a zero alpha.
            if (a <= 0.0f)
                continue;
            uint32_t& dst = canvas[size_t(y * w + x)];
            // The qualified name selects the Over for float colours rather than the integer one in
            // this unnamed namespace.
            dst = ToArgb(::DataGen::Over(FromArgb(dst), Rgba{r / a, g / a, b / a, a}));
        }
}

// The roofs of a town at night: the height of the roof line at x (the
// houses' gables and chimneys), for the developer's splash.
float RoofLine(float x)
{
    constexpr float kHouse = 128.0f;
    // The 640-wide stage holds five houses of 128. Hash gets the house number and not x, so the
    // height is constant within a house: x 300 is house 2 at local position 44.
    const float house = std::floor(x / kHouse);
    const float local = x - house * kHouse;
    const float eaves = 262.0f - 24.0f * Hash(int(house), 0, 5);
    const float ridge = eaves - 36.0f - 20.0f * Hash(int(house), 1, 5);
    float y = eaves - (ridge - eaves) * (std::fabs(local - kHouse / 2.0f) / (kHouse / 2.0f) - 1.0f) * -1.0f;
    y = std::max(y, ridge);
    // A chimney on every other house.
    if (int(house) % 2 == 0 && local > 80.0f && local < 94.0f)
        y = std::min(y, ridge + 4.0f);
    return y;
}

// The developer's splash: a cat walking the ridge of a roof under the full
// moon over a sleeping town, the game's name above in the title's letters.
// It is laid out on a 640 x 360 stage scaled to the picture's width and
// centred in its height: the sky goes on above and the houses below, so
// that the picture fills the screen.
std::vector<uint32_t> DrawNightSplash(int w, int h, const std::vector<uint32_t>& logo, int logoW, int logoH)
{
    // For 800 x 600 the scale is 1.25 and the stage starts at row 75, leaving 75 rows above and
    // below it.
    const float k = float(w) / 640.0f, top = (float(h) - 360.0f * k) / 2.0f;
    std::vector<uint32_t> pixels = Sampled(w, h, 2, [k, top](float px, float py) {
        // Back to stage units. On an 800 x 600 picture y runs from -60 to 420, beyond the stage's
        // 0 to 360, which is why the sky gradient is clamped.
        const float x = px / k, y = (py - top) / k;
        Rgba c = Mix(Hex(0x0E1430), Hex(0x32407A), std::clamp(y / 360.0f, 0.0f, 1.0f));
        // Stars come first, so the moon and the houses cover them. Whole stage units go into the
        // hash, so a star fills one unit square at any picture size.
        if (Hash(int(x), int(y), 17) > 0.9975f && y < 240.0f)
            c = Over(c, Hex(0xFFFFF0), 0.9f);
        const float moon = CircleDistance(x, y, 566.0f, 120.0f, 36.0f);
        // A glow that is strongest at the moon and gone 60 units beyond its rim. The face is laid
        // over it afterwards.
        c = Over(c, Hex(0xFFF4D0), 0.35f * std::clamp(1.0f - moon / 60.0f, 0.0f, 1.0f));
        Rgba face = Mix(Hex(0xFFF8E0), Hex(0xE8DCB0), Noise(x / 14.0f, y / 14.0f, 3));
        for (const auto& [cx, cy, r] : {std::tuple{554.0f, 110.0f, 8.0f}, std::tuple{578.0f, 132.0f, 5.0f},
                                        std::tuple{572.0f, 102.0f, 3.5f}})
            face = Over(face, Hex(0xD8C898), Coverage(CircleDistance(x, y, cx, cy, r)));
        c = Over(c, face, Coverage(moon));
        // The town: far roofs, then the near row with lit windows.
        const float far = 222.0f + 18.0f * Noise(x / 40.0f, 0.5f, 9) + (int(x / 30.0f) % 3 == 0 ? -10.0f : 0.0f);
        // Below the roof line far - y is negative, the same sign a shape's distance has inside it,
        // so Coverage fills everything underneath. The near houses use the same trick.
        c = Over(c, Hex(0x1E2450), Coverage(far - y));
        const float roof = RoofLine(x);
        Rgba house = Hex(0x12101E);
        // Window positions are measured from the height at the house's left edge, its eaves, so a
        // whole house shares one base line.
        const float wx = std::fmod(x, 128.0f), wy = y - RoofLine(std::floor(x / 128.0f) * 128.0f) - 30.0f;
        // One window column per house, 16 wide, in bands 18 high that repeat every 44. The first
        // runs from 20 to 38 units below the base, the second from 64 to 82. Dividing by 44
        // numbers them 0 and 1, so the hash lights or darkens a whole window at a time.
        if (wx > 30.0f && wx < 46.0f && std::fmod(wy + 200.0f, 44.0f) < 18.0f && wy > 0.0f &&
            Hash(int(x / 128.0f), int(wy / 44.0f), 11) > 0.45f)
            house = Mix(Hex(0xFFC860), Hex(0xE08830), std::fmod(wy + 200.0f, 44.0f) / 18.0f);
        c = Over(c, house, Coverage(roof - y));
        return c;
    });
    // The cat on the ridge of the fourth house, walking right.
    const float ridgeX = 3.0f * 128.0f + 40.0f, ridgeY = RoofLine(3.0f * 128.0f + 64.0f);
    // The cat's field is 80 x 60 stage units, 100 x 75 pixels at a scale of 1.25. It is drawn at
    // its final size to be stamped without scaling.
    const int catW = int(std::lround(80.0f * k)), catH = int(std::lround(60.0f * k));
    const std::vector<uint32_t> cat = Sampled(catW, catH, 3, [k](float px, float py) {
        const float x = px / k, y = py / k;
        // The smallest distance to any part is the distance to their union, so body, head, ears,
        // legs and tail make one silhouette without seams.
        float d = EllipseDistance(x, y, 36.0f, 34.0f, 22.0f, 11.0f);                          // body
        d = std::min(d, CircleDistance(x, y, 60.0f, 24.0f, 9.0f));                             // head
        d = std::min(d, TriangleDistance(x, y, 53.0f, 19.0f, 56.0f, 8.0f, 60.0f, 17.0f));      // ears
        d = std::min(d, TriangleDistance(x, y, 61.0f, 16.0f, 66.0f, 7.0f, 68.0f, 19.0f));
        // The remainder test tells the pairs apart: legs at 22 and 30 lean forward by 3, those at
        // 44 and 52 lean back.
        for (float legX : {22.0f, 30.0f, 44.0f, 52.0f})                                      // legs
            d = std::min(d, LineDistance(x, y, legX, 38.0f, legX + (int(legX) % 4 == 0 ? -3.0f : 3.0f), 58.0f, 4.5f));
        d = std::min(d, LineDistance(x, y, 15.0f, 30.0f, 6.0f, 14.0f, 4.0f));                 // tail
        d = std::min(d, LineDistance(x, y, 6.0f, 14.0f, 10.0f, 4.0f, 4.0f));
        Rgba c = Over(Rgba{}, Hex(0x08060C), Coverage(d));
        // The moon's light along its back and the eye.
        c = Over(c, Hex(0x8088B0), Coverage(d + 1.5f) * (1.0f - Coverage(d + 3.0f)) * (y < 28.0f ? 1.0f : 0.0f));
        return Over(c, Hex(0xC0F070), Coverage(CircleDistance(x, y, 63.0f, 22.0f, 1.6f)));
    });
    // Row 57 of the field lands on the roof height, and the legs end at 58, so the feet touch the
    // roof without a gap.
    StampPicture(pixels, w, h, cat, catW, catH, ridgeX * k, (ridgeY - 57.0f) * k + top, 1.0f);
    // The title is placed in stage units, centred and then moved 60 to the left, which leaves the
    // sky around the moon at x 566 freer.
    StampPicture(pixels, w, h, logo, logoW, logoH, ((640.0f - float(logoW) * 0.8f) / 2.0f - 60.0f) * k,
                 24.0f * k + top, 0.8f * k);
    return pixels;
}

// The title card: the evening lake of the title screen, the cat on its rock
// in the middle, and the game's name large above.
std::vector<uint32_t> DrawTitleSplash(int w, int h, const std::vector<uint32_t>& logo, int logoW, int logoH,
                                      float logoScale)
{
    std::vector<uint32_t> pixels = DrawTitleBackdrop(w, h);
    const std::vector<uint32_t> cat = DrawTitleCat(kTitleCatSize, kTitleCatSize);
    // The same position as the cat's rectangle in the main menu, because the backdrop holds the
    // same rock.
    StampPicture(pixels, w, h, cat, kTitleCatSize, kTitleCatSize, 40.0f, 300.0f, 1.0f);
    StampPicture(pixels, w, h, logo, logoW, logoH, (float(w) - float(logoW) * logoScale) / 2.0f, 120.0f, logoScale);
    return pixels;
}

}  // namespace

// Renders the text to a mask through a temporary bitmap font. On failure it returns false with
// ctx.error passed to the font writer for the message, and leaves out untouched.
bool Letter(GeneratorContext& ctx, const std::string& text, int pixelSize, Lettering& out)
{
    BitmapFontOptions options;
    options.pixelSize = pixelSize;
    // The font holds just the characters of this text, since nothing else is drawn with it.
    options.characters = text;
    BitmapFont font;
    const std::string folder =
        ctx.workFolder.empty() ? std::filesystem::temp_directory_path().string() : ctx.workFolder;
    if (!WriteBitmapFont(options, folder, "lettering", &font, &ctx.error))
        return false;
    // The glyphs are already in memory, so the two files can go. A failed removal is ignored
    // because the result doesn't depend on it.
    std::error_code ignored;
    std::filesystem::remove(font.descriptionPath, ignored);
    std::filesystem::remove(font.imagePath, ignored);
    // A first pass measures. A glyph can reach past its advance: offset 1, cell width 10 and
    // advance 9 put the pen at 9 but the right edge at 11, so the larger of the two sets the
    // width.
    int pen = 0, right = 0;
    for (char c : text) {
        // The cast keeps characters above 127 from becoming negative indices where char is signed.
        const BitmapFont::Glyph& glyph = font.glyphs[static_cast<unsigned char>(c)];
        right = std::max(right, pen + glyph.offsetX + glyph.cellWidth);
        pen += glyph.advance;
    }
    out.width = std::max(pen, right) + 1;
    out.height = font.height;
    out.coverage.assign(size_t(out.width * out.height), 0);
    // The second pass must walk the pen exactly as the first did, or glyphs would miss the
    // measured space.
    pen = 0;
    for (char c : text) {
        const BitmapFont::Glyph& glyph = font.glyphs[static_cast<unsigned char>(c)];
        for (int y = 0; y < font.height; ++y)
            for (int x = 0; x < glyph.cellWidth; ++x) {
                const int to = pen + glyph.offsetX + x;
                // A negative offset can put the first glyph's columns left of the mask; these are
                // dropped.
                if (to < 0 || to >= out.width)
                    continue;
                const uint8_t a = uint8_t(font.strip[size_t(y * font.stripWidth + glyph.cellX + x)] >> 24);
                uint8_t& cell = out.coverage[size_t(y * out.width + to)];
                // Cells of neighbouring glyphs may overlap, and the maximum keeps an empty margin
                // from erasing the letter before it.
                cell = std::max(cell, a);
            }
        pen += glyph.advance;
    }
    return true;
}

// The point (cx, cy) is the middle of the lettering. Parts outside the picture are clipped, and
// coverage serves as alpha, so soft edges blend with what is already there.
void StampLettering(std::vector<uint32_t>& pixels, int w, int h, const Lettering& text, int cx, int cy, uint32_t rgb)
{
    const int left = cx - text.width / 2, top = cy - text.height / 2;
    for (int y = 0; y < text.height; ++y)
        for (int x = 0; x < text.width; ++x) {
            const int px = left + x, py = top + y;
            if (px < 0 || py < 0 || px >= w || py >= h)
                continue;
            uint32_t& dst = pixels[size_t(py * w + px)];
            dst = Over(dst, rgb, text.coverage[size_t(y * text.width + x)]);
        }
}

namespace {

// Shared by the loading and game over screens; the main menu builds its own from another picture.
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

// Appends b to a copy of a without looking for duplicates, so a name present in both would end up
// in the list twice.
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

// The height is fixed at 44, the height of the button picture, while the width is free. The text
// is given as a key that the writer must also receive through AddText.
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

// The width is that of the whole strip, so it must be the cell width times the column count: the
// button picture has 4 columns of 200 and is 800 wide.
void AddUiImage(GeneratorContext& ctx, DtmWriter& writer, const UiImage& image)
{
    ctx.files.Add(std::string("data/ui/") + image.file + ".png", EncodePng(image.width, image.height, image.pixels));
    // The registered path names the file just stored, but with backslashes where the file set uses
    // slashes. Both must be changed together.
    writer.AddImage({{"key", image.key},
                     {"path", std::string("data\\ui\\") + image.file + ".png"},
                     {"preload", "1"},
                     {"column", std::to_string(image.columns)},
                     {"row", "1"}});
}

std::string SplashParamIni(int showTime, int fadeTime, uint32_t backRgb)
{
    // The colour is split into decimal channels from 0xRRGGBB, so 0x102030 would give 16, 32 and
    // 48. Lines end in CR LF.
    return "[main]\r\nshow_time=" + std::to_string(showTime) + "\r\nfade_time=" + std::to_string(fadeTime) +
           "\r\n\r\n[back_color]\r\nred=" + std::to_string(backRgb >> 16 & 255) +
           "\r\ngreen=" + std::to_string(backRgb >> 8 & 255) + "\r\nblue=" + std::to_string(backRgb & 255) + "\r\n";
}

bool AddFrontEndScreens(GeneratorContext& ctx, DtmWriter& writer)
{
    Lettering title;
    // The lettering comes first because its size sets the logo's picture and rectangles. A failure
    // here returns before anything has been added.
    if (!Letter(ctx, "Orvo Cat", 88, title))
        return false;
    const int logoW = title.width + 40, logoH = title.height + 24;
    const UiImage images[] = {
        {"IMG_MENU_BACK", "menu_back", 1, 800, 600, DrawMenuBackdrop(800, 600)},
        {"IMG_MENU_BUTTON", "menu_button", 4, 4 * 200, 44, DrawButtonFaces(200, 44)},
        {"IMG_LOAD_GROOVE", "load_groove", 1, 400, 24, DrawBar(400, 24, false)},
        {"IMG_LOAD_FILL", "load_fill", 1, 400, 24, DrawBar(400, 24, true)},
        {"IMG_TITLE_BACK", "title_back", 1, 800, 600, DrawTitleBackdrop(800, 600)},
        {"IMG_TITLE_ROCK", "title_rock", 1, kTitleRockW, kTitleRockH, DrawTitleRock()},
        {"IMG_TITLE_LOGO", "title_logo", 1, logoW, logoH, DrawTitleLogo(title, logoW, logoH)},
        {"IMG_TITLE_CAT", "title_cat", 1, kTitleCatSize, kTitleCatSize, DrawTitleCat(kTitleCatSize, kTitleCatSize)},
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

    // This screen is registered as a bare node with no children.
    writer.AddTree(Node("mnSplash", 1, 0, {}));

    DtmNode loading = Node("mnLoading", 1, 0, {});
    loading.children.push_back(Backdrop());
    loading.children.push_back(
        Node("sprLogo", 3, 0, With(Rect((800 - logoW) / 2, 130, logoW, logoH), {{"_keyImg", "IMG_TITLE_LOGO"}})));
    loading.children.push_back(Text("txtLoading", 0, 340, 800, 40, "TXT_LOADING", "FONT_GENERAL", kWhite));
    loading.children.push_back(Node("loadingBar", 3, 1,
                                    With(Rect(200, 400, 400, 24), {{"_keyImg", "IMG_LOAD_FILL"},
                                                                   {"_keyImgBackBar", "IMG_LOAD_GROOVE"},
                                                                   {"_strTypeBar", "HOR_LEFT"},
                                                                   {"_floatDelta", "0.02"}})));
    loading.children.push_back(Button("btnClickHere", 300, 460, 200, "TXT_CLICK_HERE"));
    // The tree is moved into the writer, so it must be complete by now and not be used afterwards.
    writer.AddTree(std::move(loading));

    // The title screen: the evening lake with its living decorations, the
    // cat on its rock, the title and the menu in a column.
    DtmNode menu = Node("mnMainMenu", 1, 0, {});
    menu.children.push_back(Node("sprBack", 3, 0, With(Rect(0, 0, 800, 600), {{"_keyImg", "IMG_TITLE_BACK"}})));
    // The effects are appended between the backdrop and the rock. Rock and cat therefore follow
    // them in the child list, and moving this call would change that order.
    AddTitleScreenEffects(menu);
    menu.children.push_back(Node("sprRock", 3, 0, With(Rect(kTitleRockX, kTitleRockY, kTitleRockW, kTitleRockH),
                                                       {{"_keyImg", "IMG_TITLE_ROCK"}})));
    menu.children.push_back(
        Node("sprCat", 3, 0, With(Rect(40, 300, kTitleCatSize, kTitleCatSize), {{"_keyImg", "IMG_TITLE_CAT"}})));
    menu.children.push_back(
        Node("sprLogo", 3, 0, With(Rect((800 - logoW) / 2, 8, logoW, logoH), {{"_keyImg", "IMG_TITLE_LOGO"}})));
    menu.children.push_back(Text("welcome_txt", 0, 128, 800, 30, "TXT_WELCOME", "FONT_GENERAL", kCream));
    const std::pair<const char*, const char*> buttons[] = {
        {"btnStart", "TXT_START"},  {"btnWelcome", "TXT_PLAYER"}, {"btnOptions", "TXT_OPTIONS"},
        {"btnScore", "TXT_SCORES"}, {"btnShop", "TXT_SHOP"},      {"btnExit", "TXT_EXIT"},
    };
    // Six buttons at a step of 60 run from 170 to 470, the last ending at 514. With a height of 44
    // this leaves gaps of 16.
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
    return true;
}

bool AddSplashData(GeneratorContext& ctx)
{
    // Added before the lettering is attempted, so this file stays in the set even if the function
    // then fails.
    ctx.files.Add("data/splash/param.ini", SplashParamIni(300, 200, 0x000000));
    Lettering title;
    if (!Letter(ctx, "Orvo Cat", 88, title))
        return false;
    // The same margins as in AddFrontEndScreens; DrawTitleLogo relies on them for its outline and
    // shadow.
    const int logoW = title.width + 40, logoH = title.height + 24;
    const std::vector<uint32_t> logo = DrawTitleLogo(title, logoW, logoH);
    struct Splash {
        const char* name;
        int width, height;
        std::vector<uint32_t> pixels;
    };
    const Splash pictures[] = {
        {"dev", 800, 600, DrawNightSplash(800, 600, logo, logoW, logoH)},
        {"splash00", 800, 600, DrawTitleSplash(800, 600, logo, logoW, logoH, 1.3f)},
    };
    for (const Splash& splash : pictures) {
        ImageLib::Image* picture = ImageLib::AllocateImage(splash.width, splash.height);
        const std::string work = ctx.workFolder + "/" + splash.name + ".jpg";
        std::vector<uint8_t> bytes;
        bool ok = picture != nullptr;
        if (ok) {
            // Copies as many pixels as the vector holds, so each picture must be exactly width
            // times height long.
            std::copy(splash.pixels.begin(), splash.pixels.end(), picture->GetBits());
            // The JPEG goes through a work file because its bytes are then read back for the file
            // set. The read is tried only if the save succeeded.
            ok = ImageLib::SaveJpeg(work, *picture) && Platform::ReadWholeFile(work, bytes);
        }
        // Freed before the result is checked, so the error return doesn't leak the image. Deleting
        // a null pointer does nothing.
        delete picture;
        // A failure on the second picture leaves the first one in the file set, so callers should
        // go by the return value and ctx.error.
        if (!ok) {
            ctx.error = std::string("cannot write the splash picture ") + splash.name;
            return false;
        }
        ctx.files.Add(std::string("data/splash/") + splash.name + ".jpg", std::move(bytes));
    }
    return true;
}

}  // namespace DataGen
