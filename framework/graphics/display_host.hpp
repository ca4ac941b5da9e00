// What the display device needs of the application object: its window
// system, its image registry (the image set and the display lock), the size
// and depth it asks for, the display options and the 3D settings. The
// application object derives from it; tests fill one in directly.
#pragma once

#include "framework/app/ratio.hpp"
#include "framework/graphics/rect.hpp"

namespace Platform {
class WindowSystem;
}

namespace Orvo {

class ImageRegistry;

class DisplayHost {
public:
    DisplayHost() = default;
    virtual ~DisplayHost() = default;
    DisplayHost(const DisplayHost&) = delete;
    DisplayHost& operator=(const DisplayHost&) = delete;

    // Called by the display's initialisation when the 3D capability test
    // has just run afresh (its results not taken from the settings).
    virtual void Fresh3DTestHook() {}

    // The window system the display presents through (null: no display).
    Platform::WindowSystem* windowSystem = nullptr;
    // Where the display's images register; null takes the current registry.
    ImageRegistry* imageRegistry = nullptr;

    int width = 640;               // the resolution asked for
    int height = 480;
    int colorDepth = 32;           // bit depth asked of a full-screen mode
    bool widenToScreen = false;    // aspect correction widens the draw surface
    bool windowAspectCorrection = false;
    Ratio aspectRatio{4, 3};       // the aspect the window option widens to
    Rect screenBounds;             // where the draw surface lies in the logical screen
    bool softwareCursorAllowed = true;
    bool popupShowing = false;
    bool waitForVSync = false;
    bool sleepForVSync = true;     // the loop sleeps instead of the display waiting
    bool autoEnable3D = false;
    bool d3dAutoEnabled = false;
    int minVidMemory3D = 6;        // MB, for the 3D capability test
    int recVidMemory3D = 14;
};

}  // namespace Orvo
