// The hero on paths: choosing an object to grab, the attach point on
// ladders, swinging ropes and straight ropes, the hang modes with the
// pendulum, leaving a path, and the Advance that completes every attachment
// and bends ropes to the hero's hand.
#include <algorithm>
#include <cmath>

#include "game/hero/hero.hpp"
#include "game/hero/hero_links.hpp"
#include "game/world/folder.hpp"

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kClimbStep = 1.5f;
// The hand hangs this far above the box top on a straight rope.
constexpr float kStraightRopeHandOffset = -15.0f;
// A straight rope sags this far at its middle under the hero.
constexpr float kRopeSag = 30.0f;
// Below these a length counts as none: nothing is divided by it.
constexpr float kTinyLength = 0.0001f;
// Horizontal distances up to this are not divided by in BendPath.
constexpr float kTinyAlong = 0.001f;

// The two bits are compared together, because a ladder also carries the bit that marks a swinging
// rope.
constexpr uint16_t kPathKind = kHeroPathStatic | kHeroPathSwinging;

bool IsSwingingRope(uint16_t pathFlags) { return (pathFlags & kPathKind) == kHeroPathSwinging; }
bool IsLadder(uint16_t pathFlags) { return (pathFlags & kPathKind) == kPathKind; }
bool IsStraightRope(uint16_t pathFlags) { return (pathFlags & kPathKind) == 0; }

float Clamp(float value, float limit) { return std::max(-limit, std::min(limit, value)); }

// The share of a rope below the hand, 1 for a rope without length (its
// first and last points coincide).
float RopeShare(float position, float length) { return length > kTinyLength ? position / length : 1.0f; }

// This and LastPoint need a folder with children. Callers get that guarantee by having a non-null
// AttachedStair first.
cInstance* FirstPoint(cFolder* folder) { return folder->GetChildren().At<cInstance>(0); }
cInstance* LastPoint(cFolder* folder) { return folder->GetChildren().At<cInstance>(folder->GetChildren().count - 1); }

bool SameFolder(cInstance* a, cInstance* b)
{
    return a != nullptr && b != nullptr && a->GetParent() != nullptr && a->GetParent() == b->GetParent();
}

}  // namespace

// ---- what the hero hangs on

cHeroStair* cHero::AttachedStair()
{
    // A non-null result guarantees a parent folder with at least one child, which the path methods
    // rely on without testing again. The object may still be a mere candidate; IsOnStair adds the
    // test for really hanging.
    cInstance* object = ride.attachedObject.Get();
    if (object == nullptr || object->GetParent() == nullptr || object->GetParent()->GetChildren().count == 0)
        return nullptr;
    return dynamic_cast<cHeroStair*>(object);
}

// The point that is held on the path. It depends on rope.handOffset, which FindAttachPoint sets
// for the kind of path, so that offset must be right before this is called.
vec2 cHero::HandPoint() const { return {x, y + boxY + rope.handOffset}; }

bool cHero::IsOnStair() { return ride.attached && ride.riding && AttachedStair() != nullptr; }

bool cHero::IsOnCannon() { return ride.attached && ride.riding && dynamic_cast<cHeroCannon*>(ride.attachedObject.Get()) != nullptr; }

bool cHero::IsHelpless() const { return life.deathState != DEATH_NONE || life.winState != WIN_NONE || life.spawning; }

// True only on the tick the button goes down, so holding jump does not repeat it.
bool cHero::NewJumpPress() const { return !inputLocked && jump && jump != previousJump; }

// The input lock silences the key but not steerY. Key and steering can disagree, making DownHeld
// and UpHeld both true; UpdateHanging then lets down win.
bool cHero::DownHeld() const { return (!inputLocked && vertical > 0) || steerY > 0; }

bool cHero::UpHeld() const { return (!inputLocked && vertical < 0) || steerY < 0; }

// ---- grabbing

