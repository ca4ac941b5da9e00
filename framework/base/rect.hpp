// Axis-aligned rectangles of ints, floats and doubles: x, y, width, height.
// An int rectangle covers the columns x .. x+width-1 and rows y .. y+height-1.
#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>

namespace Orvo {

template <typename T>
struct TRect {
    // Edges are summed in this type: int rectangles use 64 bits so that a
    // far-out rectangle cannot overflow.
    using Wide = std::conditional_t<std::is_integral_v<T>, int64_t, T>;

    constexpr TRect() = default;
    constexpr TRect(T x, T y, T width, T height) : mX(x), mY(y), mWidth(width), mHeight(height) {}

    // The overlap of the two rectangles. When the overlap's width or height
    // would be negative the result is (0, 0, 0, 0); rectangles that only
    // touch give a zero-size rectangle at the touching edge. Symmetric.
    constexpr TRect Intersection(const TRect& other) const
    {
        Wide x = std::max<Wide>(mX, other.mX);
        Wide right = std::min<Wide>(Wide(mX) + Wide(mWidth), Wide(other.mX) + Wide(other.mWidth));
        Wide width = right - x;
        Wide y = std::max<Wide>(mY, other.mY);
        Wide bottom = std::min<Wide>(Wide(mY) + Wide(mHeight), Wide(other.mY) + Wide(other.mHeight));
        Wide height = bottom - y;
        if (width < 0 || height < 0)
            return TRect(0, 0, 0, 0);
        return TRect(T(x), T(y), T(width), T(height));
    }

    constexpr bool operator==(const TRect& other) const = default;

    T mX = 0;
    T mY = 0;
    T mWidth = 0;
    T mHeight = 0;
};

using Rect = TRect<int>;
using FloatRect = TRect<float>;
using DoubleRect = TRect<double>;

}  // namespace Orvo
