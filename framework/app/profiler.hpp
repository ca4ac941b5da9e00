// A sampling-free profiler: named start and end events are recorded with the
// cycle counter while it runs, and turned into a per-name report of calls,
// time share, average and longest span when it stops.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "framework/base/common.hpp"

struct ProfileEvent {
    const char* name;  // zero-terminated, must outlive the profiling run
    bool isStart;
    uint64_t time;  // cycle counter
};

struct ProfileEntry {
    std::string name;
    uint64_t startCycles = 0;
    uint64_t totalCycles = 0;
    double totalMs = 0;
    double longest = 0;  // cycles while running, milliseconds after stop
    int depth = 0;
    int calls = 0;
};

// Entries by name, ordered and matched without regard to case.
using ProfileEntryMap = std::map<std::string, ProfileEntry, Orvo::CaseInsensitiveLess>;

// Clears every entry and starts a run.
void ProfilerStart();
// Ends the run and converts the entries to milliseconds.
void ProfilerStop();
bool ProfilerIsRunning();
// "Total Time: ..." and one line per name in name order.
std::string ProfilerGetReport();
const ProfileEntryMap& ProfilerGetEntries();
double ProfilerGetTotalMs();

// Recording points. They do nothing unless the profiler is running; the
// name is kept by pointer. Main thread only, like the rest of the profiler.
void ProfilerRecordStart(const char* name);
void ProfilerRecordEnd(const char* name);
// The event at an explicit cycle count.
void ProfilerRecordEvent(const char* name, bool isStart, uint64_t time);

// Records a start on construction and the end on destruction.
class ProfileScope {
public:
    explicit ProfileScope(const char* name) : mName(name) { ProfilerRecordStart(name); }
    ~ProfileScope() { ProfilerRecordEnd(mName); }
    ProfileScope(const ProfileScope&) = delete;
    ProfileScope& operator=(const ProfileScope&) = delete;

private:
    const char* mName;
};
