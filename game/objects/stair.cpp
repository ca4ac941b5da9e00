// cStair: the chain's set-up, its spring and swing physics, the hero's
// placements and the band drawing.
#include "game/objects/stair.hpp"

#include <cmath>

#include "game/world/folder.hpp"
#include "game/world/proto.hpp"
#include "game/world/sprite_quad.hpp"

namespace {

// Moves and draws a chain of links that share one parent folder. The link at position 0 does the
// stepping: its Update walks the children in order and gives them a spring or a swing step by its
// own flags, so a swinging link already sees its predecessor's new position. PlaceByHero overrides
// the physics by setting bent, which the next step consumes instead of moving the link. Drawing
// joins neighbouring centres into a band.
constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;
constexpr float kBandHalfWidth = 5.0f;

vec2 Perpendicular(const vec2& v) { return {-v.y, v.x}; }

// 5 units across the direction from `from` towards `to`.
vec2 BandSide(const vec2& from, const vec2& to)
{
    // From (0,0) to (0,10) d becomes (0,-1), its perpendicular is (1,0) and the result (5,0).
    vec2 d{from.x - to.x, from.y - to.y};
    Vec2Normalize(d);
    const vec2 n = Perpendicular(d);
    return {n.x * kBandHalfWidth, n.y * kBandHalfWidth};
}

}  // namespace

cStair::cStair() { collisionCategory = 8; }

std::unique_ptr<cInstance> cStair::Create() { return std::make_unique<cStair>(); }

bool cStair::Transfer(uint16_t propertyId, bool read, bool text, cTransferBuffer* buffer, uint8_t typeCode)
{
    if (propertyId == PROP_STAIR_STATIC) {
        TransferFlag(STAIR_STATIC, read, text, buffer, pathFlags);
        return true;
    }
    if (propertyId == PROP_STAIR_SWINGING) {
        TransferFlag(STAIR_SWINGING, read, text, buffer, pathFlags);
        return true;
    }
    return cWayPoint::Transfer(propertyId, read, text, buffer, typeCode);
}

cInstance* cStair::Sibling(uint32_t position) const
{
    if (parent == nullptr || position >= parent->GetChildren().count)
        return nullptr;
    return parent->GetChildren().At<cInstance>(position);
}

void cStair::Init()
{
    cWayPoint::Init();
    collisionCategory = 8;
    // The first link's flags decide for the whole chain.
    if (GetPathFlags() & STAIR_SWINGING) {
        slope = 1.0f;
        return;
    }
    if (parent == nullptr || parent->GetChildren().count == 0)
        return;
    const uint32_t count = parent->GetChildren().count;
    const cInstance* first = Sibling(0);
    const cInstance* last = Sibling(count - 1);
    // A vertical chain keeps the slope it was made with (0).
    if (std::fabs(last->GetX() - first->GetX()) > 0.01f)
        slope = (last->GetY() - first->GetY()) / (last->GetX() - first->GetX());
    // The end links stay put; inner ones move onto the line and spawn follows. With ends at
    // (0,100) and (200,140) the slope is 0.2, so a link at x 50 gets y 110.
    if (FolderPosition() != 0 && FolderPosition() + 1 < count) {
        y = (x - first->GetX()) * slope + first->GetY();
        spawn = {x, y};
    }
}

void cStair::Update()
{
    if ((pathFlags & STAIR_STATIC) || parent == nullptr || FolderPosition() != 0)
        return;
    const cPtrList& children = parent->GetChildren();
    for (uint32_t i = 0; i < children.count; ++i) {
        auto* link = dynamic_cast<cStair*>(children.At<cInstance>(i));
        if (link == nullptr)
            continue;
        if (pathFlags & STAIR_SWINGING)
            link->SwingStep();
        else
            link->SpringStep(children.count);
    }
}

