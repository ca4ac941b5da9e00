/*
 * Writes a fixed header followed by the samples in little-endian order, with the sizes computed up
 * front from the sample count.
 */
#include "tools/datagen/formats/wav_writer.hpp"

namespace DataGen {

Bytes EncodeWav(const std::vector<int16_t>& samples, int channels, int sampleRate)
{
    const uint32_t dataSize = uint32_t(samples.size() * 2);
    const uint32_t blockAlign = uint32_t(channels) * 2;
    Bytes out;
    PutText(out, "RIFF");
    // The RIFF size omits its own first eight bytes, hence 36 of the 44 header bytes.
    PutU32LE(out, 36 + dataSize);
    PutText(out, "WAVE");
    PutText(out, "fmt ");
    PutU32LE(out, 16);
    PutU16LE(out, 1);  // PCM
    PutU16LE(out, uint32_t(channels));
    PutU32LE(out, uint32_t(sampleRate));
    // Bytes per second: 44100 Hz stereo gives 176400.
    PutU32LE(out, uint32_t(sampleRate) * blockAlign);
    PutU16LE(out, blockAlign);
    PutU16LE(out, 16);
    PutText(out, "data");
    PutU32LE(out, dataSize);
    for (int16_t s : samples)
        PutU16LE(out, uint16_t(s));
    return out;
}

}  // namespace DataGen
