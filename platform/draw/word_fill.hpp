// Filling a run of 32-bit pixels with one value, as opaque fills and clears
// of 32-bit surfaces do.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Platform {

// From this many words on (1 MiB, more than a core's second-level cache
// holds on common processors), a run is filled by the processor's string
// store: that writes whole cache lines without first reading them in, where
// vector stores fetch every line they write. Shorter runs, which stay in the
// caches, are faster with vector stores.
constexpr size_t kLongFillWords = size_t(1) << 18;

// Sets dst[0] .. dst[count - 1] to value and nothing else.
void FillWords(uint32_t* dst, size_t count, uint32_t value);

}  // namespace Platform
