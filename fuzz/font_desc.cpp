// Fuzzes font descriptions: the input is a description file (or, when its
// first byte is 'W', a widths file for an image font) loaded beside a small
// layer image; the font is then measured and drawn at a few sizes.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "framework/base/common.hpp"
#include "framework/fonts/image_font.hpp"
#include "framework/graphics/graphics.hpp"
#include "framework/graphics/memory_image.hpp"
#include "framework/resources/image_lib.hpp"
#include "fuzz/fuzz_support.hpp"

namespace {

// Builds one image fonts from the input and draws text with it on a 64 by 32 canvas. The layer
// image is made once per process, while font.txt is rewritten on each run. The input's first byte
// picks the constructor: a widths file over an in-memory image, or a full description, whose clone
// is then exercised. Both paths end in the same measuring and drawing calls.
const std::string& Folder() {
    static const std::string folder = [] {
        std::string path = OrvoFuzz::ScratchSubfolder("font");
        if (path.empty())
            return path;
        std::unique_ptr<ImageLib::Image> image(ImageLib::AllocateImage(16, 8));
        // Every third pixel gets 0x40 in its top byte, the rest 0xFF. As 16 is no multiple of 3
        // the pattern shifts by row: row 0 starts at i = 0 with 0x40, row 1 at i = 16 with 0xFF.
        for (int i = 0; i < 16 * 8; ++i)
            image->GetBits()[i] = (i % 3) ? 0xFFFFFFFFu : 0x40FFFFFFu;
        ImageLib::SavePng(path + "/glyphs.png", *image);
        return path;
    }();
    return folder;
}

void Exercise(Orvo::ImageFont& font) {
    // The last three bytes lie above 0x7F, so they are negative where char is signed.
    static const std::string text = "Hello, World \x80\xE9\xFF";
    Orvo::MemoryImage canvas;
    std::vector<uint32_t> pixels(64 * 32, 0xFF000000);
    canvas.SetBits(pixels.data(), 64, 32, true);
    Orvo::Graphics g(&canvas);
    // The default size is read once, before the loop changes the point size.
    for (int size : {font.GetDefaultPointSize(), 7, 30}) {
        font.SetPointSize(size);
        font.TextWidth(text);
        std::list<Orvo::Rect> rects;
        int width = 0;
        font.DrawTextLayered(&g, 2, 20, text, Orvo::Color(200, 100, 50), Orvo::Rect(), &rects, &width);
    }
    font.AddTag("bold");
    font.SetScale(0.5);
    font.DrawText(&g, 0, 10, text, Orvo::Color::White, Orvo::Rect());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (Folder().empty())
        return 0;
    const std::string path = Folder() + "/font.txt";
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    // The size test comes first: it guards data[0] and keeps size - 1 below from wrapping on empty
    // input.
    const bool widths = size > 0 && data[0] == 'W';
    if (widths)
        fwrite(data + 1, 1, size - 1, file);
    else
        fwrite(data, 1, size, file);
    fclose(file);

    if (widths) {
        Orvo::MemoryImage image;
        std::vector<uint32_t> pixels(16 * 8, 0xFFFFFFFF);
        image.SetBits(pixels.data(), 16, 8, true);
        Orvo::ImageFont font(&image, path);
        Exercise(font);
    } else {
        Orvo::ImageFont font(static_cast<Orvo::OrvoAppBase*>(nullptr), path);
        std::unique_ptr<Orvo::Font> copy(font.Clone());
        Exercise(*static_cast<Orvo::ImageFont*>(copy.get()));
    }
    return 0;
}
