#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "framework/graphics/graphics.hpp"
#include "game/ui/fish_area.hpp"
#include "game/ui/sprite_horde.hpp"
#include "tests/game/effects/effects_test_support.hpp"
#include "tests/game/ui/ui_test_support.hpp"
#include "tests/support/ui_test_access.hpp"

using EffectsTest::RecordingImage;
using UiTest::MakeSprite;
using WorldTest::SizedImage;

namespace {

constexpr float kPi = 3.14159265f;

}  // namespace

TEST(UiFishHorde, WithoutKeysOneSquadOfTenFishAtScaleOne)
{
    gRandomState = kRandomSeed;
    auto image = SizedImage(30, 10);
    auto sprite = MakeSprite<sSpriteHorde>(100, 50, 400, 200, image.get());
    ASSERT_EQ(UiTestAccess::Of(*sprite).horde.squads.size(), 1u);
    const FishSquad& squad = UiTestAccess::Of(*sprite).horde.squads[0];
    ASSERT_EQ(squad.fish.size(), 10u);
    EXPECT_EQ(squad.target, &squad.ownTarget);
    EXPECT_GE(squad.retargetTimer, 500);
    EXPECT_LE(squad.retargetTimer, 999);
    for (const HordeFish& fish : squad.fish) {
        EXPECT_EQ(fish.scale, 1.0f);
        EXPECT_EQ(fish.width, 30.0f);
        EXPECT_FLOAT_EQ(fish.radius, std::sqrt(1000.0f));
        EXPECT_EQ(fish.heading, squad.fish[0].heading);  // one common heading
        EXPECT_LE(std::fabs(fish.x - squad.fish[0].x), 60.0f);
    }
    EXPECT_GE(squad.ownTarget.x, 100.0f);
    EXPECT_LE(squad.ownTarget.x, 500.0f);
}

// A new squad's retarget timer is drawn over the whole of 500 to 999
// updates: many hordes reach near both ends and never past them.
TEST(UiFishHorde, ANewSquadsRetargetTimerSpansFiveHundredTo999Updates)
{
    gRandomState = kRandomSeed;
    auto image = SizedImage(30, 10);
    int lowest = 100000, highest = -1;
    for (int i = 0; i < 200; ++i) {
        auto sprite = MakeSprite<sSpriteHorde>(100, 50, 400, 200, image.get());
        ASSERT_EQ(UiTestAccess::Of(*sprite).horde.squads.size(), 1u);
        const int timer = UiTestAccess::Of(*sprite).horde.squads[0].retargetTimer;
        lowest = std::min(lowest, timer);
        highest = std::max(highest, timer);
    }
    EXPECT_GE(lowest, 500);
    EXPECT_LT(lowest, 530);
    EXPECT_LE(highest, 999);
    EXPECT_GT(highest, 970);
}

