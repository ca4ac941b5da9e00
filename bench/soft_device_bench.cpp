// The software 3D device under the renderer at the game's 800x600 against
// pixman doing the same work in the same run: a frame of a backdrop and N
// sprites of 64 px (one in three additive), straight and each turned by its
// own angle, for N = 100, 300, 1000, 3000 and 10,000 (a steady Mpixel/s
// shows the cost growing linearly with the sprites); full-screen fills,
// opaque and at 50% alpha, whose pixels are checked against pixman's after
// the first fill (a case whose pixels differ reports an error). The
// headless window system's present of a frame is set against a plain loop
// copying the frame's words. Frames of sprite quads from a sheet held in
// several texture pieces are drawn with each quad's triangles sent
// together and apart, timed a frame. The other cases report Mpixel/s; the ratio table
// (ours / reference, above 1 is faster) is printed when the run ends. The
// frame cases also report the time of one frame, which the 10 ms update
// step bounds.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.hpp"
#include "framework/graphics/d3d_interface.hpp"
#include "framework/graphics/memory_image.hpp"
#include "platform/headless/headless_window.hpp"

using namespace Orvo;

namespace {

constexpr int kScreenW = 800;
constexpr int kScreenH = 600;
constexpr int kSprite = 64;

// The best run of each side counts: other work only slows a run down.
OrvoBench::RateTable gResults("soft device case", 30, true);

// Straight-alpha pixels: a round sprite (clear outside the circle) or an
// opaque backdrop.
std::vector<uint32_t> ImagePixels(int w, int h, bool round) {
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int dx = 2 * x - w, dy = 2 * y - h;
            const uint32_t a = !round || dx * dx + dy * dy < w * w ? 255 : 0;
            px[size_t(y * w + x)] = a << 24 | uint32_t(x * 7 & 255) << 16 | uint32_t(y * 5 & 255) << 8 | 0x40;
        }
    }
    return px;
}

struct Placement {
    int x, y;
    double angle;
    bool additive;
};

std::vector<Placement> Placements(int count) {
    std::mt19937 rng(17);
    std::vector<Placement> out;
    for (int i = 0; i < count; ++i)
        out.push_back({int(rng() % (kScreenW - kSprite)), int(rng() % (kScreenH - kSprite)), 0.1 + i * 0.02,
                       i % 3 == 0});
    return out;
}

double FramePixels(int count) { return double(kScreenW) * kScreenH + double(count) * kSprite * kSprite; }

std::string FrameName(bool turned, int count) {
    return std::string(turned ? "turned frame " : "frame ") + std::to_string(count);
}

// The renderer on the software device, drawing into a headless display.
struct Rig {
    OrvoBench::HeadlessDisplay display;
    D3DInterface* renderer = nullptr;

    Rig() : display(kScreenW, kScreenH, 32) {
        display.InitIn3D(true);
        renderer = display.dd->GetD3DInterface();
    }

    std::unique_ptr<MemoryImage> Image(int w, int h, bool round) {
        auto image = std::make_unique<MemoryImage>(&display.registry);
        const std::vector<uint32_t> px = ImagePixels(w, h, round);
        image->SetBits(px.data(), w, h, true);
        return image;
    }
};

void OursFrame(benchmark::State& state, int count, bool turned) {
    Rig rig;
    auto sprite = rig.Image(kSprite, kSprite, true);
    auto backdrop = rig.Image(kScreenW, kScreenH, false);
    const auto placements = Placements(count);
    const Rect clip(0, 0, kScreenW, kScreenH);
    const Rect whole(0, 0, kSprite, kSprite);
    OrvoBench::Measure(state, gResults, FrameName(turned, count), false, FramePixels(count), [&] {
        rig.renderer->Blt(backdrop.get(), 0, 0, Rect(0, 0, kScreenW, kScreenH), Color::White, 0);
        for (const Placement& p : placements) {
            const int mode = p.additive ? 1 : 0;
            if (turned)
                rig.renderer->BltRotated(sprite.get(), float(p.x), float(p.y), &clip, Color::White, mode,
                                         kSprite / 2.0f, kSprite / 2.0f, whole, p.angle);
            else
                rig.renderer->Blt(sprite.get(), float(p.x), float(p.y), whole, Color::White, mode);
        }
        rig.renderer->Flush();
    });
}

#ifdef ORVO_HAVE_PIXMAN
std::vector<uint32_t> PixmanFilledOnce(uint8_t alpha);
#endif

