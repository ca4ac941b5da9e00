// Fuzzes the music readers (WAV, Ogg Vorbis and MP3 told apart by their
// content, and module music, all read through the pak-aware file calls):
// the input is written to a file, opened as a stream and played through the
// mixer's accumulator, decoded whole as a sample, and opened and played as
// module music.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "framework/sound/music_stream_player.hpp"
#include "fuzz/fuzz_support.hpp"
#include "fuzz/vorbis_leak_suppression.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = OrvoFuzz::WriteInputFile(data, size, "music.bin");
    if (path.empty())
        return 0;

    static Orvo::MusicStreamPlayer player(nullptr);
    if (auto track = player.OpenStream(path)) {
        player.Play(track, false);
        std::vector<float> mix(2 * 4096);
        // A bounded number of periods: a valid stream may be long.
        for (int i = 0; i < 64 && player.State(track) == Orvo::MusicChannelState::kPlaying; ++i)
            player.MixInto(mix.data(), 4096);
        player.Free(track);
    }
    if (auto song = player.OpenModule(path)) {
        player.Play(song, false);
        std::vector<float> mix(2 * 4096);
        for (int i = 0; i < 16 && player.State(song) == Orvo::MusicChannelState::kPlaying; ++i)
            player.MixInto(mix.data(), 4096);
        player.Free(song);
    }
    Orvo::MusicSample sample;
    if (Orvo::DecodeMusicSample(path, sample)) {
        if (sample.FrameCount() == 0 || sample.samples.size() != size_t(sample.FrameCount()) * sample.channels)
            __builtin_trap();
    }
    return 0;
}
