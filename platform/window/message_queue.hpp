// The posted-message queue that both window backends share: thread-safe
// posting and waking, and the periodic timers. A timer posts at most one
// timer message per period, and only when no other message waits (timer
// messages never pile up behind a busy loop); it stays on its period
// instead of drifting with late polls.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/window/message.hpp"

namespace Platform {

class MessageQueue {
public:
    // Any thread. Wakes a Wait in progress.
    void Post(const Message& m);
    // Any thread: ends a Wait in progress (or the next one) at once.
    void Wake();

    // The oldest posted message, else a due timer's message (window set to
    // `timerWindow`). False when nothing is due at `now` (milliseconds).
    bool Pop(Message& out, uint32_t now, WindowHandle timerWindow);

    // Starts or restarts a timer; the first message is due one period from now.
    void SetTimer(uint32_t id, uint32_t periodMs, uint32_t now);
    void KillTimer(uint32_t id);
    void KillAllTimers();
    // Milliseconds until the next timer is due (0 when one is due now),
    // or UINT32_MAX without timers.
    uint32_t MsUntilNextTimer(uint32_t now) const;

    // Waits up to ms real milliseconds for a post or a wake. With the
    // virtual clock on it does not block: unless a message waits, it
    // advances the virtual clock by ms, as a sleep would.
    void Wait(uint32_t ms);

    bool HasPosted() const;
    void Clear();

private:
    struct Timer {
        uint32_t id;
        uint32_t period;
        uint32_t due;
    };

    mutable std::mutex mMutex;
    std::condition_variable mCondition;
    std::deque<Message> mPosted;
    std::vector<Timer> mTimers;
    bool mWakePending = false;
};

}  // namespace Platform
