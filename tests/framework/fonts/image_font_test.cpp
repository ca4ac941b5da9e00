/*
 * Checks how an ImageFont chooses its layers, scales, measures and draws text, comparing glyph
 * rectangles, widths and canvas pixels with values worked out by hand or from the generated glyph
 * data. Most tests take the same path: a description goes into a temporary folder, the ImageFont
 * loads it when constructed, and a measuring call or DrawTextLayered supplies the results to
 * compare. With a null Graphics, DrawTextLayered still reports rectangles and width. The y passed
 * for drawing is the baseline, so a glyph's top is y minus the ascent plus its offset. Size
 * changes reach the metrics only once the active layers are rebuilt, which makes the order of
 * calls matter. Each test builds its own fonts, so none depends on another having run.
 */
#include "framework/fonts/image_font.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/graphics/graphics.hpp"
#include "framework/graphics/memory_image.hpp"
#include "framework/resources/image_lib.hpp"
#include "tests/support/temp_dir.hpp"
#include "tools/datagen/formats/font_writer.hpp"

using namespace Orvo;
using TestSupport::TempDir;

namespace {

// Fonts made without an application show their errors nowhere.
OrvoAppBase* const kNoApp = nullptr;

// A font description in a temporary folder with "glyphs.png": 16 x 8, the
// cell (0, 0, 4, 4) opaque white and everything else transparent, unless a
// pixel function is given.
struct FontFiles {
    // Returns the path of the description, whose 'glyphs.png' is found beside it. The two file
    // names are fixed, so a second call on the same object overwrites the first pair; a font from
    // the earlier call must have been constructed by then.
    std::string Write(const std::string& description,
                      const std::function<uint32_t(int, int)>& pixel = nullptr) {
        std::unique_ptr<ImageLib::Image> image(ImageLib::AllocateImage(16, 8));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x)
                image->GetBits()[y * 16 + x] =
                    pixel ? pixel(x, y) : (x < 4 && y < 4 ? 0xFFFFFFFFu : 0x00FFFFFFu);
        // EXPECT rather than ASSERT, because gtest's fatal assertions return void and cannot stand
        // in a function that returns a string.
        EXPECT_TRUE(ImageLib::SavePng(dir.File("glyphs.png"), *image));
        dir.Write("font.txt", description);
        return dir.File("font.txt");
    }
    TempDir dir;
};

// An opaque canvas of one colour.
std::unique_ptr<MemoryImage> Canvas(int w, int h, uint32_t argb = 0xFF000000) {
    auto image = std::make_unique<MemoryImage>();
    std::vector<uint32_t> pixels(size_t(w) * size_t(h), argb);
    image->SetBits(pixels.data(), w, h, true);
    return image;
}

// Rows follow each other without padding, so a pixel sits at y * width + x. Nothing checks the
// range: the caller keeps x and y inside the image.
uint32_t Pixel(MemoryImage& image, int x, int y) { return image.GetBits()[y * image.GetWidth() + x]; }

// Channels within a small tolerance (the blends round).
::testing::AssertionResult NearColor(uint32_t pixel, uint32_t expected, int tolerance = 2) {
    // Shifts 0, 8, 16 and 24 cover blue, green, red and alpha, so a wrong alpha fails as well.
    // Each channel is compared on its own; a difference in one never carries into the next, as
    // subtracting whole pixels would.
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = int((pixel >> shift) & 0xFF), b = int((expected >> shift) & 0xFF);
        if (std::abs(a - b) > tolerance)
            return ::testing::AssertionFailure() << std::hex << pixel << " is not near " << expected;
    }
    return ::testing::AssertionSuccess();
}

// The names of the active layers, in order.
std::vector<std::string> ActiveNames(ImageFont& font) {
    // The list may still reflect an earlier size or tag set until this call, so it has to come
    // before the loop.
    font.EnsureActiveLayers();
    std::vector<std::string> names;
    // The outer loop fixes the order of the result: names come out as the layers stand in the
    // active list, not in the key order of the map. The map is searched by layer identity only to
    // turn a layer back into its name.
    for (const ActiveFontLayer& active : font.mActiveLayerList)
        for (const auto& [name, layer] : font.mFontData->mFontLayerMap)
            if (layer == active.mBaseFontLayer)
                names.push_back(name);
    return names;
}

// ------------------------------------------------------------ a generated font

