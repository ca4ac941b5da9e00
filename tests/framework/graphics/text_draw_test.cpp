#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/graphics/font.hpp"
#include "framework/graphics/graphics.hpp"

using namespace Orvo;

namespace {

// A font with known metrics: every character is 10 pixels wide except 'i'
// (4) and 'W' (30); "AV" kerns by -2. Ascent 12, top padding 2, height 16,
// line spacing 20. It records its draws instead of drawing. Its widths
// stamp (none unless a test gives one) says when a layout may be kept.
class TestFont : public Font {
public:
    struct Draw {
        int x, y;
        std::string text;
        Color color;
        bool operator==(const Draw&) const = default;
    };

    TestFont() {
        ascent = 12;
        ascentPadding = 2;
        height = 16;
        lineSpacingOffset = 4;
    }

    int KernedCharWidth(char c, char previous) override {
        int w = c == 'i' ? 4 : c == 'W' ? 30 : otherWidth;
        if (previous == 'A' && c == 'V')
            w -= 2;
        return w;
    }
    int CharWidth(char c) override { return KernedCharWidth(c, 0); }
    int TextWidth(const std::string& text) override {
        int w = 0;
        char previous = 0;
        for (char c : text) {
            w += KernedCharWidth(c, previous);
            previous = c;
        }
        return w;
    }
    void DrawText(Graphics* g, int x, int y, const std::string& text, const Color& color, const Rect& clip) override {
        draws.push_back({x, y, text, color});
        lastGraphics = g;
        lastClip = clip;
    }
    Font* Clone() override { return new TestFont(*this); }
    uint64_t MeasureStamp() override { return stamp; }

    int otherWidth = 10;
    uint64_t stamp = 0;
    std::vector<Draw> draws;
    Graphics* lastGraphics = nullptr;
    Rect lastClip;
};

using Draws = std::vector<TestFont::Draw>;

// The current colour of each test: a half-transparent green.
const Color kStart(0, 200, 0, 128);

struct TextTest : testing::Test {
    TextTest() : g(nullptr) {
        g.SetFont(&font);
        g.SetColor(kStart);
        g.clipRect = Rect(0, 0, 1000, 1000);  // lines are drawn only inside the clip
    }
    TestFont font;
    Graphics g;
};

}  // namespace

TEST_F(TextTest, DrawStringPassesItselfColourAndClipUntranslated) {
    g.Translate(7, 8);
    g.IntersectClipRect(0, 0, 50, 60);
    g.DrawString("hi", 3, 4);
    EXPECT_EQ(font.draws, Draws({{3, 4, "hi", kStart}}));  // the font applies the translation itself
    EXPECT_EQ(font.lastGraphics, &g);
    EXPECT_EQ(font.lastClip, Rect(7, 8, 50, 60));
}

TEST_F(TextTest, ColourCodeSwitchesColourKeepingAlpha) {
    EXPECT_EQ(g.WriteString("ab^FF0000^cd", 5, 7, 0, -1), 40);
    EXPECT_EQ(font.draws, Draws({{5, 7, "ab", kStart}, {25, 7, "cd", Color(255, 0, 0, 128)}}));
    EXPECT_EQ(g.GetColor(), Color(255, 0, 0, 128));  // left at the last code's colour

    font.draws.clear();
    EXPECT_EQ(g.WriteString("ab^FF0000^cd", 5, 7, 0, -1, false), 40);  // measuring draws nothing
    EXPECT_TRUE(font.draws.empty());
}

