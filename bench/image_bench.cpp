// The software image's drawing paths against pixman doing the same work.
// Each case is measured for both and reported in Mpixel/s; the ratio table
// (ours / pixman, above 1 is faster) is printed when the run ends. The
// fills' pixels are checked against pixman's after the first fill.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.hpp"
#include "framework/graphics/image_registry.hpp"
#include "framework/graphics/memory_image.hpp"

#ifdef ORVO_HAVE_PIXMAN
#include <pixman.h>
#endif

using namespace Orvo;

namespace {

// Both sides draw on a screen of this size, so the pixel totals behind the rates follow from these
// two values, as in 800 * 600 = 480000 pixels for one fill.
constexpr int kScreenW = 800;
constexpr int kScreenH = 600;

// Shared by every case. The two halves of a case pass the same name and differ only in pixmanSide,
// so a renamed case must be renamed on both sides or its ratio has nothing to pair.
OrvoBench::RateTable gResults("case", 28, true);

// Times the benchmark loop and records the rate of pixels drawn.
template <typename Fn>
void Measure(benchmark::State& state, const std::string& name, bool pixmanSide, double pixelsPerCall, Fn fn) {
    OrvoBench::Measure(state, gResults, name, pixmanSide, pixelsPerCall, fn);
}

// The registry is built on the first call and then shared by all images made here. The images are
// locals of the benchmark functions, so they are gone before the static is destroyed at exit.
ImageRegistry& Registry() {
    static ImageRegistry registry;
    return registry;
}

enum class SpriteKind { Opaque, Half, Mixed };

// Straight-alpha ARGB pixels of a sprite: opaque, all alpha 128, or a
// typical sprite (transparent border, soft edge, opaque body).
std::vector<uint32_t> SpritePixels(int w, int h, SpriteKind kind, uint32_t seed) {
    // std::mt19937 gives the same sequence for a seed on every platform, so our image and pixman's
    // get identical pixels when size, kind and seed agree.
    std::mt19937 rng(seed);
    std::vector<uint32_t> p(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Drawn once per pixel whatever the kind, so the colours for a seed don't depend on
            // the kind. Fully transparent pixels keep a random colour too.
            const uint32_t rgb = rng() & 0xFFFFFF;
            uint32_t a = 255;
            if (kind == SpriteKind::Half) {
                a = 128;
            } else if (kind == SpriteKind::Mixed) {
                // Doubled coordinates keep the distance from the centre in integers: r2 is four
                // times the squared distance and lim the squared diameter of a circle as wide as
                // the sprite. The radius comes from w alone, so the shape fits square sprites. For
                // w = h = 128, lim is 16384 and the soft edge starts above 12288: the corner (0,
                // 0) has r2 = 32768 and gets alpha 0, (0, 64) has 16384 and gets 128, and the
                // centre (64, 64) has 0 and gets 255.
                const int dx = 2 * x - w, dy = 2 * y - h;
                const int r2 = dx * dx + dy * dy, lim = w * w;
                a = r2 > lim ? 0 : (r2 > lim * 3 / 4 ? 128 : 255);
            }
            p[size_t(y) * size_t(w) + size_t(x)] = (a << 24) | rgb;
        }
    }
    return p;
}

std::unique_ptr<MemoryImage> MakeImage(int w, int h, const std::vector<uint32_t>& pixels) {
    auto image = std::make_unique<MemoryImage>(&Registry());
    image->SetBits(pixels.data(), w, h, true);
    return image;
}

std::unique_ptr<MemoryImage> MakeScreen() {
    return MakeImage(kScreenW, kScreenH, SpritePixels(kScreenW, kScreenH, SpriteKind::Opaque, 99));
}

// Positions spread over the screen, the same for both sides.
std::vector<std::pair<int, int>> Positions(int count, int w, int h, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<std::pair<int, int>> out;
    // The remainder is below the screen size less the sprite size, so a sprite lies wholly on the
    // screen and no blit is clipped: for a 128 wide sprite x runs from 0 to 671. The sprite must
    // be smaller than the screen in both directions, since an equal size would make the divisor
    // zero and a larger one would wrap to a huge unsigned value.
    for (int i = 0; i < count; ++i)
        out.emplace_back(int(rng() % uint32_t(kScreenW - w)), int(rng() % uint32_t(kScreenH - h)));
    return out;
}

#ifdef ORVO_HAVE_PIXMAN
using OrvoBench::PixmanImage;

