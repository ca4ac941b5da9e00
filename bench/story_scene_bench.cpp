// A full-screen slide scene: two overlapping scenes, each a full-screen
// 800 x 600 picture with three turned, zoomed and fading figures under a
// zooming camera, stepped and drawn with the cinema bars through the
// software 3D device with bilinear filtering. Speed goal: under 10 ms a
// frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/bench_support.hpp"
#include "framework/graphics/dd_image.hpp"
#include "framework/graphics/graphics.hpp"
#include "framework/graphics/memory_image.hpp"
#include "game/screens/story_scene.hpp"

using namespace Orvo;

namespace {

// Builds a short show in memory and times one update, draw and flush of it per iteration. Picture
// makes the ARGB images, either solid or with an opaque disc as wide as the image; Element turns
// an image into an element with a start key and an end key; the benchmark groups these into two
// scenes of one sequence. Elements are given plain pointers to images the benchmark function owns,
// so both pictures must outlive the sequence.
std::unique_ptr<MemoryImage> Picture(ImageRegistry* registry, int w, int h, bool round)
{
    auto image = std::make_unique<MemoryImage>(registry);
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int dx = 2 * x - w, dy = 2 * y - h;
            const uint32_t a = !round || dx * dx + dy * dy < w * w ? 255u : 0u;
            px[size_t(y * w + x)] = a << 24 | uint32_t(x * 3 & 255) << 16 | uint32_t(y * 5 & 255) << 8 | 0x60;
        }
    image->SetBits(px.data(), w, h, true);
    return image;
}

std::unique_ptr<SceneElement> Element(MemoryImage* image, int frames, float x0, float x1, float angle, float scale)
{
    auto e = std::make_unique<SceneElement>();
    e->image = image;
    e->frameCount = frames;
    e->frameWidth = image->GetWidth();
    // The height is split evenly among the frames: the figure's 512 rows over 4 frames give 128
    // each, the backdrop's single frame keeps all 600.
    e->frameHeight = image->GetHeight() / frames;
    e->finishTime = 100000;
    e->key0.x = x0;
    e->key1.x = x1;
    e->key0.y = e->key1.y = image->GetHeight() > 300 ? 0.0f : 250.0f;
    e->key1.angle = angle;
    e->key1.scale = scale;
    e->key1.alpha = 200.0f;
    e->key1.frame = frames * 10;
    e->key0.type = SCENE_KEY_TAN;
    return e;
}

void BM_SlideSceneFrameSoftDevice(benchmark::State& state)
{
    OrvoBench::HeadlessDisplay display(800, 600, 32);
    display.InitIn3D(true);
    auto backdrop = Picture(&display.registry, 800, 600, false);
    auto figure = Picture(&display.registry, 128, 512, true);
    SceneSequence show("");  // no files: the scenes are built here
    for (int s = 0; s < 2; ++s) {
        auto scene = std::make_unique<Scene>();
        scene->elements.push_back(Element(backdrop.get(), 1, 0.0f, -20.0f, 0.0f, 1.0f));
        for (int i = 0; i < 3; ++i)
            scene->elements.push_back(Element(figure.get(), 4, 100.0f + 200.0f * float(i), 300.0f, 0.5f, 1.5f));
        // Copied from a temporary element that dies with this statement; the copy uses the same
        // backdrop, and its end alpha is then raised from Element's 200 to 255.
        auto camera = std::make_unique<SceneElement>(*Element(backdrop.get(), 1, 0.0f, 30.0f, 0.0f, 1.1f));
        camera->key1.alpha = 255.0f;
        scene->cameras.push_back(std::move(camera));
        ResetScene(*scene);
        scene->active = 1;
        show.scenes.push_back(std::move(scene));
    }
    show.finished = 0;
    Graphics g(display.dd->GetScreenImage());
    for (auto _ : state) {
        UpdateSceneSequence(show);
        DrawSceneSequence(show, g);
        // Flushed inside the timed loop, so that drawing the device may still hold is counted in
        // the frame that asked for it.
        display.dd->GetD3DInterface()->Flush();
    }
}
BENCHMARK(BM_SlideSceneFrameSoftDevice)->Unit(benchmark::kMillisecond);

}  // namespace
