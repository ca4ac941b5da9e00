// The camera's follow, look-ahead, clamp and shake.
#include "game/world/camera.hpp"

#include <cmath>

#include "game/world/context.hpp"
#include "game/world/world.hpp"

// The look-ahead moves towards its target with a capped, damped velocity;
// a held axis counts its difference as 0.
void cCamera::StepLookAhead()
{
    cCamera& c = *this;
    const float dx = c.holdX ? 0.0f : c.lookTarget.x - c.lookOffset.x;
    const float dy = c.holdY ? 0.0f : c.lookTarget.y - c.lookOffset.y;
    vec2 step{dx, dy};
    const float stepLength = Vec2Length(step);
    // Shortens the pull to length 10 but keeps its direction: a difference of (120, 0) becomes
    // (10, 0) and adds 0.08 to the velocity.
    if (stepLength > 10.0f) {
        step.x = step.x / stepLength * 10.0f;
        step.y = step.y / stepLength * 10.0f;
    }
    c.lookVelocity.x += step.x * 0.008f;
    c.lookVelocity.y += step.y * 0.01f;
    const float speed = Vec2Length(c.lookVelocity);
    if (speed > 5.0f) {
        c.lookVelocity.x = c.lookVelocity.x / speed * 5.0f;
        c.lookVelocity.y = c.lookVelocity.y / speed * 5.0f;
    }
    // The offset moves before the damping, which therefore shows from the next tick. A held axis
    // gets no new pull, but its leftover velocity still moves it while it dies away.
    c.lookOffset.x += c.lookVelocity.x;
    c.lookOffset.y += c.lookVelocity.y;
    const float ax = std::fabs(dx), ay = std::fabs(dy);
    // Damping grows stronger near the target so that the look-ahead settles: the factor is 0.9
    // from a distance of 50 on, 0.8 at 25 and 0.7 at 0. The distance is the full one, not the
    // shortened step.
    c.lookVelocity.x *= ax < 50.0f ? 0.7f + 0.2f * ax / 50.0f : 0.9f;
    c.lookVelocity.y *= ay < 50.0f ? 0.7f + 0.2f * ay / 50.0f : 0.9f;
}

namespace {

// Horizontal follow: nothing within 30, a quadratic pull out to 130, and
// beyond 130 the camera trails at exactly 130.
float FollowX(float d)
{
    if (d < -30.0f) {
        if (d < -130.0f)
            return d + 130.0f;
        const float t = (d + 30.0f) / -100.0f;
        // The square is positive, so the second factor carries the sign: d = -80 gives t = 0.5 and
        // a move of -12.5.
        return t * t * (d + 30.0f);
    }
    if (d > 30.0f) {
        if (d > 130.0f)
            return d - 130.0f;
        const float t = (d - 30.0f) / 100.0f;
        return t * t * (d - 30.0f);
    }
    return 0.0f;
}

// Vertical follow: nothing within 80, a quadratic pull out to 160, and
// beyond 160 the camera trails at 80.
float FollowY(float v)
{
    if (v < -80.0f) {
        if (v < -160.0f)
            return v + 80.0f;
        const float t = (v + 80.0f) / -80.0f;
        return t * t * (v + 80.0f);
    }
    if (v > 80.0f) {
        // At v = 160 both formulas give 80, so the pull has no jump where they meet. Halfway, v =
        // 120 gives t = 0.5 and a move of 10.
        if (v > 160.0f)
            return v - 80.0f;
        const float t = (v - 80.0f) / 80.0f;
        return t * t * (v - 80.0f);
    }
    return 0.0f;
}

// A fraction in [-1, 1] from the shared generator: the new state's upper
// half as a signed number over 32767.
float NextShakeFraction()
{
    // The arithmetic is unsigned because it is meant to wrap; signed overflow would be undefined.
    gRandomState = int32_t(uint32_t(gRandomState) * 214013u + 2531011u);
    return float(gRandomState >> 16) / 32767.0f;
}

}  // namespace

