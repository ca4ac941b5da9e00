// The water surface mesh: grid layout, waves and tessellation with the
// texture's wrap split out of the cells.
#include "game/effects/water_mesh.hpp"

#include <algorithm>
#include <cmath>

#include "framework/graphics/image.hpp"
#include "game/world/math_helpers.hpp"

namespace {

// Lays a grid of vertices over a screen rectangle, moves them by sine waves and turns them into
// textured triangles. The build and update calls go through Update, which advances the clock,
// while Place enters LayOut directly and leaves the clock alone. LayOut resets the grid, then sets
// the phases when building or applies the waves otherwise, and tessellates last. The order
// matters, because the waves are added to fresh positions and the triangles are copied from the
// moved ones.
constexpr int32_t kTickMs = 10;
constexpr double kPi = 3.14159265358979323846;

float Frac(float value) { return value - std::floor(value); }

// value reduced into 0..range (range > 0).
float Wrap(float value, float range)
{
    float r = std::fmod(value, range);
    if (r < 0.0f)
        r += range;
    return r;
}

sWaterCorner Between(const sWaterCorner& a, const sWaterCorner& b, float t)
{
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.u + (b.u - a.u) * t, a.v + (b.v - a.v) * t};
}

// Needed at a cut, where Between mixes the two sides of a wrap: halfway from u 0.9 to 0.1 it gives
// 0.5, although the texture ends at 1 there and restarts at 0. The position is kept and only the
// coordinate replaced.
sWaterCorner WithU(sWaterCorner c, float u)
{
    c.u = u;
    return c;
}

sWaterCorner WithV(sWaterCorner c, float v)
{
    c.v = v;
    return c;
}

// A sine wave of the vertex's phase and the mesh time; the sum is taken
// unsigned, as the phase and time are counters that only grow.
float Wave(float amplitude, int32_t phase, int32_t time, double halfPeriod)
{
    // A full wave takes twice halfPeriod. With amplitude 8 and halfPeriod 2000, phase 500 at time
    // 500 gives t = 1000, a quarter turn, and so the full 8 pixels.
    const uint32_t t = uint32_t(phase) + uint32_t(time);
    return float(amplitude * std::sin(double(t) * kPi / halfPeriod));
}

}  // namespace

void cWaterMesh::BuildPlane(int dx, int dy, Orvo::Image* img, float ox, float oy, float w, float h, float su,
                            float sv)
{
    Build(Variant::Plane, dx, dy, img, ox, oy, w, h, su, sv);
}

void cWaterMesh::BuildMirror(int dx, int dy, Orvo::Image* img, float ox, float oy, float w, float h, float su,
                             float sv)
{
    Build(Variant::Mirror, dx, dy, img, ox, oy, w, h, su, sv);
}

void cWaterMesh::BuildBorder(int dx, int dy, Orvo::Image* img, float ox, float oy, float w, float h, float su,
                             float sv)
{
    Build(Variant::Border, dx, dy, img, ox, oy, w, h, su, sv);
}

void cWaterMesh::BuildCaustic(int dx, int dy, Orvo::Image* img, float ox, float oy, float w, float h, float su,
                              float sv)
{
    Build(Variant::Caustic, dx, dy, img, ox, oy, w, h, su, sv);
}

// The variant passed by an update is not stored, while Place ripples with the one Build kept, so a
// mesh must be updated with the call that matches its build.
void cWaterMesh::UpdatePlane(float su, float sv, float w, float h, float ox, float oy)
{
    Update(Variant::Plane, su, sv, w, h, ox, oy, false);
}

void cWaterMesh::UpdateMirror(float su, float sv, float w, float h, float ox, float oy)
{
    Update(Variant::Mirror, su, sv, w, h, ox, oy, false);
}

void cWaterMesh::UpdateBorder(float su, float sv, float w, float h, float ox, float oy)
{
    Update(Variant::Border, su, sv, w, h, ox, oy, false);
}

void cWaterMesh::UpdateCaustic(float su, float sv, float w, float h, float ox, float oy)
{
    Update(Variant::Caustic, su, sv, w, h, ox, oy, false);
}

