/*
 * Loads fonts into FontData in two ways, from description files and from an image with a widths
 * file, and checks the layers, character tables and messages that result. Loaded and WidthsFont do
 * the whole load in their constructors and keep the folder, the data and the result together, so a
 * test only examines the outcome. Description commands run in order and a failing one ends the
 * load, but what was set before it stays and is checked too. The last test damages a generated
 * description and checks that what did load still fits its image.
 */
#include "framework/fonts/font_data.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/memory_image.hpp"
#include "framework/resources/image_lib.hpp"
#include "tests/support/temp_dir.hpp"
#include "tools/datagen/formats/font_writer.hpp"

using namespace Orvo;
using TestSupport::TempDir;

namespace {

// Writes a w x h PNG of one colour.
void WritePng(const TempDir& dir, const std::string& name, int w, int h, uint32_t argb = 0xFFFFFFFF) {
    // The caller owns the allocated image; the pointer frees it on return.
    std::unique_ptr<ImageLib::Image> image(ImageLib::AllocateImage(w, h));
    std::fill(image->GetBits(), image->GetBits() + size_t(w) * size_t(h), argb);
    // A failed ASSERT leaves only this function, which has to return void for it; the calling test
    // goes on.
    ASSERT_TRUE(ImageLib::SavePng(dir.File(name), *image));
}

// A font data loaded from a description written into a temporary folder
// that also holds "glyphs.png" (16 x 8).
struct Loaded {
    // The image has to be on disk before the load, since LayerSetImage opens it by its bare name
    // from the folder of the description.
    explicit Loaded(const std::string& description) {
        WritePng(dir, "glyphs.png", 16, 8);
        dir.Write("font.txt", description);
        path = dir.File("font.txt");
        result = data.LoadDescription(nullptr, path);
    }

    // The bare messages (without header, line and statement).
    std::vector<std::string> Messages() const {
        std::vector<std::string> out;
        const std::string header = "Font Descriptor Error in " + path + "\r\n";
        for (const std::string& m : data.GetReportedErrors()) {
            std::string text = m.substr(0, header.size()) == header ? m.substr(header.size()) : m;
            out.push_back(text.substr(0, text.find(" on Line ")));
        }
        return out;
    }

    GlyphLayer& Layer(const std::string& name) {
        // The map is searched exactly as given, and its keys are in upper case: a layer created as
        // Main is found as MAIN.
        auto it = data.mFontLayerMap.find(name);
        EXPECT_NE(it, data.mFontLayerMap.end()) << name;
        return *it->second;
    }