TEST_F(TextTest, CodeVariants) {
    struct Case {
        const char* text;
        int width;
        Draws draws;
    };
    const Color red(255, 0, 0, 128);
    const std::vector<Case> cases = {
        {"a^^b", 30, {{0, 0, "a^b", kStart}}},
        {"x^oldclr^y", 20, {{0, 0, "x", kStart}, {10, 0, "y", Color(1, 2, 3)}}},
        {"ab^12", 20, {{0, 0, "ab", kStart}}},                             // cut-off code ends the text
        {"^a0B0c0^z", 10, {{0, 0, "z", Color(0xA0, 0xB0, 0xC0, 128)}}},    // either case of hex digits
        {"^GG0000^z", 10, {{0, 0, "z", Color(0, 0, 0, 128)}}},             // a non-digit counts as 0
        {"^FF0000!z", 10, {{0, 0, "z", red}}},                             // closing caret not checked
        {"^oldcat^z", 10, {{0, 0, "z", Color(0, 0, 0, 128)}}},             // 'o' not spelling oldclr: black
        {"^", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        font.draws.clear();
        g.SetColor(kStart);
        EXPECT_EQ(g.WriteString(c.text, 0, 0, 0, -1, true, 0, -1, int(Color(1, 2, 3).ToInt())), c.width);
        EXPECT_EQ(font.draws, c.draws);
    }
}

TEST_F(TextTest, ColourCodesOffDrawsCaretsAsText) {
    g.colorCodes = false;
    EXPECT_EQ(g.WriteString("^FF0000^", 0, 0, 0, -1), 80);
    EXPECT_EQ(font.draws, Draws({{0, 0, "^FF0000^", kStart}}));
}

TEST_F(TextTest, JustificationAndRange) {
    g.WriteString("abcd", 0, 0, 101, 0);  // 40 wide in 101: shifted by 30
    g.WriteString("abcd", 0, 0, 101, 1);
    g.WriteString("abcd", 0, 0, 101, 7);
    EXPECT_EQ(g.WriteString("abcdef", 0, 0, 0, -1, true, 2, 3), 30);
    EXPECT_EQ(g.WriteString("abcdef", 0, 0, 0, -1, true, 4, 99), 20);  // past the end: up to the end
    EXPECT_EQ(font.draws, Draws({{30, 0, "abcd", kStart},
                                 {61, 0, "abcd", kStart},
                                 {0, 0, "abcd", kStart},
                                 {0, 0, "cde", kStart},
                                 {0, 0, "ef", kStart}}));
}

TEST_F(TextTest, WriteStringLineRejectsEmptyRanges) {
    EXPECT_EQ(g.WriteStringLine("abc", 3, 2, 0, 0, 100, -1, -1), -1);
    EXPECT_EQ(g.WriteStringLine("abc", 1, 0, 0, 0, 100, -1, -1), -1);
    EXPECT_EQ(g.WriteStringLine("abc", 1, 10, 0, 0, 100, -1, -1), 20);
    EXPECT_EQ(font.draws, Draws({{0, 0, "bc", kStart}}));
}

TEST_F(TextTest, WordWrapBreaksAtSpacesAndNewlines) {
    // Width 50 holds five 10-pixel characters.
    const int used = g.WriteWordWrapped(Rect(3, 100, 50, 0), "one two  three\nfour", -1, -1);
    // First baseline at ascent - padding = 10; lines 20 apart.
    EXPECT_EQ(font.draws, Draws({{3, 110, "one", kStart},
                                 {3, 130, "two ", kStart},  // the second space of "  " ends the line
                                 {3, 150, "three", kStart},
                                 {3, 170, "four", kStart}}));
    // Four lines: 10 + 4 * 20 + descent 4 - 20.
    EXPECT_EQ(used, 74);
    EXPECT_EQ(g.GetWordWrappedHeight(50, "one two  three\nfour"), used);
}

TEST_F(TextTest, WordWrapBreaksInsideAWordTooWide) {
    g.WriteWordWrapped(Rect(0, 0, 25, 0), "abcdefg", 10, -1);
    EXPECT_EQ(font.draws, Draws({{0, 10, "ab", kStart}, {0, 20, "cd", kStart}, {0, 30, "ef", kStart},
                                 {0, 40, "g", kStart}}));

    font.draws.clear();
    g.WriteWordWrapped(Rect(0, 0, 20, 0), "WWi", 10, -1);  // each W wider than the line: one per line
    EXPECT_EQ(font.draws, Draws({{0, 10, "W", kStart}, {0, 20, "W", kStart}, {0, 30, "i", kStart}}));
}

TEST_F(TextTest, WordWrapMeasuresWithKerningAndNoWidthForCodes) {
    // "AV" is 18 wide: it fits 18 but not 17.
    EXPECT_EQ(g.GetWordWrappedHeight(18, "AV"), 10 + 4);
    EXPECT_EQ(g.GetWordWrappedHeight(17, "AV"), 10 + 20 + 4);
    EXPECT_EQ(g.GetWordWrappedHeight(20, "a^FF0000^b"), 10 + 4);
    EXPECT_EQ(g.GetWordWrappedHeight(20, "a^^b"), 10 + 20 + 4);  // ^^ is one caret wide
}

TEST_F(TextTest, WordWrapCarriesColoursAcrossLinesAndRestoresTheColour) {
    g.WriteWordWrapped(Rect(0, 0, 40, 0), "ab ^FF0000^cd ef ^oldclr^gh", -1, -1);
    const Color red(255, 0, 0, 128);
    EXPECT_EQ(font.draws, Draws({{0, 10, "ab", kStart}, {0, 30, "cd", red}, {0, 50, "ef", red},
                                 {0, 70, "gh", kStart}}));
    EXPECT_EQ(g.GetColor(), kStart);
}

TEST_F(TextTest, OpaqueWhiteIsAnOldColourOfItsOwn) {
    g.SetColor(Color::White);
    g.WriteWordWrapped(Rect(0, 0, 100, 0), "^FF0000^a^oldclr^b", -1, -1);
    EXPECT_EQ(font.draws, Draws({{0, 10, "a", Color(255, 0, 0)}, {10, 10, "b", Color::White}}));
}

TEST_F(TextTest, WordWrapHeightsOfEmptyAndNewlineTexts) {
    EXPECT_EQ(g.GetWordWrappedHeight(100, ""), 10 + 4 - 20);  // ascent - padding + descent - spacing
    EXPECT_EQ(g.GetWordWrappedHeight(100, "a\n"), 10 + 20 + 4);
    EXPECT_EQ(g.GetWordWrappedHeight(100, "a\n\nb"), 10 + 40 + 4);
    EXPECT_EQ(g.GetWordWrappedHeight(100, "abc", 7), 10 + 4);
}

TEST_F(TextTest, WordWrapStopsAtACodeCutOffByTheEnd) {
    const int used = g.WriteWordWrapped(Rect(0, 0, 100, 0), "abc ^FF", -1, -1);
    EXPECT_EQ(used, 14);
    EXPECT_EQ(font.draws, Draws({{0, 10, "abc ", kStart}}));

    font.draws.clear();
    const std::string text = "ab^";  // the caret is the last character
    EXPECT_EQ(g.WriteWordWrapped(Rect(0, 0, 100, 0), text, -1, -1), 14);
    EXPECT_EQ(font.draws, Draws({{0, 10, "ab", kStart}}));
}

TEST_F(TextTest, WordWrapSkipsSpaceBrokenLinesOutsideTheClip) {
    g.clipRect = Rect(0, 25, 1000, 20);  // baselines 10, 30, 50, 70: 30 is inside, 50 within one spacing
    g.WriteWordWrapped(Rect(0, 0, 30, 0), "aa bb cc dd", -1, -1);
    EXPECT_EQ(font.draws, Draws({{0, 30, "bb", kStart}, {0, 50, "cc", kStart}, {0, 70, "dd", kStart}}));
}

// A font that stamps its widths has its wrapped layouts kept: one kept
// must not stand in for another text, font, width or line spacing, nor for
// the same font's widths once changed (a new stamp).
TEST_F(TextTest, AKeptWrapFollowsTheTextTheFontAndTheWidth) {
    font.stamp = NewMeasureStamp();
    TestFont wide;
    wide.otherWidth = 20;
    wide.stamp = NewMeasureStamp();
    std::string text = "aa bb cc";
    struct Step {
        const char* name;
        std::function<void()> change;
        int width, lineSpacing;
        Draws expected;
    };
    const Step steps[] = {
        {"first", [] {}, 50, -1, {{0, 10, "aa bb", kStart}, {0, 30, "cc", kStart}}},
        {"again", [] {}, 50, -1, {{0, 10, "aa bb", kStart}, {0, 30, "cc", kStart}}},
        {"narrower", [] {}, 30, -1, {{0, 10, "aa", kStart}, {0, 30, "bb", kStart}, {0, 50, "cc", kStart}}},
        {"other spacing", [] {}, 30, 7, {{0, 10, "aa", kStart}, {0, 17, "bb", kStart}, {0, 24, "cc", kStart}}},
        {"text changed in place", [&] { text = "aaaa b cc"; }, 50, -1,
         {{0, 10, "aaaa", kStart}, {0, 30, "b cc", kStart}}},
        {"other font", [&] { g.SetFont(&wide); }, 50, -1,
         {{0, 10, "aa", kStart}, {0, 30, "aa", kStart}, {0, 50, "b", kStart}, {0, 70, "cc", kStart}}},
        {"font's widths changed", [&] {
             g.SetFont(&font);
             font.otherWidth = 5;
             font.stamp = NewMeasureStamp();
         }, 50, -1, {{0, 10, "aaaa b cc", kStart}}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        const int height = g.GetWordWrappedHeight(step.width, text, step.lineSpacing);
        font.draws.clear();
        wide.draws.clear();
        const int used = g.WriteWordWrapped(Rect(0, 0, step.width, 0), text, step.lineSpacing, -1);
        const TestFont& drawn = g.GetFont() == &wide ? wide : font;
        EXPECT_EQ(drawn.draws, step.expected);
        EXPECT_EQ(used, height);
        const int spacing = step.lineSpacing == -1 ? 20 : step.lineSpacing;
        EXPECT_EQ(used, 10 + int(step.expected.size() - 1) * spacing + 4);
    }
}

TEST_F(TextTest, NoFontLaysOutNothing) {
    Graphics bare(nullptr);
    EXPECT_EQ(bare.WriteString("abc", 0, 0, 0, -1), 0);
    EXPECT_EQ(bare.WriteWordWrapped(Rect(0, 0, 10, 0), "abc"), 0);
    bare.DrawString("abc", 0, 0);
}
