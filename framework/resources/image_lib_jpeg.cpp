// JPEG reading and writing through libjpeg. libjpeg reports errors by
// calling an exit routine that must not return; ours long-jumps back to the
// setjmp of the function that drives the library. Those functions keep only
// plain records and raw pointers alive; their callers clean up.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <jpeglib.h>
#include <jerror.h>

#include "framework/resources/image_lib.hpp"
#include "framework/resources/image_lib_source.hpp"
#include "platform/files/atomic_file.hpp"
#include "platform/system/debug_output.hpp"

namespace ImageLib {

namespace {

constexpr size_t kJpegInputBufferSize = 4096;
// Working memory the decoder may take; beyond it the image is refused
// rather than spilled to temporary files.
constexpr long kJpegMemoryLimit = 512L * 1024 * 1024;

struct JpegErrorState {
    jpeg_error_mgr manager;  // first: the library sees only this part
    jmp_buf jump;
};

void JpegOutputMessage(j_common_ptr cinfo)
{
    char text[JMSG_LENGTH_MAX + 2];
    (*cinfo->err->format_message)(cinfo, text);
    size_t length = std::strlen(text);
    text[length] = '\n';
    Platform::DebugOutput(std::string_view(text, length + 1));
}

// Outputs the library's message and jumps back to the driving function.
void JpegErrorExit(j_common_ptr cinfo)
{
    (*cinfo->err->output_message)(cinfo);
    std::longjmp(reinterpret_cast<JpegErrorState*>(cinfo->err)->jump, 1);
}

void SetErrorManager(JpegErrorState* state)
{
    jpeg_std_error(&state->manager);
    state->manager.error_exit = JpegErrorExit;
    state->manager.output_message = JpegOutputMessage;
}

// Source manager reading the pak-aware file calls (or memory) in 4096-byte
// pieces.
struct PakJpegSource {
    jpeg_source_mgr manager;  // first: the library sees only this part
    ImageSource* source;
    JOCTET* buffer;
    boolean startOfFile;
    boolean endSupplied;  // the buffer holds the made-up end-of-image code
};

void PakJpegInit(j_decompress_ptr cinfo)
{
    reinterpret_cast<PakJpegSource*>(cinfo->src)->startOfFile = TRUE;
}

boolean PakJpegFill(j_decompress_ptr cinfo)
{
    PakJpegSource* src = reinterpret_cast<PakJpegSource*>(cinfo->src);
    size_t got = ReadSource(src->source, src->buffer, kJpegInputBufferSize);
    if (got == 0) {
        if (src->startOfFile)
            ERREXIT(cinfo, JERR_INPUT_EMPTY);
        // A file that ends early gets an end-of-image code, so the rows
        // decoded so far still make an image.
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->buffer[0] = JOCTET(0xFF);
        src->buffer[1] = JOCTET(JPEG_EOI);
        got = 2;
        src->endSupplied = TRUE;
    }
    src->manager.next_input_byte = src->buffer;
    src->manager.bytes_in_buffer = got;
    src->startOfFile = FALSE;
    return TRUE;
}

void PakJpegSkip(j_decompress_ptr cinfo, long count)
{
    if (count <= 0)
        return;
    PakJpegSource* src = reinterpret_cast<PakJpegSource*>(cinfo->src);
    jpeg_source_mgr* manager = cinfo->src;
    size_t left = size_t(count);
    while (left > manager->bytes_in_buffer) {
        left -= manager->bytes_in_buffer;
        PakJpegFill(cinfo);
        if (src->endSupplied)
            return;  // skipping past the end leaves the end-of-image code
    }
    manager->next_input_byte += left;
    manager->bytes_in_buffer -= left;
}

void PakJpegTerm(j_decompress_ptr) {}

void SetPakSource(j_decompress_ptr cinfo, ImageSource* source)
{
    PakJpegSource* src = static_cast<PakJpegSource*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(PakJpegSource)));
    src->buffer = static_cast<JOCTET*>((*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo),
                                                                  JPOOL_PERMANENT, kJpegInputBufferSize));
    src->source = source;
    src->startOfFile = TRUE;
    src->endSupplied = FALSE;
    src->manager.init_source = PakJpegInit;
    src->manager.fill_input_buffer = PakJpegFill;
    src->manager.skip_input_data = PakJpegSkip;
    src->manager.resync_to_restart = jpeg_resync_to_restart;
    src->manager.term_source = PakJpegTerm;
    src->manager.bytes_in_buffer = 0;
    src->manager.next_input_byte = nullptr;
    cinfo->src = &src->manager;
}

// A progressive file may hold any number of scans, each of which the
// library decodes over the whole image: a small file of thousands of empty
// scans takes seconds. Real files hold about ten.
constexpr int kJpegMaxScans = 1000;

// Refuses the file once the library starts reading a scan beyond the limit.
void JpegCountScans(j_common_ptr cinfo)
{
    if (!cinfo->is_decompressor)
        return;
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kJpegMaxScans) {
        Platform::DebugOutput("JPEG: more than " + std::to_string(kJpegMaxScans) + " scans, file refused\n");
        std::longjmp(reinterpret_cast<JpegErrorState*>(cinfo->err)->jump, 1);
    }
}

