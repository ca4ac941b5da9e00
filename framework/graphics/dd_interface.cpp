#include "framework/graphics/dd_interface.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "framework/base/debug_printf.hpp"
#include "framework/graphics/d3d_interface.hpp"
#include "framework/graphics/d3d_tester.hpp"
#include "framework/graphics/dd_image.hpp"
#include "framework/graphics/display_host.hpp"
#include "framework/graphics/dx_result_names.hpp"
#include "framework/graphics/graphics.hpp"
#include "framework/graphics/image_registry.hpp"
#include "platform/draw/device3d.hpp"
#include "platform/draw/gl/gl_device3d.hpp"
#include "platform/window/window.hpp"

namespace Orvo {

uint8_t gDDrawRGBOrder = 0;
std::string gD3DErrorText;

namespace {

using Platform::SurfaceResult;
namespace Code = Platform::SurfaceCode;

// DirectDraw numbers of the failures that have no platform call of their own.
constexpr SurfaceResult kNoDirectDrawSupport = int32_t(0x887600DEu);
constexpr SurfaceResult kNoExclusiveMode = int32_t(0x887600E1u);

bool IsRgbOrder(const Platform::PixelFormat& f) {
    return f.blueMask < f.greenMask && f.greenMask < f.redMask;
}

std::vector<int32_t> SaturationTable(int bits) {
    const int top = (1 << bits) - 1;
    std::vector<int32_t> table(size_t(2 * (1 << bits) - 1));
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = std::min(int(i), top);
    return table;
}

void ColourTable(int32_t (&table)[256], uint32_t mask) {
    for (uint32_t v = 0; v < 256; ++v)
        table[v] = int32_t(((v * mask) / 255u) & mask);
}

Platform::SurfaceRect ToSurfaceRect(const Rect& r) {
    return {r.mX, r.mY, r.mX + r.mWidth, r.mY + r.mHeight};
}

// The 3D renderer on the display's new draw surface; false with
// gD3DErrorText set when no device can be made on it.
bool InitRenderer3D(DDInterface& display) {
    D3DInterface* renderer = display.GetD3DInterface();
    return renderer && renderer->InitFromDDInterface(display);
}

}  // namespace

DDInterface::DDInterface(DisplayHost* host)
    : app(host),
      registry(host && host->imageRegistry ? host->imageRegistry : ImageRegistry::Current()),
      d3dInterface(std::make_unique<D3DInterface>()) {
    // Nothing is drawn in 3D while the window is minimised.
    d3dInterface->isMinimized = [this] {
        return app && app->windowSystem && app->windowSystem->Placement().minimized;
    };
    // Drawing contexts ask whether their destination is the 3D frame.
    gIsDirect3DDrawSurface = [](const Image* image) {
        const auto* dd = dynamic_cast<const DDImage*>(image);
        return dd && dd->Check3D();
    };
}

DDInterface::~DDInterface() {
    Cleanup();
    d3dInterface.reset();
    Platform::RecursiveLock& lock = GetDisplayLock();
    lock.Lock();
    // Images that outlive the display must not reach back into it.
    for (DDImage* image : images)
        image->DetachDisplay();
    images.clear();
    if (registry->GetDisplay() == this)
        registry->SetDisplay(nullptr);
    lock.Unlock();
    errorText.clear();
}

Platform::RecursiveLock& DDInterface::GetDisplayLock() { return registry->GetDisplayLock(); }

size_t DDInterface::GetImageCount() {
    std::lock_guard<Platform::RecursiveLock> guard(GetDisplayLock());
    return images.size();
}

std::string DDInterface::ResultToString(int result) {
    switch (result) {
    case RESULT_OK: return "RESULT_OK";
    case RESULT_FAIL: return "RESULT_FAIL";
    case RESULT_DD_CREATE_FAIL: return "RESULT_DD_CREATE_FAIL";
    case RESULT_SURFACE_FAIL: return "RESULT_SURFACE_FAIL";
    case RESULT_EXCLUSIVE_FAIL: return "RESULT_EXCLUSIVE_FAIL";
    case RESULT_DISPCHANGE_FAIL: return "RESULT_DISPCHANGE_FAIL";
    case RESULT_INVALID_COLORDEPTH: return "RESULT_INVALID_COLORDEPTH";
    default: return "RESULT_UNKNOWN";
    }
}

bool DDInterface::CheckResult(const char* operation, SurfaceResult result) {
    if (result == Code::Ok)
        return false;
    errorText = std::string(operation) + ": " + DirectXResultName(result);
    return true;
}

void DDInterface::AddDDImage(DDImage* image) {
    std::lock_guard<Platform::RecursiveLock> guard(GetDisplayLock());
    images.insert(image);
}

void DDInterface::RemoveDDImage(DDImage* image) {
    std::lock_guard<Platform::RecursiveLock> guard(GetDisplayLock());
    images.erase(image);
}

SurfaceResult DDInterface::CreateSurface(int w, int h, bool inVideoMemory, SurfacePtr& out) {
    (void)inVideoMemory;  // every surface lives in main memory here
    std::lock_guard<Platform::RecursiveLock> guard(GetDisplayLock());
    out.reset();
    if (!primary)
        return Code::InvalidObject;
    const Platform::PixelFormat format = primary->Format();
    gDDrawRGBOrder = IsRgbOrder(format) ? 1 : 0;
    if (format.bitCount != 16 && format.bitCount != 32)
        return Code::InvalidPixelFormat;
    if (w <= 0 || h <= 0)
        return Code::InvalidParams;
    auto created = std::make_shared<Platform::Surface>(w, h, format);
    if (!created->IsValid())
        return Code::OutOfMemory;
    out = std::move(created);
    return Code::Ok;
}

void DDInterface::ClearSurface(Platform::Surface* s) {
    Platform::SurfaceLock lock;
    if (!s || s->Lock(lock) != Code::Ok)
        return;
    const size_t rowBytes = size_t(lock.format.bitCount / 8) * size_t(lock.width);
    for (int y = 0; y < lock.height; ++y)
        std::memset(lock.pixels + ptrdiff_t(y) * lock.pitch, 0, rowBytes);
    s->Unlock();
}

void DDInterface::Cleanup() {
    std::lock_guard<Platform::RecursiveLock> guard(GetDisplayLock());
    initialized = false;
    // The renderer lets go of the draw surface and every texture first.
    if (d3dInterface)
        d3dInterface->Cleanup();
    delete oldCursorImage;
    delete newCursorImage;
    oldCursorImage = newCursorImage = nullptr;
    oldCursorArea.reset();
    newCursorArea.reset();
    delete screenImage;
    screenImage = nullptr;
    HoldLentPictures();
    drawSurface.reset();
    presentedWhole = false;
    backBuffer.reset();
    primary.reset();
    primaryLags = false;
    // Leaving exclusive mode gives the desktop its own mode back.
    if (modeSet && app && app->windowSystem)
        app->windowSystem->RestoreDisplayMode();
    modeSet = false;
}

const Platform::DisplaySwitches& DDInterface::Switches() const {
    return app && app->windowSystem ? app->windowSystem->Switches() : ownSwitches;
}

Platform::Device3DKind DDInterface::Device3DKindForWindow() const {
    const Platform::WindowSystem* ws = app ? app->windowSystem : nullptr;
    const Platform::WindowAbilities window = ws ? ws->Abilities() : Platform::WindowAbilities{false, {}};
    const Platform::DisplaySwitches& switches = Switches();
    // The graphics-card device is made only where it may be chosen, and
    // then only once: the choice is kept for the display's life.
    const bool probe = !switches.device && window.realDisplay;
    if (probe && windowDeviceKind)
        return *windowDeviceKind;
    std::unique_ptr<Platform::Device3D> gl;
    std::optional<Platform::DeviceAbilities> glAbilities;
    if (probe) {
        gl = glDeviceFactory ? glDeviceFactory() : Platform::CreateGlDevice3D(Platform::Device3DCaps());
        Platform::Device3DCaps caps;
        if (gl && gl->GetCaps(caps) == Platform::D3DCode::Ok)
            glAbilities = Platform::DeviceAbilities::Of(caps);
    }
    const auto softDrawsFaster = [&] {
        const Platform::Device3DFactory makeSoft =
            softDeviceFactory ? softDeviceFactory
                              : [] { return Platform::CreateDevice3D(Platform::Device3DKind::Soft); };
        const int w = app && app->width > 0 ? app->width : 800, h = app && app->height > 0 ? app->height : 600;
        return Platform::SoftDrawsFaster(std::move(gl), makeSoft, w, h);
    };
    const Platform::Device3DKind kind =
        Platform::ChooseDevice3D(switches, window, glAbilities, softDrawsFaster, &chosenDeviceWhy);
    chosenDevice = kind;
    if (probe)
        windowDeviceKind = kind;
    return kind;
}

bool DDInterface::RunD3DTest(Platform::WindowHandle) {
    if (d3dTester || !app || (!app->autoEnable3D && !app->d3dAutoEnabled))
        return false;
    d3dTester = std::make_unique<D3DTester>();
    d3dTester->SetVidMemoryConstraints(uint32_t(app->recVidMemory3D), uint32_t(app->minVidMemory3D));

    D3DTestEnvironment env;
    if (d3dTestDeviceFactory) {
        env.makeDevice = d3dTestDeviceFactory;
    } else {
        const Platform::Device3DKind kind = Device3DKindForWindow();
        if (kind != Platform::Device3DKind::Off)
            env.makeDevice = [kind] { return Platform::CreateDevice3D(kind); };
    }
    if (app->windowSystem) {
        const Platform::DesktopInfo desktop = app->windowSystem->Desktop();
        env.desktopWidth = desktop.width;
        env.desktopHeight = desktop.height;
        env.desktopBitCount = desktop.bitCount;
    }
    env.settings = app->GetD3DTestSettings(env.registryKey);
    env.playingDemo = app->IsPlayingDemo();
    env.demoSync = [host = app](std::string& failure, std::string& warning, bool& fresh) {
        host->DemoSyncD3DTestResults(failure, warning, fresh);
    };
    d3dTester->TestD3D(env);

    if (app->autoEnable3D) {
        const bool failed = !d3dTester->failureReason.empty();
        const bool warned = !d3dTester->warning.empty();
        if (!failed && !warned)
            is3D = true;
        if (failed || (d3dTester->fresh && warned))
            is3D = false;
    }
    return true;
}

void DDInterface::BuildPixelTables() {
    redSaturation = SaturationTable(redBits);
    greenSaturation = SaturationTable(greenBits);
    blueSaturation = SaturationTable(blueBits);
    ColourTable(redTable, redMask);
    ColourTable(greenTable, greenMask);
    ColourTable(blueTable, blueMask);
}

int DDInterface::Init(Platform::WindowHandle win, bool isWindowed) {
    std::lock_guard<Platform::RecursiveLock> guard(GetDisplayLock());
    initialized = false;
    Cleanup();

    Platform::WindowSystem* ws = app ? app->windowSystem : nullptr;
    if (CheckResult("DirectDrawCreate", ws ? Code::Ok : kNoDirectDrawSupport))
        return RESULT_DD_CREATE_FAIL;

    if (RunD3DTest(win) && d3dTester->fresh)
        app->Fresh3DTestHook();
    // ORVO_3D decides 3D for the tests and the developer: "off" (or "2d")
    // keeps 2D, a device name ("soft", "gl") turns 3D on whatever the
    // capability test said; unset or not understood, the test's answer stands.
    if (const auto named = Switches().device)
        is3D = *named != Platform::Device3DKind::Off;

    window = win;
    width = app->width;
    height = app->height;
    drawAspect.Set(width, height);
    const Platform::DesktopInfo desktop = ws->Desktop();
    desktopWidth = desktop.width;
    desktopHeight = desktop.height;
    desktopAspect.Set(desktopWidth, desktopHeight);
    displayWidth = width;
    displayHeight = height;
    displayAspect = drawAspect;
    aspectCorrected = false;
    presentationRect = Rect(0, 0, width, height);
    app->screenBounds = presentationRect;
    modeBitCount = uint32_t(app->colorDepth);
    windowed = isWindowed;
    cursorShown = false;
    OutputDebugPrintf("Application requests %4lu x %4lu [%2d:%2d]\n", (unsigned long)width,
                      (unsigned long)height, drawAspect.mNumerator, drawAspect.mDenominator);

    const int modeResult = windowed ? InitWindowed() : InitFullScreen();
    if (modeResult != RESULT_OK)
        return modeResult;

    OutputDebugPrintf("Draw buffer is       %4lu x %4lu [%2d:%2d]\n", (unsigned long)width,
                      (unsigned long)height, drawAspect.mNumerator, drawAspect.mDenominator);

    // Monitors that report nothing useful count as 60 Hz; faster ones are
    // paced as 100 Hz.
    refreshRate = ws->RefreshRate();
    if (refreshRate < 60)
        refreshRate = 60;
    else if (refreshRate > 100)
        refreshRate = 100;
    millisecondsPerFrame = 1000 / refreshRate;

    if (CheckResult("CreateSurface OldCursorArea",
                    CreateSurface(cursorWidth, cursorHeight, false, oldCursorArea)))
        return RESULT_SURFACE_FAIL;
    if (CheckResult("CreateSurface NewCursorArea",
                    CreateSurface(cursorWidth, cursorHeight, false, newCursorArea)))
        return RESULT_SURFACE_FAIL;
    oldCursorImage = new DDImage(this);
    oldCursorImage->SetSurface(oldCursorArea);
    oldCursorImage->SetImageMode(false, false);
    newCursorImage = new DDImage(this);
    newCursorImage->SetSurface(newCursorArea);
    newCursorImage->SetImageMode(false, false);

    const Platform::PixelFormat format = primary->Format();
    if (format.bitCount != 16 && format.bitCount != 32)
        return RESULT_INVALID_COLORDEPTH;
    SetPixelFormat(format.bitCount, format.redMask, format.greenMask, format.blueMask);
    BuildPixelTables();
    registry->SetDisplay(this);

    SetVideoMemoryDraw(videoMemoryDrawWanted);

    if (is3D && !InitRenderer3D(*this)) {
        errorText = "3D init error: " + gD3DErrorText;
        return RESULT_3D_FAIL;
    }

    registry->Set3DAccelerated(is3D);
    if (initCount == 0) {
        // The device made from the display's choice, unless the renderer
        // was given a device of the program's own.
        const bool chosenHere = !d3dInterface || !d3dInterface->deviceFactory;
        const std::optional<Platform::Device3DKind> device = chosenHere ? chosenDevice : std::nullopt;
        OutputDebugPrintf("%s",
                          Platform::DescribeDisplayChoice(ws->Abilities(), is3D, device, chosenDeviceWhy).c_str());
    }
    ++initCount;
    initialized = true;
    return RESULT_OK;
}

int DDInterface::InitFullScreen() {
    Platform::WindowSystem* ws = app->windowSystem;
    OutputDebugPrintf("Desktop is           %4lu x %4lu [%2d:%2d]\n", (unsigned long)desktopWidth,
                      (unsigned long)desktopHeight, desktopAspect.mNumerator, desktopAspect.mDenominator);

    if (is3D && drawAspect < desktopAspect) {
        displayWidth = desktopWidth;
        displayHeight = desktopHeight;
        displayAspect = desktopAspect;
        aspectCorrected = true;
        if (app->widenToScreen) {
            drawAspect = desktopAspect;
            width = desktopAspect.mNumerator * height / desktopAspect.mDenominator;
            presentationRect = Rect(0, 0, desktopWidth, desktopHeight);
        } else {
            // Centred between black bars.
            const int w = desktopHeight * width / height;
            presentationRect = Rect((desktopWidth - w) / 2, 0, w, desktopHeight);
        }
    }
    OutputDebugPrintf("Display is           %4lu x %4lu [%2d:%2d]\n", (unsigned long)displayWidth,
                      (unsigned long)displayHeight, displayAspect.mNumerator, displayAspect.mDenominator);

    // Exclusive full-screen use needs a full-screen main window.
    const Platform::WindowPlacement placement = ws->Placement();
    const bool exclusive = placement.exists && placement.fullScreen && ws->MainWindow() == window;
    if (CheckResult("SetCooperativeLevel FullScreen", exclusive ? Code::Ok : kNoExclusiveMode))
        return RESULT_EXCLUSIVE_FAIL;
    if (CheckResult("SetDisplayMode FullScreen", ws->SetDisplayMode(displayWidth, displayHeight, modeBitCount)))
        return RESULT_DISPCHANGE_FAIL;
    modeSet = true;

    std::unique_ptr<Platform::PrimarySurface> made;
    if (CheckResult("CreateSurface FullScreen Primary", ws->CreatePrimary(true, made)))
        return RESULT_SURFACE_FAIL;
    primary = std::move(made);
    primaryLags = false;
    gDDrawRGBOrder = IsRgbOrder(primary->Format()) ? 1 : 0;
    if (CheckResult("GetAttachedSurface", primary->BackBuffer() ? Code::Ok : Code::Generic))
        return RESULT_SURFACE_FAIL;
    // The back buffer belongs to the flip chain; holding it keeps the chain.
    backBuffer = SurfacePtr(primary, primary->BackBuffer());
    if (aspectCorrected) {
        ClearSurface(primary.get());
        ClearSurface(backBuffer.get());
    }
    // Both new or both cleared: the flip chain's buffers hold one picture,
    // so a flip sends only what is drawn from here on.
    primary->BuffersAlike();
    if (CheckResult("CreateSurface FullScreen DrawSurface", CreateSurface(width, height, is3D, drawSurface)))
        return RESULT_SURFACE_FAIL;
    return RESULT_OK;
}

int DDInterface::InitWindowed() {
    Platform::WindowSystem* ws = app->windowSystem;
    OutputDebugPrintf("Hack aspect is                   [%2d:%2d]\n", app->aspectRatio.mNumerator,
                      app->aspectRatio.mDenominator);

    if (app->windowAspectCorrection && drawAspect < app->aspectRatio) {
        aspectCorrected = true;
        displayHeight = height;
        displayWidth = app->aspectRatio.mNumerator * height / app->aspectRatio.mDenominator;
        displayAspect = app->aspectRatio;
        // Keep the picture centred where the narrower client area was.
        const Platform::WindowPlacement placement = ws->Placement();
        ws->MoveWindow(std::max(0, placement.x - (displayWidth - width) / 2),
                       std::max(0, placement.y - (displayHeight - height) / 2));
        if (app->widenToScreen) {
            width = displayWidth;
            drawAspect = app->aspectRatio;
            presentationRect = Rect(0, 0, displayWidth, displayHeight);
        } else {
            presentationRect = Rect((displayWidth - width) / 2, 0, width, height);
        }
    }
    OutputDebugPrintf("Window is            %4lu x %4lu [%2d:%2d]\n", (unsigned long)displayWidth,
                      (unsigned long)displayHeight, displayAspect.mNumerator, displayAspect.mDenominator);

    std::unique_ptr<Platform::PrimarySurface> made;
    const SurfaceResult created = ws->CreatePrimary(false, made);
    if (created == Code::InvalidPixelFormat) {
        CheckResult("CreateSurface Windowed Primary", created);
        return RESULT_INVALID_COLORDEPTH;
    }
    if (CheckResult("CreateSurface Windowed Primary", created))
        return RESULT_SURFACE_FAIL;
    primary = std::move(made);
    primaryLags = false;
    gDDrawRGBOrder = IsRgbOrder(primary->Format()) ? 1 : 0;
    if (CheckResult("CreateSurface Windowed DrawSurface", CreateSurface(width, height, is3D, drawSurface)))
        return RESULT_SURFACE_FAIL;
    return RESULT_OK;
}

void DDInterface::SetVideoMemoryDraw(bool on) {
    std::lock_guard<Platform::RecursiveLock> guard(GetDisplayLock());
    videoMemoryDrawWanted = on;
    videoMemoryDraw = on;
    if (!backBuffer && primary) {
        if (CreateSurface(width, height, true, backBuffer) != Code::Ok)
            videoMemoryDraw = false;
    }
    // Drawing straight into the back buffer needs it to be the frame's own
    // size. A full-screen flip chain of an aspect-corrected display has the
    // display's size instead, and the frame must be stretched into its
    // presentation rectangle: the draw surface stays the frame then.
    if (backBuffer && (backBuffer->Width() != width || backBuffer->Height() != height))
        videoMemoryDraw = false;
    delete screenImage;
    screenImage = nullptr;
    SurfacePtr target = videoMemoryDraw ? backBuffer : drawSurface;
    if (!target)
        return;
    screenImage = new DDImage(this);
    screenImage->SetSurface(target);
    screenImage->noLock = videoMemoryDraw;
    screenImage->videoMemory = videoMemoryDraw;
    screenImage->SetImageMode(false, false);
}

SurfaceResult DDInterface::PresentBlt(Platform::Surface* target, const Rect& dst, Platform::Surface* source,
                                      const Rect& src) {
    if (!target || !source)
        return Code::InvalidObject;
    Rect d = dst;
    Rect s = src;
    if (d.mWidth == s.mWidth && d.mHeight == s.mHeight) {
        // A one-to-one copy is cut to both surfaces, as a clipper would.
        const int offX = d.mX - s.mX, offY = d.mY - s.mY;
        const int left = std::max({0, d.mX, offX});
        const int top = std::max({0, d.mY, offY});
        const int right = std::min({d.mX + d.mWidth, target->Width(), offX + source->Width()});
        const int bottom = std::min({d.mY + d.mHeight, target->Height(), offY + source->Height()});
        if (right <= left || bottom <= top)
            return Code::Ok;  // nothing of it is visible
        d = Rect(left, top, right - left, bottom - top);
        s = Rect(left - offX, top - offY, right - left, bottom - top);
    }
    const Platform::SurfaceRect dr = ToSurfaceRect(d);
    const Platform::SurfaceRect sr = ToSurfaceRect(s);
    return target->Blt(&dr, source, &sr, Platform::BltWait);
}

SurfaceResult DDInterface::PresentParts(Platform::Surface* target, const Rect& dst, Platform::Surface* source,
                                       const Rect& src, const Platform::ChangedRegion& parts) {
    if (dst.mWidth != src.mWidth || dst.mHeight != src.mHeight)
        return PresentBlt(target, dst, source, src);
    // One present for all the parts when the target is the screen.
    auto* screen = target == primary.get() ? primary.get() : nullptr;
    if (screen)
        screen->HoldPresents();
    SurfaceResult result = Code::Ok;
    const int offX = dst.mX - src.mX, offY = dst.mY - src.mY;
    for (const Platform::SurfaceRect& r : parts.Rects()) {
        const Rect part = Rect(r.left, r.top, r.Width(), r.Height()).Intersection(src);
        if (part.mWidth <= 0 || part.mHeight <= 0)
            continue;
        result = PresentBlt(target, Rect(part.mX + offX, part.mY + offY, part.mWidth, part.mHeight), source, part);
        if (result != Code::Ok)
            break;
    }
    if (screen)
        screen->ReleasePresents();
    return result;
}

SurfaceResult DDInterface::LendFrame(Platform::Surface* target, const Rect& dst) {
    if (!target || !drawSurface)
        return Code::InvalidObject;
    return target->StretchLent(ToSurfaceRect(dst), *drawSurface, drawSurface->Changed());
}

void DDInterface::HoldLentPictures() {
    if (primary)
        primary->HoldPicture();
    if (backBuffer)
        backBuffer->HoldPicture();
}

SurfacePtr DDInterface::ExchangeDrawSurface(SurfacePtr replacement) {
    std::lock_guard<Platform::RecursiveLock> guard(GetDisplayLock());
    // The screen must not read a frame that is no longer the display's.
    HoldLentPictures();
    drawSurface.swap(replacement);
    return replacement;
}

bool DDInterface::Redraw(const Rect* dirty) {
    std::lock_guard<Platform::RecursiveLock> guard(GetDisplayLock());
    if (!initialized)
        return false;

    inRedraw = true;
    if (is3D && !gD3DErrorText.empty()) {
        is3D = false;
        registry->Set3DAccelerated(false);
        inRedraw = false;
        return false;
    }
    if (is3D)
        d3dInterface->Flush();  // ends the scene; the frame is in the draw surface

    Rect src(0, 0, width, height);
    Rect dst = presentationRect;
    if (dirty && !aspectCorrected) {
        src = *dirty;
        dst = *dirty;
    }

    Platform::Surface* source = videoMemoryDraw ? backBuffer.get() : drawSurface.get();
    // What goes to the screen where it is copied in parts: what was drawn
    // into the frame since the last present (the drawing marked it), and
    // where the cursor was and is. A frame placed off the screen's origin
    // goes whole. Taken before the cursor is drawn anew; the ways that hand
    // the whole frame on need none.
    const auto changedParts = [&] {
        Platform::ChangedRegion parts;
        if (aspectCorrected)
            parts.Add(ToSurfaceRect(src));
        else
            parts.Add(source->Changed());
        if (cursorShown && !aspectCorrected)
            parts.Add(ToSurfaceRect(savedCursorRect));
        return parts;
    };

    bool failed = false;
    if (windowed) {
        // The beam position is not available here, so a windowed present is
        // always one copy; the wait counter keeps its meaning (no wait
        // succeeded).
        if (app->waitForVSync && !app->sleepForVSync && missedBeamWaits < 3)
            ++missedBeamWaits;
        drawnCursorX = cursorX;
        drawnCursorY = cursorY;
        if (dirty == nullptr && ShowsFrameDirectly(source)) {
            failed = CheckResult("Redraw Windowed", ShowFrameWithCursor(source));
        } else {
            Platform::ChangedRegion parts = changedParts();
            CatchUpPrimary();
            // The cursor goes into the frame for this copy and out again.
            DrawCursor(source, videoMemoryDraw);
            if (cursorShown && !aspectCorrected)
                parts.Add(ToSurfaceRect(savedCursorRect));
            failed = CheckResult("Redraw Windowed", PresentParts(primary.get(), dst, source, src, parts));
            if (!videoMemoryDraw && cursorShown) {
                RestoreCursorArea(source);
                cursorShown = true;  // it is on the screen
            }
        }
    } else if (app->softwareCursorAllowed && !app->popupShowing) {
        // The flip chain's back buffer holds an older frame: it takes all
        // of this one (a stretch of it lends it the frame, and the window
        // takes the frame's changed parts straight from the draw surface).
        SurfaceResult r = Code::Ok;
        if (!videoMemoryDraw && IsWholeFrame(src))
            r = LendFrame(backBuffer.get(), dst);
        else if (!videoMemoryDraw)
            r = PresentBlt(backBuffer.get(), dst, drawSurface.get(), src);
        drawnCursorX = cursorX;
        drawnCursorY = cursorY;
        if (r == Code::Ok)
            DrawCursor(backBuffer.get(), true);
        if (r == Code::Ok)
            r = primary->Flip();
        failed = CheckResult("Redraw FullScreen Flip", r);
    } else {
        const Platform::ChangedRegion parts = changedParts();
        CatchUpPrimary();
        if (!videoMemoryDraw && IsWholeFrame(src)) {
            failed = CheckResult("Redraw FullScreen Blt", LendFrame(primary.get(), dst));
        } else {
            failed = CheckResult("Redraw FullScreen Blt", PresentParts(primary.get(), dst, drawSurface.get(), src, parts));
        }
    }
    inRedraw = false;
    // A whole present leaves nothing of the frame unshown; a partial one
    // leaves the rest of its changes for the next.
    presentedWhole = !failed && !videoMemoryDraw && dirty == nullptr;
    // Whatever the window did not take stays marked for the next present.
    if (!failed && dirty == nullptr)
        source->ForgetChanged();
    return !failed;
}

bool DDInterface::IsWholeFrame(const Rect& src) const {
    return src == Rect(0, 0, width, height) && drawSurface && drawSurface->Width() == width &&
           drawSurface->Height() == height;
}

bool DDInterface::ShowsFrameDirectly(const Platform::Surface* source) const {
    return windowed && !videoMemoryDraw && !aspectCorrected && primary && source == drawSurface.get() &&
           presentationRect == Rect(0, 0, width, height) && source->Width() == primary->Width() &&
           source->Height() == primary->Height() && source->Format() == primary->Format() &&
           source->Pitch() == primary->Pitch();
}

void DDInterface::CatchUpPrimary() {
    if (primaryLags && primary && drawSurface && primary->CatchUp(*drawSurface) == Code::Ok)
        primaryLags = false;
}

SurfaceResult DDInterface::ShowFrameWithCursor(Platform::Surface* frame) {
    // The cursor's old place goes too, to take it away there.
    if (cursorShown)
        frame->MarkChanged(ToSurfaceRect(savedCursorRect));
    DrawCursor(frame, false);
    if (cursorShown)
        frame->MarkChanged(ToSurfaceRect(savedCursorRect));
    const SurfaceResult shown = primary->ShowFrame(*frame);
    primaryLags = true;
    if (cursorShown) {
        RestoreCursorArea(frame);
        cursorShown = true;  // it is on the screen
    }
    return shown;
}

bool DDInterface::FrameUnchanged() {
    std::lock_guard<Platform::RecursiveLock> guard(GetDisplayLock());
    if (!initialized || videoMemoryDraw || !presentedWhole || !drawSurface)
        return false;
    if (is3D)
        d3dInterface->Flush();
    // A cursor that moved or animates changes the picture by itself.
    if (cursorX != drawnCursorX || cursorY != drawnCursorY)
        return false;
    if (cursorImage != nullptr && cursorImage->celRows > 1)
        return false;
    // Nothing was drawn into the frame since it was shown.
    return drawSurface->Changed().Empty();
}

}  // namespace Orvo
