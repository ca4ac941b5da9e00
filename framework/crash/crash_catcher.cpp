#include "framework/crash/crash_catcher.hpp"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#ifndef __EMSCRIPTEN__
#include <execinfo.h>
#endif
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <thread>
#include <ucontext.h>
#include <unistd.h>

#include "framework/base/common.hpp"
#include "framework/app/orvo_app_base.hpp"
#include "framework/crash/crash_record.hpp"
#include "framework/crash/crash_reporter.hpp"
#include "platform/system/crash_signal.hpp"

namespace Orvo {

std::string gCrashReportUrl;

namespace {

#ifdef __EMSCRIPTEN__
// The browser build installs no handler (InstallCrashCatcher); its frames
// are never walked.
int backtrace(void**, int) { return 0; }
#endif

// How long the crashing thread waits for the application's facts: a crash
// inside the allocator or with a lock held must not hang the report.
constexpr int kFactsTimeoutMs = 5000;

// Everything the handler needs is prepared at installation.
std::atomic<bool> gInstalled{false};
std::atomic<bool> gHandling{false};
std::atomic<uint64_t> gHandlingThread{0};
char gRecordPath[512];
char gProgram[1024];
char gReporterArg[600];
char* gReporterArgv[3];
int gFactsRequest[2] = {-1, -1};
int gFactsDone[2] = {-1, -1};
// The memory map is copied through this buffer.
char gMapsBuffer[64 * 1024];

std::string RecordFolder()
{
    for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0' && std::strlen(value) < 400 && access(value, W_OK) == 0)
            return value;
    }
    return "/tmp";
}

void CopyRegisters(const ucontext_t* context, uint64_t* out)
{
#ifdef __EMSCRIPTEN__
    // The browser build catches no crash (InstallCrashCatcher).
    (void)context;
    (void)out;
#else
    const greg_t* g = context->uc_mcontext.gregs;
    out[REG_X_RAX] = uint64_t(g[REG_RAX]);
    out[REG_X_RBX] = uint64_t(g[REG_RBX]);
    out[REG_X_RCX] = uint64_t(g[REG_RCX]);
    out[REG_X_RDX] = uint64_t(g[REG_RDX]);
    out[REG_X_RSI] = uint64_t(g[REG_RSI]);
    out[REG_X_RDI] = uint64_t(g[REG_RDI]);
    out[REG_X_RBP] = uint64_t(g[REG_RBP]);
    out[REG_X_RSP] = uint64_t(g[REG_RSP]);
    out[REG_X_R8] = uint64_t(g[REG_R8]);
    out[REG_X_R9] = uint64_t(g[REG_R9]);
    out[REG_X_R10] = uint64_t(g[REG_R10]);
    out[REG_X_R11] = uint64_t(g[REG_R11]);
    out[REG_X_R12] = uint64_t(g[REG_R12]);
    out[REG_X_R13] = uint64_t(g[REG_R13]);
    out[REG_X_R14] = uint64_t(g[REG_R14]);
    out[REG_X_R15] = uint64_t(g[REG_R15]);
    out[REG_X_RIP] = uint64_t(g[REG_RIP]);
    out[REG_X_FLAGS] = uint64_t(g[REG_EFL]);
    out[REG_X_CSGSFS] = uint64_t(g[REG_CSGSFS]);
#endif
}

// The memory map, read and written with plain system calls.
void WriteMemoryMap(int fd)
{
    const int maps = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps < 0)
        return;
    size_t used = 0;
    while (used < sizeof(gMapsBuffer)) {
        const ssize_t n = read(maps, gMapsBuffer + used, sizeof(gMapsBuffer) - used);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        used += size_t(n);
    }
    close(maps);
    WriteCrashField(fd, CRASH_TAG_MAPS, gMapsBuffer, uint32_t(used));
}

void WriteFactsOf(OrvoAppBase* app, int fd);

