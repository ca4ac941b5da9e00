// The display in 3D: the same scene drawn through the software drawing
// paths and through the 3D renderer on the software device agrees; the
// screen image routes each drawing operation to the renderer; the display
// starts, flushes, drops and cleans up its renderer; ORVO_3D decides 3D.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "d3d_test_support.hpp"
#include "framework/base/point.hpp"
#include "framework/graphics/d3d_interface.hpp"
#include "framework/graphics/d3d_texture.hpp"
#include "framework/graphics/graphics.hpp"
#include "framework/rasterizer/span_types.hpp"

using namespace Orvo;
using namespace Platform;
using OrvoTest::DisplayRig;

namespace {

constexpr int kW = 160, kH = 120;

// A display whose renderer uses the given device maker.
struct Display3D {
    DisplayRig rig;
    RecordingDevice3D* recorder = nullptr;

    Display3D(bool in3D, bool recording, uint32_t depth = 32) : rig(depth, kW, kH) {
        rig.dd->is3D = in3D;
        rig.dd->GetD3DInterface()->deviceFactory = [this, recording]() -> std::unique_ptr<Device3D> {
            if (!recording)
                return std::make_unique<SoftDevice3D>();
            auto d = std::make_unique<RecordingDevice3D>();
            recorder = d.get();
            return d;
        };
        gD3DErrorText.clear();
        EXPECT_EQ(rig.Init(), DDInterface::RESULT_OK) << rig.dd->errorText;
    }
    DDImage* Screen() { return rig.dd->GetScreenImage(); }
    std::vector<Device3DCall> Draws() const { return recorder->CallsOf(Device3DCall::Draw); }
};

std::unique_ptr<MemoryImage> Gradient(ImageRegistry& registry, int w, int h) {
    auto image = std::make_unique<MemoryImage>(&registry);
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[size_t(y * w + x)] = 0xFF000000u | uint32_t(x * 255 / w) << 16 | uint32_t(y * 255 / h) << 8 | 0x40;
    image->SetBits(px.data(), w, h, true);
    return image;
}

// A disc with a soft rim: alpha 255 inside, 128 on the rim, 0 outside.
std::unique_ptr<MemoryImage> Disc(ImageRegistry& registry, int size) {
    auto image = std::make_unique<MemoryImage>(&registry);
    std::vector<uint32_t> px(size_t(size) * size_t(size));
    const float r = size * 0.5f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float dx = x + 0.5f - r, dy = y + 0.5f - r, d = std::sqrt(dx * dx + dy * dy);
            const uint32_t a = d < r - 2 ? 255 : (d < r ? 128 : 0);
            px[size_t(y * size + x)] = a << 24 | 0x00E03010u;
        }
    }
    image->SetBits(px.data(), size, size, true);
    return image;
}

