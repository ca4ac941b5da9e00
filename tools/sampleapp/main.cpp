// A small application on the framework's shell: a window with an animated
// widget and a modal dialog, run by the shell's main loop. It stands in for
// the game until the game exists, and the tests drive it.
//
// Options (besides the framework's switches, such as -record, -play and
// -demofile=FILE):
//   the test switches of framework/app/test_switches.hpp (--quit-after=N,
//   --screenshot=FILE, --screenshot-at=N:FILE, --input-script=FILE,
//   --virtual-clock)
//   --quit-on-notify   end when a second start asks this one to come forward
//   --scripted-input   feed a fixed sequence of input to the headless window
//                      (closes the dialog, clicks, keys, the wheel)
//   --trace=FILE       write every input event the field received, with its
//                      update count, when quitting
//   --overlay=KIND     switch the debug keys on (Ctrl+Alt+D) and show the
//                      developer overlay by its keys: 0 frames per second
//                      (F3), 1 the pointer position (Shift+F3); headless
//   --crash-by=KIND    crashes at once by a stack overflow ("overflow"), an
//                      integer division by zero ("divide"), an illegal
//                      instruction ("illegal") or abort() ("abort"), for the
//                      crash catcher's tests
//   --crash-on-exit=KIND crashes so while the application is destroyed, its
//                      own part already gone
// ORVO_VIDEO picks the window backend (sdl, headless); ORVO_SETTINGS_FILE
// the settings file; ORVO_3D=soft|gl draws in 3D on that device, off in 2D.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/app/command_line.hpp"
#include "framework/app/orvo_app_base.hpp"
#include "framework/app/rand.hpp"
#include "framework/app/test_switches.hpp"
#include "framework/base/color.hpp"
#include "framework/crash/program_start.hpp"
#include "framework/graphics/d3d_interface.hpp"
#include "framework/graphics/dd_interface.hpp"
#include "framework/graphics/graphics.hpp"
#include "framework/widgets/dialog.hpp"
#include "framework/widgets/dialog_button.hpp"
#include "framework/widgets/widget.hpp"
#include "framework/widgets/widget_manager.hpp"
#include "platform/files/atomic_file.hpp"
#include "platform/headless/headless_window.hpp"
#include "platform/system/threads.hpp"
#include "platform/window/window.hpp"

namespace {

using namespace Orvo;

// Recursion the compiler cannot turn into a loop: each call keeps a frame.
int Recurse(volatile int* depth)
{
    volatile char pad[512];
    pad[0] = char(*depth);
    *depth = *depth + 1;
    if (*depth < 0)
        return 0;
    return Recurse(depth) + pad[0];
}

void CrashBy(const std::string& kind)
{
    if (kind == "overflow") {
        volatile int depth = 0;
        std::printf("%d\n", Recurse(&depth));
    } else if (kind == "divide") {
        // In machine code, so that no checker stops it first.
        asm volatile("xor %%ecx, %%ecx\n\tdiv %%ecx" ::: "eax", "ecx", "edx");
    } else if (kind == "illegal") {
        asm volatile("ud2");
    } else if (kind == "abort") {
        std::abort();
    }
}

constexpr int kDialogId = 1;
constexpr int VK_LEFT_KEY = 0x25;
constexpr int VK_RIGHT_KEY = 0x27;
constexpr int VK_SHIFT_KEY = 0x10;
constexpr int VK_CONTROL_KEY = 0x11;
constexpr int VK_MENU_KEY = 0x12;
constexpr int VK_F3_KEY = 0x72;

// A square that moves across a dark field, one step per update. The arrow
// keys change its speed, 'c' gives it a random colour, the wheel its size;
// a click leaves a marker where it happened. Every input event is noted in
// the trace with the update count it arrived at.
class BounceWidget : public Widget {
public:
    explicit BounceWidget(OrvoAppBase* app) : mApp(app) {}

    void Update() override
    {
        Widget::Update();
        mX += mDx;
        if (mX < 0 || mX + mSize > mWidth) {
            mDx = -mDx;
            mX += 2 * mDx;
        }
        MarkDirty();
    }
    void Draw(Graphics* g) override
    {
        g->SetColor(Color(24, 32, 64, 255));
        g->FillRect(0, 0, mWidth, mHeight);
        g->SetColor(mColor);
        g->FillRect(mX, mHeight - 40 - mSize, mSize, mSize);
        g->SetColor(Color(240, 240, 240, 255));
        for (const auto& [x, y] : mMarkers)
            g->FillRect(x - 3, y - 3, 7, 7);
    }

