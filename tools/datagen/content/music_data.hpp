// The game's music, synthesised: "data/music/menu.ogg", the five level
// themes "data/music/theme1.ogg" to "theme5.ogg" and the bonus level's
// "data/music/bonus.ogg". Each is an eight-bar loop of a melody over a bass
// line and a light beat, in its own key and tempo, in Ogg Vorbis.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/datagen/sample_data.hpp"

namespace DataGen {

struct MusicTrack {
    const char* name;  // in data/music, without extension
    double rootHz;     // the key's tonic
    int beatsPerMinute;
    bool minor;
    uint32_t seed;  // picks the melody
};

// Every track of the game in file order: menu, theme1 to theme5, bonus.
const std::vector<MusicTrack>& MusicTracks();

// Mono samples of the track at the rate: eight bars of four beats, peaking
// at 0.8, silent at both ends so that it loops without a click.
std::vector<float> RenderMusic(const MusicTrack& track, int sampleRate);

bool AddMusic(GeneratorContext& ctx);

}  // namespace DataGen
