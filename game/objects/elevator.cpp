// cElevator: modes, trips along a line or a curve, sinking under the hero,
// growing and fading.
#include "game/objects/elevator.hpp"

#include <algorithm>
#include <cmath>

#include "game/world/folder.hpp"
#include "game/world/sound_table.hpp"
#include "game/world/world.hpp"

namespace {

constexpr uint16_t kOutOfRangeTicks = 500;
constexpr uint16_t kElevatorCategory = 2;
constexpr int32_t kSoundLeadMs = 500;  // "ELEVATOR_FINISH" this long before the end
constexpr uint8_t kSolidAlpha = 16;

}  // namespace

// Maps 0-1 to 0-1, slow at both ends for p above 1 and linear for p = 1. The second half mirrors
// the first and both meet at 0.5: with p = 2, 0.25 gives 0.125 and 0.75 gives 0.875.
float EaseInOutPow(float t, float p)
{
    if (t < 0.5f)
        return std::pow(2.0f * t, p) * 0.5f;
    return 1.0f - std::pow(2.0f * (1.0f - t), p) * 0.5f;
}

// ---- the curve

void cSplinePath::Reserve(uint32_t n)
{
    // Drops the old points as well, so building the path again does not append to the previous
    // one.
    points.clear();
    points.reserve(n);
}

void cSplinePath::Init()
{
    // No real segment is -1, so the first Seek is forced to load its control points.
    segment = -1;
    limit = float(points.size());
    fraction = 0;
    start = 0;
}

// Spreads 0-1 over the point indices: with 5 points, 0.5 gives 2.0 and 1.0 gives 4.0, the last
// point. The count is made signed before the subtraction so that an empty path yields -1 and not a
// huge number.
float cSplinePath::ParamAt(float e) const { return e * float(int32_t(points.size()) - 1); }

void cSplinePath::Seek(float u)
{
    const float at = std::clamp(start + u, 0.0f, limit);
    const int32_t i = int32_t(std::floor(at));
    // Set before the early return, since the fraction changes on nearly every call while the
    // segment often stays the same.
    fraction = at - float(i);
    if (i == segment || points.empty())
        return;
    segment = i;
    const int32_t last = int32_t(points.size()) - 1;
    // Takes the point before the segment, its two ends and the one after, repeating the end points
    // where the path stops. With 5 points, segment 2 uses 1, 2, 3, 4, segment 0 uses 0, 0, 1, 2
    // and segment 4 uses 3, 4, 4, 4.
    for (int32_t k = 0; k < 4; ++k)
        control[k] = points[size_t(std::clamp(i - 1 + k, 0, last))];
}

vec2 cSplinePath::PointAt(float u)
{
    Seek(u);
    if (points.empty())
        return vec2{};
    // Catmull-Rom weights, which add up to 1. At f = 0 they are 0, 1, 0, 0 and at f = 1 they are
    // 0, 0, 1, 0, so the curve runs through its points and neighbouring segments join without a
    // jump.
    const float f = fraction, f2 = f * f, f3 = f2 * f;
    const float w0 = -f / 2 + f2 - f3 / 2;
    const float w1 = 1 - 2.5f * f2 + 1.5f * f3;
    const float w2 = f / 2 + 2 * f2 - 1.5f * f3;
    const float w3 = -f2 / 2 + f3 / 2;
    return vec2{control[0].x * w0 + control[1].x * w1 + control[2].x * w2 + control[3].x * w3,
                control[0].y * w0 + control[1].y * w1 + control[2].y * w2 + control[3].y * w3};
}

// ---- the elevator

cElevator::cElevator()
{
    outOfRangeLimit = kOutOfRangeTicks;
}

std::unique_ptr<cInstance> cElevator::Create() { return std::make_unique<cElevator>(); }

