/*
 * Pins down a bit stream that fills each byte from its lowest bit, stores multi-byte values low
 * byte first and puts a 16-bit length before a string. Fixed byte tables check writers and readers
 * apart from each other, then a seeded random run checks that they agree at shifting bit offsets.
 * The later tests cover reads past the end, damaged string headers, overlong strings, and what
 * clearing or replacing the data does to the positions. Reading and writing keep separate
 * positions in one buffer, so a test can write and then read back without rewinding.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "framework/app/buffer.hpp"

using Orvo::Buffer;

namespace {

// An empty buffer gives null data; the check turns that into an empty vector, so such a case
// compares like the others.
std::vector<uint8_t> Bytes(const Buffer& buffer)
{
    const uint8_t* data = buffer.GetData();
    return data == nullptr ? std::vector<uint8_t>() : std::vector<uint8_t>(data, data + buffer.GetDataLength());
}

// SetData leaves both positions alone, and on a new buffer that means reading starts at bit 0.
Buffer FromBytes(const std::vector<uint8_t>& bytes)
{
    Buffer buffer;
    buffer.SetData(bytes.data(), bytes.size());
    return buffer;
}

}  // namespace

TEST(Buffer, WritersProduceTheStreamLayout)
{
    struct Case {
        const char* name;
        void (*write)(Buffer&);
        std::vector<uint8_t> bytes;
        // Counts the bits written, not the bits the bytes could hold: 4 bits still take one byte.
        int64_t bitSize;
    } cases[] = {
        {"bits 5/3 then 1/1", [](Buffer& b) { b.WriteBits(5, 3); b.WriteBits(1, 1); }, {0x0D}, 4},
        {"bit then byte straddles", [](Buffer& b) { b.WriteBits(1, 1); b.WriteByte(0xFF); }, {0xFF, 0x01}, 9},
        {"short", [](Buffer& b) { b.WriteShort(0x1234); }, {0x34, 0x12}, 16},
        {"long negative", [](Buffer& b) { b.WriteLong(-2); }, {0xFE, 0xFF, 0xFF, 0xFF}, 32},
        {"long", [](Buffer& b) { b.WriteLong(0x12345678); }, {0x78, 0x56, 0x34, 0x12}, 32},
        {"string", [](Buffer& b) { b.WriteString("abc"); }, {3, 0, 'a', 'b', 'c'}, 40},
        {"empty string", [](Buffer& b) { b.WriteString(""); }, {0, 0}, 16},
        {"boolean is a byte", [](Buffer& b) { b.WriteBoolean(true); b.WriteBoolean(false); }, {1, 0}, 16},
        {"byte keeps low 8 bits", [](Buffer& b) { b.WriteByte(0x1AB); }, {0xAB}, 8},
        {"32 bits", [](Buffer& b) { b.WriteBits(-1, 32); }, {0xFF, 0xFF, 0xFF, 0xFF}, 32},
        {"0 bits", [](Buffer& b) { b.WriteBits(7, 0); }, {}, 0},
        {"unaligned short", [](Buffer& b) { b.WriteBits(0, 4); b.WriteShort(0xABCD); }, {0xD0, 0xBC, 0x0A}, 20},
        {"bytes", [](Buffer& b) { const uint8_t d[] = {9, 8, 7}; b.WriteBytes(d, 3); }, {9, 8, 7}, 24},
    };
    // Two rows traced: 5 is 101 in bits 0 to 2 and the 1 lands in bit 3, giving 1101 or 0x0D. The
    // unaligned short is 0xABCD moved up 4 bits, 0xABCD0, stored low byte first as D0 BC 0A.
    for (const Case& c : cases) {
        Buffer buffer;
        c.write(buffer);
        EXPECT_EQ(Bytes(buffer), c.bytes) << c.name;
        EXPECT_EQ(buffer.GetDataBitSize(), c.bitSize) << c.name;
        // The length rounds a started byte up: 9 bits make 2 bytes.
        EXPECT_EQ(buffer.GetDataLength(), c.bytes.size()) << c.name;
    }
}

TEST(Buffer, ReadersDecodeTheStreamLayout)
{
    Buffer bits = FromBytes({0x05});
    // The highest bit read acts as the sign: 101 is 5 unsigned and 5 - 8 = -3 signed.
    EXPECT_EQ(bits.ReadBits(3, true), -3);
    bits.RewindRead();
    EXPECT_EQ(bits.ReadBits(3, false), 5);

    Buffer values = FromBytes({0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 'h', 'i', 7});
    EXPECT_EQ(values.ReadShort(), 0x1234);
    EXPECT_EQ(values.ReadLong(), -1);
    // The short comes back unsigned, so two 0xFF bytes give 65535 and not -1.
    EXPECT_EQ(values.ReadShort(), 0xFFFF);
    EXPECT_EQ(values.ReadString(), "hi");
    // The byte here is 7: a value other than 1 also counts as true.
    EXPECT_TRUE(values.ReadBoolean());
    EXPECT_TRUE(values.AtEnd());

    Buffer wide = FromBytes({0x80, 0, 0, 0x80});
    // At full width the sign bit is already in place, so there is nothing to extend; the next read
    // takes only the first byte, 0x80, as -128.
    EXPECT_EQ(wide.ReadBits(32, true), int(0x80000080u));
    wide.RewindRead();
    EXPECT_EQ(wide.ReadBits(8, true), -128);
    EXPECT_EQ(wide.ReadBits(0, true), 0);
}

TEST(Buffer, MixedWidthsRoundTripAtEveryAlignment)
{
    // The fixed seed gives the same sequence on each run, so a failing item can be reproduced.
    std::mt19937 random(1234);
    struct Item {
        int kind;
        int value;
        int bits;
    };
    std::vector<Item> items;
    Buffer buffer;
    for (int i = 0; i < 2000; ++i) {
        // The last number, 0 to 32, is a bit width for kind 0 and both the length and the letter
        // of the string for kind 5. Odd widths are what push the following items off byte
        // boundaries.
        Item item{int(random() % 6), int(random()), int(random() % 33)};
        switch (item.kind) {
        case 0: buffer.WriteBits(item.value, item.bits); break;
        case 1: buffer.WriteByte(item.value); break;
        case 2: buffer.WriteShort(item.value); break;
        case 3: buffer.WriteLong(item.value); break;
        case 4: buffer.WriteBoolean(item.value & 1); break;
        case 5: buffer.WriteString(std::string(size_t(item.bits), char('a' + item.bits))); break;
        }
        items.push_back(item);
    }
    // The stream carries no type marks, so the items must be read in the order and with the widths
    // they were written.
    for (const Item& item : items) {
        switch (item.kind) {
        case 0: {
            // Shifting a 32-bit value by 32 is undefined, hence the separate case; a width of 3
            // gives 8 - 1 = 7.
            uint32_t mask = item.bits == 32 ? ~0u : (1u << item.bits) - 1;
            ASSERT_EQ(uint32_t(buffer.ReadBits(item.bits, false)), uint32_t(item.value) & mask);
            break;
        }
        case 1: ASSERT_EQ(buffer.ReadByte(), item.value & 0xFF); break;
        case 2: ASSERT_EQ(buffer.ReadShort(), item.value & 0xFFFF); break;
        case 3: ASSERT_EQ(buffer.ReadLong(), item.value); break;
        case 4: ASSERT_EQ(buffer.ReadBoolean(), bool(item.value & 1)); break;
        case 5: ASSERT_EQ(buffer.ReadString(), std::string(size_t(item.bits), char('a' + item.bits))); break;
        }
    }
    // The end is judged in bits, since the last byte may be only partly used.
    EXPECT_TRUE(buffer.AtEnd());
}

TEST(Buffer, ReadingPastTheEndStaysInside)
{
    // An unaligned byte read needs the next byte: at bit 3 of a one-byte
    // buffer nothing is read and the position stays.
    Buffer one = FromBytes({0xFF});
    EXPECT_EQ(one.ReadBits(3, false), 7);
    EXPECT_EQ(one.ReadByte(), 0);
    EXPECT_EQ(one.GetReadBitPos(), 3);
    // ReadBits stops at the end with the bits it got; the sign extension
    // starts at the requested width, not where the data ended.
    EXPECT_EQ(one.ReadBits(16, false), 0x1F);
    // Five set bits were left after the first three, which gives 0x1F and leaves the position at
    // bit 8.
    EXPECT_EQ(one.GetReadBitPos(), 8);
    one.SetReadBitPos(3);
    // The sign fill covers bits 16 to 31 only, so bits 5 to 15 stay zero: 0xFFFF0000 | 0x1F.
    EXPECT_EQ(one.ReadBits(16, true), int(0xFFFF001Fu));

    Buffer empty;
    EXPECT_EQ(empty.GetData(), nullptr);
    EXPECT_TRUE(empty.AtEnd());
    EXPECT_EQ(empty.ReadByte(), 0);
    EXPECT_EQ(empty.ReadLong(), 0);
    EXPECT_EQ(empty.ReadString(), "");
    EXPECT_EQ(empty.ReadBits(32, true), 0);
    // The non-zero start values show that ReadBytes writes zeros over the output and does not
    // leave it as it was.
    uint8_t out[4] = {1, 2, 3, 4};
    empty.ReadBytes(out, 4);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), std::vector<uint8_t>(4, 0));
    // None of the failed reads above moved the position.
    EXPECT_EQ(empty.GetReadBitPos(), 0);

    // A position set beyond the data reads nothing.
    Buffer two = FromBytes({1, 2});
    two.SetReadBitPos(1000);
    EXPECT_EQ(two.ReadByte(), 0);
    EXPECT_EQ(two.ReadBits(8, false), 0);
    // AtEnd holds beyond the end as well as exactly on it.
    EXPECT_TRUE(two.AtEnd());
}

TEST(Buffer, TruncatedAndCorruptStringsReadSafely)
{
    using namespace std::string_literals;
    // A string has the length its header gives; the bytes missing at the
    // end of the data read as 0.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string text;
    } cases[] = {
        {"missing length", {}, ""},
        {"half a length reads as 5, with nothing after it", {5}, std::string(5, '\0')},
        {"bytes cut short are filled with zeros", {5, 0, 'a', 'b'}, "ab\0\0\0"s},
        {"length reads negative", {0x00, 0x80, 'x'}, ""},
        {"length -1", {0xFF, 0xFF, 'x'}, ""},
        {"huge length, no data", {0xFF, 0x7F}, std::string(32767, '\0')},
        {"huge length, three bytes", {0xFF, 0x7F, 'x', 'y', 'z'}, "xyz"s + std::string(32764, '\0')},
    };
    // The length is a signed 16-bit number, low byte first: 00 80 is -32768 and gives an empty
    // string, while FF 7F is 32767, so three characters present leave 32764 to fill with zeros.
    for (const Case& c : cases) {
        Buffer buffer = FromBytes(c.bytes);
        EXPECT_EQ(buffer.ReadString(), c.text) << c.name;
        // The filled-in characters must not move the position past the real data.
        EXPECT_LE(buffer.GetReadBitPos(), int64_t(c.bytes.size()) * 8) << c.name;
    }

    // Unaligned: after 3 bits only the whole bytes left are read, the rest
    // of the length is zeros, and what follows the string reads as past the
    // end.
    Buffer shifted;
    // The stream is 3 + 16 + 8 + 8 = 35 bits. Behind the first three lie four whole bytes, two for
    // the length 4 and two for q and r, so two characters are missing.
    shifted.WriteBits(5, 3);
    shifted.WriteShort(4);
    shifted.WriteByte('q');
    shifted.WriteByte('r');
    shifted.ReadBits(3, false);
    EXPECT_EQ(shifted.ReadString(), "qr\0\0"s);
    EXPECT_EQ(shifted.ReadByte(), 0);
}

TEST(Buffer, OverlongStringsAreCutToTheReadableLength)
{
    // 32767 is the largest length a signed 16-bit header can hold. 70000 does not fit 16 bits at
    // all and would wrap to 4464 if merely masked.
    for (size_t length : {size_t(32767), size_t(32768), size_t(65535), size_t(70000)}) {
        std::string text(length, 'q');
        // The different first character shows that the cut keeps the front of the text.
        text[0] = 'a';
        Buffer buffer;
        // A false result means the text was cut, not that nothing was written.
        EXPECT_EQ(buffer.WriteString(text), length <= Buffer::kMaxStringLength) << length;
        buffer.WriteLong(0x5EED);  // what follows must stay in step
        EXPECT_EQ(buffer.ReadString(), text.substr(0, Buffer::kMaxStringLength)) << length;
        EXPECT_EQ(buffer.ReadLong(), 0x5EED) << length;
        EXPECT_TRUE(buffer.AtEnd()) << length;
    }
}

TEST(Buffer, ClearSetDataAndPositions)
{
    Buffer buffer;
    buffer.WriteLong(0x01020304);
    // Takes the low half first and moves the read position, so Clear has both positions to reset.
    EXPECT_EQ(buffer.ReadShort(), 0x0304);
    buffer.Clear();
    EXPECT_EQ(buffer.GetReadBitPos(), 0);
    EXPECT_EQ(buffer.GetWriteBitPos(), 0);
    EXPECT_EQ(buffer.GetDataLength(), 0u);
    EXPECT_EQ(buffer.GetData(), nullptr);
    EXPECT_TRUE(buffer.AtEnd());
    buffer.WriteByte(0x42);
    EXPECT_EQ(Bytes(buffer), std::vector<uint8_t>{0x42});

    // SetData replaces the bytes and the size but leaves both positions.
    Buffer other;
    other.WriteBits(3, 2);
    // Leaves the read position at 1 and the write position at 2, so the checks below can tell them
    // apart.
    EXPECT_EQ(other.ReadBits(1, false), 1);
    const uint8_t data[] = {0xAA, 0xBB, 0xCC};
    other.SetData(data, 3);
    EXPECT_EQ(other.GetDataBitSize(), 24);
    EXPECT_EQ(other.GetReadBitPos(), 1);
    EXPECT_EQ(other.GetWriteBitPos(), 2);
    other.RewindRead();
    EXPECT_EQ(other.ReadShort(), 0xBBAA);
    EXPECT_FALSE(other.AtEnd());

    // Writing into replaced data ORs bits in place and never runs outside.
    Buffer shrunk;
    // The write position stays at bit 3 although the data is gone. 0xFF moved up 3 bits is 0x7F8,
    // stored as F8 07, and the size becomes 3 + 8 = 11 bits; the 1 written first does not come
    // back.
    shrunk.WriteBits(1, 3);
    shrunk.SetData(nullptr, 0);
    shrunk.WriteByte(0xFF);
    EXPECT_EQ(Bytes(shrunk), (std::vector<uint8_t>{0xF8, 0x07}));
    EXPECT_EQ(shrunk.GetDataBitSize(), 11);
}
