// 16-bit PCM WAV files.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/datagen/formats/data_set.hpp"

namespace DataGen {

// A canonical 44-byte-header WAV file of interleaved 16-bit samples.
Bytes EncodeWav(const std::vector<int16_t>& samples, int channels, int sampleRate);

}  // namespace DataGen
