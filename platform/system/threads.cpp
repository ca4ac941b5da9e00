/*
 * Numbers threads from 1 on, each at its first request, which leaves 0 to mean that no main thread
 * is named yet; IsMainThread claims that place by compare-exchange, so only one of several first
 * callers wins.
 */
#include "platform/system/threads.hpp"

#include <atomic>
#include <thread>

namespace Platform {

namespace {

std::atomic<uint64_t> gNextThreadId{1};
std::atomic<uint64_t> gMainThreadId{0};

}  // namespace

uint64_t CurrentThreadId()
{
    thread_local uint64_t id = gNextThreadId.fetch_add(1);
    return id;
}

void MarkMainThread() { gMainThreadId.store(CurrentThreadId()); }

bool IsMainThread()
{
    uint64_t expected = 0;
    uint64_t self = CurrentThreadId();
    gMainThreadId.compare_exchange_strong(expected, self);
    return gMainThreadId.load() == self;
}

}  // namespace Platform
