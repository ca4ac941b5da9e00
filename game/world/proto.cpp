// The proto record and the property ids it owns.
#include "game/world/proto.hpp"

#include "game/world/property_ids.hpp"

namespace {

// The flag bit each flag property id moves.
struct FlagId {
    // The two numberings do not run in step, so the pairs are spelled out: id 1 moves bit 0x0004,
    // while id 4 moves bit 0x0001.
    uint16_t id;
    uint16_t bit;
};
constexpr FlagId kFlagIds[] = {
    {PROP_NO_IMAGE, PROTO_NO_IMAGE},
    {PROP_DYNAMIC, PROTO_DYNAMIC},
    {PROP_UPDATED, PROTO_UPDATED},
    {PROP_CONTACT_SHAPE, PROTO_CONTACT_SHAPE},
    {PROP_ADDITIVE, PROTO_ADDITIVE},
    {PROP_STORED_20, PROTO_STORED_20},
    {PROP_OBJECT_FLAG, PROTO_OBJECT_FLAG},
    {PROP_FLIP_X, PROTO_FLIP_X},
    {PROP_FLIP_Y, PROTO_FLIP_Y},
    {PROP_TILED, PROTO_TILED},
    {PROP_LIGHT_CHANNEL_1, PROTO_LIGHT_CHANNEL_1},
    {PROP_LIGHT_CHANNEL_2, PROTO_LIGHT_CHANNEL_2},
    {PROP_ALWAYS_UPDATED, PROTO_ALWAYS_UPDATED},
    {PROP_STORED_2000, PROTO_STORED_2000},
    {PROP_STORED_4000, PROTO_STORED_4000},
    {PROP_SWITCHABLE_EDGES, PROTO_SWITCHABLE_EDGES},
};

// A byte of a packed ARGB word: shift 16 red, 8 green, 0 blue, 24 alpha.
void TransferColorByte(bool read, bool text, cTransferBuffer* buffer, uint32_t& color, int shift)
{
    // The channel is copied to a local byte because TransferByte works on a byte variable, not on
    // part of a word. On a write the same value goes back in, so the colour is unchanged.
    uint8_t value = uint8_t(color >> shift);
    TransferByte(read, text, buffer, value);
    // Clears the old channel before inserting the new one, leaving the other three alone. With
    // shift 8, 0xFF102030 and a byte of 0x80 give 0xFF108030.
    color = (color & ~(uint32_t(0xFF) << shift)) | uint32_t(value) << shift;
}

}  // namespace

cProto::cProto(int16_t type) : type(type) {}

void cProto::AfterLoad(cWorld*) {}

// Handles one property per call, in the direction given by read. True means the id belongs to the
// proto and was transferred; false means no field was touched and nothing went through the buffer.
// For images just the names travel here, so the image pointers do not follow a changed name.
bool cProto::Transfer(uint16_t id, bool read, bool text, cTransferBuffer* buffer, uint8_t)
{
    // Flag ids are scattered between the others (9, then 71, then 98), so they are looked up in
    // the table before the switch.
    for (const FlagId& flag : kFlagIds) {
        if (flag.id == id) {
            TransferFlag(flag.bit, read, text, buffer, flags);
            return true;
        }
    }
    switch (id) {
    case PROP_CEL_ROWS: TransferByte(read, text, buffer, celRows); return true;
    case PROP_CEL: TransferByte(read, text, buffer, cel); return true;
    case PROP_EXTRA_BYTE: TransferByte(read, text, buffer, extraByte); return true;
    case PROP_IMAGE: TransferString(read, buffer, imageName); return true;
    case PROP_IMAGE2: TransferString(read, buffer, imageName2); return true;
    case PROP_BASE_RED: TransferColorByte(read, text, buffer, baseColor, 16); return true;
    case PROP_BASE_GREEN: TransferColorByte(read, text, buffer, baseColor, 8); return true;
    case PROP_BASE_BLUE: TransferColorByte(read, text, buffer, baseColor, 0); return true;
    case PROP_BASE_ALPHA: TransferColorByte(read, text, buffer, baseColor, 24); return true;
    // The second and light colours have no alpha id, so their top bytes keep the value they had,
    // by default 0x00 and 0xFF.
    case PROP_SECOND_RED: TransferColorByte(read, text, buffer, secondColor, 16); return true;
    case PROP_SECOND_GREEN: TransferColorByte(read, text, buffer, secondColor, 8); return true;
    case PROP_SECOND_BLUE: TransferColorByte(read, text, buffer, secondColor, 0); return true;
    case PROP_LIGHT_RED: TransferColorByte(read, text, buffer, lightColor, 16); return true;
    case PROP_LIGHT_GREEN: TransferColorByte(read, text, buffer, lightColor, 8); return true;
    case PROP_LIGHT_BLUE: TransferColorByte(read, text, buffer, lightColor, 0); return true;
    default:
        break;
    }
    // Consecutive ids index the array directly: id 20 is cornerAlpha[2].
    if (id >= PROP_CORNER_ALPHA_FIRST && id <= PROP_CORNER_ALPHA_LAST) {
        TransferByte(read, text, buffer, cornerAlpha[id - PROP_CORNER_ALPHA_FIRST]);
        return true;
    }
    // Even indices are dx and odd ones dy, so id 31 is shape[2], the dx of the second point.
    if (id >= PROP_SHAPE_FIRST && id <= PROP_SHAPE_LAST) {
        TransferFloat(read, text, buffer, shape[id - PROP_SHAPE_FIRST]);
        return true;
    }
    return false;
}