// Same size, kind and seed as MakeScreen, so both sides start from the same pixels. The comparison
// in FillCase depends on this.
std::unique_ptr<PixmanImage> PixmanScreen() {
    return std::make_unique<PixmanImage>(kScreenW, kScreenH,
                                         SpritePixels(kScreenW, kScreenH, SpriteKind::Opaque, 99));
}
#endif

// ---------------------------------------------------------------- blits

void BlitCase(benchmark::State& state, const std::string& name, int size, SpriteKind kind, int mode,
              const Color& color, int count) {
    // Images and positions are built before Measure, which keeps their cost out of the timed loop.
    // The seeds 7 and 3 are repeated in PixmanBlitCase and have to change together.
    auto screen = MakeScreen();
    auto sprite = MakeImage(size, size, SpritePixels(size, size, kind, 7));
    const auto pos = Positions(count, size, size, 3);
    // The rate counts the sprite's whole square, transparent pixels included: 16 blits of 128 x
    // 128 are 262144 pixels per call. The screen is not reset between calls, so later blits land
    // on earlier results.
    Measure(state, name, false, double(size) * size * count, [&] {
        for (const auto& [x, y] : pos)
            screen->Blt(sprite.get(), x, y, Rect(0, 0, size, size), color, mode);
        // Marks the buffer as used, so the compiler can't drop the drawing as having no visible
        // effect.
        benchmark::DoNotOptimize(screen->bits.get());
    });
}

#ifdef ORVO_HAVE_PIXMAN
void PixmanBlitCase(benchmark::State& state, const std::string& name, int size, SpriteKind kind, pixman_op_t op,
                    const Color* tint, int count) {
    auto screen = PixmanScreen();
    PixmanImage sprite(size, size, SpritePixels(size, size, kind, 7));
    pixman_image_t* mask = nullptr;
    if (tint) {
        // pixman colours have 16 bits a channel. Multiplying by 257 maps 0..255 exactly onto
        // 0..65535, so 200 becomes 51400 and 255 becomes 65535.
        const pixman_color_t c = {uint16_t(tint->GetRed() * 257), uint16_t(tint->GetGreen() * 257),
                                  uint16_t(tint->GetBlue() * 257), uint16_t(tint->GetAlpha() * 257)};
        mask = pixman_image_create_solid_fill(&c);
        // With component alpha each mask channel scales its own source channel, which is what
        // tints the sprite. Without it only the mask's alpha would count, and as kTint's alpha is
        // 255 the tint would have no effect.
        pixman_image_set_component_alpha(mask, 1);
    }
    const auto pos = Positions(count, size, size, 3);
    Measure(state, name, true, double(size) * size * count, [&] {
        for (const auto& [x, y] : pos)
            pixman_image_composite32(op, sprite.image, mask, screen->image, 0, 0, 0, 0, x, y, size, size);
        benchmark::DoNotOptimize(screen->pixels.data());
    });
    // The reference from pixman_image_create_solid_fill belongs to this function. It is released
    // only after Measure returns, because each timed blit reads the mask.
    if (mask)
        pixman_image_unref(mask);
}
#endif

const Color kTint(200, 150, 100, 255);

void BM_OpaqueBlit(benchmark::State& s) { BlitCase(s, "opaque blit 128", 128, SpriteKind::Opaque, 0, Color::White, 16); }
void BM_HalfAlphaBlit(benchmark::State& s) { BlitCase(s, "50% alpha blit 128", 128, SpriteKind::Half, 0, Color::White, 16); }
void BM_AdditiveBlit(benchmark::State& s) { BlitCase(s, "additive blit 128", 128, SpriteKind::Mixed, 1, Color::White, 16); }
void BM_TintedBlit(benchmark::State& s) { BlitCase(s, "tinted blit 128", 128, SpriteKind::Mixed, 0, kTint, 16); }
// The sprite cases shrink the sprite and raise the count, so the cost of each call weighs more at
// small sizes: 2000 sprites of 8 x 8 are 128000 pixels, while 8 of 256 x 256 are 524288.
void BM_Sprite8(benchmark::State& s) { BlitCase(s, "sprite 8", 8, SpriteKind::Mixed, 0, Color::White, 2000); }
void BM_Sprite16(benchmark::State& s) { BlitCase(s, "sprite 16", 16, SpriteKind::Mixed, 0, Color::White, 800); }
void BM_Sprite32(benchmark::State& s) { BlitCase(s, "sprite 32", 32, SpriteKind::Mixed, 0, Color::White, 200); }
void BM_Sprite64(benchmark::State& s) { BlitCase(s, "sprite 64", 64, SpriteKind::Mixed, 0, Color::White, 100); }
void BM_Sprite256(benchmark::State& s) { BlitCase(s, "sprite 256", 256, SpriteKind::Mixed, 0, Color::White, 8); }
BENCHMARK(BM_OpaqueBlit);
BENCHMARK(BM_HalfAlphaBlit);
BENCHMARK(BM_AdditiveBlit);
BENCHMARK(BM_TintedBlit);
BENCHMARK(BM_Sprite8);
BENCHMARK(BM_Sprite16);
BENCHMARK(BM_Sprite32);
BENCHMARK(BM_Sprite64);
BENCHMARK(BM_Sprite256);

