/*
 * Simulates a fixed set of fish that swim across an 800-pixel screen within a horizontal band. The
 * properties give the number of fish and the shadow image, then each fish is spawned at a random
 * place. Every update moves the living ones and sometimes respawns those that have swum out,
 * reusing their slots. A pointer over a fish refills its scare timer, which the following updates
 * turn into extra speed. Drawing only reads the state the updates have left.
 */
#include "game/ui/fish_area.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "framework/graphics/graphics.hpp"
#include "framework/graphics/image.hpp"
#include "framework/graphics/transform.hpp"
#include "game/ui/object_factory.hpp"
#include "game/ui/sprite_effects.hpp"
#include "game/ui/sprite_horde.hpp"

namespace {

constexpr float kPi = 3.14159265f;
// The fish cross the screen from 0 to this x, whatever the rectangle.
constexpr int kCrossingWidth = 800;

// The fish's opacity: brighter for larger fish.
float FishOpacity(const AreaFish& fish) { return fish.scale * 80.0f + 150.0f; }

// The image shows a fish swimming left; it is mirrored for fish swimming
// right.
Orvo::Transform2D FishTransform(const AreaFish& fish)
{
    Orvo::Transform2D transform;
    transform.Scale(fish.direction <= 0 ? fish.scale : -fish.scale, fish.scale);
    return transform;
}

}  // namespace

void cFishArea::ReadOwnProperties()
{
    for (const ObjectProperty& property : properties) {
        if (property.name == "_intNumFish")
            fishCount = PropertyInt(property.value);
        else if (property.name == "_keyImgShadow")
            shadowImage = UseDtmImage(property.value);
    }
    // A count below 1 gives no fish.
    fish.assign(size_t(std::clamp(fishCount, 0, kMaxAreaFish)), AreaFish());
    // Spawning waits until all keys are read, since each fish takes its own copy of the shadow
    // pointer.
    for (AreaFish& one : fish) {
        // For a random value below 32768 the shift gives 0 or 1: 20000 * 2 >> 15 is 1, 10000 * 2
        // >> 15 is 0.
        const bool right = (FishRandomValue() * 2) >> 15;
        const float scale = 0.5f + FishRandomFraction() * 0.5f;
        InitAreaFish(one, y, y + height, scale, right, true);
    }
}

void cFishArea::InitAreaFish(AreaFish& one, int top, int bottom, float scale, bool right, bool firstSpawn)
{
    const bool hasImage = UiImageHasPixels(image);
    one.image = hasImage ? image : nullptr;
    one.shadow = shadowImage;
    one.scale = scale;
    one.direction = right ? 1 : -1;
    const int half = (bottom - top) / 2;
    // Smaller fish keep nearer the middle. In a band from 100 to 300 half is 100, so a scale of
    // 0.5 gives limits of 150 and 250, while a scale near 1 reaches almost to the edges.
    const int k = int(std::lround(scale * float(half)));
    one.topLimit = top + half - k;
    one.bottomLimit = top + half + k;
    // Drawn from the whole band, so it may lie outside the limits; UpdateAreaFish then holds the
    // fish at the nearer one.
    one.baseY = float(top + FishRandomPart(bottom - top));
    one.width = hasImage ? float(image->width) * scale : 0.0f;
    one.height = hasImage ? float(image->height) * scale : 0.0f;
    // At first the fish start on the screen, each in the half it swims away from. Later ones start
    // a full width outside the edge, so they swim into view.
    if (firstSpawn)
        one.x = float(right ? FishRandomPart(400) : 400 + FishRandomPart(400));
    else
        one.x = right ? -one.width : one.width + float(kCrossingWidth);
    one.y = one.baseY;
    one.speed = (FishRandomFraction() * 0.5f + 0.15f) * scale;
    one.period = 2000;
    one.scareTimer = 0;
    one.amplitude = scale * float(half) * 0.2f;
    one.phase = FishRandomPart(2000);
    one.alive = true;
    // Takes the first step at once, which also sets y from the phase and the limits before the
    // fish is drawn.
    UpdateAreaFish(one);
}

