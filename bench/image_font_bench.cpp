// Image font speed: glyphs drawn per second with a three-layer font (shadow,
// main, additive glow), measuring, the cost of rebuilding the active layers
// with scaled glyph images after a size change, and a wrapped paragraph
// measured and drawn on the display in 3D, as a screen draws a plate of
// text each frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/bench_support.hpp"
#include "framework/base/common.hpp"
#include "framework/fonts/image_font.hpp"
#include "framework/graphics/d3d_interface.hpp"
#include "framework/graphics/dd_image.hpp"
#include "framework/graphics/dd_interface.hpp"
#include "framework/graphics/graphics.hpp"
#include "framework/graphics/memory_image.hpp"
#include "framework/resources/image_lib.hpp"
#include "platform/files/atomic_file.hpp"

using namespace Orvo;

namespace {

constexpr int kCellW = 12;
constexpr int kCellH = 20;
constexpr int kFirstChar = 32;
constexpr int kCharCount = 95;

// Writes a font of 95 cells of 12 x 20 with soft-edged glyph shapes and a
// description of three layers, once per process.
const std::string& FontPath() {
    static const std::string path = [] {
        const std::string folder = "/tmp/orvo_bench_font_" + std::to_string(getpid());
        MkDir(folder);
        std::unique_ptr<ImageLib::Image> strip(ImageLib::AllocateImage(kCellW * kCharCount, kCellH));
        for (int y = 0; y < kCellH; ++y) {
            for (int x = 0; x < kCellW * kCharCount; ++x) {
                const int c = x / kCellW, cx = x % kCellW;
                // A stem and a bar per glyph, their edges half covered.
                const bool stem = cx >= 2 + c % 4 && cx <= 4 + c % 4 && y >= 3 && y <= 16;
                const bool bar = y >= 8 + c % 5 && y <= 9 + c % 5 && cx >= 1 && cx <= 10;
                const bool edge = (cx == 1 + c % 4 || cx == 5 + c % 4) && y >= 3 && y <= 16;
                const uint32_t alpha = stem || bar ? 255 : edge ? 128 : 0;
                strip->GetBits()[y * kCellW * kCharCount + x] = (alpha << 24) | 0xFFFFFF;
            }
        }
        ImageLib::SavePng(folder + "/strip.png", *strip);

        std::string chars, widths, advances;
        for (int c = kFirstChar; c < kFirstChar + kCharCount; ++c) {
            chars += c == '\'' ? " \"'\"" : c == '\\' ? " '\\\\'" : std::string(" '") + char(c) + "'";
            widths += " " + std::to_string(kCellW);
            advances += " 11";
        }
        const std::string description =
            "SetDefaultPointSize 16;\n"
            "Define Chars (" + chars + ");\n"
            "CreateHorzSpanRectList Cells (0 0 0 20) (" + widths + ");\n"
            "CreateLayer Main; LayerSetImage Main 'strip.png'; LayerSetPointSize Main 16;\n"
            "LayerSetAscent Main 16; LayerSetHeight Main 20;\n"
            "LayerSetImageMap Main Chars Cells; LayerSetCharWidths Main Chars (" + advances + ");\n"
            "CreateLayerFrom Shadow Main; LayerSetOffset Shadow (2 2); LayerSetColorMult Shadow (0 0 0 0.5);\n"
            "LayerSetBaseOrder Shadow -1;\n"
            "CreateLayerFrom Glow Main; LayerSetDrawMode Glow 1; LayerSetColorMult Glow (0.3 0.3 0.3 1);\n"
            "LayerSetBaseOrder Glow 1;\n";
        Platform::WriteFileAtomically(folder + "/font.txt", description.data(), description.size());
        return folder + "/font.txt";
    }();
    return path;
}

const std::string kLine = "The quick brown fox jumps over the lazy dog, 0123456789!";

void BM_ImageFontDrawThreeLayers(benchmark::State& state) {
    ImageFont font(static_cast<OrvoAppBase*>(nullptr), FontPath());
    font.SetPointSize(int(state.range(0)));
    font.EnsureActiveLayers();
    MemoryImage canvas;
    std::vector<uint32_t> pixels(800 * 600, 0xFF203040);
    canvas.SetBits(pixels.data(), 800, 600, true);
    Graphics g(&canvas);
    int y = 0;
    for (auto _ : state) {
        font.DrawTextLayered(&g, 10, 30 + y, kLine, Color(250, 220, 40), Rect(), nullptr, nullptr);
        y = (y + 25) % 540;
    }
    // One placement per character and active layer.
    state.SetItemsProcessed(state.iterations() * int64_t(kLine.size()) * int64_t(font.mActiveLayerList.size()));
    state.SetLabel("glyphs");
}
BENCHMARK(BM_ImageFontDrawThreeLayers)->Arg(16)->Arg(24);

void BM_ImageFontTextWidth(benchmark::State& state) {
    ImageFont font(static_cast<OrvoAppBase*>(nullptr), FontPath());
    for (auto _ : state)
        benchmark::DoNotOptimize(font.TextWidth(kLine));
    state.SetItemsProcessed(state.iterations() * int64_t(kLine.size()));
}
BENCHMARK(BM_ImageFontTextWidth);

// A size change rebuilds three scaled glyph images of 95 cells each.
void BM_ImageFontBuildScaledLayers(benchmark::State& state) {
    ImageFont font(static_cast<OrvoAppBase*>(nullptr), FontPath());
    bool big = false;
    for (auto _ : state) {
        font.SetPointSize(big ? 24 : 20);
        font.EnsureActiveLayers();
        big = !big;
    }
    state.SetItemsProcessed(state.iterations() * 3);
    state.SetLabel("layers");
}
BENCHMARK(BM_ImageFontBuildScaledLayers);

// A paragraph of some 110 characters wrapped into 300 pixels, measured for
// its height and then drawn, a scene each round, on the display in 3D: on
// the software device (soft:1) or on a device that draws nothing, leaving
// the layout's, the font's and the renderer's own work (soft:0).
void BM_ImageFontWrappedParagraphIn3D(benchmark::State& state) {
    OrvoBench::HeadlessDisplay display(800, 600, 32);
    display.InitIn3D(state.range(0) != 0);
    ImageFont font(static_cast<OrvoAppBase*>(nullptr), FontPath());
    font.SetPointSize(16);
    const std::string text = "Hold Left or Right to run; hold Shift as well to walk. Hold Ctrl to crouch: "
                             "moving while crouched, the cat creeps along slowly.";
    D3DInterface* renderer = display.dd->GetD3DInterface();
    for (auto _ : state) {
        Graphics g(display.dd->GetScreenImage());
        g.SetFont(&font);
        g.SetColor(Color(255, 255, 255, 255));
        g.SetTintImages(true);
        const int height = g.GetWordWrappedHeight(300, text, font.GetLineSpacing());
        g.WriteWordWrapped(Rect(250, 300 - height / 2, 300, height), text, font.GetLineSpacing(), -1);
        renderer->Flush();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(text.size()));
    state.SetLabel("characters");
}
BENCHMARK(BM_ImageFontWrappedParagraphIn3D)->ArgName("soft")->Arg(0)->Arg(1);

}  // namespace