TEST(ImageFont, GeneratedFontDrawsHelloWorld) {
    TempDir dir;
    DataGen::BitmapFontOptions options;
    options.pixelSize = 20;
    DataGen::BitmapFont generated;
    std::string error;
    ASSERT_TRUE(DataGen::WriteBitmapFont(options, dir.Path(), "sans", &generated, &error)) << error;

    ImageFont font(kNoApp, generated.descriptionPath);
    ASSERT_TRUE(font.mFontData->mInitialized);
    EXPECT_EQ(font.GetAscent(), generated.ascent);
    EXPECT_EQ(font.GetHeight(), generated.height);
    EXPECT_EQ(font.GetPointSize(), options.defaultPointSize);

    const std::string text = "Hello, World";
    const int left = 6, top = 4;
    const int textWidth = font.TextWidth(text);
    // The margins of 6 and 4 pixels leave room for glyphs whose bitmap offset reaches outside the
    // pen's span.
    auto canvas = Canvas(textWidth + 2 * left, generated.height + 2 * top);
    Graphics g(canvas.get());
    g.SetFont(&font);
    g.SetColor(Color(255, 255, 255));
    // DrawString takes the baseline, so adding the ascent puts the top of the line at row 4, where
    // the expectation below lays its cells.
    g.DrawString(text, left, top + font.GetAscent());

    // The expectation from the strip: every glyph's cell laid over the line
    // at its pen position plus its bitmap offset, coverage combined as
    // "over" of white on white.
    std::map<std::string, int> kerning(generated.kerning.begin(), generated.kerning.end());
    std::vector<double> expected(size_t(canvas->GetWidth()) * size_t(canvas->GetHeight()), 0.0);
    int pen = left;
    for (size_t i = 0; i < text.size(); ++i) {
        // The cast keeps a character above 0x7F from becoming a negative index where char is
        // signed.
        const auto& glyph = generated.glyphs[static_cast<unsigned char>(text[i])];
        ASSERT_TRUE(glyph.present) << text[i];
        for (int y = 0; y < generated.height; ++y) {
            for (int x = 0; x < glyph.cellWidth; ++x) {
                // Coverage is the alpha byte of the strip, scaled to 0..1. The strip holds all
                // glyphs in one row, so cellX picks the glyph's first column.
                const double a = (generated.strip[size_t(y) * size_t(generated.stripWidth) + size_t(glyph.cellX + x)] >> 24) / 255.0;
                const int cx = pen + glyph.offsetX + x, cy = top + y;
                // Only x needs the check. Rows run from top to top + height - 1, which always fits
                // a canvas of height + 2 * top.
                if (cx < 0 || cx >= canvas->GetWidth())
                    continue;
                double& e = expected[size_t(cy) * size_t(canvas->GetWidth()) + size_t(cx)];
                // Overlapping cells combine instead of adding up: two coverages of 0.5 give 1 -
                // 0.5 * 0.5 = 0.75. Adding would reach 1.0 and disagree with what blending draws.
                e = 1.0 - (1.0 - e) * (1.0 - a);
            }
        }
        pen += glyph.advance;
        // Kerning belongs to a pair, so the last character gets none. That makes the final pen
        // position comparable with TextWidth, which is checked after the loop.
        if (i + 1 < text.size()) {
            auto it = kerning.find(text.substr(i, 2));
            pen += it != kerning.end() ? it->second : 0;
        }
    }
    EXPECT_EQ(pen - left, textWidth);

    // Save the picture as PNG, read it back and compare with the expectation.
    std::unique_ptr<ImageLib::Image> out(ImageLib::AllocateImage(canvas->GetWidth(), canvas->GetHeight()));
    // The expectation has one entry per canvas pixel, so its size is also the number of pixels to
    // copy.
    std::copy(canvas->GetBits(), canvas->GetBits() + expected.size(), out->GetBits());
    ASSERT_TRUE(ImageLib::SavePng(dir.File("hello.png"), *out));
    // For looking at: ORVO_TEST_PICTURES names a folder that keeps a copy.
    if (const char* keep = std::getenv("ORVO_TEST_PICTURES"))
        ImageLib::SavePng(std::string(keep) + "/image_font_hello_world.png", *out);
    std::unique_ptr<ImageLib::Image> png(ImageLib::LoadImageFile(dir.File("hello.png"), false));
    ASSERT_TRUE(png);
    ASSERT_EQ(png->mWidth, canvas->GetWidth());
    int inked = 0, mismatched = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        const uint32_t p = png->GetBits()[i];
        // White over opaque black leaves every colour channel equal to the coverage times 255, so
        // one wanted value serves red, green and blue.
        const int want = int(std::lround(expected[i] * 255.0));
        inked += want > 128;
        // Each channel is counted separately, so one bad pixel can add up to four to the count,
        // alpha included. The tolerance of 3 absorbs the rounding of overlapping blends.
        for (int shift : {0, 8, 16})
            mismatched += std::abs(int((p >> shift) & 0xFF) - want) > 3;
        mismatched += (p >> 24) != 0xFF;
    }
    // Guards the comparison itself: if the expectation were blank, an empty picture would match it
    // with no mismatches.
    EXPECT_GT(inked, 100);
    EXPECT_EQ(mismatched, 0);
}

