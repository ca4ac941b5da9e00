// The list box and the edit box: scrolling and hover arithmetic, selection
// and its report, drawing of the marked items, and the edit box's caret,
// keys and accepted characters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/graphics/font.hpp"
#include "framework/graphics/graphics.hpp"
#include "framework/graphics/memory_image.hpp"
#include "game/ui/edit_box.hpp"
#include "game/ui/list_box.hpp"
#include "tests/support/ui_test_access.hpp"

namespace {

// 'i' is 4 pixels wide, 'W' 12, every other character 8; lines are 20 high.
// Records the texts it draws.
class FixedFont : public Orvo::Font {
public:
    FixedFont() { ascent = 16, height = 20; }
    int TextWidth(const std::string& text) override
    {
        int w = 0;
        for (char c : text)
            w += c == 'i' ? 4 : c == 'W' ? 12 : 8;
        return w;
    }
    void DrawText(Orvo::Graphics*, int, int, const std::string& text, const Orvo::Color& color,
                  const Orvo::Rect&) override
    {
        draws.push_back({text, color});
    }
    Font* Clone() override { return new FixedFont(*this); }
    struct Draw {
        std::string text;
        Orvo::Color color;
    };
    std::vector<Draw> draws;
};

class SelectListener : public sListener {
public:
    void OnListSelect(std::string list, std::string item) override { events.push_back(list + ":" + item); }
    std::vector<std::string> events;
};

// A box at (10, 50), 200 x 100, with a font of line height 20.
struct ListFixture {
    ListFixture(int count)
    {
        box.name = "list";
        box.x = 10, box.y = 50, box.width = 200, box.height = 100;
        box.SetVisible(true);
        UiTestAccess::Of(box).font = &font;
        UiTestAccess::Of(box).lineHeight = 20;
        box.SetListener(&listener);
        for (int i = 0; i < count; ++i)
            box.AddItem("item" + std::to_string(i));
    }
    FixedFont font;
    SelectListener listener;
    sListBox box;
};

TEST(ListBox, AddingSelectsTheNewItemAndScrollsItIntoView)
{
    ListFixture f(3);
    EXPECT_EQ(f.box.Selected(), 2);
    EXPECT_EQ(f.box.GetSelectedText(), "item2");
    f.box.AddItem("");
    EXPECT_EQ(f.box.Items().size(), 3u);

    ListFixture ten(10);
    // Item 9 ends at 50 + 200 = 250, 100 below the box's bottom.
    EXPECT_EQ(UiTestAccess::Of(ten.box).scroll, -100);
    EXPECT_EQ(ten.box.ItemOverflow(9), 0);
    EXPECT_EQ(ten.box.ItemOverflow(0), -100);

    EXPECT_EQ(ten.box.Clear(), -1);
    EXPECT_EQ(ten.box.Selected(), -1);
    EXPECT_EQ(ten.box.Hover(), -1);
    EXPECT_EQ(ten.box.GetSelectedText(), "");
}

TEST(ListBox, TenItemsOfTwentyPixelsScrollInStepsWhileAnEndOverflows)
{
    ListFixture f(10);
    f.box.Select(0);
    EXPECT_EQ(UiTestAccess::Of(f.box).scroll, 0);
    // The step is not cut to the overflow: the list ends 28 pixels early.
    const int downOverflow[] = {100, 68, 36, 4, 0};
    const int downScroll[] = {-32, -64, -96, -128, -128};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(f.box.ScrollDown(32), downOverflow[i]) << i;
        EXPECT_EQ(UiTestAccess::Of(f.box).scroll, downScroll[i]) << i;
    }
    const int upOverflow[] = {-128, -96, -64, -32, 0};
    const int upScroll[] = {-96, -64, -32, 0, 0};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(f.box.ScrollUp(32), upOverflow[i]) << i;
        EXPECT_EQ(UiTestAccess::Of(f.box).scroll, upScroll[i]) << i;
    }
    // The wheel scrolls the same way.
    f.box.MouseWheel(0, 0, -32);
    EXPECT_EQ(UiTestAccess::Of(f.box).scroll, -32);
    f.box.MouseWheel(0, 0, 32);
    EXPECT_EQ(UiTestAccess::Of(f.box).scroll, 0);

    sListBox empty;
    EXPECT_EQ(empty.ScrollDown(32), 0);
    EXPECT_EQ(empty.ScrollUp(32), 0);
}

