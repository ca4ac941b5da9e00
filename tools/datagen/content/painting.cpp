/*
 * Computes colours, signed distances and value noise for pictures drawn by code, and turns painter
 * callbacks into pixel arrays. A painter typically gets a distance for its point, has Coverage
 * turn it into a 0 to 1 cover and lays the paint down with Over. Sampled and Painted call the
 * painter across the picture and pack the results through ToArgb, and EncodeJpeg takes such an
 * array through a temporary file. Apart from that file, nothing is shared between calls.
 */
#include "tools/datagen/content/painting.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "framework/resources/image_lib.hpp"
#include "platform/files/files.hpp"

namespace DataGen {

Rgba Hex(uint32_t rgb, float alpha)
{
    return {float(rgb >> 16 & 255) / 255.0f, float(rgb >> 8 & 255) / 255.0f, float(rgb & 255) / 255.0f, alpha};
}

Rgba Mix(const Rgba& a, const Rgba& b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Rgba Lit(const Rgba& paint, float light)
{
    // Both branches give c at light 1, so there is no jump; at 1.5 a channel of 0.4 goes halfway
    // to white, 0.7, and light 2 reaches full white.
    const auto channel = [light](float c) { return light >= 1.0f ? c + (1.0f - c) * (light - 1.0f) : c * light; };
    return {channel(paint.r), channel(paint.g), channel(paint.b), paint.a};
}

Rgba Over(const Rgba& under, const Rgba& top, float cover)
{
    const float ta = std::clamp(top.a * cover, 0.0f, 1.0f);
    const float oa = ta + under.a * (1.0f - ta);
    // With both layers clear the division by oa below would be 0 / 0, so the result is plain
    // transparent black.
    if (oa <= 0.0f)
        return {};
    // Colours are weighted by alpha and then divided by the combined alpha, because Rgba holds
    // straight alpha.
    const auto channel = [&](float t, float u) { return (t * ta + u * under.a * (1.0f - ta)) / oa; };
    return {channel(top.r, under.r), channel(top.g, under.g), channel(top.b, under.b), oa};
}

uint32_t ToArgb(const Rgba& paint)
{
    const auto byte = [](float c) { return uint32_t(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f)); };
    return byte(paint.a) << 24 | byte(paint.r) << 16 | byte(paint.g) << 8 | byte(paint.b);
}

// ToArgb rounds to the nearest byte, so packing the result again gives back the same value.
Rgba FromArgb(uint32_t argb) { return Hex(argb & 0xFFFFFFu, float(argb >> 24) / 255.0f); }

// An edge through the pixel's centre gives 0.5; half a pixel inside gives 1 and half a pixel
// outside gives 0.
float Coverage(float d) { return std::clamp(0.5f - d, 0.0f, 1.0f); }

float CircleDistance(float x, float y, float cx, float cy, float r) { return std::hypot(x - cx, y - cy) - r; }

// Both radii must be non-zero, since they are divisors.
float EllipseDistance(float x, float y, float cx, float cy, float rx, float ry)
{
    // The distance scaled by the smaller radius: close enough near the rim.
    const float dx = (x - cx) / rx, dy = (y - cy) / ry;
    return (std::sqrt(dx * dx + dy * dy) - 1.0f) * std::min(rx, ry);
}

float BoxDistance(float x, float y, float left, float top, float right, float bottom)
{
    // Each is negative between its two sides. For a box from 0 to 10 both ways, the point (3, 5)
    // gives dx -3 and dy -5; the larger, -3, is the distance to the nearest side.
    const float dx = std::max(left - x, x - right), dy = std::max(top - y, y - bottom);
    const float outside = std::hypot(std::max(dx, 0.0f), std::max(dy, 0.0f));
    return outside + std::min(std::max(dx, dy), 0.0f);
}

float LineDistance(float x, float y, float x0, float y0, float x1, float y1, float width)
{
    const float vx = x1 - x0, vy = y1 - y0, length2 = vx * vx + vy * vy;
    // Clamping t to the segment gives the line round ends; a segment of zero length keeps t at 0
    // and becomes a dot, avoiding a division by zero.
    const float t = length2 > 0.0f ? std::clamp(((x - x0) * vx + (y - y0) * vy) / length2, 0.0f, 1.0f) : 0.0f;
    return std::hypot(x - (x0 + vx * t), y - (y0 + vy * t)) - width / 2.0f;
}

float TriangleDistance(float x, float y, float x0, float y0, float x1, float y1, float x2, float y2)
{
    // Width 0 makes each call the plain distance to an edge, never negative; the sign is set
    // below.
    const float d = std::min({LineDistance(x, y, x0, y0, x1, y1, 0.0f), LineDistance(x, y, x1, y1, x2, y2, 0.0f),
                              LineDistance(x, y, x2, y2, x0, y0, 0.0f)});
    // Inside when the point lies on the same side of all three edges.
    const auto side = [&](float ax, float ay, float bx, float by) { return (bx - ax) * (y - ay) - (by - ay) * (x - ax); };
    const float s0 = side(x0, y0, x1, y1), s1 = side(x1, y1, x2, y2), s2 = side(x2, y2, x0, y0);
    // Accepting all signs positive or all negative lets the corners come in either winding order.
    const bool inside = (s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0);
    return inside ? -d : d;
}

float Hash(int x, int y, uint32_t seed)
{
    // The unsigned casts make negative coordinates wrap in a defined way, as do the
    // multiplications.
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // 24 bits fit a float exactly, so the largest result stays below 1; dividing all 32 bits could
    // round up to 1.
    return float(h & 0xFFFFFFu) / 16777216.0f;
}

float Noise(float x, float y, uint32_t seed)
{
    // Floor, not a cast, keeps cells even below zero: -0.5 lies in cell -1, where truncation would
    // put it in cell 0.
    const float fx = std::floor(x), fy = std::floor(y);
    const int ix = int(fx), iy = int(fy);
    // The curve is flat at 0 and 1, so the slope does not break where cells meet.
    const auto smooth = [](float t) { return t * t * (3.0f - 2.0f * t); };
    const float tx = smooth(x - fx), ty = smooth(y - fy);
    const float top = Hash(ix, iy, seed) + (Hash(ix + 1, iy, seed) - Hash(ix, iy, seed)) * tx;
    const float bottom = Hash(ix, iy + 1, seed) + (Hash(ix + 1, iy + 1, seed) - Hash(ix, iy + 1, seed)) * tx;
    return top + (bottom - top) * ty;
}

std::vector<uint32_t> Sampled(int w, int h, int samples, const std::function<Rgba(float x, float y)>& painter)
{
    std::vector<uint32_t> pixels(size_t(w) * size_t(h));
    const float step = 1.0f / float(samples);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Averaged with premultiplied alpha, so that clear samples add
            // no colour.
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < samples; ++sy)
                for (int sx = 0; sx < samples; ++sx) {
                    // The points sit at the centres of a grid inside the pixel: with 2 samples, at
                    // offsets 0.25 and 0.75.
                    const Rgba p = painter(float(x) + (float(sx) + 0.5f) * step, float(y) + (float(sy) + 0.5f) * step);
                    r += p.r * p.a;
                    g += p.g * p.a;
                    b += p.b * p.a;
                    a += p.a;
                }
            const float n = float(samples * samples);
            // Colour is divided by the summed alpha but alpha by the sample count: one opaque red
            // sample among four gives full red at alpha 0.25. When every sample is clear, the
            // pixel stays transparent black.
            Rgba out;
            if (a > 0.0f)
                out = {r / a, g / a, b / a, a / n};
            pixels[size_t(y) * size_t(w) + size_t(x)] = ToArgb(out);
        }
    return pixels;
}

