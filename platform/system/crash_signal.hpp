// The process's fatal signals and what may run while one is handled: an
// alternate stack for the handler (so a stack overflow can still be
// reported), and memory and file helpers that are safe inside a signal
// handler (no locks, no allocation).
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>

namespace Platform {

using CrashSignalHandler = void (*)(int signal, siginfo_t* info, void* context);

// The fatal signals caught: SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP and
// SIGABRT.
extern const int kCrashSignals[6];

// Installs the handler for every fatal signal on an alternate stack of the
// calling thread. The signal being handled stays blocked while its handler
// runs, so the same fault inside the handler ends the process. False when a
// signal could not be taken.
bool InstallCrashSignals(CrashSignalHandler handler);
// Puts the default actions back.
void RemoveCrashSignals();
// Gives the calling thread an alternate signal stack of its own (threads do
// not inherit one).
void AddAlternateSignalStack();

// An alternate signal stack for the life of a worker thread, so that a
// stack overflow there can still be reported; taken away when the thread
// ends. Nothing is done on a thread that already has one.
class ScopedAlternateSignalStack {
public:
    ScopedAlternateSignalStack();
    ~ScopedAlternateSignalStack();
    ScopedAlternateSignalStack(const ScopedAlternateSignalStack&) = delete;
    ScopedAlternateSignalStack& operator=(const ScopedAlternateSignalStack&) = delete;

private:
    void* mMemory = nullptr;
};

// Copies size bytes from memory that may not be readable; false (nothing
// trusted in out) when any of it cannot be read. Safe in a signal handler.
bool SafeReadMemory(void* out, const void* address, size_t size);
// Writes every byte, retrying short writes; false on an error.
bool WriteFully(int fd, const void* data, size_t size);
// The kernel's id of the calling thread.
uint64_t KernelThreadId();
// Milliseconds of the monotonic clock.
uint64_t MonotonicMs();

// Starts the program with the arguments (null-terminated) and waits for it
// to end; false when it could not be started. Safe in a signal handler.
bool RunAndWait(const char* program, char* const argv[]);

// After the report: the process ends by the signal with its default action
// and without a core file.
[[noreturn]] void EndBySignal(int signal);

}  // namespace Platform