TEST(UiFishHorde, FishCountsComeFromTheirRangeAndBadCountsGiveNone)
{
    gRandomState = kRandomSeed;
    auto image = SizedImage(30, 10);
    // A missing most ("_intNumFish1") is 10.
    struct Case {
        const char *fewest, *most;
        size_t low, high;
    } cases[] = {{"10", "5", 6, 10}, {"3", "7", 3, 6}, {"4", "4", 4, 4}, {"20", nullptr, 11, 20}, {"0", nullptr, 0, 9}};
    for (const Case& c : cases) {
        DataGen::DtmProperties keys = {{"_intNumSquad", "300"}, {"_intNumFish0", c.fewest}};
        if (c.most != nullptr)
            keys.push_back({"_intNumFish1", c.most});
        auto sprite = MakeSprite<sSpriteHorde>(0, 0, 400, 200, image.get(), keys);
        std::set<size_t> seen;
        for (const FishSquad& squad : UiTestAccess::Of(*sprite).horde.squads)
            seen.insert(squad.fish.size());
        const std::string label = std::string(c.fewest) + "-" + (c.most != nullptr ? c.most : "none");
        EXPECT_EQ(*seen.begin(), c.low) << label;
        EXPECT_EQ(*seen.rbegin(), c.high) << label;
    }
    // Negative counts give no squads or no fish, and nothing to draw.
    RecordingImage dest;
    Orvo::Graphics g(&dest);
    auto noSquads = MakeSprite<sSpriteHorde>(0, 0, 400, 200, image.get(), {{"_intNumSquad", "-1"}});
    EXPECT_TRUE(UiTestAccess::Of(*noSquads).horde.squads.empty());
    auto noFish = MakeSprite<sSpriteHorde>(0, 0, 400, 200, image.get(),
                                           {{"_intNumSquad", "2"}, {"_intNumFish0", "-5"}, {"_intNumFish1", "-5"}});
    for (const FishSquad& squad : UiTestAccess::Of(*noFish).horde.squads)
        EXPECT_TRUE(squad.fish.empty());
    auto tooMany = MakeSprite<sSpriteHorde>(0, 0, 400, 200, image.get(),
                                            {{"_intNumSquad", "2000000000"}, {"_intNumFish0", "2000000000"}});
    EXPECT_EQ(UiTestAccess::Of(*tooMany).horde.squads.size(), size_t(kMaxHordeSquads));
    EXPECT_EQ(UiTestAccess::Of(*tooMany).horde.squads[0].fish.size(), size_t(kMaxSquadFish));
    auto crowded = MakeSprite<cFishArea>(0, 0, 800, 100, image.get(), {{"_intNumFish", "2000000000"}});
    EXPECT_EQ(UiTestAccess::Of(*crowded).fish.size(), size_t(kMaxAreaFish));
    for (auto* sprite : {noSquads.get(), noFish.get()}) {
        sprite->Update(0);
        sprite->Draw(&g);
    }
    EXPECT_TRUE(dest.draws.empty());
}

// A horde whose rectangle is a point starts its squad there: the fish fill
// the 60 x 60 square about it, from one side to the other.
TEST(UiFishHorde, SquadFishStartInASixtyPixelSquareAboutTheStartPoint)
{
    gRandomState = kRandomSeed;
    auto image = SizedImage(30, 10);
    auto sprite = MakeSprite<sSpriteHorde>(100, 50, 0, 0, image.get(), {{"_intNumFish0", "200"}, {"_intNumFish1", "200"}});
    const FishSquad& squad = UiTestAccess::Of(*sprite).horde.squads[0];
    ASSERT_EQ(squad.fish.size(), 200u);
    float left = 1000, right = -1000, top = 1000, bottom = -1000;
    for (const HordeFish& fish : squad.fish) {
        left = std::min(left, fish.x), right = std::max(right, fish.x);
        top = std::min(top, fish.y), bottom = std::max(bottom, fish.y);
    }
    EXPECT_GE(left, 70.0f);
    EXPECT_LT(left, 75.0f);
    EXPECT_LT(right, 130.0f);
    EXPECT_GT(right, 125.0f);
    EXPECT_GE(top, 20.0f);
    EXPECT_LT(top, 25.0f);
    EXPECT_LT(bottom, 80.0f);
    EXPECT_GT(bottom, 75.0f);
}

TEST(UiFishHorde, NeighbourCloserThanTheDiagonalTurnsTheFishAway)
{
    auto image = SizedImage(30, 10);
    auto sprite = MakeSprite<sSpriteHorde>(0, 0, 400, 200, image.get(), {{"_intNumFish0", "3"}, {"_intNumFish1", "3"}});
    FishSquad& squad = UiTestAccess::Of(*sprite).horde.squads[0];
    squad.ownTarget = {1000.0f, 100.0f};
    HordeFish& fish = squad.fish[0];
    fish.x = 100.0f, fish.y = 100.0f, fish.vx = 1.0f, fish.vy = 0.0f, fish.turn = 0.0f, fish.heading = 0.0f;
    fish.phase = 0.0f;
    squad.fish[1].x = 500.0f;  // far: no effect
    squad.fish[2].x = 500.0f;
    const HordeFish start = fish;
    auto turnAfterStep = [&](float otherX, float otherY) {
        fish = start;
        squad.fish[1].x = otherX;
        squad.fish[1].y = otherY;
        gRandomState = 5983;  // its next draw gives no random nudge
        UpdateHordeFish(fish);
        return fish.turn;
    };
    const float alone = turnAfterStep(500.0f, 100.0f);
    // A neighbour below and ahead (dy x vx > 0) turns it by -pi/1000, one
    // above by +pi/1000.
    EXPECT_NEAR(turnAfterStep(110.0f, 110.0f) - alone, -kPi / 1000.0f, 1e-6f);
    EXPECT_NEAR(turnAfterStep(110.0f, 90.0f) - alone, kPi / 1000.0f, 1e-6f);
    // Exactly on the fish or beyond the diagonal: nothing.
    EXPECT_EQ(turnAfterStep(100.0f, 100.0f), alone);
    EXPECT_EQ(turnAfterStep(140.0f, 100.0f), alone);
}