    // Declared before the data, so the folder is removed only after the data is destroyed.
    TempDir dir;
    std::string path;
    FontData data;
    bool result = false;
};

using Messages = std::vector<std::string>;

TEST(FontData, CommandsMatchInAnyCaseAndSetTheLayerFields) {
    Loaded f(
        "setdefaultpointsize 14;\n"
        "CREATELAYER Main;\n"
        "layersetimage main 'glyphs.png';\n"
        "LayerSetAscent Main 6; LayerSetAscentPadding Main 1; LayerSetHeight Main 9;\n"
        "LayerSetLineSpacingOffset Main -2; LayerSetSpacing Main 3; LayerSetBaseOrder Main 5;\n"
        "LayerSetPointSize Main 12; LayerPointRange Main 10 0x14;\n"
        "LayerSetOffset Main (1 -1); LayerSetDrawMode Main 1;\n"
        "LayerRequireTags Main ('bold' 'Red'); LayerExcludeTags Main ('small');\n"
        "LayerSetCharOrders Main ('a' 'b') (7 -3);\n");
    ASSERT_TRUE(f.result) << (f.Messages().empty() ? "" : f.Messages()[0]);
    EXPECT_TRUE(f.data.mInitialized);
    EXPECT_EQ(f.data.mDefaultPointSize, 14);
    GlyphLayer& main = f.Layer("MAIN");
    ASSERT_NE(main.mImage.Get(), nullptr);
    EXPECT_EQ(main.mImage->GetWidth(), 16);
    EXPECT_EQ(main.mAscent, 6);
    EXPECT_EQ(main.mAscentPadding, 1);
    EXPECT_EQ(main.mHeight, 9);
    EXPECT_EQ(main.mLineSpacingOffset, -2);
    EXPECT_EQ(main.mSpacing, 3);
    EXPECT_EQ(main.mBaseOrder, 5);
    EXPECT_EQ(main.mPointSize, 12);
    EXPECT_EQ(main.mMinPointSize, 10);
    // Numbers may be hexadecimal: 0x14 is 20.
    EXPECT_EQ(main.mMaxPointSize, 20);
    EXPECT_EQ(main.mOffsetX, 1);
    EXPECT_EQ(main.mOffsetY, -1);
    EXPECT_EQ(main.mDrawMode, 1);
    // Tags are stored in upper case however they were written.
    EXPECT_EQ(main.mRequiredTags, (std::vector<std::string>{"BOLD", "RED"}));
    EXPECT_EQ(main.mExcludedTags, (std::vector<std::string>{"SMALL"}));
    // The two lists are matched by position: the first character takes the first order, 'b' the
    // second.
    EXPECT_EQ(main.mCharData[int('a')].mOrder, 7);
    EXPECT_EQ(main.mCharData[int('b')].mOrder, -3);
}

TEST(FontData, DefinedListsServeAsStringsIntsAndLists) {
    Loaded f(
        "Define W (4 5 6); Define C ('a' 'b' 'c'); Define R ((0 0 2 3) (2 0 2 4) (4 1 2 2));\n"
        "Define W2 W;\n"
        "CreateLayer L; LayerSetImage L 'glyphs.png';\n"
        "LayerSetCharWidths L ('a' 'b' 'c') W2;\n"
        "LayerSetImageMap L C R;\n"
        "Define W (9 9 9);\n");
    ASSERT_TRUE(f.result);
    GlyphLayer& l = f.Layer("L");
    EXPECT_EQ(l.mCharData[int('a')].mWidth, 4);
    EXPECT_EQ(l.mCharData[int('b')].mWidth, 5);
    EXPECT_EQ(l.mCharData[int('c')].mWidth, 6);
    EXPECT_EQ(l.mCharData[int('b')].mImageRect, Rect(2, 0, 2, 4));
    // The tallest of the three cells, whose heights are 3, 4 and 2.
    EXPECT_EQ(l.mDefaultHeight, 4);
    // Redefining replaces the value; the copy taken by W2 stays.
    EXPECT_EQ(DescParser::ElementToText(f.data.FindDefine("w")), "(9, 9, 9)");
    // Define W2 W stored the expanded list at that moment, not a reference to the name W.
    EXPECT_EQ(DescParser::ElementToText(f.data.FindDefine("W2")), "(4, 5, 6)");
}

TEST(FontData, UnresolvableParametersFailWithTheirMessages) {
    struct Case {
        const char* statement;
        // In the order reported. Where a parameter cannot be resolved, the specific message comes
        // first and the general one for the command follows.
        Messages messages;
    };
    const Case cases[] = {
        // An unquoted character is a define name.
        {"LayerSetCharWidths L (a) (1)", {"Unable to Dereference \"a\"", "Invalid Paramater Type"}},
        // Number words are never resolved.
        {"Define N 5; LayerSetAscent L N", {"Invalid Paramater Type"}},
        {"LayerSetAscent Nowhere 5", {"Undefined Layer", "Invalid Paramater Type"}},
        {"Define 5x (1)", {"Invalid Paramater Type"}},
        {"LayerSetAscent L", {"Invalid Number of Parameters"}},
        {"LayerSetAscent L 1 2", {"Invalid Number of Parameters"}},
        {"LayerMakeBig L", {"Unknown Command"}},
        {"LayerSetCharWidths L ('a' 'b') (1)", {"List Size Mismatch"}},
        {"LayerSetCharWidths L ('a' 'bc' 'd') (1 2 3)", {"Invalid Paramater Type"}},
        {"LayerSetOffset L (1 2 3)", {"Invalid Paramater Type"}},
        {"LayerSetCharOffsets L ('a' 'b') ((1 2) (3))", {"Invalid Paramater Type"}},
        {"SetCharMap ('a') ('b' 'c')", {"List Size Mismatch"}},
        {"LayerSetImage L 'missing.png'", {"Failed to Load Image"}},
        {"LayerSetImageMap L ('a') ((0 0 1 1))", {"Layer image not set"}},
        {"(a b) c", {"Missing Command"}},
    };
    for (const Case& c : cases) {
        // The statement stands between two layer creations: L gives it something to act on, and
        // After shows whether the load went on.
        Loaded f(std::string("CreateLayer L;\n") + c.statement + ";\nCreateLayer After;\n");
        EXPECT_FALSE(f.result) << c.statement;
        EXPECT_FALSE(f.data.mInitialized) << c.statement;
        EXPECT_EQ(f.Messages(), c.messages) << c.statement;
        // The load stops at the failing statement.
        EXPECT_EQ(f.data.mFontLayerMap.count("AFTER"), 0u) << c.statement;
    }
}

TEST(FontData, PairwiseCommandsApplyTheGoodEntriesBeforeReportingABadOne) {
    Loaded f("CreateLayer L; LayerSetCharWidths L ('a' 'bc' 'd') (1 2 3);");
    // 'bc' is not a single character. Its entry is skipped, the rest of the list is still applied,
    // and the command then fails with one message.
    EXPECT_EQ(f.Messages(), Messages{"Invalid Paramater Type"});
    GlyphLayer& l = f.Layer("L");
    EXPECT_EQ(l.mCharData[int('a')].mWidth, 1);
    EXPECT_EQ(l.mCharData[int('d')].mWidth, 3);
}

TEST(FontData, ColoursAreFractionListsOrPackedNumbers) {
    struct Case {
        const char* value;
        bool ok;
        Color color;
    };
    // Fractions are scaled by 255 and cut off, so 0.5 gives 127. A packed number has alpha in its
    // top byte, and one with nothing there, such as 0xFF0000, becomes opaque.
    const Case cases[] = {
        {"(1 0.5 0 1)", true, Color(255, 127, 0, 255)},
        {"0xFF0000", true, Color(255, 0, 0, 255)},
        {"0x80112233", true, Color(0x11, 0x22, 0x33, 0x80)},
        {"(1 0.5 0)", false, {}},
        {"(1 0.5 0 1 1)", false, {}},
        {"(1 x 0 1)", false, {}},
        {"red", false, {}},
    };
    for (const Case& c : cases) {
        Loaded f(std::string("CreateLayer L; LayerSetColorMult L ") + c.value + "; LayerSetColorAdd L " + c.value + ";");
        EXPECT_EQ(f.result, c.ok) << c.value;
        if (c.ok) {
            EXPECT_EQ(f.Layer("L").mColorMult, c.color) << c.value;
            EXPECT_EQ(f.Layer("L").mColorAdd, c.color) << c.value;
        } else {
            // Only the last message is compared, because an unresolved word can put a more
            // specific one before it.
            EXPECT_EQ(f.Messages().back(), "Invalid Paramater Type") << c.value;
            // The refused value leaves the multiplier at its initial white.
            EXPECT_EQ(f.Layer("L").mColorMult, Color(255, 255, 255, 255)) << c.value;
        }
    }
}

TEST(FontData, DrawModeAcceptsOnlyNormalAndAdditive) {
    for (const char* mode : {"0", "1", "2", "-1", "x"}) {
        Loaded f(std::string("CreateLayer L; LayerSetDrawMode L ") + mode + ";");
        const bool valid = std::string(mode) == "0" || std::string(mode) == "1";
        EXPECT_EQ(f.result, valid) << mode;
        // -1 is the value of a layer whose mode was not set, and it cannot be set from a
        // description. The number is converted only for a valid mode, so std::stoi never sees "x",
        // on which it would throw.
        EXPECT_EQ(f.Layer("L").mDrawMode, valid ? std::stoi(mode) : -1) << mode;
    }
}

TEST(FontData, HorizontalSpanRectListsPlaceCellsSideBySide) {
    Loaded f("CreateHorzSpanRectList R (10 20 99 30) (5 7);");
    ASSERT_TRUE(f.result);
    // The first cell starts at the rectangle's x of 10, and the next at 10 + 5 = 15. The
    // rectangle's own width, 99, is not used; y and height are repeated in each cell.
    EXPECT_EQ(DescParser::ElementToText(f.data.FindDefine("r")), "((10, 20, 5, 30), (15, 20, 7, 30))");

    Loaded bad("CreateHorzSpanRectList R (10 20 99) (5 7);");
    EXPECT_EQ(bad.Messages(), Messages{"Invalid Paramater Type"});
}

TEST(FontData, DuplicateLayerNamesWarnAndKeepLoading) {
    Loaded f("CreateLayer Main; LayerSetAscent Main 3; CreateLayer main; CreateLayerFrom MAIN Main; LayerSetAscent Main 9;");
    // A duplicate name is only a warning: it is reported, yet the load succeeds.
    EXPECT_TRUE(f.result);
    EXPECT_EQ(f.Messages(), (Messages{"Layer Already Exists", "Layer Already Exists"}));
    // A layer with a taken name still joins the list; only the map entry is left alone.
    ASSERT_EQ(f.data.mFontLayerList.size(), 3u);
    // The name keeps naming the first layer; the copy took its fields.
    EXPECT_EQ(f.Layer("MAIN").mAscent, 9);
    auto it = f.data.mFontLayerList.begin();
    // The list keeps the order of creation. The second layer was never given an ascent, and the
    // third copied 3 before the first was changed to 9.
    EXPECT_EQ(&*it, &f.Layer("MAIN"));
    EXPECT_EQ((++it)->mAscent, 0);
    EXPECT_EQ((++it)->mAscent, 3);
}

TEST(FontData, CopiedLayersShareTheImage) {
    Loaded f("CreateLayer A; LayerSetImage A 'glyphs.png'; LayerSetColorAdd A 0x10; CreateLayerFrom B A;");
    ASSERT_TRUE(f.result);
    // The same image object, not an equal copy.
    EXPECT_EQ(f.Layer("B").mImage.Get(), f.Layer("A").mImage.Get());
    // The packed 0x10 lands in blue, and alpha is filled in as 255.
    EXPECT_EQ(f.Layer("B").mColorAdd, Color(0, 0, 0x10, 255));
}

TEST(FontData, ImageMapRectanglesMustLieInsideTheImage) {
    struct Case {
        const char* rect;
        bool ok;
    };
    // The image is 16 x 8, so 12 + 4 = 16 and 4 + 4 = 8 just fit.
    const Case cases[] = {
        {"(12 4 4 4)", true},   // touches the right and bottom edges
        {"(13 4 4 4)", false},  // one column beyond
        {"(12 5 4 4)", false},  // one row beyond
        {"(-1 0 2 2)", false},
        {"(0 -1 2 2)", false},
        {"(4 0 -2 2)", false},  // negative sizes are refused
        {"(4 4 2 -2)", false},
        {"(0 0 0x7FFFFFFF 1)", false},
    };
    for (const Case& c : cases) {
        // 'a' gets a valid cell first and 'b' the one under test, which shows how far a refused
        // list was applied.
        Loaded f(std::string("CreateLayer L; LayerSetImage L 'glyphs.png'; LayerSetImageMap L ('a' 'b') ((0 0 1 1) ") +
                 c.rect + ");");
        EXPECT_EQ(f.result, c.ok) << c.rect;
        if (!c.ok) {
            EXPECT_EQ(f.Messages(), Messages{"Image rectangle out of bounds"}) << c.rect;
        }
        // The entry before the bad one stays set.
        EXPECT_EQ(f.Layer("L").mCharData[int('a')].mImageRect, Rect(0, 0, 1, 1)) << c.rect;
        EXPECT_EQ(f.Layer("L").mCharData[int('b')].mImageRect.mWidth, c.ok ? 4 : 0) << c.rect;
    }
}

TEST(FontData, DefaultHeightIsTheTallestCellWithItsOffset) {
    Loaded f(
        "CreateLayer L; LayerSetImage L 'glyphs.png';\n"
        "LayerSetCharOffsets L ('a' 'b') ((0 3) (1 -1));\n"
        "LayerSetImageMap L ('a' 'b') ((0 0 2 4) (2 0 2 7));\n"
        "LayerSetCharOffsets L ('a') ((0 9));\n");
    ASSERT_TRUE(f.result);
    // 4 + 3 for 'a' beats 7 - 1 for 'b'; later offsets do not change it.
    EXPECT_EQ(f.Layer("L").mDefaultHeight, 7);
    EXPECT_EQ(f.Layer("L").mCharData[int('b')].mOffsetX, 1);
    EXPECT_EQ(f.Layer("L").mCharData[int('a')].mOffsetY, 9);
}

TEST(FontData, KerningOffsetsAreSignedBytes) {
    Loaded f("CreateLayer L; LayerSetKerningPairs L ('AV' 'To' 'x' 'Ty') (200 -3 5 -129);");
    // The pair after the bad one is still applied, as the check of 'Ty' below shows.
    EXPECT_EQ(f.Messages(), Messages{"Invalid Paramater Type"});  // 'x' is not a pair
    GlyphLayer& l = f.Layer("L");
    // Stored in a signed byte, 200 wraps to 200 - 256 = -56, and below -129 wraps to -129 + 256 =
    // 127.
    EXPECT_EQ(l.mCharData[int('A')].mKerningOffsets[int('V')], -56);
    EXPECT_EQ(l.mCharData[int('T')].mKerningOffsets[int('o')], -3);
    EXPECT_EQ(l.mCharData[int('T')].mKerningOffsets[int('y')], 127);
    // A pair is ordered: 'AV' sets an entry in the table of A and none in that of V.
    EXPECT_EQ(l.mCharData[int('V')].mKerningOffsets[int('A')], 0);
}

TEST(FontData, HighCharacterCodesIndexTablesUnsigned) {
    // Bytes from 0x80 up are characters like any other.
    Loaded f(
        "SetCharMap ('\xE9' 'E') ('e' '\xC9');\n"
        "CreateLayer L; LayerSetCharWidths L ('\xFF') (11); LayerSetKerningPairs L ('\xE9\xFF') (-2);\n");
    ASSERT_TRUE(f.result) << (f.Messages().empty() ? "" : f.Messages()[0]);
    // Where char is signed, 0xE9 reads as -23 and would index before the table, so codes must be
    // turned unsigned first.
    EXPECT_EQ(f.data.mCharMap[0xE9], uint8_t('e'));
    EXPECT_EQ(f.data.mCharMap[uint8_t('E')], 0xC9);
    // A character that is not mapped stands for itself.
    EXPECT_EQ(f.data.mCharMap[uint8_t('A')], uint8_t('A'));
    EXPECT_EQ(f.Layer("L").mCharData[0xFF].mWidth, 11);
    EXPECT_EQ(f.Layer("L").mCharData[0xE9].mKerningOffsets[0xFF], -2);
}

TEST(FontData, ErrorsNameTheFileLineAndStatementAndGoToTheApplication) {
    // Blanks at the start of a line are not part of the statement.
    std::vector<std::string> shown;
    // The services are global and this function refers to a local vector, so they must be reset
    // before the test returns.
    GetFontAppServices().popup = [&](OrvoAppBase*, const std::string& text) { shown.push_back(text); };
    TempDir dir;
    dir.Write("font.txt", "CreateLayer A;\n\n# comment\nLayerSetAscent\n  A x;\n");
    const std::string path = dir.File("font.txt");
    // The line is the one the statement starts on, not that of the bad parameter. The statement's
    // line break is kept, while the blanks before A are dropped.
    const std::string expected = "Font Descriptor Error in " + path +
                                 "\r\nInvalid Paramater Type on Line 4:\r\n\r\nLayerSetAscent\nA x";

    FontData withoutApp;
    EXPECT_FALSE(withoutApp.LoadDescription(nullptr, path));
    EXPECT_EQ(withoutApp.GetReportedErrors(), Messages{expected});
    EXPECT_TRUE(shown.empty());  // no application, nothing shown

    // Only the address matters: it gives a pointer that is not null. No application stands behind
    // it, so the load may pass the pointer on but must not use it.
    static char fakeApplication;
    FontData withApp;
    EXPECT_FALSE(withApp.LoadDescription(reinterpret_cast<OrvoAppBase*>(&fakeApplication), path));
    EXPECT_EQ(shown, Messages{expected});
    ResetFontAppServices();
}

TEST(FontData, LoadDescriptionReportsTheLoadsResult) {
    TempDir dir;
    dir.Write("good.txt", "CreateLayer A;");
    FontData good;
    EXPECT_TRUE(good.LoadDescription(nullptr, dir.File("good.txt")));
    EXPECT_TRUE(good.mInitialized);
    // One object loads once; a second load is refused even for a good file.
    EXPECT_FALSE(good.LoadDescription(nullptr, dir.File("good.txt")));  // already loaded

    FontData missing;
    EXPECT_FALSE(missing.LoadDescription(nullptr, dir.File("none.txt")));
    EXPECT_FALSE(missing.mInitialized);
    // A missing file shows only in the result, as there is no statement to report.
    EXPECT_TRUE(missing.GetReportedErrors().empty());
}

TEST(FontData, ReferencesDeleteTheDataWithTheLastOne) {
    // Must come from new, because the last Release deletes it. The count starts at 0: two AddRef
    // calls and one Release leave 1.
    auto* data = new FontData();
    data->AddRef();
    data->AddRef();
    data->Release();
    EXPECT_EQ(data->mRefCount, 1);
    data->Release();  // deleted here; the sanitizer build checks it
}

// ------------------------------------------------------------ widths files

struct WidthsFont {
    explicit WidthsFont(const std::string& widths, int imageWidth = 20) {
        // All test images are 6 high, and that becomes the height of each cell.
        image.Create(imageWidth, 6);
        dir.Write("widths.txt", widths);
        result = data.LoadImageWithWidths(&image, dir.File("widths.txt"));
    }
    const GlyphLayer& Layer() const { return data.mFontLayerList.front(); }