bool cHero::OfferGrabCandidate(cInstance* other)
{
    // Returning true means the object is of a grabbable kind and OnContact is done with it, even
    // if it was not chosen. The choice itself is only a candidate in attachedObject; ride.attached
    // stays untouched here.
    bool qualifies = false;
    if (dynamic_cast<cHeroStair*>(other) != nullptr) {
        // Records that the path the hero last hung on is still being touched. Advance uses this to
        // keep blocking a new grab of it.
        if (SameFolder(ride.lastHungObject.Get(), other))
            ride.touchedLastObject.Set(ride.lastHungObject.Get());
        // A chain needs at least two links to have a length to hang on.
        qualifies = !ride.attached && other->GetParent() != nullptr && other->GetParent()->GetChildren().count > 1;
    } else if (auto* pad = dynamic_cast<cHeroJumpad*>(other)) {
        qualifies = pad->IsJumpadActive();
    } else if (dynamic_cast<cHeroCannon*>(other) != nullptr) {
        qualifies = true;
    } else {
        return false;
    }
    // While the hero rides something, nothing else takes its place.
    if (!qualifies || ride.attached)
        return true;

    const vec2 at = other->GetPosition();
    vec2 origin, size;
    other->GetLocalBox(origin, size);
    const float left = at.x + origin.x, top = at.y + origin.y;
    const float right = left + size.x, bottom = top + size.y;
    // Distance is taken between the lower right corners of the two boxes and kept squared, since
    // it is only compared.
    const float dx = right - (x + boxX + boxWidth), dy = bottom - (y + boxY + boxHeight);
    const float d2 = dx * dx + dy * dy;
    // Only a strictly nearer object replaces the present candidate; on a tie the earlier one
    // stays.
    if (ride.attachedObject.Get() != nullptr && !(d2 < ride.attachDistance))
        return true;

    float zoneLeft = 0, zoneRight = 0, zoneTop = 0, zoneBottom = 0;
    // The grab zone is narrower than the body: a quarter of the box's width and its upper sixth. A
    // box from -20 to 20 gives -5 to 5 around x.
    SweptSpan(zoneLeft, zoneRight, x, velocity.x, 0.25f * boxX, 0.25f * boxWidth);
    SweptSpan(zoneTop, zoneBottom, y, velocity.y, boxY, boxHeight / 6.0f);
    if (zoneLeft < right && left < zoneRight && zoneTop < bottom && top < zoneBottom) {
        ride.attachedObject.Set(other);
        ride.attachDistance = d2;
    }
    return true;
}

bool cHero::CanGrabPath()
{
    if (IsHelpless())
        return false;
    // A held jump blocks grabbing until the hero falls, so a jump off a path is not caught again
    // on the way up.
    if (!inputLocked && jump && velocity.y <= 0.0f)
        return false;
    cInstance* candidate = ride.attachedObject.Get();
    cHeroStair* stair = AttachedStair();
    if (candidate == nullptr || ride.attached || stair == nullptr)
        return false;
    const uint16_t pathFlags = stair->GetPathFlags();
    const bool hungHere = SameFolder(ride.lastHungObject.Get(), candidate);
    // In the air, ladders and swinging ropes can be caught while rising or falling, the other
    // paths only while falling. The path last hung on is refused until Advance forgets it.
    if (land.airborne)
        return !hungHere && ((pathFlags & kHeroPathSwinging) || velocity.y > 0.0f);
    const bool down = vertical > 0 || steerY > 0;
    // From the ground only a ladder can be entered, and only downwards. Its last link is refused
    // because nothing is left to climb below it: with 8 links, positions 0 to 6 pass and 7 does
    // not.
    return IsLadder(pathFlags) && !hungHere && down &&
           stair->GetFolderPosition() + 1 != candidate->GetParent()->GetChildren().count;
}

