// Builds pak archive bytes field by field from the archive layout, so the
// readers are checked against an encoding of their own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/resources/pak_interface.hpp"

class PakBytes {
public:
    PakBytes& U8(uint8_t v)
    {
        mPlain.push_back(v);
        return *this;
    }
    PakBytes& U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            U8(uint8_t(v >> (8 * i)));
        return *this;
    }
    PakBytes& Text(const std::string& s)
    {
        for (char c : s)
            U8(uint8_t(c));
        return *this;
    }
    PakBytes& Header(uint32_t magic = 0xBAC04AC0, uint32_t version = 0) { return U32(magic).U32(version); }
    PakBytes& Record(const std::string& name, uint32_t size, uint32_t timeLow = 0, uint32_t timeHigh = 0)
    {
        return U8(0).U8(uint8_t(name.size())).Text(name).U32(size).U32(timeLow).U32(timeHigh);
    }
    PakBytes& End() { return U8(0x80); }

    // The scrambled file content.
    std::string File() const
    {
        std::string out;
        for (uint8_t b : mPlain)
            out += char(b ^ kPakScrambleByte);
        return out;
    }

private:
    std::vector<uint8_t> mPlain;
};

// Archive with the given (name, content) entries in order.
inline std::string MakePak(const std::vector<std::pair<std::string, std::string>>& entries)
{
    PakBytes pak;
    pak.Header();
    for (const auto& [name, data] : entries)
        pak.Record(name, uint32_t(data.size()));
    pak.End();
    for (const auto& entry : entries)
        pak.Text(entry.second);
    return pak.File();
}
