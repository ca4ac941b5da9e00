/*
 * Checks the water grid from the layout of its vertices to the triangle list handed to the
 * graphics layer. Building a mesh draws one wave phase per vertex from the shared generator, lays
 * out the grid and cuts it into triangles; an update advances the time, lays the grid out again
 * and adds the variant's wave. The checks therefore look at two views of one mesh: the grid
 * vertices by row and column, and the flat triangle list, where cells are cut at the texture's
 * wrap. Since gRandomState is global, tests set it before building so that their phases don't
 * depend on what ran earlier.
 */
#include "game/effects/water_mesh.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "effects_test_support.hpp"
#include "framework/graphics/graphics.hpp"
#include "game/world/math_helpers.hpp"
#include "tests/support/water_mesh_test_access.hpp"

using EffectsTest::RecordingImage;
using WorldTest::SizedImage;

namespace {

// Half the absolute cross product of two edges, so the winding doesn't matter and a mirrored
// rectangle still adds up to a positive area.
float TriangleArea(const Orvo::TexturedVertex (&t)[3])
{
    return std::fabs((t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[2].x - t[0].x) * (t[1].y - t[0].y)) * 0.5f;
}

// Checks that the triangles tile the rectangle and that every corner's
// texture coordinates are those of its position with the whole image laid
// once over the rectangle and shifted by the scroll: no triangle spans the
// texture's wrap.
void ExpectTextureFollowsPosition(const cWaterMesh& mesh, float left, float top, float w, float h, float shiftU,
                                  float shiftV)
{
    float area = 0.0f;
    for (int t = 0; t < mesh.TriangleCount(); ++t) {
        const Orvo::TexturedVertex(&tri)[3] = mesh.Triangles()[t];
        area += TriangleArea(tri);
        for (const Orvo::TexturedVertex& v : tri) {
            // The triangle list carries colour 0, although the grid vertices it is made from are
            // opaque white.
            EXPECT_EQ(v.color, 0u);
            const float du = v.u - ((v.x - left) / w + shiftU);
            const float dv = v.v - ((v.y - top) / h + shiftV);
            // The difference may be a whole number other than 0, because a position past the wrap
            // has its coordinate brought back into 0..1. With a shift of 0.5, a corner at 0.8 of
            // the width expects 1.3 and holds 0.3, so du is -1.
            EXPECT_NEAR(du, std::round(du), 1e-4f) << "triangle " << t << " at " << v.x << "," << v.y;
            EXPECT_NEAR(dv, std::round(dv), 1e-4f) << "triangle " << t << " at " << v.x << "," << v.y;
            EXPECT_GE(v.u, 0.0f);
            EXPECT_LE(v.u, 1.0f);
        }
        // Within one triangle the coordinates do not jump across the wrap.
        for (int a = 0; a < 3; ++a) {
            // The rounding above would accept a triangle with one corner at u = 1 and another at u
            // = 0 on the same wrap line. Comparing the corners pairwise without rounding rejects
            // it.
            for (int b = 0; b < 3; ++b) {
                EXPECT_NEAR(tri[b].u - tri[a].u, (tri[b].x - tri[a].x) / w, 1e-4f);
                EXPECT_NEAR(tri[b].v - tri[a].v, (tri[b].y - tri[a].y) / h, 1e-4f);
            }
        }
    }
    // A gap makes the sum too small and an overlap too large. The absolute value allows for
    // rectangles of negative size.
    EXPECT_NEAR(area, std::fabs(w * h), 0.01f);
}

}  // namespace

