// The image draws of the 3D renderer against a recording device: rectangles
// in strips over the texture pieces, the transformed draws and their
// clipping, the repeating stretch, the two-texture draws and their second
// stage, and the triangle batches and their cutting across pieces.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "d3d_test_support.hpp"
#include "framework/graphics/d3d_interface.hpp"
#include "framework/graphics/d3d_texture.hpp"
#include "framework/graphics/memory_image.hpp"

using namespace Orvo;
using namespace Platform;
using OrvoTest::RendererRig;

namespace {

struct DrawRig : RendererRig {
    DrawRig() { EXPECT_TRUE(Init()); }

    // An opaque image of the size (every pixel differs a little).
    std::unique_ptr<MemoryImage> Image(int w, int h) {
        auto image = std::make_unique<MemoryImage>(&display.registry);
        std::vector<uint32_t> px(size_t(w) * size_t(h));
        for (size_t i = 0; i < px.size(); ++i)
            px[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
        image->SetBits(px.data(), w, h, true);
        return image;
    }

    std::vector<Device3DCall> Draws() const { return recorder->CallsOf(Device3DCall::Draw); }

    // The texture of piece i of the image.
    static Texture3D* Piece(MemoryImage& image, size_t i) {
        return static_cast<TextureData*>(image.textureData)->pieces.at(i).texture.get();
    }

    // The stage-0 texture bound when the n-th draw was made.
    Texture3D* TextureOfDraw(size_t n, int stage = 0) const {
        Texture3D* bound[2] = {nullptr, nullptr};
        size_t seen = 0;
        for (const Device3DCall& c : recorder->calls) {
            if (c.kind == Device3DCall::SetTexture)
                bound[c.stage] = c.texture;
            if (c.kind == Device3DCall::Draw && seen++ == n)
                return bound[stage];
        }
        return nullptr;
    }
};

void ExpectCorners(const std::vector<TLVertex>& v, float x0, float y0, float x1, float y1, float u0, float v0,
                   float u1, float v1) {
    ASSERT_EQ(v.size(), 4u);
    const float want[4][4] = {{x0, y0, u0, v0}, {x0, y1, u0, v1}, {x1, y0, u1, v0}, {x1, y1, u1, v1}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(v[i].x, want[i][0]) << i;
        EXPECT_FLOAT_EQ(v[i].y, want[i][1]) << i;
        EXPECT_FLOAT_EQ(v[i].u, want[i][2]) << i;
        EXPECT_FLOAT_EQ(v[i].v, want[i][3]) << i;
        EXPECT_EQ(v[i].rhw, 1.0f);
        EXPECT_EQ(v[i].z, 0.0f);
    }
}

TEST(D3DImageDrawTest, OnePieceImageIsOneStripWithTheHalfPixelShift) {
    DrawRig rig;
    auto image = rig.Image(100, 100);
    rig.renderer.Blt(image.get(), 10, 20, Rect(0, 0, 100, 100), Color(1, 2, 3, 4), 0);
    const auto draws = rig.Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].primitive, PrimitiveType::TriangleStrip);
    EXPECT_EQ(draws[0].vertexFormat, kFormatTLVertex);
    const auto v = draws[0].Vertices<TLVertex>();
    ExpectCorners(v, 9.5f, 19.5f, 109.5f, 119.5f, 0, 0, 0.78125f, 0.78125f);
    EXPECT_EQ(v[0].diffuse, 0x04010203u);
    EXPECT_EQ(v[0].specular, 0u);
    EXPECT_EQ(rig.TextureOfDraw(0), DrawRig::Piece(*image, 0));
    EXPECT_EQ(rig.TextureOfDraw(0, 1), nullptr);
}

TEST(D3DImageDrawTest, WideImageIsDrawnOneStripPerPiece) {
    DrawRig rig;
    auto image = rig.Image(640, 480);
    rig.renderer.Blt(image.get(), 0, 0, Rect(0, 0, 640, 480), Color::White, 0);
    const auto draws = rig.Draws();
    ASSERT_EQ(draws.size(), 2u);
    ExpectCorners(draws[0].Vertices<TLVertex>(), -0.5f, -0.5f, 511.5f, 479.5f, 0, 0, 1, 0.9375f);
    ExpectCorners(draws[1].Vertices<TLVertex>(), 511.5f, -0.5f, 639.5f, 479.5f, 0, 0, 1, 0.9375f);
    EXPECT_EQ(rig.TextureOfDraw(0), DrawRig::Piece(*image, 0));
    EXPECT_EQ(rig.TextureOfDraw(1), DrawRig::Piece(*image, 1));
}