bool cElevator::Transfer(uint16_t id, bool read, bool text, cTransferBuffer* buffer, uint8_t typeCode)
{
    switch (id) {
    case PROP_ELEVATOR_FIRST_DELAY: TransferU32(read, text, buffer, firstDelay); return true;
    case PROP_ELEVATOR_TRAVEL_X: TransferI16(read, text, buffer, travelX); return true;
    case PROP_ELEVATOR_TRAVEL_Y: TransferI16(read, text, buffer, travelY); return true;
    case PROP_ELEVATOR_TRAVEL_TIME: TransferI32(read, text, buffer, travelTime); return true;
    case PROP_ELEVATOR_WAIT_FOR_HERO: TransferByte(read, text, buffer, waitForHero); return true;
    case PROP_ELEVATOR_SINK_DEPTH: TransferI16(read, text, buffer, sinkDepth); return true;
    case PROP_ELEVATOR_SINK_TIME: TransferI32(read, text, buffer, sinkTime); return true;
    case PROP_ELEVATOR_EASE_POWER: TransferI16(read, text, buffer, easePower); return true;
    case PROP_ELEVATOR_END_WAIT: TransferI32(read, text, buffer, endWait); return true;
    case PROP_ELEVATOR_GROW_X: TransferI16(read, text, buffer, growX); return true;
    case PROP_ELEVATOR_GROW_Y: TransferI16(read, text, buffer, growY); return true;
    case PROP_ELEVATOR_FADE: TransferByte(read, text, buffer, fade); return true;
    case PROP_ELEVATOR_FOLLOW_PATH: TransferByte(read, text, buffer, followPath); return true;
    case PROP_ELEVATOR_FACE_MOTION: TransferByte(read, text, buffer, faceMotion); return true;
    default: return cUnit::Transfer(id, read, text, buffer, typeCode);
    }
}

int32_t cElevator::FirstMode() const
{
    if (waitForHero != 0)
        return ELEVATOR_WAIT_HERO;
    if (endWait > 0 || firstDelay != 0)
        return ELEVATOR_WAIT_START;
    return ELEVATOR_TRAVEL;
}

void cElevator::Init()
{
    InitAtPosition();
    // Milliseconds to ticks, in place: 2000 becomes 200. A second Init on the same value would
    // shrink it again. The other times stay in milliseconds, as the clock does.
    sinkTime = sinkTime * 100 / 1000;
    collisionCategory = kElevatorCategory;
    // The power is stored in hundredths, so 100 means an exponent of 1, an even speed.
    if (easePower == 0)
        easePower = 100;
    // Grow works from these saved values and not from the current ones, so repeated calls do not
    // add up.
    savedBoxX = boxX;
    savedBoxY = boxY;
    savedBoxWidth = boxWidth;
    savedBoxHeight = boxHeight;
    savedOffsetX = offsetX;
    savedOffsetY = offsetY;
    savedWidth = width;
    savedHeight = height;
    savedAlpha = proto != nullptr ? uint8_t(proto->baseColor >> 24) : 255;
    mode = FirstMode();
    finishSoundPlayed = startSoundPlayed = 0;
    BuildPath();
}

void cElevator::BuildPath()
{
    // The folder's children, in their order, are the points of the curve, stored relative to the
    // spawn position like the straight travel. Null children are skipped, so the path can still
    // end up with fewer than four points; HasPath checks the count again and the elevator then
    // takes the straight line.
    if (parent == nullptr || followPath == 0 || parent->GetChildren().count < 4)
        return;
    path.Reserve(parent->GetChildren().count);
    for (uint32_t i = 0; i < parent->GetChildren().count; ++i) {
        cInstance* child = parent->GetChildren().At<cInstance>(i);
        if (child != nullptr)
            path.Append(vec2{child->GetX() - spawn.x, child->GetY() - spawn.y});
    }
    path.Init();
}

bool cElevator::HasPath() const { return followPath != 0 && path.Count() > 3; }

vec2 cElevator::FarEnd()
{
    if (HasPath())
        return path.PointAt(path.ParamAt(1.0f));
    return vec2{float(travelX), float(travelY)};
}

void cElevator::SetMode(int32_t newMode)
{
    finishSoundPlayed = startSoundPlayed = 0;
    // Has to run before mode is overwritten, because the sound depends on a real change into
    // travel. It is for plates that grow or shrink on the spot; moving elevators get theirs from
    // PlayTravelSounds.
    if (newMode == ELEVATOR_TRAVEL && newMode != mode && (growX != 0 || growY != 0) && travelX == 0 &&
        travelY == 0)
        PlayObjectSound(this, direction == 1 ? "PLATE_START" : "PLATE_FINISH", 1.0f);
    mode = newMode;
}

