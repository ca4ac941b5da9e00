// The display device: the primary surface of the main window, the surface
// the application draws each frame into (wrapped by the screen image), the
// back buffer of a full-screen flip chain, the set of live surface images,
// the display's pixel format with its per-channel tables, and presenting the
// finished frame. Every surface operation is serialised through the display
// lock (the image registry's lock).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "framework/base/ratio.hpp"
#include "framework/base/rect.hpp"
#include "framework/graphics/native_display.hpp"
#include "platform/draw/device3d.hpp"
#include "platform/window/message.hpp"
#include "platform/draw/surface.hpp"
#include "platform/system/threads.hpp"

namespace Orvo {

class D3DInterface;
class D3DTester;
class DDImage;
class DisplayHost;
class Image;
class ImageRegistry;

using SurfacePtr = std::shared_ptr<Platform::Surface>;

// 1 when the display's channel masks lie blue < green < red, else 0; set by
// every DDInterface::CreateSurface, read by the surface blit routines.
extern uint8_t gDDrawRGBOrder;
// The 3D renderer's last error text; a non-empty text makes the next
// present switch 3D off.
extern std::string gD3DErrorText;

class DDInterface : public NativeDisplay {
public:
    // Result codes of Init.
    enum Result : int {
        RESULT_OK = 0,
        RESULT_FAIL = 1,
        RESULT_DD_CREATE_FAIL = 2,
        RESULT_SURFACE_FAIL = 3,
        RESULT_EXCLUSIVE_FAIL = 4,
        RESULT_DISPCHANGE_FAIL = 5,
        RESULT_INVALID_COLORDEPTH = 6,
        RESULT_3D_FAIL = 7,  // has no name of its own
    };

    explicit DDInterface(DisplayHost* app);
    ~DDInterface() override;
    DDInterface(const DDInterface&) = delete;
    DDInterface& operator=(const DDInterface&) = delete;

    // Builds the surfaces for the host's resolution in a window or full
    // screen; returns a Result code. Any earlier state is cleaned up first.
    int Init(Platform::WindowHandle window, bool windowed);
    // Presents the draw surface: only the parts drawn since the last
    // present and the cursor's old and new places (the dirty part only,
    // when given). False when not initialised, after a 3D error, or when
    // the final copy failed.
    bool Redraw(const Rect* dirty = nullptr);
    // True when nothing was drawn into the frame since the last whole
    // present (the drawing marks what it changes; nothing is compared),
    // with the software cursor (if any) still and at the same place:
    // presenting it again would change nothing on the screen. Ends the 3D
    // scene first, so the frame is in the draw surface.
    bool FrameUnchanged();
    DDImage* GetScreenImage() { return screenImage; }
    // Draws the frame straight into a video-memory back buffer.
    void SetVideoMemoryDraw(bool on);
    static std::string ResultToString(int result);

    // A plain surface in the primary's pixel format (the primary must
    // exist). InvalidPixelFormat when that format is neither 16 nor 32 bits.
    Platform::SurfaceResult CreateSurface(int w, int h, bool inVideoMemory, SurfacePtr& out);
    // True on failure, storing "operation: result name" as the error text.
    bool CheckResult(const char* operation, Platform::SurfaceResult result);

    void AddDDImage(DDImage* image);
    void RemoveDDImage(DDImage* image);
    void Cleanup();
    // Runs the 3D capability test when the host asks for one and none ran
    // on this display yet; true when it ran. With the host's automatic 3D
    // its results switch 3D on or off.
    bool RunD3DTest(Platform::WindowHandle window);
    // The capability test of this display (null until one ran).
    D3DTester* GetD3DTester() const { return d3dTester.get(); }
    // Makes the device the capability test runs on; unset, the kind
    // Device3DKindForWindow() gives.
    std::function<std::unique_ptr<Platform::Device3D>()> d3dTestDeviceFactory;
    // The 3D device the test and the renderer use, as the display chooser
    // decides it: the one ORVO_3D names; else behind a real window the one
    // that costs the processor less (OpenGL, unless it draws on the
    // processor or draws the test slower than the software device), the
    // software device without one. Measured once for the display's life.
    Platform::Device3DKind Device3DKindForWindow() const;
    // The display switches: its window system's, else its own.
    const Platform::DisplaySwitches& Switches() const;
    // Makes the OpenGL and the software device for that choice (unset: the
    // platform's own).
    Platform::Device3DFactory glDeviceFactory, softDeviceFactory;
    void ClearSurface(Platform::Surface* surface);

