// Whether this build runs under AddressSanitizer, where the OpenGL cases are
// skipped: Mesa loads and unloads driver modules of its own, whose
// allocations the leak checker can then no longer attribute to a library,
// so the OpenGL cases run in the ordinary build only.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kGlUnderSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kGlUnderSanitizer = true;
#else
inline constexpr bool kGlUnderSanitizer = false;
#endif
#else
inline constexpr bool kGlUnderSanitizer = false;
#endif
