// Rotated bilinear blits and nearest stretched blits against pixman doing
// the same transform in the same run: sprites of 64 and 128 pixels turned
// by 0, 30 and 45 degrees into a 32-bit software image and into a 5-6-5
// display surface (pixman: bilinear filter, OVER into a8r8g8b8 and r5g6b5),
// and 2x / 0.5x nearest stretches into 32-bit and 5-6-5 surfaces (pixman:
// nearest filter). Mpixel/s counts the destination pixels of the turned or
// stretched rectangle's box; the ratio table (ours / pixman, above 1 is
// faster) is printed when the run ends.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "framework/graphics/dd_image.hpp"
#include "framework/graphics/dd_interface.hpp"
#include "framework/graphics/display_host.hpp"
#include "framework/graphics/image_registry.hpp"
#include "framework/graphics/memory_image.hpp"

#include "bench/bench_support.hpp"
#include "platform/headless/headless_window.hpp"

#ifdef ORVO_HAVE_PIXMAN
#include <pixman.h>
#endif

using namespace Orvo;

namespace {

constexpr int kScreenW = 400;
constexpr int kScreenH = 300;
constexpr double kPi = 3.14159265358979323846;

// The best run of each side counts: other work only slows a run down.
OrvoBench::RateTable gResults("rotated/stretched case", 26, true);

template <typename Fn>
void Measure(benchmark::State& state, const std::string& name, bool pixmanSide, double pixelsPerCall, Fn fn) {
    OrvoBench::Measure(state, gResults, name, pixmanSide, pixelsPerCall, fn);
}

// A typical sprite: transparent corners, a soft rim, an opaque body.
std::vector<uint32_t> Sprite(int size) {
    std::mt19937 rng(static_cast<uint32_t>(size));
    std::vector<uint32_t> p(static_cast<size_t>(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int dx = 2 * x - size, dy = 2 * y - size, r2 = dx * dx + dy * dy, lim = size * size;
            const uint32_t a = r2 > lim ? 0 : (r2 > lim * 3 / 4 ? 128 : 255);
            p[size_t(y) * size + x] = (a << 24) | (rng() & 0xFFFFFF);
        }
    return p;
}

std::vector<uint32_t> Opaque(int w, int h) {
    std::mt19937 rng(5);
    std::vector<uint32_t> p(static_cast<size_t>(w) * h);
    for (auto& v : p)
        v = 0xFF000000u | (rng() & 0xFFFFFF);
    return p;
}

// A headless display of the given depth with one opaque surface image.
struct SurfaceRig : OrvoBench::HeadlessDisplay {
    std::unique_ptr<DDImage> screen;
    explicit SurfaceRig(uint32_t depth) : HeadlessDisplay(kScreenW, kScreenH, depth) {
        screen = std::make_unique<DDImage>(dd.get());
        const std::vector<uint32_t> p = Opaque(kScreenW, kScreenH);
        screen->SetBits(p.data(), kScreenW, kScreenH, true);
        screen->GetSurface();
        screen->DeleteAllNonSurfaceData();
    }
};

// Side of the box of a square turned by angle.
int TurnedSide(int size, double angle) {
    return int(std::ceil(size * (std::fabs(std::cos(angle)) + std::fabs(std::sin(angle)))));
}

void OursRotated(benchmark::State& state, int size, int degrees, bool surface) {
    const double angle = degrees * kPi / 180;
    const std::string name = "rot" + std::to_string(size) + "/" + std::to_string(degrees) + (surface ? " 565" : " 8888");
    const std::vector<uint32_t> sprite = Sprite(size);
    const int box = TurnedSide(size, angle);
    std::unique_ptr<SurfaceRig> rig;
    std::unique_ptr<MemoryImage> dest;
    Image* target;
    if (surface) {
        rig = std::make_unique<SurfaceRig>(16);
        target = rig->screen.get();
    } else {
        dest = std::make_unique<MemoryImage>();
        const std::vector<uint32_t> p = Opaque(kScreenW, kScreenH);
        dest->SetBits(p.data(), kScreenW, kScreenH, true);
        target = dest.get();
    }
    MemoryImage src;
    src.SetBits(sprite.data(), size, size, true);
    const float half = float(size) / 2;
    Measure(state, name, false, double(box) * box, [&] {
        target->BltRotated(&src, 100.5f, 80.25f, Rect(0, 0, size, size), Rect(0, 0, kScreenW, kScreenH),
                           Color::White, 0, angle, half, half);
    });
}

void OursStretch(benchmark::State& state, int size, bool twice, bool sixteen) {
    const std::string name = std::string(twice ? "stretch2x" : "stretch0.5x") + (sixteen ? " 565" : " 8888");
    const int to = twice ? size * 2 : size / 2;
    SurfaceRig rig(sixteen ? 16 : 32);
    const std::vector<uint32_t> sprite = Sprite(size);
    MemoryImage src(&rig.registry);
    src.SetBits(sprite.data(), size, size, true);
    Measure(state, name, false, double(to) * to, [&] {
        rig.screen->StretchBlt(&src, Rect(20, 10, to, to), Rect(0, 0, size, size), Rect(0, 0, kScreenW, kScreenH),
                               Color::White, 0, true);
    });
}

#ifdef ORVO_HAVE_PIXMAN
using OrvoBench::PixmanImage;

void PixmanRotated(benchmark::State& state, int size, int degrees, bool sixteen) {
    const double angle = degrees * kPi / 180;
    const std::string name = "rot" + std::to_string(size) + "/" + std::to_string(degrees) + (sixteen ? " 565" : " 8888");
    PixmanImage src(size, size, Sprite(size), PIXMAN_a8r8g8b8);
    PixmanImage screen(kScreenW, kScreenH, Opaque(kScreenW, kScreenH), sixteen ? PIXMAN_r5g6b5 : PIXMAN_a8r8g8b8);
    const int box = TurnedSide(size, angle);
    // Box coordinates to source coordinates: about the centres of both.
    const double c = std::cos(angle), s = std::sin(angle), half = size / 2.0, boxHalf = box / 2.0;
    pixman_transform_t t;
    pixman_transform_init_identity(&t);
    t.matrix[0][0] = pixman_double_to_fixed(c);
    t.matrix[0][1] = pixman_double_to_fixed(-s);
    // The same sub-pixel position as ours (100.5, 80.25), so that pixman
    // filters at angle 0 too instead of copying.
    t.matrix[0][2] = pixman_double_to_fixed(half - c * boxHalf + s * boxHalf - 0.5);
    t.matrix[1][0] = pixman_double_to_fixed(s);
    t.matrix[1][1] = pixman_double_to_fixed(c);
    t.matrix[1][2] = pixman_double_to_fixed(half - s * boxHalf - c * boxHalf - 0.25);
    pixman_image_set_transform(src.image, &t);
    pixman_image_set_filter(src.image, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    Measure(state, name, true, double(box) * box, [&] {
        pixman_image_composite32(PIXMAN_OP_OVER, src.image, nullptr, screen.image, 0, 0, 0, 0, 100, 80, box, box);
    });
}

void PixmanStretch(benchmark::State& state, int size, bool twice, bool sixteen) {
    const std::string name = std::string(twice ? "stretch2x" : "stretch0.5x") + (sixteen ? " 565" : " 8888");
    const int to = twice ? size * 2 : size / 2;
    PixmanImage src(size, size, Sprite(size), PIXMAN_a8r8g8b8);
    PixmanImage screen(kScreenW, kScreenH, Opaque(kScreenW, kScreenH), sixteen ? PIXMAN_r5g6b5 : PIXMAN_x8r8g8b8);
    pixman_transform_t t;
    const double f = double(size) / to;
    pixman_transform_init_scale(&t, pixman_double_to_fixed(f), pixman_double_to_fixed(f));
    pixman_image_set_transform(src.image, &t);
    pixman_image_set_filter(src.image, PIXMAN_FILTER_NEAREST, nullptr, 0);
    Measure(state, name, true, double(to) * to, [&] {
        pixman_image_composite32(PIXMAN_OP_OVER, src.image, nullptr, screen.image, 0, 0, 0, 0, 20, 10, to, to);
    });
}
#endif

void RegisterAll() {
    for (bool surface : {false, true})
        for (int size : {64, 128})
            for (int degrees : {0, 30, 45}) {
                const std::string tag = std::to_string(size) + "/" + std::to_string(degrees) + (surface ? "/565" : "/8888");
                benchmark::RegisterBenchmark(("BM_Rotated/" + tag).c_str(), [=](benchmark::State& st) {
                    OursRotated(st, size, degrees, surface);
                });
#ifdef ORVO_HAVE_PIXMAN
                benchmark::RegisterBenchmark(("BM_PixmanRotated/" + tag).c_str(), [=](benchmark::State& st) {
                    PixmanRotated(st, size, degrees, surface);
                });
#endif
            }
    for (bool sixteen : {false, true})
        for (bool twice : {true, false}) {
            const std::string tag = std::string(twice ? "2x" : "0.5x") + (sixteen ? "/565" : "/8888");
            benchmark::RegisterBenchmark(("BM_Stretch/" + tag).c_str(), [=](benchmark::State& st) {
                OursStretch(st, 128, twice, sixteen);
            });
#ifdef ORVO_HAVE_PIXMAN
            benchmark::RegisterBenchmark(("BM_PixmanStretch/" + tag).c_str(), [=](benchmark::State& st) {
                PixmanStretch(st, 128, twice, sixteen);
            });
#endif
        }
}

const int gRegistered = (RegisterAll(), 0);

}  // namespace
