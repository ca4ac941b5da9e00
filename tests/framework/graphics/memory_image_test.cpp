/*
 * Checks how a software image moves one picture between its forms: 32-bit ARGB pixels, a palette
 * with byte indices, premultiplied words for a display, and a texture in 3D mode. A typical case
 * fills an image through SetBits, asks for a derived form, then looks straight at the public
 * buffers to see what was built, kept or dropped. GetBits is the way back, rebuilding the pixels
 * from the form that is left. The fixture's registry is shared state: its display and 3D flag
 * decide whether PurgeBits may drop the pixels, so tests set them before purging.
 */
#include <gtest/gtest.h>

#include <vector>

#include "framework/graphics/image_registry.hpp"
#include "framework/graphics/memory_image.hpp"
#include "framework/graphics/native_display.hpp"

using namespace Orvo;

namespace {

// Images are locals of the test body and hold a pointer to the registry. The fixture outlives the
// body, so that pointer stays valid until they are destroyed. A new fixture per test keeps
// display, 3D and hook settings from leaking into the next one.
class MemoryImageTest : public ::testing::Test {
protected:
    MemoryImageTest() {
        // The arguments are the depth, then the red, green and blue masks. The second display has
        // five bits of red, six of green and five of blue, which makes it lossy even for opaque
        // colours.
        display32.SetPixelFormat(32, 0xFF0000, 0xFF00, 0xFF);
        display565.SetPixelFormat(16, 0xF800, 0x7E0, 0x1F);
    }

    // The final true settles the transparency flags at once, so callers need no CommitBits. pixels
    // must hold at least w * h values.
    std::unique_ptr<MemoryImage> Make(int w, int h, const std::vector<uint32_t>& pixels) {
        auto image = std::make_unique<MemoryImage>(&registry);
        image->SetBits(pixels.data(), w, h, true);
        return image;
    }

    // The table has one byte per pixel and belongs to the image, so it is copied out before a
    // later change can drop it.
    std::vector<uint8_t> Runs(MemoryImage& image) {
        const uint8_t* rl = image.GetRLAlphaData();
        return std::vector<uint8_t>(rl, rl + size_t(image.width) * size_t(image.height));
    }

    ImageRegistry registry;
    NativeDisplay display32;
    NativeDisplay display565;
};

// count pixels with numColors distinct opaque colours.
std::vector<uint32_t> DistinctColors(int count, int numColors) {
    std::vector<uint32_t> p(static_cast<size_t>(count));
    // The colour depends only on i % numColors, so the sequence repeats with that period: for 256
    // colours, pixel 256 equals pixel 0. The product wraps at 32 bits and the remainder fits in
    // 24, which leaves alpha at 255.
    for (int i = 0; i < count; ++i)
        p[size_t(i)] = 0xFF000000u | uint32_t((i % numColors) * 2654435761u % 0xFFFFFF);
    return p;
}

}  // namespace

TEST_F(MemoryImageTest, SetBitsWritesGuardWordAndCommitsFlags) {
    // Six pixels put the guard word at index 6, just past the picture. The alpha 0 pixels set
    // hasTrans, and the 0x80 one sets hasAlpha.
    auto image = Make(3, 2, {0xFF000000, 0x80112233, 0x00FFFFFF, 1, 2, 3});
    EXPECT_EQ(image->bits[6], kMemoryImageGuardWord);
    EXPECT_TRUE(image->hasTrans);
    EXPECT_TRUE(image->hasAlpha);
    EXPECT_FALSE(image->flagsStale);

    const std::vector<uint32_t> opaque(4, 0xFF123456);
    // With false the guard word is still written at once, but the flags wait for CommitBits.
    image->SetBits(opaque.data(), 2, 2, false);
    EXPECT_EQ(image->bits[4], kMemoryImageGuardWord);
    EXPECT_TRUE(image->flagsStale);
    image->CommitBits();
    EXPECT_FALSE(image->hasTrans);
    EXPECT_FALSE(image->hasAlpha);

    const int before = image->changeCount;
    image->SetBits(image->bits.get(), 2, 2, true);  // its own pixels: nothing
    EXPECT_EQ(image->changeCount, before);
}

