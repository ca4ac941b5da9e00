// The memory-leak tracker: allocations registered by address with their size
// and source position, and a report of those still registered written to
// "mem_leaks.txt" and the debug output. Nothing registers allocations or
// switches the report at exit on unless a developer asks for it.
#pragma once

#include <string_view>

// Registers (or re-registers) an allocation.
void LeakTrackerAdd(const void* address, int size, const char* file, int line);
// Forgets an allocation; an unknown address is ignored.
void LeakTrackerRemove(const void* address);
// Forgets every allocation.
void LeakTrackerClear();
// When on, the report is written as the process exits. Off by default.
void SetLeakReportAtExit(bool on);

// Writes the report of every registered allocation, in ascending address
// order, to the file (through an atomic write) and to the debug output.
// Nothing is written when the file cannot be created; false then.
bool WriteLeakReport(std::string_view path = "mem_leaks.txt");
