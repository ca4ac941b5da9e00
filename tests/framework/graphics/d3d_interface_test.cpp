// The 3D renderer against a recording device: device creation and the
// clamping of the texture limits, the scene and its state list, draw modes,
// the error check, and the untextured primitives.
#include "framework/graphics/d3d_interface.hpp"

#include <gtest/gtest.h>

#include "d3d_test_support.hpp"
#include "framework/graphics/d3d_texture.hpp"

using namespace Orvo;
using namespace Platform;
using OrvoTest::RendererRig;

namespace {

// Each row holds the caps given to the device, then the limits that must come out. In the first
// row the zero width wins over everything else, so the height of 4096 and the aspect of 8 are
// ignored and the limits become 64 by 64 with aspect 1. In the others a zero minimum rises to 1, a
// maximum above 1024 is cut to 1024, and values already in range, such as 512, pass through.
TEST(D3DInterfaceTest, TextureLimitsAreClampedFromTheCaps) {
    struct Case {
        int minW, minH, maxW, maxH, aspect;
        int expMinW, expMinH, expMaxW, expMaxH, expAspect;
    } cases[] = {
        {0, 0, 0, 4096, 8, 64, 64, 64, 64, 1},           // no maximum width: no limits reported
        {0, 2, 2048, 2048, 0, 1, 2, 1024, 1024, 65536},  // clamped per axis; aspect 0 is any
        {8, 0, 512, 4096, 4, 8, 1, 512, 1024, 4},
    };
    for (const auto& c : cases) {
        // The limits are globals that outlive a rig, so each row builds a new one and Init must
        // overwrite what the row before left. The caps have to be filled in before Init, which
        // derives the limits from them.
        RendererRig rig;
        rig.caps.minTextureWidth = c.minW;
        rig.caps.minTextureHeight = c.minH;
        rig.caps.maxTextureWidth = c.maxW;
        rig.caps.maxTextureHeight = c.maxH;
        rig.caps.maxTextureAspect = c.aspect;
        ASSERT_TRUE(rig.Init());
        EXPECT_EQ(gMinTextureWidth, c.expMinW);
        EXPECT_EQ(gMinTextureHeight, c.expMinH);
        EXPECT_EQ(gMaxTextureWidth, c.expMaxW);
        EXPECT_EQ(gMaxTextureHeight, c.expMaxH);
        EXPECT_EQ(gMaxTextureAspect, c.expAspect);
    }
}

TEST(D3DInterfaceTest, FormatsComeFromTheDeviceAndPaletteNeedsAlphaPalettes) {
    RendererRig rig;
    // The device offers two formats, but without alphaPalette the palette format is dropped and
    // only the A4R4G4B4 bit remains.
    rig.caps.textureFormats = TextureA4R4G4B4 | TexturePalette8;
    rig.caps.alphaPalette = false;
    ASSERT_TRUE(rig.Init());
    EXPECT_EQ(gTextureFormats, uint32_t(kTextureFormatA4R4G4B4));

    RendererRig rig2;
    ASSERT_TRUE(rig2.Init());
    // With the rig's default caps all four format bits are reported: 1 + 2 + 4 + 8 = 15.
    EXPECT_EQ(gTextureFormats, 15u);
    // The target starts opaque black over the client area.
    const auto clears = rig2.recorder->CallsOf(Device3DCall::Clear);
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_EQ(clears[0].value, 0xFF000000u);
    const auto viewports = rig2.recorder->CallsOf(Device3DCall::SetViewport);
    ASSERT_EQ(viewports.size(), 1u);
    // 64 by 48 is the client area of the rig, and the viewport must cover it in full.
    EXPECT_EQ(viewports[0].viewport.width, 64);
    EXPECT_EQ(viewports[0].viewport.height, 48);
}

TEST(D3DInterfaceTest, PixelFormatsClassifyExactly) {
    // Building a format from a code and classifying it must give the same code back.
    for (int code : {1, 2, 4, 8})
        EXPECT_EQ(D3DInterface::ClassifyPixelFormat(D3DInterface::MakePixelFormat(code)), code);
    TexturePixelFormat f = D3DInterface::MakePixelFormat(1);
    // One differing mask is enough to make a non-palette format match nothing, and no match is
    // reported as 0.
    f.alphaMask = 0;
    EXPECT_EQ(D3DInterface::ClassifyPixelFormat(f), 0);
    // Codes are single bits, so a combination such as 3 names no format and gives one with a zero
    // bit count.
    EXPECT_EQ(D3DInterface::MakePixelFormat(3).bitCount, 0u);
    f = D3DInterface::MakePixelFormat(8);
    f.redMask = 0xE0;  // masks are not compared for the palette format
    EXPECT_EQ(D3DInterface::ClassifyPixelFormat(f), 8);
}

TEST(D3DInterfaceTest, FailedCapsLeaveAnErrorTextStartingWithTheColon) {
    RendererRig rig;
    std::string storedName, storedText;
    // The writer captures two locals by reference, so it must be taken off the global before this
    // test returns. Otherwise a later error would write into dead strings.
    gD3DSettingsWriter = [&](const std::string& name, const std::string& text) {
        storedName = name;
        storedText = text;
    };
    rig.renderer.deviceFactory = [] {
        auto d = std::make_unique<RecordingDevice3D>();
        // The top bit makes this code negative as an int32_t, and a negative result is what counts
        // as a failure.
        d->capsFailure = int32_t(0x887601C2u);
        return std::unique_ptr<Device3D>(std::move(d));
    };
    EXPECT_FALSE(rig.Init());
    // The step name is empty for a caps failure, so the text begins directly with the separator.
    // The same text goes to the settings writer.
    EXPECT_EQ(gD3DErrorText, ": DDERR_SURFACELOST");
    EXPECT_EQ(storedName, "Test3D\\RuntimeError");
    EXPECT_EQ(storedText, ": DDERR_SURFACELOST");
    gD3DSettingsWriter = nullptr;

    EXPECT_FALSE(CheckDXError("x", 0));
    // Success is any result that is not negative, so 1 passes just as 0 does.
    EXPECT_FALSE(CheckDXError("x", 1));
    // Setting the top bit turns 0x12345678 into 0x92345678, a failure with no known name. Its text
    // falls back to eight hex digits, and it replaces the earlier text instead of being appended
    // to it.
    EXPECT_TRUE(CheckDXError("Step", int32_t(0x12345678u | 0x80000000u)));
    EXPECT_EQ(gD3DErrorText, "Step: 92345678");
}

TEST(D3DInterfaceTest, FirstDrawOpensTheSceneWithTheStateListInOrder) {
    RendererRig rig;
    ASSERT_TRUE(rig.Init());
    // The calls made during device creation are dropped, so index 0 is the first call caused by
    // the draw.
    rig.recorder->calls.clear();
    rig.renderer.FillRect(Rect(1, 1, 2, 2), Color(255, 0, 0), 0);

    using K = Device3DCall;
    // Order matters here because some states are written twice: states 17, 16 and 18 of stage 0
    // are first set to 1 and later to 2, and the last write wins.
    struct Expected {
        K::Kind kind;
        int stage;
        uint32_t state, value;
    } expected[] = {
        {K::SetRenderTarget, 0, 0, 0},
        {K::BeginScene, 0, 0, 0},
        {K::RenderState, 0, 27, 1},  {K::RenderState, 0, 19, 5},  {K::RenderState, 0, 20, 6},
        {K::RenderState, 0, 137, 0}, {K::StageState, 0, 17, 1},   {K::StageState, 0, 16, 1},
        {K::StageState, 0, 18, 1},   {K::StageState, 0, 13, 3},   {K::StageState, 0, 14, 3},
        {K::StageState, 0, 1, 4},    {K::StageState, 0, 2, 2},    {K::StageState, 0, 3, 0},
        {K::StageState, 0, 4, 4},    {K::StageState, 0, 5, 2},    {K::StageState, 0, 6, 0},
        {K::StageState, 1, 17, 2},   {K::StageState, 1, 16, 2},   {K::StageState, 1, 18, 2},
        {K::StageState, 1, 2, 2},    {K::StageState, 1, 3, 1},    {K::StageState, 1, 1, 1},
        {K::StageState, 1, 4, 1},    {K::StageState, 1, 13, 1},   {K::StageState, 1, 14, 1},
        {K::StageState, 0, 17, 2},   {K::StageState, 0, 16, 2},   {K::StageState, 0, 18, 2},
        {K::RenderState, 0, 26, 0},  {K::RenderState, 0, 14, 0},  {K::RenderState, 0, 7, 0},
        {K::RenderState, 0, 22, 1},  {K::RenderState, 0, 29, 1},  {K::RenderState, 0, 145, 1},
        {K::RenderState, 0, 146, 2}, {K::RenderState, 0, 147, 0}, {K::RenderState, 0, 148, 0},
        {K::RenderState, 0, 151, 0},
        // FillRect: draw mode 0, both textures null, the strip.
        {K::RenderState, 0, 19, 5},  {K::RenderState, 0, 20, 6},  {K::SetTexture, 0, 0, 0},
        {K::SetTexture, 1, 0, 0},    {K::Draw, 0, 0, 0},
    };
    const auto& calls = rig.recorder->calls;
    // This has to stop the test on a mismatch, because the loop below uses the same index for both
    // lists and would run past the end of the shorter table.
    ASSERT_EQ(calls.size(), std::size(expected));
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].kind, expected[i].kind) << i;
        EXPECT_EQ(calls[i].stage, expected[i].stage) << i;
        // State and value carry meaning for these two kinds only. For the other rows the zeros in
        // the table are fillers and are not compared.
        if (calls[i].kind == K::RenderState || calls[i].kind == K::StageState) {
            EXPECT_EQ(calls[i].state, expected[i].state) << i;
            EXPECT_EQ(calls[i].value, expected[i].value) << i;
        }
    }

    // The second draw of the frame sets no scene state again.
    rig.recorder->calls.clear();
    rig.renderer.FillRect(Rect(1, 1, 2, 2), Color(255, 0, 0), 0);
    EXPECT_EQ(rig.recorder->Count(K::BeginScene), 0u);
    // What remains are the two blend factors, the two null textures and the draw itself.
    EXPECT_EQ(rig.recorder->calls.size(), 5u);
}

