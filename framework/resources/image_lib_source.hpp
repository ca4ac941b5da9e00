// Where a decoder of the image file library takes its bytes from: a file
// opened with the pak-aware calls, or a block of memory. A plain record with
// no destructor, so the decoders of libraries that report errors by long
// jumps may keep one across setjmp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "framework/resources/image_lib.hpp"
#include "framework/resources/pak_interface.hpp"

namespace ImageLib {

struct ImageSource {
    PakFileHandle* file = nullptr;  // read through the pak calls when set
    const uint8_t* data = nullptr;  // otherwise these bytes
    size_t size = 0;
    size_t position = 0;
};

// Up to count bytes; the number read.
size_t ReadSource(ImageSource* source, void* buffer, size_t count);
// Absolute seek; false when the position cannot be reached.
bool SeekSource(ImageSource* source, int64_t offset);
int64_t TellSource(ImageSource* source);
// The total size in bytes (the position is kept); -1 when unknown.
int64_t SourceSize(ImageSource* source);

// Opens a file through the pak-aware calls ("rb"), runs the decoder on it
// and closes it. Null when the file does not open.
Image* DecodeFile(std::string_view name, Image* (*decode)(ImageSource* source));
// Runs the decoder on bytes in memory.
Image* DecodeMemory(const uint8_t* data, size_t size, Image* (*decode)(ImageSource* source));

// The decoders of each file type.
Image* DecodePNGSource(ImageSource* source);
Image* DecodeJPEGSource(ImageSource* source);
Image* DecodeGIFSource(ImageSource* source);
Image* DecodeJPEG2000Source(ImageSource* source);

}  // namespace ImageLib