void UpdateAreaFish(AreaFish& fish)
{
    if (!fish.alive)
        return;
    // With a period of 2000, one full swing takes 200 updates.
    fish.phase += 10;
    float step = fish.speed;
    if (fish.scareTimer > 0) {
        // Up to four times the speed right after a scare, falling off over
        // 150 updates.
        step = fish.speed * 3.0f * float(fish.scareTimer) / 1500.0f + fish.speed;
        fish.scareTimer -= 10;
    }
    fish.x += fish.direction > 0 ? step : -step;
    fish.y = fish.baseY + std::sin(float(fish.phase) * 2.0f * kPi / float(fish.period)) * fish.amplitude;
    if (fish.y < float(fish.topLimit))
        fish.y = float(fish.topLimit);
    if (fish.y > float(fish.bottomLimit))
        fish.y = float(fish.bottomLimit);
    // The position is the centre, so a fish is gone only when it is a whole width past the edge
    // and nothing of it shows.
    fish.alive = fish.direction > 0 ? fish.x < fish.width + float(kCrossingWidth) : fish.x > -fish.width;
}

void cFishArea::Update(int)
{
    for (AreaFish& one : fish)
        UpdateAreaFish(one);
    // 5 chances in 100 per update to bring gone fish back, each further one
    // with 70 in 100.
    if ((FishRandomValue() * 100) >> 15 >= 5)
        return;
    for (AreaFish& one : fish) {
        if (one.alive)
            continue;
        const float scale = 0.5f + FishRandomFraction() * 0.5f;
        // The direction is reversed, so a fish returns from the side where it left: one gone to
        // the left comes back swimming right from x = -width.
        InitAreaFish(one, y, y + height, scale, one.direction == -1, false);
        if ((FishRandomValue() * 100) >> 15 < 30)
            break;
    }
}

void ScareAreaFish(AreaFish& fish, float pointerX, float pointerY)
{
    if (!fish.alive)
        return;
    const float halfW = fish.width / 2.0f, halfH = fish.height / 2.0f;
    if (!(fish.x - halfW < pointerX && pointerX < fish.x + halfW && fish.y - halfH < pointerY &&
          pointerY < fish.y + halfH))
        return;
    // The turn is decided only when the timer has run out. While the pointer stays on the fish,
    // further calls just refill the timer, so it doesn't flip back and forth. A distance that
    // rounds to 0 matches neither direction and always turns the fish.
    if (fish.scareTimer <= 0) {
        const float away = std::round(fish.x - pointerX);
        const int sign = away > 0.0f ? 1 : away < 0.0f ? -1 : 0;
        if (sign != fish.direction)
            fish.direction = -fish.direction;
    }
    fish.scareTimer = 1500;
}

void ScareFishArea(cFishArea* area, float pointerX, float pointerY)
{
    if (area == nullptr)
        return;
    for (AreaFish& one : area->fish)
        ScareAreaFish(one, pointerX, pointerY);
}

void cFishArea::Draw(Orvo::Graphics* g)
{
    // Tinting lets the colour's alpha, set for each fish, act on the images. Two passes keep any
    // shadow from covering a fish.
    g->SetTintImages(true);
    for (const AreaFish& one : fish)
        DrawAreaFishShadow(one, g);
    for (const AreaFish& one : fish)
        DrawAreaFish(one, g);
    g->SetTintImages(false);
}

void DrawAreaFish(const AreaFish& fish, Orvo::Graphics* g)
{
    if (!fish.alive || fish.image == nullptr)
        return;
    g->SetColor(Orvo::Color(255, 255, 255, int(std::lround(FishOpacity(fish)))));
    g->DrawImageTransformF(fish.image, FishTransform(fish), fish.x, fish.y);
}

void DrawAreaFishShadow(const AreaFish& fish, Orvo::Graphics* g)
{
    if (!fish.alive || fish.shadow == nullptr)
        return;
    // The height above the lower limit fades the shadow and moves it down. At 25 a fish of scale
    // 0.5 has a shadow alpha of 190 * 25 / 50 = 95, drawn 25 * 0.35 + 8 = 16.75 below the limit.
    const float d = float(fish.bottomLimit) - fish.y;
    if (d > 50.0f)
        return;
    const float alpha = d < 0.0f ? FishOpacity(fish) : FishOpacity(fish) * (50.0f - d) / 50.0f;
    g->SetColor(Orvo::Color(255, 255, 255, int(std::lround(alpha))));
    g->DrawImageTransformF(fish.shadow, FishTransform(fish), fish.x, float(fish.bottomLimit) + d * 0.35f + 8.0f);
}
