// Reads little-endian numbers and byte strings from a block of memory, never
// past its end. A stored file may keep its bytes XORed with a mask; the
// reader undoes the mask as it reads (0 reads the bytes as stored).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Platform {

class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size, uint8_t xorMask = 0) : mData(data), mSize(size), mMask(xorMask) {}

    // Each read is false, and reads nothing, when fewer bytes are left.
    bool Bytes(void* out, size_t n)
    {
        if (n > mSize - mPos)
            return false;
        auto* to = static_cast<uint8_t*>(out);
        for (size_t i = 0; i < n; ++i)
            to[i] = mData[mPos + i] ^ mMask;
        mPos += n;
        return true;
    }
    bool U8(uint8_t& v) { return Bytes(&v, 1); }
    bool U16(uint16_t& v)
    {
        uint8_t b[2];
        if (!Bytes(b, 2))
            return false;
        v = uint16_t(b[0] | (b[1] << 8));
        return true;
    }
    bool U32(uint32_t& v)
    {
        uint8_t b[4];
        if (!Bytes(b, 4))
            return false;
        v = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
        return true;
    }
    bool String(std::string& out, size_t n)
    {
        if (n > mSize - mPos)
            return false;
        out.resize(n);
        return Bytes(out.data(), n);
    }
    size_t Position() const { return mPos; }
    bool AtEnd() const { return mPos == mSize; }

private:
    const uint8_t* mData;
    size_t mSize;
    uint8_t mMask;
    size_t mPos = 0;
};

}  // namespace Platform
