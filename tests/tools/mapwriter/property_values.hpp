// Reading back the values the map writer's tests put into property records.
#pragma once

#include <cstring>

#include "tools/mapwriter/map_writer.hpp"

namespace MapWriterTest {

// The object's float property of the id, -1e9 when it has none.
inline float FloatOf(const MapWriter::Object& object, uint16_t id)
{
    for (const MapWriter::Property& p : object.properties)
        if (p.id == id && p.value.size() == sizeof(float)) {
            float value = 0;
            std::memcpy(&value, p.value.data(), sizeof value);
            return value;
        }
    return -1e9f;
}

}  // namespace MapWriterTest