TEST(ImageFont, ThreeLayerFontDrawsShadowBelowAndGlowAbove) {
    TempDir dir;
    DataGen::BitmapFontOptions options;
    options.characters = "I";
    options.pixelSize = 24;
    options.shadowAndGlow = true;
    DataGen::BitmapFont generated;
    std::string error;
    ASSERT_TRUE(DataGen::WriteBitmapFont(options, dir.Path(), "sans", &generated, &error)) << error;
    ImageFont font(kNoApp, generated.descriptionPath);
    // The order of the list is also the drawing order within one bucket and the order of the
    // rectangles below, where main comes first and shadow second.
    EXPECT_EQ(ActiveNames(font), (std::vector<std::string>{"MAIN", "SHADOW", "GLOW"}));

    auto canvas = Canvas(40, 40, 0xFF0000FF);
    Graphics g(canvas.get());
    g.SetDrawMode(DRAWMODE_NORMAL);
    std::list<Rect> rects;
    int width = 0;
    font.DrawTextLayered(&g, 4, 30, "I", Color(200, 0, 0), Rect(), &rects, &width);
    // One character gives one rectangle per active layer, so three for the single "I". The width
    // still counts a single advance, as the next check shows.
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_EQ(width, generated.glyphs[int('I')].advance);
    const Rect main = rects.front();
    const Rect shadow = *std::next(rects.begin());
    EXPECT_EQ(shadow.mX, main.mX + 2);
    EXPECT_EQ(shadow.mY, main.mY + 2);
    // The glyph's coverage at a canvas pixel, for the main layer (dx = dy =
    // 0) or the shadow (2, 2).
    auto coverage = [&](int x, int y, int d) -> uint32_t {
        const int cx = x - main.mX - d, cy = y - main.mY - d;
        if (cx < 0 || cy < 0 || cx >= main.mWidth || cy >= main.mHeight)
            return 0;
        // The column is used without the glyph's cellX, which holds only while "I" is the font's
        // sole character and its cell starts the strip. More characters would need the cell's
        // start added.
        return generated.strip[size_t(cy) * size_t(generated.stripWidth) + size_t(cx)] >> 24;
    };
    // Where the glyph covers fully: its red (200), plus the additive glow's
    // quarter of it (200 * 63 / 255 = 49). Where only the shadow covers
    // fully: the blue halved.
    int stems = 0, shadows = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            // Partly covered edge pixels fall into neither branch, since their blended colour
            // depends on several layers at once. 200 + 49 = 249 is the 0xF9 expected here.
            if (coverage(x, y, 0) == 255) {
                ++stems;
                EXPECT_TRUE(NearColor(Pixel(*canvas, x, y), 0xFFF90000, 4)) << x << "," << y;
            } else if (coverage(x, y, 0) == 0 && coverage(x, y, 2) == 255) {
                ++shadows;
                EXPECT_TRUE(NearColor(Pixel(*canvas, x, y), 0xFF000080, 4)) << x << "," << y;
            }
        }
    }
    // The pixel checks sit inside conditions, so these minimum counts make sure that both branches
    // were really reached.
    EXPECT_GT(stems, 10);
    EXPECT_GT(shadows, 5);
    // The glow draws additively, so the normal mode has to be put back after the last layer.
    EXPECT_EQ(g.GetDrawMode(), DRAWMODE_NORMAL);
    EXPECT_FALSE(g.GetTintImages());
}

// ------------------------------------------------------------ choosing layers

TEST(ImageFont, LayersFollowPointRangesAndTags) {
    // The cases probe the edges of each range: 10 and 20 are both inside "10 20", 9 and 21 are
    // outside, and an upper bound of -1 leaves the range open, as 100000 shows. Layer names come
    // back in upper case, and tags match in any case.
    FontFiles files;
    ImageFont font(kNoApp, files.Write(
                                "CreateLayer Any;\n"
                                "CreateLayer Range; LayerPointRange Range 10 20;\n"
                                "CreateLayer Open; LayerPointRange Open 15 -1;\n"
                                "CreateLayer Bold; LayerRequireTags Bold ('bold');\n"
                                "CreateLayer Plain; LayerExcludeTags Plain ('Italic');\n"));
    struct Case {
        int pointSize;
        std::vector<std::string> tags;
        std::vector<std::string> active;
    };
    const Case cases[] = {
        {9, {}, {"ANY", "PLAIN"}},
        {10, {}, {"ANY", "RANGE", "PLAIN"}},
        {20, {}, {"ANY", "RANGE", "OPEN", "PLAIN"}},
        {21, {}, {"ANY", "OPEN", "PLAIN"}},
        {100000, {}, {"ANY", "OPEN", "PLAIN"}},
        {12, {"BOLD"}, {"ANY", "RANGE", "BOLD", "PLAIN"}},
        {12, {"italic"}, {"ANY", "RANGE"}},
        {12, {"Bold", "ITALIC"}, {"ANY", "RANGE", "BOLD"}},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps the size and tags of one case from leaking into the
        // next.
        ImageFont copy(font);
        copy.SetPointSize(c.pointSize);
        for (const std::string& tag : c.tags)
            EXPECT_TRUE(copy.AddTag(tag));
        EXPECT_EQ(ActiveNames(copy), c.active) << c.pointSize;
    }
}

