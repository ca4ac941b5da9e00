// Shared bodies of the fuzz targets that feed one reader with the fuzzer's
// input: the sound readers, which load from a file, and the image decoders,
// which read from memory; and the scratch folder where a target writes its
// files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "framework/resources/image_lib.hpp"
#include "framework/sound/dsound_manager.hpp"

namespace OrvoFuzz {

// A folder of this process's own for the files a target writes, made on
// first use under TMPDIR (else /tmp) and removed with all it holds when the
// process ends, so that a round of fuzzing leaves nothing behind. Empty when
// it cannot be made (said once on the error output).
inline const std::string& ScratchFolder()
{
    // Never destroyed: the removal at exit runs after static objects'
    // destructors may have.
    static const std::string* folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/orvo_fuzz_XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror(("cannot make a scratch folder " + pattern).c_str());
            return new std::string();
        }
        auto* made = new std::string(pattern);
        std::atexit([] {
            std::error_code error;
            std::filesystem::remove_all(*folder, error);
        });
        return made;
    }();
    return *folder;
}

// Writes the input to the file |name| in the scratch folder; its path, or
// empty when it cannot be written.
inline std::string WriteInputFile(const uint8_t* data, size_t size, const std::string& name)
{
    if (ScratchFolder().empty())
        return {};
    const std::string path = ScratchFolder() + "/" + name;
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr)
        return {};
    const bool written = fwrite(data, 1, size, file) == size;
    return fclose(file) == 0 && written ? path : std::string();
}

// A folder |name| in the scratch folder, made if missing; empty when it
// cannot be.
inline std::string ScratchSubfolder(const std::string& name)
{
    if (ScratchFolder().empty())
        return {};
    const std::string path = ScratchFolder() + "/" + name;
    std::error_code error;
    std::filesystem::create_directories(path, error);
    return error ? std::string() : path;
}

// Removes everything in the scratch folder but the entry |kept|.
inline void RemoveScratchFilesBut(const std::string& kept)
{
    if (ScratchFolder().empty())
        return;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(ScratchFolder(), error))
        if (entry.path().filename() != kept)
            std::filesystem::remove_all(entry.path(), error);
}

using SoundLoader = bool (*)(Orvo::DSoundManager& manager, int id, const std::string& path);

// Writes the input to a per-process file named with |extension| and loads it
// into sound id 0; a loaded sound must hold a whole, published buffer.
inline int FuzzSoundFile(const uint8_t* data, size_t size, const char* extension,
                         Orvo::DSoundManager& manager, SoundLoader load)
{
    const std::string path = WriteInputFile(data, size, std::string("sound") + extension);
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
