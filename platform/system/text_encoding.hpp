// Explicit conversions between the program's 8-bit text (Windows-1252) and
// the UTF-8 that SDL and the desktop use. Nothing here depends on the
// process locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Platform {

// The Unicode code point of a Windows-1252 byte. The five bytes that the
// code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1
// control of the same number, so every byte survives a round trip.
uint32_t Cp1252ToCodePoint(uint8_t byte);

// The Windows-1252 byte of a code point; false when the code page has none.
bool CodePointToCp1252(uint32_t codePoint, uint8_t& byte);

// Decodes UTF-8 into code points. Malformed sequences (bad lead or
// continuation bytes, overlong forms, surrogates, values above U+10FFFF,
// truncation) each give U+FFFD for the bytes consumed, and decoding goes on.
std::u32string DecodeUtf8(std::string_view utf8);

// UTF-8 to Windows-1252. Characters the code page lacks (and malformed
// input) become `replacement`; with replacement 0 they are dropped.
std::string Utf8ToCp1252(std::string_view utf8, char replacement = '?');

// Windows-1252 to UTF-8; never fails.
std::string Cp1252ToUtf8(std::string_view text);

}  // namespace Platform
