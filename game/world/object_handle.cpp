// Checked object references: the instance keeps the shared slot and clears
// it when it is destroyed.
#include "game/world/object_handle.hpp"

#include "game/world/instance.hpp"

void cObjectHandle::Set(cInstance* object)
{
    if (object == nullptr) {
        mSlot.reset();
        return;
    }
    if (!object->handleSlot)
        object->handleSlot = std::make_shared<cInstance*>(object);
    mSlot = object->handleSlot;
}