TEST(D3DImageDrawTest, SourceStartingInsideAPieceTakesTheRestFromTheNext) {
    DrawRig rig;
    auto image = rig.Image(640, 480);
    rig.renderer.Blt(image.get(), 0, 0, Rect(500, 0, 100, 10), Color::White, 0);
    const auto draws = rig.Draws();
    ASSERT_EQ(draws.size(), 2u);
    ExpectCorners(draws[0].Vertices<TLVertex>(), -0.5f, -0.5f, 11.5f, 9.5f, 500.0f / 512, 0, 1, 10.0f / 512);
    ExpectCorners(draws[1].Vertices<TLVertex>(), 11.5f, -0.5f, 99.5f, 9.5f, 0, 0, 88.0f / 128, 10.0f / 512);
}

TEST(D3DImageDrawTest, TallImageWalksRowsOfPieces) {
    // 800 x 600: pieces of 256 x 64, 4 x 10 of them.
    DrawRig rig;
    auto image = rig.Image(800, 600);
    rig.renderer.Blt(image.get(), 0, 0, Rect(250, 60, 10, 10), Color::White, 0);
    const auto draws = rig.Draws();
    ASSERT_EQ(draws.size(), 4u);
    // Row 0: columns 0 and 1, 4 rows high; row 1: the next 6 rows.
    ExpectCorners(draws[0].Vertices<TLVertex>(), -0.5f, -0.5f, 5.5f, 3.5f, 250.0f / 256, 60.0f / 64, 1, 1);
    ExpectCorners(draws[1].Vertices<TLVertex>(), 5.5f, -0.5f, 9.5f, 3.5f, 0, 60.0f / 64, 4.0f / 256, 1);
    ExpectCorners(draws[2].Vertices<TLVertex>(), -0.5f, 3.5f, 5.5f, 9.5f, 250.0f / 256, 0, 1, 6.0f / 64);
    ExpectCorners(draws[3].Vertices<TLVertex>(), 5.5f, 3.5f, 9.5f, 9.5f, 0, 0, 4.0f / 256, 6.0f / 64);
    EXPECT_EQ(rig.TextureOfDraw(0), DrawRig::Piece(*image, 0));
    EXPECT_EQ(rig.TextureOfDraw(1), DrawRig::Piece(*image, 1));
    EXPECT_EQ(rig.TextureOfDraw(2), DrawRig::Piece(*image, 4));
    EXPECT_EQ(rig.TextureOfDraw(3), DrawRig::Piece(*image, 5));
}

TEST(D3DImageDrawTest, SourceRectanglesAreCutToTheImageAndEmptyOnesDrawNothing) {
    DrawRig rig;
    auto image = rig.Image(100, 100);
    rig.renderer.Blt(image.get(), 0, 0, Rect(0, 0, 0, 10), Color::White, 0);
    rig.renderer.Blt(image.get(), 0, 0, Rect(200, 0, 10, 10), Color::White, 0);
    EXPECT_EQ(rig.Draws().size(), 0u);
    // Reaching out of the image on both sides: only the inside part, at
    // the place it has in the rectangle.
    rig.renderer.Blt(image.get(), 10, 10, Rect(-5, 90, 20, 20), Color::White, 0);
    const auto draws = rig.Draws();
    ASSERT_EQ(draws.size(), 1u);
    ExpectCorners(draws[0].Vertices<TLVertex>(), 14.5f, 9.5f, 29.5f, 19.5f, 0, 90.0f / 128, 15.0f / 128,
                  100.0f / 128);
}

TEST(D3DImageDrawTest, RotatedPieceInsideTheClipIsAStripOtherwiseClipped) {
    DrawRig rig;
    auto image = rig.Image(20, 20);
    const Rect clip(0, 0, 64, 48);
    rig.renderer.BltRotated(image.get(), 20, 10, &clip, Color::White, 0, 10, 10, Rect(0, 0, 20, 20), 0.3);
    rig.renderer.BltRotated(image.get(), 50, 10, &clip, Color::White, 0, 10, 10, Rect(0, 0, 20, 20), 0.3);
    const auto draws = rig.Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].primitive, PrimitiveType::TriangleStrip);
    EXPECT_EQ(draws[1].primitive, PrimitiveType::TriangleFan);
    for (const TLVertex& v : draws[1].Vertices<TLVertex>()) {
        EXPECT_LE(v.x, 64.0f);  // the cut edge lies on the bound
        EXPECT_GE(v.x, 0.0f);
    }
    // The strip's corners turn about the centre (30, 20) of the rectangle.
    const auto strip = draws[0].Vertices<TLVertex>();
    Matrix3 m;
    m.Rotate(0.3f);
    for (size_t i = 0; i < 4; ++i) {
        const float lx = (i >= 2 ? 20.0f : 0.0f) - 10.0f, ly = (i % 2 ? 20.0f : 0.0f) - 10.0f;
        EXPECT_NEAR(strip[i].x, m.m[0][0] * lx + m.m[0][1] * ly + 30.0f - 0.5f, 1e-4f) << i;
        EXPECT_NEAR(strip[i].y, m.m[1][0] * lx + m.m[1][1] * ly + 20.0f - 0.5f, 1e-4f) << i;
    }

    // A failing clipped draw names its own step.
    rig.recorder->Fail(Device3DCall::Draw, int32_t(0x887601C2u));
    rig.renderer.BltRotated(image.get(), 50, 10, &clip, Color::White, 0, 10, 10, Rect(0, 0, 20, 20), 0.3);
    EXPECT_EQ(gD3DErrorText, "DrawPrimitive (Tri) 2: DDERR_SURFACELOST");
    rig.renderer.BltRotated(image.get(), 20, 10, &clip, Color::White, 0, 10, 10, Rect(0, 0, 20, 20), 0.3);
    EXPECT_EQ(gD3DErrorText, "DrawPrimitive (Tri) 3: DDERR_SURFACELOST");
}

