// cPressUnit: the wait, press, hold and return cycle.
#include "game/objects/press_unit.hpp"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kHalfPi = 3.14159265f / 2.0f;

}  // namespace

cPressUnit::cPressUnit()
{
    collisionCategory = kPressUnitCategory;
    // The variant is picked once, at construction, so the returns of one crusher share the same
    // sound; when the table has no such entry, the loop's entry stays null.
    SoundEntry* entry = FindSound(gGameSoundTable.get(), "PRESS_BACK");
    returnLoop.entry = entry != nullptr ? PickSoundVariant(entry) : nullptr;
}

cPressUnit::~cPressUnit() { StopLoopSound(returnLoop); }

std::unique_ptr<cInstance> cPressUnit::Create() { return std::make_unique<cPressUnit>(); }

bool cPressUnit::Transfer(uint16_t propertyId, bool read, bool text, cTransferBuffer* buffer, uint8_t typeCode)
{
    switch (propertyId) {
    case PROP_PRESS_UNIT_STROKE_X: TransferI16(read, text, buffer, strokeX); return true;
    case PROP_PRESS_UNIT_STROKE_Y: TransferI16(read, text, buffer, strokeY); return true;
    case PROP_PRESS_UNIT_PRESS_TIME: TransferU16(read, text, buffer, pressTime); return true;
    case PROP_PRESS_UNIT_RETURN_TIME: TransferU16(read, text, buffer, returnTime); return true;
    case PROP_PRESS_UNIT_HOLD_TIME: TransferU16(read, text, buffer, holdTime); return true;
    case PROP_PRESS_UNIT_WAIT_TIME: TransferU16(read, text, buffer, waitTime); return true;
    case PROP_PRESS_UNIT_PHASE_OFFSET: TransferU16(read, text, buffer, phaseOffset); return true;
    case PROP_PRESS_UNIT_START_STATE: TransferByte(read, text, buffer, startState); return true;
    default: return cUnit::Transfer(propertyId, read, text, buffer, typeCode);
    }
}

void cPressUnit::Init()
{
    InitAtPosition();
    collisionCategory = kPressUnitCategory;
}

// Sets the velocity to the whole gap between the block and its target, so one Advance must follow
// each call to put the block there. The cosine gives c = 0 at f = 0 and c = 1 at f = 1; at f =
// 0.5, c is about 0.29, so a strokeX of 100 aims 29 pixels from the spawn position.
void cPressUnit::MoveAlongStroke(float f)
{
    const float c = 1.0f - std::cos(f * kHalfPi);
    velocity = vec2{spawn.x + c * float(strokeX) - x, spawn.y + c * float(strokeY) - y};
}

void cPressUnit::Enter(uint32_t next)
{
    state = next;
    stateTimer = 0;
    // Advance adds the velocity whenever it runs, so a step left over from the stroke would carry
    // the block on through the hold or the wait.
    velocity = vec2{0, 0};
}

void cPressUnit::Update()
{
    switch (state) {
    case PRESS_WAIT:
        if (stateTimer > int32_t(waitTime)) {
            Enter(PRESS_PRESS);
            StopLoopSound(returnLoop);
            PlayObjectSound(this, "PRESS_START", 1.0f);
        }
        break;
    case PRESS_PRESS:
        if (stateTimer > int32_t(pressTime)) {
            Enter(PRESS_HOLD);
            StopLoopSound(returnLoop);
            PlayObjectSound(this, "PRESS_STOP", 1.0f);
        } else {
            // A press time of 0 (met only by a crusher that starts pressing)
            // arrives at once.
            MoveAlongStroke(pressTime == 0 ? 1.0f : float(stateTimer) / float(pressTime));
        }
        break;
    case PRESS_HOLD:
        if (stateTimer > int32_t(holdTime)) {
            Enter(PRESS_RETURN);
            PlayObjectLoopSound(this, returnLoop, 1.0f);
        }
        break;
    case PRESS_RETURN:
        // The share runs backwards here: with a return time of 1000, a timer of 250 gives f = 0.75
        // and the timer at 1000 gives f = 0, exactly the spawn position. The block leaves the far
        // end fast and slows as it nears home.
        if (stateTimer > int32_t(returnTime)) {
            Enter(PRESS_WAIT);
            StopLoopSound(returnLoop);
        } else {
            // Likewise a return time of 0 is back at once.
            MoveAlongStroke(returnTime == 0 ? 0.0f : float(int32_t(returnTime) - stateTimer) / float(returnTime));
        }
        break;
    default: break;
    }
    // Also runs on the tick that changes state, so a state set by Enter is first tested at 10,
    // while one set by Reset is first tested at its own starting value.
    stateTimer += 10;
    UpdateObjectLoopSound(this, returnLoop, 1.0f);
}

void cPressUnit::Advance()
{
    x += velocity.x;
    y += velocity.y;
}

void cPressUnit::GetBounds(vec2& min, vec2& max)
{
    // Built from the spawn position, not the current one, so the bounds stay the same through the
    // cycle. The min and max below allow for a negative stroke: spawn.x 300 with strokeX -100
    // spans 200 to 300.
    const float ex = spawn.x + float(strokeX), ey = spawn.y + float(strokeY);
    min = {std::min(spawn.x, ex) + boundsMinX, std::min(spawn.y, ey) + boundsMinY};
    max = {std::max(spawn.x, ex) + boundsMaxX, std::max(spawn.y, ey) + boundsMaxY};
}

void cPressUnit::Deactivate() { StopLoopSound(returnLoop); }

void cPressUnit::Reset()
{
    x = spawn.x;
    y = spawn.y;
    state = startState;
    // The offset lengthens the first pause by starting the timer below zero: with a wait of 500
    // and an offset of 200 it counts from -200 until it passes 500. A crusher that starts pressing
    // or returning ignores the offset.
    stateTimer = (startState == PRESS_WAIT || startState == PRESS_HOLD) ? -int32_t(phaseOffset) : 0;
    velocity = vec2{0, 0};
    StopLoopSound(returnLoop);
}
