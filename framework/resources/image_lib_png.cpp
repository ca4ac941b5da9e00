// PNG reading and writing through libpng. libpng reports errors by a long
// jump back to setjmp: the functions that call setjmp keep only plain
// records and raw pointers alive, and their callers do the cleanup.
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "framework/resources/image_lib.hpp"
#include "framework/resources/image_lib_source.hpp"
#include "platform/files/atomic_file.hpp"

namespace ImageLib {

namespace {

// Errors end the decode quietly (the reader answers null); warnings are
// dropped.
void PngError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

// The largest block libpng may take for one request. A valid file needs far
// less: a row of the widest image allowed (under 300 KB), the inflater's
// state, and chunk data, which libpng caps at 8,000,000 bytes but not for
// every chunk it reads whole: a chunk header that declares 2 GB would
// otherwise be allocated before the reader finds the file is much shorter.
constexpr png_alloc_size_t kMaxLibpngBlock = 16u << 20;

png_voidp PngAllocate(png_structp, png_alloc_size_t size)
{
    return size <= kMaxLibpngBlock ? std::malloc(size) : nullptr;
}

void PngFree(png_structp, png_voidp block)
{
    std::free(block);
}

// Reads exactly the asked number of bytes; a short read is an error.
void PakPngRead(png_structp png, png_bytep data, size_t length)
{
    ImageSource* source = static_cast<ImageSource*>(png_get_io_ptr(png));
    if (ReadSource(source, data, length) != length)
        png_error(png, "Read Error");
}

struct PngReadState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ImageSource* source = nullptr;
    Image* image = nullptr;  // allocated by DecodeRows, owned by the caller
};

// Reads the header, sets the transformations that turn every pixel into
// B, G, R, A bytes and reads all rows (every pass of interlaced files).
// False after a libpng error.
bool DecodeRows(PngReadState* state)
{
    png_structp png = state->png;
    png_infop info = state->info;
    if (setjmp(png_jmpbuf(png)))
        return false;

    png_set_read_fn(png, state->source, PakPngRead);
    png_set_user_limits(png, kMaxImageDimension, kMaxImageDimension);
    png_read_info(png, info);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colourType = 0;
    int interlace = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colourType, &interlace, nullptr, nullptr);
    if (!CheckDeclaredImageSize(width, height))
        png_error(png, "Image too large");

    png_set_expand(png);  // palette to RGB, low grey depths to 8 bits, tRNS to alpha
    png_set_strip_16(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(width) * 4)
        png_error(png, "Unexpected row size");

    state->image = AllocateImage(int(width), int(height));
    if (state->image == nullptr)
        png_error(png, "Out of memory");
    uint32_t* bits = state->image->mBits;
    std::memset(bits, 0, size_t(width) * size_t(height) * 4);
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < height; ++y)
            png_read_row(png, reinterpret_cast<png_bytep>(bits + size_t(y) * width), nullptr);
    }
    png_read_end(png, nullptr);
    return true;
}

// A growing block of encoded bytes (malloc'ed: the write callback runs
// inside libpng, where nothing may throw).
struct PngOutput {
    uint8_t* data = nullptr;
    size_t size = 0;
    size_t capacity = 0;
};

void PngWriteToMemory(png_structp png, png_bytep data, size_t length)
{
    PngOutput* out = static_cast<PngOutput*>(png_get_io_ptr(png));
    if (length > out->capacity - out->size) {
        size_t capacity = out->capacity == 0 ? 4096 : out->capacity;
        while (length > capacity - out->size)
            capacity *= 2;
        void* grown = std::realloc(out->data, capacity);
        if (grown == nullptr)
            png_error(png, "Out of memory");
        out->data = static_cast<uint8_t*>(grown);
        out->capacity = capacity;
    }
    std::memcpy(out->data + out->size, data, length);
    out->size += length;
}

void PngFlush(png_structp) {}

struct PngWriteState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    const Image* image = nullptr;
    PngOutput* output = nullptr;
};

bool EncodeRows(PngWriteState* state)
{
    png_structp png = state->png;
    png_infop info = state->info;
    if (setjmp(png_jmpbuf(png)))
        return false;
    const Image& image = *state->image;
    png_set_write_fn(png, state->output, PngWriteToMemory, PngFlush);
    png_color_8 significant{};
    significant.red = significant.green = significant.blue = significant.alpha = 8;
    png_set_sBIT(png, info, &significant);
    png_set_IHDR(png, info, png_uint_32(image.mWidth), png_uint_32(image.mHeight), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_bgr(png);  // our pixels are B, G, R, A in memory
    for (int y = 0; y < image.mHeight; ++y)
        png_write_row(png, reinterpret_cast<png_const_bytep>(image.mBits + size_t(y) * size_t(image.mWidth)));
    png_write_end(png, info);
    return true;
}

}  // namespace

Image* DecodePNGSource(ImageSource* source)
{
    uint8_t signature[8];
    if (ReadSource(source, signature, 8) != 8 || png_sig_cmp(signature, 0, 8) != 0)
        return nullptr;
    PngReadState state;
    state.source = source;
    state.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning, nullptr, PngAllocate,
                                         PngFree);
    if (state.png == nullptr)
        return nullptr;
    state.info = png_create_info_struct(state.png);
    if (state.info == nullptr) {
        png_destroy_read_struct(&state.png, nullptr, nullptr);
        return nullptr;
    }
    png_set_sig_bytes(state.png, 8);
    const bool ok = DecodeRows(&state);
    png_destroy_read_struct(&state.png, &state.info, nullptr);
    if (!ok) {
        delete state.image;
        return nullptr;
    }
    return state.image;
}

bool SavePng(std::string_view path, const Image& image)
{
    if (image.mBits == nullptr || !IsImageSizeAllowed(image.mWidth, image.mHeight))
        return false;
    PngOutput output;
    PngWriteState state;
    state.image = &image;
    state.output = &output;
    state.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (state.png == nullptr)
        return false;
    state.info = png_create_info_struct(state.png);
    if (state.info == nullptr) {
        png_destroy_write_struct(&state.png, nullptr);
        return false;
    }
    const bool ok = EncodeRows(&state);
    png_destroy_write_struct(&state.png, &state.info);
    const bool written = ok && Platform::WriteFileAtomically(path, output.data, output.size);
    std::free(output.data);
    return written;
}

}  // namespace ImageLib