bool cHero::FindAttachPoint(vec2& out)
{
    // Gives the hero position that puts the hand on the path, and returns whether the hand is
    // within it. On the way it fills handOffset, pathPosition and pathLength, which
    // SwingFromMomentum and UpdateHanging read later.
    cHeroStair* stair = AttachedStair();
    if (stair == nullptr) {
        out = {x, y};
        return false;
    }
    cFolder* folder = ride.attachedObject.Get()->GetParent();
    const uint16_t pathFlags = stair->GetPathFlags();
    bool onPath = false;
    if (pathFlags & kHeroPathSwinging) {
        // Must come before HandPoint, which would otherwise use the offset left by an earlier
        // path.
        rope.handOffset = 0.0f;
        float distance = 0.0f;
        onPath = PathDistanceOfPoint(folder, HandPoint(), distance);
        PathPointAtDistance(distance, folder, out);
        rope.pathPosition = distance;
        const vec2 first = FirstPoint(folder)->GetCenter(), last = LastPoint(folder)->GetCenter();
        // This is the straight distance between the end links, not the sum of the segments.
        rope.pathLength = Vec2Length(vec2{last.x - first.x, last.y - first.y});
    } else {
        rope.handOffset = kStraightRopeHandOffset;
        const vec2 p0 = FirstPoint(folder)->GetCenter(), p1 = LastPoint(folder)->GetCenter();
        // Positions on a straight rope are horizontal distances from the first link, which must be
        // the left one. With links at x 100 and 300, slope 0.1 and the hero at 150, the position
        // is 50 and the rope lies 5 lower than at its start.
        rope.pathPosition = x - p0.x;
        if (x < p0.x) {
            out = p0;
        } else if (x > p1.x) {
            out = p1;
        } else {
            out = {x, p0.y + stair->GetPathSlope() * rope.pathPosition};
            onPath = true;
        }
        rope.pathLength = p1.x - p0.x;
    }
    // Turns the hand's height back into the hero's y, the reverse of HandPoint. With boxY -60 and
    // offset -15 the hero's y is 75 below the path point.
    out.y -= boxY + rope.handOffset;
    return onPath;
}

void cHero::Attach()
{
    mask = uint16_t(mask & ~MASK_ONE_WAY_TERRAIN);
    ride.riding = 1;
    cHeroStair* stair = AttachedStair();
    // Paths without the swinging bit start at rest; the others keep the swing they already have.
    if (stair != nullptr && !(stair->GetPathFlags() & kHeroPathSwinging))
        rope.angle = rope.swing = rope.drive = 0.0f;
}

void cHero::SwingFromMomentum()
{
    // Turns running or falling sideways speed into swing. It needs pathPosition and pathLength
    // from FindAttachPoint. The gain is 2 * velocity.x / pathLength, fading to nothing as the rope
    // nears horizontal: speed 5 on a rope of 200 gives 0.05 when it hangs straight, 0.025 at 45
    // degrees.
    rope.angle = rope.swing = rope.drive = 0.0f;
    cHeroStair* stair = AttachedStair();
    if (stair == nullptr || !IsSwingingRope(stair->GetPathFlags()))
        return;
    const vec2 anchor = FirstPoint(ride.attachedObject.Get()->GetParent())->GetCenter();
    const vec2 hand = HandPoint();
    // The angle is 0 straight down and positive with the hand to the right of the anchor.
    rope.angle = kHalfPi - std::atan2(hand.y - anchor.y, hand.x - anchor.x);
    if (rope.angle > kPi)
        rope.angle = kPi - rope.angle;
    // A rope whose first and last points coincide has no length to share
    // the momentum over: it takes none.
    if (std::fabs(rope.angle) < kHalfPi && rope.pathPosition > 0.1f && rope.pathLength > kTinyLength)
        rope.swing += (2.0f * velocity.x / rope.pathPosition) * (1.0f - std::fabs(rope.angle) / kHalfPi) * rope.pathPosition /
                     rope.pathLength;
}

// ---- hanging