#ifdef ORVO_HAVE_PIXMAN
// Each case repeats the name, size, kind and count of its counterpart above. Mode 0 there is
// matched by PIXMAN_OP_OVER here, and mode 1 by PIXMAN_OP_ADD.
void BM_PixmanOpaqueBlit(benchmark::State& s) { PixmanBlitCase(s, "opaque blit 128", 128, SpriteKind::Opaque, PIXMAN_OP_OVER, nullptr, 16); }
void BM_PixmanHalfAlphaBlit(benchmark::State& s) { PixmanBlitCase(s, "50% alpha blit 128", 128, SpriteKind::Half, PIXMAN_OP_OVER, nullptr, 16); }
void BM_PixmanAdditiveBlit(benchmark::State& s) { PixmanBlitCase(s, "additive blit 128", 128, SpriteKind::Mixed, PIXMAN_OP_ADD, nullptr, 16); }
void BM_PixmanTintedBlit(benchmark::State& s) { PixmanBlitCase(s, "tinted blit 128", 128, SpriteKind::Mixed, PIXMAN_OP_OVER, &kTint, 16); }
void BM_PixmanSprite8(benchmark::State& s) { PixmanBlitCase(s, "sprite 8", 8, SpriteKind::Mixed, PIXMAN_OP_OVER, nullptr, 2000); }
void BM_PixmanSprite16(benchmark::State& s) { PixmanBlitCase(s, "sprite 16", 16, SpriteKind::Mixed, PIXMAN_OP_OVER, nullptr, 800); }
void BM_PixmanSprite32(benchmark::State& s) { PixmanBlitCase(s, "sprite 32", 32, SpriteKind::Mixed, PIXMAN_OP_OVER, nullptr, 200); }
void BM_PixmanSprite64(benchmark::State& s) { PixmanBlitCase(s, "sprite 64", 64, SpriteKind::Mixed, PIXMAN_OP_OVER, nullptr, 100); }
void BM_PixmanSprite256(benchmark::State& s) { PixmanBlitCase(s, "sprite 256", 256, SpriteKind::Mixed, PIXMAN_OP_OVER, nullptr, 8); }
BENCHMARK(BM_PixmanOpaqueBlit);
BENCHMARK(BM_PixmanHalfAlphaBlit);
BENCHMARK(BM_PixmanAdditiveBlit);
BENCHMARK(BM_PixmanTintedBlit);
BENCHMARK(BM_PixmanSprite8);
BENCHMARK(BM_PixmanSprite16);
BENCHMARK(BM_PixmanSprite32);
BENCHMARK(BM_PixmanSprite64);
BENCHMARK(BM_PixmanSprite256);
#endif

// ---------------------------------------------------------------- fill

// The whole screen filled with (30, 60, 90) at the given alpha.
const Color kFillColour(30, 60, 90, 255);

#ifdef ORVO_HAVE_PIXMAN
void PixmanFillScreen(PixmanImage& screen, uint8_t alpha) {
    // pixman expects premultiplied colour, so each channel is scaled by alpha in 8 bits,
    // truncated, then widened. At alpha 128, 30 becomes 3840 / 255 = 15 and then 3855; at 255 it
    // stays 30 and becomes 7710. The 30, 60 and 90 repeat kFillColour and must be changed with it.
    const pixman_color_t c = {uint16_t(30 * alpha / 255 * 257), uint16_t(60 * alpha / 255 * 257),
                              uint16_t(90 * alpha / 255 * 257), uint16_t(alpha * 257)};
    const pixman_rectangle16_t rect = {0, 0, kScreenW, kScreenH};
    pixman_image_fill_rectangles(PIXMAN_OP_OVER, screen.image, &c, 1, &rect);
}
#endif

