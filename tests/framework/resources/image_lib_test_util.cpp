/*
 * Builds image files in memory for the image tests and turns decoded images into plain pixel
 * vectors. GIF and TGA files are put together byte by byte here, while PNG, JPEG and JPEG 2000 go
 * through libpng, libjpeg and OpenJPEG with output directed to memory. The PNG and JPEG 2000
 * encoders return an empty string when their library reports an error, so callers can check for
 * that. Pattern supplies repeatable pixels to encode, and TakeImage takes over the image that a
 * decoder returns.
 */
#include "tests/framework/resources/image_lib_test_util.hpp"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

#include <jpeglib.h>
#include <openjpeg.h>
#include <png.h>

namespace ImageTest {

// Fills the image from a linear congruential generator whose state wraps at 32 bits, so the same
// seed gives the same pixels on every run. Alpha varies like the other channels.
Pixels Pattern(int width, int height, uint32_t seed)
{
    Pixels p;
    p.width = width;
    p.height = height;
    p.bits.resize(size_t(width) * size_t(height));
    uint32_t state = seed * 2654435761u + 1;
    for (auto& v : p.bits) {
        state = state * 1664525u + 1013904223u;
        v = state;
    }
    return p;
}

// Takes ownership: the pixels are copied and the image is deleted, so the caller must not use the
// pointer again. A null image gives a Pixels with no bits, which is how tests recognise a failed
// decode.
Pixels TakeImage(ImageLib::Image* image)
{
    Pixels p;
    if (image == nullptr)
        return p;
    p.width = image->mWidth;
    p.height = image->mHeight;
    p.bits.assign(image->mBits, image->mBits + size_t(p.width) * size_t(p.height));
    delete image;
    return p;
}

// ---- GIF -------------------------------------------------------------------

namespace {

// Packs codes of varying width into bytes, lowest bit first, as GIF requires. Fewer than 8 bits
// stay in mAcc between calls. Writing 4, 1 and 5 with 3 bits each collects 0x14C in 9 bits, so
// 0x4C goes out and one bit waits.
class BitWriter {
public:
    void Put(int code, int size)
    {
        mAcc |= uint64_t(code) << mCount;
        mCount += size;
        while (mCount >= 8) {
            mBytes.push_back(uint8_t(mAcc));
            mAcc >>= 8;
            mCount -= 8;
        }
    }
    std::vector<uint8_t> Finish()
    {
        // The last byte is filled up with zero bits. The pending bits are not cleared, so this is
        // to be called once, after the last code.
        if (mCount > 0)
            mBytes.push_back(uint8_t(mAcc));
        return mBytes;
    }

private:
    std::vector<uint8_t> mBytes;
    uint64_t mAcc = 0;
    int mCount = 0;
};

// LZW codes with the code widths a decoder uses: the encoder mirrors the
// decoder's table size, which runs one entry behind its own.
std::vector<uint8_t> LzwEncode(const std::vector<uint8_t>& indices, int m, bool deferClear)
{
    // For m = 2 the indices use codes 0 to 3, 4 clears the table, 5 ends the data, and new entries
    // start at 6 with codes of 3 bits.
    const int clear = 1 << m;
    const int end = clear + 1;
    BitWriter out;
    // Maps a known code and the index that follows it to the code for both together.
    std::map<std::pair<int, int>, int> dict;
    int encNext = clear + 2;
    int decNext = clear + 2;
    int decSize = m + 1;
    bool firstAfterClear = true;
    auto reset = [&] {
        dict.clear();
        encNext = decNext = clear + 2;
        decSize = m + 1;
        firstAfterClear = true;
    };
    auto emit = [&](int code) {
        out.Put(code, decSize);
        // The first code after a clear adds no entry for a decoder; each later one does until the
        // table is full. With m = 2 the third code brings decNext to 8, so the fourth is written
        // with 4 bits. The test against 4096 keeps the width from passing 12 bits.
        if (!firstAfterClear && decNext < 4096) {
            ++decNext;
            if ((decNext & ((1 << decSize) - 1)) == 0 && decNext < 4096)
                ++decSize;
        }
        firstAfterClear = false;
    };
    // Clear and end codes are written without emit, because they add no table entry and must not
    // move the width on.
    out.Put(clear, decSize);
    if (indices.empty()) {
        out.Put(end, decSize);
        return out.Finish();
    }
    int prefix = indices[0];
    for (size_t i = 1; i < indices.size(); ++i) {
        const int k = indices[i];
        // Extends the current match as long as the table knows it, and writes a code only when it
        // does not. For the indices 0, 0, 0 with m = 2 the output is clear, 0, 6, end, where 6
        // stands for the pair.
        auto it = dict.find({prefix, k});
        if (it != dict.end()) {
            prefix = it->second;
            continue;
        }
        emit(prefix);
        if (encNext < 4096) {
            dict[{prefix, k}] = encNext++;
        } else if (!deferClear) {
            // The clear code still has the old width, so it must go out before reset returns to m
            // + 1 bits. With deferClear the full table is kept and coding goes on without new
            // entries.
            out.Put(clear, decSize);
            reset();
        }
        prefix = k;
    }
    // The loop leaves its last match unwritten, so it has to follow here.
    emit(prefix);
    out.Put(end, decSize);
    return out.Finish();
}

void PutU16(std::string& s, int v)
{
    s += char(v & 0xFF);
    s += char((v >> 8) & 0xFF);
}

// Finds the smallest value for which 2 << bits covers the entries, the form in which GIF stores a
// table size: 2 entries give 0, 4 give 1 and 256 give 7. EncodeGif adds no padding, so the palette
// must hold exactly that many entries.
int TableSizeBits(size_t entries)
{
    int bits = 0;
    while ((size_t(2) << bits) < entries)
        ++bits;
    return bits;
}

}  // namespace

std::string EncodeGif(const GifSpec& spec)
{
    std::string s = "GIF89a";
    PutU16(s, spec.width);
    PutU16(s, spec.height);
    const size_t entries = spec.palette.size() / 3;
    const int sizeBits = TableSizeBits(entries);
    const bool global = !spec.localTable && entries > 0;
    s += char(global ? 0xF0 | sizeBits : 0x70);
    s += char(0);
    s += char(0);
    if (global)
        s.append(spec.palette.begin(), spec.palette.end());
    if (spec.comment) {
        s += "\x21\xFE\x05hello";
        // Zero bytes are appended one at a time, because appending a C string stops at the first
        // one.
        s += char(0);
        s += "\x21\xFF\x0BNETSCAPE2.0\x03\x01";
        s += char(0);
        s += char(0);
        s += char(0);
    }
    if (spec.transparent >= 0) {
        // The flag byte 1 says that a transparent index is present. It comes after two bytes of
        // delay, both 0.
        s += "\x21\xF9\x04\x01";
        s += char(0);
        s += char(0);
        s += char(spec.transparent);
        s += char(0);
    }
    s += ',';
    PutU16(s, 0);
    PutU16(s, 0);
    PutU16(s, spec.width);
    PutU16(s, spec.height);
    int flags = spec.interlaced ? 0x40 : 0;
    if (spec.localTable && entries > 0)
        flags |= 0x80 | sizeBits;
    s += char(flags);
    if (spec.localTable && entries > 0)
        s.append(spec.palette.begin(), spec.palette.end());

    // Pixels in the order the file stores them.
    std::vector<uint8_t> order;
    if (spec.interlaced) {
        // Interlaced rows are stored in four passes. For a height of 5 the order is row 0, then 4,
        // then 2, then 1 and 3.
        const int start[4] = {0, 4, 2, 1};
        const int step[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = start[pass]; y < spec.height; y += step[pass])
                order.insert(order.end(), spec.indices.begin() + size_t(y) * spec.width,
                             spec.indices.begin() + size_t(y + 1) * spec.width);
    } else {
        order = spec.indices;
    }
    int m = spec.minimumCodeSize;
    // Zero asks for the size that fits the palette. GIF allows no less than 2, so two colours give
    // 2 and 256 colours give 8.
    if (m == 0)
        m = std::max(2, sizeBits + 1);
    s += char(m);
    std::vector<uint8_t> data = LzwEncode(order, m, spec.deferClear);
    // The data is split into blocks of at most 255 bytes, each after its length: 600 bytes become
    // 255, 255 and 90. A block of length 0 ends them.
    for (size_t i = 0; i < data.size(); i += 255) {
        size_t n = std::min<size_t>(255, data.size() - i);
        s += char(n);
        s.append(data.begin() + i, data.begin() + i + n);
    }
    s += char(0);
    s += ';';
    return s;
}

// ---- PNG -------------------------------------------------------------------

namespace {

void PngAppend(png_structp png, png_bytep data, size_t length)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// The output is a string, so there is nothing to flush. Without this function libpng would use its
// own, which expects a FILE.
void PngNoFlush(png_structp) {}

bool WritePngRows(png_structp png, png_infop info, const PngSpec* spec, std::string* out, png_color* palette,
                  int paletteCount)
{
    // libpng reports an error by jumping back here. The function holds only pointers and plain
    // values, so the jump skips no destructor; objects that need one stay in EncodePng.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, out, PngAppend, PngNoFlush);
    png_set_IHDR(png, info, png_uint_32(spec->width), png_uint_32(spec->height), spec->bitDepth, spec->colourType,
                 spec->interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (paletteCount > 0)
        png_set_PLTE(png, info, palette, paletteCount);
    if (!spec->trns.empty())
        png_set_tRNS(png, info, spec->trns.data(), int(spec->trns.size()), nullptr);
    png_write_info(png, info);
    // Gives 7 passes for an interlaced image and 1 otherwise. Each pass gets all the full rows,
    // and libpng picks the pixels that belong to it.
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < spec->height; ++y)
            png_write_row(png, spec->rows[size_t(y)].data());
    png_write_end(png, info);
    return true;
}

}  // namespace

std::string EncodePng(const PngSpec& spec)
{
    std::string out;
    std::vector<png_color> palette(spec.palette.size() / 3);
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = {spec.palette[i * 3], spec.palette[i * 3 + 1], spec.palette[i * 3 + 2]};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    const bool ok = WritePngRows(png, info, &spec, &out, palette.data(), int(palette.size()));
    png_destroy_write_struct(&png, &info);
    // An error may leave part of a file in the string, so that part is dropped.
    return ok ? out : std::string();
}

// ---- JPEG ------------------------------------------------------------------

std::string EncodeJpeg(int width, int height, int components, const std::vector<uint8_t>& samples, int quality,
                       bool progressive)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    // The standard handler ends the process on a fatal error, so unusable arguments stop the whole
    // test program and do not return an empty string.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Starting from null and 0, the library allocates the buffer itself and enlarges it as needed.
    // Pointer and size are final only after jpeg_finish_compress, and the buffer must then be
    // released with free.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    // The defaults depend on the input colour space set above and would replace quality and
    // progression settings made earlier, so the call stands between them.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPLE*>(samples.data() + size_t(cinfo.next_scanline) * width * components);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    free(buffer);
    return out;
}