TEST(WaterMesh, WithoutScrollTheTextureCoversTheRectangleOnce)
{
    gRandomState = kRandomSeed;
    auto image = SizedImage(100, 100);
    cWaterMesh mesh;
    // 5 x 5 divisions give 6 x 6 vertices and 25 cells of 40 x 20 pixels, each cut into two
    // triangles.
    mesh.BuildPlane(5, 5, image.get(), 10, 20, 200, 100, 0, 0);
    EXPECT_EQ(mesh.Columns(), 6);
    EXPECT_EQ(mesh.Rows(), 6);
    EXPECT_EQ(WaterMeshTestAccess::Time(mesh), 10);
    EXPECT_EQ(mesh.TriangleCount(), 50);
    // The far corner keeps exactly 1 and is not wrapped to 0, which would run the last column's
    // texture backwards.
    EXPECT_EQ(mesh.Vertex(5, 5).u, 1.0f);
    EXPECT_EQ(mesh.Vertex(5, 5).v, 1.0f);
    // Vertex takes the row first, then the column. This inner vertex lies exactly on its grid
    // point: building already sets the time to 10 but adds no wave yet.
    EXPECT_EQ(mesh.Vertex(2, 3).x, 10.0f + 3 * 40.0f);
    EXPECT_EQ(mesh.Vertex(2, 3).y, 20.0f + 2 * 20.0f);
    EXPECT_EQ(mesh.Vertex(2, 3).color, 0xFFFFFFFFu);
    ExpectTextureFollowsPosition(mesh, 10, 20, 200, 100, 0, 0);
    // The first triangle runs top-left, top-right, bottom-right.
    const Orvo::TexturedVertex(&first)[3] = mesh.Triangles()[0];
    EXPECT_EQ(first[0].x, 10.0f);
    EXPECT_EQ(first[1].x, 50.0f);
    EXPECT_EQ(first[2].y, 40.0f);
}

TEST(WaterMesh, WrapInsideAColumnAndARowSplitsCellsInTwoAndOneInFour)
{
    gRandomState = kRandomSeed;
    auto image = SizedImage(100, 100);
    cWaterMesh mesh;
    // With a shift of 0.5 the texture wraps at 125, inside the middle column and row (100 to 150).
    // 16 whole cells give 32 triangles, 8 cells cut once give 32, and the centre cell cut both
    // ways gives 8: 72 in all.
    mesh.BuildPlane(5, 5, image.get(), 0, 0, 250, 250, 50, 150);
    EXPECT_EQ(WaterMeshTestAccess::ScrollU(mesh), 50.0f);
    EXPECT_EQ(WaterMeshTestAccess::ScrollV(mesh), 50.0f);  // reduced into the image height
    EXPECT_EQ(mesh.TriangleCount(), 72);
    ExpectTextureFollowsPosition(mesh, 0, 0, 250, 250, 0.5f, 0.5f);

    // A scroll given negative is reduced into the image as well.
    mesh.BuildBorder(5, 5, image.get(), 0, 0, 250, 250, -50, -250);
    EXPECT_EQ(WaterMeshTestAccess::ScrollU(mesh), 50.0f);
    EXPECT_EQ(WaterMeshTestAccess::ScrollV(mesh), 50.0f);
    EXPECT_EQ(mesh.TriangleCount(), 72);

    // Scrolls are reduced into 0..image size from either side, and the
    // cells are cut where the texture wraps, also off the middle of a cell
    // and with other divisions across than down.
    struct Scroll {
        // A reduced scroll of 75 wraps at 0.25 * 250 = 62.5, off the middle of the column from 50
        // to 100. A reduced scroll of 0 needs no cut.
        float given, reduced;
    } scrolls[] = {{-30, 70}, {-130, 70}, {-25, 75}, {-100, 0}, {0, 0}, {30, 30}, {130, 30}, {25, 25}, {100, 0}};
    for (const Scroll& s : scrolls) {
        for (int down : {5, 2}) {
            mesh.BuildPlane(5, down, image.get(), 0, 0, 250, 250, s.given, s.given);
            EXPECT_EQ(WaterMeshTestAccess::ScrollU(mesh), s.reduced) << s.given;
            EXPECT_EQ(WaterMeshTestAccess::ScrollV(mesh), s.reduced) << s.given;
            SCOPED_TRACE("scroll " + std::to_string(s.given) + ", 5 x " + std::to_string(down));
            ExpectTextureFollowsPosition(mesh, 0, 0, 250, 250, s.reduced / 100, s.reduced / 100);
        }
    }

    // Only the wrap column: 20 whole cells and 5 split in two.
    mesh.BuildPlane(5, 5, image.get(), 0, 0, 250, 250, 30, 0);
    EXPECT_EQ(mesh.TriangleCount(), 60);
    ExpectTextureFollowsPosition(mesh, 0, 0, 250, 250, 0.3f, 0.0f);
}

