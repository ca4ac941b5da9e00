/*
 * Turns the switch texts and what devices, window and renderer report into a 3D device and a
 * present way, and words the outcome as one line of text. Both choosers are chains of early
 * returns: the first rule that fits decides and leaves its reason in the optional `why`. No state
 * is kept between calls.
 */
#include "platform/draw/display_choice/display_choice.hpp"

#include <cstdlib>

#include "platform/draw/device3d.hpp"

namespace Platform {

namespace {

void Say(std::string* why, const char* text)
{
    if (why)
        *why = text;
}

}  // namespace

DisplaySwitches DisplaySwitches::Parse(const char* device3d, const char* present)
{
    DisplaySwitches s;
    // Null becomes an empty text, which matches no name below, so an unset switch and an unknown
    // word such as "GL" (case counts) both leave the option empty.
    const std::string_view d = device3d ? device3d : "";
    if (d == "off" || d == "2d")
        s.device = Device3DKind::Off;
    else if (d == "soft")
        s.device = Device3DKind::Soft;
    else if (d == "gl")
        s.device = Device3DKind::Gl;
    const std::string_view p = present ? present : "";
    if (p == "renderer")
        s.present = WindowPresent::Renderer;
    else if (p == "surface")
        s.present = WindowPresent::Surface;
    return s;
}

DisplaySwitches DisplaySwitches::FromEnvironment()
{
    return Parse(std::getenv("ORVO_3D"), std::getenv("ORVO_PRESENT"));
}

DeviceAbilities DeviceAbilities::Of(const Device3DCaps& caps)
{
    // Filled by position: the three bools must stay in the order the struct declares them, as a
    // swap would still compile.
    return DeviceAbilities{caps.onProcessor, caps.deterministic, caps.exactReadBack};
}

Device3DKind ChooseDevice3D(const DisplaySwitches& switches, const WindowAbilities& window,
                            const std::optional<DeviceAbilities>& gl, const std::function<bool()>& softDrawsFaster,
                            std::string* why)
{
    // Comes before `gl` is looked at, so Gl can be returned even when `gl` is empty.
    if (switches.device) {
        Say(why, "asked by ORVO_3D");
        return *switches.device;
    }
    if (!window.realDisplay) {
        Say(why, "no display: exact pictures");
        return Device3DKind::Soft;
    }
    if (!gl) {
        Say(why, "no graphics-card device");
        return Device3DKind::Soft;
    }
    if (gl->onProcessor) {
        Say(why, "the other device draws on the processor too");
        return Device3DKind::Soft;
    }
    // Kept last because the callback may run a test draw; an empty function is skipped, as calling
    // one would throw.
    if (softDrawsFaster && softDrawsFaster()) {
        Say(why, "its test draw costs the processor less");
        return Device3DKind::Soft;
    }
    Say(why, "drawn on the graphics card");
    return Device3DKind::Gl;
}

WindowPresent ChooseWindowPresent(const DisplaySwitches& switches, const RendererAbilities& renderer, std::string* why)
{
    // Must precede the switch: with ORVO_PRESENT=renderer but no renderer made, the result is
    // still Surface.
    if (!renderer.made) {
        Say(why, "no renderer");
        return WindowPresent::Surface;
    }
    if (switches.present) {
        Say(why, "asked by ORVO_PRESENT");
        return *switches.present;
    }
    if (renderer.onProcessor) {
        Say(why, "the renderer draws on the processor");
        return WindowPresent::Surface;
    }
    Say(why, "the renderer draws on the graphics card");
    return WindowPresent::Renderer;
}

std::string_view Device3DKindName(Device3DKind kind)
{
    switch (kind) {
    case Device3DKind::Off: return "off";
    case Device3DKind::Soft: return "software";
    case Device3DKind::Gl: return "OpenGL";
    }
    // Reached only by a value outside the three enumerators.
    return "?";
}

std::string_view WindowPresentName(WindowPresent way)
{
    return way == WindowPresent::Renderer ? "renderer" : "window pixels";
}

std::string DescribeDisplayChoice(const WindowAbilities& window, bool threeD, std::optional<Device3DKind> device,
                                  std::string_view deviceWhy)
{
    std::string line = "display choice: present " + (window.present.empty() ? std::string("in memory") : window.present);
    line += "; 3D device ";
    // Tested first, so with 3D off a given device and its reason are left out.
    if (!threeD) {
        line += "none (2D)";
    } else if (!device) {
        line += "of the program's own";
    } else {
        line += Device3DKindName(*device);
        if (!deviceWhy.empty())
            line += " (" + std::string(deviceWhy) + ")";
    }
    return line + "\n";
}

}  // namespace Platform