TEST(D3DInterfaceTest, DrawModesSetTheBlendFactorsAndOthersKeepThem) {
    RendererRig rig;
    ASSERT_TRUE(rig.Init());
    ASSERT_TRUE(rig.renderer.PreDraw());
    struct Case {
        int mode;
        // The rows share one rig and depend on their order. Mode 3 sets 9 and 3, and the unknown
        // modes 7 and -1 must then leave those values in place.
        uint32_t src, dest;
    } cases[] = {{0, 5, 6}, {1, 5, 2}, {2, 1, 3}, {3, 9, 3}, {7, 9, 3}, {-1, 9, 3}};
    for (const auto& c : cases) {
        rig.renderer.SetDrawMode(c.mode);
        const auto& state = rig.recorder->State();
        EXPECT_EQ(state.Render(RenderState::SrcBlend), c.src) << c.mode;
        EXPECT_EQ(state.Render(RenderState::DestBlend), c.dest) << c.mode;
    }
}

TEST(D3DInterfaceTest, LineAndRectangleVertices) {
    RendererRig rig;
    ASSERT_TRUE(rig.Init());
    rig.renderer.DrawLine(Color(1, 2, 3, 4), 0, 0, 0, 10, 0);
    rig.renderer.FillRect(Rect(10, 20, 5, 5), Color(0x10, 0x20, 0x30, 0x40), 1);
    const auto draws = rig.recorder->CallsOf(Device3DCall::Draw);
    ASSERT_EQ(draws.size(), 2u);

    EXPECT_EQ(draws[0].primitive, PrimitiveType::LineStrip);
    const auto line = draws[0].Vertices<TLVertex>();
    // A line takes three vertices: the start, the end, and an extra point half a pixel past the
    // end in both axes, here (10.5, 0.5).
    ASSERT_EQ(line.size(), 3u);
    const float lineXY[3][2] = {{0, 0}, {10, 0}, {10.5f, 0.5f}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(line[size_t(i)].x, lineXY[i][0]);
        EXPECT_EQ(line[size_t(i)].y, lineXY[i][1]);
        // The colour is given as red, green, blue, alpha but packed with alpha on top, so (1, 2,
        // 3, 4) becomes 0x04010203.
        EXPECT_EQ(line[size_t(i)].diffuse, 0x04010203u);
        EXPECT_EQ(line[size_t(i)].rhw, 1.0f);
    }

    EXPECT_EQ(draws[1].primitive, PrimitiveType::TriangleStrip);
    const auto rect = draws[1].Vertices<TLVertex>();
    ASSERT_EQ(rect.size(), 4u);
    // Rectangle corners move by minus half a pixel: the left edge is 10 - 0.5 = 9.5 and the right
    // one 10 + 5 - 0.5 = 14.5. The order is top left, bottom left, top right, bottom right, as a
    // triangle strip needs. Halves are exact in floating point, so plain equality works.
    const float rectXY[4][2] = {{9.5f, 19.5f}, {9.5f, 24.5f}, {14.5f, 19.5f}, {14.5f, 24.5f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rect[size_t(i)].x, rectXY[i][0]);
        EXPECT_EQ(rect[size_t(i)].y, rectXY[i][1]);
        EXPECT_EQ(rect[size_t(i)].diffuse, 0x40102030u);
        EXPECT_EQ(rect[size_t(i)].specular, 0u);
    }
}

