/*
 * Writes each text under one process-wide mutex, looking up the log name and opening the file anew
 * on every call; if no name is set or the file cannot be opened, the text goes to standard error.
 */
#include "platform/system/debug_output.hpp"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/files/files.hpp"

namespace Platform {

namespace {

std::mutex gOutputMutex;

}  // namespace

void DebugOutput(std::string_view text)
{
    std::lock_guard<std::mutex> guard(gOutputMutex);
    const char* logName = std::getenv("ORVO_DEBUG_LOG");
    if (logName != nullptr && *logName != '\0') {
        if (FILE* file = OpenFile(logName, "ab")) {
            fwrite(text.data(), 1, text.size(), file);
            fclose(file);
            return;
        }
    }
    fwrite(text.data(), 1, text.size(), stderr);
    fflush(stderr);
}

}  // namespace Platform