// The scene: fills in both modes, opaque and translucent blits, a tinted
// additive blit, a rotated, a stretched and a sub-pixel draw, clipped at
// the frame's edges, textured triangles, a tinted sprite quad and a
// stretched part of an image.
std::vector<uint32_t> DrawScene(bool in3D, uint32_t depth) {
    FillSpanTable();  // the software triangle draws
    Display3D d(in3D, false, depth);
    auto gradient = Gradient(d.rig.registry, 64, 48);
    // Full-depth textures: a 5-6-5 texture would round the colours.
    gradient->textureFlags = kTextureA8R8G8B8;
    auto disc = Disc(d.rig.registry, 24);
    // The renderer takes stretched coordinates on the texture, which it pads
    // to a power of two: this image is one already.
    auto square = Gradient(d.rig.registry, 64, 64);
    square->textureFlags = kTextureA8R8G8B8;
    {
        Graphics g(d.Screen());
        g.SetColor(Color(30, 60, 90));
        g.FillRect(0, 0, kW, kH);
        g.SetColor(Color(200, 200, 40, 120));
        g.FillRect(100, 10, 50, 30);
        g.SetDrawMode(DRAWMODE_ADDITIVE);
        g.SetColor(Color(40, 0, 80));
        g.FillRect(110, 60, 40, 40);
        g.SetDrawMode(DRAWMODE_NORMAL);
        g.DrawImage(gradient.get(), 8, 8);
        g.DrawImage(disc.get(), 40, 40);
        g.DrawImage(gradient.get(), 130, 90);  // cut by the frame's edges
        g.SetTintImages(true);
        g.SetColor(Color(255, 128, 64, 200));
        g.SetDrawMode(DRAWMODE_ADDITIVE);
        g.DrawImage(disc.get(), 70, 70);
        g.SetDrawMode(DRAWMODE_NORMAL);
        g.SetTintImages(false);
        const Rect part(0, 0, 24, 16);
        g.DrawImageRotatedF(gradient.get(), 20, 80, 0.7, 12, 8, &part);
        g.DrawImageStretched(gradient.get(), Rect(90, 50, 32, 24), Rect(0, 0, 64, 48));
        g.DrawImageF(disc.get(), 120.0f, 20.0f);
        Matrix3 m;
        m.Scale(0.5f, 0.75f);
        m.Rotate(-0.4f);
        g.DrawImageMatrix(gradient.get(), m, 70.0f, 20.0f);
        const TexturedVertex tris[2][3] = {{{4, 100, 0, 0, 0}, {36, 100, 1, 0, 0}, {4, 118, 0, 1, 0}},
                                           {{36, 100, 1, 0, 0}, {36, 118, 1, 1, 0}, {4, 118, 0, 1, 0}}};
        g.DrawTrianglesTex(gradient.get(), tris, 2);
        // A sprite quad with its corner colours and a stretched part of an
        // image: drawn by the renderer in 3D, by the rasteriser in 2D.
        gCurrentGraphics = &g;
        const uint32_t tint = 0xFF80FF80u;
        const TexturedColorVertex quad[6] = {{44, 100, 0, 0, tint, 0}, {68, 100, 1, 0, tint, 0},
                                             {68, 118, 1, 1, tint, 0}, {68, 118, 1, 1, tint, 0},
                                             {44, 118, 0, 1, tint, 0}, {44, 100, 0, 0, tint, 0}};
        DrawQuadTex(gradient.get(), quad);
        gCurrentGraphics = nullptr;
        g.DrawImageStretchedUV(square.get(), 96, 102, 30, 16, 0.25f, 0.25f, 0.75f, 0.75f);
    }
    EXPECT_TRUE(d.rig.dd->Redraw());
    std::vector<uint32_t> argb;
    int w = 0, h = 0;
    EXPECT_TRUE(d.rig.ws.CaptureFrame(argb, w, h));
    EXPECT_EQ(w, kW);
    EXPECT_EQ(h, kH);
    return argb;
}

TEST(DDImage3DTest, TheSameSceneInTwoDAndThreeDAgrees) {
    for (const uint32_t depth : {32u, 16u}) {
        SCOPED_TRACE(depth);
        const std::vector<uint32_t> flat = DrawScene(false, depth);
        const std::vector<uint32_t> accelerated = DrawScene(true, depth);
        ASSERT_EQ(flat.size(), accelerated.size());
        // A 16-bit frame rounds each channel to 5 or 6 bits on both paths, at
        // different steps of the blend.
        const int rounding = depth == 16 ? 8 : 0;
        // Edges differ by their sampling (the renderer always filters), so the
        // check is on the whole picture: close on average, and almost every
        // pixel close.
        double total = 0;
        int far = 0;
        for (size_t i = 0; i < flat.size(); ++i) {
            int worst = 0;
            for (int shift = 0; shift < 24; shift += 8) {
                const int diff = std::abs(int((flat[i] >> shift) & 255) - int((accelerated[i] >> shift) & 255));
                total += diff;
                worst = std::max(worst, diff);
            }
            far += worst > 24;
        }
        const double mean = total / double(flat.size() * 3);
        RecordProperty("meanDifference" + std::to_string(depth), std::to_string(mean));
        RecordProperty("farPixels" + std::to_string(depth), far);
        EXPECT_LT(mean, depth == 16 ? 3.0 : 1.5);
        // Pixels far apart lie only on the edges of the turned image.
        EXPECT_LT(far, int(flat.size() / 100)) << "pixels off by more than 24";
        // Inside every drawn element the two agree closely: the background,
        // the gradient, the translucent fill, the discs (plain and additive over
        // the additive fill), the turned part, the stretched copy, the sub-pixel
        // disc, the part cut by the frame and the triangles. The matrix draw
        // samples half a source pixel apart: the software path shifts its
        // vertices by half a pixel, the renderer's centred draw does not. The
        // tinted sprite quad and the stretched part sample the gradient by
        // point in 2D and filtered in 3D.
        const struct {
            int x, y, tolerance;
        } inside[] = {{2, 2, 3},   {30, 30, 3},  {125, 15, 3},  {52, 52, 3}, {82, 82, 3},  {31, 88, 3}, {36, 88, 3},
                      {100, 60, 3}, {132, 32, 3}, {150, 110, 3}, {20, 110, 3}, {70, 20, 8}, {56, 109, 8},
                      {111, 110, 8}};
        for (const auto& p : inside) {
            const size_t i = size_t(p.y * kW + p.x);
            for (int shift = 0; shift < 24; shift += 8)
                EXPECT_NEAR(int((flat[i] >> shift) & 255), int((accelerated[i] >> shift) & 255),
                            p.tolerance + rounding)
                    << p.x << "," << p.y << " channel " << shift;
        }
    }
}