TEST(D3DImageDrawTest, MirrorStretchAndMatrixCorners) {
    struct Case {
        const char* name;
        float x0, y0, x1, y1;  // the first and the last corner
    } cases[] = {
        {"mirror", 59.5f, 4.5f, 9.5f, 14.5f},        // source column 0 lands at the right edge
        {"stretch", 9.5f, 4.5f, 109.5f, 24.5f},      // 50 x 10 onto 100 x 20
        {"mirrored stretch", 109.5f, 4.5f, 9.5f, 24.5f},
        {"centred matrix", 5.0f, 0.0f, 55.0f, 10.0f},  // no half-pixel shift
        {"sub-pixel blit", 10.25f, 5.25f, 60.25f, 15.25f},
    };
    for (size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].name);
        DrawRig rig;
        auto image = rig.Image(50, 10);
        const Rect src(0, 0, 50, 10);
        const Rect big(-100, -100, 1000, 1000);
        switch (k) {
        case 0: rig.renderer.BltMirror(image.get(), 10, 5, src, Color::White, 0); break;
        case 1: rig.renderer.StretchBlt(image.get(), Rect(10, 5, 100, 20), src, &big, Color::White, 0, false); break;
        case 2: rig.renderer.StretchBlt(image.get(), Rect(10, 5, 100, 20), src, &big, Color::White, 0, true); break;
        case 3: rig.renderer.BltTransformed(image.get(), &big, Color::White, 0, src, Matrix3(), 30, 5, true); break;
        case 4: rig.renderer.BltF(image.get(), 10.75f, 5.75f, src, &big, Color::White, 0); break;
        }
        const auto draws = rig.Draws();
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].primitive, PrimitiveType::TriangleStrip);
        const auto v = draws[0].Vertices<TLVertex>();
        ASSERT_EQ(v.size(), 4u);
        EXPECT_FLOAT_EQ(v[0].x, cases[k].x0);
        EXPECT_FLOAT_EQ(v[0].y, cases[k].y0);
        EXPECT_FLOAT_EQ(v[3].x, cases[k].x1);
        EXPECT_FLOAT_EQ(v[3].y, cases[k].y1);
        EXPECT_EQ(v[0].u, 0.0f);  // corner 0 is always the source's top-left
        EXPECT_EQ(v[0].v, 0.0f);
    }
}

TEST(D3DImageDrawTest, StretchWithCoordinatesRepeatsTheFirstPieceThenClampsAgain) {
    DrawRig rig;
    auto image = rig.Image(640, 480);
    rig.renderer.PreDraw();
    rig.recorder->calls.clear();
    rig.renderer.StretchBltUV(image.get(), 10, 20, 300, 40, Color::White, 0, 0, 0, 3, 1);
    const auto draws = rig.Draws();
    ASSERT_EQ(draws.size(), 1u);
    ExpectCorners(draws[0].Vertices<TLVertex>(), 9.5f, 19.5f, 309.5f, 59.5f, 0, 0, 3, 1);
    EXPECT_EQ(rig.TextureOfDraw(0), DrawRig::Piece(*image, 0));
    // Wrap on both axes around the draw, clamp after it.
    std::vector<std::pair<uint32_t, uint32_t>> addressing;
    bool drawn = false, wrappedBeforeDraw = false;
    for (const Device3DCall& c : rig.recorder->calls) {
        if (c.kind == Device3DCall::Draw)
            drawn = true;
        if (c.kind == Device3DCall::StageState && c.stage == 0 &&
            (c.state == uint32_t(StageState::AddressU) || c.state == uint32_t(StageState::AddressV))) {
            addressing.push_back({c.state, c.value});
            if (!drawn && c.value == AddressWrap)
                wrappedBeforeDraw = true;
        }
    }
    EXPECT_TRUE(wrappedBeforeDraw);
    EXPECT_EQ(addressing, (std::vector<std::pair<uint32_t, uint32_t>>{
                              {13, AddressWrap}, {14, AddressWrap}, {13, AddressClamp}, {14, AddressClamp}}));
    EXPECT_EQ(rig.recorder->State().Stage(0, StageState::AddressU), uint32_t(AddressClamp));
}

