// The one-line text field driven through the widget manager: typing,
// Backspace and Delete, the selection, the character limit, Enter and
// Escape, caret placement by the mouse and scrolling with the caret.
#include "framework/widgets/edit_line_widget.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tests/framework/widgets/widget_test_support.hpp"

using namespace Orvo;
using OrvoTest::FixedFont;
using OrvoTest::Log;

namespace {

constexpr int VK_SHIFT = 0x10;
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DELETE = 0x2E;

class RecordingListener : public EditLineListener {
public:
    void EditLineTextChanged(int) override { ++changes; }
    void EditLineReturn(int id) override { log.push_back("return " + std::to_string(id)); }
    void EditLineEscape(int id) override { log.push_back("escape " + std::to_string(id)); }
    Log log;
    int changes = 0;
};

// A 150 x 20 field at (10, 40) with the keyboard focus; the fixed font's
// characters are 7 pixels wide and the text starts 4 pixels in.
class EditLineTest : public ::testing::Test {
protected:
    EditLineTest() : edit(5, &listener)
    {
        FixedFont font(&drawn);
        edit.SetFont(&font);
        edit.Resize(10, 40, 150, 20);
        app.widgetManager->AddWidget(&edit);
        app.widgetManager->SetFocus(&edit);
    }
    ~EditLineTest() override { app.widgetManager->RemoveWidget(&edit); }

    void Type(const std::string& text)
    {
        for (char c : text)
            app.widgetManager->KeyChar(c);
    }
    void Key(int key)
    {
        app.widgetManager->KeyDown(key);
        app.widgetManager->KeyUp(key);
    }
    void ShiftKey(int key)
    {
        app.widgetManager->KeyDown(VK_SHIFT);
        Key(key);
        app.widgetManager->KeyUp(VK_SHIFT);
    }

