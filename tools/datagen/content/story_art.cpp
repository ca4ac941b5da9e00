/*
 * Computes story backgrounds, a walking and a sitting cat, and an owl from formulas instead of
 * loading images. For a given point the scene functions start from a colour and lay shapes over it
 * from back to front, so the order of the calls decides what hides what. Shapes are signed
 * distances, negative inside: min joins them, subtracting a number grows them, and Coverage turns
 * them into opacity. Backgrounds share the Light tables and hill lines in picture coordinates; the
 * figures live in a 96-unit cel on a transparent ground. The Draw functions at the end run these
 * over the pixels.
 */
#include "tools/datagen/content/story_art.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "tools/datagen/content/painting.hpp"

namespace DataGen {

namespace {

constexpr float kPi = 3.1415927f;
// Also the lower end of the sky's gradient and, less 4, the top of the sea. The far hills wave
// around 318, a little above it.
constexpr float kHorizon = 330.0f;  // where the far hills stand
// The path's mean edges; Land lets both waver by 3 units, and Valley keeps its flowers clear of
// them by a slightly larger margin.
constexpr float kPathTop = 412.0f, kPathBottom = 432.0f;

// The light of a place: its sky from the top to the horizon, its sun (or
// moon), its hills and ground.
struct Light {
    // The tables below fill these fields by position, so a field added or moved here must be added
    // or moved in all four.
    Rgba skyTop, skyLow;
    float sunX, sunY, sunR;
    Rgba sun, glow;
    Rgba farHills, nearHills, ground, groundLow, path;
    // More than a darker palette: it turns on the stars and the moon's spots, drops the clouds and
    // dims the river's bank.
    bool night;
};

const Light kMorning = {Hex(0x5C9EE4), Hex(0xD8EEFA), 560, 195, 26, Hex(0xFFF6C8), Hex(0xFFF0B0),
                        Hex(0x90C098), Hex(0x6AAA58), Hex(0x5EA04A), Hex(0x3E7E34), Hex(0xCCAA78), false};
// The sun is centred at y 322 and the far hills at x 640 begin near y 326, so Land, painted later,
// hides about its lower half.
const Light kDusk = {Hex(0x3C4C8C), Hex(0xF4A868), 640, 322, 34, Hex(0xFFC070), Hex(0xFF9850),
                     Hex(0x8C7C88), Hex(0x8A8C52), Hex(0x8E8A4C), Hex(0x5E5A34), Hex(0xB08C60), false};
// The disc spans y 288 to 364 while the far hills at x 300 rise to about 295, so just its upper
// rim and the glow stand above them.
const Light kSunset = {Hex(0x4A3C84), Hex(0xF49060), 300, 326, 38, Hex(0xFFC880), Hex(0xFF9050),
                       Hex(0x7A6488), Hex(0x4E6A40), Hex(0x4A703C), Hex(0x2E4A26), Hex(0x9A7C58), false};
const Light kMoonlight = {Hex(0x0A1230), Hex(0x2E3E74), 160, 205, 28, Hex(0xFFF8E0), Hex(0xC8D0F0),
                          Hex(0x1E3040), Hex(0x1C3A32), Hex(0x22402E), Hex(0x142A1E), Hex(0x46584A), true};

// Ranges from about 294 to 342. The three lines can come close or cross (the near hills span 333
// to 371, the ground 369 to 379); Land's painting order settles which one shows. Two sines of
// unrelated lengths keep the ridge from looking regular.
float FarHills(float x) { return kHorizon - 12.0f + 16.0f * std::sin(x * 0.012f + 1.0f) + 8.0f * std::sin(x * 0.035f); }
float NearHills(float x) { return 352.0f + 14.0f * std::sin(x * 0.009f + 2.5f) + 5.0f * std::sin(x * 0.05f); }
float GroundLine(float x) { return 374.0f + 5.0f * std::sin(x * 0.02f); }

// Returns the colour behind everything else, so callers lay land or sea over it. Sun and clouds
// may reach below the horizon, since the later layers cover them.
Rgba Sky(const Light& light, float x, float y)
{
    // The gradient runs from y 120 to 330 and the clamp holds its end colours beyond: y 225 is an
    // even mix.
    Rgba c = Mix(light.skyTop, light.skyLow, std::clamp((y - 120.0f) / (kHorizon - 120.0f), 0.0f, 1.0f));
    // The hash is taken from the whole pixel position, so a star is one pixel and stays in place
    // each time the picture is drawn.
    if (light.night && Hash(int(x), int(y), 23) > 0.997f)
        c = Over(c, Hex(0xFFFFF0), 0.5f + 0.5f * Hash(int(x), int(y), 24));
    // Measured from the rim, not the centre. The glow therefore fades out three radii beyond the
    // rim: with radius 26, a point 39 units outside gets 0.4 * 0.5 * 0.5 = 0.1.
    const float sun = CircleDistance(x, y, light.sunX, light.sunY, light.sunR);
    c = Over(c, light.glow, 0.4f * std::pow(std::clamp(1.0f - sun / (light.sunR * 3.0f), 0.0f, 1.0f), 2.0f));
    // The moon's spots are mixed into the disc's colour first, so the disc goes onto the sky once,
    // with one smooth rim.
    Rgba disc = light.sun;
    if (light.night)
        for (const auto& [dx, dy, r] : {std::array<float, 3>{-8, -6, 6}, std::array<float, 3>{9, 8, 4},
                                        std::array<float, 3>{4, -12, 3}})
            disc = Over(disc, Hex(0xDCD4B8), Coverage(CircleDistance(x, y, light.sunX + dx, light.sunY + dy, r)));
    c = Over(c, disc, Coverage(sun));
    if (!light.night) {
        // Soft clouds.
        for (const auto& [cx, cy, rx] : {std::array<float, 3>{180, 196, 60}, std::array<float, 3>{236, 186, 44},
                                         std::array<float, 3>{400, 236, 52}, std::array<float, 3>{446, 230, 36}}) {
            // Opacity rises over the first 8 units inside the rim instead of using Coverage, which
            // gives the cloud its soft edge; 0.8 lets some sky through.
            const float d = EllipseDistance(x, y, cx, cy, rx, rx * 0.32f);
            c = Over(c, Mix(Hex(0xFFFFFF), light.skyLow, 0.3f), 0.8f * std::clamp(-d / 8.0f, 0.0f, 1.0f));
        }
    }
    return c;
}

// The hills and the ground with the path; `shade` darkens the far hills'
// sides away from the light.
Rgba Land(const Light& light, float x, float y, Rgba c)
{
    // The incoming colour is the sky. Each layer fills everything below its line, so they must go
    // from the farthest to the nearest.
    c = Over(c, light.farHills, Coverage(FarHills(x) - y));
    c = Over(c, light.nearHills, Coverage(NearHills(x) - y));
    const float ground = GroundLine(x);
    // Darkens over the 200 units below the ground line. The noise is stretched more along x than
    // y, so its patches lie flat like a field seen from the side.
    const Rgba field = Lit(Mix(light.ground, light.groundLow, std::clamp((y - ground) / 200.0f, 0.0f, 1.0f)),
                           0.94f + 0.12f * Noise(x / 30.0f, y / 12.0f, 25));
    c = Over(c, field, Coverage(ground - y));
    const float top = kPathTop + 3.0f * std::sin(x * 0.05f), bottom = kPathBottom + 3.0f * std::sin(x * 0.04f + 1.0f);
    const Rgba path = Lit(light.path, 0.95f + 0.1f * Noise(x / 8.0f, y / 4.0f, 26));
    // The larger of the two distances is negative just between the edges: with edges 412 and 432,
    // y 420 gives -8 (inside) and y 440 gives 8 (outside).
    return Over(c, path, Coverage(std::max(top - y, y - bottom)));
}

// A round tree: trunk and crown, lit from the left; bare when `bare`.
Rgba Tree(Rgba c, float x, float y, float tx, float ty, float r, Rgba leaves, bool bare)
{
    // The tree stands on (tx, ty) and all its parts scale with r. With ty 372 and r 24 the trunk
    // ends at 333.6 and the crown tops out at 302.4.
    const Rgba bark = Hex(0x5A3C24);
    c = Over(c, bark, Coverage(LineDistance(x, y, tx, ty, tx, ty - r * 1.6f, r * 0.28f)));
    // Returns before the crown, so a bare tree ignores `leaves`. The twigs are joined into one
    // shape first and painted once in the bark's colour.
    if (bare) {
        float twigs = LineDistance(x, y, tx, ty - r * 1.2f, tx - r * 0.9f, ty - r * 2.1f, r * 0.12f);
        twigs = std::min(twigs, LineDistance(x, y, tx, ty - r * 1.5f, tx + r * 0.8f, ty - r * 2.3f, r * 0.1f));
        twigs = std::min(twigs, LineDistance(x, y, tx - r * 0.5f, ty - r * 1.7f, tx - r * 0.3f, ty - r * 2.5f, r * 0.08f));
        return Over(c, bark, Coverage(twigs));
    }
    const float d = std::min(CircleDistance(x, y, tx, ty - r * 1.9f, r),
                             std::min(CircleDistance(x, y, tx - r * 0.6f, ty - r * 1.5f, r * 0.7f),
                                      CircleDistance(x, y, tx + r * 0.6f, ty - r * 1.5f, r * 0.7f)));
    // Positive towards the upper left, negative towards the lower right; the clamp keeps the
    // brightness between 0.78 and 1.22.
    const float lit = std::clamp((tx - x) / r * 0.5f + (ty - r * 2.2f - y) / r * 0.4f, -1.0f, 1.0f);
    return Over(c, Lit(leaves, 1.0f + 0.22f * lit), Coverage(d));
}

// The cat's cottage: walls, a red roof, a door and a window (lit at night).
Rgba Cottage(Rgba c, float x, float y, float left, float base, float w, bool lit, float dim)
{
    // Everything is a share of the width above `base`: base 392 and width 100 put the eaves at 330
    // and the ridge at 288. The chimney is painted before the roof so that the roof hides its
    // foot.
    const float top = base - w * 0.62f, ridge = top - w * 0.42f;
    c = Over(c, Lit(Hex(0x8A4A3A), dim), Coverage(BoxDistance(x, y, left + w * 0.7f, ridge + 4.0f, left + w * 0.8f, top)));
    c = Over(c, Lit(Hex(0xF0E0C0), dim), Coverage(BoxDistance(x, y, left, top, left + w, base)));
    c = Over(c, Lit(Hex(0xB84A30), dim), Coverage(TriangleDistance(x, y, left - w * 0.1f, top + 3.0f, left + w / 2.0f, ridge,
                                                                 left + w * 1.1f, top + 3.0f)));
    c = Over(c, Lit(Hex(0x704828), dim), Coverage(BoxDistance(x, y, left + w * 0.36f, base - w * 0.38f, left + w * 0.56f, base)));
    // A lit window is not multiplied by `dim`, which is why it stands out when the walls are
    // darkened to 0.45.
    const Rgba window = lit ? Hex(0xFFD070) : Lit(Hex(0xA8D0F0), dim);
    // The frame is the window's own box grown by 1.5 units. It must come first, or it would cover
    // the pane.
    c = Over(c, Lit(Hex(0x5A3A20), dim), Coverage(BoxDistance(x, y, left + w * 0.68f, top + w * 0.12f, left + w * 0.88f, top + w * 0.32f) - 1.5f));
    c = Over(c, window, Coverage(BoxDistance(x, y, left + w * 0.68f, top + w * 0.12f, left + w * 0.88f, top + w * 0.32f)));
    // A circle of radius 0 gives the distance to the window's centre. The glow spills over wall
    // and surroundings and ends after 60 units, whatever the cottage's width.
    if (lit)
        c = Over(c, Hex(0xFFC860), 0.25f * std::clamp(1.0f - CircleDistance(x, y, left + w * 0.78f, top + w * 0.22f, 0.0f) / 60.0f, 0.0f, 1.0f));
    return c;
}

// The river from the far hills down to the right edge; a cracked bed when
// it has run dry.
Rgba River(const Light& light, Rgba c, float x, float y, bool dry)
{
    // Keeps t from going negative, which the widths below rely on; above this line the river has
    // no shape.
    if (y < 352.0f)
        return c;
    const float t = y - 352.0f;
    // The river moves right and widens as it comes nearer. At y 402, t is 50: the centre is near
    // 646 and the half width 33, so water runs from about 613 to 679.
    const float centre = 520.0f + t * 2.4f + 10.0f * std::sin(t * 0.05f), half = 3.0f + t * 0.6f;
    // A sideways distance, not the shortest one to the slanting edge; it is enough to fill the
    // river row by row.
    const float d = std::fabs(x - centre) - half;
    const Rgba bank = Lit(Hex(0xC8B888), light.night ? 0.4f : 1.0f);
    // A wider copy of the river laid under the bed, leaving a rim of 3 units far away and 5 at t
    // 50.
    c = Over(c, bank, Coverage(d - 3.0f - t * 0.04f));
    Rgba bed;
    if (dry) {
        bed = Lit(Hex(0x9A7A52), 0.92f + 0.12f * Noise(x / 12.0f, y / 6.0f, 27));
        // Each wave is zero along wobbling lines, and the smaller of the two keeps both sets,
        // which makes a net. The dark colour appears where the value falls below about 1/18.
        const float crack = std::min(std::fabs(std::sin(x * 0.16f + std::sin(y * 0.3f) * 2.0f)),
                                     std::fabs(std::sin(y * 0.42f + std::sin(x * 0.13f) * 2.0f)));
        bed = Over(bed, Hex(0x4A3220), Coverage(crack * 18.0f - 1.0f));
        // The stones are mixed into the bed's colour, so the bed's edge trims them too: the last
        // one lies across the left bank, near x 726.
        for (const auto& [sx, sy, r] : {std::array<float, 3>{600, 380, 6}, std::array<float, 3>{680, 420, 8},
                                        std::array<float, 3>{730, 470, 7}})
            bed = Over(bed, Lit(Hex(0x9A9488), y < sy - r * 0.3f ? 1.2f : 0.9f),
                       Coverage(EllipseDistance(x, y, sx, sy, r * 1.4f, r)));
    } else {
        bed = Mix(Hex(0x78B8E8), Hex(0x3C84C8), std::clamp(t / 150.0f, 0.0f, 1.0f));
        // Ripples are cut by a plain threshold, so they have hard edges; the inner sine bends them
        // out of straight rows.
        if (std::sin(y * 0.7f + std::sin(x * 0.08f) * 2.0f) > 0.9f)
            bed = Over(bed, Hex(0xE8F6FF), 0.55f);
    }
    return Over(c, bed, Coverage(d));
}

// Both versions share the positions of river, trees and cottage, so the two pictures show the same
// place. Just the light, the trees' state, the bed and the extras differ.
Rgba Valley(float x, float y, bool dry)
{
    const Light& light = dry ? kDusk : kMorning;
    Rgba c = Land(light, x, y, Sky(light, x, y));
    c = River(light, c, x, y, dry);
    const Rgba leaves = dry ? Hex(0x8A8040) : Hex(0x3E8A3A);
    c = Tree(c, x, y, 262.0f, 372.0f, 24.0f, leaves, dry);
    c = Tree(c, x, y, 338.0f, 366.0f, 18.0f, leaves, dry);
    c = Tree(c, x, y, 440.0f, 360.0f, 14.0f, leaves, dry);
    c = Cottage(c, x, y, 24.0f, 392.0f, 100.0f, false, dry ? 0.8f : 1.0f);
    if (!dry) {
        // Flowers in the grass, a fish leaping from the river.
        const int fx = int(std::floor(x / 9.0f)), fy = int(std::floor(y / 9.0f));
        // The grass is split into 9-unit cells and the hash picks those with a flower. A flower of
        // radius 1.6 in the middle fits its cell, so a pixel need look at no neighbour: x 100 is
        // in cell 11, centred on 103.5.
        if (y > GroundLine(x) + 4.0f && (y < kPathTop - 4.0f || y > kPathBottom + 6.0f) && Hash(fx, fy, 28) > 0.9f) {
            const float flower = CircleDistance(x, y, (float(fx) + 0.5f) * 9.0f, (float(fy) + 0.5f) * 9.0f, 1.6f);
            c = Over(c, Hex(Hash(fx, fy, 29) > 0.5f ? 0xFFF080 : 0xFFFFFF), 0.9f * Coverage(flower));
        }
        const float fish = EllipseDistance(x, y, 690.0f, 398.0f, 11.0f, 5.0f);
        // The tail joins on the right, so the fish faces left.
        c = Over(c, Hex(0xF0A040), Coverage(std::min(fish, TriangleDistance(x, y, 700.0f, 398.0f, 708.0f, 392.0f,
                                                                          708.0f, 404.0f))));
        // The absolute distance less 1 turns the circle into a thin ring; the last factor drops
        // its part above y 412, leaving an arc below the fish.
        c = Over(c, Hex(0xE8F6FF), 0.7f * Coverage(std::fabs(CircleDistance(x, y, 690.0f, 414.0f, 9.0f)) - 1.0f) *
                                       (y > 412.0f ? 1.0f : 0.0f));
    }
    return c;
}

// Has no hills or path, so it takes the sky and builds its own ground: sea, boat, gulls, foam,
// sand and then rocks.
Rgba Seaside(float x, float y)
{
    const Light& light = kMorning;
    Rgba c = Sky(light, x, y);
    const float shore = 390.0f + 8.0f * std::sin(x * 0.02f);
    if (y > kHorizon - 4.0f) {
        Rgba sea = Mix(Hex(0x2E6EB0), Hex(0x5AAADC), std::clamp((y - kHorizon) / 70.0f, 0.0f, 1.0f));
        if (std::sin(y * 0.55f + std::sin(x * 0.03f) * 3.0f) > 0.88f)
            sea = Over(sea, Hex(0xDDF0FF), 0.5f);
        // The sun's glitter is a column under it that widens towards the viewer, 30 units to each
        // side at the horizon and 60 at y 380, broken into streaks by the wave.
        if (std::fabs(x - light.sunX) < 30.0f + (y - kHorizon) * 0.6f && std::sin(y * 1.1f + x * 0.05f) > 0.4f)
            sea = Over(sea, Hex(0xFFF4C0), 0.5f);
        c = Over(c, sea, Coverage(kHorizon - 4.0f - y));
    }
    // The sailing boat on the sea and two gulls.
    c = Over(c, Hex(0x6A3A20), Coverage(TriangleDistance(x, y, 520, 318, 580, 318, 568, 328) - 0.5f));
    c = Over(c, Hex(0x6A3A20), Coverage(LineDistance(x, y, 548, 318, 548, 262, 2.0f)));
    c = Over(c, Hex(0xFFFFFF), Coverage(TriangleDistance(x, y, 551, 262, 551, 314, 582, 314)));
    c = Over(c, Hex(0xF0E0D0), Coverage(TriangleDistance(x, y, 545, 270, 545, 314, 526, 314)));
    // A gull is two strokes meeting at the low middle point.
    for (const auto& [gx, gy] : {std::array<float, 2>{420, 216}, std::array<float, 2>{452, 232}}) {
        const float gull = std::min(LineDistance(x, y, gx - 10, gy - 4, gx, gy + 2, 2.2f),
                                    LineDistance(x, y, gx, gy + 2, gx + 10, gy - 4, 2.2f));
        c = Over(c, Hex(0x34405A), Coverage(gull));
    }
    // The beach with its foam line, shells and the rocks on the left.
    Rgba sand = Lit(Hex(0xEAD49C), 0.94f + 0.1f * Noise(x / 14.0f, y / 6.0f, 30) - std::clamp((y - 450.0f) / 400.0f, 0.0f, 0.2f));
    // The hash is per 5-unit cell, so a shell is a small square with hard edges.
    if (Hash(int(x / 5.0f), int(y / 5.0f), 31) > 0.985f)
        sand = Over(sand, Hex(0xFFF4F0), 0.8f);
    // The foam straddles the shore line by 2.5 units each way. The sand follows and starts 2 units
    // below the line, so it covers just the foam's last edge and no gap shows.
    c = Over(c, Hex(0xF8FCFF), 0.9f * Coverage(std::fabs(y - shore) - 2.5f));
    c = Over(c, sand, Coverage(shore + 2.0f - y));
    const float rocks = std::min(EllipseDistance(x, y, 20.0f, 392.0f, 60.0f, 40.0f), EllipseDistance(x, y, 76.0f, 404.0f, 34.0f, 22.0f));
    return Over(c, Lit(Hex(0x8A8478), y < 384.0f ? 1.2f : 0.9f), Coverage(rocks));
}

Rgba MeadowDusk(float x, float y)
{
    const Light& light = kSunset;
    Rgba c = Land(light, x, y, Sky(light, x, y));
    // The old tree on the right, its low branch where the owl sits.
    const Rgba bark = Hex(0x3E2A1C);
    // Trunk and branches are joined before painting, so no seams show where they meet. Moving the
    // low branch, which ends at (590, 238), moves the owl's perch.
    float wood = LineDistance(x, y, 700.0f, 440.0f, 696.0f, 200.0f, 22.0f);
    wood = std::min(wood, LineDistance(x, y, 696.0f, 246.0f, 590.0f, 238.0f, 9.0f));
    wood = std::min(wood, LineDistance(x, y, 700.0f, 260.0f, 780.0f, 214.0f, 10.0f));
    const float crown = std::min({EllipseDistance(x, y, 720.0f, 176.0f, 100.0f, 52.0f),
                                  EllipseDistance(x, y, 640.0f, 196.0f, 56.0f, 30.0f),
                                  EllipseDistance(x, y, 790.0f, 200.0f, 60.0f, 40.0f)});
    // Painted before the wood, so the branches stay visible in front of the leaves.
    c = Over(c, Lit(Hex(0x3A5A2C), 0.9f + 0.2f * Noise(x / 14.0f, y / 14.0f, 32)), Coverage(crown));
    c = Over(c, bark, Coverage(wood));
    // Fireflies over the grass.
    for (int i = 0; i < 14; ++i) {
        // The hash depends on the firefly's number alone, so all pixels agree on its place;
        // 40-unit steps plus a shift spread the lights without a visible grid.
        const float fx = 60.0f + 40.0f * float(i) + 20.0f * Hash(i, 0, 33), fy = 360.0f + 50.0f * Hash(i, 1, 33);
        c = Over(c, Hex(0xFFF080), 0.9f * std::clamp(1.0f - CircleDistance(x, y, fx, fy, 0.0f) / 3.5f, 0.0f, 1.0f));
    }
    return c;
}

Rgba Night(float x, float y)
{
    const Light& light = kMoonlight;
    Rgba c = Land(light, x, y, Sky(light, x, y));
    // Tree takes no dimming factor, so the leaves are passed in already dark, unlike the cottage's
    // 0.45.
    c = Tree(c, x, y, 300.0f, 370.0f, 20.0f, Hex(0x1A3426), false);
    c = Tree(c, x, y, 520.0f, 364.0f, 16.0f, Hex(0x1A3426), false);
    return Cottage(c, x, y, 630.0f, 426.0f, 130.0f, true, 0.45f);
}

// The parts of the walking cat in a 96-unit cel: each a signed distance.
struct CatPose {
    // Kept apart so that the painter can shade the far legs, put the near legs over the body and
    // outline each part on its own.
    float body, far, near, head;
};

// The cat faces right. A phase from 0 to 2 pi is one full cycle, and its two ends give the same
// pose, so the walk can loop.
CatPose WalkingCat(float x, float y, float phase)
{
    // The legs swing 0.42 radians each way, about 11 units at the foot. The absolute value lifts
    // the body twice per cycle, once for each step.
    const float swing = 0.42f * std::sin(phase), lift = 1.5f * std::fabs(std::sin(phase));
    const float hip = 62.0f - lift;
    const auto leg = [&](float hx, float angle) {
        return LineDistance(x, y, hx, hip, hx + 28.0f * std::sin(angle), std::min(90.0f, hip + 28.0f * std::cos(angle)), 7.0f);
    };
    CatPose pose;
    // Legs move in diagonal pairs: the near hind leg swings with the far front one, and the other
    // two opposite to them.
    pose.far = std::min(leg(32.0f, -swing), leg(60.0f, swing));
    pose.near = std::min(leg(28.0f, swing), leg(56.0f, -swing));
    // The tail's two pieces share the swaying joint, so they stay connected while the root keeps
    // to the body. The shifted phase stops the tail from moving in time with the legs.
    const float sway = 3.0f * std::sin(phase + 1.0f);
    pose.body = std::min({EllipseDistance(x, y, 44.0f, 54.0f - lift, 26.0f, 14.0f),
                          EllipseDistance(x, y, 64.0f, 46.0f - lift, 11.0f, 13.0f),
                          LineDistance(x, y, 20.0f, 50.0f - lift, 9.0f + sway, 34.0f, 6.5f),
                          LineDistance(x, y, 9.0f + sway, 34.0f, 14.0f + sway, 20.0f, 6.0f)});
    const float hy = 34.0f - lift;
    pose.head = std::min({CircleDistance(x, y, 75.0f, hy, 13.0f),
                          TriangleDistance(x, y, 65.0f, hy - 6.0f, 68.0f, hy - 22.0f, 75.0f, hy - 11.0f),
                          TriangleDistance(x, y, 76.0f, hy - 11.0f, 84.0f, hy - 22.0f, 86.0f, hy - 5.0f)});
    return pose;
}

const Rgba kFur = Hex(0xF09438), kFurDark = Hex(0xC86A20), kOutline = Hex(0x3C1E0A), kCream = Hex(0xFFE8C8);

Rgba WalkingCatAt(float x, float y, float phase)
{
    const CatPose p = WalkingCat(x, y, phase);
    const float all = std::min({p.body, p.far, p.near, p.head});
    // Starts from an empty colour, so the cel stays clear outside the cat. The outline is the
    // whole figure grown by 2 units.
    Rgba c = Over(Rgba{}, kOutline, Coverage(all - 2.0f));
    c = Over(c, Lit(kFur, 0.75f), Coverage(p.far));
    Rgba fur = kFur;
    // Stripes are limited to x below 60, the back and tail; the chest, near legs and head stay
    // plain.
    if (std::sin(x * 0.45f + y * 0.12f) > 0.55f && x < 60.0f)
        fur = kFurDark;
    // Each later part first lays its own outline, grown by 1.5, over what is there. Without it the
    // near legs and head would melt into fur of the same colour.
    c = Over(c, kOutline, Coverage(p.body - 1.5f));
    c = Over(c, fur, Coverage(p.body));
    c = Over(c, kOutline, Coverage(p.near - 1.5f));
    c = Over(c, kFur, Coverage(p.near));
    // Must match the lift and head height in WalkingCat, or the face would slide about on the head
    // as the cat walks.
    const float lift = 1.5f * std::fabs(std::sin(phase)), hy = 34.0f - lift;
    c = Over(c, kOutline, Coverage(p.head - 1.5f));
    // The face is painted into the head's colour and cut by the head's shape at the end, so the
    // muzzle, which reaches x 90.5, cannot stick out past the head's rim.
    Rgba head = kFur;
    head = Over(head, kCream, Coverage(EllipseDistance(x, y, 84.0f, hy + 5.0f, 6.5f, 5.0f)));
    head = Over(head, Hex(0x22300E), Coverage(EllipseDistance(x, y, 79.0f, hy - 2.0f, 2.0f, 2.8f)));
    head = Over(head, Hex(0xD05060), Coverage(CircleDistance(x, y, 89.0f, hy + 2.0f, 1.6f)));
    head = Over(head, Hex(0xF8A8A0), Coverage(TriangleDistance(x, y, 78.0f, hy - 12.0f, 83.0f, hy - 19.0f, 84.0f, hy - 8.0f)));
    return Over(c, head, Coverage(p.head));
}

Rgba SittingCatAt(float x, float y)
{
    const float body = std::min(EllipseDistance(x, y, 42.0f, 66.0f, 24.0f, 24.0f), EllipseDistance(x, y, 52.0f, 50.0f, 14.0f, 18.0f));
    // The tail curls up behind the back.
    const float tail = std::fabs(EllipseDistance(x, y, 24.0f, 70.0f, 12.0f, 20.0f)) - 3.5f;
    // Keeps the left and bottom of the ring as the tail. The huge distance elsewhere means far
    // outside, so it drops out of the min and paints nothing.
    const float tailPart = x < 24.0f || y > 82.0f ? tail : 1e9f;
    const float legs = std::min(LineDistance(x, y, 56.0f, 62.0f, 60.0f, 88.0f, 7.0f), LineDistance(x, y, 66.0f, 60.0f, 70.0f, 88.0f, 7.0f));
    const float head = std::min({CircleDistance(x, y, 62.0f, 32.0f, 15.0f),
                                 TriangleDistance(x, y, 50.0f, 26.0f, 52.0f, 8.0f, 61.0f, 19.0f),
                                 TriangleDistance(x, y, 64.0f, 18.0f, 73.0f, 8.0f, 75.0f, 27.0f)});
    const float all = std::min({body, tailPart, legs, head});
    Rgba c = Over(Rgba{}, kOutline, Coverage(all - 2.0f));
    // Painted before the body, so the body hides the tail's root.
    c = Over(c, kFur, Coverage(tailPart));
    Rgba fur = kFur;
    if (std::sin(x * 0.4f + y * 0.15f) > 0.55f && x < 56.0f)
        fur = kFurDark;
    c = Over(c, fur, Coverage(body));
    c = Over(c, kOutline, Coverage(legs - 1.5f));
    c = Over(c, kFur, Coverage(legs));
    c = Over(c, kOutline, Coverage(head - 1.5f));
    Rgba face = kFur;
    face = Over(face, kCream, Coverage(EllipseDistance(x, y, 70.0f, 38.0f, 7.5f, 5.5f)));
    face = Over(face, Hex(0x22300E), Coverage(EllipseDistance(x, y, 66.0f, 28.0f, 2.2f, 3.2f)));
    face = Over(face, Hex(0xD05060), Coverage(CircleDistance(x, y, 76.0f, 35.0f, 1.7f)));
    face = Over(face, Hex(0xF8A8A0), Coverage(TriangleDistance(x, y, 66.0f, 18.0f, 71.0f, 12.0f, 72.0f, 24.0f)));
    return Over(c, face, Coverage(head));
}

// The defaults give the resting owl, with its beak shut and both wings down.
Rgba OwlAt(float x, float y, bool beakOpen = false, bool wingUp = false)
{
    const float body = EllipseDistance(x, y, 48.0f, 56.0f, 25.0f, 31.0f);
    // A raised wing replaces the resting one, so the min below and the outline follow the new
    // shape by themselves.
    const float rightWing = wingUp ? LineDistance(x, y, 70.0f, 52.0f, 88.0f, 22.0f, 13.0f)
                                   : EllipseDistance(x, y, 74.0f, 58.0f, 9.0f, 23.0f);
    const float wings = std::min(EllipseDistance(x, y, 22.0f, 58.0f, 9.0f, 23.0f), rightWing);
    const float tufts = std::min(TriangleDistance(x, y, 26.0f, 34.0f, 24.0f, 16.0f, 38.0f, 28.0f),
                                 TriangleDistance(x, y, 70.0f, 34.0f, 72.0f, 16.0f, 58.0f, 28.0f));
    const float feet = std::min(EllipseDistance(x, y, 40.0f, 88.0f, 5.0f, 3.0f), EllipseDistance(x, y, 56.0f, 88.0f, 5.0f, 3.0f));
    const float all = std::min({body, wings, tufts, feet});
    const Rgba outline = Hex(0x2A1A0E);
    Rgba c = Over(Rgba{}, outline, Coverage(all - 2.0f));
    c = Over(c, Hex(0xF0A030), Coverage(feet));
    c = Over(c, Hex(0x8C6A48), Coverage(tufts));
    Rgba plumage = Lit(Hex(0x9A7650), 1.0f + 0.15f * std::clamp((48.0f - x) / 25.0f, -1.0f, 1.0f));
    const float belly = EllipseDistance(x, y, 48.0f, 66.0f, 15.0f, 19.0f);
    Rgba chest = Hex(0xE0CCA0);
    // Bars repeat every 7 units. Adding 0.6 of the distance from the middle bends them into V
    // shapes, and the y limit keeps them to the lower chest.
    if (std::fabs(std::fmod(y + std::fabs(x - 48.0f) * 0.6f, 7.0f) - 3.5f) < 0.9f && y > 56.0f)
        chest = Hex(0xB09670);
    plumage = Over(plumage, chest, Coverage(belly));
    c = Over(c, plumage, Coverage(body));
    c = Over(c, outline, Coverage(wings - 1.5f));
    c = Over(c, Hex(0x70543A), Coverage(wings));
    // The face: a pale disc, two great eyes and the beak.
    c = Over(c, Hex(0xEADCC0), Coverage(std::min(CircleDistance(x, y, 37.0f, 42.0f, 13.0f), CircleDistance(x, y, 59.0f, 42.0f, 13.0f))));
    for (float ex : {37.0f, 59.0f}) {
        // Each eye goes from the largest circle to the smallest. The pupil sits 1 unit right and
        // the glint up and to the left, in the same direction in both eyes.
        c = Over(c, outline, Coverage(CircleDistance(x, y, ex, 42.0f, 9.0f)));
        // Amber irises, not a coin's yellow: the guide stands among coins.
        c = Over(c, Hex(0xD07818), Coverage(CircleDistance(x, y, ex, 42.0f, 7.5f)));
        c = Over(c, Hex(0x101010), Coverage(CircleDistance(x, y, ex + 1.0f, 42.0f, 4.0f)));
        c = Over(c, Hex(0xFFFFFF), Coverage(CircleDistance(x, y, ex - 1.0f, 40.0f, 1.4f)));
    }
    c = Over(c, Hex(0xE08A20), Coverage(TriangleDistance(x, y, 44.0f, 50.0f, 52.0f, 50.0f, 48.0f, 59.0f)));
    if (beakOpen)
        c = Over(c, Hex(0x5A1E10), Coverage(TriangleDistance(x, y, 45.5f, 54.0f, 50.5f, 54.0f, 48.0f, 57.5f)));
    return c;
}

}  // namespace

// The scenes use fixed picture coordinates, so changing the story size would crop or extend them,
// not scale them. A place without its own case is drawn as the night.
std::vector<uint32_t> DrawStoryPlace(StoryPlace place)
{
    // One sample per pixel: the shapes draw their own smooth edges.
    return Painted(kStoryWidth, kStoryHeight, [place](float x, float y) {
        switch (place) {
        case StoryPlace::kValley:
            return Valley(x, y, false);
        case StoryPlace::kDryValley:
            return Valley(x, y, true);
        case StoryPlace::kSeaside:
            return Seaside(x, y);
        case StoryPlace::kMeadowDusk:
            return MeadowDusk(x, y);
        default:
            return Night(x, y);
        }
    });
}

// Frames are appended whole, so frame f begins at f * size * size. `size` must be above 0, as it
// divides; with no frames the strip is empty.
std::vector<uint32_t> DrawWalkingCat(int size, int frames)
{
    std::vector<uint32_t> strip;
    // Cel units per pixel, which lets the figure fit any size: at size 48 one pixel spans 2 units.
    const float unit = 96.0f / float(size);
    for (int f = 0; f < frames; ++f) {
        // Divides by the count, not the count less one, so the last frame does not repeat the
        // first: 8 frames step by a quarter of pi.
        const float phase = 2.0f * kPi * float(f) / float(frames);
        const std::vector<uint32_t> cel =
            Sampled(size, size, 3, [&](float x, float y) { return WalkingCatAt(x * unit, y * unit, phase); });
        strip.insert(strip.end(), cel.begin(), cel.end());
    }
    return strip;
}

std::vector<uint32_t> DrawCatPortrait(int size)
{
    const float unit = 96.0f / float(size);
    return Sampled(size, size, 3, [unit](float x, float y) { return SittingCatAt(x * unit, y * unit); });
}

// Gives the same picture as the first frame of an idle strip, where the bob is zero.
std::vector<uint32_t> DrawOwl(int size)
{
    const float unit = 96.0f / float(size);
    return Sampled(size, size, 3, [unit](float x, float y) { return OwlAt(x * unit, y * unit); });
}

std::vector<uint32_t> DrawOwlStrip(int size, int frames, OwlPose pose)
{
    std::vector<uint32_t> strip;
    const float unit = 96.0f / float(size);
    for (int f = 0; f < frames; ++f) {
        // The bob is added to the sampled y, so a positive value raises the owl. The outlined feet
        // end at y 93, so 3 units is the most it can sink without being cut by the 96-unit cel.
        const float bob = (pose == OwlPose::kIdle ? 1.5f : 3.0f) * std::sin(2.0f * kPi * float(f) / float(frames));
        // The beak opens on odd frames, so speaking needs at least two; an even count keeps it
        // alternating across the loop.
        const bool beak = pose == OwlPose::kSpeaking && f % 2 == 1;
        const bool wing = pose == OwlPose::kPointing;
        const std::vector<uint32_t> cel = Sampled(size, size, 3, [&](float x, float y) {
            return OwlAt(x * unit, y * unit + bob, beak, wing);
        });
        strip.insert(strip.end(), cel.begin(), cel.end());
    }
    return strip;
}

}  // namespace DataGen
