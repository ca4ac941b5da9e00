/*
 * Converts between Windows-1252 and UTF-8 by way of Unicode code points, with one table serving
 * both directions. Towards the code page, DecodeUtf8 first turns the whole text into code points,
 * marking bad sequences with U+FFFD, and each is then looked up; the other way, each byte is
 * mapped and encoded directly.
 */
#include "platform/system/text_encoding.hpp"

namespace Platform {

namespace {

// Code points of the bytes 0x80 to 0x9F; the rest of the code page equals
// Latin-1. Zero marks the five undefined bytes.
constexpr uint16_t kHighBlock[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

constexpr char32_t kReplacementChar = 0xFFFD;

// Picks the shortest form for the value and does not check its range; the table's values all fit
// in three bytes. 0x20AC, for example, splits into 2, 0x02 and 0x2C and gives E2 82 AC.
void AppendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

uint32_t Cp1252ToCodePoint(uint8_t byte)
{
    if (byte >= 0x80 && byte < 0xA0 && kHighBlock[byte - 0x80] != 0)
        return kHighBlock[byte - 0x80];
    return byte;
}

// When the result is false, byte is left unwritten.
bool CodePointToCp1252(uint32_t codePoint, uint8_t& byte)
{
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) {
        byte = uint8_t(codePoint);
        return true;
    }
    for (int i = 0; i < 32; ++i) {
        // An undefined slot stands for its own byte value, the inverse of Cp1252ToCodePoint: slot
        // 1 matches code point 0x81. A defined slot does not, so code point 0x80 finds no byte.
        uint32_t mapped = kHighBlock[i] != 0 ? kHighBlock[i] : uint32_t(0x80 + i);
        if (mapped == codePoint) {
            byte = uint8_t(0x80 + i);
            return true;
        }
    }
    return false;
}

std::u32string DecodeUtf8(std::string_view utf8)
{
    std::u32string out;
    size_t i = 0;
    const size_t n = utf8.size();
    while (i < n) {
        const uint8_t lead = uint8_t(utf8[i]);
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        int extra;
        uint32_t cp;
        uint32_t minimum;
        // C0 and C1 are left out because they could only begin overlong forms of ASCII; leads
        // above F4 would pass U+10FFFF.
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1; cp = lead & 0x1F; minimum = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2; cp = lead & 0x0F; minimum = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3; cp = lead & 0x07; minimum = 0x10000;
        } else {
            out.push_back(kReplacementChar);  // stray continuation or invalid lead
            ++i;
            continue;
        }
        size_t j = i + 1;
        bool ok = true;
        for (int k = 0; k < extra; ++k, ++j) {
            if (j >= n || (uint8_t(utf8[j]) & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (uint8_t(utf8[j]) & 0x3F);
        }
        // The minimum catches overlong forms: E0 80 80 decodes to 0, below 0x800, and its three
        // bytes together give one U+FFFD.
        if (!ok || cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(kReplacementChar);
            // j stands on the byte that broke the sequence, which is decoded afresh: E2 82 41
            // gives U+FFFD and then the letter A.
            i = (j > i + 1) ? j : i + 1;  // skip the bytes that belonged to the bad sequence
            continue;
        }
        out.push_back(char32_t(cp));
        i = j;
    }
    return out;
}

std::string Utf8ToCp1252(std::string_view utf8, char replacement)
{
    std::string out;
    for (char32_t cp : DecodeUtf8(utf8)) {
        uint8_t byte;
        if (cp != kReplacementChar && CodePointToCp1252(uint32_t(cp), byte))
            out.push_back(char(byte));
        else if (replacement != 0)
            out.push_back(replacement);
    }
    return out;
}

std::string Cp1252ToUtf8(std::string_view text)
{
    std::string out;
    // Enough for pure ASCII; other bytes take two or three each, and the string grows.
    out.reserve(text.size());
    for (char c : text)
        AppendUtf8(out, Cp1252ToCodePoint(uint8_t(c)));
    return out;
}

}  // namespace Platform
