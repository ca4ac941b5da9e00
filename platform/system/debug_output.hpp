// The debug-output sink that stands for the debugger output: standard error,
// or the file named by the environment variable ORVO_DEBUG_LOG (appended).
// Safe to call from any thread; each call writes whole.
#pragma once

#include <string_view>

namespace Platform {

void DebugOutput(std::string_view text);

}  // namespace Platform
