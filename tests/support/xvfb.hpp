// A private X server (Xvfb) for tests that open a real window. The server
// picks a free display number itself and reports it once it accepts
// connections, so a test never races its start-up nor another test's server.
#pragma once

#include <string>
#include <sys/types.h>

namespace TestSupport {

class XvfbServer {
public:
    // Starts Xvfb with one screen of the given size and depth, without the
    // extension named (when not null).
    XvfbServer(int width, int height, int depth, const char* withoutExtension = nullptr);
    ~XvfbServer();  // stops the server
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    static bool IsInstalled();
    // True once the server reported its display.
    bool IsUp() const { return !mDisplay.empty(); }
    // ":<number>", or empty when the server did not start.
    const std::string& Display() const { return mDisplay; }
    // Points DISPLAY at this server and SDL at its X11 driver with the
    // software renderer.
    void UseForSdl() const;

private:
    pid_t mPid = -1;
    std::string mDisplay;
};

}  // namespace TestSupport
