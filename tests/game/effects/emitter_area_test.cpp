/*
 * Checks how an emitter's area turns random fractions into points and velocities, and how moving
 * it changes its stored words. Tests that expect exact samples seed the game's generator and a
 * local copy alike, then recompute the sample from the copy, so the number and order of draws
 * matter as much as the formulas. Other tests write the words directly and check bounds that hold
 * whatever is drawn. The kind decides what the words mean: dx and dy are the far corner of a
 * rectangle but an offset in a segment.
 */
#include "game/effects/emitter_area.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "framework/app/rand.hpp"
#include "tests/support/emitter_area_test_access.hpp"

namespace {

// Given both to SeedRand and to Fractions; with different seeds every exact comparison below would
// fail.
constexpr uint32_t kSeed = 2024;

// The fractions the areas draw, from a generator of the same seed.
struct Fractions {
    // Advances once per Next, so a test has to draw as often as the area does, even for fractions
    // it ignores.
    MersenneTwister mt{kSeed};
    // Gives steps of 0.0001 from 0 to 0.9999, never 1: a masked draw of 12345 leaves 2345 and
    // gives 0.2345. The same arithmetic and rounding as the area's own lets the tests compare
    // floats exactly.
    float Next() { return float(double((mt.Next() & 0x7FFFFFFFu) % 10000u) / 10000.0); }
};

}  // namespace

TEST(EmitterArea, SetRectSortsTheCornersAndSamplesXBeforeY)
{
    cEmitterArea area;
    // Each axis is sorted by itself: x 10 and 0 become 0 to 10, y 20 and 5 become 5 to 20. The
    // setter returns the area itself, so calls can be chained.
    EXPECT_EQ(&area.SetRect(10, 20, 0, 5), &area);
    EXPECT_EQ(AreaOf(area).kind, kAreaRect);
    EXPECT_EQ(AreaOf(area).x, 0.0f);
    EXPECT_EQ(AreaOf(area).y, 5.0f);
    EXPECT_EQ(AreaOf(area).dx, 10.0f);
    EXPECT_EQ(AreaOf(area).dy, 20.0f);
    vec2 centre;
    area.GetCentre(centre);
    EXPECT_EQ(centre.x, 5.0f);
    EXPECT_EQ(centre.y, 12.5f);

    SeedRand(kSeed);
    Fractions f;
    for (int i = 0; i < 20; ++i) {
        vec2 p;
        area.SamplePoint(p);
        // Two statements fix the order of the draws; inside one function call the compiler could
        // evaluate them either way round.
        const float fx = f.Next();
        const float fy = f.Next();
        EXPECT_EQ(p.x, 0.0f + 10.0f * fx);
        EXPECT_EQ(p.y, 5.0f + 15.0f * fy);
    }
    // Both corners shift, because dx and dy are a position here; the size stays 10 x 15.
    area.Move(vec2{1, -1});
    EXPECT_EQ(AreaOf(area).x, 1.0f);
    EXPECT_EQ(AreaOf(area).dx, 11.0f);
    EXPECT_EQ(AreaOf(area).y, 4.0f);
    EXPECT_EQ(AreaOf(area).dy, 19.0f);
}

TEST(EmitterArea, RingOfEqualRadiiSamplesOnTheScaledCircleWithTwoFractions)
{
    cEmitterArea area;
    // The scales 2 and 0.5 stretch the circle of radius 8 into an ellipse with half axes 16 and 4.
    area.SetRing(100, 50, 8, 8, 2.0f, 0.5f);
    EXPECT_EQ(AreaOf(area).outerRadius, 8.0f);
    EXPECT_EQ(AreaOf(area).innerRadius, 8.0f);
    SeedRand(kSeed);
    Fractions f;
    for (int i = 0; i < 50; ++i) {
        vec2 p;
        area.SamplePoint(p);
        // Two fractions per sample (no radius fraction when the radii agree).
        vec2 d{f.Next() - 0.5f, f.Next() - 0.5f};
        // Braces evaluate left to right, so x took the first fraction. Normalizing keeps only the
        // direction of the offset, and the radius is applied afterwards.
        Vec2Normalize(d);
        EXPECT_EQ(p.x, 100.0f + d.x * 8.0f * 2.0f);
        EXPECT_EQ(p.y, 50.0f + d.y * 8.0f * 0.5f);
        const float ux = (p.x - 100.0f) / 16.0f, uy = (p.y - 50.0f) / 4.0f;
        EXPECT_NEAR(ux * ux + uy * uy, 1.0f, 1e-5f);
    }
}

