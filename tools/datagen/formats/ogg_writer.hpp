// Ogg Vorbis files, encoded with the reference Vorbis encoder.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/datagen/formats/data_set.hpp"

namespace DataGen {

// Mono or interleaved stereo samples (-1..1) encoded at a VBR quality
// (-0.1..1.0) into one logical stream with the given serial number. False
// when the encoder refuses the settings.
bool EncodeOggVorbis(const std::vector<float>& samples, int channels, int sampleRate, float quality,
                     int serial, Bytes& out);

}  // namespace DataGen