TEST_F(MemoryImageTest, ForcedModeKeepsFlags) {
    auto image = Make(2, 1, {0x00000000, 0xFFFFFFFF});
    // A scan would find the alpha 0 pixel and set hasTrans. The forced mode has to win even after
    // BitsChanged and CommitBits.
    image->SetImageMode(false, false);
    image->BitsChanged();
    image->CommitBits();
    EXPECT_FALSE(image->hasTrans);
    EXPECT_FALSE(image->hasAlpha);
    EXPECT_EQ(image->GetPixelFormatCode(), kPixelFormat888);
    image->SetImageMode(true, false);
    EXPECT_EQ(image->GetPixelFormatCode(), kPixelFormat8888);
}

TEST_F(MemoryImageTest, CreateClearAndEmptyImages) {
    MemoryImage image(&registry);
    // Create sets the size without allocating. The buffer, zeroed and guarded, appears at the
    // first GetBits.
    image.Create(3, 2);
    EXPECT_TRUE(image.hasTrans);
    EXPECT_TRUE(image.hasAlpha);
    EXPECT_EQ(image.bits, nullptr);
    uint32_t* p = image.GetBits();
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(p[i], 0u);
    EXPECT_EQ(p[6], kMemoryImageGuardWord);
    p[2] = 0xFFFFFFFF;
    image.Clear();
    EXPECT_EQ(image.bits[2], 0u);

    // No size and no pixels: both calls must cope with a null buffer, and the image counts as
    // transparent.
    MemoryImage nothing(&registry);
    nothing.BitsChanged();
    nothing.CommitBits();
    EXPECT_TRUE(nothing.hasTrans);
}

// Each table byte tells how many pixels, counted from its own, share one alpha class: 0, 255 or
// anything between. Alphas 0, 0, 255, 128 give 2, 1, 1, 1, while 0x80, 0x01, 0xFE, 0x00 give 3, 2,
// 1, 1 because 1 to 254 are a single class.
TEST_F(MemoryImageTest, RunLengthAlphaTables) {
    struct Case {
        std::vector<uint32_t> pixels;
        std::vector<uint8_t> runs;
    };
    const Case cases[] = {
        {{0x00000000, 0x00FFFFFF, 0xFF000000, 0x80000000}, {2, 1, 1, 1}},
        {{0xFF000000, 0xFF000001, 0xFF000002, 0xFF000003}, {4, 3, 2, 1}},
        {{0x80000000, 0x01000000, 0xFE000000, 0x00000000}, {3, 2, 1, 1}},
    };
    for (const Case& c : cases) {
        auto image = Make(4, 1, c.pixels);
        EXPECT_EQ(Runs(*image), c.runs);
    }

    // Runs stop at the end of each row; a 1-pixel-wide image is all ones.
    auto rows = Make(2, 2, {0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000});
    EXPECT_EQ(Runs(*rows), (std::vector<uint8_t>{2, 1, 2, 1}));
    auto column = Make(1, 3, {0xFF000000, 0xFF000000, 0});
    EXPECT_EQ(Runs(*column), (std::vector<uint8_t>{1, 1, 1}));
}

TEST_F(MemoryImageTest, LongRunIsCappedAt255) {
    auto image = Make(300, 1, std::vector<uint32_t>(300, 0xFF00FF00));
    const std::vector<uint8_t> runs = Runs(*image);
    // From pixel i, 300 - i pixels remain, and that first fits a byte at i = 45. A walker that
    // skips 255 pixels from pixel 0 finds the remaining 45 at pixel 255.
    for (int i = 0; i < 45; ++i)
        EXPECT_EQ(runs[size_t(i)], 255) << i;
    for (int i = 45; i < 300; ++i)
        EXPECT_EQ(runs[size_t(i)], 300 - i) << i;
}

