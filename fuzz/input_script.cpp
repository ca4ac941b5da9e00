// Fuzzes the input script reader of the test switches.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/app/test_switches.hpp"

// Parses the input as a script and, if it is accepted, traps when an event's update is lower than
// its predecessor's. Equal updates pass, and rejected input ends the run quietly.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<Orvo::ScriptEvent> events;
    std::string error;
    if (Orvo::ParseInputScript(std::string(reinterpret_cast<const char*>(data), size), events, error)) {
        for (size_t i = 1; i < events.size(); ++i) {
            if (events[i].update < events[i - 1].update)
                __builtin_trap();
        }
    }
    return 0;
}
