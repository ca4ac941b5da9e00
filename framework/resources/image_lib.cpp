// The image file library's images, its byte sources and the loader that
// picks the file type and merges the alpha file.
#include "framework/resources/image_lib.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "framework/resources/image_lib_source.hpp"
#include "framework/resources/tga_image.hpp"
#include "platform/system/debug_output.hpp"

namespace ImageLib {

namespace {

// One value per thread, so a colour set on one thread does not affect loads on another.
// LoadImageFile uses it only when the alpha file is found without a colour image; the default is
// white.
thread_local uint32_t tAlphaColor = 0xFFFFFF;

// Folds only A-Z, so the result does not depend on the locale. The length test comes first because
// the loop indexes both views by a's length.
bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? char(a[i] - 'A' + 'a') : a[i];
        char y = b[i] >= 'A' && b[i] <= 'Z' ? char(b[i] - 'A' + 'a') : b[i];
        if (x != y)
            return false;
    }
    return true;
}

// Position of the last '\' or '/', or npos.
size_t LastSeparator(std::string_view path)
{
    size_t back = path.rfind('\\');
    size_t slash = path.rfind('/');
    // npos is the largest size_t, so std::max would choose it over a real position; a missing
    // separator has to be handled before the two are compared.
    if (back == std::string_view::npos)
        return slash;
    if (slash == std::string_view::npos)
        return back;
    return std::max(back, slash);
}

// Tries the file types in their fixed order. A name with an extension is
// served by a TGA or JPEG file of the same base name first; PNG, GIF and the
// JPEG 2000 types are tried only when the extension names them (or when
// there is none).
Image* LoadFirstType(std::string_view path)
{
    size_t separator = LastSeparator(path);
    size_t dot = path.rfind('.');
    std::string_view ext;
    std::string_view base = path;
    // A dot counts only after the last separator. In "pics.old/logo" the dot is at 4 and the
    // separator at 8, so the extension stays empty and the whole path is the base name.
    if (dot != std::string_view::npos && (separator == std::string_view::npos || dot > separator)) {
        ext = path.substr(dot);
        base = path.substr(0, dot);
    }
    const std::string baseName(base);
    // The extension keeps its dot, which is why the types are passed as ".png" and not "png".
    auto allows = [&](std::string_view type) { return ext.empty() || EqualsNoCase(ext, type); };

    if (Image* image = ReadTGAFile(baseName + ".tga"))
        return image;
    if (Image* image = ReadJPEGFile(baseName + ".jpg"))
        return image;
    if (allows(".png"))
        if (Image* image = ReadPNGFile(baseName + ".png"))
            return image;
    if (allows(".gif"))
        if (Image* image = ReadGIFFile(baseName + ".gif"))
            return image;
    if (allows(".j2k"))
        if (Image* image = ReadJPEG2000File(baseName + ".j2k"))
            return image;
    if (allows(".jp2"))
        if (Image* image = ReadJPEG2000File(baseName + ".jp2"))
            return image;
    return nullptr;
}

// The alpha file's path: "_" put before the file name.
std::string AlphaFilePath(std::string_view path)
{
    // "art/logo.png" has its separator at 3, so the split is at 4 and the result is
    // "art/_logo.png". Without a separator the underscore leads the whole path.
    size_t separator = LastSeparator(path);
    size_t split = separator == std::string_view::npos ? 0 : separator + 1;
    std::string out(path.substr(0, split));
    out += '_';
    out += path.substr(split);
    return out;
}

}  // namespace

Image::~Image()
{
    delete[] mBits;
}

// Both sides are bounded before the product is formed, and the product is 64-bit, so huge declared
// sizes are refused without overflowing.
bool IsImageSizeAllowed(int64_t width, int64_t height)
{
    return width > 0 && height > 0 && width <= kMaxImageDimension && height <= kMaxImageDimension &&
           width * height <= kMaxImagePixels;
}