TEST_F(MemoryImageTest, RunLengthAdditiveSplitsBlackFromColour) {
    // The classes here are black and not black after premultiplying, so two different colours such
    // as 0xFF010000 and 0xFF000100 share a run.
    auto image = Make(5, 1, {0xFF000000, 0x00FFFFFF, 0xFF010000, 0xFF000100, 0x80000000});
    const uint8_t* rl = image->GetRLAdditiveData(&display32);
    ASSERT_NE(rl, nullptr);
    // Alpha 0 premultiplies the white to black.
    EXPECT_EQ(std::vector<uint8_t>(rl, rl + 5), (std::vector<uint8_t>{2, 1, 2, 1, 1}));
    EXPECT_EQ(MemoryImage(&registry).GetRLAdditiveData(nullptr), nullptr);
}

TEST_F(MemoryImageTest, NativeAlphaWords) {
    // Colour is multiplied by alpha: red 0xFF at alpha 0x80 becomes 0x80, and alpha stays in the
    // top byte.
    EXPECT_EQ(ArgbToNative(0x80FF0000, display32), 0x80800000u);
    EXPECT_EQ(ArgbToNative(0xFFFFFFFF, display32), 0xFFFFFFFFu);
    // White fills the low 16 bits, alpha sits in the top byte, and the byte between stays 0.
    EXPECT_EQ(ArgbToNative(0xFFFFFFFF, display565), 0xFF00FFFFu);
    EXPECT_EQ(ArgbToNative(0x00FFFFFF, display32), 0x00000000u);
    // Round trip of opaque pixels on a 32-bit display is exact.
    EXPECT_EQ(NativeToArgb(ArgbToNative(0xFF123456, display32), display32), 0xFF123456u);

    auto image = Make(2, 1, {0x80FF0000, 0xFFFFFFFF});
    const uint32_t* native = image->GetNativeAlphaData(&display32);
    EXPECT_EQ(native[0], 0x80800000u);
    EXPECT_EQ(native[1], 0xFFFFFFFFu);
    // The native words are derived from the pixels, so they must go when the pixels change, or a
    // draw would show the old picture.
    image->BitsChanged();
    EXPECT_EQ(image->nativeAlphaData, nullptr);
}

TEST_F(MemoryImageTest, PalettizeAt256ButNot257Colours) {
    const std::vector<uint32_t> p256 = DistinctColors(512, 256);
    auto image = Make(32, 16, p256);
    ASSERT_TRUE(image->Palettize());
    EXPECT_EQ(image->bits, nullptr);
    EXPECT_TRUE(image->paletteRequested);
    // First-appearance order.
    EXPECT_EQ(image->palette[0], p256[0]);
    EXPECT_EQ(image->palette[255], p256[255]);
    EXPECT_EQ(image->colorIndices[256], 0);
    EXPECT_TRUE(image->Palettize());  // already in palette form

    const uint32_t* back = image->GetBits();
    EXPECT_EQ(std::vector<uint32_t>(back, back + 512), p256);
    EXPECT_EQ(image->palette, nullptr);
    EXPECT_EQ(image->colorIndices, nullptr);

    const std::vector<uint32_t> p257 = DistinctColors(514, 257);
    // The 257th colour has no byte index left. The failed call must leave the pixels, the palette
    // pointer and the request flag as they were.
    auto big = Make(257, 2, p257);
    EXPECT_FALSE(big->Palettize());
    EXPECT_FALSE(big->paletteRequested);
    EXPECT_EQ(big->palette, nullptr);
    ASSERT_NE(big->bits, nullptr);
    EXPECT_EQ(std::vector<uint32_t>(big->bits.get(), big->bits.get() + 514), p257);
}

TEST_F(MemoryImageTest, PaletteFormKeepsFlagsAndRunLengths) {
    auto image = Make(3, 1, {0xFF000000, 0x80FFFFFF, 0xFF000000});
    // Built before the palette form on purpose: the alpha of each pixel is unchanged by Palettize,
    // so the table must survive it.
    image->GetRLAlphaData();
    ASSERT_TRUE(image->Palettize());
    ASSERT_NE(image->rlAlphaData, nullptr);
    image->BitsChanged();
    image->CommitBits();
    // Only two colours, neither transparent: the unused entries must not
    // make the palette look transparent.
    EXPECT_FALSE(image->hasTrans);
    EXPECT_TRUE(image->hasAlpha);
    EXPECT_EQ(Runs(*image), (std::vector<uint8_t>{1, 1, 1}));
    const uint32_t* native = image->GetNativeAlphaData(&display32);
    EXPECT_EQ(native[1], ArgbToNative(0x80FFFFFF, display32));
}

