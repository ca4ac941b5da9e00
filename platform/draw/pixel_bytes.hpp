// One pixel of a 16- or 32-bit surface read or written at any address (rows
// need not be aligned), in the byte order of the machine.
#pragma once

#include <cstdint>
#include <cstring>

namespace Platform {

// The pixel at p, of `bytes` 2 or 4.
inline uint32_t LoadPixel(const uint8_t* p, int bytes)
{
    if (bytes == 2) {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Writes v (its low 16 bits when bytes is 2) at p.
inline void StorePixel(uint8_t* p, int bytes, uint32_t v)
{
    if (bytes == 2) {
        const uint16_t s = uint16_t(v);
        std::memcpy(p, &s, 2);
    } else {
        std::memcpy(p, &v, 4);
    }
}

}  // namespace Platform
