#include "platform/window/message_queue.hpp"

#include <algorithm>
#include <chrono>

#include "platform/system/clock.hpp"
#include "platform/web/browser_page.hpp"

namespace Platform {

namespace {

// Signed difference of two wrapping tick counts.
int32_t TickDiff(uint32_t a, uint32_t b) { return int32_t(a - b); }

}  // namespace

void MessageQueue::Post(const Message& m)
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mPosted.push_back(m);
    }
    mCondition.notify_all();
}

void MessageQueue::Wake()
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mWakePending = true;
    }
    mCondition.notify_all();
}

bool MessageQueue::Pop(Message& out, uint32_t now, WindowHandle timerWindow)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mPosted.empty()) {
        out = mPosted.front();
        mPosted.pop_front();
        return true;
    }
    for (Timer& t : mTimers) {
        if (TickDiff(now, t.due) < 0)
            continue;
        t.due += t.period;
        if (TickDiff(t.due, now) <= 0)  // fell behind by a period or more: no burst
            t.due = now + t.period;
        out = Message{timerWindow, MessageKind::Timer, t.id, 0};
        return true;
    }
    return false;
}

void MessageQueue::SetTimer(uint32_t id, uint32_t periodMs, uint32_t now)
{
    std::lock_guard<std::mutex> lock(mMutex);
    const uint32_t period = std::max<uint32_t>(periodMs, 1);
    for (Timer& t : mTimers) {
        if (t.id == id) {
            t.period = period;
            t.due = now + period;
            return;
        }
    }
    mTimers.push_back(Timer{id, period, now + period});
}

void MessageQueue::KillTimer(uint32_t id)
{
    std::lock_guard<std::mutex> lock(mMutex);
    std::erase_if(mTimers, [id](const Timer& t) { return t.id == id; });
}

void MessageQueue::KillAllTimers()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mTimers.clear();
}

uint32_t MessageQueue::MsUntilNextTimer(uint32_t now) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    uint32_t best = UINT32_MAX;
    for (const Timer& t : mTimers) {
        const int32_t d = TickDiff(t.due, now);
        best = std::min(best, d <= 0 ? 0u : uint32_t(d));
    }
    return best;
}

void MessageQueue::Wait(uint32_t ms)
{
    if (IsVirtualClock()) {
        std::lock_guard<std::mutex> lock(mMutex);
        mWakePending = false;
        if (!mPosted.empty())
            return;
        // Nothing can arrive while virtual time stands still: the wait
        // lasts its full length.
        AdvanceVirtualClock(ms);
        return;
    }
    if (Web::InBrowser()) {
        // On the browser's main thread a condition variable's wait spins
        // and gives the page no turn: the wait is the browser's turn, cut
        // short by nothing but a message already posted or a wake already
        // asked for.
        {
            std::lock_guard<std::mutex> lock(mMutex);
            const bool ready = mWakePending || !mPosted.empty();
            mWakePending = false;
            if (ready)
                return;
        }
        if (Web::WaitOnPage(ms))
            return;
    }
    std::unique_lock<std::mutex> lock(mMutex);
    mCondition.wait_for(lock, std::chrono::milliseconds(ms),
                        [this] { return mWakePending || !mPosted.empty(); });
    mWakePending = false;
}

bool MessageQueue::HasPosted() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return !mPosted.empty();
}

void MessageQueue::Clear()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mPosted.clear();
}

}  // namespace Platform
