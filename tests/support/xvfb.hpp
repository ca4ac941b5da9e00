// A private X server (Xvfb) for tests that open a real window. The server
// picks a free display number itself and reports it once it accepts
// connections, so a test never races its start-up nor another test's server.
#pragma once

#include <cstdlib>
#include <memory>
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

// A private X server for one test, where Xvfb is installed, with SDL
// pointed at it and the present and desktop depth left to their defaults;
// SDL put back on its memory driver at the end.
class PrivateXServer {
public:
    explicit PrivateXServer(int width = 320, int height = 240)
        : mServer(XvfbServer::IsInstalled() ? new XvfbServer(width, height, 24) : nullptr)
    {
        if (mServer && mServer->IsUp())
            mServer->UseForSdl();
        unsetenv("ORVO_PRESENT");
        unsetenv("ORVO_DESKTOP_BPP");
    }
    ~PrivateXServer() { setenv("SDL_VIDEODRIVER", "offscreen", 1); }
    bool Installed() const { return mServer != nullptr; }
    bool Up() const { return mServer && mServer->IsUp(); }
    const std::string& Display() const { return mServer->Display(); }

private:
    std::unique_ptr<XvfbServer> mServer;
};

}  // namespace TestSupport

// Skips the test where Xvfb is not installed; fails it where the server
// did not start.
#define SKIP_WITHOUT_XVFB(x)                    \
    if (!(x).Installed())                        \
        GTEST_SKIP() << "Xvfb is not installed"; \
    ASSERT_TRUE((x).Up()) << "Xvfb did not start"