bool cHero::LeavePath()
{
    // True means the hero lets go this tick. A helpless hero just drops, without any impulse.
    if (IsHelpless())
        return true;
    cHeroStair* stair = AttachedStair();
    const uint16_t pathFlags = stair != nullptr ? stair->GetPathFlags() : 0;
    // Swing times length is the sideways speed of the rope's end: a swing of 0.05 on a length of
    // 200 throws the hero off at about 10.
    const vec2 swingOff{std::sin(rope.swing) * rope.pathLength, -3.0f};
    if (NewJumpPress()) {
        if (pathFlags & kHeroPathSwinging) {
            if (steerY <= 0)
                ApplyImpulse(vec2{0.0f, -1.7f}, swingOff, 500);
        } else if (view.pointerOffsetY <= 0) {
            ApplyImpulse(vec2{0.0f, -2.0f}, vec2{0.0f, -3.0f}, 500);
        }
        return true;
    }
    // Pressing or releasing slink both count as a change and drop the hero without a push.
    if (!inputLocked && slink != previousSlink)
        return true;
    // A fresh up press hops off upwards, a fresh down press simply lets go. Ladders and swinging
    // ropes skip this because up and down climb there.
    if (!(pathFlags & kHeroPathSwinging) && !inputLocked && vertical != previousVertical && vertical != 0) {
        if (vertical < 0)
            ApplyImpulse(vec2{0.0f, -2.0f}, vec2{0.0f, -3.0f}, 500);
        return true;
    }
    if (IsLadder(pathFlags) && !inputLocked && keyboardHorizontal != previousKeyboardHorizontal &&
        keyboardHorizontal != 0) {
        if (vertical < 0)
            ApplyImpulse(vec2{0.0f, -1.7f}, swingOff, 500);
        else
            velocity.x += swingOff.x;  // steps off sideways
        return true;
    }
    return false;
}

bool cHero::UpdateHanging()
{
    // Moves the hero along the path by choosing a velocity, not by setting the position. False
    // means the hanging is over; the ride flags are left for the caller to clear.
    cHeroStair* stair = AttachedStair();
    if (stair == nullptr)
        return false;
    // Checked before any movement, so the impulse of a jump is not overwritten by the velocity set
    // further down.
    if (LeavePath()) {
        PlaySound("HERO_JUMP");
        return false;
    }
    cFolder* folder = ride.attachedObject.Get()->GetParent();
    const uint16_t pathFlags = stair->GetPathFlags();
    const bool alongPolyline = (pathFlags & kPathKind) != 0;
    const vec2 p0 = FirstPoint(folder)->GetCenter();

    if (alongPolyline) {
        // The position is measured afresh from where the hand really is, so a hero pushed off the
        // path lets go.
        if (!PathDistanceOfPoint(folder, HandPoint(), rope.pathPosition))
            return false;
    } else {
        rope.pathPosition = x - p0.x;
        if (rope.pathPosition < 0.0f || rope.pathPosition > rope.pathLength)
            return false;
    }
    // The climbing animations step only with movement.
    player.ClearFlag(ANIM_PLAYING);

    const bool down = DownHeld(), up = UpHeld();
    const int8_t h = inputLocked ? 0 : horizontal;
    AmbientSound& climbSound = ambientSounds[(pathFlags & kHeroPathStatic) ? AMBIENT_STAIR : AMBIENT_ROPE];
    if (pathFlags & kHeroPathSwinging) {
        PlayAction((pathFlags & kHeroPathStatic) ? HERO_STAIR : HERO_V_ROPE, true);
        // Positions grow from the first link, so climbing down adds.
        const float step = down ? kClimbStep : up ? -kClimbStep : 0.0f;
        rope.pathPosition += step;
        if (step != 0.0f) {
            StepAnimForwardLoop(player);
            UpdateAmbientSound(climbSound);
        }
    } else if (std::fabs(stair->GetPathSlope()) > 0.01f) {
        PlayAction(HERO_D_ROPE, true);
        // The slope speeds up the slide each tick, up to 5 either way. A slope of 0.5 adds 0.05 a
        // tick, and climbing adds or takes 1.5 on top without being stored in swing.
        rope.swing = Clamp(rope.swing + stair->GetPathSlope() * 0.1f, 5.0f);
        const float step = rope.swing + (h > 0 ? kClimbStep : h < 0 ? -kClimbStep : 0.0f);
        rope.pathPosition += step;
        if (rope.pathPosition <= 0.0f || rope.pathPosition >= rope.pathLength) {
            if (h > 0)
                FaceRight();
            else if (h < 0)
                FaceLeft();
        } else if (step > 0.1f) {
            FaceRight();
        } else if (step < 0.01f) {
            FaceLeft();
        }
    } else {
        PlayAction(HERO_H_ROPE, true);
        if (h != 0) {
            rope.pathPosition += h > 0 ? kClimbStep : -kClimbStep;
            StepAnimForwardLoop(player);
            if (h > 0)
                FaceRight();
            else
                FaceLeft();
            UpdateAmbientSound(climbSound);
        }
    }

    vec2 target;
    if (alongPolyline) {
        // The position stays within the path: the pendulum below hangs the
        // hero at that length.
        PathPointAtDistance(rope.pathPosition, folder, target);
    } else {
        // Stops the hero at the ends. Since the range test above includes both ends, he keeps
        // hanging there on the next tick.
        rope.pathPosition = std::max(0.0f, std::min(rope.pathPosition, rope.pathLength));
        const float targetX = p0.x + rope.pathPosition;
        const float dx = std::fabs(p0.x - targetX), half = rope.pathLength / 2.0f;
        // A rope without length (its ends share x) does not sag.
        float sag = 0.0f;
        // The sag rises evenly to the middle and falls again: on a length of 200 it is 15 at 50,
        // 30 at 100 and 15 at 150.
        if (half > kTinyLength)
            sag = dx < half ? kRopeSag * dx / half : kRopeSag * (1.0f - (dx - half) / half);
        target = {targetX, p0.y + dx * stair->GetPathSlope() + sag};
    }
    // Only the target is replaced; the pathPosition settled above serves as the pendulum's radius.
    if (IsSwingingRope(pathFlags))
        target = SwingPendulum(p0);

    const vec2 hand = HandPoint();
    // Exactly the step that brings the hand to the target when Advance adds the velocity.
    velocity = {target.x - hand.x, target.y - hand.y};

    if (!(pathFlags & kHeroPathSwinging)) {
        if (h != 0)
            view.cameraLookX = land.facing == 0 ? 1 : -1;
        else
            view.cameraHoldX = 1;
    } else if (down) {
        view.cameraLookY = 1;
    } else if (up) {
        view.cameraLookY = -1;
    } else {
        view.cameraHoldY = 1;
    }
    return true;
}

