/*
 * Collects timestamped start and end events in a pending list and folds them into one entry per
 * name, either when the list reaches its limit or when the run stops. Stopping also turns the
 * gathered cycle counts into milliseconds, so the report and the totals are meant to be read after
 * ProfilerStop. Everything lives in one shared state object without locking. A run goes from
 * ProfilerStart through the recording calls to ProfilerStop.
 */
#include "framework/app/profiler.hpp"

#include <cstdio>
#include <vector>

#include "framework/app/perf_timer.hpp"

namespace {

// Pending events are folded into the entries when this many have gathered,
// so that a long run keeps a bounded list.
constexpr size_t kMaxPendingEvents = 8192;

struct ProfilerState {
    ProfileEntryMap entries;
    std::vector<ProfileEvent> pending;
    bool running = false;
    uint64_t startCycles = 0;
    uint64_t overheadCycles = 0;
    double totalMs = 0;
};

ProfilerState& State()
{
    static ProfilerState state;
    return state;
}

// Counts every start as a call, but only the outermost one of a nested name sets the start time.
// Starts at 100 and 150 with ends at 180 and 300 give 2 calls and one span of 200 cycles, so
// recursion is not counted twice.
void ProcessStart(ProfilerState& s, const ProfileEvent& event)
{
    auto it = s.entries.find(event.name);
    if (it == s.entries.end()) {
        it = s.entries.emplace(event.name, ProfileEntry()).first;
        it->second.name = event.name;
    }
    ProfileEntry& entry = it->second;
    ++entry.calls;
    if (++entry.depth == 1)
        entry.startCycles = event.time;
}

void ProcessEnd(ProfilerState& s, const ProfileEvent& event)
{
    auto it = s.entries.find(event.name);
    // An end whose name has no entry yet is dropped, for example when its start came before the
    // run began.
    if (it == s.entries.end())
        return;
    ProfileEntry& entry = it->second;
    if (--entry.depth != 0)
        return;
    uint64_t span = event.time - entry.startCycles;
    entry.totalCycles += span;
    if (double(span) > entry.longest)
        entry.longest = double(span);
}

// Folds the pending events into the entries, in recording order; the time
// this takes is counted as overhead and left out of the total.
void ProcessEvents(ProfilerState& s)
{
    uint64_t begin = ReadCycleCounter();
    for (const ProfileEvent& event : s.pending) {
        if (event.isStart)
            ProcessStart(s, event);
        else
            ProcessEnd(s, event);
    }
    // Clearing a vector keeps its capacity, so recording after a fold can reuse the same storage.
    s.pending.clear();
    s.overheadCycles += ReadCycleCounter() - begin;
}

}  // namespace

void ProfilerStart()
{
    ProfilerState& s = State();
    s.entries.clear();
    s.pending.clear();
    s.overheadCycles = 0;
    s.totalMs = 0;
    s.running = true;
    // Read last, so that clearing the old entries is not counted in the new run.
    s.startCycles = ReadCycleCounter();
}

void ProfilerStop()
{
    ProfilerState& s = State();
    uint64_t end = ReadCycleCounter();
    // Events still pending must be folded before the conversion below, or their spans would be
    // missing from the entries.
    ProcessEvents(s);
    s.running = false;
    // Fetched after the end time was taken, because the first call may spend 10 ms measuring. The
    // rate is at least 1, so it can be divided by.
    double rate = double(GetCpuSpeed());
    s.totalMs = double(int64_t(end - s.overheadCycles - s.startCycles)) * 1000 / rate;
    for (auto& [name, entry] : s.entries) {
        entry.totalMs = double(entry.totalCycles) * 1000 / rate;
        entry.longest = entry.longest * 1000 / rate;
    }
}

bool ProfilerIsRunning() { return State().running; }

std::string ProfilerGetReport()
{
    const ProfilerState& s = State();
    std::string report = Orvo::StrFormat("Total Time: %.2f\n", s.totalMs);
    for (const auto& [name, entry] : s.entries) {
        // Each line is formatted in a fixed buffer; an overlong name is cut.
        char line[512];
        // An entry is created only by a start, which also counts a call, so the average never
        // divides by zero calls. The percent sign comes before the number: 25 ms of 200 ms prints
        // as %12.50.
        std::snprintf(line, sizeof line, "%s (%d calls, %%%.2f time): %.2f (%.2f avg, %.2f longest)\n",
                      entry.name.c_str(), entry.calls, entry.totalMs / s.totalMs * 100, entry.totalMs,
                      entry.totalMs / entry.calls, entry.longest);
        report += line;
    }
    return report;
}

const ProfileEntryMap& ProfilerGetEntries() { return State().entries; }

double ProfilerGetTotalMs() { return State().totalMs; }

void ProfilerRecordEvent(const char* name, bool isStart, uint64_t time)
{
    ProfilerState& s = State();
    if (!s.running || name == nullptr)
        return;
    s.pending.push_back({name, isStart, time});
    // A fold may fall inside an open span. Its depth and start time are kept in the entry, so the
    // end is still matched in a later fold.
    if (s.pending.size() >= kMaxPendingEvents)
        ProcessEvents(s);
}

void ProfilerRecordStart(const char* name) { ProfilerRecordEvent(name, true, ReadCycleCounter()); }

void ProfilerRecordEnd(const char* name) { ProfilerRecordEvent(name, false, ReadCycleCounter()); }
