// The proto record and the property ids it owns.
#include "game/world/proto.hpp"

namespace {

// The flag bit each flag property id moves.
struct FlagId {
    uint16_t id;
    uint16_t bit;
};
constexpr FlagId kFlagIds[] = {
    {1, PROTO_NO_IMAGE},        {2, PROTO_DYNAMIC},          {3, PROTO_UPDATED},
    {4, PROTO_CONTACT_SHAPE},   {5, PROTO_ADDITIVE},         {6, PROTO_STORED_20},
    {7, PROTO_OBJECT_FLAG},     {8, PROTO_FLIP_X},           {9, PROTO_FLIP_Y},
    {71, PROTO_TILED},          {73, PROTO_LIGHT_CHANNEL_1}, {74, PROTO_LIGHT_CHANNEL_2},
    {76, PROTO_ALWAYS_UPDATED}, {77, PROTO_STORED_2000},     {78, PROTO_STORED_4000},
    {98, PROTO_SWITCHABLE_EDGES},
};

// A byte of a packed ARGB word: shift 16 red, 8 green, 0 blue, 24 alpha.
void TransferColorByte(bool read, bool text, cTransferBuffer* buffer, uint32_t& color, int shift)
{
    uint8_t value = uint8_t(color >> shift);
    TransferByte(read, text, buffer, value);
    color = (color & ~(uint32_t(0xFF) << shift)) | uint32_t(value) << shift;
}

}  // namespace

cProto::cProto(int16_t type) : type(type) {}

void cProto::AfterLoad(cWorld*) {}

bool cProto::Transfer(uint16_t id, bool read, bool text, cTransferBuffer* buffer, uint8_t)
{
    for (const FlagId& flag : kFlagIds) {
        if (flag.id == id) {
            TransferFlag(flag.bit, read, text, buffer, flags);
            return true;
        }
    }
    switch (id) {
    case 10: TransferByte(read, text, buffer, celRows); return true;
    case 52: TransferByte(read, text, buffer, cel); return true;
    case 91: TransferByte(read, text, buffer, extraByte); return true;
    case 12: TransferString(read, buffer, imageName); return true;
    case 13: TransferString(read, buffer, imageName2); return true;
    case 14: TransferColorByte(read, text, buffer, baseColor, 16); return true;
    case 15: TransferColorByte(read, text, buffer, baseColor, 8); return true;
    case 16: TransferColorByte(read, text, buffer, baseColor, 0); return true;
    case 17: TransferColorByte(read, text, buffer, baseColor, 24); return true;
    case 18: case 19: case 20: case 21:
        TransferByte(read, text, buffer, cornerAlpha[id - 18]);
        return true;
    case 22: TransferColorByte(read, text, buffer, secondColor, 16); return true;
    case 23: TransferColorByte(read, text, buffer, secondColor, 8); return true;
    case 24: TransferColorByte(read, text, buffer, secondColor, 0); return true;
    case 25: TransferColorByte(read, text, buffer, lightColor, 16); return true;
    case 26: TransferColorByte(read, text, buffer, lightColor, 8); return true;
    case 27: TransferColorByte(read, text, buffer, lightColor, 0); return true;
    default:
        break;
    }
    if (id >= 29 && id <= 38) {
        TransferFloat(read, text, buffer, shape[id - 29]);
        return true;
    }
    return false;
}
