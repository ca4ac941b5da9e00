// Pixels of the 3D devices against a slow reference written here: coverage
// by edge functions with the top-left rule, attributes by barycentric
// weights in double precision, sampling and blending per channel in double
// precision. The software device must match within rounding; the OpenGL
// device (where a context can be made) within a few steps of filtering
// precision.
#include "platform/draw/soft3d/soft_device3d.hpp"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "tests/support/gl_sanitizer.hpp"

using namespace Platform;

namespace {

// Channels run from 0 to 255 but stay unrounded, so the reference rounds only where it packs a
// colour or compares a pixel.
struct RefColor {
    double a, r, g, b;
};

// Alpha is the top byte, and the shift alone isolates it in 32 bits: 0x80FF0000 becomes {128, 255,
// 0, 0}.
RefColor FromArgb(uint32_t c) {
    return {double(c >> 24), double((c >> 16) & 255), double((c >> 8) & 255), double(c & 255)};
}

// A texture of the reference: ARGB texels, wrap or clamp, point or linear.
struct RefTexture {
    int w = 0, h = 0;
    // Rows follow one another without padding, so there must be w * h entries; At indexes them
    // unchecked.
    std::vector<uint32_t> texels;
    bool wrap = false;
    bool linear = false;

    // The remainder of a negative number is negative in C++, hence the second "+ n) % n": with n =
    // 4, i = -1 gives -1, then 3. Clamping sends the same index to 0. n must not be 0.
    uint32_t At(int x, int y) const {
        auto fix = [&](int i, int n) { return wrap ? ((i % n) + n) % n : std::min(std::max(i, 0), n - 1); };
        return texels[size_t(fix(y, h) * w + fix(x, w))];
    }
    // Coordinates are scaled to texels first: with w = 4, u = 0.3 gives 1.2, and point sampling
    // takes texel 1.
    RefColor Sample(double u, double v) const {
        double tx = u * w, ty = v * h;
        if (!linear)
            return FromArgb(At(int(std::floor(tx)), int(std::floor(ty))));
        // A texel's colour sits at its centre, half a texel in. With w = 4, u = 0.5 gives 2 - 0.5
        // = 1.5, an even mix of texels 1 and 2.
        tx -= 0.5;
        ty -= 0.5;
        // Floor, not a plain cast: at u = 0, tx is -0.5, and a cast would give texel 0 with a
        // weight of -0.5. Floor gives texel -1 with fx = 0.5, and At then wraps or clamps each of
        // the four neighbours by itself.
        const int x0 = int(std::floor(tx)), y0 = int(std::floor(ty));
        const double fx = tx - x0, fy = ty - y0;
        const RefColor c00 = FromArgb(At(x0, y0)), c10 = FromArgb(At(x0 + 1, y0));
        const RefColor c01 = FromArgb(At(x0, y0 + 1)), c11 = FromArgb(At(x0 + 1, y0 + 1));
        // The pointer to member lets one formula serve all four channels. The four weights add up
        // to 1, so equal texels keep their colour.
        auto mix = [&](double RefColor::*ch) {
            return c00.*ch * (1 - fx) * (1 - fy) + c10.*ch * fx * (1 - fy) + c01.*ch * (1 - fx) * fy +
                   c11.*ch * fx * fy;
        };
        return {mix(&RefColor::a), mix(&RefColor::r), mix(&RefColor::g), mix(&RefColor::b)};
    }
};

// Barycentric interpolation of one triangle with the top-left rule.
struct RefTriangle {
    TLVertex v[3];

