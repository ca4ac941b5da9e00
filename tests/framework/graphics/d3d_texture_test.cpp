// Texture records of images: piece sizes and layouts, format choice, the
// upload with its edge copies, re-upload, read-back, failures and purging.
#include "framework/graphics/d3d_texture.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "d3d_test_support.hpp"
#include "framework/graphics/memory_image.hpp"

using namespace Orvo;
using namespace Platform;
using OrvoTest::RendererRig;

namespace {

// Rig with a renderer already initialised. The limits have to be set before Init, so a test that
// needs other caps uses RendererRig directly. EXPECT_TRUE is used because gtest's ASSERT macros
// cannot return from a constructor.
struct ImageRig : RendererRig {
    ImageRig() {
        caps.minTextureWidth = 1;
        caps.minTextureHeight = 1;
        caps.maxTextureWidth = 1024;
        caps.maxTextureHeight = 1024;
        caps.maxTextureAspect = 0;
        EXPECT_TRUE(Init());
    }

    // Makes a w by h image on the display's registry, calling pixel(x, y) row by row. The image
    // points at the rig's registry, so it has to be destroyed before the rig; a test declares it
    // after the rig to get that order.
    std::unique_ptr<MemoryImage> Image(int w, int h, uint32_t (*pixel)(int, int)) {
        auto image = std::make_unique<MemoryImage>(&display.registry);
        std::vector<uint32_t> bits(size_t(w * h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                bits[size_t(y * w + x)] = pixel(x, y);
        image->SetBits(bits.data(), w, h, true);
        return image;
    }

    // Views the image's record without owning it. The result is null once the record has been
    // removed, and a pointer kept from before that must not be used.
    static TextureData* Record(MemoryImage* image) { return static_cast<TextureData*>(image->textureData); }
};

// Alpha is 255 everywhere, so such an image counts as opaque. Coordinates wrap at 256: (300, 2)
// gives 0xFF2C0240.
uint32_t Opaque(int x, int y) { return 0xFF000000u | uint32_t(x & 255) << 16 | uint32_t(y & 255) << 8 | 0x40; }
// Alpha varies with the position, which makes the image translucent. (99, 99) gives 792 & 255 =
// 0x18 and so 0x18631234. The low bits of 0x1234 do not survive a 4-bit channel, which the purge
// test relies on.
uint32_t WithAlpha(int x, int y) { return uint32_t((x * 7 + y) & 255) << 24 | uint32_t(x & 255) << 16 | 0x1234; }

// Pairs of an image length and the piece size chosen for it. The choice is not a plain rounding up
// to a power of two: 192 is padded to 256, while 129 takes a 128 piece and leaves one pixel for
// another, and 600 is cut into 64s.
TEST(D3DTextureTest, PieceSizeTableEntries) {
    const int entries[][2] = {{0, 1},     {3, 4},     {65, 128},  {100, 128}, {129, 128}, {192, 256},
                              {300, 256}, {400, 128}, {448, 512}, {480, 512}, {577, 64},  {600, 64},
                              {640, 512}, {700, 128}, {800, 256}, {900, 128}, {960, 1024}, {1023, 1024}};
    for (const auto& e : entries)
        EXPECT_EQ(TexturePieceSize(e[0]), e[1]) << e[0];
}

// Without flags, 640 is cut into 512 + 128, giving two columns. The subdivide flag pads it to a
// single 1024 piece instead. With small pieces, 300 needs five columns of 64, and the last stays
// 64 wide though 44 pixels are left.
TEST(D3DTextureTest, LayoutsOfCommonImageSizes) {
    ImageRig rig;
    struct Case {
        int w, h;
        uint32_t flags;
        int pieceW, pieceH, columns, rows;
        int lastW, lastH;  // the corner piece's texture
        float maxU, maxV;
    } cases[] = {
        {100, 100, 0, 128, 128, 1, 1, 128, 128, 0.78125f, 0.78125f},
        {640, 480, 0, 512, 512, 2, 1, 128, 512, 1.25f, 0.9375f},
        {640, 480, kTextureMinSubdivide, 1024, 512, 1, 1, 1024, 512, 0.625f, 0.9375f},
        {800, 600, 0, 256, 64, 4, 10, 32, 32, 3.125f, 9.375f},
        {300, 20, kTextureSmallPieces, 64, 64, 5, 1, 64, 64, 300.0f / 64, 20.0f / 64},
    };
    for (const auto& c : cases) {
        auto image = rig.Image(c.w, c.h, Opaque);
        // The flags have to be on the image before its texture is created, because the layout is
        // settled there.
        image->textureFlags = c.flags;
        ASSERT_TRUE(rig.renderer.CreateImageTexture(image.get()));
        const TextureData* r = ImageRig::Record(image.get());
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " flags " << c.flags);
        EXPECT_EQ(r->pieceWidth, c.pieceW);
        EXPECT_EQ(r->pieceHeight, c.pieceH);
        EXPECT_EQ(r->columns, c.columns);
        EXPECT_EQ(r->rows, c.rows);
        EXPECT_EQ(r->pieces.back().width, c.lastW);
        EXPECT_EQ(r->pieces.back().height, c.lastH);
        // maxU and maxV measure the whole image in units of the ordinary piece, so they pass 1
        // when there are several pieces: 800 / 256 = 3.125 and 600 / 64 = 9.375.
        EXPECT_FLOAT_EQ(r->maxU, c.maxU);
        EXPECT_FLOAT_EQ(r->maxV, c.maxV);
        for (const auto& p : r->pieces) {
            ASSERT_NE(p.texture, nullptr);
            EXPECT_EQ(p.texture->Width(), p.width);
            EXPECT_EQ(p.texture->Height(), p.height);
        }
    }
    // 800 x 600: the last column is 32 wide over ordinary rows.
    auto image = rig.Image(800, 600, Opaque);
    ASSERT_TRUE(rig.renderer.CreateImageTexture(image.get()));
    const TextureData* r = ImageRig::Record(image.get());
    // Pieces are stored row by row, four to a row here: index 3 ends the first row and 36 = 9 * 4
    // starts the last. The remainders are 800 - 3 * 256 = 32 and 600 - 9 * 64 = 24, the latter
    // padded to 32.
    EXPECT_EQ(r->pieces[3].width, 32);
    EXPECT_EQ(r->pieces[3].height, 64);
    EXPECT_EQ(r->pieces[36].width, 256);
    EXPECT_EQ(r->pieces[36].height, 32);
}

TEST(D3DTextureTest, DeviceWithoutLimitsGetsSquare64Pieces) {
    RendererRig rig;
    // A maximum width of 0 stands for a device that reports no limit. It is set before Init, which
    // is why this test does not use ImageRig.
    rig.caps.maxTextureWidth = 0;
    ASSERT_TRUE(rig.Init());
    MemoryImage image(&rig.display.registry);
    std::vector<uint32_t> bits(300 * 20, 0xFF112233);
    image.SetBits(bits.data(), 300, 20, true);
    ASSERT_TRUE(rig.renderer.CreateImageTexture(&image));
    const auto* r = static_cast<TextureData*>(image.textureData);
    // 300 / 64 rounds up to five columns, and a height of 20 fits one row. The last piece is not
    // shrunk to its 44 remaining pixels.
    EXPECT_EQ(r->pieces.size(), 5u);
    for (const auto& p : r->pieces) {
        EXPECT_EQ(p.width, 64);
        EXPECT_EQ(p.height, 64);
    }
}

// A format flag is a wish that gives way to what the device offers: asking for 4-4-4-4 where there
// is only 8-8-8-8 yields 8-8-8-8. A translucent image goes to 4-4-4-4 rather than 5-6-5, which has
// no alpha, and an opaque one accepts 8-8-8-8 when nothing else is offered.
TEST(D3DTextureTest, FormatChoice) {
    struct Case {
        bool alpha;
        uint32_t flags;
        uint32_t offered;
        int expected;
    } cases[] = {
        {false, 0, 15, kTextureFormatR5G6B5},
        {false, kTextureA8R8G8B8, 15, kTextureFormatA8R8G8B8},
        {true, 0, 15, kTextureFormatA8R8G8B8},
        {true, kTextureA4R4G4B4, 15, kTextureFormatA4R4G4B4},
        {true, kTextureA4R4G4B4, TextureA8R8G8B8, kTextureFormatA8R8G8B8},
        {true, 0, TextureA4R4G4B4 | TextureR5G6B5, kTextureFormatA4R4G4B4},
        {false, 0, TextureA8R8G8B8, kTextureFormatA8R8G8B8},
    };
    for (const auto& c : cases) {
        RendererRig rig;
        rig.caps.textureFormats = c.offered;
        ASSERT_TRUE(rig.Init());
        MemoryImage image(&rig.display.registry);
        // The pixels alone make the difference between the alpha cases: an alpha of 0x80 makes the
        // image translucent, 0xFF opaque.
        std::vector<uint32_t> bits(16, c.alpha ? 0x80FFFFFFu : 0xFFFFFFFFu);
        image.SetBits(bits.data(), 4, 4, true);
        image.textureFlags = c.flags;
        ASSERT_TRUE(rig.renderer.CreateImageTexture(&image));
        EXPECT_EQ(static_cast<TextureData*>(image.textureData)->format, c.expected)
            << "alpha " << c.alpha << " flags " << c.flags << " offered " << c.offered;
    }
}

TEST(D3DTextureTest, PalettisedImagesUploadIndicesWithTheirPalette) {
    ImageRig rig;
    auto image = rig.Image(4, 2, [](int x, int) { return x < 2 ? 0x80FF0000u : 0xFF00FF00u; });
    ASSERT_TRUE(image->Palettize());
    ASSERT_TRUE(rig.renderer.CreateImageTexture(image.get()));
    const TextureData* r = ImageRig::Record(image.get());
    EXPECT_EQ(r->format, kTextureFormatPalette8);
    // One index byte for each of the 8 pixels plus a palette of 256 four-byte colours: 8 + 1024 =
    // 1032.
    EXPECT_EQ(r->videoMemory, 4 * 2 * 1 + 1024);
    const uint32_t* argb = r->pieces[0].texture->ArgbPixels();
    EXPECT_EQ(argb[0], 0x80FF0000u);
    EXPECT_EQ(argb[3], 0xFF00FF00u);

    // A device that cannot make palettes: the image goes 8-8-8-8 and
    // palettes stay off.
    ImageRig rig2;
    // The failure is set after the rig's Init, so the renderer meets it while making the image's
    // texture.
    rig2.recorder->Fail(Device3DCall::CreatePalette, D3DCode::Unsupported);
    auto image2 = rig2.Image(4, 2, [](int x, int) { return x < 2 ? 0x80FF0000u : 0xFF00FF00u; });
    ASSERT_TRUE(image2->Palettize());
    ASSERT_TRUE(rig2.renderer.CreateImageTexture(image2.get()));
    EXPECT_EQ(ImageRig::Record(image2.get())->format, kTextureFormatA8R8G8B8);
    // The mask is a global, not part of a rig, so the switch reaches beyond the image that met the
    // failure.
    EXPECT_EQ(gTextureFormats & kTextureFormatPalette8, 0u);
}

TEST(D3DTextureTest, UploadRepeatsTheLastColumnAndRow) {
    ImageRig rig;
    auto image = rig.Image(100, 100, WithAlpha);
    ASSERT_TRUE(rig.renderer.CreateImageTexture(image.get()));
    const TextureData* r = ImageRig::Record(image.get());
    // The exact comparisons below hold just for 8-8-8-8; a smaller format would drop low bits.
    ASSERT_EQ(r->format, kTextureFormatA8R8G8B8);
    const uint32_t* t = r->pieces[0].texture->ArgbPixels();
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(t[y * 128 + x], WithAlpha(x, y)) << x << "," << y;
    // The image's width is 100 but the texture's row is 128, hence the two strides. Bilinear
    // filtering at the image's edge reads the neighbouring texel, so column 100 has to repeat
    // column 99. The loop includes row 100, whose corner is a copy as well.
    for (int y = 0; y <= 100; ++y)
        EXPECT_EQ(t[y * 128 + 100], t[y * 128 + 99]) << y;
    for (int x = 0; x < 128; ++x)
        EXPECT_EQ(t[100 * 128 + x], t[99 * 128 + x]) << x;
    EXPECT_EQ(t[101 * 128], 0u);  // beyond the extra row nothing is written
}

TEST(D3DTextureTest, ChangedPixelsReuploadIntoTheSameTextures) {
    ImageRig rig;
    auto image = rig.Image(640, 480, WithAlpha);
    ASSERT_TRUE(rig.renderer.CreateImageTexture(image.get()));
    const size_t made = rig.recorder->Count(Device3DCall::CreateTexture);
    EXPECT_EQ(made, 2u);
    // Piece 1 covers columns 512 to 639. The record owns the texture, so this pointer is good just
    // until the pieces are rebuilt for a new size below.
    Texture3D* first = ImageRig::Record(image.get())->pieces[1].texture.get();
    const uint64_t version = first->ContentVersion();

    // Unchanged: nothing happens.
    ASSERT_TRUE(rig.renderer.CreateImageTexture(image.get()));
    EXPECT_EQ(first->ContentVersion(), version);

    image->GetBits()[600] = 0x01020304;
    // Marks the record as out of date, so the next CreateImageTexture uploads again. Pixel 600 of
    // the first row lands in piece 1 at column 600 - 512 = 88.
    image->BitsChanged();
    ASSERT_TRUE(rig.renderer.CreateImageTexture(image.get()));
    EXPECT_EQ(rig.recorder->Count(Device3DCall::CreateTexture), made);
    EXPECT_EQ(ImageRig::Record(image.get())->pieces[1].texture.get(), first);
    EXPECT_NE(first->ContentVersion(), version);
    EXPECT_EQ(first->ArgbPixels()[600 - 512], 0x01020304u);

    // A new size rebuilds the pieces.
    std::vector<uint32_t> small(16, 0x80FFFFFF);
    image->SetBits(small.data(), 4, 4, true);
    ASSERT_TRUE(rig.renderer.CreateImageTexture(image.get()));
    EXPECT_EQ(rig.recorder->Count(Device3DCall::CreateTexture), made + 1);
}

// Narrow channels come back with their lost bits zero, not filled from the high bits. In 5-6-5,
// 0x1F keeps five bits and gives 0x18, 0x2F keeps six and gives 0x2C, and 0x3F gives 0x38.
TEST(D3DTextureTest, ReadBackConvertsEachFormat) {
    struct Case {
        uint32_t flags;
        uint32_t pixel;
        uint32_t expected;
    } cases[] = {
        {kTextureA4R4G4B4, 0x8FF1E2D3, 0x80F0E0D0},     // 4-bit channels, low bits zero
        {0, 0xFF1F2F3F, 0xFF182C38},                    // opaque: 5-6-5 with alpha 255
        {kTextureA8R8G8B8, 0xFF1F2F3F, 0xFF1F2F3F},
    };
    for (const auto& c : cases) {
        ImageRig rig;
        const uint32_t pixel = c.pixel;
        // Image takes a plain function pointer, and a lambda converts to one only without
        // captures. A static can be read without being captured.
        static uint32_t current;
        current = pixel;
        auto image = rig.Image(3, 2, [](int, int) { return current; });
        image->textureFlags = c.flags;
        ASSERT_TRUE(rig.renderer.CreateImageTexture(image.get()));
        // Wiping the pixels proves that the result comes from the texture. BitsChanged is
        // deliberately not called: it would make the record stale, and RecoverBits would refuse.
        std::fill(image->bits.get(), image->bits.get() + 6, 0u);
        ASSERT_TRUE(rig.renderer.RecoverBits(image.get()));
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(image->bits[size_t(i)], c.expected) << std::hex << c.pixel;
    }
}

TEST(D3DTextureTest, StaleRecordsAndFailedLocksDoNotReadBack) {
    ImageRig rig;
    auto image = rig.Image(8, 8, WithAlpha);
    ASSERT_TRUE(rig.renderer.CreateImageTexture(image.get()));
    // The record is now older than the image's pixels, so reading it back would overwrite newer
    // content.
    image->BitsChanged();
    image->bits[0] = 0x55;
    EXPECT_FALSE(rig.renderer.RecoverBits(image.get()));
    EXPECT_EQ(image->bits[0], 0x55u);  // untouched

    // Brings the record up to date again, so that the refusal below comes from the failed lock and
    // not from staleness.
    ASSERT_TRUE(rig.renderer.CreateImageTexture(image.get()));
    ImageRig::Record(image.get())->pieces[0].texture->SetLockFailure(int32_t(0x887601C2u));
    EXPECT_FALSE(rig.renderer.RecoverBits(image.get()));
    EXPECT_EQ(gD3DErrorText, "Lock Texture: DDERR_SURFACELOST");
}

TEST(D3DTextureTest, FailedLockDuringUploadSkipsThatPieceOnly) {
    ImageRig rig;
    auto image = rig.Image(640, 480, WithAlpha);
    ASSERT_TRUE(rig.renderer.CreateImageTexture(image.get()));
    TextureData* r = ImageRig::Record(image.get());
    r->pieces[0].texture->SetLockFailure(int32_t(0x887601C2u));
    image->GetBits()[0] = 0x11111111;
    image->GetBits()[600] = 0x22222222;
    image->BitsChanged();
    // The error text is a global and can still hold the same message from an earlier test, which
    // would let the check below pass for nothing.
    gD3DErrorText.clear();
    EXPECT_TRUE(rig.renderer.CreateImageTexture(image.get()));
    // A skipped piece does not fail the upload: the record counts as current while piece 0 keeps
    // its earlier pixels.
    EXPECT_TRUE(r->IsCurrent(image.get()));
    EXPECT_EQ(gD3DErrorText, "Lock Texture: DDERR_SURFACELOST");
    EXPECT_EQ(r->pieces[1].texture->ArgbPixels()[600 - 512], 0x22222222u);
    EXPECT_NE(r->pieces[0].texture->ArgbPixels()[0], 0x11111111u);
}

TEST(D3DTextureTest, FailedTextureCreationLeavesNoUsableRecordAndRetries) {
    ImageRig rig;
    rig.recorder->Fail(Device3DCall::CreateTexture, D3DCode::OutOfVideoMemory);
    auto image = rig.Image(8, 8, WithAlpha);
    EXPECT_FALSE(rig.renderer.CreateImageTexture(image.get()));
    // The failed record stays attached with format 0, and the image stays in the renderer's set,
    // so the next call tries again.
    EXPECT_EQ(ImageRig::Record(image.get())->format, 0);
    EXPECT_EQ(rig.renderer.TexturedImageCount(), 1u);

    rig.recorder->Fail(Device3DCall::CreateTexture, D3DCode::Ok);
    EXPECT_TRUE(rig.renderer.CreateImageTexture(image.get()));

    // Removal drops the record; a destroyed image leaves the set.
    rig.renderer.RemoveImageTexture(image.get());
    EXPECT_EQ(image->textureData, nullptr);
    EXPECT_EQ(rig.renderer.TexturedImageCount(), 0u);
    // Textured once more, so that the destruction below has an entry to take out of the set.
    ASSERT_TRUE(rig.renderer.CreateImageTexture(image.get()));
    image.reset();
    EXPECT_EQ(rig.renderer.TexturedImageCount(), 0u);
}

TEST(D3DTextureTest, PurgeKeepsThePixelsWhenOnlyALossyCopyWouldRemain) {
    ImageRig rig;
    rig.display.registry.Set3DAccelerated(true);
    // 4-4-4-4 would lose the low bits: the pixels stay.
    auto lossy = rig.Image(4, 4, WithAlpha);
    lossy->textureFlags = kTextureA4R4G4B4;
    // The request is acted on during CreateImageTexture, so it has to be made first.
    lossy->purgeRequested = true;
    ASSERT_TRUE(rig.renderer.CreateImageTexture(lossy.get()));
    EXPECT_NE(lossy->bits, nullptr);
    // 8-8-8-8 holds them exactly: they go, and come back from the texture.
    auto exact = rig.Image(4, 4, WithAlpha);
    exact->purgeRequested = true;
    ASSERT_TRUE(rig.renderer.CreateImageTexture(exact.get()));
    // Looks at the member directly, because GetBits would bring the pixels back.
    EXPECT_EQ(exact->bits, nullptr);
    const uint32_t* back = exact->GetBits();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(back[i], WithAlpha(i % 4, i / 4));
    rig.display.registry.Set3DAccelerated(false);
}

TEST(D3DTextureTest, RegionLookupFindsThePieceAndItsCoordinates) {
    ImageRig rig;
    auto image = rig.Image(640, 480, Opaque);
    ASSERT_TRUE(rig.renderer.CreateImageTexture(image.get()));
    const TextureData* r = ImageRig::Record(image.get());
    int w = 140, h = 480;
    float u1, v1, u2, v2;
    // w and h go in as the size wanted and come out as what this piece can supply. From x = 500,
    // piece 0 ends at 512, so 140 shrinks to 12; a caller draws that part and asks again at 512
    // for the other 128.
    Texture3D* t = r->GetTextureAndRegion(500, 0, w, h, u1, v1, u2, v2);
    EXPECT_EQ(t, r->pieces[0].texture.get());
    EXPECT_EQ(w, 12);
    EXPECT_EQ(h, 480);
    EXPECT_FLOAT_EQ(u1, 500.0f / 512);
    EXPECT_FLOAT_EQ(u2, 1.0f);
    EXPECT_FLOAT_EQ(v2, 0.9375f);
    // The call before overwrote w, so it is set anew; h still holds 480.
    w = 128;
    t = r->GetTextureAndRegion(512, 0, w, h, u1, v1, u2, v2);
    EXPECT_EQ(t, r->pieces[1].texture.get());
    EXPECT_EQ(w, 128);
    EXPECT_FLOAT_EQ(u1, 0.0f);
    EXPECT_FLOAT_EQ(u2, 1.0f);
}

TEST(D3DTextureTest, ADeletedImageLeavesTheSetOfTheRendererThatTexturedIt) {
    // The image belongs to a registry that is not the renderer's: its
    // deletion cannot reach the renderer through that registry's hook.
    {
        ImageRig rig;
        ImageRegistry elsewhere;
        auto image = std::make_unique<MemoryImage>(&elsewhere);
        const uint32_t pixels[4] = {0xFF102030u, 0xFF405060u, 0xFF708090u, 0xFFA0B0C0u};
        image->SetBits(pixels, 2, 2, true);
        ASSERT_TRUE(rig.renderer.CreateImageTexture(image.get()));
        EXPECT_EQ(rig.renderer.TexturedImageCount(), 1u);
        image.reset();
        EXPECT_EQ(rig.renderer.TexturedImageCount(), 0u);
        rig.renderer.Cleanup();  // walks the set: a freed image there is a use after free
    }
    // A second renderer on the same registry took the registry's hooks away
    // when it was cleaned up.
    {
        ImageRig rig;
        D3DInterface other;
        other.deviceFactory = [] { return std::make_unique<RecordingDevice3D>(Device3DCaps{}); };
        ASSERT_TRUE(other.InitFromDDInterface(*rig.display.dd));
        other.Cleanup();
        // Confirms that the hook is gone, so the removals below must reach the first renderer some
        // other way.
        EXPECT_FALSE(rig.display.registry.removeTextureHook);
        auto image = rig.Image(4, 4, Opaque);
        ASSERT_TRUE(rig.renderer.CreateImageTexture(image.get()));
        // Covers dropping the buffers of a living image; the image is then textured again to cover
        // its destruction too.
        image->Delete3DBuffers();
        EXPECT_EQ(image->textureData, nullptr);
        EXPECT_EQ(rig.renderer.TexturedImageCount(), 0u);
        ASSERT_TRUE(rig.renderer.CreateImageTexture(image.get()));
        image.reset();
        EXPECT_EQ(rig.renderer.TexturedImageCount(), 0u);
        rig.renderer.Cleanup();
    }
}

// The images outlive the renderer's device here. Their record pointers have to be cleared, or
// their later destruction would reach for freed records.
TEST(D3DTextureTest, CleanupDropsEveryRecord) {
    ImageRig rig;
    auto a = rig.Image(4, 4, Opaque);
    auto b = rig.Image(4, 4, Opaque);
    ASSERT_TRUE(rig.renderer.CreateImageTexture(a.get()));
    ASSERT_TRUE(rig.renderer.CreateImageTexture(b.get()));
    rig.renderer.Cleanup();
    EXPECT_EQ(a->textureData, nullptr);
    EXPECT_EQ(b->textureData, nullptr);
    EXPECT_EQ(rig.renderer.TexturedImageCount(), 0u);
    EXPECT_EQ(rig.renderer.GetDevice(), nullptr);
}

}  // namespace
