// The application reports the display's 3D capability test: supported when
// it did not fail, recommended when it neither failed nor warned; its record
// lies below the application's registry key.
#include <gtest/gtest.h>

#include "framework/graphics/d3d_tester.hpp"
#include "framework/graphics/dd_interface.hpp"
#include "tests/framework/app/shell_test_support.hpp"

using ShellTest::TestApp;

namespace {

// Each case builds its own clock, folder and TestApp, sets the memory thresholds and lets Init run
// the capability test against them. The thresholds and autoEnable3D must be set before Init, since
// the tester exists only afterwards and both questions answer false until then. The second test
// leaves autoEnable3D alone and expects no tester and no registry record.
TEST(Shell3DTest, CapabilityTestDecidesSupportedAndRecommended)
{
    struct Case {
        const char* label;
        int minimum, recommended;  // MB
        bool supported, recommended3D;
    };
    // 1 << 20 MB is 1048576 MB, a full terabyte, which the display's video memory falls short of;
    // 6 and 14 are low enough to be met.
    const Case cases[] = {
        {"enough memory", 6, 14, true, true},
        {"less than recommended", 6, 1 << 20, true, false},
        {"less than the minimum", 1 << 20, 1 << 20, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ShellTest::VirtualClock clock;
        TestSupport::TempDir dir;
        TestApp app(dir);
        app.autoEnable3D = true;
        app.minVidMemory3D = c.minimum;
        app.recVidMemory3D = c.recommended;
        EXPECT_FALSE(app.Is3DSupported());  // no display yet
        EXPECT_FALSE(app.Is3DRecommended());
        app.Init();
        ASSERT_NE(app.ddInterface, nullptr);
        ASSERT_NE(app.ddInterface->GetD3DTester(), nullptr);
        EXPECT_EQ(app.Is3DSupported(), c.supported);
        EXPECT_EQ(app.Is3DRecommended(), c.recommended3D);
        if (!c.supported) {
            // Checked only for the unsupported case; a supported display is not required here to
            // have acceleration switched on.
            EXPECT_FALSE(app.Is3DAccelerated());
        }
        Platform::SettingValue version;
        EXPECT_TRUE(app.store->GetValue("SOFTWARE\\OrvoTest\\Shell\\Test3D", "Version", version));
    }
}

TEST(Shell3DTest, WithoutAutomaticThreeDNoTestRuns)
{
    ShellTest::VirtualClock clock;
    TestSupport::TempDir dir;
    TestApp app(dir);
    app.Init();
    ASSERT_NE(app.ddInterface, nullptr);
    EXPECT_EQ(app.ddInterface->GetD3DTester(), nullptr);
    EXPECT_FALSE(app.Is3DSupported());
    EXPECT_FALSE(app.Is3DRecommended());
    EXPECT_FALSE(app.store->KeyExists("SOFTWARE\\OrvoTest\\Shell\\Test3D"));
}

}  // namespace
