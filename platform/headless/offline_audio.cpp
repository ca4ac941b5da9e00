/*
 * Mixes the requested number of frames into a new buffer of kMixChannels samples per frame.
 */
#include "platform/sound/audio.hpp"

namespace Platform {

std::vector<int16_t> OfflineAudioDevice::Render(size_t frames)
{
    std::vector<int16_t> out(frames * kMixChannels);
    Mixer().Mix(out.data(), frames);
    return out;
}

}  // namespace Platform