TEST(DDImage3DTest, ScreenImageRoutesFillsLinesAndPolygonsToTheRenderer) {
    Display3D d(true, true);
    DDImage* screen = d.Screen();
    ASSERT_TRUE(DDImage::Check3D(screen));
    EXPECT_TRUE(IsDirect3DDrawSurface(screen));

    screen->FillRect(Rect(10, 20, 5, 5), Color(1, 2, 3), DRAWMODE_NORMAL);
    screen->DrawLine(0, 0, 10, 0, Color(4, 5, 6), DRAWMODE_ADDITIVE);
    screen->DrawLineAA(0, 0, 10, 5, Color(4, 5, 6), DRAWMODE_NORMAL);
    const Point tri[3] = {{0, 0}, {10, 0}, {0, 10}};
    EXPECT_TRUE(screen->PolyFill(tri, 3, nullptr, Color(7, 8, 9), DRAWMODE_NORMAL, 2, 3, true));
    const auto draws = d.Draws();
    ASSERT_EQ(draws.size(), 4u);
    EXPECT_EQ(draws[0].primitive, PrimitiveType::TriangleStrip);
    EXPECT_FLOAT_EQ(draws[0].Vertices<TLVertex>()[0].x, 9.5f);
    EXPECT_EQ(draws[1].primitive, PrimitiveType::LineStrip);
    EXPECT_EQ(draws[2].primitive, PrimitiveType::LineStrip);
    EXPECT_EQ(draws[3].primitive, PrimitiveType::TriangleFan);
    EXPECT_FLOAT_EQ(draws[3].Vertices<TLVertex>()[1].x, 12.0f);
    EXPECT_FLOAT_EQ(draws[3].Vertices<TLVertex>()[1].y, 3.0f);

    // Outside 3D nothing of this reaches the renderer.
    Display3D flat(false, true);
    EXPECT_FALSE(IsDirect3DDrawSurface(flat.Screen()));
    EXPECT_FALSE(flat.Screen()->PolyFill(tri, 3, nullptr, Color(7, 8, 9), DRAWMODE_NORMAL, 0, 0, true));
    flat.Screen()->FillRect(Rect(0, 0, 5, 5), Color(1, 2, 3), DRAWMODE_NORMAL);
    EXPECT_EQ(flat.recorder, nullptr);  // no device was ever made
}