std::vector<uint32_t> Painted(int w, int h, const std::function<Rgba(float x, float y)>& painter)
{
    std::vector<uint32_t> pixels(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[size_t(y) * size_t(w) + size_t(x)] = ToArgb(painter(float(x) + 0.5f, float(y) + 0.5f));
    return pixels;
}

bool EncodeJpeg(const std::string& workFolder, int w, int h, const std::vector<uint32_t>& pixels,
                std::vector<uint8_t>& bytes)
{
    ImageLib::Image* image = ImageLib::AllocateImage(w, h);
    // The size check must precede the copy, which writes as many pixels as the vector holds.
    if (image == nullptr || pixels.size() != size_t(w) * size_t(h)) {
        delete image;
        return false;
    }
    std::copy(pixels.begin(), pixels.end(), image->GetBits());
    // A name of this process's own, so that runs side by side (the tests)
    // never share the file.
    const std::string folder = workFolder.empty() ? std::filesystem::temp_directory_path().string() : workFolder;
    const std::string path = folder + "/picture" + std::to_string(getpid()) + ".jpg";
    // The file is read back only if saving succeeded, and it is removed below either way.
    const bool ok = ImageLib::SaveJpeg(path, *image) && Platform::ReadWholeFile(path, bytes);
    delete image;
    std::remove(path.c_str());
    return ok;
}

}  // namespace DataGen
