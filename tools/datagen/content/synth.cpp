/*
 * Makes a tone sample by sample from a running phase, a wave shape and a fading envelope, then
 * converts the floats to 16-bit values.
 */
#include "tools/datagen/content/synth.hpp"

#include <algorithm>
#include <cmath>

namespace DataGen {

std::vector<float> Synthesize(const ToneSpec& spec, int sampleRate)
{
    const int count = std::max(1, int(spec.seconds * sampleRate));
    std::vector<float> out(size_t(count), 0.0f);
    double phase = 0.0;
    // Xorshift never leaves zero, so a seed of 0 is replaced by 1.
    uint32_t noise = spec.noiseSeed != 0 ? spec.noiseSeed : 1;
    for (int i = 0; i < count; ++i) {
        double t = double(i) / sampleRate;
        double progress = double(i) / count;
        double hz = spec.startHz + (spec.endHz - spec.startHz) * progress;
        // Adding up steps keeps the wave continuous while the pitch sweeps; dropping whole turns
        // keeps the phase in 0..1.
        phase += hz / sampleRate;
        phase -= std::floor(phase);
        double value;
        switch (spec.wave) {
        case Wave::kSine: value = std::sin(2.0 * M_PI * phase); break;
        case Wave::kSquare: value = phase < 0.5 ? 0.6 : -0.6; break;
        default:
            // xorshift32 white noise
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            value = double(noise) / 2147483648.0 - 1.0;
        }
        double envelope = 1.0 - progress;
        if (spec.attack > 0 && t < spec.attack)
            envelope *= t / spec.attack;
        out[size_t(i)] = float(value * envelope * spec.volume);
    }
    return out;
}

std::vector<int16_t> ToPcm16(const std::vector<float>& samples)
{
    std::vector<int16_t> out;
    out.reserve(samples.size());
    for (float s : samples) {
        // Clamping comes first, so a loud sample saturates at 32767 instead of wrapping.
        double v = std::clamp(double(s), -1.0, 1.0) * 32767.0;
        out.push_back(int16_t(std::lround(v)));
    }
    return out;
}

}  // namespace DataGen
