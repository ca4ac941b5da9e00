// printf-style text to the debug output.
#pragma once

void OutputDebugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