TEST(D3DImageDrawTest, DualTextureRectangleCombinesOnTheSecondStageAndResetsIt) {
    struct Case {
        int combineMode;
        uint32_t colorOp, alphaOp;
    } cases[] = {{0, OpSelectArg1, OpModulate}, {2, OpModulate, OpDisable}, {5, OpAdd, OpDisable}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.combineMode);
        DrawRig rig;
        auto image = rig.Image(100, 100);
        auto second = rig.Image(32, 32);
        rig.renderer.BltDualTexture(image.get(), second.get(), 10, 20, Rect(0, 0, 100, 100), Color::White, 0, 0.25f,
                                    0.5f, 0.75f, 1.0f, c.combineMode);
        const auto draws = rig.Draws();
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].vertexFormat, kFormatDualVertex);
        EXPECT_EQ(draws[0].primitive, PrimitiveType::TriangleStrip);
        const auto v = draws[0].Vertices<DualTexVertex>();
        ASSERT_EQ(v.size(), 4u);
        // The whole image: (u0, v0) at the top-left, (u1, v1) at the bottom-right.
        EXPECT_FLOAT_EQ(v[0].x, 9.5f);
        EXPECT_FLOAT_EQ(v[3].x, 109.5f);
        EXPECT_FLOAT_EQ(v[0].u2, 0.25f);
        EXPECT_FLOAT_EQ(v[0].v2, 0.5f);
        EXPECT_FLOAT_EQ(v[3].u1, 0.78125f);
        EXPECT_FLOAT_EQ(v[3].u2, 0.75f);
        EXPECT_FLOAT_EQ(v[3].v2, 1.0f);
        EXPECT_EQ(rig.TextureOfDraw(0, 0), DrawRig::Piece(*image, 0));
        EXPECT_EQ(rig.TextureOfDraw(0, 1), DrawRig::Piece(*second, 0));
        // The stage-1 operation as it stood at the draw.
        uint32_t colorOp = 0, alphaOp = OpDisable;
        for (const Device3DCall& call : rig.recorder->calls) {
            if (call.kind == Device3DCall::Draw)
                break;
            if (call.kind == Device3DCall::StageState && call.stage == 1 && call.state == uint32_t(StageState::ColorOp))
                colorOp = call.value;
            if (call.kind == Device3DCall::StageState && call.stage == 1 && call.state == uint32_t(StageState::AlphaOp))
                alphaOp = call.value;
        }
        EXPECT_EQ(colorOp, c.colorOp);
        EXPECT_EQ(alphaOp, c.alphaOp);
        // Afterwards the second stage has no texture and combines nothing.
        const Device3DState& state = rig.recorder->State();
        EXPECT_EQ(state.texture[1], nullptr);
        EXPECT_EQ(state.Stage(1, StageState::ColorOp), uint32_t(OpDisable));
        EXPECT_EQ(state.Stage(1, StageState::AlphaOp), uint32_t(OpDisable));
    }
}

TEST(D3DImageDrawTest, DualTextureOfACutSourceTakesTheMatchingPartOfTheSecondRange) {
    // The drawing context cuts the source rectangle to its clip and passes
    // the range for the whole image: the right half of a 100 x 100 image
    // takes the right half of the range.
    DrawRig rig;
    auto image = rig.Image(100, 100);
    auto second = rig.Image(16, 16);
    rig.renderer.BltDualTexture(image.get(), second.get(), 50, 0, Rect(50, 20, 50, 80), Color::White, 0, 0.0f, 0.0f,
                                2.0f, 1.0f, 0);
    const auto draws = rig.Draws();
    ASSERT_EQ(draws.size(), 1u);
    const auto v = draws[0].Vertices<DualTexVertex>();
    EXPECT_FLOAT_EQ(v[0].u2, 1.0f);
    EXPECT_FLOAT_EQ(v[0].v2, 0.2f);
    EXPECT_FLOAT_EQ(v[3].u2, 2.0f);
    EXPECT_FLOAT_EQ(v[3].v2, 1.0f);
    // A multi-piece source: each piece's second coordinates follow its place
    // in the image.
    auto wide = rig.Image(640, 10);
    rig.recorder->calls.clear();
    rig.renderer.BltDualTexture(wide.get(), second.get(), 0, 0, Rect(0, 0, 640, 10), Color::White, 0, 0.0f, 0.0f,
                                1.0f, 1.0f, 0);
    const auto pieces = rig.Draws();
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_FLOAT_EQ(pieces[0].Vertices<DualTexVertex>()[2].u2, 0.8f);
    EXPECT_FLOAT_EQ(pieces[1].Vertices<DualTexVertex>()[0].u2, 0.8f);
    EXPECT_FLOAT_EQ(pieces[1].Vertices<DualTexVertex>()[2].u2, 1.0f);
}