// Logs only sizes that are positive but too large; zero or negative sizes are refused silently.
bool CheckDeclaredImageSize(int64_t width, int64_t height)
{
    if (IsImageSizeAllowed(width, height))
        return true;
    if (width > 0 && height > 0)
        Platform::DebugOutput("ImageLib: image of " + std::to_string(width) + " x " + std::to_string(height) +
                              " pixels refused: more than " + std::to_string(kMaxImagePixels) +
                              " pixels or a side over " + std::to_string(kMaxImageDimension) + "\n");
    return false;
}

// The caller owns the result, whose pixels are uninitialised. Failure of either allocation gives
// null, and the unique_ptr then frees the Image if it was made.
Image* AllocateImage(int width, int height)
{
    if (!IsImageSizeAllowed(width, height))
        return nullptr;
    std::unique_ptr<Image> image(new (std::nothrow) Image());
    if (!image)
        return nullptr;
    image->mBits = new (std::nothrow) uint32_t[size_t(width) * size_t(height)];
    if (image->mBits == nullptr)
        return nullptr;
    image->mWidth = width;
    image->mHeight = height;
    return image.release();
}

void SetAlphaColor(uint32_t rgb)
{
    // Clearing the top byte lets LoadImageFile OR an alpha into bits 24-31 without disturbing it.
    tAlphaColor = rgb & 0xFFFFFF;
}

uint32_t GetAlphaColor()
{
    return tAlphaColor;
}

size_t ReadSource(ImageSource* source, void* buffer, size_t count)
{
    if (source->file != nullptr)
        return PakFileRead(buffer, 1, count, source->file);
    // Relies on position never exceeding size, or the subtraction would wrap to a huge count.
    // SeekSource refuses offsets past the end and n is capped at what is left.
    size_t left = source->size - source->position;
    size_t n = std::min(count, left);
    // An empty source may have null data, which memcpy must not be given even for zero bytes.
    if (n > 0)
        std::memcpy(buffer, source->data + source->position, n);
    source->position += n;
    return n;
}

bool SeekSource(ImageSource* source, int64_t offset)
{
    if (offset < 0)
        return false;
    if (source->file != nullptr) {
        // long can be 32 bits wide, where a larger offset would be changed by the cast below.
        if (offset > 0x7FFFFFFF)
            return false;
        return PakFileSeek(source->file, long(offset), SEEK_SET) == 0 && PakFileTell(source->file) == offset;
    }
    // An offset equal to size is accepted; the next read then returns 0.
    if (uint64_t(offset) > source->size)
        return false;
    source->position = size_t(offset);
    return true;
}

int64_t TellSource(ImageSource* source)
{
    if (source->file != nullptr)
        return PakFileTell(source->file);
    return int64_t(source->position);
}

// For a file, the size is found by seeking to the end and then back, so the caller's read position
// survives a successful call. Failure gives -1.
int64_t SourceSize(ImageSource* source)
{
    if (source->file == nullptr)
        return int64_t(source->size);
    const long position = PakFileTell(source->file);
    if (position < 0 || PakFileSeek(source->file, 0, SEEK_END) != 0)
        return -1;
    const long size = PakFileTell(source->file);
    if (PakFileSeek(source->file, position, SEEK_SET) != 0)
        return -1;
    return size;
}

// The file is open only while decode runs, so the image must not depend on the source afterwards.
// It is closed whether or not decode returns an image.
Image* DecodeFile(std::string_view name, Image* (*decode)(ImageSource* source))
{
    ImageSource source;
    source.file = PakFileOpen(name, "rb");
    if (source.file == nullptr)
        return nullptr;
    Image* image = decode(&source);
    PakFileClose(source.file);
    return image;
}

Image* DecodeMemory(const uint8_t* data, size_t size, Image* (*decode)(ImageSource* source))
{
    ImageSource source;
    source.data = data;
    // Null data becomes an empty source whatever size was passed, so reads return 0 bytes.
    source.size = data == nullptr ? 0 : size;
    return decode(&source);
}