TEST(DDImage3DTest, ScreenImageRoutesBlitsToTheRenderer) {
    Display3D d(true, true);
    DDImage* screen = d.Screen();
    auto image = Gradient(d.rig.registry, 20, 10);
    const Rect whole(0, 0, 20, 10);
    const Rect clip(0, 0, kW, kH);

    // A surface image goes through the renderer like any other.
    DDImage surfaceImage(d.rig.dd.get());
    std::vector<uint32_t> px(200, 0xFF336699u);
    surfaceImage.SetBits(px.data(), 20, 10, true);
    ASSERT_NE(surfaceImage.GetSurface(), nullptr);
    screen->Blt(&surfaceImage, 5, 6, whole, Color::White, DRAWMODE_NORMAL);
    EXPECT_TRUE(surfaceImage.drawn);
    ASSERT_EQ(d.Draws().size(), 1u);
    EXPECT_FLOAT_EQ(d.Draws()[0].Vertices<TLVertex>()[0].x, 4.5f);

    struct Case {
        const char* name;
        size_t draws;  // after the call, in total
        PrimitiveType last;
    };
    const Case cases[] = {
        {"sub-pixel, inside the clip: a plain strip", 2, PrimitiveType::TriangleStrip},
        {"sub-pixel, partly outside: clipped", 3, PrimitiveType::TriangleFan},
        {"sub-pixel, wholly outside: nothing", 3, PrimitiveType::TriangleFan},
        {"matrix: centred", 4, PrimitiveType::TriangleStrip},
        {"mirror", 5, PrimitiveType::TriangleStrip},
        {"rotated", 6, PrimitiveType::TriangleStrip},
        {"stretched", 7, PrimitiveType::TriangleStrip},
        {"stretched mirrored", 8, PrimitiveType::TriangleStrip},
        {"triangles", 9, PrimitiveType::TriangleList},
    };
    const TexturedVertex tris[1][3] = {{{0, 0, 0, 0, 0}, {5, 0, 1, 0, 0}, {0, 5, 0, 1, 0}}};
    for (size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].name);
        switch (k) {
        case 0: screen->BltF(image.get(), 10.5f, 10.5f, whole, clip, Color::White, 0); break;
        case 1: screen->BltF(image.get(), 150.5f, 10.5f, whole, clip, Color::White, 0); break;
        case 2: screen->BltF(image.get(), 170.5f, 10.5f, whole, clip, Color::White, 0); break;
        case 3: screen->BltMatrix(image.get(), 50, 50, Matrix3(), clip, Color::White, 0, whole, false); break;
        case 4: screen->BltMirror(image.get(), 30, 30, whole, Color::White, 0); break;
        case 5: screen->BltRotated(image.get(), 60, 60, whole, clip, Color::White, 0, 0.5, 10, 5); break;
        case 6: screen->StretchBlt(image.get(), Rect(5, 5, 40, 20), whole, clip, Color::White, 0, true); break;
        case 7: screen->StretchBltMirror(image.get(), Rect(5, 5, 40, 20), whole, clip, Color::White, 0, true); break;
        case 8: screen->BltTrianglesTex(image.get(), tris, 1, clip, Color::White, 0, 1, 2, false); break;
        }
        const auto draws = d.Draws();
        ASSERT_EQ(draws.size(), cases[k].draws);
        EXPECT_EQ(draws.back().primitive, cases[k].last);
    }
    // The centred matrix blit has no half-pixel shift.
    EXPECT_FLOAT_EQ(d.Draws()[3].Vertices<TLVertex>()[0].x, 40.0f);
}

TEST(DDImage3DTest, ScreenImageDrawsTheThreeDOnlyOperations) {
    Display3D d(true, true);
    DDImage* screen = d.Screen();
    auto image = Gradient(d.rig.registry, 20, 10);
    auto second = Gradient(d.rig.registry, 8, 8);
    const Rect clip(0, 0, kW, kH);
    screen->BltDualTexture(image.get(), 3, 4, 20, 10, Rect(0, 0, 20, 10), Color::White, 0, second.get(), 0, 0, 1,
                           1, 2);
    screen->StretchBltUV(image.get(), 3, 4, 40, 10, Color::White, 0, true, 0, 0, 2, 1);
    const TexturedColorVertex colored[3] = {{0, 0, 0, 0, 0, 0}, {5, 0, 1, 0, 0, 0}, {0, 5, 0, 1, 0, 0}};
    screen->BltTrianglesTexColor(image.get(), colored, 1, clip, Color::White, 0, 0, 0, false);
    const TexturedDualVertex dual[3] = {{0, 0, 0, 0, 0, 0, 0, 0}, {5, 0, 1, 0, 0, 0, 1, 0}, {0, 5, 0, 1, 0, 0, 0, 1}};
    screen->BltTrianglesTexColorDual(image.get(), dual, 1, clip, Color::White, 0, 0, 0, false, second.get(), 1);
    const auto draws = d.Draws();
    ASSERT_EQ(draws.size(), 4u);
    EXPECT_EQ(draws[0].vertexFormat, kFormatDualVertex);
    EXPECT_EQ(draws[1].vertexFormat, kFormatTLVertex);
    EXPECT_EQ(draws[2].vertexFormat, kFormatTLVertex);
    EXPECT_EQ(draws[3].vertexFormat, kFormatTLVertex2);

    // Into any other image they are drawn by the software rasteriser, not
    // the renderer.
    DDImage other(d.rig.dd.get());
    other.Create(16, 16);
    other.BltDualTexture(image.get(), 3, 4, 20, 10, Rect(0, 0, 20, 10), Color::White, 0, second.get(), 0, 0, 1, 1, 2);
    other.StretchBltUV(image.get(), 3, 4, 40, 10, Color::White, 0, true, 0, 0, 2, 1);
    other.BltTrianglesTexColor(image.get(), colored, 1, clip, Color::White, 0, 0, 0, false);
    EXPECT_EQ(d.Draws().size(), 4u);
}