    OrvoTest::TestApp app;
    Log drawn;
    RecordingListener listener;
    EditLineWidget edit;
};

TEST_F(EditLineTest, TypingBackspaceAndDeleteEditAtTheCaret)
{
    Type("1:3O");
    Type("\b0");
    EXPECT_EQ(edit.GetText(), "1:30");
    EXPECT_EQ(edit.GetCaret(), 4);
    Key(VK_HOME);
    Key(VK_DELETE);
    Type("2");
    EXPECT_EQ(edit.GetText(), "2:30");
    EXPECT_EQ(edit.GetCaret(), 1);
    // Backspace at the start and Delete at the end change nothing.
    Key(VK_HOME);
    Type("\b");
    Key(VK_END);
    Key(VK_DELETE);
    EXPECT_EQ(edit.GetText(), "2:30");
    // Control characters and Tab are not typed.
    Type(std::string("\t\x02\x7F"));
    EXPECT_EQ(edit.GetText(), "2:30");
    EXPECT_EQ(listener.changes, 8);
    EXPECT_TRUE(listener.log.empty());
}

TEST_F(EditLineTest, ASelectedTextIsReplacedByTypingAndRemovedByBackspace)
{
    edit.SetText("12:00");
    edit.SelectAll();
    EXPECT_EQ(edit.GetSelectionStart(), 0);
    EXPECT_EQ(edit.GetSelectionEnd(), 5);
    Type("5");
    EXPECT_EQ(edit.GetText(), "5");
    EXPECT_FALSE(edit.HasSelection());

    Type(":45");
    ShiftKey(VK_LEFT);
    ShiftKey(VK_LEFT);
    EXPECT_EQ(edit.GetSelectionStart(), 2);
    EXPECT_EQ(edit.GetSelectionEnd(), 4);
    Type("\b");
    EXPECT_EQ(edit.GetText(), "5:");
    // Left without Shift ends a selection at its start.
    Type("\x01");  // Ctrl+A selects everything
    Key(VK_LEFT);
    EXPECT_EQ(edit.GetCaret(), 0);
    EXPECT_FALSE(edit.HasSelection());
    ShiftKey(VK_END);
    Key(VK_DELETE);
    EXPECT_EQ(edit.GetText(), "");
    Key(VK_RIGHT);
    EXPECT_EQ(edit.GetCaret(), 0);
}

TEST_F(EditLineTest, TheTextHoldsAtMostTheCharacterLimit)
{
    EXPECT_EQ(edit.GetMaxChars(), 500);
    edit.SetText(std::string(600, '7'));
    EXPECT_EQ(edit.GetText().size(), 500u);
    Type("8");
    EXPECT_EQ(edit.GetText(), std::string(500, '7'));
    // Replacing a selection at the limit still works.
    ShiftKey(VK_LEFT);
    Type("8");
    EXPECT_EQ(edit.GetText(), std::string(499, '7') + "8");

    edit.SetMaxChars(3);
    EXPECT_EQ(edit.GetText(), "777");
    EXPECT_EQ(edit.GetCaret(), 3);
}

TEST_F(EditLineTest, EnterAndEscapeAreReported)
{
    Type("9\r");
    Type("\x1b");
    EXPECT_EQ(listener.log, (Log{"return 5", "escape 5"}));
    EXPECT_EQ(edit.GetText(), "9");
}

TEST_F(EditLineTest, AClickPlacesTheCaretAndADragOrDoubleClickSelects)
{
    edit.SetText("0123456789");
    // Character 3 covers the field's pixels 4 + 21 .. 4 + 27; its left half
    // puts the caret before it, its right half after it.
    const int left = 10 + 4;
    const struct {
        int x;
        int caret;
    } clicks[] = {{left + 24, 3}, {left + 25, 4}, {left - 3, 0}, {left + 130, 10}};
    for (const auto& click : clicks) {
        app.widgetManager->MouseMove(click.x, 50);
        app.widgetManager->MouseDown(click.x, 50, CLICK_LEFT);
        app.widgetManager->MouseUp(click.x, 50, CLICK_LEFT);
        EXPECT_EQ(edit.GetCaret(), click.caret) << click.x;
        EXPECT_FALSE(edit.HasSelection());
    }

    app.widgetManager->MouseMove(left + 14, 50);
    app.widgetManager->MouseDown(left + 14, 50, CLICK_LEFT);
    app.widgetManager->MouseMove(left + 42, 50);
    app.widgetManager->MouseUp(left + 42, 50, CLICK_LEFT);
    EXPECT_EQ(edit.GetSelectionStart(), 2);
    EXPECT_EQ(edit.GetSelectionEnd(), 6);

    app.widgetManager->MouseDown(left + 42, 50, CLICK_LEFT_DOUBLE);
    EXPECT_EQ(edit.GetSelectionStart(), 0);
    EXPECT_EQ(edit.GetSelectionEnd(), 10);
}

TEST_F(EditLineTest, TheTextScrollsToKeepTheCaretInTheField)
{
    // 142 pixels of text area hold 20 characters; the 30th is shown at the
    // right edge, and Home scrolls back.
    Type(std::string(30, 'x'));
    EXPECT_EQ(edit.GetScrollX(), 30 * 7 - 142 + 1);
    Key(VK_HOME);
    EXPECT_EQ(edit.GetScrollX(), 0);

    Key(VK_END);
    auto screen = OrvoTest::MakeScreen(200, 100);
    app.widgetManager->mImage = screen.get();
    edit.MarkDirty();
    drawn.clear();
    app.widgetManager->DrawScreen();
    app.widgetManager->mImage = nullptr;
    // Baseline: (20 - 14) / 2 + 10 = 13 below the top.
    EXPECT_EQ(drawn, (Log{std::string(30, 'x') + "@" + std::to_string(10 + 4 - 69) + ",53"}));
    // The caret is drawn at the end of the text, in the field.
    EXPECT_EQ(OrvoTest::PixelAt(screen.get(), 10 + 4 + 141, 50), 0xFF000000u);
}

}  // namespace