void FillCase(benchmark::State& state, const std::string& name, uint8_t alpha) {
    auto screen = MakeScreen();
    // Only the red, green and blue of kFillColour are used; the alpha comes from the case.
    const Color colour(kFillColour.GetRed(), kFillColour.GetGreen(), kFillColour.GetBlue(), alpha);
    const auto fill = [&] { screen->FillRect(Rect(0, 0, kScreenW, kScreenH), colour, 0); };
    // Exactly one fill is made before the comparison. Translucent fills build on each other, so
    // after more of them the rounding differences could add up beyond the tolerance.
    fill();
#ifdef ORVO_HAVE_PIXMAN
    // After one fill the screen is pixman's after one: the same pixels for
    // an opaque fill; a translucent one within 1 a channel, as pixman rounds
    // the colour's premultiplied channels and then the blend, where ours
    // rounds once. Every pixel stays opaque, so premultiplied and straight
    // pixels are the same.
    auto reference = PixmanScreen();
    PixmanFillScreen(*reference, alpha);
    const uint32_t* ours = screen->GetBits();
    const int tolerance = alpha == 255 ? 0 : 1;
    for (size_t i = 0; i < size_t(kScreenW) * kScreenH; ++i)
        for (int shift : {0, 8, 16, 24})
            if (std::abs(int(ours[i] >> shift & 255) - int(reference->pixels[i] >> shift & 255)) > tolerance) {
                // Returning before Measure means a case with wrong pixels reports an error and
                // records no rate.
                state.SkipWithError("the fill's pixels differ from pixman's");
                return;
            }
#endif
    Measure(state, name, false, double(kScreenW) * kScreenH, [&] {
        fill();
        benchmark::DoNotOptimize(screen->bits.get());
    });
}
void BM_OpaqueFill(benchmark::State& s) { FillCase(s, "opaque fill 800x600", 255); }
void BM_TranslucentFill(benchmark::State& s) { FillCase(s, "50% fill 800x600", 128); }
BENCHMARK(BM_OpaqueFill);
BENCHMARK(BM_TranslucentFill);

#ifdef ORVO_HAVE_PIXMAN
void PixmanFillCase(benchmark::State& state, const std::string& name, uint8_t alpha) {
    auto screen = PixmanScreen();
    Measure(state, name, true, double(kScreenW) * kScreenH, [&] {
        PixmanFillScreen(*screen, alpha);
        benchmark::DoNotOptimize(screen->pixels.data());
    });
}
void BM_PixmanOpaqueFill(benchmark::State& s) { PixmanFillCase(s, "opaque fill 800x600", 255); }
void BM_PixmanTranslucentFill(benchmark::State& s) { PixmanFillCase(s, "50% fill 800x600", 128); }
BENCHMARK(BM_PixmanOpaqueFill);
BENCHMARK(BM_PixmanTranslucentFill);
#endif

// ---------------------------------------------------------------- stretch

void StretchCase(benchmark::State& state, const std::string& name, int srcSize, int dstSize) {
    auto screen = MakeScreen();
    auto src = MakeImage(srcSize, srcSize, SpritePixels(srcSize, srcSize, SpriteKind::Mixed, 5));
    const Rect d(10, 10, dstSize, dstSize);
    Measure(state, name, false, double(dstSize) * dstSize, [&] {
        screen->StretchBlt(src.get(), d, Rect(0, 0, srcSize, srcSize), Rect(0, 0, kScreenW, kScreenH),
                           Color::White, 0, false);
        benchmark::DoNotOptimize(screen->bits.get());
    });
}
void BM_Stretch2x(benchmark::State& s) { StretchCase(s, "filtered stretch 2x", 200, 400); }
void BM_StretchHalf(benchmark::State& s) { StretchCase(s, "filtered stretch 0.5x", 400, 200); }
BENCHMARK(BM_Stretch2x);
BENCHMARK(BM_StretchHalf);

