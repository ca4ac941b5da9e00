/*
 * Checks the 3 x 3 matrix and the 2D transform built on top of it. The transform holds simple
 * steps as separate translation, angle and scale values for as long as they fit that form, and
 * otherwise switches to a full matrix. The tests look at both the mode chosen and the resulting
 * matrix. Expected matrices are mostly built by repeating the steps on a plain Matrix3, which
 * allows exact comparison.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "framework/graphics/matrix.hpp"
#include "framework/graphics/transform.hpp"

using namespace Orvo;

namespace {

const float kHalfPi = std::numbers::pi_v<float> / 2;

// Fills row by row and reads nine values without checking the length, so a shorter list would be
// read past its end.
Matrix3 Make(std::initializer_list<float> values)
{
    Matrix3 r;
    auto it = values.begin();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = *it++;
    return r;
}

}  // namespace

TEST(Matrix3, StartsAsIdentityAndMultipliesRowByColumn)
{
    EXPECT_EQ(Matrix3(), Make({1, 0, 0, 0, 1, 0, 0, 0, 1}));
    Matrix3 a = Make({1, 2, 3, 4, 5, 6, 7, 8, 9});
    Matrix3 b = Make({9, 8, 7, 6, 5, 4, 3, 2, 1});
    // The top left entry is row 1 of a by column 1 of b: 1*9 + 2*6 + 3*3 = 30. The reversed
    // product differs, which fixes the order of the factors.
    EXPECT_EQ(a * b, Make({30, 24, 18, 84, 69, 54, 138, 114, 90}));
    EXPECT_EQ(b * a, Make({90, 114, 138, 54, 69, 84, 18, 24, 30}));
    // A Vector2 counts as having a third component of 1, so the last column is added: 1 + 2 + 3 =
    // 6 and 4 + 5 + 6 = 15.
    Vector2 p = a * Vector2{1, 1};
    EXPECT_EQ(p.x, 6);
    EXPECT_EQ(p.y, 15);
    Vector3 v = a * Vector3{1, 0, 2};
    EXPECT_EQ(v.x, 7);
    EXPECT_EQ(v.y, 16);
    EXPECT_EQ(v.z, 25);
    a.LoadIdentity();
    EXPECT_EQ(a, Matrix3());
}

TEST(Matrix3, StepsApplyAfterTheTransformHeld)
{
    Matrix3 m;
    m.Translate(5, 0);
    m.Rotate(kHalfPi);
    // The point moves to (6,0) first and then turns about the origin, to (0,-6). Turning first
    // would give (5,-1).
    Vector2 p = m * Vector2{1, 0};
    // cos of the float nearest pi/2 is -4.37e-8, so x is not exactly 0.
    EXPECT_NEAR(p.x, 0, 1e-6);
    EXPECT_EQ(p.y, -6);

    Matrix3 s;
    s.Scale(2, 3);
    s.Translate(1, 1);
    p = s * Vector2{1, 1};
    EXPECT_EQ(p.x, 3);
    EXPECT_EQ(p.y, 4);

    // A positive angle turns counter-clockwise on a y-down screen: (1, 0) goes up.
    Matrix3 r;
    r.Rotate(kHalfPi);
    EXPECT_EQ(r.m[0][1], 1);
    EXPECT_EQ(r.m[1][0], -1);
    EXPECT_EQ(r.m[0][0], std::cos(kHalfPi));
}

TEST(Transform2D, ResetGivesIdentity)
{
    Transform2D t;
    t.Rotate(1);
    t.Translate(3, 4);
    t.Reset();
    EXPECT_FALSE(t.matrixMode);
    EXPECT_FALSE(t.hasRotation);
    EXPECT_FALSE(t.hasScale);
    EXPECT_EQ(t.scaleX, 1);
    // GetMatrix is called before the dirty flag is read, so the flag is checked with the matrix up
    // to date.
    EXPECT_EQ(t.GetMatrix(), Matrix3());
    EXPECT_FALSE(t.dirty);
}

TEST(Transform2D, MirrorScalesStayLazy)
{
    Transform2D t;
    t.Scale(-1, 1);
    EXPECT_FALSE(t.matrixMode);
    EXPECT_EQ(t.scaleX, -1);
    t.Scale(-1, 1);  // mirrors back
    EXPECT_FALSE(t.matrixMode);
    EXPECT_EQ(t.scaleX, 1);
    // Only a mirror of exactly -1 stays out of the matrix; the two mirrors before have cancelled
    // out, so x is now -2.
    t.Scale(-2, 1);
    EXPECT_TRUE(t.matrixMode);
    EXPECT_EQ(t.GetMatrix(), Make({-2, 0, 0, 0, 1, 0, 0, 0, 1}));
}

// What counts is the product of both scales, not each step: 2 * -0.5 = -1 is a plain mirror and
// stays lazy, while 2 * -1 = -2 does not.
TEST(Transform2D, LazyScaleIsOnlyOneTheCheapPathCanDraw)
{
    struct Case {
        float firstX, secondX, secondY;
        bool lazy;
    };
    const Case cases[] = {
        {1, 2, 3, true},
        {-1, 1, 1, true},     // still the plain mirror
        {-1, 2, 1, false},    // a stretched mirror needs the matrix
        {1, 0.5f, -1, false}, // vertical flip
        {2, -0.5f, 1, true},  // a mirror of exactly -1
        {2, -1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.firstX << " then " << c.secondX << "," << c.secondY);
        Transform2D t;
        t.Scale(c.firstX, 1);
        t.Scale(c.secondX, c.secondY);
        EXPECT_EQ(t.matrixMode, !c.lazy);
        // The first scale leaves y at 1, so the second y factor is already the product.
        Matrix3 expected = Make({c.firstX * c.secondX, 0, 0, 0, c.secondY, 0, 0, 0, 1});
        EXPECT_EQ(t.GetMatrix(), expected);
    }
}

TEST(Transform2D, TranslateAndScaleOrder)
{
    Transform2D t;
    t.Translate(3, 4);
    t.Scale(2, 2);
    EXPECT_TRUE(t.matrixMode) << "a pre-translation cannot be kept under a lazy scale";
    // The translation is scaled too: (1 + 3) * 2 = 8 and (1 + 4) * 2 = 10. In the other order
    // below, the scale comes first and 2 + 3 = 5 results.
    Vector2 p = t.GetMatrix() * Vector2{1, 1};
    EXPECT_EQ(p.x, 8);
    EXPECT_EQ(p.y, 10);

    Transform2D u;
    u.Scale(2, 2);
    u.Translate(3, 4);
    EXPECT_FALSE(u.matrixMode);
    EXPECT_EQ(u.postTransX, 3);
    EXPECT_EQ(u.postTransY, 4);
    EXPECT_EQ(u.preTransX, 0);
    p = u.GetMatrix() * Vector2{1, 1};
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.y, 6);
}

TEST(Transform2D, RotationFoldsIntoAngleBetweenTranslations)
{
    Transform2D t;
    t.Translate(1, 0);   // pre
    t.Rotate(kHalfPi);
    t.Translate(10, 20); // post
    t.Rotate(kHalfPi);   // folded into the angle; the post-translation stays last
    EXPECT_FALSE(t.matrixMode);
    // The sum is written out as the code adds it, so angle, sine and cosine match exactly. Running
    // the four steps through a Matrix3 in call order would differ, as the second rotation would
    // turn (10,20) as well.
    EXPECT_EQ(t.angle, kHalfPi + kHalfPi);
    EXPECT_EQ(t.preTransX, 1);
    EXPECT_EQ(t.postTransX, 10);
    EXPECT_EQ(t.postTransY, 20);
    Matrix3 expected;
    expected.Translate(1, 0);
    expected.Rotate(kHalfPi + kHalfPi);
    expected.Translate(10, 20);
    EXPECT_EQ(t.GetMatrix(), expected);
}

TEST(Transform2D, RotateAfterScaleSwitchesToMatrixMode)
{
    Transform2D t;
    t.Scale(2, 3);
    t.Translate(5, 6);
    // With a scale held, a rotation is not folded into the angle as in the test before; everything
    // so far is turned into a matrix first.
    t.Rotate(kHalfPi);
    EXPECT_TRUE(t.matrixMode);
    Matrix3 expected;
    expected.Scale(2, 3);
    expected.Translate(5, 6);
    expected.Rotate(kHalfPi);
    EXPECT_EQ(t.GetMatrix(), expected);
    // From here on every step goes straight into the matrix.
    t.Translate(1, 1);
    t.Scale(-3, 1);
    expected.Translate(1, 1);
    expected.Scale(-3, 1);
    EXPECT_EQ(t.GetMatrix(), expected);
    // The rotation lives in the matrix alone, so code that picks a drawing path by this flag must
    // look at matrixMode first.
    EXPECT_FALSE(t.hasRotation);
}

TEST(Transform2D, ScaleAfterRotationUsesTheMatrix)
{
    Transform2D t;
    t.Rotate(0.5f);
    // Even a uniform scale, which could trade places with the rotation, goes to the matrix once an
    // angle is held.
    t.Scale(2, 2);
    EXPECT_TRUE(t.matrixMode);
    Matrix3 expected;
    expected.Rotate(0.5f);
    expected.Scale(2, 2);
    EXPECT_EQ(t.GetMatrix(), expected);
}