void OursFill(benchmark::State& state, const std::string& name, uint8_t alpha) {
    Rig rig;
    // The frame starts as pixman's screen does.
    Platform::Surface& target = *rig.display.dd->GetDrawSurface();
    Platform::SurfaceLock lock;
    if (target.Lock(lock) != Platform::SurfaceCode::Ok) {
        state.SkipWithError("the frame does not lock");
        return;
    }
    const std::vector<uint32_t> start = ImagePixels(kScreenW, kScreenH, false);
    for (int y = 0; y < kScreenH; ++y)
        std::memcpy(lock.pixels + size_t(y) * size_t(lock.pitch), &start[size_t(y) * kScreenW], kScreenW * 4);
    target.Unlock();
    const Color colour(30, 60, 90, alpha);
    const auto fill = [&] {
        rig.renderer->FillRect(Rect(0, 0, kScreenW, kScreenH), colour, 0);
        rig.renderer->Flush();
    };
    fill();
#ifdef ORVO_HAVE_PIXMAN
    // After one fill, the frame is pixman's screen after one (the top byte,
    // unused in either, left out): the same pixels for an opaque fill; a
    // translucent one within 1 a channel, as pixman rounds the colour's
    // premultiplied channels and then the blend, where ours rounds once.
    const std::vector<uint32_t> expected = PixmanFilledOnce(alpha);
    const int tolerance = alpha == 255 ? 0 : 1;
    for (int y = 0; y < kScreenH; ++y)
        for (int x = 0; x < kScreenW; ++x)
            for (int shift : {0, 8, 16}) {
                const int ours = int(target.PixelAt(x, y) >> shift & 255);
                const int theirs = int(expected[size_t(y) * kScreenW + size_t(x)] >> shift & 255);
                if (std::abs(ours - theirs) > tolerance) {
                    state.SkipWithError("the fill's pixels differ from pixman's");
                    return;
                }
            }
#endif
    OrvoBench::Measure(state, gResults, name, false, double(kScreenW) * kScreenH, fill);
}

// The flip of a headless display of the given depth, which presents the
// frame, against the reference: a plain loop copying each of the frame's
// words into a 32-bit frame.
void Present(benchmark::State& state, const std::string& name, bool sixteen, bool reference) {
    Platform::HeadlessWindowSystem ws;
    Platform::DesktopInfo desk;
    desk.width = 1024;
    desk.height = 768;
    desk.bitCount = sixteen ? 16 : 32;
    ws.SetDesktop(desk);
    Platform::WindowDesc desc;
    desc.clientWidth = kScreenW;
    desc.clientHeight = kScreenH;
    ws.CreateMainWindow(desc);
    std::unique_ptr<Platform::PrimarySurface> primary;
    ws.CreatePrimary(true, primary);
    Platform::Surface& frame = *primary->BackBuffer();
    Platform::SurfaceLock lock;
    frame.Lock(lock);
    std::mt19937 rng(3);
    for (size_t i = 0; i < size_t(lock.pitch) * size_t(kScreenH); ++i)
        lock.pixels[i] = uint8_t(rng());
    frame.Unlock();
    std::vector<uint32_t> copy(size_t(kScreenW) * kScreenH);
    OrvoBench::Measure(state, gResults, name, reference, double(kScreenW) * kScreenH, [&] {
        if (!reference) {
            primary->Flip();
            return;
        }
        frame.Lock(lock);
        uint32_t* out = copy.data();
        for (int y = 0; y < kScreenH; ++y) {
            const uint8_t* row = lock.pixels + size_t(y) * size_t(lock.pitch);
            if (sixteen) {
                const uint16_t* words = reinterpret_cast<const uint16_t*>(row);
                for (int x = 0; x < kScreenW; ++x)
                    *out++ = words[x];
            } else {
                const uint32_t* words = reinterpret_cast<const uint32_t*>(row);
                for (int x = 0; x < kScreenW; ++x)
                    *out++ = words[x];
            }
        }
        frame.Unlock();
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    });
}

#ifdef ORVO_HAVE_PIXMAN
using OrvoBench::PixmanImage;

// Side of the box of a sprite turned by angle.
int TurnedSide(double angle) {
    return int(std::ceil(kSprite * (std::fabs(std::cos(angle)) + std::fabs(std::sin(angle)))));
}