TEST_F(MemoryImageTest, ExactBuildPaletteOrder) {
    // Entries are numbered by first appearance: 5 gets 0, 3 gets 1, 9 gets 2 and 1 gets 3. Repeats
    // reuse their entry.
    const uint32_t pixels[6] = {5, 3, 5, 9, 3, 1};
    uint8_t indices[6];
    uint32_t palette[256];
    ASSERT_TRUE(BuildExactPalette(pixels, 6, indices, palette));
    EXPECT_EQ((std::vector<uint8_t>(indices, indices + 6)), (std::vector<uint8_t>{0, 1, 0, 2, 1, 3}));
    EXPECT_EQ(palette[0], 5u);
    EXPECT_EQ(palette[1], 3u);
    EXPECT_EQ(palette[2], 9u);
    EXPECT_EQ(palette[3], 1u);
}

TEST_F(MemoryImageTest, PurgeKeepsPixelsWhenNativeFormIsLossy) {
    registry.SetDisplay(&display32);
    // Translucent pixels do not survive premultiplication: no purge.
    const std::vector<uint32_t> soft = {0x80FF7F01, 0xFF102030};
    auto image = Make(2, 1, soft);
    image->PurgeBits();
    // The request is remembered although the pixels had to stay.
    EXPECT_TRUE(image->purgeRequested);
    ASSERT_NE(image->bits, nullptr);
    EXPECT_EQ(std::vector<uint32_t>(image->bits.get(), image->bits.get() + 2), soft);

    // A 16-bit display loses low bits even of opaque pixels.
    registry.SetDisplay(&display565);
    // Red 0x12 keeps only its top five bits, 0x10, so the pixels cannot be rebuilt from the native
    // words.
    auto opaque16 = Make(1, 1, {0xFF123456});
    opaque16->PurgeBits();
    ASSERT_NE(opaque16->bits, nullptr);
    EXPECT_EQ(opaque16->bits[0], 0xFF123456u);

    // Opaque pixels on a 32-bit display purge and rebuild exactly.
    registry.SetDisplay(&display32);
    const std::vector<uint32_t> solid = {0xFF123456, 0xFFFFFFFF, 0xFF000000};
    auto purged = Make(3, 1, solid);
    purged->PurgeBits();
    EXPECT_EQ(purged->bits, nullptr);
    const uint32_t* back = purged->GetBits();
    EXPECT_EQ(std::vector<uint32_t>(back, back + 3), solid);
    EXPECT_EQ(back[3], kMemoryImageGuardWord);

    // Without a display there is nothing to keep the picture in.
    registry.SetDisplay(nullptr);
    auto noDisplay = Make(1, 1, {0xFF000000});
    noDisplay->PurgeBits();
    EXPECT_NE(noDisplay->bits, nullptr);
}

TEST_F(MemoryImageTest, PurgeIn3DNeedsAnExactTexture) {
    registry.Set3DAccelerated(true);
    const std::vector<uint32_t> pixels = {0x80FF7F01, 0x00FFFFFF};
    auto image = Make(2, 1, pixels);
    image->PurgeBits();
    EXPECT_NE(image->bits, nullptr);  // no texture at all

    int dummyTexture = 0;
    image->textureData = &dummyTexture;
    bool exact = false;
    // exact is captured by reference, so setting it later changes the answer without installing a
    // new hook.
    registry.textureIsExactHook = [&exact](MemoryImage*) { return exact; };
    registry.readTextureHook = [&pixels](MemoryImage*, uint32_t* out) {
        std::copy(pixels.begin(), pixels.end(), out);
        return true;
    };
    image->PurgeBits();
    EXPECT_NE(image->bits, nullptr);  // a lossy texture form

    exact = true;
    // Building the native words as well proves that GetBits reads the texture back: from those
    // words 0x00FFFFFF would return as 0.
    image->GetNativeAlphaData(&display32);  // lossy for these pixels
    image->PurgeBits();
    EXPECT_EQ(image->bits, nullptr);
    const uint32_t* back = image->GetBits();
    EXPECT_EQ(std::vector<uint32_t>(back, back + 2), pixels);
    // dummyTexture is declared after image and so dies first. Clearing the pointer keeps the
    // image's destructor from seeing a dead address.
    image->textureData = nullptr;
}

