// The browser's sound output. A thread of the program (a web worker) runs
// the mixer ahead of the playback into a ring of samples in the program's
// shared memory; the page's audio worklet, on the browser's audio thread,
// plays from that ring. No code of the program ever runs in the page's audio
// events, so the game's own loop, which gives the browser its turns by
// putting its call stack aside, is never entered while it is put aside.
#pragma once

#include <memory>

#include "platform/sound/audio.hpp"

namespace Platform::Web {

// The browser's audio output (44,100 Hz, 16-bit stereo as every device), on
// the browser's main thread. Null natively, or when the browser has no audio
// worklets (the page then plays silently).
std::unique_ptr<AudioDevice> OpenBrowserAudioDevice();

}  // namespace Platform::Web