// ---- JPEG 2000 -------------------------------------------------------------

namespace {

struct MemoryOut {
    std::string data;
    size_t position = 0;
};

OPJ_SIZE_T OpjWrite(void* buffer, OPJ_SIZE_T count, void* user)
{
    MemoryOut* out = static_cast<MemoryOut*>(user);
    // Grows the data only when the write passes its end, so after a seek backwards existing bytes
    // are overwritten. With 10 bytes held, writing 4 at position 8 gives 12.
    if (out->data.size() < out->position + count)
        out->data.resize(out->position + count);
    std::memcpy(&out->data[out->position], buffer, count);
    out->position += count;
    return count;
}

OPJ_OFF_T OpjSkip(OPJ_OFF_T count, void* user)
{
    MemoryOut* out = static_cast<MemoryOut*>(user);
    out->position += size_t(count);
    // Bytes skipped past the end are filled with zeros, so the data always reaches the current
    // position.
    if (out->data.size() < out->position)
        out->data.resize(out->position);
    return count;
}

OPJ_BOOL OpjSeek(OPJ_OFF_T position, void* user)
{
    MemoryOut* out = static_cast<MemoryOut*>(user);
    out->position = size_t(position);
    if (out->data.size() < out->position)
        out->data.resize(out->position);
    return OPJ_TRUE;
}

void OpjQuiet(const char*, void*) {}

}  // namespace

