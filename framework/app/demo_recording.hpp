// The application's demo operations that join the file and the stream:
// loading a recording for playback and reading a finished demo file for a
// crash report.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/app/buffer.hpp"
#include "framework/app/demo_file.hpp"
#include "framework/app/demo_stream.hpp"

namespace Orvo {

// Loads the demo file for playback: checks it against the running program's
// version, fills the demo buffer with the record stream (read position at
// its start), resets the stream state, takes the recorded seed into
// randomSeed and seeds the random numbers with it, and takes the jump points
// and the end tick. On failure error holds the message for the user and
// nothing is changed.
bool LoadDemoRecording(const std::string& fileName, const std::string& productVersion, Buffer& demoBuffer,
                       DemoStream& stream, int32_t& randomSeed, std::vector<DemoJumpPoint>& jumpPoints,
                       int32_t& demoEndTick, std::string& error);

// The whole file (through the pak file calls) into out. False when it
// cannot be opened or read.
bool ReadDemoFileForReport(const std::string& path, Buffer& out);

}  // namespace Orvo