TEST(D3DInterfaceTest, PolygonsDrawAsFansClippedWhenAsked) {
    RendererRig rig;
    ASSERT_TRUE(rig.Init());
    const int32_t two[] = {0, 0, 5, 5};
    // Two points enclose no area, so the call returns before it even opens a scene.
    rig.renderer.FillPoly(two, 2, nullptr, Color(255, 255, 255), 0, 0, 0);
    EXPECT_FALSE(rig.renderer.IsSceneOpen());
    EXPECT_EQ(rig.recorder->Count(Device3DCall::Draw), 0u);

    const int32_t tri[] = {1, 2, 30, 4, 10, 40};
    // The last two arguments are an offset added to each point: (1, 2) becomes (101, 202) and (10,
    // 40) becomes (110, 240). Unlike FillRect, no half pixel is taken off.
    rig.renderer.FillPoly(tri, 3, nullptr, Color(255, 255, 255), 0, 100, 200);
    auto draws = rig.recorder->CallsOf(Device3DCall::Draw);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].primitive, PrimitiveType::TriangleFan);
    auto v = draws[0].Vertices<TLVertex>();
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0].x, 101.0f);
    EXPECT_EQ(v[0].y, 202.0f);
    EXPECT_EQ(v[2].x, 110.0f);
    EXPECT_EQ(v[2].y, 240.0f);

    // Clipped to x >= 5: the square (0,0)-(10,10) keeps its right half.
    const int32_t square[] = {0, 0, 10, 0, 10, 10, 0, 10};
    const Rect clip(5, 0, 100, 100);
    rig.renderer.FillPoly(square, 4, &clip, Color(255, 255, 255), 0, 0, 0);
    draws = rig.recorder->CallsOf(Device3DCall::Draw);
    ASSERT_EQ(draws.size(), 2u);
    v = draws[1].Vertices<TLVertex>();
    ASSERT_EQ(v.size(), 4u);
    // Only the x values are checked, so the test does not depend on which corner the clipper emits
    // first.
    for (const auto& p : v)
        EXPECT_TRUE(p.x == 5.0f || p.x == 10.0f) << p.x;

    // Entirely outside: nothing drawn.
    const Rect away(50, 50, 10, 10);
    rig.renderer.FillPoly(square, 4, &away, Color(255, 255, 255), 0, 0, 0);
    // The count covers the whole test: the triangle and the clipped square, with nothing added by
    // this call.
    EXPECT_EQ(rig.recorder->Count(Device3DCall::Draw), 2u);
}