vec2 cHero::SwingPendulum(const vec2& anchor)
{
    // Three values feed each other: drive changes swing, swing changes angle. Damping comes first,
    // so without pumping the motion dies down.
    rope.swing *= 0.97f;
    rope.drive *= 0.986f;
    const vec2 hand = HandPoint();
    // Read from the hand's real place, so terrain that held the hero back also holds back the
    // pendulum.
    rope.angle = AngleDifference(kHalfPi, std::atan2(hand.y - anchor.y, hand.x - anchor.x));
    if (rope.pathPosition <= 0.1f) {
        rope.swing = rope.drive = 0.0f;
    } else if (!inputLocked && horizontal != previousHorizontal && horizontal != 0) {
        // A new press pumps the swing; short ropes and the rope's upper 50
        // units pump less.
        const float push = 0.02f * float(horizontal);
        // At position 10 on a rope of 40 the push is halved to 0.01, as it is at 12.5 on a long
        // rope. The two long-rope cases meet at 50, where the root is 1.
        if (rope.pathLength <= 50.0f)
            rope.drive += push * std::sqrt(RopeShare(rope.pathPosition, rope.pathLength));
        else if (rope.pathPosition >= 50.0f)
            rope.drive += push;
        else
            rope.drive += push * std::sqrt(rope.pathPosition / 50.0f);
    }
    // Pulls back towards straight down, by 0.001 at 45 degrees and 0.002 at horizontal.
    rope.drive -= rope.angle * 0.002f / kHalfPi;
    rope.drive = Clamp(rope.drive, 0.06283186f);
    rope.swing = Clamp(rope.swing, 0.31415927f);
    // The limit is applied before this tick's swing is added, so the result can pass horizontal
    // slightly.
    rope.angle = Clamp(rope.angle, kHalfPi);
    rope.swing += rope.drive * 0.014f;
    rope.angle += rope.swing;
    return {anchor.x + std::sin(rope.angle) * rope.pathPosition, anchor.y + std::cos(rope.angle) * rope.pathPosition};
}

// ---- the end of the tick