    // Weights of the pixel centre (x, y), or false when not covered. The
    // top-left rule: a centre on an edge belongs to the triangle when a
    // tiny step right (and a tinier one down) enters it, which holds for
    // left edges and horizontal top edges.
    bool Weights(double x, double y, double w[3]) const {
        // Twice the signed area. Its sign depends on the winding, and dividing the edge values by
        // it below cancels that sign, so both windings pass the same test, as the alternating
        // triangles of a strip need.
        const double area = (double(v[1].x) - v[0].x) * (double(v[2].y) - v[0].y) -
                            (double(v[2].x) - v[0].x) * (double(v[1].y) - v[0].y);
        if (area == 0)
            return false;
        // The step right is a thousand times the step down, so it decides for all but nearly flat
        // edges; the step down settles the horizontal ones. Two triangles sharing an edge thus
        // never both claim a centre on it.
        const double px = x + 1e-6, py = y + 1e-9;
        for (int i = 0; i < 3; ++i) {
            // The edge opposite vertex i: its value is 0 along that edge and equals the area at
            // vertex i, so the quotient is that vertex's weight.
            const TLVertex& a = v[(i + 1) % 3];
            const TLVertex& b = v[(i + 2) % 3];
            double e = ((double(b.x) - a.x) * (py - a.y) - (double(b.y) - a.y) * (px - a.x)) / area;
            // On this return w may be partly filled, so callers use the weights only after true.
            if (e <= 0)
                return false;
            w[i] = e;
        }
        // The weights add up to 1 but for rounding; dividing by the sum removes that remainder
        // before colours are interpolated.
        const double sum = w[0] + w[1] + w[2];
        for (int i = 0; i < 3; ++i)
            w[i] /= sum;
        return true;
    }
};

// The result is never allowed to be null, because the fixture binds a reference to it while it is
// being constructed, before SetUp can skip. An OpenGL case under the sanitizers therefore gets a
// software device that its test body does not use.
std::unique_ptr<Device3D> MakeDevice(Device3DKind kind) {
    if (kind == Device3DKind::Soft || kGlUnderSanitizer)
        return std::make_unique<SoftDevice3D>();
    // SDL reads the variable when its video part starts, so it is set before the device is
    // created. A display or driver chosen by the environment is left alone, and the setting lasts
    // for the rest of the process.
    if (!std::getenv("DISPLAY") && !std::getenv("SDL_VIDEODRIVER"))
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    return CreateDevice3D(kind);
}

// Each test runs once for each device kind, with a fresh device and target. SetUp leaves a scene
// open, so test bodies draw straight away; a test that changes the render target has to end that
// scene first.
class Device3DRenderTest : public ::testing::TestWithParam<Device3DKind> {
protected:
    // Some strips spell this size out as 24 and 20 to cover the whole target, so a change here
    // must be made there too.
    static constexpr int kW = 24, kH = 20;

    bool IsGl() const { return GetParam() == Device3DKind::Gl; }
    // Extra steps the OpenGL device may differ by (its bilinear weights and
    // blend arithmetic have their own precision).
    double Slack() const { return IsGl() ? 6.0 : 0.0; }

    // Compares blue, green and red in turn and leaves the top byte out. With a slack of 0 the
    // software device must hit the value exactly.
    void ExpectPixel(int x, int y, uint32_t expected) {
        const uint32_t got = Pixel(x, y);
        for (int shift = 0; shift < 24; shift += 8)
            EXPECT_NEAR(double((got >> shift) & 255), double((expected >> shift) & 255), Slack())
                << "pixel " << x << "," << y << " got " << std::hex << got << " expected " << expected;
    }

    void SetUp() override {
        // MakeDevice has returned a software device in this case, so this check comes first to
        // give the true reason for skipping.
        if (IsGl() && kGlUnderSanitizer)
            GTEST_SKIP() << "OpenGL cases run without the sanitizers";
        // A device with another backend name is not the one asked for; running on it would test
        // something else with OpenGL's wider tolerance.
        if (IsGl() && std::string(device.BackendName()) != "gl")
            GTEST_SKIP() << "no OpenGL context here";
        // The device is given only a raw pointer, so the fixture holds the surface for as long as
        // the test draws and reads.
        target = std::make_shared<Surface>(kW, kH, PixelFormat::Xrgb8888());
        ASSERT_EQ(device.SetRenderTarget(target.get()), D3DCode::Ok);
        device.SetViewport({0, 0, kW, kH, 0, 1});
        // The triangles of a strip alternate in winding and the reference accepts both, so culling
        // has to be off for the two to agree.
        device.SetRenderState(RenderState::CullMode, CullNone);
        device.SetRenderState(RenderState::Lighting, 0);
        ASSERT_EQ(device.BeginScene(), D3DCode::Ok);
    }

    // The texels are ARGB, row by row, and must number w * h; the copy does not check this.
    std::shared_ptr<Texture3D> MakeTexture(int w, int h, const std::vector<uint32_t>& texels) {
        std::shared_ptr<Texture3D> t;
        EXPECT_EQ(device.CreateTexture(w, h, TextureA8R8G8B8, t), D3DCode::Ok);
        TextureLock lock;
        EXPECT_EQ(t->Lock(lock), D3DCode::Ok);
        // Rows are copied one at a time because pitch, the distance in bytes between rows, need
        // not equal w * 4.
        for (int y = 0; y < h; ++y)
            std::memcpy(lock.pixels + y * lock.pitch, &texels[size_t(y * w)], size_t(w) * 4);
        t->Unlock();
        return t;
    }

