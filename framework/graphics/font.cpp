/*
 * Gives the base font's fallbacks, where both character widths go through TextWidth, and counts
 * measure stamps up from 1, keeping 0 for "cannot say".
 */
#include "framework/graphics/font.hpp"

#include <atomic>

namespace Orvo {

Font::~Font() = default;

uint64_t NewMeasureStamp() {
    static std::atomic<uint64_t> last{0};
    return ++last;
}

int Font::TextWidth(const std::string&) { return 0; }

int Font::CharWidth(char c) { return TextWidth(std::string(1, c)); }

int Font::KernedCharWidth(char c, char) { return CharWidth(c); }

void Font::DrawText(Graphics*, int, int, const std::string&, const Color&, const Rect&) {}

}  // namespace Orvo