void cWaterMesh::Build(Variant variant, int dx, int dy, Orvo::Image* img, float ox, float oy, float w, float h,
                       float su, float sv)
{
    image = img;
    mVariant = variant;
    divisionsX = std::max(dx, 0);
    divisionsY = std::max(dy, 0);
    time = 0;
    columns = divisionsX + 1;
    rows = divisionsY + 1;
    // The texture wraps at most once each way, so at most one column and one row of cells are
    // split. With 5 by 5 divisions that makes 25 + 5 + 5 + 1 = 36 quads or 72 triangles, which is
    // 6 * 6 * 2.
    mCapacity = columns * rows * 2;
    triangleCount = mCapacity;
    triangles = std::make_unique<Orvo::TexturedVertex[][3]>(size_t(mCapacity));
    vertices = std::make_unique<sWaterVertex[]>(size_t(columns * rows));
    // Update takes scroll, size and origin, the reverse of the order here. All are floats, so a
    // swapped pair would still compile.
    Update(variant, su, sv, w, h, ox, oy, true);
}

bool cWaterMesh::HasTexture() const { return image && image->width > 0 && image->height > 0; }

void cWaterMesh::Update(Variant variant, float su, float sv, float w, float h, float ox, float oy, bool build)
{
    time += kTickMs;
    LayOut(variant, su, sv, w, h, ox, oy, build);
}

void cWaterMesh::Place(float su, float sv, float w, float h, float ox, float oy)
{
    LayOut(mVariant, su, sv, w, h, ox, oy, false);
}

void cWaterMesh::LayOut(Variant variant, float su, float sv, float w, float h, float ox, float oy, bool build)
{
    scrollU = su;
    scrollV = sv;
    originX = ox;
    originY = oy;
    width = w;
    height = h;
    if (!vertices)
        return;
    // The layout and the wrap divide by the image size: an image without
    // pixels gives no mesh.
    if (!HasTexture()) {
        triangleCount = 0;
        return;
    }
    // Reduced only now that the image size is known to be positive. The grid counts on a scroll
    // within one image, which limits each axis to a single wrap.
    scrollU = Wrap(scrollU, float(image->width));
    scrollV = Wrap(scrollV, float(image->height));
    LayOutGrid();
    if (build) {
        // The bound of the random draw equals the half period Ripple uses for the variant.
        const int range = variant == Variant::Mirror ? 1000 : 2000;
        for (int k = 0; k < rows * columns; ++k)
            vertices[size_t(k)].phase = NextRandom(gRandomState, range);
    } else {
        Ripple(variant);
    }
    Tessellate();
}

// The whole image covers the rectangle once, shifted by the scroll and
// wrapping round inside it. A negative size runs from the far edge back.
void cWaterMesh::LayOutGrid()
{
    // With width -100 and origin 20 the first column is at 120 and the steps are negative, ending
    // at 20.
    const float left = width < 0.0f ? originX - width : originX;
    const float top = height < 0.0f ? originY - height : originY;
    const float stepX = divisionsX > 0 ? width / float(divisionsX) : 0.0f;
    const float stepY = divisionsY > 0 ? height / float(divisionsY) : 0.0f;
    const float shiftU = scrollU / float(image->width);
    const float shiftV = scrollV / float(image->height);
    for (int i = 0; i < rows; ++i) {
        float v = 0.0f;
        if (height > 0.0f) {
            v = std::min(divisionsY > 0 ? float(i) / float(divisionsY) : 0.0f, 1.0f) + shiftV;
            // Exactly 1 is kept rather than turned into 0: without scroll the last row then ends
            // at 1, and its cells are not mistaken for wrapped ones.
            if (v > 1.0f)
                v = Frac(v);
        }
        for (int j = 0; j < columns; ++j) {
            sWaterVertex& vertex = vertices[size_t(i * columns + j)];
            vertex.x = left + float(j) * stepX;
            vertex.y = top + float(i) * stepY;
            float u = std::min(divisionsX > 0 ? float(j) / float(divisionsX) : 0.0f, 1.0f) + shiftU;
            if (u > 1.0f)
                u = Frac(u);
            vertex.u = u;
            vertex.v = v;
            vertex.color = 0xFFFFFFFFu;
        }
    }
}

