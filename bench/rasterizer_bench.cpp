// Speed of the software triangle rasteriser: Mpixel/s of each span kind
// into each destination format for a rotated, scaled image (a strip of four
// vertices, as a matrix draw sends it), and triangles/s for small
// triangles. Where pixman is available the same benchmark times pixman
// doing comparable work on the same pixels, interleaved with ours, and
// reports its rate and the ratio (above 1: the rasteriser is faster). Both
// are timed by the wall clock.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include "framework/rasterizer/rasterizer.hpp"

#ifdef ORVO_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

// The texture's sides grow to 256 * 1.4 = 358.4 pixels. Turned by 0.5 radians, the square reaches
// 128 * 1.4 * (cos 0.5 + sin 0.5), about 243 pixels, from the centre. That is below 256, so the
// whole quad lies inside the destination and nothing is clipped.
constexpr int kDestSize = 512;
constexpr int kTextureSize = 256;
constexpr double kAngle = 0.5;  // radians
constexpr double kScale = 1.4;

// The kinds share one draw call and differ in what Scene feeds it: opaque or graded alpha, a white
// or coloured tint, and the filter.
enum class SpanKind
{
    kNearestCopy,
    kNearestBlend,
    kTinted,
    kBilinear,
};

struct Scene
{
    std::vector<uint32_t> texels;
    PixelTexture texture;
    Orvo::TexturedVertex quad[4];
    Orvo::Color colour;
    bool bilinear;

    // The texture starts as an empty placeholder because the texels it is built from are filled in
    // the body.
    explicit Scene(SpanKind kind)
        : texels(size_t(kTextureSize) * kTextureSize), texture(nullptr, 0, 0), colour{255, 255, 255, 255},
          bilinear(kind == SpanKind::kBilinear)
    {
        for (int y = 0; y < kTextureSize; ++y)
            for (int x = 0; x < kTextureSize; ++x) {
                // Only the copy kind is opaque throughout. The others get a diagonal ramp from 0
                // at the top left to 510 * 255 / 510 = 255 at the bottom right, so blending meets
                // every degree of coverage.
                const uint32_t alpha = kind == SpanKind::kNearestCopy ? 255u : uint32_t((x + y) * 255 / (2 * kTextureSize - 2));
                texels[size_t(y) * kTextureSize + x] = alpha << 24 | uint32_t(x) << 16 | uint32_t(y) << 8 | uint32_t((x ^ y) & 0xFF);
            }
        texture = PixelTexture(texels.data(), kTextureSize, kTextureSize);
        if (kind == SpanKind::kTinted)
            colour = {255, 160, 80, 200};
        // Corners of the texture rotated and scaled about the destination's
        // centre.
        const double c = std::cos(kAngle) * kScale, s = std::sin(kAngle) * kScale;
        const double half = kTextureSize / 2.0;
        // Strip order: top left, top right, bottom left, bottom right, so the two triangles share
        // the diagonal between corners 1 and 2.
        const double corners[4][2] = {{-half, -half}, {half, -half}, {-half, half}, {half, half}};
        for (int i = 0; i < 4; ++i) {
            const double x = corners[i][0], y = corners[i][1];
            // Bit 0 of the index gives u and bit 1 gives v, matching the corner order: index 2 is
            // (0, 1), bottom left. Corner 0 lands at about (184.65, 12.82).
            quad[i] = {float(kDestSize / 2.0 + c * x - s * y), float(kDestSize / 2.0 + s * x + c * y),
                       float(i & 1), float(i >> 1), 0xFFFFFFFF};
        }
    }
};

// 888 pixels take four bytes like 8888 ones, so a row is 2048 bytes for both and 1024 for the 16
// bit formats.
int PixelSize(int format)
{
    return format == kFormat565 || format == kFormat555 ? 2 : 4;
}

// The destination must hold kDestSize rows at the format's pitch. Callers allocate four bytes per
// pixel, so the 16 bit formats use the first half.
void Draw(Scene& scene, std::vector<uint8_t>& dest, int format)
{
    RasterizeTriangleStrip({0, 0, kDestSize, kDestSize}, scene.colour, scene.quad, 4, &scene.texture, dest.data(),
                           kDestSize * PixelSize(format), format, scene.bilinear, false);
}

// The rows' covered spans, found by drawing once over a marker.
struct Coverage
{
    std::vector<std::pair<int, int>> rows;  // [start, end) per row
    int64_t pixels = 0;
};

