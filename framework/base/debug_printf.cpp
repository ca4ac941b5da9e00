/*
 * Formats a printf-style message into a string through StrFormatArgs, then hands the finished text
 * to Platform::DebugOutput.
 */
#include "framework/base/debug_printf.hpp"

#include <cstdarg>

#include "framework/base/common.hpp"
#include "platform/system/debug_output.hpp"

void OutputDebugPrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = Orvo::StrFormatArgs(format, args);
    va_end(args);
    Platform::DebugOutput(text);
}