void cWaterMesh::Ripple(Variant variant)
{
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            sWaterVertex& vertex = vertices[size_t(i * columns + j)];
            const bool sideColumn = j == 0 || j == columns - 1;
            // LayOutGrid has just reset the positions, so each wave is an offset from the resting
            // place and does not build up from tick to tick. Vertices skipped here stay on their
            // resting place.
            switch (variant) {
            case Variant::Plane:
                if (i > 0 && i < rows - 1 && !sideColumn)
                    vertex.y += Wave(8.0f, vertex.phase, time, 2000.0);
                break;
            case Variant::Mirror:
                if (i > 0 && !sideColumn)
                    vertex.x += Wave(16.0f, vertex.phase, time, 1000.0);
                break;
            case Variant::Border:
                vertex.y += Wave(8.0f, vertex.phase, time, 2000.0);
                break;
            case Variant::Caustic:
                if (i > 0 && i < rows - 1 && !sideColumn)
                    vertex.x += Wave(20.0f, vertex.phase, time, 2000.0);
                break;
            }
        }
    }
}

void cWaterMesh::AddQuad(const sWaterCorner c[4], int32_t& counter)
{
    // A quad goes in whole or not at all: when two more triangles do not fit, it is dropped and
    // counter stays as it is.
    if (counter + 2 > mCapacity)
        return;
    auto put = [](Orvo::TexturedVertex& out, const sWaterCorner& in) { out = {in.x, in.y, in.u, in.v, 0u}; };
    Orvo::TexturedVertex(&first)[3] = triangles[counter];
    put(first[0], c[0]);
    put(first[1], c[1]);
    put(first[2], c[2]);
    Orvo::TexturedVertex(&second)[3] = triangles[counter + 1];
    put(second[0], c[2]);
    put(second[1], c[3]);
    put(second[2], c[0]);
    counter += 2;
}

void cWaterMesh::Tessellate()
{
    int32_t counter = 0;
    if (!vertices || !HasTexture() || divisionsY < 1) {
        triangleCount = 0;
        return;
    }
    // Where inside a cell the texture wraps; the same for every cell.
    const float fx = Frac((float(image->width) - scrollU) * float(divisionsX) / float(image->width));
    // The product counts cells up to the wrap, and its fraction is the place inside that cell. For
    // 64 pixels, 4 divisions and a scroll of 8 it is 56 * 4 / 64 = 3.5, so the fourth cell is cut
    // in the middle.
    const float fy = Frac((float(image->height) - scrollV) * float(divisionsY) / float(image->height));
    auto corner = [this](int i, int j) {
        const sWaterVertex& v = vertices[size_t(i * columns + j)];
        return sWaterCorner{v.x, v.y, v.u, v.v};
    };
    // A quad wrapping in v is cut into an upper part (v = 1 at the cut) and
    // a lower part (v = 0).
    auto addSplitV = [&](const sWaterCorner q[4], bool wrapV) {
        if (!wrapV) {
            AddQuad(q, counter);
            return;
        }
        // The cut points come from displaced vertices that neighbouring cells share, so both sides
        // compute the same points and the ripple opens no gap along the cut.
        const sWaterCorner left = Between(q[0], q[3], fy);
        const sWaterCorner right = Between(q[1], q[2], fy);
        const sWaterCorner upper[4] = {q[0], q[1], WithV(right, 1.0f), WithV(left, 1.0f)};
        const sWaterCorner lower[4] = {WithV(left, 0.0f), WithV(right, 0.0f), q[2], q[3]};
        AddQuad(upper, counter);
        AddQuad(lower, counter);
    };
    for (int i = 0; i < divisionsY; ++i) {
        for (int j = 0; j < divisionsX; ++j) {
            const sWaterCorner q[4] = {corner(i, j), corner(i, j + 1), corner(i + 1, j + 1), corner(i + 1, j)};
            // u is equal down a column and v along a row, so one edge of the cell is enough to
            // tell. Coordinates do not fall from left to right or top to bottom except in the cell
            // that holds the wrap.
            const bool wrapU = q[1].u < q[0].u;
            const bool wrapV = q[3].v < q[0].v;
            if (!wrapU) {
                addSplitV(q, wrapV);
                continue;
            }
            // Cut at fx into a left part (u = 1 at the cut) and a right part
            // (u = 0), each cut again when v wraps too.
            const sWaterCorner top = Between(q[0], q[1], fx);
            const sWaterCorner bottom = Between(q[3], q[2], fx);
            const sWaterCorner leftPart[4] = {q[0], WithU(top, 1.0f), WithU(bottom, 1.0f), q[3]};
            const sWaterCorner rightPart[4] = {WithU(top, 0.0f), q[1], q[2], WithU(bottom, 0.0f)};
            addSplitV(leftPart, wrapV);
            addSplitV(rightPart, wrapV);
        }
    }
    triangleCount = counter;
}