std::vector<TexturedVertex> Triangles(int count, float u0, float u1) {
    std::vector<TexturedVertex> v;
    for (int i = 0; i < count; ++i) {
        v.push_back({float(i), 0, u0, 0, 0});
        v.push_back({float(i) + 10, 0, u1, 0, 0});
        v.push_back({float(i), 10, u0, 1, 0});
    }
    return v;
}

TEST(D3DImageDrawTest, TrianglesOfAOnePieceImageGoOutAHundredAtATime) {
    DrawRig rig;
    auto image = rig.Image(100, 100);
    const auto tris = Triangles(250, 0, 1);
    rig.renderer.BltTrianglesTex(image.get(), tris.data(), 250, Color::White, 0, 5, 6);
    const auto draws = rig.Draws();
    ASSERT_EQ(draws.size(), 3u);
    const int counts[] = {300, 300, 150};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(draws[i].primitive, PrimitiveType::TriangleList);
        EXPECT_EQ(draws[i].count, counts[i]);
    }
    // One texture for the whole call.
    int bound = 0;
    for (const Device3DCall& c : rig.recorder->CallsOf(Device3DCall::SetTexture))
        bound += c.texture != nullptr;
    EXPECT_EQ(bound, 1);
    const auto last = draws[2].Vertices<TLVertex>();
    EXPECT_FLOAT_EQ(last[0].x, 200 + 5);  // triangle 200, moved, no half-pixel shift
    EXPECT_FLOAT_EQ(last[0].y, 6);
    EXPECT_FLOAT_EQ(last[1].u, 0.78125f);  // scaled into the 128-wide piece
    EXPECT_FLOAT_EQ(last[2].v, 0.78125f);
    EXPECT_EQ(last[0].diffuse, 0xFFFFFFFFu);

    // No triangles: the texture is set, nothing drawn.
    rig.recorder->calls.clear();
    rig.renderer.BltTrianglesTex(image.get(), tris.data(), 0, Color::White, 0, 0, 0);
    EXPECT_EQ(rig.Draws().size(), 0u);
    EXPECT_EQ(rig.recorder->Count(Device3DCall::SetTexture), 2u);
}

TEST(D3DImageDrawTest, TriangleAcrossPiecesIsCutInTextureSpace) {
    DrawRig rig;
    auto image = rig.Image(640, 480);
    const TexturedVertex tri[3] = {{0, 0, 0, 0, 0}, {640, 0, 1, 0, 0}, {0, 100, 0, 0.2f, 0}};
    rig.renderer.BltTrianglesTex(image.get(), tri, 1, Color::White, 0, 0, 0);
    const auto draws = rig.Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(rig.TextureOfDraw(0), DrawRig::Piece(*image, 0));
    EXPECT_EQ(rig.TextureOfDraw(1), DrawRig::Piece(*image, 1));
    for (size_t d = 0; d < 2; ++d) {
        EXPECT_EQ(draws[d].primitive, PrimitiveType::TriangleFan);
        float minX = 1e9f, maxX = -1e9f, maxU = -1;
        for (const TLVertex& v : draws[d].Vertices<TLVertex>()) {
            minX = std::min(minX, v.x);
            maxX = std::max(maxX, v.x);
            maxU = std::max(maxU, v.u);
            EXPECT_GE(v.u, 0.0f);
            EXPECT_LE(v.u, 1.0f);
        }
        // Piece 0 holds x 0-512 (u cut at 1), piece 1 the rest, its u
        // shifted by one piece and scaled by 512 / 128.
        EXPECT_FLOAT_EQ(minX, d == 0 ? 0.0f : 512.0f);
        EXPECT_FLOAT_EQ(maxX, d == 0 ? 512.0f : 640.0f);
        EXPECT_FLOAT_EQ(maxU, 1.0f);
    }
    // The point at x = 640 has u = 1.25 pieces: (1.25 - 1) * 4 = 1.
    const auto second = draws[1].Vertices<TLVertex>();
    bool found = false;
    for (const TLVertex& v : second)
        found = found || (v.x == 640.0f && v.u == 1.0f);
    EXPECT_TRUE(found);

    // A triangle whose coordinates are not numbers names no piece.
    rig.recorder->calls.clear();
    const TexturedVertex bad[3] = {{0, 0, NAN, 0, 0}, {1, 0, 1, 0, 0}, {0, 1, 0, 1, 0}};
    rig.renderer.BltTrianglesTex(image.get(), bad, 1, Color::White, 0, 0, 0);
    EXPECT_EQ(rig.Draws().size(), 0u);
}

