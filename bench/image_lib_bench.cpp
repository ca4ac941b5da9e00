// Decoding speed of the image file library (Mpixel per second for PNG, JPEG, GIF and
// TGA) and the time to load a level's worth of small PNG sprites from a pak
// archive, including the failed opens of the type order and the alpha file.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "framework/resources/image_lib.hpp"
#include "framework/resources/pak_interface.hpp"
#include "framework/resources/pak_writer.hpp"
#include "platform/files/atomic_file.hpp"
#include "platform/files/files.hpp"

// The test-image encoders (our GIF encoder, PNG, JPEG and TGA files) are
// shared with the tests.
#include "tests/framework/resources/image_lib_test_util.cpp"

namespace {

// The in-memory decoders and the TGA reader count 512 * 512 = 262,144 pixels per iteration from
// these constants, so each picture they time must have this size.
constexpr int kWidth = 512;
constexpr int kHeight = 512;

// The folder is made once, on the first call, and shared by the whole process. mkdtemp replaces
// the X's in place, so the pattern must be a writable array; if it returns null, files go into
// /tmp itself.
const std::string& BenchFolder()
{
    static const std::string folder = [] {
        char pattern[] = "/tmp/orvo_imagelib_bench_XXXXXX";
        const char* made = mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    return folder;
}

// A picture with smooth areas and edges, like game art.
ImageTest::Pixels Picture(int w, int h)
{
    ImageTest::Pixels p;
    p.width = w;
    p.height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Squares of 16 pixels alternate between opaque and a ramp of alpha from left to
            // right. For w = 512, x = 256, y = 0 the sum 16 + 0 is even, so alpha is 256 * 255 /
            // 512 = 127; at x = 16 the sum is odd and alpha is 255.
            const uint32_t a = ((x / 16 + y / 16) & 1) ? 0xFF : uint32_t(x * 255 / w);
            p.bits.push_back(a << 24 | uint32_t(x & 0xFF) << 16 | uint32_t(y & 0xFF) << 8 | uint32_t((x ^ y) & 0xFF));
        }
    return p;
}

// Encodes as colour type 6, which is RGBA in PNG. The pixels are packed as ARGB, so the shifts 16,
// 8, 0, 24 put out red, green, blue and then alpha.
std::string PngFile(const ImageTest::Pixels& p)
{
    ImageTest::PngSpec spec;
    spec.width = p.width;
    spec.height = p.height;
    spec.colourType = 6;
    spec.rows.assign(size_t(p.height), {});
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            for (int shift : {16, 8, 0, 24})
                spec.rows[size_t(y)].push_back(uint8_t(p.bits[size_t(y) * size_t(p.width) + size_t(x)] >> shift));
    return ImageTest::EncodePng(spec);
}

void CountPixels(benchmark::State& state, int64_t pixelsPerIteration)
{
    // kIsRate divides the total by the elapsed time. Call this after the timing loop, when the
    // iteration count is final.
    state.counters["Mpixel"] = benchmark::Counter(double(pixelsPerIteration) * double(state.iterations()) / 1e6,
                                                    benchmark::Counter::kIsRate);
}

// The file is already in memory, so no disk access is timed, but freeing the image is. The decoder
// hands over ownership of its result; a null result marks the run as failed and returns before a
// rate is reported.
void DecodeMemory(benchmark::State& state, const std::string& file,
                  ImageLib::Image* (*decode)(const uint8_t*, size_t))
{
    for (auto _ : state) {
        ImageLib::Image* image = decode(reinterpret_cast<const uint8_t*>(file.data()), file.size());
        if (image == nullptr) {
            state.SkipWithError("decode failed");
            return;
        }
        benchmark::DoNotOptimize(image->mBits);
        delete image;
    }
    CountPixels(state, int64_t(kWidth) * kHeight);
}

void BM_DecodePng(benchmark::State& state)
{
    // The library may call this function several times while it settles on an iteration count; the
    // static keeps the encoding to the first call.
    static const std::string file = PngFile(Picture(kWidth, kHeight));
    DecodeMemory(state, file, ImageLib::DecodePNG);
}
BENCHMARK(BM_DecodePng);

void BM_DecodeJpeg(benchmark::State& state)
{
    static const std::string file = [] {
        ImageTest::Pixels p = Picture(kWidth, kHeight);
        std::vector<uint8_t> rgb;
        // JPEG has no alpha, so the top byte of each pixel is dropped.
        for (uint32_t v : p.bits)
            rgb.insert(rgb.end(), {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
        return ImageTest::EncodeJpeg(kWidth, kHeight, 3, rgb, 80);
    }();
    DecodeMemory(state, file, ImageLib::DecodeJPEG);
}
BENCHMARK(BM_DecodeJpeg);

void BM_DecodeGif(benchmark::State& state)
{
    static const std::string file = [] {
        ImageTest::GifSpec spec;
        spec.width = kWidth;
        spec.height = kHeight;
        for (int i = 0; i < 256; ++i)
            spec.palette.insert(spec.palette.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)});
        // Indices form 8 x 8 blocks with a small ripple every four pixels, and wrap at 256: x =
        // 511, y = 0 gives 63 * 7 + 3 = 444, stored as 188.
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                spec.indices.push_back(uint8_t(((x / 8) ^ (y / 8)) * 7 + (x & 3)));
        return ImageTest::EncodeGif(spec);
    }();
    DecodeMemory(state, file, ImageLib::DecodeGIF);
}
BENCHMARK(BM_DecodeGif);

void BM_ReadTga(benchmark::State& state)
{
    // The depth is part of the file name, so the 24 and 32 bit runs keep separate files.
    const int bits = int(state.range(0));
    const std::string path = BenchFolder() + "/pic" + std::to_string(bits) + ".tga";
    ImageTest::TgaSpec spec;
    spec.width = kWidth;
    spec.height = kHeight;
    spec.bitsPerPixel = bits;
    ImageTest::Pixels p = Picture(kWidth, kHeight);
    // Low byte first gives blue, green, red, the order TGA stores; at 32 bits alpha follows, at 24
    // it is left out.
    for (uint32_t v : p.bits)
        for (int i = 0; i < bits / 8; ++i)
            spec.pixels.push_back(uint8_t(v >> (8 * i)));
    const std::string file = ImageTest::EncodeTga(spec);
    Platform::WriteFileAtomically(path, file.data(), file.size());
    // Unlike the in-memory decoders, this loop also times opening and reading the file.
    for (auto _ : state) {
        ImageLib::Image* image = ImageLib::ReadTGAFile(path);
        if (image == nullptr) {
            state.SkipWithError("read failed");
            return;
        }
        benchmark::DoNotOptimize(image->mBits);
        delete image;
    }
    CountPixels(state, int64_t(kWidth) * kHeight);
}
BENCHMARK(BM_ReadTga)->Arg(24)->Arg(32);

// 200 sprites of 32 x 32 in a pak, each loaded as the game does: by name
// without extension and with the alpha file looked for, so every load also
// fails on TGA and JPEG before the PNG, and on all six types for the alpha
// file.
void BM_LoadPakSprites(benchmark::State& state)
{
    constexpr int kSprites = 200;
    // The archive is built and mounted once per process. The chain stops at the first step that
    // fails, and the stored result then makes later runs skip as well.
    static const bool mounted = [] {
        std::vector<PakWriterEntry> entries;
        for (int i = 0; i < kSprites; ++i) {
            // Heights cycle through 32, 33 and 34, so neighbouring sprites differ in size.
            const std::string file = PngFile(Picture(32, 32 + i % 3));
            entries.push_back({"benchsprites\\sprite" + std::to_string(i) + ".png",
                               std::vector<uint8_t>(file.begin(), file.end()), {}});
        }
        std::vector<uint8_t> archive;
        const std::string path = BenchFolder() + "/sprites.pak";
        return BuildPakArchive(entries, archive) &&
               Platform::WriteFileAtomically(path, archive.data(), archive.size()) && gPakInterface != nullptr &&
               gPakInterface->MountPakFile(path);
    }();
    if (!mounted) {
        state.SkipWithError("pak not mounted");
        return;
    }
    for (auto _ : state) {
        for (int i = 0; i < kSprites; ++i) {
            ImageLib::Image* image = ImageLib::LoadImageFile("benchsprites/sprite" + std::to_string(i), true);
            if (image == nullptr) {
                state.SkipWithError("sprite missing");
                return;
            }
            delete image;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSprites);
}
BENCHMARK(BM_LoadPakSprites)->Unit(benchmark::kMillisecond);

}  // namespace