    // Clear keeps to the viewport, so this fills the whole target only while the viewport spans
    // it.
    void Fill(uint32_t rgb) { device.Clear(0xFF000000u | rgb); }

    // The fourth value is 1 at every vertex, so there is no perspective and attributes run
    // linearly across a triangle, as the reference assumes.
    static TLVertex V(float x, float y, float u, float v, uint32_t diffuse, uint32_t specular = 0) {
        return {x, y, 0.0f, 1.0f, diffuse, specular, u, v};
    }

    // The quad (x0, y0)-(x1, y1) as a strip with texture coordinates
    // (u0, v0)-(u1, v1) and one colour.
    std::vector<TLVertex> Quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                               uint32_t diffuse, uint32_t specular = 0) {
        // The order is top left, bottom left, top right, bottom right, so the two triangles share
        // the diagonal from bottom left to top right.
        return {V(x0, y0, u0, v0, diffuse, specular), V(x0, y1, u0, v1, diffuse, specular),
                V(x1, y0, u1, v0, diffuse, specular), V(x1, y1, u1, v1, diffuse, specular)};
    }

    // A failed ASSERT leaves only this helper; the calling test goes on to its pixel checks.
    void Draw(const std::vector<TLVertex>& strip) {
        ASSERT_EQ(device.DrawPrimitive(PrimitiveType::TriangleStrip, kFormatTLVertex, strip.data(),
                                       int(strip.size())),
                  D3DCode::Ok);
    }

    // SyncTarget comes first because the device may still hold drawing that the surface does not
    // show. The mask drops the unused top byte of the target's format.
    uint32_t Pixel(int x, int y) {
        device.SyncTarget();
        return target->PixelAt(x, y) & 0xFFFFFF;
    }

    // Compares every pixel with the reference of a strip drawn over a
    // known background: shade gives the source colour of a covered pixel
    // from its interpolated vertex; blend combines it with the background.
    void ExpectMatchesReference(const std::vector<TLVertex>& strip, uint32_t background,
                                const std::function<RefColor(const TLVertex&)>& shade,
                                const std::function<RefColor(const RefColor&, const RefColor&)>& blend,
                                double tolerance = 1.0) {
        // Whole numbers are pixel centres here, so x and y go to Weights without a half-pixel
        // offset.
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                RefColor expected = FromArgb(background);
                // Vertices t, t + 1 and t + 2 form one triangle of the strip; fewer than three
                // vertices give none, and the background is then expected everywhere.
                for (size_t t = 0; t + 2 < strip.size(); ++t) {
                    RefTriangle tri{{strip[t], strip[t + 1], strip[t + 2]}};
                    double w[3];
                    if (!tri.Weights(x, y, w))
                        continue;
                    TLVertex p{};
                    p.u = float(w[0] * tri.v[0].u + w[1] * tri.v[1].u + w[2] * tri.v[2].u);
                    p.v = float(w[0] * tri.v[0].v + w[1] * tri.v[1].v + w[2] * tri.v[2].v);
                    // Interpolates one packed colour and rounds it back to 8 bits a channel, since
                    // shade receives a TLVertex. That rounding is part of what the tolerance has
                    // to cover.
                    auto lerpColor = [&](uint32_t TLVertex::*field) {
                        double ch[4] = {0, 0, 0, 0};
                        for (int k = 0; k < 3; ++k) {
                            const RefColor c = FromArgb(tri.v[k].*field);
                            ch[0] += w[k] * c.a;
                            ch[1] += w[k] * c.r;
                            ch[2] += w[k] * c.g;
                            ch[3] += w[k] * c.b;
                        }
                        return uint32_t(std::lround(ch[0])) << 24 | uint32_t(std::lround(ch[1])) << 16 |
                               uint32_t(std::lround(ch[2])) << 8 | uint32_t(std::lround(ch[3]));
                    };
                    p.diffuse = lerpColor(&TLVertex::diffuse);
                    p.specular = lerpColor(&TLVertex::specular);
                    expected = blend(shade(p), expected);
                    break;  // a strip covers each pixel once
                }
                const RefColor got = FromArgb(Pixel(x, y));
                // Alpha is not compared. By default a channel may be off by 1 on the software
                // device and by 1 + 6 = 7 on OpenGL.
                EXPECT_NEAR(got.r, std::round(expected.r), tolerance + Slack()) << "pixel " << x << "," << y;
                EXPECT_NEAR(got.g, std::round(expected.g), tolerance + Slack()) << "pixel " << x << "," << y;
                EXPECT_NEAR(got.b, std::round(expected.b), tolerance + Slack()) << "pixel " << x << "," << y;
            }
        }
    }

    // 255 stands for one, so multiplying by 255 changes nothing and 128 by 128 gives about 64.
    static RefColor Modulate(const RefColor& a, const RefColor& b) {
        return {a.a * b.a / 255, a.r * b.r / 255, a.g * b.g / 255, a.b * b.b / 255};
    }

    // Must stay declared before the reference below, as members are initialised in the order of
    // their declaration.
    std::unique_ptr<Device3D> devicePtr = MakeDevice(GetParam());
    Device3D& device = *devicePtr;
    std::shared_ptr<Surface> target;
};

