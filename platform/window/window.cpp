/*
 * Backend-independent rules of the window system, which leave input, messages and presentation to
 * the backend chosen at start-up. The full-screen mode is a record in memory: a mode set here
 * changes nothing by itself, but the format and size of a primary surface made later are read from
 * it. A new mode therefore has to be recorded before the surface is created. The rest are checks
 * and conversions that keep no state.
 */
#include "platform/window/window.hpp"

#include <cstdlib>

#include "platform/system/debug_output.hpp"
#include "platform/headless/headless_window.hpp"
#include "platform/window/keys.hpp"
#include "platform/sdl/sdl_window.hpp"

namespace Platform {

int MsgBox::DefaultAnswer(uint32_t flags)
{
    // The icon bits share the flags, so they are masked off first: YesNo with IconWarning is 0x34,
    // which leaves 0x4 and answers IdYes.
    switch (flags & ButtonMask) {
    case YesNo: return IdYes;
    case OkCancel:
    case RetryCancel: return IdCancel;
    default: return IdOk;
    }
}

void WindowSystem::DefaultHandling(const Message& m)
{
    // Each window gets a new handle, so a message left over from a replaced window cannot close
    // its successor.
    if (m.window == 0 || m.window != MainWindow())
        return;
    // F4 arrives as a system key only with Alt held and Ctrl up, so Ctrl+Alt+F4 does not close the
    // window.
    const bool altF4 = m.kind == MessageKind::SysKeyDown && m.wparam == Vk::F4;
    const bool closeCommand = m.kind == MessageKind::SysCommand && m.wparam == ScClose;
    if (altF4 || closeCommand)
        PostMessage(Message{m.window, MessageKind::Close, 0, 0});
}

std::unique_ptr<WindowSystem> CreateWindowSystem(std::string_view backend)
{
    std::string name(backend);
    if (name.empty()) {
        const char* env = std::getenv("ORVO_VIDEO");
        // A variable that is set but empty counts as unset.
        name = (env && *env) ? env : "sdl";
    }
    if (name == "headless")
        return std::make_unique<HeadlessWindowSystem>();
    if (name == "sdl") {
        auto sdl = std::make_unique<SdlWindowSystem>();
        if (!sdl->Started())
            return nullptr;
        return sdl;
    }
    DebugOutput("window system: unknown backend \"" + name + "\"\n");
    return nullptr;
}

bool IsOpenableUrl(std::string_view url)
{
    // Only the address is lowered, so the prefix must be given in lower case.
    auto startsWithNoCase = [&](std::string_view prefix) {
        if (url.size() <= prefix.size())
            return false;
        for (size_t i = 0; i < prefix.size(); ++i) {
            char c = url[i];
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
            if (c != prefix[i])
                return false;
        }
        return true;
    };
    if (!startsWithNoCase("http://") && !startsWithNoCase("https://"))
        return false;
    for (char c : url) {
        // Where char is signed, bytes from 0x80 up would be negative and fail the test below as
        // control characters.
        const auto u = uint8_t(c);
        if (u <= 0x20 || u == 0x7F)
            return false;
    }
    return true;
}

std::vector<uint32_t> MonochromeCursorToArgb(const std::vector<uint8_t>& andMask,
                                             const std::vector<uint8_t>& xorMask, int width, int height)
{
    std::vector<uint32_t> out;
    if (width <= 0 || height <= 0)
        return out;
    // Rows are whole 16-bit words: width 17 gives 32 / 16 * 2 = 4 bytes.
    const size_t rowBytes = size_t((width + 15) / 16) * 2;
    const size_t need = rowBytes * size_t(height);
    if (andMask.size() < need || xorMask.size() < need)
        return out;
    out.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const size_t byte = size_t(y) * rowBytes + size_t(x / 8);
            // The top bit is the leftmost pixel: x = 10 is bit 5 of the row's second byte.
            const int bit = 7 - (x % 8);
            const bool a = (andMask[byte] >> bit) & 1;
            const bool b = (xorMask[byte] >> bit) & 1;
            uint32_t p;
            if (a && !b)
                p = 0x00000000;
            else if (!a && b)
                p = 0xFFFFFFFF;
            else
                p = 0xFF000000;
            out[size_t(y) * size_t(width) + size_t(x)] = p;
        }
    }
    return out;
}

PixelFormat FormatForDepth(uint32_t bitCount)
{
    switch (bitCount) {
    case 16: return PixelFormat::Rgb565();
    // Reached only for a desktop depth, since Set refuses 15-bit modes.
    case 15: return PixelFormat::Rgb555();
    case 32: return PixelFormat::Xrgb8888();
    default: return PixelFormat{};
    }
}

SurfaceResult VirtualDisplayMode::Set(int modeWidth, int modeHeight, uint32_t modeBitCount)
{
    // Checked before anything is written, so a refused mode leaves the former one in force.
    if (modeWidth <= 0 || modeHeight <= 0 || (modeBitCount != 16 && modeBitCount != 32))
        return SurfaceCode::UnsupportedMode;
    set = true;
    width = modeWidth;
    height = modeHeight;
    bitCount = modeBitCount;
    return SurfaceCode::Ok;
}

void VirtualDisplayMode::Restore()
{
    // The size stays behind, which is harmless because readers test `set` first.
    set = false;
    bitCount = 0;
}

PixelFormat VirtualDisplayMode::PrimaryFormat(bool fullScreen, uint32_t desktopBitCount) const
{
    return FormatForDepth(fullScreen && set ? bitCount : desktopBitCount);
}

SurfaceResult VirtualDisplayMode::CreatePrimary(bool fullScreen, int clientWidth, int clientHeight,
                                                uint32_t desktopBitCount, bool withBackBuffer, Presenter* presenter,
                                                std::shared_ptr<PresenterLink>& link,
                                                std::unique_ptr<PrimarySurface>& out) const
{
    // Cleared first, so every failure below leaves the caller with no surface.
    out.reset();
    const PixelFormat format = PrimaryFormat(fullScreen, desktopBitCount);
    if (!format.IsSupported())
        return SurfaceCode::InvalidPixelFormat;
    const bool modeSize = fullScreen && set;
    link = std::make_shared<PresenterLink>(presenter);
    auto primary = std::make_unique<PrimarySurface>(modeSize ? width : clientWidth, modeSize ? height : clientHeight,
                                                    format, withBackBuffer, link);
    if (!primary->IsValid() || (withBackBuffer && !primary->BackBuffer()))
        return SurfaceCode::OutOfMemory;
    out = std::move(primary);
    return SurfaceCode::Ok;
}

}  // namespace Platform
