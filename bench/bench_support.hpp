// Shared by the benchmarks that set our drawing against pixman doing the same
// work: the timing of a case in Mpixel/s, the ratio table printed when the
// run ends, and a headless display to draw into.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/d3d_interface.hpp"
#include "framework/graphics/dd_interface.hpp"
#include "framework/graphics/display_host.hpp"
#include "framework/graphics/image_registry.hpp"
#include "platform/draw/device3d.hpp"
#include "platform/headless/headless_window.hpp"
#include "platform/draw/soft3d/soft_device3d.hpp"

#ifdef ORVO_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace OrvoBench {

// Processor time of the calling thread in milliseconds: what a benchmark's
// own work cost, whatever else runs on the machine.
inline double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

// The rate of each case, by case and side; the table (ours / pixman, above 1
// is faster) is printed when it is destroyed at the end of the run.
struct RateTable {
    RateTable(const char* title, int nameWidth, bool keepBest)
        : title(title), nameWidth(nameWidth), keepBest(keepBest) {}
    ~RateTable() {
        if (ours.empty())
            return;
        std::printf("\n%-*s %12s %12s %8s\n", nameWidth, title, "ours Mpx/s", "pixman Mpx/s", "ratio");
        for (const auto& [name, rate] : ours) {
            auto it = pixman.find(name);
            if (it == pixman.end() || it->second <= 0)
                std::printf("%-*s %12.1f %12s %8s\n", nameWidth, name.c_str(), rate, "-", "-");
            else
                std::printf("%-*s %12.1f %12.1f %8.2f\n", nameWidth, name.c_str(), rate, it->second,
                            rate / it->second);
        }
    }
    void Record(const std::string& name, bool pixmanSide, double rate) {
        double& slot = (pixmanSide ? pixman : ours)[name];
        // With keepBest the best run of each side counts: other work on the
        // machine only ever slows a run down.
        if (!keepBest || rate > slot)
            slot = rate;
    }

    const char* title;
    int nameWidth;
    bool keepBest;
    std::map<std::string, double> ours, pixman;
};

// Times the benchmark loop, reports the rate of pixels drawn as the
// "Mpixel/s" counter and records it in the table.
template <typename Fn>
void Measure(benchmark::State& state, RateTable& table, const std::string& name, bool pixmanSide,
             double pixelsPerCall, Fn fn) {
    double seconds = 0;
    int64_t calls = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        fn();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++calls;
    }
    const double rate = seconds > 0 ? pixelsPerCall * double(calls) / seconds / 1e6 : 0;
    state.counters["Mpixel/s"] = rate;
    table.Record(name, pixmanSide, rate);
}

// A 3D device that checks its arguments like every device and draws
// nothing: what remains is the renderer's own work.
class NullDevice3D : public Platform::Device3D {
public:
    NullDevice3D() : Device3D(Platform::Device3DCaps()) {}
    const char* BackendName() const override { return "null"; }

protected:
    void DoClear(uint32_t) override {}
    void DoDraw(Platform::PrimitiveType, uint32_t, const void*, int) override {}
};

// A windowed display of the given client size on the headless window
// system, with a 1024x768 desktop of the given depth.
struct HeadlessDisplay {
    Platform::HeadlessWindowSystem ws;
    Orvo::ImageRegistry registry;
    Orvo::DisplayHost host;
    std::unique_ptr<Orvo::DDInterface> dd;
    HeadlessDisplay(int width, int height, uint32_t depth) {
        Platform::DesktopInfo desk;
        desk.width = 1024;
        desk.height = 768;
        desk.bitCount = depth;
        ws.SetDesktop(desk);
        Platform::WindowDesc desc;
        desc.clientWidth = width;
        desc.clientHeight = height;
        ws.CreateMainWindow(desc);
        host.windowSystem = &ws;
        host.imageRegistry = &registry;
        host.width = width;
        host.height = height;
        dd = std::make_unique<Orvo::DDInterface>(&host);
        dd->Init(ws.MainWindow(), true);
    }

    // Starts the display again in 3D on the software device, or on the
    // null device that leaves only the renderer's own work.
    void InitIn3D(bool softDevice) {
        dd->is3D = true;
        dd->GetD3DInterface()->deviceFactory = [softDevice]() -> std::unique_ptr<Platform::Device3D> {
            if (softDevice)
                return std::make_unique<Platform::SoftDevice3D>();
            return std::make_unique<NullDevice3D>();
        };
        dd->Init(ws.MainWindow(), true);
    }
};

#ifdef ORVO_HAVE_PIXMAN
// A pixman image over premultiplied copies of straight-alpha pixels, or, in
// a 5-6-5 layout, over 16-bit words (all 0).
struct PixmanImage {
    std::vector<uint32_t> pixels;
    pixman_image_t* image = nullptr;
    PixmanImage(int w, int h, const std::vector<uint32_t>& straight, pixman_format_code_t format = PIXMAN_a8r8g8b8) {
        if (format == PIXMAN_r5g6b5) {
            pixels.assign(size_t(w) * size_t(h) / 2 + 1, 0);
            image = pixman_image_create_bits(format, w, h, pixels.data(), w * 2);
            return;
        }
        pixels = straight;
        for (uint32_t& p : pixels) {
            const uint32_t a = p >> 24;
            const uint32_t r = ((p >> 16) & 255) * a / 255, g = ((p >> 8) & 255) * a / 255, b = (p & 255) * a / 255;
            p = (a << 24) | (r << 16) | (g << 8) | b;
        }
        image = pixman_image_create_bits(format, w, h, pixels.data(), w * 4);
    }
    ~PixmanImage() { pixman_image_unref(image); }
    PixmanImage(const PixmanImage&) = delete;
    PixmanImage& operator=(const PixmanImage&) = delete;
};
#endif

}  // namespace OrvoBench
