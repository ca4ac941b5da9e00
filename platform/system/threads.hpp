// Threads and locks of the platform layer. The display lock and the other
// framework locks are recursive, as the critical sections they stand for.
#pragma once

#include <cstdint>
#include <mutex>

namespace Platform {

class RecursiveLock {
public:
    RecursiveLock() = default;
    RecursiveLock(const RecursiveLock&) = delete;
    RecursiveLock& operator=(const RecursiveLock&) = delete;

    void Lock() { mMutex.lock(); }
    bool TryLock() { return mMutex.try_lock(); }
    void Unlock() { mMutex.unlock(); }

    // For std::lock_guard and friends.
    void lock() { Lock(); }
    bool try_lock() { return TryLock(); }
    void unlock() { Unlock(); }

private:
    std::recursive_mutex mMutex;
};

// Holds a lock for the life of a scope.
class AutoLock {
public:
    explicit AutoLock(RecursiveLock& lock) : mLock(lock) { mLock.Lock(); }
    ~AutoLock() { mLock.Unlock(); }
    AutoLock(const AutoLock&) = delete;
    AutoLock& operator=(const AutoLock&) = delete;

private:
    RecursiveLock& mLock;
};

// A small number that names the calling thread for diagnostics.
uint64_t CurrentThreadId();

// The main thread is the first thread that asks, unless MarkMainThread named
// another one; the program calls MarkMainThread at start-up.
void MarkMainThread();
bool IsMainThread();

}  // namespace Platform
