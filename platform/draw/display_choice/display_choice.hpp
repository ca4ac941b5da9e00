// The one place that decides how a window's frames are made and shown: which
// 3D device draws them and which way they reach the window. It decides from
// what the devices and the window say they can do (where they run, whether
// their pictures repeat exactly and can be read back exactly), never from
// their names, and honours the two switches of the environment:
// ORVO_3D=off|2d|soft|gl and ORVO_PRESENT=renderer|surface.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Platform {

struct Device3DCaps;

// Which 3D device draws, or none (2D only).
enum class Device3DKind { Off, Soft, Gl };
// How frames reach a window: through a renderer of the window system's own
// (it scales and uploads, on the graphics card where it has one), or
// written into the window's own pixels, of which only the changed parts are
// sent to the display.
enum class WindowPresent { Renderer, Surface };

// The switches as asked for; none where unset or not understood.
struct DisplaySwitches {
    std::optional<Device3DKind> device;    // ORVO_3D
    std::optional<WindowPresent> present;  // ORVO_PRESENT

    // The switches from their texts (null: unset).
    static DisplaySwitches Parse(const char* device3d, const char* present);
    // The switches from the environment, read now.
    static DisplaySwitches FromEnvironment();
};

// What a 3D device says of itself (from its caps).
struct DeviceAbilities {
    bool onProcessor = true;    // it draws on the processor, not a graphics card
    bool deterministic = true;  // the same calls always give the same pixels
    bool exactReadBack = true;  // its pixels are in the target's memory as drawn

    static DeviceAbilities Of(const Device3DCaps& caps);
};

// What a window says of itself.
struct WindowAbilities {
    // Its frames reach a display (not only kept in memory).
    bool realDisplay = true;
    // How its frames are shown, and why, in a few words.
    std::string present;
};

// What a window's renderer says of itself.
struct RendererAbilities {
    bool made = false;        // the window system could make one
    bool onProcessor = true;  // it draws on the processor (a software renderer or rasterizer)
};

// The 3D device for a window. A device named by the switch is taken as it
// is. Without a real display the software device draws (its pictures are
// exact and repeat). Behind a real display the graphics-card device draws
// unless none can be made (`gl` empty), it draws on the processor, or
// `softDrawsFaster` (asked only then) finds the software device cheaper.
// `why` receives the reason in a few words.
Device3DKind ChooseDevice3D(const DisplaySwitches& switches, const WindowAbilities& window,
                            const std::optional<DeviceAbilities>& gl, const std::function<bool()>& softDrawsFaster,
                            std::string* why = nullptr);

// The present way for a window: its pixels where no renderer could be made;
// else the one the switch names; else the window's pixels where the
// renderer draws on the processor (copying only the changed pixels then
// costs less); else the renderer.
WindowPresent ChooseWindowPresent(const DisplaySwitches& switches, const RendererAbilities& renderer,
                                  std::string* why = nullptr);

// The names used in the choice's line: "off", "software", "OpenGL";
// "renderer", "window pixels".
std::string_view Device3DKindName(Device3DKind kind);
std::string_view WindowPresentName(WindowPresent way);

// The choice made for a display in one line: how its window shows frames
// and, when 3D is on, its device with the reason (none chosen here: the
// program made its own).
std::string DescribeDisplayChoice(const WindowAbilities& window, bool threeD, std::optional<Device3DKind> device,
                                  std::string_view deviceWhy);

}  // namespace Platform
