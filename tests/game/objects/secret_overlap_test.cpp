/*
 * Checks RectsOverlap against a table of box positions around one fixed rectangle.
 */
#include <gtest/gtest.h>

#include "game/objects/secret_trigger.hpp"

TEST(SecretTrigger, RectanglesThatOnlyShareAnEdgeDoNotOverlap)
{
    // With bx at -10 the box ends at 0 and only touches; at -9.5 it reaches 0.5 inside.
    struct Case {
        float bx, by;
        bool overlap;
    };
    // A 10 x 10 box against the trigger (0, 0, 20, 20).
    const Case cases[] = {{5, 5, true},     {-9, -9, true},  {19, 19, true},  {20, 5, false},
                          {-10, 5, false},  {5, 20, false},  {5, -10, false}, {-9.5f, 0, true},
                          {100, 100, false}};
    // A failure doesn't stop the loop, so the printed position tells which row failed.
    for (const Case& c : cases)
        EXPECT_EQ(RectsOverlap(0, 0, 20, 20, c.bx, c.by, 10, 10), c.overlap) << c.bx << ", " << c.by;
}
