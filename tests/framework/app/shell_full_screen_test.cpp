// A full-screen 3D application on a desktop wider than its picture: the
// frame is stretched into the presentation rectangle (between black bars,
// or widened to the whole screen), and a pointer on the display reaches the
// widget drawn under it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "framework/base/point.hpp"
#include "framework/graphics/dd_interface.hpp"
#include "framework/widgets/widget_manager.hpp"
#include "tests/framework/app/shell_test_support.hpp"
#include "tests/framework/widgets/widget_test_support.hpp"

using namespace Orvo;
using ShellTest::TestApp;

namespace {

// The 3D device for one test, whatever the capability test would say.
class Forced3D {
public:
    Forced3D()
    {
        if (const char* old = std::getenv("ORVO_3D"))
            mOld = old;
        setenv("ORVO_3D", "soft", 1);
    }
    ~Forced3D()
    {
        if (mOld)
            setenv("ORVO_3D", mOld->c_str(), 1);
        else
            unsetenv("ORVO_3D");
    }

private:
    std::optional<std::string> mOld;
};

constexpr uint32_t kBackground = 0xFF3060A0u;
constexpr uint32_t kButton = 0xFFE08020u;
constexpr uint32_t kCorner = 0xFF40C060u;
constexpr uint32_t kBlack = 0xFF000000u;

// The logical screen's picture: a background over the whole 800 x 600, a
// button, and a square in the bottom right corner.
uint32_t LogicalColour(int x, int y)
{
    if (x < 0 || y < 0 || x >= 800 || y >= 600)
        return kBlack;
    if (x >= 100 && x < 260 && y >= 200 && y < 240)
        return kButton;
    if (x >= 700 && y >= 500)
        return kCorner;
    return kBackground;
}

bool Near(uint32_t a, uint32_t b)
{
    for (int shift = 0; shift < 24; shift += 8) {
        if (std::abs(int(a >> shift & 255) - int(b >> shift & 255)) > 2)
            return false;
    }
    return true;
}

struct Layout {
    bool widen;
    Rect presentation;
    int drawWidth;
    int logicalLeft;  // the draw surface's left edge in the logical screen
};

void PrintTo(const Layout& l, std::ostream* out) { *out << (l.widen ? "widened" : "between bars"); }

class ShellFullScreenTest : public ::testing::TestWithParam<Layout> {
protected:
    void SetUp() override
    {
        app = std::make_unique<TestApp>(dir);
        app->width = 800;
        app->height = 600;
        app->windowed = false;
        app->widenToScreen = GetParam().widen;
        app->Init();
        ASSERT_NE(app->ddInterface, nullptr);
        ASSERT_TRUE(app->ddInterface->initialized);
        ASSERT_TRUE(app->ddInterface->is3D);
        ASSERT_TRUE(app->headless->Placement().fullScreen);

        background.mFill = Color(int(kBackground));
        button.mFill = Color(int(kButton));
        corner.mFill = Color(int(kCorner));
        for (OrvoTest::LogWidget* w : {&background, &button, &corner})
            app->widgetManager->AddWidget(w);
    }
    void TearDown() override
    {
        if (app)
            app->widgetManager->RemoveAllWidgets(false, false);
    }

    void DrawFrame()
    {
        app->widgetManager->MarkAllDirty();
        app->widgetManager->DrawScreen();
        ASSERT_TRUE(app->ddInterface->Redraw());
    }

    // The display position whose pixel shows logical pixel (x, y).
    Point DisplayPoint(int x, int y) const
    {
        const Layout& l = GetParam();
        const Rect& p = l.presentation;
        // The first display column whose source column is this one.
        const int sx = x - l.logicalLeft;
        const int dx = (sx * p.mWidth + l.drawWidth - 1) / l.drawWidth;
        const int dy = (y * p.mHeight + 599) / 600;
        return {p.mX + dx, p.mY + dy};
    }

    Forced3D forced3D;
    ShellTest::VirtualClock clock;
    TestSupport::TempDir dir;
    std::unique_ptr<TestApp> app;
    OrvoTest::Log log;
    OrvoTest::LogWidget background{&log, "background", 0, 0, 800, 600};
    OrvoTest::LogWidget button{&log, "button", 100, 200, 160, 40};
    OrvoTest::LogWidget corner{&log, "corner", 700, 500, 100, 100};
};

TEST_P(ShellFullScreenTest, TheFrameFillsThePresentationRectangleBetweenBlackBars)
{
    const Layout& l = GetParam();
    DDInterface& dd = *app->ddInterface;
    EXPECT_TRUE(dd.aspectCorrected);
    EXPECT_EQ(dd.displayWidth, 1920);
    EXPECT_EQ(dd.displayHeight, 1080);
    EXPECT_EQ(dd.presentationRect, l.presentation);
    EXPECT_EQ(dd.width, l.drawWidth);
    // The widgets keep the application's logical screen.
    EXPECT_EQ(app->widgetManager->mWidth, 800);
    EXPECT_EQ(app->widgetManager->mHeight, 600);
    DrawFrame();

    std::vector<uint32_t> shown;
    int w = 0, h = 0;
    ASSERT_TRUE(app->headless->CaptureFrame(shown, w, h));
    ASSERT_EQ(w, 1920);
    ASSERT_EQ(h, 1080);
    // Every display pixel shows the logical pixel that the stretch of the
    // draw surface into the presentation rectangle puts there.
    int wrong = 0;
    std::string first;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint32_t want = kBlack;
            const Rect& p = l.presentation;
            if (x >= p.mX && x < p.mX + p.mWidth && y >= p.mY && y < p.mY + p.mHeight) {
                const int sx = (x - p.mX) * l.drawWidth / p.mWidth;
                const int sy = (y - p.mY) * 600 / p.mHeight;
                want = LogicalColour(sx + l.logicalLeft, sy);
            }
            const uint32_t got = shown[size_t(y) * size_t(w) + size_t(x)];
            if (!Near(got, want) && wrong++ == 0)
                first = std::to_string(x) + "," + std::to_string(y);
        }
    }
    EXPECT_EQ(wrong, 0) << "first wrong pixel at " << first;
}

