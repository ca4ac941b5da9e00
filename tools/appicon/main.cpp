// appicon: draws the game's desktop icon, a cat's head, at the sizes a
// desktop's icon theme looks for, as PNG files in the theme's layout.
//   appicon <folder> <name>
// writes <folder>/<size>x<size>/apps/<name>.png for each size.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "framework/resources/image_lib.hpp"
#include "platform/files/files.hpp"

namespace {

const char kUsage[] =
    "usage: appicon <folder> <name>\n"
    "Draws the game's icon at 16, 24, 32, 48, 64, 128 and 256 pixels as\n"
    "<folder>/<size>x<size>/apps/<name>.png. --help, -h: show this text.\n";

constexpr int kSizes[] = {16, 24, 32, 48, 64, 128, 256};
// Samples per pixel along each axis: the shapes' edges are smoothed.
constexpr int kSamples = 4;

struct Colour {
    float r, g, b;
};

constexpr Colour kFur = {0.96f, 0.58f, 0.16f};
constexpr Colour kInnerEar = {0.98f, 0.76f, 0.70f};
constexpr Colour kEye = {0.16f, 0.12f, 0.10f};
constexpr Colour kNose = {0.82f, 0.32f, 0.36f};
constexpr Colour kOutline = {0.36f, 0.18f, 0.06f};

bool InCircle(float x, float y, float cx, float cy, float r) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; }

bool InEllipse(float x, float y, float cx, float cy, float rx, float ry)
{
    const float dx = (x - cx) / rx, dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1.0f;
}

// Inside the triangle a, b, c (either winding).
bool InTriangle(float x, float y, float ax, float ay, float bx, float by, float cx, float cy)
{
    const float d1 = (x - bx) * (ay - by) - (ax - bx) * (y - by);
    const float d2 = (x - cx) * (by - cy) - (bx - cx) * (y - cy);
    const float d3 = (x - ax) * (cy - ay) - (cx - ax) * (y - ay);
    const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
    const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
    return !(negative && positive);
}

// An ear: the triangle from the tip down to the head, shrunk towards its
// middle by the factor (1 the whole ear).
bool InEar(float x, float y, bool left, float factor)
{
    const float tipX = left ? 0.13f : 0.87f, baseOuterX = left ? 0.14f : 0.86f, baseInnerX = left ? 0.46f : 0.54f;
    const float tipY = 0.05f, baseOuterY = 0.52f, baseInnerY = 0.30f;
    const float mx = (tipX + baseOuterX + baseInnerX) / 3.0f, my = (tipY + baseOuterY + baseInnerY) / 3.0f;
    const auto shrink = [factor](float v, float m) { return m + (v - m) * factor; };
    return InTriangle(x, y, shrink(tipX, mx), shrink(tipY, my), shrink(baseOuterX, mx), shrink(baseOuterY, my),
                      shrink(baseInnerX, mx), shrink(baseInnerY, my));
}

// The colour at a point of the unit square (0..1 both ways, y down), or
// false outside the icon: the finest detail that covers the point wins.
bool IconAt(float x, float y, Colour& colour)
{
    if (InEllipse(x, y, 0.35f, 0.55f, 0.055f, 0.085f) || InEllipse(x, y, 0.65f, 0.55f, 0.055f, 0.085f)) {
        colour = kEye;
    } else if (InTriangle(x, y, 0.45f, 0.67f, 0.55f, 0.67f, 0.5f, 0.73f)) {
        colour = kNose;
    } else if (InCircle(x, y, 0.5f, 0.70f, 0.12f) && !InCircle(x, y, 0.5f, 0.68f, 0.12f) && y > 0.74f) {
        colour = kOutline;  // the mouth
    } else if (InEar(x, y, true, 0.55f) || InEar(x, y, false, 0.55f)) {
        colour = kInnerEar;
    } else if (InEllipse(x, y, 0.5f, 0.60f, 0.37f, 0.31f) || InEar(x, y, true, 0.85f) || InEar(x, y, false, 0.85f)) {
        colour = kFur;
    } else if (InEllipse(x, y, 0.5f, 0.60f, 0.41f, 0.35f) || InEar(x, y, true, 1.0f) || InEar(x, y, false, 1.0f)) {
        colour = kOutline;
    } else {
        return false;
    }
    return true;
}

std::unique_ptr<ImageLib::Image> DrawIcon(int size)
{
    std::unique_ptr<ImageLib::Image> image(ImageLib::AllocateImage(size, size));
    if (image == nullptr)
        return nullptr;
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    Colour c;
                    const float x = (float(px) + (float(sx) + 0.5f) / kSamples) / float(size);
                    const float y = (float(py) + (float(sy) + 0.5f) / kSamples) / float(size);
                    if (IconAt(x, y, c)) {
                        r += c.r;
                        g += c.g;
                        b += c.b;
                        a += 1.0f;
                    }
                }
            }
            uint32_t pixel = 0;
            if (a > 0) {
                // Colours are averaged over the covered samples only, so
                // that the edges fade in alpha, not into black.
                const auto channel = [a](float sum) { return uint32_t(std::lround(sum / a * 255.0f)); };
                const uint32_t alpha = uint32_t(std::lround(a / (kSamples * kSamples) * 255.0f));
                pixel = alpha << 24 | channel(r) << 16 | channel(g) << 8 | channel(b);
            }
            image->mBits[py * size + px] = pixel;
        }
    }
    return image;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc != 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string folder = argv[1];
    const std::string name = argv[2];
    for (int size : kSizes) {
        const std::string dir = folder + "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps";
        const std::string path = dir + "/" + name + ".png";
        std::unique_ptr<ImageLib::Image> image = DrawIcon(size);
        if (image == nullptr || !Platform::CreateDirectories(dir) || !ImageLib::SavePng(path, *image)) {
            std::fprintf(stderr, "appicon: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
