// Feeds arbitrary bytes to the Buffer readers as a demo stream would: each
// step reads a 3-bit operation code from the stream itself and performs that
// read, so every alignment and every truncation point is reached. The read
// position must never leave the data.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/app/buffer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Orvo::Buffer buffer;
    buffer.SetData(data, size);
    std::vector<uint8_t> bytes(64);
    const int64_t limit = int64_t(size) * 8;
    for (int step = 0; step < 4096 && !buffer.AtEnd(); ++step) {
        int64_t before = buffer.GetReadBitPos();
        switch (buffer.ReadBits(3, false)) {
        case 0: buffer.ReadByte(); break;
        case 1: buffer.ReadBits(buffer.ReadBits(6, false), step & 1); break;
        case 2: buffer.ReadBoolean(); break;
        case 3: buffer.ReadShort(); break;
        case 4: buffer.ReadLong(); break;
        case 5: buffer.ReadString(); break;
        case 6: buffer.ReadBytes(bytes.data(), size_t(buffer.ReadBits(6, false))); break;
        case 7: buffer.SetReadBitPos(before - buffer.ReadBits(4, false)); break;  // step back
        }
        if (buffer.GetReadBitPos() > limit || buffer.GetReadBitPos() < 0)
            __builtin_trap();
    }
    return 0;
}
