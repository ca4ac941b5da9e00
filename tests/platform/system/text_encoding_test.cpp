/*
 * Checks conversion between code page 1252 and UTF-8 both ways, including characters and byte
 * sequences that have no 8-bit form.
 */
#include <gtest/gtest.h>

#include "platform/system/text_encoding.hpp"

using namespace Platform;

TEST(TextEncoding, EveryCp1252ByteSurvivesARoundTripThroughUtf8)
{
    std::string all;
    // Zero is left out; the loop uses an int because a byte counter would never reach 256.
    for (int b = 1; b < 256; ++b)
        all.push_back(char(b));
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
}

TEST(TextEncoding, HighBlockMapsToTheTypographicCharacters)
{
    EXPECT_EQ(Cp1252ToUtf8("\x80"), "\xE2\x82\xAC");      // euro
    EXPECT_EQ(Cp1252ToUtf8("\x93x\x94"), "\xE2\x80\x9Cx\xE2\x80\x9D");
    EXPECT_EQ(Cp1252ToUtf8("\xE9"), "\xC3\xA9");
    EXPECT_EQ(Utf8ToCp1252("\xC5\x92"), "\x8C");          // OE ligature
}

TEST(TextEncoding, CharactersOutsideTheCodePageAndMalformedInputAreReplaced)
{
    struct Case {
        const char* utf8;
        const char* expected;
    };
    // A truncated or stray sequence costs one question mark, but the invalid lead 0xC0 and the
    // byte after it count separately.
    const Case cases[] = {
        {"a\xE2\x98\x83" "b", "a?b"},      // snowman
        {"\xF0\x9F\x98\x80", "?"},         // emoji, four bytes
        {"\xC3", "?"},                     // truncated sequence
        {"\xC3(", "?("},                   // bad continuation keeps the next byte
        {"\x80", "?"},                     // stray continuation
        {"\xC0\xAF", "??"},                // overlong '/' (invalid lead twice)
        {"\xE0\x80\xAF", "?"},             // overlong three-byte form
        {"\xED\xA0\x80", "?"},             // surrogate
        {"\xF4\x90\x80\x80", "?"},         // above U+10FFFF
        {"\xFF", "?"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8ToCp1252(c.utf8), c.expected) << c.utf8;
    // A replacement of 0 drops the character. The literal is split so that b is not read as
    // another hex digit.
    EXPECT_EQ(Utf8ToCp1252("a\xE2\x98\x83" "b", 0), "ab");
}