std::string EncodeJpeg2000(int width, int height, int components, const std::vector<uint8_t>& samples, bool jp2,
                           int tileSide)
{
    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    parameters.tcp_numlayers = 1;
    parameters.tcp_rates[0] = 0;  // lossless
    parameters.cp_disto_alloc = 1;
    // The colour transform works on the first three components, so images with fewer must leave it
    // off.
    parameters.tcp_mct = components >= 3 ? 1 : 0;
    if (tileSide > 0) {
        parameters.tile_size_on = OPJ_TRUE;
        parameters.cp_tdx = parameters.cp_tdy = tileSide;
    }
    const int side = tileSide > 0 ? std::min({width, height, tileSide}) : std::min(width, height);
    int resolutions = 6;
    // Each further resolution level halves the image, so small sides allow fewer: a side of 4
    // gives 3 levels and a side of 1 gives 1.
    while (resolutions > 1 && (1 << (resolutions - 1)) > side)
        --resolutions;
    parameters.numresolution = resolutions;

    // Room for four components is the upper limit for the caller.
    opj_image_cmptparm_t parts[4];
    std::memset(parts, 0, sizeof(parts));
    for (int i = 0; i < components; ++i) {
        parts[i].dx = parts[i].dy = 1;
        parts[i].w = OPJ_UINT32(width);
        parts[i].h = OPJ_UINT32(height);
        parts[i].prec = 8;
        parts[i].sgnd = 0;
    }
    opj_image_t* image =
        opj_image_create(OPJ_UINT32(components), parts, components == 1 ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB);
    image->x0 = image->y0 = 0;
    image->x1 = OPJ_UINT32(width);
    image->y1 = OPJ_UINT32(height);
    if (components == 4)
        image->comps[3].alpha = 1;
    // Turns interleaved samples into one plane per component: with three components, channel 1 of
    // pixel 2 is sample 7.
    for (int i = 0; i < components; ++i)
        for (size_t p = 0; p < size_t(width) * size_t(height); ++p)
            image->comps[i].data[p] = samples[p * size_t(components) + size_t(i)];

    opj_codec_t* codec = opj_create_compress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    opj_set_info_handler(codec, OpjQuiet, nullptr);
    opj_set_warning_handler(codec, OpjQuiet, nullptr);
    opj_set_error_handler(codec, OpjQuiet, nullptr);
    MemoryOut out;
    opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE);
    // No release function is given, because the output is a local object that the stream must not
    // free.
    opj_stream_set_user_data(stream, &out, nullptr);
    opj_stream_set_write_function(stream, OpjWrite);
    opj_stream_set_skip_function(stream, OpjSkip);
    opj_stream_set_seek_function(stream, OpjSeek);
    // Each step runs only if the one before it succeeded. The three objects are destroyed
    // afterwards in either case.
    bool ok = opj_setup_encoder(codec, &parameters, image) && opj_start_compress(codec, image, stream) &&
              opj_encode(codec, stream) && opj_end_compress(codec, stream);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    return ok ? out.data : std::string();
}

// ---- TGA -------------------------------------------------------------------

std::string EncodeTga(const TgaSpec& spec)
{
    std::string s;
    const int entryBytes = (spec.mapEntryBits + 7) / 8;
    // With no colour map the division is skipped, so mapEntryBits may then be 0. Entries take
    // whole bytes, so one of 15 bits counts as 2.
    const int mapLength = spec.colourMap.empty() ? 0 : int(spec.colourMap.size()) / entryBytes;
    s += char(spec.id.size());
    s += char(spec.colourMap.empty() ? 0 : 1);
    s += char(spec.imageType);
    PutU16(s, spec.mapFirst);
    PutU16(s, mapLength);
    s += char(spec.colourMap.empty() ? 0 : spec.mapEntryBits);
    PutU16(s, 0);
    PutU16(s, 0);
    PutU16(s, spec.width);
    PutU16(s, spec.height);
    s += char(spec.bitsPerPixel);
    s += char(spec.descriptor);
    s += spec.id;
    s.append(spec.colourMap.begin(), spec.colourMap.end());
    // The pixel bytes go in as given, so for a run-length image type the caller supplies packets
    // that are already encoded.
    s.append(spec.pixels.begin(), spec.pixels.end());
    return s;
}

}  // namespace ImageTest
