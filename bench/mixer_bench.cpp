// Cost of mixing one second of output with 32 looping voices, each
// resampled from its own rate. The counter "share_of_core" is the fraction
// of one core the mixer needs to keep up in real time (goal: below 0.02).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "platform/sound/audio.hpp"

namespace {

void BM_MixerOneSecond32Voices(benchmark::State& state)
{
    Platform::OfflineAudioDevice device;
    std::vector<std::unique_ptr<Platform::AudioVoice>> voices;
    for (int v = 0; v < 32; ++v) {
        bool stereo = v % 4 == 0;
        bool eightBit = v % 3 == 0;
        Platform::PcmFormat format{uint16_t(stereo ? 2 : 1), 22050, uint16_t(eightBit ? 8 : 16)};
        auto buffer = Platform::SoundBuffer::Create(format, 22050 * format.BlockAlign());
        uint8_t* p = buffer->Lock();
        for (uint32_t i = 0; i < buffer->Size(); ++i)
            p[i] = uint8_t(i * 37 + v);
        buffer->Unlock();
        auto voice = device.Mixer().CreateVoice(buffer);
        voice->SetFrequency(11025 + 997 * v);
        voice->SetVolume(-100 * v);
        voice->SetPan(-3000 + 200 * v);
        voice->Play(true);
        voices.push_back(std::move(voice));
    }
    std::vector<int16_t> out(1024 * Platform::kMixChannels);
    double seconds = 0.0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (int done = 0; done < Platform::kMixRate; done += 1024)
            device.Mixer().Mix(out.data(), 1024);
        benchmark::DoNotOptimize(out.data());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["share_of_core"] = seconds / double(state.iterations());
}
BENCHMARK(BM_MixerOneSecond32Voices)->Unit(benchmark::kMillisecond);

}  // namespace
