/*
 * Packs values into a growable byte array at bit granularity and unpacks them through a separate
 * read cursor. The byte-wise writers all end in WriteByte, which splits a byte over two stored
 * ones when the write position is not a multiple of 8; WriteBits goes bit by bit, and the readers
 * mirror both paths. The stream holds no types or widths, so a reader must repeat the writer's
 * sequence of calls with the same widths.
 */
#include "framework/app/buffer.hpp"

#include <algorithm>

namespace Orvo {

void Buffer::Clear()
{
    mData.clear();
    mDataBitSize = 0;
    mReadBitPos = 0;
    mWriteBitPos = 0;
}

void Buffer::RewindRead() { mReadBitPos = 0; }

void Buffer::SetData(const uint8_t* data, size_t length)
{
    if (data == nullptr)
        length = 0;
    mData.assign(data, data + length);
    // Neither cursor is reset, so a reused buffer needs Clear before this call to start from bit
    // 0. Later writes go on from the old write position and OR into the loaded bytes they meet.
    mDataBitSize = int64_t(length) * 8;
}

const uint8_t* Buffer::GetData() const { return mData.empty() ? nullptr : mData.data(); }

// Rounds up to whole bytes: 9 bits written give (9 + 7) / 8 = 2.
size_t Buffer::GetDataLength() const { return size_t((mDataBitSize + 7) / 8); }

// Compares with the bits written, whereas the readers stop at the end of the stored bytes. After a
// 3-bit write ReadByte still succeeds, returning those bits with zeros above them and moving to
// bit 8.
bool Buffer::AtEnd() const { return mReadBitPos >= mDataBitSize; }

uint8_t& Buffer::ByteAt(int64_t index)
{
    // Growing can move the storage, so a reference returned earlier must not be used after the
    // next call.
    if (size_t(index) >= mData.size())
        mData.resize(size_t(index) + 1, 0);
    return mData[size_t(index)];
}

void Buffer::RaiseDataBitSize()
{
    // Only ever raises the size: writing inside data loaded by SetData does not shorten it.
    if (mWriteBitPos > mDataBitSize)
        mDataBitSize = mWriteBitPos;
}

void Buffer::WriteByte(int value)
{
    uint32_t byte = uint32_t(value) & 0xFF;
    int shift = int(mWriteBitPos % 8);
    int64_t index = mWriteBitPos / 8;
    if (shift == 0) {
        // At shift 3, the value 0xFF puts 0xF8 in this byte and 0xFF >> 5 = 0x07 in the next.
        ByteAt(index) |= uint8_t(byte);
    } else {
        // The low bits fill the high bits of the current byte, the rest start
        // the next one.
        ByteAt(index) |= uint8_t(byte << shift);
        ByteAt(index + 1) |= uint8_t(byte >> (8 - shift));
    }
    mWriteBitPos += 8;
    RaiseDataBitSize();
}

void Buffer::WriteBits(int value, int bitCount)
{
    if (bitCount > 32)
        bitCount = 32;
    // Unsigned, so that shifting a negative value down brings in zeros.
    uint32_t bits = uint32_t(value);
    for (int i = 0; i < bitCount; ++i) {
        uint8_t& byte = ByteAt(mWriteBitPos / 8);
        if ((bits >> i) & 1)
            byte |= uint8_t(1u << (mWriteBitPos % 8));
        ++mWriteBitPos;
    }
    RaiseDataBitSize();
}

void Buffer::WriteBoolean(bool value) { WriteByte(value ? 1 : 0); }

void Buffer::WriteShort(int value)
{
    WriteByte(value);
    WriteByte(value >> 8);
}

void Buffer::WriteLong(int value)
{
    WriteByte(value);
    WriteByte(value >> 8);
    WriteByte(value >> 16);
    WriteByte(value >> 24);
}

bool Buffer::WriteString(const std::string& text)
{
    size_t length = text.size() > kMaxStringLength ? kMaxStringLength : text.size();
    WriteShort(int(length));
    for (size_t i = 0; i < length; ++i)
        WriteByte(static_cast<unsigned char>(text[i]));
    return length == text.size();
}

void Buffer::WriteBytes(const uint8_t* data, size_t length)
{
    if (data == nullptr)
        return;
    for (size_t i = 0; i < length; ++i)
        WriteByte(data[i]);
}

int Buffer::ReadByte()
{
    int64_t size = int64_t(mData.size());
    if ((mReadBitPos + 7) / 8 >= size)
        return 0;
    int shift = int(mReadBitPos % 8);
    int64_t index = mReadBitPos / 8;
    uint32_t result = mData[size_t(index)];
    // Undoes the split made by WriteByte: at shift 3 the bytes 0xF8 and 0x07 give 0x1F | 0xE0 =
    // 0xFF. The mask on return drops what the second byte pushed above bit 7.
    if (shift != 0)
        result = (result >> shift) | (uint32_t(mData[size_t(index) + 1]) << (8 - shift));
    mReadBitPos += 8;
    return int(result & 0xFF);
}

int Buffer::ReadBits(int bitCount, bool isSigned)
{
    if (bitCount > 32)
        bitCount = 32;
    uint32_t result = 0;
    bool last = false;
    for (int i = 0; i < bitCount; ++i) {
        if (mReadBitPos / 8 >= int64_t(mData.size()))
            break;
        last = (mData[size_t(mReadBitPos / 8)] >> (mReadBitPos % 8)) & 1;
        ++mReadBitPos;
        if (last)
            result |= 1u << i;
    }
    // Three signed bits 101 read as 5 and become -3 once bits 3 to 31 are set. The test for 32 is
    // needed because shifting a 32-bit value by 32 is undefined.
    if (isSigned && last && bitCount < 32)
        result |= ~0u << bitCount;
    return int(result);
}

bool Buffer::ReadBoolean() { return ReadByte() != 0; }

int Buffer::ReadShort()
{
    int low = ReadByte();
    int high = ReadByte();
    return high * 256 + low;
}

int Buffer::ReadLong()
{
    // One statement per byte fixes the order of the reads; inside a single expression the calls
    // could run in any order.
    uint32_t b0 = uint32_t(ReadByte());
    uint32_t b1 = uint32_t(ReadByte());
    uint32_t b2 = uint32_t(ReadByte());
    uint32_t b3 = uint32_t(ReadByte());
    return int(b0 | (b1 << 8) | (b2 << 16) | (b3 << 24));
}

std::string Buffer::ReadString()
{
    int length = int16_t(uint16_t(ReadShort()));
    if (length <= 0)
        return std::string();
    // The string always has the length its header gives (at most 32,767
    // bytes): bytes past the end of the data read as 0, as ReadByte gives
    // them, and only the bytes that are there are read one by one.
    std::string result(size_t(length), '\0');
    // The length field is already consumed here. The lower limit of 0 covers a read position set
    // beyond the data.
    const int64_t available = std::max<int64_t>(0, (int64_t(mData.size()) * 8 - mReadBitPos) / 8);
    const int64_t count = std::min<int64_t>(length, available);
    for (int64_t i = 0; i < count; ++i)
        result[size_t(i)] = char(ReadByte());
    return result;
}

void Buffer::ReadBytes(uint8_t* data, size_t length)
{
    if (data == nullptr)
        return;
    for (size_t i = 0; i < length; ++i)
        data[i] = uint8_t(ReadByte());
}

}  // namespace Orvo
