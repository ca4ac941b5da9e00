// A dynamic object with a local bounding box of its own, which collision and
// range tests use in place of its sprite rectangle.
#pragma once

#include "game/world/instance.hpp"

class cBoundInstance : public cDynamic {
public:
    // A fresh instance id, collision category 0, a private proto copy of
    // type kTypePlain and a zero box.
    cBoundInstance();

    // cInstance::AfterLoad, then UpdateBox.
    void AfterLoad() override;
    // The local box (and through it the centre).
    void GetLocalBox(vec2& origin, vec2& size) override;
    // The box becomes the bounding rectangle of the five points of the
    // sprite outline (always the base cInstance::GetCorners).
    virtual void UpdateBox();

protected:
    // Each kind of object shapes its box itself; others read it through
    // GetLocalBox.
    float boxX = 0, boxY = 0, boxWidth = 0, boxHeight = 0;  // relative to the position

private:
    friend struct InstanceTestAccess;
};