// Triangles lying wholly beyond one edge of the frame are not sent to the
// device (it would clip them away); any that reach into the frame, or that
// cover it from beyond several edges at once, are sent and drawn as before.
TEST(DDImage3DTest, TrianglesBeyondAnEdgeOfTheFrameAreNotSent) {
    struct Case {
        const char* name;
        float x0, y0, x1, y1;  // the quad's corners before the move
        float tx, ty;          // the draw's move
        bool sent;
    };
    const float nan = std::nanf("");
    const Case cases[] = {
        {"left of the frame", -40, 10, -1.5f, 30, 0, 0, false},
        {"right of the frame", kW + 1.5f, 10, kW + 40, 30, 0, 0, false},
        {"above the frame", 10, -40, 30, -1.5f, 0, 0, false},
        {"below the frame", 10, kH + 1.5f, 30, kH + 40, 0, 0, false},
        {"moved beyond the right edge", 10, 10, 30, 30, kW, 0, false},
        {"moved back into the frame", kW + 10, 10, kW + 30, 30, -kW, 0, true},
        {"reaching half a pixel in from the left", -40, 10, 0.6f, 30, 0, 0, true},
        {"reaching in from below", 10, kH - 0.6f, 30, kH + 40, 0, 0, true},
        {"covering the frame from beyond every edge", -100, -100, kW + 100, kH + 100, 0, 0, true},
        {"left of and below the frame, over a corner only", -40, kH - 5, 5, kH + 40, 0, 0, true},
        {"a coordinate not a number", nan, 10, -1.5f, 30, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Display3D d(true, true);
        auto image = Gradient(d.rig.registry, 16, 16);
        const Rect clip(0, 0, kW, kH);
        const TexturedColorVertex colored[6] = {{c.x0, c.y0, 0, 0, 0, 0}, {c.x1, c.y0, 1, 0, 0, 0},
                                                {c.x1, c.y1, 1, 1, 0, 0}, {c.x1, c.y1, 1, 1, 0, 0},
                                                {c.x0, c.y1, 0, 1, 0, 0}, {c.x0, c.y0, 0, 0, 0, 0}};
        d.Screen()->BltTrianglesTexColor(image.get(), colored, 2, clip, Color::White, 0, c.tx, c.ty, false);
        const TexturedDualVertex dual[3] = {{c.x0, c.y0, 0, 0, 0, 0, 0, 0},
                                            {c.x1, c.y0, 1, 0, 0, 0, 1, 0},
                                            {c.x0, c.y1, 0, 1, 0, 0, 0, 1}};
        d.Screen()->BltTrianglesTexColorDual(image.get(), dual, 1, clip, Color::White, 0, c.tx, c.ty, false,
                                             image.get(), 1);
        const TexturedVertex plain[2][3] = {{{c.x0, c.y0, 0, 0, 0}, {c.x1, c.y0, 1, 0, 0}, {c.x1, c.y1, 1, 1, 0}},
                                            {{c.x1, c.y1, 1, 1, 0}, {c.x0, c.y1, 0, 1, 0}, {c.x0, c.y0, 0, 0, 0}}};
        d.Screen()->BltTrianglesTex(image.get(), plain, 2, clip, Color::White, 0, c.tx, c.ty, false);
        EXPECT_EQ(d.Draws().size(), c.sent ? 3u : 0u);
    }

    // Drawn through the software device, a quad reaching just into the
    // frame still leaves its pixels, while one just beyond leaves none.
    Display3D d(true, false);
    auto image = Gradient(d.rig.registry, 16, 16);
    image->textureFlags = kTextureA8R8G8B8;
    const Rect clip(0, 0, kW, kH);
    {
        Graphics g(d.Screen());
        g.SetColor(Color(0, 0, 0));
        g.FillRect(0, 0, kW, kH);
    }
    const auto quad = [&](float x0, float x1, float y) {
        const TexturedColorVertex v[6] = {{x0, y, 0, 0, 0, 0},      {x1, y, 1, 0, 0, 0},
                                          {x1, y + 8, 1, 1, 0, 0},  {x1, y + 8, 1, 1, 0, 0},
                                          {x0, y + 8, 0, 1, 0, 0},  {x0, y, 0, 0, 0, 0}};
        d.Screen()->BltTrianglesTexColor(image.get(), v, 2, clip, Color::White, 0, 0, 0, false);
    };
    quad(-15.4f, 0.6f, 10);   // column 0's centre inside
    quad(-16.0f, -1.01f, 30);  // beyond the left edge
    ASSERT_TRUE(d.rig.dd->Redraw());
    std::vector<uint32_t> argb;
    int w = 0, h = 0;
    ASSERT_TRUE(d.rig.ws.CaptureFrame(argb, w, h));
    EXPECT_NE(argb[size_t(12 * kW)] & 0x00FFFFFFu, 0u);
    EXPECT_EQ(argb[size_t(12 * kW + 1)] & 0x00FFFFFFu, 0u);
    for (int y = 28; y < 42; ++y)
        EXPECT_EQ(argb[size_t(y * kW)] & 0x00FFFFFFu, 0u);
}

TEST(DDImage3DTest, CoverageSpansAreBlittedFromATemporaryImage) {
    Display3D d(true, true);
    const ScanSpan spans[2] = {{10, 20, 4}, {11, 18, 8}};
    const uint8_t coverage[2 * 8] = {255, 255, 255, 255, 255, 255, 255, 255, 0, 64, 128, 255, 255, 128, 64, 0};
    d.Screen()->FillScanLinesWithCoverage(spans, 2, Color(255, 0, 0), DRAWMODE_NORMAL, coverage, 18, 10, 8, 2);
    // The caller's spans are left as they were.
    EXPECT_EQ(spans[0].x, 20);
    EXPECT_EQ(spans[1].y, 11);
    const auto draws = d.Draws();
    ASSERT_EQ(draws.size(), 1u);
    // The box of the spans, (18, 10) to (25, 11), at its place.
    const auto v = draws[0].Vertices<TLVertex>();
    EXPECT_FLOAT_EQ(v[0].x, 17.5f);
    EXPECT_FLOAT_EQ(v[0].y, 9.5f);
    EXPECT_FLOAT_EQ(v[3].x, 25.5f);
    EXPECT_FLOAT_EQ(v[3].y, 11.5f);
    // The temporary image's texture went with it.
    EXPECT_EQ(d.rig.dd->GetD3DInterface()->TexturedImageCount(), 0u);
}

TEST(DDImage3DTest, ASpriteDrawnInThreeDSendsOnlyItsRectangle) {
    Display3D d(true, false);
    auto gradient = Gradient(d.rig.registry, 64, 48);
    auto disc = Disc(d.rig.registry, 24);
    {
        Graphics g(d.Screen());
        g.SetColor(Color(30, 60, 90));
        g.FillRect(0, 0, kW, kH);
        g.DrawImage(gradient.get(), 8, 8);
    }
    ASSERT_TRUE(d.rig.dd->Redraw());
    const int presents = d.rig.ws.PresentCount();
    // Nothing drawn: nothing sent.
    ASSERT_TRUE(d.rig.dd->Redraw());
    EXPECT_EQ(d.rig.ws.PresentCount(), presents);
    {
        Graphics g(d.Screen());
        g.DrawImage(disc.get(), 100, 70);
    }
    ASSERT_TRUE(d.rig.dd->Redraw());
    EXPECT_EQ(d.rig.ws.PresentCount(), presents + 1);
    // The disc's 24 x 24 and at most two pixels round it.
    const SurfaceRect sent = d.rig.ws.LastSent().Bounds();
    EXPECT_LE(sent.left, 100);
    EXPECT_LE(sent.top, 70);
    EXPECT_GE(sent.right, 124);
    EXPECT_GE(sent.bottom, 94);
    EXPECT_LE(sent.Width() * sent.Height(), 28 * 28);
    std::vector<uint32_t> argb;
    int w = 0, h = 0;
    ASSERT_TRUE(d.rig.ws.CaptureFrame(argb, w, h));
    EXPECT_EQ(argb, SurfaceToArgb(*d.rig.dd->GetDrawSurface()));
}

TEST(DDImage3DTest, RedrawEndsTheSceneAndAnErrorSwitchesThreeDOff) {
    Display3D d(true, true);
    d.Screen()->FillRect(Rect(0, 0, 5, 5), Color(1, 2, 3), DRAWMODE_NORMAL);
    EXPECT_TRUE(d.rig.dd->GetD3DInterface()->IsSceneOpen());
    EXPECT_TRUE(d.rig.dd->Redraw());
    EXPECT_FALSE(d.rig.dd->GetD3DInterface()->IsSceneOpen());
    EXPECT_EQ(d.recorder->Count(Device3DCall::EndScene), 1u);
    EXPECT_TRUE(d.rig.dd->is3D);

    d.recorder->Fail(Device3DCall::Draw, int32_t(0x887601C2u));
    d.Screen()->FillRect(Rect(0, 0, 5, 5), Color(1, 2, 3), DRAWMODE_NORMAL);
    EXPECT_FALSE(d.rig.dd->Redraw());
    EXPECT_FALSE(d.rig.dd->is3D);
    EXPECT_FALSE(d.rig.registry.Is3DAccelerated());
    EXPECT_FALSE(DDImage::Check3D(d.Screen()));
}

TEST(DDImage3DTest, CleanupDropsTheRendererFirstAndReinitialisationStartsAfresh) {
    Display3D d(true, true);
    auto image = Gradient(d.rig.registry, 20, 10);
    d.Screen()->Blt(image.get(), 0, 0, Rect(0, 0, 20, 10), Color::White, 0);
    ASSERT_NE(image->textureData, nullptr);
    d.rig.dd->Cleanup();
    EXPECT_EQ(image->textureData, nullptr);
    EXPECT_EQ(d.rig.dd->GetD3DInterface()->GetDevice(), nullptr);
    EXPECT_EQ(d.rig.dd->GetScreenImage(), nullptr);

    ASSERT_EQ(d.rig.Init(), DDInterface::RESULT_OK);
    ASSERT_NE(d.rig.dd->GetD3DInterface()->GetDevice(), nullptr);
    d.Screen()->Blt(image.get(), 0, 0, Rect(0, 0, 20, 10), Color::White, 0);
    EXPECT_NE(image->textureData, nullptr);
    EXPECT_EQ(d.Draws().size(), 1u);
}

// Sets ORVO_3D for one scope.
struct Forced3D {
    explicit Forced3D(const char* value) {
        if (const char* old = std::getenv("ORVO_3D"))
            saved = old, hadValue = true;
        if (value)
            setenv("ORVO_3D", value, 1);
        else
            unsetenv("ORVO_3D");
    }
    ~Forced3D() {
        if (hadValue)
            setenv("ORVO_3D", saved.c_str(), 1);
        else
            unsetenv("ORVO_3D");
    }
    std::string saved;
    bool hadValue = false;
};

TEST(DDImage3DTest, OrvoThreeDEnvironmentDecidesThreeD) {
    const struct {
        const char* value;
        bool asked, expected;
    } cases[] = {
        {"off", true, false},    {"2d", true, false},      {"soft", false, true},
        {"gl", false, true},     {nullptr, true, true},    {nullptr, false, false},
        {"bogus", true, true},  // not understood: the display's own setting stands
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        Forced3D forced(c.value);
        DisplayRig rig(32, 32, 24);
        rig.dd->is3D = c.asked;
        // Whatever device is named, the test's renderer uses the software one.
        rig.dd->GetD3DInterface()->deviceFactory = [] { return std::make_unique<SoftDevice3D>(); };
        ASSERT_EQ(rig.Init(), DDInterface::RESULT_OK);
        EXPECT_EQ(rig.dd->is3D, c.expected);
        EXPECT_EQ(DDImage::Check3D(rig.dd->GetScreenImage()), c.expected);
    }
}

}  // namespace

namespace {

TEST(DDImage3DTest, TheFrameDrawnOntoItselfIsSkippedNotRead) {
    // The 3D frame cannot be read back while the renderer draws it, so it
    // has no pixels to make textures from.
    Display3D d(true, true);
    DDImage* screen = d.Screen();
    screen->Blt(screen, 0, 0, Rect(0, 0, 16, 16), Color::White, DRAWMODE_NORMAL);
    EXPECT_EQ(d.Draws().size(), 0u);
}

}  // namespace
