// Feeds arbitrary bytes to the demo file loader and plays whatever stream it
// accepts: every record is dispatched, and a synchronised value is read
// between the steps, so damaged lengths and payloads of every kind are
// reached. Nothing may be read outside the file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/app/buffer.hpp"
#include "framework/app/demo_file.hpp"
#include "framework/app/demo_stream.hpp"

namespace {

class NullSink : public Orvo::DemoPlaybackSink {
public:
    void DemoMouseMove(int, int) override {}
    void DemoMouseButton(int, int, int, bool) override {}
    void DemoActivation(bool) override {}
    void DemoMinimized(bool) override {}
    void DemoKeyDown(int) override {}
    void DemoKeyUp(int) override {}
    void DemoChar(int) override {}
    void DemoClose() override {}
    void DemoMouseEnter() override {}
    void DemoMouseLeave(int, int) override {}
    void DemoLoadingComplete() override {}
    void DemoMouseWheel(int) override {}
    void DemoDisplayMode(bool, int) override {}
    void DemoPlaybackStopped(const std::string&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The version string is taken from the input itself so that the loader
    // gets past the version check.
    std::string version;
    if (size >= 14) {
        const size_t length = size_t(data[12]) | size_t(data[13]) << 8;
        if (length <= 255 && 14 + length <= size)
            version.assign(reinterpret_cast<const char*>(data + 14), length);
    }
    Orvo::DemoFileData file;
    std::string error;
    if (!Orvo::ParseDemoFile(data, size, version, file, error))
        return 0;

    Orvo::Buffer buffer;
    buffer.WriteBytes(file.stream.data(), file.stream.size());
    buffer.RewindRead();
    Orvo::DemoStream player(buffer);
    bool windowed = false;
    int rate = 0;
    player.ReadInitialDisplayMode(windowed, rate);
    NullSink sink;
    Orvo::Buffer synced;
    for (int32_t tick = 0; tick < 100000 && !buffer.AtEnd() && !player.Stopped(); ++tick) {
        player.ProcessDue(tick, sink);
        if (tick % 7 == 3)
            player.PlaySyncBuffer(tick, synced);
        if (buffer.GetReadBitPos() > buffer.GetDataBitSize())
            __builtin_trap();
    }
    return 0;
}