void cHero::Advance()
{
    x += velocity.x;
    y += velocity.y;
    if (cInstance* source = life.pendingDamageSource.Get()) {
        // The source is cleared before the impact, so one contact deals its damage once.
        life.pendingDamageSource.Clear();
        OnImpact(life.pendingDamage, source, vec2{0, 0}, 1);
    }

    cInstance* object = ride.attachedObject.Get();
    // Attached but not riding means the hero was moving to the object. This tick settles it: he
    // either starts riding or loses the object.
    if (object != nullptr && ride.attached && !ride.riding) {
        bool arrived = false;
        if (AttachedStair() != nullptr) {
            vec2 point;
            arrived = FindAttachPoint(point);
            if (arrived)
                Attach();
        } else {
            const vec2 centre = GetCenter(), at = object->GetPosition();
            // Cannons and jump pads need the box centre almost exactly on the object's position,
            // so the approach must end there in a single step.
            arrived = std::fabs(centre.x - at.x) <= 0.001f && std::fabs(centre.y - at.y) <= 0.001f;
            if (arrived)
                ride.riding = 1;
        }
        if (!arrived) {
            ride.attached = 0;
            ride.attachedObject.Clear();
        }
        // The approach speed served only for that one move and must not carry on, whether or not
        // it arrived.
        velocity = {0, 0};
    }

    // Runs after the move and the attachment, so the rope follows the hand's final place, even on
    // the tick it is caught.
    if (IsOnStair())
        BendPath();

    if (!ride.attached && ride.lastHungObject.Get() != nullptr) {
        // The block on the last path lasts while it is still touched. Landing, or a fall that has
        // just ended, lifts it at once.
        ride.lastHungObject.Set(ride.touchedLastObject.Get());
        if (land.airtimeTicks == 0 || (land.previousVelocity.y > 0.0f && velocity.y <= 0.0f))
            ride.lastHungObject.Clear();
    }
}

void cHero::BendPath()
{
    // Call only while IsOnStair holds, as the stair is used without a null test.
    cHeroStair* stair = AttachedStair();
    cFolder* folder = ride.attachedObject.Get()->GetParent();
    const uint16_t pathFlags = stair->GetPathFlags();
    const cPtrList& points = folder->GetChildren();
    const vec2 hand = HandPoint();
    const vec2 p0 = FirstPoint(folder)->GetCenter();
    const auto place = [](cInstance* point, const vec2& centre) {
        if (auto* link = dynamic_cast<cHeroStair*>(point))
            link->PlaceByHero(centre);
    };

    if (IsSwingingRope(pathFlags)) {
        vec2 direction{hand.x - p0.x, hand.y - p0.y};
        Vec2Normalize(direction);
        float along = 0.0f;
        // The first link is the anchor and stays. The following ones are laid on the line to the
        // hand at their summed segment lengths, ending with the first one beyond pathPosition - 2.
        // With segments of 20 and position 50, links go to 20, 40 and 60; those below hang freely.
        for (uint32_t i = 1; i < points.count; ++i) {
            const cPathPoint* before = points.At<cInstance>(i - 1)->AsWayPoint();
            along += before != nullptr ? before->segmentLength : 0.0f;
            place(points.At<cInstance>(i), vec2{p0.x + direction.x * along, p0.y + direction.y * along});
            if (along > rope.pathPosition - 2.0f)
                break;
        }
        return;
    }
    // Ladders and fixed polylines keep their shape.
    if (!IsStraightRope(pathFlags))
        return;
    const vec2 p1 = LastPoint(folder)->GetCenter();
    // Both end links stay put and inner links keep their x; only the height changes, onto the
    // straight lines from the ends to the hand. With the first link at (100, 50) and the hand at
    // (200, 90), a link at x 150 goes to 70.
    for (uint32_t i = 1; i + 1 < points.count; ++i) {
        cInstance* point = points.At<cInstance>(i);
        const float c = point->GetCenter().x;
        if (c < hand.x && std::fabs(hand.x - p0.x) > kTinyAlong)
            place(point, vec2{c, hand.y - (hand.x - c) * (hand.y - p0.y) / (hand.x - p0.x)});
        else if (c >= hand.x && std::fabs(p1.x - hand.x) > kTinyAlong)
            place(point, vec2{c, p1.y - (p1.x - c) * (p1.y - hand.y) / (p1.x - hand.x)});
    }
}
