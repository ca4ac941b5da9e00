/*
 * Composes and applies 2D transforms as 3x3 float products. Translate, Rotate and Scale each start
 * from an identity step, set just the elements that differ and multiply it in front of the current
 * matrix, so the order of calls decides the outcome.
 */
#include "framework/graphics/matrix.hpp"

#include <cmath>

namespace Orvo {

void Matrix3::LoadIdentity()
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] = i == j ? 1.0f : 0.0f;
}

Matrix3 Matrix3::operator*(const Matrix3& other) const
{
    // A separate result keeps both operands intact while they are read, which lets the step
    // methods assign the product back to *this.
    Matrix3 result;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            result.m[i][j] = m[i][0] * other.m[0][j] + m[i][1] * other.m[1][j] + m[i][2] * other.m[2][j];
    return result;
}

Vector2 Matrix3::operator*(const Vector2& p) const
{
    return {m[0][0] * p.x + m[0][1] * p.y + m[0][2], m[1][0] * p.x + m[1][1] * p.y + m[1][2]};
}

Vector3 Matrix3::operator*(const Vector3& v) const
{
    // Here z weights the translation column: 1 applies the translation, 0 leaves it out.
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

// The steps are full matrix products, not shortcuts, so that rounding (and
// signed zeros) come out as in a product of the two matrices.
void Matrix3::Translate(float tx, float ty)
{
    Matrix3 step;
    step.m[0][2] = tx;
    step.m[1][2] = ty;
    *this = step * *this;
}

void Matrix3::Rotate(float angle)
{
    float c = std::cos(angle);
    float s = std::sin(angle);
    Matrix3 step;
    step.m[0][0] = c;
    // A quarter turn maps (1, 0) to (c, -s), about (0, -1).
    step.m[0][1] = s;
    step.m[1][0] = -s;
    step.m[1][1] = c;
    *this = step * *this;
}

void Matrix3::Scale(float sx, float sy)
{
    Matrix3 step;
    step.m[0][0] = sx;
    step.m[1][1] = sy;
    *this = step * *this;
}

bool Matrix3::operator==(const Matrix3& other) const
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (m[i][j] != other.m[i][j])
                return false;
    return true;
}

}  // namespace Orvo
