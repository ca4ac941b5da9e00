#include "platform/draw/word_fill.hpp"

#include <algorithm>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace Platform {

namespace {

#if defined(__x86_64__) && defined(__GNUC__)
// One string store of count words (rep stosl).
void StringStore(uint32_t* dst, size_t count, uint32_t value) {
    asm volatile("rep stosl" : "+D"(dst), "+c"(count) : "a"(value) : "memory");
}
#endif

void VectorStore(uint32_t* dst, size_t count, uint32_t value) {
    size_t i = 0;
#ifdef __SSE2__
    // Aligned stores from the first 16-byte boundary, two a step.
    const __m128i v = _mm_set1_epi32(int(value));
    for (; i < count && (reinterpret_cast<uintptr_t>(dst + i) & 15) != 0; ++i)
        dst[i] = value;
    for (; i + 8 <= count; i += 8) {
        _mm_store_si128(reinterpret_cast<__m128i*>(dst + i), v);
        _mm_store_si128(reinterpret_cast<__m128i*>(dst + i + 4), v);
    }
#endif
    for (; i < count; ++i)
        dst[i] = value;
}

}  // namespace

void FillWords(uint32_t* dst, size_t count, uint32_t value) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (count >= kLongFillWords) {
        // In pieces of at most kLongFillWords: some processors write a single
        // longer string store past their caches, which makes it slower by
        // half and leaves the pixels to be fetched again for what is drawn
        // over them next.
        for (size_t done = 0; done < count;) {
            const size_t n = std::min(count - done, kLongFillWords);
            // The piece's ends by plain stores too, which an address
            // sanitizer checks where it cannot see into the string store.
            dst[done] = value;
            dst[done + n - 1] = value;
            StringStore(dst + done, n, value);
            done += n;
        }
        return;
    }
#endif
    VectorStore(dst, count, value);
}

}  // namespace Platform
