// The SDL window system: one SDL window, SDL input turned into window
// messages (through the shared key translation), and the primary surface
// shown either through a renderer's streaming texture of its own pixel
// format or, where the renderer would draw on the processor anyway (SDL's
// software renderer, OpenGL on a software rasterizer), in the window's own
// pixels, of which only the parts that changed are sent to the display.
// A full-screen window covers the desktop and shows the display mode's
// picture scaled to fit, keeping its aspect; mouse positions are mapped
// back into that picture. No SDL logical scaling is used.
//
// SDL is called from the thread that created the window system only. A
// frame presented from another thread is kept and shown by the next
// PeekMessage; other threads otherwise only post messages and wake the
// main thread through the shared queue, which involves no SDL call.
#pragma once

#include <map>
#include <mutex>
#include <thread>

#include "platform/draw/frame_output.hpp"
#include "platform/sdl/renderer_present.hpp"
#include "platform/sdl/surface_present.hpp"
#include "platform/sdl/x11_image_present.hpp"
#include "platform/sdl/x11_scaled_present.hpp"
#include "platform/window/game_pad.hpp"
#include "platform/window/keys.hpp"
#include "platform/window/message_queue.hpp"
#include "platform/window/window.hpp"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Rect;
struct SDL_Cursor;
union SDL_Event;
struct _SDL_GameController;

namespace Platform {

class SdlWindowSystem : public WindowSystem, private Presenter {
public:
    SdlWindowSystem();
    ~SdlWindowSystem() override;

    // False when SDL's video could not start (the reason went to the debug output).
    bool Started() const { return mStarted; }

    const char* BackendName() const override { return "sdl"; }
    bool ShownToUser() const override;
    WindowAbilities Abilities() const override;

    DesktopInfo Desktop() override;
    WindowHandle CreateMainWindow(const WindowDesc& desc) override;
    void DestroyMainWindow() override;
    WindowHandle MainWindow() const override { return mWindow ? mHandle : 0; }
    void SetTitle(std::string_view title) override;
    void Show(ShowCommand command) override;
    void Raise() override;
    void MoveWindow(int x, int y) override;
    WindowPlacement Placement() override;

    bool PeekMessage(Message& out) override;
    void PostMessage(const Message& m) override { mQueue.Post(m); }
    // Also takes the program's answer to the screen-blanking question.
    void DefaultHandling(const Message& m) override;
    void SetTimer(uint32_t id, uint32_t periodMs) override;
    void KillTimer(uint32_t id) override { mQueue.KillTimer(id); }
    void Wait(uint32_t ms) override { mQueue.Wait(ms); }
    void Wake() override { mQueue.Wake(); }

    void SetCapture(bool on) override;
    uint32_t MouseButtons() override;
    bool PointerPosition(int& x, int& y) override;
    void SetCursor(CursorShape shape) override;
    CursorHandle CreateCursor(const std::vector<uint32_t>& argb, int width, int height, int hotX, int hotY) override;
    void SetCursor(CursorHandle cursor) override;
    void DestroyCursor(CursorHandle cursor) override;
    void ShowCursor(bool show) override;

    int ShowMessageBox(std::string_view text, std::string_view caption, uint32_t flags) override;
    bool SetClipboardText(std::string_view text) override;
    std::string GetClipboardText() override;
    bool OpenUrl(std::string_view url) override;

    SurfaceResult SetDisplayMode(int width, int height, uint32_t bitCount) override;
    void RestoreDisplayMode() override;
    PixelFormat DisplayFormat() override;
    SurfaceResult CreatePrimary(bool withBackBuffer, std::unique_ptr<PrimarySurface>& out) override;
    uint32_t RefreshRate() override;
    bool CaptureFrame(std::vector<uint32_t>& argb, int& width, int& height) override;

    // Draws the last frame again and reads the window's output back as
    // 0xAARRGGBB (a screenshot of the window's contents). False when no
    // frame was shown or the renderer cannot read back.
    bool ReadBackOutput(std::vector<uint32_t>& argb, int& width, int& height);

    // How this window's frames are shown (decided when it is made).
    WindowPresent PresentWay() const { return mPresentWay; }
    // The output rectangles sent to the display by the last frame shown in
    // the window's pixels (none when it changed nothing).
    const std::vector<SurfaceRect>& LastSentRects() const { return mSent; }
    // Whether the last frame's stretched picture went to the X server at
    // its own size, enlarged by the server (X11ScaledPresent).
    bool PictureEnlargedByServer() const { return mPresent == &mScaledPresent && mScaledPresent.ShowsPicture(); }

    // Feeds one SDL event through the translation, as PeekMessage does with
    // the events it pumps (tests push events through SDL's own queue).
    void HandleEvent(const SDL_Event& event);

