// A recursive lock with enter and leave, as the framework's critical
// sections (the display device, the application, the glyph pool and the leak
// tracker each own one), and a scope that holds one.
#pragma once

#include "platform/system/threads.hpp"

class CritSect {
public:
    CritSect() = default;
    CritSect(const CritSect&) = delete;
    CritSect& operator=(const CritSect&) = delete;

    void Enter() { mLock.Lock(); }
    bool TryEnter() { return mLock.TryLock(); }
    void Leave() { mLock.Unlock(); }

    // For std::lock_guard and friends.
    void lock() { Enter(); }
    bool try_lock() { return TryEnter(); }
    void unlock() { Leave(); }

private:
    Platform::RecursiveLock mLock;
};

namespace Orvo {

// Enters the critical section for the life of a scope.
class ScopedCritSect {
public:
    explicit ScopedCritSect(CritSect& crit) : mCrit(crit) { mCrit.Enter(); }
    ~ScopedCritSect() { mCrit.Leave(); }
    ScopedCritSect(const ScopedCritSect&) = delete;
    ScopedCritSect& operator=(const ScopedCritSect&) = delete;

private:
    CritSect& mCrit;
};

}  // namespace Orvo
