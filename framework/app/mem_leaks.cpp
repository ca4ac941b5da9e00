/*
 * Keeps a table of registered allocations and writes those still in it as a text report to a file
 * and the debug output. The free functions at the end pass their calls to one shared tracker,
 * which locks its table for each change and for the whole of a report. The tracker is built at its
 * first use, and its destructor can write a last report as the process exits.
 */
#include "framework/app/mem_leaks.hpp"

#include <ctime>
#include <map>
#include <string>

#include "framework/base/common.hpp"
#include "framework/base/crit_sect.hpp"
#include "platform/files/atomic_file.hpp"
#include "platform/system/debug_output.hpp"

namespace {

struct Allocation {
    int size;
    std::string file;
    int line;
};

class LeakTracker {
public:
    ~LeakTracker()
    {
        if (mReportAtExit)
            Write("mem_leaks.txt");
    }

    void Add(const void* address, int size, const char* file, int line)
    {
        Orvo::ScopedCritSect hold(mCrit);
        // An address registered again replaces its old entry. The file name is copied, so the
        // caller's string need not stay alive; a null name is stored as empty text.
        mAllocations[address] = {size, file != nullptr ? file : "", line};
    }

    void Remove(const void* address)
    {
        Orvo::ScopedCritSect hold(mCrit);
        mAllocations.erase(address);
    }

    void Clear()
    {
        Orvo::ScopedCritSect hold(mCrit);
        mAllocations.clear();
    }

    void SetReportAtExit(bool on) { mReportAtExit = on; }

    bool Write(std::string_view path);

private:
    CritSect mCrit;
    // std::less on pointers gives the ascending address order of the report.
    std::map<const void*, Allocation, std::less<const void*>> mAllocations;
    bool mReportAtExit = false;
};

// The local time in the fixed form "Mon Dec  4 09:05:07 2026\n", with English
// names whatever the process locale.
std::string AscTimeNow()
{
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_mon counts from 0 and tm_year from 1900, so a tm_year of 126 prints as 2026.
    return Orvo::StrFormat("%.3s %.3s%3d %.2d:%.2d:%.2d %d\n", kDays[local.tm_wday % 7], kMonths[local.tm_mon % 12],
                           local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, 1900 + local.tm_year);
}

bool LeakTracker::Write(std::string_view path)
{
    Orvo::ScopedCritSect hold(mCrit);
    Platform::AtomicFileWriter writer;
    // Opening comes first, so a failure here leaves the debug output without a report too.
    if (!writer.Open(path))
        return false;

    std::string file;
    // The time text ends its own line, so the second line end leaves an empty line.
    std::string header = Orvo::StrFormat("Memory Leak Report for %s\n", AscTimeNow().c_str());
    file += header;
    Platform::DebugOutput("\n" + header);

    long long total = 0;
    for (const auto& [address, allocation] : mAllocations) {
        std::string line = Orvo::StrFormat("%s(%d) : Leak %d byte%s\n", allocation.file.c_str(), allocation.line,
                                           allocation.size, allocation.size > 1 ? "s" : "");
        Platform::DebugOutput(line);
        file += line;
        total += allocation.size;
    }

    std::string footer = "-----------------------------------------------------------\n";
    // Whole kilobytes, rounded down: 2500 bytes give 2KB.
    footer += Orvo::StrFormat("Total Unfreed: %lld bytes (%lldKB)\n\n", total, total / 1024);
    Platform::DebugOutput(footer);
    file += footer;

    // The file is committed only after the whole text was written.
    return writer.Write(file.data(), file.size()) && writer.Commit();
}

LeakTracker& Tracker()
{
    static LeakTracker tracker;
    return tracker;
}

}  // namespace

void LeakTrackerAdd(const void* address, int size, const char* file, int line)
{
    Tracker().Add(address, size, file, line);
}

void LeakTrackerRemove(const void* address) { Tracker().Remove(address); }

void LeakTrackerClear() { Tracker().Clear(); }

void SetLeakReportAtExit(bool on) { Tracker().SetReportAtExit(on); }

bool WriteLeakReport(std::string_view path) { return Tracker().Write(path); }