TEST(ImageFont, TagsMatchWhateverTheirCase) {
    FontFiles files;
    ImageFont font(kNoApp, files.Write("CreateLayer A; Define Greeting ('hi' 2);"));
    // The results tell whether the set changed: adding a tag already present in another case gives
    // false, and so does removing one that is gone.
    EXPECT_TRUE(font.AddTag("Shiny"));
    EXPECT_FALSE(font.AddTag("SHINY"));
    EXPECT_TRUE(font.HasTag("shiny"));
    EXPECT_TRUE(font.RemoveTag("sHiNy"));
    EXPECT_FALSE(font.RemoveTag("shiny"));
    EXPECT_FALSE(font.HasTag("Shiny"));
    // A list value is returned as text, without the quotes and with commas between its items. An
    // unknown name gives an empty string, so the caller cannot tell it from an empty define.
    EXPECT_EQ(font.FindDefine("greeting"), "(hi, 2)");
    EXPECT_EQ(font.FindDefine("nothing"), "");
}

// A layer of point size 10: 'a' is the white 4 x 4 cell with offset (1, 2),
// width 5, ascent 6.
const char* kScalableFont =
    "SetDefaultPointSize 10;\n"
    "CreateLayer L; LayerSetImage L 'glyphs.png'; LayerSetPointSize L 10;\n"
    "LayerSetAscent L 6; LayerSetAscentPadding L 3; LayerSetLineSpacingOffset L -1; LayerSetHeight L 8;\n"
    "LayerSetImageMap L ('a') ((0 0 4 4)); LayerSetCharWidths L ('a') (5); LayerSetCharOffsets L ('a') ((1 2));\n";

TEST(ImageFont, PointSizesScaleGlyphsPositionsAndMetrics) {
    FontFiles files;
    ImageFont font(kNoApp, files.Write(kScalableFont));
    ASSERT_EQ(font.mActiveLayerList.size(), 1u);
    // At its own size the layer's image is used as it is.
    const ActiveFontLayer& unscaled = font.mActiveLayerList.front();
    // A layer that borrows the shared image must not own it; ownership goes only with an image
    // made by scaling.
    EXPECT_FALSE(unscaled.mOwnsImage);
    EXPECT_EQ(unscaled.mScaledImage, font.mFontData->mFontLayerList.front().mImage.Get());
    EXPECT_EQ(font.GetAscent(), 6);
    EXPECT_EQ(font.TextWidth("aa"), 10);

    font.SetPointSize(20);
    // The metrics stay until the layers are rebuilt.
    EXPECT_EQ(font.GetAscent(), 6);
    // This call rebuilds the layers, so it must stay between the two ascent checks. The size 20
    // over the layer's 10 gives a factor of 2: width 5 becomes 10, ascent 6 becomes 12.
    EXPECT_EQ(font.CharWidth('a'), 10);
    EXPECT_EQ(font.GetAscent(), 12);
    EXPECT_EQ(font.GetHeight(), 16);
    EXPECT_EQ(font.GetTopPadding(), 6);
    EXPECT_EQ(font.GetLineSpacingExtra(), -2);

    // Fetched again because the rebuild above replaced what the earlier reference described.
    const ActiveFontLayer& scaled = font.mActiveLayerList.front();
    ASSERT_TRUE(scaled.mOwnsImage);
    ASSERT_NE(scaled.mScaledImage, nullptr);
    const Rect cell = scaled.mScaledCharImageRects[int('a')];
    EXPECT_EQ(cell, Rect(0, 0, 8, 8));
    // Cells stand side by side in code order; 'a' is the only one with size.
    EXPECT_EQ(scaled.mScaledCharImageRects[int('b')], Rect(8, 0, 0, 0));
    EXPECT_EQ(scaled.mScaledImage->GetWidth(), 8);
    EXPECT_EQ(scaled.mScaledImage->GetHeight(), 8);
    // The stretch draws white as 254.
    EXPECT_TRUE(NearColor(Pixel(*scaled.mScaledImage, 4, 4), 0xFFFFFFFF));

    std::list<Rect> rects;
    int width = 0;
    // The first x is 100 + 1 * 2 = 102, the y is 50 - 12 + 2 * 2 = 42, and the second glyph stands
    // one advance of 10 further on.
    font.DrawTextLayered(nullptr, 100, 50, "aa", Color::White, Rect(), &rects, &width);
    EXPECT_EQ(width, 20);
    EXPECT_EQ(rects, (std::list<Rect>{Rect(102, 42, 8, 8), Rect(112, 42, 8, 8)}));

    auto canvas = Canvas(40, 20);
    Graphics g(canvas.get());
    font.DrawTextLayered(&g, 0, 12, "a", Color(0, 255, 0), Rect(), nullptr, nullptr);
    // Drawn at x 0 on baseline 12, the 8 x 8 cell covers columns 2 to 9 and rows 4 to 11. The
    // first two checks hit opposite corners, the next two the columns just outside.
    EXPECT_TRUE(NearColor(Pixel(*canvas, 2, 4), 0xFF00FF00, 4));
    EXPECT_TRUE(NearColor(Pixel(*canvas, 9, 11), 0xFF00FF00, 4));
    EXPECT_EQ(Pixel(*canvas, 10, 4), 0xFF000000u);
    EXPECT_EQ(Pixel(*canvas, 1, 4), 0xFF000000u);

    // A scale shrinks the same way; truncation toward zero.
    font.SetPointSize(10);
    font.SetScale(0.5);
    // Each width is cut before the sum: 5 * 0.5 = 2.5 becomes 2, and three of them make 6. Cutting
    // only the total of 7.5 would give 7.
    EXPECT_EQ(font.TextWidth("aaa"), 6);
    EXPECT_EQ(font.GetAscent(), 3);
    EXPECT_EQ(font.mActiveLayerList.front().mScaledCharImageRects[int('a')], Rect(0, 0, 2, 2));
}

