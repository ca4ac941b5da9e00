// Drawing harness of the world tests: a destination that records the quads,
// lines and fills reaching it through Orvo::Graphics, a 3D display on the
// software device for pixel checks, and plain images of a given size for
// the sprites. Both passes set gCurrentGraphics for their lifetime.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/d3d_interface.hpp"
#include "framework/graphics/graphics.hpp"
#include "framework/graphics/image.hpp"
#include "framework/graphics/memory_image.hpp"
#include "game/world/sprite_quad.hpp"
#include "game/world/world.hpp"
#include "platform/draw/soft3d/soft_device3d.hpp"
#include "tests/framework/graphics/dd_test_support.hpp"

namespace WorldTest {

struct RecordedQuad {
    Orvo::Image* image;
    SpriteVertex vertices[6];
    uint32_t drawColor;  // the Graphics' image colour
    int drawMode;
};

struct RecordedLine {
    double x1, y1, x2, y2;
    uint32_t color;
};

class RecordingImage : public Orvo::Image {
public:
    RecordingImage(int w = 800, int h = 600)
    {
        width = w;
        height = h;
    }
    void BltTrianglesTexColor(Orvo::Image* source, const void* vertices, int triangleCount, const Orvo::Rect&,
                              const Orvo::Color& color, int drawMode, float, float, bool) override
    {
        EXPECT_EQ(triangleCount, 2);
        RecordedQuad q{source, {}, color.ToInt(), drawMode};
        std::memcpy(q.vertices, vertices, sizeof q.vertices);
        quads.push_back(q);
    }
    void BltTrianglesTexColorDual(Orvo::Image* source, const void* vertices, int, const Orvo::Rect&,
                                  const Orvo::Color&, int, float, float, bool, Orvo::Image* second,
                                  int secondMode) override
    {
        dual.assign(static_cast<const DualSpriteVertex*>(vertices), static_cast<const DualSpriteVertex*>(vertices) + 6);
        dualSecond = second;
        dualMode = secondMode;
        (void)source;
    }
    void DrawLine(double x1, double y1, double x2, double y2, const Orvo::Color& color, int) override
    {
        lines.push_back({x1, y1, x2, y2, color.ToInt()});
    }
    void FillRect(const Orvo::Rect& rect, const Orvo::Color& color, int) override
    {
        fills.push_back(rect);
        fillColor = color.ToInt();
        fillColors.push_back(fillColor);
    }

    std::vector<RecordedQuad> quads;
    std::vector<DualSpriteVertex> dual;
    Orvo::Image* dualSecond = nullptr;
    int dualMode = -1;
    std::vector<RecordedLine> lines;
    std::vector<Orvo::Rect> fills;
    uint32_t fillColor = 0;
    std::vector<uint32_t> fillColors;  // of each fill, in order
};

// Sets gCurrentGraphics to a Graphics over a recording image for the
// fixture's lifetime.
struct RecordingPass {
    RecordingImage dest;
    Orvo::Graphics graphics{&dest};
    RecordingPass() { Orvo::gCurrentGraphics = &graphics; }
    ~RecordingPass() { Orvo::gCurrentGraphics = nullptr; }
};

// The view that draws a world point on the same screen point.
inline void IdentityView()
{
    gViewCenterX = 400;
    gViewCenterY = 300;
    gViewHalfWidth = 400;
    gViewHalfHeight = 300;
    gViewOriginX = gViewOriginY = 0;
}

// The screen point drawn at a texture corner (u, v) of a recorded quad.
inline vec2 CornerAt(const RecordedQuad& quad, float u, float v)
{
    for (const SpriteVertex& vertex : quad.vertices)
        if (vertex.u == u && vertex.v == v)
            return {vertex.x, vertex.y};
    ADD_FAILURE() << "no vertex at " << u << ", " << v;
    return {};
}

// An image with only a size and a cel grid (enough for the quad maths).
inline std::unique_ptr<Orvo::Image> SizedImage(int w, int h, int celRows = 1)
{
    auto image = std::make_unique<Orvo::Image>();
    image->width = w;
    image->height = h;
    image->celRows = celRows;
    return image;
}

// A 3D display of w x h on the software device, cleared to black, with
// gCurrentGraphics drawing into its screen image.
struct SoftwarePass {
    OrvoTest::DisplayRig rig;
    std::unique_ptr<Orvo::Graphics> graphics;
    int width, height;

    explicit SoftwarePass(int w = 64, int h = 48) : rig(32, w, h), width(w), height(h)
    {
        rig.dd->is3D = true;
        rig.dd->GetD3DInterface()->deviceFactory = []() -> std::unique_ptr<Platform::Device3D> {
            return std::make_unique<Platform::SoftDevice3D>();
        };
        EXPECT_EQ(rig.Init(), Orvo::DDInterface::RESULT_OK);
        graphics = std::make_unique<Orvo::Graphics>(rig.dd->GetScreenImage());
        graphics->SetColor(Orvo::Color::Black);
        graphics->FillRect(0, 0, w, h);
        Orvo::gCurrentGraphics = graphics.get();
    }
    ~SoftwarePass() { Orvo::gCurrentGraphics = nullptr; }

    // The presented frame, row by row.
    std::vector<uint32_t> Frame()
    {
        EXPECT_TRUE(rig.dd->Redraw());
        std::vector<uint32_t> argb;
        int w = 0, h = 0;
        EXPECT_TRUE(rig.ws.CaptureFrame(argb, w, h));
        EXPECT_EQ(w, width);
        EXPECT_EQ(h, height);
        return argb;
    }

    // A full-depth texture of the given pixels.
    std::unique_ptr<Orvo::MemoryImage> Texture(const std::vector<uint32_t>& argb, int w, int h)
    {
        auto image = std::make_unique<Orvo::MemoryImage>(&rig.registry);
        image->SetBits(argb.data(), w, h, true);
        image->textureFlags = Orvo::kTextureA8R8G8B8;
        return image;
    }
};

}  // namespace WorldTest
