// The volume fade shared by the music back-ends.
#pragma once

namespace Orvo {

// Moves a fading track's volume one step: a rise stops at cap, a fall at
// silence, and either ends the fade (step becomes 0). True when this step
// faded the track out to silence.
inline bool StepFade(double& volume, double& step, double cap)
{
    volume += step;
    if (volume > cap) {
        volume = cap;
        step = 0.0;
    } else if (volume < 0.0) {
        volume = 0.0;
        step = 0.0;
        return true;
    }
    return false;
}

}  // namespace Orvo
