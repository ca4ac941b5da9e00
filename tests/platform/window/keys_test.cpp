/*
 * Checks how key presses and typed text become window messages. The translator passes each message
 * to a callback, which the fixture records in order; tests feed it key downs, text and key ups,
 * then compare the sequence or single flag bits. Held Ctrl and Alt carry over from one call to the
 * next and decide between ordinary and system messages, so the order of the calls matters.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/window/keys.hpp"

using namespace Platform;

namespace {

struct Sent {
    MessageKind kind;
    uint64_t wparam;
    int64_t lparam;
};

class KeyTranslatorTest : public ::testing::Test {
protected:
    std::vector<Sent> sent;
    // The callback captures this and writes to sent, so a fixture must not be copied, and sent is
    // declared before the translator.
    KeyTranslator keys{[this](MessageKind k, uint64_t w, int64_t l) { sent.push_back({k, w, l}); }};

    // Leaves out lparam so that whole sequences can be compared; tests that care about its bits
    // look at sent directly.
    std::vector<std::pair<MessageKind, uint64_t>> Kinds() const
    {
        std::vector<std::pair<MessageKind, uint64_t>> out;
        for (const Sent& s : sent)
            out.emplace_back(s.kind, s.wparam);
        return out;
    }
};

using KV = std::vector<std::pair<MessageKind, uint64_t>>;

}  // namespace

TEST_F(KeyTranslatorTest, LetterGivesKeyDownCharKeyUp)
{
    keys.KeyDown('A', false, false);
    keys.Text("a");
    keys.KeyUp('A', false);
    EXPECT_EQ(Kinds(), (KV{{MessageKind::KeyDown, 0x41}, {MessageKind::Char, 'a'}, {MessageKind::KeyUp, 0x41}}));
    // Down: repeat count 1, not previously down; up: previously down and released.
    EXPECT_EQ(sent[0].lparam & (KeyWasDown | KeyReleased), 0);
    EXPECT_EQ(sent[0].lparam & KeyRepeatCountMask, 1);
    // Both sides are narrowed to 32 bits, so that sign extension in the 64-bit lparam cannot
    // affect the comparison.
    EXPECT_EQ(uint32_t(sent[2].lparam) & (KeyWasDown | KeyReleased), uint32_t(KeyWasDown | KeyReleased));
}

TEST_F(KeyTranslatorTest, AutoRepeatSetsPreviousStateBitAndRepeatsTheCharacter)
{
    keys.KeyDown('A', false, false);
    keys.Text("a");
    keys.KeyDown('A', false, true);
    keys.Text("a");
    keys.KeyUp('A', false);
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[2].kind, MessageKind::KeyDown);
    // The repeated key down, the third message, marks the key as already held.
    EXPECT_NE(sent[2].lparam & KeyWasDown, 0);
    EXPECT_EQ(sent[3].kind, MessageKind::Char);
}

// The keyboard holds Enter while a pad's button pressing Enter is let go:
// the keyboard's next repeat is of a held key, not a new press.
TEST_F(KeyTranslatorTest, ARepeatAfterAnotherSourceLetTheKeyGoIsStillAHeldKey)
{
    // Return types its character without any Text call, so three key downs with their characters
    // and one key up make seven messages, and index 5 is the last key down.
    keys.KeyDown(Vk::Return, false, false);
    keys.KeyDown(Vk::Return, false, false, 0, true);
    keys.KeyUp(Vk::Return, false);
    keys.KeyDown(Vk::Return, false, true);
    // Each key down types its carriage return.
    ASSERT_EQ(sent.size(), 7u);
    EXPECT_EQ(sent[5].kind, MessageKind::KeyDown);
    EXPECT_NE(sent[5].lparam & KeyWasDown, 0);
}

TEST_F(KeyTranslatorTest, AltCombinationsAreSystemKeys)
{
    // Alt marks the keys that follow as system keys until it is released, and its own down and up
    // are system messages too. The letter's character still comes from Text, as SysChar.
    keys.KeyDown(Vk::LMenu, false, false);  // left Alt arrives as the generic code
    keys.KeyDown('R', false, false);
    keys.Text("r");
    keys.KeyUp('R', false);
    keys.KeyUp(Vk::Menu, false);
    EXPECT_EQ(Kinds(), (KV{{MessageKind::SysKeyDown, Vk::Menu},
                           {MessageKind::SysKeyDown, 'R'},
                           {MessageKind::SysChar, 'r'},
                           {MessageKind::SysKeyUp, 'R'},
                           {MessageKind::SysKeyUp, Vk::Menu}}));
    EXPECT_NE(sent[1].lparam & KeyAltDown, 0);
}

TEST_F(KeyTranslatorTest, AltEnterTypesSystemCarriageReturnAndF10IsASystemKey)
{
    keys.KeyDown(Vk::Menu, false, false);
    keys.KeyDown(Vk::Return, false, false);
    keys.KeyUp(Vk::Return, false);
    keys.KeyUp(Vk::Menu, false);
    // Alt is already up here, so F10 is a system key by itself.
    keys.KeyDown(Vk::F10, false, false);
    keys.KeyUp(Vk::F10, false);
    EXPECT_EQ(Kinds(), (KV{{MessageKind::SysKeyDown, Vk::Menu},
                           {MessageKind::SysKeyDown, Vk::Return},
                           {MessageKind::SysChar, 0x0D},
                           {MessageKind::SysKeyUp, Vk::Return},
                           {MessageKind::SysKeyUp, Vk::Menu},
                           {MessageKind::SysKeyDown, Vk::F10},
                           {MessageKind::SysKeyUp, Vk::F10}}));
}

TEST_F(KeyTranslatorTest, CtrlAltIsNotASystemCombinationAndTypesLayoutText)
{
    // AltGr arrives as Ctrl+Alt: the keys are ordinary and the typed text counts.
    keys.KeyDown(Vk::Control, false, false);
    // With Ctrl already down, Alt arrives as an ordinary key down, and E neither becomes a system
    // key nor types a control character. The euro sign is then sent as its code page 1252 byte,
    // 0x80.
    keys.KeyDown(Vk::Menu, true, false);
    keys.KeyDown('E', false, false);
    keys.Text("\xE2\x82\xAC");  // euro sign
    EXPECT_EQ(Kinds(), (KV{{MessageKind::KeyDown, Vk::Control},
                           {MessageKind::KeyDown, Vk::Menu},
                           {MessageKind::KeyDown, 'E'},
                           {MessageKind::Char, 0x80}}));
}

TEST_F(KeyTranslatorTest, ControlCharactersFollowTheirKeyDown)
{
    struct Case {
        bool ctrl;
        uint8_t vk;
        int ch;  // -1: no character
    };
    // For Ctrl with a letter the character is the key code minus 0x40: C is 0x43 and gives 0x03, Z
    // is 0x5A and gives 0x1A. Plain C gives none here, because letters without Ctrl wait for Text.
    const Case cases[] = {
        {false, Vk::Return, 0x0D}, {false, Vk::Back, 0x08}, {false, Vk::Tab, 0x09},
        {false, Vk::Escape, 0x1B}, {true, 'C', 0x03},       {true, 'A', 0x01},
        {true, 'Z', 0x1A},         {true, Vk::Return, 0x0A}, {true, Vk::Back, 0x7F},
        {true, Vk::Oem4, 0x1B},    {true, Vk::Tab, -1},     {false, Vk::Delete, -1},
        {false, Vk::F1, -1},       {false, 'C', -1},
    };
    for (const Case& c : cases) {
        sent.clear();
        // Forgets a Ctrl held by the previous case, which never released it.
        keys.Reset();
        if (c.ctrl)
            keys.KeyDown(Vk::Control, false, false);
        // Drops the message of the Ctrl press itself, so that the key under test is the first one
        // recorded.
        sent.clear();
        keys.KeyDown(c.vk, false, false);
        if (c.ch < 0) {
            EXPECT_EQ(sent.size(), 1u) << "vk " << int(c.vk);
        } else {
            ASSERT_EQ(sent.size(), 2u) << "vk " << int(c.vk);
            EXPECT_EQ(sent[1].kind, MessageKind::Char);
            EXPECT_EQ(sent[1].wparam, uint64_t(c.ch)) << "vk " << int(c.vk);
        }
    }
}

TEST_F(KeyTranslatorTest, TextWhileCtrlHeldIsIgnoredAndUnmappableCharactersAreDropped)
{
    keys.KeyDown(Vk::Control, false, false);
    keys.KeyDown('C', false, false);
    keys.Text("c");  // some systems deliver it: the control character already came
    keys.KeyUp('C', false);
    keys.KeyUp(Vk::Control, false);
    // Only the text typed after Ctrl was released is compared below.
    sent.clear();
    // One call can carry several characters. The snowman is left out altogether, not replaced by a
    // question mark.
    keys.Text("\xC3\xA9\xE2\x98\x83x");  // e-acute, snowman (no 8-bit form), x
    EXPECT_EQ(Kinds(), (KV{{MessageKind::Char, 0xE9}, {MessageKind::Char, 'x'}}));
}

TEST_F(KeyTranslatorTest, ResetForgetsHeldModifiers)
{
    keys.KeyDown(Vk::Menu, false, false);
    // Alt is never released here; without the reset, R would arrive as SysKeyDown.
    keys.Reset();
    sent.clear();
    keys.KeyDown('R', false, false);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].kind, MessageKind::KeyDown);
    EXPECT_FALSE(keys.AltHeld());
}
