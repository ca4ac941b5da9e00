// A small application on the framework's shell: a window with an animated
// widget and a modal dialog, run by the shell's main loop. It stands in for
// the game until the game exists, and the tests drive it.
//
// Options:
//   --quit-after N     close the window after N updates (as the user would)
//   --screenshot FILE  save the last frame as PNG when quitting
//   --quit-on-notify   end when a second start asks this one to come forward
// ORVO_VIDEO picks the window backend (sdl, headless); ORVO_SETTINGS_FILE
// the settings file; ORVO_3D=soft|gl draws in 3D on that device, off in 2D.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/app/orvo_app_base.hpp"
#include "framework/graphics/color.hpp"
#include "framework/graphics/d3d_interface.hpp"
#include "framework/graphics/dd_interface.hpp"
#include "framework/graphics/graphics.hpp"
#include "framework/widgets/dialog.hpp"
#include "framework/widgets/widget.hpp"
#include "framework/widgets/widget_manager.hpp"
#include "platform/message.hpp"
#include "platform/png_file.hpp"
#include "platform/threads.hpp"
#include "platform/window.hpp"

namespace {

using namespace Orvo;

constexpr int kDialogId = 1;

// A square that moves across a dark field, one step per update.
class BounceWidget : public Widget {
public:
    void Update() override
    {
        Widget::Update();
        mX += mDx;
        if (mX < 0 || mX + 40 > mWidth) {
            mDx = -mDx;
            mX += 2 * mDx;
        }
        MarkDirty();
    }
    void Draw(Graphics* g) override
    {
        g->SetColor(Color(24, 32, 64, 255));
        g->FillRect(0, 0, mWidth, mHeight);
        g->SetColor(Color(250, 200, 40, 255));
        g->FillRect(mX, mHeight - 80, 40, 40);
    }
    int mX = 0;
    int mDx = 3;
};

class SampleApp : public OrvoAppBase {
public:
    void Init() override
    {
        productName = "OrvoSample";
        title = "Orvo sample application";
        registryKey = "Orvo\\Sample";
        OrvoAppBase::Init();
        if (shutdown)
            return;
        mField = new BounceWidget();
        mField->Resize(0, 0, width, height);
        widgetManager->AddWidget(mField);
        DoDialog(kDialogId, true, "Sample", "The shell is running. This dialog is modal.", "OK",
                 Dialog::BUTTONS_FOOTER);
        std::printf("ready\n");
        std::fflush(stdout);
    }

    void ButtonPress(int id) override
    {
        if (id == kDialogId + 2000)
            KillDialog(kDialogId);
    }

    void UpdateFrames() override
    {
        OrvoAppBase::UpdateFrames();
        if (quitAfter > 0 && updateCount == quitAfter)
            CloseWindow();
    }

    void HandleNotifyMessage(uint64_t wparam, int64_t lparam) override
    {
        OrvoAppBase::HandleNotifyMessage(wparam, lparam);
        std::printf("brought to the front\n");
        std::fflush(stdout);
        if (quitOnNotify)
            CloseWindow();
    }

    void PreTerminate() override
    {
        if (!screenshot.empty()) {
            std::vector<uint32_t> argb;
            int w = 0, h = 0;
            if (windowSystem->CaptureFrame(argb, w, h) && Platform::SavePng(screenshot, argb, w, h))
                std::printf("screenshot %s %dx%d\n", screenshot.c_str(), w, h);
        }
        std::printf("updates %d draws %d\n", updateCount, drawCount.load());
        // How the frames were drawn: "2d", or the 3D device's name.
        const D3DInterface* renderer = ddInterface != nullptr ? ddInterface->GetD3DInterface() : nullptr;
        const bool in3D = ddInterface != nullptr && ddInterface->is3D && renderer && renderer->GetDevice();
        std::printf("display %s\n", in3D ? renderer->GetDevice()->BackendName() : "2d");
    }

    ~SampleApp() override
    {
        Shutdown();
        if (mField != nullptr) {
            widgetManager->RemoveWidget(mField);
            delete mField;
        }
    }

    // What the user's close button does: a close message to the window.
    void CloseWindow()
    {
        Platform::Message m;
        m.window = hwnd;
        m.kind = Platform::MessageKind::Close;
        windowSystem->PostMessage(m);
    }

    int quitAfter = 0;
    bool quitOnNotify = false;
    std::string screenshot;
    BounceWidget* mField = nullptr;
};

}  // namespace

int main(int argc, char** argv)
{
    Platform::MarkMainThread();
    auto* app = new SampleApp();
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quit-after") == 0 && i + 1 < argc)
            app->quitAfter = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc)
            app->screenshot = argv[++i];
        else if (std::strcmp(argv[i], "--quit-on-notify") == 0)
            app->quitOnNotify = true;
    }
    app->Init();
    app->Start();
    delete app;
    return 0;
}
