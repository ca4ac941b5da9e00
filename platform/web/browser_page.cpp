#include "platform/web/browser_page.hpp"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <emscripten/threading.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#else
#include <unistd.h>
#endif

namespace Platform::Web {

#ifdef __EMSCRIPTEN__

bool InBrowser() { return true; }

bool WaitOnPage(uint32_t ms)
{
    if (!emscripten_is_main_browser_thread())
        return false;
    // The program is built with asynchronous unwinding: the call stack is
    // put aside, the browser runs, and the call returns in a later turn.
    emscripten_sleep(ms);
    return true;
}

}  // namespace Platform::Web

// nanosleep (std::this_thread::sleep_for, usleep) on the browser's main
// thread, which cannot block: the compiler's spins there for the whole wait,
// reading the clock, and takes the processor from the very thread the game
// waits for (its wait for the loading thread) where the page has one core.
// There the wait is the browser's turn instead, as Platform::SleepMs makes
// it (WaitOnPage); on the program's other threads it is the compiler's own.
extern "C" int nanosleep(const struct timespec* req, struct timespec* rem)
{
    if (req != nullptr && req->tv_sec >= 0 && req->tv_nsec >= 0 && req->tv_nsec < 1000000000 &&
        emscripten_is_main_browser_thread()) {
        // Whole milliseconds, rounded up: a wait is never cut short.
        const double ms = double(req->tv_sec) * 1000.0 + double(req->tv_nsec + 999999) / 1e6;
        emscripten_sleep(ms > 4294967295.0 ? 4294967295u : unsigned(ms));
        if (rem != nullptr)
            *rem = timespec{};
        return 0;
    }
    const int error = clock_nanosleep(CLOCK_REALTIME, 0, req, rem);
    if (error == 0)
        return 0;
    errno = error;
    return -1;
}

namespace Platform::Web {

void ServeThreads()
{
    if (emscripten_is_main_browser_thread())
        emscripten_main_thread_process_queued_calls();
}

void EndProgram(int status) { emscripten_force_exit(status); }

void PersistFolder(const std::string& folder)
{
    // The page (web/index.html) owns the storage: it writes the persisted
    // folder when the folder is under it, once for a burst of saves. The
    // file system lives on the browser's main thread, and so does the call;
    // it may run after this returns, so it takes a copy of the name.
    char* name = strdup(folder.c_str());
    if (name == nullptr)
        return;
    MAIN_THREAD_ASYNC_EM_ASM(
        {
            const folder = UTF8ToString($0);
            _free($0);
            if (Module.orvoPersist)
                Module.orvoPersist(folder);
        },
        name);
}

bool SyncFile(int fd)
{
    // The file's folder is persisted as after an atomic write (the page
    // takes it when it is under the persisted folder). The file system is
    // the main thread's, so the name is looked up there.
    MAIN_THREAD_EM_ASM(
        {
            const stream = FS.getStream($0);
            if (stream && stream.path && Module.orvoPersist)
                Module.orvoPersist(PATH.dirname(stream.path));
        },
        fd);
    return true;
}

#else

bool InBrowser() { return false; }

bool SyncFile(int fd) { return fsync(fd) == 0; }

bool WaitOnPage(uint32_t) { return false; }

void ServeThreads() {}

void EndProgram(int) {}

void PersistFolder(const std::string&) {}

#endif

}  // namespace Platform::Web