// The helper thread's part: what the application can still tell. It runs
// in a normal thread context, so it may allocate and take locks; the
// crashing thread stops waiting for it after kFactsTimeoutMs.
void WriteApplicationFacts(int fd)
{
    WriteCrashStringField(fd, CRASH_TAG_REPORT_URL, CrashReportUrlSetting());
    WriteCrashStringField(fd, CRASH_TAG_APP_DATA, GetAppDataFolder());
    // Only an application that stands whole is asked: one being destroyed
    // (or made) counts as none, and is not withdrawn while it answers.
    AskCrashFactsApp([fd](OrvoAppBase* app) { WriteFactsOf(app, fd); });
}

void WriteFactsOf(OrvoAppBase* app, int fd)
{
    WriteCrashByteField(fd, CRASH_TAG_HAD_APP, app != nullptr);
    if (app == nullptr)
        return;
    app->CrashOccurred();
    WriteCrashStringField(fd, CRASH_TAG_PRODUCT, app->productName);
    WriteCrashStringField(fd, CRASH_TAG_VERSION, app->productVersion);
    WriteCrashStringField(fd, CRASH_TAG_APP_INFO, app->ComposeCrashInfo());
    WriteCrashByteField(fd, CRASH_TAG_PLAYING_DEMO, app->playingDemo);

    // A demo being recorded is finished with a filler record and written,
    // so that it can travel with the report.
    std::string demoPath;
    bool attach = false;
    if (app->recordingDemo) {
        app->demoStream.RecordFiller(app->updateCount);
        if (app->WriteDemoFile()) {
            demoPath = app->demoFileName;
            attach = true;
        }
    }
    const std::string other = app->GetCrashDemoFileName();
    if (!other.empty()) {
        demoPath = other;
        attach = true;
    }
    app->recordingDemo = false;
    app->playingDemo = false;
    WriteCrashStringField(fd, CRASH_TAG_DEMO_PATH, demoPath);
    WriteCrashByteField(fd, CRASH_TAG_ATTACH_DEMO, attach);

    std::map<std::string, std::string> fields;
    app->GetCrashReportFields(fields);
    for (const auto& [name, value] : fields)
        WriteCrashStringField(fd, CRASH_TAG_FIELD, name + '\0' + value);
}

void FactsThread()
{
    for (;;) {
        int fd = -1;
        const ssize_t n = read(gFactsRequest[0], &fd, sizeof(fd));
        if (n < 0 && errno == EINTR)
            continue;
        if (n != ssize_t(sizeof(fd)))
            return;
        WriteApplicationFacts(fd);
        const char done = 1;
        Platform::WriteFully(gFactsDone[1], &done, 1);
    }
}

void WaitForFacts(int fd)
{
    if (gFactsRequest[1] < 0 || !Platform::WriteFully(gFactsRequest[1], &fd, sizeof(fd)))
        return;
    const uint64_t until = Platform::MonotonicMs() + kFactsTimeoutMs;
    for (;;) {
        const uint64_t now = Platform::MonotonicMs();
        if (now >= until)
            return;
        pollfd p{gFactsDone[0], POLLIN, 0};
        const int r = poll(&p, 1, int(until - now));
        if (r > 0) {
            char done = 0;
            (void)!read(gFactsDone[0], &done, 1);
            return;
        }
        if (r < 0 && errno != EINTR)
            return;
    }
}

