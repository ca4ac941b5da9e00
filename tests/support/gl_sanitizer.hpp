// Whether this build runs under AddressSanitizer, where the OpenGL cases are
// skipped: Mesa loads and unloads driver modules of its own, whose
// allocations the leak checker can then no longer attribute to a library,
// so the OpenGL cases run in the ordinary build only.
#pragma once

#include "tests/support/address_sanitizer.hpp"

inline constexpr bool kGlUnderSanitizer = kUnderAddressSanitizer;