// Red tells the column, green the row and blue alternates, so a wrongly addressed texel shows:
// texel (1, 2) is 0xFF3C78FF. Sizes above 5 would overflow, as 5 * 60 = 300 spills into the next
// channel.
std::vector<uint32_t> Checker(int w, int h) {
    std::vector<uint32_t> t(size_t(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            t[size_t(y * w + x)] = 0xFF000000u | uint32_t(x * 60) << 16 | uint32_t(y * 60) << 8 | uint32_t((x + y) & 1) * 255;
    return t;
}

auto kOpaqueOver = [](const RefColor& s, const RefColor&) { return s; };

TEST_P(Device3DRenderTest, PixelCentresAndTheTopLeftRuleCoverEachPixelOnce) {
    // Half-pixel-shifted quads cover exactly the pixel rectangle; a fan of
    // triangles around a centre with additive blending reaches each pixel
    // of its area exactly once.
    Fill(0);
    Draw(Quad(1.5f, 2.5f, 6.5f, 4.5f, 0, 0, 0, 0, 0xFFFFFFFF));
    // Columns 2 to 6 have their centres between 1.5 and 6.5, and rows 3 and 4 theirs between 2.5
    // and 4.5.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            ExpectPixel(x, y, (x >= 2 && x < 7 && y >= 3 && y < 5) ? 0xFFFFFFu : 0u);

    Fill(0);
    // With both factors one, each hit adds 0x10 to a channel: a pixel drawn twice would show
    // 0x202020, and a gap would stay black.
    device.SetRenderState(RenderState::AlphaBlendEnable, 1);
    device.SetRenderState(RenderState::SrcBlend, BlendOne);
    device.SetRenderState(RenderState::DestBlend, BlendOne);
    const uint32_t c = 0xFF101010;
    // The last point repeats the first one of the rim, which closes the ring: six vertices make
    // four triangles around the first.
    const std::vector<TLVertex> fan = {V(10.3f, 9.7f, 0, 0, c), V(2, 2, 0, 0, c),  V(18, 3, 0, 0, c),
                                       V(21.5f, 17, 0, 0, c),   V(7, 18.25f, 0, 0, c), V(2, 2, 0, 0, c)};
    ASSERT_EQ(device.DrawPrimitive(PrimitiveType::TriangleFan, kFormatTLVertex, fan.data(), int(fan.size())),
              D3DCode::Ok);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            int hits = 0;
            for (size_t i = 1; i + 1 < fan.size(); ++i) {
                RefTriangle tri{{fan[0], fan[i], fan[i + 1]}};
                double w[3];
                hits += tri.Weights(x, y, w);
            }
            // Checks the reference itself: were its own triangles to overlap, the comparison below
            // would prove nothing.
            EXPECT_LE(hits, 1);
            ExpectPixel(x, y, hits ? 0x101010u : 0u);
        }
    }
}

