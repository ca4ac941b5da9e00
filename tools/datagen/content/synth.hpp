// Short synthesised sound effects: tones, sweeps and noise bursts with a
// simple attack and decay, made the same on every run.
#pragma once

#include <cstdint>
#include <vector>

namespace DataGen {

enum class Wave { kSine, kSquare, kNoise };

struct ToneSpec {
    Wave wave = Wave::kSine;
    double startHz = 440.0;
    double endHz = 440.0;  // swept linearly from startHz
    double seconds = 0.2;
    double volume = 0.5;     // peak, 0..1
    double attack = 0.01;    // seconds of linear fade-in
    uint32_t noiseSeed = 1;  // for kNoise
};

// Mono samples at the rate; the tone fades in over the attack and decays
// linearly to silence at its end.
std::vector<float> Synthesize(const ToneSpec& spec, int sampleRate);

// Float samples (-1..1, clamped) as 16-bit values, rounded to nearest.
std::vector<int16_t> ToPcm16(const std::vector<float>& samples);

}  // namespace DataGen
