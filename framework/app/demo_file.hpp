// The demo file: a header (magic, version, random seed, the recording
// program's version string, the jump-point table, the end tick) followed by
// the bytes of the record stream. Also the numbered demo files
// prefix + "<n>.dmo" that "-recnum" and "-playnum" keep.
//
// Layout, little-endian:
//   0      4  magic 0x42BEEF78
//   4      4  version (2 is written; 1 has no jump-point table)
//   8      4  random seed
//   12     2  n, length of the version string
//   14     n  version string, no terminating NUL
//   14+n   4  m, byte size of the jump-point table (version 2 only)
//   18+n   m  32-bit count, then per point its name (16-bit length + bytes)
//             and its update count (32 bits)
//   18+n+m 4  end tick: the update count when the file was written
//   22+n+m    the record stream
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Orvo {

class Buffer;

constexpr uint32_t kDemoMagic = 0x42BEEF78;
constexpr int32_t kDemoFileVersion = 2;

// A named point of a recording, at an update count.
struct DemoJumpPoint {
    std::string name;
    int32_t updateCount = 0;
};

// Everything a demo file holds.
struct DemoFileData {
    int32_t version = kDemoFileVersion;
    int32_t randomSeed = 0;
    std::string productVersion;
    std::vector<DemoJumpPoint> jumpPoints;
    int32_t endTick = 0;
    std::vector<uint8_t> stream;
};

// The file's bytes, always in the current version. The stream is the bytes
// of the buffer (its bits rounded up to whole bytes).
std::vector<uint8_t> EncodeDemoFile(int32_t randomSeed, const std::string& productVersion,
                                    const std::vector<DemoJumpPoint>& jumpPoints, int32_t endTick,
                                    const Buffer& stream);

// Writes the file atomically: a failed write leaves any earlier file in
// place. False when the file could not be written.
bool SaveDemoFile(const std::string& path, int32_t randomSeed, const std::string& productVersion,
                  const std::vector<DemoJumpPoint>& jumpPoints, int32_t endTick, const Buffer& stream);

// Checks and splits a demo file's bytes. expectedVersion is the running
// program's version string, which the recorded one must equal. On failure
// error holds the message shown to the user ("Invalid demo file." or
// "This demo file appears to be for '<recorded version>'") and out is left
// in an unspecified state.
bool ParseDemoFile(const uint8_t* data, size_t size, const std::string& expectedVersion, DemoFileData& out,
                   std::string& error);

// Reads the file and parses it; a file that cannot be read gives
// "Demo file not found: " + path.
bool LoadDemoFile(const std::string& path, const std::string& expectedVersion, DemoFileData& out,
                  std::string& error);

// Numbered demo files: prefix may hold a folder ("dir/orvoapp"); the files
// prefix + <n> + ".dmo" in that folder (the working folder when there is
// none) are counted. When prune is set and at least keep of them exist, the
// one with the smallest number is deleted. Returns the largest number found,
// or 0 when there is none (a deletion does not change the result).
int FindDemoNumbers(const std::string& prefix, int keep, bool prune);

}  // namespace Orvo
