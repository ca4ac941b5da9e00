#include "framework/base/ratio.hpp"

#include <cstdint>

namespace {

// 32-bit product that wraps instead of overflowing.
int32_t Mul32(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }

// Quotient, or nothing when it would divide by 0 or overflow.
bool Div32(int32_t a, int32_t b, int32_t& quotient)
{
    if (b == 0 || (a == INT32_MIN && b == -1))
        return false;
    quotient = a / b;
    return true;
}

}  // namespace

void Ratio::Set(int numerator, int denominator)
{
    // Euclid in 64 bits, so that INT_MIN % -1 cannot trap.
    int64_t a = numerator;
    int64_t b = denominator;
    while (b != 0) {
        int64_t rest = a % b;
        a = b;
        b = rest;
    }
    if (a == 0) {
        mNumerator = 1;
        mDenominator = 1;
        return;
    }
    mNumerator = int(numerator / a);
    mDenominator = int(denominator / a);
}

bool Ratio::operator<(const Ratio& other) const
{
    int32_t q = 0;
    if (Div32(Mul32(mNumerator, other.mDenominator), mDenominator, q) && q < other.mNumerator)
        return true;
    return Div32(Mul32(other.mNumerator, mDenominator), other.mDenominator, q) && mNumerator < q;
}
