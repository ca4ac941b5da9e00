// The SDL audio output: SDL's audio thread calls back for every period and
// the callback renders the mixer straight into SDL's buffer.
#include <SDL.h>

#include <string>

#include "platform/audio.hpp"
#include "platform/debug_output.hpp"

namespace Platform {

namespace {

class SdlAudioDevice : public AudioDevice {
public:
    ~SdlAudioDevice() override
    {
        if (mDevice != 0)
            SDL_CloseAudioDevice(mDevice);
        if (mSubsystemUp)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        else if (mDummyUp)
            SDL_AudioQuit();
    }

    // The sound card SDL chooses; without one (a machine with no sound card,
    // a driver that does not start) SDL's own "dummy" driver, which takes
    // the mix at the card's pace and discards it: the program then runs as
    // it would with sound, silently.
    bool Open()
    {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
            mSubsystemUp = true;
            if (OpenDevice())
                return true;
            DebugOutput(std::string("audio: no audio device: ") + SDL_GetError() + "\n");
            SDL_AudioQuit();
        } else {
            DebugOutput(std::string("audio: SDL audio is not available: ") + SDL_GetError() + "\n");
        }
        if (SDL_AudioInit("dummy") != 0 || !OpenDevice()) {
            DebugOutput(std::string("audio: no silent output either: ") + SDL_GetError() + "\n");
            return false;
        }
        mDummyUp = true;
        DebugOutput("audio: playing silently\n");
        return true;
    }

private:
    bool OpenDevice()
    {
        SDL_AudioSpec want{};
        want.freq = kMixRate;
        want.format = AUDIO_S16SYS;
        want.channels = kMixChannels;
        want.samples = 1024;
        want.callback = &SdlAudioDevice::Callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        // No changes allowed: SDL converts to the card's format itself.
        mDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (mDevice == 0)
            return false;
        SDL_PauseAudioDevice(mDevice, 0);
        return true;
    }

    static void Callback(void* userdata, Uint8* stream, int length)
    {
        auto* self = static_cast<SdlAudioDevice*>(userdata);
        size_t frames = size_t(length) / (kMixChannels * sizeof(int16_t));
        self->Mixer().Mix(reinterpret_cast<int16_t*>(stream), frames);
    }

    SDL_AudioDeviceID mDevice = 0;
    bool mSubsystemUp = false;
    bool mDummyUp = false;  // the silent driver took the sound card's place
};

}  // namespace

std::unique_ptr<AudioDevice> OpenSdlAudioDevice()
{
    auto device = std::make_unique<SdlAudioDevice>();
    if (!device->Open())
        return nullptr;
    return device;
}

}  // namespace Platform