TEST(EmitterArea, RingRadiusRunsFromInnerToOuter)
{
    cEmitterArea area;
    area.SetRing(0, 0, 12, 4, 1, 1);
    EXPECT_EQ(AreaOf(area).outerRadius, 12.0f);
    EXPECT_EQ(AreaOf(area).innerRadius, 4.0f);
    SeedRand(kSeed);
    Fractions f;
    for (int i = 0; i < 50; ++i) {
        vec2 p;
        area.SamplePoint(p);
        // The first two fractions choose the direction; they are dropped here so that the third
        // one is the radius fraction.
        f.Next();
        f.Next();
        // A fraction of 0.25 gives 4 + 8 * 0.25 = 6.
        const float radius = 4.0f + 8.0f * f.Next();
        EXPECT_NEAR(std::hypot(p.x, p.y), radius, 1e-4f);
    }
}

TEST(EmitterArea, SectorFromZeroToPiNeverPointsDown)
{
    cEmitterArea area;
    // Equal radii of 0 pin the position to the centre and equal speeds of 2 fix the length of the
    // added velocity, which leaves the angle as the only thing that varies. The angles are given
    // as pi, 0 and get sorted.
    area.SetSector(30, 40, 0, 0, 2, 2, 3.1415927f, 0);
    EXPECT_EQ(AreaOf(area).e1x, 0.0f);
    EXPECT_EQ(AreaOf(area).e1y, 3.1415927f);
    SeedRand(kSeed);
    Fractions f;
    for (int i = 0; i < 100; ++i) {
        vec2 position;
        vec2 velocity{0.5f, 0.0f};
        const float angle = area.SampleSector(position, velocity);
        EXPECT_EQ(angle, 0.0f + 3.1415927f * f.Next());
        // Speed and radius each use up a fraction even though their ranges are empty, unlike the
        // ring with equal radii. Without these two calls the next angle would not match.
        f.Next();
        f.Next();
        EXPECT_EQ(position.x, 30.0f);
        EXPECT_EQ(position.y, 40.0f);
        // The radial speed is added to what the velocity held.
        EXPECT_NEAR(std::hypot(velocity.x - 0.5f, velocity.y), 2.0f, 1e-5f);
        // Screen y grows downwards, so the sine is subtracted. The fraction stops at 0.9999, which
        // keeps the angle below pi and the sine from turning negative.
        EXPECT_LE(velocity.y, 0.0f);
    }
    // Angle pi/2 points up the screen.
    area.SetSector(0, 0, 10, 10, 0, 0, 1.5707964f, 1.5707964f);
    vec2 position, velocity;
    area.SampleSector(position, velocity);
    EXPECT_NEAR(position.x, 0.0f, 1e-5f);
    // Overwritten below: SamplePoint must replace this -10 with 0.
    EXPECT_EQ(position.y, -10.0f);
    // A sector gives no point through SamplePoint.
    area.SamplePoint(position);
    EXPECT_EQ(position.x, 0.0f);
    EXPECT_EQ(position.y, 0.0f);
}