// Heading straight at its target, a lone fish keeps 0.9 of its turn and
// swims at ((cos phase / 2 + 1/2) x 0.3 + 0.7) x 1.1 at scale 1: 1.1 at
// phase 0, 0.935 at a quarter, 0.77 at a half.
TEST(UiFishHorde, ALoneFishKeepsNineTenthsOfItsTurnAndSwimsAtItsPulsesSpeed)
{
    auto image = SizedImage(30, 10);
    auto sprite = MakeSprite<sSpriteHorde>(0, 0, 400, 200, image.get(), {{"_intNumFish0", "1"}, {"_intNumFish1", "1"}});
    FishSquad& squad = UiTestAccess::Of(*sprite).horde.squads[0];
    ASSERT_EQ(squad.fish.size(), 1u);
    squad.ownTarget = {1000.0f, 100.0f};
    HordeFish& fish = squad.fish[0];
    ASSERT_EQ(fish.scale, 1.0f);
    struct Case {
        float phase, turn, speed;
    };
    for (const Case& c : {Case{0.0f, 0.0f, 1.1f}, Case{kPi / 2.0f, 0.0f, 0.935f}, Case{kPi, 0.0f, 0.77f},
                          Case{0.0f, 0.1f, 1.1f}, Case{0.0f, -0.2f, 1.1f}}) {
        fish.x = 100.0f, fish.y = 100.0f, fish.vx = 1.0f, fish.vy = 0.0f, fish.heading = 0.0f;
        fish.turn = c.turn;
        fish.phase = c.phase;
        gRandomState = 5983;  // its next draw gives no random nudge
        UpdateHordeFish(fish);
        EXPECT_NEAR(fish.turn, 0.9f * c.turn, 1e-6f) << c.phase << " " << c.turn;
        EXPECT_NEAR(std::hypot(fish.vx, fish.vy), c.speed, 1e-5f) << c.phase << " " << c.turn;
        EXPECT_NEAR(fish.x - 100.0f, fish.vx, 1e-5f);
    }
}

// The heading error is clamped to scale x pi / 100 before a tenth of it
// joins the turn: one step from heading right, the turn is a tenth of the
// target's angle or of the clamp.
TEST(UiFishHorde, TheSteeringErrorIsClampedToScaleTimesPiOverAHundred)
{
    auto image = SizedImage(30, 10);
    auto sprite = MakeSprite<sSpriteHorde>(0, 0, 400, 200, image.get(), {{"_intNumFish0", "1"}, {"_intNumFish1", "1"}});
    FishSquad& squad = UiTestAccess::Of(*sprite).horde.squads[0];
    HordeFish& fish = squad.fish[0];
    struct Case {
        float scale, angle, turn;
    };
    const Case cases[] = {
        {1.0f, 0.02f, 0.002f},         {1.0f, 0.05f, kPi / 1000.0f},  {1.0f, -1.5f, -kPi / 1000.0f},
        {1.0f, 3.0f, kPi / 1000.0f},   {0.5f, 0.01f, 0.001f},         {0.5f, 0.02f, kPi / 2000.0f},
        {0.5f, -0.05f, -kPi / 2000.0f}, {2.0f, 0.05f, 0.005f},        {2.0f, 0.1f, kPi / 500.0f},
    };
    for (const Case& c : cases) {
        fish.x = 100.0f, fish.y = 100.0f, fish.vx = 1.0f, fish.vy = 0.0f, fish.heading = 0.0f;
        fish.turn = 0.0f, fish.phase = 0.0f, fish.scale = c.scale;
        squad.ownTarget = {100.0f + 1000.0f * std::cos(c.angle), 100.0f + 1000.0f * std::sin(c.angle)};
        gRandomState = 5983;  // its next draw gives no random nudge
        UpdateHordeFish(fish);
        EXPECT_NEAR(fish.turn, c.turn, 1e-6f) << c.scale << " " << c.angle;
    }
}