    TempDir dir;
    // The layer points at this image rather than at a copy, so it is declared before the data and
    // destroyed after it.
    MemoryImage image;
    FontData data;
    bool result = false;
};

TEST(FontData, WidthsFilesPlaceGlyphsSideBySide) {
    // The file starts with the width of the blank and the ascent, followed by pairs of a character
    // and its width.
    WidthsFont f("4 5\na 3 B 4\n\xE9 2 x 1\n");
    ASSERT_TRUE(f.result);
    EXPECT_TRUE(f.data.mInitialized);
    EXPECT_EQ(f.data.mFontLayerMap.count(""), 1u);
    const GlyphLayer& l = f.Layer();
    EXPECT_EQ(l.mImage.Get(), &f.image);
    EXPECT_EQ(l.mAscent, 5);
    EXPECT_EQ(l.mDefaultHeight, 6);
    EXPECT_EQ(l.mCharData[int(' ')].mWidth, 4);
    // Each cell starts where the one before it ended: 0, then 3, then 3 + 4 = 7, then 7 + 2 = 9.
    EXPECT_EQ(l.mCharData[int('a')].mImageRect, Rect(0, 0, 3, 6));
    EXPECT_EQ(l.mCharData[int('B')].mImageRect, Rect(3, 0, 4, 6));
    EXPECT_EQ(l.mCharData[0xE9].mImageRect, Rect(7, 0, 2, 6));
    EXPECT_EQ(l.mCharData[int('x')].mImageRect, Rect(9, 0, 1, 6));
    EXPECT_EQ(l.mCharData[0xE9].mWidth, 2);
    // Letters without widths fall back to the other case.
    EXPECT_EQ(f.data.mCharMap[int('A')], uint8_t('a'));
    // It works both ways: only the capital B has a width, so the small letter maps to it. With
    // neither case present, as for c, the character stays itself.
    EXPECT_EQ(f.data.mCharMap[int('b')], uint8_t('B'));
    EXPECT_EQ(f.data.mCharMap[int('X')], uint8_t('x'));
    EXPECT_EQ(f.data.mCharMap[int('a')], uint8_t('a'));
    EXPECT_EQ(f.data.mCharMap[int('c')], uint8_t('c'));
    EXPECT_EQ(f.data.mDefaultPointSize, 0);
}

TEST(FontData, WidthsFilesNeverPlaceGlyphsOutsideTheImage) {
    WidthsFont f("4 5 a 8 b 8 c 8 d -3 e 2", 20);
    ASSERT_TRUE(f.result);
    const GlyphLayer& l = f.Layer();
    EXPECT_EQ(l.mCharData[int('b')].mImageRect, Rect(8, 0, 8, 6));
    // c would run past the right edge: it keeps its width but has no cell.
    EXPECT_EQ(l.mCharData[int('c')].mImageRect, Rect());
    EXPECT_EQ(l.mCharData[int('c')].mWidth, 8);
    // The position moves on even when no cell is set: c takes it from 16 to 24, and the width of
    // -3 brings it back to 21, where e starts.
    EXPECT_EQ(l.mCharData[int('d')].mImageRect, Rect());
    EXPECT_EQ(l.mCharData[int('e')].mImageRect, Rect());  // 21 + 2 is past the edge
}

TEST(FontData, GlyphMetricsFromFilesAreBounded) {
    WidthsFont f("1000000000000 6 a 1000000000000 b -1000000000000");
    ASSERT_TRUE(f.result);
    // The number is too large for 32 bits and must end at the limit, not wrap to some other value.
    EXPECT_EQ(f.Layer().mCharData[int(' ')].mWidth, kMaxGlyphMetric);
    EXPECT_EQ(f.Layer().mCharData[int('a')].mWidth, kMaxGlyphMetric);
    EXPECT_EQ(f.Layer().mCharData[int('b')].mWidth, -kMaxGlyphMetric);

    // These numbers do fit a 32-bit int, so here it is the metric limit itself that is tested,
    // through the description commands.
    Loaded d("CreateLayer L; LayerSetCharWidths L ('a' 'b') (2000000000 -2000000000);"
             "LayerSetCharOffsets L ('a') ((2000000000 -2000000000)); LayerSetOffset L (-2000000000 2000000000);");
    const GlyphLayer& l = d.data.mFontLayerList.front();
    EXPECT_EQ(l.mCharData[int('a')].mWidth, kMaxGlyphMetric);
    EXPECT_EQ(l.mCharData[int('b')].mWidth, -kMaxGlyphMetric);
    EXPECT_EQ(l.mCharData[int('a')].mOffsetX, kMaxGlyphMetric);
    EXPECT_EQ(l.mCharData[int('a')].mOffsetY, -kMaxGlyphMetric);
    EXPECT_EQ(l.mOffsetX, -kMaxGlyphMetric);
    EXPECT_EQ(l.mOffsetY, kMaxGlyphMetric);
}

TEST(FontData, TruncatedAndBrokenWidthsFilesLoadWhatTheyHold) {
    const char* files[] = {"", "4", "4 5", "4 5 a", "4 5 a x b 2", "99999999999 -99999999999 a 99999999999",
                           "\xFF\xFE\x00\x01"};
    for (const char* text : files) {
        WidthsFont f(text);
        // Even an empty file loads and yields a layer; what cannot be read is left out.
        EXPECT_TRUE(f.result) << text;
        for (const GlyphRecord& glyph : f.Layer().mCharData) {
            const Rect& r = glyph.mImageRect;
            // 20 is the default image width of WidthsFont. A glyph without a cell has an empty
            // rectangle and passes.
            EXPECT_TRUE(r.mX >= 0 && r.mWidth >= 0 && r.mX + r.mWidth <= 20) << text;
        }
    }
    FontData missing;
    MemoryImage image;
    // Only a widths file that cannot be opened makes the load fail.
    EXPECT_FALSE(missing.LoadImageWithWidths(&image, "/nonexistent/widths.txt"));
    EXPECT_FALSE(missing.mInitialized);
}

// ------------------------------------------------------------ broken descriptions

// Every prefix of a generated description and copies with single bytes
// replaced load without crashing; a failed load is always explained with a
// line.
TEST(FontData, TruncatedAndCorruptedDescriptionsFailWithAMessage) {
    TempDir dir;
    DataGen::BitmapFontOptions options;
    // The quotes, backslash, comma and blank have a meaning in the description syntax, so the
    // generated text has to quote or escape them, and the damage below hits those places too.
    options.characters = "Hel'o\\, W\"rd";
    options.shadowAndGlow = true;
    DataGen::BitmapFont font;
    std::string error;
    ASSERT_TRUE(DataGen::WriteBitmapFont(options, dir.Path(), "font", &font, &error)) << error;
    const std::string full = dir.Read("font.txt");
    ASSERT_FALSE(full.empty());

    auto check = [&](const std::string& text, const std::string& label) {
        // Written beside the generated files, so that the image names in the description still
        // resolve.
        dir.Write("broken.txt", text);
        FontData data;
        const bool ok = data.LoadDescription(nullptr, dir.File("broken.txt"));
        EXPECT_EQ(ok, data.mInitialized) << label;
        if (!ok) {
            ASSERT_FALSE(data.GetReportedErrors().empty()) << label;
            // The last message is the one that ended the load; warnings that did not stop it may
            // come before.
            EXPECT_NE(data.GetReportedErrors().back().find(" on Line "), std::string::npos) << label;
        }
        for (const GlyphLayer& layer : data.mFontLayerList) {
            const MemoryImage* image = layer.mImage.Get();
            for (const GlyphRecord& glyph : layer.mCharData) {
                // A width of 0 means that the glyph has no cell, which is also the case in a layer
                // that never got an image.
                if (glyph.mImageRect.mWidth == 0)
                    continue;
                ASSERT_NE(image, nullptr) << label;
                EXPECT_LE(glyph.mImageRect.mX + glyph.mImageRect.mWidth, image->GetWidth()) << label;
            }
        }
    };
    check(full, "whole");
    // Starts at length 0, an empty description, and goes up in steps of three.
    for (size_t n = 0; n < full.size(); n += 3)
        check(full.substr(0, n), "prefix " + std::to_string(n));
    const char replacements[] = {'(', ')', '\'', '"', ';', '\\', '#', 'x', '9', '\0', '\xFF'};
    for (size_t i = 0; i < full.size(); i += 7) {
        std::string broken = full;
        // The positions go up by 7 and there are 11 replacements. The two share no factor, so the
        // choice runs through all of them: index 0 takes '(', 7 takes 'x' and 14 takes the double
        // quote.
        broken[i] = replacements[i % sizeof(replacements)];
        check(broken, "byte " + std::to_string(i));
    }
}

}  // namespace
