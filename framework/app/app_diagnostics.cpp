// The application's developer diagnostics: the debug keys, the overlays,
// screenshots, the image dump and the video statistics.
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/app/diagnostics.hpp"
#include "framework/app/mod_val.hpp"
#include "framework/app/orvo_app_base.hpp"
#include "framework/app/perf_timer.hpp"
#include "framework/app/profiler.hpp"
#include "framework/base/color.hpp"
#include "framework/base/common.hpp"
#include "framework/fonts/sys_font.hpp"
#include "framework/graphics/dd_image.hpp"
#include "framework/graphics/dd_interface.hpp"
#include "framework/graphics/graphics.hpp"
#include "framework/graphics/image_registry.hpp"
#include "framework/resources/image_lib.hpp"
#include "framework/sound/sound_manager.hpp"
#include "framework/widgets/widget_manager.hpp"
#include "platform/system/clock.hpp"
#include "platform/system/debug_output.hpp"
#include "platform/files/files.hpp"
#include "platform/system/threads.hpp"
#include "platform/window/window.hpp"

namespace Orvo {

namespace {

// Key codes as DebugKeyDown gets them; the three modifier codes also index the widget manager's
// table of held keys.
constexpr int VK_SHIFT_KEY = 0x10;
constexpr int VK_CONTROL_KEY = 0x11;
constexpr int VK_MENU_KEY = 0x12;
constexpr int VK_F2_KEY = 0x71;
constexpr int VK_F3_KEY = 0x72;
constexpr int VK_F8_KEY = 0x77;
constexpr int VK_F10_KEY = 0x79;
constexpr int VK_F11_KEY = 0x7A;

constexpr int kOverlayWidth = 50;
// Each overlay has its own slot in overlayFonts, although the FPS and mouse overlays take turns in
// the same image, overlayImage.
constexpr int kFpsFont = 0;
constexpr int kMouseFont = 1;
constexpr int kDemoTimeFont = 2;

// Writes ARGB pixels as PNG through an image that borrows them.
bool WritePixels(const std::string& path, const uint32_t* pixels, int width, int height,
                 bool (*save)(std::string_view, const ImageLib::Image&))
{
    // The file format is the caller's choice through save: PNG for screenshots and full-size dump
    // images, JPEG for dump thumbnails.
    ImageLib::Image image;
    image.mWidth = width;
    image.mHeight = height;
    image.mBits = const_cast<uint32_t*>(pixels);
    const bool written = save(path, image);
    // The pixels still belong to the caller, so the pointer is cleared before the image's
    // destructor runs and could release them.
    image.mBits = nullptr;
    return written;
}

}  // namespace

// The result does not tell whether a key did something: Alt+R, F2 and F3 act and still return
// false, while F8, F10 and F11 return true. Modifiers are read from the widget manager's key
// table, so without a widget manager no debug key works.
bool OrvoAppBase::DebugKeyDown(int key)
{
    if (widgetManager == nullptr)
        return false;
    const bool* down = widgetManager->mKeyDown;
    const bool shift = down[VK_SHIFT_KEY];
    const bool ctrl = down[VK_CONTROL_KEY];
    const bool alt = down[VK_MENU_KEY];

    switch (key) {
    case 'R': {
        if (!alt)
            return false;
        // The callback captures this, so it is installed just for the re-read and taken out again
        // straight after. Without a window system the text goes to the debug output.
        SetModValueMessageBox([this](const std::string& text, const std::string& caption, uint32_t flags) {
            if (windowSystem != nullptr)
                windowSystem->ShowMessageBox(text, caption, flags);
            else
                Platform::DebugOutput(caption + ": " + text + "\n");
        });
        const bool reparsed = ReparseModValues();
        SetModValueMessageBox(nullptr);
        if (reparsed) {
            // The confirmation is a system sound the platform does not have.
            Platform::DebugOutput("Tunable values re-read\n");
        } else {
            // The message boxes swallowed the key releases.
            for (int i = 0; i < 255; ++i)
                widgetManager->mKeyDown[i] = false;
        }
        return false;
    }
    case VK_F2_KEY:
        if (!ProfilerIsRunning()) {
            ResetPendingTime();
            ProfilerStart();
        } else {
            ProfilerStop();
            MsgBox(ProfilerGetReport(), "Perf Results", 0);
            // Reset after the report box returns, so that the time spent reading it is not left
            // pending for the updates.
            ResetPendingTime();
        }
        return false;
    case VK_F3_KEY:
        if (shift) {
            showOverlay = true;
            // Shift+F3 shows the overlay in any case and steps its kind 0, 1, 0; plain F3 toggles
            // visibility and keeps the kind.
            overlayKind = (overlayKind + 1) % 2;
        } else {
            showOverlay = !showOverlay;
        }
        // Needed when hiding too: DrawOverlays paints straight onto the screen image, and the old
        // text has to be painted over.
        widgetManager->MarkAllDirty();
        if (showOverlay) {
            PerformanceTimer::Start();
            fpsFrameCount = 0;
            fpsValue = 0;
            // Makes the next refresh draw at once. Otherwise the shared image would keep its old
            // text, perhaps mouse coordinates, until a full second had been measured.
            fpsResetPending = true;
        }
        return false;
    case VK_F8_KEY:
        if (shift) {
            SetD3D(!Is3DAccelerated(), true);
            // The mode is asked for again rather than assumed, so the box shows what is in force
            // after the switch was requested.
            MsgBox(StrFormat("3D-Mode: %s", Is3DAccelerated() ? "ON" : "OFF"), "Mode Switch", 0);
        } else {
            ShowVideoStats();
        }
        return true;
    case VK_F10_KEY:
        if (ctrl) {
            // Any speed other than 0.25 goes to 0.25, and from there to 1.0: a playback at 2.0
            // comes back at 1.0, not 2.0. The exact comparison works because 0.25 has an exact
            // binary form.
            updateSpeed = updateSpeed == 0.25 ? 1.0 : 0.25;
        } else if (shift) {
            stepMode = 0;
            ResetPendingTime();
        } else {
            stepMode = 1;
        }
        return true;
    case VK_F11_KEY:
        if (shift)
            WriteImageDump();
        else
            SaveScreenshot();
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------- overlays

DDImage* OrvoAppBase::OverlayImage(DDImage*& image, int fontIndex)
{
    // Creates the font and the image on first use and stores the image in the caller's pointer,
    // which is why it is passed by reference. Without a display interface neither is made, and
    // DrawOverlayText returns on the null image before it touches the font.
    if (ddInterface == nullptr)
        return nullptr;
    if (!overlayFonts[fontIndex])
        overlayFonts[fontIndex] = std::make_unique<SysFont>("Tahoma", this, 8, kAnsiCharSet);
    if (image == nullptr) {
        image = new DDImage(ddInterface);
        image->Create(kOverlayWidth, overlayFonts[fontIndex]->GetHeight() + 4);
        image->SetImageMode(false, false);
        image->SetVolatile(true);
        image->surfaceWanted = true;
        image->purgeRequested = false;
        image->PurgeBits();
    }
    return image;
}

void OrvoAppBase::DrawOverlayText(DDImage* image, int fontIndex, const std::string& text)
{
    if (image == nullptr)
        return;
    Font* font = overlayFonts[fontIndex].get();
    Graphics g(image);
    g.SetColor(Color(0, 0, 0, 255));
    // The whole image is blacked out first; otherwise a short text such as "5,5" would leave the
    // end of "640,480" standing.
    g.FillRect(0, 0, image->GetWidth(), image->GetHeight());
    g.SetFont(font);
    g.SetColor(Color(255, 255, 255, 255));
    g.DrawString(text, 2, font->GetAscent());
    ++image->changeCount;
}

void OrvoAppBase::RefreshFpsOverlay()
{
    DDImage* image = OverlayImage(overlayImage, kFpsFont);
    ++fpsFrameCount;
    const double elapsed = PerformanceTimer::GetDurationMs();
    // Called once per refresh, this counts frames until at least 1000 ms have passed, so the text
    // changes about once a second. A pending reset skips the wait.
    if (elapsed < 1000 && !fpsResetPending)
        return;
    PerformanceTimer::Stop();
    if (fpsResetPending) {
        fpsResetPending = false;
        fpsValue = 0;
    } else {
        // Uses the time really elapsed, rounded to nearest: 75 frames in 1250 ms give 60. The
        // division is reached only with elapsed at 1000 or more, never at zero.
        fpsValue = int(fpsFrameCount * 1000 / elapsed + 0.5);
    }
    PerformanceTimer::Start();
    fpsFrameCount = 0;
    DrawOverlayText(image, kFpsFont, StrFormat("FPS: %d", fpsValue));
}

void OrvoAppBase::RefreshMouseOverlay()
{
    DDImage* image = OverlayImage(overlayImage, kMouseFont);
    DrawOverlayText(image, kMouseFont, StrFormat("%d,%d", widgetManager->mLastMouseX, widgetManager->mLastMouseY));
}

void OrvoAppBase::RefreshDemoTimeOverlay()
{
    DDImage* image = OverlayImage(demoTimeImage, kDemoTimeFont);
    const uint32_t now = Platform::TickCount();
    // Redraws once per second of recorded time: at speed 0.25 the interval is 4000 ms, at 2.0 it
    // is 500 ms. A stored tick of 0 means nothing has been drawn yet. The unsigned difference
    // stays right when the tick count wraps.
    if (demoTimeRefreshTick != 0 && double(now - demoTimeRefreshTick) < 1000 / updateSpeed)
        return;
    demoTimeRefreshTick = now;
    // Time left, not time played: 6150 remaining updates of 10 ms are 61500 ms, shown as 00:01:01.
    const int ms = (demoEndTick - updateCount) * frameTime;
    DrawOverlayText(image, kDemoTimeFont,
                    StrFormat("%02d:%02d:%02d", ms / 3600000, (ms / 60000) % 60, ms / 1000 - (ms / 60000) * 60));
}

void OrvoAppBase::RefreshOverlays()
{
    if (overlayKind == 0)
        RefreshFpsOverlay();
    else if (overlayKind == 1)
        RefreshMouseOverlay();
    if (playingDemo)
        RefreshDemoTimeOverlay();
}

void OrvoAppBase::DrawOverlays()
{
    if (ddInterface == nullptr || ddInterface->GetScreenImage() == nullptr || overlayImage == nullptr)
        return;
    Graphics g(ddInterface->GetScreenImage());
    // Bottom right corner, 10 pixels from both edges. The demo time sits 5 pixels above: with a
    // height of 600 and both images 17 high, it covers 551 to 568 and this one starts at 573.
    g.DrawImage(overlayImage, width - overlayImage->GetWidth() - 10, height - overlayImage->GetHeight() - 10);
    if (playingDemo && demoTimeImage != nullptr)
        g.DrawImage(demoTimeImage, width - demoTimeImage->GetWidth() - 10,
                    height - overlayImage->GetHeight() - demoTimeImage->GetHeight() - 15);
}

// ---------------------------------------------------------------- files

void OrvoAppBase::SaveScreenshot()
{
    if (ddInterface == nullptr || ddInterface->GetDrawSurface() == nullptr)
        return;
    // The suffix is joined as plain text with no separator, so the folder lands inside the data
    // folder only if that path ends in a slash.
    std::string folder = GetAppDataFolder() + "_screenshots";
    MkDir(folder);
    folder += "/";
    const std::string path = NextScreenshotPath(folder);

    // The pixels are copied out under the display lock and encoded after it is released, so the
    // slow PNG writing does not hold up the display.
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    {
        Platform::AutoLock lock(ddInterface->GetDisplayLock());
        // While the wrapper reads the draw surface, the display has none, so
        // the wrapper is not taken for the 3D render target.
        SurfacePtr drawSurface = ddInterface->ExchangeDrawSurface(nullptr);
        {
            DDImage wrapper(ddInterface);
            wrapper.SetSurface(drawSurface);
            if (const uint32_t* bits = wrapper.GetBits(); bits != nullptr) {
                w = wrapper.GetWidth();
                h = wrapper.GetHeight();
                pixels.assign(bits, bits + size_t(w) * size_t(h));
            }
            // The wrapper lets go of the surface and is destroyed before the display gets it back.
            wrapper.DeleteDDSurface();
        }
        // Has to happen on every path and before the lock is released, or the display would be
        // left without its draw surface.
        ddInterface->ExchangeDrawSurface(drawSurface);
    }
    if (pixels.empty())
        return;
    WritePixels(path, pixels.data(), w, h, ImageLib::SavePng);
    ResetPendingTime();
}

void OrvoAppBase::WriteImageDump()
{
    // The folder is rebuilt from nothing, so files of an earlier, larger dump do not mix with the
    // new ones.
    const std::string folder = GetAppDataFolder() + "_dump";
    // A link in the folder's place, or inside it, is removed as a link; its
    // target is left alone.
    DeleteDirectoryTree(folder);
    if (Platform::CreateDirectory(folder))
        Platform::SleepMs(100);
    // Nothing is written unless the folder is now a real one: a link left
    // in its place (one the removal refused) is not written through.
    std::error_code error;
    // symlink_status looks at the entry itself, not at a link's target. With the error argument it
    // does not throw; a missing folder also yields another type and ends the dump here.
    if (std::filesystem::symlink_status(folder, error).type() != std::filesystem::file_type::directory)
        return;

    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[64] = {};
    // asctime_r ends its text with a newline, which is passed on as part of the stamp.
    asctime_r(&local, stamp);

    // The display lock is held for the whole walk: no image can go away
    // while it is measured, copied and written.
    ImageRegistry& registry = *ownedRegistry;
    Platform::AutoLock lock(registry.GetDisplayLock());
    // The page and the files are made from this one list, and the position in it numbers the
    // files, so it must not be reordered or filtered in between.
    const std::vector<ImageMemory> images = MeasureImages(registry);
    const std::string html = ImageDumpHtml(images, stamp);
    if (FILE* file = Platform::OpenFile(folder + "/imagelist.html", "wb")) {
        std::fwrite(html.data(), 1, html.size(), file);
        std::fclose(file);
    }
    for (size_t i = 0; i < images.size(); ++i) {
        MemoryImage copy(*images[i].image);
        const uint32_t* bits = copy.GetBits();
        // An image without pixels is skipped but keeps its number: if number 3 is empty, the files
        // go from 2 to 4.
        if (bits == nullptr || copy.GetWidth() <= 0 || copy.GetHeight() <= 0)
            continue;
        const std::vector<uint32_t> thumb = DumpThumbnail(bits, copy.GetWidth(), copy.GetHeight());
        WritePixels(folder + "/" + DumpThumbnailName(int(i)), thumb.data(), kDumpThumbnailSize, kDumpThumbnailSize,
                    ImageLib::SaveJpeg);
        WritePixels(folder + "/" + DumpImageName(int(i)), bits, copy.GetWidth(), copy.GetHeight(), ImageLib::SavePng);
    }
}

void OrvoAppBase::ShowVideoStats()
{
    VideoStats stats;
    stats.is3D = Is3DAccelerated();
    stats.recommended = Is3DRecommended();
    stats.supported = Is3DSupported();
    // Surfaces live in system memory here: there is no video memory to
    // report, as on a display without DirectDraw.
    {
        ImageRegistry& registry = *ownedRegistry;
        // The measured entries point at registered images, so they are used up inside this block.
        // The lock is gone before the message box opens and does not stay held while the box is
        // up.
        Platform::AutoLock lock(registry.GetDisplayLock());
        const std::vector<ImageMemory> images = MeasureImages(registry);
        stats.numImages = int(images.size());
        AddTextureStats(images, stats);
    }
    stats.numSounds = soundManager != nullptr ? soundManager->CountSounds() : 0;
    MsgBox(VideoStatsText(stats), "Video Stats", 0);
}

}  // namespace Orvo
