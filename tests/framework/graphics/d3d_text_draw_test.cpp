// Text on the display in 3D: a text's glyphs go to the renderer together
// (one triangle list for the glyphs on one texture piece) and give the
// frame the pixels of the same glyphs drawn one blit each.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "d3d_test_support.hpp"
#include "framework/fonts/image_font.hpp"
#include "framework/graphics/d3d_interface.hpp"
#include "framework/graphics/graphics.hpp"
#include "tests/support/temp_dir.hpp"
#include "tools/datagen/formats/font_writer.hpp"

using namespace Orvo;
using namespace Platform;
using OrvoTest::DisplayRig;

namespace {

constexpr int kTextW = 200, kTextH = 96;

// A destination that hands each blit on to the screen one at a time: it
// draws whatever it is given glyph by glyph, the way before glyphs were
// drawn together.
class OneBlitAtATime : public Image {
public:
    explicit OneBlitAtATime(Image* screen) : screen(screen) {
        width = screen->GetWidth();
        height = screen->GetHeight();
    }
    void Blt(Image* source, int x, int y, const Rect& srcRect, const Color& color, int drawMode) override {
        screen->Blt(source, x, y, srcRect, color, drawMode);
    }
    void StretchBlt(Image* source, const Rect& destRect, const Rect& srcRect, const Rect& clip, const Color& color,
                    int drawMode, bool fastStretch) override {
        screen->StretchBlt(source, destRect, srcRect, clip, color, drawMode, fastStretch);
    }
    Image* screen;
};

// A font generated into a temporary folder, kept with it.
struct GeneratedTextFont {
    GeneratedTextFont(int pixelSize, bool layered, const std::string& characters = "") {
        DataGen::BitmapFontOptions options;
        options.pixelSize = pixelSize;
        options.shadowAndGlow = layered;
        options.characters = characters;
        DataGen::BitmapFont generated;
        std::string error;
        EXPECT_TRUE(DataGen::WriteBitmapFont(options, dir.Path(), "sans", &generated, &error)) << error;
        font = std::make_unique<ImageFont>(static_cast<OrvoAppBase*>(nullptr), generated.descriptionPath);
        EXPECT_TRUE(font->mFontData->mInitialized);
    }
    TestSupport::TempDir dir;
    std::unique_ptr<ImageFont> font;
};

struct TextCase {
    const char* name;
    GeneratedTextFont* font;
    std::string text;
    Color color;
    int x, y, wrapWidth;  // a wrap width of 0 draws one line by DrawString
    Rect clip;            // an empty one keeps the whole target
    int maxTexture;       // the device's largest texture side
    float scale = 1.0f;
};

// The frame after a background and the case's text, drawn into the screen
// directly or one blit at a time.
std::vector<uint32_t> DrawCaseText(const TextCase& c, bool together) {
    DisplayRig rig(32, kTextW, kTextH);
    rig.dd->is3D = true;
    Device3DCaps caps;
    caps.maxTextureWidth = caps.maxTextureHeight = c.maxTexture;
    rig.dd->GetD3DInterface()->deviceFactory = [caps]() -> std::unique_ptr<Device3D> {
        return std::make_unique<SoftDevice3D>(caps);
    };
    EXPECT_EQ(rig.Init(), DDInterface::RESULT_OK) << rig.dd->errorText;
    DDImage* screen = rig.dd->GetScreenImage();
    {
        // Stripes under the text, for the blends to show.
        Graphics back(screen);
        for (int i = 0; i < 8; ++i) {
            back.SetColor(Color(30 * i, 255 - 30 * i, 90, 255));
            back.FillRect(0, i * kTextH / 8, kTextW, kTextH / 8);
        }
    }
    OneBlitAtATime oneByOne(screen);
    Graphics g(together ? static_cast<Image*>(screen) : &oneByOne);
    g.SetFont(c.font->font.get());
    g.SetColor(c.color);
    if (c.clip.mWidth > 0)
        g.IntersectClipRect(c.clip.mX, c.clip.mY, c.clip.mWidth, c.clip.mHeight);
    g.scaleX = g.scaleY = c.scale;
    if (c.wrapWidth > 0)
        g.WriteWordWrapped(Rect(c.x, c.y, c.wrapWidth, kTextH), c.text);
    else
        g.DrawString(c.text, c.x, c.y);
    EXPECT_TRUE(rig.dd->Redraw());
    std::vector<uint32_t> argb;
    int w = 0, h = 0;
    EXPECT_TRUE(rig.ws.CaptureFrame(argb, w, h));
    return argb;
}

TEST(D3DTextDrawTest, GlyphsDrawnTogetherGiveThePixelsOfOneBlitEach) {
    GeneratedTextFont plain(18, false);
    GeneratedTextFont layered(22, true);
    // "q" and "z" are not in this font: they are placed and drawn as nothing.
    GeneratedTextFont few(16, true, "Hel o,Wrd");
    const std::string wrapped = "The quick ^FF2020^brown fox^oldclr^ jumps over the lazy dog; AVAW To Ty.";
    const TextCase cases[] = {
        {"plain", &plain, "Hello, World AV To", Color(255, 255, 255), 4, 30, 0, Rect(), 1024},
        {"layered", &layered, "Hello, World AV To", Color(200, 80, 40), 4, 40, 0, Rect(), 1024},
        {"translucent", &layered, "Hello, World", Color(40, 220, 250, 120), 6, 50, 0, Rect(), 1024},
        {"past the target's edges", &layered, "Cut by the edges", Color(250, 250, 90), -7, 8, 0, Rect(), 1024},
        {"off the right and bottom", &plain, "Right and bottom edges", Color(255, 255, 255), 120, 92, 0, Rect(),
         1024},
        {"clip rectangle", &layered, "Clipped in the middle", Color(255, 200, 255), 2, 40, 0, Rect(23, 20, 71, 17),
         1024},
        {"wrapped with colour codes", &layered, wrapped, Color(230, 230, 230), 3, 2, 150, Rect(), 1024},
        {"small texture pieces", &layered, wrapped, Color(230, 230, 230, 200), 3, 2, 190, Rect(), 64},
        {"glyphs across pieces, clipped", &plain, wrapped, Color(255, 255, 255), 3, 2, 120, Rect(10, 10, 150, 70),
         32},
        {"missing glyphs", &few, "Hello qz World", Color(255, 255, 255), 4, 30, 0, Rect(), 1024},
        {"empty", &layered, "", Color(255, 255, 255), 4, 30, 0, Rect(), 1024},
        {"scaled", &layered, "Hello", Color(255, 255, 255), 4, 20, 0, Rect(), 1024, 1.5f},
    };
    TextCase none = cases[0];
    none.text.clear();
    const std::vector<uint32_t> background = DrawCaseText(none, true);
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint32_t> together = DrawCaseText(c, true);
        // Every text but the empty one shows.
        EXPECT_EQ(together != background, !c.text.empty());
        const std::vector<uint32_t> oneByOne = DrawCaseText(c, false);
        ASSERT_EQ(together.size(), size_t(kTextW * kTextH));
        ASSERT_EQ(oneByOne.size(), together.size());
        size_t differing = 0, first = 0;
        for (size_t i = 0; i < together.size(); ++i)
            if (together[i] != oneByOne[i] && differing++ == 0)
                first = i;
        EXPECT_EQ(differing, 0u) << "first at " << first % kTextW << "," << first / kTextW;
    }
}

