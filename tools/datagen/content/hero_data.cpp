/*
 * Draws a cat in code and packs it, with its settings, as the hero's sprite data. An action name
 * and a phase become a Pose, a set of joint positions inside one 64 x 64 frame; DrawPose lays the
 * parts onto a Canvas from back to front, and the frames of an action are appended to one vertical
 * strip. The table of animations drives both the strips and the sections of the ini text, which
 * keeps names and frame counts in step. Plain tiles, a shadow and a wave ring are painted pixel by
 * pixel beside it. An action without a branch in PoseFor comes out as the standing cat.
 */
#include "tools/datagen/content/hero_data.hpp"

#include <algorithm>
#include <cmath>

#include "tools/datagen/formats/ini_writer.hpp"
#include "tools/datagen/formats/png_writer.hpp"
#include "tools/datagen/formats/tga_writer.hpp"
#include "tools/mapwriter/hero_level.hpp"

namespace DataGen {

// The action string serves as the ini section, as the strip's file name and as the key that
// PoseFor compares, so a renamed action needs the same change there. A strip is 64 wide and 64
// times the frame count high: "run" with 8 frames gives 64 x 512.
const HeroAnimation kHeroAnimations[24] = {
    {"run", 8, 480},       {"stand", 4, 1200},      {"walk", 8, 800},         {"crouch", 4, 600},
    {"brake", 2, 200},     {"idle2", 6, 900},       {"idle3", 4, 1000},       {"idle3_in", 4, 400},
    {"jump_up", 4, 400},   {"jump_down", 2, 300},   {"jump_double", 4, 300},  {"swim", 6, 600},
    {"swim_idle", 4, 1000}, {"swim_idle_in", 4, 400}, {"tunnel", 4, 500},     {"tunnel_in", 4, 300},
    {"stair", 4, 500},     {"h_rope", 4, 500},      {"v_rope", 4, 500},       {"d_rope", 2, 300},
    {"kick", 4, 300},      {"damage", 4, 400},      {"die", 6, 900},          {"win", 6, 900},
};

namespace {

constexpr double kPi = 3.14159265358979323846;

// The colours are 0xAARRGGBB and fully opaque. Plot replaces pixels instead of blending, so a
// translucent colour here would punch through to transparency rather than tint what lies below.
constexpr uint32_t kFur = 0xFFE8913Au;
constexpr uint32_t kFurDark = 0xFF8A4516u;
constexpr uint32_t kBelly = 0xFFF6D7A8u;
constexpr uint32_t kEye = 0xFFFFFFFFu;
constexpr uint32_t kPupil = 0xFF1A2A10u;
constexpr uint32_t kNose = 0xFFD0506Au;

// A point in frame pixels, y growing downwards. Fractions are kept, since the shapes test pixel
// centres.
struct P {
    double x, y;
};

// Moves from a (t = 0) to b (t = 1); t is not clamped.
P Lerp(P a, P b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

// A frame being drawn.
class Canvas {
public:
    // Starts with every pixel 0, which is fully transparent.
    Canvas() : mPixels(size_t(kHeroFrameSize * kHeroFrameSize), 0u) {}

    // Pixels outside the frame are dropped, so the shapes need no clipping of their own and a pose
    // may reach over the edge. A later plot replaces an earlier one, which makes the order of
    // drawing the order of layers.
    void Plot(int x, int y, uint32_t color)
    {
        if (x >= 0 && y >= 0 && x < kHeroFrameSize && y < kHeroFrameSize)
            mPixels[size_t(y * kHeroFrameSize + x)] = color;
    }
    // A filled ellipse turned by an angle (radians).
    void Ellipse(P c, double rx, double ry, double angle, uint32_t color)
    {
        // Positive angles turn clockwise on the screen because y grows downwards: the right end of
        // the ellipse sinks, and a negative angle lifts it.
        const double cs = std::cos(angle), sn = std::sin(angle);
        // The larger radius covers the ellipse at any angle; the extra pixel makes up for cutting
        // the centre to a whole number.
        const int reach = int(std::ceil(std::max(rx, ry))) + 1;
        for (int y = int(c.y) - reach; y <= int(c.y) + reach; ++y)
            for (int x = int(c.x) - reach; x <= int(c.x) + reach; ++x) {
                const double dx = x + 0.5 - c.x, dy = y + 0.5 - c.y;
                // Turns the pixel's centre back into the ellipse's own axes and scales by the
                // radii, so that the rim lies at 1. Both radii must be above zero.
                const double u = (dx * cs + dy * sn) / rx, v = (-dx * sn + dy * cs) / ry;
                if (u * u + v * v <= 1.0)
                    Plot(x, y, color);
            }
    }
    void Disc(P c, double r, uint32_t color) { Ellipse(c, r, r, 0.0, color); }
    // A thick line with round ends.
    void Line(P a, P b, double width, uint32_t color)
    {
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        // Two discs per pixel of length leave no gaps. The minimum of 1 keeps the division below
        // valid when both ends coincide, as for a hip and foot at one place.
        const int steps = std::max(1, int(length * 2.0));
        for (int i = 0; i <= steps; ++i)
            Disc(Lerp(a, b, double(i) / steps), width / 2.0, color);
    }
    void Triangle(P a, P b, P c, uint32_t color)
    {
        const int x0 = int(std::floor(std::min({a.x, b.x, c.x}))), x1 = int(std::ceil(std::max({a.x, b.x, c.x})));
        const int y0 = int(std::floor(std::min({a.y, b.y, c.y}))), y1 = int(std::ceil(std::max({a.y, b.y, c.y})));
        // The cross product of the edge and the way to the point: its sign tells on which side of
        // the edge the point lies.
        const auto edge = [](P p, P q, double x, double y) { return (q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x); };
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const double px = x + 0.5, py = y + 0.5;
                const double e0 = edge(a, b, px, py), e1 = edge(b, c, px, py), e2 = edge(c, a, px, py);
                // Inside means the same side of all three edges. Both signs are accepted, so the
                // corners may be given in either turning direction.
                if ((e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0))
                    Plot(x, y, color);
            }
    }
    // Hands out the buffer itself, which lets DrawHeroFrame move it away instead of copying it.
    std::vector<uint32_t>& Pixels() { return mPixels; }

private:
    std::vector<uint32_t> mPixels;
};

// Where the parts of the cat are in one frame; the cat faces right.
struct Pose {
    // The defaults are the standing cat. The feet rest on row 60, the row that the ini's "spry" of
    // -60 places at the hero's position.
    P body{32, 42};
    double bodyRx = 14, bodyRy = 9, bodyAngle = 0;
    P head{47, 29};
    double headR = 8;
    P frontHip{40, 45}, frontFoot{42, 60};
    // The limbs ending in 2 are the far ones, drawn dark behind the body.
    P frontHip2{37, 45}, frontFoot2{38, 60};
    P backHip{24, 45}, backFoot{22, 60};
    P backHip2{27, 45}, backFoot2{26, 60};
    // From the root at the body to the tip.
    P tail[3] = {{19, 40}, {11, 34}, {12, 24}};
    bool eyesShut = false;
    bool upsideDown = false;  // lying on the back: ears point down
};

// One full sine turn for a phase from 0 to 1, the shift counted in turns as well: phase 0.25 gives
// 1, 0.5 gives 0, 0.75 gives -1. Phase 1 equals phase 0, so the motions built on it loop.
double Wave(double phase, double shift = 0.0) { return std::sin(2.0 * kPi * (phase + shift)); }

// Sets the four feet for a step and bobs the body. The near front and far hind foot swing
// together, the other two against them. A foot is lifted only while its own swing goes forward and
// stays on row 60 while it goes back. For a run (swing 9, lift 6) the near front foot is at (42,
// 54) for phase 0 and at (51, 60) for phase 0.25.
void Gait(Pose& pose, double phase, double swing, double lift)
{
    const double s = Wave(phase), c = Wave(phase, 0.25);
    pose.frontFoot = {42 + swing * s, 60 - lift * std::max(0.0, c)};
    pose.frontFoot2 = {38 - swing * s, 60 - lift * std::max(0.0, -c)};
    pose.backFoot = {22 - swing * s, 60 - lift * std::max(0.0, -c)};
    pose.backFoot2 = {26 + swing * s, 60 - lift * std::max(0.0, c)};
    // The bob is taken off the values already in the pose, so body and head must be set before
    // this call; setting them later would lose it. Hips are left alone.
    const double bob = lift * 0.3 * std::fabs(s);
    pose.body.y -= bob;
    pose.head.y -= bob;
}

// Blends from standing (0) to sitting (1). It starts from a fresh Pose and not from the one passed
// in, so earlier changes to these parts, such as the tail's sway, are overwritten.
void Sit(Pose& pose, double amount)
{
    const Pose standing;
    pose.body = Lerp(standing.body, P{30, 46}, amount);
    // The 14 and 9 repeat the radii of the standing Pose; they must change together or the blend
    // would jump at its start.
    pose.bodyRx = 14 - 5 * amount;
    pose.bodyRy = 9 + 4 * amount;
    pose.head = Lerp(standing.head, P{36, 26}, amount);
    pose.backHip = pose.backHip2 = Lerp(standing.backHip, P{26, 54}, amount);
    pose.backFoot = pose.backFoot2 = Lerp(standing.backFoot, P{34, 60}, amount);
    pose.frontHip = pose.frontHip2 = Lerp(standing.frontHip, P{34, 42}, amount);
    pose.frontFoot = pose.frontFoot2 = Lerp(standing.frontFoot, P{36, 60}, amount);
    pose.tail[0] = Lerp(standing.tail[0], P{22, 56}, amount);
    pose.tail[1] = Lerp(standing.tail[1], P{12, 58}, amount);
    pose.tail[2] = Lerp(standing.tail[2], P{8, 50}, amount);
}

// Climbing, the body upright and the paws reaching up in turn.
void Climb(Pose& pose, double phase)
{
    const double s = Wave(phase);
    pose.body = {32, 38};
    pose.bodyRx = 8;
    pose.bodyRy = 14;
    pose.head = {34, 18};
    pose.frontHip = {36, 30};
    // The front paws move between rows 4 and 12, one down while the other is up; the hind feet do
    // the same with 3 pixels about row 60.
    pose.frontFoot = {38, 8 + 4 * s};
    pose.frontHip2 = {28, 30};
    pose.frontFoot2 = {26, 8 - 4 * s};
    pose.backHip = {28, 48};
    pose.backFoot = {26, 60 - 3 * s};
    pose.backHip2 = {36, 48};
    pose.backFoot2 = {38, 60 + 3 * s};
    pose.tail[0] = {30, 52};
    pose.tail[1] = {20, 58};
    pose.tail[2] = {14, 52};
}

// Hanging below a rope with the front paws up.
void Hang(Pose& pose, double phase, double tilt)
{
    const double s = Wave(phase);
    pose.body = {32, 30};
    // The tilt turns the body's ellipse only. Head, paws and tail keep their places, so "d_rope"
    // differs from "h_rope" in that angle alone.
    pose.bodyAngle = tilt;
    pose.head = {46, 20};
    pose.frontHip = {38, 26};
    pose.frontFoot = {40 + 3 * s, 4};
    pose.frontHip2 = {34, 26};
    pose.frontFoot2 = {34 - 3 * s, 4};
    pose.backHip = {24, 34};
    pose.backFoot = {20 - 3 * s, 48};
    pose.backHip2 = {28, 34};
    pose.backFoot2 = {30 + 3 * s, 48};
    pose.tail[0] = {19, 30};
    pose.tail[1] = {10, 38};
    pose.tail[2] = {8, 50};
}

// The paddle is the feet's swing in pixels, 6 for swimming and 2 for idling. The hips stay as they
// were in the pose, while body, head, feet and tail are replaced.
void Swim(Pose& pose, double phase, double paddle)
{
    const double s = Wave(phase);
    pose.body = {30, 38};
    pose.bodyRx = 16;
    pose.bodyRy = 8;
    pose.head = {48, 30};
    pose.frontFoot = {50 + paddle * s, 48};
    pose.frontFoot2 = {46 - paddle * s, 50};
    pose.backFoot = {12 - paddle * s, 46};
    pose.backFoot2 = {16 + paddle * s, 48};
    pose.tail[0] = {15, 36};
    pose.tail[1] = {6, 34 + 3 * s};
    pose.tail[2] = {2, 30 - 3 * s};
}

// Each branch overrides parts of the standing pose. A name that matches none, like "stand", keeps
// it with a swaying tail. The phase is expected from 0 up to, but not including, 1.
Pose PoseFor(const std::string& action, double phase)
{
    Pose pose;
    const double s = Wave(phase);
    const double sway = 2.0 * s;
    // The sway survives only where a branch leaves the tip's x alone: standing, walking, braking
    // and kicking.
    pose.tail[2].x += sway;
    if (action == "run") {
        pose.body.x += 1;
        pose.bodyRx = 16;
        pose.bodyAngle = -0.05;
        Gait(pose, phase, 9, 6);
        pose.tail[1] = {9, 38};
        pose.tail[2] = {2, 34 + 2 * s};
    } else if (action == "walk") {
        Gait(pose, phase, 5, 3);
    } else if (action == "crouch") {
        // Body and head come before Gait, which takes its bob off them.
        pose.body = {32, 50};
        pose.bodyRx = 16;
        pose.bodyRy = 7;
        pose.head = {48, 44};
        Gait(pose, phase, 5, 1);
        for (P* p : {&pose.frontHip, &pose.frontHip2, &pose.backHip, &pose.backHip2})
            p->y = 52;
        pose.tail[0] = {17, 50};
        pose.tail[1] = {8, 52};
        pose.tail[2] = {2, 48};
    } else if (action == "brake") {
        pose.bodyAngle = -0.2;
        pose.body.x -= 2;
        pose.head.x -= 2;
        pose.head.y += 2;
        pose.frontFoot = {50, 60};
        pose.frontFoot2 = {47, 60};
        pose.backFoot = {24, 60};
        pose.backFoot2 = {28, 60};
    } else if (action == "idle2") {
        pose.head.y += 2 * s;
        pose.tail[1] = {10 + 3 * s, 32};
        pose.tail[2] = {14 + 8 * s, 20};
    } else if (action == "idle3") {
        Sit(pose, 1.0);
        // With four frames the phases are 0, 0.25, 0.5 and 0.75, so the eyes are shut in the last
        // two.
        pose.eyesShut = phase >= 0.5;
        pose.tail[2].x += 3 * s;
    } else if (action == "idle3_in") {
        // The four frames sit down by 0, 0.25, 0.5 and 0.75; the full amount of 1 is what "idle3"
        // starts with.
        Sit(pose, phase);
    } else if (action == "jump_up") {
        pose.bodyAngle = -0.45;
        pose.body.y -= 4;
        pose.head = {48, 18};
        pose.frontFoot = {52, 30 + 4 * phase};
        pose.frontFoot2 = {49, 32 + 4 * phase};
        pose.backFoot = {14, 58};
        pose.backFoot2 = {18, 60};
        pose.tail[1] = {10, 48};
        pose.tail[2] = {4, 56};
    } else if (action == "jump_down") {
        pose.bodyAngle = 0.25;
        pose.head = {47, 34};
        pose.frontFoot = {50, 58};
        pose.frontFoot2 = {46, 60};
        pose.backFoot = {18, 54};
        pose.backFoot2 = {22, 56};
        pose.tail[1] = {10, 28};
        pose.tail[2] = {8, 18 + 2 * s};
    } else if (action == "jump_double") {
        // Curled into a ball; the game turns the sprite as it spins.
        pose.body = {32, 40};
        pose.bodyRx = pose.bodyRy = 13;
        pose.head = {42, 34};
        pose.frontHip = pose.frontHip2 = {36, 44};
        pose.frontFoot = pose.frontFoot2 = {40, 50};
        pose.backHip = pose.backHip2 = {26, 44};
        pose.backFoot = pose.backFoot2 = {30, 52};
        pose.tail[0] = {22, 46};
        pose.tail[1] = {24, 54};
        pose.tail[2] = {34, 54};
        pose.eyesShut = true;
    } else if (action == "swim") {
        Swim(pose, phase, 6);
    } else if (action == "swim_idle" || action == "swim_idle_in") {
        Swim(pose, phase, 2);
        // The head stands 4 pixels higher than in swimming. The way in raises it by 0, 1, 2 and 3
        // pixels over its four frames and so leads up to the idle pose.
        pose.head.y -= action == "swim_idle_in" ? 4 * phase : 4;
    } else if (action == "tunnel" || action == "stair" || action == "v_rope") {
        Climb(pose, phase);
    } else if (action == "tunnel_in") {
        Climb(pose, 0.0);
        // Only the body's ellipse moves, from 8 pixels low to 2 over the four frames, while the
        // limbs hold the first climbing pose.
        pose.body.y += 8 * (1.0 - phase);
    } else if (action == "h_rope") {
        Hang(pose, phase, 0.0);
    } else if (action == "d_rope") {
        Hang(pose, phase, 0.3);
    } else if (action == "kick") {
        pose.bodyAngle = 0.15;
        pose.backFoot = {6 + 4 * s, 46};
        pose.backFoot2 = {10 + 4 * s, 50};
        pose.tail[1] = {12, 30};
    } else if (action == "damage") {
        pose.bodyRx = 16;
        pose.bodyRy = 7;
        pose.body.y += 3;
        pose.head = {45, 34};
        pose.eyesShut = true;
        pose.tail[2] = {14, 20 - 3 * s};
    } else if (action == "die") {
        // Rolls onto its back, the paws in the air.
        const double t = std::min(1.0, phase * 1.5);
        // The six frames have t = 0, 0.25, 0.5, 0.75, 1 and 1: the head flips from the fourth
        // frame on, and the last two frames lie still.
        pose.upsideDown = t > 0.5;
        pose.eyesShut = true;
        pose.body = Lerp(pose.body, P{32, 52}, t);
        pose.head = Lerp(pose.head, P{48, 54}, t);
        // Reads the body's height after it has been moved, so the hips follow it down; at t = 1
        // they are at 49 with the body at 52.
        for (P* p : {&pose.frontHip, &pose.frontHip2, &pose.backHip, &pose.backHip2})
            p->y = pose.body.y - 3 * t;
        pose.frontFoot = Lerp(pose.frontFoot, P{42, 38}, t);
        pose.frontFoot2 = Lerp(pose.frontFoot2, P{38, 36}, t);
        pose.backFoot = Lerp(pose.backFoot, P{22, 38}, t);
        pose.backFoot2 = Lerp(pose.backFoot2, P{26, 36}, t);
        pose.tail[0] = {18, 54};
        pose.tail[1] = {10, 58};
        pose.tail[2] = {4, 56};
    } else if (action == "win") {
        // Up on the hind legs, waving the front paws.
        const double hop = 3.0 * std::fabs(s);
        // The hop is taken off the body, head, hips and all four feet, so the cat leaves the
        // ground as a whole. The absolute value of the wave gives two hops in one loop, each 3
        // pixels at most.
        pose.body = {32, 38 - hop};
        pose.bodyRx = 9;
        pose.bodyRy = 14;
        pose.head = {36, 18 - hop};
        pose.frontHip = {36, 32 - hop};
        pose.frontFoot = {46, 12 - hop + 4 * s};
        pose.frontHip2 = {28, 32 - hop};
        pose.frontFoot2 = {20, 12 - hop - 4 * s};
        pose.backHip = {28, 48 - hop};
        pose.backFoot = {26, 60 - hop};
        pose.backHip2 = {36, 48 - hop};
        pose.backFoot2 = {38, 60 - hop};
        pose.tail[0] = {26, 50};
        pose.tail[1] = {14, 54};
        pose.tail[2] = {10, 44 + 2 * s};
    }
    return pose;
}

// Relies on Plot replacing pixels: whatever must lie in front is drawn later. Outlines come from
// drawing a shape in the dark colour first and a smaller one in fur colour over it.
void DrawPose(Canvas& c, const Pose& pose)
{
    // Far legs and tail in the darker colour behind the body.
    c.Line(pose.frontHip2, pose.frontFoot2, 5, kFurDark);
    c.Line(pose.backHip2, pose.backFoot2, 5, kFurDark);
    c.Line(pose.tail[0], pose.tail[1], 5, kFurDark);
    c.Line(pose.tail[1], pose.tail[2], 4, kFurDark);
    // Both dark pieces of the tail are drawn before the fur ones, so no dark ring cuts across the
    // joint between them. The widths 5 over 3 and 4 over 2 leave an outline of one pixel on each
    // side.
    c.Line(pose.tail[0], pose.tail[1], 3, kFur);
    c.Line(pose.tail[1], pose.tail[2], 2, kFur);
    // Body with an outline, a pale belly and stripes.
    c.Ellipse(pose.body, pose.bodyRx + 1, pose.bodyRy + 1, pose.bodyAngle, kFurDark);
    c.Ellipse(pose.body, pose.bodyRx, pose.bodyRy, pose.bodyAngle, kFur);
    const P belly{pose.body.x + 2 * std::sin(pose.bodyAngle), pose.body.y + pose.bodyRy * 0.45};
    c.Ellipse(belly, pose.bodyRx * 0.6, pose.bodyRy * 0.35, pose.bodyAngle, kBelly);
    for (int i = -1; i <= 1; ++i) {
        // Three stripes at -0.4, 0 and 0.4 of the half length, moved along the turned axis: -5.6,
        // 0 and 5.6 pixels on the standing body.
        const double along = i * pose.bodyRx * 0.4;
        const P top{pose.body.x + along * std::cos(pose.bodyAngle), pose.body.y - pose.bodyRy * 0.9 + along * std::sin(pose.bodyAngle)};
        c.Line(top, P{top.x + 1, top.y + pose.bodyRy * 0.6}, 2, kFurDark);
    }
    // Near legs with paws.
    for (const auto& [hip, foot] : {std::pair{pose.frontHip, pose.frontFoot}, std::pair{pose.backHip, pose.backFoot}}) {
        c.Line(hip, foot, 6, kFurDark);
        c.Line(hip, foot, 4, kFur);
        c.Disc(foot, 2.5, kBelly);
    }
    // Head: ears, face, eye, nose, whiskers.
    const P h = pose.head;
    // The e mirrors the vertical offsets of ears, muzzle, eye, nose and whiskers for a cat on its
    // back; the horizontal ones stay, so it still faces right.
    const double r = pose.headR, e = pose.upsideDown ? -1.0 : 1.0;
    c.Triangle(P{h.x - r * 0.8, h.y - e * r * 0.3}, P{h.x - r * 0.2, h.y - e * r * 0.8}, P{h.x - r * 0.7, h.y - e * r * 1.7}, kFurDark);
    c.Triangle(P{h.x + r * 0.1, h.y - e * r * 0.8}, P{h.x + r * 0.8, h.y - e * r * 0.3}, P{h.x + r * 0.6, h.y - e * r * 1.7}, kFurDark);
    // Drawn after the ears, whose lower corners it covers.
    c.Disc(h, r + 1, kFurDark);
    c.Disc(h, r, kFur);
    c.Ellipse(P{h.x + r * 0.45, h.y + e * r * 0.35}, r * 0.5, r * 0.35, 0.0, kBelly);
    const P eye{h.x + r * 0.35, h.y - e * r * 0.2};
    if (pose.eyesShut) {
        c.Line(P{eye.x - 2, eye.y}, P{eye.x + 2, eye.y}, 1.2, kPupil);
    } else {
        c.Disc(eye, 2.4, kEye);
        c.Disc(P{eye.x + 0.8, eye.y}, 1.2, kPupil);
    }
    c.Disc(P{h.x + r * 0.95, h.y + e * r * 0.15}, 1.3, kNose);
    c.Line(P{h.x + r * 0.9, h.y + e * r * 0.4}, P{h.x + r * 1.6, h.y + e * r * 0.25}, 0.8, kFurDark);
    c.Line(P{h.x + r * 0.9, h.y + e * r * 0.5}, P{h.x + r * 1.6, h.y + e * r * 0.7}, 0.8, kFurDark);
}

}  // namespace

std::vector<uint32_t> DrawHeroFrame(const std::string& action, double phase)
{
    Canvas canvas;
    DrawPose(canvas, PoseFor(action, phase));
    // The canvas ends here, so its pixels can be moved out.
    return std::move(canvas.Pixels());
}

std::vector<uint32_t> DrawHeroStrip(const HeroAnimation& animation)
{
    std::vector<uint32_t> strip;
    strip.reserve(size_t(kHeroFrameSize * kHeroFrameSize * animation.frames));
    for (int i = 0; i < animation.frames; ++i) {
        // Dividing by the frame count keeps the phase below 1: eight frames give 0 to 0.875.
        // Reaching 1 would show the first frame twice in a loop.
        const std::vector<uint32_t> frame = DrawHeroFrame(animation.action, double(i) / animation.frames);
        // Frames are stored row by row at the strip's full width, so appending one places it right
        // below the last.
        strip.insert(strip.end(), frame.begin(), frame.end());
    }
    return strip;
}

// Writes the "default" section first, then one section per animation and one per ambient sound.
std::string BuildHeroIni()
{
    IniWriter ini;
    // The frame is 64 x 64 with the feet on its row 60; the position is the
    // middle of the feet, the collision box 28 x 44 above it.
    ini.Section("default");
    ini.Key("sprx", "-32");
    ini.Key("spry", "-60");
    ini.Key("bbx", "-14");
    ini.Key("bby", "-44");
    ini.Key("bbxs", "28");
    ini.Key("bbys", "44");
    ini.Key("flip_dx", "0");
    ini.Key("flip_dy", "0");
    for (const HeroAnimation& animation : kHeroAnimations) {
        ini.Section(animation.action);
        // The name goes without an extension and with backslashes; AddHeroData stores the strip
        // under the same name with slashes and ".png".
        ini.Key("name", std::string("data\\objects\\hero\\") + animation.action);
        ini.Key("frames", std::to_string(animation.frames));
        ini.Key("time", std::to_string(animation.timeMs));
        if (std::string(animation.action) == "crouch") {
            // Height and offset change together: -30 + 30 is 0, as -44 + 44 is in the default, so
            // the box keeps its bottom at the feet and shrinks from the top.
            ini.Key("bby", "-30");
            ini.Key("bbys", "30");
        }
    }
    struct Ambient {
        const char* section;
        const char* sound;
        int period;
        int offset;
    };
    const Ambient ambients[] = {
        {"snd_run", "HERO_RUN", 240, 0},      {"snd_walk", "HERO_RUN", 400, 0},
        {"snd_crouch", "HERO_RUN", 600, 0},   {"snd_stair", "HERO_STAIR", 250, 0},
        {"snd_rope", "HERO_ROPE", 300, 0},    {"snd_swim", "HERO_SWIM", 500, 0},
        {"snd_clime", "HERO_CLIME", 250, 0},  {"snd_air_warning", "HERO_AIR_WARNING", 1000, 0},
    };
    for (const Ambient& ambient : ambients) {
        ini.Section(ambient.section);
        ini.Key("name", ambient.sound);
        ini.Key("period", std::to_string(ambient.period));
        ini.Key("offset", std::to_string(ambient.offset));
    }
    return ini.Text();
}

namespace {

// A tile of the test level: a top edge of one colour over a body of
// another, with a darker speckle so that the tiling shows.
std::vector<uint32_t> DrawTile(int w, int h, uint32_t top, uint32_t body, int edge)
{
    std::vector<uint32_t> pixels(size_t(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // An edge of 0 gives a tile of the body colour alone, as the wall uses it.
            uint32_t c = y < edge ? top : body;
            // The speckle halves each colour channel in one shift; the mask removes the bit that
            // would fall in from the channel above, and alpha is set to full again. 0x4CAF3C
            // becomes 0x26571E.
            if (((x * 7 + y * 13) % 23) == 0)
                c = 0xFF000000u | ((c >> 1) & 0x7F7F7Fu);
            pixels[size_t(y * w + x)] = c;
        }
    return pixels;
}

// The ground shadow: a black ellipse as wide as the image, darkest in the
// middle and fading to nothing at its rim.
std::vector<uint32_t> DrawHeroShadowImage(int w, int h)
{
    std::vector<uint32_t> pixels(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Scaled so that the image's edges lie at 1 both ways, which makes the circle test
            // below an ellipse.
            const double dx = (x + 0.5 - w / 2.0) / (w / 2.0), dy = (y + 0.5 - h / 2.0) / (h / 2.0);
            const double r = dx * dx + dy * dy;
            // Here r is the squared distance: half way out it is 0.25, giving an alpha of 120 of
            // the 160 in the middle.
            const int alpha = r >= 1.0 ? 0 : int(160.0 * (1.0 - r));
            pixels[size_t(y) * size_t(w) + size_t(x)] = uint32_t(alpha) << 24;
        }
    return pixels;
}

// The wave ring of the water attack: a white elliptic ring, soft on both
// sides, clear inside and out.
std::vector<uint32_t> DrawHeroWaveImage(int w, int h)
{
    std::vector<uint32_t> pixels(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double dx = (x + 0.5 - w / 2.0) / (w / 2.0), dy = (y + 0.5 - h / 2.0) / (h / 2.0);
            // The ring's crest lies at 0.8 of the radius and fades over 0.2 to each side, from 0.6
            // to 1.0. At 0.9 the value is 0.5 and alpha 127.
            const double off = std::abs(std::sqrt(dx * dx + dy * dy) - 0.8) / 0.2;
            const int alpha = off >= 1.0 ? 0 : int(255.0 * (1.0 - off));
            pixels[size_t(y) * size_t(w) + size_t(x)] = uint32_t(alpha) << 24 | 0xFFFFFFu;
        }
    return pixels;
}

}  // namespace

// Adds every hero file to the set and returns true in all cases.
bool AddHeroData(GeneratorContext& ctx)
{
    ctx.files.Add(MapWriter::kHeroLevelGroundImage, EncodePng(64, 64, DrawTile(64, 64, 0xFF4CAF3Cu, 0xFF7A5230u, 10)));
    ctx.files.Add(MapWriter::kHeroLevelPlatformImage, EncodePng(64, 24, DrawTile(64, 24, 0xFFC8A060u, 0xFF8A6A3Au, 4)));
    ctx.files.Add(MapWriter::kHeroLevelWallImage, EncodePng(64, 64, DrawTile(64, 64, 0xFF8A8A96u, 0xFF8A8A96u, 0)));

    const std::string text = BuildHeroIni();
    ctx.files.Add("data/objects/hero/cat.ini", Bytes(text.begin(), text.end()));
    // Uses the same table as the ini text, so each section names a strip that exists and has its
    // number of frames.
    for (const HeroAnimation& animation : kHeroAnimations)
        ctx.files.Add(std::string("data/objects/hero/") + animation.action + ".png",
                      EncodePng(kHeroFrameSize, kHeroFrameSize * animation.frames, DrawHeroStrip(animation)));
    ctx.files.Add("data/objects/hero/shadow.tga", EncodeTga(64, 16, DrawHeroShadowImage(64, 16)));
    ctx.files.Add("data/objects/hero/wave.tga", EncodeTga(64, 32, DrawHeroWaveImage(64, 32)));
    return true;
}

}  // namespace DataGen