TEST(D3DInterfaceTest, FlushEndsOnlyAnOpenSceneAndClearsTheErrorText) {
    RendererRig rig;
    ASSERT_TRUE(rig.Init());
    gD3DErrorText = "pending";
    // With no scene open Flush does nothing at all, so a text recorded earlier survives it.
    rig.renderer.Flush();
    EXPECT_EQ(rig.recorder->Count(Device3DCall::EndScene), 0u);
    EXPECT_EQ(gD3DErrorText, "pending");

    ASSERT_TRUE(rig.renderer.PreDraw());
    rig.renderer.Flush();
    EXPECT_EQ(rig.recorder->Count(Device3DCall::EndScene), 1u);
    EXPECT_EQ(gD3DErrorText, "");
    EXPECT_FALSE(rig.renderer.IsSceneOpen());
}

TEST(D3DInterfaceTest, NoSceneWhileMinimisedOrWithoutARenderTarget) {
    RendererRig rig;
    ASSERT_TRUE(rig.Init());
    bool minimised = true;
    // The flag is captured by reference, so changing it below changes the answer without
    // installing a new callback.
    rig.renderer.isMinimized = [&] { return minimised; };
    EXPECT_FALSE(rig.renderer.PreDraw());
    EXPECT_EQ(rig.recorder->Count(Device3DCall::BeginScene), 0u);

    minimised = false;
    // The render target is set before the scene begins, so this failure keeps the scene closed and
    // is reported through gSceneBeginFailed.
    rig.recorder->Fail(Device3DCall::SetRenderTarget, D3DCode::Generic);
    EXPECT_FALSE(rig.renderer.PreDraw());
    EXPECT_EQ(gSceneBeginFailed, 1);
    EXPECT_EQ(gD3DErrorText, "");  // no text for this failure

    rig.recorder->Fail(Device3DCall::SetRenderTarget, D3DCode::Ok);
    EXPECT_TRUE(rig.renderer.PreDraw());
    // A later success resets the flag, so one failed attempt does not block the following ones.
    EXPECT_EQ(gSceneBeginFailed, 0);
}