TEST(D3DImageDrawTest, VertexColoursReplaceTheCallColourUnlessZero) {
    DrawRig rig;
    auto image = rig.Image(16, 16);
    const TexturedColorVertex tri[3] = {{0, 0, 0, 0, 0, 0x00102030},
                                        {1, 0, 1, 0, 0x00FFFFFF, 0},
                                        {0, 1, 0, 1, 0x80FF0000, 0xFF010203}};
    rig.renderer.BltTrianglesTexColor(image.get(), tri, 1, Color(9, 8, 7, 6), 0, 0, 0);
    const auto draws = rig.Draws();
    ASSERT_EQ(draws.size(), 1u);
    const auto v = draws[0].Vertices<TLVertex>();
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0].diffuse, 0x06090807u);  // 0: the call's colour
    EXPECT_EQ(v[1].diffuse, 0x00FFFFFFu);  // alpha 0 is still a colour
    EXPECT_EQ(v[2].diffuse, 0x80FF0000u);
    EXPECT_EQ(v[0].specular, 0x00102030u);
    EXPECT_EQ(v[2].specular, 0xFF010203u);
}

// A quad (two triangles, as a sprite is sent) of an image of several
// pieces: its corners on the screen and in the image (0-1), the triangles
// (0 1 2) and (2 3 0).
struct PieceQuad {
    const char* name;
    float x[4], y[4], u[4], v[4];
    uint32_t color;
};

std::vector<TexturedColorVertex> QuadTriangles(const PieceQuad& q) {
    std::vector<TexturedColorVertex> out;
    for (int c : {0, 1, 2, 2, 3, 0})
        out.push_back({q.x[c], q.y[c], q.u[c], q.v[c], q.color, 0});
    return out;
}

// Sprite quads lying wholly inside one piece of a sheet of several go to the
// device as one list of both triangles (which the device can draw as one
// shape); quads across pieces, or triangles in different pieces, are cut
// into each piece's part as before.
TEST(D3DImageDrawTest, QuadInsideOnePieceGoesOutAsOneListOfItsTwoTriangles) {
    DrawRig rig;
    auto image = rig.Image(640, 100);  // pieces 512 and 128 wide
    const PieceQuad inside{"inside piece 1", {10, 50, 50, 10}, {5, 5, 25, 25},
                           {520 / 640.0f, 560 / 640.0f, 560 / 640.0f, 520 / 640.0f}, {0.1f, 0.1f, 0.3f, 0.3f}, 0};
    auto tris = QuadTriangles(inside);
    rig.renderer.BltTrianglesTexColor(image.get(), tris.data(), 2, Color::White, 0, 0, 0);
    auto draws = rig.Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].primitive, PrimitiveType::TriangleList);
    EXPECT_EQ(rig.TextureOfDraw(0), DrawRig::Piece(*image, 1));
    const auto v = draws[0].Vertices<TLVertex>();
    ASSERT_EQ(v.size(), 6u);
    // u: (520 / 640 * 1.25 - 1) pieces, times 512 / 128 for the narrow piece.
    EXPECT_FLOAT_EQ(v[0].u, 8.0f / 128);
    EXPECT_FLOAT_EQ(v[1].u, 48.0f / 128);
    EXPECT_FLOAT_EQ(v[4].u, 8.0f / 128);
    EXPECT_FLOAT_EQ(v[4].x, 10.0f);
    EXPECT_FLOAT_EQ(v[4].y, 25.0f);

    // Across the pieces' edge: each triangle cut into two fans.
    rig.recorder->calls.clear();
    PieceQuad across = inside;
    across.u[0] = across.u[3] = 500 / 640.0f;
    tris = QuadTriangles(across);
    rig.renderer.BltTrianglesTexColor(image.get(), tris.data(), 2, Color::White, 0, 0, 0);
    draws = rig.Draws();
    ASSERT_EQ(draws.size(), 4u);
    for (const Device3DCall& d : draws)
        EXPECT_EQ(d.primitive, PrimitiveType::TriangleFan);

    // Two triangles each inside a piece of its own: one fan each.
    rig.recorder->calls.clear();
    auto apart = QuadTriangles(inside);
    for (int k = 0; k < 3; ++k)
        apart[size_t(k)].u -= 300 / 640.0f;
    rig.renderer.BltTrianglesTexColor(image.get(), apart.data(), 2, Color::White, 0, 0, 0);
    draws = rig.Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(rig.TextureOfDraw(0), DrawRig::Piece(*image, 0));
    EXPECT_EQ(rig.TextureOfDraw(1), DrawRig::Piece(*image, 1));
    EXPECT_EQ(draws[0].primitive, PrimitiveType::TriangleFan);
    EXPECT_EQ(draws[0].count, 3);
}

