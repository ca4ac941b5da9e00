// A point of ints: a position in pixels.
#pragma once

namespace Orvo {

struct Point {
    constexpr Point() = default;
    constexpr Point(int x, int y) : mX(x), mY(y) {}
    constexpr bool operator==(const Point& other) const = default;

    int mX = 0;
    int mY = 0;
};

}  // namespace Orvo
