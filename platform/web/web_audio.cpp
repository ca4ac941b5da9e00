#include "platform/web/web_audio.hpp"

#ifdef __EMSCRIPTEN__
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>

#include "platform/system/debug_output.hpp"

extern "C" {
// platform/web/web_audio.js
int orvo_audio_start(void* ring, void* samples, int capacity, int rate);
void orvo_audio_stop();
}
#endif

namespace Platform::Web {

#ifdef __EMSCRIPTEN__

namespace {

// The ring's size and how far the mixer runs ahead of the playback. The
// worklet takes 128 frames at a time; the mixer thread wakes every few
// milliseconds and mixes a chunk whenever less than kAheadFrames are waiting,
// so about 35 to 46 ms of sound are queued, as with SDL's two periods of
// 1,024 frames natively.
constexpr uint32_t kRingFrames = 4096;
constexpr uint32_t kChunkFrames = 512;
constexpr uint32_t kAheadFrames = 2048;
static_assert((kRingFrames & (kRingFrames - 1)) == 0 && kRingFrames % kChunkFrames == 0);
static_assert(kAheadFrames <= kRingFrames);

// Shared with the worklet, which reads it as 32-bit counters followed by the
// samples (web_audio.js): the order and sizes of the counters are its.
struct Ring {
    std::atomic<int32_t> written{0};   // frames the mixer put in, wrapping
    std::atomic<int32_t> played{0};    // frames the worklet took out, wrapping
    std::atomic<int32_t> quanta{0};    // the worklet's render quanta
    std::atomic<int32_t> sounding{0};  // of them, those with a sample not 0
    std::atomic<int32_t> starved{0};   // of them, those the ring ran short of
    int16_t samples[kRingFrames * kMixChannels] = {};
};
static_assert(sizeof(std::atomic<int32_t>) == 4 && offsetof(Ring, starved) == 16);

class BrowserAudioDevice : public AudioDevice {
public:
    BrowserAudioDevice() : mRing(std::make_unique<Ring>()) {}

    ~BrowserAudioDevice() override
    {
        if (mStarted)
            orvo_audio_stop();
        mStop.store(true);
        if (mThread.joinable())
            mThread.join();
    }

    bool Open()
    {
        if (orvo_audio_start(mRing.get(), mRing->samples, int(kRingFrames), kMixRate) == 0)
            return false;
        mStarted = true;
        mThread = std::thread([this] { MixAhead(); });
        return true;
    }

private:
    // The mixer thread: the chunks go straight into the ring (a chunk never
    // wraps, kRingFrames being a multiple of it). The mixer runs at the
    // playback's pace, as SDL's audio thread runs it natively.
    void MixAhead()
    {
        while (!mStop.load()) {
            const int32_t written = mRing->written.load(std::memory_order_relaxed);
            const uint32_t waiting = uint32_t(written - mRing->played.load(std::memory_order_acquire));
            if (waiting + kChunkFrames <= kAheadFrames) {
                const uint32_t at = uint32_t(written) % kRingFrames;
                Mixer().Mix(mRing->samples + size_t(at) * kMixChannels, kChunkFrames);
                mRing->written.store(int32_t(uint32_t(written) + kChunkFrames), std::memory_order_release);
                continue;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
    }

    std::unique_ptr<Ring> mRing;
    std::thread mThread;
    std::atomic<bool> mStop{false};
    bool mStarted = false;
};

}  // namespace

std::unique_ptr<AudioDevice> OpenBrowserAudioDevice()
{
    auto device = std::make_unique<BrowserAudioDevice>();
    if (!device->Open()) {
        DebugOutput("audio: the browser has no audio worklets; playing without sound\n");
        return nullptr;
    }
    DebugOutput("audio: the browser's audio (a worklet playing the mixer's ring)\n");
    return device;
}

#else

std::unique_ptr<AudioDevice> OpenBrowserAudioDevice() { return nullptr; }

#endif

}  // namespace Platform::Web
