/*
 * Tests the Font base class through a minimal subclass that supplies only a text width and a
 * clone, so metrics, character widths and drawing come from the base.
 */
#include "framework/graphics/font.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "framework/graphics/graphics.hpp"
#include "framework/graphics/memory_image.hpp"

using namespace Orvo;

namespace {

// The smallest concrete font: widths from TextWidth only.
class LengthFont : public Font {
public:
    int TextWidth(const std::string& text) override { return int(text.size()) * 7; }
    Font* Clone() override { return new LengthFont(*this); }
};

}  // namespace

TEST(Font, MetricsDeriveFromTheFourFields) {
    LengthFont f;
    EXPECT_EQ(f.GetAscent(), 0);
    EXPECT_EQ(f.GetHeight(), 0);
    f.ascent = 11;
    f.ascentPadding = 2;
    f.height = 15;
    f.lineSpacingOffset = -3;
    EXPECT_EQ(f.GetTopPadding(), 2);
    // Descent is height less ascent, 15 - 11 = 4; the padding takes no part.
    EXPECT_EQ(f.GetDescent(), 4);
    EXPECT_EQ(f.GetLineSpacingExtra(), -3);
    // The negative offset tightens the lines: 15 - 3 = 12.
    EXPECT_EQ(f.GetLineSpacing(), 12);

    // Clone returns a raw new object, so the caller must own it.
    std::unique_ptr<Font> copy(f.Clone());
    EXPECT_EQ(copy->GetAscent(), 11);
    EXPECT_EQ(copy->GetTopPadding(), 2);
    EXPECT_EQ(copy->GetLineSpacing(), 12);
}

TEST(Font, CharacterWidthsComeFromTextWidthAndIgnoreThePreviousCharacter) {
    LengthFont f;
    EXPECT_EQ(f.CharWidth('x'), 7);
    EXPECT_EQ(f.KernedCharWidth('V', 'A'), 7);
    EXPECT_EQ(f.KernedCharWidth('V', 0), 7);
}

TEST(Font, BaseFontDrawsNothing) {
    MemoryImage dest;
    dest.Create(4, 4);
    LengthFont f;
    Graphics g(&dest);
    g.SetFont(&f);
    g.SetColor(Color(255, 0, 0));
    g.DrawString("abc", 0, 2);
    const uint32_t* bits = dest.GetBits();
    // All 4 x 4 pixels must still be zero; any opaque red drawn would show up as non-zero.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(bits[i], 0u);
}
