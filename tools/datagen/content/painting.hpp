// Small helpers for the pictures drawn by code: colours mixed and laid over
// one another, shapes given by a signed distance and drawn with smooth
// (anti-aliased) edges, and a picture sampled several times per pixel.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace DataGen {

// A colour with straight (not premultiplied) alpha, channels 0 to 1.
struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;
};

// 0xRRGGBB as an opaque paint, or with the alpha given (0 to 1).
Rgba Hex(uint32_t rgb, float alpha = 1.0f);
// a + (b - a) * t for every channel, alpha included.
Rgba Mix(const Rgba& a, const Rgba& b, float t);
// The colour scaled toward black (light below 1) or toward white (above 1).
Rgba Lit(const Rgba& paint, float light);
// `top` laid over `under` by its alpha times `cover` (0 to 1).
Rgba Over(const Rgba& under, const Rgba& top, float cover = 1.0f);
// 0xAARRGGBB, each channel rounded and clamped.
uint32_t ToArgb(const Rgba& paint);
Rgba FromArgb(uint32_t argb);

// How much of a pixel a shape covers whose signed distance (negative
// inside, in pixels) at the pixel's centre is d: a one-pixel ramp.
float Coverage(float d);
// Signed distances of simple shapes at the point (x, y).
float CircleDistance(float x, float y, float cx, float cy, float r);
float EllipseDistance(float x, float y, float cx, float cy, float rx, float ry);
float BoxDistance(float x, float y, float left, float top, float right, float bottom);
// A segment from (x0, y0) to (x1, y1) drawn `width` wide.
float LineDistance(float x, float y, float x0, float y0, float x1, float y1, float width);
// A triangle given by its corners.
float TriangleDistance(float x, float y, float x0, float y0, float x1, float y1, float x2, float y2);

// Smooth value noise in [0, 1) over the plane, repeating nowhere; the same
// for the same seed and point on every run.
float Noise(float x, float y, uint32_t seed);
// A hash of the integer point and seed, in [0, 1).
float Hash(int x, int y, uint32_t seed);

// A picture of w x h whose pixel (x, y) averages `samples` x `samples`
// points of the painter, which is called with continuous coordinates (the
// pixel's top-left corner is (x, y)): edges drawn by the painter come out
// smooth.
std::vector<uint32_t> Sampled(int w, int h, int samples, const std::function<Rgba(float x, float y)>& painter);
// The same picture at one point per pixel centre, for painters that draw
// their own smooth edges.
std::vector<uint32_t> Painted(int w, int h, const std::function<Rgba(float x, float y)>& painter);

// The picture as a JPEG file's bytes (quality 80, alpha dropped), made in
// the work folder; false when it cannot be written or read back.
bool EncodeJpeg(const std::string& workFolder, int w, int h, const std::vector<uint32_t>& pixels,
                std::vector<uint8_t>& bytes);

}  // namespace DataGen
