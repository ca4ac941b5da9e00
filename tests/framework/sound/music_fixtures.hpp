// Fixtures of the music tests: WAV and module files built byte by byte, Ogg
// Vorbis files encoded by the reference encoder (a helper program), level
// measurements of rendered output, and a test base with its own working and
// application-data folders.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/base/common.hpp"
#include "platform/sound/audio.hpp"
#include "platform/files/files.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/working_folder.hpp"

namespace MusicFixtures {

inline void Put16(std::string& out, uint32_t v)
{
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}

inline void Put32(std::string& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// 16-bit samples as little-endian bytes.
inline std::string Pcm16(const std::vector<int16_t>& samples)
{
    std::string out;
    for (int16_t s : samples)
        Put16(out, uint16_t(s));
    return out;
}

// A PCM WAV file: "fmt " then "data".
inline std::string Wav(uint16_t channels, uint32_t rate, uint16_t bits, const std::string& data)
{
    std::string out = "RIFF";
    Put32(out, uint32_t(36 + data.size()));
    out += "WAVEfmt ";
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, channels);
    Put32(out, rate);
    uint16_t align = uint16_t(channels * bits / 8);
    Put32(out, rate * align);
    Put16(out, align);
    Put16(out, bits);
    out += "data";
    Put32(out, uint32_t(data.size()));
    return out + data;
}

// Mono 16-bit at the mix rate: value i is ramp(i).
inline std::string RampWav(int frames, int scale = 100)
{
    std::vector<int16_t> samples;
    for (int i = 0; i < frames; ++i)
        samples.push_back(int16_t((i + 1) * scale));
    return Wav(1, Platform::kMixRate, 16, Pcm16(samples));
}

inline std::string ConstantWav(int frames, int16_t value, uint32_t rate = Platform::kMixRate)
{
    return Wav(1, rate, 16, Pcm16(std::vector<int16_t>(size_t(frames), value)));
}

// Runs the encoder helper; true when the file was written.
inline bool EncodeOgg(const std::string& path, int channels, int rate, int frames, double frequency,
                      double amplitude, int serial = 1)
{
    std::string command = Orvo::StrFormat("'%s' '%s' %d %d %d %g %g %d", TestSupport::OggEncoderProgram(), path.c_str(), channels,
                                          rate, frames, frequency, amplitude, serial);
    return std::system(command.c_str()) == 0;
}

// Root mean square of the left channel of rendered stereo frames.
inline double LeftRms(const std::vector<int16_t>& stereo, size_t from = 0, size_t to = SIZE_MAX)
{
    to = std::min(to, stereo.size() / 2);
    if (to <= from)
        return 0.0;
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += double(stereo[2 * i]) * double(stereo[2 * i]);
    return std::sqrt(sum / double(to - from));
}

inline int PeakAbs(const std::vector<int16_t>& stereo)
{
    int peak = 0;
    for (int16_t s : stereo)
        peak = std::max(peak, std::abs(int(s)));
    return peak;
}

// A four-channel module: `orders` patterns of one row each (a note of a
// looping square-wave instrument, then a break to the next pattern), so the
// song lasts `orders` rows (120 ms each) and then starts over.
inline std::string TinyModule(int orders)
{
    std::string out(20, '\0');
    out.replace(0, 4, "tiny");
    for (int i = 0; i < 31; ++i) {
        std::string header(30, '\0');
        if (i == 0) {
            header[22] = 0;
            header[23] = 64;  // length in words, big-endian
            header[25] = 64;  // volume
            header[27] = 0;   // repeat start
            header[28] = 0;
            header[29] = 64;  // repeat length in words
        } else {
            header[29] = 1;  // no repeat
        }
        out += header;
    }
    out += char(orders);
    out += char(127);
    std::string table(128, '\0');
    for (int i = 0; i < orders; ++i)
        table[size_t(i)] = char(i);
    out += table;
    out += "M.K.";
    for (int p = 0; p < orders; ++p) {
        std::string pattern(64 * 4 * 4, '\0');
        const int period = 428;
        pattern[0] = char(((1 & 0xF0)) | ((period >> 8) & 0x0F));
        pattern[1] = char(period & 0xFF);
        pattern[2] = char(((1 & 0x0F) << 4) | 0x0D);  // pattern break
        pattern[3] = 0;
        out += pattern;
    }
    for (int i = 0; i < 128; ++i)
        out += char(i < 64 ? 100 : -100);
    return out;
}

// A working folder of its own (relative track names resolve in it) and an
// application-data folder inside it.
class MusicTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mFolder.Enter(dir.Path()));
        Orvo::SetAppDataFolder(dir.Path() + "/appdata/");
    }
    void TearDown() override
    {
        Orvo::SetAppDataFolder("");
    }

    TestSupport::TempDir dir;
    std::shared_ptr<Platform::OfflineAudioDevice> device = std::make_shared<Platform::OfflineAudioDevice>();

private:
    TestSupport::WorkingFolder mFolder;
};

}  // namespace MusicFixtures
