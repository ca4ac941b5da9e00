// JPEG 2000 reading through OpenJPEG: raw code streams (.j2k) and JP2 files,
// told apart by their first bytes, decoded into opaque ARGB pixels.
#include <openjpeg.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "framework/resources/image_lib.hpp"
#include "framework/resources/image_lib_source.hpp"
#include "platform/system/debug_output.hpp"

namespace ImageLib {

namespace {

std::atomic<bool> gJpeg2000Open{false};

constexpr uint8_t kJp2Signature[12] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};
constexpr uint8_t kJ2kSignature[4] = {0xFF, 0x4F, 0xFF, 0x51};  // start of code stream, image size
// Components a file may have in all (each a full plane of 32-bit samples
// inside the library).
constexpr int kMaxComponents = 16;
constexpr int64_t kMaxSamples = 4 * kMaxImagePixels;
// Tiles a file may be cut into: the largest image allowed in tiles of
// 64 x 64 pixels. The library sets up every tile the header declares, data
// or none, so a short file with a grid of tiny tiles would keep it busy for
// seconds.
constexpr int64_t kMaxTiles = 4096;

void QuietMessage(const char*, void*) {}

OPJ_SIZE_T StreamRead(void* buffer, OPJ_SIZE_T count, void* user)
{
    size_t got = ReadSource(static_cast<ImageSource*>(user), buffer, count);
    return got == 0 ? OPJ_SIZE_T(-1) : got;
}

OPJ_BOOL StreamSeek(OPJ_OFF_T offset, void* user)
{
    return SeekSource(static_cast<ImageSource*>(user), offset) ? OPJ_TRUE : OPJ_FALSE;
}

OPJ_OFF_T StreamSkip(OPJ_OFF_T count, void* user)
{
    ImageSource* source = static_cast<ImageSource*>(user);
    const int64_t position = TellSource(source);
    if (position < 0 || !SeekSource(source, position + count))
        return -1;
    return count;
}

struct CodecDeleter {
    void operator()(opj_codec_t* codec) const { opj_destroy_codec(codec); }
};
struct StreamDeleter {
    void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
};
struct ImageDeleter {
    void operator()(opj_image_t* image) const { opj_image_destroy(image); }
};

// A component's sample at image pixel (x, y), scaled to 8 bits.
int Sample8(const opj_image_comp_t& c, uint32_t imageX0, uint32_t imageY0, uint32_t x, uint32_t y)
{
    uint32_t cx = (imageX0 + x) / c.dx;
    uint32_t cy = (imageY0 + y) / c.dy;
    cx = cx > c.x0 ? std::min(cx - c.x0, c.w - 1) : 0;
    cy = cy > c.y0 ? std::min(cy - c.y0, c.h - 1) : 0;
    int64_t v = c.data[size_t(cy) * c.w + cx];
    if (c.sgnd)
        v += int64_t(1) << (c.prec - 1);
    if (c.prec > 8)
        v >>= c.prec - 8;
    else if (c.prec < 8)
        v = v * 255 / ((int64_t(1) << c.prec) - 1);
    return int(std::clamp<int64_t>(v, 0, 255));
}

uint8_t Clamp8(int v)
{
    return uint8_t(std::clamp(v, 0, 255));
}

uint64_t BigEndian(const uint8_t* bytes, int count)
{
    uint64_t value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | bytes[i];
    return value;
}

// The number of tiles the code stream's image and tile size marker declares,
// read before the library sees the file, since the library sets every tile
// up while it reads the header. JP2 files are walked box by box to their
// code stream. -1 when the marker cannot be read (the library then fails on
// it too); the position afterwards is anywhere.
int64_t DeclaredTiles(ImageSource* source, int64_t start, OPJ_CODEC_FORMAT format)
{
    int64_t at = start;
    if (format == OPJ_CODEC_JP2) {
        for (;;) {
            uint8_t box[16];
            if (!SeekSource(source, at) || ReadSource(source, box, 8) != 8)
                return -1;
            uint64_t length = BigEndian(box, 4);
            int64_t header = 8;
            if (length == 1) {
                if (ReadSource(source, box + 8, 8) != 8)
                    return -1;
                length = BigEndian(box + 8, 8);
                header = 16;
            }
            if (std::memcmp(box + 4, "jp2c", 4) == 0) {
                at += header;
                break;
            }
            if (length < uint64_t(header) || length > uint64_t(INT64_MAX - at))
                return -1;
            at += int64_t(length);
        }
    }
    // Start of code stream, the marker, its length and capabilities, then
    // the image's and the tiles' sizes and offsets.
    uint8_t siz[40];
    if (!SeekSource(source, at) || ReadSource(source, siz, sizeof(siz)) != sizeof(siz) ||
        std::memcmp(siz, kJ2kSignature, sizeof(kJ2kSignature)) != 0)
        return -1;
    const uint64_t imageRight = BigEndian(siz + 8, 4), imageBottom = BigEndian(siz + 12, 4);
    const uint64_t tileWidth = BigEndian(siz + 24, 4), tileHeight = BigEndian(siz + 28, 4);
    const uint64_t tileLeft = BigEndian(siz + 32, 4), tileTop = BigEndian(siz + 36, 4);
    if (tileWidth == 0 || tileHeight == 0 || imageRight <= tileLeft || imageBottom <= tileTop)
        return -1;
    const uint64_t across = (imageRight - tileLeft + tileWidth - 1) / tileWidth;
    const uint64_t down = (imageBottom - tileTop + tileHeight - 1) / tileHeight;
    return int64_t(across * down);
}

bool ComponentUsable(const opj_image_comp_t& c)
{
    return c.data != nullptr && c.w > 0 && c.h > 0 && c.dx > 0 && c.dy > 0 && c.prec >= 1 && c.prec <= 31;
}

}  // namespace

