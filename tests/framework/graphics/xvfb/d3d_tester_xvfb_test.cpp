// The 3D capability test on the OpenGL device of a real X server (Xvfb,
// drawn by Mesa's software rasteriser): the scenes pass, the adapter's
// identity comes from the OpenGL driver, and the record is reused.
#include <gtest/gtest.h>

#include <string>

#include "framework/graphics/d3d_tester.hpp"
#include "platform/draw/device3d.hpp"
#include "platform/files/settings_store.hpp"
#include "tests/support/gl_sanitizer.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/xvfb.hpp"

using namespace Orvo;

namespace {

// Counts the scenes an OpenGL device begins.
class CountingDevice : public Platform::Device3D {
public:
    // The counter is kept by reference, so the int must outlive the device. The base class gets
    // empty caps because GetCaps is answered by the wrapped device.
    CountingDevice(std::unique_ptr<Platform::Device3D> inner, int& scenes)
        : Device3D(Platform::Device3DCaps()), inner(std::move(inner)), scenes(scenes)
    {
    }
    const char* BackendName() const override { return inner->BackendName(); }
    Platform::D3DResult GetCaps(Platform::Device3DCaps& out) override { return inner->GetCaps(out); }
    Platform::D3DResult CreateTexture(int w, int h, uint32_t f, std::shared_ptr<Platform::Texture3D>& out) override
    {
        return inner->CreateTexture(w, h, f, out);
    }
    Platform::D3DResult SetRenderTarget(Platform::Surface* t) override { return inner->SetRenderTarget(t); }
    Platform::D3DResult SetViewport(const Platform::Viewport3D& v) override { return inner->SetViewport(v); }
    Platform::D3DResult Clear(uint32_t c) override { return inner->Clear(c); }
    Platform::D3DResult BeginScene() override
    {
        // The count goes up before the call is forwarded, so a scene that fails to begin is
        // counted too.
        ++scenes;
        return inner->BeginScene();
    }
    Platform::D3DResult EndScene() override { return inner->EndScene(); }
    Platform::D3DResult SetRenderState(Platform::RenderState s, uint32_t v) override
    {
        return inner->SetRenderState(s, v);
    }
    Platform::D3DResult SetStageState(int i, Platform::StageState s, uint32_t v) override
    {
        return inner->SetStageState(i, s, v);
    }
    Platform::D3DResult SetTexture(int i, Platform::Texture3D* t) override { return inner->SetTexture(i, t); }
    Platform::D3DResult DrawPrimitive(Platform::PrimitiveType t, uint32_t f, const void* v, int n) override
    {
        return inner->DrawPrimitive(t, f, v, n);
    }
    void SyncTarget() override { inner->SyncTarget(); }

protected:
    // Clear and DrawPrimitive are overridden above to go straight to the inner device without
    // calling these hooks, so the empty bodies lose none of that drawing.
    void DoClear(uint32_t) override {}
    void DoDraw(Platform::PrimitiveType, uint32_t, const void*, int) override {}

private:
    std::unique_ptr<Platform::Device3D> inner;
    int& scenes;
};

TEST(D3DTesterXvfb, OpenGlDevicePassesAndIsRecordedByItsIdentity)
{
    if (kGlUnderSanitizer)
        GTEST_SKIP() << "OpenGL cases run without the sanitizers";
    if (!TestSupport::XvfbServer::IsInstalled())
        GTEST_SKIP() << "Xvfb is not installed";
    TestSupport::XvfbServer server(320, 240, 24);
    ASSERT_TRUE(server.IsUp()) << "Xvfb did not start";
    server.UseForSdl();
    {
        // The inner block destroys the probe before any tester makes a device of its own. A null
        // result or a backend other than "gl" skips the test instead of failing it, since the
        // expectations below describe an OpenGL driver.
        auto probe = Platform::CreateDevice3D(Platform::Device3DKind::Gl);
        if (!probe || std::string(probe->BackendName()) != "gl")
            GTEST_SKIP() << "no OpenGL context here";
    }

    // Declared before the store, and therefore destroyed after it: the directory object outlives
    // the store whose file lies in it.
    TestSupport::TempDir dir;
    Platform::SettingsStore store(dir.File("settings.dat"));
    int scenes = 0;
    auto environment = [&](uint32_t depth, Platform::SettingsStore* settings) {
        D3DTestEnvironment env;
        // The environment is returned by value and its factory runs later, so the factory may
        // refer only to things that outlive this lambda, such as the test's own counter.
        env.makeDevice = [&scenes]() -> std::unique_ptr<Platform::Device3D> {
            return std::make_unique<CountingDevice>(Platform::CreateDevice3D(Platform::Device3DKind::Gl), scenes);
        };
        env.desktopWidth = 320;
        env.desktopHeight = 240;
        env.desktopBitCount = depth;
        env.settings = settings;
        env.registryKey = "OrvoTest\\Gl";
        env.listFolder = dir.Path();
        return env;
    };

    for (uint32_t depth : {32u, 16u}) {
        SCOPED_TRACE(depth);
        // With null settings there is no store to take a record from, so each depth has to draw
        // all 5 scenes itself, and the count starts again at 0 for each.
        scenes = 0;
        D3DTester tester;
        tester.SetVidMemoryConstraints(14, 6);
        tester.TestD3D(environment(depth, nullptr));
        EXPECT_EQ(tester.failureReason, "");
        EXPECT_EQ(tester.warning, "");
        EXPECT_EQ(scenes, 5);
        // The renderer's name, the library serving the calls, and an
        // identifier from the driver's texts.
        EXPECT_FALSE(tester.description.empty());
        EXPECT_NE(tester.description, "OpenGL fixed-function device");
        // A leading slash means an absolute path, which checks that a library file was found
        // without fixing where it is installed.
        EXPECT_EQ(tester.driverName.substr(0, 1), "/") << tester.driverName;
        EXPECT_GE(tester.driverYear, 2002);
        EXPECT_NE(tester.displayGuid, (std::array<uint8_t, 16>{}));
    }

    // The first start with a record draws the scenes; the next reuses it.
    for (int start = 0; start < 2; ++start) {
        // Each start has a new tester and a count of 0, so only the store and the directory carry
        // anything over: 5 scenes and fresh set on the first start, 0 scenes and fresh clear on
        // the second.
        scenes = 0;
        D3DTester tester;
        tester.SetVidMemoryConstraints(14, 6);
        tester.TestD3D(environment(32, &store));
        EXPECT_EQ(tester.failureReason, "");
        EXPECT_EQ(tester.fresh, start == 0);
        EXPECT_EQ(scenes, start == 0 ? 5 : 0);
    }
}

}  // namespace