TEST_P(Device3DRenderTest, BlendModesMatchTheReference) {
    struct Case {
        uint32_t src, dest;
        std::function<RefColor(const RefColor&, const RefColor&)> blend;
    } cases[] = {
        {BlendSrcAlpha, BlendInvSrcAlpha,
         [](const RefColor& s, const RefColor& d) {
             // Over the red background of 0x60 = 96, a source red of 255 with alpha 32 gives 32 +
             // 96 * 223 / 255, about 116.
             const double a = s.a / 255;
             return RefColor{255, s.r * a + d.r * (1 - a), s.g * a + d.g * (1 - a), s.b * a + d.b * (1 - a)};
         }},
        {BlendSrcAlpha, BlendOne,
         [](const RefColor& s, const RefColor& d) {
             const double a = s.a / 255;
             return RefColor{255, std::min(255.0, s.r * a + d.r), std::min(255.0, s.g * a + d.g),
                             std::min(255.0, s.b * a + d.b)};
         }},
        {BlendZero, BlendSrcColor,
         [](const RefColor& s, const RefColor& d) {
             // The source adds nothing of its own and only scales the background: 96 under a
             // source of 128 becomes about 48.
             return RefColor{255, d.r * s.r / 255, d.g * s.g / 255, d.b * s.b / 255};
         }},
        {BlendDestColor, BlendSrcColor,
         [](const RefColor& s, const RefColor& d) {
             // Both products are the same, source times background, so their sum is twice that: a
             // source of 128 leaves 96 almost unchanged, and brighter ones lighten it up to 255.
             return RefColor{255, std::min(255.0, 2 * d.r * s.r / 255), std::min(255.0, 2 * d.g * s.g / 255),
                             std::min(255.0, 2 * d.b * s.b / 255)};
         }},
    };
    for (const auto& c : cases) {
        // Each case blends over what is already there, so the background is laid afresh, in the
        // same colour that the reference is given below.
        Fill(0x6090C0);
        device.SetRenderState(RenderState::AlphaBlendEnable, 1);
        device.SetRenderState(RenderState::SrcBlend, c.src);
        device.SetRenderState(RenderState::DestBlend, c.dest);
        // Colours run across the quad so every blend sees many values.
        std::vector<TLVertex> strip = {V(0, 0, 0, 0, 0x20FF0000), V(0, 20, 0, 0, 0xFF00FF80),
                                       V(24, 0, 0, 0, 0x80FFFFFF), V(24, 20, 0, 0, 0xC0408020)};
        Draw(strip);
        SCOPED_TRACE(testing::Message() << "blend " << c.src << "/" << c.dest);
        // The tolerance is 2 because the doubling blend magnifies rounding: over a blue of 192,
        // one step in the source moves the result by 2 * 192 / 255, about 1.5.
        ExpectMatchesReference(strip, 0x6090C0, [](const TLVertex& p) { return FromArgb(p.diffuse); }, c.blend,
                               2.0);
    }
}

TEST_P(Device3DRenderTest, StageOperationsModulateAddAndSelect) {
    const auto tex = MakeTexture(4, 4, Checker(4, 4));
    // Wrap and linear keep their false defaults, so the reference clamps and takes single texels;
    // the address states below match it.
    RefTexture ref{4, 4, Checker(4, 4)};
    device.SetTexture(0, tex.get());
    device.SetStageState(0, StageState::AddressU, AddressClamp);
    device.SetStageState(0, StageState::AddressV, AddressClamp);
    struct Case {
        uint32_t colorOp;
        std::function<RefColor(const RefColor&, const RefColor&)> op;  // texture, diffuse
    } cases[] = {
        {OpModulate, [](const RefColor& t, const RefColor& d) { return Modulate(t, d); }},
        {OpAdd,
         [](const RefColor& t, const RefColor& d) {
             // The sum stops at 255: column 3 has a red of 180, and with the diffuse red of 128 it
             // would reach 308.
             return RefColor{255, std::min(255.0, t.r + d.r), std::min(255.0, t.g + d.g), std::min(255.0, t.b + d.b)};
         }},
        {OpSelectArg1, [](const RefColor& t, const RefColor&) { return t; }},
    };
    for (const auto& c : cases) {
        Fill(0);
        device.SetStageState(0, StageState::ColorOp, c.colorOp);
        device.SetStageState(0, StageState::ColorArg1, ArgTexture);
        device.SetStageState(0, StageState::ColorArg2, ArgDiffuse);
        // Each texel covers 4 x 4 pixels. Pixel x samples at (x + 0.5) / 4 texels, 0.875 for x = 3
        // and 1.125 for x = 4, so no sample falls on a boundary where rounding could choose the
        // texel.
        const auto strip = Quad(-0.5f, -0.5f, 15.5f, 15.5f, 0, 0, 1, 1, 0xFF8040C0);
        Draw(strip);
        SCOPED_TRACE(testing::Message() << "op " << c.colorOp);
        ExpectMatchesReference(
            strip, 0, [&](const TLVertex& p) { return c.op(ref.Sample(p.u, p.v), FromArgb(p.diffuse)); }, kOpaqueOver);
    }
}