// Sprite quads of a sheet of several pieces through the software device:
// sent as one list they give the pixels of their two triangles drawn one
// after the other, and of the general pipeline. Quads 1:1 on whole pixels
// and at fractional places, magnified, turned a little, skewed with
// vertical sides (as a slope's piece), flipped, across the pieces' edge
// and in the first piece; white, tinted at alpha 254 and see-through, over
// an image of clear, partly clear and opaque texels.
TEST(D3DImageDrawTest, QuadsInsideOnePieceGiveThePixelsOfTheirTrianglesDrawnApart) {
    constexpr int kW = 640, kH = 100;
    const auto u = [](float x) { return x / kW; };
    const auto v = [](float y) { return y / kH; };
    const auto quad = [&](const char* name, float x0, float y0, float w, float h, float ix, float iy, float iw,
                          float ih, uint32_t color, float rise = 0) {
        return PieceQuad{name,
                         {x0, x0 + w, x0 + w, x0},
                         {y0, y0 - rise, y0 + h - rise, y0 + h},
                         {u(ix), u(ix + iw), u(ix + iw), u(ix)},
                         {v(iy), v(iy), v(iy + ih), v(iy + ih)},
                         color};
    };
    std::vector<PieceQuad> quads = {
        quad("1:1 on whole pixels", 10, 6, 40, 30, 520, 10, 40, 30, 0),
        quad("1:1 at a fractional place", 20.3f, 40.6f, 40, 30, 530, 20, 40, 30, 0xFEFFEEDC),
        quad("magnified", 70.5f, 8.25f, 80, 60, 590, 40, 40, 30, 0x80FFFFFF),
        quad("skewed with vertical sides", 60, 60, 48, 24, 516, 60, 48, 24, 0xFEFFFAE8, 9),
        quad("skewed the other way, fractional", 100.4f, 70.7f, 40, 20, 560, 70, 40, 20, 0, -13.5f),
        quad("flipped", 110, 4, 30, 30, 600, 0, -30, 30, 0xC080FF40),
        quad("across the pieces' edge", 5, 80, 40, 16, 492, 70, 40, 16, 0),
        quad("in the first piece", 120, 40, 30, 30, 100, 50, 30, 30, 0xFEFFEEDC),
    };
    PieceQuad turned = quad("turned a little", 30, 70, 30, 20, 600, 5, 30, 20, 0);
    turned.x[1] += 2;
    turned.x[2] += 2;
    turned.y[2] += 1;
    turned.y[3] += 1;
    quads.push_back(turned);
    // Clear, partly clear, nearly opaque and opaque texels, their colours
    // changing along and down.
    std::vector<uint32_t> texels(size_t(kW) * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const uint32_t a = (x / 7 + y / 5) % 4 == 0 ? 0u : (x / 7 + y / 5) % 4 == 1 ? uint32_t(x * 3 + y) % 256
                                                           : (x / 7 + y / 5) % 4 == 2 ? 254u : 255u;
            texels[size_t(y) * kW + size_t(x)] =
                a << 24 | uint32_t(x * 5 + 3) % 256 << 16 | uint32_t(y * 9 + x) % 256 << 8 | uint32_t(x * y) % 256;
        }
    // The quad drawn over a background by the software device, its fast
    // loops on or off, its triangles in one call or one call each.
    const auto draw = [&](const PieceQuad& q, bool fast, bool oneCall) {
        RendererRig rig(160, 120);
        rig.useSoftDevice = true;
        EXPECT_TRUE(rig.Init());
        static_cast<SoftDevice3D*>(rig.renderer.GetDevice())->SetFastSpans(fast);
        MemoryImage image(&rig.display.registry);
        image.SetBits(texels.data(), kW, kH, true);
        rig.renderer.FillRect(Rect(0, 0, 160, 120), Color(40, 90, 150), 0);
        const auto tris = QuadTriangles(q);
        if (oneCall) {
            rig.renderer.BltTrianglesTexColor(&image, tris.data(), 2, Color::White, 0, 0, 0);
        } else {
            rig.renderer.BltTrianglesTexColor(&image, tris.data(), 1, Color::White, 0, 0, 0);
            rig.renderer.BltTrianglesTexColor(&image, tris.data() + 3, 1, Color::White, 0, 0, 0);
        }
        rig.renderer.Flush();
        std::vector<uint32_t> pixels;
        const Surface* s = rig.display.dd->GetDrawSurface();
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x)
                pixels.push_back(s->PixelAt(x, y) & 0xFFFFFF);
        return pixels;
    };
    for (const PieceQuad& q : quads) {
        SCOPED_TRACE(q.name);
        const auto one = draw(q, true, true), apart = draw(q, true, false), general = draw(q, false, true);
        int covered = 0, differ = 0, off = 0;
        for (size_t i = 0; i < one.size(); ++i) {
            covered += one[i] != 0x285A96 ? 1 : 0;
            differ += one[i] != apart[i] ? 1 : 0;
            off += one[i] != general[i] ? 1 : 0;
        }
        EXPECT_GT(covered, 100);  // the quad drew
        EXPECT_EQ(differ, 0);
        EXPECT_EQ(off, 0);
    }
}