// An item's overflow at each end of the box, at the bound and one pixel to
// either side: an item starting at the box's top or ending at its bottom
// fits.
TEST(ListBox, AnItemOverflowsOnlyOncePastAnEdgeOfTheBox)
{
    ListFixture f(10);
    struct Case {
        int item, scroll, overflow;
    };
    const Case cases[] = {
        {0, 1, 0},   {0, 0, 0},   {0, -1, -1},  {0, -20, -20},  // the top at 50
        {4, -1, 0},  {4, 0, 0},   {4, 1, 1},                    // the bottom at 150
        {5, -21, 0}, {5, -20, 0}, {5, -19, 1},  {9, -100, 0},  {9, -99, 1},
    };
    for (const Case& c : cases) {
        UiTestAccess::Of(f.box).scroll = c.scroll;
        EXPECT_EQ(f.box.ItemOverflow(c.item), c.overflow) << c.item << " at " << c.scroll;
    }
}

TEST(ListBox, HoverFollowsThePointerAndAClickSelectsAndReports)
{
    ListFixture f(10);
    f.box.Select(0);
    struct Case {
        int scroll, x, y, hover;
    };
    const Case cases[] = {
        {0, 20, 50, 0},      {0, 20, 69, 0},     {0, 20, 70, 1},    {0, 210, 149, 4},  {0, 211, 100, -1},
        {-128, 20, 60, 6},   {-128, 20, 120, 9}, {-128, 20, 129, -1}, {0, 20, 151, -1}, {0, 9, 60, -1},
    };
    for (const Case& c : cases) {
        UiTestAccess::Of(f.box).scroll = c.scroll;
        f.box.MouseMove(c.x, c.y);
        EXPECT_EQ(f.box.Hover(), c.hover) << c.scroll << " " << c.x << "," << c.y;
    }
    // Below the last of three items nothing is hovered.
    ListFixture three(3);
    three.box.MouseMove(20, 140);
    EXPECT_EQ(three.box.Hover(), -1);
    EXPECT_FALSE(three.box.MouseDown(20, 140, 1));

    UiTestAccess::Of(f.box).scroll = 0;
    f.box.MouseMove(20, 95);
    EXPECT_TRUE(f.box.MouseDown(20, 95, -1));
    EXPECT_EQ(f.box.Selected(), 2);
    EXPECT_EQ(f.listener.events, std::vector<std::string>{"list:item2"});
    EXPECT_FALSE(f.box.MouseUp(20, 95, 1));
}

TEST(ListBox, WithoutAFontPointerMovesHoverNothingAndNothingIsDrawn)
{
    sListBox box;
    box.x = 0, box.y = 0, box.width = 100, box.height = 100, box.SetVisible(true);
    box.AddItem("a");
    box.MouseMove(10, 10);
    EXPECT_EQ(box.Hover(), -1);
    EXPECT_FALSE(box.MouseDown(10, 10, 1));
    Orvo::MemoryImage dest;
    dest.Create(100, 100);
    Orvo::Graphics g(&dest);
    box.Draw(&g);
    for (int i = 0; i < 100 * 100; ++i)
        ASSERT_EQ(dest.GetBits()[i], 0u);
}

TEST(ListBox, RemovingAndFindingItems)
{
    ListFixture f(4);
    EXPECT_EQ(f.box.FindItem("item1"), 1);
    EXPECT_EQ(f.box.FindItem("nobody"), -1);
    f.box.Select(1);
    f.box.SelectByText("nobody");
    EXPECT_EQ(f.box.Selected(), 1);
    f.box.Select(7);
    EXPECT_EQ(f.box.Selected(), 1);
    f.box.RemoveItem(-1);
    f.box.RemoveItem(4);
    EXPECT_EQ(f.box.Items().size(), 4u);
    f.box.RemoveItemByText("item1");
    EXPECT_EQ(f.box.Items(), (std::vector<std::string>{"item0", "item2", "item3"}));
    EXPECT_EQ(f.box.Selected(), 2);  // the last one
    f.box.RemoveItem(0), f.box.RemoveItem(0), f.box.RemoveItem(0);
    EXPECT_EQ(f.box.Selected(), -1);
    EXPECT_EQ(f.box.Hover(), -1);
}