    Platform::RecursiveLock& GetDisplayLock();
    ImageRegistry* GetRegistry() const { return registry; }
    // The 3D renderer (made with the display, used while 3D is on).
    D3DInterface* GetD3DInterface() const { return d3dInterface.get(); }
    Platform::Surface* GetDrawSurface() const { return drawSurface.get(); }
    // Puts another surface in the draw surface's place and returns the one
    // that was there. A screenshot holds the draw surface out while it reads
    // it through an image of its own, which would otherwise count as the 3D
    // render target and refuse to be locked.
    // The screen and its back buffer stop reading the frame they were lent
    // first (they take a copy of it).
    SurfacePtr ExchangeDrawSurface(SurfacePtr replacement);
    Platform::Surface* GetBackBuffer() const { return backBuffer.get(); }
    Platform::PrimarySurface* GetPrimary() const { return primary.get(); }
    size_t GetImageCount();
    // ---- software cursor: drawn by the display itself over a saved
    // 64 x 64 background, so that it moves without redrawing the frame.
    // The image of the cursor (null: no software cursor); false when it is
    // already the current one.
    bool SetCursorImage(Image* image);
    // Moves the cursor (client coordinates): outside a present it is moved
    // on the primary at once; during one only the position is stored.
    void SetCursorPos(int x, int y);
    // Saves the background under the drawn position of target and draws
    // the cursor there; screenCoords adds the presentation origin.
    void DrawCursor(Platform::Surface* target, bool screenCoords);
    // Puts the saved background back onto target.
    void RestoreCursorArea(Platform::Surface* target);
    // Moves a shown cursor on the primary without a trace.
    void MoveCursor(Platform::Surface* primarySurface, int x, int y);
    bool IsCursorShown() const { return cursorShown; }
    float GetCursorFrame() const { return cursorFrame; }

    // One of the two images holding the saved background of the cursor.
    bool IsCursorImage(const DDImage* image) const
    {
        return image && (image == oldCursorImage || image == newCursorImage);
    }

    DisplayHost* app;
    bool is3D = false;
    bool inRedraw = false;
    int width = 0;
    int height = 0;
    Ratio drawAspect;
    int desktopWidth = 0;
    int desktopHeight = 0;
    Ratio desktopAspect;
    bool aspectCorrected = false;
    int displayWidth = 0;
    int displayHeight = 0;
    Ratio displayAspect;
    Rect presentationRect;
    uint32_t modeBitCount = 0;
    uint32_t refreshRate = 60;
    uint32_t millisecondsPerFrame = 16;
    int missedBeamWaits = 0;
    // Entry i = min(i, 2^bits - 1), 2 * 2^bits - 1 entries per channel.
    std::vector<int32_t> redSaturation, greenSaturation, blueSaturation;
    // Entry v = ((v * mask) / 255) & mask: an 8-bit value in the channel's bits.
    int32_t redTable[256] = {};
    int32_t greenTable[256] = {};
    int32_t blueTable[256] = {};
    bool initialized = false;
    Platform::WindowHandle window = 0;
    bool windowed = false;
    bool videoMemoryDraw = false;
    // What the application asked for; each initialisation tries it again,
    // as the new display may allow what the last one did not.
    bool videoMemoryDrawWanted = false;
    int initCount = 0;
    int cursorWidth = 64;
    int cursorHeight = 64;
    std::string errorText;
    int cursorX = 0, cursorY = 0;          // latest requested position
    int drawnCursorX = 0, drawnCursorY = 0;  // where it was last drawn
    Image* cursorImage = nullptr;
    float cursorFrame = 0;
    bool cursorShown = false;

private:
    Rect savedCursorRect;  // the part of the target whose background the old area holds
    // The 64 x 64 area centred on a position, cut by the presentation
    // rectangle.
    Rect CursorRect(int x, int y) const;
    // Draws the cursor image into a cursor-area image at (ox, oy) of it.
    void DrawCursorImage(Image* into, int ox, int oy, bool advance);
    // Saves the visible part r of src (surface coordinates) into the old or
    // new area at the part's offset; retried cut to the surface on failure.
    bool SaveCursorBackground(Platform::Surface* src, Rect& r, const Rect& area, Platform::Surface* areaSurface);

