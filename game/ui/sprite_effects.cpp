/*
 * Animates and draws small decorations of the menus and the map. For the sprites with keys of
 * their own, ReadOwnProperties turns the property list into settings and a start state, Update
 * moves that state on by one step without using its argument, and Draw shows it. Eyes, glow and
 * animation count 10 ms an update, while cloud and leaf count in updates. The cloud and the leaf
 * work out their scale and centre once, in ReadOwnProperties, so it must run before the first
 * Update or Draw, and again after a change of rectangle.
 */
#include "game/ui/sprite_effects.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "framework/app/rand.hpp"
#include "framework/graphics/graphics.hpp"
#include "framework/graphics/image.hpp"
#include "framework/graphics/matrix.hpp"
#include "game/ui/object_factory.hpp"
#include "game/world/game_services.hpp"
#include "game/world/math_helpers.hpp"

namespace {

constexpr float kPi = 3.14159265f;
constexpr int kTickMs = 10;

// delay = base + noise * v / 32768 with v the next draw of the shared
// generator, in integer arithmetic.
int RandomDelay(int base, int noise)
{
    // The sum is made in 64 bits and then clamped, because two large values from the data could
    // overflow an int. A base of 2000 and a noise of 1000 with v = 16384 give 2500.
    const int64_t delay = int64_t(NextRandom(gRandomState, noise)) + base;
    return int(std::clamp<int64_t>(delay, INT32_MIN, INT32_MAX));
}

}  // namespace

bool UiImageHasPixels(const Orvo::Image* image)
{
    return image != nullptr && image->width > 0 && image->height > 0;
}

int UiApplicationWidth()
{
    constexpr int kConfiguredWidth = 800;
    return gGameServices != nullptr ? gGameServices->ScreenWidth() : kConfiguredWidth;
}

// ------------------------------------------------------------------ cloud

void sSpriteOblako::ReadOwnProperties()
{
    // The first velocity given counts.
    bool velocityRead = false;
    for (const ObjectProperty& property : properties) {
        if (property.name == "_floatVelocity" && !velocityRead) {
            velocity = PropertyFloat(property.value);
            velocityRead = true;
        }
    }
    if (UiImageHasPixels(image)) {
        scaleX = float(width) / float(image->width);
        scaleY = float(height) / float(image->height);
    }
    // The half is taken in whole pixels, just as in Update, so that centre minus half gives back
    // x: x = 10 and width 101 give 60, and 60 - 50 = 10.
    centreX = float(x + width / 2);
    centreY = float(y + height / 2);
    wrapped = false;
}

void sSpriteOblako::Update(int)
{
    const int appWidth = UiApplicationWidth();
    const float half = float(width / 2);
    centreX += velocity;
    if (velocity < 0.0f) {
        if (centreX - half < 0.0f)
            wrapped = true;
        // Once the cloud is wholly out, the copy drawn at the other side takes over as the cloud
        // itself. With width 100, screen 800 and velocity -1, the copy appears at centre 49 and is
        // drawn at 849; at centre -51 the cloud jumps to 749 and needs no copy.
        if (centreX + half < 0.0f) {
            wrapped = false;
            centreX += float(appWidth);
        }
    } else {
        if (centreX + half > float(appWidth))
            wrapped = true;
        if (centreX - half > float(appWidth)) {
            wrapped = false;
            centreX -= float(appWidth);
        }
    }
}

void sSpriteOblako::Draw(Orvo::Graphics* g)
{
    if (!UiImageHasPixels(image))
        return;
    Orvo::Transform2D scale;
    scale.Scale(scaleX, scaleY);
    g->DrawImageTransformF(image, scale, centreX, centreY);
    if (wrapped) {
        const float jump = float(UiApplicationWidth());
        // The second copy lies one screen width behind the movement, which puts the part cut off
        // at one edge at the opposite edge.
        g->DrawImageTransformF(image, scale, velocity < 0.0f ? centreX + jump : centreX - jump, centreY);
    }
}

// ------------------------------------------------------------------- leaf

