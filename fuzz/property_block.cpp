// Fuzzes the property-block reader: the input is one object record (the
// instance header, then property records up to a block end named by the
// first two bytes), read into a layer (its own ids, the instance ids and the
// proto ids) and into a bare proto. The bytes sit in a buffer of exactly
// their size, so any read past the end shows.
#include <cstdint>
#include <cstring>
#include <memory>

#include "game/world/layer.hpp"
#include "game/world/transfer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > (1 << 20))
        return 0;
    const int32_t end = int32_t(data[0] | data[1] << 8);
    auto bytes = std::make_unique<uint8_t[]>(size - 2);
    std::memcpy(bytes.get(), data + 2, size - 2);

    cTransferBuffer buffer;
    buffer.data = bytes.get();
    buffer.capacity = int32_t(size - 2);

    cLayer layer;
    layer.Setup(nullptr, nullptr);
    layer.ReadHeader(&buffer);
    ReadPropertyBlock(end, &buffer, &layer);
    if (buffer.position < 0 || buffer.position > buffer.capacity || layer.GetName()[127] != 0 ||
        layer.GetProtoCopy().imageName[127] != 0 || layer.GetProtoCopy().imageName2[127] != 0)
        __builtin_trap();

    buffer.position = 0;
    cProto proto;
    ReadPropertyBlock(end, &buffer, &proto);
    if (buffer.position < 0 || buffer.position > buffer.capacity)
        __builtin_trap();
    return 0;
}