void cElevator::Grow(float g, float h)
{
    // Shifts the corner by half the growth so that the centre stays put: a box 40 wide grown by 20
    // starts 10 further left and is 60 wide. Negative values shrink it.
    boxX = savedBoxX - g / 2;
    boxY = savedBoxY - h / 2;
    offsetX = savedOffsetX - g / 2;
    offsetY = savedOffsetY - h / 2;
    boxWidth = savedBoxWidth + g;
    boxHeight = savedBoxHeight + h;
    width = savedWidth + g;
    height = savedHeight + h;
}

void cElevator::SetAlphas(uint8_t alpha)
{
    for (uint32_t& color : cornerColor)
        color = (color & 0x00FFFFFFu) | uint32_t(alpha) << 24;
}

void cElevator::PlayTravelSounds()
{
    if ((travelX == 0 && travelY == 0) || travelTime < kSoundLeadMs)
        return;
    // A trip of 2000 ms plays the finish sound from clock 1500 on. The flag keeps it to one
    // playing a trip.
    if (finishSoundPlayed == 0 && int64_t(clock) >= int64_t(travelTime) - kSoundLeadMs) {
        finishSoundPlayed = 1;
        PlayObjectSound(this, "ELEVATOR_FINISH", 1.0f);
    }
    if (startSoundPlayed == 0) {
        startSoundPlayed = 1;
        PlayObjectSound(this, "ELEVATOR_START", 1.0f);
    }
}

void cElevator::TravelStep(vec2& offset)
{
    PlayTravelSounds();
    // Without a travel time the elevator stays at its spawn offset, and the division further down
    // is not reached.
    if (travelTime <= 0)
        return;
    // The trip is over: the end state is set exactly instead of being eased, since the clock has
    // already passed the travel time. Going out (direction 0) it ends at FarEnd, fully grown;
    // coming back it adds no offset, which is the spawn position.
    if (int64_t(clock) > int64_t(travelTime)) {
        if (direction == 0) {
            const vec2 end = FarEnd();
            offset.x += end.x;
            offset.y += end.y;
            Grow(growX, growY);
            if (fade != 0)
                SetAlphas(0);
        } else {
            Grow(0, 0);
            if (fade != 0)
                SetAlphas(savedAlpha);
        }
        // A plate shrunk to nothing or faded out stops colliding. The category is worked out again
        // on every moving step, so it returns once the plate has size and alpha again.
        const bool vanished = !(boxWidth > 0) || !(boxHeight > 0) || (fade != 0 && FirstAlpha() < kSolidAlpha);
        collisionCategory = vanished ? 0 : kElevatorCategory;
        direction = uint8_t(1 - direction);
        finishSoundPlayed = startSoundPlayed = 0;
        clock = 0;
        // The direction has just been flipped, so 1 here means that the elevator stands at the far
        // end, ready to come back.
        mode = direction == 1 ? ELEVATOR_WAIT_END : ELEVATOR_WAIT_START;
        return;
    }
    float t = float(clock) / float(travelTime);
    // The way back runs the same curve in reverse, so position, size and alpha below need no
    // second case: 500 ms into a 2000 ms trip, t is 0.25 going out and 0.75 coming back.
    if (direction == 1)
        t = 1.0f - t;
    const float e = EaseInOutPow(t, float(easePower) / 100.0f);
    if (HasPath()) {
        const vec2 at = path.PointAt(path.ParamAt(e));
        offset.x += at.x;
        offset.y += at.y;
    } else {
        offset.x += float(travelX) * e;
        offset.y += float(travelY) * e;
    }
    Grow(float(growX) * e, float(growY) * e);
    // Fades out on the way to the far end: an alpha of 255 at e = 0.25 becomes 191.
    if (fade != 0)
        SetAlphas(uint8_t(std::lround(float(savedAlpha) * (1.0f - e))));
    const bool vanished = !(boxWidth > 0) || !(boxHeight > 0) || (fade != 0 && FirstAlpha() <= kSolidAlpha);
    collisionCategory = vanished ? 0 : kElevatorCategory;
}

