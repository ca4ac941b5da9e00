// An RGBA colour of four ints (0-255 by convention, nothing clamps them).
// White has a special meaning for image drawing: an image drawn with
// Color::White is drawn untinted.
#pragma once

#include <cstdint>

namespace Orvo {

class Color {
public:
    constexpr Color() : mRed(0), mGreen(0), mBlue(0), mAlpha(255) {}
    // Packed ARGB. A value whose alpha byte is 0 is taken as opaque, so a
    // fully transparent colour cannot be made from a packed int.
    constexpr Color(int argb)
        : mRed(int((uint32_t(argb) >> 16) & 0xFF)),
          mGreen(int((uint32_t(argb) >> 8) & 0xFF)),
          mBlue(int(uint32_t(argb) & 0xFF)),
          mAlpha(uint32_t(argb) < 0x1000000u ? 255 : int(uint32_t(argb) >> 24))
    {
    }
    constexpr Color(int red, int green, int blue) : mRed(red), mGreen(green), mBlue(blue), mAlpha(255) {}
    constexpr Color(int red, int green, int blue, int alpha)
        : mRed(red), mGreen(green), mBlue(blue), mAlpha(alpha)
    {
    }
    // The red, green and blue of another colour with an alpha of its own.
    constexpr Color(const Color& rgb, int alpha)
        : mRed(rgb.mRed), mGreen(rgb.mGreen), mBlue(rgb.mBlue), mAlpha(alpha)
    {
    }
    constexpr Color(const Color&) = default;
    constexpr Color& operator=(const Color&) = default;

    constexpr int GetRed() const { return mRed; }
    constexpr int GetGreen() const { return mGreen; }
    constexpr int GetBlue() const { return mBlue; }
    constexpr int GetAlpha() const { return mAlpha; }

    // (alpha << 24) | (red << 16) | (green << 8) | blue. The components are
    // not masked (an out-of-range one spills into its neighbours), but the
    // shifts are done unsigned so that an alpha of 128 or more is defined.
    constexpr uint32_t ToInt() const
    {
        return (uint32_t(mAlpha) << 24) | (uint32_t(mRed) << 16) | (uint32_t(mGreen) << 8) |
               uint32_t(mBlue);
    }

    constexpr bool EqualsWhite() const;

    constexpr bool operator==(const Color& other) const
    {
        return mRed == other.mRed && mGreen == other.mGreen && mBlue == other.mBlue &&
               mAlpha == other.mAlpha;
    }
    constexpr bool operator!=(const Color& other) const { return !(*this == other); }

    static const Color Black;  // (0, 0, 0, 255)
    static const Color White;  // (255, 255, 255, 255)

    int mRed;
    int mGreen;
    int mBlue;
    int mAlpha;
};

// Constant-initialised, so they are ready before any static constructor runs.
inline constexpr Color Color::Black{0, 0, 0, 255};
inline constexpr Color Color::White{255, 255, 255, 255};

constexpr bool Color::EqualsWhite() const { return *this == White; }

}  // namespace Orvo