TEST(UiFishHorde, SquadTwoFollowsSquadOneForAWhileAndSquadOneNeverFollows)
{
    gRandomState = kRandomSeed;
    auto image = SizedImage(30, 10);
    auto sprite = MakeSprite<sSpriteHorde>(0, 0, 600, 400, image.get(), {{"_intNumSquad", "3"}});
    FishHorde& horde = UiTestAccess::Of(*sprite).horde;
    bool squadTwoFollowed = false;
    int followLength = 0, longestFollow = 0;
    for (int i = 0; i < 3000; ++i) {
        UpdateFishHorde(horde);
        EXPECT_EQ(horde.squads[0].followIndex, 0);
        EXPECT_EQ(horde.squads[1].followIndex, 0);
        EXPECT_EQ(horde.squads[1].target, &horde.squads[1].ownTarget);
        const FishSquad& two = horde.squads[2];
        if (two.followIndex == 1) {
            squadTwoFollowed = true;
            // The followed target is taken from the update after the switch.
            if (++followLength > 1) {
                EXPECT_EQ(two.target, horde.squads[1].target);
            }
            longestFollow = std::max(longestFollow, followLength);
        } else {
            EXPECT_EQ(two.target, &two.ownTarget);
            followLength = 0;
        }
    }
    EXPECT_TRUE(squadTwoFollowed);
    EXPECT_GE(longestFollow, 500);
    EXPECT_LE(longestFollow, 1001);
}

TEST(UiFishHorde, GatheredSquadNearItsTargetPicksANewOneAtOnce)
{
    gRandomState = kRandomSeed;
    auto image = SizedImage(30, 10);
    auto sprite = MakeSprite<sSpriteHorde>(0, 0, 600, 400, image.get(), {{"_intNumFish0", "2"}, {"_intNumFish1", "2"}});
    FishSquad& squad = UiTestAccess::Of(*sprite).horde.squads[0];
    for (HordeFish& fish : squad.fish)
        fish.x = 300.0f, fish.y = 200.0f;
    squad.ownTarget = {310.0f, 200.0f};
    squad.wanderCountdown = 450;
    UpdateFishSquad(squad);
    EXPECT_NE(squad.ownTarget.x, 310.0f);
    EXPECT_GE(squad.wanderCountdown, 400);
    EXPECT_LT(squad.wanderCountdown, 500);
    // Far from its target it only counts down.
    squad.ownTarget = {600.0f, 0.0f};
    const int countdown = squad.wanderCountdown;
    UpdateFishSquad(squad);
    EXPECT_EQ(squad.wanderCountdown, countdown - 1);
}

// A squad picks a new target at once when its fish lie within 80 pixels of
// their centre (spread below 6400) and that centre lies within 80 pixels of
// the target; otherwise it counts its wander down. Its two still fish (scale
// 0 swims nowhere) lie d to either side of the centre (300, 200).
TEST(UiFishHorde, AGatheredSquadPicksANewTargetOnlyWithinEightyPixelsOfItsCentreAndTarget)
{
    gRandomState = kRandomSeed;
    auto sprite = MakeSprite<sSpriteHorde>(0, 0, 600, 400, nullptr, {{"_intNumFish0", "2"}, {"_intNumFish1", "2"}});
    FishSquad& squad = UiTestAccess::Of(*sprite).horde.squads[0];
    struct Case {
        float d, targetDistance;
        bool picks;
    };
    const Case cases[] = {
        {0.0f, 0.0f, true},    {10.0f, 0.0f, true},    {60.0f, 0.0f, true},   {79.5f, 0.0f, true},
        {80.0f, 0.0f, false},  {80.5f, 0.0f, false},   {10.0f, 60.0f, true},  {10.0f, 79.5f, true},
        {10.0f, 80.0f, false}, {10.0f, 80.5f, false},  {79.5f, 79.5f, true},
    };
    for (const Case& c : cases) {
        squad.fish[0].x = 300.0f - c.d, squad.fish[1].x = 300.0f + c.d;
        for (HordeFish& fish : squad.fish)
            fish.y = 200.0f, fish.scale = 0.0f;
        squad.ownTarget = {300.0f + c.targetDistance, 200.0f};
        squad.wanderCountdown = 1000;
        squad.retargetTimer = 1000;
        UpdateFishSquad(squad);
        if (c.picks) {
            EXPECT_GE(squad.wanderCountdown, 400) << c.d << " " << c.targetDistance;
            EXPECT_LT(squad.wanderCountdown, 500) << c.d << " " << c.targetDistance;
        } else {
            EXPECT_EQ(squad.wanderCountdown, 999) << c.d << " " << c.targetDistance;
            EXPECT_EQ(squad.ownTarget.x, 300.0f + c.targetDistance);
        }
    }
}

