// The image file library: turns TGA, JPEG, PNG, GIF and JPEG 2000 files into
// plain 32-bit ARGB pixel arrays and writes such arrays as JPEG or PNG files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ImageLib {

// Largest width or height any reader accepts, and the largest pixel count
// (width x height, computed in 64 bits) it allocates: 16M pixels, far above
// any picture a game shows, so that a small damaged or hostile header cannot
// make a reader take gigabytes.
constexpr int kMaxImageDimension = 32767;
constexpr int64_t kMaxImagePixels = int64_t(1) << 24;

// True when an image of this size may be allocated.
bool IsImageSizeAllowed(int64_t width, int64_t height);

// IsImageSizeAllowed for the size a file declares, checked before anything
// is allocated for it; a refused size is named in the debug output.
bool CheckDeclaredImageSize(int64_t width, int64_t height);

// A decoded image: width x height pixels, row by row from the top, each
// 0xAARRGGBB (in memory the bytes B, G, R, A). The image owns its pixels
// (allocated with new[]); a caller that wraps borrowed pixels clears mBits
// before the image is destroyed.
class Image {
public:
    Image() = default;
    virtual ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    uint32_t* GetBits() { return mBits; }
    const uint32_t* GetBits() const { return mBits; }

    int mWidth = 0;
    int mHeight = 0;
    uint32_t* mBits = nullptr;
};

// A new image of the given size with uninitialised pixels, or null when the
// size is not allowed or memory runs out.
Image* AllocateImage(int width, int height);

// The colour given to an image that is made from its alpha file alone. Each
// thread has its own (normally 0xFFFFFF), so a load on one thread never sees
// the colour another thread set around its own load.
void SetAlphaColor(uint32_t rgb);
uint32_t GetAlphaColor();

// Loads the image of a path given with or without extension. The extension
// is replaced by ".tga", ".jpg", ".png", ".gif", ".j2k" and ".jp2" in that
// order until one reads; TGA and JPEG are always tried, the others only when
// the path has no extension or names that type (in any case). With
// lookForAlpha, the file of the same path with "_" before its file name
// (loaded by the same rules) supplies the alpha channel from its blue
// channel when it has the same size; when only that file exists, it becomes
// an image of the alpha colour. Null when nothing could be read; the caller
// deletes the image.
Image* LoadImageFile(std::string_view path, bool lookForAlpha);

// The readers of one file type, given the full file name. TGA files are read
// from the disk only; the others through the pak-aware file calls. Null on
// any failure.
Image* ReadTGAFile(std::string_view name);
Image* ReadJPEGFile(std::string_view name);
Image* ReadPNGFile(std::string_view name);
Image* ReadGIFFile(std::string_view name);
Image* ReadJPEG2000File(std::string_view name);

// The same decoders over bytes in memory (used by the fuzz targets and by
// callers that already hold a file's contents).
Image* DecodeJPEG(const uint8_t* data, size_t size);
Image* DecodePNG(const uint8_t* data, size_t size);
Image* DecodeGIF(const uint8_t* data, size_t size);
Image* DecodeJPEG2000(const uint8_t* data, size_t size);

// Writers to the disk (written atomically: a failed write leaves an existing
// file untouched). SaveJpeg writes baseline RGB at quality 80 and drops the
// alpha; SavePng writes 8-bit RGBA. False on any failure.
bool SaveJpeg(std::string_view path, const Image& image);
bool SavePng(std::string_view path, const Image& image);

// The JPEG 2000 decoder is switched on by the application's start-up and off
// at its shutdown; while it is off, JPEG 2000 files are not read.
void OpenJpeg2000Codec();
void CloseJpeg2000Codec();
bool IsJpeg2000CodecOpen();

}  // namespace ImageLib
