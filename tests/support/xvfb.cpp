#include "tests/support/xvfb.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace TestSupport {

namespace {

const char* const kXvfb = "/usr/bin/Xvfb";

}  // namespace

bool XvfbServer::IsInstalled() { return access(kXvfb, X_OK) == 0; }

XvfbServer::XvfbServer(int width, int height, int depth, const char* withoutExtension)
{
    int fds[2];
    if (pipe(fds) != 0)
        return;
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth);
    std::string fdText = std::to_string(fds[1]);
    mPid = fork();
    if (mPid == 0) {
        close(fds[0]);
        // -noreset: the server would otherwise reset when its last client
        // leaves, and a test that opens a second window meanwhile is refused.
        if (withoutExtension)
            execl(kXvfb, kXvfb, "-displayfd", fdText.c_str(), "-noreset", "-screen", "0", screen.c_str(), "-nolisten",
                  "tcp", "-extension", withoutExtension, (char*)nullptr);
        else
            execl(kXvfb, kXvfb, "-displayfd", fdText.c_str(), "-noreset", "-screen", "0", screen.c_str(), "-nolisten",
                  "tcp", (char*)nullptr);
        _exit(127);
    }
    close(fds[1]);
    if (mPid < 0) {
        close(fds[0]);
        return;
    }
    // The server writes its display number and a line feed when it is ready.
    // A loaded machine can take a while; give it up to 60 seconds.
    std::string number;
    for (int waited = 0; waited < 60000;) {
        pollfd p{fds[0], POLLIN, 0};
        int r = poll(&p, 1, 500);
        if (r < 0 && errno == EINTR)
            continue;
        waited += 500;
        if (r <= 0)
            continue;
        char c;
        ssize_t got = read(fds[0], &c, 1);
        if (got <= 0)
            break;
        if (c == '\n') {
            if (!number.empty())
                mDisplay = ":" + number;
            break;
        }
        number.push_back(c);
    }
    close(fds[0]);
}

XvfbServer::~XvfbServer()
{
    if (mPid > 0) {
        kill(mPid, SIGTERM);
        int status = 0;
        waitpid(mPid, &status, 0);
    }
}

void XvfbServer::UseForSdl() const
{
    setenv("DISPLAY", mDisplay.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    // Present through SDL's software renderer: the 2D path is what these
    // tests check, and loading the GL driver would add its own leaks under
    // the sanitizer build.
    setenv("SDL_RENDER_DRIVER", "software", 1);
}

}  // namespace TestSupport