TEST(UiFishHorde, PointerWithinFiftyPixelsTurnsTheFishAway)
{
    HordeFish fish;
    fish.x = 100.0f, fish.y = 100.0f, fish.vx = 1.0f, fish.vy = 0.0f;
    TurnFishFromPointer(120.0f, 110.0f, fish);  // below, ahead
    EXPECT_FLOAT_EQ(fish.turn, -kPi / 200.0f);
    fish.turn = 0.0f;
    TurnFishFromPointer(120.0f, 90.0f, fish);
    EXPECT_FLOAT_EQ(fish.turn, kPi / 200.0f);
    fish.turn = 0.0f;
    TurnFishFromPointer(160.0f, 100.0f, fish);
    TurnFishFromPointer(100.0f, 100.0f, fish);
    EXPECT_EQ(fish.turn, 0.0f);
}

// The pointer's distance from a fish swimming right, straight ahead of it:
// within 50 pixels (not on it) the fish turns by pi / 200.
TEST(UiFishHorde, ThePointerTurnsAFishOnlyWithinFiftyPixels)
{
    struct Case {
        float distance;
        bool turns;
    };
    for (const Case& c : {Case{0.0f, false}, Case{1.0f, true}, Case{39.0f, true}, Case{40.0f, true},
                          Case{41.0f, true}, Case{49.9f, true}, Case{50.0f, false}, Case{50.1f, false}}) {
        HordeFish fish;
        fish.x = 100.0f, fish.y = 100.0f, fish.vx = 1.0f, fish.vy = 0.0f;
        TurnFishFromPointer(100.0f + c.distance, 100.0f, fish);
        EXPECT_EQ(fish.turn, c.turns ? kPi / 200.0f : 0.0f) << c.distance;
    }
}

TEST(UiFishHorde, GlintOnlyWhenHeadingNearlyRight)
{
    auto image = SizedImage(30, 10);
    auto gloss = SizedImage(30, 10);
    auto sprite = MakeSprite<sSpriteHorde>(0, 0, 400, 200, image.get(), {{"_intNumFish0", "1"}, {"_intNumFish1", "1"}});
    HordeFish& fish = UiTestAccess::Of(*sprite).horde.squads[0].fish[0];
    fish.gloss = gloss.get();
    struct Case {
        float heading;
        size_t draws;
    } cases[] = {{0.1f * kPi, 2}, {1.9f * kPi, 2}, {0.5f * kPi, 1}, {kPi, 1}};
    for (const Case& c : cases) {
        fish.heading = c.heading;
        RecordingImage dest;
        Orvo::Graphics g(&dest);
        sprite->Draw(&g);
        ASSERT_EQ(dest.draws.size(), c.draws) << c.heading;
        if (c.draws == 2) {
            EXPECT_EQ(dest.draws[1].source, gloss.get());
            EXPECT_EQ(dest.draws[1].mode, Orvo::DRAWMODE_ADDITIVE);
            EXPECT_EQ(dest.draws[1].color >> 24, 254u);  // 255 x 255 / 256
        }
    }
}

// ------------------------------------------------------------------ area