// The window's placement is asked once a scene, not at every draw: a
// window asked thousands of times a second costs as many calls into SDL.
TEST(D3DInterfaceTest, AsksWhetherMinimisedOnceAScene) {
    RendererRig rig;
    ASSERT_TRUE(rig.Init());
    int asked = 0;
    rig.renderer.isMinimized = [&] {
        ++asked;
        return false;
    };
    for (int i = 0; i < 3; ++i)
        rig.renderer.FillRect(Rect(0, 0, 4, 4), Color(255, 255, 255), 0);
    // The first fill opens the scene and asks; the other two find it open and skip the question.
    EXPECT_EQ(asked, 1);
    // Ending the scene makes the next draw open a new one, which asks again.
    rig.renderer.Flush();
    rig.renderer.FillRect(Rect(0, 0, 4, 4), Color(255, 255, 255), 0);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(rig.recorder->Count(Device3DCall::BeginScene), 2u);
}

TEST(D3DInterfaceTest, FailedDrawsRecordTheirStepAndTheOperationGoesOn) {
    RendererRig rig;
    ASSERT_TRUE(rig.Init());
    rig.recorder->Fail(Device3DCall::SetTexture, int32_t(0x88760082u));
    rig.renderer.FillRect(Rect(0, 0, 4, 4), Color(255, 255, 255), 0);
    // FillRect clears both texture stages through this step. The failure is recorded, but the draw
    // still goes ahead.
    EXPECT_EQ(gD3DErrorText, "SetTexture NULL: DDERR_INVALIDOBJECT");
    EXPECT_EQ(rig.recorder->Count(Device3DCall::Draw), 1u);  // still drawn

    rig.recorder->Fail(Device3DCall::Draw, int32_t(0x887602E0u));
    rig.renderer.DrawLine(Color(255, 255, 255), 0, 0, 0, 1, 1);
    // The newer failure replaces the recorded text, so the text names the latest failing step.
    EXPECT_EQ(gD3DErrorText, "DrawPrimitive (Line): D3DERR_INVALIDPRIMITIVETYPE");
}

TEST(D3DInterfaceTest, SoftwareDeviceDrawsIntoTheDisplaysDrawSurface) {
    RendererRig rig;
    rig.useSoftDevice = true;
    ASSERT_TRUE(rig.Init());
    rig.renderer.FillRect(Rect(2, 3, 4, 5), Color(255, 0, 0, 128), 0);
    rig.renderer.DrawLine(Color(0, 255, 0), 0, 10, 10, 20, 10);
    rig.renderer.Flush();
    Surface* s = rig.display.dd->GetDrawSurface();
    // Red 255 at alpha 128 over black gives 255 * 128 / 255 = 128, or 0x80. The mask leaves the
    // top byte out of the comparison.
    EXPECT_EQ(s->PixelAt(2, 3) & 0xFFFFFF, 0x800000u);
    // The rectangle covers x from 2 to 5 and y from 3 to 7, so this is its last pixel, and x = 6
    // and x = 1 below must stay black.
    EXPECT_EQ(s->PixelAt(5, 7) & 0xFFFFFF, 0x800000u);
    EXPECT_EQ(s->PixelAt(6, 3) & 0xFFFFFF, 0u);
    EXPECT_EQ(s->PixelAt(1, 3) & 0xFFFFFF, 0u);
    // Both end points belong to the line: 11 pixels from 10 to 20, and nothing at 21.
    for (int x = 10; x <= 20; ++x)
        EXPECT_EQ(s->PixelAt(x, 10) & 0xFFFFFF, 0x00FF00u) << x;
    EXPECT_EQ(s->PixelAt(21, 10) & 0xFFFFFF, 0u);
}

}  // namespace
