// A 2D transform that keeps its translate, scale and rotate parts apart for
// as long as they can be, so that the drawing context can pick a cheaper
// path than a full matrix draw; once the parts mix it becomes a matrix.
#pragma once

#include "framework/graphics/matrix.hpp"

namespace Orvo {

// The lazy form maps a point p to
//   post + R(angle) * (p + pre)   with only a rotation,
//   post + S * p                  with only a scale (pre is then 0),
//   p + pre + post                with neither.
// hasRotation and hasScale are never both set outside matrix mode.
class Transform2D {
public:
    Transform2D() { Reset(); }

    void Reset();

    // Each operation is applied after those before it.
    void Translate(float tx, float ty);
    void Rotate(float angle);
    void Scale(float sx, float sy);

    // Switches to matrix mode: from now on every operation goes straight
    // into the matrix.
    void MakeMatrix();
    // Brings the matrix up to date with the lazy parts (only when dirty).
    void RebuildMatrix();
    const Matrix3& GetMatrix();

    // Valid only when dirty is clear or matrixMode is set.
    Matrix3 matrix;
    bool dirty;
    bool matrixMode;
    bool hasRotation;
    bool hasScale;
    float preTransX;
    float preTransY;
    float postTransX;
    float postTransY;
    float scaleX;
    float scaleY;
    float angle;  // radians
};

}  // namespace Orvo