TEST(ImageFont, CopiesShareTheDataAndCopyScaledImages) {
    FontFiles files;
    auto font = std::make_unique<ImageFont>(kNoApp, files.Write(kScalableFont));
    font->SetPointSize(30);
    font->AddTag("x");
    font->EnsureActiveLayers();
    std::unique_ptr<Font> copy(font->Clone());
    auto* image = static_cast<ImageFont*>(copy.get());
    // The parsed data is one object with a reference count, while each font keeps its own size,
    // tags and scaled images. At 30 over 10 the factor is 3, hence ascent 18 and an image 12 wide.
    EXPECT_EQ(image->mFontData, font->mFontData);
    EXPECT_EQ(font->mFontData->mRefCount, 2);
    EXPECT_EQ(image->GetPointSize(), 30);
    EXPECT_TRUE(image->HasTag("X"));
    EXPECT_EQ(image->GetAscent(), 18);
    ASSERT_EQ(image->mActiveLayerList.size(), 1u);
    const ActiveFontLayer& mine = font->mActiveLayerList.front();
    const ActiveFontLayer& theirs = image->mActiveLayerList.front();
    ASSERT_TRUE(theirs.mOwnsImage);
    EXPECT_NE(theirs.mScaledImage, mine.mScaledImage);
    EXPECT_EQ(theirs.mScaledImage->GetWidth(), 12);
    EXPECT_EQ(Pixel(*theirs.mScaledImage, 6, 6), Pixel(*mine.mScaledImage, 6, 6));
    // With the original gone, the copy must go on working with the shared data and its own scaled
    // image; a shared scaled image would be lost here.
    font.reset();
    EXPECT_EQ(image->mFontData->mRefCount, 1);
    EXPECT_EQ(image->TextWidth("a"), 15);
}

// ------------------------------------------------------------ measuring

TEST(ImageFont, KerningAndSpacingComeInBetweenCharacters) {
    FontFiles files;
    ImageFont font(kNoApp, files.Write(
                                "SetCharMap ('x') ('a');\n"
                                "CreateLayer L; LayerSetImage L 'glyphs.png'; LayerSetAscent L 4;\n"
                                "LayerSetImageMap L ('a' 'b') ((0 0 4 4) (0 0 4 4));\n"
                                "LayerSetCharWidths L ('a' 'b') (5 7); LayerSetSpacing L 1;\n"
                                "LayerSetKerningPairs L ('ab' 'ba') (-3 2);\n"));
    EXPECT_EQ(font.CharWidth('b'), 7);
    // The second argument is the character before the first. The pair "ab" adds its kerning of -3
    // and the spacing of 1 to the width of 'b', giving 5.
    EXPECT_EQ(font.KernedCharWidth('b', 'a'), 7 - 3 + 1);
    EXPECT_EQ(font.KernedCharWidth('b', 'x'), 7 - 3 + 1);  // both through the map
    EXPECT_EQ(font.KernedCharWidth('a', 'b'), 5 + 2 + 1);
    // Drawing and measuring must agree on each text, including the empty one and one with a byte
    // the layer does not define. "aba" comes to 5 + 5 + 8 = 18. Even the undefined byte gets a
    // rectangle, so rectangles can be matched to characters by position.
    for (const std::string text : {"", "a", "ab", "xb", "aba", "abba", "b\xE9"}) {
        const int expected = text.empty() ? 0 : font.TextWidth(text);
        int width = -1;
        std::list<Rect> rects;
        auto canvas = Canvas(60, 10);
        Graphics g(canvas.get());
        font.DrawTextLayered(&g, 3, 6, text, Color::White, Rect(), &rects, &width);
        EXPECT_EQ(width, expected) << text;
        EXPECT_EQ(rects.size(), text.size()) << text;
    }
    EXPECT_EQ(font.TextWidth("ab"), 5 + 7 - 3 + 1);
    EXPECT_EQ(font.TextWidth("xb"), font.TextWidth("ab"));
}