void cStair::SpringStep(uint32_t count)
{
    if (FolderPosition() == 0 || FolderPosition() + 1 >= count)
        return;
    // The hero placed this link, so it rests for one step; speed is kept for the step after.
    if (bent) {
        bent = 0;
        velocity = {0, 0};
        return;
    }
    speed *= 0.95f;
    const vec2 c = GetCenter();
    const vec2 f = Sibling(0)->GetCenter();
    // The vertical distance to the line, positive when the link is above it, as y grows downward.
    // With slope 0, the line at y 100 and the link at 110 it is -10: from rest, speed becomes -0.5
    // and y 109.5.
    const float above = (c.x - f.x) * slope + f.y - c.y;
    speed += 0.05f * above;
    velocity.y = speed;
    y += speed;
}

void cStair::SwingStep()
{
    if (FolderPosition() == 0)
        return;
    if (bent) {
        bent = 0;
        velocity = {0, 0};
        return;
    }
    cInstance* previous = Sibling(FolderPosition() - 1);
    if (previous == nullptr)
        return;
    speed *= 0.9f;
    const vec2 a = previous->GetCenter();
    const cPathPoint* previousPoint = previous->AsWayPoint();
    // The distance to keep is stored on the previous link; if that is no way point it is 0 and the
    // link lands on the previous centre.
    const float length = previousPoint != nullptr ? previousPoint->segmentLength : 0.0f;
    const vec2 c = GetCenter();
    float theta = kHalfPi - std::atan2(c.y - a.y, c.x - a.x);
    if (theta > kPi)
        theta = kPi - theta;
    theta = std::fmax(-kHalfPi, std::fmin(kHalfPi, theta));
    // The pull back to the vertical: at a quarter turn speed changes by 0.02 a step. The new angle
    // then blends 0.6 of the last one with 0.4 of the measured one, so a link moved from outside
    // eases in.
    speed -= 0.02f * theta / kHalfPi;
    swingAngle = speed + 0.6f * swingAngle + 0.4f * theta;
    const vec2 target{a.x + length * std::sin(swingAngle), a.y + length * std::cos(swingAngle)};
    velocity = {target.x - c.x, target.y - c.y};
    x += velocity.x;
    y += velocity.y;
}

void cStair::Advance() { velocity = {0, 0}; }

void cStair::Reset()
{
    cWayPoint::Reset();
    velocity = {0, 0};
    swingAngle = 0;
    bent = 0;
    speed = 0;
}

void cStair::Draw()
{
    if ((GetPathFlags() & STAIR_STATIC) || parent == nullptr) {
        cInstance::Draw();
        return;
    }
    if (FolderPosition() == 0 || proto == nullptr || proto->image == nullptr)
        return;
    cInstance* previous = Sibling(FolderPosition() - 1);
    if (previous == nullptr)
        return;
    const vec2 p = previous->GetCenter();
    const vec2 t = GetCenter();
    const vec2 n = BandSide(p, t);
    vec2 next = n;
    if (cInstance* following = Sibling(FolderPosition() + 1))
        next = BandSide(t, following->GetCenter());
    // The corners at t use the side of the next segment, the same vector the following link uses
    // at its start, so neighbouring bands share an edge.
    const vec2 quad[4] = {ToScreen(p.x - n.x, p.y - n.y), ToScreen(t.x - next.x, t.y - next.y),
                          ToScreen(t.x + next.x, t.y + next.y), ToScreen(p.x + n.x, p.y + n.y)};
    DrawSpriteQuad(quad, cornerColor, secondColor, proto->image, false, false, proto->flags & PROTO_ADDITIVE, 0);
}

uint16_t cStair::GetPathFlags()
{
    auto* first = dynamic_cast<cStair*>(Sibling(0));
    return first != nullptr ? first->pathFlags : pathFlags;
}

float cStair::GetPathSlope() { return slope; }

uint32_t cStair::GetFolderPosition() { return FolderPosition(); }

void cStair::PlaceByHero(const vec2& centre)
{
    const vec2 now = GetCenter();
    x += centre.x - now.x;
    y += centre.y - now.y;
    bent = 1;
    velocity = {0, 0};
}