TEST(UiFishArea, FishLeavingOnTheRightComesBackFromTheRightSwimmingLeft)
{
    gRandomState = kRandomSeed;
    auto image = SizedImage(40, 20);
    auto area = MakeSprite<cFishArea>(0, 300, 800, 100, image.get(), {{"_intNumFish", "1"}});
    ASSERT_EQ(UiTestAccess::Of(*area).fish.size(), 1u);
    AreaFish& fish = UiTestAccess::Of(*area).fish[0];
    fish.direction = 1;
    fish.x = 800.0f + fish.width - 0.01f;
    UpdateAreaFish(fish);
    EXPECT_FALSE(fish.alive);
    int waited = 0;
    while (!fish.alive && waited < 10000) {
        area->Update(0);
        ++waited;
    }
    ASSERT_TRUE(fish.alive);
    EXPECT_EQ(fish.direction, -1);
    EXPECT_GE(fish.scale, 0.5f);
    EXPECT_LT(fish.scale, 1.0f);
    // Just off the right edge, one step in.
    EXPECT_NEAR(fish.x, fish.width + 800.0f - fish.speed, 1e-3f);
    EXPECT_GE(fish.y, float(fish.topLimit));
    EXPECT_LE(fish.y, float(fish.bottomLimit));
}

// The first spawn of many fish in a band 100 high: a fish swimming right
// starts on the left half, one swimming left on the right half (then one
// step on); each swims at (fraction x 0.5 + 0.15) x its scale and swings by
// scale x 50 x 0.2 within its limits.
TEST(UiFishArea, EachFishFirstSpawnsWithinItsRanges)
{
    gRandomState = kRandomSeed;
    auto image = SizedImage(40, 20);
    auto area = MakeSprite<cFishArea>(0, 300, 800, 100, image.get(), {{"_intNumFish", "400"}});
    ASSERT_EQ(UiTestAccess::Of(*area).fish.size(), 400u);
    float slowest = 10.0f, fastest = 0.0f;
    float rightMost = -1.0f, leftMost = 1000.0f;  // of right and left swimmers
    for (const AreaFish& fish : UiTestAccess::Of(*area).fish) {
        ASSERT_TRUE(fish.alive);
        const float spawnX = fish.x - float(fish.direction) * fish.speed;
        if (fish.direction > 0) {
            EXPECT_GE(spawnX, -1e-3f);
            EXPECT_LE(spawnX, 399.001f);
            rightMost = std::max(rightMost, spawnX);
        } else {
            EXPECT_GE(spawnX, 399.999f);
            EXPECT_LE(spawnX, 799.001f);
            leftMost = std::min(leftMost, spawnX);
        }
        slowest = std::min(slowest, fish.speed / fish.scale);
        fastest = std::max(fastest, fish.speed / fish.scale);
        EXPECT_FLOAT_EQ(fish.amplitude, fish.scale * 50.0f * 0.2f);
        const int k = int(std::lround(fish.scale * 50.0f));
        EXPECT_EQ(fish.topLimit, 350 - k);
        EXPECT_EQ(fish.bottomLimit, 350 + k);
    }
    EXPECT_GT(rightMost, 390.0f);
    EXPECT_LT(leftMost, 410.0f);
    EXPECT_GE(slowest, 0.15f - 1e-5f);
    EXPECT_LT(slowest, 0.16f);
    EXPECT_LT(fastest, 0.65f);
    EXPECT_GT(fastest, 0.64f);
}

// A fish's limits: half the band (integer) about its middle, scaled and
// rounded to the nearest pixel; its swing a fifth of the scaled half.
TEST(UiFishArea, TheLimitsAreTheScaledHalfBandRounded)
{
    auto image = SizedImage(40, 20);
    auto area = MakeSprite<cFishArea>(0, 300, 800, 100, image.get(), {{"_intNumFish", "1"}});
    AreaFish& fish = UiTestAccess::Of(*area).fish[0];
    struct Case {
        int top, bottom;
        float scale;
        int topLimit, bottomLimit;
        float amplitude;
    };
    const Case cases[] = {
        {300, 400, 0.5f, 325, 375, 5.0f},   {300, 400, 0.75f, 312, 388, 7.5f},  {300, 400, 0.99f, 300, 400, 9.9f},
        {300, 401, 0.75f, 312, 388, 7.5f},  {300, 403, 0.75f, 313, 389, 7.65f}, {0, 10, 0.5f, 2, 8, 0.5f},
        {0, 10, 0.625f, 2, 8, 0.625f},      {0, 10, 0.875f, 1, 9, 0.875f},
    };
    for (const Case& c : cases) {
        gRandomState = kRandomSeed;
        area->InitAreaFish(fish, c.top, c.bottom, c.scale, true, true);
        EXPECT_EQ(fish.topLimit, c.topLimit) << c.top << "-" << c.bottom << " " << c.scale;
        EXPECT_EQ(fish.bottomLimit, c.bottomLimit) << c.top << "-" << c.bottom << " " << c.scale;
        EXPECT_FLOAT_EQ(fish.amplitude, c.amplitude) << c.top << "-" << c.bottom << " " << c.scale;
    }
}