void cCamera::StepShake()
{
    cCamera& c = *this;
    // The offset is zeroed on the call after the count reaches 0, not on the one that uses up the
    // last period.
    if (c.shakeCount == 0) {
        c.shakeOffset = vec2{};
        return;
    }
    c.shakeTicks -= 1;
    if (c.shakeTicks <= 0)
        c.shakeCount -= 1;
    // A copy, so that the fade below does not wear down the stored amplitude.
    vec2 a = c.shakeAmplitude;
    if (c.shakeDuration > 0) {
        // The ratio falls towards 0 as the ticks run out: with 30 of 60 left the factor is
        // sin(0.5), about 0.48.
        const float fade = std::sin(float(c.shakeTicks) / float(c.shakeDuration));
        a.x *= fade;
        a.y *= fade;
    }
    // The generator is shared, so changing the number or order of these draws changes the values
    // its other users get.
    const float r1 = NextShakeFraction();
    const float r2 = NextShakeFraction();
    c.shakeOffset = vec2{r2 * a.x, r1 * a.y};
}

vec2 UpdateCamera(cCamera* camera, const vec2& target)
{
    cCamera& c = *camera;
    vec2 result;
    // Snapping leaves the look-ahead's offset and velocity untouched.
    if (c.snap) {
        c.position = target;
        result = c.position;
    } else {
        c.StepLookAhead();
        c.position.x += FollowX(target.x - c.position.x);
        c.position.y += FollowY(target.y - c.position.y);
        result = vec2{c.position.x + c.lookOffset.x, c.position.y + c.lookOffset.y};
    }
    // Only the returned point is clamped; the followed position may lie outside the level. The
    // shake comes after the clamp, so at a border it can still move the view past the limit.
    ClampCamera(result, camera);
    c.StepShake();
    result.x += c.shakeOffset.x;
    result.y += c.shakeOffset.y;
    return result;
}

void ClampCamera(vec2& point, const cCamera* camera)
{
    if (camera->context == nullptr || camera->context->GetWorld() == nullptr)
        return;
    const cWorld& world = *camera->context->GetWorld();
    // Integer halves, each truncated toward zero, as the world keeps them.
    const float halfX = float(world.GetLevelWidth() / 2 - world.GetViewWidth() / 2);
    // Level coordinates are centred on 0, so the limits are symmetric: a level height of 2000 and
    // a view height of 800 let the centre run from -600 to 600.
    const float halfY = float(world.GetLevelHeight() / 2 - world.GetViewHeight() / 2);
    if (point.x < -halfX)
        point.x = -halfX;
    else if (point.x > halfX)
        point.x = halfX;
    if (point.y < -halfY)
        point.y = -halfY;
    else if (point.y > halfY)
        point.y = halfY;
    // Applied after the level limits, so the cap wins over them.
    if ((world.GetSettings()[SETTING_FLAGS] & kLevelFlagCapCamera) && point.y > -80.0f)
        point.y = -80.0f;
}

void InitCamera(const vec2& start, cContext* context, cCamera* camera)
{
    cCamera& c = *camera;
    // Set before the camera step below, whose clamp reads the level size through this context.
    c.context = context;
    c.lookTarget = vec2{};
    c.position = start;
    c.lookOffset = vec2{};
    c.lookVelocity = vec2{};
    // The target equals the position and the look-ahead is zero, so the follow adds nothing and
    // the step serves to clamp the start point.
    const vec2 view = UpdateCamera(camera, start);
    if (context != nullptr && context->GetWorld() != nullptr)
        SetView(context->GetWorld()->GetViewWidth(), context->GetWorld()->GetViewHeight(), context->GetWorld(), view.x, view.y);
    c.shakeCount = 0;
    c.shakeOffset = vec2{};
    c.shakeAmplitude = vec2{};
    c.shakeTicks = -1;
    c.shakeDuration = -1;
    c.snap = 0;
    c.holdX = 0;
    c.holdY = 0;
}

void UpdateCameraAndView(cCamera* camera, const vec2& target)
{
    // The camera steps even without a world; only the view is then left alone.
    const vec2 view = UpdateCamera(camera, target);
    if (camera->context != nullptr && camera->context->GetWorld() != nullptr)
        SetViewCenter(view.x, view.y, camera->context->GetWorld());
}
