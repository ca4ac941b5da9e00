// A ratio of two ints kept in lowest terms, such as a screen's aspect (4:3).
#pragma once

class Ratio {
public:
    Ratio() = default;
    Ratio(int numerator, int denominator) { Set(numerator, denominator); }

    // Stores numerator / g and denominator / g, g their greatest common
    // divisor by Euclid's algorithm (the numerator when the denominator is
    // 0, so 5/0 becomes 1/0). 0/0 has no divisor and becomes 1/1.
    void Set(int numerator, int denominator);

    bool operator==(const Ratio& other) const
    {
        return mNumerator == other.mNumerator && mDenominator == other.mDenominator;
    }
    bool operator!=(const Ratio& other) const { return !(*this == other); }

    // The aspect comparison of the display: this is smaller when
    // n * other.d / d < other.n, or n < other.n * d / other.d (integer
    // division, products in 32 bits). A side that would divide by 0 does not
    // hold.
    bool operator<(const Ratio& other) const;

    int mNumerator = 1;
    int mDenominator = 1;
};
