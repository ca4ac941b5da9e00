// Whether a person can see the program's windows: the one answer that the
// window systems, the choice of the 3D device and the crash reporter share.
#pragma once

#include <string_view>

namespace Platform {

// Whether the windows of a window system ("sdl", "headless"; empty: "sdl")
// on an SDL video driver (empty: SDL's own choice, a desktop's) reach a
// display. The headless window system and SDL's "offscreen" and "dummy"
// drivers keep their pictures in memory. Driver names match in any case,
// as SDL matches them.
bool DisplayIsSeen(std::string_view windowSystem, std::string_view videoDriver);

// The same answer for the window system and the driver the environment
// asks for (ORVO_VIDEO, SDL_VIDEODRIVER): for a process that starts no
// window system of its own before it decides.
bool DisplayIsSeenFromEnvironment();

}  // namespace Platform
