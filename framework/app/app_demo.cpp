// The application's command line and its demo recorder and player: the
// switches, loading and writing the demo file, recording the replayed input
// and the machine-dependent results, delivering recorded input at its update
// step, the scheduler's skipping ahead and the keys that steer a playback.
#include <csignal>
#include <cstdio>
#include <sstream>

#include "framework/app/command_line.hpp"
#include "framework/app/demo_controls.hpp"
#include "framework/app/demo_recording.hpp"
#include "framework/app/orvo_app_base.hpp"
#include "framework/base/common.hpp"
#include "framework/graphics/dd_interface.hpp"
#include "framework/sound/sound_manager.hpp"
#include "framework/widgets/widget_manager.hpp"
#include "platform/system/clock.hpp"
#include "platform/system/debug_output.hpp"
#include "platform/files/files.hpp"

namespace Orvo {

using Platform::DebugOutput;
using Platform::MessageKind;

// ---------------------------------------------------------------- command line

void OrvoAppBase::SetCommandLine(int argc, const char* const* argv)
{
    processArguments.clear();
    for (int i = 1; i < argc; ++i)
        processArguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
}

void OrvoAppBase::SetCommandLine(const std::string& commandLine)
{
    processArguments = SplitCommandLineText(CommandLineTail(commandLine));
}

void OrvoAppBase::ReadCommandLine()
{
    // Each argument is one switch, as the process received it: a value
    // keeps its spaces, quotes and '=' characters.
    std::string name;
    std::string value;
    for (const std::string& argument : processArguments) {
        // An unknown switch ends the program; nothing after it is acted on.
        if (shutdown)
            break;
        if (SplitSwitch(argument, name, value))
            TakeSwitch(name, value);
    }
    commandLineRead = true;
}

void OrvoAppBase::ParseCommandLine(const std::string& text)
{
    ParseCommandLineText(text, [this](const std::string& name, const std::string& value) {
        if (!shutdown)
            TakeSwitch(name, value);
    });
}

void OrvoAppBase::TakeSwitch(const std::string& name, const std::string& value)
{
    // The program's test switches take the switch itself (and the entry has
    // turned the clock on); the loop needs to know of it too.
    if (name == "--virtual-clock" && Platform::IsVirtualClock())
        repeatableRun = true;
    HandleCmdLineParam(name, value);
}

void OrvoAppBase::HandleCmdLineParam(const std::string& name, const std::string& value)
{
    CommandLineSettings settings;
    settings.demoPrefix = demoPrefix;
    settings.appDataFolder = GetAppDataFolder();
    settings.recordingDemo = recordingDemo;
    settings.playingDemo = playingDemo;
    settings.demoFileName = demoFileName;
    settings.screenSaverMode = screenSaverMode;
    settings.executableFolder = executableFolder;

    switch (ApplyCommandLineParam(name, value, settings)) {
    case CommandLineResult::Handled:
        recordingDemo = settings.recordingDemo;
        playingDemo = settings.playingDemo;
        demoFileName = settings.demoFileName;
        screenSaverMode = settings.screenSaverMode;
        executableFolder = settings.executableFolder;
        break;
    case CommandLineResult::Unknown:
        EnsureWindowSystem();
        Popup(GetString("INVALID_COMMANDLINE_PARAM", "Invalid command line parameter: ") + name);
        DoExit(kExitUsage);
        shutdown = true;
        break;
    case CommandLineResult::Crash:
        ExerciseCrashCatcher();
        break;
    }
}

void OrvoAppBase::ExerciseCrashCatcher()
{
    // The same signal an access violation raises: whatever catches crashes
    // reports it, and without a catcher the process ends as after a crash.
    std::raise(SIGSEGV);
}

void OrvoAppBase::CrashOccurred()
{
    // The window is the main thread's (which may be the crashed one): it
    // is left as it stands while the reporter's window shows.
    SetMusicVolume(0.0);
    crashed = true;
}

std::string OrvoAppBase::ComposeCrashInfo()
{
    const uint32_t seconds = (Platform::TickCount() - constructionTick) / 1000;
    std::ostringstream thread;
    thread << std::hex << std::uppercase << mainThreadId;
    return "Product: " + productName + "\r\n" + "Version: " + productVersion + "\r\n" + "Time Loaded: " +
           StrFormat("%02d:%02d:%02d", int(seconds / 3600), int((seconds / 60) % 60), int(seconds % 60)) +
           "\r\nFullscreen: " + (windowed ? "No" : "Yes") + "\r\nPrimary ThreadId: " + thread.str() + "\r\n";
}

// ---------------------------------------------------------------- the demo file

bool OrvoAppBase::LoadDemoRecording(std::string* error)
{
    std::string message;
    if (!Orvo::LoadDemoRecording(demoFileName, productVersion, demoBuffer, demoStream, randomSeed, demoJumpPoints,
                                 demoEndTick, message)) {
        if (error != nullptr)
            *error = message;
        return false;
    }
    demoLoadingCompleted = false;
    return true;
}

bool OrvoAppBase::WriteDemoFile()
{
    if (!recordingDemo)
        return false;
    // The demo folder may not exist yet (the application-data folder is
    // made by nobody else).
    const std::string folder = GetFileDir(demoFileName);
    if (!folder.empty())
        Platform::CreateDirectories(folder);
    if (!SaveDemoFile(demoFileName, randomSeed, productVersion, demoJumpPoints, updateCount, demoBuffer)) {
        // The recording is lost: said on standard error, where a script or
        // a terminal sees it (the window is gone by now), and in the
        // program's exit status.
        const std::string text = "Could not write the demo file " + demoFileName;
        std::fprintf(stderr, "%s\n", text.c_str());
        std::fflush(stderr);
        RaiseExitStatus(kExitFailure);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- recording

void OrvoAppBase::WriteDemoTimingBlock() { demoStream.WriteTimingBlock(updateCount); }

void OrvoAppBase::RecordDisplayMode()
{
    if (ddInterface != nullptr)
        refreshRate = int32_t(ddInterface->refreshRate);
    if (recordingDemo)
        demoStream.RecordDisplayMode(updateCount, windowed, refreshRate);
    // Playback takes the record where the recorded run wrote it: a start-up
    // that initialises the display twice (3D falling back to 2D) reads its
    // settings and synchronised values around both records in order.
    if (GetDemoSyncMode() == DemoSyncMode::Playing && !demoStream.Stopped() &&
        demoStream.ReadRecordHeader(updateCount) && !demoStream.ShortCommand() &&
        demoStream.Command() == DEMO_DISPLAY_MODE) {
        bool recordedWindowed = windowed;
        int recordedRate = refreshRate;
        if (demoStream.ReadInitialDisplayMode(recordedWindowed, recordedRate)) {
            windowed = recordedWindowed;
            refreshRate = recordedRate;
        }
    }
}

void OrvoAppBase::RecordLoadingComplete()
{
    if (recordingDemo)
        demoStream.RecordLoadingComplete(updateCount);
}

void OrvoAppBase::RecordDemoMessage(const QueuedMessage& m)
{
    if (!recordingDemo || shutdown)
        return;
    Platform::Message message;
    message.window = m.window;
    message.kind = MessageKind(m.message);
    message.wparam = m.wparam;
    message.lparam = m.lparam;
    // Only what the replay acts on is recorded, so that playback makes the
    // same calls: activation and size of the main window, a close of either
    // window of the application.
    switch (message.kind) {
    case MessageKind::ActivateApp:
    case MessageKind::Size:
        if (m.window != hwnd || crashed)
            return;
        break;
    case MessageKind::Close:
        if (m.window != hwnd && m.window != invisibleWindow)
            return;
        break;
    case MessageKind::MButtonDblClk:
        // The replay only moves the pointer for it.
        message.kind = MessageKind::MouseMove;
        break;
    default:
        break;
    }
    const bool pointer = message.kind >= MessageKind::MouseMove && message.kind <= MessageKind::MButtonUp;
    if (crashed && pointer)
        return;
    if (pointer && widgetManager != nullptr) {
        // The replay runs in a window where the display and the logical
        // screen agree: a position on a stretched full-screen display is
        // recorded where it lands in the logical screen.
        int x = Platform::LowWordSigned(m.lparam);
        int y = Platform::HighWordSigned(m.lparam);
        widgetManager->RemapMouse(x, y);
        message.lparam = Platform::MakeLParam(x, y);
    }
    demoStream.RecordMessage(message, updateCount);
}

void OrvoAppBase::RecordDemoMouseInWindow(bool entered)
{
    if (recordingDemo && !shutdown)
        demoStream.RecordMouseInWindow(updateCount, entered);
}

// ---------------------------------------------------------------- synchronised values

DemoSyncMode OrvoAppBase::GetDemoSyncMode() const
{
    return Orvo::GetDemoSyncMode(recordingDemo, playingDemo, windowClosed);
}

bool OrvoAppBase::DemoSyncBuffer(Buffer& buffer)
{
    return SyncDemoBuffer(demoStream, GetDemoSyncMode(), updateCount, buffer);
}

bool OrvoAppBase::DemoSyncString(std::string& value)
{
    return SyncDemoString(demoStream, GetDemoSyncMode(), updateCount, value);
}

bool OrvoAppBase::DemoSyncBool(bool& value)
{
    return SyncDemoBool(demoStream, GetDemoSyncMode(), updateCount, value);
}

void OrvoAppBase::DemoSyncD3DTestResults(std::string& failureReason, std::string& warning, bool& fresh)
{
    DemoSyncString(failureReason);
    DemoSyncString(warning);
    DemoSyncBool(fresh);
}

void OrvoAppBase::RecordRegistryRead(bool success, int type, const uint8_t* data, int size)
{
    if (GetDemoSyncMode() == DemoSyncMode::Recording)
        demoStream.RecordRegistryRead(updateCount, success, uint32_t(type), data, uint32_t(size < 0 ? 0 : size));
}

void OrvoAppBase::RecordRegistryWrite(bool success)
{
    if (GetDemoSyncMode() == DemoSyncMode::Recording)
        demoStream.RecordRegistryWrite(updateCount, success);
}

bool OrvoAppBase::PlayRegistryRead(int* type, uint8_t* data, int* size)
{
    // After a replayed close the stream is not read any more: the read fails.
    if (GetDemoSyncMode() != DemoSyncMode::Playing || size == nullptr || *size < 0)
        return false;
    uint32_t recordedType = 0;
    uint32_t length = 0;
    if (!demoStream.PlayRegistryRead(updateCount, recordedType, data, uint32_t(*size), length))
        return false;
    if (type != nullptr)
        *type = int(recordedType);
    *size = int(length);
    return true;
}

bool OrvoAppBase::PlayRegistryWrite()
{
    if (GetDemoSyncMode() != DemoSyncMode::Playing)
        return false;
    return demoStream.PlayRegistryWrite(updateCount);
}

// ---------------------------------------------------------------- playback

bool OrvoAppBase::ReadDemoRecordHeader() { return demoStream.ReadRecordHeader(updateCount); }

void OrvoAppBase::ProcessDemo()
{
    if (playingDemo)
        demoStream.ProcessDue(updateCount, *this);
}

bool OrvoAppBase::DemoRecordDue()
{
    return playingDemo && !demoStream.Stopped() && demoStream.ReadRecordHeader(updateCount);
}

bool OrvoAppBase::DemoInputEnded()
{
    return demoStream.Stopped() || (demoStream.NeedHeader() && demoBuffer.AtEnd());
}

bool OrvoAppBase::SkipDemoAhead()
{
    if (!playingDemo)
        return false;
    // Fast-forward runs to the end of the recording, not beyond it.
    if (demoFastForward && updateCount >= demoEndTick)
        demoFastForward = false;
    if (updateCount < demoJumpTarget || demoFastForward) {
        if (!mutedForFastForward && !demoAdvanceOne) {
            mutedForFastForward = true;
            Mute(true);
        }
        if (!fastForwardStarted) {
            fastForwardStarted = true;
            fastForwardRedrawTick = Platform::TickCount();
        }
        while (updateCount < demoJumpTarget || demoFastForward) {
            ResetPendingTime();
            const int32_t before = updateCount;
            if (ProcessUpdate()) {
                ProcessDeferredDeletes();
                UpdateFrameF(1.0f);
                ProcessDeferredDeletes();
            }
            if (updateCount == before || shutdown) {
                // A recorded record is due (or loading holds the updates):
                // the next step delivers it.
                updateState = 3;
                return true;
            }
            if (demoFastForward && updateCount >= demoEndTick)
                demoFastForward = false;
            if (Platform::TickCount() - fastForwardRedrawTick >= 1000 || demoAdvanceOne) {
                demoAdvanceOne = false;
                fastForwardRedrawTick = Platform::TickCount();
                Redraw();
                updateState = 3;
                return true;
            }
        }
    }
    if (mutedForFastForward) {
        mutedForFastForward = false;
        if (soundManager != nullptr)
            soundManager->StopAllSounds();
        Unmute(true);
    }
    return false;
}

void OrvoAppBase::DemoMouseMove(int x, int y)
{
    demoMouseX = x;
    demoMouseY = y;
    widgetManager->MouseMove(x, y);
}

void OrvoAppBase::DemoMouseButton(int x, int y, int button, bool down)
{
    if (down)
        widgetManager->MouseDown(x, y, button);
    else
        widgetManager->MouseUp(x, y, button);
}

void OrvoAppBase::DemoActivation(bool isActive)
{
    active = isActive;
    UpdateFocusState();
    if (active && !windowed)
        widgetManager->MarkAllDirty();
    if (urlPending && !active)
        URLOpenSucceeded(pendingUrl);
}

void OrvoAppBase::DemoMinimized(bool isMinimized)
{
    // As the live replay of a size message: the mute follows the focus
    // setting there too.
    ApplyMinimized(isMinimized);
    UpdateFocusState();
}

void OrvoAppBase::DemoKeyDown(int keyCode) { widgetManager->KeyDown(keyCode); }

void OrvoAppBase::DemoKeyUp(int keyCode) { widgetManager->KeyUp(keyCode); }

void OrvoAppBase::DemoChar(int character) { widgetManager->KeyChar(char(character & 0xFF)); }

void OrvoAppBase::DemoClose()
{
    // As the replayed close of the recorded run: the stream is cut off, so
    // the settings written while shutting down read nothing more from it.
    windowClosed = true;
    Shutdown();
}

void OrvoAppBase::DemoMouseEnter()
{
    mouseInWindow = true;
    EnforceCursor();
}

void OrvoAppBase::DemoMouseLeave(int x, int y)
{
    widgetManager->MouseExit(x, y);
    mouseInWindow = false;
    EnforceCursor();
}

void OrvoAppBase::DemoLoadingComplete() { demoLoadingCompleted = true; }

void OrvoAppBase::DemoMouseWheel(int notches) { widgetManager->MouseWheel(notches); }

void OrvoAppBase::DemoDisplayMode(bool isWindowed, int rate)
{
    windowed = isWindowed;
    refreshRate = rate;
}

void OrvoAppBase::DemoPlaybackStopped(const std::string& reason)
{
    DebugOutput("Demo playback stopped: " + reason + "\n");
}

// ---------------------------------------------------------------- playback controls

void OrvoAppBase::HandleLiveKeyWhilePlaying(const Platform::Message& m)
{
    if (m.kind == MessageKind::Char)
        HandleDemoKey(int(m.wparam & 0xFF));
    else if (m.kind == MessageKind::KeyDown)
        DebugKeyDown(int(m.wparam & 0xFF));
}

void OrvoAppBase::HandleDemoKey(int character)
{
    DemoControlState state;
    state.updateSpeed = updateSpeed;
    state.paused = paused;
    state.pendingTime = pendingTime;
    state.lastPendingTick = lastPendingTick;
    state.demoJumpTarget = demoJumpTarget;
    state.demoFastForward = demoFastForward;
    state.demoAdvanceOne = demoAdvanceOne;
    state.updateCount = updateCount;
    state.demoEndTick = demoEndTick;
    state.frameTime = frameTime;

    const DemoKeyAction action = HandleDemoKeyChar(character, state, Platform::TickCount());

    updateSpeed = state.updateSpeed;
    paused = state.paused;
    pendingTime = state.pendingTime;
    lastPendingTick = state.lastPendingTick;
    demoJumpTarget = state.demoJumpTarget;
    demoFastForward = state.demoFastForward;
    demoAdvanceOne = state.demoAdvanceOne;

    switch (action) {
    case DemoKeyAction::ShowJumpPointList: ShowJumpPointList(); break;
    case DemoKeyAction::ShowJumpToTime: ShowJumpToTime(); break;
    case DemoKeyAction::ToggleSound: ToggleDemoSound(); break;
    case DemoKeyAction::None: break;
    }
}

}  // namespace Orvo
