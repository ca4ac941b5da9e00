/*
 * Covers the property records of the map format and the buffer they are read from. A record is a
 * two-byte id, a one-byte type code and a value, low byte first; ReadPropertyBlock consumes
 * records up to an end position, storing the ids that the instance or its proto owns and stepping
 * over the rest. The buffer tests check growing, refusing and the Transfer functions, which read
 * or write depending on their first argument. Bytes builds the input and Over lends it to a buffer
 * without handing over ownership.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/world/instance.hpp"
#include "game/world/property_ids.hpp"
#include "game/world/transfer.hpp"

namespace {

// Little-endian record bytes built in the test.
struct Bytes {
    std::vector<uint8_t> data;
    Bytes& U8(uint8_t v)
    {
        data.push_back(v);
        return *this;
    }
    Bytes& U16(uint16_t v) { return U8(uint8_t(v)).U8(uint8_t(v >> 8)); }
    // The low half goes first, and U16 puts the low byte first, so 0x11223344 becomes 44 33 22 11.
    Bytes& U32(uint32_t v) { return U16(uint16_t(v)).U16(uint16_t(v >> 16)); }
    Bytes& F32(float f)
    {
        uint32_t v;
        // Copies the bits of the float; a cast would convert the value instead.
        std::memcpy(&v, &f, 4);
        return U32(v);
    }
    Bytes& Str(const std::string& s)
    {
        for (char c : s)
            U8(uint8_t(c));
        return U8(0);
    }
    // Writes the header only; the caller must append a value, and its size should match the type
    // code unless a mismatch is wanted.
    Bytes& Record(uint16_t id, uint8_t type) { return U16(id).U8(type); }
};

// An id that neither a plain instance nor its proto owns: the reader steps
// over its value by the type code.
constexpr uint16_t kUnownedId = 200;

// The buffer borrows the vector's memory, so the vector must outlive it and must not be resized
// meanwhile. The capacity is the exact size, which leaves no slack to hide an overrun.
cTransferBuffer Over(std::vector<uint8_t>& bytes)
{
    cTransferBuffer b;
    b.data = bytes.data();
    b.capacity = int32_t(bytes.size());
    return b;
}

// A plain instance on its own proto, as the map reader sets one up.
struct PlainInstance {
    // Declared before the instance, which refers to it, and so destroyed after it.
    cProto proto;
    cInstance instance;
    PlainInstance() { instance.Setup(nullptr, &proto); }
};

}  // namespace

TEST(PropertyBlock, UnknownIdsAreSkippedByTheirTypeCode)
{
    // Unowned records stand between owned ones: a skip of the wrong length would misalign the next
    // header and spoil x or y.
    Bytes in;
    in.Record(kUnownedId, 9).Str("skipped text")
        .Record(PROP_X, 1).F32(12.5f)
        .Record(kUnownedId, 5).U16(0xFFFF).Record(kUnownedId, 7).U32(1).Record(kUnownedId, 3).U8(9)
        .Record(PROP_Y, 1).F32(-3.0f)
        .Record(PROP_FLIP_X, 6).U8(2);
    PlainInstance p;
    cTransferBuffer b = Over(in.data);
    EXPECT_TRUE(ReadPropertyBlock(int32_t(in.data.size()), &b, &p.instance));
    EXPECT_EQ(b.position, int32_t(in.data.size()));
    EXPECT_EQ(p.instance.GetX(), 12.5f);
    EXPECT_EQ(p.instance.GetY(), -3.0f);
    // The record went in through the instance but ends up in its proto, and the value 2 counts as
    // set like any other non-zero byte.
    EXPECT_EQ(p.proto.flags, PROTO_FLIP_X);
}

TEST(PropertyBlock, FlagBytesSetAndClearTheirBit)
{
    Bytes in;
    // FLIP_Y appears twice, first set and then cleared: the later record wins.
    in.Record(PROP_FLIP_X, 3).U8(2)
        .Record(PROP_FLIP_Y, 3).U8(1)
        .Record(PROP_FLIP_Y, 3).U8(0)
        .Record(PROP_SWITCHABLE_EDGES, 3).U8(1)
        .Record(PROP_TILED, 3).U8(1);
    cProto proto;
    // Set beforehand and named by no record, so it proves that the other bits are left alone.
    proto.flags = PROTO_UPDATED;
    cTransferBuffer b = Over(in.data);
    ReadPropertyBlock(int32_t(in.data.size()), &b, &proto);
    EXPECT_EQ(proto.flags, PROTO_UPDATED | PROTO_FLIP_X | PROTO_SWITCHABLE_EDGES | PROTO_TILED);
}

TEST(PropertyBlock, ProtoColoursShapeAndNames)
{
    Bytes in;
    in.Record(PROP_BASE_RED, 3).U8(0x11)
        .Record(PROP_BASE_GREEN, 3).U8(0x22)
        .Record(PROP_BASE_BLUE, 3).U8(0x33)
        .Record(PROP_BASE_ALPHA, 3).U8(0x44)
        .Record(PROP_SECOND_RED, 3).U8(0x55)
        .Record(PROP_LIGHT_GREEN, 3).U8(0x66)
        .Record(PROP_CORNER_ALPHA_FIRST + 1, 3).U8(128)
        .Record(PROP_SHAPE_FIRST + 1, 1).F32(-2.5f)
        .Record(PROP_SHAPE_LAST, 1).F32(7.0f)
        .Record(PROP_IMAGE, 9).Str("data\\objects\\tree.png")
        .Record(PROP_CEL_ROWS, 3).U8(4)
        .Record(PROP_CEL, 3).U8(3);
    cProto proto;
    cTransferBuffer b = Over(in.data);
    ReadPropertyBlock(int32_t(in.data.size()), &b, &proto);
    // Each channel has its own record and replaces one byte; from the top they are alpha, red,
    // green and blue.
    EXPECT_EQ(proto.baseColor, 0x44112233u);
    EXPECT_EQ(proto.secondColor, 0x00550000u);
    // The light colour starts with all bits set, so a single green record gives 0xFFFF66FF,
    // whereas the second colour starts at 0.
    EXPECT_EQ(proto.lightColor, 0xFFFF66FFu);
    // Ids in a range address array elements: first + 1 is element 1, and the last shape id is
    // element 9.
    EXPECT_EQ(proto.cornerAlpha[1], 128);
    EXPECT_EQ(proto.shape[1], -2.5f);
    EXPECT_EQ(proto.shape[9], 7.0f);
    EXPECT_STREQ(proto.imageName, "data\\objects\\tree.png");
    EXPECT_EQ(proto.celRows, 4);
    EXPECT_EQ(proto.cel, 3);
}

TEST(PropertyBlock, LongImageNamesKeep127Characters)
{
    const std::string longName(200, 'a');
    Bytes in;
    in.Record(PROP_IMAGE, 9).Str(longName).Record(PROP_X, 1).F32(5.0f);
    PlainInstance p;
    cTransferBuffer b = Over(in.data);
    ReadPropertyBlock(int32_t(in.data.size()), &b, &p.instance);
    // The name field holds 128 bytes, the last of them for the NUL, so 127 characters of the 200
    // survive.
    EXPECT_EQ(std::string(p.proto.imageName), longName.substr(0, 127));
    EXPECT_EQ(p.instance.GetX(), 5.0f);  // the reader went on after the 200th character's NUL
}

TEST(PropertyBlock, OverrunsStopTheBlockInsideItsBounds)
{
    struct Case {
        const char* what;
        Bytes bytes;
        // The block end passed to the reader. 100 lies beyond the bytes, so the buffer's capacity
        // has to stop the read.
        int32_t end;
    };
    std::vector<Case> cases;
    cases.push_back({"value cut by the file end", Bytes().Record(PROP_X, 1).U16(0), 100});
    // Header and value take 3 + 4 = 7 bytes; an end of 5 falls inside the value although the bytes
    // themselves are there.
    cases.push_back({"value cut by the block end", Bytes().Record(PROP_X, 1).F32(1.0f), 5});
    cases.push_back({"string without NUL", Bytes().Record(PROP_IMAGE, 9).U8('a').U8('b'), 100});
    // Without a known length the reader cannot find the next header, so the valid x record behind
    // it must not be reached.
    cases.push_back(
        {"unknown id with an unknown type code", Bytes().Record(kUnownedId, 42).U32(0).Record(PROP_X, 1).F32(1), 100});
    cases.push_back({"header cut in the middle", Bytes().U16(1), 100});
    for (Case& c : cases) {
        // The bytes sit in a buffer of exactly their size.
        PlainInstance p;
        cTransferBuffer b = Over(c.bytes.data);
        EXPECT_FALSE(ReadPropertyBlock(c.end, &b, &p.instance)) << c.what;
        EXPECT_LE(b.position, b.capacity) << c.what;
        // A value that is cut short must not be stored in part.
        EXPECT_EQ(p.instance.GetX(), 0.0f) << c.what;
        EXPECT_EQ(p.proto.imageName[0], 0) << c.what;
    }
}

TEST(PropertyBlock, OwnedIdWithAWrongTypeCodeDesynchronisesOnlyItsBlock)
{
    // The x carries a one-byte value here but is read as a float: the rest
    // of the block is garbage, the caller's reset to the block end recovers.
    Bytes in;
    // The float read takes four bytes: the single value byte and the whole three-byte header of
    // the next record. The four bytes of 2.0 are then taken for a header.
    in.Record(PROP_X, 3).U8(1).Record(PROP_Y, 1).F32(2.0f);
    const int32_t end = int32_t(in.data.size());
    in.Record(PROP_OFFSET_X, 1).F32(6.0f);
    PlainInstance p;
    cTransferBuffer b = Over(in.data);
    ReadPropertyBlock(end, &b, &p.instance);
    // Puts the reader at the start of the next block, wherever the damaged one left it.
    b.position = end;
    ReadPropertyBlock(int32_t(in.data.size()), &b, &p.instance);
    EXPECT_EQ(p.instance.GetOffsetX(), 6.0f);
}

TEST(TransferBuffer, GrowsByHalfOnceTheSpareByteIsReached)
{
    cTransferBuffer b;
    // The buffer owns this block and resizes and frees it itself, so it comes from malloc and not
    // from new.
    b.data = static_cast<uint8_t*>(std::malloc(10));
    b.capacity = 10;
    b.owns = 1;
    b.growable = 1;
    b.position = 8;
    const uint8_t three[3] = {1, 2, 3};
    // 8 + 3 = 11 bytes do not fit into 10, so the block grows to 16. The result is the new
    // position.
    EXPECT_EQ(BufferAppend(&b, three, 3, false), 11);
    EXPECT_EQ(b.capacity, 16);
    // Index 10 lies just past the old block, so this byte exists only after growing.
    EXPECT_EQ(b.data[10], 3);

    b.position = 8;
    b.capacity = 10;  // the block is larger: a one-byte append at 8 of 10 does not grow
    BufferAppendByte(&b, 7);
    EXPECT_EQ(b.capacity, 10);
    EXPECT_EQ(b.position, 9);
    BufferRelease(&b);
    EXPECT_EQ(b.data, nullptr);
    EXPECT_EQ(b.owns, 0);
}

TEST(TransferBuffer, AFixedBufferRefusesAppendsThatDoNotFit)
{
    uint8_t storage[4] = {};
    cTransferBuffer b;
    b.data = storage;
    b.capacity = 4;
    BufferAppendShort(&b, 0x1234);
    // Four bytes do not fit into the remaining two. The append is refused as a whole: the position
    // stays at 2 and only the failed flag records it.
    BufferAppendInt(&b, 5);
    EXPECT_EQ(b.position, 2);
    EXPECT_TRUE(b.failed);
    EXPECT_EQ(storage[0], 0x34);
    EXPECT_EQ(storage[1], 0x12);
}

TEST(TransferBuffer, TextValuesRoundTripTheirOwnWay)
{
    cTransferBuffer b;
    b.growable = 1;
    float whole = 2.6f, real = 2.6f;
    uint8_t byte = 200;
    int16_t negative = -7;
    // As text, TransferFloat writes a whole number, rounding 2.6 to 3, while TransferReal keeps
    // six decimals.
    TransferFloat(false, true, &b, whole);
    const int32_t afterFloat = b.position;
    TransferReal(false, true, &b, real);
    // No separator: the second value overwrites the first one's NUL.
    EXPECT_EQ(afterFloat, 1);
    EXPECT_STREQ(reinterpret_cast<char*>(b.data), "32.600000");
    BufferRelease(&b);

    std::string text = "3.9";
    std::vector<uint8_t> bytes(text.begin(), text.end());
    // The bytes hold no NUL, so parsing has to stop at the capacity.
    cTransferBuffer in = Over(bytes);
    TransferFloat(true, true, &in, whole);
    // Reading stops at the point and gives 3, although 3.9 would have been rounded to 4 on
    // writing.
    EXPECT_EQ(whole, 3.0f);
    EXPECT_EQ(in.position, 1);  // left at the point
    in.position = 0;
    TransferReal(true, true, &in, real);
    EXPECT_EQ(real, 3.9f);
    EXPECT_EQ(in.position, 3);

    cTransferBuffer out;
    out.growable = 1;
    TransferByte(false, true, &out, byte);
    const int32_t at = out.position;
    // Nothing separates the two values, so the text is 200-7 and the minus sign is what ends the
    // first number. A positive value here would have run into it.
    TransferI16(false, true, &out, negative);
    out.position = 0;
    byte = 0;
    negative = 0;
    TransferByte(true, true, &out, byte);
    EXPECT_EQ(byte, 200);
    out.position = at;
    TransferI16(true, true, &out, negative);
    EXPECT_EQ(negative, -7);
    BufferRelease(&out);
}

TEST(TransferBuffer, BinaryHelpersWriteWhatTheyRead)
{
    cTransferBuffer out;
    out.growable = 1;
    uint16_t flags = PROTO_FLIP_Y;
    uint32_t u = 0xDEADBEEF;
    int32_t i = -12345;
    float f = 1.25f;
    char name[128] = "tile";
    TransferFlag(PROTO_FLIP_Y, false, false, &out, flags);
    TransferU32(false, false, &out, u);
    TransferI32(false, false, &out, i);
    TransferReal(false, false, &out, f);
    TransferString(false, &out, name);
    // One byte for the flag, four for each of the three numbers, and five for "tile" with its NUL:
    // 18.
    EXPECT_EQ(out.position, 1 + 4 + 4 + 4 + 5);

    cTransferBuffer in = out;
    // The copy shares its memory with out; with ownership in both, the block could be freed twice.
    in.owns = 0;
    // Reduced to the bytes written, so that reading further than that would set the failed flag.
    in.capacity = out.position;
    in.position = 0;
    flags = 0;
    u = 0;
    i = 0;
    f = 0;
    // Filled without a NUL, so the terminator seen below can only come from the transfer.
    std::memset(name, 'x', sizeof name);
    TransferFlag(PROTO_FLIP_Y, true, false, &in, flags);
    TransferU32(true, false, &in, u);
    TransferI32(true, false, &in, i);
    TransferReal(true, false, &in, f);
    TransferString(true, &in, name);
    EXPECT_EQ(flags, PROTO_FLIP_Y);
    EXPECT_EQ(u, 0xDEADBEEF);
    EXPECT_EQ(i, -12345);
    EXPECT_EQ(f, 1.25f);
    EXPECT_STREQ(name, "tile");
    EXPECT_FALSE(in.failed);
    BufferRelease(&out);
}

TEST(PropertyBlock, EveryTruncationAndCorruptionOfARecordStaysInBounds)
{
    // The first 30 bytes serve as the instance header that ReadHeader consumes; the property
    // records begin at offset 30.
    Bytes good;
    for (int i = 0; i < 30; ++i)
        good.U8(uint8_t(i));
    good.Record(PROP_IMAGE, 9).Str("image")
        .Record(PROP_X, 1).F32(1.0f)
        .Record(kUnownedId, 9).Str("x")
        .Record(PROP_CEL_ROWS, 3).U8(2)
        .Record(kUnownedId, 8).U32(7);
    auto readAll = [](std::vector<uint8_t> bytes, int32_t end) {
        // An exact-size heap copy: a read past the end would be caught.
        std::vector<uint8_t> exact(bytes);
        exact.shrink_to_fit();
        PlainInstance p;
        cTransferBuffer b = Over(exact);
        p.instance.ReadHeader(&b);
        ReadPropertyBlock(end, &b, &p.instance);
        EXPECT_LE(b.position, b.capacity);
        // The last byte of the name must stay NUL whatever was read, or code that treats it as a
        // string would run past the field.
        EXPECT_EQ(p.proto.imageName[127], 0);
    };
    const int32_t size = int32_t(good.data.size());
    // The block end stays at the full size while the bytes get fewer, so the limit has to come
    // from the buffer. Cuts below 30 fall inside the header.
    for (int32_t cut = 0; cut <= size; ++cut)
        readAll(std::vector<uint8_t>(good.data.begin(), good.data.begin() + cut), size);
    for (int32_t at = 30; at < size; ++at) {
        // 0x09 is the type code of a string, so in a type byte it turns a fixed-size value into
        // text that runs to the next NUL.
        for (uint8_t value : {0x00, 0x09, 0x7F, 0xFF}) {
            std::vector<uint8_t> bad = good.data;
            bad[size_t(at)] = value;
            readAll(bad, size);
            readAll(bad, size + 50);  // a block end claimed beyond the file
        }
    }
}