TEST(WaterMesh, NegativeSizeRunsFromTheFarEdgeAndZeroHeightGivesVZero)
{
    gRandomState = kRandomSeed;
    auto image = SizedImage(64, 32);
    cWaterMesh mesh;
    // A width of -80 puts column 0 at 100 + 80 = 180 and the last column at 100, while u still
    // rises from 0 to 1 with the column index.
    mesh.BuildBorder(4, 2, image.get(), 100, 50, -80, 0, 0, 0);
    EXPECT_EQ(mesh.Vertex(0, 0).x, 180.0f);
    EXPECT_EQ(mesh.Vertex(0, 4).x, 100.0f);
    EXPECT_EQ(mesh.Vertex(0, 4).u, 1.0f);
    for (int i = 0; i < mesh.Rows(); ++i)
        for (int j = 0; j < mesh.Columns(); ++j)
            EXPECT_EQ(mesh.Vertex(i, j).v, 0.0f);
    // Equal v at the top and the bottom of a cell is no wrap: the 4 x 2
    // cells stay whole.
    EXPECT_EQ(mesh.TriangleCount(), 16);
}

TEST(WaterMesh, PhasesComeFromTheSharedGeneratorByVariant)
{
    auto image = SizedImage(64, 64);
    struct Case {
        void (cWaterMesh::*build)(int, int, Orvo::Image*, float, float, float, float, float, float);
        // The ranges equal the divisors in the wave formulas of the next test: the mirror's wave
        // runs twice as fast as the others.
        int range;
    } cases[] = {{&cWaterMesh::BuildPlane, 2000}, {&cWaterMesh::BuildMirror, 1000}, {&cWaterMesh::BuildBorder, 2000},
                 {&cWaterMesh::BuildCaustic, 2000}};
    for (const Case& c : cases) {
        gRandomState = 99;
        // A private copy of the generator state replays the draws, which must come row by row, one
        // for each vertex.
        int32_t state = 99;
        cWaterMesh mesh;
        (mesh.*c.build)(5, 2, image.get(), 0, 0, 100, 40, 0, 0);
        for (int k = 0; k < mesh.Rows() * mesh.Columns(); ++k)
            EXPECT_EQ(mesh.Vertex(k / mesh.Columns(), k % mesh.Columns()).phase, NextRandom(state, c.range)) << c.range << " " << k;
        // Equal states show that the build took its 18 phases (6 columns by 3 rows) and no further
        // number, which would shift the sequence for later users of the generator.
        EXPECT_EQ(gRandomState, state);
    }
}

