// The 8-pixel span kernels of the software device on their own: filtered
// spans of 64 pixels along one texture row, as world sprites drawn scaled
// or at fractional positions give them, at texel steps of 0.8, 1.05, 1.8
// and 3.1 a pixel, normal and tinted at alpha 254 (white, or a level's
// light colour over a backdrop's opaque texels). Each case runs the span
// along a row (down:0) and the same span with a step down of 1/65536
// texel a pixel (down:1), which keeps every pixel on the same texture
// rows but takes each step's texels by gathers: the two sides of the same
// work in one run. Filtered runs (whole texels a pixel, fixed weights) by
// their weights, and filtered rectangles whose texture rows are mixed along
// once; texel runs over rectangles drawn 1:1; texture rows mixed along for
// every column; a magnified picture's rows, each mixing its own texture
// rows or sharing them. Reports Mpixel/s (Mtexel/s for the mixing).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/draw/soft3d/soft_spans.hpp"

namespace {

#if ORVO_SOFT_SPANS_AVX2
constexpr int kTexture = 128, kSpan = 64, kRows = 32;

// Opaque texels with a clear margin and a few soft ones (none where
// opaque, as a backdrop's or the ground's are), colours varying on both
// axes.
std::vector<uint32_t> Texels(bool opaque = false) {
    std::vector<uint32_t> t(size_t(kTexture) * kTexture);
    for (int y = 0; y < kTexture; ++y)
        for (int x = 0; x < kTexture; ++x) {
            const uint32_t a = opaque ? 255u : x < 2 || y < 2 ? 0u : (x * 7 + y) % 11 == 0 ? 128u : 255u;
            t[size_t(y) * kTexture + size_t(x)] =
                a << 24 | uint32_t(x * 2) << 16 | uint32_t(y * 2) << 8 | uint32_t((x * y) & 255);
        }
    return t;
}

void BM_BilinearRowSpan(benchmark::State& state) {
    if (!__builtin_cpu_supports("avx2")) {
        state.SkipWithError("no AVX2");
        return;
    }
    const int32_t dtx = int32_t(state.range(0)), dty = state.range(1) != 0 ? 1 : 0;
    const bool tinted = state.range(2) != 0, coloured = state.range(2) == 2;
    const std::vector<uint32_t> texels = Texels(coloured);
    std::vector<uint32_t> target(size_t(kSpan) * kRows, 0x00406080u);
    for (auto _ : state) {
        for (int j = 0; j < kRows; ++j) {
            // A quarter texel off the texel centres across and down, each
            // row starting a little further along.
            const int32_t tx = (3 << 16) + 16384 + j * 9000, ty = ((j * 3 + 5) << 16) + 16384;
            uint32_t* row = target.data() + size_t(j) * kSpan;
            const int done =
                tinted ? Platform::BilinearSpanAvx2<Platform::SpanBlend::Normal, true>(
                             row, texels.data(), kTexture, kTexture, tx, dtx, ty, dty, kSpan, kSpan, 0, 0, 254, 255,
                             coloured ? 238 : 255, coloured ? 220 : 255, false)
                       : Platform::BilinearSpanAvx2<Platform::SpanBlend::Normal, false>(
                             row, texels.data(), kTexture, kTexture, tx, dtx, ty, dty, kSpan, kSpan, 0, 0, 255, 255,
                             255, 255, false);
            benchmark::DoNotOptimize(done);
        }
        benchmark::ClobberMemory();
    }
    state.counters["Mpixel/s"] =
        benchmark::Counter(double(state.iterations()) * kSpan * kRows / 1e6, benchmark::Counter::kIsRate);
}

// Steps of 0.8, 1.05, 1.8 and 3.1 texels a pixel; along a row or a step
// down; untinted or at alpha 254; the opaque texels of a backdrop at a
// coloured tint.
BENCHMARK(BM_BilinearRowSpan)
    ->ArgNames({"dtx", "down", "tinted"})
    ->ArgsProduct({{52429, 68759, 116914, 203360}, {0, 1}, {0, 1, 2}});

// The tints the world is drawn with: white at alpha 254, and a level's
// light colour at alpha 254 (warm, as the first world's).
struct BenchTint {
    uint32_t a, r, g, b;
};
constexpr BenchTint kBenchTints[] = {{254, 255, 255, 255}, {254, 255, 238, 220}};

// A level's landmark as a played frame draws it: a picture of 128 x 150
// texels (opaque, clear round it, a soft rim) magnified to 192 x 224
// pixels, on whole columns but 0.16 of a row down, clamped, tinted at
// alpha 254 with the first world's light colour, by the rows of the
// filtered rectangle: each row's second part (from where the quad's
// diagonal crosses it) stepped from its own u, as the device gives them.
// Each row mixing its own texture rows (shared:0), or each texture row
// mixed along once for the rows of pixels that read it at the same
// columns (shared:1).
void BM_MagnifiedRows(benchmark::State& state) {
    if (!__builtin_cpu_supports("avx2")) {
        state.SkipWithError("no AVX2");
        return;
    }
    constexpr int kTw = 128, kTh = 150, kPw = 192, kPh = 224;
    std::vector<uint32_t> texels(size_t(kTw) * kTh);
    for (int y = 0; y < kTh; ++y)
        for (int x = 0; x < kTw; ++x) {
            const int dx = 2 * x + 1 - kTw, dy = 2 * y + 1 - kTh, r2 = dx * dx + dy * dy;
            const uint32_t a = r2 < 110 * 110 ? 255u : r2 < 120 * 120 ? uint32_t(x * 13 + y * 7) % 254 + 1 : 0u;
            texels[size_t(y) * kTw + size_t(x)] =
                a << 24 | uint32_t(x * 2) << 16 | uint32_t(y) << 8 | uint32_t((x * y) & 255);
        }
    // u and v at pixel (x, y) of the rectangle, in texels, and in 16.16 as
    // the device rounds them.
    const double top = 0.16, du = double(kTw) / kPw, dv = double(kTh) / kPh;
    const auto fixed = [](double v) { return int64_t(std::floor(v * 65536.0 + 0.5)); };
    const auto u = [&](int x) { return (x + 0.5) * du; };
    const int64_t u0 = fixed(u(0)), dtx = fixed(du);
    std::vector<Platform::BilinearRow> rows(kPh);
    for (int y = 0; y < kPh; ++y) {
        const int xm = std::clamp(int(std::ceil((y + 0.5 - top) * kPw / kPh - 0.5)), 0, kPw);
        rows[size_t(y)] = {int32_t(fixed((y + 0.5 - top) * dv)), xm, int32_t(fixed(u(xm)) - (u0 + xm * dtx))};
    }
    const bool shared = state.range(0) != 0;
    std::vector<uint32_t> words(Platform::SharedRowsWords(kPw));
    std::vector<int32_t> done(kPh);
    std::vector<uint32_t> target(size_t(kPw) * kPh, 0x00406080u);
    const BenchTint tint = kBenchTints[1];
    for (auto _ : state) {
        Platform::BilinearRowsAvx2<Platform::SpanBlend::Normal, true>(
            reinterpret_cast<uint8_t*>(target.data()), kPw * 4, texels.data(), kTw, kTh, int32_t(u0), int32_t(dtx),
            rows.data(), kPw, kPh, tint.a, tint.r, tint.g, tint.b, false, true, done.data(),
            shared ? words.data() : nullptr);
        benchmark::ClobberMemory();
    }
    state.counters["Mpixel/s"] =
        benchmark::Counter(double(state.iterations()) * kPw * kPh / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MagnifiedRows)->ArgNames({"shared"})->Arg(0)->Arg(1);

// Filtered runs of 64 pixels, one texel a pixel, tinted at alpha 254 (white
// or coloured), by the weights across and down (0-255) of a sprite a
// fraction of a pixel off the texel centres: half a pixel across only (the
// view scrolled by half pixels), down only, and both; over a sprite's
// texels with soft ones or over opaque ones (a backdrop's).
void BM_FilteredRunSpan(benchmark::State& state) {
    if (!__builtin_cpu_supports("avx2")) {
        state.SkipWithError("no AVX2");
        return;
    }
    const uint32_t wx = uint32_t(state.range(0)), wy = uint32_t(state.range(1));
    const BenchTint tint = kBenchTints[state.range(2)];
    const std::vector<uint32_t> texels = Texels(state.range(3) != 0);
    std::vector<uint32_t> target(size_t(kSpan) * kRows, 0x00406080u);
    for (auto _ : state) {
        for (int j = 0; j < kRows; ++j) {
            const uint32_t* rowA = texels.data() + size_t(j * 3 + 5) * kTexture + 3 + j;
            Platform::FilteredRunSpanAvx2<Platform::SpanBlend::Normal, true>(
                target.data() + size_t(j) * kSpan, rowA, rowA + kTexture, kSpan, 1, wx, wy, tint.a, tint.r, tint.g,
                tint.b);
        }
        benchmark::ClobberMemory();
    }
    state.counters["Mpixel/s"] =
        benchmark::Counter(double(state.iterations()) * kSpan * kRows / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FilteredRunSpan)
    ->ArgNames({"wx", "wy", "coloured", "opaque"})
    ->Args({128, 0, 0, 0})
    ->Args({0, 128, 0, 0})
    ->Args({77, 0, 0, 0})
    ->Args({77, 150, 0, 0})
    ->Args({77, 150, 1, 0})
    ->Args({77, 150, 1, 1});

// Texel runs over a rectangle of 64 x 32 pixels, 1:1, tinted at alpha 254
// (white or coloured), over the target or over a value owed to each row (a
// fill not written yet); a sprite's texels with soft ones or opaque ones;
// each row its own texture row, or every row the same one (oneRow: a
// texture row mixed along once and drawn down the rows, as a backdrop
// magnified down is).
void BM_RunRect(benchmark::State& state) {
    if (!__builtin_cpu_supports("avx2")) {
        state.SkipWithError("no AVX2");
        return;
    }
    const BenchTint tint = kBenchTints[state.range(0)];
    const std::vector<uint32_t> texels = Texels(state.range(1) != 0);
    const std::vector<uint32_t> owed(kRows, 0x00000000u);
    const uint32_t* under = state.range(2) != 0 ? owed.data() : nullptr;
    std::vector<uint32_t> target(size_t(kSpan) * kRows, 0x00406080u);
    for (auto _ : state) {
        Platform::RunRectAvx2<Platform::SpanBlend::Normal, true>(
            reinterpret_cast<uint8_t*>(target.data()), kSpan * 4, texels.data() + 5 * kTexture + 3,
            state.range(3) != 0 ? 0 : kTexture, kSpan, kRows, tint.a, tint.r, tint.g, tint.b, under);
        benchmark::ClobberMemory();
    }
    state.counters["Mpixel/s"] =
        benchmark::Counter(double(state.iterations()) * kSpan * kRows / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RunRect)
    ->ArgNames({"coloured", "opaque", "owed", "oneRow"})
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1}, {0, 1}});

// A rectangle drawn 1:1 across at fractional places both ways (weights 77
// along, 150 down) from consecutive texture rows, tinted at alpha 254 with
// a colour, as backdrops drawn at parallax offsets are: each row a
// filtered run over its two texture rows (mixed:0), or each texture row
// mixed along once and each row of pixels lerping down between two mixed
// rows, the lower one mixed in the same pass (mixed:1). Over a sprite's
// texels with soft ones or opaque ones; 120 pixels by 32 rows, or a whole
// frame of 800 by 600 from a texture 1024 texels wide (frame:1).
void BM_FilteredRect(benchmark::State& state) {
    if (!__builtin_cpu_supports("avx2")) {
        state.SkipWithError("no AVX2");
        return;
    }
    const bool frame = state.range(2) != 0;
    const int width = frame ? 800 : 120, high = frame ? 600 : 32, pitch = frame ? 1024 : kTexture;
    const BenchTint tint = kBenchTints[1];
    const std::vector<uint32_t> tile = Texels(state.range(0) != 0);
    std::vector<uint32_t> texels(size_t(pitch) * size_t(frame ? 640 : kTexture));
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = tile[(i / size_t(pitch) % kTexture) * kTexture + i % size_t(pitch) % kTexture];
    const bool mixed = state.range(1) != 0;
    std::vector<uint32_t> target(size_t(width) * size_t(high), 0x00406080u);
    // Two mixed rows: 2 words a pixel, a flag for every step of 8.
    const size_t words = 2 * size_t(width + 7);
    std::vector<uint32_t> values(2 * words);
    std::vector<uint8_t> flags(2 * size_t(width + 7));
    Platform::MixedRow rows[2] = {{nullptr, values.data(), flags.data()},
                                  {nullptr, values.data() + words, flags.data() + width + 7}};
    const uint32_t* first = texels.data() + 3 * pitch + 3;
    for (auto _ : state) {
        if (mixed) {
            rows[0].texels = first;
            Platform::MixRowAvx2(rows[0], width, 77);
        }
        for (int j = 0; j < high; ++j) {
            const uint32_t* upper = first + size_t(j) * size_t(pitch);
            uint32_t* dst = target.data() + size_t(j) * size_t(width);
            if (mixed) {
                Platform::MixedRow& lower = rows[(j + 1) & 1];
                lower.texels = upper + pitch;
                Platform::MixedRowsRunAvx2<Platform::SpanBlend::Normal, true>(
                    dst, rows[j & 1], lower, true, width, 77, 150, tint.a, tint.r, tint.g, tint.b);
            } else {
                Platform::FilteredRunSpanAvx2<Platform::SpanBlend::Normal, true>(
                    dst, upper, upper + pitch, width, 1, 77, 150, tint.a, tint.r, tint.g, tint.b);
            }
        }
        benchmark::ClobberMemory();
    }
    state.counters["Mpixel/s"] =
        benchmark::Counter(double(state.iterations()) * width * high / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FilteredRect)->ArgNames({"opaque", "mixed", "frame"})->ArgsProduct({{0, 1}, {0, 1}, {0, 1}});

// A texture row mixed along for each of 400 columns, as a backdrop
// stretched across the screen is drawn (each texture row once for all the
// rows of pixels it serves), at steps of a quarter texel a pixel (a
// backdrop four times as wide as its texture) and 1.8 (texel pairs far
// apart). Reports Mtexel/s of mixed texels.
void BM_LerpColumns(benchmark::State& state) {
    if (!__builtin_cpu_supports("avx2")) {
        state.SkipWithError("no AVX2");
        return;
    }
    constexpr int kColumns = 400;
    const int64_t dtx = state.range(0);
    const std::vector<uint32_t> texels = Texels();
    std::vector<int32_t> first(kColumns), second(kColumns);
    std::vector<uint32_t> weights(kColumns), out(kColumns);
    for (int i = 0; i < kColumns; ++i) {
        const int64_t fx = 16384 + i * dtx;
        first[size_t(i)] = int32_t(std::min<int64_t>(fx >> 16, kTexture - 1));
        second[size_t(i)] = int32_t(std::min<int64_t>((fx >> 16) + 1, kTexture - 1));
        weights[size_t(i)] = uint32_t(fx >> 8) & 255;
    }
    for (auto _ : state) {
        for (int j = 0; j < kRows; ++j) {
            const int done = Platform::LerpColumnsAvx2(out.data(), texels.data() + size_t(j) * kTexture,
                                                       first.data(), second.data(), weights.data(), kColumns);
            benchmark::DoNotOptimize(done);
            benchmark::ClobberMemory();
        }
    }
    state.counters["Mtexel/s"] =
        benchmark::Counter(double(state.iterations()) * kColumns * kRows / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LerpColumns)->ArgNames({"dtx"})->Arg(16384)->Arg(116914);
#endif

}  // namespace