TEST(D3DImageDrawTest, DualTrianglesCarryTheSecondCoordinatesAndResetTheSecondStage) {
    DrawRig rig;
    auto image = rig.Image(640, 100);
    auto second = rig.Image(64, 64);
    const TexturedDualVertex one[3] = {{0, 0, 0, 0, 0, 0, 0.5f, 0.25f},
                                       {10, 0, 0.1f, 0, 0, 0, 3.0f, 0.25f},
                                       {0, 10, 0, 0.1f, 0, 0, 0.5f, -1.0f}};
    rig.renderer.BltTrianglesTexColorDual(image.get(), one, 1, Color::White, 0, 0, 0, second.get(), 2);
    auto draws = rig.Draws();
    ASSERT_EQ(draws.size(), 1u);  // inside piece 0 only
    EXPECT_EQ(draws[0].vertexFormat, kFormatTLVertex2);
    EXPECT_EQ(rig.TextureOfDraw(0, 1), DrawRig::Piece(*second, 0));
    const auto v = draws[0].Vertices<TLVertex2>();
    ASSERT_EQ(v.size(), 3u);
    EXPECT_FLOAT_EQ(v[1].u2, 3.0f);  // used as they are
    EXPECT_FLOAT_EQ(v[2].v2, -1.0f);
    EXPECT_EQ(rig.recorder->State().texture[1], nullptr);
    EXPECT_EQ(rig.recorder->State().Stage(1, StageState::ColorOp), uint32_t(OpDisable));

    // Cut across the two pieces, the second coordinates are interpolated
    // with the first ones.
    rig.recorder->calls.clear();
    const TexturedDualVertex across[3] = {{0, 0, 0, 0, 0, 0, 0, 0}, {640, 0, 1, 0, 0, 0, 1, 0},
                                          {0, 10, 0, 0.1f, 0, 0, 0, 1}};
    rig.renderer.BltTrianglesTexColorDual(image.get(), across, 1, Color::White, 0, 0, 0, second.get(), 0);
    draws = rig.Draws();
    ASSERT_EQ(draws.size(), 2u);
    bool cutAtEdge = false;
    for (const TLVertex2& p : draws[0].Vertices<TLVertex2>())
        cutAtEdge = cutAtEdge || (p.x == 512.0f && std::abs(p.u2 - 0.8f) < 1e-6f);
    EXPECT_TRUE(cutAtEdge);
}

TEST(D3DImageDrawTest, NothingIsDrawnWhenTheSceneOrTexturesCannotBeMade) {
    DrawRig rig;
    auto image = rig.Image(100, 100);
    bool minimized = true;
    rig.renderer.isMinimized = [&] { return minimized; };
    rig.renderer.Blt(image.get(), 0, 0, Rect(0, 0, 100, 100), Color::White, 0);
    EXPECT_EQ(rig.Draws().size(), 0u);
    EXPECT_EQ(image->textureData, nullptr);
    minimized = false;

    rig.recorder->Fail(Device3DCall::CreateTexture, int32_t(0x8876017Cu));
    rig.renderer.Blt(image.get(), 0, 0, Rect(0, 0, 100, 100), Color::White, 0);
    EXPECT_EQ(rig.Draws().size(), 0u);
    // The next call tries again.
    rig.recorder->Fail(Device3DCall::CreateTexture, 0);
    rig.renderer.Blt(image.get(), 0, 0, Rect(0, 0, 100, 100), Color::White, 0);
    EXPECT_EQ(rig.Draws().size(), 1u);
}

TEST(D3DImageDrawTest, AFailedDrawIsRecordedAndTheWalkGoesOn) {
    DrawRig rig;
    auto image = rig.Image(640, 480);
    rig.recorder->Fail(Device3DCall::Draw, int32_t(0x887601C2u));
    rig.renderer.Blt(image.get(), 0, 0, Rect(0, 0, 640, 480), Color::White, 0);
    EXPECT_EQ(rig.Draws().size(), 2u);
    EXPECT_EQ(gD3DErrorText, "DrawPrimitive (Tri) 1: DDERR_SURFACELOST");
    rig.recorder->Fail(Device3DCall::Draw, 0);
    rig.recorder->Fail(Device3DCall::SetTexture, int32_t(0x887601C2u));
    rig.recorder->calls.clear();
    const auto tris = Triangles(3, 0, 1);
    rig.renderer.BltTrianglesTex(image.get(), tris.data(), 3, Color::White, 0, 0, 0);
    EXPECT_EQ(gD3DErrorText, "SetTexture2 0: DDERR_SURFACELOST");
    EXPECT_GT(rig.Draws().size(), 0u);
}

}  // namespace
