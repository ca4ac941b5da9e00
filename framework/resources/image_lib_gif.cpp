// The GIF decoder: the first image of a GIF87a or GIF89a file, with its
// transparent index, decoded from the variable-length LZW codes of its data
// sub-blocks into ARGB rows (interlaced files in their four-pass order).
#include <algorithm>
#include <cstring>
#include <memory>

#include "framework/resources/image_lib.hpp"
#include "framework/resources/image_lib_source.hpp"

namespace ImageLib {

namespace {

constexpr int kLzwMaxCodes = 4096;
constexpr int kLzwMaxCodeSize = 12;

int ReadByte(ImageSource* source)
{
    uint8_t b;
    return ReadSource(source, &b, 1) == 1 ? b : -1;
}

bool ReadU16(ImageSource* source, int& value)
{
    uint8_t b[2];
    if (ReadSource(source, b, 2) != 2)
        return false;
    value = b[0] | (b[1] << 8);
    return true;
}

// One data sub-block: a count byte n and n bytes. Returns n; 0 (the block
// terminator, or a file that ends or is cut short) ends the sequence.
int ReadGIFDataBlock(ImageSource* source, uint8_t* buffer)
{
    int count = ReadByte(source);
    if (count <= 0)
        return 0;
    if (ReadSource(source, buffer, size_t(count)) != size_t(count))
        return 0;
    return count;
}

void SkipDataBlocks(ImageSource* source)
{
    uint8_t buffer[256];
    while (ReadGIFDataBlock(source, buffer) > 0) {
    }
}

// A colour table of 2^(size + 1) entries of R, G, B bytes, as opaque ARGB.
bool ReadColourTable(ImageSource* source, int flags, uint32_t* table, int& count)
{
    count = 1 << ((flags & 7) + 1);
    uint8_t rgb[256 * 3];
    if (ReadSource(source, rgb, size_t(count) * 3) != size_t(count) * 3)
        return false;
    for (int i = 0; i < count; ++i)
        table[i] = 0xFF000000u | uint32_t(rgb[i * 3]) << 16 | uint32_t(rgb[i * 3 + 1]) << 8 | rgb[i * 3 + 2];
    return true;
}

// The LZW code stream of one image: bits taken least significant first
// from the data sub-blocks.
class LzwDecoder {
public:
    LzwDecoder(ImageSource* source, int minimumCodeSize)
        : mSource(source), mMinimumCodeSize(minimumCodeSize), mClear(1 << minimumCodeSize), mEnd(mClear + 1)
    {
        for (int c = 0; c < mClear; ++c) {
            mPrefix[c] = 0;
            mSuffix[c] = uint8_t(c);
        }
        Reset();
    }

    // The next colour index, or -1 when the image data ends.
    int NextIndex()
    {
        if (mStackTop == 0 && !Refill())
            return -1;
        return mStack[--mStackTop];
    }

private:
    void Reset()
    {
        mCodeSize = mMinimumCodeSize + 1;
        mMask = (1 << mCodeSize) - 1;
        mNext = mClear + 2;
        mOld = -1;
    }

    int ReadCode()
    {
        while (mBitCount < mCodeSize) {
            if (mBlockPos == mBlockLength) {
                mBlockLength = ReadGIFDataBlock(mSource, mBlock);
                mBlockPos = 0;
                if (mBlockLength == 0)
                    return -1;
            }
            mBits |= uint32_t(mBlock[mBlockPos++]) << mBitCount;
            mBitCount += 8;
        }
        int code = int(mBits & uint32_t(mMask));
        mBits >>= mCodeSize;
        mBitCount -= mCodeSize;
        return code;
    }

    bool Push(uint8_t value)
    {
        if (mStackTop >= int(sizeof(mStack)))
            return false;
        mStack[mStackTop++] = value;
        return true;
    }

    // Decodes codes until the stack holds the indices of one string.
    bool Refill()
    {
        while (mStackTop == 0) {
            int c = ReadCode();
            if (c < 0 || c == mEnd || c > mNext)
                return false;
            if (c == mClear) {
                Reset();
                continue;
            }
            if (mOld < 0) {
                // The first code after a clear must be a single index.
                if (c >= mClear)
                    return false;
                Push(mSuffix[c]);
                mFirst = c;
                mOld = c;
                return true;
            }
            const int in = c;
            if (c == mNext) {
                // The code being defined: the previous string plus its first
                // index.
                Push(uint8_t(mFirst));
                c = mOld;
            }
            while (c >= mClear) {
                if (!Push(mSuffix[c]))
                    return false;
                c = mPrefix[c];
            }
            mFirst = mSuffix[c];
            if (!Push(uint8_t(mFirst)))
                return false;
            // A full table is kept as it is until the file sends a clear
            // code (encoders may defer it); decoding goes on meanwhile.
            if (mNext < kLzwMaxCodes) {
                mPrefix[mNext] = uint16_t(mOld);
                mSuffix[mNext] = uint8_t(mFirst);
                ++mNext;
                if ((mNext & mMask) == 0 && mNext < kLzwMaxCodes && mCodeSize < kLzwMaxCodeSize) {
                    ++mCodeSize;
                    mMask = 2 * mMask + 1;
                }
            }
            mOld = in;
        }
        return true;
    }

