/*
 * Simulates a school of fish and draws it. ReadOwnProperties reads the counts and images and then
 * builds squads and fish; after that an update first steers the fish by their squad's target and
 * then lets the squad decide whether to follow another, pick a new target or swim on. Fish point
 * to their squad, and squads to the horde and to a target, so the vectors must keep their size and
 * place once built. The random values come from one shared generator, so adding or reordering a
 * draw changes the values that follow.
 */
#include "game/ui/sprite_horde.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "framework/graphics/graphics.hpp"
#include "framework/graphics/image.hpp"
#include "framework/graphics/transform.hpp"
#include "game/ui/object_factory.hpp"
#include "game/ui/sprite_effects.hpp"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 2.0f * kPi;

// A count from the data held to 0 (below 1: none) .. most.
int ClampCount(int64_t count, int most) { return int(std::clamp<int64_t>(count, 0, most)); }

}  // namespace

int FishRandomValue() { return NextRandom(gRandomState, 32768); }

// The product is 64-bit, since n times 32767 can overflow an int. For a positive n the result
// stays below n: n = 100 gives 0 to 99.
int FishRandomPart(int n) { return int(int64_t(n) * FishRandomValue() / 32768); }

float FishRandomFraction() { return float(FishRandomValue()) / 32768.0f; }

void sSpriteHorde::ReadOwnProperties()
{
    for (const ObjectProperty& property : properties) {
        if (property.name == "_intNumFish0")
            horde.fewestFish = PropertyInt(property.value);
        else if (property.name == "_intNumFish1")
            horde.mostFish = PropertyInt(property.value);
        else if (property.name == "_intNumSquad")
            squadCount = PropertyInt(property.value);
        else if (property.name == "_floatScale")
            fishScale = PropertyFloat(property.value);
        else if (property.name == "_keyImgGlossItem")
            gloss = UseDtmImage(property.value);
    }
    // Must follow the loop, because the squads are built from the counts, the scale and the gloss
    // read there.
    InitFishHorde(*this);
}

void sSpriteHorde::Update(int) { UpdateFishHorde(horde); }

void sSpriteHorde::Draw(Orvo::Graphics* g) { DrawFishHorde(horde, 0.0f, 0.0f, g); }

void InitFishHorde(sSpriteHorde& sprite)
{
    FishHorde& horde = sprite.horde;
    horde.minX = float(sprite.x);
    horde.minY = float(sprite.y);
    horde.maxX = float(sprite.x + sprite.width);
    horde.maxY = float(sprite.y + sprite.height);
    // Clearing first makes resize build fresh squads; otherwise old ones would keep their timers
    // and follow state.
    horde.squads.clear();
    // The vector gets its full size before the loop, because InitFishSquad stores addresses of
    // squads in it.
    horde.squads.resize(size_t(ClampCount(sprite.squadCount, kMaxHordeSquads)));
    for (size_t i = 0; i < horde.squads.size(); ++i) {
        const float startY = horde.minY + FishRandomFraction() * (horde.maxY - horde.minY);
        const float startX = horde.minX + FishRandomFraction() * (horde.maxX - horde.minX);
        // fewest + a random part of (most - fewest): with most below fewest
        // the count lies from most + 1 to fewest.
        const int64_t spanCount = int64_t(horde.mostFish) - horde.fewestFish;
        // With fewest 10, most 20 and a draw of 16384 the part is 5 and the squad has 15 fish. The
        // highest draw, 32767, gives 9, so 20 itself is not reached.
        const int64_t part = spanCount * FishRandomValue() / 32768;
        const int count = ClampCount(horde.fewestFish + part, kMaxSquadFish);
        InitFishSquad(sprite, horde.squads[i], int(i), startX, startY, count);
    }
}

void InitFishSquad(sSpriteHorde& sprite, FishSquad& squad, int index, float startX, float startY, int count)
{
    // The horde must be set before PickSquadTarget, which reads the rectangle through it.
    squad.horde = &sprite.horde;
    squad.index = index;
    squad.fish.assign(size_t(std::max(count, 0)), HordeFish());
    PickSquadTarget(squad);
    squad.target = &squad.ownTarget;
    // One heading for the whole squad, so that its fish set off together.
    const float heading = FishRandomFraction() * kTwoPi;
    Orvo::Image* image = sprite.image;
    const bool hasImage = UiImageHasPixels(image);
    for (HordeFish& fish : squad.fish) {
        // Fish start scattered up to 30 pixels to either side of the squad's start point.
        fish.y = startY + FishRandomFraction() * 60.0f - 30.0f;
        fish.x = startX + FishRandomFraction() * 60.0f - 30.0f;
        fish.heading = heading;
        fish.scale = sprite.fishScale;
        fish.width = hasImage ? float(image->width) * fish.scale : 0.0f;
        fish.height = hasImage ? float(image->height) * fish.scale : 0.0f;
        fish.radius = std::sqrt(fish.width * fish.width + fish.height * fish.height);
        fish.turn = 0.0f;
        fish.vx = fish.vy = 0.0f;
        // Without pixels the fish still swims but DrawHordeFish skips it; its radius of 0 also
        // switches off its separation from others.
        fish.image = hasImage ? image : nullptr;
        fish.gloss = sprite.gloss;
        fish.alpha = uint8_t(sprite.color.GetAlpha());
        fish.squad = &squad;
        fish.phase = FishRandomFraction() * kTwoPi;
    }
    // Gives 500 to 999 updates before the squad may start or stop following.
    squad.retargetTimer = (5000 + FishRandomPart(5000)) / 10;
    squad.followIndex = 0;
    ComputeSquadCentre(squad);
}

