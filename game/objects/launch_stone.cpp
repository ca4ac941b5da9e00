// cLaunchStone: a thrown stone's set-up, size and thrower.
#include "game/objects/launch_stone.hpp"

#include "framework/graphics/image.hpp"

// Starts stopped: nothing here sets the stone rolling.
cLaunchStone::cLaunchStone()
{
    collisionCategory = kLaunchStoneCategory;
    mask = kLaunchStoneContactMask;
    responseMask = kLaunchStoneCollisionMask;
    Stop();
}

std::unique_ptr<cInstance> cLaunchStone::Create() { return std::make_unique<cLaunchStone>(); }

void cLaunchStone::Init()
{
    if (HasFlag(INSTANCE_SPAWNED)) {
        protoCopy.flags |= 0xF;
        flags |= INSTANCE_ENABLED | INSTANCE_ACTIVE;
    }
    cBaseStone::Init();
}

void cLaunchStone::Advance()
{
    cBaseStone::Advance();
    // Once forgotten, the thrower is hit like any other object, even if it is enabled again later.
    if (cInstance* by = thrower.Get(); by != nullptr && !by->HasFlag(INSTANCE_ENABLED))
        thrower.Clear();
}

void cLaunchStone::OnContact(cInstance* other)
{
    // A null other does not match an empty thrower handle; it goes on to HitWhileRolling.
    if (other != nullptr && other == thrower.Get())
        return;
    HitWhileRolling(other);
}

void cLaunchStone::Deactivate()
{
    flags &= uint16_t(~INSTANCE_ENABLED);
    StopLoopSound(rollLoop);
}

void cLaunchStone::Reset() { cKinematic::Reset(); }

void cLaunchStone::SetScale(const vec2& scale)
{
    // -1 marks a size not yet taken. Scaling starts from the stored frame size, so repeated calls
    // do not add up: 64 wide at 0.5 is 32 each time.
    if (baseWidth == -1.0f && baseHeight == -1.0f && protoCopy.image != nullptr) {
        baseWidth = float(protoCopy.image->GetCelWidth());
        baseHeight = float(protoCopy.image->GetCelHeight());
    }
    width = baseWidth * scale.x;
    height = baseHeight * scale.y;
    offsetX = boxX = -width / 2.0f;
    offsetY = boxY = -height / 2.0f;
    boxWidth = width;
    boxHeight = height;
    UpdateBounds();
}
