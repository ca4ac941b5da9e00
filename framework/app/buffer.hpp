// Orvo::Buffer: a growable byte array with separate write and read cursors
// counted in bits, so that values of any width pack one after another. It
// carries demo recordings, the replayed results of settings reads and web
// transfers, and the demo attached to a crash report.
//
// Stream bit k is bit (k mod 8), from the least significant, of byte k / 8.
// Multi-bit values are stored least significant bit first and multi-byte
// values little-endian, whatever the write position's alignment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Orvo {

class Buffer {
public:
    // The longest string that reads back as written: the reader takes the
    // 16-bit length as signed.
    static constexpr size_t kMaxStringLength = 32767;

    Buffer() = default;
    virtual ~Buffer() = default;
    Buffer(const Buffer&) = default;
    Buffer& operator=(const Buffer&) = default;

    // Empties the data and sets the size and both positions to 0.
    void Clear();
    // Read position back to the start.
    void RewindRead();
    // Replaces the data by a copy of length bytes; the data bit size becomes
    // length * 8, both positions stay where they are.
    void SetData(const uint8_t* data, size_t length);
    // The first byte, or null when the data is empty.
    const uint8_t* GetData() const;
    // Bytes holding the bits written: (data bit size + 7) / 8.
    size_t GetDataLength() const;
    // True once the read position has reached the data bit size.
    bool AtEnd() const;

    int64_t GetReadBitPos() const { return mReadBitPos; }
    void SetReadBitPos(int64_t bitPos) { mReadBitPos = bitPos < 0 ? 0 : bitPos; }
    int64_t GetWriteBitPos() const { return mWriteBitPos; }
    int64_t GetDataBitSize() const { return mDataBitSize; }

    // Writers. Each moves the write position and raises the data bit size to
    // it. Bytes the write reaches are created as zeros and the written bits
    // are ORed in.

    // The low 8 bits.
    void WriteByte(int value);
    // The bitCount (0 to 32) lowest bits of the value.
    void WriteBits(int value, int bitCount);
    // One whole byte, 1 or 0.
    void WriteBoolean(bool value);
    // The low 16 bits, little-endian.
    void WriteShort(int value);
    // 32 bits, little-endian.
    void WriteLong(int value);
    // A 16-bit length, then the bytes. A string longer than kMaxStringLength
    // would not read back (a longer length reads as negative, and one above
    // 65,535 would not even fit the field, leaving the rest of the stream out
    // of step), so only its first kMaxStringLength bytes are written and
    // false is returned; the stream stays readable. True when written whole.
    bool WriteString(const std::string& text);
    void WriteBytes(const uint8_t* data, size_t length);

    // Readers. None of them ever reads outside the data: past the end,
    // ReadByte gives 0 and does not move, ReadBits stops early with the bits
    // it got.

    // 0-255. An unaligned read needs the byte after the current one.
    int ReadByte();
    // bitCount (0 to 32) bits; when isSigned, the last bit read is extended
    // into bits bitCount to 31 (also when the data ended early).
    int ReadBits(int bitCount, bool isSigned);
    bool ReadBoolean();
    // 0-65535.
    int ReadShort();
    int ReadLong();
    // A string written by WriteString; a length that reads as zero or
    // negative (or is missing) gives an empty string. A length that runs
    // past the end of the data gives the whole bytes that are there, and the
    // read position stops at the end.
    std::string ReadString();
    void ReadBytes(uint8_t* data, size_t length);

private:
    // The byte at index, created (with any before it) as zero when missing.
    uint8_t& ByteAt(int64_t index);
    void RaiseDataBitSize();

    std::vector<uint8_t> mData;
    int64_t mDataBitSize = 0;
    int64_t mReadBitPos = 0;
    int64_t mWriteBitPos = 0;
};

}  // namespace Orvo
