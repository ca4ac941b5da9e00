// A display device on the headless window system, for the display and
// surface-image tests: a desktop of a chosen depth, a window, and helpers
// that read and write raw surface pixels.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "framework/graphics/dd_image.hpp"
#include "framework/graphics/dd_interface.hpp"
#include "framework/graphics/display_host.hpp"
#include "framework/graphics/image_registry.hpp"
#include "platform/headless/headless_window.hpp"

namespace OrvoTest {

struct DisplayRig {
    Platform::HeadlessWindowSystem ws;
    Orvo::ImageRegistry registry;
    Orvo::DisplayHost host;
    std::unique_ptr<Orvo::DDInterface> dd;

    // depth: 16 (5-6-5), 15 (5-5-5) or 32.
    explicit DisplayRig(uint32_t depth = 32, int w = 64, int h = 48, bool fullScreen = false)
    {
        Platform::DesktopInfo desk;
        desk.width = 1024;
        desk.height = 768;
        desk.bitCount = depth;
        ws.SetDesktop(desk);
        Platform::WindowDesc desc;
        desc.clientWidth = w;
        desc.clientHeight = h;
        desc.fullScreen = fullScreen;
        ws.CreateMainWindow(desc);
        host.windowSystem = &ws;
        host.imageRegistry = &registry;
        host.width = w;
        host.height = h;
        dd = std::make_unique<Orvo::DDInterface>(&host);
    }

    int Init(bool windowed = true) { return dd->Init(ws.MainWindow(), windowed); }

    // The desktop's size, its other settings as they are.
    void SetDesktopSize(int width, int height)
    {
        Platform::DesktopInfo d = ws.Desktop();
        d.width = width;
        d.height = height;
        ws.SetDesktop(d);
    }
};

// An opaque surface image of w x h whose surface holds the given raw pixels.
inline std::unique_ptr<Orvo::DDImage> MakeSurfaceImage(Orvo::DDInterface* dd, int w, int h,
                                                       const std::vector<uint32_t>& raw)
{
    auto image = std::make_unique<Orvo::DDImage>(dd);
    std::vector<uint32_t> black(size_t(w * h), 0xFF000000u);
    image->SetBits(black.data(), w, h, true);
    Platform::Surface* s = image->GetSurface();
    EXPECT_NE(s, nullptr);
    if (!s)
        return image;
    Platform::SurfaceLock lock;
    EXPECT_EQ(s->Lock(lock), 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t v = raw[size_t(y * w + x)];
            uint8_t* row = lock.pixels + ptrdiff_t(y) * lock.pitch;
            if (lock.format.bitCount == 16)
                reinterpret_cast<uint16_t*>(row)[x] = uint16_t(v);
            else
                reinterpret_cast<uint32_t*>(row)[x] = v;
        }
    }
    s->Unlock();
    image->DeleteAllNonSurfaceData();
    return image;
}

inline uint32_t RawPixel(Orvo::DDImage& image, int x, int y) { return image.surface->PixelAt(x, y); }

}  // namespace OrvoTest