TEST_P(ShellFullScreenTest, APointerOnTheDisplayReachesTheWidgetDrawnUnderIt)
{
    DrawFrame();
    struct Probe {
        int x, y;              // logical point
        const char* expected;  // the press the widget logs
    };
    const Probe probes[] = {
        {100, 200, "button:Down 0,0 b0 c1"},
        {259, 239, "button:Down 159,39 b0 c1"},
        {180, 220, "button:Down 80,20 b0 c1"},
        {799, 599, "corner:Down 99,99 b0 c1"},
        {0, 0, "background:Down 0,0 b0 c1"},
    };
    for (const Probe& probe : probes) {
        SCOPED_TRACE(probe.expected);
        const Point at = DisplayPoint(probe.x, probe.y);
        log.clear();
        app->headless->InjectMouseButton(1, true, at.mX, at.mY);
        app->headless->InjectMouseButton(1, false, at.mX, at.mY);
        app->Steps(3);
        EXPECT_NE(std::find(log.begin(), log.end(), probe.expected), log.end()) << ::testing::PrintToString(log);
    }
    if (GetParam().presentation.mX > 0) {
        // A press on a bar reaches nothing.
        log.clear();
        app->headless->InjectMouseButton(1, true, GetParam().presentation.mX - 10, 500);
        app->headless->InjectMouseButton(1, false, GetParam().presentation.mX - 10, 500);
        app->Steps(3);
        for (const std::string& entry : log)
            EXPECT_EQ(entry.find(":Down"), std::string::npos) << entry;
    }
}

// 800 x 600 on 1920 x 1080: 1440 x 1080 centred, or the draw surface
// widened to 16:9 (1066 x 600) with the logical screen in its middle.
INSTANTIATE_TEST_SUITE_P(WidenToScreen, ShellFullScreenTest,
                         ::testing::Values(Layout{false, Rect(240, 0, 1440, 1080), 800, 0},
                                           Layout{true, Rect(0, 0, 1920, 1080), 1066, -133}),
                         [](const ::testing::TestParamInfo<Layout>& info) {
                             return std::string(info.param.widen ? "Widened" : "BetweenBars");
                         });

}  // namespace

namespace {

// A full-screen run recorded into a demo plays back in a window: the press
// on the stretched display reaches the same widget at the same place.
TEST(ShellFullScreenDemoTest, APressRecordedOnTheStretchedDisplayReplaysOnTheSameWidgetPoint)
{
    for (const bool widen : {false, true}) {
        SCOPED_TRACE(widen ? "widened" : "between bars");
        Forced3D forced3D;
        ShellTest::VirtualClock clock;
        TestSupport::TempDir dir;
        const std::string demo = dir.File("full.dmo");
        OrvoTest::Log recorded, played;
        {
            OrvoTest::LogWidget button{&recorded, "button", 100, 200, 160, 40};
            TestApp app(dir);
            app.width = 800;
            app.height = 600;
            app.windowed = false;
            app.widenToScreen = widen;
            app.SetCommandLine("prog -record -demofile=" + demo);
            app.Init();
            ASSERT_TRUE(app.recordingDemo);
            ASSERT_TRUE(app.ddInterface->aspectCorrected);
            app.widgetManager->AddWidget(&button);
            app.StepUntilUpdates(10);
            // Logical (180, 220) on the display: between the bars x is
            // 240 + 180 x 1.8; widened (180 + 133) x 1920 / 1066, rounded
            // up, happens to be the same column.
            const int x = 564, y = 396;
            app.headless->InjectMouseButton(1, true, x, y);
            app.headless->InjectMouseButton(1, false, x, y);
            app.StepUntilUpdates(20);
            app.headless->InjectClose();
            app.Steps(50);
            ASSERT_TRUE(app.shutdown);
            app.widgetManager->RemoveWidget(&button);
        }
        {
            OrvoTest::LogWidget button{&played, "button", 100, 200, 160, 40};
            TestApp app(dir);
            app.width = 800;
            app.height = 600;
            app.widenToScreen = widen;
            app.SetCommandLine("prog -play -demofile=" + demo);
            app.Init();
            ASSERT_TRUE(app.playingDemo);
            app.widgetManager->AddWidget(&button);
            for (int i = 0; i < 100000 && !app.shutdown; ++i)
                app.UpdateAppStep(nullptr);
            ASSERT_TRUE(app.shutdown);
            app.widgetManager->RemoveWidget(&button);
        }
        auto downs = [](const OrvoTest::Log& log) {
            OrvoTest::Log out;
            for (const std::string& entry : log)
                if (entry.find(":Down") != std::string::npos || entry.find(":Up ") != std::string::npos)
                    out.push_back(entry);
            return out;
        };
        EXPECT_EQ(downs(recorded), (OrvoTest::Log{"button:Down 80,20 b0 c1", "button:Up 80,20 b0 c1"}));
        EXPECT_EQ(downs(played), downs(recorded));
    }
}

}  // namespace