// Draws the scene's quad with an opaque white texture over zeroed memory, so a nonzero pixel means
// covered. The scene's own texels would not do, as those with zero alpha could leave no mark.
Coverage FindCoverage(Scene& scene)
{
    std::vector<uint8_t> dest(size_t(kDestSize) * kDestSize * 4, 0);
    std::vector<uint32_t> opaque(size_t(kTextureSize) * kTextureSize, 0xFFFFFFFF);
    PixelTexture marker(opaque.data(), kTextureSize, kTextureSize);
    RasterizeTriangleStrip({0, 0, kDestSize, kDestSize}, {255, 255, 255, 255}, scene.quad, 4, &marker, dest.data(),
                           kDestSize * 4, kFormat8888, false, false);
    Coverage coverage;
    const uint32_t* pixels = reinterpret_cast<const uint32_t*>(dest.data());
    for (int y = 0; y < kDestSize; ++y) {
        // The quad is convex, so a row is covered in one run and its first and last marked pixels
        // describe it. The end is exclusive: pixels 10 to 14 give [10, 15), five pixels. An
        // untouched row stays at {-1, -1}.
        int start = -1, end = -1;
        for (int x = 0; x < kDestSize; ++x)
            if (pixels[y * kDestSize + x]) {
                if (start < 0)
                    start = x;
                end = x + 1;
            }
        coverage.rows.push_back({start, end});
        if (start >= 0)
            coverage.pixels += end - start;
    }
    return coverage;
}

#ifdef ORVO_HAVE_PIXMAN
double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// pixman drawing the same transformed texture over the same spans (a clip
// region made of the covered rows), premultiplied as pixman expects.
class PixmanScene
{
public:
    PixmanScene(Scene& scene, const Coverage& coverage, SpanKind kind, int format)
    {
        // pixman works directly on the memory it is given, so both vectors get their final size
        // before the images are created and must not be resized afterwards.
        mTexels = scene.texels;
        mDest.assign(size_t(kDestSize) * kDestSize * 4, 0xFF);
        // The x8 format makes pixman ignore the top byte, treating the source as opaque for the
        // plain copy.
        mSource = pixman_image_create_bits(kind == SpanKind::kNearestCopy ? PIXMAN_x8r8g8b8 : PIXMAN_a8r8g8b8,
                                           kTextureSize, kTextureSize, mTexels.data(), kTextureSize * 4);
        const pixman_format_code_t destFormat =
            format == kFormat565 ? PIXMAN_r5g6b5 : format == kFormat888 ? PIXMAN_x8r8g8b8 : PIXMAN_a8r8g8b8;
        mDestImage = pixman_image_create_bits(destFormat, kDestSize, kDestSize,
                                              reinterpret_cast<uint32_t*>(mDest.data()), kDestSize * PixelSize(format));
        // Destination to source: the inverse of the rotation and scale.
        pixman_f_transform forward, inverse;
        const double c = std::cos(kAngle) * kScale, s = std::sin(kAngle) * kScale;
        pixman_f_transform_init_identity(&forward);
        forward.m[0][0] = c, forward.m[0][1] = -s, forward.m[1][0] = s, forward.m[1][1] = c;
        // The translation brings the texture's centre (128, 128) to the destination's centre (256,
        // 256). Texel origin (0, 0) lands at about (184.65, 12.82), the same point as corner 0 of
        // the scene's quad, so both renderers place the picture alike.
        forward.m[0][2] = kDestSize / 2.0 - (c - s) * kTextureSize / 2.0;
        forward.m[1][2] = kDestSize / 2.0 - (s + c) * kTextureSize / 2.0;
        pixman_f_transform_invert(&inverse, &forward);
        pixman_transform transform;
        // pixman takes its transform in 16.16 fixed point, so the matrix is inverted in floating
        // point first and converted last.
        pixman_transform_from_pixman_f_transform(&transform, &inverse);
        pixman_image_set_transform(mSource, &transform);
        pixman_image_set_filter(mSource, kind == SpanKind::kBilinear ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST,
                                nullptr, 0);
        if (kind == SpanKind::kTinted) {
            // The scene's tint values 160, 80 and 200 as 16 bit channels, each byte repeated: 160
            // is 0xA0, hence 0xA0A0. Component alpha makes the mask scale each channel by its own
            // value instead of applying one alpha to all.
            const pixman_color_t tint = {0xA0A0, 0x5050, 0xC8C8, 0xFFFF};
            mMask = pixman_image_create_solid_fill(&tint);
            pixman_image_set_component_alpha(mMask, true);
        }
        mOp = kind == SpanKind::kNearestCopy ? PIXMAN_OP_SRC : PIXMAN_OP_OVER;

        std::vector<pixman_box32_t> boxes;
        // One box of height 1 per covered row: a span [100, 300) in row 40 becomes {100, 40, 300,
        // 41}. Rows marked -1 add none.
        for (int y = 0; y < kDestSize; ++y)
            if (coverage.rows[y].first >= 0)
                boxes.push_back({coverage.rows[y].first, y, coverage.rows[y].second, y + 1});
        pixman_region32_t region;
        pixman_region32_init_rects(&region, boxes.data(), int(boxes.size()));
        pixman_image_set_clip_region32(mDestImage, &region);
        // The image keeps its own copy of the clip region, so the local one can be released here.
        pixman_region32_fini(&region);
    }
    // The images are released in the body, before the member vectors that hold their pixels are
    // destroyed.
    ~PixmanScene()
    {
        pixman_image_unref(mSource);
        pixman_image_unref(mDestImage);
        if (mMask)
            pixman_image_unref(mMask);
    }
    void Draw()
    {
        // The clip region limits the work to the covered spans although the full square is
        // requested. A null mask, as in the untinted kinds, means no mask.
        pixman_image_composite32(mOp, mSource, mMask, mDestImage, 0, 0, 0, 0, 0, 0, kDestSize, kDestSize);
    }

private:
    std::vector<uint32_t> mTexels;
    std::vector<uint8_t> mDest;
    pixman_image_t* mSource = nullptr;
    // Set for the tinted kind alone.
    pixman_image_t* mMask = nullptr;
    pixman_image_t* mDestImage = nullptr;
    pixman_op_t mOp = PIXMAN_OP_OVER;
};
#endif