TEST(ImageFont, AFontThatDidNotLoadMeasuresAndDrawsNothing) {
    ImageFont font(kNoApp, "/nonexistent/font.txt");
    EXPECT_FALSE(font.mFontData->mInitialized);
    EXPECT_EQ(font.TextWidth("abc"), 0);
    EXPECT_EQ(font.GetHeight(), 0);
    auto canvas = Canvas(8, 8, 0xFF123456);
    Graphics g(canvas.get());
    int width = -1;
    // The list starts with an entry and the width at -1, so the checks prove that both are reset
    // rather than left alone.
    std::list<Rect> rects{Rect(1, 1, 1, 1)};
    font.DrawTextLayered(&g, 0, 4, "abc", Color::White, Rect(), &rects, &width);
    EXPECT_EQ(width, 0);
    EXPECT_TRUE(rects.empty());
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(canvas->GetBits()[i], 0xFF123456u);
}

// An image font of a widths file over a white 7 x 4 image.
struct WidthsFileFont {
    explicit WidthsFileFont(const std::string& widths) {
        dir.Write("widths.txt", widths);
        // The font is built over this image, so its pixels must be set first.
        image.SetBits(pixels.data(), 7, 4, true);
        font = std::make_unique<ImageFont>(&image, dir.File("widths.txt"));
    }
    // Members are destroyed in reverse order, so the font goes before the image it was built over.
    // Moving font above image would break that.
    TempDir dir;
    std::vector<uint32_t> pixels = std::vector<uint32_t>(7 * 4, 0xFFFFFFFF);
    MemoryImage image;
    std::unique_ptr<ImageFont> font;
};

TEST(ImageFont, WidthsFileFontsMeasureAndDraw) {
    WidthsFileFont widths("3 4\nq 2 w 5\n");
    ImageFont& font = *widths.font;
    // The first line of the file gives the width of a space, 3, and the ascent, 4. An upper-case
    // letter takes the width of its lower-case entry, so 'W' counts 5 like 'w'.
    EXPECT_EQ(font.TextWidth("q wW"), 2 + 3 + 5 + 5);
    EXPECT_EQ(font.GetAscent(), 4);
    std::list<Rect> rects;
    font.DrawTextLayered(nullptr, 0, 4, "wQ", Color::White, Rect(), &rects, nullptr);
    // Drawing at baseline 4 with ascent 4 puts the cells at row 0. 'Q' starts at 5, right after
    // the 'w'.
    EXPECT_EQ(rects, (std::list<Rect>{Rect(0, 0, 5, 4), Rect(5, 0, 2, 4)}));
}

TEST(ImageFont, HugeWidthsKeepEveryGlyphPlacedWithinReach) {
    WidthsFileFont widths("3 6\nH 2 e 1000000000000 l 2 o 1\n");
    ImageFont& font = *widths.font;
    auto canvas = Canvas(16, 8);
    Graphics g(canvas.get());
    g.Translate(1000, 0);
    std::list<Rect> rects;
    int width = 0;
    // Three hundred widths of 1000000000000 sum far beyond a 32-bit int, so the pen has to be held
    // at a limit instead of wrapping round to a place on the canvas.
    font.DrawTextLayered(&g, 0, 4, std::string(300, 'e') + "Hello", Color::White, Rect(), &rects, &width);
    ASSERT_EQ(rects.size(), 305u);
    for (const Rect& r : rects) {
        EXPECT_LE(std::abs(r.mX), kImageFontMaxPosition);
        EXPECT_LE(std::abs(r.mY), kImageFontMaxPosition);
    }
    // The rectangles leave out the translation of 1000: the first glyph reports 0 although it is
    // drawn off the 16-pixel canvas.
    EXPECT_EQ(rects.front().mX, 0);
    EXPECT_EQ(rects.back().mX, kImageFontMaxPosition);  // far off the canvas, drawn nowhere
    EXPECT_EQ(Pixel(*canvas, 0, 0), 0xFF000000u);
}

