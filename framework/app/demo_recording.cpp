/*
 * Moves demo files from storage into buffers, either parsed for playback or raw for a report.
 * Loading first parses into a local object, so a failed load returns before any playback state is
 * touched. The report reader copies the bytes as they are, with no version check.
 */
#include "framework/app/demo_recording.hpp"

#include <cstdio>

#include "framework/app/rand.hpp"
#include "framework/resources/pak_interface.hpp"

namespace Orvo {

bool LoadDemoRecording(const std::string& fileName, const std::string& productVersion, Buffer& demoBuffer,
                       DemoStream& stream, int32_t& randomSeed, std::vector<DemoJumpPoint>& jumpPoints,
                       int32_t& demoEndTick, std::string& error)
{
    DemoFileData file;
    if (!LoadDemoFile(fileName, productVersion, file, error))
        return false;
    randomSeed = file.randomSeed;
    SeedRand(uint32_t(randomSeed));
    jumpPoints = std::move(file.jumpPoints);
    demoEndTick = file.endTick;
    demoBuffer.Clear();
    demoBuffer.WriteBytes(file.stream.data(), file.stream.size());
    // Reset below leaves the buffer alone, so the read position has to be set here.
    demoBuffer.RewindRead();
    stream.Reset();
    return true;
}

bool ReadDemoFileForReport(const std::string& path, Buffer& out)
{
    PakFileHandle* file = PakFileOpen(path, "rb");
    if (file == nullptr)
        return false;
    bool ok = PakFileSeek(file, 0, SEEK_END) == 0;
    const long size = ok ? PakFileTell(file) : -1;
    ok = ok && size >= 0 && PakFileSeek(file, 0, SEEK_SET) == 0;
    // A failed tell gives -1 and clears ok, so a negative size is never cast. An empty file
    // succeeds with no bytes.
    std::vector<uint8_t> bytes(ok ? static_cast<size_t>(size) : 0);
    if (ok && !bytes.empty())
        ok = PakFileRead(bytes.data(), 1, bytes.size(), file) == bytes.size();
    PakFileClose(file);
    if (!ok)
        return false;
    out.Clear();
    if (!bytes.empty())
        out.WriteBytes(bytes.data(), bytes.size());
    return true;
}

}  // namespace Orvo