// The glyphs of a one-layer text on one texture go to the device as one
// triangle list, two triangles a glyph with the corners of its strip; a
// single glyph goes as the strip.
TEST(D3DTextDrawTest, OneTextureOneTriangleList) {
    // Few characters: the glyph image is one texture.
    GeneratedTextFont plain(18, false, "HeloW");
    DisplayRig rig(32, kTextW, kTextH);
    rig.dd->is3D = true;
    RecordingDevice3D* recorder = nullptr;
    rig.dd->GetD3DInterface()->deviceFactory = [&recorder]() -> std::unique_ptr<Device3D> {
        auto d = std::make_unique<RecordingDevice3D>();
        recorder = d.get();
        return d;
    };
    ASSERT_EQ(rig.Init(), DDInterface::RESULT_OK) << rig.dd->errorText;
    Graphics g(rig.dd->GetScreenImage());
    g.SetFont(plain.font.get());
    g.SetColor(Color(255, 255, 255));
    const size_t before = recorder->CallsOf(Device3DCall::Draw).size();
    g.DrawString("Hello", 4, 30);
    g.DrawString("W", 4, 60);
    const std::vector<Device3DCall> draws = recorder->CallsOf(Device3DCall::Draw);
    ASSERT_EQ(draws.size(), before + 2);
    const Device3DCall& text = draws[before];
    EXPECT_EQ(text.primitive, PrimitiveType::TriangleList);
    const std::vector<TLVertex> v = text.Vertices<TLVertex>();
    ASSERT_EQ(v.size(), 5u * 6u);
    for (size_t q = 0; q < v.size(); q += 6) {
        // (0, 1, 2) and (1, 2, 3) of the corners top left, bottom left, top
        // right, bottom right.
        EXPECT_TRUE(v[q + 1].x == v[q + 3].x && v[q + 1].y == v[q + 3].y);
        EXPECT_TRUE(v[q + 2].x == v[q + 4].x && v[q + 2].y == v[q + 4].y);
        EXPECT_EQ(v[q].x, v[q + 1].x);
        EXPECT_EQ(v[q].y, v[q + 2].y);
        EXPECT_EQ(v[q + 5].x, v[q + 2].x);
        EXPECT_EQ(v[q + 5].y, v[q + 1].y);
    }
    EXPECT_EQ(draws[before + 1].primitive, PrimitiveType::TriangleStrip);
    EXPECT_EQ(draws[before + 1].count, 4);
}

}  // namespace
