// The one application object of the process. It owns the widget manager and
// the resource manager, keeps the dialogs registered by id, queues widgets
// for deletion after the update that may still reach them and takes cursor
// requests. The game's application derives from it and changes behaviour by
// overriding its virtual operations.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <utility>

#include "framework/app/buffer.hpp"
#include "framework/app/ratio.hpp"
#include "framework/graphics/rect.hpp"
#include "framework/widgets/button_listener.hpp"
#include "framework/widgets/dialog_listener.hpp"

namespace Orvo {

class DDInterface;
class Dialog;
class Image;
class MusicInterface;
class ResourceManager;
class SoundManager;
class Widget;
class WidgetManager;

// Cursor kinds of SetCursor.
enum CursorKind : int {
    CURSOR_POINTER = 0,
    CURSOR_HAND = 1,
    CURSOR_DRAGGING = 2,
    CURSOR_TEXT = 3,
    CURSOR_NO = 4,
    CURSOR_SIZEALL = 5,
    CURSOR_SIZENESW = 6,
    CURSOR_SIZENS = 7,
    CURSOR_SIZENWSE = 8,
    CURSOR_SIZEWE = 9,
    CURSOR_WAIT = 10,
    CURSOR_NONE = 11,
    CURSOR_CUSTOM = 12,
    NUM_CURSORS = 13,
};

// The result a dialog holds until one of its buttons is released.
constexpr int kDialogNoResult = 2147483647;

class OrvoAppBase : public ButtonListener, public DialogListener {
public:
    // Sets the defaults, publishes gAppBase and creates the widget manager
    // and the resource manager.
    OrvoAppBase();
    // Deletes the registered dialogs, the widgets still queued for deletion,
    // the widget manager and the resource manager; clears gAppBase.
    ~OrvoAppBase() override;
    OrvoAppBase(const OrvoAppBase&) = delete;
    OrvoAppBase& operator=(const OrvoAppBase&) = delete;

    // ---- the button listener face: the hooks of ButtonListener
    using ButtonListener::ButtonPress;

    // One step of the scheduler (message replay, update or draw); false
    // only when the application is leaving its loops. The shell's main loop
    // provides it.
    virtual bool UpdateAppStep(bool* updated) = 0;

    // Queues a widget for deletion after the update pass that is running
    // (at the current update depth). Queuing one widget twice keeps one
    // entry.
    virtual void SafeDeleteWidget(Widget* widget);
    // Deletes the queued widgets recorded at the current depth or deeper;
    // widgets a dialog's WaitForResult still runs in stay queued.
    void ProcessDeferredDeletes();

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

    // ---- cursors: the kind asked for is kept in cursorKind
    void SetCursor(int kind);

    // ---- strings
    // The text of the id (compared exactly), or the default.
    std::string GetString(const std::string& id, const std::string& defaultText) const;
    void SetString(const std::string& id, const std::wstring& text);

    // The display draws through Direct3D. Until a display device exists
    // this is the flag the display publishes to the image registry.
    bool Is3DAccelerated() const;

    // The dialog whose WaitForResult is running, innermost last; their
    // deletion waits until the wait has returned.
    std::list<Widget*> waitingWidgets;

    // ---- fields, in the order of the application record
    int32_t randomSeed = 0;
    std::string captionPrefix;
    std::string appDataVendorFolder;
    std::string productName = "Product";
    std::string title = "OrvoApp";
    std::string registryKey;
    std::string executableFolder;
    int32_t width = 640;
    int32_t height = 480;
    int32_t colorDepth = 32;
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
    uint32_t notifyMessage = 0;
    WidgetManager* widgetManager = nullptr;
    std::map<int, Dialog*> dialogs;
    std::list<Dialog*> dialogList;  // in the order added
    uint32_t mainThreadId = 0;
    bool crashed = false;
    bool shutdown = false;
    bool exitToTop = false;
    bool windowed = true;
    bool physWindowed = true;
    bool windowedImpossible = false;
    bool fullScreenFailed = false;
    bool initialized = false;
    uint32_t constructionTick = 0;
    bool screenSaverMode = false;
    bool allowMonitorPowerOff = true;
    bool popupShowing = false;
    bool softwareCursorAllowed = true;
    DDInterface* ddInterface = nullptr;
    bool videoMemoryDraw = false;
    MusicInterface* musicInterface = nullptr;
    bool settingsRestored = false;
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
    int32_t drawCount = 0;
    int32_t updateCount = 0;
    int32_t updateState = 0;
    int32_t updateDepth = 0;
    double updateSpeed = 1.0;
    bool paused = false;
    int32_t demoJumpTarget = 0;
    bool demoFastForward = false;
    bool demoAdvanceOne = false;
    uint32_t lastDrawTick = 0;
    uint32_t nextDrawTick = 0;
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
    int32_t overlayKind = 0;
    int32_t screenBltTime = 0;
    bool autoStartLoading = true;
    bool loadingStarted = false;
    bool loadingDone = false;
    bool loadingCompletedHandled = false;
    bool loadingYield = false;
    bool shutdownRequested = false;
    bool cursorThreadRunning = false;
    bool cursorShown = true;
    bool customCursors = false;
    bool cursorDirty = false;
    bool lastRunCompleted = true;
    bool useWideDefProc = false;
    int32_t loadingTotal = 0;
    int32_t loadingProgress = 0;
    bool recordingDemo = false;
    bool playingDemo = false;
    bool windowClosed = false;
    std::string demoPrefix;
    std::string demoFileName;
    Buffer demoBuffer;
    bool debugKeysEnabled = false;
    bool ctrlDown = false;
    bool altDown = false;
    int32_t refreshRate = 100;
    bool waitForVSync = false;
    bool sleepForVSync = true;
    bool d3dSettingChanged = false;
    bool autoEnable3D = false;
    bool d3dAutoEnabled = false;
    int32_t minVidMemory3D = 6;
    int32_t recVidMemory3D = 14;
    bool widenToScreen = false;
    Rect screenBounds;
    bool windowAspectCorrection = false;
    Ratio aspectRatio{4, 3};
    std::map<std::string, std::wstring> stringTable;
    ResourceManager* resourceManager = nullptr;
};

// The application object, published by its constructor.
extern OrvoAppBase* gAppBase;

}  // namespace Orvo