void sSpriteLeaf::ReadOwnProperties()
{
    // The default is already in updates, while the key is divided by ten to get there: 3000
    // becomes 300, and a value below 10 becomes 0, which means no swing. The product is 64-bit so
    // that a large key cannot overflow.
    int periodUpdates = 5000;
    for (const ObjectProperty& property : properties) {
        if (property.name == "_floatAngleBase")
            baseAngle = PropertyFloat(property.value) * kUiDegreesToRadians;
        else if (property.name == "_floatAngleDelta")
            amplitude = PropertyFloat(property.value) * kUiDegreesToRadians;
        else if (property.name == "_intCenterX")
            pivotX = -float(PropertyInt(property.value));
        else if (property.name == "_intCenterY")
            pivotY = -float(PropertyInt(property.value));
        else if (property.name == "_intPeriod")
            periodUpdates = int(int64_t(PropertyInt(property.value)) * 100 / 1000);
    }
    centreX = float(x) + float(width) * 0.5f;
    centreY = float(y) + float(height) * 0.5f;
    if (UiImageHasPixels(image)) {
        scaleX = float(width) / float(image->width);
        scaleY = float(height) / float(image->height);
    }
    // A period shorter than one update has no swing: the leaf rests at its
    // base angle and draws no random start.
    phaseStep = periodUpdates > 0 ? kPi / float(periodUpdates) : 0.0f;
    // One period covers half a turn of the sine, so 300 updates give steps of pi / 300 and a full
    // swing to and fro takes 600. The start is a random number of such steps.
    phase = periodUpdates > 0 ? float(RandRange(periodUpdates)) * phaseStep : 0.0f;
    // Set here as well as in Update, so that a Draw before the first Update already has the right
    // angle.
    angle = std::sin(phase) * amplitude + baseAngle;
}

void sSpriteLeaf::Update(int)
{
    // Wrapping changes nothing for the sine but keeps the phase small; a float that grew without
    // end would in time swallow the tiny step.
    phase = std::fmod(phase + phaseStep + 2.0f * kPi, 2.0f * kPi);
    angle = std::sin(phase) * amplitude + baseAngle;
}

void sSpriteLeaf::Draw(Orvo::Graphics* g)
{
    if (!UiImageHasPixels(image))
        return;
    // The turn stands between a move by the pivot and the move back, which makes the leaf swing
    // about the pivot instead of its centre. The calls build on each other, so their order
    // matters.
    Orvo::Matrix3 m;
    m.Translate(pivotX, pivotY);
    m.Rotate(angle);
    m.Scale(scaleX, scaleY);
    m.Translate(-pivotX, -pivotY);
    g->DrawImageMatrix(image, m, centreX, centreY);
}

// ------------------------------------------------------------------- eyes

void sSpriteEyes::ReadOwnProperties()
{
    for (const ObjectProperty& property : properties) {
        if (property.name == "_intHideBaseDelay")
            hideBaseDelay = PropertyInt(property.value);
        else if (property.name == "_intHideNoiseDelay")
            hideNoiseDelay = PropertyInt(property.value);
        else if (property.name == "_intShowBaseDelay")
            showBaseDelay = PropertyInt(property.value);
        else if (property.name == "_intShowNoiseDelay")
            showNoiseDelay = PropertyInt(property.value);
    }
    // The eyes start hidden, with a random first delay.
    timer = RandomDelay(hideBaseDelay, hideNoiseDelay);
    shown = 0;
}

void sSpriteEyes::Update(int)
{
    // The change comes in the update after the timer has run out: a delay of 25 goes to 15, 5 and
    // -5, and the fourth update switches. A delay of 0 or less switches at the very next update.
    if (timer > 0) {
        timer -= kTickMs;
        return;
    }
    if (shown) {
        shown = 0;
        timer = RandomDelay(hideBaseDelay, hideNoiseDelay);
    } else {
        shown = 1;
        timer = RandomDelay(showBaseDelay, showNoiseDelay);
    }
}

void sSpriteEyes::Draw(Orvo::Graphics* g)
{
    // The image is drawn at its own size, so nothing divides by its width and a null check is
    // enough.
    if (shown && image != nullptr)
        g->DrawImage(image, x, y);
}

// ------------------------------------------------------------------ arrow

void cMapArrow::Draw(Orvo::Graphics* g)
{
    if (!UiImageHasPixels(image))
        return;
    // Mode, tint and colour are set outright, since other sprites change them on the same
    // Graphics.
    g->SetDrawMode(Orvo::DRAWMODE_NORMAL);
    g->SetTintImages(true);
    g->SetColor(Orvo::Color(255, 255, 255, 255));
    // A negative size moves the corner to the far edge and keeps its sign: x = 100 with width -40
    // gives a corner at 140 and width -40.
    const Orvo::Rect dest(x + (width < 0 ? -width : 0), y + (height < 0 ? -height : 0), width, height);
    g->DrawImageStretched(image, dest, Orvo::Rect(0, 0, image->width, image->height));
}

// ------------------------------------------------------------------- glow