void PickSquadTarget(FishSquad& squad)
{
    const FishHorde& horde = *squad.horde;
    squad.wanderCountdown = 400 + FishRandomPart(100);
    squad.ownTarget.y = horde.minY + FishRandomFraction() * (horde.maxY - horde.minY);
    squad.ownTarget.x = horde.minX + FishRandomFraction() * (horde.maxX - horde.minX);
}

void ComputeSquadCentre(FishSquad& squad)
{
    // Reset before the test for an empty squad, which therefore ends with centre and spread 0 and
    // avoids a division by 0.
    squad.centreX = squad.centreY = 0.0f;
    squad.spread = 0.0f;
    if (squad.fish.empty())
        return;
    float sumX = 0.0f, sumY = 0.0f;
    for (const HordeFish& fish : squad.fish) {
        sumX += fish.x;
        sumY += fish.y;
    }
    squad.centreX = sumX / float(squad.fish.size());
    squad.centreY = sumY / float(squad.fish.size());
    for (const HordeFish& fish : squad.fish) {
        const float dx = squad.centreX - fish.x, dy = squad.centreY - fish.y;
        squad.spread = std::max(squad.spread, dx * dx + dy * dy);
    }
}

void UpdateFishHorde(FishHorde& horde)
{
    // Squads run in index order. A follower follows the squad just before it, whose target pointer
    // has then already been brought up to date in this pass.
    for (FishSquad& squad : horde.squads)
        UpdateFishSquad(squad);
}

void UpdateFishSquad(FishSquad& squad)
{
    for (HordeFish& fish : squad.fish)
        UpdateHordeFish(fish);

    // While following, the function returns early, so the squad's centre, countdown and own target
    // stand still until it steers by itself again.
    if (squad.followIndex > 0) {
        squad.retargetTimer -= 1;
        if (squad.retargetTimer >= 0) {
            // Taken again every update: a chain of followers ends at a squad
            // that steers by its own target.
            squad.target = squad.horde->squads[size_t(squad.followIndex)].target;
            return;
        }
        squad.target = &squad.ownTarget;
        squad.followIndex = 0;
        squad.retargetTimer = (5000 + FishRandomPart(5000)) / 10;
        return;
    }
    squad.retargetTimer -= 1;
    if (squad.retargetTimer < 0 && squad.index > 0) {
        squad.retargetTimer = (5000 + FishRandomPart(5000)) / 10;
        // Squad 1 gets index 0, which means not following.
        squad.followIndex = squad.index - 1;
    }
    ComputeSquadCentre(squad);
    if (squad.wanderCountdown <= 0) {
        PickSquadTarget(squad);
        return;
    }
    const float dx = squad.centreX - squad.ownTarget.x, dy = squad.centreY - squad.ownTarget.y;
    // 6400 is 80 squared. The target counts as reached when the squad's centre is within 80 pixels
    // of it and no fish is further than 80 from the centre; a scattered squad keeps its target
    // until the countdown ends.
    if (squad.spread < 6400.0f && dx * dx + dy * dy < 6400.0f)
        PickSquadTarget(squad);
    else
        squad.wanderCountdown -= 1;
}

