// The display surface blits (5-6-5 and 32-bit surfaces, untinted and
// tinted, opaque, half-transparent and typical sprite sources) against
// pixman compositing the same images into a surface of the same layout,
// and a full-screen opaque fill against pixman's. Each case reports
// Mpixel/s; the ratio table (ours / pixman, above 1 is faster) is printed
// when the run ends.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.hpp"
#include "framework/graphics/dd_image.hpp"
#include "framework/graphics/dd_interface.hpp"
#include "framework/graphics/display_host.hpp"
#include "framework/graphics/image_registry.hpp"
#include "platform/headless/headless_window.hpp"

#ifdef ORVO_HAVE_PIXMAN
#include <pixman.h>
#endif

using namespace Orvo;

namespace {

// Times repeated draws into a screen-sized surface on two sides: through DDImage, and through
// pixman on a plain memory buffer. A case's name ties its two sides together in gResults, so both
// must pass the same string. Pixels and Positions work from fixed seeds, which gives both sides
// the same source colours and places. The blit cases come from kCases and are registered while the
// program's statics are set up. Setup and checks stay outside the callback handed to Measure.
constexpr int kScreenW = 800;
constexpr int kScreenH = 600;
constexpr int kSprite = 128;
constexpr int kCount = 16;

OrvoBench::RateTable gResults("surface case", 32, false);

// Times the benchmark loop and records the rate of pixels drawn.
template <typename Fn>
void Measure(benchmark::State& state, const std::string& name, bool pixmanSide, double pixelsPerCall, Fn fn) {
    OrvoBench::Measure(state, gResults, name, pixmanSide, pixelsPerCall, fn);
}

enum class Content { Opaque, Half, Sprite };

// Returns ARGB pixels whose colours are not multiplied by alpha. The generator is drawn once a
// pixel whatever the kind, so one seed gives the same colours in all three kinds and only alpha
// differs. Sprite compares doubled distances from the centre with the width squared: at width 128
// the limit is 16384, so a value of 11664 is opaque, one above 12288 gets alpha 128, and one above
// 16384 is clear.
std::vector<uint32_t> Pixels(int w, int h, Content kind, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint32_t> p(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint32_t a = 255;
            if (kind == Content::Half) {
                a = 128;
            } else if (kind == Content::Sprite) {
                const int dx = 2 * x - w, dy = 2 * y - h;
                const int r2 = dx * dx + dy * dy, lim = w * w;
                a = r2 > lim ? 0 : (r2 > lim * 3 / 4 ? 128 : 255);
            }
            p[size_t(y) * size_t(w) + size_t(x)] = (a << 24) | (rng() & 0xFFFFFF);
        }
    }
    return p;
}

// The remainders keep x within 0 to 671 and y within 0 to 471, so a 128-pixel sprite ends at 799
// and 599 at the furthest and no blit needs clipping.
std::vector<std::pair<int, int>> Positions() {
    std::mt19937 rng(3);
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < kCount; ++i)
        out.emplace_back(int(rng() % uint32_t(kScreenW - kSprite)), int(rng() % uint32_t(kScreenH - kSprite)));
    return out;
}

// A display on the headless window system with a desktop of the given depth.
struct Display : OrvoBench::HeadlessDisplay {
    explicit Display(uint32_t depth) : HeadlessDisplay(kScreenW, kScreenH, depth) {}
};

// The first call builds both displays, whichever depth it asks for, and later cases draw over what
// earlier ones left there. Any depth other than 16 gets the 32-bit one.
Display& DisplayOf(uint32_t depth) {
    static Display d16(16), d32(32);
    return depth == 16 ? d16 : d32;
}

const Color kTint(200, 150, 100, 255);