    void MouseMove(int x, int y) override { Note("move", x, y); }
    void MouseDrag(int x, int y) override { Note("drag", x, y); }
    using Widget::MouseDown;
    using Widget::MouseUp;
    void MouseDown(int x, int y, int button, int count) override
    {
        Note("down " + std::to_string(button) + " " + std::to_string(count), x, y);
        mMarkers.emplace_back(x, y);
    }
    void MouseUp(int x, int y, int button, int count) override
    {
        Note("up " + std::to_string(button) + " " + std::to_string(count), x, y);
    }
    void MouseWheel(int delta) override
    {
        Note("wheel " + std::to_string(delta));
        mSize = std::clamp(mSize + 8 * delta, 8, 120);
    }
    void KeyDown(int key) override
    {
        Widget::KeyDown(key);
        Note("keydown " + std::to_string(key));
        const int speed = std::abs(mDx);
        const int faster = key == VK_RIGHT_KEY ? speed + 1 : key == VK_LEFT_KEY ? std::max(speed - 1, 1) : speed;
        mDx = mDx < 0 ? -faster : faster;
    }
    void KeyUp(int key) override { Note("keyup " + std::to_string(key)); }
    void KeyChar(char c) override
    {
        Note("char " + std::to_string(int(uint8_t(c))));
        if (c == 'c') {
            mColor = Color(int(RandRange(256)), int(RandRange(256)), int(RandRange(256)), 255);
            Note("colour " + std::to_string(mColor.ToInt()));
        }
    }

    void Note(const std::string& event, int x, int y) { Note(event + " " + std::to_string(x) + "," + std::to_string(y)); }
    void Note(const std::string& event) { trace += "u" + std::to_string(mApp->updateCount) + " " + event + "\n"; }

    OrvoAppBase* mApp;
    int mX = 0;
    int mDx = 3;
    int mSize = 40;
    Color mColor{250, 200, 40, 255};
    std::vector<std::pair<int, int>> mMarkers;
    std::string trace;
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
        mField = new BounceWidget(this);
        mField->Resize(0, 0, width, height);
        widgetManager->AddWidget(mField);
        DoDialog(kDialogId, true, "Sample", "The shell is running. This dialog is modal.", "OK",
                 Dialog::BUTTONS_FOOTER);
        std::printf("ready\n");
        std::fflush(stdout);
    }

    void HandleCmdLineParam(const std::string& name, const std::string& value) override
    {
        if (testSwitches.Handle(name, value))
            ;
        else if (name == "--quit-on-notify")
            quitOnNotify = true;
        else if (name == "--scripted-input")
            scriptedInput = true;
        else if (name == "--trace")
            traceFile = value;
        else if (name == "--overlay")
            overlay = std::atoi(value.c_str());
        else if (name == "--crash-by")
            CrashBy(value);
        else if (name == "--crash-on-exit")
            crashOnExit = value;
        else
            OrvoAppBase::HandleCmdLineParam(name, value);
    }

    void ButtonPress(int id) override
    {
        if (id == kDialogId + 2000) {
            mField->Note("dialog closed");
            KillDialog(kDialogId);
            widgetManager->SetFocus(mField);
        }
    }

    void UpdateFrames() override
    {
        OrvoAppBase::UpdateFrames();
        if (scriptedInput)
            FeedScript();
        if (overlay >= 0 && updateCount == 2)
            PressOverlayKeys();
        testSwitches.AfterUpdate(*this);
    }

    void HandleNotifyMessage(uint64_t wparam, int64_t lparam) override
    {
        OrvoAppBase::HandleNotifyMessage(wparam, lparam);
        std::printf("brought to the front\n");
        std::fflush(stdout);
        if (quitOnNotify)
            PostCloseMessage(*this);
    }

