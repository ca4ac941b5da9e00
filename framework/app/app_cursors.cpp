// The two cursors the application makes itself: a pointing hand over
// buttons and a grabbing hand while a dialog is dragged. Each is a 32 x 32
// monochrome picture (an AND mask and an XOR mask of 128 bytes each).
#include <string_view>

#include "framework/app/orvo_app_base.hpp"
#include "platform/window/window.hpp"

namespace Orvo {

namespace {

// '#' black outline, 'o' white inside, anything else transparent. Rows
// shorter than 32 are padded with transparency.
constexpr std::string_view kHand[] = {
    "",
    "",
    "",
    "          ##",
    "         #oo#",
    "         #oo#",
    "         #oo#",
    "         #oo#",
    "         #oo###",
    "         #oo#oo###",
    "         #oo#oo#oo##",
    "      ## #oo#oo#oo#o#",
    "     #oo##oooooooo#o#",
    "     #ooo#oooooooooo#",
    "      #oo#oooooooooo#",
    "       #ooooooooooo#",
    "       #ooooooooooo#",
    "        #oooooooooo#",
    "        #ooooooooo#",
    "         #oooooooo#",
    "         #oooooooo#",
    "         ##########",
};

constexpr std::string_view kDrag[] = {
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "            ## ## ##",
    "           #oo#oo#oo##",
    "           #oo#oo#oo#o#",
    "         ###oooooooo#o#",
    "        #oo#oooooooooo#",
    "        #ooooooooooooo#",
    "         #oooooooooooo#",
    "          #ooooooooooo#",
    "          #oooooooooo#",
    "           #ooooooooo#",
    "            #oooooooo#",
    "            #oooooooo#",
    "            ##########",
};

template <size_t N>
std::vector<uint32_t> PictureToArgb(const std::string_view (&rows)[N])
{
    std::vector<uint8_t> andMask(128, 0xFF), xorMask(128, 0x00);
    for (size_t y = 0; y < N && y < 32; ++y) {
        for (size_t x = 0; x < rows[y].size() && x < 32; ++x) {
            const char c = rows[y][x];
            if (c != '#' && c != 'o')
                continue;
            const size_t byte = y * 4 + x / 8;
            const uint8_t bit = uint8_t(0x80 >> (x % 8));
            andMask[byte] &= uint8_t(~bit);
            if (c == 'o')
                xorMask[byte] |= bit;
        }
    }
    return Platform::MonochromeCursorToArgb(andMask, xorMask, 32, 32);
}

}  // namespace

std::vector<uint32_t> HandCursorPixels() { return PictureToArgb(kHand); }

std::vector<uint32_t> DragCursorPixels() { return PictureToArgb(kDrag); }

}  // namespace Orvo