    // The game controllers: SDL's game-controller layer opens each pad
    // plugged in (at the start or later) and its buttons and left stick
    // press the keys of the table (DefaultPadKeys until set). When the pad
    // last used is pulled out, its keys are let go and the Pause key is
    // pressed, so that a game in play stops.
    void SetPadKeys(const PadKeyTable& table) override { mPads.SetKeys(table); }
    const PadKeyTable& PadKeys() const { return mPads.Keys(); }
    // The pads open now.
    int PadCount() const { return int(mControllers.size()); }

private:
    // The ways frames reach the display reach the frame output, the kept
    // frame and where the frame landed.
    friend class SurfacePresent;
    friend class RendererPresent;
    friend class X11ImagePresent;
    friend class X11ScaledPresent;

    void Present(const Surface& frame) override;

    // Makes the way shown frames reach the display the way installed: its
    // own object given, else the window's pixels or the renderer.
    void InstallPresent(WindowPresent way, SdlPresentWay* present = nullptr);
    // Keeps the frame and shows it from there; also where the window's
    // pixels cannot be had for a frame.
    void PresentByRenderer(const Surface& frame);
    // Shows the kept frame again, all of it, while it is current.
    void RepaintByRenderer();
    // Shows the kept frame; only the changed parts go up to the texture
    // when given (null: all of it).
    void ShowFrame(const PresentedFrame& frame, const ChangedRegion* changed);
    // Makes the renderer for the window and chooses how frames are shown.
    bool ChoosePresent();
    // The size of the output in pixels.
    void OutputSize(int& width, int& height) const;
    // Where a frame of that size lands in an output of that size (the
    // same for both present ways), kept for mapping the mouse back.
    void NoteShown(int frameWidth, int frameHeight, int outputWidth, int outputHeight);
    void ShowPendingFrame();
    // Shows the last frame again, all of it (the window's pixels were lost
    // or its size changed).
    void RepaintKept();
    void Emit(MessageKind kind, uint64_t wparam, int64_t lparam);
    uint32_t ModifierKeys() const;
    // Window coordinates to client (primary surface) coordinates.
    void ToClient(int wx, int wy, int& cx, int& cy) const;
    bool OnSdlThread() const { return std::this_thread::get_id() == mSdlThread; }
    // Asks the program every few seconds whether the system may blank the
    // screen (a ScScreenSave command) and applies the last answer.
    void AskScreenBlanking();
    void SettleScreenBlanking();
    void DestroyRenderer();
    // Sees SDL's events as they are made: a window whose pixels are about
    // to be made anew at a new size has the frame it shows taken back from
    // them first (SDL frees them on the next call for the window's pixels).
    static int WatchEvent(void* self, SDL_Event* event);

    bool mStarted = false;
    std::thread::id mSdlThread;
    MessageQueue mQueue;
    KeyTranslator mKeys;
    PadInput mPads;
    bool mPadsStarted = false;
    // The open pads by their joystick instance id.
    std::map<int32_t, ::_SDL_GameController*> mControllers;

    SDL_Window* mWindow = nullptr;
    SDL_Renderer* mRenderer = nullptr;
    // How frames reach the display (chosen by ChoosePresent): one of the
    // three ways, each kept while the window lives.
    WindowPresent mPresentWay = WindowPresent::Renderer;
    SurfacePresent mSurfacePresent{*this};
    RendererPresent mRendererPresent{*this};
    X11ImagePresent mX11Present{*this};
    // Full screen, the frame enlarged by the X server where it can.
    X11ScaledPresent mScaledPresent{*this};
    SdlPresentWay* mPresent = &mRendererPresent;
    std::string mPresentWhy;  // the chooser's reason, for the display's line
    FrameOutput mOutput;
    std::vector<SurfaceRect> mSent;
    WindowHandle mHandle = 0;
    WindowHandle mNextHandle = 0x100;
    bool mFullScreen = false;
    int mClientWidth = 0, mClientHeight = 0;
    bool mLastSizeValid = false;
    uint64_t mLastSizeKind = 0;
    int64_t mLastSize = 0;

    VirtualDisplayMode mMode;

    // Where the last frame landed in the renderer's output, for mapping
    // the mouse back into the picture.
    int mDestX = 0, mDestY = 0, mDestW = 0, mDestH = 0;
    int mFrameW = 0, mFrameH = 0;

    std::shared_ptr<PresenterLink> mLink;
    std::mutex mFrameMutex;
    PresentedFrame mLastFrame;     // main thread only
    bool mLastFrameCurrent = false;  // it took every present since it was copied whole
    PresentedFrame mPendingFrame;  // guarded by mFrameMutex
    bool mHasPending = false;
    bool mHasShown = false;

    std::map<CursorHandle, SDL_Cursor*> mCursors;
    std::map<int, SDL_Cursor*> mSystemCursors;
    CursorHandle mNextCursor = 1;
    bool mCursorShown = true;
    bool mCursorHidden = false;  // CursorShape::Hidden

    // Screen blanking: SDL keeps the screen awake while video runs; the
    // program's answers to ScScreenSave decide whether it may blank.
    bool mBlankingAllowed = false;
    bool mBlankingAskPosted = false;  // a question waits in the queue
    bool mBlankingAskOpen = false;    // the program holds the question now
    bool mBlankingAnswer = false;
    uint32_t mLastBlankingAsk = 0;
};

}  // namespace Platform
