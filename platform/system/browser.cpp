#include "platform/system/browser.hpp"

#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/window/window.hpp"

namespace Platform {

bool LaunchBrowser(std::string_view url)
{
    if (!IsOpenableUrl(url))
        return false;
    const std::string arg(url);
    char program[] = "xdg-open";
    char* const argv[] = {program, const_cast<char*>(arg.c_str()), nullptr};

    // The launcher runs in a grandchild so that it is never left as a
    // zombie of this process; the child exits at once and is reaped here.
    // Between fork and exec only async-signal-safe calls are made.
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return false;
    const pid_t child = fork();
    if (child < 0) {
        close(pipeFds[0]);
        close(pipeFds[1]);
        return false;
    }
    if (child == 0) {
        close(pipeFds[0]);
        const pid_t grandchild = fork();
        if (grandchild == 0) {
            setsid();
            execvp(program, argv);
            // exec failed: tell the parent through the pipe.
            const char failed = 1;
            (void)!write(pipeFds[1], &failed, 1);
            _exit(127);
        }
        _exit(grandchild < 0 ? 1 : 0);
    }
    close(pipeFds[1]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    // The pipe is close-on-exec: it closes without a byte when exec
    // succeeded, and carries one byte when exec failed.
    bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (ok) {
        char failed = 0;
        ok = read(pipeFds[0], &failed, 1) != 1;
    }
    close(pipeFds[0]);
    return ok;
}

}  // namespace Platform
