// Shared bodies of the fuzz targets that feed one reader with the fuzzer's
// input: the sound readers, which load from a file, and the image decoders,
// which read from memory.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "framework/resources/image_lib.hpp"
#include "framework/sound/dsound_manager.hpp"

namespace OrvoFuzz {

// Writes the input to a per-process file under /tmp named with the stem
// and ending in the extension; its path, or empty when it cannot be written.
inline std::string WriteInputFile(const uint8_t* data, size_t size, const std::string& stem, const char* extension)
{
    const std::string path = "/tmp/orvo_fuzz_" + stem + "_" + std::to_string(getpid()) + extension;
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr)
        return {};
    fwrite(data, 1, size, file);
    fclose(file);
    return path;
}

using SoundLoader = bool (*)(Orvo::DSoundManager& manager, int id, const std::string& path);

// Writes the input to a per-process file named with |extension| and loads it
// into sound id 0; a loaded sound must hold a whole, published buffer.
inline int FuzzSoundFile(const uint8_t* data, size_t size, const char* extension,
                         Orvo::DSoundManager& manager, SoundLoader load)
{
    const std::string path = WriteInputFile(data, size, "sound", extension);
    if (path.empty())
        return 0;

    if (load(manager, 0, path)) {
        auto buffer = manager.GetSoundBuffer(0);
        if (!buffer || !buffer->IsPublished() || buffer->Size() == 0)
            __builtin_trap();
        manager.ReleaseSound(0);
    }
    return 0;
}

using ImageDecoder = ImageLib::Image* (*)(const uint8_t* data, size_t size);

// Decodes the input and checks that an image comes out whole or not at all.
inline int FuzzImageDecoder(const uint8_t* data, size_t size, ImageDecoder decode)
{
    ImageLib::Image* image = decode(data, size);
    if (image == nullptr)
        return 0;
    if (!ImageLib::IsImageSizeAllowed(image->mWidth, image->mHeight) || image->mBits == nullptr)
        __builtin_trap();
    // Touch the first and last pixel so a short allocation shows.
    volatile uint32_t sink = image->mBits[0] ^ image->mBits[size_t(image->mWidth) * size_t(image->mHeight) - 1];
    (void)sink;
    delete image;
    return 0;
}

} // namespace OrvoFuzz