TEST(ListBox, TheHoveredSelectedItemIsMarkedOnceInTheSelectedColour)
{
    ListFixture f(3);
    UiTestAccess::Of(f.box).itemColor = Orvo::Color(255, 255, 255, 255);
    UiTestAccess::Of(f.box).hoverColor = Orvo::Color(255, 0, 0, 255);
    UiTestAccess::Of(f.box).selectedColor = Orvo::Color(0, 255, 0, 255);
    Orvo::MemoryImage dest;
    dest.Create(300, 200);
    Orvo::Graphics g(&dest);

    UiTestAccess::Of(f.box).hover = 2;  // the selected one
    f.box.Draw(&g);
    ASSERT_EQ(f.font.draws.size(), 4u);
    EXPECT_EQ(f.font.draws[3].text, "item2");
    EXPECT_EQ(f.font.draws[3].color, UiTestAccess::Of(f.box).selectedColor);

    f.font.draws.clear();
    UiTestAccess::Of(f.box).hover = 0;
    f.box.Draw(&g);
    ASSERT_EQ(f.font.draws.size(), 5u);
    EXPECT_EQ(f.font.draws[4].text, "item0");
    EXPECT_EQ(f.font.draws[4].color, UiTestAccess::Of(f.box).hoverColor);
    // The outline of the selected item: its top left corner at (10, 90).
    EXPECT_NE(dest.GetBits()[90 * 300 + 10], 0u);
}

// A box at (100, 10), 150 x 30, with the fixed font and room for 10
// characters.
struct EditFixture {
    EditFixture()
    {
        box.x = 100, box.y = 10, box.width = 150, box.height = 30;
        box.SetVisible(true);
        UiTestAccess::Of(box).font = &font;
        box.SetMaxLength(10);
        UiTestAccess::Of(box).caretHeight = 30;
    }
    void Type(const std::string& s)
    {
        for (char c : s)
            box.KeyChar(c);
    }
    FixedFont font;
    sEditBox box;
};

TEST(EditBox, TheCaretGoesBeforeACharacterClickedInItsLeftHalfAndAfterItInItsRightHalf)
{
    EditFixture f;
    f.box.SetText("aWi");  // 8 + 12 + 4 pixels
    EXPECT_EQ(UiTestAccess::Of(f.box).caretIndex, 2);
    EXPECT_EQ(UiTestAccess::Of(f.box).caretX, 24);
    struct Case {
        int px, index, caretX;
    };
    const Case cases[] = {
        {90, -1, 0}, {100, -1, 0}, {103, -1, 0}, {104, 0, 8},  {105, 0, 8},   {110, 0, 8},
        {114, 1, 20}, {115, 1, 20}, {117, 1, 20}, {122, 2, 24}, {200, 2, 24},
    };
    for (const Case& c : cases) {
        f.box.SetCaretFromX(c.px);
        EXPECT_EQ(UiTestAccess::Of(f.box).caretIndex, c.index) << c.px;
        EXPECT_EQ(UiTestAccess::Of(f.box).caretX, c.caretX) << c.px;
    }
    // A press inside the box places the caret and still reaches the screen.
    EXPECT_FALSE(f.box.MouseDown(103, 20, 1));
    EXPECT_TRUE(UiTestAccess::Of(f.box).selecting);
    EXPECT_EQ(UiTestAccess::Of(f.box).caretIndex, -1);
    f.box.MouseMove(130, 20);
    EXPECT_EQ(UiTestAccess::Of(f.box).caretIndex, 2);
    f.box.MouseMove(300, 20);  // outside: the selection ends
    EXPECT_FALSE(UiTestAccess::Of(f.box).selecting);
}

TEST(EditBox, AcceptsLettersDigitsSpaceAndAccentedBytesUpToTheMaximumLength)
{
    EditFixture f;
    f.Type("-_.!~");
    EXPECT_EQ(f.box.GetText(), "");
    f.Type("Ab 9");
    f.box.KeyChar(char(233));
    f.box.KeyChar(char(191));
    EXPECT_EQ(f.box.GetText(), std::string("Ab 9") + char(233));
    f.Type("xyzuvwrst");
    EXPECT_EQ(f.box.GetText().size(), 10u);
    EXPECT_EQ(f.box.GetText(), std::string("Ab 9") + char(233) + "xyzuv");
    EXPECT_EQ(UiTestAccess::Of(f.box).caretIndex, 9);
    EXPECT_EQ(UiTestAccess::Of(f.box).caretX, 80);
}

// Every byte: a space, digits, ASCII letters and the bytes from 192 up
// enter; everything else is ignored.
TEST(EditBox, EachByteIsAcceptedOnlyWhenItIsASpaceADigitALetterOrFrom192Up)
{
    for (int c = 0; c < 256; ++c) {
        const bool accepted = c == ' ' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                              (c >= 'a' && c <= 'z') || c >= 192;
        EditFixture f;
        f.box.KeyChar(char(c));
        EXPECT_EQ(f.box.GetText(), accepted ? std::string(1, char(c)) : std::string()) << c;
    }
}