void cElevator::Update()
{
    // One tick is 10 ms.
    clock += 10;
    velocity = vec2{0, 0};
    vec2 offset{0, 0};

    // The counter rises while the hero stands on the elevator and falls after he leaves, so it
    // sinks and rises along the same easing. A depth of 40 at half of sinkTime gives 20. The trip
    // is added to this offset later.
    if (sinkDepth != 0 && sinkTime > 0) {
        if (heroOnBoard != 0) {
            if (sinkCounter < sinkTime) {
                sinkCounter += 1;
                offset.y = float(sinkDepth) * EaseInOutPow(float(sinkCounter) / float(sinkTime), 2.0f);
            } else {
                offset.y = float(sinkDepth);
            }
        } else if (sinkCounter > 0) {
            sinkCounter -= 1;
            offset.y = float(sinkDepth) * EaseInOutPow(float(sinkCounter) / float(sinkTime), 2.0f);
        }
    }

    switch (mode) {
    case ELEVATOR_WAIT_HERO:
        if (heroOnBoard != 0) {
            waitForHero = 0;
            clock = 0;
            if (endWait > 0 || (firstWaitPending != 0 && firstDelay != 0)) {
                finishSoundPlayed = startSoundPlayed = 0;
                mode = ELEVATOR_WAIT_START;
            } else {
                SetMode(ELEVATOR_TRAVEL);
            }
        }
        break;
    case ELEVATOR_WAIT_START:
        // The first wait lasts firstDelay, later ones endWait. With a firstDelay of 0 the first
        // tick's clock of 10 already passes.
        if (firstWaitPending != 0) {
            if (clock > firstDelay) {
                clock = 0;
                SetMode(ELEVATOR_TRAVEL);
                firstWaitPending = 0;
            }
        } else if (int64_t(clock) > int64_t(endWait)) {
            clock = 0;
            SetMode(ELEVATOR_TRAVEL);
        }
        break;
    case ELEVATOR_WAIT_END: {
        // The offset starts from zero in every Update, so the far end has to be added again on
        // each waiting tick; without it the elevator would jump back to its spawn position.
        const vec2 end = FarEnd();
        offset.x += end.x;
        offset.y += end.y;
        if (int64_t(clock) > int64_t(endWait)) {
            clock = 0;
            SetMode(ELEVATOR_TRAVEL);
        }
        break;
    }
    case ELEVATOR_TRAVEL: TravelStep(offset); break;
    default: break;
    }

    // The velocity is the distance left to the target, not a step added to the last one, so
    // rounding errors do not pile up: spawn 100, offset 30 and x 128 give 2. Advance then adds it
    // to the position.
    velocity = vec2{spawn.x + offset.x - x, spawn.y + offset.y - y};
    if (faceMotion != 0) {
        if (velocity.x < 0.0f)
            protoCopy.flags |= PROTO_FLIP_X;
        else if (velocity.x > 0.0f)
            protoCopy.flags &= uint16_t(~PROTO_FLIP_X);
    }
    // Cleared after use; OnContact has to report the hero again before the next Update for him to
    // count as on board.
    heroOnBoard = 0;
}

void cElevator::Advance()
{
    x += velocity.x;
    y += velocity.y;
}

void cElevator::OnContact(cInstance* other)
{
    if (other != nullptr && other->GetProto() != nullptr && other->GetProto()->type == kTypeHero)
        heroOnBoard = 1;
}

void cElevator::GetBounds(vec2& min, vec2& max)
{
    // Taking the smaller and larger of both ends also covers negative travel: spawn 100 with
    // travelX -50 spans 50 to 100 before the object's own bounds are added.
    const float endX = spawn.x + float(travelX), endY = spawn.y + float(travelY);
    min = {std::min(spawn.x, endX) + boundsMinX, std::min(spawn.y, endY) + boundsMinY};
    max = {std::max(spawn.x, endX) + boundsMaxX, std::max(spawn.y, endY) + boundsMaxY};
}

void cElevator::Reset()
{
    cUnit::Reset();
    direction = 0;
    heroOnBoard = 0;
    sinkCounter = 0;
    finishSoundPlayed = startSoundPlayed = 0;
    // Makes the next start wait for firstDelay again instead of endWait.
    firstWaitPending = 1;
    clock = 0;
    Grow(0, 0);
    SetAlphas(savedAlpha);
    mode = FirstMode();
}