    int InitFullScreen();
    int InitWindowed();
    void BuildPixelTables();
    // Draws the draw surface (src) into dst of target, clipped to both.
    Platform::SurfaceResult PresentBlt(Platform::Surface* target, const Rect& dst, Platform::Surface* source,
                                       const Rect& src);
    // PresentBlt of only the parts (source coordinates) of src, presented
    // at once when the target is the screen; a stretch goes whole.
    Platform::SurfaceResult PresentParts(Platform::Surface* target, const Rect& dst, Platform::Surface* source,
                                         const Rect& src, const Platform::ChangedRegion& parts);
    // Stretches all of the frame to dst of target (the screen or its back
    // buffer, which may keep the stretch as a picture): the frame is lent,
    // not copied, with its parts drawn since the last present marked as
    // changed, so that the window takes only those, straight from the
    // frame (one copy).
    Platform::SurfaceResult LendFrame(Platform::Surface* target, const Rect& dst);
    // The screen and its back buffer hold a copy of a frame lent to them:
    // done before the frame goes or stops being the display's.
    void HoldLentPictures();
    // src is the whole frame (of the draw surface).
    bool IsWholeFrame(const Rect& src) const;

    ImageRegistry* registry;
    std::unique_ptr<D3DInterface> d3dInterface;
    std::shared_ptr<Platform::PrimarySurface> primary;
    SurfacePtr backBuffer;  // the flip chain's, or a video-memory surface of our own
    SurfacePtr drawSurface;
    // The last present showed all of the draw surface as it was then.
    bool presentedWhole = false;
    // The window shows the draw surface itself (a window of the frame's own
    // size takes its changed parts straight from it): the screen surface's
    // own pixels lag behind and are caught up before anything draws on it.
    bool primaryLags = false;
    // The window takes the frame's changed parts straight from the frame.
    bool ShowsFrameDirectly(const Platform::Surface* source) const;
    // The screen surface holds the frame's pixels again.
    void CatchUpPrimary();
    // Sends the frame's changed parts with the cursor drawn in for the send
    // (its old place among them), then takes the cursor out of the frame.
    Platform::SurfaceResult ShowFrameWithCursor(Platform::Surface* frame);
    SurfacePtr oldCursorArea, newCursorArea;
    DDImage* oldCursorImage = nullptr;
    DDImage* newCursorImage = nullptr;
    DDImage* screenImage = nullptr;
    std::set<DDImage*> images;
    bool modeSet = false;
    std::unique_ptr<D3DTester> d3dTester;
    // The device chosen behind a real window, once measured.
    mutable std::optional<Platform::Device3DKind> windowDeviceKind;
    // The last device chosen and why, for the display's line.
    mutable std::optional<Platform::Device3DKind> chosenDevice;
    mutable std::string chosenDeviceWhy;
    // The switches of a display without a window system (read when it was made).
    Platform::DisplaySwitches ownSwitches = Platform::DisplaySwitches::FromEnvironment();
};

}  // namespace Orvo
