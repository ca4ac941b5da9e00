/*
 * Turns rows of 32-bit pixels into PNG bytes in memory with libpng, then hands the finished bytes
 * to the atomic file writer. Encoding is complete before the path is touched, so a failed encode
 * writes nothing. libpng reaches the output vector through its io pointer, and the vector is
 * emptied again on an error.
 */
#include "platform/files/png_file.hpp"

#include <png.h>

#include "platform/files/atomic_file.hpp"

namespace Platform {

namespace {

void AppendToVector(png_structp png, png_bytep data, png_size_t length)
{
    // The io pointer is the output vector given to png_set_write_fn; libpng calls this several
    // times, so each piece is appended.
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void NoFlush(png_structp) {}

}  // namespace

bool EncodePng(const std::vector<uint32_t>& argb, int width, int height, std::vector<uint8_t>& out)
{
    out.clear();
    // Widened to size_t before multiplying, so a large width and height do not overflow int.
    if (width <= 0 || height <= 0 || argb.size() != size_t(width) * size_t(height))
        return false;

    // Rows in the byte order R, G, B, A.
    std::vector<uint8_t> rows(argb.size() * 4);
    for (size_t i = 0; i < argb.size(); ++i) {
        const uint32_t p = argb[i];
        // The pixel 0x80112233 becomes the bytes 11 22 33 80: alpha moves from the top to the end.
        rows[i * 4 + 0] = uint8_t(p >> 16);
        rows[i * 4 + 1] = uint8_t(p >> 8);
        rows[i * 4 + 2] = uint8_t(p);
        rows[i * 4 + 3] = uint8_t(p >> 24);
    }
    std::vector<png_bytep> rowPointers(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        rowPointers[size_t(y)] = rows.data() + size_t(y) * size_t(width) * 4;

    // With no error callbacks given, libpng's default handler jumps to the setjmp below.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // libpng reports errors by long jump; nothing with a destructor is
    // created between here and the end of the encoding.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        out.clear();
        return false;
    }
    png_set_write_fn(png, &out, AppendToVector, NoFlush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rowPointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool SavePng(std::string_view path, const std::vector<uint32_t>& argb, int width, int height)
{
    std::vector<uint8_t> bytes;
    if (!EncodePng(argb, width, height, bytes))
        return false;
    return WriteFileAtomically(path, bytes.data(), bytes.size());
}

}  // namespace Platform