TEST(EditBox, KeysMoveTheCaretAndEraseAroundIt)
{
    EditFixture f;
    f.box.KeyDown(8);  // Backspace at the start of an empty box
    f.box.KeyDown(46);
    EXPECT_EQ(UiTestAccess::Of(f.box).caretIndex, -1);
    f.Type("ac");
    f.box.KeyDown(36);  // Home
    EXPECT_EQ(UiTestAccess::Of(f.box).caretIndex, -1);
    EXPECT_EQ(UiTestAccess::Of(f.box).caretX, 0);
    f.box.KeyDown(8);  // nothing before the caret
    EXPECT_EQ(f.box.GetText(), "ac");
    f.box.KeyDown(39);  // Right
    f.box.KeyChar('W');
    EXPECT_EQ(f.box.GetText(), "aWc");
    EXPECT_EQ(UiTestAccess::Of(f.box).caretIndex, 1);
    EXPECT_EQ(UiTestAccess::Of(f.box).caretX, 20);
    f.box.KeyDown(46);  // Delete after the caret
    EXPECT_EQ(f.box.GetText(), "aW");
    f.box.KeyDown(46);  // at the end: nothing
    EXPECT_EQ(f.box.GetText(), "aW");
    f.box.KeyDown(8);
    EXPECT_EQ(f.box.GetText(), "a");
    EXPECT_EQ(UiTestAccess::Of(f.box).caretIndex, 0);
    EXPECT_EQ(UiTestAccess::Of(f.box).caretX, 8);
    f.box.KeyDown(37);
    f.box.KeyDown(37);  // already at the start
    EXPECT_EQ(UiTestAccess::Of(f.box).caretIndex, -1);
    EXPECT_EQ(UiTestAccess::Of(f.box).caretX, 0);
    f.box.KeyDown(35);  // End
    EXPECT_EQ(UiTestAccess::Of(f.box).caretIndex, 0);
    EXPECT_EQ(UiTestAccess::Of(f.box).caretX, 8);
}

TEST(EditBox, WithoutAFontOnlyTheCaretIsDrawnAndCharactersStillEnter)
{
    sEditBox box;
    box.x = 2, box.y = 3, box.width = 50, box.height = 10, UiTestAccess::Of(box).caretHeight = 10;
    box.SetVisible(true);
    box.SetMaxLength(5);
    UiTestAccess::Of(box).color = Orvo::Color(255, 255, 255, 255);
    box.KeyChar('a');
    box.SetCaretFromX(30);
    EXPECT_EQ(box.GetText(), "a");
    EXPECT_EQ(UiTestAccess::Of(box).caretX, 0);
    EXPECT_EQ(UiTestAccess::Of(box).caretIndex, 0);
    // A click on the box's left edge puts the caret before the text, even
    // where no character has a width.
    box.SetCaretFromX(2);
    EXPECT_EQ(UiTestAccess::Of(box).caretIndex, -1);
    EXPECT_EQ(UiTestAccess::Of(box).caretX, 0);
    Orvo::MemoryImage dest;
    dest.Create(60, 20);
    Orvo::Graphics g(&dest);
    box.Draw(&g);
    EXPECT_NE(dest.GetBits()[5 * 60 + 3], 0u);  // the caret, 3 wide
    EXPECT_EQ(dest.GetBits()[5 * 60 + 6], 0u);
}

}  // namespace

namespace {

TEST(TextEntryBoxes, AFontNameThatNamesNoFontEndsTheReading)
{
    sListBox list;
    list.properties = {{"_intX", "5"}, {"_colorItemSel", "255"}, {"_strFontName", "NO_SUCH_FONT"}, {"_intY", "7"}};
    list.ReadOwnProperties();
    EXPECT_EQ(list.x, 5);
    EXPECT_EQ(list.y, 0);
    EXPECT_EQ(UiTestAccess::Of(list).hoverColor, Orvo::Color(255, 0, 0, 255));
    EXPECT_EQ(UiTestAccess::Of(list).selectedColor, Orvo::Color(0, 255, 0, 0));
    EXPECT_EQ(list.LineHeight(), 0);

    sEditBox edit;
    edit.properties = {{"_intHeight", "30"}, {"_intNumChar", "-3"}};
    edit.ReadOwnProperties();
    EXPECT_EQ(UiTestAccess::Of(edit).caretHeight, 30);
    EXPECT_EQ(edit.MaxLength(), 0);  // a negative limit takes nothing
    edit.KeyChar('a');
    EXPECT_EQ(edit.GetText(), "");

    sEditBox cut;
    cut.properties = {{"_intHeight", "30"}, {"_strFontName", "NO_SUCH_FONT"}, {"_intNumChar", "8"}};
    cut.ReadOwnProperties();
    EXPECT_EQ(UiTestAccess::Of(cut).caretHeight, 0);
    EXPECT_EQ(cut.MaxLength(), 0);
}

}  // namespace