// A wrapped text's layout is kept for a font while its measures stay (a
// stamp that does not change), and follows them when they change: the font
// scaled wraps as a new font at that scale.
TEST(ImageFont, WrappedTextFollowsTheFontsScale) {
    TempDir dir;
    DataGen::BitmapFontOptions options;
    options.pixelSize = 16;
    DataGen::BitmapFont generated;
    std::string error;
    ASSERT_TRUE(DataGen::WriteBitmapFont(options, dir.Path(), "sans", &generated, &error)) << error;
    const std::string text = "Hold Left or Right to run; hold Shift as well to walk.";

    ImageFont font(kNoApp, generated.descriptionPath);
    const uint64_t stamp = font.MeasureStamp();
    EXPECT_NE(stamp, 0u);
    // Measuring needs no image to draw on, so the Graphics is made without one.
    Graphics g(nullptr);
    g.SetFont(&font);
    const int plain = g.GetWordWrappedHeight(150, text);
    // Asking again with nothing changed must give the same height and leave the stamp as it was;
    // otherwise a kept layout would never be reused.
    EXPECT_EQ(g.GetWordWrappedHeight(150, text), plain);
    EXPECT_EQ(font.MeasureStamp(), stamp);

    font.SetScale(2.0);
    const int scaled = g.GetWordWrappedHeight(150, text);
    EXPECT_NE(font.MeasureStamp(), stamp);
    ImageFont fresh(kNoApp, generated.descriptionPath);
    fresh.SetScale(2.0);
    Graphics freshG(nullptr);
    freshG.SetFont(&fresh);
    // Compared with a font that never had another scale, so a layout left over from the unscaled
    // font would show up as a difference.
    EXPECT_EQ(scaled, freshG.GetWordWrappedHeight(150, text));
    EXPECT_GT(scaled, plain);
}

// ------------------------------------------------------------ drawing

// Two layers drawing the same opaque cell at the same place, red and green.
TEST(ImageFont, HigherOrdersDrawOnTopAndEqualBucketsKeepLayerOrder) {
    struct Case {
        int redOrder, greenOrder, redCharOrder;
        uint32_t top;
    };
    // The bucket is the layer's order plus the character's order plus 128, held to 0..255. So -127
    // gives 1 and -128 gives 0, while -129 would give -1 and also ends at 0. At the other end, 128
    // gives 256 and becomes 255.
    const Case cases[] = {
        {0, 0, 0, 0xFF00FF00},     // same bucket: layer order, green last
        {1, 0, 0, 0xFFFF0000},     // red's higher order wins
        {0, 0, 1, 0xFFFF0000},     // the character's order counts too
        {-200, -129, 0, 0xFF00FF00},  // both in bucket 0
        {300, 128, 0, 0xFF00FF00},    // both in bucket 255
        {-128, -129, 0, 0xFF00FF00},  // bucket 0 as well
        {-127, -129, 0, 0xFFFF0000},  // bucket 1 above bucket 0
    };
    for (const Case& c : cases) {
        FontFiles files;
        // Green starts as a copy of Red, including its character order, so it sets its own colour,
        // base order and a character order of 0. Without the last one, the third case would raise
        // both layers together.
        ImageFont font(kNoApp, files.Write(
                                    "CreateLayer Red; LayerSetImage Red 'glyphs.png'; LayerSetAscent Red 4;\n"
                                    "LayerSetImageMap Red ('a') ((0 0 4 4)); LayerSetColorMult Red 0xFF0000;\n"
                                    "LayerSetBaseOrder Red " + std::to_string(c.redOrder) + ";\n" +
                                    "LayerSetCharOrders Red ('a') (" + std::to_string(c.redCharOrder) + ");\n" +
                                    "CreateLayerFrom Green Red; LayerSetColorMult Green 0x00FF00;\n"
                                    "LayerSetBaseOrder Green " + std::to_string(c.greenOrder) + ";\n" +
                                    "LayerSetCharOrders Green ('a') (0);\n"));
        auto canvas = Canvas(8, 8);
        Graphics g(canvas.get());
        font.DrawTextLayered(&g, 0, 4, "a", Color::White, Rect(), nullptr, nullptr);
        EXPECT_TRUE(NearColor(Pixel(*canvas, 1, 1), c.top)) << c.redOrder << " " << c.greenOrder;
    }
}

