// Layers: parallax properties, the header with name and members, drawing.
#include "game/world/layer.hpp"

#include "game/world/property_ids.hpp"
#include "game/world/world.hpp"

// Reads a layer's parallax, name and member numbers from a transfer buffer, points each member
// object at this layer, and draws the enabled objects of a draw list that is not filled here.
cLayer::cLayer() {}

bool cLayer::Transfer(uint16_t propertyId, bool read, bool text, cTransferBuffer* buffer, uint8_t typeCode)
{
    if (propertyId == PROP_LAYER_PARALLAX_X) {
        TransferReal(read, text, buffer, parallaxX);
        return true;
    }
    if (propertyId == PROP_LAYER_PARALLAX_Y) {
        TransferReal(read, text, buffer, parallaxY);
        return true;
    }
    return cInstance::Transfer(propertyId, read, text, buffer, typeCode);
}

void cLayer::ReadHeader(cTransferBuffer* buffer)
{
    cInstance::ReadHeader(buffer);
    BufferReadName(buffer, name);
    // The world's object list must already hold the members, as a number above its count is only
    // tallied as unknown. Number 3 means index 2, and 0 names nothing.
    uint16_t memberCount = 0;
    TransferU16(true, false, buffer, memberCount);
    for (uint16_t i = 0; i < memberCount && !buffer->failed; ++i) {
        uint16_t number = 0;
        TransferU16(true, false, buffer, number);
        // After a failed read the number means nothing, so it must not be counted as an unknown
        // member.
        if (buffer->failed)
            break;
        // Numbers outside the object list name nothing.
        if (world != nullptr && number >= 1 && number <= world->GetObjectList().count)
            world->GetObjectList().At<cInstance>(number - 1u)->SetDrawLayer(this);
        else
            ++unknownMembers;
    }
}

void cLayer::Draw()
{
    // Empty entries are passed over.
    for (uint32_t i = 0; i < drawList.count; ++i) {
        cInstance* member = drawList.At<cInstance>(i);
        if (member != nullptr && member->HasFlag(INSTANCE_ENABLED))
            member->Draw();
    }
}

cLayer* cLayer::GetLayer() { return this; }
