// The proto record: the settings one kind of map object starts from (flags,
// images, shape points, colours), exchanged through property transfer.
#pragma once

#include <cstdint>

#include "game/world/map_types.hpp"
#include "game/world/transfer.hpp"

namespace Orvo {
class Image;
}
class cWorld;

// Proto flag bits (the property id that moves each is in cProto::Transfer).
enum ProtoFlag : uint16_t {
    PROTO_CONTACT_SHAPE = 0x0001,
    PROTO_DYNAMIC = 0x0002,
    PROTO_NO_IMAGE = 0x0004,
    PROTO_UPDATED = 0x0008,
    PROTO_ADDITIVE = 0x0010,
    PROTO_STORED_20 = 0x0020,
    PROTO_OBJECT_FLAG = 0x0040,
    PROTO_FLIP_X = 0x0080,
    PROTO_FLIP_Y = 0x0100,
    PROTO_TILED = 0x0200,
    PROTO_LIGHT_CHANNEL_1 = 0x0400,
    PROTO_LIGHT_CHANNEL_2 = 0x0800,
    PROTO_ALWAYS_UPDATED = 0x1000,
    PROTO_STORED_2000 = 0x2000,
    PROTO_STORED_4000 = 0x4000,
    PROTO_SWITCHABLE_EDGES = 0x8000,
};

class cProto : public cTransfer {
public:
    explicit cProto(int16_t type = kTypePlain);
    // A proto is a value: objects copy it into their own record.
    cProto(const cProto&) = default;
    cProto& operator=(const cProto&) = default;

    bool Transfer(uint16_t id, bool read, bool text, cTransferBuffer* buffer, uint8_t typeCode) override;
    // Called by the map reader after the proto's properties; nothing to do.
    virtual void AfterLoad(cWorld* world);

    int16_t type;
    uint16_t flags = 0;
    Orvo::Image* image = nullptr;   // resolved from imageName; owned by the image cache
    Orvo::Image* image2 = nullptr;  // resolved from imageName2
    // Five shape points (dx, dy): added to the top-left, bottom-left,
    // bottom-right, top-right and again the top-right corner.
    float shape[10] = {};
    char imageName[128] = {};
    char imageName2[128] = {};
    uint8_t celRows = 0;  // 0 leaves the image's rows unchanged
    uint8_t cel = 0;      // cel row drawn by cInstance::Draw
    uint8_t cornerAlpha[4] = {255, 255, 255, 255};
    uint32_t baseColor = 0xFFFFFFFF;
    uint32_t secondColor = 0x00000000;
    uint32_t lightColor = 0xFFFFFFFF;

private:
    uint8_t extraByte = 0;
};