void CrashHandler(int signal, siginfo_t* info, void* context)
{
    const uint64_t thread = Platform::KernelThreadId();
    if (gHandling.exchange(true)) {
        // A fault while reporting on this thread ends the process at once; a
        // crash on another thread waits for the report under way, which
        // ends the process.
        if (gHandlingThread.load() == thread)
            Platform::EndBySignal(signal);
        for (;;)
            pause();
    }
    gHandlingThread = thread;

    const ucontext_t* uc = static_cast<const ucontext_t*>(context);
    uint64_t registers[kCrashRegisterCount] = {};
    if (uc != nullptr)
        CopyRegisters(uc, registers);

    CrashSignalInfo signalInfo;
    signalInfo.signal = signal;
    signalInfo.signalCode = info != nullptr ? info->si_code : 0;
    // Only a fault the kernel raised has a fault address.
    signalInfo.faultAddress = info != nullptr && info->si_code > 0 ? reinterpret_cast<uint64_t>(info->si_addr) : 0;
    signalInfo.exceptionCode =
        ExceptionCodeForSignal(signal, signalInfo.signalCode, signalInfo.faultAddress, registers[REG_X_RSP]);
    signalInfo.threadId = thread;
    signalInfo.processId = uint64_t(getpid());

    unlink(gRecordPath);
    const int fd = open(gRecordPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        WriteCrashRecordMagic(fd);
        WriteCrashField(fd, CRASH_TAG_SIGNAL, &signalInfo, sizeof(signalInfo));
        if (uc != nullptr)
            WriteCrashField(fd, CRASH_TAG_REGISTERS, registers, sizeof(registers));
        // The unwinder was loaded at installation; the walk takes no lock
        // the crashed code could hold but the loader's.
        void* frames[kMaxCrashFrames];
        const int count = backtrace(frames, int(kMaxCrashFrames));
        if (count > 0)
            WriteCrashField(fd, CRASH_TAG_FRAMES, frames, uint32_t(count) * 8);
        WriteMemoryMap(fd);
        WaitForFacts(fd);
        const uint32_t end[2] = {CRASH_TAG_END, 0};
        Platform::WriteFully(fd, end, sizeof(end));
        close(fd);
        Platform::RunAndWait(gProgram, gReporterArgv);
        unlink(gRecordPath);
    }
    Platform::EndBySignal(signal);
}

}  // namespace

std::string CrashReportUrlSetting()
{
    const char* fromEnvironment = std::getenv("ORVO_CRASH_REPORT_URL");
    return fromEnvironment != nullptr ? std::string(fromEnvironment) : gCrashReportUrl;
}

void InstallCrashCatcher()
{
    if (gInstalled.exchange(true))
        return;
#ifdef __EMSCRIPTEN__
    // A page has no crash signals, no unwinder and no second process: the
    // browser stops the program at a fault and the page tells the player.
    return;
#endif
    const ssize_t n = readlink("/proc/self/exe", gProgram, sizeof(gProgram) - 1);
    gProgram[n > 0 ? n : 0] = '\0';
    std::snprintf(gRecordPath, sizeof(gRecordPath), "%s/orvo-crash-%d.rec", RecordFolder().c_str(), int(getpid()));
    std::snprintf(gReporterArg, sizeof(gReporterArg), "%s=%s", kCrashReporterSwitch, gRecordPath);
    gReporterArgv[0] = gProgram;
    gReporterArgv[1] = gReporterArg;
    gReporterArgv[2] = nullptr;

    // Loads the unwinder now: its first use may allocate.
    void* warmUp[4];
    backtrace(warmUp, 4);

    if (pipe2(gFactsRequest, O_CLOEXEC) == 0 && pipe2(gFactsDone, O_CLOEXEC) == 0)
        std::thread(FactsThread).detach();
    Platform::InstallCrashSignals(CrashHandler);
    // The default actions come back when the process ends.
    std::atexit(RemoveCrashCatcher);
}

void RemoveCrashCatcher()
{
    if (!gInstalled)
        return;
    Platform::RemoveCrashSignals();
}

bool RunCrashReporterIfAsked(int argc, char** argv, int& exitCode)
{
    const std::string prefix = std::string(kCrashReporterSwitch) + "=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0) {
            exitCode = RunCrashReporter(argv[i] + prefix.size());
            return true;
        }
    }
    return false;
}

}  // namespace Orvo