void SurfaceCase(benchmark::State& state, const std::string& name, uint32_t depth, Content kind, bool tinted) {
    Display& display = DisplayOf(depth);
    DDImage* screen = display.dd->GetScreenImage();
    MemoryImage sprite(&display.registry);
    const std::vector<uint32_t> pixels = Pixels(kSprite, kSprite, kind, 7);
    sprite.SetBits(pixels.data(), kSprite, kSprite, true);
    const Color color = tinted ? kTint : Color::White;
    const auto pos = Positions();
    // The derived forms are built once, as in a game.
    screen->NormalBlt(&sprite, 0, 0, Rect(0, 0, kSprite, kSprite), color);
    Measure(state, name, false, double(kSprite) * kSprite * kCount, [&] {
        for (const auto& [x, y] : pos)
            screen->NormalBlt(&sprite, x, y, Rect(0, 0, kSprite, kSprite), color);
        benchmark::DoNotOptimize(screen->surface->Pixels());
    });
}

#ifdef ORVO_HAVE_PIXMAN
void PixmanCase(benchmark::State& state, const std::string& name, uint32_t depth, Content kind, bool tinted) {
    std::vector<uint32_t> src = Pixels(kSprite, kSprite, kind, 7);
    // Pixman's OVER expects colours already multiplied by alpha, while Pixels gives them
    // unmultiplied. At alpha 128 a channel of 200 becomes 200 * 128 / 255 = 100; at alpha 0 the
    // whole pixel becomes 0.
    for (uint32_t& p : src) {
        const uint32_t a = p >> 24;
        const uint32_t r = ((p >> 16) & 255) * a / 255, g = ((p >> 8) & 255) * a / 255, b = (p & 255) * a / 255;
        p = (a << 24) | (r << 16) | (g << 8) | b;
    }
    pixman_image_t* sprite = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSprite, kSprite, src.data(), kSprite * 4);
    const int bpp = depth == 16 ? 2 : 4;
    // The buffer is counted in 32-bit words: at 16 bits a pixel, 800 * 600 * 2 / 4 = 240000 words,
    // two pixels in each. Words also give the alignment pixman needs for its rows.
    std::vector<uint32_t> screenPixels(size_t(kScreenW) * kScreenH * size_t(bpp) / 4, 0x12345678u);
    pixman_image_t* screen = pixman_image_create_bits(depth == 16 ? PIXMAN_r5g6b5 : PIXMAN_x8r8g8b8, kScreenW,
                                                      kScreenH, screenPixels.data(), kScreenW * bpp);
    pixman_image_t* mask = nullptr;
    if (tinted) {
        // Multiplying by 257 widens 8 bits to pixman's 16 exactly: 200 becomes 51400 and 255
        // becomes 65535.
        const pixman_color_t c = {uint16_t(kTint.GetRed() * 257), uint16_t(kTint.GetGreen() * 257),
                                  uint16_t(kTint.GetBlue() * 257), uint16_t(kTint.GetAlpha() * 257)};
        mask = pixman_image_create_solid_fill(&c);
        // Makes each mask channel scale its own colour channel. Without it pixman would use the
        // mask's alpha alone, which is 255 here, and the tint would have no effect.
        pixman_image_set_component_alpha(mask, 1);
    }
    const auto pos = Positions();
    Measure(state, name, true, double(kSprite) * kSprite * kCount, [&] {
        for (const auto& [x, y] : pos)
            pixman_image_composite32(PIXMAN_OP_OVER, sprite, mask, screen, 0, 0, 0, 0, x, y, kSprite, kSprite);
        benchmark::DoNotOptimize(screenPixels.data());
    });
    if (mask)
        pixman_image_unref(mask);
    // Dropping the images does not free their pixels, which belong to the vectors above; those
    // must live until the last composite is done.
    pixman_image_unref(screen);
    pixman_image_unref(sprite);
}
#endif