void UpdateHordeFish(HordeFish& fish)
{
    // Turning fades by a tenth an update, so a push from a neighbour or the pointer works on for a
    // while: after ten updates about a third is left.
    fish.turn *= 0.9f;
    const float pulse = std::cos(fish.phase);
    fish.phase = std::fmod(fish.phase + kPi / 1000.0f, kTwoPi);

    const vec2& target = *fish.squad->target;
    // atan2 gives -pi to pi; adding a full turn before fmod brings it into the heading's range, so
    // -pi / 2 becomes 3 pi / 2.
    const float desired = std::fmod(std::atan2(target.y - fish.y, target.x - fish.x) + kTwoPi, kTwoPi);
    float error = AngleDifference(desired, fish.heading);
    // The pulse moves the speed between 0.7 and 1.0 of scale x 1.1, which at scale 1 is 0.77 to
    // 1.1 pixels an update.
    const float speed = ((pulse * 0.5f + 0.5f) * 0.3f + 0.7f) * (fish.scale * 1.1f);

    // Now and then (8 in 100) a random nudge of up to half a turn.
    if ((FishRandomValue() * 100) >> 15 < 8) {
        // This draw only moves the generator on; its result is dropped and the upper 16 bits of
        // the state are read as a signed number. 16384 gives a nudge of pi / 2.
        FishRandomValue();
        const int16_t nudge = int16_t(uint32_t(gRandomState) >> 16);
        error += float(nudge) * kPi / 32768.0f;
    }
    // The limit comes after the nudge and so holds it too. The absolute value keeps the lower
    // bound below the upper one for a negative scale, as std::clamp requires.
    const float limit = fish.scale * kPi / 100.0f;
    error = std::clamp(error, -std::fabs(limit), std::fabs(limit));

    // Separation from the squad's other fish closer than this one's
    // diagonal, by the velocity of the previous step.
    const float radius2 = fish.radius * fish.radius;
    for (const HordeFish& other : fish.squad->fish) {
        if (&other == &fish)
            continue;
        const float dx = other.x - fish.x, dy = other.y - fish.y;
        const float d2 = dx * dx + dy * dy;
        if (d2 > 0.0f && d2 < radius2) {
            // The cross product tells on which side the neighbour lies. For a fish swimming right
            // with a neighbour below, dy x vx is positive, the turn shrinks and the fish veers up.
            if (dy * fish.vx - dx * fish.vy > 0.0f)
                fish.turn -= kPi / 1000.0f;
            else
                fish.turn += kPi / 1000.0f;
        }
    }
    fish.turn += error * 0.1f;
    // The added full turn keeps a left turn from giving a negative heading: 0 with a turn of -0.1
    // becomes about 6.18.
    fish.heading = std::fmod(fish.turn + fish.heading + kTwoPi, kTwoPi);
    fish.vx = std::cos(fish.heading) * speed;
    fish.vy = std::sin(fish.heading) * speed;
    fish.x += fish.vx;
    fish.y += fish.vy;
}

void ScareFishHorde(sSpriteHorde* sprite, float pointerX, float pointerY)
{
    if (sprite == nullptr)
        return;
    for (FishSquad& squad : sprite->horde.squads) {
        for (HordeFish& fish : squad.fish)
            TurnFishFromPointer(pointerX, pointerY, fish);
    }
}

void TurnFishFromPointer(float pointerX, float pointerY, HordeFish& fish)
{
    const float dx = pointerX - fish.x, dy = pointerY - fish.y;
    const float d2 = dx * dx + dy * dy;
    // Written as a negation so that a distance that is not a number also returns. A pointer
    // exactly on the fish has no side to turn from.
    if (!(d2 > 0.0f && d2 < 2500.0f))
        return;
    if (dx * -fish.vy + dy * fish.vx > 0.0f)
        fish.turn -= kPi / 200.0f;
    else
        fish.turn += kPi / 200.0f;
}

void DrawFishHorde(const FishHorde& horde, float offsetX, float offsetY, Orvo::Graphics* g)
{
    g->SetTintImages(true);
    for (const FishSquad& squad : horde.squads) {
        for (const HordeFish& fish : squad.fish)
            DrawHordeFish(fish, offsetX, offsetY, g);
    }
    g->SetTintImages(false);
    g->SetDrawMode(Orvo::DRAWMODE_NORMAL);
}

void DrawHordeFish(const HordeFish& fish, float offsetX, float offsetY, Orvo::Graphics* g)
{
    if (fish.image == nullptr)
        return;
    Orvo::Transform2D transform;
    transform.Scale(fish.scale, fish.scale);
    // At heading pi the rotation is 0, so the image appears unturned when the fish swims left.
    transform.Rotate(kPi - fish.heading);
    const float cx = fish.x + fish.width * 0.5f + offsetX;
    const float cy = fish.y + fish.height * 0.5f + offsetY;
    g->SetDrawMode(Orvo::DRAWMODE_NORMAL);
    g->SetColor(Orvo::Color(255, 255, 255, fish.alpha));
    g->DrawImageTransformF(fish.image, transform, cx, cy);

    // The glint: strongest 0.1 pi away from straight right.
    const float glint = std::fabs(fish.heading - kPi) - 0.8f * kPi;
    if (fish.gloss == nullptr || !(glint > 0.0f && glint < 0.2f * kPi))
        return;
    // At heading 0.1 pi, glint is 0.1 pi and the strength 255, which with alpha 255 gives a glint
    // alpha of 254. It fades to 0 at headings 0 and 0.2 pi.
    const int strength = int(std::lround(255.0f * std::sin(glint * kPi / (0.2f * kPi))));
    const int glintAlpha = int(fish.alpha) * strength / 256;
    if (glintAlpha == 0)
        return;
    g->SetDrawMode(Orvo::DRAWMODE_ADDITIVE);
    g->SetColor(Orvo::Color(255, 255, 255, glintAlpha));
    g->DrawImageTransformF(fish.gloss, transform, cx, cy);
}