TEST_P(Device3DRenderTest, ClampAndWrapWithPointAndBilinearSampling) {
    const auto texels = Checker(4, 4);
    const auto tex = MakeTexture(4, 4, texels);
    device.SetTexture(0, tex.get());
    // ColorArg1 is not set here, so the test relies on the texture being the stage's default first
    // argument.
    device.SetStageState(0, StageState::ColorOp, OpSelectArg1);
    for (bool wrap : {false, true}) {
        for (bool linear : {false, true}) {
            Fill(0);
            const uint32_t address = wrap ? AddressWrap : AddressClamp;
            device.SetStageState(0, StageState::AddressU, address);
            device.SetStageState(0, StageState::AddressV, address);
            const uint32_t filter = linear ? FilterLinear : FilterPoint;
            device.SetStageState(0, StageState::MagFilter, filter);
            device.SetStageState(0, StageState::MinFilter, filter);
            // Coordinates from -0.5 to 2.5: both edges are addressed.
            const auto strip = Quad(-0.5f, -0.5f, 23.5f, 19.5f, -0.5f, -0.5f, 2.5f, 2.0f, 0xFFFFFFFF);
            // Pixel x samples at -2 + (x + 0.5) / 2 texels, which never falls on a texel boundary.
            // Pixel 0 lands at -1.75, so point sampling wants texel -2: column 0 when clamped,
            // column 2 when wrapped.
            Draw(strip);
            RefTexture ref{4, 4, texels, wrap, linear};
            SCOPED_TRACE(testing::Message() << "wrap " << wrap << " linear " << linear);
            ExpectMatchesReference(strip, 0, [&](const TLVertex& p) { return ref.Sample(p.u, p.v); }, kOpaqueOver);
        }
    }
    // Clamp and wrap differ to the left of the texture: clamp repeats column
    // 0, wrap shows column 3.
}

TEST_P(Device3DRenderTest, PaletteAlphaBlendsThroughThePalette) {
    std::shared_ptr<Texture3D> tex;
    ASSERT_EQ(device.CreateTexture(2, 1, TexturePalette8, tex), D3DCode::Ok);
    PaletteEntry entries[256] = {};
    // The fields are red, green, blue and alpha: entry 1 is opaque red, entry 2 blue with an alpha
    // of 64.
    entries[1] = {255, 0, 0, 255};
    entries[2] = {0, 0, 255, 64};
    std::shared_ptr<TexturePalette> palette;
    ASSERT_EQ(device.CreatePalette(entries, palette), D3DCode::Ok);
    tex->SetPalette(palette);
    TextureLock lock;
    tex->Lock(lock);
    // A palette texture stores one byte a texel, the index of its entry, not a colour.
    lock.pixels[0] = 1;
    lock.pixels[1] = 2;
    tex->Unlock();

    Fill(0x00FF00);
    device.SetTexture(0, tex.get());
    // White diffuse has an alpha of 255, so the product is the palette's own alpha, which the
    // blend factors below then use.
    device.SetStageState(0, StageState::AlphaOp, OpModulate);
    device.SetStageState(0, StageState::AlphaArg1, ArgTexture);
    device.SetStageState(0, StageState::AlphaArg2, ArgDiffuse);
    device.SetRenderState(RenderState::AlphaBlendEnable, 1);
    device.SetRenderState(RenderState::SrcBlend, BlendSrcAlpha);
    device.SetRenderState(RenderState::DestBlend, BlendInvSrcAlpha);
    // Two pixels for each texel. The blue one blends to 255 * 64 / 255 = 64 (0x40) of blue and 255
    // * 191 / 255 = 191 (0xBF) of green.
    Draw(Quad(-0.5f, -0.5f, 3.5f, 0.5f, 0, 0, 1, 1, 0xFFFFFFFF));
    ExpectPixel(0, 0, 0xFF0000u);
    ExpectPixel(1, 0, 0xFF0000u);
    // 64/255 of blue over green.
    ExpectPixel(2, 0, 0x00BF40u);
    ExpectPixel(3, 0, 0x00BF40u);
    // The first pixel past the quad keeps the background.
    ExpectPixel(4, 0, 0x00FF00u);
}

