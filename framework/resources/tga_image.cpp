// The TGA reader: checks a file's header, colour map and pixel data against
// its size once (expanding run-length data), then converts pixels with
// box-filtered scaling.
#include "framework/resources/tga_image.hpp"

#include <algorithm>
#include <cstdio>

#include "framework/resources/image_lib.hpp"
#include "platform/files/files.hpp"

namespace ImageLib {

namespace {

// Decodes TGA data into memory and copies rectangles of it, scaled if asked, into a caller's pixel
// buffer. Load reads a file and hands the bytes to Parse, which checks them and only then fills
// the members that the conversions share. GetColours, GetChannel and GetMask each pass a small
// store function to ForEachBox, which walks the area and reads source pixels through StoredRow and
// SampleAt. Dither changes the held pixels in place, so it has to run after Parse and before the
// conversions it should affect. Load and Parse return 0 for success, 1 for a file that cannot be
// read and 2 for unusable content; the conversions return -1 for bad arguments.
uint16_t ReadU16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

// Finds the extension anywhere in the name, so "a.tga.bak" matches as well. OR with 0x20 folds the
// letters to lower case, and writing the bound as i + 4 keeps names shorter than four characters
// from wrapping the unsigned size.
bool ContainsTgaExtension(std::string_view name)
{
    for (size_t i = 0; i + 4 <= name.size(); ++i) {
        if (name[i] == '.' && (name[i + 1] | 0x20) == 't' && (name[i + 2] | 0x20) == 'g' &&
            (name[i + 3] | 0x20) == 'a')
            return true;
    }
    return false;
}

// A 16-bit pixel's 5-bit red, green and blue (the top bit is not colour).
void Split555(uint16_t v, uint32_t& red, uint32_t& green, uint32_t& blue)
{
    red = (v >> 10) & 0x1F;
    green = (v >> 5) & 0x1F;
    blue = v & 0x1F;
}

// The limit of 24 keeps the shift by 24 - bits in PutChannel from going negative, and the sum
// check keeps the field inside a 32-bit pixel.
bool ValidBits(int bits, int shift)
{
    return bits >= 0 && bits <= 24 && shift >= 0 && shift + bits <= 32;
}

// Reads a pixel of 1 to 4 bytes, low byte first, whatever the machine's byte order; StorePixel is
// its exact inverse.
uint32_t LoadPixel(const uint8_t* p, int bytes)
{
    if (bytes == 4)
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= uint32_t(p[i]) << (8 * i);
    return v;
}

void StorePixel(uint8_t* p, int bytes, uint32_t v)
{
    if (bytes == 4) {
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        p[2] = uint8_t(v >> 16);
        p[3] = uint8_t(v >> 24);
        return;
    }
    for (int i = 0; i < bytes; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// Places a box sum of c-bit source values into b bits at shift s of v:
// ((sum << (8 - c)) * weight) >> (24 - b), the weight being 65536 over the
// box's pixel count.
uint32_t PutChannel(uint32_t v, uint64_t sum, int sourceBits, uint32_t weight, int bits, int shift)
{
    // ValidBits lets a field of no bits have shift 32, and shifting a 32-bit value that far is
    // undefined.
    if (bits == 0)
        return v;
    // Four 8-bit values of 200 sum to 800 with weight 16384; for an 8-bit field, 800 * 16384 >> 16
    // gives 200 again. A single 5-bit 31 is first raised to 248.
    uint64_t value = ((sum << (8 - sourceBits)) * weight) >> (24 - bits);
    uint32_t mask = uint32_t(((uint64_t(1) << bits) - 1) << shift);
    // Bits outside the field are kept, which lets GetColours chain three calls on one pixel.
    return (v & ~mask) | ((uint32_t(value) << shift) & mask);
}

// Expands run-length packets (a count byte, then one pixel repeated or the
// count's raw pixels) into exactly size bytes of pixels. Packets may run on
// from one row into the next. False when the data ends first.
bool ExpandRunLength(const uint8_t* in, size_t inSize, int pixelBytes, size_t size, std::vector<uint8_t>& out)
{
    out.clear();
    // One packet of 1 + n bytes gives at most 128 pixels of n bytes.
    if (size / 128 > inSize)
        return false;
    out.reserve(size);
    size_t pos = 0;
    while (out.size() < size) {
        if (pos >= inSize)
            return false;
        const uint8_t packet = in[pos++];
        // The low seven bits hold the count less one: 0x83 repeats one pixel four times, 0x03 is
        // followed by four raw pixels.
        const size_t count = size_t(packet & 0x7F) + 1;
        // A last packet that runs past the image is cut to the bytes still wanted, so out never
        // grows beyond size.
        const size_t bytes = std::min(count * size_t(pixelBytes), size - out.size());
        if (packet & 0x80) {
            if (inSize - pos < size_t(pixelBytes))
                return false;
            // The modulo cycles through the bytes of the one stored pixel.
            for (size_t i = 0; i < bytes; ++i)
                out.push_back(in[pos + i % size_t(pixelBytes)]);
            pos += size_t(pixelBytes);
        } else {
            // A raw packet must be present in full even when only part of it is used.
            const size_t raw = count * size_t(pixelBytes);
            if (inSize - pos < raw)
                return false;
            out.insert(out.end(), in + pos, in + pos + bytes);
            pos += raw;
        }
    }
    return true;
}

}  // namespace

// The base class can read nothing, so its Load and Parse just refuse; a format class overrides
// them.
int cFileImage::Load(std::string_view)
{
    return -1;
}

int cFileImage::Parse(std::vector<uint8_t>)
{
    return -1;
}

// Chooses the reader by name alone, without opening the file. Null means that the name has no
// extension handled here.
std::unique_ptr<cFileImage> CreateFileImage(std::string_view name)
{
    if (!ContainsTgaExtension(name))
        return nullptr;
    return std::make_unique<cTGAImage>();
}

// Starts with a grey ramp, entry v being (v, v, v), so that 8-bit grey pixels can go through the
// same palette lookup as colour-mapped ones.
cTGAImage::cTGAImage()
{
    for (int i = 0; i < 256; ++i)
        mPalette[i * 3] = mPalette[i * 3 + 1] = mPalette[i * 3 + 2] = uint8_t(i);
}

int cTGAImage::Load(std::string_view path)
{
    FILE* file = Platform::OpenFile(path, "rb");
    if (file == nullptr)
        return 1;
    // Nothing larger than the largest image the library allocates, with its
    // header, id field and colour map, can be a readable file.
    const long limit = long(kTgaHeaderSize + 255 + 65536 * 4 + kMaxImagePixels * 4);
    // Stays -1 when the seek to the end fails, so the check below rejects that case together with
    // empty files, before any buffer is allocated.
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        size = std::ftell(file);
    if (size <= 0 || size > limit || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return 1;
    }
    std::vector<uint8_t> data(static_cast<size_t>(size));
    size_t got = std::fread(data.data(), 1, data.size(), file);
    std::fclose(file);
    if (got != data.size())
        return 1;
    return Parse(std::move(data));
}

int cTGAImage::Parse(std::vector<uint8_t> data)
{
    // Freeing first means a failed parse leaves no image rather than the previous one, and resets
    // the palette that is copied below.
    Free();
    if (data.size() < kTgaHeaderSize)
        return 2;
    const uint8_t* h = data.data();
    const uint8_t idLength = h[0];
    const uint8_t mapType = h[1];
    const uint8_t imageType = h[2];
    const int mapFirst = ReadU16(h + 3);
    const int mapLength = ReadU16(h + 5);
    const int mapEntryBits = h[7];
    const int width = ReadU16(h + 12);
    const int height = ReadU16(h + 14);
    int bits = h[16];
    const uint8_t descriptor = h[17];

    if (mapType > 1 || !CheckDeclaredImageSize(width, height))
        return 2;
    // A 15-bit pixel also takes two bytes, and Split555 ignores the spare top bit.
    if (bits == 15)
        bits = 16;
    const bool runLength = (imageType & kTgaRunLength) != 0;
    // The run-length flag is masked off so that packed and plain files obey the same rules on
    // depth.
    switch (imageType & ~kTgaRunLength) {
    case kTgaColourMapped:
        if (mapType != 1 || bits != 8)
            return 2;
        break;
    case kTgaGrey:
        if (bits != 8)
            return 2;
        break;
    case kTgaTrueColour:
        if (bits != 16 && bits != 24 && bits != 32)
            return 2;
        break;
    default:  // no image, or a type of no known layout
        return 2;
    }

    // The id field is skipped; the colour map is read in its declared size.
    size_t offset = kTgaHeaderSize + idLength;
    if (data.size() < offset)
        return 2;
    // Worked on as a copy, so a later failure leaves the member untouched. Entries the map does
    // not cover keep their grey value.
    std::array<uint8_t, 256 * 3> palette = mPalette;
    if (mapType == 1) {
        int entryBytes;
        switch (mapEntryBits) {
        case 15:
        case 16: entryBytes = 2; break;
        case 24: entryBytes = 3; break;
        case 32: entryBytes = 4; break;
        default: return 2;
        }
        const size_t mapSize = size_t(mapLength) * size_t(entryBytes);
        if (data.size() < offset + mapSize)
            return 2;
        // An 8-bit pixel cannot index beyond 255, so later entries are dropped: a map of 10
        // starting at 250 fills 250 to 255. The offset still advances over the whole map, or the
        // pixels would be read from the wrong place.
        for (int i = 0; i < mapLength && mapFirst + i < 256; ++i) {
            const uint8_t* e = h + offset + size_t(i) * size_t(entryBytes);
            uint8_t* p = &palette[size_t(mapFirst + i) * 3];
            if (entryBytes == 2) {
                uint32_t r, g, b;
                Split555(ReadU16(e), r, g, b);
                // Palette entries are stored blue, green, red, as in the file. Five-bit values are
                // widened by a shift, so 31 becomes 248.
                p[0] = uint8_t(b << 3);
                p[1] = uint8_t(g << 3);
                p[2] = uint8_t(r << 3);
            } else {
                p[0] = e[0];
                p[1] = e[1];
                p[2] = e[2];
            }
        }
        offset += mapSize;
    }
    const uint64_t pixelBytes = uint64_t(width) * uint64_t(height) * uint64_t(bits / 8);
    if (runLength) {
        std::vector<uint8_t> pixels;
        if (!ExpandRunLength(data.data() + offset, data.size() - offset, bits / 8, size_t(pixelBytes), pixels))
            return 2;
        // This replaces the buffer that h points into, so h must not be used from here on. The
        // header fields needed below were copied earlier.
        data = std::move(pixels);
        offset = 0;
    } else if (uint64_t(data.size()) < offset + pixelBytes) {
        return 2;
    }

    // Pixels stored right to left are put in left-to-right order once here,
    // so every conversion reads rows the same way.
    if (descriptor & kTgaRightToLeft) {
        const size_t pixelSize = size_t(bits / 8);
        const size_t rowBytes = size_t(width) * pixelSize;
        for (int y = 0; y < height; ++y) {
            uint8_t* row = data.data() + offset + size_t(y) * rowBytes;
            for (size_t left = 0, right = size_t(width) - 1; left < right; ++left, --right)
                std::swap_ranges(row + left * pixelSize, row + (left + 1) * pixelSize, row + right * pixelSize);
        }
    }

    // Reached only when all checks have passed, so the members always describe pixels that are
    // really there.
    mWidth = width;
    mHeight = height;
    mBitsPerPixel = bits;
    // The width of the values SampleAt delivers, which PutChannel needs to scale them to 8 bits.
    mColourBits = bits == 16 ? 5 : 8;
    mChannelBits = bits == 16 ? 5 : 8;
    mImageType = imageType;
    mDescriptor = descriptor;
    mPixelOffset = offset;
    mPalette = palette;
    mData = std::move(data);
    return 0;
}

// Empty mData is what marks the object as holding no image; the conversions test for it. The
// palette returns to the grey ramp because Parse starts from it.
int cTGAImage::Free()
{
    mData.clear();
    mData.shrink_to_fit();
    mWidth = mHeight = mBitsPerPixel = 0;
    mPixelOffset = 0;
    for (int i = 0; i < 256; ++i)
        mPalette[i * 3] = mPalette[i * 3 + 1] = mPalette[i * 3 + 2] = uint8_t(i);
    return 0;
}

// Here y counts from the top of the picture. With height 4 and bottom-up storage, y 0 is stored
// row 3.
const uint8_t* cTGAImage::StoredRow(int y) const
{
    // Rows are stored bottom-up unless the descriptor says otherwise.
    const int stored = (mDescriptor & kTgaTopDown) ? y : mHeight - 1 - y;
    return mData.data() + mPixelOffset + size_t(stored) * size_t(mWidth) * size_t(mBitsPerPixel / 8);
}

cTGAImage::Sample cTGAImage::ReadSample(int x, int y) const
{
    return SampleAt(StoredRow(y) + size_t(x) * size_t(mBitsPerPixel / 8));
}

// Channel is the value GetChannel delivers: the fourth byte of a 32-bit pixel, otherwise the blue
// value, which for a grey ramp entry equals the grey level. With 16 bits all values are 5 bits
// wide, as mColourBits and mChannelBits say.
cTGAImage::Sample cTGAImage::SampleAt(const uint8_t* p) const
{
    Sample s;
    switch (mBitsPerPixel) {
    case 8: {
        const uint8_t* e = &mPalette[size_t(p[0]) * 3];
        s.blue = e[0];
        s.green = e[1];
        s.red = e[2];
        s.channel = e[0];
        break;
    }
    case 16:
        Split555(ReadU16(p), s.red, s.green, s.blue);
        s.channel = s.blue;
        break;
    default:
        s.blue = p[0];
        s.green = p[1];
        s.red = p[2];
        s.channel = mBitsPerPixel == 32 ? p[3] : p[0];
        break;
    }
    return s;
}

// For each destination pixel, store gets its present value, the summed source box and the weight
// that turns the sum into an average, and returns the new value. The buffer's extent is not known
// here, so the caller must make sure that the destination rectangle fits.
template <typename Store>
int cTGAImage::ForEachBox(const Area& area, Store store) const
{
    if (mData.empty() || area.dest == nullptr || area.destBytesPerPixel < 1 || area.destBytesPerPixel > 4)
        return -1;
    const int srcW = area.srcWidth;
    const int srcH = area.srcHeight;
    // Comparing with mWidth - srcX rather than adding srcX and srcW avoids integer overflow; srcX
    // is known not to be negative by then.
    if (area.srcX < 0 || area.srcY < 0 || srcW <= 0 || srcH <= 0 || srcW > mWidth - area.srcX ||
        srcH > mHeight - area.srcY)
        return -1;
    // A negative destination size means the source size; zero copies nothing and counts as
    // success.
    const int dstW = area.destWidth < 0 ? srcW : area.destWidth;
    const int dstH = area.destHeight < 0 ? srcH : area.destHeight;
    if (dstW == 0 || dstH == 0)
        return 0;
    if (area.destX < 0 || area.destY < 0)
        return -1;

    // 16.16 steps through the source; a shrinking axis sums a box of whole
    // source pixels per destination pixel.
    const int64_t stepX = int64_t(srcW) * 65536 / dstW;
    const int64_t stepY = int64_t(srcH) * 65536 / dstH;
    const int boxW = srcW > dstW ? std::max<int>(1, int(stepX >> 16)) : 1;
    const int boxH = srcH > dstH ? std::max<int>(1, int(stepY >> 16)) : 1;
    // Rounded down, so an average can come out slightly low: a 3 by 3 box has weight 7281, and
    // nine values of 255 give 254.
    const uint32_t weight = uint32_t(65536 / (boxW * boxH));
    uint8_t* const dest = static_cast<uint8_t*>(area.dest);
    const int destBytes = area.destBytesPerPixel;

    if (dstW == srcW && dstH == srcH) {
        // Same size (how the image library converts): one source pixel per
        // destination pixel, walked along the rows.
        const size_t sourceBytes = size_t(mBitsPerPixel / 8);
        for (int dy = 0; dy < dstH; ++dy) {
            const uint8_t* s = StoredRow(area.srcY + dy) + size_t(area.srcX) * sourceBytes;
            uint8_t* p = dest + int64_t(area.destY + dy) * area.destPitch + int64_t(area.destX) * destBytes;
            for (int dx = 0; dx < dstW; ++dx, s += sourceBytes, p += destBytes)
                StorePixel(p, destBytes, store(LoadPixel(p, destBytes), SampleAt(s), 65536u));
        }
        return 0;
    }

    for (int dy = 0; dy < dstH; ++dy) {
        // Multiplied in 64 bits, since a row number times a 16.16 step soon exceeds 32 bits.
        const int sy = area.srcY + int((int64_t(dy) * stepY) >> 16);
        const int yEnd = std::min(sy + boxH, area.srcY + srcH);
        uint8_t* row = dest + int64_t(area.destY + dy) * area.destPitch;
        for (int dx = 0; dx < dstW; ++dx) {
            const int sx = area.srcX + int((int64_t(dx) * stepX) >> 16);
            const int xEnd = std::min(sx + boxW, area.srcX + srcW);
            Sample sum;
            if (boxW == 1 && boxH == 1) {
                sum = ReadSample(sx, sy);
            } else {
                for (int y = sy; y < yEnd; ++y) {
                    for (int x = sx; x < xEnd; ++x) {
                        Sample s = ReadSample(x, y);
                        sum.red += s.red;
                        sum.green += s.green;
                        sum.blue += s.blue;
                        sum.channel += s.channel;
                    }
                }
            }
            uint8_t* p = row + int64_t(area.destX + dx) * area.destBytesPerPixel;
            StorePixel(p, area.destBytesPerPixel, store(LoadPixel(p, area.destBytesPerPixel), sum, weight));
        }
    }
    return 0;
}

// The alpha arguments are ignored, and destination bits outside the three colour fields keep their
// values; GetChannel can fill them in a separate call. For a 5-6-5 pixel with shifts 11, 5 and 0,
// a white 24-bit source gives 31, 63 and 31.
int cTGAImage::GetColours(const Area& area, int redBits, int greenBits, int blueBits, int /*alphaBits*/,
                          int redShift, int greenShift, int blueShift, int /*alphaShift*/)
{
    if (!ValidBits(redBits, redShift) || !ValidBits(greenBits, greenShift) || !ValidBits(blueBits, blueShift))
        return -1;
    const int c = mColourBits;
    return ForEachBox(area, [&](uint32_t v, const Sample& sum, uint32_t weight) {
        v = PutChannel(v, sum.red, c, weight, redBits, redShift);
        v = PutChannel(v, sum.green, c, weight, greenBits, greenShift);
        return PutChannel(v, sum.blue, c, weight, blueBits, blueShift);
    });
}

int cTGAImage::GetChannel(const Area& area, int bits, int shift)
{
    if (!ValidBits(bits, shift))
        return -1;
    const int c = mChannelBits;
    return ForEachBox(area, [&](uint32_t v, const Sample& sum, uint32_t weight) {
        return PutChannel(v, sum.channel, c, weight, bits, shift);
    });
}

// Sets the mask field where the source is not black and clears it where it is. Only 8-bit images
// have a mask; for others the destination is left as it was and 0 is returned.
int cTGAImage::GetMask(const Area& area, int maskBits, int maskShift)
{
    if (mBitsPerPixel != 8)
        return 0;
    if (!ValidBits(maskBits, maskShift))
        return -1;
    const uint32_t mask = uint32_t(((uint64_t(1) << maskBits) - 1) << maskShift);
    return ForEachBox(area, [&](uint32_t v, const Sample& sum, uint32_t) {
        // Sums of unsigned values are zero only if all parts are, so a scaled-down box counts as
        // black only when its whole area is black.
        const bool black = sum.red == 0 && sum.green == 0 && sum.blue == 0;
        return black ? (v & ~mask) : (v | mask);
    });
}

// Uses the same test as GetMask, on the palette colour and not on the index. Rows are scanned as
// stored, because their order cannot change the answer.
int cTGAImage::HasBlackPixel()
{
    if (mBitsPerPixel != 8 || mData.empty())
        return 0;
    const size_t count = size_t(mWidth) * size_t(mHeight);
    const uint8_t* pixels = mData.data() + mPixelOffset;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* e = &mPalette[size_t(pixels[i]) * 3];
        if (e[0] == 0 && e[1] == 0 && e[2] == 0)
            return 1;
    }
    return 0;
}

// Reduces colour depth by error diffusion: what rounding adds or removes is passed on to the next
// pixel visited. The three bit counts apply to bytes 0, 1 and 2 of a pixel, which SampleAt reads
// as blue, green and red.
void cTGAImage::Dither(int bitsA, int bitsB, int bitsC)
{
    if (mData.empty() || (mBitsPerPixel != 24 && mBitsPerPixel != 32))
        return;
    if (bitsA >= 8 && bitsB >= 8 && bitsC >= 8)
        return;
    // Per byte: half of the dropped range (rounds to nearest) and the mask
    // that clears the dropped low bits. A byte of 8 or more bits is kept.
    const int bits[3] = {bitsA, bitsB, bitsC};
    int half[3];
    int mask[3];
    bool keep[3];
    for (int i = 0; i < 3; ++i) {
        const int n = std::clamp(bits[i], 0, 8);
        keep[i] = n >= 8;
        // For 5 bits, half is 4 and mask is -8. Two neighbouring values of 100 become 104 and 96:
        // the first leaves an error of -4, and the second brings it back to 0.
        half[i] = keep[i] ? 0 : 1 << (7 - n);
        mask[i] = keep[i] ? -1 : -(1 << (8 - n));
    }
    const int bytes = mBitsPerPixel / 8;
    const size_t rowBytes = size_t(mWidth) * size_t(bytes);
    int error[3] = {0, 0, 0};  // carried from row to row
    for (int row = 0; row < mHeight; ++row) {
        uint8_t* line = mData.data() + mPixelOffset + size_t(row) * rowBytes;
        // Serpentine order: even rows run backwards, odd rows forwards.
        const bool backwards = (row & 1) == 0;
        for (int i = 0; i < mWidth; ++i) {
            const int x = backwards ? mWidth - 1 - i : i;
            uint8_t* p = line + size_t(x) * size_t(bytes);
            for (int b = 0; b < 3; ++b) {
                if (keep[b])
                    continue;
                const int v = p[b];
                const int t = (v + half[b] + error[b]) & mask[b];
                // Rounding went past the top, so the highest level is stored, 248 for 5 bits. The
                // error is measured from 255, so full white leaves none behind.
                if (t >= 256) {
                    p[b] = uint8_t(256 + mask[b]);
                    error[b] += v - 255;
                } else if (t < 0) {
                    p[b] = 0;
                    error[b] += v;
                } else {
                    p[b] = uint8_t(t);
                    error[b] += v - t;
                }
            }
            // A 4-byte pixel keeps its alpha byte.
        }
    }
}

}  // namespace ImageLib