void cButtonGlow::ReadOwnProperties()
{
    for (const ObjectProperty& property : properties) {
        if (property.name == "_intRotatePeriod")
            rotatePeriod = PropertyInt(property.value);
        else if (property.name == "_intRotatePhase")
            rotatePhase = PropertyInt(property.value);
        else if (property.name == "_intOpacityPeriod")
            opacityPeriod = PropertyInt(property.value);
        else if (property.name == "_intOpacityPhase")
            opacityPhase = PropertyInt(property.value);
        else if (property.name == "_intOpacityMin")
            opacityMin = PropertyInt(property.value);
        else if (property.name == "_intScalePeriod")
            scalePeriod = PropertyInt(property.value);
        else if (property.name == "_intScalePhase")
            scalePhase = PropertyInt(property.value);
        else if (property.name == "_floatScaleMin")
            scaleMin = PropertyFloat(property.value);
        else if (property.name == "_floatScaleMax")
            scaleMax = PropertyFloat(property.value);
    }
}

void cButtonGlow::Update(int) { time += kTickMs; }

namespace {

// The angle of a cycle of 2 x period ms at the time, shifted by the phase:
// (time mod 2 period + phase) x pi / period.
float CycleAngle(int time, int period, int phase)
{
    // The period must not be 0, which the callers check first. It is widened before the sign is
    // dropped, because the lowest int has no positive counterpart.
    const int64_t span = 2 * int64_t(period < 0 ? -int64_t(period) : period);
    // At time 2500 with period 1000 and phase 0, 500 ms of the cycle remain, which is pi / 2.
    // Period -1000 gives -pi / 2, so the turn runs the other way.
    return float(double(time % span + phase) * double(kPi) / double(period));
}

}  // namespace

int cButtonGlow::CurrentAlpha() const
{
    const int alpha = color.GetAlpha();
    if (opacityPeriod <= 0)
        return alpha;
    const float s = std::sin(CycleAngle(time, opacityPeriod, opacityPhase));
    // The sine is mapped to 0..1 and blends from the colour's alpha to opacityMin: with alpha 200
    // and minimum 100, sines of -1, 0 and 1 give 200, 150 and 100.
    const long swing = std::lround((s * 0.5f + 0.5f) * (float(opacityMin) - float(alpha)));
    // An opacity minimum outside 0..255 from the data cannot take the alpha
    // outside it.
    return int(std::clamp<long>(alpha + swing, 0, 255));
}

float cButtonGlow::CurrentScale() const
{
    if (scalePeriod <= 0)
        return 1.0f;
    return scaleMax + std::sin(CycleAngle(time, scalePeriod, scalePhase)) * (scaleMin - scaleMax);
}

void cButtonGlow::Draw(Orvo::Graphics* g)
{
    if (!IsVisible() || !UiImageHasPixels(image))
        return;
    g->SetTintImages(true);
    g->SetDrawMode(Orvo::DRAWMODE_ADDITIVE);
    g->SetColor(Orvo::Color(color, CurrentAlpha()));
    const float s = CurrentScale();
    Orvo::Transform2D transform;
    transform.Scale(s * float(width) / float(image->width), s * float(height) / float(image->height));
    // The test also keeps a period of 0 out of the division in CycleAngle.
    if (rotatePeriod != 0)
        transform.Rotate(CycleAngle(time, rotatePeriod, rotatePhase));
    g->DrawImageTransform(image, transform, float(x) + float(width) * 0.5f, float(y) + float(height) * 0.5f);
    g->SetTintImages(false);
    g->SetDrawMode(Orvo::DRAWMODE_NORMAL);
}

// -------------------------------------------------------------- animation

void cAnimSprite::ReadOwnProperties()
{
    for (const ObjectProperty& property : properties) {
        if (property.name == "_intPeriod")
            period = PropertyInt(property.value);
    }
}

void cAnimSprite::Update(int)
{
    // Without a period there is nothing to run through: frame 0 stays.
    if (period > 0)
        time = (time + kTickMs) % period;
}

int cAnimSprite::CurrentFrame() const
{
    if (period <= 0 || image == nullptr)
        return 0;
    // Update keeps time below period, so the result stays below celRows: 8 rows and period 400
    // give row 3 at time 150 and row 7 at 390.
    return int(int64_t(image->celRows) * time / period);
}

void cAnimSprite::Draw(Orvo::Graphics* g)
{
    if (!IsVisible() || !UiImageHasPixels(image))
        return;
    g->SetTintImages(true);
    g->SetDrawMode(Orvo::DRAWMODE_NORMAL);
    g->SetColor(color);
    g->DrawImageCelStretched(image, Orvo::Rect(x, y, width, height), CurrentFrame());
    g->SetTintImages(false);
}