Image* ReadJPEGFile(std::string_view name)
{
    return DecodeFile(name, DecodeJPEGSource);
}

Image* ReadPNGFile(std::string_view name)
{
    return DecodeFile(name, DecodePNGSource);
}

Image* ReadGIFFile(std::string_view name)
{
    return DecodeFile(name, DecodeGIFSource);
}

Image* ReadJPEG2000File(std::string_view name)
{
    // Tested before the file is opened, so with the codec closed LoadFirstType just moves on.
    if (!IsJpeg2000CodecOpen())
        return nullptr;
    return DecodeFile(name, DecodeJPEG2000Source);
}

Image* DecodeJPEG(const uint8_t* data, size_t size)
{
    return DecodeMemory(data, size, DecodeJPEGSource);
}

Image* DecodePNG(const uint8_t* data, size_t size)
{
    return DecodeMemory(data, size, DecodePNGSource);
}

Image* DecodeGIF(const uint8_t* data, size_t size)
{
    return DecodeMemory(data, size, DecodeGIFSource);
}

Image* DecodeJPEG2000(const uint8_t* data, size_t size)
{
    return DecodeMemory(data, size, DecodeJPEG2000Source);
}

Image* ReadTGAFile(std::string_view name)
{
    std::unique_ptr<cFileImage> reader = CreateFileImage(name);
    if (!reader || reader->Load(name) != 0)
        return nullptr;
    std::unique_ptr<Image> image(AllocateImage(reader->GetWidth(), reader->GetHeight()));
    if (!image)
        return nullptr;
    const int width = image->mWidth;
    const int height = image->mHeight;
    // The converters keep the destination bits they do not write: start
    // opaque, then take the alpha byte of 32-bit files.
    std::fill_n(image->mBits, size_t(width) * size_t(height), 0xFF000000u);
    // The last two values are bytes per pixel and bytes per row: a width of 640 gives 2560.
    cFileImage::Area area{0, 0, width, height, image->mBits, 0, 0, width, height, 4, width * 4};
    // Eight bits each at shifts 16, 8 and 0 match the 0xAARRGGBB pixel; the zero width leaves the
    // alpha filled in above.
    if (reader->GetColours(area, 8, 8, 8, 0, 16, 8, 0, 0) != 0)
        return nullptr;
    if (reader->GetBitsPerPixel() == 32 && reader->GetChannel(area, 8, 24) != 0)
        return nullptr;
    return image.release();
}

Image* LoadImageFile(std::string_view path, bool lookForAlpha)
{
    std::unique_ptr<Image> image(LoadFirstType(path));
    if (!lookForAlpha)
        return image.release();

    // Passing false ends the recursion after one level. The alpha file goes through the same type
    // order, so its type may differ from the colour file's.
    std::unique_ptr<Image> alpha(LoadImageFile(AlphaFilePath(path), false));
    if (!alpha)
        return image.release();
    const size_t count = size_t(alpha->mWidth) * size_t(alpha->mHeight);
    if (image) {
        // With differing sizes the alpha file is ignored and the image keeps its own alpha.
        if (image->mWidth == alpha->mWidth && image->mHeight == alpha->mHeight) {
            // The mask's lowest byte, its blue, becomes the alpha: colour 0xFF336699 with mask
            // 0xFF808080 gives 0x80336699.
            for (size_t i = 0; i < count; ++i)
                image->mBits[i] = (image->mBits[i] & 0x00FFFFFF) | ((alpha->mBits[i] & 0xFF) << 24);
        }
        return image.release();
    }
    // Only the alpha file exists: it becomes an image of the alpha colour.
    const uint32_t color = GetAlphaColor();
    // Rewrites the mask in place: 0xFF404040 with the default colour becomes 0x40FFFFFF.
    for (size_t i = 0; i < count; ++i)
        alpha->mBits[i] = ((alpha->mBits[i] & 0xFF) << 24) | color;
    return alpha.release();
}

}  // namespace ImageLib