void PixmanFrame(benchmark::State& state, int count, bool turned) {
    PixmanImage screen(kScreenW, kScreenH, ImagePixels(kScreenW, kScreenH, false), PIXMAN_x8r8g8b8);
    PixmanImage backdrop(kScreenW, kScreenH, ImagePixels(kScreenW, kScreenH, false), PIXMAN_a8r8g8b8);
    PixmanImage sprite(kSprite, kSprite, ImagePixels(kSprite, kSprite, true), PIXMAN_a8r8g8b8);
    const auto placements = Placements(count);
    // Turned sprites: box pixels to sprite pixels, about the centres of both,
    // filtered as ours are.
    std::vector<pixman_transform_t> transforms;
    for (const Placement& p : placements) {
        const int box = TurnedSide(p.angle);
        const double c = std::cos(p.angle), s = std::sin(p.angle), half = kSprite / 2.0, boxHalf = box / 2.0;
        pixman_transform_t t;
        pixman_transform_init_identity(&t);
        t.matrix[0][0] = pixman_double_to_fixed(c);
        t.matrix[0][1] = pixman_double_to_fixed(s);
        t.matrix[0][2] = pixman_double_to_fixed(half - c * boxHalf - s * boxHalf);
        t.matrix[1][0] = pixman_double_to_fixed(-s);
        t.matrix[1][1] = pixman_double_to_fixed(c);
        t.matrix[1][2] = pixman_double_to_fixed(half + s * boxHalf - c * boxHalf);
        transforms.push_back(t);
    }
    if (turned)
        pixman_image_set_filter(sprite.image, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    OrvoBench::Measure(state, gResults, FrameName(turned, count), true, FramePixels(count), [&] {
        pixman_image_composite32(PIXMAN_OP_SRC, backdrop.image, nullptr, screen.image, 0, 0, 0, 0, 0, 0, kScreenW,
                                 kScreenH);
        for (size_t i = 0; i < placements.size(); ++i) {
            const Placement& p = placements[i];
            const pixman_op_t op = p.additive ? PIXMAN_OP_ADD : PIXMAN_OP_OVER;
            if (!turned) {
                pixman_image_composite32(op, sprite.image, nullptr, screen.image, 0, 0, 0, 0, p.x, p.y, kSprite,
                                         kSprite);
                continue;
            }
            const int box = TurnedSide(p.angle);
            pixman_image_set_transform(sprite.image, &transforms[i]);
            const int x = p.x + kSprite / 2 - box / 2, y = p.y + kSprite / 2 - box / 2;
            pixman_image_composite32(op, sprite.image, nullptr, screen.image, 0, 0, 0, 0, x, y, box, box);
        }
        benchmark::DoNotOptimize(screen.pixels.data());
    });
}

// The whole screen filled with (30, 60, 90) at the given alpha, laid over it.
void PixmanFillScreen(PixmanImage& screen, uint8_t alpha) {
    const pixman_color_t c = {uint16_t(30 * alpha / 255 * 257), uint16_t(60 * alpha / 255 * 257),
                              uint16_t(90 * alpha / 255 * 257), uint16_t(alpha * 257)};
    const pixman_rectangle16_t rect = {0, 0, kScreenW, kScreenH};
    pixman_image_fill_rectangles(PIXMAN_OP_OVER, screen.image, &c, 1, &rect);
}

std::vector<uint32_t> PixmanFilledOnce(uint8_t alpha) {
    PixmanImage screen(kScreenW, kScreenH, ImagePixels(kScreenW, kScreenH, false), PIXMAN_x8r8g8b8);
    PixmanFillScreen(screen, alpha);
    return screen.pixels;
}

void PixmanFill(benchmark::State& state, const std::string& name, uint8_t alpha) {
    PixmanImage screen(kScreenW, kScreenH, ImagePixels(kScreenW, kScreenH, false), PIXMAN_x8r8g8b8);
    OrvoBench::Measure(state, gResults, name, true, double(kScreenW) * kScreenH, [&] {
        PixmanFillScreen(screen, alpha);
        benchmark::DoNotOptimize(screen.pixels.data());
    });
}
#endif

// A frame of 300 sprite quads (cels of `cel` px: 24 as coins are, or 96) from a sheet tall
// enough to be held in several texture pieces, each quad sent as the game
// sends a sprite (two triangles, at places a half pixel off whole ones, in
// a white of alpha 254), over a backdrop: both triangles in one call
// (together), which the renderer passes on as one list where the quad lies
// inside one piece, or each triangle in a call of its own (apart), which it
// passes on as one triangle each. The time of a frame.
void SheetQuads(benchmark::State& state, bool together, int cel) {
    // More than 2048 texel rows: pieces of 2048 rows and the rest.
    const int cels = 2400 / cel;
    constexpr int kQuads = 300;
    Rig rig;
    auto sheet = rig.Image(cel, cel * cels, true);
    auto backdrop = rig.Image(kScreenW, kScreenH, false);
    const auto placements = Placements(kQuads);
    std::vector<TexturedColorVertex> vertices;
    for (size_t i = 0; i < placements.size(); ++i) {
        const float x = float(placements[i].x), y = float(placements[i].y) + 0.5f;
        const float v0 = float(int(i) % cels) / float(cels), v1 = float(int(i) % cels + 1) / float(cels);
        const float w = float(cel);
        const TexturedColorVertex corner[4] = {{x, y, 0, v0, 0xFEFFFFFF, 0},
                                               {x + w, y, 1, v0, 0xFEFFFFFF, 0},
                                               {x + w, y + w, 1, v1, 0xFEFFFFFF, 0},
                                               {x, y + w, 0, v1, 0xFEFFFFFF, 0}};
        for (int c : {0, 1, 2, 2, 3, 0})
            vertices.push_back(corner[c]);
    }
    for (auto _ : state) {
        rig.renderer->Blt(backdrop.get(), 0, 0, Rect(0, 0, kScreenW, kScreenH), Color::White, 0);
        for (size_t i = 0; i < vertices.size(); i += 6) {
            if (together) {
                rig.renderer->BltTrianglesTexColor(sheet.get(), &vertices[i], 2, Color::White, 0, 0, 0);
            } else {
                rig.renderer->BltTrianglesTexColor(sheet.get(), &vertices[i], 1, Color::White, 0, 0, 0);
                rig.renderer->BltTrianglesTexColor(sheet.get(), &vertices[i + 3], 1, Color::White, 0, 0, 0);
            }
        }
        rig.renderer->Flush();
    }
}

void RegisterAll() {
    for (bool turned : {false, true})
        for (int count : {100, 300, 1000, 3000, 10000}) {
            const std::string tag = std::string(turned ? "Turned/" : "/") + std::to_string(count);
            benchmark::RegisterBenchmark(("BM_SoftFrame" + tag).c_str(),
                                         [=](benchmark::State& st) { OursFrame(st, count, turned); })
                ->Unit(benchmark::kMillisecond);
#ifdef ORVO_HAVE_PIXMAN
            benchmark::RegisterBenchmark(("BM_PixmanFrame" + tag).c_str(),
                                         [=](benchmark::State& st) { PixmanFrame(st, count, turned); })
                ->Unit(benchmark::kMillisecond);
#endif
        }
    for (int cel : {24, 96})
        for (bool together : {true, false})
            benchmark::RegisterBenchmark(
                ("BM_SheetQuads/" + std::to_string(cel) + (together ? "/together" : "/apart")).c_str(),
                [=](benchmark::State& st) { SheetQuads(st, together, cel); })
                ->Unit(benchmark::kMicrosecond);
    for (const auto& [name, alpha] : {std::pair<const char*, uint8_t>{"opaque fill", 255}, {"50% fill", 128}}) {
        const std::string n = name, a = std::to_string(alpha);
        benchmark::RegisterBenchmark(("BM_SoftFill/" + a).c_str(),
                                     [=](benchmark::State& st) { OursFill(st, n, alpha); });
#ifdef ORVO_HAVE_PIXMAN
        benchmark::RegisterBenchmark(("BM_PixmanFill/" + a).c_str(),
                                     [=](benchmark::State& st) { PixmanFill(st, n, alpha); });
#endif
    }
    for (bool sixteen : {false, true}) {
        const std::string name = sixteen ? "present 565 (vs copy)" : "present 8888 (vs copy)";
        const std::string tag = sixteen ? "565" : "8888";
        benchmark::RegisterBenchmark(("BM_HeadlessPresent/" + tag).c_str(),
                                     [=](benchmark::State& st) { Present(st, name, sixteen, false); });
        benchmark::RegisterBenchmark(("BM_PlainCopy/" + tag).c_str(),
                                     [=](benchmark::State& st) { Present(st, name, sixteen, true); });
    }
}

const int gRegistered = (RegisterAll(), 0);

}  // namespace
