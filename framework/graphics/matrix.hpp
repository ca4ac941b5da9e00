// A 3x3 float matrix for 2D transforms. Points are column vectors (x, y, 1):
// the translation lives in m[0][2] and m[1][2], and the bottom row stays
// 0 0 1 for every matrix the program builds.
#pragma once

namespace Orvo {

struct Vector2 {
    float x = 0;
    float y = 0;
};

struct Vector3 {
    float x = 0;
    float y = 0;
    float z = 0;
};

class Matrix3 {
public:
    Matrix3() { LoadIdentity(); }

    void LoadIdentity();

    // this x other (row i, column j = sum over k of this[i][k] * other[k][j]).
    Matrix3 operator*(const Matrix3& other) const;
    // The point (x, y, 1) mapped through the matrix; the third row is not used.
    Vector2 operator*(const Vector2& point) const;
    Vector3 operator*(const Vector3& vector) const;

    // Each of these applies its step after the transformation already held
    // (this = step x this), so Translate then Rotate maps p to R * (p + t).
    void Translate(float tx, float ty);
    // Radians; with y pointing down the screen a positive angle turns
    // counter-clockwise as seen.
    void Rotate(float angle);
    void Scale(float sx, float sy);

    bool operator==(const Matrix3& other) const;

    // Row by row: m[row][column].
    float m[3][3];
};

}  // namespace Orvo