TEST(ImageFont, LayerColoursMultiplyAndAddToTheGivenColour) {
    struct Case {
        const char* commands;
        Color given;
        uint32_t background;
        uint32_t expected;
    };
    // In the add case red is 200 + 127, held at 255, and green is 100 + 127 = 227, within the
    // tolerance of 2 around 0xE1 (225). Blue has nothing added and stays 50, 0x32.
    const Case cases[] = {
        {"", Color(10, 100, 200), 0xFF000000, 0xFF0A64C8},
        // 0.5 gives 127: 200 * 127 / 255 = 99.
        {"LayerSetColorMult L (0.5 1 0 1);", Color(200, 100, 50), 0xFF000000, 0xFF636400},
        {"LayerSetColorAdd L (0.5 0.5 0 0);", Color(200, 100, 50), 0xFF000000, 0xFFFFE132},
        // Half alpha from the multiply: half of the red over black.
        {"LayerSetColorMult L (1 1 1 0.5);", Color(255, 0, 0), 0xFF000000, 0xFF7F0000},
        // Additive layers add to what is there.
        {"LayerSetDrawMode L 1;", Color(200, 0, 0), 0xFF0000C0, 0xFFC800C0},
    };
    for (const Case& c : cases) {
        FontFiles files;
        ImageFont font(kNoApp, files.Write(std::string("CreateLayer L; LayerSetImage L 'glyphs.png'; LayerSetAscent L 4;\n"
                                                        "LayerSetImageMap L ('a') ((0 0 4 4));\n") +
                                            c.commands));
        auto canvas = Canvas(8, 8, c.background);
        Graphics g(canvas.get());
        // A colour that none of the cases draws with, so the check after drawing can tell a
        // restored colour from a leftover one.
        g.SetColor(Color(1, 2, 3));
        font.DrawTextLayered(&g, 2, 6, "a", c.given, Rect(), nullptr, nullptr);
        // Drawn at x 2 on baseline 6 with ascent 4, the cell covers columns and rows 2 to 5. So
        // (3, 3) is inside, and (1, 3) must keep the background.
        EXPECT_TRUE(NearColor(Pixel(*canvas, 3, 3), c.expected)) << c.commands;
        EXPECT_EQ(Pixel(*canvas, 1, 3), c.background) << c.commands;
        // The context's colour, mode and tint flag are restored.
        EXPECT_EQ(g.GetColor(), Color(1, 2, 3));
        EXPECT_EQ(g.GetDrawMode(), DRAWMODE_NORMAL);
        EXPECT_FALSE(g.GetTintImages());
    }
}

TEST(ImageFont, PlacementsStopAtThePoolSize) {
    FontFiles files;
    std::string description = "CreateLayer L1; LayerSetCharWidths L1 ('a') (1);\n";
    // The description grows by one copied layer each round, so every character needs as many
    // placements as there are layers.
    for (int layers = 1; layers <= 3; ++layers) {
        if (layers > 1)
            description += "CreateLayerFrom L" + std::to_string(layers) + " L1;\n";
        ImageFont font(kNoApp, files.Write(description));
        const std::string text(5000, 'a');
        std::list<Rect> rects;
        int width = 0;
        font.DrawTextLayered(nullptr, 0, 0, text, Color::White, Rect(), &rects, &width);
        EXPECT_EQ(rects.size(), size_t(kImageFontPoolSize)) << layers;
        // The pen stops with the last glyph placed, even part-way through a
        // character's layers.
        EXPECT_EQ(width, (kImageFontPoolSize + layers - 1) / layers) << layers;
    }
}

TEST(ImageFont, EmptyTextDrawsNothing) {
    FontFiles files;
    ImageFont font(kNoApp, files.Write(kScalableFont));
    auto canvas = Canvas(8, 8);
    Graphics g(canvas.get());
    int width = -1;
    // The width starts at -1, so 0 shows that it is written even when there is nothing to draw.
    font.DrawTextLayered(&g, 0, 6, "", Color::White, Rect(), nullptr, &width);
    EXPECT_EQ(width, 0);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(canvas->GetBits()[i], 0xFF000000u);
}

TEST(ImageFont, DrawsFromSeveralThreadsGiveTheSamePictures) {
    TempDir dir;
    DataGen::BitmapFontOptions options;
    options.shadowAndGlow = true;
    DataGen::BitmapFont generated;
    std::string error;
    ASSERT_TRUE(DataGen::WriteBitmapFont(options, dir.Path(), "sans", &generated, &error)) << error;
    ImageFont font(kNoApp, generated.descriptionPath);
    const std::string text = "Hello, World";

    // Each call makes its own Graphics, so the threads share only the font and no drawing state or
    // canvas.
    auto draw = [&](MemoryImage& canvas) {
        Graphics g(&canvas);
        font.DrawTextLayered(&g, 2, 20, text, Color(250, 200, 10), Rect(), nullptr, nullptr);
    };
    auto reference = Canvas(200, 30);
    // Counts as the first of the reference's twenty rounds, which is why the loop after the
    // threads starts at 1. It also draws with the font once before any thread does.
    draw(*reference);
    std::vector<std::unique_ptr<MemoryImage>> canvases;
    for (int i = 0; i < 4; ++i)
        canvases.push_back(Canvas(200, 30));
    std::vector<std::thread> threads;
    // The canvas pointer is captured by value because the loop variable changes while the threads
    // run. The other captures are references, valid since the threads are joined before this
    // function ends.
    for (auto& canvas : canvases)
        threads.emplace_back([&, c = canvas.get()] {
            for (int round = 0; round < 20; ++round)
                draw(*c);
        });
    // All threads must be finished before the pixels are read, or the comparison would race with
    // their last rounds.
    for (std::thread& t : threads)
        t.join();
    // Drawing again over the same picture adds more coverage; compare one
    // thread's twenty rounds with twenty rounds drawn alone.
    for (int round = 1; round < 20; ++round)
        draw(*reference);
    for (auto& canvas : canvases)
        for (int i = 0; i < 200 * 30; ++i)
            ASSERT_EQ(canvas->GetBits()[i], reference->GetBits()[i]) << i;
}

}  // namespace