TEST(EmitterArea, SectorSortsItsRangesAndDrawsAngleSpeedThenRadiusFromTheOuterEdge)
{
    // Given in the wrong order each time: radii 4 and 12, speeds 3 and 1,
    // angles 1 and 0.25.
    cEmitterArea area;
    area.SetSector(-5, 7, 4, 12, 3, 1, 1.0f, 0.25f);
    EXPECT_EQ(AreaOf(area).kind, kAreaSector);
    EXPECT_EQ(AreaOf(area).outerRadius, 12.0f);
    EXPECT_EQ(AreaOf(area).innerRadius, 4.0f);
    EXPECT_EQ(AreaOf(area).e2x, 1.0f);
    EXPECT_EQ(AreaOf(area).e2y, 3.0f);
    EXPECT_EQ(AreaOf(area).e1x, 0.25f);
    EXPECT_EQ(AreaOf(area).e1y, 1.0f);
    SeedRand(kSeed);
    Fractions f;
    for (int i = 0; i < 50; ++i) {
        // The three fractions are drawn in the order the area uses them. If each were 0.5, the
        // angle would be 0.625, the speed 2 and the radius 8.
        const float angle = 0.25f + 0.75f * f.Next();
        const float speed = 1.0f + 2.0f * f.Next();
        // The radius runs from the outer edge (fraction 0) in to the inner one.
        const float radius = 12.0f + (4.0f - 12.0f) * f.Next();
        vec2 position;
        vec2 velocity{0, 0};
        EXPECT_EQ(area.SampleSector(position, velocity), angle);
        EXPECT_NEAR(position.x, -5.0f + std::cos(angle) * radius, 1e-4f) << i;
        EXPECT_NEAR(position.y, 7.0f - std::sin(angle) * radius, 1e-4f) << i;
        EXPECT_NEAR(velocity.x, std::cos(angle) * speed, 1e-5f) << i;
        EXPECT_NEAR(velocity.y, -std::sin(angle) * speed, 1e-5f) << i;
    }
}

TEST(EmitterArea, EveryKindWithAnOriginMovesItAndKeepsItsShape)
{
    // Each kind's origin or centre moves with its emitter; the words that
    // give its size, edges, scales, angles, speeds and radii stay.
    for (int kind : {int(kAreaPoint), int(kAreaSegment), int(kAreaTriangle), int(kAreaParallelogram), int(kAreaRing),
                     int(kAreaSector)}) {
        cEmitterArea area;
        // Rectangles are left out because their dx and dy move too. Each word gets a different
        // value, so a word that is moved or swapped by mistake shows up.
        AreaOf(area).kind = kind;
        AreaOf(area).x = 3;
        AreaOf(area).y = 4;
        AreaOf(area).dx = 5;
        AreaOf(area).dy = 6;
        AreaOf(area).e1x = 7;
        AreaOf(area).e1y = 8;
        AreaOf(area).e2x = 9;
        AreaOf(area).e2y = 10;
        AreaOf(area).outerRadius = 11;
        AreaOf(area).innerRadius = 12;
        area.Move(vec2{10, -20});
        EXPECT_EQ(AreaOf(area).x, 13.0f) << kind;
        EXPECT_EQ(AreaOf(area).y, -16.0f) << kind;
        EXPECT_EQ(AreaOf(area).dx, 5.0f) << kind;
        EXPECT_EQ(AreaOf(area).dy, 6.0f) << kind;
        EXPECT_EQ(AreaOf(area).e1x, 7.0f) << kind;
        EXPECT_EQ(AreaOf(area).e1y, 8.0f) << kind;
        EXPECT_EQ(AreaOf(area).e2x, 9.0f) << kind;
        EXPECT_EQ(AreaOf(area).e2y, 10.0f) << kind;
        EXPECT_EQ(AreaOf(area).outerRadius, 11.0f) << kind;
        EXPECT_EQ(AreaOf(area).innerRadius, 12.0f) << kind;
        // Starts at a value that no kind here yields, so a centre left unwritten would be noticed.
        // For a triangle or parallelogram the result is its origin, not its middle.
        vec2 centre{-1, -1};
        area.GetCentre(centre);
        EXPECT_EQ(centre.x, 13.0f) << kind;
        EXPECT_EQ(centre.y, -16.0f) << kind;
    }
}

