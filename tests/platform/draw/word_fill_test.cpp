// The fill of a run of 32-bit words: every word of the run gets the value,
// at any start alignment and any length, across the switch to the string
// store and across its pieces, and not one word beside the run changes.
#include "platform/draw/word_fill.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace Platform;

TEST(WordFillTest, FillsExactlyTheRunAtEveryLengthAndAlignment) {
    constexpr uint32_t kBeside = 0xA5A5A5A5, kValue = 0x00C0FFEE;
    // Short runs about the vector stores' steps; long ones about the switch
    // to the string store and the ends of its pieces.
    const size_t lengths[] = {0, 1, 3, 4, 7, 8, 9, 15, 16, 33, 803, kLongFillWords - 1, kLongFillWords,
                              kLongFillWords + 1, kLongFillWords + 7, 2 * kLongFillWords, 3 * kLongFillWords - 5};
    for (const size_t length : lengths) {
        // Starts at each word of a 64-byte line (every fifth for long runs),
        // so the vector stores' head and the string store see every alignment.
        for (size_t offset = 0; offset < 16; offset += length > 64 ? 5 : 1) {
            SCOPED_TRACE(testing::Message() << length << " words from word " << offset);
            // 8 to 38 words before the run and 26 to 56 after it.
            std::vector<uint32_t> words(length + 64, kBeside);
            const size_t toLine = (64 - (reinterpret_cast<uintptr_t>(words.data()) & 63)) % 64 / 4;
            const size_t first = 8 + toLine + offset;
            FillWords(words.data() + first, length, kValue);
            size_t wrong = 0;
            for (size_t i = 0; i < words.size(); ++i) {
                const uint32_t expected = i >= first && i < first + length ? kValue : kBeside;
                if (words[i] != expected && ++wrong <= 4)
                    ADD_FAILURE() << "word " << i << " is " << std::hex << words[i] << ", not " << expected;
            }
            EXPECT_EQ(wrong, 0u);
        }
    }
}