#ifdef ORVO_HAVE_PIXMAN
void PixmanStretchCase(benchmark::State& state, const std::string& name, int srcSize, int dstSize) {
    auto screen = PixmanScreen();
    PixmanImage src(srcSize, srcSize, SpritePixels(srcSize, srcSize, SpriteKind::Mixed, 5));
    pixman_transform_t t;
    // A pixman transform maps destination coordinates back to the source, so the factor is source
    // over destination: 200 to 400 gives 0.5 and 400 to 200 gives 2. Both are exact in pixman's
    // 16.16 fixed point.
    const double f = double(srcSize) / dstSize;
    pixman_transform_init_scale(&t, pixman_double_to_fixed(f), pixman_double_to_fixed(f));
    pixman_image_set_transform(src.image, &t);
    if (dstSize > srcSize) {
        pixman_image_set_filter(src.image, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    } else {
        // Area average when reducing: a box filter over the covered pixels.
        int n = 0;
        // pixman allocates the filter table and stores its length in n. The final two arguments
        // are subsample bits, so 1 gives two filter phases per axis.
        pixman_fixed_t* params = pixman_filter_create_separable_convolution(
            &n, pixman_double_to_fixed(f), pixman_double_to_fixed(f), PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX,
            PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 1, 1);
        pixman_image_set_filter(src.image, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, n);
        // pixman_image_set_filter keeps its own copy of the parameters, so the table can be freed
        // before the image is drawn.
        free(params);
    }
    Measure(state, name, true, double(dstSize) * dstSize, [&] {
        pixman_image_composite32(PIXMAN_OP_OVER, src.image, nullptr, screen->image, 0, 0, 0, 0, 10, 10, dstSize,
                                 dstSize);
        benchmark::DoNotOptimize(screen->pixels.data());
    });
}
void BM_PixmanStretch2x(benchmark::State& s) { PixmanStretchCase(s, "filtered stretch 2x", 200, 400); }
void BM_PixmanStretchHalf(benchmark::State& s) { PixmanStretchCase(s, "filtered stretch 0.5x", 400, 200); }
BENCHMARK(BM_PixmanStretch2x);
BENCHMARK(BM_PixmanStretchHalf);
#endif

// ---------------------------------------------------------------- frame

// Background, 200 sprites of 64 x 64 and 50 additive particles of 32 x 32.
constexpr double kFramePixels = double(kScreenW) * kScreenH + 200.0 * 64 * 64 + 50.0 * 32 * 32;

void BM_FullFrame(benchmark::State& state) {
    auto screen = MakeScreen();
    auto background = MakeScreen();
    auto sprite = MakeImage(64, 64, SpritePixels(64, 64, SpriteKind::Mixed, 8));
    auto particle = MakeImage(32, 32, SpritePixels(32, 32, SpriteKind::Mixed, 9));
    const auto spritePos = Positions(200, 64, 64, 4);
    const auto particlePos = Positions(50, 32, 32, 5);
    Measure(state, "full frame", false, kFramePixels, [&] {
        // The opaque background covers the whole screen first, so each frame starts from the same
        // pixels instead of piling up on the one before. Sprites and then additive particles go on
        // top, and the pixman version keeps that order.
        screen->Blt(background.get(), 0, 0, Rect(0, 0, kScreenW, kScreenH), Color::White, 0);
        for (const auto& [x, y] : spritePos)
            screen->Blt(sprite.get(), x, y, Rect(0, 0, 64, 64), Color::White, 0);
        for (const auto& [x, y] : particlePos)
            screen->Blt(particle.get(), x, y, Rect(0, 0, 32, 32), Color::White, 1);
        benchmark::DoNotOptimize(screen->bits.get());
    });
}
BENCHMARK(BM_FullFrame);

#ifdef ORVO_HAVE_PIXMAN
void BM_PixmanFullFrame(benchmark::State& state) {
    auto screen = PixmanScreen();
    auto background = PixmanScreen();
    // The image seeds 8 and 9 and the position seeds 4 and 5 match BM_FullFrame, so both sides
    // draw the same sprites at the same places.
    PixmanImage sprite(64, 64, SpritePixels(64, 64, SpriteKind::Mixed, 8));
    PixmanImage particle(32, 32, SpritePixels(32, 32, SpriteKind::Mixed, 9));
    const auto spritePos = Positions(200, 64, 64, 4);
    const auto particlePos = Positions(50, 32, 32, 5);
    Measure(state, "full frame", true, kFramePixels, [&] {
        // PIXMAN_OP_SRC copies without blending. As the background is opaque, the result is what
        // PIXMAN_OP_OVER would give.
        pixman_image_composite32(PIXMAN_OP_SRC, background->image, nullptr, screen->image, 0, 0, 0, 0, 0, 0,
                                 kScreenW, kScreenH);
        for (const auto& [x, y] : spritePos)
            pixman_image_composite32(PIXMAN_OP_OVER, sprite.image, nullptr, screen->image, 0, 0, 0, 0, x, y, 64, 64);
        for (const auto& [x, y] : particlePos)
            pixman_image_composite32(PIXMAN_OP_ADD, particle.image, nullptr, screen->image, 0, 0, 0, 0, x, y, 32,
                                     32);
        benchmark::DoNotOptimize(screen->pixels.data());
    });
}
BENCHMARK(BM_PixmanFullFrame);
#endif

}  // namespace