TEST(EmitterArea, TrailSamplesThePathJustTravelled)
{
    cEmitterArea area;
    AreaOf(area).kind = kAreaTrail;
    AreaOf(area).x = 5;
    AreaOf(area).y = 6;
    // Before the first move the path has no length, so each sample is the point itself.
    for (int i = 0; i < 5; ++i) {
        vec2 p;
        area.SamplePoint(p);
        EXPECT_EQ(p.x, 5.0f);
        EXPECT_EQ(p.y, 6.0f);
    }
    area.Move(vec2{10, -4});
    EXPECT_EQ(AreaOf(area).x, 15.0f);
    EXPECT_EQ(AreaOf(area).y, 2.0f);
    for (int i = 0; i < 20; ++i) {
        vec2 p;
        area.SamplePoint(p);
        // The path runs from (5, 6) to (15, 2), and these bounds hold for any fraction, so no seed
        // is needed.
        EXPECT_GE(p.x, 5.0f);
        EXPECT_LE(p.x, 15.0f);
        // On the segment from the new point back to the old one.
        EXPECT_NEAR((p.x - 15.0f) * 4.0f + (p.y - 2.0f) * 10.0f, 0.0f, 1e-4f);
    }
}

TEST(EmitterArea, TriangleSamplesStayInsideAndParallelogramSpansBothEdges)
{
    cEmitterArea area;
    AreaOf(area).kind = kAreaTriangle;
    AreaOf(area).x = 1;
    AreaOf(area).y = 2;
    // With the other edge words left at zero the edges are (10, 0) and (0, 10), giving the corners
    // (1, 2), (11, 2) and (1, 12).
    AreaOf(area).e1x = 10;
    AreaOf(area).e2y = 10;
    SeedRand(kSeed);
    for (int i = 0; i < 200; ++i) {
        vec2 p;
        area.SamplePoint(p);
        EXPECT_GE(p.x, 1.0f);
        EXPECT_GE(p.y, 2.0f);
        // On the long side the two offsets from the corner add up to 10; the margin covers
        // rounding.
        EXPECT_LE((p.x - 1.0f) + (p.y - 2.0f), 10.0f + 1e-4f);
    }
    AreaOf(area).kind = kAreaParallelogram;
    bool beyondDiagonal = false;
    for (int i = 0; i < 200; ++i) {
        vec2 p;
        area.SamplePoint(p);
        EXPECT_LE(p.x, 11.0f);
        EXPECT_LE(p.y, 12.0f);
        // Half of the parallelogram lies past the triangle's long side, so among 200 samples some
        // must land there if both edges are spanned independently.
        beyondDiagonal |= (p.x - 1.0f) + (p.y - 2.0f) > 10.0f;
    }
    EXPECT_TRUE(beyondDiagonal);
}

TEST(EmitterArea, PointSegmentAndUnknownKinds)
{
    cEmitterArea area;
    AreaOf(area).x = 3;
    AreaOf(area).y = 4;
    vec2 p;
    area.SamplePoint(p);
    EXPECT_EQ(p.x, 3.0f);
    EXPECT_EQ(p.y, 4.0f);

    AreaOf(area).kind = kAreaSegment;
    // An offset from the start, so the segment runs from x = 3 to x = 13.
    AreaOf(area).dx = 10;
    AreaOf(area).dy = 0;
    SeedRand(kSeed);
    Fractions f;
    area.SamplePoint(p);
    EXPECT_EQ(p.x, 3.0f + f.Next() * 10.0f);
    EXPECT_EQ(p.y, 4.0f);

    // An unknown kind samples (0, 0), does not move and writes no centre.
    AreaOf(area).kind = 9;
    area.SamplePoint(p);
    EXPECT_EQ(p.x, 0.0f);
    area.Move(vec2{1, 1});
    EXPECT_EQ(AreaOf(area).x, 3.0f);
    // A marker value that shows whether GetCentre wrote anything.
    vec2 centre{-7, -7};
    area.GetCentre(centre);
    EXPECT_EQ(centre.x, -7.0f);
    AreaOf(area).kind = kAreaRing;
    area.GetCentre(centre);
    EXPECT_EQ(centre.x, 3.0f);
    EXPECT_EQ(centre.y, 4.0f);
}
