// Fuzzes the Ogg Vorbis reader (the integer decoder reading through the
// pak-aware file calls): the input is written to a file and loaded into a
// sound id; a loaded sound must hold a whole, published buffer.
#include <cstddef>
#include <cstdint>

#include "framework/sound/dsound_manager.hpp"
#include "framework/sound/sound_loader.hpp"
#include "fuzz/fuzz_support.hpp"
#include "fuzz/vorbis_leak_suppression.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Orvo::DSoundManager manager(nullptr, false);
    return OrvoFuzz::FuzzSoundFile(data, size, ".ogg", manager, Orvo::LoadOGG);
}
