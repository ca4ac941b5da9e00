// The SDL audio output: SDL's audio thread calls back for every period and
// the callback renders the mixer straight into SDL's buffer.
#include <SDL.h>

#include <string>

#include "platform/sound/audio.hpp"
#include "platform/system/debug_output.hpp"

namespace Platform {

namespace {

// While SDL looks for a sound card, the ALSA library's own error messages
// (eight lines on a machine without a card) are dropped: SDL's own error
// says why no card was opened, in the one line that tells how the sound
// starts. The library is reached at run time, as SDL reaches it, so that
// the program needs it neither to build nor to run.
class QuietAlsaErrors {
public:
    QuietAlsaErrors()
    {
        library = SDL_LoadObject("libasound.so.2");
        if (library != nullptr)
            setHandler = reinterpret_cast<SetHandler>(SDL_LoadFunction(library, "snd_lib_error_set_handler"));
        if (setHandler != nullptr)
            setHandler(&Drop);
    }
    ~QuietAlsaErrors()
    {
        // Back to the library's default handler for the rest of the run.
        if (setHandler != nullptr)
            setHandler(nullptr);
        if (library != nullptr)
            SDL_UnloadObject(library);
    }
    QuietAlsaErrors(const QuietAlsaErrors&) = delete;
    QuietAlsaErrors& operator=(const QuietAlsaErrors&) = delete;

private:
    using Handler = void (*)(const char* file, int line, const char* function, int error, const char* format, ...);
    using SetHandler = int (*)(Handler handler);

    static void Drop(const char*, int, const char*, int, const char*, ...) {}

    void* library = nullptr;
    SetHandler setHandler = nullptr;
};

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
    // Whatever happens, one line tells it.
    bool Open()
    {
        std::string why;
        {
            QuietAlsaErrors quiet;
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
                mSubsystemUp = true;
                if (OpenDevice())
                    return true;
                why = std::string("no audio device: ") + SDL_GetError();
                SDL_AudioQuit();
            } else {
                why = std::string("SDL audio is not available: ") + SDL_GetError();
            }
        }
        if (SDL_AudioInit("dummy") != 0 || !OpenDevice()) {
            DebugOutput("audio: " + why + "; no silent output either: " + SDL_GetError() + "\n");
            return false;
        }
        mDummyUp = true;
        DebugOutput("audio: " + why + "; playing silently\n");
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