    void PreTerminate() override
    {
        testSwitches.AtExit(*this);
        if (!traceFile.empty() && mField != nullptr &&
            !Platform::WriteFileAtomically(traceFile, mField->trace.data(), mField->trace.size()))
            std::printf("could not write %s\n", traceFile.c_str());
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
            mField = nullptr;
        }
        CrashBy(crashOnExit);
    }

    // The scripted input, by update count: it reaches the application
    // through the window's message queue like a user's.
    void FeedScript()
    {
        auto* window = dynamic_cast<Platform::HeadlessWindowSystem*>(windowSystem);
        if (window == nullptr)
            return;
        switch (updateCount) {
        case 10:
            if (Dialog* dialog = GetDialog(kDialogId); dialog != nullptr && dialog->mYesButton != nullptr) {
                mOkX = dialog->mYesButton->mX + dialog->mYesButton->mWidth / 2;
                mOkY = dialog->mYesButton->mY + dialog->mYesButton->mHeight / 2;
            }
            window->InjectMouseMove(mOkX - 20, mOkY);
            window->InjectMouseMove(mOkX, mOkY);
            break;
        case 12:
            window->InjectMouseButton(1, true, mOkX, mOkY);
            window->InjectMouseButton(1, false, mOkX, mOkY);
            break;
        case 20:
            window->InjectMouseMove(500, 400);
            window->InjectMouseButton(1, true, 500, 400);
            break;
        case 21:
            window->InjectMouseMove(531, 380);
            window->InjectMouseButton(1, false, 531, 380);
            break;
        case 30:
            window->InjectKeyPress(VK_RIGHT_KEY);
            window->InjectKeyPress(VK_RIGHT_KEY);
            window->InjectKeyPress('C', "c");
            break;
        case 40:
            window->InjectWheel(-2, 300, 200);
            break;
        case 55:
            window->InjectMouseButton(2, true, 100, 60);
            window->InjectMouseButton(2, false, 100, 60);
            window->InjectKeyPress('C', "c");
            break;
        default:
            break;
        }
    }

    // The keys a developer presses for the overlay of the kind.
    void PressOverlayKeys()
    {
        auto* window = dynamic_cast<Platform::HeadlessWindowSystem*>(windowSystem);
        if (window == nullptr)
            return;
        window->InjectKeyDown(VK_CONTROL_KEY);
        window->InjectKeyDown(VK_MENU_KEY);
        window->InjectKeyPress('D');
        window->InjectKeyUp(VK_MENU_KEY);
        window->InjectKeyUp(VK_CONTROL_KEY);
        if (overlay == 1) {
            window->InjectMouseMove(123, 45);
            window->InjectKeyDown(VK_SHIFT_KEY);
            window->InjectKeyPress(VK_F3_KEY);
            window->InjectKeyUp(VK_SHIFT_KEY);
        } else {
            window->InjectKeyPress(VK_F3_KEY);
        }
    }

    TestSwitches testSwitches;
    int overlay = -1;
    bool quitOnNotify = false;
    bool scriptedInput = false;
    std::string traceFile;
    std::string crashOnExit;
    BounceWidget* mField = nullptr;
    int mOkX = 0;
    int mOkY = 0;
};

std::string Usage()
{
    return std::string("usage: sampleapp [switches]\n"
                       "The framework's sample application: a window with an animated field and a dialog.\n"
                       "\n"
                       "Switches (-name or -name=value):\n") +
           kFrameworkSwitchesUsage + "\nTest switches:\n" + TestSwitches::kUsage +
           "  --quit-on-notify        end when a second start asks this one to come forward\n"
           "  --scripted-input        feed a fixed sequence of input to the headless window\n"
           "  --trace=FILE            write every input event the field received when quitting\n"
           "  --overlay=0|1           show the frames-per-second (0) or pointer (1) overlay\n"
           "  --crash-by=KIND         crash at once: overflow, divide, illegal or abort\n"
           "  --crash-on-exit=KIND    crash so while the application is destroyed\n"
           "  --help, -h              show this text and end\n"
           "\n"
           "Environment: ORVO_VIDEO=sdl|headless, ORVO_SETTINGS_FILE, ORVO_3D=off|soft|gl.\n";
}

}  // namespace

int main(int argc, char** argv)
{
    // Asked for its usage, or started as the reporter of a crashed run:
    // answer and end.
    int earlyExit = 0;
    if (!Orvo::StartProgram(argc, argv, Usage().c_str(), earlyExit))
        return earlyExit;
    auto* app = new Orvo::AppInstance<SampleApp>();
    app->SetCommandLine(argc, argv);
    app->Init();
    app->Start();
    delete app;
    return Orvo::OrvoAppBase::ExitStatus();
}