TEST(WaterMesh, EachVariantMovesItsOwnVertices)
{
    auto image = SizedImage(64, 64);
    constexpr double kPi = 3.14159265358979323846;
    enum { Plane, Mirror, Border, Caustic };
    for (int variant : {Plane, Mirror, Border, Caustic}) {
        gRandomState = kRandomSeed;
        cWaterMesh mesh;
        cWaterMesh flat;  // the layout without waves
        switch (variant) {
        case Plane:
            mesh.BuildPlane(5, 5, image.get(), 0, 0, 100, 100, 0, 0);
            mesh.UpdatePlane(0, 0, 100, 100, 0, 0);
            break;
        case Mirror:
            mesh.BuildMirror(5, 5, image.get(), 0, 0, 100, 100, 0, 0);
            mesh.UpdateMirror(0, 0, 100, 100, 0, 0);
            break;
        case Border:
            mesh.BuildBorder(5, 5, image.get(), 0, 0, 100, 100, 0, 0);
            mesh.UpdateBorder(0, 0, 100, 100, 0, 0);
            break;
        case Caustic:
            mesh.BuildCaustic(5, 5, image.get(), 0, 0, 100, 100, 0, 0);
            mesh.UpdateCaustic(0, 0, 100, 100, 0, 0);
            break;
        }
        // The build and the update each advance the time by 10.
        EXPECT_EQ(WaterMeshTestAccess::Time(mesh), 20);
        for (int i = 0; i < mesh.Rows(); ++i) {
            for (int j = 0; j < mesh.Columns(); ++j) {
                const sWaterVertex& v = mesh.Vertex(i, j);
                const float x = float(j) * 20.0f, y = float(i) * 20.0f;
                const bool edge = i == 0 || j == 0 || i == 5 || j == 5;
                const bool side = j == 0 || j == 5;
                float dx = 0, dy = 0;
                // The plane's inner vertices move up and down by up to 8 pixels while its rim
                // stands still. A phase of 980 plus the time of 20 is a quarter turn, giving the
                // full 8.
                if (variant == Plane && !edge)
                    dy = float(8.0 * std::sin(double(v.phase + 20) * kPi / 2000.0));
                // The border's wave is the same, but its outer vertices move too.
                if (variant == Border)
                    dy = float(8.0 * std::sin(double(v.phase + 20) * kPi / 2000.0));
                if (variant == Caustic && !edge)
                    dx = float(20.0 * std::sin(double(v.phase + 20) * kPi / 2000.0));
                // The mirror sways sideways with only its top row and side columns held, so the
                // bottom row moves as well.
                if (variant == Mirror && i > 0 && !side)
                    dx = float(16.0 * std::sin(double(v.phase + 20) * kPi / 1000.0));
                // The comparison is exact, so the wave has to be computed in double and narrowed
                // to float before it is added, as here.
                EXPECT_EQ(v.x, x + dx) << variant << " " << i << "," << j;
                EXPECT_EQ(v.y, y + dy) << variant << " " << i << "," << j;
            }
        }
        // The waves do not add up: each update lays the grid out afresh.
        EXPECT_EQ(mesh.TriangleCount(), 50);
    }
}

TEST(WaterMesh, ImageWithoutPixelsOrDivisionsGivesNoTriangles)
{
    gRandomState = kRandomSeed;
    auto empty = SizedImage(0, 16);
    cWaterMesh mesh;
    mesh.BuildPlane(5, 5, empty.get(), 0, 0, 100, 100, 7, 7);
    EXPECT_EQ(mesh.TriangleCount(), 0);
    // An update after a build without usable pixels must leave the list empty too.
    mesh.UpdatePlane(3, 3, 100, 100, 0, 0);
    EXPECT_EQ(mesh.TriangleCount(), 0);
    mesh.BuildBorder(5, 5, nullptr, 0, 0, 100, 100, 0, 0);
    EXPECT_EQ(mesh.TriangleCount(), 0);
    auto image = SizedImage(16, 16);
    // The image is valid here; zero divisions down leave no cells to cut.
    mesh.BuildBorder(5, 0, image.get(), 0, 0, 100, 100, 0, 0);
    EXPECT_EQ(mesh.TriangleCount(), 0);
    cWaterMesh unbuilt;
    // Updating and tessellating are allowed before any build and yield an empty list.
    unbuilt.UpdateBorder(0, 0, 10, 10, 0, 0);
    unbuilt.Tessellate();
    EXPECT_EQ(unbuilt.TriangleCount(), 0);
}

TEST(WaterMesh, OwnerDrawsTheTriangleListInOneCall)
{
    gRandomState = kRandomSeed;
    auto image = SizedImage(100, 100);
    cWaterMesh mesh;
    mesh.BuildPlane(5, 5, image.get(), 0, 0, 250, 250, 50, 50);
    RecordingImage dest;
    Orvo::Graphics g(&dest);
    g.SetColor(Orvo::Color(10, 20, 30, 40));
    g.SetTintImages(true);
    g.Translate(5, 6);
    g.DrawTrianglesTex(mesh.Texture(), mesh.Triangles(), mesh.TriangleCount());
    ASSERT_EQ(dest.draws.size(), 1u);
    // The wraps at 125 both ways give the 72 triangles counted above, three vertices each.
    EXPECT_EQ(dest.draws[0].vertices.size(), 72u * 3u);
    // The draw takes its colour from the graphics state, not from the zero colours in the triangle
    // list.
    EXPECT_EQ(dest.draws[0].color, Orvo::Color(10, 20, 30, 40).ToInt());
    EXPECT_EQ(dest.draws[0].x, 5.0f);
}
