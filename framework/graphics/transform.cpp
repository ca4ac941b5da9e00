#include "framework/graphics/transform.hpp"

namespace Orvo {

void Transform2D::Reset()
{
    dirty = true;
    matrixMode = false;
    hasRotation = false;
    hasScale = false;
    preTransX = 0;
    preTransY = 0;
    postTransX = 0;
    postTransY = 0;
    scaleX = 1.0f;
    scaleY = 1.0f;
    angle = 0;
}

void Transform2D::Translate(float tx, float ty)
{
    if (matrixMode) {
        matrix.Translate(tx, ty);
        return;
    }
    dirty = true;
    if (hasRotation || hasScale) {
        postTransX += tx;
        postTransY += ty;
    } else {
        preTransX += tx;
        preTransY += ty;
    }
}

void Transform2D::Rotate(float a)
{
    if (matrixMode) {
        matrix.Rotate(a);
        return;
    }
    if (hasScale) {
        MakeMatrix();
        matrix.Rotate(a);
        return;
    }
    // A post-translation already present stays applied last, unrotated.
    angle += a;
    dirty = true;
    hasRotation = true;
}

void Transform2D::Scale(float sx, float sy)
{
    if (matrixMode) {
        matrix.Scale(sx, sy);
        return;
    }
    // The drawing context's cheap path handles a positive scale and the
    // plain horizontal mirror (scaleX exactly -1), so the scale stays lazy
    // only when the scale it would give is one of those. A post-translation
    // already present is not scaled.
    float newScaleX = scaleX * sx;
    bool lazy = !hasRotation && preTransX == 0 && preTransY == 0 && (newScaleX >= 0 || newScaleX == -1.0f) &&
                sy >= 0;
    if (lazy) {
        scaleX = newScaleX;
        scaleY *= sy;
        dirty = true;
        hasScale = true;
        return;
    }
    MakeMatrix();
    matrix.Scale(sx, sy);
}

void Transform2D::MakeMatrix()
{
    if (matrixMode)
        return;
    matrixMode = true;
    RebuildMatrix();
}

void Transform2D::RebuildMatrix()
{
    if (!dirty)
        return;
    dirty = false;
    matrix.LoadIdentity();
    matrix.m[0][2] = preTransX;
    matrix.m[1][2] = preTransY;
    matrix.m[2][2] = 1.0f;
    if (hasScale) {
        matrix.m[0][0] = scaleX;
        matrix.m[1][1] = scaleY;
    } else if (hasRotation) {
        matrix.Rotate(angle);
    }
    if (postTransX != 0 || postTransY != 0)
        matrix.Translate(postTransX, postTransY);
}

const Matrix3& Transform2D::GetMatrix()
{
    RebuildMatrix();
    return matrix;
}

}  // namespace Orvo
