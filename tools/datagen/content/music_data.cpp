// The synthesised music tracks.
#include "tools/datagen/content/music_data.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "tools/datagen/formats/ogg_writer.hpp"

namespace DataGen {

namespace {

constexpr int kMusicRate = 22050;
constexpr int kBars = 8, kBeatsPerBar = 4;
constexpr double kTwoPi = 6.283185307179586;

const int kMajorSteps[] = {0, 2, 4, 5, 7, 9, 11};
const int kMinorSteps[] = {0, 2, 3, 5, 7, 8, 10};

double Frequency(const MusicTrack& track, int degree)
{
    const int* steps = track.minor ? kMinorSteps : kMajorSteps;
    const int octave = degree >= 0 ? degree / 7 : (degree - 6) / 7;
    const int semitones = 12 * octave + steps[degree - 7 * octave];
    return track.rootHz * std::pow(2.0, semitones / 12.0);
}

// Adds a note from `start` for `length` samples: a tone with a soft third
// harmonic, a short attack and an exponential decay.
void AddNote(std::vector<float>& out, int rate, size_t start, size_t length, double hz, double volume, double decay)
{
    for (size_t i = 0; i < length && start + i < out.size(); ++i) {
        const double t = double(i) / rate;
        const double envelope = std::min(1.0, t / 0.005) * std::exp(-t * decay) * (1.0 - double(i) / double(length));
        const double phase = kTwoPi * hz * t;
        out[start + i] += float(volume * envelope * (std::sin(phase) + 0.25 * std::sin(3.0 * phase)));
    }
}

// A kick (a falling sine) or a snare (a burst of noise) at `start`.
void AddDrum(std::vector<float>& out, int rate, size_t start, bool kick, uint32_t& noise)
{
    const size_t length = size_t(rate * (kick ? 0.15 : 0.08));
    double phase = 0.0;
    for (size_t i = 0; i < length && start + i < out.size(); ++i) {
        const double t = double(i) / rate;
        const double envelope = 1.0 - double(i) / double(length);
        if (kick) {
            phase += kTwoPi * (50.0 + 90.0 * std::exp(-t * 30.0)) / rate;
            out[start + i] += float(0.5 * envelope * std::sin(phase));
        } else {
            noise = noise * 1664525u + 1013904223u;
            out[start + i] += float(0.18 * envelope * (double(noise >> 8) / double(1u << 24) * 2.0 - 1.0));
        }
    }
}

}  // namespace

const std::vector<MusicTrack>& MusicTracks()
{
    static const std::vector<MusicTrack> tracks = {
        {"menu", 220.0, 96, false, 11},   {"theme1", 261.6, 120, false, 23}, {"theme2", 196.0, 132, true, 37},
        {"theme3", 246.9, 110, false, 41}, {"theme4", 174.6, 140, true, 53}, {"theme5", 293.7, 126, false, 67},
        {"bonus", 329.6, 150, false, 79},
    };
    return tracks;
}

std::vector<float> RenderMusic(const MusicTrack& track, int sampleRate)
{
    const size_t beat = size_t(sampleRate * 60 / track.beatsPerMinute);
    const int beats = kBars * kBeatsPerBar;
    std::vector<float> out(beat * size_t(beats));
    uint32_t random = track.seed, noise = track.seed ^ 0x9E3779B9u;
    // The melody walks the scale in eighth notes, a step or two at a time,
    // and comes back to the tonic at the end of every second bar.
    int degree = 7;
    for (int eighth = 0; eighth < beats * 2; ++eighth) {
        random = random * 1103515245u + 12345u;
        const int step = int((random >> 16) % 5) - 2;
        degree = std::clamp(degree + step, 4, 12);
        if (eighth % 16 == 15)
            degree = 7;
        const bool rest = (random >> 24) % 7 == 0;
        if (!rest)
            AddNote(out, sampleRate, size_t(eighth) * beat / 2, beat / 2, Frequency(track, degree), 0.22, 6.0);
    }
    // The bass: the tonic, the fourth or the fifth of each bar, on every beat.
    const int bassDegrees[] = {0, 3, 4, 0};
    for (int b = 0; b < beats; ++b) {
        const int bar = b / kBeatsPerBar;
        AddNote(out, sampleRate, size_t(b) * beat, beat, Frequency(track, bassDegrees[bar % 4] - 7), 0.25, 3.0);
        AddDrum(out, sampleRate, size_t(b) * beat, b % 2 == 0, noise);
    }
    float peak = 0.0f;
    for (float v : out)
        peak = std::max(peak, std::fabs(v));
    if (peak > 0.0f)
        for (float& v : out)
            v *= 0.8f / peak;
    return out;
}

bool AddMusic(GeneratorContext& ctx)
{
    int serial = 0x4D555300;
    for (const MusicTrack& track : MusicTracks()) {
        const std::string path = std::string("data/music/") + track.name + ".ogg";
        Bytes ogg;
        if (!EncodeOggVorbis(RenderMusic(track, kMusicRate), 1, kMusicRate, 0.1f, serial++, ogg)) {
            ctx.error = "the Vorbis encoder refused " + path;
            return false;
        }
        ctx.files.Add(path, std::move(ogg));
    }
    return true;
}

}  // namespace DataGen
