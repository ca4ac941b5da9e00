// File-image readers: cFileImage, the abstract reader whose operations
// answer "not supported", and cTGAImage, which reads TGA files (plain or
// run-length compressed) from the disk and converts their pixels into pixel arrays of any channel
// layout, with optional box-filtered scaling.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace ImageLib {

class cFileImage {
public:
    // Where converted pixels go. Source rectangles are in top-down rows of
    // the image; a negative destination width or height stands for the
    // source's. The destination pixel array holds destBytesPerPixel (1-4)
    // little-endian bytes per pixel and destPitch bytes per row.
    struct Area {
        int srcX = 0;
        int srcY = 0;
        int srcWidth = 0;
        int srcHeight = 0;
        void* dest = nullptr;
        int destX = 0;
        int destY = 0;
        int destWidth = -1;
        int destHeight = -1;
        int destBytesPerPixel = 4;
        int destPitch = 0;
    };

    cFileImage() = default;
    virtual ~cFileImage() = default;
    cFileImage(const cFileImage&) = delete;
    cFileImage& operator=(const cFileImage&) = delete;

    // Reads and parses a file; 0 on success.
    virtual int Load(std::string_view path);
    // Takes a file's bytes; 0 when they describe an image the reader can
    // convert.
    virtual int Parse(std::vector<uint8_t> data);
    // Drops the file's bytes.
    virtual int Free() { return -1; }
    // Sets the given bits of each destination pixel to all ones where the
    // source colours are not pure black, to zero where they are.
    virtual int GetMask(const Area&, int /*maskBits*/, int /*maskShift*/) { return -1; }
    // One source channel (alpha, or blue where there is none) into bits at
    // a shift.
    virtual int GetChannel(const Area&, int /*bits*/, int /*shift*/) { return -1; }
    // Red, green and blue into the given bit counts at the given shifts; the
    // alpha arguments are accepted and not used.
    virtual int GetColours(const Area&, int /*redBits*/, int /*greenBits*/, int /*blueBits*/, int /*alphaBits*/,
                           int /*redShift*/, int /*greenShift*/, int /*blueShift*/, int /*alphaShift*/)
    {
        return -1;
    }
    // Reduces the stored colours in place to the given bits per byte by
    // error diffusion.
    virtual void Dither(int /*bitsA*/, int /*bitsB*/, int /*bitsC*/) {}
    // 1 when a pixel is pure black (colour-mapped images only).
    virtual int HasBlackPixel() { return 0; }

    virtual int GetWidth() const { return 0; }
    virtual int GetHeight() const { return 0; }
    virtual int GetBitsPerPixel() const { return 0; }
};

// The reader for a file name: a TGA reader when the name contains ".tga" in
// any case, else null.
std::unique_ptr<cFileImage> CreateFileImage(std::string_view name);

// TGA image types the reader understands; adding kTgaRunLength gives the
// run-length compressed form of each.
constexpr uint8_t kTgaColourMapped = 1;
constexpr uint8_t kTgaTrueColour = 2;
constexpr uint8_t kTgaGrey = 3;
constexpr uint8_t kTgaRunLength = 8;
constexpr size_t kTgaHeaderSize = 18;
constexpr uint8_t kTgaTopDown = 0x20;     // descriptor bit: first stored row is the top
constexpr uint8_t kTgaRightToLeft = 0x10;  // descriptor bit: each row is stored from the right

class cTGAImage : public cFileImage {
public:
    cTGAImage();
    ~cTGAImage() override = default;

    int Load(std::string_view path) override;
    int Parse(std::vector<uint8_t> data) override;
    int Free() override;
    int GetMask(const Area& area, int maskBits, int maskShift) override;
    int GetChannel(const Area& area, int bits, int shift) override;
    int GetColours(const Area& area, int redBits, int greenBits, int blueBits, int alphaBits, int redShift,
                   int greenShift, int blueShift, int alphaShift) override;
    void Dither(int bitsA, int bitsB, int bitsC) override;
    int HasBlackPixel() override;

    int GetWidth() const override { return mWidth; }
    int GetHeight() const override { return mHeight; }
    int GetBitsPerPixel() const override { return mBitsPerPixel; }
    uint8_t GetDescriptor() const { return mDescriptor; }
    uint8_t GetImageType() const { return mImageType; }

private:
    // One source pixel's values: red, green and blue in colourBits bits and
    // the single channel GetChannel reads in channelBits bits.
    struct Sample {
        uint32_t red = 0;
        uint32_t green = 0;
        uint32_t blue = 0;
        uint32_t channel = 0;
    };

    Sample ReadSample(int x, int y) const;
    Sample SampleAt(const uint8_t* pixel) const;
    const uint8_t* StoredRow(int y) const;
    // Runs store(destination pixel, box sum, weight) for every destination
    // pixel of the area; -1 when the source rectangle leaves the image.
    template <typename Store>
    int ForEachBox(const Area& area, Store store) const;

    int mWidth = 0;
    int mHeight = 0;
    int mBitsPerPixel = 0;  // 8, 16, 24 or 32 (15-bit files count as 16)
    int mColourBits = 8;    // bits of red, green and blue in a sample
    int mChannelBits = 8;   // bits of the single channel in a sample
    uint8_t mImageType = 0;
    uint8_t mDescriptor = 0;
    size_t mPixelOffset = 0;
    std::vector<uint8_t> mData;  // the whole file (pixels only, once expanded from run-length data)
    // Colour-map entries as blue, green, red; grey ramp where the file has
    // no colour map.
    std::array<uint8_t, 256 * 3> mPalette{};
};

}  // namespace ImageLib
