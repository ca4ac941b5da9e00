// What the display device needs of the application object: its window
// system, its image registry (the image set and the display lock), the size
// and depth it asks for, the display options and the 3D settings. The
// application object derives from it; tests fill one in directly.
#pragma once

#include <string>

#include "framework/base/ratio.hpp"
#include "framework/base/rect.hpp"

namespace Platform {
class SettingsStore;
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

    // ---- what the 3D capability test needs of the application
    // The settings store and the application's registry key; the test keeps
    // its record in the key's "Test3D" sub key. Null: no record is kept.
    virtual Platform::SettingsStore* GetD3DTestSettings(std::string& registryKey)
    {
        (void)registryKey;
        return nullptr;
    }
    // True while a demo plays back: the test does not run.
    virtual bool IsPlayingDemo() const { return false; }
    // Passes the test's results through the demo stream: written while a
    // demo is recorded, replaced by the recorded ones while one plays back.
    virtual void DemoSyncD3DTestResults(std::string& failureReason, std::string& warning, bool& fresh)
    {
        (void)failureReason;
        (void)warning;
        (void)fresh;
    }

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