    ImageSource* mSource;
    const int mMinimumCodeSize;
    const int mClear;
    const int mEnd;
    int mCodeSize = 0;
    int mMask = 0;
    int mNext = 0;
    int mOld = -1;
    int mFirst = 0;
    uint16_t mPrefix[kLzwMaxCodes] = {};
    uint8_t mSuffix[kLzwMaxCodes] = {};
    uint8_t mStack[kLzwMaxCodes + 1] = {};
    int mStackTop = 0;
    uint8_t mBlock[256] = {};
    int mBlockLength = 0;
    int mBlockPos = 0;
    uint32_t mBits = 0;
    int mBitCount = 0;
};

// Row order of interlaced images: rows 0, 8, 16, ..., then 4, 12, ..., then
// 2, 6, ..., then 1, 3, 5, ...
class InterlacedRows {
public:
    explicit InterlacedRows(int height) : mHeight(height) {}

    int Next()
    {
        static const int kStart[4] = {0, 4, 2, 1};
        static const int kStep[4] = {8, 8, 4, 2};
        int row = mRow;
        mRow += kStep[mPass];
        while (mRow >= mHeight && mPass < 3) {
            ++mPass;
            mRow = kStart[mPass];
        }
        return row;
    }

private:
    int mHeight;
    int mPass = 0;
    int mRow = 0;
};

}  // namespace

Image* DecodeGIFSource(ImageSource* source)
{
    uint8_t signature[6];
    if (ReadSource(source, signature, 6) != 6 ||
        (std::memcmp(signature, "GIF87", 5) != 0 && std::memcmp(signature, "GIF89", 5) != 0))
        return nullptr;

    int screenWidth, screenHeight;
    uint8_t screen[3];
    if (!ReadU16(source, screenWidth) || !ReadU16(source, screenHeight) || ReadSource(source, screen, 3) != 3)
        return nullptr;
    uint32_t colours[256] = {};
    int colourCount = 0;
    if ((screen[0] & 0x80) && !ReadColourTable(source, screen[0], colours, colourCount))
        return nullptr;

    // Blocks up to the first image descriptor.
    int transparent = -1;
    for (;;) {
        int b = ReadByte(source);
        if (b < 0 || b == 0x3B)
            return nullptr;
        if (b == 0x2C)
            break;
        if (b != 0x21)
            continue;
        int label = ReadByte(source);
        if (label < 0)
            return nullptr;
        if (label == 0xF9) {
            uint8_t data[256];
            int n = ReadGIFDataBlock(source, data);
            if (n >= 4 && (data[0] & 1))
                transparent = data[3];
            if (n > 0)
                SkipDataBlocks(source);
        } else {
            // Comments, application blocks and other extensions carry
            // nothing the image needs.
            SkipDataBlocks(source);
        }
    }

    int left, top, width, height;
    int flags = -1;
    if (!ReadU16(source, left) || !ReadU16(source, top) || !ReadU16(source, width) || !ReadU16(source, height) ||
        (flags = ReadByte(source)) < 0)
        return nullptr;
    if ((flags & 0x80) && !ReadColourTable(source, flags, colours, colourCount))
        return nullptr;
    const bool interlaced = (flags & 0x40) != 0;
    if (!CheckDeclaredImageSize(width, height))
        return nullptr;
    const int minimumCodeSize = ReadByte(source);
    if (minimumCodeSize < 1 || minimumCodeSize > 8)
        return nullptr;

    std::unique_ptr<Image> image(AllocateImage(width, height));
    if (!image)
        return nullptr;
    std::fill_n(image->mBits, size_t(width) * size_t(height), 0u);
    std::unique_ptr<LzwDecoder> lzw(new LzwDecoder(source, minimumCodeSize));
    InterlacedRows order(height);
    for (int y = 0; y < height; ++y) {
        const int row = interlaced ? order.Next() : y;
        uint32_t* out = image->mBits + size_t(row) * size_t(width);
        for (int x = 0; x < width; ++x) {
            // The data ends early, or names a colour the table lacks: the
            // rest of the image stays transparent.
            const int index = lzw->NextIndex();
            if (index >= 0 && index == transparent)
                out[x] = 0;
            else if (index < 0 || index >= colourCount)
                return image.release();
            else
                out[x] = colours[index];
        }
    }
    return image.release();
}

}  // namespace ImageLib
