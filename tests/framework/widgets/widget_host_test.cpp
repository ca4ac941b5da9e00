/*
 * Checks how widgets reach the application through the global gWidgetHost: dialog listener,
 * cursors, fonts and the wait for a dialog's result. One test installs a recording host and
 * compares what it collected; the other runs without a host and expects fallbacks. The host
 * registers itself when built and unregisters when destroyed, so it has to exist before the dialog
 * is constructed.
 */
#include "framework/widgets/widget_host.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/fonts/sys_font.hpp"
#include "framework/widgets/dialog.hpp"
#include "framework/widgets/dialog_listener.hpp"
#include "framework/widgets/widget_manager.hpp"
#include "widget_test_support.hpp"

using namespace Orvo;
using namespace OrvoTest;

namespace {

// A host that is not the application object; it records what widgets ask.
class RecordingHost : public WidgetHost {
public:
    RecordingHost() { gWidgetHost = this; }
    ~RecordingHost() override { gWidgetHost = nullptr; }

    void SetCursor(int kind) override { cursors.push_back(kind); }
    bool Is3DAccelerated() const override { return false; }
    Font* MakeDefaultFont(const std::string& face, int pointSize, int) override
    {
        fonts.push_back(face + " " + std::to_string(pointSize));
        return new FixedFont();
    }
    DialogListener* GetDialogListener() override { return &listener; }
    // Returns at once with an arbitrary value, so the test can tell that the result came from
    // here.
    int WaitForDialogResult(Dialog* dialog, bool autoKill) override
    {
        waited = dialog;
        waitKills = autoKill;
        return 42;
    }

    std::vector<int> cursors;
    std::vector<std::string> fonts;
    DialogListener listener;
    Dialog* waited = nullptr;
    bool waitKills = false;
};

TEST(WidgetHostTest, WidgetsReachTheHostForListenerCursorsFontsAndTheModalWait)
{
    RecordingHost host;
    Dialog dialog(7, true, "Header", "Lines", "", Dialog::BUTTONS_YES_NO);
    EXPECT_EQ(dialog.mDialogListener, &host.listener);

    dialog.MouseDown(10, 10, 0, 1);
    dialog.MouseUp(10, 10, 0, 1);
    WidgetManager manager(&host);
    Widget widget;
    manager.AddWidget(&widget);
    widget.ShowHandCursor(true);
    manager.RemoveWidget(&widget);
    // Pressing the dialog asks for the dragging cursor, releasing it for the pointer, and
    // ShowHandCursor for the hand.
    EXPECT_EQ(host.cursors, (std::vector<int>{CURSOR_DRAGGING, CURSOR_POINTER, CURSOR_HAND}));

    std::unique_ptr<Font> font(MakeWidgetFont("Tahoma", 8, kAnsiCharSet));
    EXPECT_NE(dynamic_cast<FixedFont*>(font.get()), nullptr);
    EXPECT_EQ(host.fonts, std::vector<std::string>{"Tahoma 8"});

    EXPECT_EQ(dialog.WaitForResult(true), 42);
    EXPECT_EQ(host.waited, &dialog);
    EXPECT_TRUE(host.waitKills);
}

TEST(WidgetHostTest, WithoutAHostDialogsHaveNoListenerAndDoNotWait)
{
    // Holds because the RecordingHost destructor clears the global; a host left behind by another
    // test would void the checks below.
    ASSERT_EQ(gWidgetHost, nullptr);
    Dialog dialog(8, true, "", "", "", Dialog::BUTTONS_NONE);
    EXPECT_EQ(dialog.mDialogListener, nullptr);
    EXPECT_EQ(dialog.WaitForResult(false), kDialogNoResult);
    std::unique_ptr<Font> font(MakeWidgetFont("Tahoma", 8, kAnsiCharSet));
    EXPECT_NE(dynamic_cast<SysFont*>(font.get()), nullptr);
}

}  // namespace
