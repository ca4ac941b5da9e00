// Steers the game's linear random generator in tests: the state that the
// next step turns into a chosen one.
#pragma once

#include <cstdint>

namespace TestSupport {

// The state that one step of the game's generator (state x 214013 +
// 2531011) turns into the target: the step inverted.
inline int32_t RandomStateBefore(uint32_t target)
{
    // 214013 is odd: its inverse modulo 2^32 by Newton's iteration.
    uint32_t inverse = 214013u;
    for (int i = 0; i < 5; ++i)
        inverse *= 2u - 214013u * inverse;
    return int32_t((target - 2531011u) * inverse);
}

}  // namespace TestSupport