TEST_P(Device3DRenderTest, SpecularIsAddedOnlyWhileEnabled) {
    for (bool on : {true, false}) {
        Fill(0);
        // Off comes second, so the state must really be switched back; the vertices carry their
        // specular colours both times.
        device.SetRenderState(RenderState::SpecularEnable, on);
        std::vector<TLVertex> strip = {V(0, 0, 0, 0, 0xFF402010, 0xFFC00000), V(0, 20, 0, 0, 0xFF402010, 0xFF00C000),
                                       V(24, 0, 0, 0, 0xFF402010, 0xFF0000C0), V(24, 20, 0, 0, 0xFF402010, 0xFFFFFFFF)};
        Draw(strip);
        SCOPED_TRACE(on ? "specular on" : "specular off");
        ExpectMatchesReference(
            strip, 0,
            [&](const TLVertex& p) {
                RefColor d = FromArgb(p.diffuse);
                if (on) {
                    const RefColor s = FromArgb(p.specular);
                    // Added after shading and cut off at 255: near the white corner, 64 + 255
                    // would be 319. The diffuse alpha stays as it is.
                    d = {d.a, std::min(255.0, d.r + s.r), std::min(255.0, d.g + s.g), std::min(255.0, d.b + s.b)};
                }
                return d;
            },
            kOpaqueOver);
    }
}

TEST_P(Device3DRenderTest, SecondStageTakesItsOwnCoordinatesAndIsSkippedWithoutTexture) {
    const auto first = MakeTexture(2, 2, {0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000});
    const auto second = MakeTexture(2, 1, {0xFF000080, 0xFF0000FF});
    device.SetTexture(0, first.get());
    device.SetStageState(0, StageState::ColorOp, OpSelectArg1);
    // Stage 1 adds its texel to the result of stage 0, so its blue shows beside the red and
    // neither hides the other.
    device.SetStageState(1, StageState::ColorOp, OpAdd);
    device.SetStageState(1, StageState::ColorArg1, ArgTexture);
    device.SetStageState(1, StageState::ColorArg2, ArgCurrent);
    device.SetStageState(1, StageState::TexCoordIndex, 1);
    device.SetStageState(1, StageState::AddressU, AddressClamp);

    // Without a stage-1 texture the stage does not take part.
    Fill(0);
    Draw(Quad(-0.5f, -0.5f, 1.5f, 0.5f, 0, 0, 1, 1, 0xFFFFFFFF));
    ExpectPixel(0, 0, 0xFF0000u);

    device.SetTexture(1, second.get());
    // After position and diffuse come two pairs of texture coordinates; TexCoordIndex 1 points
    // stage 1 at the second pair. The pixels sample at u = 0.25 and 0.75, the centres of the two
    // texels.
    const DualTexVertex v[4] = {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFF, 0, 0, 0, 0},
                                {-0.5f, 0.5f, 0, 1, 0xFFFFFFFF, 0, 1, 0, 1},
                                {1.5f, -0.5f, 0, 1, 0xFFFFFFFF, 1, 0, 1, 0},
                                {1.5f, 0.5f, 0, 1, 0xFFFFFFFF, 1, 1, 1, 1}};
    ASSERT_EQ(device.DrawPrimitive(PrimitiveType::TriangleStrip, kFormatDualVertex, v, 4), D3DCode::Ok);
    ExpectPixel(0, 0, 0xFF0080u);
    ExpectPixel(1, 0, 0xFF00FFu);
}

TEST_P(Device3DRenderTest, LineStripsLeaveOutTheLastPointOfEachSegment) {
    if (IsGl())
        GTEST_SKIP() << "OpenGL rasterises lines by its own rules";
    Fill(0);
    device.SetTexture(0, nullptr);
    // The first segment draws columns 2 to 7 and leaves out 8, which the second then draws as its
    // own start. The end of the second is left out as well, so pixel (8, 4) stays black.
    const TLVertex line[3] = {V(2, 3, 0, 0, 0xFFFFFFFF), V(8, 3, 0, 0, 0xFFFFFFFF), V(8.5f, 3.5f, 0, 0, 0xFFFFFFFF)};
    ASSERT_EQ(device.DrawPrimitive(PrimitiveType::LineStrip, kFormatTLVertex, line, 3), D3DCode::Ok);
    for (int x = 0; x < kW; ++x)
        EXPECT_EQ(Pixel(x, 3), (x >= 2 && x <= 8) ? 0xFFFFFFu : 0u) << x;
    EXPECT_EQ(Pixel(8, 4), 0u);
}