TEST(UiFishArea, PointerOverAFishSendsItOffOnceAndKeepsItFleeing)
{
    gRandomState = kRandomSeed;
    auto image = SizedImage(40, 20);
    auto area = MakeSprite<cFishArea>(0, 300, 800, 100, image.get(), {{"_intNumFish", "1"}});
    AreaFish& fish = UiTestAccess::Of(*area).fish[0];
    fish.x = 400.0f, fish.y = 350.0f, fish.direction = 1, fish.scareTimer = 0;
    // A pointer ahead of a fish swimming right reverses it.
    ScareFishArea(area.get(), 405.0f, 350.0f);
    EXPECT_EQ(fish.direction, -1);
    EXPECT_EQ(fish.scareTimer, 1500);
    // While it flees, the pointer only keeps the timer full.
    fish.scareTimer = 700;
    ScareFishArea(area.get(), 395.0f, 350.0f);
    EXPECT_EQ(fish.direction, -1);
    EXPECT_EQ(fish.scareTimer, 1500);
    // Right after the scare it swims four times as fast.
    const float x = fish.x;
    UpdateAreaFish(fish);
    EXPECT_NEAR(x - fish.x, fish.speed * 4.0f, 1e-4f);
    // A pointer at exactly the fish's rounded x reverses it too.
    fish.scareTimer = 0;
    fish.x = 400.2f, fish.y = 350.0f;
    ScareAreaFish(fish, 400.0f, 350.0f);
    EXPECT_EQ(fish.direction, 1);
    // Outside the box nothing happens.
    fish.scareTimer = 0;
    ScareAreaFish(fish, 400.0f, 380.0f);
    EXPECT_EQ(fish.scareTimer, 0);
}

TEST(UiFishArea, ZeroHeightKeepsFishOnItsLineAndBadCountsGiveNone)
{
    gRandomState = kRandomSeed;
    auto image = SizedImage(40, 20);
    auto flat = MakeSprite<cFishArea>(0, 250, 800, 0, image.get(), {{"_intNumFish", "4"}});
    for (int i = 0; i < 300; ++i) {
        flat->Update(0);
        for (const AreaFish& fish : UiTestAccess::Of(*flat).fish) {
            if (fish.alive) {
                EXPECT_EQ(fish.y, 250.0f);
            }
        }
    }
    auto none = MakeSprite<cFishArea>(0, 0, 800, 100, image.get(), {{"_intNumFish", "-3"}});
    EXPECT_TRUE(UiTestAccess::Of(*none).fish.empty());
}

TEST(UiFishArea, ShadowsUnderAllFishAndFadingInNearTheBottom)
{
    gRandomState = kRandomSeed;
    auto image = SizedImage(40, 20);
    auto shadow = SizedImage(40, 10);
    auto area = MakeSprite<cFishArea>(0, 300, 800, 200, image.get(), {{"_intNumFish", "2"}});
    for (AreaFish& fish : UiTestAccess::Of(*area).fish) {
        fish.shadow = shadow.get();
        fish.scale = 0.5f;
        fish.x = 300.0f;
        fish.bottomLimit = 450;
    }
    UiTestAccess::Of(*area).fish[0].y = 450.0f;  // at the bottom: full shadow
    UiTestAccess::Of(*area).fish[1].y = 425.0f;  // 25 above: half
    RecordingImage dest;
    Orvo::Graphics g(&dest);
    area->Draw(&g);
    ASSERT_EQ(dest.draws.size(), 4u);
    EXPECT_EQ(dest.draws[0].source, shadow.get());
    EXPECT_EQ(dest.draws[1].source, shadow.get());
    EXPECT_EQ(dest.draws[2].source, image.get());
    EXPECT_EQ(dest.draws[0].color >> 24, 190u);
    EXPECT_EQ(dest.draws[1].color >> 24, 95u);
    EXPECT_EQ(dest.draws[2].color >> 24, 190u);
}
