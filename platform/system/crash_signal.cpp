#include "platform/system/crash_signal.hpp"

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Platform {

const int kCrashSignals[6] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT};

namespace {
// Room for the handler's own frames and the stack walk.
constexpr size_t kAltStackSize = 256 * 1024;
}

namespace {

// Gives the calling thread an alternate stack unless it has one large
// enough; the new stack's memory, or null when none was made.
void* MapAlternateStack()
{
#ifdef __EMSCRIPTEN__
    // The browser build has no signals (and so no signal stacks).
    return nullptr;
#else
    stack_t current{};
    if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0 && current.ss_size >= kAltStackSize)
        return nullptr;
    void* memory = ::mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return nullptr;
    stack_t stack{};
    stack.ss_sp = memory;
    stack.ss_size = kAltStackSize;
    if (::sigaltstack(&stack, nullptr) != 0) {
        ::munmap(memory, kAltStackSize);
        return nullptr;
    }
    return memory;
#endif
}

}  // namespace

// The stack stays for the life of the thread (and the process).
void AddAlternateSignalStack() { MapAlternateStack(); }

ScopedAlternateSignalStack::ScopedAlternateSignalStack() : mMemory(MapAlternateStack()) {}

ScopedAlternateSignalStack::~ScopedAlternateSignalStack()
{
    if (mMemory == nullptr)
        return;
#ifndef __EMSCRIPTEN__
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    ::sigaltstack(&off, nullptr);
    ::munmap(mMemory, kAltStackSize);
#endif
}

bool InstallCrashSignals(CrashSignalHandler handler)
{
    AddAlternateSignalStack();
    bool ok = true;
    for (int signal : kCrashSignals) {
        struct sigaction action{};
        action.sa_sigaction = handler;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        ok = ::sigaction(signal, &action, nullptr) == 0 && ok;
    }
    return ok;
}

void RemoveCrashSignals()
{
    for (int signal : kCrashSignals)
        ::signal(signal, SIG_DFL);
}

bool SafeReadMemory(void* out, const void* address, size_t size)
{
    if (size == 0)
        return true;
    // Reading our own memory through the kernel reports a bad address as an
    // error instead of a fault.
    iovec local{out, size};
    iovec remote{const_cast<void*>(address), size};
    const ssize_t n = ::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0);
    return n == ssize_t(size);
}

bool WriteFully(int fd, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

uint64_t KernelThreadId()
{
#ifdef SYS_gettid
    return uint64_t(::syscall(SYS_gettid));
#else
    // No kernel thread ids (the browser build): the thread's own handle.
    return uint64_t(uintptr_t(pthread_self()));
#endif
}

uint64_t MonotonicMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return uint64_t(t.tv_sec) * 1000u + uint64_t(t.tv_nsec) / 1000000u;
}

bool RunAndWait(const char* program, char* const argv[])
{
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        ::execve(program, argv, environ);
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return true;
}

void EndBySignal(int signal)
{
    rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::signal(signal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

}  // namespace Platform
