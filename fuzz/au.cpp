// Fuzzes the AU reader (header, mu-law and linear samples): the input is
// written to a file and loaded into a sound id; a loaded sound must hold a
// whole, published buffer.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "framework/sound/dsound_manager.hpp"
#include "framework/sound/sound_loader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/orvo_fuzz_sound_" + std::to_string(getpid()) + ".au";
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    fwrite(data, 1, size, file);
    fclose(file);

    static Orvo::DSoundManager manager(nullptr, false);
    if (Orvo::LoadAU(manager, 0, path)) {
        auto buffer = manager.GetSoundBuffer(0);
        if (!buffer || !buffer->IsPublished() || buffer->Size() == 0)
            __builtin_trap();
        manager.ReleaseSound(0);
    }
    return 0;
}