struct JpegReadState {
    jpeg_decompress_struct cinfo;
    JpegErrorState error;
    jpeg_progress_mgr progress;
    ImageSource* source;
    Image* image;  // owned by the caller
};

bool DecodeScanlines(JpegReadState* state)
{
    jpeg_decompress_struct* cinfo = &state->cinfo;
    if (setjmp(state->error.jump))
        return false;
    jpeg_create_decompress(cinfo);
    cinfo->mem->max_memory_to_use = kJpegMemoryLimit;
    state->progress = jpeg_progress_mgr{};
    state->progress.progress_monitor = JpegCountScans;
    cinfo->progress = &state->progress;
    SetPakSource(cinfo, state->source);
    jpeg_read_header(cinfo, TRUE);
    if (!CheckDeclaredImageSize(cinfo->image_width, cinfo->image_height))
        return false;
    // Four-component files cannot be turned into RGB by the library.
    if (cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK)
        return false;
    cinfo->out_color_space = cinfo->jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_start_decompress(cinfo);
    const int components = cinfo->output_components;
    const JDIMENSION width = cinfo->output_width;
    const JDIMENSION height = cinfo->output_height;
    if ((components != 1 && components != 3) || !IsImageSizeAllowed(width, height))
        return false;

    JSAMPARRAY row = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                                 width * JDIMENSION(components), 1);
    state->image = AllocateImage(int(width), int(height));
    if (state->image == nullptr)
        return false;
    uint32_t* out = state->image->mBits;
    while (cinfo->output_scanline < height) {
        if (jpeg_read_scanlines(cinfo, row, 1) != 1)
            return false;
        const JSAMPLE* s = row[0];
        if (components == 1) {
            for (JDIMENSION x = 0; x < width; ++x)
                *out++ = 0xFF000000u | uint32_t(s[x]) * 0x010101u;
        } else {
            for (JDIMENSION x = 0; x < width; ++x, s += 3)
                *out++ = 0xFF000000u | uint32_t(s[0]) << 16 | uint32_t(s[1]) << 8 | uint32_t(s[2]);
        }
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

struct JpegWriteState {
    jpeg_compress_struct cinfo;
    JpegErrorState error;
    const Image* image;
    JSAMPLE* row;  // malloc'ed by the caller, width x 3 bytes
    unsigned char* output;  // malloc'ed by the library's memory destination
    unsigned long outputSize;
};

bool EncodeScanlines(JpegWriteState* state)
{
    jpeg_compress_struct* cinfo = &state->cinfo;
    if (setjmp(state->error.jump))
        return false;
    const Image& image = *state->image;
    jpeg_create_compress(cinfo);
    cinfo->image_width = JDIMENSION(image.mWidth);
    cinfo->image_height = JDIMENSION(image.mHeight);
    cinfo->input_components = 3;
    cinfo->in_color_space = JCS_RGB;
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, 80, TRUE);
    jpeg_mem_dest(cinfo, &state->output, &state->outputSize);
    jpeg_start_compress(cinfo, TRUE);
    JSAMPROW rows[1] = {state->row};
    for (int y = 0; y < image.mHeight; ++y) {
        const uint32_t* p = image.mBits + size_t(y) * size_t(image.mWidth);
        for (int x = 0; x < image.mWidth; ++x) {
            state->row[x * 3] = JSAMPLE(p[x] >> 16);
            state->row[x * 3 + 1] = JSAMPLE(p[x] >> 8);
            state->row[x * 3 + 2] = JSAMPLE(p[x]);
        }
        jpeg_write_scanlines(cinfo, rows, 1);
    }
    jpeg_finish_compress(cinfo);
    return true;
}

}  // namespace

Image* DecodeJPEGSource(ImageSource* source)
{
    JpegReadState* state = static_cast<JpegReadState*>(std::calloc(1, sizeof(JpegReadState)));
    if (state == nullptr)
        return nullptr;
    state->source = source;
    SetErrorManager(&state->error);
    state->cinfo.err = &state->error.manager;
    const bool ok = DecodeScanlines(state);
    jpeg_destroy_decompress(&state->cinfo);
    Image* image = state->image;
    std::free(state);
    if (!ok) {
        delete image;
        return nullptr;
    }
    return image;
}

bool SaveJpeg(std::string_view path, const Image& image)
{
    if (image.mBits == nullptr || !IsImageSizeAllowed(image.mWidth, image.mHeight))
        return false;
    JpegWriteState* state = static_cast<JpegWriteState*>(std::calloc(1, sizeof(JpegWriteState)));
    if (state == nullptr)
        return false;
    state->image = &image;
    state->row = static_cast<JSAMPLE*>(std::malloc(size_t(image.mWidth) * 3));
    SetErrorManager(&state->error);
    state->cinfo.err = &state->error.manager;
    const bool ok = state->row != nullptr && EncodeScanlines(state);
    jpeg_destroy_compress(&state->cinfo);
    const bool written = ok && Platform::WriteFileAtomically(path, state->output, state->outputSize);
    std::free(state->output);
    std::free(state->row);
    std::free(state);
    return written;
}

}  // namespace ImageLib
