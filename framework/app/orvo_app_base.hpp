// The one application object of the process. It owns the widget manager and
// the resource manager, keeps the dialogs registered by id, queues widgets
// for deletion after the update that may still reach them and takes cursor
// requests. The game's application derives from it and changes behaviour by
// overriding its virtual operations.
#pragma once

#include <initializer_list>

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "framework/app/buffer.hpp"
#include "framework/app/demo_file.hpp"
#include "framework/app/demo_stream.hpp"
#include "framework/base/ratio.hpp"
#include "framework/base/rect.hpp"
#include "framework/graphics/display_host.hpp"
#include "framework/graphics/shared_image.hpp"
#include "framework/widgets/button_listener.hpp"
#include "framework/widgets/dialog_listener.hpp"
#include "framework/widgets/widget_host.hpp"
#include "platform/files/file_problems.hpp"

namespace Platform {
class AudioDevice;
class SettingsStore;
class SingleInstance;
class WindowSystem;
struct Message;
}  // namespace Platform

namespace Orvo {

class DDImage;
class DDInterface;
class Font;
class ImageRegistry;
class MemoryImage;
class Dialog;
class Font;
class Image;
class MusicInterface;
class ResourceLoadHost;
class ResourceManager;
class SoundManager;
class Widget;
class WidgetManager;

// One window message waiting for its replay between updates.
struct QueuedMessage {
    uint64_t window = 0;
    uint32_t message = 0;
    uint64_t wparam = 0;
    int64_t lparam = 0;
};

// Registry value types.
constexpr int REG_SZ = 1;
constexpr int REG_BINARY = 3;
constexpr int REG_DWORD = 4;

// The version the program reports as its product version.
extern const char* const kOrvoProductVersion;

class OrvoAppBase : public ButtonListener,
                    public DialogListener,
                    public DisplayHost,
                    public DemoPlaybackSink,
                    public WidgetHost {
public:
    // Sets the defaults, publishes gAppBase, installs the application's image
    // registry and creates the widget manager and the resource manager.
    OrvoAppBase();
    // Shuts down, joins the cursor thread and stops the single-instance
    // listener, then deletes the dialogs, the widget manager, the resource
    // manager, the shared images, the display, the music interface and the
    // sound manager; clears gAppBase. The loading thread runs the derived
    // application's code, so it must have been ended before (by Start, or
    // by EndLoadingThread as AppInstance's destructor calls it): a loading
    // thread still there ends the process with a message.
    ~OrvoAppBase() override;
    OrvoAppBase(const OrvoAppBase&) = delete;
    OrvoAppBase& operator=(const OrvoAppBase&) = delete;

    // ---- the button listener face: the hooks of ButtonListener
    using ButtonListener::ButtonPress;

    // ---- start-up, the loop and the end
    // The window system the application uses; Init makes the default one
    // (ORVO_VIDEO, else SDL) when none was given. Call before Init.
    void SetWindowSystem(std::unique_ptr<Platform::WindowSystem> system);
    // Makes the default window system when none was given; false when none
    // can start. Messages shown before the window exists need it.
    bool EnsureWindowSystem();
    // The settings store; the default one (the user's settings file) when
    // none was given. Not owned.
    void SetSettingsStore(Platform::SettingsStore* store) { settingsStore = store; }
    Platform::SettingsStore* GetSettingsStore();
    // An installed program (its data folder belongs to the system): the
    // player's files are kept in the application-data folder, never beside
    // the data, even where the program could write there. Call before Init.
    void SetPlayerFilesApart(bool apart) { playerFilesApart = apart; }
    bool PlayerFilesApart() const { return playerFilesApart; }

    virtual void Init();
    virtual void Start();
    virtual void Shutdown();
    // A second start in the folder of a running one: tells the player (on
    // standard error and in a message box), asks the first to come forward
    // and ends with kExitAlreadyRunning.
    virtual void HandleAlreadyRunning();
    // The program's exit statuses: 0 a normal end, kExitFailure a fatal
    // error (the window or the configuration, resources that did not load,
    // the demo to play missing or damaged, a recording that was not
    // written), kExitUsage a command line that is refused, and
    // kExitAlreadyRunning a second start in the folder of a running game.
    static constexpr int kExitFailure = 1;
    static constexpr int kExitUsage = 2;
    // A start whose one-game guard cannot be set up (the folder's lock file
    // cannot be used, why says how): tells the player and ends with
    // kExitAlreadyRunning, as a refused start.
    void RefuseUnguardedStart(const std::string& why);
    static constexpr int kExitAlreadyRunning = 3;
    // Ends the process with the code (fatal start-up errors).
    virtual void DoExit(int code);
    // The status the program entry ends with once the application is gone:
    // 0 unless a failure that lets the run end by itself (resources that
    // failed on the loading thread, a recording that could not be written)
    // raised it.
    static int ExitStatus();
    static void RaiseExitStatus(int code);

    // ---- hooks
    virtual void PreInitHook() {}
    virtual void InitHook() {}
    virtual void ShutdownHook() {}
    virtual void PreTerminate() {}
    virtual void PreDisplayHook() {}
    virtual void PreDisplayInitHook() {}
    virtual void PostDisplayInitHook() {}
    virtual bool ChangeDirHook(const char* folder) { (void)folder; return false; }
    virtual void LoadingThreadProc() {}
    virtual void LoadingThreadCompleted() {}
    virtual void GotFocus() {}
    virtual void LostFocus() {}
    virtual bool KeyDownHook(int key, bool ctrl, bool alt) { (void)key; (void)ctrl; (void)alt; return false; }
    virtual void CloseRequested() {}
    void Fresh3DTestHook() override;
    // The 3D capability test keeps its record below the registry key.
    Platform::SettingsStore* GetD3DTestSettings(std::string& key) override
    {
        key = registryKey;
        return GetSettingsStore();
    }
    bool IsPlayingDemo() const override { return playingDemo; }
    // One debug key (F2, F3, F8, F10, F11, Alt+R with Shift, Ctrl or Alt
    // as the widget manager holds them); true when it was consumed.
    virtual bool DebugKeyDown(int key);
    virtual bool SwallowsSysChar(int ch) { return ch == '\r' || ch == 'r' || ch == 'R'; }
    virtual bool AppCanRestore() { return !disabled; }
    // The silent interface when sound is disabled, else the sample-music
    // back-end when useFModMusic, else the stream back-end; both play into
    // the device (a null device leaves them silent).
    virtual MusicInterface* CreateMusicInterface(std::shared_ptr<Platform::AudioDevice> device);
    virtual void UpdateFrameF(float fraction) { (void)fraction; }

    // ---- scheduler
    virtual void MainLoop();
    virtual bool UpdateApp();
    // One step of the scheduler (message replay, update or draw); false
    // only when the application is leaving its loops.
    virtual bool UpdateAppStep(bool* updated);
    virtual bool UpdateStep(bool allowSleep);
    virtual bool ProcessUpdate();
    virtual void UpdateFrames();
    virtual bool Redraw();
    virtual void PresentScreen(const Rect* dirty);
    void UpdatePendingTime();
    // Forgets owed update time (after a modal box or a window drag).
    void ResetPendingTime();
    // Sleeps, waking early for window messages; advances the virtual clock
    // in tests.
    void SleepFor(uint32_t ms);

    // Queues a widget for deletion after the update pass that is running
    // (at the current update depth). Queuing one widget twice keeps one
    // entry.
    virtual void SafeDeleteWidget(Widget* widget);
    // Deletes the queued widgets recorded at the current depth or deeper;
    // widgets a dialog's WaitForResult still runs in stay queued.
    void ProcessDeferredDeletes();

    // ---- worker threads
    void StartCursorThread();
    void StartLoadingThread();
    void WaitForLoadingThread();
    // Asks the loading thread to stop (LoadingShouldStop), waits for it and
    // joins it. Main thread, while the whole application still stands: the
    // end of Start and AppInstance's destructor call it.
    void EndLoadingThread();
    // True once the loading thread is to give up: the application shuts
    // down or is about to be destroyed. A loading procedure checks it
    // between its steps.
    bool LoadingShouldStop() const { return shutdown || loadingStopRequested; }
    // Moves the software cursor to the pointer when the pointer is away
    // from it, or the cursor thread saw a move (main thread).
    void MoveSoftwareCursor();

    // ---- window and message queue
    // Takes one message from the window system: answers what needs an
    // answer at once and queues input and state messages for replay.
    virtual void WindowProc(const Platform::Message& m);
    // Replays the oldest queued message; true when more remain.
    virtual bool ProcessDeferredMessage();
    virtual void MakeWindow();
    // Screen-saver mode: answers the messages that belong to the screen
    // saver (true: answered, the message goes no further) and ends the run
    // on input. There is no screen-saver password here.
    virtual bool ScreenSaverFilter(const Platform::Message& m);
    // Stops updates and draws shortly before the system screen saver would
    // start (framed window, not in screen-saver mode); called by Redraw.
    void CheckScreenSaverIdle(uint32_t now);
    virtual int InitDisplay();
    virtual void SwitchScreenMode(bool windowed, bool is3D, bool force);
    void SwitchScreenMode(bool windowed);
    // The window's pointer as the program's own after a change of the
    // display (see InitDisplay).
    void TakeWindowPointer();
    void SwitchScreenMode();
    void UpdateFocusState();
    // Takes the window's minimised state: minimising mutes when the focus
    // setting asks for it, restoring unmutes and redraws everything. False
    // when nothing changed (or the application is shutting down).
    bool ApplyMinimized(bool isMinimized);
    void ResetKeyStates();
    virtual void HandleNotifyMessage(uint64_t wparam, int64_t lparam);
    void SetD3D(bool is3D, bool reinit);
    void SetVideoMemoryDraw(bool on);
    void ReInitImages();
    void DeleteNativeImageData();
    void DeleteExtraImageData();

    // ---- dialogs by id
    virtual Dialog* NewDialog(int dialogId, bool isModal, const std::string& header, const std::string& lines,
                              const std::string& footer, int buttonMode);
    virtual Dialog* DoDialog(int dialogId, bool isModal, const std::string& header, const std::string& lines,
                             const std::string& footer, int buttonMode);
    virtual Dialog* GetDialog(int dialogId);
    virtual void AddDialog(Dialog* dialog);
    // Replaces a dialog under the id; sizes a dialog without a width; a
    // modal dialog becomes the base modal widget.
    virtual void AddDialog(int dialogId, Dialog* dialog);
    virtual bool KillDialog(Dialog* dialog);
    virtual bool KillDialog(int dialogId);
    virtual bool KillDialog(int dialogId, bool removeWidget, bool deleteWidget);
    virtual int GetDialogCount();
    // Hooks called when a modal dialog is added or killed.
    virtual void ModalOpen();
    virtual void ModalClose();

    // ---- the dialog listener face: buttons 1000 and 1001 become button ids
    // dialog id + 2000 and dialog id + 3000
    void DialogButtonPress(int dialogId, int buttonId) override;
    void DialogButtonDepress(int dialogId, int buttonId) override;

    // ---- the widget host face: dialogs report to this application, wait
    // for their result in its update loop and draw with its system fonts
    DialogListener* GetDialogListener() override { return this; }
    int WaitForDialogResult(Dialog* dialog, bool autoKill) override;
    Font* MakeDefaultFont(const std::string& face, int pointSize, int charSet) override;

    // ---- message boxes
    virtual void BeginPopup();
    virtual void EndPopup();
    virtual int MsgBox(const std::string& text, const std::string& caption, int flags);
    virtual int MsgBox(const std::wstring& text, const std::wstring& caption, int flags);
    virtual void Popup(const std::string& text);
    virtual void Popup(const std::wstring& text);
    virtual void LogScreenSaverError(const std::string& text);
    // Tells the player of a problem with a file kept for them (a save that
    // failed, a file that could not be read, a damaged one set aside), in a
    // message box with the game's title. Off the main thread the box waits
    // for the next update.
    // Changes kept for the next start (KeptForLater) wait for
    // TellKeptForLater, which shows them all in one box.
    virtual void ShowFileProblem(const Platform::FileProblem& problem);
    void ShowWaitingFileProblems();
    void TellKeptForLater();

    // ---- cursors
    void SetCursor(int kind) override;
    void EnableCustomCursors(bool on);
    virtual void EnforceCursor();

    // ---- strings
    // The text of the id (compared exactly), or the default.
    std::string GetString(const std::string& id, const std::string& defaultText) const;
    void SetString(const std::string& id, const std::wstring& text);

    // ---- volumes and sound
    virtual double GetMasterVolume();
    virtual double GetMusicVolume();
    virtual double GetSfxVolume();
    virtual bool IsMuted();
    virtual void SetMasterVolume(double volume);
    virtual void SetMusicVolume(double volume);
    virtual void SetSfxVolume(double volume);
    virtual void Mute(bool autoMute);
    virtual void Unmute(bool autoMute);
    virtual void PlaySample(int id, int pan);
    virtual void PlaySample(int id);

    // ---- images
    void AddMemoryImage(MemoryImage* image);
    void RemoveMemoryImage(MemoryImage* image);
    void Remove3DData(MemoryImage* image);
    // The file as a new image on the display (the caller owns it); null
    // when it cannot be read.
    virtual DDImage* GetImage(const std::string& path, bool commitBits);
    DDImage* CopyImage(Image* source);
    virtual SharedImageHandle GetSharedImage(const std::string& name, const std::string& variant, bool* isNew);
    void CleanSharedImages();
    ImageRegistry* GetImageRegistry() const { return ownedRegistry.get(); }

    // The display draws through Direct3D. Until a display device exists
    // this is the flag the display publishes to the image registry.
    bool Is3DAccelerated() const override;
    bool Is3DSupported() const;
    bool Is3DRecommended() const;

    // ---- other services
    void SetClipboardString(const std::string& text);
    virtual bool OpenURL(const std::string& url, bool shutdownAfter);
    virtual void URLOpenFailed(const std::string& url);
    virtual void URLOpenSucceeded(const std::string& url);
    virtual std::string GetProductVersion(const std::string& path);
    virtual double GetLoadingThreadProgress();
    void LoadResourceManifest(const std::string& file);
    void ShowResourceError(bool exit);

    // ---- developer diagnostics (app_diagnostics.cpp)
    // The overlays: frames per second, the pointer position and the
    // remaining demo time, each drawn into a small image of its own by the
    // refresh and blitted onto the frame by DrawOverlays.
    void RefreshFpsOverlay();
    void RefreshMouseOverlay();
    void RefreshDemoTimeOverlay();
    // Redraw's part: the refresh before the widget pass (the overlay kind,
    // and the demo time while a demo plays) and the blit after it.
    void RefreshOverlays();
    void DrawOverlays();
    // The last frame as "_screenshots/imageN.png" in the application-data
    // folder.
    void SaveScreenshot();
    // Every live image with its thumbnail and memory into "_dump", listed
    // by "_dump/imagelist.html".
    void WriteImageDump();
    void ShowVideoStats();

    // ---- demo playback controls
    // The jump dialogs, run modally; afterwards the next draw is due at once,
    // so the time spent in a dialog is not taken as a late frame.
    virtual void ShowJumpPointList();
    virtual void ShowJumpToTime();
    // Silences music and effects, keeping their volumes, or gives the kept
    // volumes back.
    virtual void ToggleDemoSound();

    // ---- settings store: values below "SOFTWARE\" + registryKey
    bool RegistryPutRaw(const std::string& name, int type, const uint8_t* data, int size);
    bool RegistryWriteString(const std::string& name, const std::string& value);
    bool RegistryWriteInteger(const std::string& name, int value);
    bool RegistryWriteBoolean(const std::string& name, bool value);
    // size holds the capacity on entry and the length read on return;
    // nothing is written beyond the capacity (a longer value fails).
    bool RegistryGetRaw(const std::string& name, int* type, uint8_t* data, int* size);
    bool RegistryReadInteger(const std::string& name, int* value);
    bool RegistryReadBoolean(const std::string& name, bool* value);
    // A string value, at most maxLength bytes of it; false when missing or
    // not a string.
    bool RegistryReadString(const std::string& name, std::string* value, int maxLength = 1024);
    void RegistryEraseValue(const std::string& name);
    // Writes a 3D renderer's error text (name "Test3D\RuntimeError"): the
    // renderer calls it through gD3DSettingsWriter while the application
    // lives. The text written last is not written again, as a failing step
    // may fail on every draw of a frame.
    void WriteRendererError(const std::string& name, const std::string& text);
    virtual void StoreSettings();
    virtual void RestoreSettings();
    // Writes the settings changes still pending at the end, or keeps them in
    // the settings file's journal (StoreSettings does, and the last writes
    // after it).
    void FinishPendingSettings();
    // The values the named settings StoreSettings keeps (all of them when
    // none is named) hold now were applied at the start (the player's own
    // volumes and screen mode): they are no change of this run's, and
    // StoreSettings writes them only when they change again.
    void SettingsAppliedAtStart(std::initializer_list<const char*> names = {});

    // The dialog whose WaitForResult is running, innermost last; their
    // deletion waits until the wait has returned.
    std::list<Widget*> waitingWidgets;

    // ---- command line (app_demo.cpp)
    // The process's arguments, program path first, as the program entry
    // received them; ReadCommandLine reads one switch from each, every
    // character kept. Nothing is read when none was given.
    void SetCommandLine(int argc, const char* const* argv);
    // The same from one command line text (program path first), split into
    // arguments as SplitCommandLineText does.
    void SetCommandLine(const std::string& commandLine);
    virtual void ReadCommandLine();
    virtual void ParseCommandLine(const std::string& text);
    // Acts on one switch; an unknown one shows "Invalid command line
    // parameter: " + name and exits. A derived application handles its own
    // switches first and passes the rest on.
    virtual void HandleCmdLineParam(const std::string& name, const std::string& value);
    // Hands one switch to HandleCmdLineParam, noting first a run on the
    // virtual clock (its loop runs repeatably).
    void TakeSwitch(const std::string& name, const std::string& value);
    // What "-crash" does: the process ends as after an access violation.
    virtual void ExerciseCrashCatcher();

    // ---- the crash catcher's questions (asked on a helper thread while the
    // crashing thread waits)
    // Mutes the music and stops painting and cursor changes.
    virtual void CrashOccurred();
    // The application's lines of the crash report: product, version, time
    // since start, full screen, main thread.
    virtual std::string ComposeCrashInfo();
    // A further demo file to attach to the report; empty for none.
    virtual std::string GetCrashDemoFileName() { return {}; }
    // Form fields to send with the report.
    virtual void GetCrashReportFields(std::map<std::string, std::string>& fields) { (void)fields; }

    // ---- demo recording and playback (app_demo.cpp)
    // Loads demoFileName for playback; false with the message for the user.
    bool LoadDemoRecording(std::string* error);
    // Writes the demo file when recording (atomically); false when it could
    // not be written, which is reported on the debug output.
    bool WriteDemoFile();
    void WriteDemoTimingBlock();
    bool ReadDemoRecordHeader();
    // Delivers the records due at this update (playback).
    void ProcessDemo();
    // Takes the display's refresh rate and records the display mode.
    void RecordDisplayMode();
    void RecordLoadingComplete();
    // The input record of one replayed window message (recording).
    void RecordDemoMessage(const QueuedMessage& m);
    void RecordDemoMouseInWindow(bool entered);
    // Pass a value through the demo stream: recorded while recording,
    // replaced by the recorded one while playing. The 3D capability test
    // passes its results through the string and bool forms.
    bool DemoSyncBuffer(Buffer& buffer);
    bool DemoSyncString(std::string& value);
    bool DemoSyncBool(bool& value);
    DemoSyncMode GetDemoSyncMode() const;
    // The 3D capability test's results: failure reason and warning as
    // strings, then the freshness flag.
    void DemoSyncD3DTestResults(std::string& failureReason, std::string& warning, bool& fresh) override;
    // The settings store's part in a demo: recording of read and write
    // results, and their recorded values during playback (the store is not
    // touched then).
    void RecordRegistryRead(bool success, int type, const uint8_t* data, int size);
    void RecordRegistryWrite(bool success);
    bool PlayRegistryRead(int* type, uint8_t* data, int* size);
    bool PlayRegistryWrite();
    // A pending record is due now: no update may run before it is delivered.
    bool DemoRecordDue();
    // The recorded input has all been delivered, or playback gave up.
    bool DemoInputEnded();
    // Demo skipping of the scheduler: runs updates without drawing while a
    // jump target lies ahead or fast-forward is on. True when the step ends
    // here.
    bool SkipDemoAhead();

    // ---- playback controls (app_demo.cpp)
    // Live keys while a demo plays back: characters steer the playback,
    // key presses reach the debug keys at once.
    void HandleLiveKeyWhilePlaying(const Platform::Message& m);
    // A character typed while a demo plays back.
    virtual void HandleDemoKey(int character);

    // ---- the demo player's face: records delivered by ProcessDemo
    bool DemoShutdown() override { return shutdown; }
    void DemoMouseMove(int x, int y) override;
    void DemoMouseButton(int x, int y, int button, bool down) override;
    void DemoActivation(bool isActive) override;
    void DemoMinimized(bool isMinimized) override;
    void DemoKeyDown(int keyCode) override;
    void DemoKeyUp(int keyCode) override;
    void DemoChar(int character) override;
    void DemoClose() override;
    void DemoMouseEnter() override;
    void DemoMouseLeave(int x, int y) override;
    void DemoLoadingComplete() override;
    void DemoMouseWheel(int notches) override;
    void DemoDisplayMode(bool isWindowed, int rate) override;
    void DemoPlaybackStopped(const std::string& reason) override;

    // ---- fields, in the order of the application record (the display's
    // requests - size, depth, display options, vsync, 3D test settings,
    // popup and software cursor flags - live in DisplayHost)
    int32_t randomSeed = 0;
    std::string captionPrefix;
    std::string appDataVendorFolder;
    std::string productName = "Product";
    std::string title = "OrvoApp";
    std::string registryKey;
    std::string executableFolder;
    int32_t preferredX = -1;
    int32_t preferredY = -1;
    double musicVolume = 0.85;
    double sfxVolume = 0.85;
    double savedMusicVolume = 0.0;
    double savedSfxVolume = 0.0;
    bool soundDisabled = false;
    bool useFModMusic = false;
    bool commandLineRead = false;
    bool enforceSingleInstance = true;
    bool playerFilesApart = false;
    uint32_t notifyMessage = 0;
    WidgetManager* widgetManager = nullptr;
    std::map<int, Dialog*> dialogs;
    std::list<Dialog*> dialogList;  // in the order added
    std::thread::id mainThreadId;
    // File problems reported off the main thread, shown at the next update.
    std::mutex fileProblemLock;
    std::vector<Platform::FileProblem> fileProblemsWaiting;
    std::vector<Platform::FileProblem> keptForLater;  // main thread only
    std::mutex rendererErrorLock;
    std::string rendererErrorWritten;  // the renderer's last error text written
    bool crashed = false;
    // Read by the worker threads.
    std::atomic<bool> shutdown{false};
    bool exitToTop = false;
    bool windowed = true;
    bool physWindowed = true;
    bool windowedImpossible = false;
    bool fullScreenFailed = false;
    bool initialized = false;
    uint32_t constructionTick = 0;
    uint64_t hwnd = 0;
    uint64_t invisibleWindow = 0;
    // Runs as a screen saver (the "-screensaver" switch, before Init): no
    // single-instance lock, no cursor, no message boxes (texts go to
    // "ScrError.txt"), input ends the run, "InProgress" is left alone.
    bool screenSaverMode = false;
    bool allowMonitorPowerOff = true;
    std::list<QueuedMessage> messageQueue;
    DDInterface* ddInterface = nullptr;
    bool videoMemoryDraw = false;
    MusicInterface* musicInterface = nullptr;
    bool settingsRestored = false;
    // The value each setting StoreSettings keeps had when it was restored
    // or last written (as stored), and whether the store held it then:
    // StoreSettings writes only those that differ, and those the store did
    // not hold and still does not, so that a value another program changed
    // meanwhile is not put back. A setting not listed is written.
    struct KeptSettingValue {
        int value = 0;
        bool stored = false;
    };
    std::map<std::string, KeptSettingValue> settingsKept;
    std::string productVersion;
    Image* cursorImages[NUM_CURSORS] = {};
    bool urlPending = false;
    bool shutdownAfterUrl = false;
    std::string pendingUrl;
    uint32_t urlOpenTick = 0;
    uint32_t lastTimerTick = 0;
    uint32_t timerRunStart = 0;
    int32_t muteCount = 0;
    int32_t autoMuteCount = 0;
    bool mutedForFastForward = false;
    bool muteOnFocusLoss = true;
    int32_t updatesSinceDraw = 0;
    int32_t frameTime = 10;  // the update step in milliseconds
    bool inDraw = false;
    bool drawPending = true;
    double pendingTime = 0.0;
    uint32_t lastPendingTick = 0;
    uint32_t lastInputTick = 0;
    int32_t sleepCount = 0;
    std::atomic<int32_t> drawCount{0};
    // Frames drawn but not presented, because they showed the last present.
    int32_t unchangedFrames = 0;
    int32_t updateCount = 0;
    int32_t updateState = 0;
    int32_t updateDepth = 0;
    double updateSpeed = 1.0;
    bool paused = false;
    int32_t demoJumpTarget = 0;
    bool demoFastForward = false;
    bool demoAdvanceOne = false;
    uint32_t lastDrawTick = 0;
    std::atomic<uint32_t> nextDrawTick{0};
    int32_t stepMode = 0;  // 0 run, 1 one step, 2 halted
    int32_t cursorKind = CURSOR_POINTER;
    SoundManager* soundManager = nullptr;
    // (update depth, widget) in the order queued.
    std::list<std::pair<int32_t, Widget*>> deferredDeletes;
    bool mouseInWindow = false;
    bool inMainLoop = false;
    bool active = true;
    bool minimized = false;
    bool sizeMinimized = false;
    bool disabled = false;
    bool hasFocus = true;
    int32_t drawTime = 0;
    bool showOverlay = false;
    int32_t overlayKind = 0;  // 0 frames per second, 1 pointer position
    // The overlay images (made on first use, deleted with the application)
    // and the frame counting of the frames-per-second overlay.
    DDImage* overlayImage = nullptr;
    DDImage* demoTimeImage = nullptr;
    int32_t fpsFrameCount = 0;
    int32_t fpsValue = 0;
    bool fpsResetPending = false;
    uint32_t demoTimeRefreshTick = 0;
    int32_t screenBltTime = 0;
    bool autoStartLoading = true;
    // A run on the virtual clock from the command line (--virtual-clock):
    // it must repeat whatever the machine's load, so nothing the loop does
    // may hang on another thread's pace. It loads before its first step (the
    // start of the loading thread waits, in real time, until it has ended),
    // so that no update, frame or virtual millisecond depends on how fast
    // loading runs beside the loop; and it runs no cursor thread, whose only
    // work (waking the loop when the pointer moves) means nothing where the
    // loop's waits do not block.
    bool repeatableRun = false;
    std::atomic<bool> loadingStarted{false};
    std::atomic<bool> loadingDone{false};
    std::atomic<bool> loadingStopRequested{false};
    bool loadingCompletedHandled = false;
    bool loadingYield = false;
    std::atomic<bool> shutdownRequested{false};
    std::atomic<bool> cursorThreadRunning{false};
    bool cursorShown = true;
    bool customCursors = false;
    bool cursorDirty = false;
    bool lastRunCompleted = true;
    bool useWideDefProc = false;
    std::atomic<int32_t> loadingTotal{0};
    std::atomic<int32_t> loadingProgress{0};
    bool recordingDemo = false;
    std::atomic<bool> playingDemo{false};
    bool windowClosed = false;
    std::string demoPrefix;
    std::string demoFileName;
    Buffer demoBuffer;
    // The record stream over demoBuffer: the recorder's and the player's
    // position, the pending record and the last demo mouse position.
    DemoStream demoStream{demoBuffer};
    int32_t demoEndTick = 0;  // playback: the length of the recording in updates
    bool demoLoadingCompleted = false;
    std::vector<DemoJumpPoint> demoJumpPoints;  // named points of a loaded recording
    std::vector<std::string> processArguments;  // after the program path
    // Paces the redraws while a demo skips ahead.
    bool fastForwardStarted = false;
    uint32_t fastForwardRedrawTick = 0;
    // The pointer in client coordinates as the window last reported it;
    // watched by the cursor thread.
    std::atomic<int32_t> pointerX{0};
    std::atomic<int32_t> pointerY{0};
    std::atomic<bool> cursorMoved{false};
    // A window system may map its pointer onto the picture only once a
    // frame of the new display's size has been shown, which may come some
    // frames after the switch: the presents after a new display take the
    // window's pointer again, this many of them, until the pointer moves.
    static constexpr int kPointerRetakes = 60;
    int pointerRetakes = 0;
    std::atomic<int32_t> demoMouseX{0};
    std::atomic<int32_t> demoMouseY{0};
    bool debugKeysEnabled = false;
    bool ctrlDown = false;
    bool altDown = false;
    // The Enter key that went down with Alt (the window mode switch) is
    // still held: its repeats, characters and release are no key input.
    bool altEnterReturnHeld = false;
    int32_t refreshRate = 100;
    bool d3dSettingChanged = false;
    uint64_t handCursor = 0;  // the window system's cursors made by Init
    uint64_t dragCursor = 0;
    // Where the single-instance lock lives; empty takes the user's private
    // folder (tests give a folder of their own).
    std::string singleInstanceFolder;
    // The instance's name: the product and the working folder it runs in.
    std::string singleInstanceName;
    std::map<std::string, std::wstring> stringTable;
    ResourceManager* resourceManager = nullptr;

    // Process-wide state of the scheduler and the window.
    bool displayLost = false;
    uint32_t displayRetryTick = 0;
    bool screenSaverIdle = false;
    uint32_t monitorPowerTick = 0;  // when the display last changed its power state
    bool monitorPowerSeen = false;
    // Run statistics of Start.
    uint32_t startTick = 0;

protected:
    // Joins the cursor thread (Shutdown) and the loading thread (its
    // completion, EndLoadingThread).
    void JoinCursorThread();
    void JoinLoadingThread();
    // Splits a value name into the key path below HKEY_CURRENT_USER and the
    // value name.
    void SplitValueName(const std::string& name, std::string& keyPath, std::string& valueName) const;
    void ApplyVolumes();
    void ReplayMouse(const QueuedMessage& m);
    void HandleTimerMessage();
    // Where the framed window goes: centred (38.2 % of the free height) when
    // preferredX is -1, else the preferred place kept 4 pixels inside the
    // work area.
    void FramedWindowPosition(int& x, int& y) const;
    // A display failure with 3D off is fatal.
    void FatalDisplayError(int result);

    std::unique_ptr<Platform::WindowSystem> ownedWindowSystem;
    std::unique_ptr<ImageRegistry> ownedRegistry;
    Platform::SettingsStore* settingsStore = nullptr;
    std::unique_ptr<Platform::SingleInstance> singleInstance;
    std::thread cursorThread;
    std::thread loadingThread;
    bool screenSaverLogStarted = false;
    // The screen-saver filter.
    bool screenSaverStarted = false;
    bool screenSaverClosing = false;
    int screenSaverPointerX = 0;
    int screenSaverPointerY = 0;
    int screenSaverMoves = 0;
    // The idle check: the last check and the last reading of the system's
    // screen-saver settings.
    uint32_t idleCheckTick = 0;
    bool idleCheckDone = false;
    uint32_t screenSaverReadTick = 0;
    bool screenSaverRead = false;
    bool systemScreenSaverOn = false;
    uint32_t screenSaverLimitMs = 0;
    // Asks the hardware-acceleration question whose text has the id; true
    // for Yes.
    bool AskKeepHardwareAcceleration(const std::string& textId, const std::string& defaultText);
    // The destructor's questions about 3D and the "Is3D" setting.
    void ConfirmHardwareAcceleration();
    // Installs the font services and the resource load host of this
    // application (constructor) and takes them out again (destructor).
    void InstallFrameworkServices();
    void RemoveFrameworkServices();
    std::unique_ptr<ResourceLoadHost> resourceLoadHost;
    // The output shared by the sound manager and the music interface.
    std::shared_ptr<Platform::AudioDevice> audioDevice;
    bool freshTestRan = false;  // the display's 3D test ran afresh
    // The overlays' fonts, one per overlay kind (frames per second, pointer,
    // demo time), made on first use.
    std::unique_ptr<Font> overlayFonts[3];
    // The overlay image of a kind made on first use, and its text drawn.
    DDImage* OverlayImage(DDImage*& image, int fontIndex);
    void DrawOverlayText(DDImage* image, int fontIndex, const std::string& text);
};

// The 32 x 32 pictures (0xAARRGGBB) of the hand and drag cursors.
std::vector<uint32_t> HandCursorPixels();
std::vector<uint32_t> DragCursorPixels();

// The application object, published by its constructor.
extern OrvoAppBase* gAppBase;

// The application a crash report asks for its facts (CrashOccurred,
// ComposeCrashInfo and the others above) on the crash catcher's helper
// thread. It is published once the whole application stands and withdrawn
// before any part of it goes, so a crash during its construction or its
// destruction never calls into a half-made object. AppInstance does both;
// an application made otherwise gives a crash report no facts.
void PublishCrashFactsApp(OrvoAppBase* app);
// Withdraws the application; waits while a crash report is asking it.
void WithdrawCrashFactsApp(OrvoAppBase* app);
// Runs ask with the published application, or with nullptr when none
// stands; the application is not withdrawn while ask runs.
void AskCrashFactsApp(const std::function<void(OrvoAppBase*)>& ask);

// An application class as it is made: App, published for crash reports once
// made. Its destructor first withdraws it and ends the loading thread, while
// every part of App still stands (that thread runs App's loading code and
// may reach any of App's members). An application whose loading thread may
// outlive Start (one that is never started, a test that runs the loading
// thread by hand) is made so.
template <class App>
class AppInstance final : public App {
public:
    template <class... Args>
    explicit AppInstance(Args&&... args) : App(std::forward<Args>(args)...)
    {
        PublishCrashFactsApp(this);
    }
    ~AppInstance() override
    {
        WithdrawCrashFactsApp(this);
        this->EndLoadingThread();
    }
};

}  // namespace Orvo