TEST_P(Device3DRenderTest, SixteenBitTargetsBlendInTheirOwnPrecision) {
    // SetUp's scene is still open on the 24 x 20 target; it is closed before the target changes,
    // and the viewport is then cut to the new size.
    device.EndScene();
    auto t16 = std::make_shared<Surface>(4, 4, PixelFormat::Rgb565());
    ASSERT_EQ(device.SetRenderTarget(t16.get()), D3DCode::Ok);
    device.SetViewport({0, 0, 4, 4, 0, 1});
    ASSERT_EQ(device.BeginScene(), D3DCode::Ok);
    device.Clear(0xFF0000FF);
    device.SetRenderState(RenderState::AlphaBlendEnable, 1);
    device.SetRenderState(RenderState::SrcBlend, BlendSrcAlpha);
    device.SetRenderState(RenderState::DestBlend, BlendInvSrcAlpha);
    Draw(Quad(-0.5f, -0.5f, 3.5f, 3.5f, 0, 0, 0, 0, 0x80FF0000));
    // The surface is read directly, without the SyncTarget that Pixel calls, so the scene has to
    // be finished first. The comparison is exact on both devices.
    ASSERT_EQ(device.EndScene(), D3DCode::Ok);
    // Red 128 -> 16 in five bits; blue 127 -> 15.
    EXPECT_EQ(t16->PixelAt(1, 1), uint32_t(16 << 11 | 15));
}

TEST_P(Device3DRenderTest, FarAwayAndInvalidCoordinatesDrawOnlyWhatIsInside) {
    Fill(0);
    const float nan = std::nanf("");
    // These coordinates lie far outside the range of int, so a device has to limit them before any
    // conversion to whole pixels.
    const TLVertex far[3] = {V(-1e30f, -1e30f, 0, 0, 0xFFFFFFFF), V(1e30f, 5.5f, 0, 0, 0xFFFFFFFF),
                             V(-1e30f, 1e30f, 0, 0, 0xFFFFFFFF)};
    ASSERT_EQ(device.DrawPrimitive(PrimitiveType::TriangleList, kFormatTLVertex, far, 3), D3DCode::Ok);
    // Drawn after the white triangle and in red, so that any pixel it reached would show in the
    // last loop.
    const TLVertex bad[3] = {V(nan, 1, 0, 0, 0xFFFF0000), V(10, nan, 0, 0, 0xFFFF0000), V(3, 3, 0, 0, 0xFFFF0000)};
    ASSERT_EQ(device.DrawPrimitive(PrimitiveType::TriangleList, kFormatTLVertex, bad, 3), D3DCode::Ok);
    if (!IsGl()) {
        // Each end fits a 32-bit int, but their distance of 4e9 does not, so stepping along the
        // whole line in int would overflow.
        const TLVertex line[2] = {V(-2e9f, 7, 0, 0, 0xFF00FF00), V(2e9f, 7, 0, 0, 0xFF00FF00)};
        ASSERT_EQ(device.DrawPrimitive(PrimitiveType::LineStrip, kFormatTLVertex, line, 2), D3DCode::Ok);
        for (int x = 0; x < kW; ++x)
            ExpectPixel(x, 7, 0x00FF00u);
    }
    // The huge triangle covers the whole target; the invalid one nothing.
    ExpectPixel(0, 0, 0xFFFFFFu);
    // Only red is ruled out, since row 7 is green on the software device and white on OpenGL.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            EXPECT_NE(Pixel(x, y), 0xFF0000u) << x << "," << y;
}

TEST_P(Device3DRenderTest, ViewportClipsDrawsAndClears) {
    Fill(0);
    device.SetViewport({4, 5, 6, 3, 0, 1});
    // Outside the viewport the black must survive: a clear that ignored it would leave 0x123456
    // there, while inside the white quad covers that colour.
    device.Clear(0xFF123456);
    Draw(Quad(-10, -10, 100, 100, 0, 0, 0, 0, 0xFFFFFFFF));
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            ExpectPixel(x, y, (x >= 4 && x < 10 && y >= 5 && y < 8) ? 0xFFFFFFu : 0u);
}

// The name function calls every kind but Soft "gl", and test names must be unique, so another
// backend needs a name of its own here.
INSTANTIATE_TEST_SUITE_P(Backends, Device3DRenderTest, ::testing::Values(Device3DKind::Soft, Device3DKind::Gl),
                         [](const auto& info) { return info.param == Device3DKind::Soft ? "soft" : "gl"; });

}  // namespace