void BM_Span(benchmark::State& state, SpanKind kind, int format)
{
    // Must come before FindCoverage, which already calls the rasteriser.
    FillSpanTable();
    Scene scene(kind);
    const Coverage coverage = FindCoverage(scene);
    // An opaque destination, as a screen or an opaque image is.
    std::vector<uint8_t> dest(size_t(kDestSize) * kDestSize * 4, 0xFF);
#ifdef ORVO_HAVE_PIXMAN
    PixmanScene pixman(scene, coverage, kind, format);
    double pixmanSeconds = 0;
#endif
    for (auto _ : state) {
        // The destination is not cleared between rounds, so the blending kinds work on the
        // previous round's result.
        Draw(scene, dest, format);
        benchmark::ClobberMemory();
#ifdef ORVO_HAVE_PIXMAN
        // pixman runs with the benchmark's timer stopped and is timed by its own clock.
        // Alternating the two each round exposes both to the same changes in machine load.
        state.PauseTiming();
        const auto start = std::chrono::steady_clock::now();
        pixman.Draw();
        pixmanSeconds += Seconds(std::chrono::steady_clock::now() - start);
        state.ResumeTiming();
#endif
    }
    const double pixels = double(coverage.pixels) * double(state.iterations());
    state.counters["Mpix/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsRate);
#ifdef ORVO_HAVE_PIXMAN
    // pixman's time is summed by hand, so its rate is worked out here instead of through kIsRate,
    // which would divide by the rasteriser's time.
    state.counters["pixman_Mpix/s"] = pixels / 1e6 / pixmanSeconds;
    // pixman's time over ours: above 1 the rasteriser is faster.
    state.counters["ratio"] = benchmark::Counter(pixmanSeconds, benchmark::Counter::kIsRate);
#endif
}

// Small triangles (about 8 pixels across) of one colour, one call each as
// a triangle list arrives; pixman fills the same triangles in one call.
void BM_SmallTriangles(benchmark::State& state)
{
    FillSpanTable();
    constexpr int kCount = 4000;
    std::vector<Orvo::TexturedVertex> vertices;
    // A fixed seed gives the same triangles on every run.
    uint64_t seed = 1;
    // Returns a multiple of 1/16 from 0 up to but not including range: next(6) has 96 steps, the
    // last being 5.9375. The shift uses the generator's high bits, as its low bits repeat with
    // short periods.
    auto next = [&seed](int range) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return float(int((seed >> 33) % uint64_t(range * 16))) / 16.0f;
    };
    for (int i = 0; i < kCount; ++i) {
        // Starting below 502 keeps every triangle inside: the largest x is 501.9375 + 2 + 5.9375 =
        // 509.875, and the largest y is 501.9375 + 3 + 4.9375, also 509.875.
        const float x = next(kDestSize - 10), y = next(kDestSize - 10);
        vertices.push_back({x, y, 0, 0, 0xFF3080C0});
        vertices.push_back({x + 2 + next(6), y + next(3), 0, 0, 0xFF3080C0});
        vertices.push_back({x + next(4), y + 3 + next(5), 0, 0, 0xFF3080C0});
    }
    std::vector<uint32_t> dest(size_t(kDestSize) * kDestSize, 0);
#ifdef ORVO_HAVE_PIXMAN
    std::vector<pixman_triangle_t> pixmanTriangles;
    for (int i = 0; i < kCount; ++i) {
        const Orvo::TexturedVertex* v = &vertices[size_t(i) * 3];
        // Coordinates in steps of 1/16 convert to 16.16 fixed point exactly, so pixman gets
        // identical shapes.
        pixmanTriangles.push_back({{pixman_double_to_fixed(v[0].x), pixman_double_to_fixed(v[0].y)},
                             {pixman_double_to_fixed(v[1].x), pixman_double_to_fixed(v[1].y)},
                             {pixman_double_to_fixed(v[2].x), pixman_double_to_fixed(v[2].y)}});
    }
    std::vector<uint32_t> pixmanDest(dest.size(), 0);
    pixman_image_t* destImage =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kDestSize, kDestSize, pixmanDest.data(), kDestSize * 4);
    // The vertices' colour 0xFF3080C0 with each byte repeated to fill 16 bits.
    const pixman_color_t colour = {0x3030, 0x8080, 0xC0C0, 0xFFFF};
    pixman_image_t* solid = pixman_image_create_solid_fill(&colour);
    double pixmanSeconds = 0;