TEST_F(MemoryImageTest, ReInitReappliesPaletteAndPurge) {
    registry.SetDisplay(&display32);
    auto image = Make(2, 1, {0xFF000000, 0xFFFFFFFF});
    ASSERT_TRUE(image->Palettize());
    // Reading the pixels drops the palette form but not the request, which ReInit then carries out
    // again.
    image->GetBits();
    EXPECT_EQ(image->palette, nullptr);
    image->ReInit();
    EXPECT_NE(image->palette, nullptr);

    auto solid = Make(1, 1, {0xFF445566});
    solid->PurgeBits();
    solid->GetBits();
    solid->BitsChanged();
    solid->ReInit();
    EXPECT_EQ(solid->bits, nullptr);
    EXPECT_EQ(solid->GetBits()[0], 0xFF445566u);
}

TEST_F(MemoryImageTest, CopyOfPurgedImageHasPixelsAndSourceStaysPurged) {
    registry.SetDisplay(&display32);
    auto image = Make(2, 1, {0xFF010203, 0xFF040506});
    image->celRows = 1;
    image->PurgeBits();
    ASSERT_EQ(image->bits, nullptr);
    // Copying must give the copy pixels of its own without bringing the source's back.
    MemoryImage copy(*image);
    ASSERT_NE(copy.bits, nullptr);
    EXPECT_EQ(copy.bits[0], 0xFF010203u);
    EXPECT_EQ(copy.bits[1], 0xFF040506u);
    EXPECT_EQ(copy.bits[2], kMemoryImageGuardWord);
    EXPECT_EQ(image->bits, nullptr);
    EXPECT_NE(copy.nativeAlphaData, nullptr);
    EXPECT_NE(copy.nativeAlphaData.get(), image->nativeAlphaData.get());
    EXPECT_TRUE(copy.purgeRequested);

    // A palettised copy gets its own palette form.
    auto pal = Make(2, 1, {0xFF000000, 0xFFFFFFFF});
    pal->Palettize();
    MemoryImage palCopy(*pal);
    ASSERT_NE(palCopy.palette, nullptr);
    EXPECT_NE(palCopy.palette.get(), pal->palette.get());
    EXPECT_EQ(palCopy.GetBits()[1], 0xFFFFFFFFu);
}

TEST_F(MemoryImageTest, DeleteBuffersKeepThePicture) {
    registry.SetDisplay(&display32);
    auto image = Make(1, 1, {0xFF0000FF});
    image->GetNativeAlphaData(&display32);
    image->GetRLAlphaData();
    image->GetRLAdditiveData(&display32);
    // Native words and additive runs are made for a display and go together. Alpha runs depend on
    // the pixels alone and stay.
    image->DeleteNativeData();
    EXPECT_EQ(image->nativeAlphaData, nullptr);
    EXPECT_EQ(image->rlAdditiveData, nullptr);
    EXPECT_NE(image->rlAlphaData, nullptr);

    image->PurgeBits();
    ASSERT_EQ(image->bits, nullptr);
    // After the purge the native words are the only picture left, so the pixels must be rebuilt
    // before those buffers go.
    image->DeleteExtraBuffers();
    ASSERT_NE(image->bits, nullptr);
    EXPECT_EQ(image->bits[0], 0xFF0000FFu);
    EXPECT_EQ(image->rlAlphaData, nullptr);
}