void OpenJpeg2000Codec()
{
    gJpeg2000Open = true;
}

void CloseJpeg2000Codec()
{
    gJpeg2000Open = false;
}

bool IsJpeg2000CodecOpen()
{
    return gJpeg2000Open;
}

Image* DecodeJPEG2000Source(ImageSource* source)
{
    uint8_t head[12];
    const int64_t start = TellSource(source);
    if (start < 0 || ReadSource(source, head, sizeof(head)) != sizeof(head) || !SeekSource(source, start))
        return nullptr;
    OPJ_CODEC_FORMAT format;
    if (std::memcmp(head, kJp2Signature, sizeof(kJp2Signature)) == 0)
        format = OPJ_CODEC_JP2;
    else if (std::memcmp(head, kJ2kSignature, sizeof(kJ2kSignature)) == 0)
        format = OPJ_CODEC_J2K;
    else
        return nullptr;
    const int64_t size = SourceSize(source);
    if (size <= start)
        return nullptr;
    const int64_t tiles = DeclaredTiles(source, start, format);
    if (!SeekSource(source, start))
        return nullptr;
    if (tiles > kMaxTiles) {
        Platform::DebugOutput("ImageLib: JPEG 2000 image of " + std::to_string(tiles) + " tiles refused: more than " +
                              std::to_string(kMaxTiles) + "\n");
        return nullptr;
    }

    std::unique_ptr<opj_stream_t, StreamDeleter> stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE));
    if (!stream)
        return nullptr;
    opj_stream_set_user_data(stream.get(), source, nullptr);
    opj_stream_set_user_data_length(stream.get(), OPJ_UINT64(size - start));
    opj_stream_set_read_function(stream.get(), StreamRead);
    opj_stream_set_seek_function(stream.get(), StreamSeek);
    opj_stream_set_skip_function(stream.get(), StreamSkip);

    std::unique_ptr<opj_codec_t, CodecDeleter> codec(opj_create_decompress(format));
    if (!codec)
        return nullptr;
    opj_set_info_handler(codec.get(), QuietMessage, nullptr);
    opj_set_warning_handler(codec.get(), QuietMessage, nullptr);
    opj_set_error_handler(codec.get(), QuietMessage, nullptr);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(codec.get(), &parameters))
        return nullptr;

    opj_image_t* rawImage = nullptr;
    if (!opj_read_header(stream.get(), codec.get(), &rawImage))
        return nullptr;
    std::unique_ptr<opj_image_t, ImageDeleter> decoded(rawImage);
    if (decoded->x1 <= decoded->x0 || decoded->y1 <= decoded->y0 || decoded->numcomps < 1 ||
        decoded->numcomps > kMaxComponents)
        return nullptr;
    const int64_t width = int64_t(decoded->x1) - decoded->x0;
    const int64_t height = int64_t(decoded->y1) - decoded->y0;
    if (!CheckDeclaredImageSize(width, height) || int64_t(decoded->numcomps) * width * height > kMaxSamples)
        return nullptr;
    if (!opj_decode(codec.get(), stream.get(), decoded.get()) || !opj_end_decompress(codec.get(), stream.get()))
        return nullptr;

    const int components = decoded->numcomps >= 3 ? 3 : 1;
    for (int i = 0; i < components; ++i) {
        if (!ComponentUsable(decoded->comps[i]))
            return nullptr;
    }
    std::unique_ptr<Image> image(AllocateImage(int(width), int(height)));
    if (!image)
        return nullptr;
    const bool ycc = components == 3 && decoded->color_space == OPJ_CLRSPC_SYCC;
    uint32_t* out = image->mBits;
    for (uint32_t y = 0; y < uint32_t(height); ++y) {
        for (uint32_t x = 0; x < uint32_t(width); ++x) {
            const int a = Sample8(decoded->comps[0], decoded->x0, decoded->y0, x, y);
            uint8_t r, g, b;
            if (components == 1) {
                r = g = b = uint8_t(a);
            } else {
                const int p = Sample8(decoded->comps[1], decoded->x0, decoded->y0, x, y);
                const int q = Sample8(decoded->comps[2], decoded->x0, decoded->y0, x, y);
                if (ycc) {
                    // Y, Cb, Cr to R, G, B (full range).
                    const int cb = p - 128;
                    const int cr = q - 128;
                    r = Clamp8(a + ((91881 * cr) >> 16));
                    g = Clamp8(a - ((22554 * cb + 46802 * cr) >> 16));
                    b = Clamp8(a + ((116130 * cb) >> 16));
                } else {
                    r = uint8_t(a);
                    g = uint8_t(p);
                    b = uint8_t(q);
                }
            }
            *out++ = 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
        }
    }
    return image.release();
}

}  // namespace ImageLib