#endif
    for (auto _ : state) {
        // A strip of three vertices is a single triangle, so the cost of each call's setup is part
        // of the measured time.
        for (int i = 0; i < kCount; ++i)
            RasterizeTriangleStrip({0, 0, kDestSize, kDestSize}, {255, 255, 255, 255}, &vertices[size_t(i) * 3], 3,
                                   nullptr, dest.data(), kDestSize * 4, kFormat8888, false, true);
        benchmark::ClobberMemory();
#ifdef ORVO_HAVE_PIXMAN
        state.PauseTiming();
        const auto start = std::chrono::steady_clock::now();
        // The triangles' coverage goes through an 8 bit alpha mask, through which the solid colour
        // is then composited.
        pixman_composite_triangles(PIXMAN_OP_OVER, solid, destImage, PIXMAN_a8, 0, 0, 0, 0, kCount, pixmanTriangles.data());
        pixmanSeconds += Seconds(std::chrono::steady_clock::now() - start);
        state.ResumeTiming();
#endif
    }
    const double triangles = double(kCount) * double(state.iterations());
    state.counters["Mtri/s"] = benchmark::Counter(triangles / 1e6, benchmark::Counter::kIsRate);
#ifdef ORVO_HAVE_PIXMAN
    state.counters["pixman_Mtri/s"] = triangles / 1e6 / pixmanSeconds;
    // kIsRate divides pixman's seconds by the rasteriser's: 3 s against 2 s reports 1.5.
    state.counters["ratio"] = benchmark::Counter(pixmanSeconds, benchmark::Counter::kIsRate);
    pixman_image_unref(solid);
    pixman_image_unref(destImage);
#endif
}

}  // namespace

// UseRealTime makes the rate counters divide by wall-clock time. The ratio needs this, since
// pixman's share is measured with a wall clock too.
BENCHMARK_CAPTURE(BM_Span, NearestCopy_8888, SpanKind::kNearestCopy, kFormat8888)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Span, NearestCopy_888, SpanKind::kNearestCopy, kFormat888)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Span, NearestCopy_565, SpanKind::kNearestCopy, kFormat565)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Span, NearestBlend_8888, SpanKind::kNearestBlend, kFormat8888)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Span, NearestBlend_888, SpanKind::kNearestBlend, kFormat888)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Span, NearestBlend_565, SpanKind::kNearestBlend, kFormat565)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Span, Tinted_8888, SpanKind::kTinted, kFormat8888)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Span, Tinted_888, SpanKind::kTinted, kFormat888)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Span, Tinted_565, SpanKind::kTinted, kFormat565)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Span, Bilinear_8888, SpanKind::kBilinear, kFormat8888)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Span, Bilinear_888, SpanKind::kBilinear, kFormat888)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Span, Bilinear_565, SpanKind::kBilinear, kFormat565)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SmallTriangles)->Unit(benchmark::kMicrosecond)->UseRealTime();