// A full-screen opaque fill of a 32-bit screen in black (the colour a frame
// is cleared to: its channels are the same in the surface's fill rule, which
// takes 255 to 0xFE, and in pixman's), against pixman filling a screen of
// the same layout; the pixels are checked after the first fill.
void BM_SurfaceFill(benchmark::State& state) {
    Display& display = DisplayOf(32);
    DDImage* screen = display.dd->GetScreenImage();
    const auto fill = [&] { screen->NormalFillRect(Rect(0, 0, kScreenW, kScreenH), Color(0, 0, 0, 255)); };
    Platform::SurfaceLock lock;
    if (screen->surface->Lock(lock) != Platform::SurfaceCode::Ok) {
        state.SkipWithError("the screen does not lock");
        return;
    }
    // Painted with a non-black pattern first, so that a fill which leaves pixels untouched is
    // caught by the check below. Rows are stepped by the surface's own pitch, which need not equal
    // the 3200 bytes written.
    for (int y = 0; y < kScreenH; ++y)
        std::memset(lock.pixels + size_t(y) * size_t(lock.pitch), 0x5A, size_t(kScreenW) * 4);
    screen->surface->Unlock();
    fill();
    // Checked before Measure, so reading back 480000 pixels is not timed. The mask leaves the top
    // byte out of the comparison.
    for (int y = 0; y < kScreenH; ++y)
        for (int x = 0; x < kScreenW; ++x)
            if ((screen->surface->PixelAt(x, y) & 0xFFFFFF) != 0) {
                state.SkipWithError("the fill's pixels are not black");
                return;
            }
    Measure(state, "8888 opaque fill", false, double(kScreenW) * kScreenH, [&] {
        fill();
        benchmark::DoNotOptimize(screen->surface->Pixels());
    });
}
BENCHMARK(BM_SurfaceFill);

#ifdef ORVO_HAVE_PIXMAN
void BM_PixmanSurfaceFill(benchmark::State& state) {
    std::vector<uint32_t> screenPixels(size_t(kScreenW) * kScreenH, 0x5A5A5A5Au);
    pixman_image_t* screen =
        pixman_image_create_bits(PIXMAN_x8r8g8b8, kScreenW, kScreenH, screenPixels.data(), kScreenW * 4);
    const pixman_color_t black = {0, 0, 0, 0xFFFF};
    const pixman_rectangle16_t rect = {0, 0, kScreenW, kScreenH};
    Measure(state, "8888 opaque fill", true, double(kScreenW) * kScreenH, [&] {
        pixman_image_fill_rectangles(PIXMAN_OP_OVER, screen, &black, 1, &rect);
        benchmark::DoNotOptimize(screenPixels.data());
    });
    pixman_image_unref(screen);
}
BENCHMARK(BM_PixmanSurfaceFill);
#endif

struct CaseDesc {
    const char* name;
    uint32_t depth;
    Content kind;
    bool tinted;
};

const CaseDesc kCases[] = {
    {"565 opaque", 16, Content::Opaque, false},         {"565 half alpha", 16, Content::Half, false},
    {"565 sprite", 16, Content::Sprite, false},         {"565 opaque tinted", 16, Content::Opaque, true},
    {"565 half alpha tinted", 16, Content::Half, true}, {"565 sprite tinted", 16, Content::Sprite, true},
    {"8888 opaque", 32, Content::Opaque, false},        {"8888 half alpha", 32, Content::Half, false},
    {"8888 sprite", 32, Content::Sprite, false},        {"8888 opaque tinted", 32, Content::Opaque, true},
    {"8888 half alpha tinted", 32, Content::Half, true}, {"8888 sprite tinted", 32, Content::Sprite, true},
};

// The variable exists only so that its initialiser runs before main and registers the cases. Each
// lambda holds its own copy of the description, since it is called long after this loop has ended.
[[maybe_unused]] const bool kRegistered = [] {
    for (const CaseDesc& c : kCases) {
        benchmark::RegisterBenchmark((std::string("BM_SurfaceBlit/") + c.name).c_str(),
                                     [c](benchmark::State& s) { SurfaceCase(s, c.name, c.depth, c.kind, c.tinted); });
#ifdef ORVO_HAVE_PIXMAN
        benchmark::RegisterBenchmark((std::string("BM_PixmanSurfaceBlit/") + c.name).c_str(),
                                     [c](benchmark::State& s) { PixmanCase(s, c.name, c.depth, c.kind, c.tinted); });
#endif
    }
    return true;
}();

}  // namespace
